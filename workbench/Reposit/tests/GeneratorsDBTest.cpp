/*
 * Tests the repository that ties a dialog class, a generator class and a parameter set class
 * together. Registering such triples creates shared dialogs and generators, and later lookups lead
 * from a parameter set, a generator or a dialog to its partners. The repository also keeps one
 * prototype per set class, which carries settings into the next document. A fake UI records
 * created dialogs and actions, and counters of live objects show leaks or double frees.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Reposit/GeneratorsDB.h"
#include "StandInGeneratorsUI.h"
#include "Units/Exceptions.h"

using namespace workbench;
using fakes::DialogClass;
using fakes::TStandInDialog;
using fakes::TStandInGeneratorsUI;

namespace {

// Common base of the parameter sets below. The repository matches by class name, so the derived
// classes need nothing but a name of their own.
class TTestParams : public TSignalParams {
  KORVEX_CLASS(TTestParams)
 public:
  void UpdateRanges(uint8_t, uint8_t) override {}
  std::string GetName() const override { return "test"; }
};
class TParamsA : public TTestParams {
  KORVEX_CLASS(TParamsA)
};
class TParamsB : public TTestParams {
  KORVEX_CLASS(TParamsB)
};
class TParamsC : public TTestParams {
  KORVEX_CLASS(TParamsC)
};
// Not registered in any test, though its base is; it shows that a lookup by parameter set does not
// accept derived classes.
class TUnheldParams : public TTestParams {
  KORVEX_CLASS(TUnheldParams)
};
// Its run-time name is set to "TFreeFormParams" by the definition below, and by that name the
// repository gives it special treatment.
class TStandInFreeForm : public TTestParams {
  KORVEX_CLASS(TStandInFreeForm)
};
KORVEX_DEFINE_CLASS(TTestParams, TSignalParams)
KORVEX_DEFINE_CLASS(TParamsA, TTestParams)
KORVEX_DEFINE_CLASS(TParamsB, TTestParams)
KORVEX_DEFINE_CLASS(TParamsC, TTestParams)
KORVEX_DEFINE_CLASS(TUnheldParams, TTestParams)
KORVEX_DEFINE_CLASS_NAMED(TStandInFreeForm, TTestParams, "TFreeFormParams")

class TCountedGenerator : public TGenerator {
  KORVEX_CLASS(TCountedGenerator)
 public:
  // Constructor and destructor keep a count shared by all derived generators. A leak leaves it
  // above zero and a double free drives it below.
  TCountedGenerator() { ++Alive(); }
  ~TCountedGenerator() override { --Alive(); }
  void Generate(Units::TData&) override {}
  // The class name doubles as the display name, so the hints recorded by a dialog tell which
  // generators it was given.
  std::string GetName() const override { return ClassName(); }
  static int& Alive() {
    static int alive = 0;
    return alive;
  }
};
class TGenA : public TCountedGenerator {
  KORVEX_CLASS(TGenA)
 public:
  void LoadIcon() override { SetIcon(11); }
};
// Inherits the icon of TGenA and exists to test lookups through a class hierarchy.
class TGenASub : public TGenA {
  KORVEX_CLASS(TGenASub)
};
class TGenB : public TCountedGenerator {
  KORVEX_CLASS(TGenB)
 public:
  void LoadIcon() override { SetIcon(12); }
};
class TGenC : public TCountedGenerator {
  KORVEX_CLASS(TGenC)
};
KORVEX_DEFINE_CLASS(TCountedGenerator, TGenerator)
KORVEX_DEFINE_CLASS(TGenA, TCountedGenerator)
KORVEX_DEFINE_CLASS(TGenASub, TGenA)
KORVEX_DEFINE_CLASS(TGenB, TCountedGenerator)
KORVEX_DEFINE_CLASS(TGenC, TCountedGenerator)

const Units::TMetaClass& DlgX() { return DialogClass("TDlgX"); }
// Derived from DlgX, so searches by the X dialog class must find its generators as well.
const Units::TMetaClass& DlgXSub() { return DialogClass("TDlgXSub", DlgX()); }
const Units::TMetaClass& DlgY() { return DialogClass("TDlgY"); }
const Units::TMetaClass& FreeFormDlg() { return DialogClass("TFreeFormGeneratorDlg"); }

// The repository holds on to the UI, so ui is declared first and destroyed last.
class GeneratorsDB : public testing::Test {
 protected:
  TStandInGeneratorsUI ui;
  std::unique_ptr<TGeneratorsDB> db = std::make_unique<TGeneratorsDB>(ui);

  // X: A, B; Y: C; XSub: ASub.
  void RegisterFour() {
    // Each row is one triple: dialog class, generator class, parameter set class. The order of
    // rows fixes the info indexes 0 to 3 used in the tests.
    db->RegisterList({&DlgX(), &TGenA::StaticClass(), &TParamsA::StaticClass(),     //
                      &DlgX(), &TGenB::StaticClass(), &TParamsB::StaticClass(),     //
                      &DlgY(), &TGenC::StaticClass(), &TParamsC::StaticClass(),     //
                      &DlgXSub(), &TGenASub::StaticClass(), &TTestParams::StaticClass()});
  }
  // The cast holds because the dialogs in this repository are created by the fake UI.
  TStandInDialog& Dialog(int32_t info) { return static_cast<TStandInDialog&>(*db->GetInfo(info).Dialog); }
  // Registering a triple also enters its set class in the global class registry, which outlives
  // the repository. Removing the names here keeps one test from affecting the next; names a test
  // did not register are skipped.
  void TearDown() override {
    for (const char* n : {"TParamsA", "TParamsB", "TParamsC", "TTestParams", "TFreeFormParams"})
      if (const Units::TMetaClass* m = Units::FindClass(n)) Units::UnRegisterClass(*m);
  }
};

}  // namespace

// Infos 0 and 1 share dialog X, so four registrations make three dialogs.
TEST_F(GeneratorsDB, OneDialogPerClassOneGeneratorPerInfoActionsInRegistrationOrder) {
  RegisterFour();
  ASSERT_EQ(db->Count(), 4);
  EXPECT_EQ(ui.created.size(), 3u);  // X, Y, XSub
  EXPECT_EQ(db->GetInfo(0).Dialog, db->GetInfo(1).Dialog);
  EXPECT_NE(db->GetInfo(0).Dialog, db->GetInfo(2).Dialog);
  const char* gens[] = {"TGenA", "TGenB", "TGenC", "TGenASub"};
  const Units::TMetaClass* sets[] = {&TParamsA::StaticClass(), &TParamsB::StaticClass(), &TParamsC::StaticClass(),
                                     &TTestParams::StaticClass()};
  for (int32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(db->GetInfo(i).Generator->ClassName(), gens[i]);
    EXPECT_EQ(db->GetInfo(i).ParamsClass, sets[i]);
    EXPECT_EQ(Units::FindClass(sets[i]->Name()), sets[i]) << "set classes are found by name";
  }
  // One new-document action per dialog class, in order; select actions per generator.
  ASSERT_EQ(ui.newActions.size(), 3u);
  EXPECT_EQ(ui.newActions[0], db->GetInfo(0).Dialog);
  EXPECT_EQ(ui.newActions[1], db->GetInfo(2).Dialog);
  EXPECT_EQ(ui.newActions[2], db->GetInfo(3).Dialog);
  EXPECT_EQ(Dialog(0).selectHints, (std::vector<std::string>{"TGenA", "TGenB"}));
  EXPECT_EQ(Dialog(0).selectIcons, (std::vector<int32_t>{11, 12}));
  EXPECT_EQ(Dialog(2).selectHints, (std::vector<std::string>{"TGenC"}));

  // A generator class registered again is the same instance.
  db->Register(DlgY(), TGenA::StaticClass(), TParamsC::StaticClass());
  // The fifth info reuses the TGenA object made for dialog X. Dialog Y already has its
  // new-document action, so it only gains a select action.
  EXPECT_EQ(db->GetInfo(4).Generator, db->GetInfo(0).Generator);
  EXPECT_EQ(ui.newActions.size(), 3u);
  EXPECT_EQ(Dialog(2).selectHints, (std::vector<std::string>{"TGenC", "TGenA"}));
}

// The dialog and generator are still created and can be looked up; only the actions are left out.
TEST_F(GeneratorsDB, TheFreeFormDialogGetsNoActions) {
  db->Register(FreeFormDlg(), TGenC::StaticClass(), TStandInFreeForm::StaticClass());
  ASSERT_EQ(db->Count(), 1);
  EXPECT_TRUE(ui.newActions.empty());
  ASSERT_EQ(ui.created.size(), 1u);
  EXPECT_TRUE(ui.created[0]->selectHints.empty());
  // The temporary set lives until the end of the whole statement, so the pointer is valid during
  // the lookup.
  EXPECT_EQ(db->GeneratorFor(&*std::make_unique<TStandInFreeForm>()), db->GetInfo(0).Generator);
}

// Lists of 4 and 5 begin with a complete triple, yet even that must not be registered: the length
// is checked before anything is created.
TEST_F(GeneratorsDB, AListNotInThreesRegistersNothing) {
  for (size_t n : {1u, 2u, 4u, 5u}) {
    SCOPED_TRACE(n);
    TClassList list = {&DlgX(), &TGenA::StaticClass(), &TParamsA::StaticClass(),
                       &DlgY(), &TGenB::StaticClass(), &TParamsB::StaticClass()};
    list.resize(n);
    try {
      db->RegisterList(list);
      ADD_FAILURE() << "registered";
    } catch (const Units::EAssertionFailed& e) {
      EXPECT_EQ(e.AssertMessage(), "Invalid types count");
      EXPECT_EQ(e.Unit(), "GeneratorsDB");
    }
    EXPECT_EQ(db->Count(), 0);
    EXPECT_TRUE(ui.created.empty());
    EXPECT_EQ(TCountedGenerator::Alive(), 0);
  }
  EXPECT_THROW(db->GetInfo(0), Units::EAssertionFailed);
  RegisterFour();
  EXPECT_THROW(db->GetInfo(4), Units::EAssertionFailed);
  // Valid indexes run from 0 to Count() - 1, and a negative one is refused as well.
  EXPECT_THROW(db->GetInfo(-1), Units::EAssertionFailed);
}

// The lookups go three ways: by set object, by generator class and by dialog class. Only the first
// needs an exact name; the other two accept derived classes.
TEST_F(GeneratorsDB, LookupsMatchByClassNameAndAnswerNoneWhenNothingMatches) {
  RegisterFour();
  TParamsB b;
  TUnheldParams unheld;
  EXPECT_EQ(db->GeneratorFor(&b), db->GetInfo(1).Generator);
  EXPECT_EQ(db->DialogFor(&b), db->GetInfo(1).Dialog);
  EXPECT_EQ(db->GeneratorFor(nullptr), nullptr);
  EXPECT_EQ(db->DialogFor(nullptr), nullptr);
  EXPECT_EQ(db->GeneratorFor(&unheld), nullptr);  // derived from a held class, but another name
  EXPECT_EQ(db->DialogFor(&unheld), nullptr);

  // The set class of the first info whose generator is of the class or derived from it.
  EXPECT_EQ(db->ParamsClassOf(*db->GetInfo(3).Generator), &TTestParams::StaticClass());
  TGenA loose;
  EXPECT_EQ(db->ParamsClassOf(loose), &TParamsA::StaticClass());
  TGenASub looseSub;
  // TGenA at info 0 is the base of TGenASub, not derived from it, so the search goes on to info 3.
  EXPECT_EQ(db->ParamsClassOf(looseSub), &TTestParams::StaticClass());
  class TOther : public TCountedGenerator {} other;  // its class is TCountedGenerator
  // Every registered generator derives from TCountedGenerator, so the first info answers.
  EXPECT_EQ(db->ParamsClassOf(other), &TParamsA::StaticClass());
  EXPECT_EQ(db->ParamsClassOf(*std::make_unique<TGenC>()), &TParamsC::StaticClass());

  // A dialog's generators include those of dialogs derived from its class.
  std::vector<TGenerator*> ofX = db->GeneratorsOfDialog(*db->GetInfo(0).Dialog);
  EXPECT_EQ(ofX, (std::vector<TGenerator*>{db->GetInfo(0).Generator, db->GetInfo(1).Generator,
                                            db->GetInfo(3).Generator}));
  // The search does not go upwards: XSub finds its own generator, not those of X.
  EXPECT_EQ(db->GeneratorsOfDialog(*db->GetInfo(3).Dialog), std::vector<TGenerator*>{db->GetInfo(3).Generator});
  EXPECT_EQ(db->GeneratorsOfDialog(*db->GetInfo(2).Dialog), std::vector<TGenerator*>{db->GetInfo(2).Generator});
  EXPECT_TRUE(db->HasDialogClass(DlgXSub()));
  EXPECT_FALSE(db->HasDialogClass(FreeFormDlg()));
}

// A TParamsRef either borrows a prototype or owns a new set. Releasing a borrowed one gives null,
// so the caller cannot delete what the repository holds; releasing an owned one hands the set
// over.
TEST_F(GeneratorsDB, PrototypesAreHeldOncePerClassButFreeFormSetsAreNew) {
  RegisterFour();
  TParamsRef a1 = db->DefaultParams(TParamsA::StaticClass());
  TParamsRef a2 = db->DefaultParamsFor(*db->GetInfo(0).Generator);
  ASSERT_TRUE(a1);
  EXPECT_EQ(a1.get(), a2.get());
  EXPECT_EQ(a1->ClassName(), "TParamsA");
  EXPECT_EQ(a1.release(), nullptr);  // held by the repository
  EXPECT_EQ(db->PrototypeCount(), 1);

  TParamsRef f1 = db->DefaultParams(TStandInFreeForm::StaticClass());
  TParamsRef f2 = db->DefaultParams(TStandInFreeForm::StaticClass());
  EXPECT_NE(f1.get(), f2.get());
  EXPECT_EQ(db->PrototypeCount(), 1);
  std::unique_ptr<TSignalParams> owned = f1.release();
  EXPECT_EQ(owned->ClassName(), "TFreeFormParams");

  // The class TGenC is registered, but this object is not one of the repository's own generators.
  // DefaultParamsFor refuses it, although ParamsClassOf accepts such loose objects.
  TGenC unheld;
  EXPECT_THROW(db->DefaultParamsFor(unheld), Units::EAssertionFailed);
}

// The values are copied into the prototype, which alone is switched back to a whole period. Its
// length is therefore 1/1234 s and not the 0.01 s that was set.
TEST_F(GeneratorsDB, RememberedParamsStartTheNextDocumentWithOnePeriod) {
  RegisterFour();
  TParamsB used;
  used.SetFrequency(1234);
  used.SetWholePeriod(false);
  used.SetLength(0.01);
  used.SetStartTime(0.002);
  db->RememberParams(used);
  TParamsRef proto = db->DefaultParams(TParamsB::StaticClass());
  EXPECT_EQ(proto->Frequency(), 1234);
  EXPECT_TRUE(proto->WholePeriod());
  EXPECT_FALSE(used.WholePeriod());
  EXPECT_NEAR(proto->GetLength(), 1 / 1234.0, 1e-12);
  // Only the content changes.
  db->RememberParams(used);
  // Remembering again updates the same prototype object, so references handed out earlier stay
  // valid.
  EXPECT_EQ(db->DefaultParams(TParamsB::StaticClass()).get(), proto.get());
}

// Five infos share three dialogs and four generators, so freeing once per info would delete some
// objects twice.
TEST_F(GeneratorsDB, EverySharedDialogAndGeneratorIsFreedOnce) {
  const int dialogs = TStandInDialog::Alive();
  RegisterFour();
  db->Register(DlgY(), TGenA::StaticClass(), TParamsC::StaticClass());
  EXPECT_EQ(TStandInDialog::Alive(), dialogs + 3);
  EXPECT_EQ(TCountedGenerator::Alive(), 4);
  db.reset();
  EXPECT_EQ(TStandInDialog::Alive(), dialogs);
  EXPECT_EQ(TCountedGenerator::Alive(), 0);
}

TEST_F(GeneratorsDB, TheGlobalRepositoryRegistersLists) {
  // The qualifier is needed because the fixture class has the same name as the function.
  EXPECT_EQ(workbench::GeneratorsDB(), nullptr);
  EXPECT_THROW(RegisterGenerators({}), Units::EAssertionFailed);
  // Ownership moves to the global repository. It must be cleared before the test ends, since it
  // still uses the fixture's UI.
  SetGeneratorsDB(std::move(db));
  RegisterGenerators({&DlgX(), &TGenA::StaticClass(), &TParamsA::StaticClass()});
  ASSERT_NE(workbench::GeneratorsDB(), nullptr);
  EXPECT_EQ(workbench::GeneratorsDB()->Count(), 1);
  SetGeneratorsDB(nullptr);
  EXPECT_EQ(TCountedGenerator::Alive(), 0);
}
