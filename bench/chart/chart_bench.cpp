// The editing chart drawn offscreen into a 1600 x 900 image, beside QCustomPlot (its
// default adaptive sampling on) drawing the same samples into an image of the same size:
// a full repaint (frame, axes, projection, curve) for documents of 65,536 and 1,048,576
// samples of noise and of a sine, and the chart's mouse-driven redraw (the selection band
// moved). The chart is a shown window: each iteration ends with the event loop painting
// what the chart marked for update into the window's screen image, as on a mouse move.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPaintEvent>
#include <QImage>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <qcustomplot.h>
#include <random>
#include <string>
#include <vector>

#include "BenchRatio.h"
#include "Data/ViewData.h"
#include "DrawChart.h"

namespace {

using namespace workbench;

constexpr int Width = 1600, Height = 900;

std::vector<double> Samples(int n, bool noise) {
  std::vector<double> v(static_cast<size_t>(n));
  std::mt19937 gen(7);
  std::uniform_real_distribution<double> u(-4, 4);
  for (int i = 0; i < n; ++i) v[static_cast<size_t>(i)] = noise ? u(gen) : 4 * std::sin(2 * M_PI * i / 8192.0);
  return v;
}

std::unique_ptr<TViewableData> Document(const std::vector<double>& v) {
  auto doc = std::make_unique<TViewableData>();
  doc->SetDivider(99);  // 1 us per sample
  doc->GetData().SetCount(static_cast<uint32_t>(v.size()));
  doc->GetData().WriteItems(v.data(), 0, static_cast<int32_t>(v.size()));
  doc->ViewRect() = doc->GetFullRect();
  return doc;
}

// Counts the chart's paints and the pixels they cover.
struct PaintProbe : QObject {
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) {
      ++paints;
      for (const QRect& r : static_cast<QPaintEvent*>(e)->region()) pixels += static_cast<double>(r.width()) * r.height();
    }
    return false;
  }
  int paints = 0;
  double pixels = 0;
};

struct OurChart {
  explicit OurChart(const std::vector<double>& v) : doc(Document(v)), chart(nullptr) {
    chart.resize(Width, Height);
    chart.SetData(doc.get());
    chart.show();
    QApplication::processEvents();
    chart.installEventFilter(&probe);
  }
  // Runs the event loop as after a mouse move; fails the case when the chart was not
  // painted exactly once.
  void Paint(benchmark::State& state) {
    const int before = probe.paints;
    QApplication::processEvents();
    if (probe.paints != before + 1) state.SkipWithError("the chart was not painted once");
  }
  void Report(benchmark::State& state) const {
    state.counters["painted_px"] = benchmark::Counter(probe.pixels / std::max(1, probe.paints));
  }
  std::unique_ptr<TViewableData> doc;
  TDrawChart chart;
  PaintProbe probe;
};

void OursFull(benchmark::State& state, int n, bool noise) {
  OurChart c(Samples(n, noise));
  for (auto _ : state) {
    c.chart.DataChanged();
    c.Paint(state);
  }
  c.Report(state);
}

void OursRedraw(benchmark::State& state, int n, bool noise) {
  OurChart c(Samples(n, noise));
  const double duration = c.doc->IndexToTime(n);
  int step = 0;
  for (auto _ : state) {
    // The band follows the mouse across the window.
    ++step;
    c.doc->SetSelection(0, duration * 0.2);
    c.doc->SetSelection(1, duration * (0.3 + 0.4 * (step % 50) / 50.0));
    c.chart.Redraw();
    c.Paint(state);
  }
  c.Report(state);
}

void QcpFull(benchmark::State& state, int n, bool noise) {
  const std::vector<double> v = Samples(n, noise);
  QCustomPlot plot;
  plot.resize(Width, Height);
  QVector<double> keys(n), values(n);
  for (int i = 0; i < n; ++i) {
    keys[i] = i;  // microseconds
    values[i] = v[static_cast<size_t>(i)];
  }
  QCPGraph* graph = plot.addGraph();
  graph->setData(keys, values, true);
  plot.xAxis->setRange(0, n);
  plot.yAxis->setRange(-10, 10);
  plot.xAxis->setLabel(QStringLiteral("Время, мкс"));
  plot.yAxis->setLabel(QStringLiteral("Напряжение, Вольт"));
  QImage image(Width, Height, QImage::Format_RGB32);
  for (auto _ : state) {
    QCPPainter painter(&image);
    plot.toPainter(&painter, Width, Height);
    painter.end();
    benchmark::DoNotOptimize(image.constBits());
  }
}

std::string Name(const char* what, int n, bool noise) {
  return std::string(what) + "/" + (noise ? "noise" : "sine") + "/" + std::to_string(n);
}

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  std::vector<bench::RatioReporter::Pair> pairs;
  for (int n : {65536, 1048576}) {
    for (bool noise : {true, false}) {
      const std::string ours = Name("Chart_Full", n, noise), redraw = Name("Chart_Redraw", n, noise),
                        qcp = Name("QCustomPlot_Full", n, noise);
      benchmark::RegisterBenchmark(ours.c_str(), OursFull, n, noise)->Unit(benchmark::kMillisecond);
      benchmark::RegisterBenchmark(redraw.c_str(), OursRedraw, n, noise)->Unit(benchmark::kMillisecond);
      benchmark::RegisterBenchmark(qcp.c_str(), QcpFull, n, noise)->Unit(benchmark::kMillisecond);
      pairs.push_back({ours, qcp, 1.0});
      pairs.push_back({redraw, ours, 0.2});
    }
  }
  return bench::RunWithRatios(argc, argv, pairs);
}
