// The main window's undo history, clipboard and duplication, driven by its shortcuts.
#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QMimeData>
#include <QPointer>
#include <QTest>

#include "BufInsDlg.h"
#include "DrawChart.h"
#include "Preferences.h"
#include "RadioGroup.h"
#include "Standard/StandParams.h"
#include "Units/ByteOrder.h"
#include "Units/Exceptions.h"
#include "Units/Streams.h"
#include "Workbench.h"

namespace workbench::testing {
namespace {

// Fixture for edit commands sent as shortcuts to the main window. It brings the system clipboard
// to a known state before a test and offers helpers for selecting samples and for reading and
// writing document blocks.
class MainEdit : public Workbench {
 protected:
  void SetUp() override {
    Workbench::SetUp();
    // The clipboard outlives a test, so a document left there by an earlier one would leave Paste
    // enabled.
    QApplication::clipboard()->setText(QStringLiteral("text"));
  }

  void TearDown() override {
    // The insert dialog is a child of the main form, so it is deleted before the base class tears
    // down. Tests that never made it pass a null pointer, which delete accepts.
    delete BufInsDlg;
    BufInsDlg = nullptr;
    Workbench::TearDown();
  }

  // The shortcut as typed into the main window (made active again after a dialog).
  void Press(const char* keys) {
    Activate();
    // A closed dialog may stay the widgets' active window on the offscreen platform.
    if (QApplication::activeWindow() != MainForm) QApplication::setActiveWindow(MainForm);
    // A failed ASSERT leaves this helper but not the calling test, which goes on without the key
    // press.
    ASSERT_EQ(QApplication::activeWindow(), MainForm);
    const QKeySequence sequence(QString::fromLatin1(keys));
    QTest::keySequence(MainForm, sequence);
  }

  // Selects the first quarter of the document's samples.
  static void SelectQuarter(TGeneratorData& document) {
    // A selection is a pair of times, 0 for the start and 1 for the end, so the sample index is
    // converted to a time first.
    document.SetSelection(0, 0.0);
    document.SetSelection(1, document.IndexToTime(document.GetCount() / 4));
  }

  static bool ClipboardHasDocument() {
    const QMimeData* data = QApplication::clipboard()->mimeData();
    // The clipboard may have no data object at all, hence the test for null first.
    return data && data->hasFormat(QString::fromUtf8(ClipboardFormatName));
  }

  // The bytes as the document block of the clipboard's new content.
  static void PutOnClipboard(const std::vector<uint8_t>& bytes, QMimeData* data = new QMimeData) {
    // The clipboard takes ownership of the data object, and deletes it when its content is
    // replaced. The default argument makes a new object for each call.
    data->setData(QString::fromUtf8(ClipboardFormatName),
                  QByteArray(reinterpret_cast<const char*>(bytes.data()),
                             static_cast<qsizetype>(bytes.size())));
    QApplication::clipboard()->setMimeData(data);
  }

