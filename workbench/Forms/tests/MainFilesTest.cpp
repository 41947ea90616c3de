/*
 * Drives the main window of the workbench through saving, opening, closing and restarting, and
 * checks files, tabs, message texts and the stored file lists. A test queues its answers first,
 * with ChooseFile, boxes.Answer or OnNextModal, and then triggers an action, because a modal
 * dialog holds the action until it is answered. Results are read back from Documents(channel),
 * View(channel), the bytes on disk and MyIniFile. Stop and Start restart the workbench inside a
 * test, so what closing stored can be seen coming back.
 */
#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "ASCParamsDialog.h"
#include "Application.h"
#include "Converters/ASCIIFile.h"
#include "Converters/FileConverters.h"
#include "RadioGroup.h"
#include "Workbench.h"
#include "korvex/TestSupport.h"

namespace workbench::testing {
namespace {

using korvex::MbResult;

// Adds file helpers to the Workbench fixture. They work on its open main window and message box
// recorder, so they are for use between its start and Stop.
class Files : public Workbench {
 protected:
  // The name is appended as it stands, so a name such as "missing/other.sgm" gives a path in a
  // folder that need not exist.
  std::string Path(const std::string& name) { return korvex::testing::TempDir() + "/" + name; }

  // A file that cannot be opened gives an empty vector rather than an error. Tests therefore check
  // for non-empty bytes before they trust a comparison.
  static std::vector<char> Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  // A document of channel `channel` saved as `name`.
  TGeneratorData& SavedDocument(int channel, const std::string& name) {
    // The view is activated first because NewDocument takes no channel, and FileSaveAs works on
    // the current document.
    MainForm->ActivateView(channel);
    TGeneratorData& document = NewDocument();
    ChooseFile(Path(name));
    MainForm->FileSaveAs->trigger();
    return document;
  }

  // The file names stored for a channel.
  std::vector<std::string> FileList(int channel) {
    std::vector<std::string> names;
    // For channel 1 the section is theChannel1\Files, the same one that closing the main window
    // writes and the next start reads.
    MyIniFile->ReadStrings("theChannel" + std::to_string(channel) + "\\Files", names, 100);
    return names;
  }

