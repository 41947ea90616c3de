#pragma once
// TRadioGroup: a captioned group of radio buttons laid out in columns, one item chosen.
//
//   TRadioGroup group("Вставка", {"&После сигнала", "Перед &активным сигналом"});
//   group.SetItemIndex(1);      // -1 (or out of range): none chosen
//   int i = group.ItemIndex();  // -1 when none is chosen
//   group.OnClick = [](QObject*) { ... };   // the user chose an item
// Items fill the columns from top to bottom, column by column, as evenly as they go.
#include <QGroupBox>
#include <QStringList>
#include <vector>

#include "ControlEvents.h"

class QButtonGroup;
class QRadioButton;

namespace workbench {

class TRadioGroup : public QGroupBox {
  Q_OBJECT
 public:
  explicit TRadioGroup(const QString& caption, const QStringList& items = {}, int columns = 1,
                       QWidget* parent = nullptr);

  void SetItems(const QStringList& items);
  int Count() const { return static_cast<int>(buttons_.size()); }
  QRadioButton* Button(int index) const { return buttons_.at(static_cast<size_t>(index)); }
  int Columns() const { return columns_; }
  void SetColumns(int columns);

  int ItemIndex() const;
  void SetItemIndex(int index);

  TControlEvent OnClick;

 private:
  void Arrange();

  QButtonGroup* group_;
  std::vector<QRadioButton*> buttons_;
  int columns_;
};

}  // namespace workbench
