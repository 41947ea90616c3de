#include "MyBaseDlg.h"

namespace workbench {

void TMyBaseDlg::FormCreate() {
  if (MyIniFile) LoadPlacement();
}

void TMyBaseDlg::FormDestroy() {
  if (MyIniFile) SavePlacement();
}

void TMyBaseDlg::LoadPlacement() {
  if (!MyIniFile) return;
  const std::string section = Section();
  if (Sizeable()) {
    // A form designed maximised that was stored normal leaves that state before
    // it takes its bounds: leaving it later would give it back its designed ones.
    if (MyIniFile->ReadInteger(section, StateName, GetWindowState()) == wsNormal) SetWindowState(wsNormal);
    // The bounds first, so that a form stored maximised or minimised comes
    // back to its last normal bounds when it is restored; then the state.
    MyIniFile->ReadPlacement(section, *this);
    return;
  }
  const TWindowState state = GetWindowState();
  SetWindowState(StoredState(MyIniFile->ReadInteger(section, StateName, state), state));
  if (GetWindowState() == wsNormal) MyIniFile->ReadPosition(section, *this);
}

void TMyBaseDlg::SavePlacement() {
  if (!MyIniFile) return;
  TMyIniFile::TWriteBatch batch;
  const std::string section = Section();
  if (Sizeable()) {
    MyIniFile->WritePlacement(section, *this);  // the state, then the normal bounds
    return;
  }
  MyIniFile->WriteInteger(section, StateName, GetWindowState());
  MyIniFile->WritePosition(section, *this);
}

TBounds TMyBaseDlg::GetBounds() const {
  // Left and Top are the frame's position, Width and Height the client size.
  const QPoint pos = form_.pos();
  const QSize size = form_.size();
  return TBounds{pos.x(), pos.y(), size.width(), size.height()};
}

void TMyBaseDlg::SetBounds(const TBounds& b) {
  placed_ = true;
  form_.move(b.left, b.top);
  form_.resize(b.width, b.height);
}

TWindowState TMyBaseDlg::GetWindowState() const {
  const Qt::WindowStates s = form_.windowState();
  if (s & Qt::WindowMinimized) return wsMinimized;
  if (s & Qt::WindowMaximized) return wsMaximized;
  return wsNormal;
}

void TMyBaseDlg::SetWindowState(TWindowState state) {
  Qt::WindowStates s = form_.windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized);
  if (state == wsMinimized) s |= Qt::WindowMinimized;
  if (state == wsMaximized) s |= Qt::WindowMaximized;
  form_.setWindowState(s);
}

void TMyBaseDlg::PlaceOnFirstShow() {
  if (shown_) return;
  shown_ = true;
  if (placed_ || designedPosition != DesignedPosition::ScreenCenter || !form_.isWindow()) return;
  QScreen* screen = form_.screen() ? form_.screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect area = screen->geometry();
  const QSize size = form_.size();
  form_.move(area.x() + (area.width() - size.width()) / 2,
             area.y() + (area.height() - size.height()) / 2);
}

}  // namespace workbench
