/*
 * Checks how forms built on TMyBaseForm store and restore their placement, and that the splash
 * window shows its status text. Three small forms stand for the sizeable, fixed and main window
 * cases; each calls FormCreate at the end of its constructor, and Close calls FormDestroy before
 * deleting it. The tests look at the result from both sides, through the form's own geometry and
 * through the registry values, which the helpers read and write without going through MyIniFile.
 * The BaseForm fixture keeps a settings store open for each of its tests.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMainWindow>
#include <QScreen>
#include <memory>

#include "MyBaseDlg.h"
#include "MyIniFile.h"
#include "SplashForm.h"
#include "korvex/Registry.h"

namespace workbench {
namespace {

const std::string kKey = "Software\\ZELVO\\Korvex\\Sigmora2";

// A missing section gives an empty list, the same as a section without values.
std::vector<std::string> ValueNames(const std::string& section) {
  auto key = korvex::reg::Key::Open(kKey + "\\" + section);
  return key ? key->ValueNames() : std::vector<std::string>{};
}

// Empty when either the section or the value is missing.
std::optional<std::string> Raw(const std::string& section, const std::string& name) {
  auto key = korvex::reg::Key::Open(kKey + "\\" + section);
  return key ? key->ReadString(name) : std::nullopt;
}

// Creates the section if needed, so a test can prepare stored values before the form that reads
// them is constructed.
void PutRaw(const std::string& section, const std::string& name, const std::string& text) {
  korvex::reg::Key::Create(kKey + "\\" + section)->WriteString(name, text);
}

// A sizeable dialog, a fixed dialog and a main window, as the workbench makes them.
struct SizeableDlg : TMyBaseForm<QDialog> {
  explicit SizeableDlg(const QString& name) : TMyBaseForm(name) {
    resize(400, 300);
    // FormCreate comes last because it applies the stored placement; a resize after it would
    // overwrite the restored size.
    FormCreate();
  }
};
struct FixedDlg : TMyBaseForm<QDialog> {
  explicit FixedDlg(const QString& name) : TMyBaseForm(name) {
    // The fixed size is what makes this form store and restore its position without a size.
    setFixedSize(250, 150);
    FormCreate();
  }
};
struct MainWnd : TMyBaseForm<QMainWindow> {
  MainWnd() : TMyBaseForm(QStringLiteral("MainForm")) {
    // Set before FormCreate and show, so that the window keeps its 5, 6 position instead of being
    // centred.
    designedPosition = DesignedPosition::PlatformDefault;
    resize(640, 480);
    move(5, 6);
    FormCreate();
  }
};

template <class Form>
void Close(std::unique_ptr<Form>& form) {
  // Deleting the form alone is not the shutdown path: FormDestroy is called first, in the same
  // order as the workbench's DestroyForms.
  form->FormDestroy();
  form.reset();
}

struct BaseForm : ::testing::Test {
  // Constructed before each test body and released after it, so the forms local to a test are gone
  // before the store is.
  TMyIniFileScope scope;
};

// A sizeable form stores its bounds only in the normal state. A fixed form stores Left and Top in
// the normal and the maximised state alike, but no size. The lists are compared in order, so the
// order of writing counts too.
TEST_F(BaseForm, WhatAFormStoresDependsOnItsBorderAndState) {
  struct Case {
    bool fixed;
    Qt::WindowStates state;
    std::vector<std::string> values;
    const char* stateText;
  } cases[] = {
      {false, Qt::WindowMaximized, {"State"}, "2"},
      {false, Qt::WindowMinimized, {"State"}, "1"},
      {false, Qt::WindowNoState, {"State", "Left", "Top", "Width", "Height"}, "0"},
      {true, Qt::WindowNoState, {"State", "Left", "Top"}, "0"},
      {true, Qt::WindowMaximized, {"State", "Left", "Top"}, "2"},
  };
  int n = 0;
  for (const auto& c : cases) {
    // Each case gets its own section, Dlg0 to Dlg4, so values from one case cannot appear in the
    // next. Dlg2, checked after the loop, is the sizeable form in its normal state.
    const QString name = QStringLiteral("Dlg%1").arg(n++);
    std::unique_ptr<TMyBaseForm<QDialog>> form;
    if (c.fixed)
      form = std::make_unique<FixedDlg>(name);
    else
      form = std::make_unique<SizeableDlg>(name);
    form->move(30, 40);
    form->setWindowState(c.state);
    Close(form);
    EXPECT_EQ(ValueNames(name.toStdString()), c.values) << name.toStdString();
    EXPECT_EQ(Raw(name.toStdString(), "State"), c.stateText);
  }
  EXPECT_EQ(Raw("Dlg2", "Left"), "30");
  EXPECT_EQ(Raw("Dlg2", "Width"), "400");
  EXPECT_EQ(Raw("Dlg2", "Height"), "300");
}

TEST_F(BaseForm, FixedDialogReopensAtItsPositionWithItsDesignedSize) {
  PutRaw("FixedDlg", "Left", "100");
  PutRaw("FixedDlg", "Top", "120");
  // The stored 900 by 700 is a decoy: the position must be taken over and the size ignored.
  PutRaw("FixedDlg", "Width", "900");
  PutRaw("FixedDlg", "Height", "700");
  FixedDlg dlg(QStringLiteral("FixedDlg"));
  dlg.show();
  EXPECT_EQ(dlg.pos(), QPoint(100, 120));
  EXPECT_EQ(dlg.size(), QSize(250, 150));
}

// Three forms in turn use one section: the first stores normal bounds, the second closes
// maximised, and the third must open maximised yet still know the bounds of the first.
TEST_F(BaseForm, SizeableFormClosedMaximisedReopensMaximisedAndRestoresItsLastNormalBounds) {
  auto form = std::make_unique<SizeableDlg>(QStringLiteral("Sized"));
  form->move(30, 40);
  form->resize(500, 320);
  Close(form);
  form = std::make_unique<SizeableDlg>(QStringLiteral("Sized"));
  EXPECT_EQ(form->pos(), QPoint(30, 40));
  form->setWindowState(Qt::WindowMaximized);
  Close(form);
  // The second form wrote its State alone, so the 500 from the first form is still there.
  EXPECT_EQ(Raw("Sized", "Width"), "500") << "a maximised form keeps the normal bounds stored";

  form = std::make_unique<SizeableDlg>(QStringLiteral("Sized"));
  EXPECT_EQ(form->GetWindowState(), wsMaximized);
  form->show();
  // Leaving the maximised state must bring back 30, 40 and 500 by 320, not the designed 400 by
  // 300.
  form->setWindowState(Qt::WindowNoState);
  EXPECT_EQ(form->pos(), QPoint(30, 40));
  EXPECT_EQ(form->size(), QSize(500, 320));
}

TEST_F(BaseForm, StoredBoundsEqualToTheCurrentOnesChangeOnlyTheState) {
  // These values match a new SizeableDlg, which is 400 by 300 and has not been moved. Since they
  // are no change, they do not count as a placement and showing the form still centres it.
  PutRaw("Same", "Left", "0");
  PutRaw("Same", "Top", "0");
  PutRaw("Same", "Width", "400");
  PutRaw("Same", "Height", "300");
  PutRaw("Same", "State", "0");
  SizeableDlg dlg(QStringLiteral("Same"));
  dlg.show();
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  EXPECT_EQ(dlg.pos(), QPoint((screen.width() - 400) / 2, (screen.height() - 300) / 2))
      << "nothing placed it, so the designed rule applies";
}

TEST_F(BaseForm, FormWithoutASectionKeepsItsDesignedPlacement) {
  SizeableDlg dlg(QStringLiteral("NeverStored"));
  dlg.show();
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  EXPECT_EQ(dlg.pos(), QPoint((screen.width() - 400) / 2, (screen.height() - 300) / 2));
  EXPECT_EQ(dlg.size(), QSize(400, 300));

  // The same situation for the main window, whose designed rule differs from that of the dialogs.
  MainWnd main;
  main.show();
  EXPECT_EQ(main.pos(), QPoint(5, 6)) << "the main window is not centred";
  EXPECT_FALSE(korvex::reg::Key::Open(kKey + "\\NeverStored")) << "reading writes nothing";
}

TEST_F(BaseForm, TwoFormsOfOneNameShareTheirSection) {
  auto first = std::make_unique<SizeableDlg>(QStringLiteral("Twin"));
  first->move(11, 12);
  Close(first);
  SizeableDlg second(QStringLiteral("Twin"));
  EXPECT_EQ(second.pos(), QPoint(11, 12));
}

// Uses no fixture, so no store is open. The seeded Left of 77 must not reach the form, and closing
// it must add no State, Top or size beside that value.
TEST(BaseFormWithoutStore, NothingIsReadOrWritten) {
  ASSERT_EQ(MyIniFile, nullptr);
  PutRaw("Lonely", "Left", "77");
  auto form = std::make_unique<SizeableDlg>(QStringLiteral("Lonely"));
  EXPECT_NE(form->pos().x(), 77);
  form->move(1, 2);
  Close(form);
  EXPECT_EQ(ValueNames("Lonely"), std::vector<std::string>{"Left"});
}

TEST(Splash, ShowStatusShowsTheTextAtOnce) {
  TSplashForm splash;
  splash.show();
  splash.ShowStatus(QStringLiteral("тестирование..."));
  EXPECT_EQ(splash.StaticText1->text(), QStringLiteral("тестирование..."));
  EXPECT_TRUE(splash.StaticText1->isVisible());
  EXPECT_EQ(splash.StaticText1->height(), 20);
  // QRect's bottom is top + height - 1: 131 + 20 - 1 = 150, which equals 153 - 3 and leaves the
  // two pixel border free below the line.
  EXPECT_EQ(splash.StaticText1->geometry().bottom(), splash.height() - 3);
  splash.CenterOnScreen();
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  EXPECT_EQ(splash.pos(), QPoint((screen.width() - splash.width()) / 2,
                                 (screen.height() - splash.height()) / 2));
}

}  // namespace
}  // namespace workbench
