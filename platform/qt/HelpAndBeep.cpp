/*
 * Keeps the help file, help viewer and beep recorder as process-wide state without locking, so
 * callers must not use it from several threads at once. Recorders install themselves on
 * construction and restore the previous one on destruction, so nested ones must end in reverse
 * order.
 */
#include <QApplication>
#include <utility>

#include "korvex/Beep.h"
#include "korvex/Help.h"

namespace korvex {
namespace {

std::string& File() {
  static std::string file;
  return file;
}

HelpViewer& Viewer() {
  static HelpViewer viewer;
  return viewer;
}

BeepRecorder*& Recorder() {
  static BeepRecorder* recorder = nullptr;
  return recorder;
}

}  // namespace

void SetHelpFile(const std::string& file) { File() = file; }
std::string HelpFile() { return File(); }

HelpViewer SetHelpViewer(HelpViewer viewer) { return std::exchange(Viewer(), std::move(viewer)); }

bool ShowHelpContext(int context) {
  const HelpViewer viewer = Viewer();  // a viewer may rebind while it runs
  // False also when no viewer is bound.
  return viewer ? viewer(HelpRequest{File(), context}) : false;
}

HelpRecorder::HelpRecorder()
    : previous_(SetHelpViewer([this](const HelpRequest& request) {
        contexts_.push_back(request.context);
        return false;
      })) {}

HelpRecorder::~HelpRecorder() { SetHelpViewer(std::move(previous_)); }

void MessageBeep() {
  if (BeepRecorder* recorder = Recorder()) {
    ++recorder->count_;
    return;
  }
  // Without a QApplication, or with only a QCoreApplication, the beep is silently dropped.
  if (qobject_cast<QApplication*>(QCoreApplication::instance())) QApplication::beep();
}

BeepRecorder::BeepRecorder() : previous_(std::exchange(Recorder(), this)) {}
BeepRecorder::~BeepRecorder() { Recorder() = previous_; }

}  // namespace korvex
