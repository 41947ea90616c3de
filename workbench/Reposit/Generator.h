#pragma once
// The generator contract: a kind of generator computes one period of its signal
// (Generate); the base sizes the channel's sample buffer for the output mode, picks the
// clock divider so that the window fits the channel's memory, records the frequency that a
// whole number of samples per period gives, and fills the window with copies of the period,
// phased by the set's start time. A period below one sample is drawn as one sample; one of
// more samples than any single-level window needs (a nested span) is drawn on fewer, each
// held for its share.
//
//   gen.SetParams(&params);          // not owned
//   gen.SetDeviceParams(&settings);  // not owned
//   gen.Execute();                   // regenerate; fires settings.OnChange(&gen)
//   gen.UpdateLength();              // after a length change: divider and count only
//
// Kinds derive, declare KORVEX_CLASS, implement Generate and may replace GetName, LoadIcon
// (SetIcon with the number of a bitmap resource of the program; the user interface turns it
// into a picture), StoreSamples and FillRange. Board values come from GeneratorLimits():
// the clock and the maximum points of channel 0. Missing settings or parameters, and a fill
// that leaves the buffer, are assertions; a floating-point fault in Execute (the kind's
// Generate included) is EInvalidOp / EZeroDivide / EOverflow before the change event fires.
#include <cstdint>
#include <string>

#include "Data/DeviceParams.h"
#include "Reposit/SignalParams.h"
#include "Units/BaseData.h"

namespace workbench {

class TGenerator : public Units::TObject {
  KORVEX_CLASS(TGenerator)
 public:
  TGenerator() = default;
  ~TGenerator() override = default;
  TGenerator(const TGenerator&) = delete;
  TGenerator& operator=(const TGenerator&) = delete;

  // Fill every sample of buffer (its count is the samples per period) with one period.
  virtual void Generate(Units::TData& buffer) = 0;
  virtual void SetParams(TSignalParams* params) { params_ = params; }
  virtual std::string GetName() const { return {}; }
  // Kinds call SetIcon here; the base has no icon (0).
  virtual void LoadIcon() {}
  // The icon's resource number, loaded on first use.
  virtual int32_t GetIcon();
  virtual const Units::TMetaClass& GetParamsClass() const { return TSignalParams::StaticClass(); }
  virtual void SetDeviceParams(TDeviceParams* deviceParams) { deviceParams_ = deviceParams; }
  // t / sample period, halves to even.
  virtual int64_t TimeToIndex(double t) const;
  // Takes edited samples back into the parameter set; nothing in the base.
  virtual void StoreSamples(int32_t startIndex, int32_t count, const Units::TData& samples, double timeScale);
  virtual int64_t GetPeriodPoints() const;
  virtual uint32_t GetDivider() const;
  virtual void UpdateLength();
  // Fills samples TimeToIndex(t0) .. min(TimeToIndex(t1), count - 1).
  virtual void FillRange(double t0, double t1);
  virtual void Execute();

  Units::TData& GetDeviceData() const;
  TSignalParams* Params() const { return params_; }
  TDeviceParams* DeviceParams() const { return deviceParams_; }

 protected:
  void SetIcon(int32_t resource) { icon_ = resource; }

 private:
  void CheckBound() const;

  TDeviceParams* deviceParams_ = nullptr;
  TSignalParams* params_ = nullptr;
  int32_t icon_ = 0;
  bool iconLoaded_ = false;
};

// Binds a generator to a set and channel settings for one call; the generator gets back
// what it held before, also when the call fails. The set is unbound while the settings
// change, so that a kind's class check always sees a matching pair.
class TGeneratorBinding {
 public:
  TGeneratorBinding(TGenerator& generator, TSignalParams* params, TDeviceParams* settings)
      : generator_(generator), params_(generator.Params()), settings_(generator.DeviceParams()) {
    generator_.SetParams(nullptr);
    generator_.SetDeviceParams(settings);
    generator_.SetParams(params);
  }
  ~TGeneratorBinding() {
    generator_.SetParams(nullptr);
    generator_.SetDeviceParams(settings_);
    generator_.SetParams(params_);
  }
  TGeneratorBinding(const TGeneratorBinding&) = delete;
  TGeneratorBinding& operator=(const TGeneratorBinding&) = delete;

 private:
  TGenerator& generator_;
  TSignalParams* params_;
  TDeviceParams* settings_;
};

}  // namespace workbench
