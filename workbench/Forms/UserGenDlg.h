#pragma once
// TUserGeneratorDlg: the dialog of the user formula kind. Besides the base dialog's
// frequency controls it shows the set's vertical scale and level, and a formula of the
// time T and the present sample value Y that "Применить" (or Enter in the formula)
// applies to the time range selected in the current document:
//
//   dlg->SetParams(&userSet);            // the main window binds the document's set
//   dlg->SetRange(t1, t2);               // the selection, whenever the commands update
//   ... FunctionEdit "SIN(2*PI*T)", ApplyButton ...
//
// The new samples go to the document's OnSamplesSupplied (the main window stores them into
// the set, regenerates and records the undo step). A formula that does not compile shows
// "Введено неверное выражение" and puts the caret where it failed; it, and an empty
// formula, change nothing, and so does a result beyond a double's range (EOverflow). The
// history takes each formula once (exact text, letter case included).
#include <QString>
#include <cstdint>
#include <string>

#include "GenerDlg.h"
#include "Parser/Parser.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace workbench {

class TFieldView;
class TRadioGroup;
class TUserParams;

inline constexpr const char* UserDlgCaption = "Сигнал";
inline constexpr const char* UserDlgHint = "Пользовательский|Создать пользовательский сигнал";
inline constexpr const char* UserGeneratorName = "Пользовательский генератор сигналов";  // 1400
inline constexpr const char* InvalidExpressionText = "Введено неверное выражение";       // 65189
inline constexpr const char* ErrorCaption = "Ошибка";                                    // 65190
inline constexpr int UserDlgHelpContext = 3013;
inline constexpr int UserKindNumber = 0;

// The names StandartFunctionsList offers.
inline constexpr const char* StandartFunctionNames[30] = {
    "ABS",   "ARCTAN", "ARG",  "CEIL", "COS",    "COSH",   "COTAN", "EXP",  "FLOOR", "HEAV",
    "INT",   "INTPOWER", "LN", "LOG10", "LOG2",  "LOGN",   "MAX",   "MIN",  "PH",    "POWER",
    "RANDOM", "RND",   "SIGN", "SIN",  "SINH",   "SQR",    "SQRT",  "TAN",  "TRUNC", "ZERO"};
// Seconds to the unit of TMultRadioGroup's item.
inline constexpr double TimeUnitFactors[4] = {1, 1000, 1000000, 1000000000};

// Where in formula the compile failure that message describes lies (a character index);
// the text's end when it cannot be told.
int FormulaErrorPosition(const std::string& formula, const std::string& message);

class TUserGeneratorDlg : public TBaseGeneratorDlg {
  Q_OBJECT
  KORVEX_CLASS(TUserGeneratorDlg)

 public:
  explicit TUserGeneratorDlg(QWidget* parent = nullptr);
  ~TUserGeneratorDlg() override;

  QString GetGeneratorName() const override { return QString::fromUtf8(UserGeneratorName); }
  int GetKindNumber() const override { return UserKindNumber; }
  void ParamsToControls() override;
  void SetRange(double t1, double t2) override;

  // Handlers.
  void InsertButtonClick();
  void ApplyButtonClick();
  void HistoryComboChange(int index);
  void ParserParserError(const std::exception& error);

  double StartTime = 0;
  double EndTime = 0;

  TFieldView* VerticalScaleView;
  TFieldView* LevelView;
  QGroupBox* FunctionGroupBox;
  QLineEdit* FunctionEdit;
  QComboBox* HistoryCombo;
  TRadioGroup* TMultRadioGroup;
  QCheckBox* AbsoluteCheckBox;
  QLabel* Label5;
  QComboBox* StandartFunctionsList;
  QPushButton* InsertButton;
  QLabel* Label1;
  QLabel* StartTimeLabel;
  QLabel* EndTimeLabel;
  QPushButton* ApplyButton;
  Parser::TParser Parser;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void ReleaseParams() override;

 private:
  TUserParams* UserParams() const;
  // The edit's selection as it was when the edit last lost the focus (Qt drops it then).
  int keptSelectionStart_ = -1;
  int keptSelectionLength_ = 0;
  void RunGuarded(const std::function<void()>& handler);
};

}  // namespace workbench
