/*
 * Tests the calibration result, magic number and ADC test dialogs and the placing of the template
 * form, first alone and then as the main window's actions open the dialogs. A modal dialog blocks
 * its caller, so a test first registers a handler with OnNextModal, and that handler works the
 * dialog and closes it from inside. The HardwareDialogs fixture is reused under several alias
 * names, which gives each group its own suite name. Zero level, ADC coefficient, decimal separator
 * and dialog pointers are global, so fixtures set them before a test and restore or clear what
 * could leak into the next.
 */
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTest>
#include <cmath>
#include <filesystem>

#include "ADCTestDlg.h"
#include "AboutBox.h"
#include "ClibrationResDlg.h"
#include "Data/DeviceParams.h"
#include "HwDialogs.h"
#include "MagicDialog.h"
#include "TemplateFrm.h"
#include "VoltageViewDlg.h"
#include "Workbench.h"
#include "korvex/TestSupport.h"

namespace workbench::testing {
namespace {

// Calibration results.

using CalibrationResults = HardwareDialogs;

// Label texts as the user sees them, padding included. Read fills the members by position, so the
// order here and there has to match.
struct Results {
  std::string coef, zero, offset, max, min;
};

Results Read(const TClibrationResDlg& dlg) {
  return {Shown(dlg.CoefLabel), Shown(dlg.ZeroCodeLabel), Shown(dlg.OffsetLabel),
          Shown(dlg.MaxVLabel), Shown(dlg.MinVLabel)};
}

TEST_F(CalibrationResults, AnUncalibratedChannelShowsTheNominalTablesOfEachRange) {
  TClibrationResDlg dlg;
  EXPECT_EQ(dlg.windowTitle().toStdString(), "Результаты калибровки");
  EXPECT_EQ(dlg.ChannelComboBox->currentIndex(), 0);
  EXPECT_EQ(dlg.RangeComboBox->currentIndex(), 0);
  EXPECT_EQ(dlg.FilterCombo->currentIndex(), 1);
  EXPECT_TRUE(dlg.DECRadio->isChecked());

  // Expected texts for one channel and range. They depend on the range and not on the channel, as
  // neither channel is calibrated.
  struct Case {
    int channel, range;
    Results shown;
  };
  // Range 1: -8.192 is the voltage at code 65535, -8.19175; range 0: -2.0479375.
  const Case cases[] = {{0, 1, {"-1.00000", "32768", "0.00000", "  8.192", " -8.192"}},
                        {1, 1, {"-1.00000", "32768", "0.00000", "  8.192", " -8.192"}},
                        {0, 0, {"-0.25000", "32768", "0.00000", "  2.048", " -2.048"}},
                        {1, 0, {"-0.25000", "32768", "0.00000", "  2.048", " -2.048"}}};
  // In range 1 one code is 0.00025 V: code 0 gives 32768 x 0.00025 = 8.192, and code 65535 gives
  // -32767 x 0.00025 = -8.19175, which rounds to -8.192. Range 0 has a quarter of that step, which
  // is why its coefficient is -0.25 against -1.
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "channel " << c.channel << " range " << c.range);
    Results seen;
    bool modal = false;
    // Registered before ShowResult, which does not return until the dialog is closed.
    OnNextModal([&](QWidget* shown) {
      modal = shown == &dlg;
      // Read before the loop below turns the filter, so the texts are those ShowResult itself put
      // there.
      seen = Read(dlg);
      // Every filter of an uncalibrated channel shows the same.
      for (int f = 0; f < 4; ++f) {
        dlg.FilterCombo->setCurrentIndex(f);
        EXPECT_EQ(Shown(dlg.CoefLabel), c.shown.coef) << "filter " << f;
        EXPECT_EQ(Shown(dlg.MinVLabel), c.shown.min) << "filter " << f;
      }
      // Closes the dialog from within; without this click ShowResult would keep blocking.
      QTest::mouseClick(dlg.Button1, Qt::LeftButton);
    });
    dlg.ShowResult(c.channel, c.range);
    EXPECT_TRUE(modal);
    // The combo boxes must follow the arguments, since the same dialog is reused for all the
    // cases.
    EXPECT_EQ(dlg.ChannelComboBox->currentIndex(), c.channel);
    EXPECT_EQ(dlg.RangeComboBox->currentIndex(), c.range);
    EXPECT_EQ(seen.coef, c.shown.coef);
    EXPECT_EQ(seen.zero, c.shown.zero);
    EXPECT_EQ(seen.offset, c.shown.offset);
    EXPECT_EQ(seen.max, c.shown.max);
    EXPECT_EQ(seen.min, c.shown.min);
  }
}

