/*
 * A numeric line edit with two arrow buttons laid over its right end; the number lives as the
 * edit's text and is parsed again when it is needed. A held button turns its time into a signed
 * count, whose size becomes AccelerationFactor and so scales Increment() for the step. Buttons,
 * arrow keys and the wheel go through UpClick or DownClick to Step, while Enter, loss of focus and
 * immediate updates go through LimitValue and then FireChange. The acceleration table is computed
 * ahead of use, from the limits and factor held at that moment.
 */
#include "EnhSpinEdit.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QDropEvent>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <limits>

#include "TextEdits.h"
#include "UDParDlg.h"
#include "Units/NumberText.h"
#include "korvex/Beep.h"

namespace workbench {

// ---- TEnhUpDown

TEnhUpDown::TEnhUpDown(QWidget* parent)
    : QWidget(parent), up_(new QToolButton(this)), down_(new QToolButton(this)) {
  up_->setArrowType(Qt::UpArrow);
  down_->setArrowType(Qt::DownArrow);
  for (QToolButton* button : {up_, down_}) {
    // The arrows take no focus: otherwise a press would make a focused edit lose it, and
    // focusOutEvent would rewrite the text and fire OnChange before the step.
    button->setFocusPolicy(Qt::NoFocus);
    button->setIconSize(QSize(5, 5));
    connect(button, &QToolButton::pressed, this, [this, button] { Press(button == up_); });
    connect(button, &QToolButton::released, this, &TEnhUpDown::Release);
  }
  connect(&repeat_, &QTimer::timeout, this, &TEnhUpDown::Repeat);
  resize(15, 17);
}

int32_t TEnhUpDown::CountAt(double heldSeconds) const {
  int32_t count = 1;
  // The last match wins, so the entries must stand in ascending order of seconds. With counts 1,
  // 5, 25 at 0, 1 and 2 seconds, 0.4 s gives 1 and 1.5 s gives 5; past the end the last count
  // holds.
  for (const TAccel& entry : accel_)
    if (entry.seconds <= heldSeconds) count = entry.count;
  return count;
}

void TEnhUpDown::contextMenuEvent(QContextMenuEvent* event) {
  event->accept();
  // Stopped first, so that a held arrow does not go on stepping behind the menu.
  Release();
  if (OnContextMenu) OnContextMenu(this);
}

void TEnhUpDown::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // An odd height gives the extra pixel to the lower button: 19 splits into 9 and 10.
  const int half = height() / 2;
  up_->setGeometry(0, 0, width(), half);
  down_->setGeometry(0, half, width(), height() - half);
}

// The first step comes at once, with the count for about zero seconds. Both clocks start before
// Fire, because Fire reads held_ and because a Release during the step would be undone by a later
// start of the timer.
void TEnhUpDown::Press(bool up) {
  goingUp_ = up;
  held_.start();
  repeat_.start(RepeatDelayMs);
  Fire();
}

void TEnhUpDown::Release() { repeat_.stop(); }

void TEnhUpDown::Repeat() {
  // Checks the button itself, so that the repeat also ends when the button went up without
  // stopping the timer.
  if (!(goingUp_ ? up_ : down_)->isDown()) {
    Release();
    return;
  }
  repeat_.setInterval(RepeatIntervalMs);
  Fire();
}

void TEnhUpDown::Fire() {
  const int32_t count = CountAt(static_cast<double>(held_.elapsed()) / 1000.0);
  if (OnStep) OnStep(this, goingUp_ ? count : -count);
}

// ---- TEnhSpinEdit

TEnhSpinEdit::TEnhSpinEdit(QWidget* parent)
    : QLineEdit(parent), upDown_(new TEnhUpDown(this)), settingsMenu_(new QMenu(this)) {
  upDown_->OnStep = [this](TEnhUpDown*, int32_t count) {
    RunGuarded(this, [&] { UpDownStep(count); });
  };
  upDown_->OnContextMenu = [this](QObject*) { settingsMenu_->popup(QCursor::pos()); };
  settingsMenu_->addAction(QStringLiteral("Settings..."), this,
                           [this] { RunGuarded(this, [this] { SettingsClick(); }); });
  // Set before textChanged is connected, so the starting text does not run EditChange.
  SetValue(5);
  connect(this, &QLineEdit::textChanged, this, [this] { EditChange(); });
  BuildAccelerationTable();
  setMinimumHeight(MinimumHeightForFont());
  resize(121, std::max(MinimumHeightForFont(), 21));
}

