#pragma once
// Containers every workbench document rests on.
//
//   TData               growable buffer of fixed-size items (8-byte samples by default);
//                       no spare capacity, new items are zero; stream form: uint32 Count,
//                       then Count x ItemSize raw bytes. Bounds are assertions.
//   TObjectsList        ordered list that owns its objects (nullptr entries allowed);
//                       a concrete list defines ReadItem / WriteItem; stream form:
//                       int32 count, then the items.
//   TUnReDoObjectsList  undo/redo history of document snapshots with a Position (the
//                       number of snapshots up to and including the current state);
//                       Push cuts the redo tail. Never streamed.
// EUnknownFile lives in Units/Exceptions.h.
#include <cstdint>
#include <memory>
#include <vector>

#include "Units/Classes.h"
#include "Units/Exceptions.h"
#include "Units/Streams.h"

namespace Units {

class TData : public TPersistent {
  KORVEX_CLASS(TData)
 public:
  explicit TData(uint32_t itemSize = 8);
  ~TData() override;
  TData(const TData&) = delete;
  TData& operator=(const TData&) = delete;

  uint32_t ItemSize() const { return itemSize_; }
  uint32_t Count() const { return count_; }
  // Assertion when n exceeds GetMaxCount.
  virtual void SetCount(uint32_t n);
  // The largest count whose byte size fits a signed 32-bit value.
  virtual uint32_t GetMaxCount() const { return 2147483647u / itemSize_; }
  // From a TData of the same item size; anything else is EConvertError.
  void Assign(const TPersistent* source) override;
  // Reading a count beyond GetMaxCount or beyond the remaining bytes is EUnknownFile
  // and leaves the buffer as it was.
  virtual void Serialize(TStream& stream, bool isWriting);
  virtual void ZeroFill();

  void* ItemPtr(int32_t index);
  const void* ItemPtr(int32_t index) const;
  // The address one item further; the end address is allowed, beyond it is an assertion.
  const void* NextItem(const void* p) const;
  void* NextItem(void* p) const { return const_cast<void*>(NextItem(static_cast<const void*>(p))); }
  uint32_t DataSize() const { return count_ * itemSize_; }
  // Copy n items from / to memory starting at item index; the range must lie in the buffer.
  void WriteItems(const void* source, int32_t index, int32_t n);
  void ReadItems(void* dest, int32_t index, int32_t n) const;

  // The block (nullptr when Count is 0).
  uint8_t* Memory() { return memory_.get(); }
  const uint8_t* Memory() const { return memory_.get(); }
  // Items as 8-byte floats (ItemSize must be 8).
  double* Doubles();
  const double* Doubles() const;

 private:
  void CheckRange(int32_t index, int32_t n) const;

  uint32_t itemSize_;
  std::unique_ptr<uint8_t[]> memory_;
  uint32_t count_ = 0;
};

class TObjectsList : public TObject {
  KORVEX_CLASS(TObjectsList)
 public:
  TObjectsList() = default;
  ~TObjectsList() override;
  TObjectsList(const TObjectsList&) = delete;
  TObjectsList& operator=(const TObjectsList&) = delete;

  int32_t Count() const { return static_cast<int32_t>(items_.size()); }
  // EListError for an index outside the list.
  TObject* GetItem(int32_t index) const;
  template <class T>
  T* ItemAs(int32_t index) const {
    return dynamic_cast<T*>(GetItem(index));
  }
  int32_t Add(std::unique_ptr<TObject> object);
  void Insert(int32_t index, std::unique_ptr<TObject> object);
  // Takes the object out of the list without destroying it.
  std::unique_ptr<TObject> Extract(int32_t index);
  void DeleteAndFree(int32_t index);
  // -1 when absent.
  int32_t IndexOf(const TObject* object) const;
  void Move(int32_t from, int32_t to);
  // Drops empty entries.
  void Pack();
  virtual void Clear();

  virtual std::unique_ptr<TObject> ReadItem(TStream& stream) = 0;
  virtual void WriteItem(TStream& stream, TObject& object) = 0;
  // Reading replaces the entries only when the whole list was read.
  virtual void Serialize(TStream& stream, bool isWriting);

 protected:
  void CheckIndex(int32_t index, int32_t limit) const;

 private:
  std::vector<std::unique_ptr<TObject>> items_;
};

class TUnReDoObjectsList : public TObjectsList {
  KORVEX_CLASS(TUnReDoObjectsList)
 public:
  TUnReDoObjectsList() = default;
  ~TUnReDoObjectsList() override;

  int32_t Position() const { return position_; }
  // 0 .. Count (assertion otherwise); the shell moves it on undo and redo.
  void SetPosition(int32_t position);
  // Destroys the snapshots from Position on, appends, Position := Count. Returns the index.
  int32_t Push(std::unique_ptr<TObject> snapshot);
  bool CanUnReDo(bool isUndo) const;
  void Clear() override;

  // The history is never streamed: both are assertions.
  std::unique_ptr<TObject> ReadItem(TStream& stream) override;
  void WriteItem(TStream& stream, TObject& object) override;

 private:
  int32_t position_ = 0;
};

}  // namespace Units