  // Counts the modal dialogs that come up while `action` runs, refusing each.
  int ModalsDuring(const std::function<void()>& action) {
    int count = 0;
    QTimer watch;
    watch.setInterval(5);
    // A modal dialog runs its own event loop inside `action`, and the timer fires there. Rejecting
    // the dialog lets `action` go on, so an unexpected dialog raises the count instead of hanging
    // the test.
    QObject::connect(&watch, &QTimer::timeout, [&count] {
      if (auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
        ++count;
        modal->reject();
      }
    });
    // The timer has to run before `action` starts, since a modal dialog would keep control from
    // coming back here.
    watch.start();
    action();
    return count;
  }
};

TEST_F(Files, CtrlSOnANewDocumentAsksForANameThenSavesWithoutAsking) {
  EXPECT_EQ(MainForm->FileSave->shortcut(), QKeySequence(QStringLiteral("Ctrl+S")));
  TGeneratorData& document = NewDocument();
  ChooseFile(Path("first.sgm"));
  QTest::keyClick(MainForm, Qt::Key_S, Qt::ControlModifier);
  ASSERT_TRUE(std::filesystem::exists(Path("first.sgm")));
  EXPECT_FALSE(Documents(0).GetState(0)->IsNew());
  EXPECT_EQ(Documents(0).GetState(0)->Name(), Path("first.sgm"));
  EXPECT_FALSE(document.Modified());
  EXPECT_EQ(View(0).TabControl->tabText(0).toStdString(), "first.sgm");
  EXPECT_EQ(document.UndoList().Count(), 1);

  // With the file gone and the document marked modified, the file found below can only come from
  // the second key press.
  std::filesystem::remove(Path("first.sgm"));
  document.SetModified(true);
  // Qt matches a window shortcut against the active window, so the main window is made active
  // again before the key is sent.
  Activate();
  EXPECT_EQ(ModalsDuring([] { QTest::keyClick(MainForm, Qt::Key_S, Qt::ControlModifier); }), 0);
  EXPECT_TRUE(std::filesystem::exists(Path("first.sgm")));
  EXPECT_FALSE(document.Modified());
}

TEST_F(Files, ASavedDocumentOpensAgainEqualToTheByte) {
  // Opening sets the sweep's base frequency to 1 / the signal's length.
  MainForm->ActivateView(0);
  TGeneratorData& document = NewDocument();
  TSignalParams& params = *document.GetParams();
  // The value that opening will set is put in before the first save. Otherwise a.sgm and b.sgm
  // could differ in this field although nothing was lost.
  params.Sweep().SetBaseFrequency(1.0 / params.GetLength());
  document.Generate();
  ChooseFile(Path("a.sgm"));
  MainForm->FileSaveAs->trigger();
  // The name is queued a second time because the open dialog needs an answer of its own.
  ChooseFile(Path("a.sgm"));
  MainForm->FileOpen->trigger();
  ASSERT_EQ(Documents(0).Count(), 2);
  EXPECT_EQ(View(0).GetActiveIndex(), 1);
  EXPECT_FALSE(Documents(0).GetState(1)->IsNew());
  EXPECT_EQ(Documents(0).GetData(1)->GetCount(), Documents(0).GetData(0)->GetCount());
  EXPECT_FALSE(MainForm->CurrentData()->Modified());
  EXPECT_EQ(MainForm->CurrentData()->UndoList().Count(), 1);
  // The reopened document is the current one, so b.sgm is written from loaded data and the
  // comparison covers save, load and save again.
  ChooseFile(Path("b.sgm"));
  MainForm->FileSaveAs->trigger();
  EXPECT_EQ(Bytes(Path("a.sgm")), Bytes(Path("b.sgm")));
  // Two unreadable files would both give empty vectors and compare equal, so the equality above
  // needs this check.
  EXPECT_FALSE(Bytes(Path("a.sgm")).empty());
}

// A path of `length` bytes below the temporary folder, in folders of 200 bytes.
std::string LongPath(size_t length) {
  // Each pass adds 201 bytes until at most 211 are left for the slash and the file name. With a
  // start of 30 bytes and a length of 276, one folder gives 231, the slash 232, then 40 letters
  // and ".sgm" make 276. The subtraction is unsigned, so `length` must exceed the start by at
  // least 5.
  std::string path = korvex::testing::TempDir() + "/long";
  while (length - path.size() > 211) path.append(1, '/').append(200, 'd');
  // The folders must exist before the save, as saving into a missing folder fails.
  std::filesystem::create_directories(path);
  // The size is read after the slash has been appended, an order C++17 guarantees for chained
  // calls, so the slash is already counted.
  return path.append(1, '/').append(length - path.size() - 4, 'f').append(".sgm");
}

TEST_F(Files, ALongPathIsKeptWholeBySaveAndTheFileList) {
  // The longest path, and a name as long as a folder entry can be.
  const std::string paths[] = {LongPath(276), LongPath(4095),
                               korvex::testing::TempDir() + "/" + std::string(251, 'f') + ".sgm"};
  // The third name has 251 letters and a four byte suffix, 255 bytes together, while the first two
  // paths are long through their folders.
  for (const std::string& path : paths) {
    SCOPED_TRACE(path.size());
    // The document first gets a short name, distinct for each path length, so that Save As has to
    // replace a name already held.
    SavedDocument(0, "short" + std::to_string(path.size()) + ".sgm");
    ChooseFile(path);
    MainForm->FileSaveAs->trigger();
    const std::vector<char> saved = Bytes(path);
    ASSERT_FALSE(saved.empty()) << ::testing::PrintToString(boxes.Texts());
    ChooseFile(path);
    MainForm->FileOpen->trigger();
    // The saved document is at index 0 and the reopened one at 1. The clean-up at the end of each
    // pass keeps this true for the next path.
    const int32_t opened = Documents(0).Count() - 1;
    ASSERT_EQ(View(0).GetActiveIndex(), opened);
    EXPECT_EQ(Documents(0).GetState(opened)->Name(), path);
    EXPECT_EQ(View(0).TabControl->tabText(opened).toStdString(), path.substr(path.rfind('/') + 1));

    // Removing the file shows that Ctrl+S writes to the whole stored path; a shortened path would
    // leave nothing here to read.
    std::filesystem::remove(path);
    MainForm->CurrentData()->SetModified(true);
    Activate();
    EXPECT_EQ(ModalsDuring([] { QTest::keyClick(MainForm, Qt::Key_S, Qt::ControlModifier); }), 0);
    // The same document again, not a text file under another name.
    EXPECT_EQ(Bytes(path).size(), saved.size());
    EXPECT_FALSE(MainForm->CurrentData()->Modified());

    ASSERT_TRUE(MainForm->close());
    EXPECT_EQ(FileList(0).back(), path);
    // The restart reads the names back from the stored list, so the long path has to survive
    // writing as well as reading.
    Stop();
    Start();
    ASSERT_EQ(Documents(0).Count(), opened + 1);
    EXPECT_EQ(Documents(0).GetState(opened)->Name(), path);
    // The count is taken once and index 0 is deleted each time, as the remaining documents move
    // down. The next path then starts with an empty channel.
    for (int32_t n = Documents(0).Count(); n > 0; --n) Documents(0).Delete(0);
  }
}

TEST_F(Files, AFileOfAnUnknownKindShowsTheWrongFileTextAndAddsNothing) {
  // The unnamed stream is destroyed at the end of the statement, which flushes and closes the file
  // before the dialog opens it.
  std::ofstream(Path("notes.xyz")) << "text";
  ChooseFile(Path("notes.xyz"));
  MainForm->FileOpen->trigger();
  EXPECT_EQ(boxes.Texts(), std::vector<std::string>{Units::UnknownFileText});
  EXPECT_EQ(Documents(0).Count(), 0);
}

TEST_F(Files, ATextFileWithoutAnExtensionOpensByItsTypedNameAndOnlySavingAddsTheSuffix) {
  EXPECT_TRUE(MainForm->OpenDialog()->defaultSuffix().isEmpty());
  EXPECT_EQ(MainForm->SaveDialog()->defaultSuffix().toStdString(), "sgm");
  std::ofstream(Path("noext")) << "0;0\r\n0.0005;1\r\n0.001;0\r\n";
  // Should the dialog answer the name with a box of its own, the box and the dialog go.
  std::string refused;
  QTimer watch;
  watch.setInterval(5);
  // A box raised while the file dialog accepts the name would block that call, so this timer notes
  // its text and dismisses it from the box's own event loop.
  QObject::connect(&watch, &QTimer::timeout, [&refused] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      refused = box->text().toStdString();
      box->reject();
    }
  });
  watch.start();
  OnNextModal([path = Path("noext")](QWidget* modal) {
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    ASSERT_NE(dialog, nullptr);
    if (QWidget* focused = dialog->focusWidget()) focused->clearFocus();
    dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(QString::fromStdString(path));
    // accept() is protected in QFileDialog but public in QDialog. The call is virtual, so the file
    // dialog's own handling still runs.
    static_cast<QDialog*>(dialog)->accept();
    // A refused name leaves the dialog open; rejecting it lets the open action return, and the
    // checks below then fail instead of hanging.
    if (dialog->isVisible()) dialog->reject();
  });
  MainForm->FileOpen->trigger();
  EXPECT_EQ(refused, "");
  ASSERT_EQ(Documents(0).Count(), 1);
  EXPECT_EQ(Documents(0).GetState(0)->Name(), Path("noext"));
  EXPECT_TRUE(boxes.Texts().empty());
}

