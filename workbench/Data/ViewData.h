#pragma once
// What a channel window shows and edits of one signal: the samples (held by the document's
// own TDeviceParams), the zoomed window ViewRect, the selection, two measuring pointers,
// the title, the user's notes, the undo history and the document's events.
//
//   TViewableData doc;                    // settings with defaults, no samples
//   doc.SetChannelIndex(1);               // the collection does this
//   TDoubleRect all = doc.GetFullRect();  // samples x calibrated output range
//   TDoubleRect shown = doc.ClipRect();   // ViewRect within it
//
// Stream form (after the lower layer's part): the settings record once more (the second
// copy is the one kept), ViewRect as four 8-byte floats, the title as a 256-byte short
// string, the notes as one int32-length text with every line ended by CR LF (read back
// split at CR, LF or CR LF). A non-finite ViewRect is refused (EUnknownFile).
// Assign copies the settings with their samples, ViewRect and Notes, nothing else; any
// other source is EConvertError. Events are never copied or stored.
// Call RegisterViewableDataClasses() at start-up.
#include <cstdint>
#include <memory>
#include <string>

#include "Data/BaseDev.h"
#include "Data/DeviceParams.h"
#include "Units/BaseData.h"

namespace workbench {

struct TPointerRec {
  uint8_t Placed = 0;
  double Time = 0.0;   // seconds
  double Value = 0.0;  // value units
};

struct TDoubleRect {
  double Left = 0.0;
  double Top = 0.0;
  double Right = 0.0;
  double Bottom = 0.0;
};

class TViewableData : public TAcqusitionData {
  KORVEX_CLASS(TViewableData)
 public:
  TViewableData();
  ~TViewableData() override;

  void Assign(const Units::TPersistent* source) override;
  // Copies state into the document's own settings object; state is then discarded.
  void SetDeviceState(std::unique_ptr<TDeviceStateData> state) override;
  void Serialize(Units::TStream& stream, bool isWriting) override;
  // index 0 start, 1 end (seconds); fires OnSelectionChange.
  virtual void SetSelection(int32_t index, double time);
  virtual double SignalLength() const { return 1.0; }
  virtual double ActiveStart() const { return 0.0; }
  virtual double ActiveLength() const { return GetFullRect().Right; }

  bool HasSelection() const { return selection_[0] < selection_[1]; }
  // Clamped into [0, IndexToTime(GetCount())].
  double GetSelection(int32_t index) const;

  TDeviceParams& GetDeviceParams() const;
  Units::TData& GetData() const { return GetDeviceParams().Samples(); }
  uint32_t GetCount() const { return GetData().Count(); }
  uint32_t GetDivider() const { return GetDeviceParams().Divider(); }
  void SetDivider(uint32_t value) { GetDeviceParams().SetDivider(value); }
  double GetSampleRate() const;
  double IndexToTime(int64_t index) const;
  // Halves to even; beyond the 64-bit range EInvalidOp.
  int64_t TimeToIndex(double time) const;

  // Left 0, Right the sample count, Top and Bottom the output's value range.
  TDoubleRect GetFullRect() const;
  TDoubleRect ClipRect() const;

  const std::string& Name() const { return name_; }
  // At most 255 characters; fires OnNameChange.
  void SetName(const std::string& text);
  // index clamped to 0..1.
  TPointerRec& GetPointer(int32_t index);
  const TPointerRec& GetPointer(int32_t index) const;
  int32_t GetChannelIndex() const { return channelIndex_; }
  void SetChannelIndex(int32_t index) { channelIndex_ = index; }

  TDoubleRect& ViewRect() { return viewRect_; }
  const TDoubleRect& ViewRect() const { return viewRect_; }
  Units::TStrings& Notes() { return notes_; }
  const Units::TStrings& Notes() const { return notes_; }
  Units::TUnReDoObjectsList& UndoList() { return *undoList_; }
  bool Assigning() const { return assigning_ != 0; }

  void SetOnSelectionChange(Units::TNotifyEvent handler) { onSelectionChange_ = std::move(handler); }
  void SetOnSamplesSupplied(Units::TEvent<const Units::TData&> handler) { onSamplesSupplied_ = std::move(handler); }
  void SetOnNameChange(Units::TNotifyEvent handler) { onNameChange_ = std::move(handler); }
  void SetOnViewChange(Units::TNotifyEvent handler) { onViewChange_ = std::move(handler); }
  // For the tools that offer samples (sender: the tool) and the generator document.
  const Units::TEvent<const Units::TData&>& OnSamplesSupplied() const { return onSamplesSupplied_; }
  const Units::TNotifyEvent& OnViewChange() const { return onViewChange_; }

  // Notes as stored: every line followed by CR LF; and back, split at CR, LF or CR LF.
  static std::string NotesToText(const Units::TStrings& lines);
  static Units::TStrings TextToNotes(const std::string& text);

 protected:
  // Assigning is 1 while one lives; nests.
  class TAssigningScope {
   public:
    explicit TAssigningScope(TViewableData& doc) : doc_(doc), saved_(doc.assigning_) { doc_.assigning_ = 1; }
    ~TAssigningScope() { doc_.assigning_ = saved_; }
    TAssigningScope(const TAssigningScope&) = delete;
    TAssigningScope& operator=(const TAssigningScope&) = delete;

   private:
    TViewableData& doc_;
    uint8_t saved_;
  };

 private:
  Units::TNotifyEvent onSelectionChange_;
  Units::TEvent<const Units::TData&> onSamplesSupplied_;
  Units::TNotifyEvent onNameChange_;
  Units::TNotifyEvent onViewChange_;
  TPointerRec pointers_[2];
  std::string name_;
  TDoubleRect viewRect_;
  double selection_[2] = {0.0, 0.0};
  uint8_t assigning_ = 0;
  int32_t channelIndex_ = 0;
  Units::TStrings notes_;
  std::unique_ptr<Units::TUnReDoObjectsList> undoList_;
};

void RegisterViewableDataClasses();
void UnRegisterViewableDataClasses();

}  // namespace workbench
