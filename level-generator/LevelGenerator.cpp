/*
 * Drives the two-channel board through the bound library functions and converts between volts and
 * 16-bit converter codes. Startup claims the device, reads the calibration, loads the logic image
 * for the variant and sets the registers; Tick then writes the set points and reads back the
 * voltages, and Shutdown stops and releases the board. The claimed device pointer is the shared
 * state: while it is null, register writes, Tick and Shutdown do nothing. The text helpers do not
 * depend on the locale for the decimal point.
 */
#include "LevelGenerator.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <limits>
#include <thread>

#include "BrivelXRecords.h"
#include "PelmoraTexts.h"

namespace pelmora {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

}  // namespace

// The largest double has 309 integer digits, so the buffer has room at the small precisions used
// here. The plus sign counts towards the width: 1.5 with width 6, precision 3 and plus gives
// "+1.500", while width 7 and precision 4 without plus gives " 1.5000".
std::string FormatFixed(double value, int width, int precision, bool plus) {
  char buf[400];
  char* p = buf;
  if (plus && !std::signbit(value)) *p++ = '+';
  auto res = std::to_chars(p, buf + sizeof buf, value, std::chars_format::fixed, precision);
  std::string s(buf, res.ec == std::errc() ? res.ptr : p);
  if (static_cast<int>(s.size()) < width) s.insert(0, width - s.size(), ' ');
  return s;
}

// No leading zeros: 10 gives "A", 32767 gives "7FFF".
std::string FormatHex(uint16_t code) {
  char buf[8];
  auto res = std::to_chars(buf, buf + sizeof buf, code, 16);
  std::string s(buf, res.ptr);
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::optional<double> ParseNumber(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  // from_chars takes no leading plus, so it is removed here. "+-1" must then be refused
  // explicitly, or it would read as -1.
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
    if (!text.empty() && text.front() == '-') return std::nullopt;
  }
  if (text.empty()) return std::nullopt;
  // Only digits, one point, and an exponent: no "inf", "nan" or hex.
  for (char c : text) {
    if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '+' ||
          c == 'e' || c == 'E'))
      return std::nullopt;
  }
  double v = 0.0;
  auto res = std::from_chars(text.data(), text.data() + text.size(), v, std::chars_format::general);
  // The whole text must be consumed, so "1.2.3" fails at its second point, and "1e999" fails as
  // out of range.
  if (res.ec != std::errc() || res.ptr != text.data() + text.size() || !std::isfinite(v))
    return std::nullopt;
  return v;
}

// Startup goes on as if nothing had been raised when this returns nullopt, so a new failure code
// has to be added here to stop it.
std::optional<std::string> PldCodeMessage(long long code) {
  switch (code) {
    case 0xF001: return std::string(kTextNoAlteraFile);
    case 0xF002:
    case 0xF003: return std::string(kTextBadAlteraFile);
    case 0xF004: return std::string(kTextProgrammingError);
    default: return std::nullopt;
  }
}

// Rounds to the nearest hundredth before stepping, and a negative delta raises the value: "1.234"
// with delta -1 becomes 1.23, then 1.24. The result is held within -8.5..8.5, so "9.5" comes back
// as 8.5 or -8.5 at the most.
std::optional<double> StepSetpoint(std::string_view text, int delta) {
  auto v = ParseNumber(text);
  if (!v) return std::nullopt;
  double next = std::floor(*v / 0.01 + 0.5) * 0.01 - delta * 0.01;
  return std::clamp(next, -8.5, 8.5);
}

CLevelGenerator::CLevelGenerator(const CBrivelXImports& board) : board_(board) {}

int CLevelGenerator::Variant() const { return device_ ? device_->Variant() : 0; }

// Does nothing without a claimed device, so the dialog's handlers may call in at any time.
void CLevelGenerator::Write8(int8_t reg, uint8_t value) {
  if (device_) board_.WriteToDevice(device_, reg, rt8, &value, 1);
}

