/*
 * Drives a complete main window through its actions, menus and dialogs and checks that what it
 * shows, what its fields hold and what it stores agree. Stored state is tested in two directions:
 * a test changes the running window and then closes or restarts it, or it calls Stop(), plants
 * values through MyIniFile and calls Start(). That order matters because closing writes the
 * window's settings, so a value planted while the window runs could be overwritten before it is
 * read. Message boxes, help requests and modal dialogs are met by the fixture's helpers, which
 * have to be prepared before the action that needs them.
 */
#include <cstdlib>
#include <filesystem>

#include <QAction>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QStatusBar>
#include <QTabWidget>
#include <QStatusTipEvent>
#include <QTest>
#include <QToolBar>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QPushButton>

#include "Application.h"
#include "DeviceParamsDlg.h"
#include "DrawChart.h"
#include "Preferences.h"
#include "SweepDialog.h"
#include "ViewParamsDlg.h"
#include "Units/NumberText.h"
#include "Workbench.h"
#include "korvex/TestSupport.h"

namespace workbench::testing {
namespace {

using MainWindow = Workbench;

TEST_F(MainWindow, AnEmptyRegistryGivesTheDefaults) {
  EXPECT_EQ(MainForm->SyncMode, 0);
  EXPECT_TRUE(MainForm->NoSyncAction->isChecked());
  EXPECT_EQ(MainForm->ActiveView(), &View(0));
  EXPECT_TRUE(MainForm->WindowChannelA->isChecked());
  EXPECT_FALSE(MainForm->WindowChannelB->isChecked());
  for (QAction* option : {MainForm->AutoCalibrationAction, MainForm->IgnoreCalibrationAction,
                          MainForm->ExtCalibrationAction, MainForm->CalibrateAllRangesAction})
    EXPECT_FALSE(option->isChecked()) << option->objectName().toStdString();
  EXPECT_FALSE(MainForm->IgnoreCalibration || MainForm->ExternalCalibration ||
               MainForm->CalibrateAllRanges);
  EXPECT_FALSE(GeneratorDevice->GetIgnoreCalibration());
  // Every tool bar shows, in one row in the design order.
  std::vector<int> lefts;
  // The list is in the expected left to right order, which differs from the index order of
  // MainForm->ToolBars used further down. Sharing the first bar's top and having no break before a
  // bar together mean one row.
  for (QToolBar* bar : {MainForm->GeneratorsToolBar, MainForm->StandartToolBar,
                        MainForm->ModeToolBar, MainForm->AcquisitionToolBar}) {
    EXPECT_FALSE(bar->isHidden()) << bar->objectName().toStdString();
    EXPECT_FALSE(MainForm->toolBarBreak(bar));
    EXPECT_EQ(bar->geometry().top(), MainForm->GeneratorsToolBar->geometry().top());
    lefts.push_back(bar->geometry().left());
  }
  // The left edges were collected in list order, so an ascending sequence means that the bars
  // stand in that order on screen.
  EXPECT_TRUE(std::is_sorted(lefts.begin(), lefts.end()));
  EXPECT_EQ(ZeroLevel(), DefaultZeroLevel);
  EXPECT_EQ(AdcCoef(), DefaultAdcCoef);
  EXPECT_EQ(View(0).windowTitle().toStdString(), "Канал A");
  EXPECT_EQ(View(1).windowTitle().toStdString(), "Канал B");
  // The maximised channel window's caption follows the title, as in any MDI window.
  EXPECT_EQ(MainForm->windowTitle().toStdString().rfind(MainFormCaption, 0), 0u);
  // The check above uses rfind at position 0, which matches a prefix only; the text that Qt
  // appends for a maximised child window is therefore allowed after the caption.
  EXPECT_NE(std::string(MainFormCaption), ApplicationTitle());
}

TEST_F(MainWindow, ClosingWritesEverySettingTheWindowKeeps) {
  // The close itself has to write the settings: they are read back below while the fixture has not
  // yet been stopped.
  ASSERT_TRUE(MainForm->close());
  EXPECT_EQ(Stored(SyncSection, SyncModeName), "0");
  EXPECT_EQ(Stored("", LastViewName), "0");
  for (const char* name : {AutoCalibrationName, IgnoreCalibrationName, ExternalCalibrationName,
                           CalibrateAllRangesName})
    EXPECT_EQ(Stored("", name), "0") << name;
  // The 0 passed to ReadFloat is the fallback for a missing value, so a setting that was not
  // written reads as 0 here and not as its default.
  EXPECT_EQ(MyIniFile->ReadFloat(MagicAdcSection, ZeroLevelName, 0), DefaultZeroLevel);
  EXPECT_EQ(MyIniFile->ReadFloat(MagicAdcSection, AdcCoefName, 0), DefaultAdcCoef);
  EXPECT_EQ(Stored(PreferencesSection, "Show insert dialog"), "1");
  for (const char* bar : {"StandartToolBar", "AcquisitionToolBar", "GeneratorsToolBar", "ModeToolBar"}) {
    EXPECT_EQ(Stored(bar, "Visible"), "1") << bar;
    for (const char* bound : {"Top", "Left", "Widt", "Height"})
      EXPECT_NE(Stored(bar, bound), "<none>") << bar << " " << bound;
    EXPECT_EQ(Stored(bar, "Width"), "<none>") << bar;
  }
  // The document count is written for an empty list too, as "0", so a load can tell an empty list
  // from a missing one.
  EXPECT_EQ(Stored("theChannel0\\Files", CountName), "0");
  EXPECT_EQ(Stored("theChannel1\\Files", CountName), "0");
}

TEST_F(MainWindow, AHiddenToolBarAndTheCalibrationOptionsComeBackAfterARestart) {
  MainForm->ViewTBModes->trigger();
  EXPECT_TRUE(MainForm->ModeToolBar->isHidden());
  MainForm->AutoCalibrationAction->trigger();
  MainForm->IgnoreCalibrationAction->trigger();
  MainForm->SyncBAction->trigger();
  MainForm->ActivateView(1);
  // Up to here the changes live in the running window. The restart takes them through the store,
  // so the checks that follow see loaded values and not leftovers in memory.
  Restart();
  EXPECT_TRUE(MainForm->ModeToolBar->isHidden());
  EXPECT_FALSE(MainForm->ViewTBModes->isChecked());
  // A bar that was left alone must still show: hiding one bar may not spill over to the others
  // when they are loaded.
  EXPECT_FALSE(MainForm->StandartToolBar->isHidden());
  EXPECT_TRUE(MainForm->AutoCalibrationAction->isChecked());
  EXPECT_TRUE(MainForm->IgnoreCalibration);
  EXPECT_TRUE(MainForm->IgnoreCalibrationAction->isChecked());
  // The loaded option has to reach three places: the window's field, the mark on the action and
  // the generator device. Setting the mark alone would leave the device calibrating as before.
  EXPECT_TRUE(GeneratorDevice->GetIgnoreCalibration());
  // Mode 2 belongs to SyncBAction, as mode 0 belongs to NoSyncAction; the number is what goes into
  // the store.
  EXPECT_EQ(MainForm->SyncMode, 2);
  EXPECT_TRUE(MainForm->SyncBAction->isChecked());
  EXPECT_EQ(MainForm->ActiveView(), &View(1));
  EXPECT_EQ(Stored("ModeToolBar", "Visible"), "0");
}

TEST_F(MainWindow, TheToolBarMenuShowsTheViewCaptionsAndTheViewMarksFollowTheBars) {
  // The tool bar area's own menu holds the bars under their Russian captions.
  std::unique_ptr<QMenu> menu(MainForm->createPopupMenu());
  // Qt returns null when a window has nothing to list, and the caller owns the menu it gets, hence
  // the unique_ptr.
  ASSERT_NE(menu, nullptr);
  std::vector<std::string> captions;
  // An item's text can carry an ampersand for its mnemonic key; it is removed so that the visible
  // captions are compared.
  for (QAction* item : menu->actions())
    captions.push_back(item->text().remove(QLatin1Char('&')).toStdString());
  EXPECT_EQ(captions, (std::vector<std::string>{"Стандартная", "Режимы", "Управление", "Генераторы"}));

  // Whatever hides a bar takes its View mark off, and one click on the mark shows it again.
  QAction* const marks[4] = {MainForm->ViewTBStandart, MainForm->ViewTBOperations,
                             MainForm->ViewTBGenerators, MainForm->ViewTBModes};
  // Three ways to hide a bar: through the tool bar area's menu, through the bar's own toggle
  // action, and by a plain hide() that passes no action at all. The last one shows that the mark
  // follows the bar's visibility and not the click.
  const std::function<void(QToolBar*, QAction*)> hides[] = {
      [&menu](QToolBar* bar, QAction* mark) {
        // An item counts as the bar's own if it is the toggle action or carries the mark's
        // caption. If two items matched, the second trigger would show the bar again and the
        // isHidden() check would fail.
        for (QAction* item : menu->actions())
          if (item == bar->toggleViewAction() || item->text() == mark->text()) item->trigger();
      },
      [](QToolBar* bar, QAction*) { bar->toggleViewAction()->trigger(); },
      [](QToolBar* bar, QAction*) { bar->hide(); },
  };
  // Twelve passes, three ways by four bars. A pass must end with the bar shown, since the next way
  // starts by hiding it.
  for (int way = 0; way < 3; ++way) {
    for (int tag = 0; tag < 4; ++tag) {
      SCOPED_TRACE(::testing::Message() << "way " << way << ", bar " << tag);
      // ToolBars and marks share one index, so the order of marks has to stay that of ToolBars.
      QToolBar* bar = MainForm->ToolBars[tag];
      hides[way](bar, marks[tag]);
      // This has to stop the test, because the mark is a toggle: with the bar still shown, the
      // trigger below would hide it instead of showing it.
      ASSERT_TRUE(bar->isHidden());
      EXPECT_FALSE(marks[tag]->isChecked());
      marks[tag]->trigger();
      EXPECT_FALSE(bar->isHidden());
      EXPECT_TRUE(marks[tag]->isChecked());
    }
  }

  // Laying the shown bars out again keeps what each shows, its mark and its stored flag.
  MainForm->ViewTBModes->trigger();
  ASSERT_TRUE(MainForm->ModeToolBar->isHidden());
  MainForm->ArrangeToolBars();
  for (int tag = 0; tag < 4; ++tag) {
    // False for tag 3 alone, the bar hidden just before. Arranging must neither show it nor turn
    // off the marks of the other three.
    const bool shown = marks[tag] != MainForm->ViewTBModes;
    EXPECT_EQ(!MainForm->ToolBars[tag]->isHidden(), shown) << tag;
    EXPECT_EQ(marks[tag]->isChecked(), shown) << tag;
  }
  ASSERT_TRUE(MainForm->close());
  EXPECT_EQ(Stored("ModeToolBar", "Visible"), "0");
  for (const char* bar : {"StandartToolBar", "AcquisitionToolBar", "GeneratorsToolBar"})
    EXPECT_EQ(Stored(bar, "Visible"), "1") << bar;
}

TEST_F(MainWindow, TiledChannelWindowsComeBackAtTheirBoundsAfterARestart) {
  MainForm->WindowTileVertical->trigger();
  // Tiling leaves layout and resize events pending; they have to run before the geometry is read.
  QApplication::processEvents();
  // Copied as values, because the restart does away with the windows they were read from.
  const QRect bounds[2] = {View(0).geometry(), View(1).geometry()};
  // Guards the comparison below: two collapsed windows could match their stored bounds without the
  // tiling having worked.
  for (const QRect& b : bounds) ASSERT_GT(b.height(), 100);
  Restart();
  QApplication::processEvents();
  for (int channel = 0; channel < 2; ++channel) {
    EXPECT_FALSE(View(channel).isMaximized()) << channel;
    EXPECT_EQ(View(channel).geometry(), bounds[channel]) << channel;
  }
  EXPECT_EQ(Stored("theChannel0", "Height"), std::to_string(bounds[0].height()));
}

TEST_F(MainWindow, AMaximisedChannelWindowLeftForTheOtherKeepsItsNormalBounds) {
  // Both windows start maximised; activating the other one returns the first to its normal
  // bounds, which must be the design size, not what the unlaid area gave it.
  for (int round = 0; round < 2; ++round) {
    // The second round starts from what the first one stored on its restart, so bounds spoiled
    // while leaving the maximised window would show up there even if they looked right at first.
    QApplication::processEvents();
    ASSERT_TRUE(View(0).isMaximized() || View(1).isMaximized());
    // Picks whichever channel window is not active, so the test does not depend on which one a
    // round starts with.
    MainForm->MdiArea->setActiveSubWindow(MainForm->ActiveView() == &View(0) ? &View(1) : &View(0));
    QApplication::processEvents();
    for (int channel = 0; channel < 2; ++channel) {
      if (View(channel).isMaximized()) continue;
      EXPECT_EQ(View(channel).size(), QSize(447, 269)) << "round " << round << " channel " << channel;
    }
    Restart();
  }
}

TEST_F(MainWindow, ChannelWindowsComeBackInTheStatesTheyWereClosedIn) {
  const auto state = [this](int channel) { return View(channel).GetWindowState(); };
  // Without documents, then with a document in each window's file list (its tabs can take the focus).
  for (bool documents : {false, true}) {
    // The condition on documents skips this preparation in the first pass, which runs with empty
    // file lists.
    for (int channel = 0; documents && channel < 2; ++channel) {
      MainForm->ActivateView(channel);
      NewDocument();
      // The file name is set before the save is triggered, since the save asks for it while the
      // action is running.
      ChooseFile(korvex::testing::TempDir() + "/state" + std::to_string(channel) + ".sgm");
      MainForm->FileSaveAs->trigger();
    }
    if (documents) {
      ASSERT_TRUE(MainForm->close());  // stores the file lists
    }
    for (int a = wsNormal; a <= wsMaximized; ++a)
      for (int b = wsNormal; b <= wsMaximized; ++b)
        for (int last = 0; last < 2; ++last) {
          SCOPED_TRACE(::testing::Message() << "documents " << documents << ", A " << a << " B " << b
                                            << " last view " << last);
          // The window must be gone before the states are planted, as its own close stores the
          // same three values.
          Stop();
          MyIniFile->WriteInteger("theChannel0", StateName, a);
          MyIniFile->WriteInteger("theChannel1", StateName, b);
          MyIniFile->WriteInteger("", LastViewName, last);
          Start();
          // Runs the event loop for a moment, so that activations and state changes queued by the
          // start have settled. A late activation could otherwise still change the active window
          // or its state.
          QTest::qWait(20);
          EXPECT_EQ(Documents(0).Count(), documents ? 1 : 0);
          EXPECT_EQ(state(0), a);
          EXPECT_EQ(state(1), b);
          EXPECT_EQ(MainForm->ActiveView(), &View(last));
          // The close writes the states, and they are read once the window is gone, so a later
          // write during the shutdown would be noticed too.
          ASSERT_TRUE(MainForm->close());
          Stop();
          EXPECT_EQ(Stored("theChannel0", StateName), std::to_string(a));
          EXPECT_EQ(Stored("theChannel1", StateName), std::to_string(b));
          EXPECT_EQ(Stored("", LastViewName), std::to_string(last));
          // Leaves a window running, because the next pass begins with Stop() and the document
          // pass needs MainForm.
          Start();
        }
  }
}

TEST_F(MainWindow, TheFileDialogsShowEachFilterDescriptionOnce) {
  for (QFileDialog* dialog : {MainForm->OpenDialog(), MainForm->SaveDialog()}) {
    // This is the object name that Qt's own file dialog gives its filter box. A native platform
    // dialog has no such child, so the check below stops the test there.
    auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    ASSERT_NE(types, nullptr);
    QStringList shown;
    for (int i = 0; i < types->count(); ++i) shown << types->itemText(i);
    // contains() on a string list compares whole items, so a filter shown with a second pattern
    // list after its description would not match.
    EXPECT_TRUE(shown.contains(QStringLiteral("Sigmora files(*.sgm)"))) << shown.join('|').toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("ASCII files(*.txt;*.asc)"))) << shown.join('|').toStdString();
  }
  // The patterns still choose the files.
  EXPECT_TRUE(MainForm->SaveDialog()->nameFilters().join(' ').contains(QStringLiteral("(*.asc *.txt)")));
}

