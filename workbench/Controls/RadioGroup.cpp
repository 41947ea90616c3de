/*
 * Keeps the buttons in a vector whose index is also the button's id in an exclusive QButtonGroup,
 * so the checked id is the item index. A change of items or columns ends in Arrange(), which fills
 * the grid anew.
 */
#include "RadioGroup.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QRadioButton>
#include <algorithm>

namespace workbench {

TRadioGroup::TRadioGroup(const QString& caption, const QStringList& items, int columns, QWidget* parent)
    : QGroupBox(caption, parent), group_(new QButtonGroup(this)), columns_(std::max(1, columns)) {
  group_->setExclusive(true);
  new QGridLayout(this);
  // idClicked comes from clicks, not from setChecked(), so SetItemIndex() does not fire OnClick.
  connect(group_, &QButtonGroup::idClicked, this, [this](int) {
    if (OnClick) RunGuarded(this, [this] { OnClick(this); });
  });
  SetItems(items);
}

void TRadioGroup::SetItems(const QStringList& items) {
  // Deleting a button also takes it out of the group and the grid, so the ids can start at 0
  // again.
  for (QRadioButton* button : buttons_) delete button;
  buttons_.clear();
  for (int i = 0; i < items.size(); ++i) {
    auto* button = new QRadioButton(items[i], this);
    group_->addButton(button, i);
    buttons_.push_back(button);
  }
  Arrange();
}

void TRadioGroup::SetColumns(int columns) {
  columns_ = std::max(1, columns);
  Arrange();
}

void TRadioGroup::Arrange() {
  // Only the layout items are deleted; the buttons belong to the group box and stay.
  auto* grid = static_cast<QGridLayout*>(layout());
  while (QLayoutItem* item = grid->takeAt(0)) delete item;
  const int count = Count();
  // Rounded up: 5 items in 2 columns give 3 rows, and item 3 lands in row 0, column 1.
  const int rows = std::max(1, (count + columns_ - 1) / columns_);
  for (int i = 0; i < count; ++i) grid->addWidget(buttons_[static_cast<size_t>(i)], i % rows, i / rows);
}

int TRadioGroup::ItemIndex() const { return group_->checkedId(); }

void TRadioGroup::SetItemIndex(int index) {
  if (index >= 0 && index < Count()) {
    buttons_[static_cast<size_t>(index)]->setChecked(true);
    return;
  }
  // An exclusive group keeps one button checked: lift that for the moment.
  group_->setExclusive(false);
  for (QRadioButton* button : buttons_) button->setChecked(false);
  group_->setExclusive(true);
}

}  // namespace workbench
