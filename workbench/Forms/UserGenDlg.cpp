/*
 * Lets the user rewrite a time range of the current signal with a formula of the time and the old
 * sample value. SetRange sets the range and enables the formula controls; ApplyButtonClick
 * compiles the text, computes the samples in the range and hands them to the document's
 * OnSamplesSupplied. A compile error comes back through the parser's callback, which shows a fixed
 * message and puts the caret where FormulaErrorPosition finds the fault. The scale and level views
 * are bound to fields of the parameter set, so ReleaseParams must unbind them before the set goes
 * away. The event filter remembers the formula's selection for InsertButtonClick.
 */
#include "UserGenDlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <algorithm>
#include <cctype>

#include "Application.h"
#include "Data/GeneratorData.h"
#include "FieldView.h"
#include "GenPictures.h"
#include "Main.h"
#include "RadioGroup.h"
#include "Reposit/UnitFormat.h"
#include "TextEdits.h"
#include "User/UserParams.h"
#include "korvex/MessageBox.h"
#include "korvex/QtPlatform.h"

namespace workbench {

KORVEX_DEFINE_CLASS(TUserGeneratorDlg, TBaseGeneratorDlg)

namespace {

// The formula edit over the history list, which shows only its drop-down button.
class TFormulaBox : public QWidget {
 public:
  // Takes both widgets over as children. The edit is raised because the two overlap, and the combo
  // would otherwise cover it.
  TFormulaBox(QWidget* parent, QComboBox* combo, QLineEdit* edit) : QWidget(parent), combo_(combo), edit_(edit) {
    combo_->setParent(this);
    edit_->setParent(this);
    edit_->raise();
  }
  QSize sizeHint() const override { return {150, std::max(combo_->sizeHint().height(), edit_->sizeHint().height())}; }
  QSize minimumSizeHint() const override { return {60, sizeHint().height()}; }

 protected:
  void resizeEvent(QResizeEvent*) override {
    combo_->setGeometry(rect());
    // The edit leaves a strip of one scroll bar's width at the right for the drop-down button:
    // with a width of 150 and an extent of 16 it gets 134. A box narrower than the strip gives it
    // 0.
    const int button = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    edit_->setGeometry(0, 0, std::max(0, width() - button), height());
  }

 private:
  QComboBox* combo_;
  QLineEdit* edit_;
};

QLabel* RangeLabel(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  QFont font(QStringLiteral("Arial"));
  font.setPixelSize(13);
  label->setFont(font);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, Qt::blue);
  label->setPalette(palette);
  return label;
}

std::string Upper(const std::string& text) {
  std::string upper = text;
  // The length does not change, so a position found in the copy is valid in the original. The
  // unsigned cast is needed because toupper is undefined for negative char values.
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return upper;
}

// The message's lines (CR separates them), without the empty ones.
std::vector<std::string> MessageLines(const std::string& message) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at <= message.size()) {
    // Without a further CR the line ends at the message's end, and the next start, size + 1, stops
    // the loop. "A\r\rB " gives "A" and "B".
    const size_t end = std::min(message.find('\r', at), message.size());
    std::string line = message.substr(at, end - at);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    if (!line.empty()) lines.push_back(line);
    at = end + 1;
  }
  return lines;
}

}  // namespace

// Returns the caret's place for a compile error, from 0 to the formula's length; the length also
// serves when the place cannot be found. The message's wording chooses the search, so the literals
// below must match the parser's texts exactly.
int FormulaErrorPosition(const std::string& formula, const std::string& message) {
  const int end = static_cast<int>(formula.size());
  if (message == "Expression has blanks") {
    // The compiler drops the outer blanks first.
    const size_t first = formula.find_first_not_of(' ');
    // For " a b" first is 1 and the result is 2, the blank after the a.
    const size_t inner = first == std::string::npos ? first : formula.find(' ', first);
    return inner == std::string::npos ? end : static_cast<int>(inner);
  }
  if (message == "Missing brackets in expression") {
    int depth = 0, open = -1;
    for (int i = 0; i < end; ++i) {
      // open is set only when the depth leaves 0, so it marks the outermost bracket left open:
      // "(a)+(b" gives 4. A closing bracket too many is returned at once: "a)+b" gives 1.
      if (formula[static_cast<size_t>(i)] == '(' && depth++ == 0) open = i;
      if (formula[static_cast<size_t>(i)] == ')' && --depth < 0) return i;
    }
    return depth > 0 ? open : end;
  }
  const std::vector<std::string> lines = MessageLines(message);
  if (lines.size() < 2) return end;
  // The message's terms are looked up in upper case: with "FOO" as the second line, "1+foo" gives
  // 2.
  const std::string text = Upper(formula);
  if (lines.size() == 2) {
    // A term that is no valid shape: where it starts.
    const size_t at = text.find(lines[1]);
    return at == std::string::npos ? end : static_cast<int>(at);
  }
  // The two sides of an operator that could not be joined: at the operator.
  const std::string& left = lines[1];
  const std::string& right = lines[2];
  // The left side may occur several times, so each occurrence is tried until one character, the
  // operator, and then the right side follow. With A and B, "a*c+a*b" fails at 0 and matches at 4,
  // which gives 5.
  for (size_t at = text.find(left); at != std::string::npos; at = text.find(left, at + 1)) {
    const size_t op = at + left.size();
    // The size test keeps op + 1 within the text's length, beyond which compare would throw.
    if (op < text.size() && text.compare(op + 1, right.size(), right) == 0) return static_cast<int>(op);
  }
  return end;
}

