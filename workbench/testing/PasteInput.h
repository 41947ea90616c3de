#pragma once
// The ways a user pastes into a text edit: the two paste keys and, where the
// platform has a selection, the middle button (which pastes the selection).
#include <QAbstractScrollArea>
#include <QClipboard>
#include <QGuiApplication>
#include <QTest>
#include <functional>
#include <vector>

namespace workbench::testing {

struct PasteRoute {
  const char* name;
  QClipboard::Mode mode;  // what the route pastes
  std::function<void(QAbstractScrollArea* edit)> paste;
};

inline std::vector<PasteRoute> PasteRoutes() {
  std::vector<PasteRoute> routes = {
      {"Ctrl+V", QClipboard::Clipboard,
       [](QAbstractScrollArea* e) { QTest::keyClick(e, Qt::Key_V, Qt::ControlModifier); }},
      {"Shift+Insert", QClipboard::Clipboard,
       [](QAbstractScrollArea* e) { QTest::keyClick(e, Qt::Key_Insert, Qt::ShiftModifier); }},
  };
  if (QGuiApplication::clipboard()->supportsSelection())
    routes.push_back({"middle button", QClipboard::Selection,
                      [](QAbstractScrollArea* e) { QTest::mouseClick(e->viewport(), Qt::MiddleButton); }});
  return routes;
}

}  // namespace workbench::testing
