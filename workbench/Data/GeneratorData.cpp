/*
 * Turns a parameter set into samples, and edits the signal by rewriting that set rather than the
 * samples. SetParams clones a set, hooks its events, binds a generator and calls Generate, which
 * runs the generator, updates the view and fires the generated event. Later changes to the set
 * come back through ParamsChanged and ParamsLimitsChanged. DeleteSelection and Insert build a new
 * free-form set from cloned pieces and hand it to SetParams. Two flags link the steps:
 * generationEnabled_ makes Generate return at once, and fitView_ asks the next Generate to show
 * the whole signal.
 */
#include "Data/GeneratorData.h"

#include <algorithm>
#include <cmath>

#include "FreeForm/FFParams.h"
#include "Preferences.h"
#include "Reposit/GeneratorsDB.h"
#include "Units/StreamPrimitives.h"

namespace workbench {

KORVEX_DEFINE_CLASS(TGeneratorData, TViewableData)

void RegisterGeneratorDataClasses() { Units::RegisterClass(TGeneratorData::StaticClass()); }
void UnRegisterGeneratorDataClasses() { Units::UnRegisterClass(TGeneratorData::StaticClass()); }

std::function<void(bool busy)> TGeneratorData::BusyCursor;

namespace {

// Pairs the "on" call with the "off" call on every way out of a scope, exceptions included. The
// hook is tested both times because it is empty until a user interface binds it.
class TBusy {
 public:
  TBusy() {
    if (TGeneratorData::BusyCursor) TGeneratorData::BusyCursor(true);
  }
  ~TBusy() {
    if (TGeneratorData::BusyCursor) TGeneratorData::BusyCursor(false);
  }
  TBusy(const TBusy&) = delete;
  TBusy& operator=(const TBusy&) = delete;
};

// A null argument gives null, so callers may pass params_.get() without testing for a set first.
TFreeFormParams* AsFreeForm(TSignalParams* params) { return dynamic_cast<TFreeFormParams*>(params); }

// A clone of part with its own window: start time start, length length.
std::unique_ptr<TSignalParams> Piece(const TSignalParams& part, double start, double length) {
  // start is in the part's own time, so callers add their offset to part.GetStartTime() rather
  // than pass a document time.
  std::unique_ptr<TSignalParams> c = part.Clone();
  c->SetWholePeriod(false);
  c->SetStartTime(start);
  c->SetLength(length);
  return c;
}

}  // namespace

// Generation suspended for the scope; the saved state comes back on every path.
class TGeneratorData::TSuspend {
 public:
  // Scopes nest because each puts back the value it found. When ReplaceParams calls SetParams, the
  // inner scope saves 0 and restores 0, so the inner Generate does nothing and the outer one does
  // the work once.
  explicit TSuspend(TGeneratorData& doc) : doc_(doc), saved_(doc.generationEnabled_) { doc_.generationEnabled_ = 0; }
  ~TSuspend() { Restore(); }
  // active_ lets an operation end the suspension early. The destructor then leaves the flag alone
  // and cannot overwrite a later change to it.
  void Restore() {
    if (active_) doc_.generationEnabled_ = saved_;
    active_ = false;
  }
  TSuspend(const TSuspend&) = delete;
  TSuspend& operator=(const TSuspend&) = delete;

