#pragma once
// The workbench's multi-line text edits: TMemo (plain text) and TRichEdit (rich
// text). A paste (keys, context menu, the middle button's selection) or a drop
// inserts only data that carries text; missing or text-less data (an empty
// clipboard, a signal copied in the workbench's own format) inserts nothing. Qt's
// own edits crash on clipboard data without any format.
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

}  // namespace workbench