TEST_F(MainWindow, AClosedFileDialogKeepsItsStateInTheTestsOwnFolderNotTheUsers) {
  // On Unix Qt takes its settings folder from this variable; the state of a file dialog goes to
  // QtProject.conf in it.
  const char* config = std::getenv("XDG_CONFIG_HOME");
  ASSERT_NE(config, nullptr) << "Qt's settings would go to the user's folder";
  const std::filesystem::path own = config;
  // Checked before the remove below, so that a run pointed at another folder stops without
  // deleting anything there.
  ASSERT_NE(own.string().find("/korvex-test-"), std::string::npos) << own;
  const std::filesystem::path state = own / "QtProject.conf";
  // A missing file is no error for remove(). With it gone, finding the file at the end proves that
  // this run wrote it.
  std::filesystem::remove(state);
  ChooseFile("");
  MainForm->FileOpenExecute();
  Restart();  // the window and its dialogs go, the dialog writes its state
  EXPECT_TRUE(std::filesystem::exists(state)) << state;
}

TEST_F(MainWindow, StoredValuesOutsideTheirRangesReadAsZero) {
  struct Case {
    const char* section;
    const char* name;
    int32_t value;
  };
  // Both settings are tried above their range and below it: 7 and -1 for the synchronisation mode,
  // 5 and -1 for the last view. A bad last view must fall back before it is used to pick a window.
  for (const Case& c : {Case{SyncSection, SyncModeName, 7}, Case{SyncSection, SyncModeName, -1},
                        Case{"", LastViewName, 5}, Case{"", LastViewName, -1}}) {
    Stop();
    MyIniFile->WriteInteger(c.section, c.name, c.value);
    Start();
    EXPECT_EQ(MainForm->SyncMode, 0) << c.name << " " << c.value;
    EXPECT_EQ(MainForm->LastView, 0) << c.name << " " << c.value;
    EXPECT_EQ(MainForm->ActiveView(), &View(0));
    // Takes the bad synchronisation value out, so that the last view cases run without it. The
    // last view needs no such step, as the 5 is overwritten by the -1 of the next case.
    MyIniFile->EraseSection(SyncSection);
  }
}