TUserGeneratorDlg::TUserGeneratorDlg(QWidget* parent) : TBaseGeneratorDlg(parent) {
  setObjectName(QStringLiteral("UserGeneratorDlg"));
  LoadPlacement();
  setWindowTitle(QString::fromUtf8(UserDlgCaption));
  Hint = QString::fromUtf8(UserDlgHint);
  HelpContext = UserDlgHelpContext;
  setWindowIcon(SignalPicture(1));

  VerticalScaleView = new TFieldView;
  LevelView = new TFieldView;
  AddTopAligned(VerticalScaleView);
  AddTopAligned(LevelView);

  FunctionGroupBox = new QGroupBox(QStringLiteral("Функция: "));
  FunctionEdit = new TLineEdit;
  HistoryCombo = new QComboBox;
  // Tab passes over the history; from the keyboard it opens with Alt+Down in the edit.
  HistoryCombo->setFocusPolicy(Qt::ClickFocus);
  auto* formula = new TFormulaBox(FunctionGroupBox, HistoryCombo, FunctionEdit);
  // The order of the units must match TimeUnitFactors, which ApplyButtonClick indexes with the
  // chosen item.
  TMultRadioGroup = new TRadioGroup(QStringLiteral("Единицы времени: "),
                                    {QStringLiteral("c"), QStringLiteral("мc"), QStringLiteral("мкс"),
                                     QStringLiteral("нс")},
                                    4, FunctionGroupBox);
  TMultRadioGroup->SetItemIndex(1);
  AbsoluteCheckBox = new QCheckBox(QStringLiteral("Ноль в начале сигнала"), FunctionGroupBox);
  Label5 = new QLabel(QStringLiteral("Стандартная"), FunctionGroupBox);
  StandartFunctionsList = new QComboBox(FunctionGroupBox);
  for (const char* name : StandartFunctionNames) StandartFunctionsList->addItem(QString::fromLatin1(name));
  // After sorting, an item's index no longer matches StandartFunctionNames, so the insertion goes
  // by the item's text.
  StandartFunctionsList->model()->sort(0);
  StandartFunctionsList->setCurrentIndex(0);
  InsertButton = new QPushButton(QStringLiteral("+"), FunctionGroupBox);
  InsertButton->setFixedWidth(28);
  Label1 = new QLabel(QStringLiteral("Диапазон"), FunctionGroupBox);
  StartTimeLabel = RangeLabel(QStringLiteral("10 mc"), FunctionGroupBox);
  EndTimeLabel = RangeLabel(QStringLiteral("20 mc"), FunctionGroupBox);
  ApplyButton = new QPushButton(QStringLiteral("Применить"), FunctionGroupBox);

  auto* grid = new QGridLayout(FunctionGroupBox);
  grid->setContentsMargins(6, 4, 6, 6);
  grid->setVerticalSpacing(4);
  grid->addWidget(formula, 0, 0, 1, 3);
  grid->addWidget(TMultRadioGroup, 1, 0, 1, 3);
  grid->addWidget(AbsoluteCheckBox, 2, 0, 1, 3);
  grid->addWidget(Label5, 3, 0);
  grid->addWidget(StandartFunctionsList, 3, 1);
  grid->addWidget(InsertButton, 3, 2);
  grid->addWidget(Label1, 4, 0);
  grid->addWidget(StartTimeLabel, 4, 1);
  grid->addWidget(EndTimeLabel, 4, 2);
  grid->addWidget(ApplyButton, 5, 0, 1, 3, Qt::AlignRight);
  grid->setColumnStretch(1, 1);
  AddTopAligned(FunctionGroupBox);
  FunctionEdit->setFocus();

  FunctionEdit->installEventFilter(this);
  connect(InsertButton, &QPushButton::clicked, this, [this] { RunGuarded([this] { InsertButtonClick(); }); });
  connect(ApplyButton, &QPushButton::clicked, this, [this] { RunGuarded([this] { ApplyButtonClick(); }); });
  // activated is sent only for a user's choice. The first formula added to the empty list changes
  // its current index, but does not touch the edit this way.
  connect(HistoryCombo, &QComboBox::activated, this,
          [this](int index) { RunGuarded([this, index] { HistoryComboChange(index); }); });
  Parser.SetOnParserError([this](Parser::TCustomParser&, const std::exception& error) { ParserParserError(error); });
  // An empty range, so all the controls in the group start disabled; it comes last because
  // SetRange reaches only children that already exist.
  SetRange(0, 0);
}

