#pragma once
// TAFGChannel: one output of the board (index 0 = channel A, 1 = channel B).
//
//   TAFGChannel* a = ...;                 // made by the device (CreateAFGChannel)
//   a->ApplyParams(&params, 0xFFFF);      // settings, sync pulse, samples, sweep, run state
//   a->ApplyParams(&params, 2);           // samples again after a regeneration
//   a->Calibrate(false);                  // the current range, with report and Retry/Cancel
//   a->ForgetParams(&params);             // the document owning params goes away
//
// The channel keeps its settings in its 124-byte record inside the device's
// parameter block and asks Tarvo to apply one group of record fields at a time.
// Its codes live beside the block (TParamBlock::SetCodes); the record's buffer
// slot holds zero or a handle. Every operation holds the device lock; the waits
// go through BoardWait.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

#include "AFGDevice.h"
#include "BaseGen.h"
#include "Units/Exceptions.h"
#include "Units/Utils.h"

namespace workbench {

// Offsets within a channel record.
namespace AFGChannelRecord {
inline constexpr int FixedByte = 2;  // 200, written at construction
inline constexpr int Output = 4;
inline constexpr int AuxFlag = 8;
inline constexpr int Mode = 12;      // uint8
inline constexpr int SubMode = 13;   // uint8
inline constexpr int BaseFrequency = 16;
inline constexpr int SweepBand = 24;
inline constexpr int SweepPeriod = 32;
inline constexpr int AutoSweep = 40;
inline constexpr int Unbalancing = 44;
inline constexpr int Range = 52;     // -1 = 8.192 V, 0 = 2.048 V
inline constexpr int CodeBuffer = 56;
inline constexpr int CodeCount = 60;
inline constexpr int Running = 64;
inline constexpr int ExtRun = 68;
inline constexpr int ExtRunFront = 72;
inline constexpr int Autorepeat = 76;
inline constexpr int ExtClock = 80;
inline constexpr int Divider = 84;
inline constexpr int Filter = 88;    // uint8
inline constexpr int SyncSource = 92;
inline constexpr int SyncTime = 100;
inline constexpr int SyncLength = 108;      // uint16
inline constexpr int SyncLengthKind = 110;  // uint8
inline constexpr int ExtPulseModulation = 112;
inline constexpr int OffsetCode = 116;      // uint16
inline constexpr int Size = 124;

static_assert(Size == TParamBlock::RecordSize);
static_assert(CodeBuffer == TParamBlock::RecordCodeBufferOffset);
static_assert(Unbalancing + 8 == Range && SweepPeriod + 8 == AutoSweep);
static_assert(Divider + 4 == Filter && SyncTime + 8 == SyncLength);
static_assert(OffsetCode + 2 + 6 == Size);
}  // namespace AFGChannelRecord

// Channel masks (IoControl with the channel index).
inline constexpr uint32_t OutputMask = 0x2;
inline constexpr uint32_t RangeMask = 0x4;
inline constexpr uint32_t AuxFlagMask = 0x8;
inline constexpr uint32_t SyncPulseMask = 0x10;
inline constexpr uint32_t ExtRunMask = 0x20;
inline constexpr uint32_t AutorepeatMask = 0x40;
inline constexpr uint32_t ExtClockMask = 0x80;
inline constexpr uint32_t FilterMask = 0x200;
inline constexpr uint32_t DividerMask = 0x400;
inline constexpr uint32_t CodesMask = 0x800;
inline constexpr uint32_t SyncSourceMask = 0x1000;
inline constexpr uint32_t ModeMask = 0x80000;
inline constexpr uint32_t SubModeMask = 0x100000;
inline constexpr uint32_t ExtPulseModulationMask = 0x200000;

// Groups of ApplyParams.
inline constexpr uint16_t ApplySettings = 0x1;
inline constexpr uint16_t ApplySignal = 0x2;
inline constexpr uint16_t ApplySync = 0x4;
inline constexpr uint16_t ApplySweep = 0x8;
inline constexpr uint16_t ApplyAll = 0xFFFF;

inline constexpr int FilterCount = 4;
inline constexpr int RangeCount = 2;

// String resources 65305 and 65304: a filter's calibration failed / done.
inline constexpr std::array<const char*, 2> CalibrationResultWords = {"не прошла", "завершена"};
// String resource 65311.
inline constexpr const char* CalibrationRefusedText =
    "Калибровка в данном режиме запрещена.\n\rПроведите калибровку в любом доступном режиме";

// The scale in force for the next conversion.
struct TScaleRecord {
  int32_t CodeMin = 0;
  int32_t CodeMax = 0;
  int32_t LastCode = 0;  // the last code before clamping
  double ScaleOffset = 0;
  double Scale = 0;
  double ValueMin = 0;
  double ValueMax = 0;
};

// The unclamped code of a value on one scale: Round((Scale * v + ScaleOffset) / 4) * 4
// of the value limited to [ValueMin, ValueMax], as extended precision gives it, at
// double speed. The double result stands where it lies farther from a rounding tie
// than the two computations can differ; extended precision decides the few values
// near a tie. A NaN is EInvalidOp.
class TCodeRounding {
 public:
  explicit TCodeRounding(const TScaleRecord& s);
  int64_t operator()(double value) const {
    if (std::isnan(value)) throw Units::EInvalidOp();
    double v = value < min_ ? min_ : value;
    v = v > max_ ? max_ : v;
    if (fast_) {
      const double q = (scale_ * v + offset_) * 0.25;
      // Nearest integer, halves to even, for |q| < 2^51: adding 1.5 * 2^52 leaves no
      // fraction bits (needs strict IEEE arithmetic, no fast-math).
      const double r = (q + 0x1.8p52) - 0x1.8p52;
      if (std::fabs(q - r) < 0.5 - slack_) return static_cast<int64_t>(r) * 4;
    }
    return Units::RoundL((static_cast<long double>(scale_) * v + offset_) / 4) * 4;
  }

