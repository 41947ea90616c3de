#pragma once
// TStandartDlg: the dialog of the six standard shapes, a selection dialog with one
// button per shape and the shape's amplitude, level and own fields below.
#include "SelGenDlg.h"

namespace workbench {

inline constexpr const char* StandartDlgCaption = "Сигнал";
inline constexpr const char* StandartDlgHint = "Стандартный|Создать стандартный сигнал";
inline constexpr const char* StandartGeneratorName = "Генератор стандартных сигналов";  // 1201
inline constexpr int StandartDlgHelpContext = 3009;
inline constexpr int StandartKindNumber = 100;

class TStandartDlg : public TSelGeneratorDlg {
  Q_OBJECT
  KORVEX_CLASS(TStandartDlg)

 public:
  explicit TStandartDlg(QWidget* parent = nullptr);

  QString GetGeneratorName() const override { return QString::fromUtf8(StandartGeneratorName); }
  int GetKindNumber() const override { return StandartKindNumber; }
};

}  // namespace workbench
