#pragma once
// TEnhSpinEdit: one-line numeric entry with optional limits and an up-down part
// (TEnhUpDown) whose steps accelerate while a button is held.
//
// The value is the edit's text:
//   Value()                 the text as a number; a text that is not a number reads MinValue
//   SetValue(v)             writes CheckValue(v) as text when the text is no number or
//                           |v - Value()| > 1e-10; fires nothing itself (ImmediateUpdate aside)
//   MinValue, MaxValue      limits; equal means unlimited (CheckValue passes every value)
//   Increment()             the current step: AccelerationFactor x BaseIncrement()
//   SetIncrement(step)      the base step (no rebuild of the acceleration table)
//   SetAcceleration(f)      growth of the step per second held; rebuilds the table
//   SetAccelerationTime(s)  seconds of the table, at most 99; rebuilds the table
//   EditorEnabled           typing allowed (false: only non-editing control keys pass)
//   ImmediateUpdate         every text change is limited and fires OnChange
//   AutoSelect              the whole text is selected when the control is entered by key
//
// Events (sender: the spin edit):
//   OnBeforeIncrement / OnBeforeDecrement  first thing of every up / down step; the
//                           handler may change limits, increment and value
//   OnChange                after a step, on Enter, on leaving the control, and on every
//                           text change with ImmediateUpdate
// A step: the before event; read-only beeps and stops; else Value := RoundToStep(Value
// +- Increment()) and OnChange. Enter and leaving rewrite the text to the limited value
// (a text that is no number becomes MinValue), then fire OnChange.
// Keys: digits, "+", "-", ",", the decimal separator, "E"/"e" and control keys; others
// are dropped with a beep. Up and Down arrows step once, and so does a wheel notch
// (the wheel guard lets it reach only a focused spin edit). A right click on the up-down
// part opens SettingsMenu() ("Settings..." -> TUpDownParamsDlg).
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <vector>

#include "ControlEvents.h"

class QMenu;
class QToolButton;

namespace workbench {

// The up-down part: two arrow buttons that report steps with a signed count taken
// from the acceleration table by the time a button has been held.
class TEnhUpDown : public QWidget {
  Q_OBJECT
 public:
  struct TAccel {
    unsigned seconds;
    int32_t count;
  };

  explicit TEnhUpDown(QWidget* parent = nullptr);

  // An empty table steps by 1.
  void SetAccel(std::vector<TAccel> table) { accel_ = std::move(table); }
  const std::vector<TAccel>& Accel() const { return accel_; }
  // The count of the last entry whose seconds have passed.
  int32_t CountAt(double heldSeconds) const;

  QToolButton* UpButton() const { return up_; }
  QToolButton* DownButton() const { return down_; }

  // Position change: count > 0 up, count < 0 down.
  std::function<void(TEnhUpDown* sender, int32_t count)> OnStep;
  // A right click, in place of any other handling.
  TControlEvent OnContextMenu;

  static constexpr int RepeatDelayMs = 400;
  static constexpr int RepeatIntervalMs = 60;

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void Press(bool up);
  void Release();
  void Repeat();
  void Fire();

  QToolButton* up_;
  QToolButton* down_;
  std::vector<TAccel> accel_;
  QTimer repeat_;
  QElapsedTimer held_;
  bool goingUp_ = true;
};

class TEnhSpinEdit : public QLineEdit {
  Q_OBJECT
 public:
  explicit TEnhSpinEdit(QWidget* parent = nullptr);
  ~TEnhSpinEdit() override;

  TControlEvent OnBeforeIncrement;
  TControlEvent OnBeforeDecrement;
  double MinValue = 0;
  double MaxValue = 10;
  bool EditorEnabled = true;
  TControlEvent OnChange;
  bool ImmediateUpdate = false;
  int32_t AccelerationFactor = 1;
  bool AutoSelect = true;

  double Value() const;
  void SetValue(double value);
  double Increment() const { return static_cast<double>(AccelerationFactor) * increment_; }
  double BaseIncrement() const { return increment_; }
  void SetIncrement(double step) { increment_ = step; }
  double Acceleration() const { return acceleration_; }
  void SetAcceleration(double factor);
  unsigned AccelerationTime() const { return accelerationTime_; }
  void SetAccelerationTime(unsigned seconds);

  double CheckValue(double value) const;
  double RoundToStep(double value) const;
  // The acceleration counts for the current Acceleration, AccelerationTime and MaxValue:
  // AccelerationTime + 1 entries, each at least 1 and at most the int32 range.
  std::vector<TEnhUpDown::TAccel> AccelerationTable() const;

  virtual bool IsValidChar(QChar key) const;
  virtual void UpClick();
  virtual void DownClick();

  TEnhUpDown* UpDown() const { return upDown_; }
  QMenu* SettingsMenu() const { return settingsMenu_; }
  // The "Settings..." item: the settings dialog, modal.
  void SettingsClick();
  // The height below which the control never goes.
  int MinimumHeightForFont() const;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  void Step(int sign, const TControlEvent& before);
  // One step up or down at the base increment, as an arrow key does.
  void StepOnce(bool up);
  void UpDownStep(int32_t count);
  // Rewrites the text to the limited value; a text that is no number becomes
  // MinValue unless onlyNumbers.
  void LimitValue(bool onlyNumbers);
  void FireChange();
  void EditChange();
  void BuildAccelerationTable();
  void PlaceUpDown();
  bool CanEdit() const { return EditorEnabled && !isReadOnly(); }

  TEnhUpDown* upDown_;
  QMenu* settingsMenu_;
  double increment_ = 0.1;
  double acceleration_ = 5;
  unsigned accelerationTime_ = 10;
  int wheelAngle_ = 0;  // of a notch not yet full
};

}  // namespace workbench
