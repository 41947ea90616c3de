#pragma once
// Board logic of the level generator, without any user interface.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "BrivelXImports.h"

namespace pelmora {

enum Channel : int { chA = 0, chB = 1 };
enum Range : int32_t { range2V = 0, range8V = 1 };

// Board registers. rt8 writes: control (1 = start, 2 = stop), range of A and B,
// mode (7 at start-up), channel select (4 = A, 0 = B). rt16: DAC codes written,
// ADC codes read.
constexpr int8_t kRegControl = 0;
constexpr int8_t kRegRange[2] = {3, 4};
constexpr int8_t kRegMode = 5;
constexpr int8_t kRegSelect = 6;
constexpr int8_t kRegDac[2] = {5, 6};
constexpr int8_t kRegAdc[2] = {2, 3};
constexpr uint8_t kRangeCode2V = 0x58;
constexpr uint8_t kRangeCode8V = 0x78;
constexpr int32_t kImageVariant1 = 139;
constexpr int32_t kImageVariant2 = 129;
constexpr double kVoltsPerStep = (10.0 - (-10.0)) / 65536;
constexpr double kTolerance = 0.005;

// Fixed-point texts with "." whatever the locale: printf's "%W.Pf", or "%+W.Pf" with plus.
std::string FormatFixed(double value, int width, int precision, bool plus = false);
// "%X" of a 16-bit code.
std::string FormatHex(uint16_t code);
// A decimal number with "." as separator; surrounding blanks allowed, nothing else.
std::optional<double> ParseNumber(std::string_view text);

// Message of a code raised by the programmable-logic loading; nullopt = success.
std::optional<std::string> PldCodeMessage(long long code);

// Up-down step of a set point text: the new value, or nullopt when the text is no number.
std::optional<double> StepSetpoint(std::string_view text, int delta);

struct ChannelReading {
  bool active = false;
  std::optional<uint16_t> dacCode;  // written this tick
  uint16_t adcCode = 0;
  double volts = 0.0;
  std::string voltsText;  // "%7.4f"
  bool inTolerance = false;
};

struct StartupOutcome {
  enum Kind { NoDevice, Unsupported, PldFailed, Started } kind = NoDevice;
  int variant = 0;
  std::string message;  // the box to show, empty for Started
  std::string caption;  // "Error" for programmable-logic failures, else the application's
};

class CLevelGenerator {
 public:
  explicit CLevelGenerator(const CBrivelXImports& board);

  // Claim, calibration, variant, programmable logic and board start, in that order.
  StartupOutcome Startup(HMODULE module);

  const CDeviceID* Device() const { return device_; }
  int Variant() const;
  // True once start-up went through. The handlers write to a claimed board also when it
  // did not (an unsupported variant, a failed programming), as the dialog's controls do.
  bool BoardStarted() const { return started_; }

  void ReadCalibration();
  double Gain(Channel c) const { return gain_[c]; }
  double Offset(Channel c) const { return offset_[c]; }

  // floor((offset / gain + volts) / (k x gain) + 0.5) + 32767; nullopt when not a
  // finite value inside 32 bits.
  std::optional<int32_t> VoltsToCode(Channel c, double volts) const;
  double CodeToVolts(Channel c, int32_t code) const;
  // What goes to the DAC: the code saturated to 0..65535.
  static uint16_t DacCode(int32_t code);

  bool ReadSetpoints(std::string_view textA, std::string_view textB);
  double Setpoint(Channel c) const { return setpoint_[c]; }
  void SetSetpoint(Channel c, double v) { setpoint_[c] = v; }

  bool Active(Channel c) const { return active_[c]; }
  // Variant 1: serve one channel and select it on the board.
  void SelectChannel(Channel c);

  void SetRange(Channel c, Range r);
  int32_t RangeCache(Channel c) const { return rangeCache_[c]; }

  std::array<ChannelReading, 2> Tick(std::string_view textA, std::string_view textB);

  // Stop, clear the ranges and release the board; true when it ran (only once).
  bool Shutdown();

 private:
  void Write8(int8_t reg, uint8_t value);
  void Select(Channel c);
  void WriteRange(Channel c, Range r);
  void StartBoard();

  CBrivelXImports board_;
  const CDeviceID* device_ = nullptr;
  bool started_ = false;
  std::array<double, 2> gain_{1.0, 1.0};
  std::array<double, 2> offset_{0.0, 0.0};
  std::array<double, 2> setpoint_{0.0, 0.0};
  std::array<bool, 2> active_{false, false};
  std::array<int32_t, 2> rangeCache_{-1, -1};
};

}  // namespace pelmora