// A name typed without a suffix takes the first suffix of the file type chosen in the
// save dialog, as a document or a text file.
TEST_F(Files, ASavedNameTypedWithoutASuffixTakesTheChosenFileTypesSuffix) {
  NewDocument();
  const struct {
    Qt::Key key;  // moves the file type list from the type shown
    const char* typed;
    const char* saved;
  } cases[] = {{Qt::Key_Down, "typed1", "typed1.asc"}, {Qt::Key_Up, "typed2", "typed2.sgm"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.saved);
    // The callback holds `c` by reference, so it has to run before this pass of the loop ends,
    // which the trigger below brings about.
    OnNextModal([this, &c](QWidget* modal) {
      auto* dialog = qobject_cast<QFileDialog*>(modal);
      ASSERT_NE(dialog, nullptr);
      auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
      types->setFocus();
      // A key press counts as a choice by the user, for which QComboBox emits activated;
      // setCurrentIndex would not emit that signal.
      QTest::keyClick(types, c.key);
      types->clearFocus();
      dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(QString::fromStdString(Path(c.typed)));
      static_cast<QDialog*>(dialog)->accept();
    });
    MainForm->FileSaveAs->trigger();
    EXPECT_EQ(Documents(0).GetState(0)->Name(), Path(c.saved));
    EXPECT_FALSE(Bytes(Path(c.saved)).empty());
  }
  // Each opens again as the kind its suffix names.
  for (const auto& c : cases) {
    ChooseFile(Path(c.saved));
    MainForm->FileOpen->trigger();
  }
  // One document was saved under both names, and opening the two files adds two more: 1 + 2 = 3.
  EXPECT_EQ(Documents(0).Count(), 3);
  EXPECT_TRUE(boxes.Texts().empty());
}

