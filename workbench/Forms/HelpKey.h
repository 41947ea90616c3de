#pragma once
// F1 on a form asks the help service for the form's help context.
#include <QKeySequence>
#include <QShortcut>
#include <QWidget>

#include "korvex/Help.h"

namespace workbench {

inline void BindHelpKey(QWidget& form, int context) {
  auto* shortcut = new QShortcut(QKeySequence(Qt::Key_F1), &form);
  shortcut->setContext(Qt::WindowShortcut);
  QObject::connect(shortcut, &QShortcut::activated, &form,
                   [context] { korvex::ShowHelpContext(context); });
}

}  // namespace workbench
