#pragma once
// The ordered documents of one channel window, each with its state record (file name
// and new-document mark). The collection owns both.
//
//   TDataCollection docs(1);                             // channel B
//   docs.SetOnDelete([&](TObject*) { views.Forget(doomed); });
//   int32_t i = docs.Add(std::move(doc), "/data/sine.sgm");   // doc now has channel 1
//   docs.GetState(i)->SetIsNew(false);
//   docs.Delete(i);          // unlinked, OnDelete, then freed
//
// Events (one handler each): OnAdd(collection) after an insert; OnDelete(collection)
// after a document left the lists and before it is freed; OnStateChange(collection)
// when a state's name was set; OnDataChange(document) when a held document's name was
// set. Clear and destruction free everything without events. Index faults: an index
// above Count (Insert) or not below it (Delete "Index out of Bounds", GetData, GetState)
// is an assertion naming DataCol; a negative one is EListError.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Data/ViewData.h"
#include "Units/Classes.h"

namespace workbench {

class TDataState : public Units::TPersistent {
  KORVEX_CLASS(TDataState)
 public:
  TDataState() = default;

  // Full path of the document's file; empty for one never opened or saved.
  const std::string& Name() const { return name_; }
  // The whole path, however long; fires OnChange(this state).
  void SetName(const std::string& text);
  void SetOnChange(Units::TNotifyEvent handler) { onChange_ = std::move(handler); }
  // The document has no file yet ("Save" acts as "Save as").
  bool IsNew() const { return isNew_ != 0; }
  void SetIsNew(bool value) { isNew_ = value ? 1 : 0; }

 private:
  std::string name_;
  Units::TNotifyEvent onChange_;
  uint8_t isNew_ = 0;
};

class TDataCollection : public Units::TPersistent {
  KORVEX_CLASS(TDataCollection)
 public:
  explicit TDataCollection(int32_t channelIndex = 0);
  ~TDataCollection() override;
  TDataCollection(const TDataCollection&) = delete;
  TDataCollection& operator=(const TDataCollection&) = delete;

  int32_t ChannelIndex() const { return channelIndex_; }

  // Insert at the end; returns the new index.
  int32_t Add(std::unique_ptr<TViewableData> document, const std::string& name);
  int32_t AddUnnamed(std::unique_ptr<TViewableData> document);
  // The document gets the collection's channel index. A refused index frees the document.
  void Insert(int32_t index, std::unique_ptr<TViewableData> document, const std::string& name);
  void InsertUnnamed(int32_t index, std::unique_ptr<TViewableData> document);
  void Delete(int32_t index);
  void Clear();

  TViewableData* GetData(int32_t index) const;
  TDataState* GetState(int32_t index) const;
  int32_t Count() const { return static_cast<int32_t>(documents_.size()); }

  void SetOnAdd(Units::TNotifyEvent handler) { onAdd_ = std::move(handler); }
  void SetOnDelete(Units::TNotifyEvent handler) { onDelete_ = std::move(handler); }
  void SetOnStateChange(Units::TNotifyEvent handler) { onStateChange_ = std::move(handler); }
  void SetOnDataChange(Units::TNotifyEvent handler) { onDataChange_ = std::move(handler); }

 private:
  void CheckIndex(int32_t index, int32_t limit, const char* message, int line) const;

  int32_t channelIndex_;
  std::vector<std::unique_ptr<TViewableData>> documents_;
  std::vector<std::unique_ptr<TDataState>> states_;
  Units::TNotifyEvent onAdd_;
  Units::TNotifyEvent onDelete_;
  Units::TNotifyEvent onStateChange_;
  Units::TNotifyEvent onDataChange_;
};

}  // namespace workbench