TEST_F(Files, ADamagedDocumentFileShowsItsNameInTheFormatMessage) {
  std::ofstream(Path("broken.sgm")) << "not a document";
  ChooseFile(Path("broken.sgm"));
  MainForm->FileOpen->trigger();
  EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"Файл broken.sgm имеет неверный формат"});
  EXPECT_EQ(Documents(0).Count(), 0);
}

TEST_F(Files, SavingUnderAnUnknownExtensionWritesNoFile) {
  NewDocument();
  ChooseFile(Path("signal.xyz"));
  MainForm->FileSaveAs->trigger();
  EXPECT_FALSE(std::filesystem::exists(Path("signal.xyz")));
  EXPECT_EQ(boxes.Texts(), std::vector<std::string>{Units::UnknownFileText});
}

TEST_F(Files, ASaveAsThatFailsKeepsTheNameOfTheFileTheDocumentCameFrom) {
  TGeneratorData& document = SavedDocument(0, "kept.sgm");
  document.SetModified(true);
  // Two kinds of failure are tried: an extension that is not known, and a known one in a folder
  // that does not exist. The boxes are cleared in each pass so that the count of one message
  // belongs to that name.
  for (const std::string& name : {std::string("signal.xyz"), std::string("missing/other.sgm")}) {
    boxes.Clear();
    ChooseFile(Path(name));
    MainForm->FileSaveAs->trigger();
    EXPECT_EQ(boxes.Texts().size(), 1u) << name;
    EXPECT_FALSE(std::filesystem::exists(Path(name))) << name;
    EXPECT_EQ(Documents(0).GetState(0)->Name(), Path("kept.sgm")) << name;
    EXPECT_EQ(View(0).TabControl->tabText(0).toStdString(), "kept.sgm") << name;
    EXPECT_TRUE(document.Modified()) << name;
  }
}

TEST_F(Files, CancelInTheCloseQuestionKeepsTheWorkbenchOpenWithThatChannelActive) {
  MainForm->ActivateView(1);
  NewDocument();
  NewDocument();
  MainForm->ActivateView(0);
  // Channel B's first document: No; its second: Cancel.
  boxes.Answer(MbResult::No);
  boxes.Answer(MbResult::Cancel);
  EXPECT_FALSE(MainForm->close());
  EXPECT_FALSE(MainForm->isHidden());
  // Channel 0 was active before closing, so this shows that the window moved to the document whose
  // question was cancelled.
  EXPECT_EQ(MainForm->ActiveView(), &View(1));
  EXPECT_EQ(View(1).GetActiveIndex(), 1);
  ASSERT_EQ(boxes.Requests().size(), 2u);
  EXPECT_EQ(boxes.Texts()[1], "\"Data 1\" не сохранен. Сохранить?");
  EXPECT_EQ(boxes.Requests()[1].caption, "Внимание");
  EXPECT_EQ(boxes.Requests()[1].buttons, korvex::MbButtons::YesNoCancel);
  EXPECT_EQ(boxes.Requests()[1].icon, korvex::MbIcon::Warning);
  EXPECT_EQ(Stored("theChannel1\\Files", "Count"), "<none>") << "nothing was written";
}

TEST_F(Files, YesWithTheSaveDialogCancelledKeepsTheDocumentAndTheWorkbench) {
  TGeneratorData& document = NewDocument();
  boxes.Answer(MbResult::Yes);
  ChooseFile("");
  // Yes without a completed save counts as a refusal to close, so the unsaved data stays open.
  EXPECT_FALSE(MainForm->close());
  EXPECT_TRUE(document.Modified());
  EXPECT_EQ(Documents(0).Count(), 1);
}

TEST_F(Files, YesWithTheTextFileOptionsCancelledKeepsTheDocumentAndTheWorkbench) {
  // The dialog is a global pointer, so the test that creates it also deletes it and sets it back
  // to null for the tests that follow.
  ASCParamsDialog = new TASCParamsDialog;
  TGeneratorData& document = NewDocument();
  boxes.Answer(MbResult::Yes);
  ChooseFile(Path("signal.txt"));
  bool asked = false;
  QTimer options;
  options.setInterval(5);
  QObject::connect(&options, &QTimer::timeout, [&asked] {
    // Comparing with the options dialog leaves the question and the file dialog, which come up
    // earlier, to their own queued answers.
    if (QApplication::activeModalWidget() == ASCParamsDialog) {
      asked = true;
      ASCParamsDialog->reject();
    }
  });
  options.start();
  EXPECT_FALSE(MainForm->close());
  EXPECT_TRUE(asked);
  EXPECT_FALSE(std::filesystem::exists(Path("signal.txt")));
  EXPECT_TRUE(document.Modified());
  delete ASCParamsDialog;
  ASCParamsDialog = nullptr;
}