 private:
  TGeneratorData& doc_;
  uint8_t saved_;
  bool active_ = true;
};

TGeneratorData::TGeneratorData() = default;

// The handlers hold a raw this, so they are taken off before the set goes. The explicit reset
// releases the set while the document's other members still exist.
TGeneratorData::~TGeneratorData() {
  Unhook();
  params_.reset();
}

void TGeneratorData::Hook(TSignalParams& params) {
  params.SetOnChange([this](Units::TObject* sender) { ParamsChanged(sender); });
  params.SetOnLimitsChange([this](Units::TObject* sender) { ParamsLimitsChanged(sender); });
}

void TGeneratorData::Unhook() {
  if (!params_) return;
  params_->SetOnChange(nullptr);
  params_->SetOnLimitsChange(nullptr);
}

// The generator belongs to the repository and is held here as a plain pointer. Without a
// repository or a set it becomes null, which Generate answers with empty samples.
void TGeneratorData::BindGenerator() {
  TGeneratorsDB* db = GeneratorsDB();
  generator_ = db && params_ ? db->GeneratorFor(params_.get()) : nullptr;
}

void TGeneratorData::Assign(const Units::TPersistent* source) {
  auto* s = dynamic_cast<const TGeneratorData*>(source);
  if (!s) {
    TViewableData::Assign(source);
    return;
  }
  // For a source of this class the base Assign is not run, so settings, view and notes stay as
  // they are. The scope below keeps SetParams from generating, which leaves the old samples in
  // place until Generate is called.
  if (s == this) return;
  TAssigningScope scope(*this);
  SetParams(s->params_.get());
}

void TGeneratorData::SetParams(const TSignalParams* params) {
  TSuspend suspend(*this);
  // The clone is made first, so that a set that cannot be copied leaves the document as it was.
  std::unique_ptr<TSignalParams> copy = params ? params->Clone() : nullptr;
  // Since the copy already exists, params may even point at the current set, which is released by
  // the move below.
  Unhook();
  params_ = std::move(copy);
  // The old generator was picked for the old set's class and must not run on the new one.
  generator_ = nullptr;
  if (params_) {
    Hook(*params_);
    fitView_ = 1;
    BindGenerator();
  }
  // Must come before Generate, which would otherwise see the suspended flag and return.
  suspend.Restore();
  if (!Assigning()) Generate();
}

// While suspended, nothing happens here, not even the modified mark. A generator missing from an
// earlier attempt is looked up again before the samples are emptied.
void TGeneratorData::Generate() {
  if (!generationEnabled_) return;
  SetModified(true);
  TDeviceParams& dp = GetDeviceParams();
  if (params_ && !generator_) BindGenerator();
  if (!params_ || !generator_) {
    dp.Samples().SetCount(0);
  } else {
    TGeneratorBinding binding(*generator_, params_.get(), &dp);
    generator_->Execute();
  }
  // Taken after the run, because its right edge is the new sample count. Without a fit request the
  // zoom is kept and just its right edge is pulled in: a view from 200 to 900 becomes 200 to 500
  // when 500 samples remain.
  const TDoubleRect full = GetFullRect();
  if (fitView_)
    ViewRect() = full;
  else
    ViewRect().Right = std::min(ViewRect().Right, full.Right);
  fitView_ = 0;
  if (onGenerated_) onGenerated_(this);
}

// The base frequency reaches the device settings even while generation is suspended, so the two
// stay in step. The event, the generation and the remembering of parameters are skipped then.
void TGeneratorData::ParamsChanged(Units::TObject*) {
  if (!params_) return;
  GetDeviceParams().SetBaseFrequency(params_->Sweep().BaseFrequency());
  if (!generationEnabled_) return;
  if (onParamsChanged_) onParamsChanged_(this);
  // Without a preferences object the signal regenerates on a change.
  const bool generateOnChange = AppPreferences ? AppPreferences->GenerateOnChange() : true;
  if (generateOnChange && !Assigning()) Generate();
  TSignalParams* active = GetActiveParams();
  // For a free-form signal this remembers the active segment. The free-form set itself, which is
  // the active part when it has no segments, is left out.
  if (active && !AsFreeForm(active) && GeneratorsDB()) GeneratorsDB()->RememberParams(*active);
}

// Recomputes the length without running the generator's Execute. The pointers are pulled in after
// that, since they are clamped against the set's length, and fitView_ stays set so that the next
// Generate shows the full range too.
void TGeneratorData::ParamsLimitsChanged(Units::TObject*) {
  if (!params_) return;
  TDeviceParams& dp = GetDeviceParams();
  dp.SetBaseFrequency(params_->Sweep().BaseFrequency());
  if (!generationEnabled_) return;
  fitView_ = 1;
  if (!generator_) BindGenerator();
  if (generator_) {
    TGeneratorBinding binding(*generator_, params_.get(), &dp);
    generator_->UpdateLength();
  }
  ClampPointers();
  ViewRect() = GetFullRect();
  if (OnViewChange()) OnViewChange()(this);
}

// Times are lowered to the end of the signal (pointer 1) or of the active part (pointer 0) and are
// not raised. The early return also covers GetActiveParams(), which is null without a set.
void TGeneratorData::ClampPointers() {
  if (!params_) return;
  TPointerRec& p1 = GetPointer(1);
  p1.Time = std::min(p1.Time, params_->GetStartTime() + params_->GetLength());
  TPointerRec& p0 = GetPointer(0);
  p0.Time = std::min(p0.Time, ActiveStart() + GetActiveParams()->GetLength());
}

// With length 2 and base frequency 4 the factor is 8, so the displayed signal length of 1/4 maps
// back to parameter time 2. Without a set the factor is 0 in modes other than 0, and display times
// map to 0.
long double TGeneratorData::ParamScale() const {
  const TDeviceParams& dp = GetDeviceParams();
  if (dp.Mode() == 0) return 1;
  const long double length = params_ ? params_->GetLength() : 0.0;
  return length * std::max(dp.BaseFrequency(), 0.01);
}

// A result of 0 means "no usable scale"; callers test for it before dividing and take their
// fallback instead.
long double TGeneratorData::DisplayDivisor() const {
  if (!params_) return 0;
  const long double length = params_->GetLength();
  const double base = params_->Sweep().BaseFrequency();
  return length > 0 && base > 0.01 ? length * base : 0;
}

// length must not be negative, because clamp needs its lower bound not above its upper one. A
// pointer beyond the signal counts as standing at its end.
double TGeneratorData::ParamTimeOfPointer0(double length) const {
  const long double t = GetPointer(0).Time * ParamScale();
  return static_cast<double>(std::clamp<long double>(t, 0, length));
}

// The result points into the set owned by the document, so it is invalid once SetParams has
// replaced that set. It is null just when there is no set.
TSignalParams* TGeneratorData::GetActiveParams() const {
  TFreeFormParams* ff = AsFreeForm(params_.get());
  if (!ff || ff->Count() == 0) return params_.get();
  if (!GetPointer(0).Placed) return &ff->GetSegment(0);
  return &ff->SegmentAt(ParamTimeOfPointer0(ff->GetLength()));
}

double TGeneratorData::MarkerTime(int32_t index) const {
  return static_cast<double>(GetSelection(index) * ParamScale());
}

// The displayed length L / (L B) reduces to 1 / B, so the set's length cancels out. The test on d
// also keeps B above 0.01 for the division.
double TGeneratorData::SignalLength() const {
  if (GetDeviceParams().Mode() == 0) return params_ ? params_->GetLength() : 0.0;
  const long double d = DisplayDivisor();
  return d > 0 ? static_cast<double>(1.0L / params_->Sweep().BaseFrequency()) : 100.0;
}

double TGeneratorData::ActiveStart() const {
  TSignalParams* active = GetActiveParams();
  TFreeFormParams* ff = AsFreeForm(params_.get());
  // A plain set, or a free-form set without segments, is its own active part and starts at 0.
  const double before = ff && active != ff ? ff->TimeBefore(active) : 0.0;
  if (GetDeviceParams().Mode() == 0) return before;
  const long double d = DisplayDivisor();
  return d > 0 ? static_cast<double>(before / d) : 0.0;
}

double TGeneratorData::ActiveLength() const {
  TSignalParams* active = GetActiveParams();
  const double length = active ? active->GetLength() : 0.0;
  if (GetDeviceParams().Mode() == 0) return length;
  const long double d = DisplayDivisor();
  return d > 0 ? static_cast<double>(length / d) : 100.0;
}

// Samples 3 and 4 give sqrt((9 + 16) / 2), about 3.54. The early return avoids dividing by a zero
// count.
double TGeneratorData::RMS() const {
  const Units::TData& data = GetData();
  const uint32_t n = data.Count();
  if (n == 0) return 0.0;
  const double* v = data.Doubles();
  long double sum = 0;
  for (uint32_t i = 0; i < n; ++i) sum += static_cast<long double>(v[i]) * v[i];
  return static_cast<double>(std::sqrt(sum / n));
}

bool TGeneratorData::CanDo(int32_t actionTag) const { return params_ && params_->CanDo(actionTag); }

std::unique_ptr<TGeneratorData> TGeneratorData::CopySelection() {
  if (!params_ || !HasSelection()) return nullptr;
  TBusy busy;
  TSuspend own(*this);
  auto copy = std::make_unique<TGeneratorData>();
  // Off while the copy's window is narrowed, so that a change event from a setter does not start a
  // run on a half-set window. The explicit Generate at the end does the one run needed.
  copy->SetGenerationEnabled(false);
  copy->Assign(this);
  // The markers are read from this document, because Assign does not carry the selection over.
  // With a plain set starting at 1 and markers at 0.2 and 0.5, the copy starts at 1.2 and is 0.3
  // long.
  const double m0 = MarkerTime(0);
  const double m1 = MarkerTime(1);
  TSignalParams& p = *copy->GetParams();
  // A plain set's samples begin at its start time; a free-form set's at its first segment.
  const double start = AsFreeForm(params_.get()) ? m0 : params_->GetStartTime() + m0;
  p.SetWholePeriod(false);
  p.SetStartTime(start);
  p.SetLength(m1 - m0);
  own.Restore();
  copy->SetGenerationEnabled(true);
  copy->Generate();
  return copy;
}

void TGeneratorData::DeleteSelection() {
  if (!params_ || !HasSelection()) return;
  const double m0 = MarkerTime(0);
  const double m1 = MarkerTime(1);
  auto rest = std::make_unique<TFreeFormParams>();
  // Parts shorter than half a sample are rounding left between the lengths and the sample
  // times, not signal.
  const double tiny = static_cast<double>(0.5L * GetDeviceParams().GetSamplePeriod() * ParamScale());
  // The parts of q (starting at parameter time s) outside [m0, m1].
  auto takeOutside = [&](TSignalParams& q, double s) {
    // A part from 0 to 10 with a selection from 3 to 7 leaves a head of 3 and a tail of 3 that
    // starts 7 into the part. A part wholly before the selection is kept as head, one wholly after
    // it as tail, in both cases at full length.
    const double length = q.GetLength();
    const double head = std::min(length, m0 - s);
    if (m0 > s && head > tiny) rest->Add(Piece(q, q.GetStartTime(), head));
    const double n = std::min(length, s + length - m1);
    if (s + length > m1 && n > tiny) rest->Add(Piece(q, q.GetStartTime() + (length - n), n));
  };
  if (TFreeFormParams* ff = AsFreeForm(params_.get())) {
    double s = 0;
    for (int32_t i = 0; i < ff->Count(); ++i) {
      TSignalParams& segment = ff->GetSegment(i);
      const double length = segment.GetLength();
      takeOutside(segment, s);
      // s is the sum of the segment lengths so far, which places the segment on the same time axis
      // as m0 and m1.
      s += length;
    }
  } else {
    takeOutside(*params_, 0);
  }
  // Nothing outside the selection: the signal stays as it is.
  if (rest->Count() == 0) return;
  rest->RemoveEmptySegments();
  // SetParams clones rest and generates. The pointers are clamped afterwards, as the shorter
  // signal may end before them.
  SetParams(rest.get());
  ClampPointers();
  if (OnViewChange()) OnViewChange()(this);
}

// The new set is put together in w from clones, and params_ is replaced in the last step. The
// source therefore keeps its set, and a document can be inserted into itself.
void TGeneratorData::Insert(const TGeneratorData& source, int32_t insertType) {
  TSignalParams* src = source.GetParams();
  if (!src) return;
  TSuspend suspend(*this);
  auto w = std::make_unique<TFreeFormParams>();
  if (params_) w->Assign(params_.get());

  // Pointer 0 lies in the window of a free-form set; W counts from the first segment.
  double t = 0;
  if (insertType == 2 && GetPointer(0).Placed && params_) {
    t = ParamTimeOfPointer0(params_->GetLength());
    if (AsFreeForm(params_.get())) t += params_->GetStartTime();
  }

  int32_t index = 0;
  if (insertType == 0) {
    index = w->Count();
  } else if (insertType == 1) {
    TFreeFormParams* ff = AsFreeForm(params_.get());
    // A negative index, for an active part not found among the segments, becomes 0, the front.
    index = ff ? std::max(0, ff->IndexOf(GetActiveParams())) : 0;
  } else if (insertType == 2) {
    double s = 0;
    for (int32_t k = 0; k < w->Count(); ++k) {
      TSignalParams& segment = w->GetSegment(k);
      const double length = segment.GetLength();
      // A time on a boundary belongs to the segment before it, so the insertion goes between the
      // two without a split. With segments of 3 and 4 and t = 5, the second has s = 3 and d = 2:
      // it is split into 2 and 2 and the index is 2, between the halves. t = 0 matches no segment
      // and leaves index 0.
      if (s < t && t <= s + length) {
        index = k + 1;
        const double d = t - s;
        if (d > 0 && d < length) {
          w->Insert(k + 1, Piece(segment, segment.GetStartTime() + d, length - d));
          segment.SetLength(d);
        }
        break;
      }
      s += length;
    }
  }

  // Copies just what the source's window shows. With segments of 3 and 4 and a window from 2 to 6,
  // the first gives its last 1 (lo 2, hi 3) and the second its first 3 (lo 0, hi 3). index++ keeps
  // the pieces in order.
  if (TFreeFormParams* sff = AsFreeForm(src)) {
    const double windowStart = sff->GetStartTime();
    const double windowEnd = windowStart + sff->GetLength();
    double s = 0;
    for (int32_t k = 0; k < sff->Count(); ++k) {
      TSignalParams& segment = sff->GetSegment(k);
      const double length = segment.GetLength();
      const double lo = std::max(s, windowStart) - s;
      const double hi = std::min(s + length, windowEnd) - s;
      if (hi > lo) w->Insert(index++, Piece(segment, segment.GetStartTime() + lo, hi - lo));
      s += length;
    }
  } else {
    w->Insert(index, src->Clone());
  }
  if (w->Count() == 0) return;
  // SetParams saves and restores the flag itself, so the suspension must end first or its Generate
  // would do nothing.
  suspend.Restore();
  SetParams(w.get());
}

// In a free-form set the new kind takes over the frequency, start and length of the segment it
// replaces, so the segments after it keep their place in time.
void TGeneratorData::ReplaceParams(const TSignalParams& params) {
  TSuspend suspend(*this);
  TFreeFormParams* ff = AsFreeForm(params_.get());
  if (ff && ff->Count() > 0) {
    TSignalParams& active = *GetActiveParams();
    const int32_t index = ff->IndexOf(&active);
    std::unique_ptr<TSignalParams> c = params.Clone();
    // Cleared before the setters below, so that they call no handler while the clone is being
    // fitted.
    c->SetOnChange(nullptr);
    c->SetOnLimitsChange(nullptr);
    c->SetWholePeriod(false);
    c->SetFrequency(active.Frequency());
    c->SetStartTime(active.GetStartTime());
    c->SetLength(active.GetLength());
    ff->Replace(index, std::move(c));
  } else {
    SetParams(&params);
  }
  suspend.Restore();
  Generate();
}

// Outside mode 0 the time scale is 1 / (B L): base frequency 4 and length 2 give 0.125. A zero
// product throws before the division.
void TGeneratorData::StoreSamples(const Units::TData& data) {
  if (!params_) return;
  if (!generator_) BindGenerator();
  if (!generator_) return;
  TDeviceParams& dp = GetDeviceParams();
  double timeScale = 1;
  if (dp.Mode() != 0) {
    const double span = params_->Sweep().BaseFrequency() * params_->GetLength();
    if (span == 0) throw Units::EZeroDivide();
    timeScale = 1 / span;
  }
  {
    // The inner block ends this binding before Generate makes its own on the same generator.
    TGeneratorBinding binding(*generator_, params_.get(), &dp);
    generator_->StoreSamples(0, static_cast<int32_t>(data.Count()), data, timeScale);
  }
  Generate();
}

void TGeneratorData::Serialize(Units::TStream& stream, bool isWriting) {
  TViewableData::Serialize(stream, isWriting);
  if (isWriting) {
    std::string name = params_ ? params_->ClassName() : NoGeneratorName;
    Units::StreamShortString(stream, true, name);
    if (!params_) return;
    params_->Serialize(stream, true);
    Hook(*params_);
    BindGenerator();
    return;
  }
  std::string name;
  Units::StreamShortString(stream, false, name);
  std::unique_ptr<TSignalParams> read;
  if (name != NoGeneratorName) {
    const Units::TMetaClass* meta = Units::FindClass(name);
    // The name comes from the stream, so it must be a registered, concrete parameter class before
    // an object is created from it.
    if (!meta || meta->IsAbstract() || !meta->InheritsFrom(TSignalParams::StaticClass())) throw Units::EUnknownFile();
    read = Units::CreateOf<TSignalParams>(*meta);
    read->Serialize(stream, false);
  }
  // Reached once the new set has been read in full; an exception above leaves the old set in place
  // with its handlers.
  Unhook();
  params_ = std::move(read);
  generator_ = nullptr;
  if (params_) {
    Hook(*params_);
    BindGenerator();
  }
}

}  // namespace workbench
