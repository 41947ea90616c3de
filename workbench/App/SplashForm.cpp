/*
 * Builds a borderless, always-on-top splash window with a cached sine picture on the left, a white
 * panel of title and credits beside it and a status line along the bottom. The constructor lays
 * everything out in fixed pixels and finishes by filling the credit texts. After that, callers
 * change the status line through ShowStatus and place the window with CenterOnScreen. The picture
 * and the text colouring are free functions that don't depend on the form.
 */
#include "SplashForm.h"

#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>
#include <QScreen>
#include <cmath>

namespace workbench {

namespace {

constexpr int kBorder = 2;
constexpr int kClientWidth = 495;
constexpr int kClientHeight = 149;

// Texts of the two credit labels.
constexpr const char* kCreditText = "КорВекс";
constexpr const char* kBottomCreditPrefix = "Разработка: ";
constexpr const char* kBottomCreditText = "ZELVO";

// Sizes are in pixels, not points, so the text keeps its proportion to the fixed label rectangles
// whatever the screen's DPI.
QFont Verdana(int pixels, bool bold, bool italic = false) {
  QFont font(QStringLiteral("Verdana"));
  font.setPixelSize(pixels);
  font.setBold(bold);
  font.setItalic(italic);
  return font;
}

}  // namespace

// Asks the widget which palette role it draws its text with, and changes that role in this
// widget's palette only.
void SetTextColor(QWidget& widget, const QColor& color) {
  QPalette palette = widget.palette();
  palette.setColor(widget.foregroundRole(), color);
  widget.setPalette(palette);
}

// The program's picture: one period of a sine on a grid, drawn once.
QPixmap ProgramPicture() {
  // The cache may drop the entry under memory pressure; the next call then draws the picture
  // again.
  const QString key = QStringLiteral("workbench/ProgramPicture");
  QPixmap pixmap;
  if (QPixmapCache::find(key, &pixmap)) return pixmap;
  pixmap = QPixmap(128, 128);
  pixmap.fill(QColor(0, 0, 128));
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(64, 64, 160), 1));
  for (int i = 16; i < 128; i += 16) {
    p.drawLine(i, 8, i, 120);
    p.drawLine(8, i, 120, i);
  }
  QPainterPath wave;
  for (int x = 8; x <= 120; ++x) {
    // Screen y grows downward, so the sine is subtracted: x = 8 gives y = 64, x = 36 the crest at
    // y = 20, and x = 120 is back at 64.
    const double y = 64 - 44 * std::sin((x - 8) / 112.0 * 2 * M_PI);
    if (x == 8)
      wave.moveTo(x, y);
    else
      wave.lineTo(x, y);
  }
  p.setPen(QPen(Qt::yellow, 3));
  p.drawPath(wave);
  // Painting ends before the pixmap is cached and returned, so no copy is taken while a painter is
  // still active on it.
  p.end();
  QPixmapCache::insert(key, pixmap);
  return pixmap;
}

TSplashForm::TSplashForm(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
  setObjectName(QStringLiteral("SplashForm"));
  // 495 + 4 by 149 + 4 gives a window of 499 by 153.
  setFixedSize(kClientWidth + 2 * kBorder, kClientHeight + 2 * kBorder);
  setAutoFillBackground(true);
  QPalette navy = palette();
  navy.setColor(QPalette::Window, QColor(0, 0, 128));
  setPalette(navy);

  auto* icon = new QLabel(this);
  icon->setObjectName(QStringLiteral("IconImage"));
  icon->setGeometry(kBorder, kBorder, 128, 128);
  icon->setPixmap(ProgramPicture());

  auto* panel = new QFrame(this);
  panel->setObjectName(QStringLiteral("Panel2"));
  // Spans x 128 to 497, covering the picture's last 2 pixels because later siblings stack on top.
  // It ends at y = 131, where the status line begins.
  panel->setGeometry(kBorder + 128 - 2, kBorder, 369, 129);
  panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  // A child widget doesn't fill its own background by default; without this the navy would show
  // through.
  panel->setAutoFillBackground(true);
  QPalette white = panel->palette();
  white.setColor(QPalette::Window, Qt::white);
  panel->setPalette(white);

  InfoLabel = new QLabel(QStringLiteral("Генератор сигналов произвольной формы"), panel);
  InfoLabel->setObjectName(QStringLiteral("InfoLabel"));
  InfoLabel->setGeometry(8, 6, 353, 62);
  InfoLabel->setAlignment(Qt::AlignCenter);
  InfoLabel->setWordWrap(true);
  InfoLabel->setFont(Verdana(23, true, true));
  SetTextColor(*InfoLabel, Qt::blue);

  auto* bevel = new QFrame(panel);
  bevel->setObjectName(QStringLiteral("Bevel1"));
  bevel->setGeometry(8, 70, 353, 2);
  bevel->setFrameStyle(QFrame::HLine | QFrame::Raised);

  CreditLabel = new QLabel(panel);
  CreditLabel->setGeometry(8, 76, 353, 24);
  CreditLabel->setAlignment(Qt::AlignCenter);
  CreditLabel->setFont(Verdana(17, true));
  SetTextColor(*CreditLabel, QColor(192, 192, 192));

  BottomCreditLabel = new QLabel(panel);
  BottomCreditLabel->setGeometry(8, 106, 353, 18);
  BottomCreditLabel->setAlignment(Qt::AlignCenter);
  BottomCreditLabel->setFont(Verdana(13, false));
  SetTextColor(*BottomCreditLabel, Qt::black);

  StaticText1 = new QLabel(this);
  StaticText1->setObjectName(QStringLiteral("StaticText1"));
  StaticText1->setGeometry(kBorder, kBorder + kClientHeight - 20, kClientWidth, 20);
  QFont status(QStringLiteral("MS Sans Serif"));
  status.setPixelSize(13);
  StaticText1->setFont(status);
  SetTextColor(*StaticText1, Qt::white);

  // Must follow the creation of both credit labels, which it dereferences.
  FormCreate();
}

void TSplashForm::FormCreate() {
  BottomCreditLabel->setText(QString::fromUtf8(kBottomCreditPrefix) +
                             QString::fromUtf8(kBottomCreditText));
  CreditLabel->setText(QString::fromUtf8(kCreditText));
}

void TSplashForm::ShowStatus(const QString& text) {
  StaticText1->setText(text);
  // setText only schedules a paint; repainting at once shows the text even while the caller keeps
  // the event loop waiting.
  StaticText1->repaint();
}

// Centres on the primary screen's full area, taskbar included: on 1920 by 1080 at the origin the
// window goes to 710, 463. With no screen it stays where it is.
void TSplashForm::CenterOnScreen() {
  QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect area = screen->geometry();
  // Integer division truncating toward zero.
  move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
}

}  // namespace workbench
