#include "ChanView.h"

#include <QCloseEvent>
#include <QFrame>
#include <QMenu>
#include <QMouseEvent>
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>

#include "Data/DataCollection.h"
#include "Data/ViewData.h"

namespace workbench {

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
  TabControl->setMouseTracking(true);
  TabControl->installEventFilter(this);
  captionLayout->addWidget(TabControl);
  layout->addWidget(CaptionPanel);
  ChartArea = new QWidget(content);
  ChartArea->setObjectName(QStringLiteral("ChartArea"));
  ChartArea->setAutoFillBackground(true);
  QPalette palette = ChartArea->palette();
  palette.setColor(QPalette::Window, Qt::black);
  ChartArea->setPalette(palette);
  layout->addWidget(ChartArea, 1);
  setWidget(content);

  connect(TabControl, &QTabBar::currentChanged, this, [this](int index) { TabControlChange(index); });
  UpdateZoomBars();
}

TChannelView::~TChannelView() {
  // The documents go before the widgets that show them.
  shown_ = nullptr;
  DataCollection.reset();
}

TViewableData* TChannelView::GetData() const { return shown_; }

void TChannelView::ApplyPlacement() { LoadPlacement(); }

void TChannelView::SetActiveIndex(int32_t index) {
  if (!DataCollection) return;
  const int32_t i = std::min(index, DataCollection->Count() - 1);
  ActiveIndex = i < 0 ? -1 : i;
  if (ActiveIndex >= 0) {
    if (TabControl->currentIndex() != ActiveIndex && ActiveIndex < TabControl->count()) {
      const QSignalBlocker block(TabControl);
      TabControl->setCurrentIndex(ActiveIndex);
    }
    shown_ = DataCollection->GetData(ActiveIndex);
  } else {
    shown_ = nullptr;
  }
  if (OnViewActivate) OnViewActivate(this);
  UpdateView();
}

void TChannelView::SetDataCollection(std::unique_ptr<TDataCollection> collection) {
  DataCollection = std::move(collection);
  ActiveIndex = -1;
  SetActiveIndex(-1);
  if (!DataCollection) return;
  DataCollection->SetOnDelete([this](Units::TObject*) { CollectionDeleted(); });
  DataCollection->SetOnAdd([this](Units::TObject*) { UpdateView(); });
  DataCollection->SetOnStateChange([this](Units::TObject*) { RebuildTabs(); });
  DataCollection->SetOnDataChange([this](Units::TObject*) { RebuildTabs(); });
}

void TChannelView::UpdateView() {
  if (!DataCollection) return;
  shown_ = ActiveIndex >= 0 && ActiveIndex < DataCollection->Count()
               ? DataCollection->GetData(ActiveIndex)
               : nullptr;
  RebuildTabs();
  UpdateZoomBars();
}

void TChannelView::CollectionDeleted() { SetActiveIndex(DataCollection->Count() - 1); }

void TChannelView::RebuildTabs() {
  if (!DataCollection) return;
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

void TChannelView::TabControlMouseMove(int x) {
  if (!DataCollection || DataCollection->Count() == 0) return;
  int index = 0;
  for (int i = 0; i < TabControl->count(); ++i) {
    const QRect r = TabControl->tabRect(i);
    if (r.left() <= x && x <= r.right()) index = i;
  }
  index = std::min(index, DataCollection->Count() - 1);
  const std::string notes =
      TViewableData::NotesToText(DataCollection->GetData(index)->Notes());
  TabControl->setToolTip(notes.empty() ? QString::fromUtf8(NoCommentsText)
                                       : QString::fromStdString(notes).trimmed());
  if (index != LastHintTab) {
    QToolTip::hideText();
    LastHintTab = index;
  }
}

void TChannelView::UpdateZoomBars() {}

void TChannelView::FormActivate() {
  if (OnViewActivate) OnViewActivate(this);
}

void TChannelView::Redraw() {}

void TChannelView::LoadViewParams(const std::string&) {}
void TChannelView::SaveViewParams(const std::string&) {}
void TChannelView::EditViewParams() {}

void TChannelView::closeEvent(QCloseEvent* event) { event->ignore(); }

bool TChannelView::eventFilter(QObject* watched, QEvent* event) {
  if (watched == TabControl && event->type() == QEvent::MouseMove)
    TabControlMouseMove(static_cast<QMouseEvent*>(event)->position().toPoint().x());
  return TMyBaseForm::eventFilter(watched, event);
}

}  // namespace workbench
