#pragma once
// TViewParamsDlg: the view settings dialog. The main window hands it a chart's settings
// (SetParams), shows it modally, and on OK the settings hold the dialog's choices.
//
//   ViewParamsDlg->SetParams(&chart->ViewParams());
//   if (ViewParamsDlg->exec() == QDialog::Accepted) chart->DataChanged();
#include <QDialog>

#include "ColorsLV.h"
#include "MyBaseDlg.h"

class QCheckBox;
class QGroupBox;
class QPushButton;

namespace workbench {

class TViewParams;

inline constexpr int ViewParamsHelpContext = 1026;

class TViewParamsDlg : public TMyBaseForm<QDialog> {
 public:
  explicit TViewParamsDlg(QWidget* parent = nullptr);
  ~TViewParamsDlg() override;

  void SetParams(TViewParams* params);
  void UpdateCursorImages();

  QCheckBox* ViewFilterCheckBox;
  QGroupBox* ToViewGroupBox;
  QCheckBox* CursorsCheckBox;
  QCheckBox* SelectionCheckBox;
  QCheckBox* CommentsCheckBox;
  QGroupBox* CursorTypeGroupBox;
  QListWidget* PointersListView;
  QGroupBox* ColorsGroupBox;
  TColorsListView* ColorsListView;
  QPushButton* OkButton;
  QPushButton* CancelButton;
  QPushButton* HelpButton;

 private:
  void OkButtonClick();

  TViewParams* params_ = nullptr;
};

inline TViewParamsDlg* ViewParamsDlg = nullptr;

}  // namespace workbench
