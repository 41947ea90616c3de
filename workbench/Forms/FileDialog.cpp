#include "FileDialog.h"

#include <QRegularExpression>

namespace workbench {

namespace {

// A filter's pattern list: the text in its last parentheses.
const QRegularExpression& PatternList() {
  static const QRegularExpression list(QStringLiteral("\\s*\\(([^()]*)\\)\\s*$"));
  return list;
}

// The whole filter of the chosen type: with the details hidden the dialog names it by
// its description alone.
QString ChosenFilter(const QFileDialog& dialog) {
  const QString chosen = dialog.selectedNameFilter();
  for (const QString& filter : dialog.nameFilters())
    if (filter == chosen || QString(filter).remove(PatternList()) == chosen) return filter;
  return chosen;
}

}  // namespace

QString FilterSuffix(const QString& filter, const QString& otherwise) {
  static const QRegularExpression plain(QStringLiteral("^\\*\\.([^*?.\\[\\]]+)$"));
  const QRegularExpressionMatch list = PatternList().match(filter);
  if (!list.hasMatch()) return otherwise;
  const QString first = list.captured(1).section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty);
  const QRegularExpressionMatch suffix = plain.match(first);
  return suffix.hasMatch() ? suffix.captured(1) : otherwise;
}

QFileDialog* NewFileDialog(QWidget* parent, QFileDialog::AcceptMode mode, const QStringList& filters,
                           const QString& defaultSuffix, QFileDialog::Options options) {
  auto* dialog = new QFileDialog(parent);
  dialog->setOptions(options | QFileDialog::DontUseNativeDialog);
  dialog->setAcceptMode(mode);
  dialog->setFileMode(mode == QFileDialog::AcceptSave ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  dialog->setNameFilters(filters);
  dialog->setDefaultSuffix(defaultSuffix);
  if (mode == QFileDialog::AcceptSave && !defaultSuffix.isEmpty()) {
    // A typed name without a suffix gets the chosen file type's.
    auto follow = [dialog, defaultSuffix] {
      dialog->setDefaultSuffix(FilterSuffix(ChosenFilter(*dialog), defaultSuffix));
    };
    QObject::connect(dialog, &QFileDialog::filterSelected, dialog, follow);
    follow();
  }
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