  static std::vector<double> Samples(const TGeneratorData& document) {
    const Units::TData& data = document.GetData();
    // Copies the samples out, so the result can still be compared after the document has changed.
    return {data.Doubles(), data.Doubles() + data.Count()};
  }
};

TEST_F(MainEdit, UndoAndRedoStepThroughTheSnapshotsAndANewEditDropsTheRedoStep) {
  TGeneratorData& document = NewDocument();
  EXPECT_FALSE(MainForm->EditUndoAction->isEnabled());
  EXPECT_FALSE(MainForm->EditRedoAction->isEnabled());
  const double length = document.GetParams()->GetLength();
  const std::vector<double> before = Samples(document);

  SelectQuarter(document);
  Press("Ctrl+X");
  ASSERT_TRUE(MainForm->EditUndoAction->isEnabled());
  EXPECT_FALSE(MainForm->EditRedoAction->isEnabled());
  // Kept so that Redo can be checked against exactly what the cut produced.
  const std::vector<double> cut = Samples(document);
  ASSERT_LT(cut.size(), before.size());

  Press("Alt+Backspace");
  EXPECT_EQ(document.GetParams()->GetLength(), length);
  EXPECT_EQ(Samples(document), before);
  EXPECT_TRUE(document.Modified());
  // The new document is the first snapshot, so after one undo there is nothing further back.
  EXPECT_FALSE(MainForm->EditUndoAction->isEnabled());
  ASSERT_TRUE(MainForm->EditRedoAction->isEnabled());

  MainForm->EditRedoAction->trigger();
  EXPECT_EQ(Samples(document), cut);
  EXPECT_FALSE(MainForm->EditRedoAction->isEnabled());
  EXPECT_TRUE(MainForm->EditUndoAction->isEnabled());

  // Undoes again so that a redo step is waiting when the new edit arrives.
  Press("Alt+Backspace");
  const double frequency = document.GetParams()->Frequency();
  document.GetParams()->SetFrequency(frequency * 2);
  // The frequency was set directly on the parameters and not by a window command, so the window is
  // told by hand to take a snapshot and refresh its actions.
  MainForm->DataChanged();
  MainForm->UpdateCommands();
  EXPECT_FALSE(MainForm->EditRedoAction->isEnabled());
  // The first snapshot and the new edit; the undone cut is gone.
  EXPECT_EQ(document.UndoList().Count(), 2);
  Press("Alt+Backspace");
  EXPECT_EQ(document.GetParams()->Frequency(), frequency);
  EXPECT_EQ(Samples(document), before);
}

TEST_F(MainEdit, CopyNeedsASelectionAndPutsTheSelectedSpanOnTheClipboard) {
  TGeneratorData& document = NewDocument();
  EXPECT_FALSE(MainForm->EditCopy->isEnabled());
  EXPECT_FALSE(MainForm->EditCut->isEnabled());
  Press("Ctrl+C");
  // With nothing selected the shortcut must leave the text on the clipboard.
  EXPECT_FALSE(ClipboardHasDocument());

  SelectQuarter(document);
  ASSERT_TRUE(MainForm->EditCopy->isEnabled());
  EXPECT_FALSE(MainForm->EditPaste->isEnabled());
  const uint32_t count = document.GetCount();
  Press("Ctrl+C");
  ASSERT_TRUE(ClipboardHasDocument());
  EXPECT_TRUE(MainForm->EditPaste->isEnabled());
  // Copying must not shorten the document.
  EXPECT_EQ(document.GetCount(), count);
  const QByteArray block =
      QApplication::clipboard()->mimeData()->data(QString::fromUtf8(ClipboardFormatName));
  std::unique_ptr<TGeneratorData> part =
      DocumentFromBytes(std::vector<uint8_t>(block.begin(), block.end()));
  ASSERT_NE(part->GetParams(), nullptr);
  // The selection starts at time 0, so its end is also its length.
  EXPECT_NEAR(part->GetParams()->GetLength(), document.GetSelection(1), 1e-12);

  // A text on the clipboard turns the paste off again.
  QApplication::clipboard()->setText(QStringLiteral("text"));
  EXPECT_FALSE(MainForm->EditPaste->isEnabled());
}

TEST_F(MainEdit, CutDeletesTheSelectionAndCopiesItOnlyWithCutToBuffer) {
  for (bool toBuffer : {false, true}) {
    // Put back in each pass, so that a document found later can only come from this cut.
    QApplication::clipboard()->setText(QStringLiteral("text"));
    AppPreferences->SetCutToBuffer(toBuffer);
    TGeneratorData& document = NewDocument();
    const double length = document.GetParams()->GetLength();
    SelectQuarter(document);
    Press("Ctrl+X");
    EXPECT_EQ(ClipboardHasDocument(), toBuffer) << toBuffer;
    // A quarter was selected, so three quarters remain; the tolerance scales with the length.
    EXPECT_NEAR(document.GetParams()->GetLength(), length * 0.75, length * 1e-9) << toBuffer;
    EXPECT_FALSE(document.HasSelection());
    EXPECT_EQ(document.GetSelection(1), 0.0);
    EXPECT_TRUE(MainForm->EditUndoAction->isEnabled());
  }
}

TEST_F(MainEdit, PasteInsertsAtOnceOrAfterTheInsertDialogAndCancelInsertsNothing) {
  // Stored in the global pointer; the fixture's TearDown deletes it.
  BufInsDlg = new TBufInsDlg(MainForm);
  TGeneratorData& document = NewDocument();
  const double length = document.GetParams()->GetLength();
  SelectQuarter(document);
  Press("Ctrl+C");
  MainForm->EditDeselectAction->trigger();

  // Dialog off: inserted at the end at once.
  AppPreferences->SetShowInsertDialog(false);
  AppPreferences->SetInsertType(itAtEnd);
  Press("Ctrl+V");
  EXPECT_NEAR(document.GetParams()->GetLength(), length * 1.25, length * 1e-9);
  // The starting snapshot and the paste: copying and deselecting add no undo step.
  EXPECT_EQ(document.UndoList().Count(), 2);

  // Dialog on: Cancel changes nothing, OK inserts.
  AppPreferences->SetShowInsertDialog(true);
  bool asked = false;
  OnNextModal([&asked](QWidget* modal) {
    asked = qobject_cast<QDialog*>(modal) == BufInsDlg;
    // Ends the modal loop, without which the key press would not return.
    BufInsDlg->reject();
  });
  Press("Ctrl+V");
  EXPECT_TRUE(asked);
  EXPECT_NEAR(document.GetParams()->GetLength(), length * 1.25, length * 1e-9);
  // A cancelled paste must not leave an undo step that changes nothing.
  EXPECT_EQ(document.UndoList().Count(), 2);
  EXPECT_TRUE(AppPreferences->ShowInsertDialog());
  EXPECT_EQ(AppPreferences->InsertType(), itAtEnd);

  // OK keeps the chosen place and the ask-again box for the pastes that follow.
  OnNextModal([](QWidget*) {
    BufInsDlg->InsTypeRadioGroup->SetItemIndex(itBeforeActive);
    BufInsDlg->ShowAgainCheckBox->setChecked(false);
    BufInsDlg->accept();
  });
  Press("Ctrl+V");
  // The clipboard still holds a quarter of the original length, so the second paste brings 1.25 to
  // 1.5.
  EXPECT_NEAR(document.GetParams()->GetLength(), length * 1.5, length * 1e-9);
  EXPECT_EQ(document.UndoList().Count(), 3);
  // The two settings are stored on OK only; after the Cancel above they were unchanged.
  EXPECT_EQ(AppPreferences->InsertType(), itBeforeActive);
  EXPECT_FALSE(AppPreferences->ShowInsertDialog());
  EXPECT_TRUE(boxes.Texts().empty());
}

TEST_F(MainEdit, AClipboardBlockThatIsNoWholeDocumentGivesTheMessageAndChangesNothing) {
  AppPreferences->SetShowInsertDialog(false);
  TGeneratorData& document = NewDocument();
  SelectQuarter(document);
  std::vector<uint8_t> whole = DocumentBytes(*document.CopySelection());
  MainForm->EditDeselectAction->trigger();
  // Short by five bytes at the end, while the next block has one byte too many: a block must be
  // used up exactly to count as a document.
  std::vector<uint8_t> truncated(whole.begin(), whole.end() - 5);
  std::vector<uint8_t> longer = whole;
  longer.push_back(0);
  TViewableData plain;
  Units::TMemoryStream stream;
  // A complete stream, but of a different class, so it fails on its type and not on damaged bytes.
  plain.Serialize(stream, true);
  const std::vector<uint8_t> otherClass = stream.Bytes();
  std::vector<uint8_t> garbage(300);
  // A fixed pattern (11, 48, 85 and so on, modulo 256) that fails the same way in every run.
  for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<uint8_t>(i * 37 + 11);
  const std::vector<uint8_t> empty;
  // Its first four bytes become FF FF FF 7F, which read with the low byte first is 2147483647. The
  // reader has to reject such a count rather than trust it and reserve memory.
  std::vector<uint8_t> hugeCount = whole;
  // The comment count first: far beyond the bytes that follow.
  for (size_t i = 0; i < 4; ++i) hugeCount[i] = i < 3 ? 0xFF : 0x7F;

  const double length = document.GetParams()->GetLength();
  const std::vector<double> samples = Samples(document);
  struct Case {
    const char* name;
    // Refers to the vectors above without copying, so they must outlive the loop.
    const std::vector<uint8_t>& bytes;
  };
  for (const Case& c : {Case{"garbage", garbage}, Case{"truncated", truncated},
                        Case{"longer", longer}, Case{"other class", otherClass},
                        Case{"huge count", hugeCount}, Case{"empty", empty}}) {
    boxes.Clear();
    PutOnClipboard(c.bytes);
    Press("Ctrl+V");
    // An ASSERT, because the next line reads element 0.
    ASSERT_EQ(boxes.Texts().size(), 1u) << c.name;
    EXPECT_EQ(boxes.Texts()[0], Units::UnknownFileText) << c.name;
    EXPECT_EQ(document.GetParams()->GetLength(), length) << c.name;
    EXPECT_EQ(Samples(document), samples) << c.name;
    // Still just the starting snapshot: a refused paste may not enter the history.
    EXPECT_EQ(document.UndoList().Count(), 1) << c.name;
  }
  // The whole stream still pastes.
  boxes.Clear();
  // The counter-check: the unchanged block pastes, so the refusals above were due to the damage.
  PutOnClipboard(whole);
  Press("Ctrl+V");
  EXPECT_TRUE(boxes.Texts().empty());
  EXPECT_NEAR(document.GetParams()->GetLength(), length * 1.25, length * 1e-9);
}

// What another program offers on the clipboard: every question about it, which would
// wait for that program, is counted.
class TOwnedElsewhere : public QMimeData {
 public:
  // Mutable because the queries that count it are const.
  mutable int Asks = 0;
  QStringList formats() const override {
    ++Asks;
    return QMimeData::formats();
  }
  bool hasFormat(const QString& format) const override {
    ++Asks;
    // Goes to the base class formats directly; through the override above, one question would be
    // counted twice.
    return QMimeData::formats().contains(format);
  }