TEST_F(CalibrationResults, TheZeroCodeSwitchesBetweenDecimalAndHex) {
  TClibrationResDlg dlg;
  dlg.show();
  dlg.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
  QTest::mouseClick(dlg.HEXRadio, Qt::LeftButton);
  // 0x8000 is 32768, the middle of the 16-bit code range.
  EXPECT_EQ(Shown(dlg.ZeroCodeLabel), "0x8000");
  dlg.RangeComboBox->setCurrentIndex(1);
  EXPECT_EQ(Shown(dlg.ZeroCodeLabel), "0x8000") << "a new selection keeps the radix";
  QTest::mouseClick(dlg.DECRadio, Qt::LeftButton);
  EXPECT_EQ(Shown(dlg.ZeroCodeLabel), "32768");
  QTest::keyClick(&dlg, Qt::Key_F1);
  // Compares the whole list, so a second help request for one key press would fail as well.
  EXPECT_EQ(help.Contexts(), std::vector<int>{ClibrationResHelpContext});
}

TEST(ZeroCode, RoundsHalvesToEvenInEitherRadix) {
  struct Case {
    double offset;
    const char* decimal;
    const char* hex;
  };
  // Halves go to the even neighbour: 32768.5 falls to 32768 while 32769.5 rises to 32770. 16379.6
  // is no half and rounds to 16380, or 0x3FFC. A negative code keeps its sign in decimal but
  // appears in hex as a 32-bit two's complement number.
  const Case cases[] = {{32768.0, "32768", "0x8000"},  {32768.5, "32768", "0x8000"},
                        {32769.5, "32770", "0x8002"},  {16379.6, "16380", "0x3FFC"},
                        {0.4, "0", "0x0"},             {-1.0, "-1", "0xFFFFFFFF"}};
  for (const Case& c : cases) {
    EXPECT_EQ(ZeroCodeText(c.offset, true), c.decimal) << c.offset;
    EXPECT_EQ(ZeroCodeText(c.offset, false), c.hex) << c.offset;
  }
}

// The template form.

struct TemplateForm : TTemplateForm {
  // The using line below opens FormCreate to the test, which calls it again after each resize.
  TemplateForm() : TTemplateForm(QStringLiteral("TemplateForm")) {}
  using TTemplateForm::FormCreate;
};

TEST(TemplateFormPlacement, CentresOnTheScreenAndAFormLargerThanItGoesToTheCorner) {
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  TemplateForm form;
  form.resize(200, 100);
  form.FormCreate();
  // Half of the space left over on each axis: on a screen 800 wide, a form of 200 starts at 300.
  EXPECT_EQ(form.pos(), QPoint((screen.width() - 200) / 2, (screen.height() - 100) / 2));
  form.resize(screen.width() + 50, screen.height() + 30);
  form.FormCreate();
  // The plain formula would give -25 and -15 here, so a negative result has to be raised to 0 to
  // keep the top left corner reachable.
  EXPECT_EQ(form.pos(), QPoint(0, 0));
  form.resize(200, screen.height() + 30);
  form.FormCreate();
  // The axes are handled apart: the height is too large and goes to 0, while the width still
  // centres.
  EXPECT_EQ(form.pos(), QPoint((screen.width() - 200) / 2, 0));
  EXPECT_EQ(form.font().family().toStdString(), "Arial");
  EXPECT_EQ(form.font().pixelSize(), 13);
}

// Magic numbers.

using MagicNumbers = HardwareDialogs;

