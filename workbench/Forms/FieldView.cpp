#include "FieldView.h"

#include <QLabel>
#include <QScrollBar>
#include <QSignalBlocker>
#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "EnhSpinEdit.h"
#include "Reposit/Fields.h"

namespace workbench {

// The handler the view gives the field's OnLimitsChange; its type tells whether a
// field's handler is still this view's.
struct TFieldView::TLimitsLink {
  TFieldView* view;
  void operator()(Units::TObject*) const { view->FieldChanged(); }
};

namespace {

constexpr long double kMaxInt = std::numeric_limits<int>::max();

// Converts with saturation, as casting an out-of-range value to int is undefined. The negated
// comparison also catches NaN, which becomes -2147483647 like any value too low.
int ToInt(long double value) {
  if (!(value > -kMaxInt)) return -std::numeric_limits<int>::max();
  return value < kMaxInt ? static_cast<int>(value) : std::numeric_limits<int>::max();
}

}  // namespace

TFieldView::TFieldView(QWidget* parent)
    : QWidget(parent),
      spinEdit_(new TEnhSpinEdit(this)),
      scrollBar_(new QScrollBar(Qt::Horizontal, this)),
      nameLabel_(new QLabel(this)),
      unitsLabel_(new QLabel(this)) {
  spinEdit_->setObjectName(QStringLiteral("SpinEdit"));
  scrollBar_->setObjectName(QStringLiteral("ScrollBar"));
  nameLabel_->setObjectName(QStringLiteral("NameLabel"));
  unitsLabel_->setObjectName(QStringLiteral("UnitsLabel"));
  {
    const QSignalBlocker blocker(scrollBar_);
    scrollBar_->setValue(0);
  }
  scrollBar_->resize(scrollBar_->width(), 16);
  // A click focuses it, so that the wheel may move it (the wheel needs the focus).
  scrollBar_->setFocusPolicy(Qt::StrongFocus);
  spinEdit_->SetValue(0);
  spinEdit_->OnChange = [this](QObject* sender) { SpinEditChange(sender); };
  connect(scrollBar_, &QScrollBar::valueChanged, this,
          [this] { RunGuarded(this, [this] { ScrollBarChange(); }); });
  resize(150, 50);
  Arrange();
}

TFieldView::~TFieldView() {
  spinEdit_->OnChange = nullptr;  // a focus change while the parts go must not reach here
  Detach();
}

// The handler is cleared only if it is still this view's own, so one installed later by someone
// else survives. The field is dereferenced here, so it must still exist when the view is rebound
// or destroyed.
void TFieldView::Detach() {
  if (!field_) return;
  const TLimitsLink* link = field_->OnLimitsChange().target<TLimitsLink>();
  if (link && link->view == this) field_->SetOnLimitsChange(nullptr);
  field_ = nullptr;
}

void TFieldView::SetField(TBaseField* field) {
  if (field != field_) Detach();
  field_ = field;
  if (!field) return;
  field->SetOnLimitsChange(TLimitsLink{this});
  // The bounds go in before the value, because the thumb position computed below depends on them.
  UpdateScale();
  spinEdit_->SetValue(field->GetValue().AsDouble());
  spinEdit_->SetIncrement(field->GetValueAt(TBaseField::IncrementIndex).AsDouble());
  {
    // Shown, not written: the text's rounding must not change the field.
    const TFlagScope binding(binding_);
    // Calling the handler by hand places the thumb through SyncValue. The view's own OnChange
    // fires as well, so its listeners also hear of a binding.
    if (spinEdit_->OnChange) spinEdit_->OnChange(spinEdit_);
  }
  nameLabel_->setText(QString::fromStdString(field->Name()));
  unitsLabel_->setText(QStringLiteral("(") + QString::fromStdString(field->Units()) + QStringLiteral(")"));
  PlaceLabels();
}

void TFieldView::PlaceLabels() {
  for (QLabel* label : {nameLabel_, unitsLabel_}) {
    const QFontMetrics metrics(label->font());
    label->resize(metrics.horizontalAdvance(label->text()), metrics.height());
  }
  nameLabel_->move(5, 0);
  unitsLabel_->move(nameLabel_->x() + nameLabel_->width() + 5, nameLabel_->y());
}

// The entry takes a third of the width, at least 20 pixels, and the bar the rest. At width 150 the
// entry spans 5 to 55 and the bar starts at 60 with width 85, leaving 5 at the right.
void TFieldView::Arrange() {
  PlaceLabels();
  const int spinWidth = std::max(width() / 3, 20);
  const int spinTop = nameLabel_->y() + nameLabel_->height() + 5;
  const int spinLeft = nameLabel_->x();
  spinEdit_->setGeometry(spinLeft, spinTop, spinWidth, spinEdit_->height());
  const int scrollHeight = spinEdit_->height();
  scrollBar_->setGeometry(spinLeft + spinWidth + 5, spinTop + (spinEdit_->height() - scrollHeight) / 2,
                          std::max(0, width() - spinWidth - spinLeft - 10), scrollHeight);
}

QSize TFieldView::sizeHint() const {
  const int labels = QFontMetrics(nameLabel_->font()).height();
  return QSize(150, std::max(50, labels + 5 + spinEdit_->height() + 2));
}

void TFieldView::UpdateScale() {
  if (!field_) return;
  const TFlagScope updating(updating_);
  const long double min = field_->GetValueAt(TBaseField::MinIndex).AsDouble();
  const long double max = field_->GetValueAt(TBaseField::MaxIndex).AsDouble();
  const long double increment = field_->GetValueAt(TBaseField::IncrementIndex).AsDouble();
  // Counts the increments between the limits: 0 to 10 by 0.1 gives 100 positions. A zero
  // increment, reversed limits or a result that is not finite gives 0, and the bar then has
  // nowhere to move.
  long double steps = increment != 0 ? (max - min) / increment : 0;
  if (!(steps >= 0) || !std::isfinite(steps)) steps = 0;
  // Divides the scale when the steps would not fit an int: 3,000,000,000 steps give a divisor of 2
  // and a maximum of 1,500,000,000.
  const long double smallChange = std::trunc(steps / 2147483647.0L) + 1;
  {
    const QSignalBlocker blocker(scrollBar_);
    scrollBar_->setSingleStep(ToInt(smallChange));
    scrollBar_->setMinimum(0);
    scrollBar_->setMaximum(ToInt(std::nearbyint(steps / smallChange)));
  }
  spinEdit_->MinValue = static_cast<double>(min);
  spinEdit_->MaxValue = static_cast<double>(max);
}

void TFieldView::FieldChanged() {
  UpdateScale();
  // The thumb shows the value on the new scale; the value itself stays.
  ValueToPosition(spinEdit_->Value());
}

// The sender decides which part is the source. A typed value moves the thumb but is not rounded to
// a bar position. With any other sender the value goes to the bar and back, so it snaps: on a 0 to
// 10 scale with 10 positions, 3.4 becomes 3.
void TFieldView::SyncValue(QObject* sender) {
  if (updating_) return;
  if (qobject_cast<TEnhSpinEdit*>(sender)) {
    ValueToPosition(spinEdit_->Value());
  } else if (qobject_cast<QScrollBar*>(sender)) {
    PositionToValue(scrollBar_->value());
  } else {
    ValueToPosition(spinEdit_->Value());
    PositionToValue(scrollBar_->value());
  }
  if (field_ && !binding_) field_->SetValue(Units::TVariant(spinEdit_->Value()));
}

// Linear mapping onto the bar: with bounds -5 and 5 and 100 positions, value 0 lands on 50. Equal
// bounds leave the thumb alone, which avoids a division by zero.
void TFieldView::ValueToPosition(double value) {
  const long double span = static_cast<long double>(spinEdit_->MaxValue) - spinEdit_->MinValue;
  if (span == 0 || !std::isfinite(span)) return;
  const TFlagScope updating(updating_);
  const long double range = scrollBar_->maximum() - scrollBar_->minimum();
  const long double position = (value - spinEdit_->MinValue) * range / span + scrollBar_->minimum();
  const QSignalBlocker blocker(scrollBar_);
  scrollBar_->setValue(ToInt(std::nearbyint(position)));
}

// The inverse mapping: position 25 of 100 between -5 and 5 gives -2.5. A bar without range leaves
// the entry's value as it is.
void TFieldView::PositionToValue(int position) {
  if (updating_) return;
  const long double range = scrollBar_->maximum() - scrollBar_->minimum();
  if (range == 0) return;
  const TFlagScope updating(updating_);
  const long double span = static_cast<long double>(spinEdit_->MaxValue) - spinEdit_->MinValue;
  spinEdit_->SetValue(static_cast<double>(span * (position - scrollBar_->minimum()) / range +
                                          spinEdit_->MinValue));
}

void TFieldView::SpinEditChange(QObject* sender) {
  if (updating_) return;
  SyncValue(sender);
  // Runs after the field was written, so a listener that reads the field finds the new value.
  if (OnChange) OnChange(this);
}

void TFieldView::ScrollBarChange() {
  if (updating_) return;
  SyncValue(scrollBar_);
  if (OnChange) OnChange(this);
}

void TFieldView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  Arrange();
}

}  // namespace workbench