TEST_F(Files, EveryTextFileOptionWritesAFileThatOpensAgain) {
  ASCParamsDialog = new TASCParamsDialog;
  MainForm->ActivateView(0);
  TGeneratorData& first = NewDocument();
  const uint32_t divider = first.GetDivider();
  const uint32_t count = first.GetCount();
  // Each choice saves the document opened last.
  for (int line = 0; line < 4; ++line)
    for (int column = 0; column < 2; ++column) {
      SCOPED_TRACE(::testing::Message() << "line " << line << ", column " << column);
      const std::string name = Path("options" + std::to_string(line) + std::to_string(column) + ".txt");
      // The timer lives on the heap and removes itself once it has met the options dialog.
      // deleteLater is needed because the lambda runs from the timer's own signal. The loop values
      // are captured by copy.
      auto* options = new QTimer;
      options->setInterval(5);
      QObject::connect(options, &QTimer::timeout, [options, line, column] {
        if (QApplication::activeModalWidget() != ASCParamsDialog) return;
        options->stop();
        options->deleteLater();
        ASCParamsDialog->LineSeparatorRadioGroup->Button(line)->click();
        ASCParamsDialog->ColumnSeparatorRadioGroup->Button(column)->click();
        ASCParamsDialog->AcceptButton->click();
      });
      options->start();
      ChooseFile(name);
      MainForm->FileSaveAs->trigger();
      const std::vector<char> bytes = Bytes(name);
      const std::string text(bytes.begin(), bytes.end());
      // The first sample is written as 0, a one character column separator and 0, which fills the
      // three characters compared. The line separator follows at offset 3 and is measured with
      // strlen, so its length may vary.
      EXPECT_EQ(text.substr(0, 3), std::string("0") + ASCIIColumnSeparators[column] + "0");
      EXPECT_EQ(text.substr(3, std::strlen(ASCIILineSeparators[line])), ASCIILineSeparators[line]);

      const int32_t before = Documents(0).Count();
      ChooseFile(name);
      MainForm->FileOpen->trigger();
      EXPECT_EQ(boxes.Texts(), std::vector<std::string>{});
      // Each of the 4 * 2 = 8 choices adds one document, so the channel grows from 1 to 9. Equal
      // divider and count show that the separators were recognised without asking.
      ASSERT_EQ(Documents(0).Count(), before + 1);
      TGeneratorData& opened = *MainForm->CurrentData();
      EXPECT_EQ(opened.GetDivider(), divider);
      EXPECT_EQ(opened.GetCount(), count);
      EXPECT_FALSE(opened.Modified());
    }
  delete ASCParamsDialog;
  ASCParamsDialog = nullptr;
}

TEST_F(Files, ATextFileOfNoSamplesIsRefusedWithAMessageAndNothingWritten) {
  TGeneratorData& document = NewDocument();
  document.GetData().SetCount(0);
  ChooseFile(Path("empty.txt"));
  MainForm->FileSaveAs->trigger();
  EXPECT_EQ(boxes.Texts(), std::vector<std::string>{NoSamplesToSaveText});
  EXPECT_FALSE(std::filesystem::exists(Path("empty.txt")));
  EXPECT_TRUE(document.Modified());
}

TEST_F(Files, ClosingStoresTheNamesOfTheSavedDocumentsOnly) {
  SavedDocument(0, "one.sgm");
  // The unsaved document lies between two saved ones, so the stored list must leave it out without
  // disturbing the order of the others.
  NewDocument();
  SavedDocument(0, "two.sgm");
  SavedDocument(1, "three.sgm");
  boxes.Answer(MbResult::No);  // the new document
  ASSERT_TRUE(MainForm->close());
  EXPECT_EQ(FileList(0), (std::vector<std::string>{Path("one.sgm"), Path("two.sgm")}));
  EXPECT_EQ(FileList(1), std::vector<std::string>{Path("three.sgm")});
  // The next start opens them again, in order, none of them modified.
  Stop();
  Start();
  ASSERT_EQ(Documents(0).Count(), 2);
  EXPECT_EQ(Documents(0).GetState(1)->Name(), Path("two.sgm"));
  EXPECT_FALSE(Documents(0).GetState(1)->IsNew());
  EXPECT_FALSE(Documents(0).GetData(0)->Modified());
  EXPECT_EQ(Documents(0).GetData(1)->UndoList().Count(), 1);
  EXPECT_EQ(Documents(1).Count(), 1);
  EXPECT_EQ(Documents(1).GetData(0)->GetChannelIndex(), 1);
}

