/*
 * Separates the code that drives the generator from the board behind it, with pure interfaces that
 * hold no state. A caller starts at the device, borrows a channel through GetChannel and sets
 * mode, range, filter and samples there, while ADC reads, sync mode and starting both channels
 * together go through the device. TAFGDevice owns its channels and frees them in its destructor,
 * so a borrowed channel pointer must not be kept longer than the device.
 */
#pragma once
// The hardware layer's contracts: the generator device and its channels.
// The rest of the workbench reaches the board only through these.
#include <cstdint>
#include <string>

#include "BrivelX.h"

namespace Units {
// A forward declaration is enough, since LoadData takes only a pointer.
class TData;
}

namespace workbench {

class TDeviceParams;
class TGeneratorChannel;

class TGeneratorDevice {
 public:
  // Virtual because GeneratorDevice holds the board by this base type, and the derived destructor
  // is what releases the claim.
  virtual ~TGeneratorDevice() = default;

  virtual void SetDeviceFlag(bool flag) = 0;
  virtual void RunAll(bool run) = 0;
  virtual bool GetDeviceFlag() = 0;
  virtual bool GetAllRunning() = 0;
  virtual void BeginCalibration() = 0;
  virtual void EndCalibration() = 0;
  virtual int32_t GetSyncMode() = 0;
  // In TAFGDevice mode 1 makes channel 0 the sync source, mode 2 channel 1, and 0 is read back
  // when neither is.
  virtual void SetSyncMode(int32_t mode) = 0;
  virtual bool GetIgnoreCalibration() = 0;
  virtual void SetIgnoreCalibration(bool ignore) = 0;
  virtual bool GetCalibrateAllRanges() = 0;
  virtual void SetCalibrateAllRanges(bool all) = 0;
  virtual double GetADCRangeLimit(bool upper) = 0;
  virtual uint16_t GetADCMaxCode() = 0;
  virtual void SetExternalCalibration(bool external) = 0;
  virtual bool GetExternalCalibration() = 0;
  virtual void LoadSettings() = 0;
  virtual void SaveSettings() = 0;
  // False means the image was refused; TAFGDevice clears the board in both cases, so earlier
  // output state cannot be relied on.
  virtual bool LoadConfiguration(const std::string& name) = 0;
  virtual void Reset() = 0;
  // Selects the ADC range before converting, so the call also changes what GetADCRangeLimit
  // reports afterwards.
  virtual double ReadVoltage(bool range5V) = 0;
  virtual uint16_t ReadADC(bool range5V) = 0;
  virtual void Calibrate(bool a, bool b, bool allRanges) = 0;
  virtual TGeneratorChannel* GetChannel(int32_t index) = 0;
  virtual int32_t GetChannelCount() = 0;
  virtual int32_t GetClockFrequency() = 0;
  // With no usable board the device object still exists, so callers must check devType for
  // NoDeviceCode.
  virtual void GetDeviceID(CDeviceID& id) = 0;
  virtual std::string GetVersionText() = 0;
};

class TGeneratorChannel {
 public:
  // TAFGDevice holds its channels as pointers to this type, so destruction must reach the derived
  // class.
  virtual ~TGeneratorChannel() = default;

  virtual void SetIgnoreCalibration(bool ignore) = 0;
  virtual bool GetIgnoreCalibration() = 0;
  virtual void SetCalibrateAllRanges(bool all) = 0;
  virtual bool GetCalibrateAllRanges() = 0;
  virtual double GetFilterLimit(uint8_t filter, uint8_t which) = 0;
  virtual bool GetSyncSource() = 0;
  virtual void SetSyncSource(bool source) = 0;
  virtual void SetSubMode(uint8_t subMode) = 0;
  virtual uint8_t GetSubMode() = 0;
  virtual void SetMode(uint8_t mode) = 0;
  virtual uint8_t GetMode() = 0;
  virtual bool GetExtPulseModulation() = 0;
  virtual void SetExtPulseModulation(bool on) = 0;
  virtual void UpdateScale() = 0;
  virtual uint32_t GetADCMaxCode() = 0;
  virtual double GetADCRangeLimit(bool upper) = 0;
  virtual uint16_t ValueToCode(double value) = 0;
  virtual void SetAutorepeat(bool on) = 0;
  virtual void SetOutput(bool on) = 0;
  virtual void SetExtClock(bool on) = 0;
  virtual void SetExtRun(bool on) = 0;
  virtual void SetExtRunFront(bool falling) = 0;
  virtual void SetFilter(uint8_t filter) = 0;
  virtual void SetAuxFlag(bool on) = 0;
  virtual void Run(bool run) = 0;
  virtual void SetDivider(uint32_t divider) = 0;
  virtual bool GetAutorepeat() = 0;
  virtual bool GetOutput() = 0;
  virtual bool GetExtClock() = 0;
  virtual bool GetExtRun() = 0;
  virtual bool GetExtRunFront() = 0;
  virtual uint8_t GetFilter() = 0;
  virtual bool GetAuxFlag() = 0;
  virtual bool GetRunning() = 0;
  virtual uint32_t GetDivider() = 0;
  virtual uint8_t GetRange() = 0;
  virtual void SetRange(uint8_t range) = 0;
  virtual void Calibrate(bool allRanges) = 0;
  virtual bool IsCalibrated() = 0;
  virtual double GetCalibrationLimit(uint8_t filter, uint8_t range, uint8_t which) = 0;
  virtual double GetCalibrationOffset(uint8_t filter, uint8_t range) = 0;
  virtual double GetCalibrationScale(uint8_t filter, uint8_t range) = 0;
  virtual void ApplyParams(TDeviceParams* params, uint16_t mask) = 0;
  virtual void LoadData(const Units::TData* samples) = 0;
  virtual TDeviceParams* GetAppliedParams() = 0;
  virtual uint32_t GetCodeCount() = 0;
  virtual const uint16_t* GetCodeBuffer() = 0;
  virtual int32_t GetIndex() = 0;
  virtual double GetRangeLimit(bool upper) = 0;
  virtual uint32_t GetMaxCode() = 0;
  virtual uint32_t GetMaxPoints() = 0;
  virtual double GetClockFrequency() = 0;
  virtual double GetClockPeriod() = 0;
  virtual double ADCCodeToVolts(double code) = 0;
};

}  // namespace workbench
