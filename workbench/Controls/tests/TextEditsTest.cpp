/*
 * Pastes different clipboard contents into a plain, a rich and a single-line edit and checks that
 * what carries no usable text changes nothing. One table names each content with the text that a
 * plain and a rich edit should take from it. The first test runs the table through every paste
 * route with both multi-line edits in one window; the second runs it through the two paste keys
 * over a selected text.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QTest>
#include <QVBoxLayout>
#include <functional>
#include <string>

#include "PasteInput.h"
#include "TextEdits.h"

namespace workbench {
namespace {

// What the clipboard holds: nothing (cleared: no program owns it), data of no
// format, the workbench's own signal format, text, HTML.
struct Content {
  const char* name;
  // Builds a new object at each call, because the clipboard takes ownership of what it is given.
  std::function<QMimeData*()> data;  // null: the clipboard is cleared
  const char* plain;                 // what a plain-text edit takes
  const char* rich;                  // what a rich-text edit takes
};
const Content contents[] = {
    {"nothing", nullptr, "", ""},
    {"no format", [] { return new QMimeData; }, "", ""},
    {"a signal",
     [] {
       auto* data = new QMimeData;
       data->setData(QStringLiteral("Korvex Signal"), QByteArray("\x01\x02", 2));
       return data;
     },
     "", ""},
    {"text",
     [] {
       auto* data = new QMimeData;
       data->setText(QStringLiteral("notes"));
       return data;
     },
     "notes", "notes"},
    {"HTML",
     [] {
       auto* data = new QMimeData;
       // No plain-text form is added, so the plain edit has nothing to take while the rich edit
       // shows the word without its tags.
       data->setHtml(QStringLiteral("<b>bold</b>"));
       return data;
     },
     "", "bold"},
};

TEST(TextEdits, APasteInsertsOnlyDataThatCarriesText) {
  QWidget window;
  auto* memo = new TMemo(&window);
  auto* rich = new TRichEdit(&window);
  auto* layout = new QVBoxLayout(&window);
  layout->addWidget(memo);
  layout->addWidget(rich);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));  // an X server without a window manager activates nothing
  QClipboard* clipboard = QGuiApplication::clipboard();
  for (const testing::PasteRoute& route : testing::PasteRoutes()) {
    for (const Content& content : contents) {
      SCOPED_TRACE(std::string(route.name) + ", " + content.name);
      // The casts give both edits the common type that the initializer list needs.
      for (QAbstractScrollArea* edit : {static_cast<QAbstractScrollArea*>(memo), static_cast<QAbstractScrollArea*>(rich)}) {
        // Both edits are emptied each time, so that text landing in the edit that was not pasted
        // into is noticed too.
        memo->clear();
        rich->clear();
        if (content.data)
          clipboard->setMimeData(content.data(), route.mode);
        else
          clipboard->clear(route.mode);
        // Focus comes before the paste, since key input belongs to the focused edit.
        edit->setFocus();
        route.paste(edit);
        EXPECT_EQ(memo->toPlainText().toStdString(), edit == memo ? content.plain : "");
        EXPECT_EQ(rich->toPlainText().toStdString(), edit == rich ? content.rich : "");
      }
    }
  }
  // Leaves no test data behind for whatever uses the clipboard next.
  clipboard->clear();
}

TEST(TextEdits, ALineEditPasteKeyOfNoTextKeepsTheSelectedText) {
  QWidget window;
  auto* edit = new TLineEdit(&window);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  QClipboard* clipboard = QGuiApplication::clipboard();
  const std::pair<Qt::Key, Qt::KeyboardModifier> keys[] = {{Qt::Key_V, Qt::ControlModifier},
                                                           {Qt::Key_Insert, Qt::ShiftModifier}};
  for (const auto& [key, modifier] : keys) {
    for (const Content& content : contents) {
      SCOPED_TRACE(std::string(QKeySequence(key | modifier).toString().toStdString()) + ", " + content.name);
      if (content.data)
        clipboard->setMimeData(content.data());
      else
        clipboard->clear();
      edit->setText(QStringLiteral("value"));
      edit->setFocus();
      // With the text selected, inserting an empty string would delete it; with a bare caret the
      // same mistake would go unnoticed.
      edit->selectAll();
      QTest::keyClick(edit, key, modifier);
      // An empty plain entry means that the old text must survive. That includes the HTML case,
      // because a line edit takes plain text.
      EXPECT_EQ(edit->text().toStdString(), *content.plain ? content.plain : "value");
    }
  }
  clipboard->clear();
}

}  // namespace
}  // namespace workbench
