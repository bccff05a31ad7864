#include "app/command_line/command_line.h"

#include <cstdio>
#include <string_view>

#include "app/command_line/command_line_texts.h"
#include "app/display/display.h"
#include "firmware/firmware_command.h"
#include "firmware/firmware_creation.h"
#include "firmware/firmware_texts.h"
#include "platform/platform.h"
#include "serial/random_serial.h"
#include "version.h"

namespace commandline {

namespace {

// The names of the four serial types, in the order of the window's choice.
constexpr std::string_view kTypeNames[] = {"decimal", "hex", "letters", "letters-digits"};
static_assert(serial::Decimal == 0 && serial::Hexadecimal == 1 && serial::Letters == 2 &&
              serial::LettersAndDigits == 3);

// The line breaks of a box's text (CR LF) as the lines of a terminal.
std::string AsLines(std::string_view text) {
  std::string lines;
  lines.reserve(text.size() + 1);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    lines += text[i];
  }
  lines += '\n';
  return lines;
}

// Set once a write to standard output or error failed (a closed pipe):
// the build goes on and is recorded, and the exit status tells.
bool outputLost = false;

void Write(platform::StandardStream stream, std::string_view text) {
  if (!platform::WriteStandard(stream, text)) outputLost = true;
}

void Print(platform::StandardStream stream, std::string_view text) { Write(stream, AsLines(text)); }

void UsageError(const std::string& text) {
  Print(platform::StandardStream::Error,
        std::string(kProgramName) + ": " + text + " " + std::string(kSeeHelp));
}

std::string UsageText() {
  const char* name = kProgramName.data();
  char text[sizeof kUsageText + 256];
  std::snprintf(text, sizeof text, kUsageText, name, name, name, name, kBuilt, kStartFailure,
                kUsage, kSerialRefused, kScriptMissing, kPackageBusy, kHeaderNotWritten,
                kScriptNotStarted, kBuildFailed, kSerialUsed, kNotVerified, kNotRecorded,
                kLedgerBroken, kScriptNotRunnable, kNotLocked, kOutputLost);
  return text;
}

// The command line's side of the firmware command: the script's lines as
// they come, the last message kept for the end.
class ConsoleFrontEnd : public firmware::FrontEnd {
 public:
  explicit ConsoleFrontEnd(bool reuse) : reuse_(reuse) {}
  void ShowMessage(const std::string& text) override { last_ = text; }
  void ShowError(const std::string& text) override { last_ = app::ApplyFullStopRule(text); }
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
    Write(platform::StandardStream::Output, std::string(line) + std::string(1, '\n'));
  }

  const std::string& Last() const { return last_; }

 private:
  bool reuse_;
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

}  // namespace

