/*
 * Checks the view that ties a numeric field to a scroll bar and a spin edit. The scroll bar counts
 * increments from the field's minimum, so a value maps to (value - min) / increment, and a change
 * in either control goes to the field, to the other control and to the view's OnChange. Binding
 * through SetField also places a limits handler on the field. A field must be unbound, or outlive
 * the view, before it is destroyed. The tests count the events of view and field separately to
 * show that nothing is echoed or written back.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <memory>

#include "EnhSpinEdit.h"
#include "FieldView.h"
#include "Reposit/Fields.h"
#include "Units/NumberText.h"

namespace workbench {
namespace {

// Makes three separate changes, so a bound view can see the states in between. With the maximum
// set first, going from 0..10 to 5..5 passes through 0..5 and the limits never cross.
void SetLimits(TBaseField& field, double min, double max, double increment) {
  field.SetValueAt(TBaseField::MaxIndex, max);
  field.SetValueAt(TBaseField::MinIndex, min);
  field.SetValueAt(TBaseField::IncrementIndex, increment);
}

// A shown view of a 0..10 field stepped by 0.01, and an edit to move the focus to.
struct ViewFixture {
  QWidget window;
  // The window is the parent and deletes both widgets.
  TFieldView* view = new TFieldView(&window);
  QLineEdit* other = new QLineEdit(&window);
  TDoubleField field;
  int changes = 0;       // the view's OnChange
  int fieldChanges = 0;  // the field's OnChange

  // The field goes before the window: the view lets go of it first.
  ~ViewFixture() { view->SetField(nullptr); }

  ViewFixture() {
    Units::SetDecimalSeparator('.');
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(view);
    layout->addWidget(other);
    field.SetName("Start");
    field.SetUnits("s");
    SetLimits(field, 0, 10, 0.01);
    field.SetValue(1.0);
    // Installed after the initial value is set, so fieldChanges starts at 0.
    field.SetOnChange([this](Units::TObject*) { ++fieldChanges; });
    view->OnChange = [this](QObject* sender) {
      EXPECT_EQ(sender, view);
      ++changes;
    };
    window.resize(300, 100);
    window.show();
    QApplication::setActiveWindow(&window);
    // EXPECT and not ASSERT, since GoogleTest's fatal checks return from the function and cannot
    // be used in a constructor.
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
  }
  QScrollBar* Scroll() { return view->ScrollBar(); }
  TEnhSpinEdit* Spin() { return view->SpinEdit(); }
};

TEST(FieldView, SetFieldShowsTheFieldAndFiresOnce) {
  ViewFixture f;
  f.view->SetField(&f.field);
  EXPECT_EQ(f.changes, 1);
  EXPECT_EQ(f.fieldChanges, 0);  // the value written back is the same
  EXPECT_EQ(f.Scroll()->minimum(), 0);
  // (10 - 0) / 0.01 gives 1000 steps, and the value 1.0 lies at step 100.
  EXPECT_EQ(f.Scroll()->maximum(), 1000);
  EXPECT_EQ(f.Scroll()->singleStep(), 1);
  EXPECT_EQ(f.Scroll()->value(), 100);
  EXPECT_EQ(f.Spin()->text(), "1");
  EXPECT_EQ(f.Spin()->BaseIncrement(), 0.01);
  EXPECT_EQ(f.Spin()->MinValue, 0);
  EXPECT_EQ(f.Spin()->MaxValue, 10);
  EXPECT_EQ(f.view->NameLabel()->text(), "Start");
  EXPECT_EQ(f.view->UnitsLabel()->text(), "(s)");
  EXPECT_GT(f.view->UnitsLabel()->x(), f.view->NameLabel()->x() + f.view->NameLabel()->width());
  f.view->SetField(&f.field);  // nothing changed, still one event
  EXPECT_EQ(f.changes, 2);
  f.window.grab().save("/tmp/controls19_fieldview.png");
}

TEST(FieldView, BindingWritesNothingIntoTheField) {
  ViewFixture f;
  // 10 / 3 falls between steps 333 and 334 of the scroll bar, so writing back what either control
  // shows would change the field.
  const double third = 10.0 / 3;  // more digits than the text shows
  f.field.SetValue(third);
  f.fieldChanges = 0;
  f.view->SetField(&f.field);
  EXPECT_EQ(f.changes, 1);
  EXPECT_EQ(f.fieldChanges, 0);
  EXPECT_EQ(f.field.GetValue().AsDouble(), third);
}

TEST(FieldView, ScrollBarAndSpinEditMoveEachOther) {
  ViewFixture f;
  f.view->SetField(&f.field);
  f.changes = 0;
  f.Scroll()->setValue(250);  // as the user drags it
  EXPECT_EQ(f.Spin()->text(), "2.5");
  EXPECT_EQ(f.field.Value(), 2.5);
  // One event for one move: updating the spin edit from the scroll bar must not come back as a
  // second change.
  EXPECT_EQ(f.changes, 1);
  EXPECT_EQ(f.fieldChanges, 1);

  f.Spin()->setFocus();
  f.Spin()->selectAll();
  QTest::keyClicks(f.Spin(), "7");
  EXPECT_EQ(f.Scroll()->value(), 250);  // not before the value is taken
  // Leaving the edit is what makes it take the typed 7, which then moves the bar to 7 / 0.01 =
  // 700.
  f.other->setFocus();
  EXPECT_EQ(f.Scroll()->value(), 700);
  EXPECT_EQ(f.field.Value(), 7);
  EXPECT_EQ(f.changes, 2);
}

TEST(FieldView, LimitsChangeRescalesWithoutMovingTheValue) {
  ViewFixture f;
  f.view->SetField(&f.field);
  f.field.SetValue(4.0);
  // Brings the bar to the same 4.0 that was written directly into the field, so both agree before
  // the limits change.
  f.Scroll()->setValue(400);
  f.changes = f.fieldChanges = 0;
  SetLimits(f.field, 0, 20, 0.1);
  // With an increment of 0.1 the range 0..20 has 200 steps and the value 4 moves from step 400 to
  // step 40. Only the scale changes, hence no events from the view or the field.
  EXPECT_EQ(f.Scroll()->maximum(), 200);
  EXPECT_EQ(f.Scroll()->value(), 40);
  EXPECT_EQ(f.Spin()->MaxValue, 20);
  EXPECT_EQ(f.Spin()->text(), "4");
  EXPECT_EQ(f.field.Value(), 4);
  EXPECT_EQ(f.changes, 0);
  EXPECT_EQ(f.fieldChanges, 0);
}

TEST(FieldView, EmptyOrInvertedRangesNeverDivideByZero) {
  struct Row {
    double min, max, increment;
  };
  for (const Row& r : {Row{5, 5, 1}, Row{0, 10, 0}, Row{5, 5, 0}}) {
    SCOPED_TRACE(r.max);
    ViewFixture f;
    f.view->SetField(&f.field);
    // Step 300 puts 3 into the field, a value that lies outside the 5..5 ranges set next.
    f.Scroll()->setValue(300);
    SetLimits(f.field, r.min, r.max, r.increment);
    f.changes = 0;
    f.view->SetField(&f.field);
    EXPECT_EQ(f.changes, 1);
    EXPECT_EQ(f.Scroll()->maximum(), 0);
    EXPECT_EQ(f.Scroll()->value(), 0);  // the empty range holds only 0
    // A 5..5 range pulls the value to 5, while 0..10 with increment 0 still contains 3 and leaves
    // it, although the bar can only stand at 0.
    EXPECT_EQ(f.field.Value(), r.min == r.max ? 5 : 3);
  }
  // Min above Max: a 0..0 scroll bar as well.
  ViewFixture f;
  TIntField crossed;
  crossed.SetValueAt(TBaseField::MinIndex, 10);
  crossed.SetValueAt(TBaseField::MaxIndex, 2);
  crossed.SetValueAt(TBaseField::IncrementIndex, 1);
  f.view->SetField(&crossed);
  EXPECT_EQ(f.Scroll()->maximum(), 0);
  // crossed was declared after f and is destroyed first, so the fixture's own unbinding would come
  // too late.
  f.view->SetField(nullptr);
}

TEST(FieldView, UnbindingClearsOnlyTheViewsOwnLimitsHandler) {
  // Held by pointer so the view can be destroyed while both fields are still alive to be examined.
  auto window = std::make_unique<QWidget>();
  auto* view = new TFieldView(window.get());
  TDoubleField a, b;
  SetLimits(a, 0, 10, 1);
  SetLimits(b, 0, 10, 1);
  view->SetField(&a);
  view->SetField(&b);
  EXPECT_FALSE(a.OnLimitsChange());
  EXPECT_TRUE(b.OnLimitsChange());
  int others = 0;
  b.SetOnLimitsChange([&others](Units::TObject*) { ++others; });  // someone else's now
  // Destroys the bound view. It must notice that the handler on b is no longer its own and leave
  // it in place.
  window.reset();
  ASSERT_TRUE(b.OnLimitsChange());
  SetLimits(b, 0, 5, 1);
  EXPECT_GT(others, 0);

  TFieldView second;
  second.SetField(&a);
  EXPECT_TRUE(a.OnLimitsChange());
  { TFieldView gone; gone.SetField(&a); }  // the last view bound clears it
  EXPECT_FALSE(a.OnLimitsChange());
}

}  // namespace
}  // namespace workbench