TEST_F(Files, AListedFileThatCannotBeReadIsSkippedAndTheOthersOpen) {
  SavedDocument(0, "good.sgm");
  ASSERT_TRUE(MainForm->close());
  Stop();
  std::ofstream(Path("bad.sgm")) << "garbage";
  std::ofstream(Path("odd.xyz")) << "garbage";
  // The list is replaced after Stop and before Start, so that closing cannot overwrite it and the
  // next start reads it.
  MyIniFile->WriteStrings("theChannel0\\Files",
                          {Path("bad.sgm"), Path("missing.sgm"), Path("odd.xyz"), Path("good.sgm")},
                          100);
  boxes.Clear();
  Start();
  ASSERT_EQ(Documents(0).Count(), 1);
  EXPECT_EQ(Documents(0).GetState(0)->Name(), Path("good.sgm"));
  // Four names give two messages: the missing file is passed over silently, while the damaged one
  // and the unknown kind are reported in list order.
  EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{"Файл bad.sgm имеет неверный формат",
                                                     Units::UnknownFileText}));
}

TEST_F(Files, ClosingAPlayedDocumentStopsItsChannelFirst) {
  TGeneratorData& document = NewDocument();
  // A new document counts as modified, so without this closing would raise the save question.
  document.SetModified(false);
  boxes.Answer(MbResult::Cancel);  // not calibrated: run it as it is
  MainForm->RunAAction->trigger();
  boxes.Clear();
  TGeneratorChannel* channel = GeneratorDevice->GetChannel(0);
  ASSERT_TRUE(MainForm->RunAAction->isChecked());
  ASSERT_TRUE(document.GetDeviceParams().Running());
  ASSERT_TRUE(channel->GetRunning());
  MainForm->FileCloseAction->trigger();
  EXPECT_FALSE(MainForm->RunAAction->isChecked());
  EXPECT_FALSE(channel->GetRunning());
  // The settings belong to the document being closed, so the channel must drop its pointer to them
  // or it would be left pointing at freed memory.
  EXPECT_EQ(channel->GetAppliedParams(), nullptr) << "the freed settings are forgotten";
  EXPECT_EQ(Documents(0).Count(), 0);
  EXPECT_TRUE(boxes.Texts().empty());
}

TEST_F(Files, CloseAllAsksOnceAndClosesEveryDocumentWithoutSaving) {
  NewDocument();
  MainForm->ActivateView(1);
  NewDocument();
  boxes.Answer(MbResult::Cancel);  // not calibrated: run it as it is
  MainForm->RunBAction->trigger();
  boxes.Clear();
  // No leaves both channels as they were. The same action is then repeated with Yes.
  boxes.Answer(MbResult::No);
  MainForm->FileCloseAllAction->trigger();
  EXPECT_EQ(Documents(1).Count(), 1);
  boxes.Answer(MbResult::Yes);
  MainForm->FileCloseAllAction->trigger();
  EXPECT_EQ(Documents(0).Count(), 0);
  EXPECT_EQ(Documents(1).Count(), 0);
  EXPECT_FALSE(MainForm->RunBAction->isChecked());
  EXPECT_FALSE(GeneratorDevice->GetChannel(1)->GetRunning());
  EXPECT_FALSE(MainForm->ClosingAll);
  // Two triggers give two questions although two documents are open, so the question is asked once
  // for the whole action and not per document.
  EXPECT_EQ(boxes.Texts(), (std::vector<std::string>(2, "Закрыть все файлы без сохранения?")));
}

TEST_F(Files, CloseAsksAboutAModifiedDocumentAndCancelKeepsIt) {
  NewDocument();
  boxes.Answer(MbResult::Cancel);
  MainForm->FileCloseAction->trigger();
  EXPECT_EQ(Documents(0).Count(), 1);
  boxes.Answer(MbResult::No);
  MainForm->FileCloseAction->trigger();
  EXPECT_EQ(Documents(0).Count(), 0);
  EXPECT_EQ(boxes.Texts().size(), 2u);
}

}  // namespace
}  // namespace workbench::testing