 protected:
  QVariant retrieveData(const QString& format, QMetaType type) const override {
    // Reached whenever the actual bytes are fetched through the data object.
    ++Asks;
    return QMimeData::retrieveData(format, type);
  }
};

TEST_F(MainEdit, CommandsNeverAskTheClipboardOwnerWhichIsAskedOncePerChangeAndOncePerPaste) {
  AppPreferences->SetShowInsertDialog(false);
  AppPreferences->SetInsertType(itAtEnd);
  TGeneratorData& document = NewDocument();
  SelectQuarter(document);
  // Taken before the clipboard is touched, so preparing the block costs none of the counted
  // questions.
  const std::vector<uint8_t> part = DocumentBytes(*document.CopySelection());
  const double length = document.GetParams()->GetLength();
  // Ordinary commands: selections, a mode, a new document, activations.
  auto commands = [this] {
    // A mix of selection, mode, new document and view changes, each a reason to refresh the state
    // of the commands.
    Press("Ctrl+A");
    Press("Ctrl+D");
    Press("Ctrl+2");
    Press("Ctrl+1");
    NewDocument();
    MainForm->ActivateView(1);
    MainForm->ActivateView(0);
    Press("Ctrl+A");
  };
  struct Case {
    const char* offered;
    bool document;
  } cases[] = {{"text", false}, {"document", true}, {"text again", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offered);
    // The clipboard owns the object and deletes it when the next one is set; the QPointer then
    // turns null instead of dangling.
    QPointer<TOwnedElsewhere> offer = new TOwnedElsewhere;
    if (c.document) {
      PutOnClipboard(part, offer);
    } else {
      offer->setText(QStringLiteral("text"));
      QApplication::clipboard()->setMimeData(offer);
    }
    // One look at the new content is allowed, and its answer has to be remembered for the Paste
    // state.
    EXPECT_LE(offer->Asks, 1);
    EXPECT_EQ(MainForm->EditPaste->isEnabled(), c.document);
    // Reset so that the count covers the commands alone, which should get by with the remembered
    // answer.
    offer->Asks = 0;
    commands();
    EXPECT_EQ(offer->Asks, 0);
    EXPECT_EQ(MainForm->EditPaste->isEnabled(), c.document);
  }
  // A paste asks for the block once.
  QPointer<TOwnedElsewhere> offer = new TOwnedElsewhere;
  PutOnClipboard(part, offer);
  TGeneratorData& target = NewDocument();
  offer->Asks = 0;
  Press("Ctrl+V");
  // The single question is the fetching of the block itself; a check of the format beforehand
  // would make it two.
  EXPECT_EQ(offer->Asks, 1);
  EXPECT_NEAR(target.GetParams()->GetLength(), length * 1.25, length * 1e-9);
  // A window built while the clipboard already holds a document can paste it.
  Stop();
  // The content does not change while the new window is built, so no change signal can tell it; it
  // has to look for itself at the start.
  Start();
  NewDocument();
  EXPECT_TRUE(MainForm->EditPaste->isEnabled());
  EXPECT_TRUE(boxes.Texts().empty());
}

TEST_F(MainEdit, APastedSetBecomesItsKindsDefaultOnlyOnceItHasGenerated) {
  AppPreferences->SetShowInsertDialog(false);
  TGeneratorData& document = NewDocument();
  const std::vector<double> samples = Samples(document);
  // One number to overwrite: which field, which number within it, and the new value.
  struct TNumber {
    size_t field;
    size_t index;
    double value;
  };
  // A document holding one set, with numbers of its fields replaced.
  auto block = [](TSignalParams&& set, std::initializer_list<TNumber> numbers) {
    TGeneratorData source;
    source.SetParams(&set);
    std::vector<uint8_t> bytes = DocumentBytes(source);
    Units::TMemoryStream own;
    set.Serialize(own, true);
    // The set's own stream forms the end of the document's bytes, so its position is found by
    // counting back from the end.
    const size_t at = bytes.size() - own.Bytes().size() + 24;
    // The steps are 576 bytes per field and 16 per number, with the value 8 bytes in. For {2, 0,
    // 4.4e72} that is at + 1152 + 0 + 8, or at + 1160.
    for (const TNumber& n : numbers) Units::PutLE<double>(&bytes[at + 576 * n.field + 16 * n.index + 8], n.value);
    return bytes;
  };
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
    const Units::TMetaClass& kind;
  } cases[] = {
      // The ramp's duty with its minimum far above its maximum.
      {"crossed limits", block(TRampParams(), {{2, 0, 4.4e72}}), TRampParams::StaticClass()},
      // Amplitude and level that no sample can hold: the set reads, but does not generate.
      {"samples beyond every number", block(TSineParams(), {{0, 1, 1e308}, {0, 2, 1e308}, {1, 1, 1e308}, {1, 2, 1e308}}),
       TSineParams::StaticClass()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Units::TMemoryStream before;
    // The kind's default is stored as bytes before the paste, so that any later change to it is
    // visible.
    GeneratorsDB()->DefaultParams(c.kind)->Serialize(before, true);
    boxes.Clear();
    PutOnClipboard(c.bytes);
    Press("Ctrl+V");
    EXPECT_EQ(boxes.Texts().size(), 1u);
    EXPECT_EQ(Samples(document), samples);
    EXPECT_EQ(document.UndoList().Count(), 1);
    // Asked for anew after the failed paste, since the default might have been replaced as well as
    // altered.
    TParamsRef next = GeneratorsDB()->DefaultParams(c.kind);
    Units::TMemoryStream after;
    next->Serialize(after, true);
    EXPECT_EQ(after.Bytes(), before.Bytes());
    TGeneratorData fresh;
    // Beyond equal bytes, the default must still be able to generate samples in a new document.
    EXPECT_NO_THROW(fresh.SetParams(next.get()));
    EXPECT_GT(fresh.GetData().Count(), 0u);
  }
}

TEST_F(MainEdit, DuplicateNamesTheCopyAfterTheDocumentCountAndSaveAsksForAName) {
  NewDocument();
  NewDocument();
  TGeneratorData& third = NewDocument();
  third.SetName("Sine");
  // Tripled so that a copy made from the default set, instead of from this document, would differ.
  third.GetParams()->SetFrequency(third.GetParams()->Frequency() * 3);
  MainForm->EditDuplicateAction->trigger();
  ASSERT_EQ(Documents(0).Count(), 4);
  EXPECT_EQ(View(0).GetActiveIndex(), 3);
  TGeneratorData* copy = MainForm->CurrentData();
  ASSERT_NE(copy, &third);
  // Numbered by the three documents that existed before the copy; the name "Sine" is not carried
  // over.
  EXPECT_EQ(copy->Name(), "Data 3");
  EXPECT_EQ(copy->GetParams()->Frequency(), third.GetParams()->Frequency());
  EXPECT_EQ(Samples(*copy), Samples(third));
  EXPECT_TRUE(copy->Modified());
  EXPECT_TRUE(Documents(0).GetState(3)->IsNew());
  // The copy has no file name yet, which is why Save has to ask for one.
  EXPECT_EQ(Documents(0).GetState(3)->Name(), "");
  // It starts its own history with one snapshot.
  EXPECT_EQ(copy->UndoList().Count(), 1);

  bool saveDialog = false;
  OnNextModal([&saveDialog](QWidget* modal) {
    saveDialog = modal == MainForm->SaveDialog();
    // Rejected so that the modal loop ends and nothing is written.
    static_cast<QDialog*>(modal)->reject();
  });
  Press("Ctrl+S");
  EXPECT_TRUE(saveDialog);
}

TEST_F(MainEdit, SelectionActionsAndMouseModesFollowTheDocument) {
  EXPECT_FALSE(MainForm->EditSelectAllAction->isEnabled());
  // Without a document there is no chart to work on, so the mouse modes are disabled too.
  for (QAction* mode : {MainForm->ModeStandartAction, MainForm->ModePointersAction,
                        MainForm->ModeSelecetAction, MainForm->ModeDrawAction})
    EXPECT_FALSE(mode->isEnabled());
  TGeneratorData& document = NewDocument();
  Press("Ctrl+A");
  EXPECT_EQ(document.GetSelection(0), 0.0);
  // The end is the time of the index one past the last sample, so the last sample is included.
  EXPECT_EQ(document.GetSelection(1), document.IndexToTime(document.GetCount()));
  EXPECT_TRUE(MainForm->EditDeselectAction->isEnabled());
  Press("Ctrl+D");
  EXPECT_FALSE(document.HasSelection());
  EXPECT_FALSE(MainForm->EditDeselectAction->isEnabled());
  MainForm->EditSelectActiveAction->trigger();
  EXPECT_EQ(document.GetSelection(0), document.ActiveStart());
  // The active part is given as start and length, while a selection holds start and end, hence the
  // sum.
  EXPECT_EQ(document.GetSelection(1), document.ActiveStart() + document.ActiveLength());

  Press("Ctrl+3");
  EXPECT_EQ(View(0).Chart->MouseMode(), MouseModeSelect);
  EXPECT_TRUE(MainForm->ModeSelecetAction->isChecked());
  Press("Ctrl+2");
  EXPECT_EQ(View(0).Chart->MouseMode(), MouseModePointer);
  EXPECT_TRUE(MainForm->ModePointersAction->isChecked());
  // The modes exclude one another: choosing one has to clear the mark of the one before.
  EXPECT_FALSE(MainForm->ModeSelecetAction->isChecked());
}

}  // namespace
}  // namespace workbench::testing
