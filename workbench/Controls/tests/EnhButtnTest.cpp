/*
 * Tests TCheckBox95 mostly through two things it reports: WindowStyle(), the bits its properties
 * stand for, and Recreations(), which counts rebuilds. The last test shows real widgets and clicks
 * on them.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include "EnhButtn.h"

namespace workbench {
namespace {

QPixmap Filled(QColor colour) {
  QPixmap pixmap(16, 16);
  pixmap.fill(colour);
  return pixmap;
}

TEST(CheckBox95, DefaultsAndStyleBitsFollowTheProperties) {
  TCheckBox95 box(QString::fromUtf8("&Авто"));
  EXPECT_EQ(box.HorAlignment(), haLeft);
  EXPECT_EQ(box.VerAlignment(), vaCenter);
  EXPECT_FALSE(box.WordWrap());
  EXPECT_FALSE(box.LikeButton());
  EXPECT_EQ(box.WindowStyle(), TCheckBox95::bsLeft | TCheckBox95::bsVCenter);
  box.SetWordWrap(true);
  box.SetHorAlignment(haRight);
  box.SetVerAlignment(vaTop);
  box.SetLikeButton(true);
  // Four properties changed, so four rebuilds. In the style below, the right and top bits have
  // replaced the initial left and centre bits rather than joined them.
  EXPECT_EQ(box.Recreations(), 4);
  EXPECT_EQ(box.WindowStyle(), TCheckBox95::bsMultiLine | TCheckBox95::bsPushLike | TCheckBox95::bsRight |
                                   TCheckBox95::bsTop);
  box.SetWordWrap(true);  // unchanged: no rebuild
  EXPECT_EQ(box.Recreations(), 4);
}

TEST(CheckBox95, PictureOfTheSameKindIsOnlyDrawnAgain) {
  TCheckBox95 box;
  box.SetBitmap(Filled(Qt::red));
  EXPECT_EQ(box.Recreations(), 1);
  EXPECT_TRUE(box.WindowStyle() & TCheckBox95::bsBitmap);
  box.SetBitmap(Filled(Qt::blue));
  // Red to blue is still a bitmap, so the style bits stay and the count remains 1.
  EXPECT_EQ(box.Recreations(), 1);
  box.SetIcon(QIcon(Filled(Qt::green)));
  EXPECT_EQ(box.Recreations(), 2);
  // Masking with both bits shows that the icon bit came and the bitmap bit went.
  EXPECT_EQ(box.WindowStyle() & (TCheckBox95::bsBitmap | TCheckBox95::bsIcon), TCheckBox95::bsIcon);
  box.ClearPicture();
  EXPECT_EQ(box.Recreations(), 3);
  EXPECT_EQ(box.PictureKind(), TCheckBox95::TPictureKind::None);
}

TEST(CheckBox95, WrapsItsTextAndTakesClicksEverywhere) {
  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  auto* box = new TCheckBox95(QStringLiteral("Automatic switching of the ranges"), &window);
  box->SetWordWrap(true);
  auto* button = new TCheckBox95(QStringLiteral("Like a button"), &window);
  button->SetLikeButton(true);
  button->SetHorAlignment(haCenter);
  layout->addWidget(box);
  layout->addWidget(button);
  window.resize(120, 120);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  // At 80 pixels the text needs more lines than at 400.
  EXPECT_GT(box->heightForWidth(80), box->heightForWidth(400));
  QSignalSpy toggled(box, &QCheckBox::toggled);
  // 3 pixels inside the right edge, to show that the whole width takes clicks.
  QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->width() - 3, box->height() / 2));
  EXPECT_TRUE(box->isChecked());
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_TRUE(button->isChecked());
  // The spy watches the first box alone, so the click on the other one does not count.
  EXPECT_EQ(toggled.count(), 1);
  window.grab().save("/tmp/controls19_checkbox.png");
}

}  // namespace
}  // namespace workbench
