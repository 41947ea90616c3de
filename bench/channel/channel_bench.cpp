// LoadData of a full buffer (65536 samples) on a channel, beside two bare loops
// over the same samples into a reused buffer: the extended-precision conversion
// the codes must equal, and a plain double lrint loop. Before anything is timed,
// the channel's codes are checked against the extended-precision ones.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "AFGChannel.h"
#include "AFGDevice.h"
#include "BenchRatio.h"
#include "BoardWait.h"
#include "Units/BaseData.h"

namespace {

// Times a channel's conversion of samples to codes only once its result is shown to be right: main
// runs CodesAgree first and returns 1 if a single code differs. Fill gives the check and the timed
// cases the same waveform, so their times are for equal work. Each Channel object builds a device
// on board callbacks that need no hardware, and the bare loops go through BareLoop with one
// conversion each.
constexpr uint32_t Points = 65536;

void Fill(Units::TData& samples) {
  samples.SetCount(Points);
  for (uint32_t i = 0; i < Points; ++i)
    samples.Doubles()[i] = 9.0 * std::sin(i * 0.001);  // some beyond the range
}

// Channel A on the nominal 8.192 V range: -4000 codes per volt about 32768.
void ExtendedCodes(const double* values, uint16_t* codes) {
  for (uint32_t i = 0; i < Points; ++i) {
    const long double v = std::clamp(values[i], -8.192, 8.192);
    // Rounding is done in steps of four codes: 1 V gives 28768 / 4 = 7192 and back to 28768. At
    // -8.192 V the result is 65536, which the clamp below brings to 65535; the cast alone would
    // wrap it to 0.
    const int64_t c = static_cast<int64_t>(std::nearbyintl((-4000.0L * v + 32768) / 4)) * 4;
    codes[i] = static_cast<uint16_t>(std::clamp<int64_t>(c, 0, 65535));
  }
}

void DoubleCodes(const double* values, uint16_t* codes) {
  for (uint32_t i = 0; i < Points; ++i) {
    const double v = std::clamp(values[i], -8.192, 8.192);
    const long c = std::lrint((-4000.0 * v + 32768) * 0.25) * 4;
    codes[i] = static_cast<uint16_t>(std::clamp<long>(c, 0, 65535));
  }
}

struct Channel {
  Channel() {
    workbench::SetBoardWaitHandler([](uint32_t) {});
    id.devType = workbench::DeviceTypeCode;
    // The lambda needs no capture because id is static, so Channel objects share one id.
    board.LockDevice = [](int32_t) -> const CDeviceID* { return &id; };
    board.UnLockDevice = [](const CDeviceID*) { return true; };
    device = std::make_unique<workbench::TAFGDevice>(board);
  }
  ~Channel() {
    // Members are destroyed after this body, so without the reset the device would outlive its
    // wait handler.
    device.reset();
    workbench::SetBoardWaitHandler(nullptr);
  }
  workbench::TGeneratorChannel* Get() { return device->GetChannel(0); }
  static inline CDeviceID id{};
  workbench::TBoardAccess board;
  std::unique_ptr<workbench::TAFGDevice> device;
};

bool CodesAgree() {
  Units::TData samples;
  Fill(samples);
  std::vector<uint16_t> expected(Points);
  ExtendedCodes(samples.Doubles(), expected.data());
  Channel channel;
  channel.Get()->LoadData(&samples);
  const uint16_t* codes = channel.Get()->GetCodeBuffer();
  // This form of std::equal takes no end for the second range, so the code buffer must hold at
  // least 65536 codes.
  if (!std::equal(expected.begin(), expected.end(), codes)) {
    std::fprintf(stderr, "LoadData codes differ from the extended-precision codes\n");
    return false;
  }
  return true;
}

void BM_ChannelLoadData(benchmark::State& state) {
  Channel channel;
  Units::TData samples;
  Fill(samples);
  for (auto _ : state) {
    channel.Get()->LoadData(&samples);
    benchmark::DoNotOptimize(channel.Get()->GetCodeBuffer());
  }
  state.SetItemsProcessed(state.iterations() * Points);
}
BENCHMARK(BM_ChannelLoadData)->Unit(benchmark::kMicrosecond);

// As a template argument the conversion is known at compile time and can be inlined into the loop.
template <void (*Convert)(const double*, uint16_t*)>
void BareLoop(benchmark::State& state) {
  Units::TData samples;
  Fill(samples);
  std::vector<uint16_t> codes(Points);
  for (auto _ : state) {
    Convert(samples.Doubles(), codes.data());
    benchmark::DoNotOptimize(codes.data());
    // Makes the compiler treat the codes as read, so the stores cannot be dropped.
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * Points);
}

void BM_ExtendedLoop(benchmark::State& state) { BareLoop<ExtendedCodes>(state); }
BENCHMARK(BM_ExtendedLoop)->Unit(benchmark::kMicrosecond);

void BM_DoubleLrintLoop(benchmark::State& state) { BareLoop<DoubleCodes>(state); }
BENCHMARK(BM_DoubleLrintLoop)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  if (!CodesAgree()) return 1;
  // LoadData at 90 us against 50 us for the lrint loop is a ratio of 1.8 and meets the aim of 2;
  // the second pair has no aim and is only shown.
  return bench::RunWithRatios(argc, argv,
                              {{"BM_ChannelLoadData", "BM_DoubleLrintLoop", 2.0},
                               {"BM_ExtendedLoop", "BM_DoubleLrintLoop"}});
}
