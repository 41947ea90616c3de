/*
 * Checks that a channel's window stays in step with its document list. The tests change the list,
 * the active index, a tab or a zoom button, then read the effect from the tabs, the chart, the
 * zoom bars or the main window. A new document becomes the active one, so tests that need another
 * one shown select it first. After the last document goes, the index is -1, the data null and the
 * zoom controls disabled.
 */
#include <QMenu>
#include <QMouseEvent>
#include <QTest>
#include <QToolButton>

#include "DrawChart.h"
#include "Workbench.h"
#include "ZoomBar.h"

namespace workbench::testing {
namespace {

using ChannelWindow = Workbench;

TEST(TabCaption, IsTheFilePartAndTheNameOrEitherAlone) {
  struct Case {
    const char* path;
    const char* name;
    const char* caption;
  };
  // A slash and a backslash both end the folder part. "/home/user/" has no file part, so with
  // "Data 3" it gives "Data 3"; the dash appears only between two non-empty parts.
  for (const Case& c : {Case{"C:\\signals\\sine.sgm", "Data 3", "sine.sgm - Data 3"},
                        Case{"/home/user/sine.sgm", "Data 3", "sine.sgm - Data 3"},
                        Case{"sine.sgm", "", "sine.sgm"}, Case{"", "Data 3", "Data 3"},
                        Case{"/home/user/", "Data 3", "Data 3"}, Case{"", "", ""}})
    EXPECT_EQ(TabCaption(c.path, c.name), c.caption) << c.path << " | " << c.name;
}

TEST_F(ChannelWindow, TabsShowTheStoredNameAndTheDocumentsName) {
  TGeneratorData& fresh = NewDocument();
  // The document has no name of its own yet, so the caption is the stored name alone.
  EXPECT_EQ(View(0).TabControl->tabText(0).toStdString(), "Data 0");
  auto named = std::make_unique<TGeneratorData>();
  named->SetName("Data 3");
  Documents(0).Add(std::move(named), "/signals/sine.sgm");
  EXPECT_EQ(View(0).TabControl->count(), 2);
  EXPECT_EQ(View(0).TabControl->tabText(1).toStdString(), "sine.sgm - Data 3");
  // Renaming a document or its file rewrites its tab.
  fresh.SetName("first");
  EXPECT_EQ(View(0).TabControl->tabText(0).toStdString(), "Data 0 - first");
  Documents(0).GetState(1)->SetName("/signals/other.sgm");
  EXPECT_EQ(View(0).TabControl->tabText(1).toStdString(), "other.sgm - Data 3");
}

TEST_F(ChannelWindow, SetActiveIndexKeepsWithinTheDocuments) {
  for (int i = 0; i < 3; ++i) NewDocument();
  // With three documents, 10 is cut to the last index, 2.
  View(0).SetActiveIndex(10);
  EXPECT_EQ(View(0).GetActiveIndex(), 2);
  EXPECT_EQ(View(0).GetData(), Documents(0).GetData(2));
  EXPECT_EQ(View(0).TabControl->currentIndex(), 2);
  View(0).SetActiveIndex(0);
  EXPECT_EQ(View(0).Chart->GetData(), Documents(0).GetData(0));
  // Negative values are not raised to 0: -3 becomes -1, which shows nothing.
  View(0).SetActiveIndex(-3);
  EXPECT_EQ(View(0).GetActiveIndex(), -1);
  EXPECT_EQ(View(0).GetData(), nullptr);
}

TEST_F(ChannelWindow, ClickingATabShowsItsDocumentAndRebindsTheMainWindow) {
  NewDocument();
  NewDocument();
  // The second document is active, so moving to tab 0 is a real change; the tab bar emits no
  // signal for its current index.
  ASSERT_EQ(View(0).GetActiveIndex(), 1);
  View(0).TabControl->setCurrentIndex(0);
  EXPECT_EQ(View(0).GetActiveIndex(), 0);
  EXPECT_EQ(MainForm->CurrentData(), Documents(0).GetData(0));
}

TEST_F(ChannelWindow, DeletingTheShownDocumentShowsTheLastAndTheOnlyOneLeavesItEmpty) {
  for (int i = 0; i < 3; ++i) NewDocument();
  // Kept from before the deletion, because indexes shift: the document at 2 is at 1 once 0 is
  // gone.
  TViewableData* last = Documents(0).GetData(2);
  View(0).SetActiveIndex(0);
  Documents(0).Delete(0);
  EXPECT_EQ(View(0).GetActiveIndex(), 1);
  EXPECT_EQ(View(0).GetData(), last);
  EXPECT_EQ(View(0).TabControl->count(), 2);
  // Each deletion moves the rest down, so index 0 is used twice to empty the list.
  Documents(0).Delete(0);
  Documents(0).Delete(0);
  EXPECT_EQ(View(0).GetActiveIndex(), -1);
  EXPECT_EQ(View(0).GetData(), nullptr);
  EXPECT_FALSE(View(0).Chart->isEnabled());
  EXPECT_EQ(View(0).TabControl->count(), 0);
  for (TZoomBar* bar : {View(0).HorizontalZoomBar, View(0).VerticalZoomBar}) {
    EXPECT_FALSE(bar->ScrollBar()->isEnabled());
    EXPECT_FALSE(bar->ZoomInButton()->isEnabled());
    EXPECT_FALSE(bar->ZoomOutButton()->isEnabled());
  }
  EXPECT_EQ(MainForm->CurrentData(), nullptr);
  EXPECT_FALSE(MainForm->FileSave->isEnabled());
}

TEST_F(ChannelWindow, AtFullViewOnlyZoomInWorksAndZoomingOutClampsToIt) {
  NewDocument();
  TChannelView& view = View(0);
  TZoomBar& bar = *view.HorizontalZoomBar;
  EXPECT_TRUE(bar.ZoomInButton()->isEnabled());
  EXPECT_FALSE(bar.ZoomOutButton()->isEnabled());
  EXPECT_FALSE(bar.ScrollBar()->isEnabled());
  QTest::mouseClick(bar.ZoomInButton(), Qt::LeftButton);
  // One click doubles the zoom from 1.0, the full view.
  EXPECT_DOUBLE_EQ(view.Chart->HorizontalZoom(), 2.0);
  EXPECT_TRUE(bar.ZoomOutButton()->isEnabled());
  EXPECT_TRUE(bar.ScrollBar()->isEnabled());
  EXPECT_EQ(bar.ScrollBar()->maximum(), 100);
  EXPECT_EQ(bar.ScrollBar()->value(), view.Chart->ScrollPosition(false));
  // Scrolling moves the window without another zoom.
  int position = 100;
  bar.OnScroll(&bar, scPosition, position);
  EXPECT_EQ(view.Chart->ScrollPosition(false), 100);
  // From 1.5, halving would give 0.75; the zoom stops at 1.0 instead.
  view.Chart->SetHorizontalZoom(1.5);
  QTest::mouseClick(bar.ZoomOutButton(), Qt::LeftButton);
  EXPECT_DOUBLE_EQ(view.Chart->HorizontalZoom(), 1.0);
  EXPECT_FALSE(bar.ZoomOutButton()->isEnabled());
  EXPECT_FALSE(bar.ScrollBar()->isEnabled());
  EXPECT_TRUE(bar.ZoomInButton()->isEnabled());
  // The vertical bar zooms the value axis.
  QTest::mouseClick(view.VerticalZoomBar->ZoomInButton(), Qt::LeftButton);
  EXPECT_DOUBLE_EQ(view.Chart->VerticalZoom(), 2.0);
  EXPECT_DOUBLE_EQ(view.Chart->HorizontalZoom(), 1.0);
}

TEST_F(ChannelWindow, TheTabUnderTheMouseShowsItsNotes) {
  NewDocument();
  TGeneratorData& noted = NewDocument();
  noted.Notes() = Units::TStrings{"first line", "second line"};
  QTabBar& tabs = *View(0).TabControl;
  // The event goes straight to the tab bar, so the test does not depend on where the real pointer
  // is.
  auto moveTo = [&tabs](int tab) {
    QMouseEvent move(QEvent::MouseMove, QPointF(tabs.tabRect(tab).center()),
                     QPointF(tabs.mapToGlobal(tabs.tabRect(tab).center())), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&tabs, &move);
  };
  moveTo(1);
  EXPECT_EQ(tabs.toolTip().toStdString(), "first line\nsecond line");
  EXPECT_EQ(LastHintTab, 1);
  // Going from the tab with notes to the one without checks that the old tip is replaced, not left
  // standing.
  moveTo(0);
  EXPECT_EQ(tabs.toolTip().toStdString(), NoCommentsText);
  EXPECT_EQ(LastHintTab, 0);
}

TEST_F(ChannelWindow, CannotBeClosedByTheUser) {
  EXPECT_FALSE(View(0).close());
  EXPECT_FALSE(View(0).isHidden());
  EXPECT_FALSE(View(0).windowFlags() & Qt::WindowCloseButtonHint);
  int closeItems = 0;
  for (QAction* item : View(0).systemMenu()->actions())
    if (item->shortcuts().contains(QKeySequence(Qt::CTRL | Qt::Key_F4))) {
      ++closeItems;
      EXPECT_FALSE(item->isEnabled());
    }
  // Without this count the loop would pass even if the menu had no Ctrl+F4 item.
  EXPECT_EQ(closeItems, 1);
}

}  // namespace
}  // namespace workbench::testing