void CLevelGenerator::Select(Channel c) {
  active_[chA] = c == chA;
  active_[chB] = c == chB;
  Write8(kRegSelect, c == chA ? 4 : 0);
}

void CLevelGenerator::SelectChannel(Channel c) { Select(c); }

// Writes only on a change. The cache starts at -1, which matches no Range, so the first request
// for either range reaches this point.
void CLevelGenerator::WriteRange(Channel c, Range r) {
  if (rangeCache_[c] == r) return;
  rangeCache_[c] = r;
  Write8(kRegRange[c], r == range8V ? kRangeCode8V : kRangeCode2V);
}

void CLevelGenerator::SetRange(Channel c, Range r) { WriteRange(c, r); }

void CLevelGenerator::StartBoard() {
  Write8(kRegControl, 1);
  // Forgets the cached ranges so that both WriteRange calls below reach the board whatever was
  // chosen earlier.
  rangeCache_ = {-1, -1};
  WriteRange(chA, range2V);
  WriteRange(chB, range2V);
  Write8(kRegSelect, 4);
  Write8(kRegMode, 7);
  started_ = true;
}

void CLevelGenerator::ReadCalibration() {
  if (!device_) return;
  // Offset, then gain, of the records of channels 0 and 1, each read on its own.
  for (Channel c : {chA, chB}) {
    const int32_t address = CalibrationRecord::Address(c);
    uint8_t offset[8] = {};
    // A failed read leaves the earlier value, at first offset 0 and gain 1. The stored offset is
    // kept negated, and CodeToVolts subtracts it, so a stored 0.02 adds 0.02 V to a reading.
    if (board_.ReadFromEPROM(device_, address, 8, offset))
      offset_[c] = -brivelx_eeprom::ReadDouble(offset);
    uint8_t gain[8] = {};
    if (board_.ReadFromEPROM(device_, address + 8, 8, gain))
      gain_[c] = brivelx_eeprom::ReadDouble(gain);
  }
}

// Every outcome except NoDevice leaves the device claimed, also Unsupported and PldFailed, so
// Shutdown is still needed to release it.
StartupOutcome CLevelGenerator::Startup(HMODULE module) {
  StartupOutcome out;
  device_ = board_.LockDevice(dtGenerator);
  if (!device_) {
    out.kind = StartupOutcome::NoDevice;
    out.message = kTextCantLock;
    out.caption = kAppTitle;
    return out;
  }
  ReadCalibration();
  out.variant = Variant();
  int32_t image = 0;
  switch (out.variant) {
    case 1:
      Select(chA);
      image = kImageVariant1;
      break;
    case 2:
      active_ = {true, true};
      image = kImageVariant2;
      break;
    default:
      out.kind = StartupOutcome::Unsupported;
      out.message = kTextUnsupported;
      out.caption = kAppTitle;
      return out;
  }

  std::optional<std::string> failure;
  auto raised = [&](long long code) { failure = PldCodeMessage(code); };
  // The loader reports failure by throwing an integer. A catch clause makes no integer
  // conversions, so each type needs its own. Exceptions of other types pass through to the caller,
  // with the board claimed but not started.
  try {
    board_.AlteraPLDProgramming(device_, module, image);
  } catch (int code) {
    raised(code);
  } catch (unsigned code) {
    raised(code);
  } catch (long code) {
    raised(code);
  } catch (unsigned long code) {
    raised(static_cast<long long>(code));
  } catch (long long code) {
    raised(code);
  } catch (unsigned long long code) {
    raised(static_cast<long long>(code));
  } catch (short code) {
    raised(code);
  } catch (unsigned short code) {
    raised(code);
  }
  if (failure) {
    out.kind = StartupOutcome::PldFailed;
    out.message = *failure;
    out.caption = kTextErrorCaption;
    return out;
  }

  StartBoard();
  out.kind = StartupOutcome::Started;
  return out;
}

