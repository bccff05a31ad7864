// The whole firmware command for one build, against a floor that does the
// same work of the system by hand (floors/bare_build.cpp), in one run:
// the lock, the ledger read and the line written ahead, the header written,
// flushed and renamed, /bin/sh started with the script and awaited, output/
// looked at, the outcome appended and flushed, the lock let go. Prints the
// ratio of their medians last.
//   bench_firmware_command [LEDGER]   (a ledger to copy into each package)
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "firmware/firmware_command.h"
#include "firmware/ledger.h"
#include "firmware/usb_config_header.h"
#include "floors/bare_build.h"
#include "platform/platform.h"

namespace {

// The ledger each package starts with; none when empty.
std::string startingLedger;

// A firmware package in a fresh folder: usbdrv/, the build script, output/
// and the ledger.
class Package {
 public:
  Package() {
    std::string pattern = (std::filesystem::temp_directory_path() / "ft-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    folder_ = pattern + "/";
    std::filesystem::create_directory(folder_ + "usbdrv");
    std::filesystem::create_directory(folder_ + "output");
    platform::WriteNewFile(folder_ + "CompileAs.sh", "exit 0\n");
    platform::WriteNewFile(folder_ + "CompileAs.bat", "exit 0\n");
    if (!startingLedger.empty())
      std::filesystem::copy_file(startingLedger, folder_ + "Seriennummern.csv");
  }
  ~Package() { std::filesystem::remove_all(folder_); }
  const std::string& Folder() const { return folder_; }

 private:
  std::string folder_;
};

// A front end that shows nothing and awaits the script where it is.
class Silent final : public firmware::FrontEnd {
 public:
  void ShowMessage(const std::string&) override {}
  void ShowError(const std::string&) override {}
  void ShowWarning(const std::string&) override {}
  bool ConfirmReuse(const std::string&) override { return true; }
  void BuildStarting() override {}
  void BuildEnded() override {}
  bool AwaitScript(std::function<void()> wait) override {
    wait();
    return true;
  }
  void ScriptOutput(std::string_view) override {}
};

// A new serial for each build, as a production line gives them.
std::string NextSerial() {
  static unsigned long long counter = 0;
  char serial[17];
  std::snprintf(serial, sizeof serial, "%016llX", ++counter);
  return serial;
}

void BM_FirmwareCommand(benchmark::State& state) {
  const Package package;
  Silent silent;
  firmware::FirmwareCommand command(package.Folder(), silent,
                                    {platform::OwnerWindow::None, platform::ScriptConsole::Shared});
  for (auto _ : state) {
    const firmware::Outcome outcome = command.Run(NextSerial());
    // No firmware is made: the search of output/ finds none, as the floor's.
    if (outcome != firmware::Outcome::NotVerified) state.SkipWithError("the command stopped short");
  }
}
BENCHMARK(BM_FirmwareCommand)->Unit(benchmark::kMicrosecond);

void BM_BareBuild(benchmark::State& state) {
  const Package package;
  for (auto _ : state) {
    const std::string serial = NextSerial();
    const std::string header = firmware::MakeUsbConfigHeader(serial);
    const std::string ahead = firmware::LedgerLine(
        {serial, "2026-12-24T09:30:00Z", "", "", firmware::LedgerResult::Started});
    const std::string outcome = firmware::LedgerLine(
        {serial, "2026-12-24T09:30:00Z", "", "", firmware::LedgerResult::NoFirmware});
    if (!floors::BareBuild(package.Folder(), serial, header, ahead, outcome))
      state.SkipWithError("the bare build failed");
  }
}
BENCHMARK(BM_BareBuild)->Unit(benchmark::kMicrosecond);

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
  std::vector<char*> args(argv, argv + argc);
  if (args.size() > 1 && args[1][0] != '-') {
    startingLedger = args[1];
    args.erase(args.begin() + 1);
  }
  // Alternating repetitions, so that both meet the disk in the same states.
  std::string repetitions = "--benchmark_repetitions=15";
  std::string interleaving = "--benchmark_enable_random_interleaving=true";
  std::string aggregates = "--benchmark_report_aggregates_only=true";
  std::string time = "--benchmark_min_time=0.2";
  args.insert(args.begin() + 1,
              {repetitions.data(), interleaving.data(), aggregates.data(), time.data()});
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  const double command = reporter.medians["BM_FirmwareCommand"];
  const double floor = reporter.medians["BM_BareBuild"];
  if (command <= 0 || floor <= 0) return 1;
  std::printf("firmware command %.1f us, bare build %.1f us, ratio %.2f\n", command, floor,
              command / floor);
  return 0;
}
