#pragma once
// The workbench's file dialogs: Qt's own widgets on every desktop. A dialog is made
// when it is first needed: making one lists the current folder, and Qt stores its
// history as each one goes.
#include <QFileDialog>
#include <QStringList>
#include <string>

namespace workbench {

// An open dialog chooses an existing file, a save dialog any name. A save dialog with a
// default suffix adds a suffix to a name typed without one: that of the chosen file
// type's first pattern, or the default suffix for a type of any name ("*", "*.*").
QFileDialog* NewFileDialog(QWidget* parent, QFileDialog::AcceptMode mode, const QStringList& filters,
                           const QString& defaultSuffix = {},
                           QFileDialog::Options options = {});

// The suffix of the first pattern of a dialog filter ("Text (*.asc *.txt)": "asc"), or
// `otherwise` when that pattern names no one suffix.
QString FilterSuffix(const QString& filter, const QString& otherwise);

// "name|patterns|name|patterns..." (patterns separated by ';') as a dialog's filters;
// a pair without a name is left out.
QStringList DialogFilters(const std::string& text);

}  // namespace workbench
