/*
 * Checks the document collection through one shared text log, in which event handlers and document
 * destructors both write lines, so a single comparison proves what happened and in which order.
 * The fixture owns the log and a collection with channel index 1, and each test fills it with
 * tagged documents. Handlers are attached before or after the filling, depending on whether the
 * add events belong in the expected log.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Data/DataCollection.h"
#include "Units/Exceptions.h"

namespace workbench {
namespace {

using Log = std::vector<std::string>;

// A document that reports its destruction.
class TTracedDocument : public TViewableData {
 public:
  TTracedDocument(Log& log, std::string tag) : log_(log), tag_(std::move(tag)) {}
  // Writes the tag given at construction, not the title, so a document renamed later still logs
  // its first tag.
  ~TTracedDocument() override { log_.push_back("free " + tag_); }

 private:
  // A reference, so the log has to outlive every document made with it.
  Log& log_;
  std::string tag_;
};

struct Collection : ::testing::Test {
  // Declared before docs because members are destroyed in reverse order: documents still held at
  // the end of a test write to the log while it exists.
  Log log;
  std::unique_ptr<TDataCollection> docs = std::make_unique<TDataCollection>(1);

  std::unique_ptr<TViewableData> Doc(const std::string& tag) {
    return std::make_unique<TTracedDocument>(log, tag);
  }
  // Tags of the held documents, in order, read from their titles.
  std::string Order() const {
    // A document with an empty title adds nothing here, so the string can be shorter than Count.
    std::string s;
    for (int32_t i = 0; i < docs->Count(); ++i) s += docs->GetData(i)->Name();
    return s;
  }
  void Watch() {
    auto sender = [this](Units::TObject* s) -> std::string {
      if (s == docs.get()) return "collection";
      if (auto* d = dynamic_cast<TViewableData*>(s)) return "document " + d->Name();
      return "other";
    };
    // The copy capture gives each handler its own sender lambda, since the local one ends with
    // Watch.
    docs->SetOnAdd([=, this](Units::TObject* s) { log.push_back("add by " + sender(s)); });
    docs->SetOnDelete([=, this](Units::TObject* s) { log.push_back("delete by " + sender(s)); });
    docs->SetOnStateChange([=, this](Units::TObject* s) { log.push_back("state by " + sender(s)); });
    docs->SetOnDataChange([=, this](Units::TObject* s) { log.push_back("data by " + sender(s)); });
  }
  int32_t AddTagged(const std::string& tag, const std::string& file) {
    auto d = Doc(tag);
    // Named before Add, while no collection listens, so the title causes no data event.
    d->SetName(tag);
    return docs->Add(std::move(d), file);
  }
};

TEST_F(Collection, DocumentsEnterInOrderWithTheirStatesAndTheChannel) {
  Watch();
  EXPECT_EQ(AddTagged("a", "/d/a.sgm"), 0);
  EXPECT_EQ(AddTagged("c", ""), 1);
  auto b = Doc("b");
  b->SetName("b");
  docs->InsertUnnamed(1, std::move(b));
  auto z = Doc("z");
  z->SetName("z");
  docs->Insert(3, std::move(z), "/d/z.sgm");  // at Count: appends
  // The fifth document has no title, which is why Order below yields four letters.
  EXPECT_EQ(docs->AddUnnamed(Doc("")), 4);
  EXPECT_EQ(log, Log(5, "add by collection"));

  EXPECT_EQ(Order(), "abcz");
  const char* files[] = {"/d/a.sgm", "", "", "/d/z.sgm", ""};
  for (int32_t i = 0; i < docs->Count(); ++i) {
    EXPECT_EQ(docs->GetState(i)->Name(), files[i]) << i;
    EXPECT_FALSE(docs->GetState(i)->IsNew()) << i;
    EXPECT_EQ(docs->GetData(i)->GetChannelIndex(), 1) << i;
  }
}

TEST_F(Collection, NameChangesReachTheCollectionWithTheirSenders) {
  AddTagged("a", "");
  AddTagged("b", "");
  Watch();
  docs->GetData(1)->SetName("B");
  docs->GetState(0)->SetName("/d/a.sgm");
  docs->GetState(0)->SetIsNew(true);  // no event
  EXPECT_EQ(log, (Log{"data by document B", "state by collection"}));
  EXPECT_TRUE(docs->GetState(0)->IsNew());

  // A path is kept whole, also where it is longer than a stored document's title.
  const std::string longName = "/d/" + std::string(4088, 'x') + ".sgm";
  // 3 + 4088 + 4 = 4095 characters, far above the 255 a title can hold.
  docs->GetState(1)->SetName(longName);
  EXPECT_EQ(docs->GetState(1)->Name(), longName);
  AddTagged("c", longName);
  EXPECT_EQ(docs->GetState(2)->Name(), longName);
}

TEST_F(Collection, DeleteUnlinksThenFiresThenFrees) {
  AddTagged("a", "/d/a.sgm");
  AddTagged("b", "/d/b.sgm");
  AddTagged("c", "/d/c.sgm");
  // These raw pointers stay valid inside the OnDelete handler, because the document and its state
  // are freed only after it returns.
  TViewableData* doomed = docs->GetData(1);
  TDataState* doomedState = docs->GetState(1);
  docs->SetOnDelete([&](Units::TObject* sender) {
    EXPECT_EQ(sender, docs.get());
    log.push_back("delete, held " + Order() + ", doomed " + doomed->Name() + " " +
                  doomedState->Name());
    // Changing the leaving document is no longer the collection's business.
    doomed->SetName("gone");
    // If either hook were still attached, these renames would add "data change" or "state change"
    // to the log.
    doomedState->SetName("gone");
  });
  docs->SetOnDataChange([&](Units::TObject*) { log.push_back("data change"); });
  docs->SetOnStateChange([&](Units::TObject*) { log.push_back("state change"); });
  docs->Delete(1);
  EXPECT_EQ(log, (Log{"delete, held ac, doomed b /d/b.sgm", "free b"}));
  // The states close up together with the documents: c moved from index 2 to 1 and kept its path.
  EXPECT_EQ(docs->GetState(1)->Name(), "/d/c.sgm");
}

TEST_F(Collection, IndicesOutsideTheListsAreRefused) {
  AddTagged("a", "");
  AddTagged("b", "");
  Watch();
  struct Case {
    const char* what;
    std::function<void()> call;
    const char* assertion;  // nullptr: a list index error
  };
  // Two documents are held throughout, as each call is refused: 2 is the first bad index for
  // Delete, GetData and GetState, and 3 for Insert, which accepts Count itself.
  const Case cases[] = {
      {"Delete(Count)", [&] { docs->Delete(2); }, "Index out of Bounds"},
      {"Delete(-1)", [&] { docs->Delete(-1); }, nullptr},
      {"Insert(Count + 1)", [&] { docs->InsertUnnamed(3, Doc("x")); }, "Assertion failed"},
      {"Insert(-1)", [&] { docs->InsertUnnamed(-1, Doc("y")); }, nullptr},
      {"GetData(Count)", [&] { docs->GetData(2); }, "Assertion failed"},
      {"GetState(Count)", [&] { docs->GetState(2); }, "Assertion failed"},
      {"GetData(-1)", [&] { docs->GetData(-1); }, nullptr},
      {"GetState(-1)", [&] { docs->GetState(-1); }, nullptr},
  };
  for (const auto& c : cases) {
    try {
      c.call();
      ADD_FAILURE() << c.what << " was accepted";
    } catch (const Units::EAssertionFailed& e) {
      // Must stop the test on a null expectation, because the next line compares a string with
      // that pointer.
      ASSERT_NE(c.assertion, nullptr) << c.what << ": " << e.what();
      EXPECT_EQ(e.AssertMessage(), c.assertion) << c.what;
      EXPECT_EQ(e.Unit(), "DataCol") << c.what;
    } catch (const Units::EListError& e) {
      EXPECT_EQ(c.assertion, nullptr) << c.what << ": " << e.what();
    }
  }
  EXPECT_EQ(Order(), "ab");
  // A refused document is freed; nothing was announced.
  EXPECT_EQ(log, (Log{"free x", "free y"}));
}

TEST_F(Collection, ClearAndDestructionFreeEverythingWithoutEvents) {
  AddTagged("a", "");
  AddTagged("b", "");
  Watch();
  docs->Clear();
  EXPECT_EQ(docs->Count(), 0);
  // The expected order is last to first.
  EXPECT_EQ(log, (Log{"free b", "free a"}));
  AddTagged("c", "");
  AddTagged("d", "");
  // Drops the two add events and the earlier free lines, leaving only what destruction writes.
  log.clear();
  docs.reset();
  EXPECT_EQ(log, (Log{"free d", "free c"}));
}

}  // namespace
}  // namespace workbench
