/*
 * Runs the display settings dialog as a user would and checks when the settings object changes.
 * The dialog gets a pointer to the settings and shows their values, edits stay in its controls,
 * and only OK writes them back. Colours are picked in a nested modal dialog, so the answer to it
 * has to be queued before the click that opens it.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "ViewParams.h"
#include "ViewParamsDlg.h"
#include "korvex/Help.h"

namespace workbench {
namespace {

struct ViewDialog : ::testing::Test {
  void SetUp() override {
    dlg.SetParams(&params);
    dlg.show();
  }
  // Answers the colour dialog that the next step opens.
  void AnswerColour(QColor colour, bool accept = true) {
    // The colour dialog runs its own event loop and blocks the caller, so the answer is a timer
    // that fires inside that loop. The values are captured by copy because this function has
    // returned by then.
    QTimer::singleShot(0, [colour, accept] {
      auto* box = qobject_cast<QColorDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(box, nullptr);
      box->setCurrentColor(colour);
      accept ? box->accept() : box->reject();
    });
  }
  // The rectangle is in viewport coordinates, so the mouse events go to list->viewport() and not
  // to the list.
  QPoint ItemCentre(QListWidget* list, int row) { return list->visualItemRect(list->item(row)).center(); }

  // Declared before the dialog and so destroyed after it, which keeps the pointer given to
  // SetParams valid for the dialog's whole life.
  TViewParams params;
  TViewParamsDlg dlg;
};

TEST_F(ViewDialog, TheControlsShowTheSettings) {
  EXPECT_EQ(dlg.windowTitle(), "Установки отображения");
  EXPECT_TRUE(dlg.CursorsCheckBox->isChecked());
  EXPECT_FALSE(dlg.ViewFilterCheckBox->isChecked());
  EXPECT_TRUE(dlg.CommentsCheckBox->isHidden());
  const char* captions[] = {"Активный", "Генерируемый", "Рисования", "Фоновый", "Неактивный"};
  // The order must match the captions, since row i is compared with entry i of both.
  const TColor colours[] = {params.EditColor, params.RunningColor, params.PenColor, params.FrozenColor,
                            params.NonActiveColor};
  ASSERT_EQ(dlg.ColorsListView->count(), 5);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(dlg.ColorsListView->item(i)->text().toStdString(), captions[i]);
    EXPECT_EQ(dlg.ColorsListView->ColorsCollection().GetItem(i).Color(), colours[i]);
  }
  EXPECT_EQ(dlg.PointersListView->count(), 5);
}

TEST_F(ViewDialog, AColourChosenInTheListTakesEffectOnlyAfterOk) {
  int changes = -1;
  dlg.ColorsListView->OnColorChange = [&](TColorsListView*, int index) { changes = index; };
  QListWidget* list = dlg.ColorsListView;
  AnswerColour(QColor(10, 20, 30));
  // The first click only selects the row; the double click then opens the colour dialog.
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, ItemCentre(list, 4));
  QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, ItemCentre(list, 4));
  EXPECT_EQ(changes, 4);
  EXPECT_EQ(dlg.ColorsListView->ColorsCollection().GetItem(4).Color(), RGB(10, 20, 30));
  // The list holds the new colour by now, but the settings keep the old one until OK.
  EXPECT_EQ(params.NonActiveColor, RGB(64, 128, 128));
  // A press on the selected item opens the dialog too; cancelled, nothing changes.
  changes = -1;
  // -1 is no valid row, so it shows that a cancelled dialog raised no change event.
  AnswerColour(QColor(1, 1, 1), false);
  QTest::mousePress(list->viewport(), Qt::LeftButton, {}, ItemCentre(list, 4));
  EXPECT_EQ(changes, -1);
  QTest::mouseClick(dlg.OkButton, Qt::LeftButton);
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  EXPECT_EQ(params.NonActiveColor, RGB(10, 20, 30));
  EXPECT_EQ(params.EditColor, RGB(0, 180, 0));
}

TEST_F(ViewDialog, CancelChangesNothing) {
  dlg.CursorsCheckBox->setChecked(false);
  dlg.ViewFilterCheckBox->setChecked(true);
  // Changes the list's own colours without the colour dialog, which is enough to show that Cancel
  // does not copy them.
  dlg.ColorsListView->ColorsCollection().GetItem(0).SetColor(RGB(1, 2, 3));
  dlg.PointersListView->setCurrentRow(3);
  QTest::mouseClick(dlg.CancelButton, Qt::LeftButton);
  EXPECT_EQ(dlg.result(), QDialog::Rejected);
  EXPECT_TRUE(params.ShowCursors);
  EXPECT_FALSE(params.EmulateFilter);
  EXPECT_EQ(params.EditColor, RGB(0, 180, 0));
  EXPECT_EQ(params.CursorIndex, 0);
}

TEST_F(ViewDialog, OkTakesThePointerPictureOnlyWhenOneIsSelected) {
  // Set in the settings directly, so no row of the picture list is selected. OK must then keep
  // index 1 and its image, yet still take the check box.
  params.CursorIndex = 1;
  dlg.UpdateCursorImages();
  const QImage before = params.CursorImage;
  dlg.SelectionCheckBox->setChecked(false);
  QTest::mouseClick(dlg.OkButton, Qt::LeftButton);
  EXPECT_EQ(params.CursorIndex, 1);
  EXPECT_EQ(params.CursorImage, before);
  EXPECT_FALSE(params.ShowSelection);

  // OK has closed the dialog, so it is shown again for the second round, now with a row selected.
  // Image and mask must both follow the new index.
  dlg.show();
  dlg.PointersListView->setCurrentRow(4);
  QTest::mouseClick(dlg.OkButton, Qt::LeftButton);
  EXPECT_EQ(params.CursorIndex, 4);
  EXPECT_EQ(params.CursorImage, PointerPicture(4));
  EXPECT_EQ(params.CursorMask, PointerMask(4));
}

TEST_F(ViewDialog, HelpAsksForTheDialogsContext) {
  // Has to exist before the click to record it. The comparison with a list of one also rules out a
  // second request.
  korvex::HelpRecorder help;
  QTest::mouseClick(dlg.HelpButton, Qt::LeftButton);
  EXPECT_EQ(help.Contexts(), std::vector<int>{ViewParamsHelpContext});
}

}  // namespace
}  // namespace workbench
