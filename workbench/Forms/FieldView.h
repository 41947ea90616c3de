#pragma once
// TFieldView: shows and edits one parameter field: its name as a caption, its units
// in brackets beside it, a spin edit limited to the field's range and stepped by its
// increment, and a horizontal scroll bar over the same range in whole increments
// (small change 1 unless the range holds more than 2147483647 increments).
//
//   SetField(field)   binds the field (not owned; nullptr: the parts keep what they
//                     show), takes its limits, value and increment, and fires OnChange
//                     once; binding writes nothing into the field. The view follows the field's OnLimitsChange: new limits
//                     rescale the scroll bar and the spin limits, the value stays.
//                     Binding another field, or destroying the view, clears the old
//                     field's OnLimitsChange when it still points at the view. Whoever
//                     frees a field first points the view elsewhere.
//   OnChange          (sender: the view) the user changed the value through the spin
//                     edit or the scroll bar; the value is in the field already.
// Increment 0 or Min > Max give a 0..0 scroll bar.
#include <QWidget>

#include "ControlEvents.h"

class QLabel;
class QScrollBar;

namespace workbench {

class TBaseField;
class TEnhSpinEdit;

class TFieldView : public QWidget {
  Q_OBJECT
 public:
  explicit TFieldView(QWidget* parent = nullptr);
  ~TFieldView() override;

  void SetField(TBaseField* field);
  TBaseField* Field() const { return field_; }

  TEnhSpinEdit* SpinEdit() const { return spinEdit_; }
  QScrollBar* ScrollBar() const { return scrollBar_; }
  QLabel* NameLabel() const { return nameLabel_; }
  QLabel* UnitsLabel() const { return unitsLabel_; }

  TControlEvent OnChange;

  void Arrange();
  void PlaceLabels();
  void UpdateScale();
  void SyncValue(QObject* sender);
  void ValueToPosition(double value);
  void PositionToValue(int position);
  // The field's OnLimitsChange.
  void FieldChanged();
  // 150 wide (the creation width), as high as the labels and the spin edit need.
  QSize sizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  struct TLimitsLink;
  void SpinEditChange(QObject* sender);
  void ScrollBarChange();
  void Detach();

  TEnhSpinEdit* spinEdit_;
  QScrollBar* scrollBar_;
  QLabel* nameLabel_;
  QLabel* unitsLabel_;
  TBaseField* field_ = nullptr;
  bool updating_ = false;
  bool binding_ = false;
};

}  // namespace workbench
