/*
 * Turns stored colour numbers into Qt colours, draws the small pointer pictures and their masks,
 * and moves one chart's view settings to and from the settings store. Reading the settings changes
 * only plain values, the pointer index among them. The pictures are built from that index in a
 * separate step, so UpdateCursorImages has to follow a read or a change of index before the new
 * pointer can show.
 */
#include "ViewParams.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPalette>

#include "MyIniFile.h"
#include "Units/Exceptions.h"

namespace workbench {

namespace {

// System colours by their platform index (low byte of a colour with the high bit set).
QColor SystemColor(uint32_t index) {
  // The palette is fetched on each call, so a system colour follows the application palette
  // current at that moment.
  const QPalette palette = QGuiApplication::palette();
  switch (index) {
    case 5: return palette.color(QPalette::Base);             // window
    case 6: return palette.color(QPalette::WindowText);       // window frame
    case 8: return palette.color(QPalette::Text);             // window text
    case 10: return palette.color(QPalette::Mid);             // active border
    case 13: return palette.color(QPalette::Highlight);
    case 14: return palette.color(QPalette::HighlightedText);
    case 15: return palette.color(QPalette::Button);          // button face
    case 16: return palette.color(QPalette::Dark);            // button shadow
    case 17: return palette.color(QPalette::PlaceholderText); // grey text
    case 18: return palette.color(QPalette::ButtonText);
    default: return palette.color(QPalette::Window);
  }
}

// Arrow with its tip at the centre, coming from the corner given by the signs.
void DrawArrow(QPainter& p, int sx, int sy) {
  const QPoint tip(16, 16);
  // With sx = 1 and sy = 1 the tail is (4, 4) and the barbs end at (9, 16) and (16, 9), so the
  // arrow points right and down.
  const QPoint tail(16 - sx * 12, 16 - sy * 12);
  p.drawLine(tail, tip);
  p.drawLine(tip, QPoint(16 - sx * 7, 16));
  p.drawLine(tip, QPoint(16, 16 - sy * 7));
}

void ReadColor(const TMyIniFile& ini, const std::string& section, const char* name,
               TColor& color) {
  // The current colour goes in as the fallback value. Only a conversion error is absorbed here;
  // other exceptions reach the caller of ReadWrite.
  try {
    color = static_cast<TColor>(ini.ReadHex(section, name, static_cast<int32_t>(color)));
  } catch (const Units::EConvertError&) {
    // A text that is no hexadecimal number keeps the current colour.
  }
}

bool ReadFlag(const TMyIniFile& ini, const std::string& section, const char* name, bool def) {
  // Only the low byte counts: 256 reads as false, -1 as true.
  return (ini.ReadInteger(section, name, def ? 1 : 0) & 0xFF) != 0;
}

}  // namespace

QColor ToQColor(TColor color) {
  // 0x80000005 gives system colour 5, the window background. Without the high bit, 0x0000B400
  // splits into red 0, green 180, blue 0.
  if (color & 0x80000000u) return SystemColor(color & 0xFF);
  return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

// The result never has the high bit set, so a system colour passed through ToQColor and back
// becomes a fixed colour that no longer follows the palette.
TColor FromQColor(const QColor& color) {
  return RGB(static_cast<uint32_t>(color.red()), static_cast<uint32_t>(color.green()),
             static_cast<uint32_t>(color.blue()));
}

QImage PointerPicture(int index) {
  if (index < 0 || index >= PointerPictureCount) return {};
  QImage image(PointerPictureSize, PointerPictureSize, QImage::Format_RGB32);
  image.fill(Qt::black);
  QPainter p(&image);
  p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::SquareCap));
  switch (index) {
    case 0: DrawArrow(p, 1, 1); break;    // right-down
    case 1: DrawArrow(p, -1, 1); break;   // left-down
    case 2: DrawArrow(p, -1, -1); break;  // left-up
    case 3: DrawArrow(p, 1, -1); break;   // right-up
    // After the range check only index 4 gets here. The four strokes stop at 11 and start again at
    // 21, which leaves the centre (16, 16) open.
    default:
      p.setPen(QPen(Qt::white, 1));
      p.drawEllipse(QPoint(16, 16), 9, 9);
      p.drawEllipse(QPoint(16, 16), 7, 7);
      for (const QLine& l : {QLine(16, 2, 16, 11), QLine(16, 21, 16, 30), QLine(2, 16, 11, 16),
                             QLine(21, 16, 30, 16)})
        p.drawLine(l);
      break;
  }
  return image;
}

