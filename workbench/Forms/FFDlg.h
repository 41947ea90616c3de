#pragma once
// TFreeFormGeneratorDlg: the dialog of a free-form signal, a sequence of segments of other
// kinds. It shows the achieved frequency and period (not editable: they follow from the
// segments' lengths), the set's window fields, and the segments in order; a segment is
// edited in its own kind's dialog (double click or Enter), and the set's change regenerates
// the document.
#include <vector>

#include "GenerDlg.h"

class QAction;
class QListWidget;
class QWidget;

namespace workbench {

class TFreeFormParams;

inline constexpr const char* FreeFormDlgCaption = "Free form generator";
inline constexpr const char* FreeFormDlgHint = "Генератор сигналов произвольной формы";
inline constexpr const char* FreeFormGeneratorName = "Генератор сигналов произвольной формы";  // 1300
inline constexpr const char* DataOperationsCategory = "DataOperations";

class TFreeFormGeneratorDlg : public TBaseGeneratorDlg {
  Q_OBJECT
  KORVEX_CLASS(TFreeFormGeneratorDlg)

 public:
  explicit TFreeFormGeneratorDlg(QWidget* parent = nullptr);

  QString GetGeneratorName() const override { return QString::fromUtf8(FreeFormGeneratorName); }
  void SetParams(TSignalParams* set) override;
  void ParamsToControls() override;
  // The frequency follows from the segments: its controls stay disabled.
  void LockFrequency(bool lock) override;

  // Segment index's own dialog, modally; true when it closed with OK.
  bool EditSegment(int index);
  // The list shows the set's segments again.
  void ShowSegments();

  QWidget* BackPanel;
  QListWidget* SegmentsListView;
  QAction* AddAction;
  QAction* AddAllAction;
  QAction* DeleteAction;
  QAction* DeleteAllAction;

 protected:
  void ReleaseParams() override;

 private:
  TFreeFormParams* FreeForm() const;
};

}  // namespace workbench