TEnhSpinEdit::~TEnhSpinEdit() = default;

double TEnhSpinEdit::Value() const {
  double value = 0;
  return Units::TryStrToFloat(text().toStdString(), value) ? value : MinValue;
}

void TEnhSpinEdit::SetValue(double value) {
  if (!std::isfinite(value)) return;
  double current = 0;
  const bool isNumber = Units::TryStrToFloat(text().toStdString(), current);
  // A number that is already shown keeps its text and cursor. The test takes the value before
  // limiting: with limits 0 to 10 and the text 10, setting 12 passes it and writes 10 again.
  if (!isNumber || std::fabs(value - current) > 1e-10) {
    setText(QString::fromStdString(Units::FloatToStr(CheckValue(value))));
    // A long number written from code shows its leading digits.
    setCursorPosition(0);
  }
}

void TEnhSpinEdit::SetAcceleration(double factor) {
  acceleration_ = factor;
  BuildAccelerationTable();
}

void TEnhSpinEdit::SetAccelerationTime(unsigned seconds) {
  accelerationTime_ = std::min(seconds, 99u);
  BuildAccelerationTable();
}

double TEnhSpinEdit::CheckValue(double value) const {
  // NaN would pass both comparisons below unchanged, which is why SetValue turns away non-finite
  // values first.
  if (MinValue == MaxValue) return value;
  if (value < MinValue) return MinValue;
  if (value > MaxValue) return MaxValue;
  return value;
}

// Rounds to the decade of the accelerated step, not to a multiple of the step: a step of 25 has
// the grid 10, so 7 + 25 = 32 becomes 30, and a step of 0.5 has the grid 0.1. A step of 1, 0 or
// infinity leaves the grid at 1.
double TEnhSpinEdit::RoundToStep(double value) const {
  // The grid is the leading decade of the step, 10^exponent.
  const long double step = std::fabs(static_cast<long double>(Increment()));
  long double grid = 1;
  int exponent = 0;
  if (step > 1 && std::isfinite(step)) {
    while (step / grid >= 10) grid *= 10, ++exponent;
  } else if (step > 0) {
    while (step / grid < 1) grid /= 10, --exponent;
  }
  if (exponent >= 0) return static_cast<double>(std::nearbyint(value / grid) * grid);
  // A negative decade divides by its exact inverse, so that 25 x 0.1 gives 2.5.
  const long double inverse = std::pow(10.0L, -exponent);
  return static_cast<double>(std::nearbyint(value * inverse) / inverse);
}

// Each count is the one before times the factor; a count above MaxValue is divided back by the
// factor, so the growth stalls there. With factor 5 and limits 0 to 100 the counts run 1, 5, 25,
// 25: the 125 at three seconds returns to 25. The bare count is compared with MaxValue, not the
// count times the base step.
std::vector<TEnhUpDown::TAccel> TEnhSpinEdit::AccelerationTable() const {
  constexpr long double maxCount = std::numeric_limits<int32_t>::max();
  const bool capped = MinValue != MaxValue;
  const long double factor = acceleration_;
  std::vector<TEnhUpDown::TAccel> table;
  long double a = 1;
  for (unsigned i = 0; i <= accelerationTime_; ++i) {
    long double x = a;
    if (capped && x > MaxValue && factor != 0) x = std::nearbyint(x / factor);
    // Negated so that NaN becomes 1 as well. A factor below 1 also ends at this floor, so a count
    // never becomes zero and turns a step into none.
    if (!(x >= 1)) x = 1;
    if (x > maxCount) x = maxCount;
    table.push_back({i, static_cast<int32_t>(x)});
    a = std::nearbyint(x * factor);
  }
  return table;
}

// For 10 seconds AccelerationTable gives 11 entries and the last is dropped; CountAt then holds
// the entry of second 9. A time of 0 leaves the table empty. MinValue and MaxValue are plain
// fields and assigning them does not come through here, so the counts follow new limits at the
// next SetAcceleration or SetAccelerationTime.
void TEnhSpinEdit::BuildAccelerationTable() {
  std::vector<TEnhUpDown::TAccel> table = AccelerationTable();
  table.resize(accelerationTime_);
  upDown_->SetAccel(std::move(table));
}

