/*
 * Keeps a channel window's tab strip, chart and zoom bars in step with its document collection.
 * ActiveIndex is the shared state: tab clicks and deletions go through SetActiveIndex, which gives
 * the chart its document, reports the activation and lets UpdateView rebuild the tabs and bars.
 * Collection events come back as UpdateView or RebuildTabs calls. Data flows both ways between
 * chart and bars and between tabs and index, so the code that copies state into a widget blocks
 * that widget's signals first.
 */
#include "ChanView.h"

#include <QCloseEvent>
#include <QFrame>
#include <QGridLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>

#include "Data/DataCollection.h"
#include "Data/ViewData.h"
#include "DrawChart.h"
#include "ViewParamsDlg.h"
#include "ZoomBar.h"

namespace workbench {

// Works on the last separator of either kind: "/data/sine.sgm" with the name "Data 3" has it at
// index 5, so the file part starts at 6 and the caption is "sine.sgm - Data 3". A path that ends
// in a separator has an empty file part and gives the name alone.
std::string TabCaption(const std::string& path, const std::string& name) {
  const size_t slash = path.find_last_of("\\/");
  const std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
  if (file.empty()) return name;
  if (name.empty()) return file;
  return file + " - " + name;
}

TChannelView::TChannelView(QWidget* parent) : TMyBaseForm(QStringLiteral("Channel"), parent) {
  setWindowTitle(QStringLiteral("Channel"));
  setWindowFlags(Qt::SubWindow | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinMaxButtonsHint);
  // The close item of the system menu is greyed out.
  if (QMenu* menu = systemMenu())
    for (QAction* action : menu->actions())
      if (action->shortcut() == QKeySequence(QKeySequence::Close) ||
          action->objectName().contains(QStringLiteral("close"), Qt::CaseInsensitive))
        action->setEnabled(false);
  resize(447, 269);
  setWindowState(Qt::WindowMaximized);

  auto* content = new QWidget(this);
  auto* layout = new QVBoxLayout(content);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  CaptionPanel = new QFrame(content);
  CaptionPanel->setObjectName(QStringLiteral("CaptionPanel"));
  CaptionPanel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  CaptionPanel->setFixedHeight(27);
  auto* captionLayout = new QVBoxLayout(CaptionPanel);
  captionLayout->setContentsMargins(1, 1, 1, 0);
  TabControl = new QTabBar(CaptionPanel);
  TabControl->setObjectName(QStringLiteral("TabControl"));
  TabControl->setDrawBase(false);
  TabControl->setExpanding(false);
  // Without tracking, the strip would get move events just while a button is held, and eventFilter
  // could not keep the tool tip on the tab under the pointer.
  TabControl->setMouseTracking(true);
  TabControl->installEventFilter(this);
  captionLayout->addWidget(TabControl);
  layout->addWidget(CaptionPanel);
  auto* area = new QGridLayout;
  area->setContentsMargins(0, 0, 0, 0);
  area->setSpacing(0);
  Chart = new TDrawChart(content);
  Chart->setObjectName(QStringLiteral("Chart"));
  HorizontalZoomBar = new TZoomBar(content);
  HorizontalZoomBar->setObjectName(QStringLiteral("HorizontalZoomBar"));
  HorizontalZoomBar->SetAdjustSize(true);
  VerticalZoomBar = new TZoomBar(content);
  VerticalZoomBar->setObjectName(QStringLiteral("VerticalZoomBar"));
  VerticalZoomBar->SetKind(zbVertical);
  VerticalZoomBar->SetAdjustSize(true);
  // The horizontal bar's parts stop short of the corner under the vertical bar.
  HorizontalZoomBar->SetOffsetRight(VerticalZoomBar->SystemThickness());
  area->addWidget(Chart, 0, 0);
  area->addWidget(VerticalZoomBar, 0, 1);
  area->addWidget(HorizontalZoomBar, 1, 0, 1, 2);
  layout->addLayout(area, 1);
  setWidget(content);

  // The chart reports its own changes of scale and position here, so the bars follow it whatever
  // caused the change.
  Chart->OnChangeScale = [this](TDrawChart*) { UpdateZoomBars(); };
  Chart->OnScroll = [this](TDrawChart*) { UpdateZoomBars(); };
  for (TZoomBar* bar : {HorizontalZoomBar, VerticalZoomBar}) {
    bar->OnZoom = [this](QObject* sender, bool theOut) { ZoomBarsZoom(sender, theOut); };
    // The position arrives by reference but is handed on by value, so the bar's own value is not
    // altered.
    bar->OnScroll = [this](QObject* sender, TScrollCode, int& position) {
      ZoomBarsScroll(sender, position);
    };
  }

  connect(TabControl, &QTabBar::currentChanged, this, [this](int index) { TabControlChange(index); });
  UpdateZoomBars();
}

TChannelView::~TChannelView() {
  // The documents go before the widgets that show them.
  Chart->SetData(nullptr);
  // The chart has let go of its document by now and holds no pointer into the collection that goes
  // away.
  DataCollection.reset();
}

TViewableData* TChannelView::GetData() const { return Chart->GetData(); }

void TChannelView::ApplyPlacement() { LoadPlacement(); }

// Limits the index to the collection: 5 with three documents becomes 2, and an empty collection
// gives -1. OnViewActivate and UpdateView run even when the index stays the same.
void TChannelView::SetActiveIndex(int32_t index) {
  if (!DataCollection) return;
  const int32_t i = std::min(index, DataCollection->Count() - 1);
  ActiveIndex = i < 0 ? -1 : i;
  if (ActiveIndex >= 0) {
    // The blocked signal would otherwise come back through TabControlChange. An index beyond the
    // strip has no tab yet; UpdateView below adds the tab and selects it.
    if (TabControl->currentIndex() != ActiveIndex && ActiveIndex < TabControl->count()) {
      const QSignalBlocker block(TabControl);
      TabControl->setCurrentIndex(ActiveIndex);
    }
    // The chart gets the document before OnViewActivate runs, so that handler already finds the
    // new one through GetData().
    TViewableData* document = DataCollection->GetData(ActiveIndex);
    if (Chart->GetData() != document) Chart->SetData(document);
  } else {
    Chart->SetData(nullptr);
  }
  if (OnViewActivate) OnViewActivate(this);
  UpdateView();
}

void TChannelView::SetDataCollection(std::unique_ptr<TDataCollection> collection) {
  DataCollection = std::move(collection);
  ActiveIndex = -1;
  SetActiveIndex(-1);
  if (!DataCollection) return;
  // Installed after the view has been reset to no document. An addition or deletion can change
  // what is shown and needs a full update; a state or data change refreshes the tabs alone.
  DataCollection->SetOnDelete([this](Units::TObject*) { CollectionDeleted(); });
  DataCollection->SetOnAdd([this](Units::TObject*) { UpdateView(); });
  DataCollection->SetOnStateChange([this](Units::TObject*) { RebuildTabs(); });
  DataCollection->SetOnDataChange([this](Units::TObject*) { RebuildTabs(); });
}

// An index outside the collection clears the chart but leaves ActiveIndex as it is.
void TChannelView::UpdateView() {
  if (!DataCollection) return;
  Chart->SetData(ActiveIndex >= 0 && ActiveIndex < DataCollection->Count()
                     ? DataCollection->GetData(ActiveIndex)
                     : nullptr);
  RebuildTabs();
  UpdateZoomBars();
}

// After a deletion the last document left becomes active: three left give index 2, none left gives
// -1.
void TChannelView::CollectionDeleted() { SetActiveIndex(DataCollection->Count() - 1); }

// Adds or removes tabs at the end and then rewrites the captions by position, so tab i stands for
// document i whichever document was added or removed.
void TChannelView::RebuildTabs() {
  if (!DataCollection) return;
  // While set, TabControlChange takes no notice of index changes, so rebuilding the strip cannot
  // switch documents.
  Updating = true;
  const QSignalBlocker block(TabControl);
  const int count = DataCollection->Count();
  while (TabControl->count() > count) TabControl->removeTab(TabControl->count() - 1);
  while (TabControl->count() < count) TabControl->addTab(QString());
  for (int i = 0; i < count; ++i) {
    const QString caption = QString::fromStdString(
        TabCaption(DataCollection->GetState(i)->Name(), DataCollection->GetData(i)->Name()));
    if (TabControl->tabText(i) != caption) TabControl->setTabText(i, caption);
  }
  if (ActiveIndex >= 0 && ActiveIndex < count) TabControl->setCurrentIndex(ActiveIndex);
  Updating = false;
}

void TChannelView::TabControlChange(int index) {
  if (!Updating) SetActiveIndex(index);
}

// Compares x alone, and falls back to the first tab when the pointer is beside the tabs.
void TChannelView::TabControlMouseMove(int x) {
  if (!DataCollection || DataCollection->Count() == 0) return;
  int index = 0;
  for (int i = 0; i < TabControl->count(); ++i) {
    const QRect r = TabControl->tabRect(i);
    if (r.left() <= x && x <= r.right()) index = i;
  }
  // The strip can briefly have more tabs than there are documents, so the index is limited before
  // the lookup.
  index = std::min(index, DataCollection->Count() - 1);
  QStringList notes;
  for (const std::string& line : DataCollection->GetData(index)->Notes())
    notes << QString::fromStdString(line);
  TabControl->setToolTip(notes.isEmpty() ? QString::fromUtf8(NoCommentsText)
                                         : notes.join(QLatin1Char('\n')));
  // A tip still on screen belongs to the tab the pointer has left, so it is hidden.
  if (index != LastHintTab) {
    QToolTip::hideText();
    LastHintTab = index;
  }
}

void TChannelView::UpdateZoomBars() {
  if (!GetData()) {
    HorizontalZoomBar->UpdateParts(TZoomBar::PartAll, false);
    VerticalZoomBar->UpdateParts(TZoomBar::PartAll, false);
    return;
  }
  for (TZoomBar* bar : {HorizontalZoomBar, VerticalZoomBar}) {
    const bool vertical = bar == VerticalZoomBar;
    const double zoom = vertical ? Chart->VerticalZoom() : Chart->HorizontalZoom();
    QScrollBar* scroll = bar->ScrollBar();
    {
      // Setting the range and value must not look like a user's scroll, which would send the
      // position back to the chart.
      const QSignalBlocker block(scroll);
      scroll->setRange(0, 100);
      scroll->setValue(Chart->ScrollPosition(vertical));
    }
    scroll->setEnabled(zoom > 1.0);
    bar->UpdateParts(TZoomBar::PartAll, zoom > 1.0);
    // Has to follow the PartAll call, which at zoom 1 switches the parts off; this one turns
    // zooming in back on as long as the maximum is not reached.
    bar->UpdateParts(TZoomBar::PartZoomIn, zoom < Chart->MaxZoom(vertical));
  }
}

// Doubles or halves the zoom on one axis: from 4 to 8 or to 2. The bars are not touched here; they
// follow through the chart's OnChangeScale.
void TChannelView::ZoomBarsZoom(QObject* sender, bool theOut) {
  if (!GetData()) return;
  const double factor = theOut ? 0.5 : 2.0;
  if (sender == VerticalZoomBar)
    Chart->SetVerticalZoom(Chart->VerticalZoom() * factor);
  else
    Chart->SetHorizontalZoom(Chart->HorizontalZoom() * factor);
}

void TChannelView::ZoomBarsScroll(QObject* sender, int position) {
  Chart->ScrollTo(sender == VerticalZoomBar, position);
}

void TChannelView::FormActivate() {
  if (OnViewActivate) OnViewActivate(this);
}

void TChannelView::Redraw() { Chart->Redraw(); }

void TChannelView::LoadViewParams(const std::string& section) {
  TViewParams& params = Chart->ViewParams();
  params.ReadWrite(section, false);
  // The cursor images depend on the settings just read, so they are refreshed before the chart is
  // redrawn.
  params.UpdateCursorImages();
  if (ViewParamsDlg) {
    ViewParamsDlg->SetParams(&params);
    ViewParamsDlg->UpdateCursorImages();
  }
  Chart->DataChanged();
}

void TChannelView::SaveViewParams(const std::string& section) {
  Chart->ViewParams().ReadWrite(section, true);
}

void TChannelView::EditViewParams() {
  if (!ViewParamsDlg) return;
  ViewParamsDlg->SetParams(&Chart->ViewParams());
  // The dialog was given the chart's own settings, not a copy, so after OK there is nothing to
  // copy back and the chart just has to take them up.
  if (ViewParamsDlg->exec() == QDialog::Accepted) Chart->DataChanged();
}

// Refusing the event keeps the window open however the close was asked for, not just through the
// greyed menu item.
void TChannelView::closeEvent(QCloseEvent* event) { event->ignore(); }

// Watches the strip without consuming anything: the event still goes on to the base class and the
// strip.
bool TChannelView::eventFilter(QObject* watched, QEvent* event) {
  if (watched == TabControl && event->type() == QEvent::MouseMove)
    TabControlMouseMove(static_cast<QMouseEvent*>(event)->position().toPoint().x());
  return TMyBaseForm::eventFilter(watched, event);
}

}  // namespace workbench