std::optional<Request> Parse(const std::vector<std::string>& arguments) {
  Request request;
  std::optional<std::string> package;
  int serials = 0;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    std::string option = arguments[i];
    std::optional<std::string> value;
    if (const auto equals = option.find('='); option.rfind("--", 0) == 0 && equals != option.npos) {
      value = option.substr(equals + 1);
      option.resize(equals);
    }
    if (option == "--help" || option == "-h") {
      request.action = Request::Action::Help;
      return request;
    }
    if (option == "--version") {
      request.action = Request::Action::Version;
      return request;
    }
    if (option == "--reuse" && !value) {
      request.reuse = true;
      continue;
    }
    if (option != "--serial" && option != "--random" && option != "--package") {
      UsageError(std::string(kUnknownOption) + option + std::string(kUnknownOptionAfter));
      return std::nullopt;
    }
    if (!value) {
      if (option == "--package" && arguments.size() == 1) {
        request.action = Request::Action::AskForPackage;
        return request;
      }
      if (i + 1 >= arguments.size()) {
        UsageError(std::string(kMissingValue) + option + std::string(kMissingValueAfter));
        return std::nullopt;
      }
      value = arguments[++i];
    }
    if (option == "--package") {
      if (package) {
        UsageError(std::string(kTwoPackages));
        return std::nullopt;
      }
      package = *value;
      continue;
    }
    if (++serials > 1) {
      UsageError(std::string(kTwoSerials));
      return std::nullopt;
    }
    request.action = Request::Action::Build;
    if (option == "--serial") {
      request.serial = *value;
      continue;
    }
    for (int type = 0; type < static_cast<int>(std::size(kTypeNames)); ++type) {
      if (*value == kTypeNames[type]) request.randomType = type;
    }
    if (!request.randomType) {
      UsageError(std::string(kUnknownType) + *value + std::string(kUnknownTypeAfter));
      return std::nullopt;
    }
  }
  if (request.reuse && !request.serial) {
    UsageError(std::string(kReuseWithoutSerial));
    return std::nullopt;
  }
  if (package) {
    const auto folder = platform::FullFolderPath(*package);
    if (!folder) {
      UsageError(std::string(kNoFolder) + *package + std::string(kNoFolderAfter));
      return std::nullopt;
    }
    if (!platform::FileExists(firmware::ScriptPath(*folder))) {
      UsageError(std::string(kNoScriptIn) + *folder + std::string(kNoScriptInAfter));
      return std::nullopt;
    }
    request.package = *folder;
  }
  return request;
}

std::string PackageNeededText() { return std::string(kPackageNeeded); }

int Execute(const Request& request) {
  using platform::StandardStream;
  if (request.action == Request::Action::Help) {
    Write(StandardStream::Output, UsageText());
    return outputLost ? kOutputLost : kBuilt;
  }
  if (request.action == Request::Action::Version) {
    Print(StandardStream::Output, std::string(app::kApplicationTitle) + " " + FT_FILE_VERSION_TEXT);
    return outputLost ? kOutputLost : kBuilt;
  }
  const std::string folder = request.package.empty() ? platform::ProgramFolder() : request.package;
  ConsoleFrontEnd console(request.reuse);
  firmware::FirmwareCommand command(folder, console,
                                    {platform::OwnerWindow::None, platform::ScriptConsole::Shared});
  // A signal or a closed console ends the build the way closing the window
  // does: the script is ended and awaited, the outcome recorded; then the
  // program ends as it was asked to. One that comes before the build keeps
  // it from starting.
  platform::DeferEndRequests([&command] { command.Abandon(); });
  // A random serial is drawn without reading the ledger: the command judges
  // it under the package's lock, in its one pass over the ledger, and draws
  // again while the ledger holds it.
  serial::ClockRandomSource random(&platform::HighResolutionClock, &platform::SystemRandom64);
  const int type = request.randomType.value_or(serial::Hexadecimal);
  firmware::FirmwareCommand::Redraw redraw;
  if (!request.serial) {
    redraw = [&random, type] {
      random.Reseed();
      return serial::MakeRandomSerial(type, random);
    };
  }
  const std::string serial = request.serial ? *request.serial : redraw();
  // First the serial, so that a production line can note it before the
  // build's own lines: a given one at once, a drawn one once it is judged.
  if (request.serial) Print(StandardStream::Output, serial);
  firmware::Outcome outcome = firmware::Outcome::Running;
  if (command.Admit(serial, redraw)) {
    if (!request.serial) Print(StandardStream::Output, command.Serial());
    command.WriteHeader(command.Serial());
    outcome = command.LastOutcome() == firmware::Outcome::Running ? command.Build()
                                                                  : command.LastOutcome();
  } else {
    outcome = command.LastOutcome();
  }
  platform::DeferEndRequests({});
  Print(outcome == firmware::Outcome::Built ? StandardStream::Output : StandardStream::Error,
        console.Last());
  platform::EndAsRequested();
  const int status = StatusOf(outcome);
  return status == kBuilt && outputLost ? kOutputLost : status;
}

}  // namespace commandline