TEST_F(MagicNumbers, ShowsTheDefaultsAndCancelKeepsThem) {
  TMagicDialog dlg;
  EXPECT_EQ(dlg.windowTitle().toStdString(), "Magic numbers");
  std::string zero, coef;
  OnNextModal([&](QWidget*) {
    zero = dlg.ZeroLevelEdit->text().toStdString();
    coef = dlg.ADCCoefEdit->text().toStdString();
    // Both fields are changed before Cancel, so a dialog that stored its texts anyway would be
    // noticed.
    dlg.ZeroLevelEdit->setText(QStringLiteral("0.7"));
    dlg.ADCCoefEdit->setText(QStringLiteral("2"));
    QTest::mouseClick(dlg.CancelButton, Qt::LeftButton);
  });
  EXPECT_FALSE(dlg.Execute());
  EXPECT_EQ(zero, "0.0045");
  EXPECT_EQ(coef, "1.004132864");
  EXPECT_EQ(ZeroLevel(), DefaultZeroLevel);
  EXPECT_EQ(AdcCoef(), DefaultAdcCoef);

  OnNextModal([&](QWidget* modal) { QTest::keyClick(modal, Qt::Key_Escape); });
  EXPECT_FALSE(dlg.Execute()) << "Escape cancels";
  // Neither way of cancelling may bring up a message box.
  EXPECT_TRUE(boxes.Texts().empty());
}

TEST_F(MagicNumbers, OkStoresBothNumbers) {
  TMagicDialog dlg;
  OnNextModal([&](QWidget*) {
    // Blanks around the number are accepted, and so is an exponent in the other field: 1.5E-1 is
    // 0.15.
    dlg.ZeroLevelEdit->setText(QStringLiteral(" -0.0125 "));
    dlg.ADCCoefEdit->setText(QStringLiteral("1.5E-1"));
    QTest::keyClick(dlg.ADCCoefEdit, Qt::Key_Return);  // the default button
  });
  EXPECT_TRUE(dlg.Execute());
  EXPECT_EQ(ZeroLevel(), -0.0125);
  EXPECT_EQ(AdcCoef(), 0.15);

  // A negative zero is stored and shown as 0.
  SetZeroLevel(-0.0);
  std::string shown;
  OnNextModal([&](QWidget*) {
    shown = dlg.ZeroLevelEdit->text().toStdString();
    // The shown text is read first; "-0" is then typed to test the way in as well as the way out.
    dlg.ZeroLevelEdit->setText(QStringLiteral("-0"));
    QTest::mouseClick(dlg.OkButton, Qt::LeftButton);
  });
  EXPECT_TRUE(dlg.Execute());
  EXPECT_EQ(shown, "0");
  EXPECT_EQ(ZeroLevel(), 0.0);
  // The comparison above cannot tell -0.0 from 0.0, as they are equal; the sign bit can.
  EXPECT_FALSE(std::signbit(ZeroLevel()));
  EXPECT_TRUE(boxes.Texts().empty());
}

TEST_F(MagicNumbers, TextThatIsNotAFiniteNumberIsReportedAndRefused) {
  TMagicDialog dlg;
  // Covers text, infinities, not-a-number, an overflow (1e999 is beyond a double), an empty field,
  // hex notation and a comma where the fixture has set the point as separator.
  for (const char* bad : {"abc", "inf", "-INF", "nan", "1e999", "", "0x10", "1,5"}) {
    SCOPED_TRACE(bad);
    boxes.Clear();
    bool stayed = false;
    std::string kept;
    OnNextModal([&](QWidget*) {
      dlg.ADCCoefEdit->setText(QString::fromUtf8(bad));
      QTest::mouseClick(dlg.OkButton, Qt::LeftButton);
      stayed = dlg.isVisible();
      kept = dlg.ADCCoefEdit->text().toStdString();
      // The second click on the same text must be refused again, but without a second box.
      QTest::mouseClick(dlg.OkButton, Qt::LeftButton);  // reported once per text
      stayed = stayed && dlg.isVisible();
      // Cancel has to work while the text is still bad, or the dialog could not be left.
      QTest::mouseClick(dlg.CancelButton, Qt::LeftButton);
    });
    EXPECT_FALSE(dlg.Execute());
    EXPECT_TRUE(stayed) << "OK is refused";
    EXPECT_EQ(kept, bad) << "the field keeps its text";
    std::string refusal = "'";
    refusal.append(bad).append("' is not a valid floating point value");
    // One message in total for two clicks on OK and one on Cancel.
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{refusal});
    EXPECT_EQ(AdcCoef(), DefaultAdcCoef);
  }
}

