/*
 * Shows a signal made of segments inside the common generator dialog, with the frequency entry
 * hidden and its group kept disabled. Binding a set goes through the base class first and then
 * fills the list, and releasing it empties the list again. Activating a row opens the dialog
 * registered for that segment's kind, after which both the fields and the list are read anew. The
 * list is a plain text copy of the set, so it has to be rebuilt whenever segments change.
 */
#include "FFDlg.h"

#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QRadioButton>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

#include "Application.h"
#include "EnhButtn.h"
#include "EnhSpinEdit.h"
#include "FreeForm/FFParams.h"
#include "Reposit/UnitFormat.h"
#include "korvex/QtPlatform.h"

namespace workbench {

KORVEX_DEFINE_CLASS(TFreeFormGeneratorDlg, TBaseGeneratorDlg)

TFreeFormGeneratorDlg::TFreeFormGeneratorDlg(QWidget* parent) : TBaseGeneratorDlg(parent) {
  setObjectName(QStringLiteral("FreeFormGeneratorDlg"));
  LoadPlacement();
  setWindowTitle(QString::fromUtf8(FreeFormDlgCaption));
  Hint = QString::fromUtf8(FreeFormDlgHint);

  for (QWidget* control : std::initializer_list<QWidget*>{FrequencySpinEdit, FrequencySpeedButton, MultiplierRadioGroup,
                                                          FrequencyTrackBar, AutoRangeCheckBox, RangeStartLabel,
                                                          RangeEndLabel})
    control->hide();
  CommonParametersGroupBox->setEnabled(false);

  BackPanel = new QWidget;
  auto* back = new QVBoxLayout(BackPanel);
  back->setContentsMargins(0, 4, 0, 0);
  SegmentsListView = new QListWidget(BackPanel);
  SegmentsListView->setMinimumHeight(120);
  SegmentsListView->setToolTip(QStringLiteral("Сегменты сигнала"));
  back->addWidget(SegmentsListView);
  AddTopAligned(BackPanel);
  connect(SegmentsListView, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
    // The item is turned into a row number before the edit starts, because EditSegment rebuilds
    // the list and that deletes the item.
    korvex::qt::Guard(this, ApplicationTitle(), [this, item] { EditSegment(SegmentsListView->row(item)); });
  });

  // Named operations on the segments, in the selection list; nothing executes them yet.
  const auto operation = [this](const char* name) {
    auto* action = new QAction(QString::fromLatin1(name), this);
    action->setObjectName(QString::fromLatin1(name));
    action->setProperty("category", QString::fromLatin1(DataOperationsCategory));
    AddSelectionAction(action, QIcon());
    return action;
  };
  AddAction = operation("AddAction");
  AddAllAction = operation("AddAllAction");
  DeleteAction = operation("DeleteAction");
  DeleteAllAction = operation("DeleteAllAction");
}

// Null when Params is null or holds another kind of signal, so callers test the result before use.
TFreeFormParams* TFreeFormGeneratorDlg::FreeForm() const { return dynamic_cast<TFreeFormParams*>(Params); }

void TFreeFormGeneratorDlg::SetParams(TSignalParams* set) {
  TBaseGeneratorDlg::SetParams(set);
  ShowSegments();
}

void TFreeFormGeneratorDlg::ParamsToControls() {
  TBaseGeneratorDlg::ParamsToControls();
  // Repeated after the base refresh, so that the group ends up disabled whatever that refresh did
  // to it.
  CommonParametersGroupBox->setEnabled(false);
}

// The argument is ignored: a request to unlock leaves the group disabled too.
void TFreeFormGeneratorDlg::LockFrequency(bool) { CommonParametersGroupBox->setEnabled(false); }

void TFreeFormGeneratorDlg::ReleaseParams() {
  TBaseGeneratorDlg::ReleaseParams();
  if (SegmentsListView) SegmentsListView->clear();
}

// Start times are not read from the segments but summed from the lengths before them: lengths 2
// and 3 are listed as 0 to 2 and 2 to 5. With nothing bound the list stays empty.
void TFreeFormGeneratorDlg::ShowSegments() {
  SegmentsListView->clear();
  TFreeFormParams* set = Bound ? FreeForm() : nullptr;
  if (!set) return;
  double start = 0;
  for (int32_t i = 0; i < set->Count(); ++i) {
    TSignalParams& segment = set->GetSegment(i);
    const double length = segment.GetLength();
    SegmentsListView->addItem(QString::fromStdString(segment.GetName() + ": " + TimeToText(start) + " .. " +
                                                     TimeToText(start + length)));
    start += length;
  }
}

// False covers both a cancelled dialog and a refusal: nothing bound, an index out of range, no
// generator database, or no dialog for the segment. A segment whose dialog would be this very one
// is refused too, since this dialog is already busy with the whole set.
bool TFreeFormGeneratorDlg::EditSegment(int index) {
  TFreeFormParams* set = Bound ? FreeForm() : nullptr;
  if (!set || index < 0 || index >= set->Count() || !GeneratorsDB()) return false;
  TSignalParams& segment = set->GetSegment(index);
  auto* dialog = dynamic_cast<TBaseGeneratorDlg*>(GeneratorsDB()->DialogFor(&segment));
  if (!dialog || dialog == this) return false;
  const bool accepted = dialog->ChangeSignalParams(&segment);
  // The segment's changes reached the set (and its document) as they were made.
  ParamsToControls();
  ShowSegments();
  // Rebuilding the list dropped the selection, so the edited row is selected again, after a cancel
  // as well.
  SegmentsListView->setCurrentRow(index);
  return accepted;
}

}  // namespace workbench
