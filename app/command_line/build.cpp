// The command line's build: the firmware command with a front end that
// prints the script's lines as they come and the last message at the end,
// answers the reuse question with --reuse, and turns the outcome into the
// exit status.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/command_line/command_line.h"
#include "app/command_line/command_line_texts.h"
#include "app/command_line/console.h"
#include "firmware/package.h"
#include "platform/platform.h"

namespace commandline {

namespace {

// The command line's side of the firmware command: the script's lines as
// they come, the last message kept for the end.
class ConsoleFrontEnd : public firmware::FrontEnd {
 public:
  // With `lines` the script's lines go to standard output, else to error.
  ConsoleFrontEnd(bool reuse, platform::StandardStream lines) : reuse_(reuse), lines_(lines) {}
  void ShowMessage(const std::string& text) override { last_ = text; }
  void ShowError(const std::string& text) override { last_ = firmware::ApplyFullStopRule(text); }
  void ShowWarning(const std::string& text) override { last_ = text; }
  bool ConfirmReuse(const std::string& used) override {
    if (!reuse_) last_ = used + " " + std::string(firmware::kReuseRefused);
    return reuse_;
  }
  void BuildStarting() override {}
  void BuildEnded() override {}
  bool AwaitScript(std::function<void()> wait) override {
    wait();
    return true;
  }
  void ScriptOutput(std::string_view line) override {
    Write(lines_, std::string(line) + std::string(1, '\n'));
  }

  const std::string& Last() const { return last_; }

