#pragma once
// TColorsListView: a list of colour swatches with captions. A double-click, or a plain
// left press on the item already selected, opens the colour dialog for that item; a
// confirmed colour is stored in the item and reported through OnColorChange.
//
//   list->ColorsCollection().Add("Активный", RGB(0, 180, 0));
//   list->ColorsCollection().GetItem(0).SetColor(c);   // rebuilds the swatches
#include <QListWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ViewParams.h"

class QColorDialog;

namespace workbench {

class TColorsCollection;

class TColorsCollectionItem {
 public:
  explicit TColorsCollectionItem(TColorsCollection& owner) : owner_(owner) {}
  const std::string& Caption() const { return caption_; }
  TColor Color() const { return color_; }
  // A different value notifies the collection.
  void SetCaption(const std::string& caption);
  void SetColor(TColor color);
  void Assign(const TColorsCollectionItem& source);

 private:
  TColorsCollection& owner_;
  std::string caption_;
  TColor color_ = 0;
};

class TColorsListView;

class TColorsCollection {
 public:
  explicit TColorsCollection(TColorsListView* list) : list_(list) {}
  int Count() const { return static_cast<int>(items_.size()); }
  TColorsCollectionItem& GetItem(int index) const { return *items_.at(static_cast<size_t>(index)); }
  TColorsCollectionItem& Add(const std::string& caption = {}, TColor color = 0);
  void Clear();
  // Copies the items of another collection.
  void Assign(const TColorsCollection& source);
  // Items changed: the list view rebuilds.
  void Changed();

 private:
  TColorsListView* list_;
  std::vector<std::unique_ptr<TColorsCollectionItem>> items_;
};

class TColorsListView : public QListWidget {
 public:
  using TColorChangeEvent = std::function<void(TColorsListView* sender, int index)>;

  explicit TColorsListView(QWidget* parent = nullptr);
  ~TColorsListView() override;

  TColorsCollection& ColorsCollection() { return *collection_; }
  void SetColorsCollection(const TColorsCollection& collection) { collection_->Assign(collection); }
  void UpdateItems();
  void EditSelectedColor();
  QImage MakeSwatch(TColor color, bool large) const;
  // Made when a colour is first edited.
  QColorDialog& ColorDialog();

  TColorChangeEvent OnColorChange;

 protected:
  void mousePressEvent(QMouseEvent* event) override;

 private:
  std::unique_ptr<TColorsCollection> collection_;
  QColorDialog* colorDialog_ = nullptr;
};

}  // namespace workbench