TEST_F(MainWindow, ToolBarsTakeTheirOrderAndRowsFromTheirStoredBounds) {
  Stop();
  // Standart alone in a second row; Mode before Generators in the first.
  auto place = [](const char* bar, int top, int left) {
    MyIniFile->WriteInteger(bar, "Top", top);
    MyIniFile->WriteInteger(bar, "Left", left);
    MyIniFile->WriteInteger(bar, "Height", 26);
  };
  // With a height of 26, the first row spans 0 to 26 and the top of 26 given to the Standart bar
  // puts it exactly in the row below. The lefts 0, 100 and 200 set the order within the first row.
  place("ModeToolBar", 0, 0);
  place("GeneratorsToolBar", 0, 100);
  place("AcquisitionToolBar", 0, 200);
  place("StandartToolBar", 26, 0);
  Start();
  EXPECT_LT(MainForm->ModeToolBar->geometry().left(), MainForm->GeneratorsToolBar->geometry().left());
  EXPECT_LT(MainForm->GeneratorsToolBar->geometry().left(), MainForm->AcquisitionToolBar->geometry().left());
  // toolBarBreak() is true for a bar that starts a new row, so this checks the row itself and the
  // next comparison its place on screen.
  EXPECT_TRUE(MainForm->toolBarBreak(MainForm->StandartToolBar));
  EXPECT_GT(MainForm->StandartToolBar->geometry().top(), MainForm->ModeToolBar->geometry().top());
  // Written back as they now stand, they give the same rows again.
  Restart();
  EXPECT_TRUE(MainForm->toolBarBreak(MainForm->StandartToolBar));
  EXPECT_FALSE(MainForm->toolBarBreak(MainForm->AcquisitionToolBar));
}

