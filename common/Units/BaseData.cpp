/*
 * Holds raw sample storage, an owning object list and the undo history built on that list. The
 * buffer keeps its block and its count in step, with no block while the count is zero, and a
 * change of count replaces the block, so earlier item pointers go stale. Both stream readers build
 * the new contents aside and swap them in after the last read, so a failed read leaves the old
 * contents. The history adds a position that Push and Clear keep in line with the entries.
 */
#include "Units/BaseData.h"

#include <algorithm>
#include <cstring>

#include "Units/StreamPrimitives.h"

namespace Units {

KORVEX_DEFINE_CLASS(TData, TPersistent)
KORVEX_DEFINE_CLASS(TObjectsList, TObject)
KORVEX_DEFINE_CLASS(TUnReDoObjectsList, TObjectsList)

TData::TData(uint32_t itemSize) : itemSize_(itemSize) { KORVEX_ASSERT(itemSize > 0); }

TData::~TData() {
  memory_.reset();
  count_ = 0;
}

void TData::SetCount(uint32_t n) {
  KORVEX_ASSERT(!(count_ == 0 && memory_));
  if (n == count_) return;
  KORVEX_ASSERT(n <= GetMaxCount());
  uint32_t old = count_;
  if (n == 0) {
    KORVEX_ASSERT(memory_ != nullptr);
    memory_.reset();
    count_ = 0;
    return;
  }
  // Growing from 3 to 5 items of 8 bytes allocates 40 zeroed bytes and copies 24; shrinking from 5
  // to 2 copies 16. The old block is replaced after the copy, so a failed allocation changes
  // nothing.
  size_t size = static_cast<size_t>(n) * itemSize_;
  std::unique_ptr<uint8_t[]> block(new uint8_t[size]());  // zeroed
  if (memory_) {
    KORVEX_ASSERT(old != 0);
    std::memcpy(block.get(), memory_.get(), std::min(static_cast<size_t>(old) * itemSize_, size));
  } else {
    KORVEX_ASSERT(old == 0);
  }
  memory_ = std::move(block);
  count_ = n;
  KORVEX_ASSERT(memory_ != nullptr);
}

void TData::Assign(const TPersistent* source) {
  auto* data = dynamic_cast<const TData*>(source);
  // A null source also fails the cast and ends in the inherited Assign, which throws.
  if (!data || data->itemSize_ != itemSize_) {
    TPersistent::Assign(source);
    return;
  }
  if (data == this) return;
  SetCount(data->count_);
  if (count_ > 0) std::memcpy(memory_.get(), data->memory_.get(), DataSize());
}

void TData::Serialize(TStream& stream, bool isWriting) {
  if (isWriting) {
    uint32_t n = count_;
    StreamValue(stream, true, n);
    if (count_ > 0) stream.WriteBuffer(memory_.get(), DataSize());
    return;
  }
  uint32_t n = 0;
  StreamValue(stream, false, n);
  // Checked before allocating, so a corrupt count cannot ask for a huge block. With 8-byte items
  // and 100 bytes left, 12 passes (96) and 13 throws (104).
  if (n > GetMaxCount() || static_cast<uint64_t>(n) * itemSize_ > stream.Remaining())
    throw EUnknownFile();
  TData read(itemSize_);
  read.SetCount(n);
  if (n > 0) stream.ReadBuffer(read.memory_.get(), read.DataSize());
  memory_ = std::move(read.memory_);
  count_ = n;
  read.count_ = 0;
}

void TData::ZeroFill() {
  if (memory_) std::memset(memory_.get(), 0, DataSize());
}

void* TData::ItemPtr(int32_t index) {
  // A negative index turns into a value of at least 2147483648, above the largest count this class
  // allows, so one comparison covers both ends.
  KORVEX_ASSERT(static_cast<uint32_t>(index) < count_);
  return memory_.get() + static_cast<size_t>(static_cast<uint32_t>(index)) * itemSize_;
}

const void* TData::ItemPtr(int32_t index) const { return const_cast<TData*>(this)->ItemPtr(index); }

const void* TData::NextItem(const void* p) const {
  auto addr = reinterpret_cast<uintptr_t>(p);
  auto begin = reinterpret_cast<uintptr_t>(memory_.get());
  auto end = begin + DataSize();
  // With 3 items of 8 bytes, offset 16 yields the end at 24, while offset 24 itself fails.
  KORVEX_ASSERT_MSG(memory_ && addr >= begin && addr < end && addr + itemSize_ <= end,
                    "TBaseData: Out of range");
  return static_cast<const uint8_t*>(p) + itemSize_;
}

// An n of zero or less passes without a look at the index. The sum is taken in 64 bits and cannot
// wrap: with 10 items and index 8, n 2 passes, while n 3 gives 11 and fails.
void TData::CheckRange(int32_t index, int32_t n) const {
  if (n <= 0) return;
  ItemPtr(index);
  KORVEX_ASSERT(static_cast<uint64_t>(static_cast<uint32_t>(index)) + static_cast<uint32_t>(n) <= count_);
}

void TData::WriteItems(const void* source, int32_t index, int32_t n) {
  CheckRange(index, n);
  if (n > 0) std::memcpy(ItemPtr(index), source, static_cast<size_t>(n) * itemSize_);
}

void TData::ReadItems(void* dest, int32_t index, int32_t n) const {
  CheckRange(index, n);
  if (n > 0) std::memcpy(dest, ItemPtr(index), static_cast<size_t>(n) * itemSize_);
}

double* TData::Doubles() {
  KORVEX_ASSERT(itemSize_ == sizeof(double));
  return reinterpret_cast<double*>(memory_.get());
}

const double* TData::Doubles() const { return const_cast<TData*>(this)->Doubles(); }

// --- TObjectsList

TObjectsList::~TObjectsList() {
  // Destroyed from the last entry to the first, as Clear does.
  while (!items_.empty()) items_.pop_back();
}

void TObjectsList::CheckIndex(int32_t index, int32_t limit) const {
  if (index < 0 || index >= limit)
    throw EListError("List index out of bounds (" + std::to_string(index) + ")");
}

TObject* TObjectsList::GetItem(int32_t index) const {
  CheckIndex(index, Count());
  return items_[index].get();
}

int32_t TObjectsList::Add(std::unique_ptr<TObject> object) {
  items_.push_back(std::move(object));
  return Count() - 1;
}

void TObjectsList::Insert(int32_t index, std::unique_ptr<TObject> object) {
  // The limit is one past Count, so an index equal to Count appends.
  CheckIndex(index, Count() + 1);
  items_.insert(items_.begin() + index, std::move(object));
}

std::unique_ptr<TObject> TObjectsList::Extract(int32_t index) {
  CheckIndex(index, Count());
  std::unique_ptr<TObject> object = std::move(items_[index]);
  items_.erase(items_.begin() + index);
  return object;
}

void TObjectsList::DeleteAndFree(int32_t index) { Extract(index).reset(); }

int32_t TObjectsList::IndexOf(const TObject* object) const {
  for (size_t i = 0; i < items_.size(); ++i)
    if (items_[i].get() == object) return static_cast<int32_t>(i);
  return -1;
}

// The target index counts after the removal: Move(0, 2) turns A B C D into B C A D. Both indexes
// are checked first, so a bad one leaves the order alone.
void TObjectsList::Move(int32_t from, int32_t to) {
  CheckIndex(from, Count());
  CheckIndex(to, Count());
  std::unique_ptr<TObject> object = std::move(items_[from]);
  items_.erase(items_.begin() + from);
  items_.insert(items_.begin() + to, std::move(object));
}

void TObjectsList::Pack() {
  std::erase_if(items_, [](const std::unique_ptr<TObject>& p) { return p == nullptr; });
}

void TObjectsList::Clear() {
  while (!items_.empty()) DeleteAndFree(Count() - 1);
}

void TObjectsList::Serialize(TStream& stream, bool isWriting) {
  if (isWriting) {
    // The loop below dereferences the entries, so empty ones must go first; writing can therefore
    // shorten the list and shift indexes.
    Pack();
    WriteStreamInt(stream, Count());
    for (auto& item : items_) WriteItem(stream, *item);
    return;
  }
  int32_t count = ReadStreamInt(stream);
  if (count < 0) throw EUnknownFile();
  std::vector<std::unique_ptr<TObject>> read;
  // The count comes from the stream, so the reservation is capped by the bytes left.
  read.reserve(static_cast<size_t>(std::min<uint64_t>(static_cast<uint64_t>(count), stream.Remaining())));
  for (int32_t i = 0; i < count; ++i) read.push_back(ReadItem(stream));
  Clear();
  items_ = std::move(read);
  Pack();
}

// --- TUnReDoObjectsList

TUnReDoObjectsList::~TUnReDoObjectsList() { Clear(); }

void TUnReDoObjectsList::SetPosition(int32_t position) {
  KORVEX_ASSERT(position >= 0 && position <= Count());
  position_ = position;
}

// With 5 snapshots and position 3, entries 4 and 3 are destroyed, the new one lands at index 3 and
// the position becomes 4.
int32_t TUnReDoObjectsList::Push(std::unique_ptr<TObject> snapshot) {
  for (int32_t i = Count() - 1; i >= position_; --i) DeleteAndFree(i);
  int32_t index = Add(std::move(snapshot));
  position_ = Count();
  return index;
}

// The state at position 1 has nothing before it, so undo needs a position of at least 2.
bool TUnReDoObjectsList::CanUnReDo(bool isUndo) const {
  return isUndo ? position_ > 1 : position_ < Count();
}

void TUnReDoObjectsList::Clear() {
  position_ = 0;
  TObjectsList::Clear();
}

std::unique_ptr<TObject> TUnReDoObjectsList::ReadItem(TStream&) {
  KORVEX_ASSERT_MSG(false, "TUnReDoObjectsList is never streamed");
  return nullptr;
}

void TUnReDoObjectsList::WriteItem(TStream&, TObject&) {
  KORVEX_ASSERT_MSG(false, "TUnReDoObjectsList is never streamed");
}

}  // namespace Units
