// The firmware command from the press to the script's start, against the bare
// write of the same header bytes the same way, in one run. Prints the ratio
// of their medians last.
//
// The command is composed of the core's own steps in the order Button1Click
// takes them: the length check, the refusal check, the filled header, its
// write into usbdrv/, the script's path and presence, and the start, which
// here is a stub (starting a process is the system's time, not ours).
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include "firmware/firmware_creation.h"
#include "firmware/usb_config_header.h"
#include "floors/bare_write.h"
#include "platform/platform.h"
#include "serial/serial_check.h"

namespace {

constexpr std::string_view kSerial = "0123456789ABCDEF";

// A firmware package in a fresh folder: usbdrv/ and the build script.
class Package {
 public:
  Package() {
    std::string pattern = (std::filesystem::temp_directory_path() / "ft-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    folder_ = pattern + "/";
    std::filesystem::create_directory(folder_ + "usbdrv");
    platform::WriteNewFile(firmware::ScriptPath(folder_), "exit 0\n");
  }
  ~Package() { std::filesystem::remove_all(folder_); }
  const std::string& Folder() const { return folder_; }

 private:
  std::string folder_;
};

const Package& ThePackage() {
  static const Package package;
  return package;
}

// Stands in for platform::StartScript: takes what it would be given.
void StubStart(const std::string& script, std::string_view argument) {
  benchmark::DoNotOptimize(script.data());
  benchmark::DoNotOptimize(argument.data());
}

bool FirmwareCommand(const std::string& folder, std::string_view serial) {
  if (serial::CheckSerialLength(serial).state != serial::SerialLengthState::Exact) return false;
  if (firmware::ForbiddenCharacterMessage(serial)) return false;
  if (!firmware::WriteUsbConfigHeader(folder, firmware::MakeUsbConfigHeader(serial))) return false;
  const std::string script = firmware::ScriptPath(folder);
  if (!platform::FileExists(script)) return false;
  StubStart(script, serial);
  return true;
}

void BM_FirmwareCommand(benchmark::State& state) {
  const std::string& folder = ThePackage().Folder();
  for (auto _ : state) {
    if (!FirmwareCommand(folder, kSerial)) state.SkipWithError("the command stopped short");
  }
}
BENCHMARK(BM_FirmwareCommand);

void BM_BareWrite(benchmark::State& state) {
  const std::string& folder = ThePackage().Folder();
  const std::string path = firmware::HeaderFilePath(folder);
  const std::string bytes = firmware::MakeUsbConfigHeader(kSerial);
  for (auto _ : state) {
    if (!floors::BareWrite(path, bytes)) state.SkipWithError("the bare write failed");
  }
}
BENCHMARK(BM_BareWrite);

// The console report, remembering each median's real time per iteration.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  RatioReporter() : ConsoleReporter(OO_Tabular) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
        medians[run.run_name.function_name] = run.GetAdjustedRealTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> medians;
};

}  // namespace

int main(int argc, char** argv) {
  // Alternating repetitions, so that both meet the disk in the same states.
  std::vector<char*> args(argv, argv + argc);
  std::string repetitions = "--benchmark_repetitions=15";
  std::string interleaving = "--benchmark_enable_random_interleaving=true";
  std::string aggregates = "--benchmark_report_aggregates_only=true";
  args.insert(args.begin() + 1, {repetitions.data(), interleaving.data(), aggregates.data()});
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  const double command = reporter.medians["BM_FirmwareCommand"];
  const double floor = reporter.medians["BM_BareWrite"];
  if (command <= 0 || floor <= 0) return 1;
  std::printf("firmware command %.1f us, bare write %.1f us, ratio %.2f\n", command / 1000,
              floor / 1000, command / floor);
  return 0;
}