TEST_F(MainWindow, TheAdcCorrectionComesFromTheRegistryWithoutBoardValues) {
  Stop();
  MyIniFile->WriteFloat(MagicAdcSection, ZeroLevelName, 0.005);
  MyIniFile->WriteFloat(MagicAdcSection, AdcCoefName, 1.01);
  Start();
  // Compared exactly and not within a tolerance, so writing and reading must give back the very
  // same double.
  EXPECT_EQ(ZeroLevel(), 0.005);
  EXPECT_EQ(AdcCoef(), 1.01);
}

TEST_F(MainWindow, AStoredValueThatIsNoNumberIsShownAndTheRestStillLoad) {
  Stop();
  MyIniFile->WriteString(MagicAdcSection, ZeroLevelName, "abc");
  // A valid value planted next to the bad one; finding it loaded at the end shows that the failure
  // did not end the loading.
  MyIniFile->WriteInteger(SyncSection, SyncModeName, 1);
  // Drops earlier boxes, so that the count of one below covers this start alone.
  boxes.Clear();
  Start();
  ASSERT_EQ(boxes.Texts().size(), 1u);
  EXPECT_NE(boxes.Texts()[0].find("abc"), std::string::npos) << boxes.Texts()[0];
  EXPECT_EQ(MainForm->SyncMode, 1);
}

