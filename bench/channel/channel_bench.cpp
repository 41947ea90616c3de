// LoadData of a full buffer (65536 samples) on a channel, beside the bare loop that
// clamps, scales and rounds the same samples into a reused buffer.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "AFGChannel.h"
#include "AFGDevice.h"
#include "BoardWait.h"
#include "Units/BaseData.h"

namespace {

constexpr uint32_t Points = 65536;

void Fill(Units::TData& samples) {
  samples.SetCount(Points);
  for (uint32_t i = 0; i < Points; ++i)
    samples.Doubles()[i] = 9.0 * std::sin(i * 0.001);  // some beyond the range
}

void BM_ChannelLoadData(benchmark::State& state) {
  workbench::SetBoardWaitHandler([](uint32_t) {});
  static CDeviceID id{};
  id.devType = workbench::DeviceTypeCode;
  workbench::TBoardAccess board;
  board.LockDevice = [](int32_t) -> const CDeviceID* { return &id; };
  board.UnLockDevice = [](const CDeviceID*) { return true; };
  auto device = std::make_unique<workbench::TAFGDevice>(board);
  Units::TData samples;
  Fill(samples);
  auto* channel = device->GetChannel(0);
  for (auto _ : state) {
    channel->LoadData(&samples);
    benchmark::DoNotOptimize(channel->GetCodeBuffer());
  }
  state.SetItemsProcessed(state.iterations() * Points);
  device.reset();
  workbench::SetBoardWaitHandler(nullptr);
}
BENCHMARK(BM_ChannelLoadData);

void BM_BareConversion(benchmark::State& state) {
  Units::TData samples;
  Fill(samples);
  std::vector<uint16_t> codes(Points);
  const double* values = samples.Doubles();
  for (auto _ : state) {
    for (uint32_t i = 0; i < Points; ++i) {
      const long double v = std::clamp(values[i], -8.192, 8.192);
      const int64_t c = static_cast<int64_t>(std::nearbyintl((-4000.0L * v + 32768) / 4)) * 4;
      codes[i] = static_cast<uint16_t>(std::clamp<int64_t>(c, 0, 65535));
    }
    benchmark::DoNotOptimize(codes.data());
  }
  state.SetItemsProcessed(state.iterations() * Points);
}
BENCHMARK(BM_BareConversion);

}  // namespace

BENCHMARK_MAIN();