bool TEnhSpinEdit::IsValidChar(QChar key) const {
  const bool control = key.unicode() < 0x20 || key.unicode() == 0x7f;
  if (!EditorEnabled) return control && key != QLatin1Char('\b');
  if (control) return true;
  // A character outside Latin-1 becomes 0; the test for 0 below keeps it from ever matching the
  // separator.
  const char c = key.toLatin1();
  return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == ',' || c == 'E' || c == 'e' ||
         (c != 0 && c == Units::DecimalSeparator());
}

void TEnhSpinEdit::UpClick() { Step(1, OnBeforeIncrement); }
void TEnhSpinEdit::DownClick() { Step(-1, OnBeforeDecrement); }

void TEnhSpinEdit::Step(int sign, const TControlEvent& before) {
  if (before) before(this);
  if (isReadOnly()) {
    korvex::MessageBeep();
    return;
  }
  // Value and increment are read after the handler, so its changes already count in this step. A
  // text that is no number steps from MinValue.
  const double next = RoundToStep(Value() + sign * Increment());
  if (!std::isfinite(next)) {
    korvex::MessageBeep();
    return;
  }
  SetValue(next);
  // Fires also when a limit held the value in place. With ImmediateUpdate a changed text has
  // already fired once from EditChange.
  FireChange();
}

void TEnhSpinEdit::UpDownStep(int32_t count) {
  // The size scales the step and the sign picks the direction: -5 with a base step of 0.1 goes
  // down by 0.5. The factor outlives the step until the next count or StepOnce replaces it.
  AccelerationFactor = count < 0 ? -count : count;
  if (count > 0)
    UpClick();
  else
    DownClick();
  setFocus(Qt::OtherFocusReason);
}

void TEnhSpinEdit::LimitValue(bool onlyNumbers) {
  double value = 0;
  if (!Units::TryStrToFloat(text().toStdString(), value)) {
    if (!onlyNumbers) setText(QString::fromStdString(Units::FloatToStr(MinValue)));
    return;
  }
  // A number within the limits keeps the text as typed.
  const double limited = CheckValue(value);
  if (limited != value) SetValue(limited);
}

void TEnhSpinEdit::FireChange() {
  if (OnChange) OnChange(this);
}

void TEnhSpinEdit::EditChange() {
  if (!ImmediateUpdate) return;
  RunGuarded(this, [this] {
    // A text that is not yet a number stays, so an entry can be finished. Writing a limited value
    // changes the text again and enters EditChange nested, so OnChange can run twice for one
    // keystroke.
    LimitValue(true);
    FireChange();
  });
}

void TEnhSpinEdit::SettingsClick() {
  TUpDownParamsDlg dialog(this);
  dialog.OKButton()->setDefault(true);
  dialog.Execute(*this);
}

int TEnhSpinEdit::MinimumHeightForFont() const {
  const int own = QFontMetrics(font()).height();
  const int system = QFontMetrics(QApplication::font()).height();
  constexpr int border = 1;
  return own + std::min(system, own) / 4 + 4 * border + 2;
}

namespace {

bool IsEditingKey(const QKeyEvent* event) {
  static const QKeySequence::StandardKey editing[] = {
      QKeySequence::Delete, QKeySequence::Backspace, QKeySequence::DeleteEndOfWord,
      QKeySequence::DeleteStartOfWord, QKeySequence::DeleteEndOfLine,
      QKeySequence::DeleteCompleteLine, QKeySequence::Undo, QKeySequence::Redo};
  // Tested by key alone, so that these two count with any modifier; matches() compares the
  // modifiers too.
  if (event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) return true;
  return std::any_of(std::begin(editing), std::end(editing),
                     [event](QKeySequence::StandardKey key) { return event->matches(key); });
}

}  // namespace

