// The firmware command's runs: the admission of a serial under the
// package's lock, the header, the build awaited and judged by what it left,
// and its record in the ledger.
#include "firmware/firmware_command.h"

#include <chrono>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <utility>

#include "firmware/firmware_creation.h"
#include "firmware/firmware_search.h"
#include "firmware/ledger.h"
#include "firmware/usb_bus.h"
#include "firmware/usb_config_header.h"
#include "serial/serial_check.h"
#include "serial/utf16.h"

namespace firmware {

namespace {

// How long a script may take to end once the program asks it to.
constexpr std::chrono::seconds kGraceToEnd{5};

// The items of a list in a message, each written by `item`, between
// separators.
template <typename Item>
std::string ListOf(const std::vector<std::string>& items, std::string_view separator, Item item) {
  std::string list;
  for (const std::string& each : items) {
    if (!list.empty()) list += separator;
    list += item(each);
  }
  return list;
}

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

FirmwareCommand::~FirmwareCommand() { *self_ = nullptr; }

FirmwareCommand& AdmittedRun::Command() const {
  if (!command_) throw std::logic_error("this run was used up or moved from");
  if (*command_ == nullptr) throw std::logic_error("the command of this run is gone");
  return **command_;
}

void AdmittedRun::Release() noexcept {
  if (command_ && *command_ != nullptr) (*command_)->Release();
  command_.reset();
}

AdmittedRun& AdmittedRun::operator=(AdmittedRun&& other) noexcept {
  if (this != &other) {
    Release();
    command_ = std::move(other.command_);
  }
  return *this;
}

AdmittedRun::~AdmittedRun() { Release(); }

const std::string& AdmittedRun::Serial() const { return Command().serial_; }

std::optional<AdmittedRun::HeaderWritten> AdmittedRun::WriteHeader() && {
  FirmwareCommand& command = Command();
  // Used up here: handed on with its header, or ended by the failure.
  Link link = std::move(command_);
  std::optional<std::string> header;
  try {
    header = command.WriteHeader();
  } catch (...) {
    command.Release();
    throw;
  }
  if (!header) return std::nullopt;
  return HeaderWritten(AdmittedRun(std::move(link)), std::move(*header));
}

Outcome AdmittedRun::HeaderWritten::Build() && {
  FirmwareCommand& command = run_.Command();
  // Used up here, whatever the build's end.
  const Link link = std::move(run_.command_);
  try {
    return command.Build();
  } catch (...) {
    command.Release();
    throw;
  }
}

Outcome FirmwareCommand::Run(const std::string& serial, const Redraw& redraw) {
  Admission admission = Admit(serial, redraw);
  if (!admission.run) return admission.refusal;
  std::optional<AdmittedRun::HeaderWritten> written = std::move(*admission.run).WriteHeader();
  if (!written) return Outcome::HeaderNotWritten;
  return std::move(*written).Build();
}

Admission FirmwareCommand::Admit(const std::string& serial, const Redraw& redraw) {
  if (admitted_) throw std::logic_error("a run of this command is admitted already");
  if (!AdmitSerial(serial, redraw)) return {std::nullopt, outcome_};
  admitted_ = true;
  return {AdmittedRun(self_), Outcome::Running};
}

void FirmwareCommand::Release() {
  lock_.reset();
  ledger_.reset();
  admitted_ = false;
}

bool FirmwareCommand::AdmitSerial(const std::string& serial, const Redraw& redraw) {
  Release();
  firmware_.reset();
  serial_ = serial;
  if (serial::FirstInvalidUtf8(serial) != std::string_view::npos) {
    EndWithMessage(Outcome::SerialRefused, kSerialNotUtf8);
    return false;
  }
  switch (serial::CheckSerialLength(serial).state) {
    case serial::SerialLengthState::TooLong:
      EndWithMessage(Outcome::SerialRefused, kTooManyCharacters);
      return false;
    case serial::SerialLengthState::TooShort:
      EndWithMessage(Outcome::SerialRefused, kTooFewCharacters);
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
  // Held from before the header is written until the script has ended, so
  // that no other build in this package reads this run's header or writes
  // its own under it, nor records a serial meanwhile. The ledger is read
  // under it, once; a used serial is asked about with the package let go,
  // so that an open question holds back no other build, and judged again
  // by the ledger as it is then: what was appended meanwhile is read on top
  // of the first reading.
  reuseConfirmed_ = false;
  // A serial that an interface plugged in now has is as used as one that the
  // ledger holds. Where the bus cannot be read, the ledger alone judges.
  // Ours are the devices of the template's identity and of the one the
  // header on disk defines, as for the look at the bus.
  std::vector<platform::UsbDevice> plugged;
  std::vector<DeviceIdentity> identities{TemplateIdentity()};
  try {
    identities = PackageIdentities(folder_);
  } catch (const IdentityError&) {
    // A header that says nothing of the identity is replaced by this build.
  }
  try {
    plugged = PluggedInterfaces(identities, platform::UsbDevicesSource());
  } catch (const platform::Error&) {
  }
  // A few draws suffice unless a type's serials are nearly all used up.
  int draws = 0;
  for (;;) {
    if (!lock_) {
      try {
        lock_ = platform::PackageLock::TryAcquire(folder_);
      } catch (const platform::Error& error) {
        EndWithError(Outcome::NotLocked, error.what());
        return false;
      }
      if (!lock_) {
        EndWithMessage(Outcome::Busy, kBuildRunningHere);
        return false;
      }
    }
    if (!ReadTheLedger()) return false;
    const platform::UsbDevice* pluggedIn = InterfaceWithSerial(plugged, serial_);
    if ((ledger_->Used() == nullptr && pluggedIn == nullptr) || reuseConfirmed_) break;
    if (redraw && draws++ < 1000) {
      serial_ = redraw();
      continue;
    }
    if (!MayUse(*ledger_, pluggedIn)) return false;
  }
  outcome_ = Outcome::Running;
  return true;
}

bool FirmwareCommand::ReadTheLedger() {
  try {
    if (ledger_ && ledgerSerial_ == serial_) {
      ledger_->Update();
    } else {
      ledger_ = Ledger::Read(folder_, serial_);
      ledgerSerial_ = serial_;
    }
    CheckLedgerAppendable(folder_);
    return true;
  } catch (const LedgerError& error) {
    ledger_.reset();
    EndWithError(Outcome::LedgerBroken, error.what());
  } catch (const platform::Error& error) {
    ledger_.reset();
    EndWithError(Outcome::NotRecorded, Message(kLedgerNotWritable, {{"cause", error.what()}}));
  }
  return false;
}

bool FirmwareCommand::MayUse(const Ledger& ledger, const platform::UsbDevice* pluggedIn) {
  const LedgerEntry* used = ledger.Used();
  if ((used == nullptr && pluggedIn == nullptr) || reuseConfirmed_) return true;
  const std::string text =
      pluggedIn != nullptr
          ? Message(kSerialPlugged, {{"serial", serial_}, {"location", pluggedIn->location}})
          : Message(used->result == LedgerResult::Started ? kSerialStarted : kSerialUsed,
                    {{"serial", serial_}, {"date", GermanDate(used->created)}});
  lock_.reset();
  reuseConfirmed_ = frontEnd_.ConfirmReuse(text);
  if (!reuseConfirmed_) outcome_ = Outcome::SerialUsed;
  return reuseConfirmed_;
}

std::optional<std::string> FirmwareCommand::WriteHeader() {
  std::string header = MakeUsbConfigHeader(serial_);
  try {
    WriteUsbConfigHeader(folder_, header);
  } catch (const platform::Error& error) {
    EndWithError(Outcome::HeaderNotWritten, error.what());
    return std::nullopt;
  }
  return header;
}

// Shared with the waiting thread, which outlives Build when the front end
// is closed first: it hands lines to the front end only while Build still
// waits for it.
struct FirmwareCommand::Await {
  platform::Mutex mutex;
  platform::Event ended;  // set once done is
  bool done = false;
  FrontEnd* listener = nullptr;
  std::optional<platform::StartedScript> started;
  platform::ScriptOutcome outcome;
};

void FirmwareCommand::EndTheScript(Await& await) {
  {
    const std::lock_guard<platform::Mutex> hold(await.mutex);
    if (await.done) return;
    // Where the script has no console of its own it is asked to end, and
    // made to when it does not within a few seconds; on Windows it ends in
    // its console, and is awaited.
    await.started->Interrupt(false);
  }
  if (await.ended.WaitFor(kGraceToEnd)) return;
  {
    const std::lock_guard<platform::Mutex> hold(await.mutex);
    if (!await.done) await.started->Interrupt(true);
  }
  await.ended.Wait();
}

void FirmwareCommand::Abandon() {
  std::shared_ptr<Await> running;
  {
    const std::lock_guard<platform::Mutex> hold(abandonMutex_);
    abandoned_ = true;
    running = await_;
  }
  if (running) EndTheScript(*running);
}

bool FirmwareCommand::Record(LedgerResult result, std::string_view firmware,
                             std::string_view sha256, std::string* cause) {
  try {
    ledger_->Append(
        {serial_, IsoUtc(settings_.clock()), std::string(firmware), std::string(sha256), result});
    return true;
  } catch (const platform::Error& error) {
    if (cause != nullptr) *cause = error.what();
    return false;
  }
}

Outcome FirmwareCommand::Build() {
  // Only an admitted run whose header was written comes here: it alone
  // holds the package and the ledger as read under the lock.
  const std::string script = ScriptPath(folder_);
  if (!platform::FileExists(script)) {
    return EndWithMessage(Outcome::ScriptMissing, MissingScriptMessage());
  }
  auto shared = std::make_shared<Await>();
  {
    const std::lock_guard<platform::Mutex> hold(abandonMutex_);
    if (abandoned_) {
      Release();
      outcome_ = Outcome::Abandoned;
      return outcome_;
    }
  }
  // Written ahead: should the program die while the script runs, the
  // serial counts as used.
  if (std::string cause; !Record(LedgerResult::Started, {}, {}, &cause)) {
    return EndWithError(Outcome::NotRecorded,
                        Message(kNotRecordedAhead, {{"serial", serial_}, {"cause", cause}}));
  }
  shared->listener = &frontEnd_;

  frontEnd_.BuildStarting();
  const std::int64_t started = settings_.clock();
  // What output/ holds now is no proof of this build, however new.
  const OutputSnapshot before = SnapshotOutput(folder_);
  {
    const std::lock_guard<platform::Mutex> hold(abandonMutex_);
    try {
      shared->started = platform::StartScript(script, serial_, settings_.owner, settings_.console);
    } catch (const platform::Error& error) {
      Record(LedgerResult::Failed);
      frontEnd_.BuildEnded();
      return EndWithError(Outcome::NotStarted, error.what());
    }
    lock_->ShareWith(*shared->started);
    await_ = shared;
  }
  const bool awaited = frontEnd_.AwaitScript([shared] {
    LineSplitter lines([&shared](std::string_view line) {
      const std::lock_guard<platform::Mutex> hold(shared->mutex);
      if (shared->listener != nullptr) shared->listener->ScriptOutput(line);
    });
    auto outcome = shared->started->Wait([&lines](std::string_view bytes) { lines.Add(bytes); });
    lines.Finish();
    {
      const std::lock_guard<platform::Mutex> hold(shared->mutex);
      shared->outcome = std::move(outcome);
      shared->done = true;
    }
    shared->ended.Set();
  });
  {
    const std::lock_guard<platform::Mutex> hold(shared->mutex);
    shared->listener = nullptr;
  }
  // The front end is closing: the package stays held until the script has
  // ended, and its outcome is recorded; the front end is told nothing more.
  if (!awaited) EndTheScript(*shared);
  {
    const std::lock_guard<platform::Mutex> hold(abandonMutex_);
    await_.reset();
  }
  frontEnd_.BuildEnded();
  const auto abandon = [this] {
    Release();
    outcome_ = Outcome::Abandoned;
    return outcome_;
  };
  const std::string scriptName = script.substr(script.find_last_of("\\/") + 1);
  // Asked to end meanwhile (Ctrl+C, Ctrl+Break, a closed console), the user
  // broke the build off: a script that then returned 0 (an interrupted cmd
  // may) did not build what it was asked to.
  bool brokenOff = false;
  {
    const std::lock_guard<platform::Mutex> hold(abandonMutex_);
    brokenOff = abandoned_;
  }
  if (BuildFailed(shared->outcome, brokenOff)) {
    // Whatever ended the script (its status, a signal, the program's end,
    // the death of its shell or supervisor), what it left is the evidence:
    // a firmware with the serial may be on a board already, and keeps the
    // serial used. Only a build that left none frees it.
    const auto left = FindFirmware(folder_, serial_, started, nullptr, nullptr, &before);
    firmware_ = left;
    std::string leftBehind;
    if (left) {
      Record(LedgerResult::FailedWithFirmware, left->relativePath, left->sha256);
      leftBehind =
          Message(kFirmwareLeftBehind,
                  {{"serial", serial_}, {"folder", folder_}, {"firmware", left->relativePath}});
    } else {
      Record(LedgerResult::Failed);
    }
    if (!awaited) return abandon();
    return EndWithError(Outcome::Failed,
                        *BuildFailureMessage(shared->outcome, scriptName, leftBehind, brokenOff));
  }

  // The script claimed success: the serial may be on a device soon, so its
  // line says so whether or not its firmware is found, still under the lock.
  std::vector<std::string> tooLarge;
  std::vector<std::string> unreadable;
  const auto found = FindFirmware(folder_, serial_, started, &tooLarge, &unreadable, &before);
  firmware_ = found;
  std::string cause;
  const bool recorded =
      found ? Record(LedgerResult::Built, found->relativePath, found->sha256, &cause)
            : Record(LedgerResult::NoFirmware, {}, {}, &cause);
  if (!awaited) return abandon();
  if (!recorded) {
    return EndWithError(Outcome::NotRecorded,
                        Message(kNotRecorded, {{"serial", serial_}, {"cause", cause}}));
  }
  if (!found) {
    std::string skipped;
    if (!tooLarge.empty()) {
      const auto quoted = [](const std::string& path) { return "\"" + path + "\""; };
      skipped += Message(kTooLarge, {{"files", ListOf(tooLarge, ", ", quoted)}});
    }
    if (!unreadable.empty()) {
      const auto asItIs = [](const std::string& reason) { return reason; };
      skipped += Message(kUnreadableHex, {{"files", ListOf(unreadable, "; ", asItIs)}});
    }
    return EndWithWarning(Outcome::NotVerified, Message(kNotVerified, {{"script", scriptName},
                                                                       {"folder", folder_},
                                                                       {"serial", serial_},
                                                                       {"skipped", skipped}}));
  }
  return EndWithMessage(Outcome::Built, SuccessMessage(folder_));
}

Outcome FirmwareCommand::EndWithMessage(Outcome outcome, std::string_view text) {
  Release();
  outcome_ = outcome;
  frontEnd_.ShowMessage(std::string(text));
  return outcome;
}

Outcome FirmwareCommand::EndWithWarning(Outcome outcome, std::string_view text) {
  Release();
  outcome_ = outcome;
  frontEnd_.ShowWarning(std::string(text));
  return outcome;
}

Outcome FirmwareCommand::EndWithError(Outcome outcome, std::string_view text) {
  Release();
  outcome_ = outcome;
  frontEnd_.ShowError(std::string(text));
  return outcome;
}

}  // namespace firmware
