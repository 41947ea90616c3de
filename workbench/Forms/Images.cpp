/*
 * Paints the small action icons at run time instead of loading image files. Characters go through
 * Glyph, the sheets and the measuring pointers are drawn shape by shape, and the rest come from
 * the current widget style. The index functions return a null icon for a number that has no
 * picture. Pixmaps and styles need a running QApplication, so nothing here may be called before it
 * exists.
 */
#include "Images.h"

#include <QApplication>
#include <QPainter>
#include <QPixmap>
#include <QStyle>

namespace workbench {
namespace {

// A glyph of one or two characters on a plain tile.
QIcon Glyph(const QString& text, QColor ink, int width = 16, int height = 16) {
  QPixmap pixmap(width, height);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  QFont font(QStringLiteral("Arial"));
  // size() counts UTF-16 units: "✂" is 1 and gets 12 pixels, "▶AБ" is 3 and drops to 9 so that it
  // fits its tile.
  font.setPixelSize(text.size() > 1 ? 9 : 12);
  font.setBold(true);
  painter.setFont(font);
  painter.setPen(ink);
  painter.drawText(pixmap.rect(), Qt::AlignCenter, text);
  return QIcon(pixmap);
}

QIcon Style(QStyle::StandardPixmap which) { return QApplication::style()->standardIcon(which); }

// Two sheets, the front one over the back one.
QIcon Sheets(bool clip) {
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setPen(Qt::darkBlue);
  painter.setBrush(Qt::white);
  if (clip) {
    painter.setBrush(QColor(200, 160, 90));
    painter.drawRect(2, 2, 10, 12);
    painter.setBrush(Qt::white);
    painter.drawRect(6, 6, 8, 9);
    painter.fillRect(5, 1, 4, 3, Qt::darkGray);
  } else {
    painter.drawRect(1, 1, 8, 10);
    painter.drawRect(6, 5, 8, 10);
  }
  return QIcon(pixmap);
}

// The two measuring pointers: a vertical line with a cross.
QIcon Pointers() {
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setPen(Qt::black);
  painter.drawLine(4, 1, 4, 14);
  painter.drawLine(11, 1, 11, 14);
  painter.drawLine(1, 8, 14, 8);
  return QIcon(pixmap);
}

}  // namespace

QIcon StandartImage(int index) {
  switch (index) {
    case 0: return Glyph(QStringLiteral("✂"), Qt::darkRed);
    case 1: return Sheets(false);
    case 2: return Sheets(true);
    case 3: return Style(QStyle::SP_ArrowBack);
    case 4: return Style(QStyle::SP_ArrowForward);
    case 5: return Glyph(QStringLiteral("✕"), Qt::darkRed);
    case 6: return Style(QStyle::SP_FileIcon);
    case 7: return Style(QStyle::SP_DialogOpenButton);
    case 8: return Style(QStyle::SP_DialogSaveButton);
    case 15: return Glyph(QStringLiteral("☰"), Qt::black);
    case 16: return Glyph(QStringLiteral("▥"), Qt::black);
    case 17: return Glyph(QStringLiteral("❐"), Qt::black);
    case 18: return Glyph(QStringLiteral("A"), Qt::darkGreen);
    case 19: return Glyph(QStringLiteral("Б"), Qt::darkGreen);
    default: return {};
  }
}

QIcon ModeImage(int index) {
  static const char* const glyphs[] = {"↖", "", "⇹", "✎"};
  // Slot 1 of the table is a blank that keeps the later glyphs at their index; that picture comes
  // from Pointers.
  if (index < 0 || index > 3) return {};
  if (index == 1) return Pointers();
  return Glyph(QString::fromUtf8(glyphs[index]), Qt::black);
}

QIcon AcquisitionImage(int index) {
  static const char* const glyphs[] = {"▶A", "▶Б", "▶AБ", "○", "●A", "●Б"};
  if (index < 0 || index > 5) return {};
  // Indexes 0 to 2 are green and 3 to 5 blue; the tile is 28 wide because a glyph text runs to
  // three characters.
  return Glyph(QString::fromUtf8(glyphs[index]), index < 3 ? Qt::darkGreen : Qt::darkBlue, 28, 16);
}

QIcon GeneratorImage(const QString& name) {
  // An empty name gives a blank transparent tile, which is still not a null icon.
  return Glyph(name.left(1), Qt::darkMagenta);
}

}  // namespace workbench
