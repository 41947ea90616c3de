#pragma once
// The mouse wheel and the value controls of the panels and dialogs (lists, tabs, spin
// edits, sliders, scroll bars of fields): a wheel turn changes such a control only
// while it has the keyboard focus. Over an unfocused one the turn goes on to the
// parents, so that the page (scroll area) holding the control scrolls; the wheel
// never gives such a control the focus either.
class QWidget;

namespace workbench {

// Installs the guard on the application object (needed), once; later calls do
// nothing. The workbench's application object (TApplication) installs it.
void InstallWheelGuard();

// A scroll bar that moves a view (not a value): the wheel reaches it also unfocused.
void LetWheelScroll(QWidget* scrollBar);

// Whether the guard keeps the wheel from `control` while it has no focus.
bool WheelNeedsFocus(const QWidget* control);

}  // namespace workbench
