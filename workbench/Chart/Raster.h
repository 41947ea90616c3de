#pragma once
// Pixel operations of the chart on 32-bit images (QImage::Format_RGB32), antialiasing off.
//   DrawPolyline   one-pixel line through the points, clipped to `clip`; with `area`, only
//                  the pixels inside it are written (the same pixels a whole line has there)
//   InvertRect     XOR with white: drawing the same band twice removes it
//   OrImage        source OR destination, clipped to `clip`
//   CopyRect       the rectangle of `source` into the same place of `dest`
//   FillRect       the rectangle in one colour
#include <QImage>
#include <QPoint>
#include <QRect>

namespace workbench {

void DrawPolyline(QImage& image, const QPoint* points, int count, QRgb color, const QRect& clip);
void DrawPolyline(QImage& image, const QPoint* points, int count, QRgb color, const QRect& clip, const QRect& area);
void InvertRect(QImage& image, const QRect& rect);
void OrImage(QImage& dest, const QImage& source, QPoint at, const QRect& clip);
void CopyRect(QImage& dest, const QImage& source, const QRect& rect);
void FillRect(QImage& image, const QRect& rect, QRgb color);

}  // namespace workbench