 private:
  double scale_, offset_, min_, max_;
  double slack_ = 0;
  bool fast_ = false;
};

class TAFGChannel : public TGeneratorChannel {
 public:
  TAFGChannel(int32_t index, TAFGDevice& device);
  // Switches the output off and drops the codes.
  ~TAFGChannel() override;
  TAFGChannel(const TAFGChannel&) = delete;
  TAFGChannel& operator=(const TAFGChannel&) = delete;

  void SetIgnoreCalibration(bool ignore) override;
  bool GetIgnoreCalibration() override;
  void SetCalibrateAllRanges(bool all) override;
  bool GetCalibrateAllRanges() override;
  double GetFilterLimit(uint8_t filter, uint8_t which) override;
  bool GetSyncSource() override;
  void SetSyncSource(bool source) override;
  void SetSubMode(uint8_t subMode) override;
  uint8_t GetSubMode() override;
  void SetMode(uint8_t mode) override;
  uint8_t GetMode() override;
  bool GetExtPulseModulation() override;
  void SetExtPulseModulation(bool on) override;
  void UpdateScale() override;
  uint32_t GetADCMaxCode() override;
  double GetADCRangeLimit(bool upper) override;
  uint16_t ValueToCode(double value) override;
  void SetAutorepeat(bool on) override;
  void SetOutput(bool on) override;
  void SetExtClock(bool on) override;
  void SetExtRun(bool on) override;
  void SetExtRunFront(bool falling) override;
  void SetFilter(uint8_t filter) override;
  void SetAuxFlag(bool on) override;
  void Run(bool run) override;
  void SetDivider(uint32_t divider) override;
  bool GetAutorepeat() override;
  bool GetOutput() override;
  bool GetExtClock() override;
  bool GetExtRun() override;
  bool GetExtRunFront() override;
  uint8_t GetFilter() override;
  bool GetAuxFlag() override;
  bool GetRunning() override;
  uint32_t GetDivider() override;
  uint8_t GetRange() override;
  void SetRange(uint8_t range) override;
  void Calibrate(bool allRanges) override;
  bool IsCalibrated() override;
  double GetCalibrationLimit(uint8_t filter, uint8_t range, uint8_t which) override;
  double GetCalibrationOffset(uint8_t filter, uint8_t range) override;
  double GetCalibrationScale(uint8_t filter, uint8_t range) override;
  // Null clears the applied settings and sends nothing. Filter, sub-mode, range and
  // mode outside their tables are an assertion before anything changes.
  void ApplyParams(TDeviceParams* params, uint16_t mask) override;
  // At most GetMaxPoints codes; a NaN sample is EInvalidOp and keeps the codes in force.
  void LoadData(const Units::TData* samples) override;
  TDeviceParams* GetAppliedParams() override;
  uint32_t GetCodeCount() override;
  const uint16_t* GetCodeBuffer() override;
  int32_t GetIndex() override;
  double GetRangeLimit(bool upper) override;
  uint32_t GetMaxCode() override;
  uint32_t GetMaxPoints() override;
  double GetClockFrequency() override;
  double GetClockPeriod() override;
  double ADCCodeToVolts(double code) override;

  // Drops the applied settings when they are `params` (their document is being freed).
  void ForgetParams(const TDeviceParams* params);
  const TScaleRecord& ScaleRecord() const { return scale_; }
  bool FilterCalibrated(uint8_t filter, uint8_t range) const;

 private:
  struct TCalibrationState;

  template <class T>
  T Get(int offset) const {
    return device_.Block().GetRecord<T>(index_, offset);
  }
  template <class T>
  void Put(int offset, T value) {
    device_.Block().PutRecord<T>(index_, offset, value);
  }
  bool GetFlag(int offset) const { return Get<int32_t>(offset) != 0; }
  void PutFlag(int offset, bool on) { Put<int32_t>(offset, on ? -1 : 0); }
  void Transfer(uint32_t mask);
  void SetFlagAndSend(int offset, bool on, uint32_t mask);
  void PutOffsetCode(uint8_t filter, uint8_t range);
  void VoltScaling(uint8_t filter, uint8_t range);
  uint16_t Code(double value);
  // Code of each value; LastCode is the last value's.
  void Codes(const double* values, uint32_t count, uint16_t* codes);
  uint16_t ClampedCode(int64_t code) const {
    return static_cast<uint16_t>(std::clamp<int64_t>(code, scale_.CodeMin, scale_.CodeMax) & 0xFFFF);
  }

  bool CalibrationPass(TCalibrationState& state, bool allRanges);
  bool Fit(uint8_t filter, uint8_t range, const double (&volts)[3]);
  std::string Report(const TCalibrationState& state) const;
  void Restore(TCalibrationState& state);

  double calibrationOffset_[FilterCount][RangeCount] = {};
  double calibrationScale_[FilterCount][RangeCount] = {};
  bool ignoreCalibration_ = false;
  bool calibrateAllRanges_ = false;
  double calibrationLimits_[FilterCount][RangeCount][2] = {};
  TDeviceParams* appliedParams_ = nullptr;
  TAFGDevice& device_;
  int32_t index_;
  TScaleRecord scale_;
  bool calibrated_ = false;
  bool filterCalibrated_[FilterCount][RangeCount] = {};
  std::unique_ptr<uint16_t[]> codes_;  // the codes the record names outside a calibration
};

// Drops `params` from every channel of `device` that was applied with them, through the
// channel contract. Call it when the document owning `params` is freed.
void ForgetAppliedParams(TGeneratorDevice* device, const TDeviceParams* params);

}  // namespace workbench