TEST_F(MainWindow, TheHintOfAnActionShowsInTheLastStatusPanel) {
  QStatusTipEvent tip(MainForm->FileOpen->statusTip());
  // This is the event Qt sends when the pointer rests on an action. sendEvent() delivers it before
  // returning, so it may live on the stack, which a posted event could not.
  QApplication::sendEvent(MainForm, &tip);
  EXPECT_EQ(MainForm->StatusPanels[3]->text().toStdString(), "Открыть сохранённый файл");
  EXPECT_EQ(MainForm->FileOpen->toolTip().toStdString(), "Открыть");
}

TEST_F(MainWindow, ToolActionsFollowWhatTheyShow) {
  MainForm->ViewToolsAction->trigger();
  EXPECT_TRUE(MainForm->DialogsPageControl->isHidden());
  EXPECT_FALSE(MainForm->ViewToolsAction->isChecked());
  MainForm->ViewStatusBarAction->trigger();
  EXPECT_TRUE(MainForm->statusBar()->isHidden());
  MainForm->WindowChannelB->trigger();
  EXPECT_EQ(MainForm->ActiveView(), &View(1));
  EXPECT_TRUE(MainForm->WindowChannelB->isChecked());
  EXPECT_FALSE(MainForm->WindowChannelA->isChecked());
  MainForm->HelpContentsAction->trigger();
  // One entry of 0: the action asked for help once, with context 0.
  EXPECT_EQ(help.Contexts(), std::vector<int>{0});
}

