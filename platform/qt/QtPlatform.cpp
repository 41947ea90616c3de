#include "korvex/QtPlatform.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QMetaObject>
#include <QThread>
#include <cstdio>
#include <vector>

#include "korvex/MessageBox.h"

namespace korvex::qt {
namespace {

struct ButtonMap {
  QMessageBox::StandardButton qt;
  MbResult result;
};

std::vector<ButtonMap> ButtonsOf(MbButtons buttons) {
  using B = QMessageBox;
  switch (buttons) {
    case MbButtons::Ok: return {{B::Ok, MbResult::Ok}};
    case MbButtons::OkCancel: return {{B::Ok, MbResult::Ok}, {B::Cancel, MbResult::Cancel}};
    case MbButtons::YesNo: return {{B::Yes, MbResult::Yes}, {B::No, MbResult::No}};
    case MbButtons::YesNoCancel:
      return {{B::Yes, MbResult::Yes}, {B::No, MbResult::No}, {B::Cancel, MbResult::Cancel}};
    case MbButtons::RetryCancel: return {{B::Retry, MbResult::Retry}, {B::Cancel, MbResult::Cancel}};
    case MbButtons::AbortRetryIgnore:
      return {{B::Abort, MbResult::Abort}, {B::Retry, MbResult::Retry}, {B::Ignore, MbResult::Ignore}};
  }
  return {{B::Ok, MbResult::Ok}};
}

QMessageBox::Icon IconOf(MbIcon icon) {
  switch (icon) {
    case MbIcon::Error: return QMessageBox::Critical;
    case MbIcon::Warning: return QMessageBox::Warning;
    case MbIcon::Information: return QMessageBox::Information;
    case MbIcon::Question: return QMessageBox::Question;
    case MbIcon::None: break;
  }
  return QMessageBox::NoIcon;
}

MbResult ShowHere(const MessageBoxRequest& request) {
  QMessageBox box(IconOf(request.icon), QString::fromStdString(request.caption),
                  QString::fromStdString(DisplayText(request.text)), QMessageBox::NoButton,
                  static_cast<QWidget*>(request.owner));
  box.setTextFormat(Qt::PlainText);
  const auto buttons = ButtonsOf(request.buttons);
  for (const auto& b : buttons) box.addButton(b.qt);
  const MbResult preferred = DefaultAnswer(request);
  for (const auto& b : buttons)
    if (b.result == preferred) box.setDefaultButton(b.qt);
  const int chosen = box.exec();
  for (const auto& b : buttons)
    if (chosen == b.qt) return b.result;
  return DefaultAnswer(request);
}

MbResult Show(const MessageBoxRequest& request) {
  QCoreApplication* app = QApplication::instance();
  if (!qobject_cast<QApplication*>(app)) {  // no widgets in this process
    std::fprintf(stderr, "%s: %s\n", request.caption.c_str(), DisplayText(request.text).c_str());
    return UnattendedAnswer(request);
  }
  if (QThread::currentThread() == app->thread()) return ShowHere(request);
  MbResult result = DefaultAnswer(request);
  QMetaObject::invokeMethod(app, [&] { result = ShowHere(request); }, Qt::BlockingQueuedConnection);
  return result;
}

}  // namespace

void BindMessageBoxes() { SetMessageBoxHandler(&Show); }

void ReportException(QWidget* owner, const std::exception& error, const std::string& caption) {
  ShowMessageBox(error.what(), caption, MbButtons::Ok, MbIcon::Error, 0, owner);
}

bool Guard(QWidget* owner, const std::string& caption, const std::function<void()>& action) {
  try {
    action();
    return true;
  } catch (const std::exception& e) {
    ReportException(owner, e, caption);
  } catch (...) {
    ShowMessageBox("Unknown error.", caption, MbButtons::Ok, MbIcon::Error, 0, owner);
  }
  return false;
}

}  // namespace korvex::qt