QImage PointerMask(int index) {
  // A bad index yields a null image of height 0, so the loops do nothing and the null image is
  // returned.
  QImage mask = PointerPicture(index);
  for (int y = 0; y < mask.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(mask.scanLine(y));
    // Format_RGB32 keeps 0xFF in the top byte, so black is 0xFF000000; without masking that byte
    // off, every pixel would count as part of the picture.
    for (int x = 0; x < mask.width(); ++x)
      line[x] = (line[x] & 0xFFFFFF) ? qRgb(0, 0, 0) : qRgb(255, 255, 255);
  }
  return mask;
}

TViewParams::TViewParams() = default;

void TViewParams::ReadWrite(const std::string& section, bool write) {
  TMyIniFile* ini = MyIniFile;
  if (!ini) return;
  if (write) {
    // The batch object lives until the return below, so all ten writes fall within its lifetime.
    TMyIniFile::TWriteBatch batch;
    // The key texts must match those in the read half, or a stored value is not found again. A
    // system colour becomes a negative int32_t here, and the cast in ReadColor restores its bits.
    ini->WriteHex(section, "Edit color", static_cast<int32_t>(EditColor));
    ini->WriteHex(section, "Pen color", static_cast<int32_t>(PenColor));
    ini->WriteHex(section, "Running color", static_cast<int32_t>(RunningColor));
    ini->WriteHex(section, "Frozen color", static_cast<int32_t>(FrozenColor));
    ini->WriteHex(section, "Non active color", static_cast<int32_t>(NonActiveColor));
    ini->WriteInteger(section, "View cursors", ShowCursors ? 1 : 0);
    ini->WriteInteger(section, "View selection", ShowSelection ? 1 : 0);
    ini->WriteInteger(section, "View comments", ShowComments ? 1 : 0);
    ini->WriteInteger(section, "View filter", EmulateFilter ? 1 : 0);
    ini->WriteInteger(section, "Cursor index", CursorIndex);
    return;
  }
  ReadColor(*ini, section, "Edit color", EditColor);
  ReadColor(*ini, section, "Pen color", PenColor);
  ReadColor(*ini, section, "Running color", RunningColor);
  ReadColor(*ini, section, "Frozen color", FrozenColor);
  ReadColor(*ini, section, "Non active color", NonActiveColor);
  // Unlike the colours, the flags and the index fall back to fixed defaults, not to the values
  // held now.
  ShowCursors = ReadFlag(*ini, section, "View cursors", true);
  ShowSelection = ReadFlag(*ini, section, "View selection", true);
  ShowComments = ReadFlag(*ini, section, "View comments", true);
  EmulateFilter = ReadFlag(*ini, section, "View filter", false);
  // The index is taken as stored, without a range check; UpdateCursorImages copes with one outside
  // 0..4.
  CursorIndex = ini->ReadInteger(section, "Cursor index", 0);
}

void TViewParams::UpdateCursorImages() {
  // The members are assigned in place, so pointers to them, such as those the pointer mode's
  // handler keeps, stay valid. A new QImage has undefined pixels until it is filled.
  CursorImage = QImage(PointerPictureSize, PointerPictureSize, QImage::Format_RGB32);
  CursorMask = QImage(PointerPictureSize, PointerPictureSize, QImage::Format_RGB32);
  CursorImage.fill(Qt::white);
  CursorMask.fill(Qt::white);
  if (CursorIndex < 0 || CursorIndex >= PointerPictureCount) return;
  CursorImage = PointerPicture(CursorIndex);
  CursorMask = PointerMask(CursorIndex);
}

}  // namespace workbench
