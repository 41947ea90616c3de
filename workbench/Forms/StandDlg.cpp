/*
 * Sets the object name, loads the placement, then fills in caption, hint, help context and icon;
 * selection and field views stay with the base.
 */
#include "StandDlg.h"

#include "GenPictures.h"

namespace workbench {

KORVEX_DEFINE_CLASS(TStandartDlg, TSelGeneratorDlg)

TStandartDlg::TStandartDlg(QWidget* parent) : TSelGeneratorDlg(parent) {
  setObjectName(QStringLiteral("StandartDlg"));
  LoadPlacement();
  setWindowTitle(QString::fromUtf8(StandartDlgCaption));
  Hint = QString::fromUtf8(StandartDlgHint);
  HelpContext = StandartDlgHelpContext;
  setWindowIcon(SignalPicture(1));
}

}  // namespace workbench
