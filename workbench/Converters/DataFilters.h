#pragma once
// Display filters: the points the editing chart draws for a document.
//
//   auto filter = FiltersFactory().CreateFilter(row, kind);  // kind -1: projection only
//   filter->SetTime(0, t0); filter->SetTime(1, t1); filter->SetPointsCount(P);
//   auto shown = filter->Process(doc);  // P values, or 2P minimum/maximum pairs
//
// With a response, Process first shapes the whole signal like the board's output filter
// (FFT by the measured response for filters 0 and 1, a first-order RC low pass for 2
// and 3), then projects the window. Only the result's samples carry meaning.
#include <cstdint>
#include <memory>

#include "Data/ViewData.h"
#include "Dsp/Filters.h"

namespace workbench {

// Cut-off frequency in Hz of each output filter.
inline constexpr double RCCutoffTable[4] = {50000000, 70000000, 5000000, 500000};

class TDataFilter : public Units::TPersistent {
  KORVEX_CLASS(TDataFilter)
 public:
  TDataFilter();
  ~TDataFilter() override;

  void SetTime(int i, double t) { time_[i & 1] = t; }
  double GetTime(int i) const { return time_[i & 1]; }
  void SetPointsCount(int32_t p) { points_ = p; }
  int32_t PointsCount() const { return points_; }
  // Takes ownership; nullptr allowed.
  void SetResponce(std::unique_ptr<TFilterResponce> response);
  const TFilterResponce* Responce() const { return response_.get(); }

  // A new document whose samples are the display values (owned by the caller).
  std::unique_ptr<TViewableData> Process(const TViewableData& data);
  // A filtered copy of the document (owned by the caller).
  virtual std::unique_ptr<TViewableData> Filter(const TViewableData& data);
  // The window [Time0, Time1] onto P points: sample and hold when the window holds fewer
  // samples than points, else a minimum and a maximum per point in time order. No points
  // or no samples in the window give an empty result.
  std::unique_ptr<TViewableData> Projection(const TViewableData& data) const;

 private:
  std::unique_ptr<TFilterResponce> response_;
  double time_[2] = {0, 0};
  int32_t points_ = 0;
};

class TRCFilter : public TDataFilter {
  KORVEX_CLASS(TRCFilter)
 public:
  std::unique_ptr<TViewableData> Filter(const TViewableData& data) override;
};

class TFiltersFactory {
 public:
  // Row 0..1 (output range) and Kind 0..3 (output filter): a filter with that response;
  // anything else a plain projection without one.
  std::unique_ptr<TDataFilter> CreateFilter(int row, int kind) const;
};

TFiltersFactory& FiltersFactory();

}  // namespace workbench
