#pragma once
// TSelGeneratorDlg: a generator dialog shared by several generators (the standard
// shapes). Above the frequency group a tool bar carries one button per generator (its
// select action; up to nine buttons, the rest through the drop-down button's menu);
// below the window fields one field view per parameter field of the bound set, made
// and freed as the bound sets' field counts require.
//
//   dlg->AddSelectionAction(action, picture);   // the repository, once per generator
//   dlg->SetParams(&set);                        // views for the set's fields; the
//                                                // button of the set's kind pressed
#include <QMenu>
#include <array>
#include <vector>

#include "GenerDlg.h"

class QToolButton;

namespace workbench {

class TSelGeneratorDlg : public TBaseGeneratorDlg {
  Q_OBJECT
  KORVEX_CLASS(TSelGeneratorDlg)

 public:
  static constexpr int ButtonCount = 10;

  explicit TSelGeneratorDlg(QWidget* parent = nullptr);
  ~TSelGeneratorDlg() override;

  using TBaseGeneratorDlg::AddSelectionAction;
  void AddSelectionAction(QAction* action, const QIcon& picture) override;
  void SetParams(TSignalParams* set) override;
  // Each action checked exactly when its generator's set class is the bound set's; the
  // buttons show their actions' state.
  void UpdateSelection();

  QWidget* ToolBar;
  // In button order: ToolButton1, 2, 3, 4, 7 (first row), 6, 10, 8, 9, 5 (the drop-down).
  std::array<QToolButton*, ButtonCount> Buttons{};
  QMenu* AddSignalsMenu;
  std::vector<TFieldView*> FieldViews;

 protected:
  void ReleaseParams() override;

 private:
  bool Matches(QAction* action) const;
};

}  // namespace workbench
