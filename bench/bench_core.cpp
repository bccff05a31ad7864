// How long the work behind one button press takes, without the disk and the
// toolkit: a random serial of each type, the filled header, and the decoding
// of a 4 MiB Intel HEX firmware whose records come in ascending and in
// descending order of their addresses (the cost must not depend on it).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <variant>

#include "firmware/intel_hex.h"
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

// An Intel HEX text of 16-byte data records covering `bytes` bytes, in
// ascending or descending order of their addresses.
std::string HexText(std::size_t bytes, bool descending) {
  std::string text;
  const std::size_t records = bytes / 16;
  text.reserve(records * 45 + 64);
  char line[64];
  for (std::size_t n = 0; n < records; ++n) {
    const std::size_t index = descending ? records - 1 - n : n;
    const std::uint32_t address = static_cast<std::uint32_t>(index * 16);
    if (n == 0 || (address & 0xFFFF) == (descending ? 0xFFF0 : 0)) {
      const unsigned high = address >> 16;
      const unsigned sum = (0x100 - ((2 + 4 + (high >> 8) + (high & 0xFF)) & 0xFF)) & 0xFF;
      std::snprintf(line, sizeof line, ":02000004%04X%02X\r\n", high, sum);
      text += line;
    }
    unsigned sum = 16 + ((address >> 8) & 0xFF) + (address & 0xFF);
    std::string data;
    for (int i = 0; i < 16; ++i) {
      const unsigned value = static_cast<unsigned>((index * 16 + i) & 0xFF);
      sum += value;
      std::snprintf(line, sizeof line, "%02X", value);
      data += line;
    }
    std::snprintf(line, sizeof line, ":10%04X00%s%02X\r\n", address & 0xFFFF, data.c_str(),
                  (0x100 - (sum & 0xFF)) & 0xFF);
    text += line;
  }
  return text + ":00000001FF\r\n";
}

void BM_DecodeIntelHex(benchmark::State& state) {
  const std::string text = HexText(std::size_t{4} * 1024 * 1024 * 16 / 45, state.range(0) != 0);
  if (!std::holds_alternative<firmware::HexImage>(firmware::DecodeIntelHex(text))) {
    state.SkipWithError("the benchmark's HEX text is refused");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(firmware::DecodeIntelHex(text));
  state.SetLabel(state.range(0) != 0 ? "descending" : "ascending");
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_DecodeIntelHex)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
