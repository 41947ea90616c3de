/*
 * Keeps a list widget in step with a collection of captioned colours by rebuilding its rows
 * whenever the collection reports a change. Item setters and collection edits end in Changed(),
 * which has the view clear itself and draw one swatch per item. Rows follow collection order, so a
 * row number doubles as a collection index, and editing a colour relies on that.
 */
#include "ColorsLV.h"

#include <QColorDialog>
#include <QMouseEvent>
#include <QPainter>

namespace workbench {

void TColorsCollectionItem::SetCaption(const std::string& caption) {
  if (caption == caption_) return;
  caption_ = caption;
  owner_.Changed();
}

void TColorsCollectionItem::SetColor(TColor color) {
  if (color == color_) return;
  color_ = color;
  owner_.Changed();
}

void TColorsCollectionItem::Assign(const TColorsCollectionItem& source) {
  caption_ = source.caption_;
  color_ = source.color_;
  owner_.Changed();
}

TColorsCollectionItem& TColorsCollection::Add(const std::string& caption, TColor color) {
  items_.push_back(std::make_unique<TColorsCollectionItem>(*this));
  TColorsCollectionItem& item = *items_.back();
  item.SetCaption(caption);
  item.SetColor(color);
  // Needed for an item with default values: with an empty caption and colour 0 neither setter
  // notifies, and the new row would not appear.
  Changed();
  return item;
}

void TColorsCollection::Clear() {
  items_.clear();
  Changed();
}

void TColorsCollection::Assign(const TColorsCollection& source) {
  // Clearing first would destroy the items about to be copied.
  if (&source == this) return;
  items_.clear();
  for (const auto& item : source.items_) Add(item->Caption(), item->Color());
  Changed();
}

void TColorsCollection::Changed() {
  if (list_) list_->UpdateItems();
}

TColorsListView::TColorsListView(QWidget* parent) : QListWidget(parent) {
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setSortingEnabled(false);
  setViewMode(QListView::ListMode);
  setMovement(QListView::Static);
  setIconSize(QSize(32, 32));
  setSpacing(1);
  setMouseTracking(true);
  collection_ = std::make_unique<TColorsCollection>(this);
  connect(this, &QListWidget::itemDoubleClicked, this, [this] { EditSelectedColor(); });
}

TColorsListView::~TColorsListView() {
  // Items go before the list they rebuild.
  collection_.reset();
}

QImage TColorsListView::MakeSwatch(TColor color, bool large) const {
  const int side = large ? 32 : 16;
  QImage swatch(side, side, QImage::Format_RGB32);
  QPainter p(&swatch);
  p.setBrush(ToQColor(color));
  p.setPen(ToQColor(0x80000000u | 10));  // active border
  p.fillRect(swatch.rect(), palette().color(QPalette::Base));
  // A one-pixel outline extends one pixel past the given size, so 31 fills a 32-pixel swatch
  // exactly.
  p.drawRect(0, 0, side - 1, side - 1);
  return swatch;
}

void TColorsListView::UpdateItems() {
  // Read before clear(), which loses the current row. If the collection has shrunk past this row,
  // nothing is selected again.
  const int selected = currentRow();
  const QSignalBlocker block(this);
  clear();
  for (int i = 0; i < collection_->Count(); ++i) {
    const TColorsCollectionItem& c = collection_->GetItem(i);
    auto* item = new QListWidgetItem(QIcon(QPixmap::fromImage(MakeSwatch(c.Color(), true))),
                                     QString::fromStdString(c.Caption()), this);
    if (i == selected) setCurrentItem(item);
  }
}

QColorDialog& TColorsListView::ColorDialog() {
  if (!colorDialog_) {
    colorDialog_ = new QColorDialog(this);
    colorDialog_->setOption(QColorDialog::DontUseNativeDialog);
  }
  return *colorDialog_;
}

void TColorsListView::EditSelectedColor() {
  const int i = currentRow();
  if (i < 0 || i >= collection_->Count()) return;
  QColorDialog& dialog = ColorDialog();
  dialog.setCurrentColor(ToQColor(collection_->GetItem(i).Color()));
  if (dialog.exec() != QDialog::Accepted) return;
  // A changed colour rebuilds the rows and deletes their widget items, so only the index stays
  // usable here. Confirming the same colour skips the rebuild but still reaches the callback.
  collection_->GetItem(i).SetColor(FromQColor(dialog.selectedColor()));
  if (OnColorChange) OnColorChange(this, i);
}

void TColorsListView::mousePressEvent(QMouseEvent* event) {
  QListWidgetItem* hit = itemAt(event->position().toPoint());
  if (event->button() == Qt::LeftButton && event->buttons() == Qt::LeftButton &&
      event->modifiers() == Qt::NoModifier && hit && hit == currentItem() && hit->isSelected()) {
    EditSelectedColor();
    // The base handler is skipped, since hit may have been deleted by the rebuild. A press on an
    // unselected row goes there and just selects it.
    return;
  }
  QListWidget::mousePressEvent(event);
}

}  // namespace workbench
