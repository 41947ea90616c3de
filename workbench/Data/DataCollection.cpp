/*
 * Keeps a channel's documents together with a named state for each, in two vectors where equal
 * indices belong together. Insert takes ownership and routes change notices from both objects to
 * the collection's callbacks; Delete and Clear cut those routes before the objects die. Every
 * change to the vectors must keep them the same length.
 */
#include "Data/DataCollection.h"

#include "Units/Exceptions.h"

namespace workbench {

KORVEX_DEFINE_CLASS(TDataState, Units::TPersistent)
KORVEX_DEFINE_CLASS(TDataCollection, Units::TPersistent)

void TDataState::SetName(const std::string& text) {
  name_ = text;
  if (onChange_) onChange_(this);
}

TDataCollection::TDataCollection(int32_t channelIndex) : channelIndex_(channelIndex) {}

// The callbacks go first, so that nothing can notify a listener about a collection that is being
// destroyed.
TDataCollection::~TDataCollection() {
  onAdd_ = nullptr;
  onDelete_ = nullptr;
  onStateChange_ = nullptr;
  onDataChange_ = nullptr;
  Clear();
}

// The limit is exclusive. With 3 documents, Insert passes 4 and accepts 0 to 3, where 3 appends;
// Delete passes 3 and accepts 0 to 2.
void TDataCollection::CheckIndex(int32_t index, int32_t limit, const char* message,
                                 int line) const {
  if (index < 0) throw Units::EListError("List index out of bounds (" + std::to_string(index) + ")");
  // The collection's unit is named DataCol.
  if (index >= limit) Units::AssertionFailed(message, "DataCol", line);
}

int32_t TDataCollection::Add(std::unique_ptr<TViewableData> document, const std::string& name) {
  Insert(Count(), std::move(document), name);
  return Count() - 1;
}

int32_t TDataCollection::AddUnnamed(std::unique_ptr<TViewableData> document) {
  return Add(std::move(document), std::string());
}

void TDataCollection::Insert(int32_t index, std::unique_ptr<TViewableData> document,
                             const std::string& name) {
  CheckIndex(index, Count() + 1, "", __LINE__);
  KORVEX_ASSERT(document != nullptr);
  auto state = std::make_unique<TDataState>();
  // Named before the callback is attached, so the initial name raises no change notice.
  state->SetName(name);
  state->SetOnChange([this](Units::TObject*) {
    if (onStateChange_) onStateChange_(this);
  });
  document->SetOnNameChange([this](Units::TObject* sender) {
    if (onDataChange_) onDataChange_(sender);
  });
  document->SetChannelIndex(channelIndex_);
  // Room is made in both vectors first, so neither insert has to allocate and fail after the other
  // has succeeded.
  documents_.reserve(documents_.size() + 1);
  states_.reserve(states_.size() + 1);
  documents_.insert(documents_.begin() + index, std::move(document));
  states_.insert(states_.begin() + index, std::move(state));
  if (onAdd_) onAdd_(this);
}

void TDataCollection::InsertUnnamed(int32_t index, std::unique_ptr<TViewableData> document) {
  Insert(index, std::move(document), std::string());
}

void TDataCollection::Delete(int32_t index) {
  CheckIndex(index, Count(), "Index out of Bounds", __LINE__);
  // Held in locals, both objects outlive the onDelete_ call, which already sees the shorter
  // collection.
  std::unique_ptr<TViewableData> document = std::move(documents_[index]);
  std::unique_ptr<TDataState> state = std::move(states_[index]);
  documents_.erase(documents_.begin() + index);
  states_.erase(states_.begin() + index);
  // Out of the collection: its changes are no longer the collection's.
  document->SetOnNameChange(nullptr);
  state->SetOnChange(nullptr);
  if (onDelete_) onDelete_(this);
}

// Empties from the back without calling onDelete_.
void TDataCollection::Clear() {
  while (!documents_.empty()) {
    std::unique_ptr<TViewableData> document = std::move(documents_.back());
    std::unique_ptr<TDataState> state = std::move(states_.back());
    documents_.pop_back();
    states_.pop_back();
    document->SetOnNameChange(nullptr);
    state->SetOnChange(nullptr);
  }
}

// The pointer is borrowed and ends with the document's removal.
TViewableData* TDataCollection::GetData(int32_t index) const {
  CheckIndex(index, Count(), "", __LINE__);
  return documents_[index].get();
}

TDataState* TDataCollection::GetState(int32_t index) const {
  CheckIndex(index, Count(), "", __LINE__);
  return states_[index].get();
}

}  // namespace workbench
