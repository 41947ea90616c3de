#pragma once
// The workbench's file dialogs: Qt's own widgets on every desktop. A dialog is made
// when it is first needed: making one lists the current folder, and Qt stores its
// history as each one goes.
#include <QFileDialog>
#include <QStringList>
#include <string>

namespace workbench {

// An open dialog chooses an existing file, a save dialog any name; a dialog with a
// default suffix adds it to a name typed without one.
QFileDialog* NewFileDialog(QWidget* parent, QFileDialog::AcceptMode mode, const QStringList& filters,
                           const QString& defaultSuffix = {},
                           QFileDialog::Options options = {});

// "name|patterns|name|patterns..." (patterns separated by ';') as a dialog's filters;
// a pair without a name is left out.
QStringList DialogFilters(const std::string& text);

}  // namespace workbench
