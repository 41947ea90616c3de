/*
 * Runs three modal dialogs (the insert question before a paste, the signal properties and the
 * ASCII options) through their real Execute() and checks what they leave in the preferences, the
 * document or the converter. Execute() does not return until the dialog closes, so the answer is
 * queued first with Answer(), whose zero timer fires inside the dialog's own event loop. Answers
 * click and type as a user would and must close the dialog, or the test hangs. Several tests open
 * the same dialog object again, to show that it reloads its controls from the state passed in and
 * not from its last use.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "ASCParamsDialog.h"
#include "Preferences.h"
#include "BufInsDlg.h"
#include "Converters/ASCIIFile.h"
#include "RadioGroup.h"
#include "PasteInput.h"
#include "SignalDlgFixture.h"
#include "SignalPropertiesDlg.h"
#include "Reposit/UnitFormat.h"
#include "Units/NumberText.h"

namespace workbench {
namespace {

using testing::Answer;

// --- insert dialog

TEST(BufInsDialog, OffItShowsNothingAndLetsThePasteGo) {
  TBufInsDlg dlg;
  TPreferences prefs;
  prefs.SetShowInsertDialog(false);
  prefs.SetInsertType(itAtCursor);
  bool shown = false;
  // Answer() cannot be used here, since it fails when no dialog comes up. This timer notes a
  // dialog and closes it, so that a wrongly shown one fails the test instead of blocking it.
  QTimer::singleShot(0, [&] {
    if (QWidget* modal = QApplication::activeModalWidget()) {
      shown = true;
      modal->close();
    }
  });
  EXPECT_TRUE(dlg.Execute(prefs));
  // Without a dialog no event loop has run yet. This gives the timer its turn while shown, which
  // it captures by reference, still exists.
  QApplication::processEvents();
  EXPECT_FALSE(shown);
  EXPECT_FALSE(prefs.ShowInsertDialog());
  EXPECT_EQ(prefs.InsertType(), itAtCursor);
}

TEST(BufInsDialog, OkStoresTheChoiceAndTheCheckBoxCancelKeepsBoth) {
  TBufInsDlg dlg;
  EXPECT_EQ(dlg.windowTitle(), "Вставка");
  ASSERT_EQ(dlg.InsTypeRadioGroup->Count(), 3);
  // The buttons stand for the insert types in the order at end, before the active one, at the
  // cursor, as the clicks and checks below rely on.
  EXPECT_EQ(dlg.InsTypeRadioGroup->Button(2)->text(), "В позицию &курсора");
  TPreferences prefs;
  prefs.SetInsertType(itBeforeActive);

  // Cancel after changing both: nothing changes, and no paste.
  Answer<TBufInsDlg>([](TBufInsDlg& d) {
    EXPECT_TRUE(d.ShowAgainCheckBox->isChecked());
    EXPECT_TRUE(d.InsTypeRadioGroup->Button(1)->isChecked());
    // Both controls are changed before Cancel, so a value stored at the click and not on OK would
    // be caught.
    testing::Click(d.ShowAgainCheckBox);
    testing::Click(d.InsTypeRadioGroup->Button(2));
    QTest::mouseClick(d.CancelButton, Qt::LeftButton);
  });
  EXPECT_FALSE(dlg.Execute(prefs));
  EXPECT_TRUE(prefs.ShowInsertDialog());
  EXPECT_EQ(prefs.InsertType(), itBeforeActive);

  // The box is checked again when it opens; cleared with OK, it is off from now on.
  Answer<TBufInsDlg>([](TBufInsDlg& d) {
    EXPECT_TRUE(d.ShowAgainCheckBox->isChecked());
    testing::Click(d.ShowAgainCheckBox);
    testing::Click(d.InsTypeRadioGroup->Button(0));
    QTest::mouseClick(d.OkButton, Qt::LeftButton);
  });
  EXPECT_TRUE(dlg.Execute(prefs));
  EXPECT_FALSE(prefs.ShowInsertDialog());
  EXPECT_EQ(prefs.InsertType(), itAtEnd);
  // No answer is queued for this call: were the dialog to open, nothing would close it.
  EXPECT_TRUE(dlg.Execute(prefs));  // shows nothing now
}

// --- properties dialog

struct PropertiesDialog : testing::WithGenerators {
  // Both members are still alive when the base's TearDown() drops the generator repository, as
  // they are destroyed with the fixture object after it.
  TSignalPropertiesDlg dlg;
  TGeneratorData doc;
};

TEST_F(PropertiesDialog, NotesEditedAndClosedFromTheSystemMenuAreKept) {
  doc.SetParams(Sine(1000).get());
  doc.Notes() = {"first", "second"};
  // Setting the notes is preparation; the flag is cleared so that a modified document at the end
  // is the dialog's doing.
  doc.SetModified(false);
  Answer<TSignalPropertiesDlg>([](TSignalPropertiesDlg& d) {
    EXPECT_EQ(d.NotesMemo->toPlainText(), "first\nsecond");
    d.NotesMemo->setFocus();
    d.NotesMemo->moveCursor(QTextCursor::End);
    // The typing continues the last line: "second" becomes "second!", Return opens a third line
    // and the inserted word fills it, which gives the three strings expected below.
    QTest::keyClicks(d.NotesMemo, "!");
    QTest::keyClick(d.NotesMemo, Qt::Key_Return);
    d.NotesMemo->insertPlainText(QStringLiteral("третья"));
    d.close();  // the close box: neither OK nor Cancel
  });
  dlg.Execute(doc);
  EXPECT_EQ(doc.Notes(), (Units::TStrings{"first", "second!", "третья"}));
  EXPECT_TRUE(doc.Modified());
}

// A paste into the notes while no program owns the clipboard (or the selection), or
// while it holds data without text, inserts nothing; text goes in.
TEST_F(PropertiesDialog, APasteIntoTheNotesTakesOnlyText) {
  doc.SetParams(Sine(1000).get());
  doc.Notes() = {"kept"};
  doc.SetModified(false);
  QClipboard* clipboard = QGuiApplication::clipboard();
  for (const testing::PasteRoute& route : testing::PasteRoutes()) {
    SCOPED_TRACE(route.name);
    // First an empty clipboard, then one holding a QMimeData without any format. They differ for a
    // paste handler: the first may offer no data object, the second offers one with no text in it.
    for (bool empty : {true, false}) {
      if (empty)
        clipboard->clear(route.mode);
      else
        clipboard->setMimeData(new QMimeData, route.mode);
      Answer<TSignalPropertiesDlg>([&route](TSignalPropertiesDlg& d) {
        d.NotesMemo->setFocus();
        route.paste(d.NotesMemo);
        QTest::mouseClick(d.OkButton, Qt::LeftButton);
      });
      dlg.Execute(doc);
      EXPECT_EQ(doc.Notes(), Units::TStrings{"kept"});
      // OK was pressed, yet the document stays unmodified: the flag follows a change of the text,
      // not the button.
      EXPECT_FALSE(doc.Modified());
    }
    clipboard->setText(QStringLiteral(" and pasted"), route.mode);
    Answer<TSignalPropertiesDlg>([&route](TSignalPropertiesDlg& d) {
      // The caret goes to the end so that the text lands after "kept" and not before it.
      d.NotesMemo->moveCursor(QTextCursor::End);
      route.paste(d.NotesMemo);
      QTest::mouseClick(d.OkButton, Qt::LeftButton);
    });
    dlg.Execute(doc);
    EXPECT_EQ(doc.Notes(), Units::TStrings{"kept and pasted"});
    // Back to the starting notes, as the next route begins with the pastes that must change
    // nothing.
    doc.Notes() = {"kept"};
    doc.SetModified(false);
  }
  clipboard->clear();
}

TEST_F(PropertiesDialog, UntouchedNotesLeaveTheDocumentUnmodified) {
  doc.SetParams(Sine(1000).get());
  // The empty last string is the hard case: in the memo it is just a line break after "a".
  // Dropping it on the way back would shorten the notes and mark the document modified.
  doc.Notes() = {"a", ""};
  doc.SetModified(false);
  Answer<TSignalPropertiesDlg>([](TSignalPropertiesDlg& d) { QTest::mouseClick(d.OkButton, Qt::LeftButton); });
  dlg.Execute(doc);
  EXPECT_EQ(doc.Notes(), (Units::TStrings{"a", ""}));
  EXPECT_FALSE(doc.Modified());
}

TEST_F(PropertiesDialog, ShowsTheWholeSignalAndForAFreeFormOneItsActiveSegment) {
  Units::SetDecimalSeparator(',');
  doc.SetParams(Sine(1000).get());
  Answer<TSignalPropertiesDlg>([](TSignalPropertiesDlg& d) {
    EXPECT_TRUE(d.SelectedGroupBox->isHidden());
    d.accept();
  });
  dlg.Execute(doc);
  EXPECT_EQ(dlg.SignalTypeLabel->text().toStdString(), doc.GetParams()->GetName());
  EXPECT_EQ(dlg.FrequencyLabel->text(), "1кГц");
  EXPECT_EQ(dlg.TimeBaseLabel->text().toStdString(), FormatTimeValue(doc.GetDeviceParams().GetSamplePeriod()));
  EXPECT_TRUE(dlg.SignalTypeLabel->font().bold());

  TFreeFormParams ff;
  // The segments last 1 ms and 3 ms, so the whole signal takes 4 ms and its frequency is 1 / 0.004
  // = 250 Hz. The second segment covers 1 to 4 ms, and the pointer at 2 ms selects it.
  ff.Add(SinePart(1e-3, 1000));
  ff.Add(SinePart(3e-3, 2000));
  doc.SetParams(&ff);
  doc.GetPointer(0).Placed = 1;
  doc.GetPointer(0).Time = 2e-3;  // within the second segment
  int heightWithSegment = 0;
  Answer<TSignalPropertiesDlg>([&](TSignalPropertiesDlg& d) {
    EXPECT_FALSE(d.SelectedGroupBox->isHidden());
    // Taken while the dialog is open with both groups showing, to compare with the height of the
    // plain signal's dialog at the end.
    heightWithSegment = d.height();
    d.accept();
  });
  dlg.Execute(doc);
  EXPECT_EQ(dlg.SignalTypeLabel->text(), "Свободной формы");
  EXPECT_EQ(dlg.FrequencyLabel->text(), "250Гц");
  EXPECT_EQ(dlg.CSignalTypeLabel->text().toStdString(), TSineParams().GetName());
  EXPECT_EQ(dlg.CFrequencyLabel->text(), "2кГц");
  EXPECT_EQ(dlg.LengthLabel->text(), "3мс");
  // The segment begins 1 ms into the signal, but this label shows the segment's own start time,
  // which is 0.
  EXPECT_EQ(dlg.StartTimeLabel->text(), "0с");

  // Back to a plain signal: the dialog fits the one group again.
  doc.SetParams(Sine(1000).get());
  Answer<TSignalPropertiesDlg>([&](TSignalPropertiesDlg& d) {
    EXPECT_LT(d.height(), heightWithSegment);
    d.accept();
  });
  dlg.Execute(doc);
}

// --- ASCII options

TEST(ASCIIParamsDialog, ShowsTheConverterAndAcceptHandsItTheChoice) {
  TASCParamsDialog dlg;
  TASCIIFileConverter converter;  // CR LF and TAB
  fakes::TFakeGeneratorLimits board;
  TViewableData doc;
  doc.SetDivider(1);
  Answer<TASCParamsDialog>([](TASCParamsDialog& d) {
    // Button 3 is CR LF and column button 0 is TAB, the converter's present state. The clicks
    // choose LF and the semicolon, so both settings differ from it when Cancel is pressed.
    EXPECT_TRUE(d.LineSeparatorRadioGroup->Button(3)->isChecked());
    EXPECT_TRUE(d.ColumnSeparatorRadioGroup->Button(0)->isChecked());
    EXPECT_TRUE(d.PreviewListBox->isHidden());
    testing::Click(d.LineSeparatorRadioGroup->Button(0));
    testing::Click(d.ColumnSeparatorRadioGroup->Button(1));
    QTest::mouseClick(d.CancelButton, Qt::LeftButton);
  });
  EXPECT_FALSE(dlg.Execute(converter, &doc));
  // A divider of 1 on the fake board gives a sample period of 2e-8 s. The edit is filled on
  // opening, so it holds the value after Cancel too.
  EXPECT_EQ(dlg.PeriodEdit->text().toStdString(), Units::FloatToStr(2e-8));
  EXPECT_EQ(converter.LineSeparator(), "\r\n");
  EXPECT_EQ(converter.ColumnSeparator(), '\t');

  Answer<TASCParamsDialog>([](TASCParamsDialog& d) {
    testing::Click(d.LineSeparatorRadioGroup->Button(0));
    testing::Click(d.ColumnSeparatorRadioGroup->Button(1));
    QTest::mouseClick(d.AcceptButton, Qt::LeftButton);
  });
  EXPECT_TRUE(dlg.Execute(converter, &doc));
  EXPECT_EQ(converter.LineSeparator(), "\n");
  EXPECT_EQ(converter.ColumnSeparator(), ';');

  // What it shows next time is the converter's state again.
  converter.SetColumnSeparator('\t');
  Answer<TASCParamsDialog>([](TASCParamsDialog& d) {
    // LF is left from the accepted run, while TAB was set from outside after it. Showing both
    // proves that the dialog reads the converter and does not keep its last choice.
    EXPECT_TRUE(d.LineSeparatorRadioGroup->Button(0)->isChecked());
    EXPECT_TRUE(d.ColumnSeparatorRadioGroup->Button(0)->isChecked());
    d.reject();
  });
  // The document is optional: with null the dialog still opens and can be left.
  EXPECT_FALSE(dlg.Execute(converter, nullptr));
}

}  // namespace
}  // namespace workbench
