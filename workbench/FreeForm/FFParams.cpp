/*
 * Plays a list of owned signal sets as one period and keeps its frequency at one over the sum of
 * their lengths. Insert, Delete and a non-empty Append end in Recalc, and the handlers that Bind
 * puts on a segment lead back there when the segment itself changes. Those handlers hold a plain
 * pointer to the set, so a segment is unhooked before it is destroyed. Assign and the reading side
 * of Serialize gather new segments in a local list and pass it to Append in one step.
 */
#include "FreeForm/FFParams.h"

#include "Units/Exceptions.h"
#include "Units/StreamPrimitives.h"

namespace workbench {

KORVEX_DEFINE_CLASS(TFreeFormParams, TSignalParams)

namespace {
// Number of free-form reads open on this thread; Serialize re-enters itself through a nested
// free-form segment, and no argument carries the level down.
thread_local int readDepth = 0;

// The level also drops when an exception ends a read; otherwise failed files would use up the
// nesting allowed to later ones.
struct DepthGuard {
  DepthGuard() { ++readDepth; }
  ~DepthGuard() { --readDepth; }
  DepthGuard(const DepthGuard&) = delete;
  DepthGuard& operator=(const DepthGuard&) = delete;
};
}  // namespace

TFreeFormParams::~TFreeFormParams() { Clear(); }

void TFreeFormParams::Clear() {
  for (auto& s : segments_) {
    s->SetOnChange(nullptr);
    s->SetOnLimitsChange(nullptr);
  }
  segments_.clear();
}

void TFreeFormParams::Bind(TSignalParams& segment) {
  segment.SetOnLimitsChange([this](Units::TObject* sender) { SegmentLimitsChanged(sender); });
  segment.SetOnChange([this](Units::TObject* sender) { SegmentChanged(sender); });
}

TSignalParams& TFreeFormParams::GetSegment(int32_t index) const {
  KORVEX_ASSERT(index >= 0 && index < Count());
  return *segments_[index];
}

int32_t TFreeFormParams::IndexOf(const TSignalParams* segment) const {
  for (int32_t i = 0; i < Count(); ++i)
    if (segments_[i].get() == segment) return i;
  return -1;
}

void TFreeFormParams::Add(std::unique_ptr<TSignalParams> segment) { Insert(Count(), std::move(segment)); }

void TFreeFormParams::Insert(int32_t index, std::unique_ptr<TSignalParams> segment) {
  KORVEX_ASSERT(segment != nullptr && segment.get() != this);
  // Out-of-range positions are clamped: with 3 segments, 10 becomes 3 (the end) and -1 becomes 0.
  index = std::max(0, std::min(index, Count()));
  Bind(*segment);
  segments_.insert(segments_.begin() + index, std::move(segment));
  Recalc();
}

void TFreeFormParams::Delete(int32_t index) {
  KORVEX_ASSERT(index >= 0 && index < Count());
  std::unique_ptr<TSignalParams> gone = std::move(segments_[index]);
  segments_.erase(segments_.begin() + index);
  gone->SetOnChange(nullptr);
  gone->SetOnLimitsChange(nullptr);
  gone.reset();
  Recalc();
}

void TFreeFormParams::Append(std::vector<std::unique_ptr<TSignalParams>> segments) {
  // Returns before Recalc, whose assertion fails on a set without segments; an empty set can
  // therefore be copied or read.
  if (segments.empty()) return;
  for (auto& s : segments) {
    KORVEX_ASSERT(s != nullptr && s.get() != this);
    Bind(*s);
    segments_.push_back(std::move(s));
  }
  // One recalculation for the whole list: the window is limited once, by the limits of
  // all its segments, whatever order they arrived in.
  Recalc();
}

void TFreeFormParams::Replace(int32_t index, std::unique_ptr<TSignalParams> segment) {
  Delete(index);
  Insert(index, std::move(segment));
}

TSignalParams& TFreeFormParams::SegmentAt(double t) const {
  if (segments_.empty()) throw Units::EListError("List index out of bounds (0)");
  double end = 0;
  for (auto& s : segments_) {
    end += s->GetLength();
    // The end belongs to the earlier segment: with lengths of 1 ms and 2 ms, t = 1 ms gives the
    // first and 1.5 ms the second. Times past 3 ms fall through to the last one.
    if (end >= t) return *s;
  }
  return *segments_.back();
}

double TFreeFormParams::TimeBefore(const TSignalParams* segment) const {
  double sum = 0;
  for (auto& s : segments_) {
    if (s.get() == segment) return sum;
    sum += s->GetLength();
  }
  // A segment that is not in the set gives 0, the same as the first segment; IndexOf tells them
  // apart.
  return 0;
}

void TFreeFormParams::RemoveEmptySegments() {
  if (Count() < 2) return;
  bool allEmpty = true;
  for (auto& s : segments_)
    if (s->GetLength() > 0) allEmpty = false;
  if (allEmpty) {
    // The last segment survives and is set to its whole period, so that Recalc has a length to
    // work with.
    while (Count() > 1) {
      segments_.front()->SetOnChange(nullptr);
      segments_.front()->SetOnLimitsChange(nullptr);
      segments_.erase(segments_.begin());
    }
    segments_.front()->SetWholePeriod(true);
    Recalc();
    return;
  }
  // After a Delete the next segment has moved to i, so i stays. Lengths 0, 2, 0, 3 lose index 0,
  // then index 1. A segment with a length remains throughout, which each Delete's Recalc needs.
  for (int32_t i = 0; i < Count();) {
    if (segments_[i]->GetLength() > 0)
      ++i;
    else
      Delete(i);
  }
}

void TFreeFormParams::Recalc() {
  long double total = 0;
  for (auto& s : segments_) {
    // Switched off before the length is read, so the sum uses the segment's own window. Segments
    // of 1 ms and 3 ms give 1 / 0.004 = 250 Hz.
    s->SetWholePeriod(false);
    total += s->GetLength();
  }
  KORVEX_ASSERT(total > 0);
  SetFrequency(static_cast<double>(1 / total));
}

void TFreeFormParams::SegmentChanged(Units::TObject*) {
  // The frequency is updated before listeners hear of the change. In a nested set, FireChange
  // reaches the outer set's SegmentChanged, so the change climbs level by level.
  Recalc();
  FireChange();
}

void TFreeFormParams::SegmentLimitsChanged(Units::TObject*) { Recalc(); }

void TFreeFormParams::Assign(const Units::TPersistent* source) {
  if (source == this) return;
  auto* set = dynamic_cast<const TSignalParams*>(source);
  if (!set) Units::AssignError(source, *this);
  // Copies first: the source may be one of this set's own segments.
  std::vector<std::unique_ptr<TSignalParams>> copies;
  const auto* ff = dynamic_cast<const TFreeFormParams*>(set);
  if (ff) {
    for (auto& s : ff->segments_) copies.push_back(s->Clone());
  } else {
    copies.push_back(set->Clone());
  }
  // Still reads the source, so it must come before Clear, which would destroy a source that is one
  // of the set's own segments.
  TSignalParams::Assign(source);
  Clear();
  Append(std::move(copies));
  // Another kind's window lies in its own time and now travels with its one segment:
  // the set plays that segment whole.
  if (!ff) SetWholePeriod(true);
}

void TFreeFormParams::SetOnChange(Units::TNotifyEvent handler) {
  TSignalParams::SetOnChange(std::move(handler));
  // The caller's handler stays with the set; segments keep reporting to the set, never directly to
  // the caller.
  for (auto& s : segments_) s->SetOnChange([this](Units::TObject* sender) { SegmentChanged(sender); });
}

void TFreeFormParams::SetOnLimitsChange(Units::TNotifyEvent handler) {
  TSignalParams::SetOnLimitsChange(std::move(handler));
  for (auto& s : segments_)
    s->SetOnLimitsChange([this](Units::TObject* sender) { SegmentLimitsChanged(sender); });
}

void TFreeFormParams::UpdateRanges(uint8_t outputMode, uint8_t subMode) {
  for (auto& s : segments_) s->UpdateRanges(outputMode, subMode);
}

void TFreeFormParams::Serialize(Units::TStream& stream, bool isWriting) {
  if (isWriting) {
    TSignalParams::Serialize(stream, true);
    Units::WriteStreamInt(stream, Count());
    for (auto& s : segments_) {
      const Units::TMetaClass* cls = &s->ClassType();
      Units::StreamClassRef(stream, true, cls);
      s->Serialize(stream, true);
    }
    return;
  }
  DepthGuard depth;
  // The outermost set counts as 1, so four levels are read and a fifth is refused.
  if (readDepth > MaxNesting) throw Units::EUnknownFile();
  TSignalParams::Serialize(stream, false);
  const int32_t count = Units::ReadStreamInt(stream);
  if (count < 0) throw Units::EUnknownFile();
  // Segment records carry no length: one that fails leaves no sound place to go on from.
  std::vector<std::unique_ptr<TSignalParams>> read;
  try {
    for (int32_t i = 0; i < count; ++i) {
      // The count comes from the stream, so it is not used to reserve memory; an oversized count
      // ends at the first missing name field.
      if (stream.Remaining() < Units::ShortStringFieldSize) throw Units::EUnknownFile();
      const Units::TMetaClass* cls = nullptr;
      Units::StreamClassRef(stream, false, cls, TSignalParams::StaticClass());
      std::unique_ptr<TSignalParams> segment = Units::CreateOf<TSignalParams>(*cls);
      segment->Serialize(stream, false);
      read.push_back(std::move(segment));
    }
  } catch (const Units::Exception&) {
    throw Units::EUnknownFile();
  }
  // Replaces the frequency read with the base part by the one the segments add up to.
  Append(std::move(read));
}

}  // namespace workbench