// Called here because the base destructor can no longer reach this class's override.
TUserGeneratorDlg::~TUserGeneratorDlg() { ReleaseParams(); }

void TUserGeneratorDlg::RunGuarded(const std::function<void()>& handler) {
  korvex::qt::Guard(this, ApplicationTitle(), handler);
}

// Null when no set is held or when the set is of another class.
TUserParams* TUserGeneratorDlg::UserParams() const { return dynamic_cast<TUserParams*>(Params); }

void TUserGeneratorDlg::ReleaseParams() {
  TBaseGeneratorDlg::ReleaseParams();
  VerticalScaleView->SetField(nullptr);
  LevelView->SetField(nullptr);
}

// Field 0 is the vertical scale and field 1 the level. Unless a user set is bound, both views are
// left without a field.
void TUserGeneratorDlg::ParamsToControls() {
  TBaseGeneratorDlg::ParamsToControls();
  TUserParams* set = Bound ? UserParams() : nullptr;
  VerticalScaleView->SetField(set ? &set->Field(0) : nullptr);
  LevelView->SetField(set ? &set->Field(1) : nullptr);
}

void TUserGeneratorDlg::SetRange(double t1, double t2) {
  // Only the start is raised to 0: (-1, 2) becomes 0 to 2, while (-2, -1) becomes 0 to -1, which
  // counts as no range.
  StartTime = std::max(0.0, t1);
  EndTime = t2;
  const bool range = StartTime < EndTime;
  // The search is recursive, so it also reaches the formula edit and the history inside their box.
  for (QWidget* control : FunctionGroupBox->findChildren<QWidget*>()) control->setEnabled(range);
  StartTimeLabel->setText(range ? QString::fromStdString(TimeToText(StartTime)) : QStringLiteral("?"));
  EndTimeLabel->setText(range ? QString::fromStdString(TimeToText(EndTime)) : QStringLiteral("?"));
}

void TUserGeneratorDlg::InsertButtonClick() {
  const QString name = StandartFunctionsList->currentText();
  if (name.isEmpty()) return;
  int p = FunctionEdit->cursorPosition();
  int length = 0;
  if (FunctionEdit->hasSelectedText()) {
    p = FunctionEdit->selectionStart();
    // A click on the button may already have taken the focus from the edit; the selection kept by
    // the event filter then stands in for the live one.
    length = static_cast<int>(FunctionEdit->selectedText().size());
  } else if (!FunctionEdit->hasFocus() && keptSelectionStart_ >= 0) {
    p = keptSelectionStart_;
    length = keptSelectionLength_;
  }
  QString text = FunctionEdit->text();
  // A formula picked from the history may be shorter than the text the kept position came from.
  p = std::clamp(p, 0, static_cast<int>(text.size()));
  text.remove(p, length);
  text.insert(p, name + QStringLiteral("()"));
  FunctionEdit->setText(text);
  // The caret lands between the brackets: "abs" put over the t of "2*t" gives "2*abs()" with the
  // caret at 6.
  FunctionEdit->setCursorPosition(p + static_cast<int>(name.size()) + 1);
  FunctionEdit->setFocus();
}

