/*
 * Opens the help file lying beside the executable with the desktop's own viewer, and logs the
 * number of each request first, whether or not the file is there.
 */
#include "HelpSystem.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace workbench {

THelpSystem::THelpSystem(QString fileName) : fileName_(std::move(fileName)) {}

void THelpSystem::ShowContext(int context) {
  requests_.push_back(context);
  const QFileInfo file(QDir(QCoreApplication::applicationDirPath()).filePath(fileName_));
  if (file.exists()) QDesktopServices::openUrl(QUrl::fromLocalFile(file.absoluteFilePath()));
}

void ShowHelpContext(int context) {
  if (HelpSystem) HelpSystem->ShowContext(context);
}

}  // namespace workbench
