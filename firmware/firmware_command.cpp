#include "firmware/firmware_command.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "firmware/firmware_creation.h"
#include "firmware/firmware_search.h"
#include "firmware/ledger.h"
#include "firmware/usb_config_header.h"
#include "serial/serial_check.h"

namespace firmware {

namespace {

// How long a script may take to end once the program asks it to.
constexpr std::chrono::seconds kGraceToEnd{5};

}  // namespace

void LineSplitter::Add(std::string_view bytes) {
  for (;;) {
    const std::size_t end = bytes.find('\n');
    if (end == std::string_view::npos) break;
    pending_.append(bytes.substr(0, end));
    if (!pending_.empty() && pending_.back() == '\r') pending_.pop_back();
    onLine_(pending_);
    pending_.clear();
    bytes.remove_prefix(end + 1);
  }
  pending_.append(bytes);
}

void LineSplitter::Finish() {
  if (pending_.empty()) return;
  if (pending_.back() == '\r') pending_.pop_back();
  onLine_(pending_);
  pending_.clear();
}

FirmwareCommand::FirmwareCommand(std::string packageFolder, FrontEnd& frontEnd,
                                 StartSettings settings)
    : folder_(std::move(packageFolder)), frontEnd_(frontEnd), settings_(settings) {}

FirmwareCommand::~FirmwareCommand() = default;

Outcome FirmwareCommand::Run(const std::string& serial) {
  if (!Admit(serial)) return outcome_;
  WriteHeader(serial);
  if (outcome_ != Outcome::Running) return outcome_;
  return Build();
}

bool FirmwareCommand::Admit(const std::string& serial) {
  lock_.reset();
  serial_ = serial;
  switch (serial::CheckSerialLength(serial).state) {
    case serial::SerialLengthState::TooLong:
      EndWithMessage(Outcome::SerialRefused, std::string(kTooManyCharacters));
      return false;
    case serial::SerialLengthState::TooShort:
      EndWithMessage(Outcome::SerialRefused, std::string(kTooFewCharacters));
      return false;
    case serial::SerialLengthState::Exact:
      break;
  }
  if (const auto refusal = ForbiddenCharacterMessage(serial)) {
    EndWithMessage(Outcome::SerialRefused, *refusal);
    return false;
  }
  if (const auto refusal = ProgramFolderMessage(folder_)) {
    EndWithMessage(Outcome::PackageRefused, *refusal);
    return false;
  }
  if (const auto refusal = UnrunnableScriptMessage(folder_)) {
    EndWithMessage(Outcome::ScriptNotRunnable, *refusal);
    return false;
  }
  // Asked before the package is held, so that an open question holds back
  // no other build.
  reuseConfirmed_ = false;
  const auto before = ReadTheLedger();
  if (!before || !MayUse(*before)) return false;
  // Held from before the header is written until the script has ended, so
  // that no other build in this package reads this run's header or writes
  // its own under it, nor records the serial meanwhile.
  lock_ = platform::PackageLock::TryAcquire(folder_);
  if (!lock_) {
    EndWithMessage(Outcome::Busy, std::string(kBuildRunningHere));
    return false;
  }
  const auto now = ReadTheLedger();
  if (!now || !MayUse(*now)) return false;
  outcome_ = Outcome::Running;
  return true;
}

std::optional<std::vector<LedgerEntry>> FirmwareCommand::ReadTheLedger() {
  try {
    return ReadLedger(folder_);
  } catch (const LedgerError& error) {
    EndWithError(Outcome::LedgerBroken, error.what());
    return std::nullopt;
  }
}

bool FirmwareCommand::MayUse(const std::vector<LedgerEntry>& entries) {
  const LedgerEntry* used = FindSerial(entries, serial_);
  if (used == nullptr || reuseConfirmed_) return true;
  const std::string text = std::string(kSerialUsedBefore) + serial_ +
                           std::string(kSerialUsedMiddle) + GermanDate(used->created) +
                           std::string(kSerialUsedAfter);
  lock_.reset();
  reuseConfirmed_ = frontEnd_.ConfirmReuse(text);
  if (!reuseConfirmed_) outcome_ = Outcome::SerialUsed;
  return reuseConfirmed_;
}

std::string FirmwareCommand::WriteHeader(const std::string& serial) {
  std::string header = MakeUsbConfigHeader(serial);
  try {
    WriteUsbConfigHeader(folder_, header);
  } catch (const platform::Error& error) {
    EndWithError(Outcome::HeaderNotWritten, error.what());
  }
  return header;
}

Outcome FirmwareCommand::Build() {
  const std::string script = ScriptPath(folder_);
  if (!platform::FileExists(script)) {
    return EndWithMessage(Outcome::ScriptMissing, MissingScriptMessage());
  }

  // Shared with the waiting thread, which outlives this call when the front
  // end is closed first: it hands lines to the front end only while this
  // call still waits for it.
  struct Shared {
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    FrontEnd* listener = nullptr;
    std::optional<platform::StartedScript> started;
    platform::ScriptOutcome outcome;
  };
  auto shared = std::make_shared<Shared>();
  shared->listener = &frontEnd_;

  frontEnd_.BuildStarting();
  const std::int64_t started = settings_.clock();
  try {
    shared->started = platform::StartScript(script, serial_, settings_.owner, settings_.console);
  } catch (const platform::Error& error) {
    frontEnd_.BuildEnded();
    return EndWithError(Outcome::NotStarted, error.what());
  }
  const bool awaited = frontEnd_.AwaitScript([shared] {
    LineSplitter lines([&shared](std::string_view line) {
      const std::lock_guard<std::mutex> hold(shared->mutex);
      if (shared->listener != nullptr) shared->listener->ScriptOutput(line);
    });
    auto outcome = shared->started->Wait([&lines](std::string_view bytes) { lines.Add(bytes); });
    lines.Finish();
    const std::lock_guard<std::mutex> hold(shared->mutex);
    shared->outcome = std::move(outcome);
    shared->done = true;
    shared->ended.notify_all();
  });
  {
    std::unique_lock<std::mutex> hold(shared->mutex);
    shared->listener = nullptr;
    if (!awaited) {
      // The front end is closing. The package stays held until the script
      // has ended: where it has no console of its own it is ended, and
      // made to end when it does not within a few seconds.
      shared->started->Interrupt(false);
      if (!shared->ended.wait_for(hold, kGraceToEnd, [&shared] { return shared->done; })) {
        shared->started->Interrupt(true);
        shared->ended.wait(hold, [&shared] { return shared->done; });
      }
    }
  }
  frontEnd_.BuildEnded();
  if (!awaited) {
    lock_.reset();
    outcome_ = Outcome::Abandoned;
    return outcome_;
  }
  const std::string scriptName = script.substr(script.find_last_of("\\/") + 1);
  if (const auto failure = BuildFailureMessage(shared->outcome, scriptName)) {
    return EndWithError(Outcome::Failed, *failure);
  }

  // The script claimed success: the serial may be on a device soon, so it
  // is recorded whether or not its firmware is found, still under the lock.
  const auto found = FindFirmware(folder_, serial_, started);
  LedgerEntry entry{serial_, IsoUtc(settings_.clock()), {}, {}};
  if (found) {
    entry.firmware = found->relativePath;
    entry.sha256 = found->sha256;
  }
  try {
    AppendToLedger(folder_, entry);
  } catch (const platform::Error& error) {
    return EndWithError(Outcome::NotRecorded, std::string(kNotRecordedBefore) + serial_ +
                                                  std::string(kNotRecordedMiddle) + error.what() +
                                                  std::string(kNotRecordedAfter));
  }
  if (!found) {
    return EndWithWarning(Outcome::NotVerified,
                          "\"" + scriptName + std::string(kNotVerifiedBefore) + folder_ +
                              std::string(kOutputFolderName) + std::string(kNotVerifiedMiddle) +
                              serial_ + std::string(kNotVerifiedAfter));
  }
  return EndWithMessage(Outcome::Built, SuccessMessage(folder_));
}

Outcome FirmwareCommand::EndWithMessage(Outcome outcome, const std::string& text) {
  lock_.reset();
  outcome_ = outcome;
  frontEnd_.ShowMessage(text);
  return outcome;
}

Outcome FirmwareCommand::EndWithWarning(Outcome outcome, const std::string& text) {
  lock_.reset();
  outcome_ = outcome;
  frontEnd_.ShowWarning(text);
  return outcome;
}

Outcome FirmwareCommand::EndWithError(Outcome outcome, const std::string& text) {
  lock_.reset();
  outcome_ = outcome;
  frontEnd_.ShowError(text);
  return outcome;
}

}  // namespace firmware
