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
  font.setPixelSize(text.size() > 1 ? 9 : 12);
  font.setBold(true);
  painter.setFont(font);
  painter.setPen(ink);
  painter.drawText(pixmap.rect(), Qt::AlignCenter, text);
  return QIcon(pixmap);
}

QIcon Style(QStyle::StandardPixmap which) { return QApplication::style()->standardIcon(which); }

}  // namespace

QIcon StandartImage(int index) {
  switch (index) {
    case 0: return Glyph(QStringLiteral("✂"), Qt::darkRed);
    case 1: return Glyph(QStringLiteral("⎘"), Qt::darkBlue);
    case 2: return Glyph(QStringLiteral("⎀"), Qt::darkBlue);
    case 3: return Style(QStyle::SP_ArrowBack);
    case 4: return Style(QStyle::SP_ArrowForward);
    case 5: return Style(QStyle::SP_DialogCloseButton);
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
  static const char* const glyphs[] = {"↖", "⌖", "⇹", "✎"};
  if (index < 0 || index > 3) return {};
  return Glyph(QString::fromUtf8(glyphs[index]), Qt::black);
}

QIcon AcquisitionImage(int index) {
  static const char* const glyphs[] = {"▶A", "▶Б", "▶AБ", "○", "●A", "●Б"};
  if (index < 0 || index > 5) return {};
  return Glyph(QString::fromUtf8(glyphs[index]), index < 3 ? Qt::darkGreen : Qt::darkBlue, 28, 16);
}

}  // namespace workbench