void TUserGeneratorDlg::ApplyButtonClick() {
  if (!(StartTime < EndTime) || !MainForm) return;
  TGeneratorData* document = MainForm->CurrentData();
  // The samples may be replaced only while the dialog's set is still the document's active one and
  // somebody takes the result.
  if (!document || !Params || document->GetActiveParams() != Params || !document->OnSamplesSupplied()) return;
  Units::TData samples;
  samples.Assign(&document->GetData());
  const int64_t count = samples.Count();
  const int64_t i0 = document->TimeToIndex(StartTime);
  if (i0 >= count) return;
  // Both ends are included in the loop, so the last index is count - 1 at most.
  const int64_t i1 = std::min(document->TimeToIndex(EndTime), count - 1);

  const QString formula = FunctionEdit->text();
  // Stored before compiling, so a formula with an error can be recalled and corrected too. The
  // match is exact, and formulas that differ only in case are kept apart.
  if (!formula.isEmpty() && HistoryCombo->findText(formula, Qt::MatchExactly | Qt::MatchCaseSensitive) < 0)
    HistoryCombo->addItem(formula);
  // A failed compile has shown its box; it and an empty formula change nothing.
  if (!Parser.SetExpressionText(formula.toStdString())) return;

  // With the box checked t is 0 at the start of the range, otherwise at time 0 of the signal. For
  // a start of 0.01 and a sample at 0.012, t is 0.002 or 0.012, times the unit's factor.
  const double t0 = AbsoluteCheckBox->isChecked() ? StartTime : 0.0;
  auto* level = dynamic_cast<TDoubleField*>(LevelView->Field());
  auto* scale = dynamic_cast<TDoubleField*>(VerticalScaleView->Field());
  // A view without a field counts as level 0 and scale 1; the scale field itself is in per cent.
  const double L = level ? level->Value() : 0.0;
  const double K = scale ? scale->Value() / 100 : 1.0;
  const double factor = TimeUnitFactors[std::clamp(TMultRadioGroup->ItemIndex(), 0, 3)];
  double* s = samples.Doubles();
  for (int64_t i = i0; i <= i1; ++i) {
    Parser.SetT((document->IndexToTime(i) - t0) * factor);
    // The formula works on the value before scale and level, and its result is converted back with
    // the same K and L. Both variables must be set before Value is read.
    Parser.SetY(RawOfOutput(s[i], K, L));
    s[i] = OutputOfRaw(Parser.Value(), K, L);
  }
  document->OnSamplesSupplied()(this, samples);
}

void TUserGeneratorDlg::HistoryComboChange(int index) {
  if (index >= 0) FunctionEdit->setText(HistoryCombo->itemText(index));
}

void TUserGeneratorDlg::ParserParserError(const std::exception& error) {
  // The compiler's own text only tells where the caret goes.
  korvex::ShowMessageBox(InvalidExpressionText, ErrorCaption, korvex::MbButtons::Ok, korvex::MbIcon::Error);
  // Comes after the message box, which takes the focus while it is open.
  FunctionEdit->setFocus();
  FunctionEdit->setCursorPosition(FormulaErrorPosition(FunctionEdit->text().toStdString(), error.what()));
}

bool TUserGeneratorDlg::eventFilter(QObject* watched, QEvent* event) {
  if (watched == FunctionEdit && event->type() == QEvent::FocusOut) {
    // The filter runs before the edit handles the event, and QLineEdit drops its selection when
    // the focus moves to another widget, so this is the last moment to read it. Without a
    // selection the caret is kept with length 0.
    keptSelectionStart_ = FunctionEdit->hasSelectedText() ? FunctionEdit->selectionStart() : FunctionEdit->cursorPosition();
    keptSelectionLength_ = FunctionEdit->hasSelectedText() ? static_cast<int>(FunctionEdit->selectedText().size()) : 0;
  }
  // -1 means nothing is kept; with the focus back, the live caret counts again.
  if (watched == FunctionEdit && event->type() == QEvent::FocusIn) keptSelectionStart_ = -1;
  if (watched == FunctionEdit && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      RunGuarded([this] { ApplyButtonClick(); });
      // Consumed, so Enter applies the formula without also reaching the dialog.
      return true;
    }
    if (key->key() == Qt::Key_Down && (key->modifiers() & Qt::AltModifier)) {
      HistoryCombo->setFocus();
      HistoryCombo->showPopup();
      return true;
    }
  }
  return TBaseGeneratorDlg::eventFilter(watched, event);
}

}  // namespace workbench
