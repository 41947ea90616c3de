/*
 * Checks the registration list of the standard shapes, first as a flat class list and then after
 * RegisterGenerators has turned it into entries of a TGeneratorsDB that talks to a fake user
 * interface. The second test installs the database globally, inspects the dialogs and actions the
 * fake recorded, looks generators up by parameter set, and takes the database down again at its
 * end.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../Reposit/tests/StandInGeneratorsUI.h"
#include "Standard/StandGen.h"
#include "Standard/StandParams.h"
#include "Standard/StandReg.h"

using namespace workbench;

TEST(StandReg, SixTriplesWithOneDialogClassInOrder) {
  bool failed = true;
  const TClassList list = GetStandardGeneratorClasses(failed);
  EXPECT_FALSE(failed);
  // Asserted, because the loop below indexes up to element 17.
  ASSERT_EQ(list.size(), 18u);
  const char* expected[][3] = {
      {"TStandartDlg", "TSineGenerator", "TSineParams"},
      {"TStandartDlg", "TPulseGenerator", "TPulseParams"},
      {"TStandartDlg", "TRampGenerator", "TRampParams"},
      {"TStandartDlg", "TExpGenerator", "TExpParams"},
      {"TStandartDlg", "TGaussGenerator", "TGaussParams"},
      {"TStandartDlg", "TLoweredSineGenerator", "TLoweredSineParams"},
  };
  // Entry j of triple i sits at 3 * i + j: i = 2, j = 1 is element 7, TRampGenerator.
  for (size_t i = 0; i < 6; ++i)
    for (size_t j = 0; j < 3; ++j) EXPECT_EQ(list[3 * i + j]->Name(), expected[i][j]) << i << " " << j;
  EXPECT_TRUE(list[0]->InheritsFrom(IGeneratorDialog::StaticClass()));
}

TEST(StandReg, TheStandardListGivesSixInfosOneDialogOneNewActionAndSixSelectActions) {
  fakes::TStandInGeneratorsUI ui;
  SetGeneratorsDB(std::make_unique<TGeneratorsDB>(ui));
  bool failed = true;
  RegisterGenerators(GetStandardGeneratorClasses(failed));
  TGeneratorsDB& db = *GeneratorsDB();

  ASSERT_EQ(db.Count(), 6);
  ASSERT_EQ(ui.created.size(), 1u);
  EXPECT_EQ(ui.created[0]->ClassName(), "TStandartDlg");
  ASSERT_EQ(ui.newActions.size(), 1u);
  EXPECT_EQ(ui.newActions[0], ui.created[0]);
  EXPECT_EQ(ui.created[0]->selectHints,
            (std::vector<std::string>{"Синусоида", "Меандр", "Пилообразные импульсы", "Экспонента",
                                      "Гауссовский шум", "Sin(x)/x"}));
  // Icon numbers follow the order of the list but skip 4.
  EXPECT_EQ(ui.created[0]->selectIcons, (std::vector<int32_t>{1, 2, 3, 5, 6, 7}));

  std::vector<TGenerator*> all = db.GeneratorsOfDialog(*ui.created[0]);
  ASSERT_EQ(all.size(), 6u);
  for (int32_t i = 0; i < 6; ++i) {
    EXPECT_EQ(all[static_cast<size_t>(i)], db.GetInfo(i).Generator);
    EXPECT_EQ(db.GetInfo(i).Dialog, ui.created[0]);
    // The kinds share one dialog, yet no two infos may share a generator.
    for (int32_t j = 0; j < i; ++j) EXPECT_NE(db.GetInfo(i).Generator, db.GetInfo(j).Generator);
  }
  TSineParams sine;
  TRampParams ramp;
  EXPECT_EQ(db.GeneratorFor(&sine)->ClassName(), "TSineGenerator");
  EXPECT_EQ(db.GeneratorFor(&ramp)->ClassName(), "TRampGenerator");
  EXPECT_EQ(db.ParamsClassOf(*db.GetInfo(1).Generator), &TPulseParams::StaticClass());
  // A ramp set is found by name as the documents read it back.
  EXPECT_EQ(Units::FindClass("TRampParams"), &TRampParams::StaticClass());
  // The database was built on the local ui, so it goes before ui leaves scope.
  SetGeneratorsDB(nullptr);
  UnRegisterStandardParamsClasses();
}
