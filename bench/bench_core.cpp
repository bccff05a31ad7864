// How long the work behind one button press takes, without the disk and the
// toolkit: a random serial of each type, and the filled header.
#include <benchmark/benchmark.h>

#include "firmware/usb_config_header.h"
#include "platform/platform.h"
#include "serial/random_serial.h"

namespace {

void BM_RandomSerial(benchmark::State& state) {
  serial::ClockRandomSource source(&platform::HighResolutionClock, &platform::SystemRandom64);
  const int type = static_cast<int>(state.range(0));
  for (auto _ : state) {
    source.Reseed();
    benchmark::DoNotOptimize(serial::MakeRandomSerial(type, source));
  }
}
BENCHMARK(BM_RandomSerial)->DenseRange(0, 3);

void BM_FilledHeader(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(firmware::MakeUsbConfigHeader("ab'C\\äöü€ xyz/:*"));
}
BENCHMARK(BM_FilledHeader);

}  // namespace

BENCHMARK_MAIN();