TEST_F(MagicNumbers, LeavingABadFieldReportsIt) {
  TMagicDialog dlg;
  OnNextModal([&](QWidget*) {
    dlg.activateWindow();
    dlg.ZeroLevelEdit->setFocus();
    // Moves the cursor behind the number, so the x is appended and the message quotes 0.0045x.
    QTest::keyClick(dlg.ZeroLevelEdit, Qt::Key_End);
    QTest::keyClicks(dlg.ZeroLevelEdit, QStringLiteral("x"));
    dlg.ADCCoefEdit->setFocus();
    // The report on losing the focus may arrive through the event loop, so events are processed
    // until it is there.
    WaitUntil([&] { return !boxes.Texts().empty(); });
    QTest::mouseClick(dlg.OkButton, Qt::LeftButton);
    // Cancels only if the dialog is still open, so that Execute returns whichever way OK went.
    if (dlg.isVisible()) QTest::mouseClick(dlg.CancelButton, Qt::LeftButton);
  });
  EXPECT_FALSE(dlg.Execute());
  EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"'0.0045x' is not a valid floating point value"});
  EXPECT_EQ(ZeroLevel(), DefaultZeroLevel);
}

// ADC test.

// A fresh folder in the test's scratch folder.
std::string Scratch(const char* name) {
  const std::string path = korvex::testing::TempDir() + "/" + name;
  // Leftovers of an earlier run would upset checks on whether a file exists. A path that is not
  // there is no error.
  std::filesystem::remove_all(path);
  std::filesystem::create_directories(path);
  return path;
}

using AdcTest = HardwareDialogs;

TEST_F(AdcTest, StartPreparesTheTestSettingsAndTouchesNothing) {
  const std::string dir = Scratch("start");
  TADCTestDlg dlg;
  dlg.show();
  EXPECT_EQ(dlg.windowTitle().toStdString(), "Тест АЦП");
  EXPECT_EQ(dlg.FileNameEdit->text().toStdString(), "ADC.txt");
  EXPECT_EQ(dlg.GetChannelIndex(), 0);
  QRadioButton* b = dlg.ChannelItems[1];
  // The middle of a wide radio button may lie outside the part that reacts to clicks, so the point
  // is given.
  QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2));  // on its circle
  EXPECT_EQ(dlg.GetChannelIndex(), 1);
  EXPECT_EQ(dlg.GetFilter(), 0);
  EXPECT_EQ(dlg.GetRange(), 0);

  TDeviceParams params;
  // Filter and external run start at values other than the expected 0, so PrepareParams has to
  // overwrite them.
  params.SetFilter(3);
  params.SetExtRun(1);
  dlg.PrepareParams(params);
  EXPECT_EQ(params.Samples().Count(), 20u);
  EXPECT_EQ(params.Autorepeat(), 1);
  EXPECT_EQ(params.Divider(), 10u);
  EXPECT_EQ(params.ExtRun(), 0);
  EXPECT_EQ(params.ExtClock(), 0);
  EXPECT_EQ(params.Filter(), 0);
  EXPECT_EQ(params.LengthKind(), 0);
  EXPECT_EQ(params.Range(), 0);

  const std::string file = dir + "/ADC.txt";
  dlg.FileNameEdit->setText(QString::fromStdString(file));
  // Started right before the click, so calls made while the dialog was set up are not in the
  // record.
  tarvo::testing::StartRecording();
  QTest::mouseClick(dlg.StartButton, Qt::LeftButton);
  EXPECT_TRUE(tarvo::testing::Calls().empty());
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_TRUE(boxes.Texts().empty());
}

TEST_F(AdcTest, TheSaveDialogNamesTheFile) {
  const std::string dir = Scratch("save");
  TADCTestDlg dlg;
  dlg.show();
  EXPECT_EQ(dlg.SaveDlg()->defaultSuffix().toStdString(), "txt");
  EXPECT_EQ(dlg.SaveDlg()->nameFilters(),
            (QStringList{QString::fromUtf8("Все файлы (*)"), QString::fromUtf8("Текстовые (*.txt)")}));
  // An empty name plays the part of a cancelled file dialog, after which the old name must stay.
  ChooseFile("");
  QTest::mouseClick(dlg.GetNameButton, Qt::LeftButton);
  EXPECT_EQ(dlg.FileNameEdit->text().toStdString(), "ADC.txt") << "cancelled";
  ChooseFile(dir + "/scan");
  QTest::mouseClick(dlg.GetNameButton, Qt::LeftButton);
  // The chosen name had no extension, so the default suffix is added.
  EXPECT_EQ(dlg.FileNameEdit->text().toStdString(), dir + "/scan.txt");
}