TEST_F(MainWindow, EachRegisteredDialogButTheFreeFormOneGetsANewSignalItemAndButton) {
  // Two entries, the second being the user formula, which the formula dialog tests trigger by its
  // index 1.
  EXPECT_EQ(MainForm->FileNewMenu->actions().size(), 2);
  EXPECT_EQ(MainForm->GeneratorsToolBar->actions().size(), 2);
  EXPECT_FALSE(MainForm->FileNewMenu->actions()[0]->text().isEmpty());
}

TEST_F(MainWindow, ThePanelsFollowTheCurrentDocumentAndLetGoOfAClosedOne) {
  TDeviceParamsDlg panel;
  TSweepDialog sweep;
  DeviceParamsDlg = &panel;
  SweepDialog = &sweep;
  // The fixture's window outlives this function, and the globals point to local objects. Being
  // declared last, forget is destroyed first and clears the globals before the panels go.
  struct Forget {
    ~Forget() { DeviceParamsDlg = nullptr, SweepDialog = nullptr; }
  } forget;
  TGeneratorData& first = NewDocument();
  // Addresses are compared: a panel must edit the parameters within the document, not equal ones
  // elsewhere.
  EXPECT_EQ(panel.DeviceParams(), &first.GetDeviceParams());
  EXPECT_EQ(sweep.Sweep(), &first.GetActiveParams()->Sweep());
  TGeneratorData& second = NewDocument();
  EXPECT_EQ(panel.DeviceParams(), &second.GetDeviceParams());
  EXPECT_EQ(sweep.Sweep(), &second.GetActiveParams()->Sweep());
  for (int n = 0; n < 2; ++n) {
    // The answer has to be waiting before the close, which runs to its end within the call.
    boxes.Answer(korvex::MbResult::No);
    MainForm->FileCloseExecute();
  }
  EXPECT_EQ(MainForm->CurrentData(), nullptr);
  // With the last document gone the panels must hold null; the old addresses would point into a
  // destroyed document.
  EXPECT_EQ(panel.DeviceParams(), nullptr);
  EXPECT_EQ(sweep.Sweep(), nullptr);
}