// With gain 1 and offset 0, 0 V gives 32767 and 1 V gives 3276.8 steps, rounded to 3277, so 36044.
std::optional<int32_t> CLevelGenerator::VoltsToCode(Channel c, double volts) const {
  const double g = gain_[c];
  const double steps = std::floor((offset_[c] / g + volts) / (kVoltsPerStep * g) + 0.5);
  const double code = steps + 32767.0;
  // Must come before the cast, since converting an out-of-range double to an integer is undefined.
  // A zero gain ends here too, as an infinity or NaN.
  if (!std::isfinite(code) || code < std::numeric_limits<int32_t>::min() ||
      code > std::numeric_limits<int32_t>::max())
    return std::nullopt;
  return static_cast<int32_t>(code);
}

// Only the low 16 bits count. With gain 1 and offset 0, code 36044 is 3277 steps above the middle,
// about 1.00006 V.
double CLevelGenerator::CodeToVolts(Channel c, int32_t code) const {
  return kVoltsPerStep * gain_[c] * ((code & 0xFFFF) - 32767) - offset_[c];
}

// Saturates instead of wrapping: -1 becomes 0 and 70000 becomes 65535.
uint16_t CLevelGenerator::DacCode(int32_t code) {
  return static_cast<uint16_t>(std::clamp<int32_t>(code, 0, 0xFFFF));
}

// Limits are exclusive, so "10" is refused. A is stored before B is looked at, so a bad B still
// leaves the new A in place.
bool CLevelGenerator::ReadSetpoints(std::string_view textA, std::string_view textB) {
  auto accepted = [](std::string_view text) -> std::optional<double> {
    auto v = ParseNumber(text);
    if (v && *v > -10.0 && *v < 10.0) return v;
    return std::nullopt;
  };
  auto a = accepted(textA);
  if (!a) return false;
  setpoint_[chA] = *a;
  auto b = accepted(textB);
  if (!b) return false;
  setpoint_[chB] = *b;
  return true;
}

std::array<ChannelReading, 2> CLevelGenerator::Tick(std::string_view textA,
                                                    std::string_view textB) {
  std::array<ChannelReading, 2> r;
  if (!device_) return r;
  // If either text is refused, neither DAC is written this tick, but the ADCs are still read and
  // compared with the stored set points.
  if (ReadSetpoints(textA, textB)) {
    for (Channel c : {chA, chB}) {
      if (!active_[c]) continue;
      auto code = VoltsToCode(c, setpoint_[c]);
      if (!code) continue;
      uint16_t dac = DacCode(*code);
      board_.WriteToDevice(device_, kRegDac[c], rt16, &dac, 1);
      r[c].dacCode = dac;
    }
  }
  for (Channel c : {chA, chB}) {
    if (!active_[c]) continue;
    r[c].active = true;
    uint16_t adc = 0;
    board_.ReadFromDevice(device_, kRegAdc[c], rt16, &adc, 1);
    r[c].adcCode = adc;
    r[c].volts = CodeToVolts(c, adc);
    r[c].voltsText = FormatFixed(r[c].volts, 7, 4);
    // A NaN voltage compares false and so counts as out of tolerance.
    r[c].inTolerance = std::fabs(r[c].volts - setpoint_[c]) < kTolerance;
  }
  return r;
}

// The board is stopped and given 100 ms before its ranges are cleared, and released last, since
// the writes need the claim. The sleep blocks the calling thread. The zeros bypass the range
// cache, which StartBoard resets anyway.
bool CLevelGenerator::Shutdown() {
  if (!device_) return false;
  Write8(kRegControl, 2);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  Write8(kRegRange[chA], 0);
  Write8(kRegRange[chB], 0);
  board_.UnLockDevice(device_);
  device_ = nullptr;
  started_ = false;
  return true;
}

}  // namespace pelmora
