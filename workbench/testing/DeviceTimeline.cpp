/*
 * Fakes a board and its channels, and turns what is done to them into one ordered list of text
 * lines. Each note carries the number of Tarvo calls recorded so far, and Timeline uses that
 * number to slot it between the calls. StartTimeline comes first, so that both records begin
 * together. The notes are process-wide behind one mutex, while output, running and sync state live
 * in the device's block.
 */
#include "DeviceTimeline.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <stdexcept>

#include "Units/ByteOrder.h"

namespace workbench::testing {

namespace {

struct Entry {
  size_t position;  // Tarvo calls before it
  std::string text;
};

std::mutex notesLock;
// Callers hold notesLock for as long as they use the returned reference.
std::vector<Entry>& Notes() {
  static std::vector<Entry> notes;
  return notes;
}

constexpr int kOutput = 4;
constexpr int kRunning = 64;
constexpr int kSyncSource = 92;

}  // namespace

void StartTimeline() {
  tarvo::testing::ResetStandIn();
  tarvo::testing::StartRecording();
  std::lock_guard lock(notesLock);
  Notes().clear();
}

void Note(std::string text) {
  const size_t position = tarvo::testing::Calls().size();
  std::lock_guard lock(notesLock);
  Notes().push_back({position, std::move(text)});
}

std::string Describe(const tarvo::testing::Call& call) {
  char text[64];
  switch (call.kind) {
    case tarvo::testing::CallKind::IoControl:
      std::snprintf(text, sizeof text, "IoControl %d 0x%X", call.channel, call.mask);
      // The image name is appended outside the 64-byte buffer, so a long name is not cut off.
      return call.mask == LoadImageMask ? std::string(text) + " " + call.imageName : text;
    case tarvo::testing::CallKind::Run:
      std::snprintf(text, sizeof text, "Run %d %d", call.channel, call.run);
      return text;
    case tarvo::testing::CallKind::ClearDev:
      return "ClearDev";
  }
  return "?";
}

std::vector<std::string> Timeline() {
  const auto calls = tarvo::testing::Calls();
  std::vector<Entry> notes;
  {
    std::lock_guard lock(notesLock);
    notes = Notes();
  }
  std::vector<std::string> out;
  size_t n = 0;
  // Notes at position i go before call i. With two calls and notes at 0, 1 and 2 the result is
  // note, call, note, call, note; the extra pass at i == calls.size() emits the last one.
  for (size_t i = 0; i <= calls.size(); ++i) {
    while (n < notes.size() && notes[n].position == i) out.push_back(notes[n++].text);
    if (i < calls.size()) out.push_back(Describe(calls[i]));
  }
  while (n < notes.size()) out.push_back(notes[n++].text);
  return out;
}

FakeBoard::FakeBoard(uint8_t variant, uint8_t family, uint16_t subVersion) {
  id.devType = dtGenerator;
  // Family fills the top byte, variant the next, subVersion the low 16 bits: the defaults 3, 0 and
  // 7 give 0x03000007.
  id.version = uint32_t{family} << 24 | uint32_t{variant} << 16 | subVersion;
  id.slot = 2;
}

void FakeBoard::SetAdcRecord(double zero, double coef) {
  Units::PutLE<double>(eeprom.data(), zero);
  Units::PutLE<double>(eeprom.data() + 8, coef);
}

// The callbacks capture this, so the board must outlive the returned access and stay at the same
// address.
TBoardAccess FakeBoard::Access() {
  TBoardAccess access;
  access.LockDevice = [this](int32_t type) -> const CDeviceID* {
    // Noted before the checks, so refused claims show up in the timeline too.
    Note("LockDevice " + std::to_string(type));
    if (!claimable || claimed || type != id.devType) return nullptr;
    claimed = true;
    return &id;
  };
  access.UnLockDevice = [this](const CDeviceID* who) {
    Note("UnLockDevice " + std::to_string(who ? who->devType : -1));
    // Refused releases are kept as well; only a null identity is left out, and it is noted as -1.
    if (who) released.push_back(*who);
    // Compares slot and type rather than the pointer, so a copy of the identity also releases the
    // claim.
    if (!who || who->slot != id.slot || who->devType != id.devType || !claimed) return false;
    claimed = false;
    return true;
  };
  access.ReadFromEPROM = [this](const CDeviceID*, int32_t address, int32_t count, void* buffer) {
    Note("ReadFromEPROM " + std::to_string(address) + " " + std::to_string(count));
    ++eepromReads;
    // Negatives are rejected before the casts, which would turn them into huge sizes. Address 2040
    // with count 8 just fits the 2048 bytes; count 9 returns 0 and leaves the buffer untouched.
    if (!eepromReadable || address < 0 || count < 0 ||
        static_cast<size_t>(address) + static_cast<size_t>(count) > eeprom.size())
      return 0;
    std::memcpy(buffer, eeprom.data() + address, static_cast<size_t>(count));
    return 1;
  };
  return access;
}

FakeChannel::FakeChannel(int32_t i, TAFGDevice& d) : index(i), device(d) {
  Note("channel " + std::to_string(index) + " created");
}

FakeChannel::~FakeChannel() { Note("channel " + std::to_string(index) + " freed"); }

void FakeChannel::SetIgnoreCalibration(bool ignore) {
  ignoreCalibration = ignore;
  Note("channel " + std::to_string(index) + " SetIgnoreCalibration " + std::to_string(ignore));
}

void FakeChannel::SetCalibrateAllRanges(bool all) {
  calibrateAllRanges = all;
  Note("channel " + std::to_string(index) + " SetCalibrateAllRanges " + std::to_string(all));
}

bool FakeChannel::GetSyncSource() {
  return device.Block().GetRecord<int32_t>(index, kSyncSource) != 0;
}

void FakeChannel::SetSyncSource(bool source) {
  std::lock_guard lock(device.Lock());
  // The record is written before the masks go out, all under the device lock. True is stored as
  // -1, and the getter accepts any nonzero value.
  device.Block().PutRecord<int32_t>(index, kSyncSource, source ? -1 : 0);
  device.IoControl(index, 0x1000);
  device.IoControl(index, 0x10);
}

double FakeChannel::GetADCRangeLimit(bool upper) {
  double v = ADCRangeVolts[device.Block().AdcRange() != 0 ? 1 : 0];
  return upper ? v : -v;
}

void FakeChannel::SetOutput(bool on) {
  std::lock_guard lock(device.Lock());
  device.Block().PutRecord<int32_t>(index, kOutput, on ? -1 : 0);
  device.IoControl(index, 0x2);
}

void FakeChannel::Run(bool run) {
  std::lock_guard lock(device.Lock());
  device.Block().PutRecord<int32_t>(index, kRunning, run ? -1 : 0);
  device.TarvoRun(index, run);
}

bool FakeChannel::GetOutput() { return device.Block().GetRecord<int32_t>(index, kOutput) != 0; }

bool FakeChannel::GetRunning() { return device.Block().GetRecord<int32_t>(index, kRunning) != 0; }

void FakeChannel::Calibrate(bool allRanges) {
  Note("channel " + std::to_string(index) + " Calibrate " + std::to_string(allRanges));
  // Thrown after the note, so a failed calibration still appears in the timeline.
  if (throwOnCalibrate) throw std::runtime_error("calibration fault");
}

double FakeChannel::ADCCodeToVolts(double code) {
  return AdcCodeToVolts(code, GetADCRangeLimit(false), GetADCRangeLimit(true));
}

TChannelFactory FakeChannels() {
  return [](int32_t index, TAFGDevice& device) -> std::unique_ptr<TGeneratorChannel> {
    return std::make_unique<FakeChannel>(index, device);
  };
}

}  // namespace workbench::testing
