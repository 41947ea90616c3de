/*
 * Holds what a window shows of one signal and converts between its two scales: selection and
 * pointers are times, while the view rectangle runs over sample indexes and output values. The
 * constructor creates the device settings, which own the samples; their count and sample period
 * give the limits for the selection and the full rectangle. Serialize reads its own fields into
 * locals and replaces the members at the end.
 */
#include "Data/ViewData.h"

#include <algorithm>
#include <cmath>

#include "Reposit/GeneratorLimits.h"
#include "Reposit/ModulationTables.h"
#include "Units/Utils.h"
#include "Units/Win1251.h"

namespace workbench {

KORVEX_DEFINE_CLASS(TViewableData, TAcqusitionData)

void RegisterViewableDataClasses() { Units::RegisterClass(TViewableData::StaticClass()); }
void UnRegisterViewableDataClasses() { Units::UnRegisterClass(TViewableData::StaticClass()); }

TViewableData::TViewableData() : undoList_(std::make_unique<Units::TUnReDoObjectsList>()) {
  TGeneratorLimits& limits = GeneratorLimits();
  const uint8_t filter = limits.GetFilter(0);
  // The starting view takes its height from the limits of output 0 under its current filter; its
  // width stays 0 until a view is set.
  viewRect_.Top = limits.GetFilterLimit(0, filter, 1);
  viewRect_.Bottom = limits.GetFilterLimit(0, filter, 0);
  // The base version is named on purpose: this class's override copies into existing settings, and
  // there are none yet.
  TAcqusitionData::SetDeviceState(std::make_unique<TDeviceParams>());
}

TViewableData::~TViewableData() {
  // Handlers go first, so that releasing the undo list and the notes cannot call back into an
  // owner.
  onSelectionChange_ = nullptr;
  onSamplesSupplied_ = nullptr;
  onNameChange_ = nullptr;
  onViewChange_ = nullptr;
  undoList_.reset();
  notes_.clear();
}

TDeviceParams& TViewableData::GetDeviceParams() const {
  // The document creates its settings object and never replaces it.
  return static_cast<TDeviceParams&>(*DeviceState());
}

void TViewableData::Assign(const Units::TPersistent* source) {
  auto* s = dynamic_cast<const TViewableData*>(source);
  if (!s) Units::AssignError(source, *this);
  if (s == this) return;
  // Marks the document as assigning while the settings are copied; TGeneratorData tests this mark
  // and does not generate from a change raised meanwhile.
  TAssigningScope scope(*this);
  GetDeviceParams().AssignState(s->GetDeviceParams());
  viewRect_ = s->viewRect_;
  notes_ = s->notes_;
}

// The object made by the constructor stays, so references from GetDeviceParams() remain valid. A
// null state changes nothing.
void TViewableData::SetDeviceState(std::unique_ptr<TDeviceStateData> state) {
  if (state) GetDeviceParams().AssignState(*state);
}

std::string TViewableData::NotesToText(const Units::TStrings& lines) {
  std::string text;
  for (const std::string& line : lines) {
    text += line;
    text += "\r\n";
  }
  return text;
}

Units::TStrings TViewableData::TextToNotes(const std::string& text) {
  Units::TStrings lines;
  size_t i = 0;
  while (i < text.size()) {
    size_t end = text.find_first_of("\r\n", i);
    if (end == std::string::npos) {
      lines.push_back(text.substr(i));
      break;
    }
    lines.push_back(text.substr(i, end - i));
    i = end + 1;
    // CR LF counts as one break, while LF LF gives an empty line: "a" CR LF LF "b" becomes "a", ""
    // and "b". A break at the very end adds no further line, so text from NotesToText comes back
    // with the same number of lines.
    if (text[end] == '\r' && i < text.size() && text[i] == '\n') ++i;
  }
  return lines;
}

void TViewableData::Serialize(Units::TStream& stream, bool isWriting) {
  TAcqusitionData::Serialize(stream, isWriting);
  DeviceState()->Serialize(stream, isWriting);
  if (isWriting) {
    for (double* v : {&viewRect_.Left, &viewRect_.Top, &viewRect_.Right, &viewRect_.Bottom})
      Units::StreamValue(stream, true, *v);
    Units::StreamShortString(stream, true, name_);
    Units::WriteStreamString(stream, NotesToText(notes_));
    return;
  }
  // A refused value throws before view, title and notes are touched, though the settings have been
  // read by then.
  TDoubleRect rect;
  for (double* v : {&rect.Left, &rect.Top, &rect.Right, &rect.Bottom}) {
    Units::StreamValue(stream, false, *v);
    if (!std::isfinite(*v)) throw Units::EUnknownFile();
  }
  std::string name;
  Units::StreamShortString(stream, false, name);
  std::string text;
  Units::ReadStreamString(stream, text);
  viewRect_ = rect;
  name_ = std::move(name);
  notes_ = TextToNotes(text);
}

void TViewableData::SetSelection(int32_t index, double time) {
  KORVEX_ASSERT(index == 0 || index == 1);
  selection_[index] = time;
  if (onSelectionChange_) onSelectionChange_(this);
}

double TViewableData::GetSelection(int32_t index) const {
  KORVEX_ASSERT(index == 0 || index == 1);
  // Limited on reading, not on storing: an end set at 5 reads as 2 while the signal is 2 long, and
  // as 5 again once it has grown.
  return std::clamp(selection_[index], 0.0, IndexToTime(GetCount()));
}

double TViewableData::GetSampleRate() const { return 1 / GetDeviceParams().GetSamplePeriod(); }

double TViewableData::IndexToTime(int64_t index) const {
  return static_cast<double>(index * static_cast<long double>(GetDeviceParams().GetSamplePeriod()));
}

int64_t TViewableData::TimeToIndex(double time) const {
  // With a sample period of 0.5, time 1.25 gives 2.5, which rounds to index 2.
  const long double x = static_cast<long double>(time) / GetDeviceParams().GetSamplePeriod();
  return Units::RoundChecked(x);
}

TDoubleRect TViewableData::GetFullRect() const {
  const TDeviceParams& dp = GetDeviceParams();
  TDoubleRect r;
  r.Left = 0;
  r.Right = GetCount();
  const uint8_t sub = dp.SubMode();
  if (channelIndex_ != 0 && dp.Mode() >= 3 && dp.Mode() <= 5) {
    // Channel B carries the modulating signal.
    if (dp.Mode() == 3) {
      r.Top = 100;
      r.Bottom = sub == 0 ? -100 : 0;
      return r;
    }
    // sub indexes the two tables below, so it is checked first.
    KORVEX_ASSERT_MSG(sub < SubModeCount, "Invalid sub-mode");
    if (dp.Mode() == 4) {
      r.Top = FMDeviationTable[sub] / 1000;
      r.Bottom = 0;
    } else {
      // The table holds the full span, centred here on zero: an entry of 10 would give 5 to -5.
      r.Top = PMRangeTable[sub] / 2;
      r.Bottom = -r.Top;
    }
    return r;
  }
  const TGeneratorLimits& limits = GeneratorLimits();
  r.Top = limits.GetCalibrationLimit(channelIndex_, dp.Filter(), dp.Range(), 1);
  r.Bottom = limits.GetCalibrationLimit(channelIndex_, dp.Filter(), dp.Range(), 0);
  return r;
}

TDoubleRect TViewableData::ClipRect() const {
  const TDoubleRect full = GetFullRect();
  TDoubleRect r;
  r.Left = std::max(viewRect_.Left, full.Left);
  r.Right = std::min(viewRect_.Right, full.Right);
  // Top is the larger value, so the smaller Top and the larger Bottom bound the overlap, the
  // reverse of Left and Right.
  r.Top = std::min(viewRect_.Top, full.Top);
  r.Bottom = std::max(viewRect_.Bottom, full.Bottom);
  return r;
}

void TViewableData::SetName(const std::string& text) {
  // Cut to what the short string field written by Serialize can hold, so a title survives storing
  // unchanged.
  name_ = Units::Utf8Truncate(text, Units::ShortStringMax);
  if (onNameChange_) onNameChange_(this);
}

TPointerRec& TViewableData::GetPointer(int32_t index) { return pointers_[std::clamp(index, 0, 1)]; }
const TPointerRec& TViewableData::GetPointer(int32_t index) const { return pointers_[std::clamp(index, 0, 1)]; }

}  // namespace workbench