 private:
  bool reuse_;
  platform::StandardStream lines_;
  std::string last_;
};

int StatusOf(firmware::Outcome outcome) {
  using firmware::Outcome;
  switch (outcome) {
    case Outcome::Built:
      return kBuilt;
    case Outcome::SerialRefused:
      return kSerialRefused;
    case Outcome::ScriptMissing:
      return kScriptMissing;
    case Outcome::Busy:
      return kPackageBusy;
    case Outcome::NotLocked:
      return kNotLocked;
    case Outcome::HeaderNotWritten:
      return kHeaderNotWritten;
    case Outcome::PackageRefused:
    case Outcome::NotStarted:
      return kScriptNotStarted;
    case Outcome::SerialUsed:
      return kSerialUsed;
    case Outcome::NotVerified:
      return kNotVerified;
    case Outcome::NotRecorded:
      return kNotRecorded;
    case Outcome::LedgerBroken:
      return kLedgerBroken;
    case Outcome::ScriptNotRunnable:
      return kScriptNotRunnable;
    case Outcome::Failed:
    case Outcome::Running:
    case Outcome::Abandoned:
      break;
  }
  return kBuildFailed;
}

// After a build: waits up to `seconds` for the interface with the serial to
// be plugged in (the board flashed), and records it as confirmed on the bus.
// Its place, or nullopt when the time ran out or the program was asked to
// end (`status` then says why).
std::optional<std::string> AwaitBoard(const firmware::Package& package, const std::string& serial,
                                      int seconds, int& status) {
  // The time counted in looks: each pause is one interval, each look takes
  // a little more, so the wait lasts at least the time given.
  long looks = seconds * 1000L / static_cast<long>(firmware::kBusLookInterval.count());
  EndWatch endWatch;
  Print(platform::StandardStream::Error,
        Text(kWaitingForBoard,
             {{"seconds", std::to_string(seconds)}, {"serial", firmware::Printable(serial)}}));
  firmware::BusWatch watch = package.WatchBus(true, serial);
  std::optional<std::string> place;
  std::string lastError;
  status = kBoardNotSeen;
  for (;;) {
    const firmware::BusWatchLook look = watch.Look();
    const firmware::BusReport& report = look.report;
    using Verdict = firmware::BusReport::Verdict;
    if (report.verdict == Verdict::LedgerBroken || report.verdict == Verdict::NotLocked ||
        report.verdict == Verdict::NotRecorded) {
      PrintError(report.error);
      status = StoppedStatus(report.verdict);
      break;
    }
    if (!report.error.empty() && report.error != lastError) {
      // The bus cannot be read now, or another build holds the package:
      // looked at again until the time runs out.
      PrintError(report.error);
    }
    lastError = report.error;
    for (const firmware::BusInterface& judged : report.interfaces) {
      if (judged.confirmed || judged.recorded) place = judged.device.location;
    }
    if (place) {
      Print(platform::StandardStream::Error,
            Text(kBoardConfirmed, {{"serial", firmware::Printable(serial)},
                                   {"location", firmware::Printable(*place)}}));
      status = kBuilt;
      break;
    }
    if (looks-- <= 0 || endWatch.Ended()) break;
  }
  if (!place && status == kBoardNotSeen) {
    PrintError(Text(kBoardNotSeenText, {{"seconds", std::to_string(seconds)},
                                        {"serial", firmware::Printable(serial)}}));
  }
  return place;
}

}  // namespace

int Build(firmware::Package& package, const Request& request) {
  using platform::StandardStream;
  // In the stable output form standard output holds the key=value lines
  // alone.
  const StandardStream lines = request.keyValue ? StandardStream::Error : StandardStream::Output;
  ConsoleFrontEnd console(request.reuse, lines);
  const std::unique_ptr<firmware::FirmwareCommand> command =
      package.Command(console, firmware::ConsoleStartSettings(request.keyValue));
  // A signal or a closed console ends the build the way closing the window
  // does: the script is ended and awaited, the outcome recorded; then the
  // program ends as it was asked to. One that comes before the build keeps
  // it from starting.
  platform::DeferEndRequests([&command] { command->Abandon(); });
  // A random serial is judged by the command under the package's lock, in
  // its one pass over the ledger, and drawn again while the ledger holds it.
  const int type = request.randomType.value_or(firmware::kFirstSerialType);
  const firmware::FirmwareCommand::Redraw redraw =
      request.serial ? firmware::FirmwareCommand::Redraw() : package.Redrawing(type);
  const std::string serial = request.serial ? *request.serial : package.NewSerial(type);
  // First the serial, so that a production line can note it before the
  // build's own lines: a given one at once, a drawn one once it is judged.
  const auto printSerial = [&request](const std::string& judged) {
    Write(StandardStream::Output,
          request.keyValue ? KeyValue(kKeySerial, judged) : std::string(judged) + "\n");
  };
  if (request.serial) printSerial(serial);
  firmware::Admission admission = command->Admit(serial, redraw);
  std::string built = serial;
  firmware::Outcome outcome = admission.refusal;
  if (admission.run) {
    built = admission.run->Serial();
    if (!request.serial) printSerial(built);
    auto written = std::move(*admission.run).WriteHeader();
    outcome = written ? std::move(*written).Build() : firmware::Outcome::HeaderNotWritten;
  }
  platform::DeferEndRequests({});
  int status = StatusOf(outcome);
  if (outcome == firmware::Outcome::Built) {
    Print(request.keyValue ? StandardStream::Error : StandardStream::Output, console.Last());
  } else {
    PrintError(console.Last());
    // The command line says where it looked, and how to name another.
    if (outcome == firmware::Outcome::ScriptMissing) {
      PrintError(Text(kScriptLookedFor, {{"folder", firmware::Printable(package.Folder())}}));
    }
  }
  // The board is awaited once the build is recorded; a request to end the
  // program meanwhile ends the wait, and the program as asked.
  std::optional<std::string> place;
  if (status == kBuilt && request.waitForBoard) {
    place = AwaitBoard(package, built, *request.waitForBoard, status);
  }
  if (request.keyValue) {
    const auto& firmware = command->Firmware();
    std::string lines = KeyValue(kKeyFirmware, firmware ? firmware->relativePath : std::string()) +
                        KeyValue(kKeySha256, firmware ? firmware->sha256 : std::string());
    if (request.waitForBoard) lines += KeyValue(kKeyLocation, place.value_or(""));
    Write(StandardStream::Output, lines + KeyValue(kKeyStatus, std::to_string(status)));
  }
  platform::EndAsRequested();
  return status == kBuilt && OutputLost() ? kOutputLost : status;
}

}  // namespace commandline
