#pragma once
// The pictures of the main window's actions, drawn at run time.
//   StandartImage(7)       the open picture of the standard image list
//   ModeImage(0..3)        the mouse modes
//   AcquisitionImage(0..5) run A, run B, run A and B, sync off, sync A, sync B
#include <QIcon>

namespace workbench {

QIcon StandartImage(int index);
QIcon ModeImage(int index);
QIcon AcquisitionImage(int index);
// A new-signal action's picture when its dialog has none: its name's first letter.
QIcon GeneratorImage(const QString& name);

}  // namespace workbench
