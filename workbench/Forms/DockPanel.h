#pragma once
// What the docked panels share: their controls stand on a page inside a vertical
// scroll box, so that a short tool panel still reaches every control.
//
//   QVBoxLayout* column = CreatePanelPage(form, ScrollBox);  // fills the form
//   column->addWidget(group);                                // the page's controls
//   FitScrollRange(ScrollBox);                               // after the page changed
class QScrollArea;
class QVBoxLayout;
class QWidget;

namespace workbench {

// The scroll box fills `form`; returned is the column of the page it scrolls
// (box->widget()).
QVBoxLayout* CreatePanelPage(QWidget* form, QScrollArea*& box);

// The vertical bar is visible and reaches the lowest control; its position stays
// within the new range.
void FitScrollRange(QScrollArea* box);

}  // namespace workbench
