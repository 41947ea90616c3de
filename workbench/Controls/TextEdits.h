#pragma once
// The workbench's text edits: TMemo (plain text), TRichEdit (rich text) and
// TLineEdit. A paste (keys, context menu, the middle button's selection) or a drop
// inserts only data that carries text; missing or text-less data (an empty
// clipboard, a signal copied in the workbench's own format) inserts nothing and
// leaves the selection. Qt's own multi-line edits crash on clipboard data without
// any format; its line edits delete the selection at a paste key of no text.
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <type_traits>

namespace workbench {

// Whether an edit can insert something of `data`; `rich` also takes HTML and Markdown.
inline bool CarriesText(const QMimeData* data, bool rich) {
  if (!data) return false;
  return data->hasText() ||
         (rich && (data->hasHtml() || data->hasFormat(QStringLiteral("text/markdown"))));
}

template <class TEdit>
class TTextEdit : public TEdit {
 public:
  using TEdit::TEdit;

 protected:
  bool canInsertFromMimeData(const QMimeData* source) const override {
    return CarriesText(source, Rich()) && TEdit::canInsertFromMimeData(source);
  }
  void insertFromMimeData(const QMimeData* source) override {
    if (CarriesText(source, Rich())) TEdit::insertFromMimeData(source);
  }

 private:
  bool Rich() const {
    if constexpr (std::is_base_of_v<QTextEdit, TEdit>)
      return this->acceptRichText();
    else
      return false;
  }
};

using TMemo = TTextEdit<QPlainTextEdit>;
using TRichEdit = TTextEdit<QTextEdit>;

// A paste key for a line edit: the clipboard's text, read once, replaces the
// selection unless there is none. False for other keys.
inline bool PasteKey(QLineEdit& edit, QKeyEvent* event) {
  if (!event->matches(QKeySequence::Paste)) return false;
  event->accept();
  if (edit.isReadOnly()) return true;
  if (const QString text = QGuiApplication::clipboard()->text(); !text.isEmpty()) edit.insert(text);
  return true;
}

class TLineEdit : public QLineEdit {
 public:
  using QLineEdit::QLineEdit;

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    if (!PasteKey(*this, event)) QLineEdit::keyPressEvent(event);
  }
};

}  // namespace workbench