void TEnhSpinEdit::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  // Without the keypad flag the keypad's arrows compare as unmodified and step too.
  const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
  if (key == Qt::Key_Return || key == Qt::Key_Enter) {
    event->accept();
    RunGuarded(this, [this] {
      LimitValue(false);
      FireChange();
    });
    return;
  }
  if ((key == Qt::Key_Up || key == Qt::Key_Down) && modifiers == Qt::NoModifier) {
    event->accept();
    StepOnce(key == Qt::Key_Up);
    return;
  }
  if (event->matches(QKeySequence::Paste)) {
    // Pasted text does not pass IsValidChar; if it is no number, LimitValue settles it on Enter or
    // on leaving.
    if (CanEdit()) PasteKey(*this, event);
    event->accept();
    return;
  }
  if (event->matches(QKeySequence::Cut)) {
    if (CanEdit()) QLineEdit::keyPressEvent(event);
    event->accept();
    return;
  }
  if (!EditorEnabled && IsEditingKey(event)) {
    event->accept();
    korvex::MessageBeep();
    return;
  }
  if (!(modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
    for (const QChar c : event->text())
      if (!IsValidChar(c)) {
        event->accept();
        korvex::MessageBeep();
        return;
      }
  }
  QLineEdit::keyPressEvent(event);
}

void TEnhSpinEdit::StepOnce(bool up) {
  // Drops the factor left by a held button, which would otherwise multiply this step.
  AccelerationFactor = 1;
  RunGuarded(this, [this, up] { up ? UpClick() : DownClick(); });
}

void TEnhSpinEdit::wheelEvent(QWheelEvent* event) {
  if (event->angleDelta().y() == 0) return QLineEdit::wheelEvent(event);
  event->accept();
  constexpr int notch = 120;
  // Parts of a notch add up: three turns of 50 make 150, which is one step with 30 kept for later.
  wheelAngle_ += event->angleDelta().y();
  for (; wheelAngle_ >= notch; wheelAngle_ -= notch) StepOnce(true);
  for (; wheelAngle_ <= -notch; wheelAngle_ += notch) StepOnce(false);
}

void TEnhSpinEdit::focusInEvent(QFocusEvent* event) {
  QLineEdit::focusInEvent(event);
  // A button that is down means the focus came by mouse, and selecting everything would override
  // the clicked cursor position.
  if (AutoSelect && QApplication::mouseButtons() == Qt::NoButton) selectAll();
}

void TEnhSpinEdit::focusOutEvent(QFocusEvent* event) {
  QLineEdit::focusOutEvent(event);
  // A popup or another window takes the focus only for a while: the control is not left.
  if (event->reason() == Qt::PopupFocusReason || event->reason() == Qt::ActiveWindowFocusReason)
    return;
  RunGuarded(this, [this] {
    LimitValue(false);
    FireChange();
  });
}

void TEnhSpinEdit::resizeEvent(QResizeEvent* event) {
  QLineEdit::resizeEvent(event);
  const int least = MinimumHeightForFont();
  if (height() < least) {
    // This brings another resizeEvent with enough height, and that one places the up-down part.
    resize(width(), least);
    return;
  }
  PlaceUpDown();
}

void TEnhSpinEdit::PlaceUpDown() {
  const int frame = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
  const int w = upDown_->width();
  // At 121 x 21 with a frame of 1 and a part 15 wide, the part stands at x = 105 with height 19.
  // The text margin then keeps digits from running under it.
  upDown_->setGeometry(width() - w - frame, frame, w, height() - 2 * frame);
  setTextMargins(0, 0, w, 0);
}

void TEnhSpinEdit::changeEvent(QEvent* event) {
  QLineEdit::changeEvent(event);
  if (event->type() == QEvent::FontChange) setMinimumHeight(MinimumHeightForFont());
}

void TEnhSpinEdit::contextMenuEvent(QContextMenuEvent* event) {
  QMenu* menu = createStandardContextMenu();
  if (!CanEdit())
    for (QAction* action : menu->actions()) {
      const QString name = action->objectName();
      if (name == QLatin1String("edit-cut") || name == QLatin1String("edit-paste") ||
          name == QLatin1String("edit-delete") || name == QLatin1String("edit-undo") ||
          name == QLatin1String("edit-redo"))
        action->setEnabled(false);
    }
  // popup() returns at once, so the menu has to delete itself when it closes.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(event->globalPos());
}

void TEnhSpinEdit::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::MiddleButton && !CanEdit()) {  // pastes the selection
    event->accept();
    return;
  }
  QLineEdit::mouseReleaseEvent(event);
}

void TEnhSpinEdit::dropEvent(QDropEvent* event) {
  if (!CanEdit()) {
    event->ignore();
    return;
  }
  QLineEdit::dropEvent(event);
}

}  // namespace workbench
