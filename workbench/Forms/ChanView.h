#pragma once
// TChannelView: the window of one generator channel in the main window's MDI area.
// It owns the channel's documents (a TDataCollection) and shows one of them at a
// time in its editing chart; a tab strip on top has one tab per document
// ("sine.sgm - Data 3"), whose notes are the strip's tool tip; zoom bars along the
// bottom and right scroll the chart's window and zoom it by 2.
//
//   auto* view = new TChannelView(mdiArea);
//   view->setObjectName("theChannel0");  view->ApplyPlacement();
//   view->SetDataCollection(std::make_unique<TDataCollection>(0));
//   view->GetDataCollection()->Add(std::move(doc), "/data/sine.sgm");   // shown
//   view->SetActiveIndex(0);
//
// The close box is disabled: a channel window lives as long as the main window.
#include <QMdiSubWindow>
#include <QTabBar>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "MyBaseDlg.h"

class QFrame;
class QVBoxLayout;

namespace workbench {

class TDataCollection;
class TDrawChart;
class TViewableData;
class TZoomBar;

inline constexpr const char* NoCommentsText = "* комментарии отсутствуют *";  // 65223
inline constexpr int ChannelViewHelpContext = 4000;

// The tab caption of a document: the file part of its path (after the last "\" or
// "/"), " - " and its name; either alone when the other is empty.
std::string TabCaption(const std::string& path, const std::string& name);

class TChannelView : public TMyBaseForm<QMdiSubWindow> {
  Q_OBJECT
 public:
  explicit TChannelView(QWidget* parent = nullptr);
  ~TChannelView() override;

  TViewableData* GetData() const;
  int32_t GetActiveIndex() const { return ActiveIndex; }
  // min(index, count - 1); a negative index shows nothing.
  void SetActiveIndex(int32_t index);
  TDataCollection* GetDataCollection() const { return DataCollection.get(); }
  void SetDataCollection(std::unique_ptr<TDataCollection> collection);
  void UpdateView();
  // The stored placement under the window's name (set by its creator first).
  void ApplyPlacement();
  void FormActivate();
  // Recomposes the chart without a new projection.
  void Redraw();

  // The chart's view settings in the settings store, and their dialog.
  void LoadViewParams(const std::string& section);
  void SaveViewParams(const std::string& section);
  void EditViewParams();

  std::function<void(TChannelView* sender)> OnViewActivate;

  QFrame* CaptionPanel = nullptr;
  QTabBar* TabControl = nullptr;
  TZoomBar* HorizontalZoomBar = nullptr;
  TZoomBar* VerticalZoomBar = nullptr;
  TDrawChart* Chart = nullptr;

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void RebuildTabs();
  void UpdateZoomBars();
  void ZoomBarsZoom(QObject* sender, bool theOut);
  void ZoomBarsScroll(QObject* sender, int position);
  void TabControlChange(int index);
  void TabControlMouseMove(int x);
  void CollectionDeleted();

  std::unique_ptr<TDataCollection> DataCollection;
  int32_t ActiveIndex = -1;
  bool Updating = false;
};

// The tab whose notes the tool tip shows last (shared by both windows).
inline int32_t LastHintTab = -1;

}  // namespace workbench
