/*
 * Checks how the preferences dialog moves values between its controls, a preferences object and
 * the stored settings. The stored values are read when the main window starts and written back
 * when it closes; in between, the dialog changes only the object in memory. Execute blocks in a
 * modal loop, so each test registers its user actions with OnNextModal first and then opens the
 * dialog.
 */
#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "Preferences.h"
#include "PreferencesDlg.h"
#include "Workbench.h"

namespace workbench::testing {
namespace {

class Preferences : public Workbench {
 protected:
  void SetUp() override {
    Workbench::SetUp();
    PreferencesDlg = new TPreferencesDlg;
  }
  void TearDown() override {
    delete PreferencesDlg;
    PreferencesDlg = nullptr;
    Workbench::TearDown();
  }

  // Runs the dialog on `preferences`, changes every control, then presses `button`.
  bool ChangeEverythingAndPress(TPreferences& preferences, QPushButton* TPreferencesDlg::*button) {
    // `button` is a pointer to a member, so one helper can press either OK or Cancel on the global
    // dialog.
    OnNextModal([button](QWidget*) {
      TPreferencesDlg& dialog = *PreferencesDlg;
      // Toggling only changes a value if Execute has loaded the controls from the object first;
      // see the two runs in the Cancel and OK test.
      dialog.CutToClipboardCheckBox->toggle();
      dialog.AskCheckBox->toggle();
      dialog.InsTypeItems[1]->setChecked(true);
      dialog.ParamsChangeCheckBox->toggle();
      dialog.TabChangeCheckBox->toggle();
      QTest::mouseClick(dialog.*button, Qt::LeftButton);
    });
    return PreferencesDlg->Execute(&preferences);
  }
};

TEST_F(Preferences, TheDialogShowsTheStoredValues) {
  // The values are written while the main window is down, because a running one has already read
  // its own.
  Stop();
  MyIniFile->WriteInteger(PreferencesSection, "Insert type", 2);
  MyIniFile->WriteInteger(PreferencesSection, "Cut to bufer", 1);
  Start();
  bool shown = false;
  OnNextModal([&shown](QWidget* modal) {
    TPreferencesDlg& dialog = *PreferencesDlg;
    shown = modal == &dialog;
    EXPECT_TRUE(dialog.InsTypeItems[2]->isChecked());
    EXPECT_EQ(dialog.InsTypeItems[2]->text().toStdString(), "В позицию &курсора");
    EXPECT_TRUE(dialog.CutToClipboardCheckBox->isChecked());
    EXPECT_TRUE(dialog.AskCheckBox->isChecked());
    EXPECT_TRUE(dialog.ParamsChangeCheckBox->isChecked());
    EXPECT_TRUE(dialog.TabChangeCheckBox->isHidden());
    dialog.reject();
  });
  QTest::keyClick(MainForm, Qt::Key_P, Qt::ControlModifier);
  EXPECT_TRUE(shown) << "Ctrl+P opens the preferences";
}

TEST_F(Preferences, CancelLeavesEveryValueAndOkStoresThem) {
  TPreferences preferences;
  EXPECT_FALSE(ChangeEverythingAndPress(preferences, &TPreferencesDlg::CancelButton));
  EXPECT_FALSE(preferences.CutToBuffer());
  EXPECT_TRUE(preferences.ShowInsertDialog());
  EXPECT_EQ(preferences.InsertType(), itAtEnd);
  EXPECT_TRUE(preferences.GenerateOnChange());
  EXPECT_FALSE(preferences.AlwaysGenerateActive());

  // Uses the same object and dialog again. Had the cancelled run left its marks in the controls,
  // the toggles would now flip them back and the checks below would fail.
  EXPECT_TRUE(ChangeEverythingAndPress(preferences, &TPreferencesDlg::OkButton));
  EXPECT_TRUE(preferences.CutToBuffer());
  EXPECT_FALSE(preferences.ShowInsertDialog());
  EXPECT_EQ(preferences.InsertType(), itBeforeActive);
  EXPECT_FALSE(preferences.GenerateOnChange());
  EXPECT_TRUE(preferences.AlwaysGenerateActive());
}

TEST_F(Preferences, ReachTheRegistryOnlyWhenTheMainWindowCloses) {
  OnNextModal([](QWidget*) {
    PreferencesDlg->CutToClipboardCheckBox->setChecked(true);
    PreferencesDlg->accept();
  });
  MainForm->EditPrefAction->trigger();
  EXPECT_TRUE(AppPreferences->CutToBuffer());
  // The object already has the new value, but no entry has been written yet.
  EXPECT_EQ(Stored(PreferencesSection, "Cut to bufer"), "<none>");
  ASSERT_TRUE(MainForm->close());
  EXPECT_EQ(Stored(PreferencesSection, "Cut to bufer"), "1");
}

TEST_F(Preferences, HelpAsksForTheDialogsContext) {
  QTest::mouseClick(PreferencesDlg->HelpButton, Qt::LeftButton);
  EXPECT_EQ(help.Contexts(), std::vector<int>{PreferencesHelpContext});
}

TEST_F(Preferences, WithoutAnObjectIsABrokenInvariant) {
  EXPECT_THROW(PreferencesDlg->Execute(nullptr), Units::EAssertionFailed);
}

}  // namespace
}  // namespace workbench::testing
