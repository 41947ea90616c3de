#include "FileDialog.h"

namespace workbench {

QFileDialog* NewFileDialog(QWidget* parent, QFileDialog::AcceptMode mode, const QStringList& filters,
                           const QString& defaultSuffix, QFileDialog::Options options) {
  auto* dialog = new QFileDialog(parent);
  dialog->setOptions(options | QFileDialog::DontUseNativeDialog);
  dialog->setAcceptMode(mode);
  dialog->setFileMode(mode == QFileDialog::AcceptSave ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  dialog->setNameFilters(filters);
  dialog->setDefaultSuffix(defaultSuffix);
  return dialog;
}

QStringList DialogFilters(const std::string& text) {
  QStringList result;
  const QStringList parts = QString::fromStdString(text).split(QLatin1Char('|'));
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    if (parts[i].isEmpty()) continue;
    QString patterns = parts[i + 1];
    patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
    result << parts[i] + QStringLiteral(" (") + patterns + QLatin1Char(')');
  }
  return result;
}

}  // namespace workbench