TEST_F(MainWindow, StatusBarShowsTheModifiedMarkAndThePointerDifferences) {
  Units::SetDecimalSeparator(',');
  TGeneratorData& document = NewDocument();
  document.SetModified(true);
  // The two pointers are 0.001 and 0.003 s, so T = 2 ms and F = 1 / 0.002 = 500 Hz; V is the first
  // value minus the second, 1.0 - (-0.5) = 1.5. The comma set above appears in that last number.
  document.GetPointer(0) = {1, 0.001, 1.0};
  document.GetPointer(1) = {1, 0.003, -0.5};
  MainForm->UpdateStatusBar();
  EXPECT_EQ(MainForm->StatusPanels[1]->text().toStdString(), "Изменен");
  EXPECT_EQ(MainForm->StatusPanels[2]->text().toStdString(), "T = 2мс; F = 500Гц; V = 1,5Вольт");
  // Equal times give T = 0 and no frequency, as 1 / 0 has no value. Its text is left out while its
  // separators stay, hence "; ;".
  document.GetPointer(1).Time = 0.001;
  MainForm->UpdateStatusBar();
  EXPECT_EQ(MainForm->StatusPanels[2]->text().toStdString(), "T = 0с; ; V = 1,5Вольт");
  // Differences need both pointers, so taking one away empties the panel.
  document.GetPointer(1).Placed = 0;
  MainForm->UpdateStatusBar();
  EXPECT_TRUE(MainForm->StatusPanels[2]->text().isEmpty());
}

TEST_F(MainWindow, ShowingTheWindowAgainMakesNoOtherChannelWindows) {
  NewDocument();
  // Showing the window again sends it another show event. Work done on the first show must not be
  // repeated, or there would be four channel windows or a lost document.
  MainForm->hide();
  MainForm->show();
  EXPECT_EQ(MainForm->MdiArea->subWindowList().size(), 2);
  EXPECT_EQ(Documents(0).Count(), 1);
}

TEST_F(MainWindow, CtrlWEditsTheActiveChartsViewSettingsWhichCloseWrites) {
  ViewParamsDlg = new TViewParamsDlg;
  MainForm->ActivateView(1);
  // Registered before the key press, because the modal dialog runs inside keyClick() and would
  // otherwise wait with nobody to answer it.
  OnNextModal([](QWidget* modal) {
    ASSERT_EQ(modal, ViewParamsDlg);
    ViewParamsDlg->ViewFilterCheckBox->setChecked(true);
    QTest::mouseClick(ViewParamsDlg->OkButton, Qt::LeftButton);
  });
  QTest::keyClick(MainForm, Qt::Key_W, Qt::ControlModifier);
  EXPECT_TRUE(View(1).Chart->ViewParams().EmulateFilter);
  // The other chart must be untouched: the key edits the active view's settings, not shared ones.
  EXPECT_FALSE(View(0).Chart->ViewParams().EmulateFilter);
  ASSERT_TRUE(MainForm->close());
  EXPECT_EQ(Stored(ViewParamsSection(1), "View filter"), "1");
  EXPECT_EQ(Stored(ViewParamsSection(0), "View filter"), "0");
  Stop();
  Start();
  EXPECT_TRUE(View(1).Chart->ViewParams().EmulateFilter);
  delete ViewParamsDlg;
  // The pointer is global, so it is cleared together with the delete; a later user would otherwise
  // find a destroyed dialog.
  ViewParamsDlg = nullptr;
}

}  // namespace
}  // namespace workbench::testing
