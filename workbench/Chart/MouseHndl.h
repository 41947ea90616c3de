#pragma once
// The four mouse modes of TDrawChart. The chart hands every left and right press and
// release and every move to the current mode's handler, then does its own zoom and
// panning where the mode left them on.
//   standard  leaves the mouse to zoom and panning
//   pointer   left / right press places measuring pointer 0 / 1 (document OnViewChange)
//   select    left press and drag edit the selection; Shift extends it
//   draw      left drag draws a curve (right press adds one point); leaving the mode
//             writes it into a copy of the samples and offers it through the document's
//             OnSamplesSupplied
#include <QImage>
#include <QRect>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "Units/Classes.h"

namespace workbench {

class TDrawChart;
class TViewableData;

enum TMouseButton : int32_t { mbLeft = 0, mbRight = 1, mbMiddle = 2 };
inline constexpr uint32_t MK_SHIFT = 4;

class TMouseHandler : public Units::TObject {
 public:
  explicit TMouseHandler(TDrawChart& chart) : chart_(chart) {}
  ~TMouseHandler() override = default;
  TMouseHandler(const TMouseHandler&) = delete;
  TMouseHandler& operator=(const TMouseHandler&) = delete;

  virtual bool PassToChart() const { return passToChart_; }
  virtual void Activate() {}
  virtual void Paint(QImage& bitmap) = 0;
  // The pixels Paint may change now (the chart redraws them when the overlay moves); the
  // whole plot unless a mode knows better.
  virtual QRect PaintRect() const;
  virtual void Reset() {}
  virtual void Deactivate() {}
  // x, y: client pixels of the chart.
  virtual void MouseMove(int x, int y, uint32_t keys);
  virtual void MouseDown(uint32_t keys, int32_t button) = 0;
  virtual void MouseUp(uint32_t keys, int32_t button) = 0;

  // The position part of MouseMove: X and Y from the pixel.
  void SetPosition(int x, int y);
  TViewableData* GetData() const;
  double GetX() const { return x_; }
  double GetY() const { return y_; }
  // X in seconds.
  double GetTime() const;

 protected:
  TDrawChart& Chart() const { return chart_; }

 private:
  double x_ = 0;
  double y_ = 0;
  bool passToChart_ = true;
  TDrawChart& chart_;
};

class TStandartMouseHandler : public TMouseHandler {
 public:
  using TMouseHandler::TMouseHandler;
  void Activate() override;
  void Paint(QImage&) override {}
  QRect PaintRect() const override { return {}; }
  void MouseDown(uint32_t, int32_t) override {}
  void MouseUp(uint32_t, int32_t) override {}
};

class TPointerMouseHandler : public TMouseHandler {
 public:
  // The two pictures belong to the chart's view settings.
  TPointerMouseHandler(TDrawChart& chart, const QImage* image, const QImage* mask)
      : TMouseHandler(chart), cursorImage_(image), cursorMask_(mask) {}
  void Activate() override;
  void Deactivate() override;
  void Paint(QImage& bitmap) override;
  QRect PaintRect() const override;
  void MouseDown(uint32_t keys, int32_t button) override;
  void MouseUp(uint32_t, int32_t) override {}

 private:
  // Where the picture goes for each placed pointer (empty for one not placed).
  std::array<QRect, 2> PictureRects() const;

  const QImage* cursorImage_;
  const QImage* cursorMask_;
};

class TSelectMouseHandler : public TMouseHandler {
 public:
  using TMouseHandler::TMouseHandler;
  void Activate() override;
  void Paint(QImage&) override {}
  QRect PaintRect() const override { return {}; }
  void MouseMove(int x, int y, uint32_t keys) override;
  void MouseDown(uint32_t keys, int32_t button) override;
  void MouseUp(uint32_t keys, int32_t button) override;
  bool Selecting() const { return selecting_; }

 private:
  // Moves the end that the time decides: past the end, at or before the start, or else
  // the end moved last.
  void MoveEnd(double time);

  bool selecting_ = false;
  uint8_t movingEnd_ = 0;
};

struct TDrawPoint {
  double X;  // display time units
  double Y;  // output units
};

class TDrawMouseHandler : public TMouseHandler {
 public:
  using TMouseHandler::TMouseHandler;
  void Activate() override;
  void Deactivate() override;
  void Reset() override;
  void Paint(QImage& bitmap) override;
  QRect PaintRect() const override;
  void MouseMove(int x, int y, uint32_t keys) override;
  void MouseDown(uint32_t keys, int32_t button) override;
  void MouseUp(uint32_t keys, int32_t button) override;

  // Keeps the list ordered by X; a stroke running back replaces what it passes.
  void AddPoint(double x, double y);
  // Forgets the drawn curve (another document is shown).
  void DropPoints();
  const std::vector<TDrawPoint>& Points() const { return points_; }
  bool Drawing() const { return drawing_; }

 private:
  // The drawn points in client pixels.
  std::vector<QPoint> ScreenPoints() const;

  std::vector<TDrawPoint> points_;
  int32_t lastIndex_ = 0;
  bool drawing_ = false;
};

}  // namespace workbench
