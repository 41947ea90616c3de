#pragma once
// The document of one signal of a channel: a TViewableData that keeps its own copy of a
// parameter set, finds that set's generator in the repository (GeneratorsDB) and fills its
// samples by running it; plus the editing operations that work on the parameter set.
//
//   TGeneratorData doc;
//   doc.SetParams(GeneratorsDB()->DefaultParams(TSineParams::StaticClass()).get());  // clone, generate
//   doc.GetParams()->SetFrequency(2000);      // the set's change regenerates (preference)
//   doc.SetSelection(0, t0); doc.SetSelection(1, t1);
//   auto part = doc.CopySelection();          // a new document of the span, or nullptr
//   doc.DeleteSelection();                    // the rest as a free-form set
//   doc.Insert(*part, itAtCursor);            // paste at pointer 0 (itAtEnd, itBeforeActive)
//
// Display times are the samples' time axis; parameter times are times within the set's
// signal. In mode 0 they are the same; in modes 1 to 5 a display time t is the parameter
// time t L F (L the set's length, F = max(channel base frequency, 0.01)), and a parameter
// time p is displayed at p / L / B (B the set's sweep base frequency) when L > 0 and
// B > 0.01, else at the fallbacks of SignalLength (100), ActiveStart (0), ActiveLength (100).
//
// Without a parameter set (or without a generator for its class) Generate empties the
// samples. The generator is bound only for the call that uses it. Generation is suspended
// (GenerationEnabled 0) within the operations and restored on every path.
//
// Stream form: the TViewableData part, the set's class name in a 256-byte field ("w/o
// Generator" without a set), then the set's own stream. Reading a class name that is no
// registered parameter set is EUnknownFile; the parameter set is replaced only when its
// part was read (the caller discards a half-read document). Samples are not stored
// (regenerate after reading).
// Call RegisterGeneratorDataClasses() at start-up.
#include <cstdint>
#include <functional>
#include <memory>

#include "Data/ViewData.h"
#include "Reposit/Generator.h"
#include "Reposit/SignalParams.h"

namespace workbench {

inline constexpr const char* NoGeneratorName = "w/o Generator";

class TGeneratorData : public TViewableData {
  KORVEX_CLASS(TGeneratorData)
 public:
  TGeneratorData();
  ~TGeneratorData() override;

  // From a TGeneratorData: SetParams(its set), without generating; from another
  // TViewableData: TViewableData::Assign.
  void Assign(const Units::TPersistent* source) override;
  void Serialize(Units::TStream& stream, bool isWriting) override;
  double SignalLength() const override;
  double ActiveStart() const override;
  double ActiveLength() const override;
  // Root of the mean square of the samples; 0 without samples.
  virtual double RMS() const;

  TSignalParams* GetParams() const { return params_.get(); }
  // The free-form segment at pointer 0 (segment 0 without it), or the set itself.
  TSignalParams* GetActiveParams() const;
  // Keeps a clone of params (nullptr: no set, no generator) and generates unless assigning.
  void SetParams(const TSignalParams* params);
  // Another kind for the active part (a free-form segment), or SetParams; then generates.
  void ReplaceParams(const TSignalParams& params);
  void Generate();
  bool CanDo(int32_t actionTag) const;
  // The selected span as a new document; nullptr without a selection or a set.
  std::unique_ptr<TGeneratorData> CopySelection();
  // Cuts the selected span; a selection covering the whole signal changes nothing. Parts
  // shorter than half a sample are dropped as rounding.
  void DeleteSelection();
  // 0 after the signal, 1 before the active part, 2 at pointer 0. A source without a set
  // inserts nothing.
  void Insert(const TGeneratorData& source, int32_t insertType);
  // Hands supplied samples to the generator's StoreSamples, then generates.
  void StoreSamples(const Units::TData& data);
  // Selection bound index as a parameter time.
  double MarkerTime(int32_t index) const;

  TGenerator* Generator() const { return generator_; }
  bool GenerationEnabled() const { return generationEnabled_ != 0; }
  void SetGenerationEnabled(bool enabled) { generationEnabled_ = enabled ? 1 : 0; }
  bool FitView() const { return fitView_ != 0; }

  void SetOnGenerated(Units::TNotifyEvent handler) { onGenerated_ = std::move(handler); }
  void SetOnParamsChanged(Units::TNotifyEvent handler) { onParamsChanged_ = std::move(handler); }

  // Handlers hooked on the set's OnChange and OnLimitsChange.
  void ParamsChanged(Units::TObject* sender);
  void ParamsLimitsChanged(Units::TObject* sender);

  // Busy cursor around long operations (true on, false off); the user interface binds it.
  static std::function<void(bool busy)> BusyCursor;

 private:
  class TSuspend;
  void Hook(TSignalParams& params);
  void Unhook();
  void BindGenerator();
  // Display-to-parameter factor of modes 1..5 (L F), 1 in mode 0.
  long double ParamScale() const;
  // Parameter-to-display divisor of modes 1..5 (L B), or 0 when L or B is too small.
  long double DisplayDivisor() const;
  double ParamTimeOfPointer0(double length) const;
  void ClampPointers();

  std::unique_ptr<TSignalParams> params_;
  Units::TNotifyEvent onGenerated_;
  Units::TNotifyEvent onParamsChanged_;
  TGenerator* generator_ = nullptr;
  uint8_t fitView_ = 1;
  uint8_t generationEnabled_ = 1;
};

void RegisterGeneratorDataClasses();
void UnRegisterGeneratorDataClasses();

}  // namespace workbench
