#pragma once
// A shown chart over a document of one sample per microsecond (display unit мкс, so a
// display time is a sample position).
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QTest>
#include <cmath>
#include <memory>
#include <vector>

#include "Data/ViewData.h"
#include "DrawChart.h"

namespace workbench::testing {

// A document whose active segment the test sets (seconds).
class TSegmentData : public TViewableData {
 public:
  double ActiveStart() const override { return activeStart; }
  double ActiveLength() const override { return activeLength; }
  double activeStart = 0;
  double activeLength = 1e9;
};

inline std::unique_ptr<TSegmentData> MakeDocument(const std::vector<double>& samples) {
  auto doc = std::make_unique<TSegmentData>();
  doc->SetDivider(99);  // 1 us per sample on the 100 MHz clock
  doc->GetData().SetCount(static_cast<uint32_t>(samples.size()));
  if (!samples.empty()) doc->GetData().WriteItems(samples.data(), 0, static_cast<int32_t>(samples.size()));
  doc->ViewRect() = doc->GetFullRect();
  return doc;
}

inline std::vector<double> Ramp(int n, double from, double to) {
  std::vector<double> v(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) v[static_cast<size_t>(i)] = n > 1 ? from + (to - from) * i / (n - 1) : from;
  return v;
}

struct ChartTest : ::testing::Test {
  void SetUp() override {
    chart = std::make_unique<TDrawChart>(nullptr);
    chart->resize(420, 300);
    chart->show();
  }
  void Show(TViewableData* data) {
    chart->SetData(data);
    Paint();
  }
  // A full paint, as the screen would get it.
  QImage Paint() { return chart->grab().toImage().convertToFormat(QImage::Format_RGB32); }
  // The pixel column of a time in display units.
  int XOf(double t) const {
    const QRect r = chart->ChartRect();
    const auto& a = chart->BottomAxis();
    return r.left() + static_cast<int>(std::lround((t - a.Minimum) / (a.Maximum - a.Minimum) * (r.right() - r.left())));
  }
  int YOf(double v) const {
    const QRect r = chart->ChartRect();
    const auto& a = chart->LeftAxis();
    return r.top() + static_cast<int>(std::lround((a.Maximum - v) / (a.Maximum - a.Minimum) * (r.bottom() - r.top())));
  }
  void Press(Qt::MouseButton b, QPoint p, Qt::KeyboardModifiers m = {}) { QTest::mousePress(chart.get(), b, m, p); }
  void Release(Qt::MouseButton b, QPoint p, Qt::KeyboardModifiers m = {}) { QTest::mouseRelease(chart.get(), b, m, p); }
  void Move(QPoint p, Qt::MouseButtons held = Qt::NoButton) {
    QMouseEvent e(QEvent::MouseMove, p, chart->mapToGlobal(p), Qt::NoButton, held, Qt::NoModifier);
    QApplication::sendEvent(chart.get(), &e);
  }
  void Drag(Qt::MouseButton b, QPoint from, QPoint to) {
    Press(b, from);
    Move(to, b);
    Release(b, to);
  }

  std::unique_ptr<TDrawChart> chart;
};

}  // namespace workbench::testing
