#pragma once
// TViewParams: the colours, view options and measuring-pointer picture of one channel's
// chart, stored in the settings store under "View params 0" / "View params 1".
//
//   TViewParams p;                          // defaults
//   p.ReadWrite("View params 1", false);    // read (nothing without MyIniFile)
//   p.UpdateCursorImages();                 // CursorImage/CursorMask for CursorIndex
//
// Colours are 0x00BBGGRR; with the high bit set the low byte names a system colour.
#include <QColor>
#include <QImage>
#include <cstdint>
#include <string>

namespace workbench {

using TColor = uint32_t;

constexpr TColor RGB(uint32_t r, uint32_t g, uint32_t b) { return r | (g << 8) | (b << 16); }
QColor ToQColor(TColor color);
TColor FromQColor(const QColor& color);

inline constexpr int PointerPictureCount = 5;
inline constexpr int PointerPictureSize = 32;
// Captions of the pointer pictures, by CursorIndex.
inline constexpr const char* PointerPictureCaptions[PointerPictureCount] = {
    "Вправо-вниз", "Влево-вниз", "Влево-вверх", "Вправо-вверх", "Оконтованный"};
// Picture `index` (32 x 32: light strokes on black, drawn with OR) and its mask (black
// where the picture is, white elsewhere); index outside 0..4 gives null images.
QImage PointerPicture(int index);
QImage PointerMask(int index);

// "View params " followed by the channel index.
inline std::string ViewParamsSection(int channel) { return "View params " + std::to_string(channel); }

class TViewParams {
 public:
  TViewParams();

  // Reads or writes the section's ten values; nothing without the settings store.
  void ReadWrite(const std::string& section, bool write);
  // Both bitmaps white 32 x 32, then picture CursorIndex when it is 0..4.
  void UpdateCursorImages();

  TColor EditColor = RGB(0, 180, 0);
  TColor RunningColor = RGB(0, 255, 0);
  TColor FrozenColor = RGB(0, 0, 255);
  TColor NonActiveColor = RGB(64, 128, 128);
  TColor PenColor = RGB(255, 255, 0);
  bool ShowCursors = true;
  bool ShowSelection = true;
  bool ShowComments = true;
  bool EmulateFilter = false;
  int32_t CursorIndex = 0;
  QImage CursorImage;
  QImage CursorMask;
};

}  // namespace workbench