// The dialogs as the main window opens them.

class FromTheMainWindow : public Workbench {
 protected:
  // The base SetUp runs before the dialogs are made. They go into the global pointers through
  // which the tests reach them.
  void SetUp() override {
    Units::SetDecimalSeparator('.');
    Workbench::SetUp();
    VoltageViewDlg = new TVoltageViewDlg;
    MagicDialog = new TMagicDialog;
    ADCTestDlg = new TADCTestDlg;
    AboutBox = new TAboutBox;
  }
  void TearDown() override {
    // The dialogs are deleted before the base TearDown, and the pointers cleared so that no later
    // test finds a freed dialog.
    for (QWidget* dlg : std::initializer_list<QWidget*>{VoltageViewDlg, MagicDialog, ADCTestDlg, AboutBox})
      delete dlg;
    VoltageViewDlg = nullptr;
    MagicDialog = nullptr;
    ADCTestDlg = nullptr;
    AboutBox = nullptr;
    Workbench::TearDown();
    // The test puts in its own ADC source and changes the zero level; both would otherwise carry
    // over into later tests.
    tarvo::testing::ResetStandIn();
    SetZeroLevel(DefaultZeroLevel);
  }
};

TEST_F(FromTheMainWindow, TheActionsOpenTheDialogs) {
  // Answers each ADC request with 0x8000, the code for zero volts, so the label shows just the
  // negated zero level: -0.00450 at first.
  tarvo::testing::SetAdcSource([](int32_t, const TarvoBlock&) { return std::optional<uint16_t>(0x8000); });
  MainForm->GetVoltageAction->trigger();
  EXPECT_FALSE(VoltageViewDlg->isHidden());
  EXPECT_TRUE(VoltageViewDlg->Polling());
  EXPECT_TRUE(MainForm->GetVoltageAction->isChecked());
  ASSERT_TRUE(WaitUntil([] { return Shown(VoltageViewDlg->VoltageLabel) == "-0.00450"; }));

  OnNextModal([](QWidget* modal) {
    EXPECT_EQ(modal, MagicDialog);
    MagicDialog->ZeroLevelEdit->setText(QStringLiteral("0.25"));
    QTest::mouseClick(MagicDialog->OkButton, Qt::LeftButton);
  });
  MainForm->SetMagicNumbersAction->trigger();
  EXPECT_EQ(ZeroLevel(), 0.25);
  // The open window picks up the new zero level with a later poll, without being closed and
  // reopened.
  ASSERT_TRUE(WaitUntil([] { return Shown(VoltageViewDlg->VoltageLabel) == "-0.25000"; }));

  // The same action that opened the window closes it, and polling has to end with it.
  MainForm->GetVoltageAction->trigger();
  EXPECT_TRUE(VoltageViewDlg->isHidden());
  EXPECT_FALSE(VoltageViewDlg->Polling());
  EXPECT_FALSE(MainForm->GetVoltageAction->isChecked());
  // Closed by its own close box, the window takes the mark with it.
  MainForm->GetVoltageAction->trigger();
  EXPECT_TRUE(MainForm->GetVoltageAction->isChecked());
  // Closing the window directly bypasses the action, so the action's check mark has to be cleared
  // from the window's side.
  VoltageViewDlg->close();
  EXPECT_TRUE(VoltageViewDlg->isHidden());
  EXPECT_FALSE(MainForm->GetVoltageAction->isChecked());

  // No outside about box beside the test program: the workbench's own.
  QWidget* about = nullptr;
  OnNextModal([&](QWidget* modal) {
    about = modal;
    QTest::mouseClick(AboutBox->OKButton, Qt::LeftButton);
  });
  MainForm->HelpAbout->trigger();
  EXPECT_EQ(about, AboutBox);
  EXPECT_EQ(Shown(AboutBox->Version), "Korvex HD ver: " + GeneratorDevice->GetVersionText());

  QWidget* adcTest = nullptr;
  OnNextModal([&](QWidget* modal) {
    adcTest = modal;
    ADCTestDlg->reject();
  });
  // trigger does nothing on a disabled action, so it is enabled first.
  MainForm->ADCTestAction->setEnabled(true);
  MainForm->ADCTestAction->trigger();
  EXPECT_EQ(adcTest, ADCTestDlg);
}

}  // namespace
}  // namespace workbench::testing
