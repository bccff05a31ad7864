// The firmware command: one build of a package's firmware for one serial,
// from the checks of the serial to the judgement of the build, for any front
// end (the window, the command line). It knows no window and no toolkit; it
// tells its front end what to show through FrontEnd.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "firmware/firmware_search.h"
#include "firmware/ledger.h"
#include "platform/platform.h"

namespace firmware {

// How one run of the command ended.
enum class Outcome {
  Running,            // admitted, the build has not ended yet
  Built,              // the script ended with status 0
  SerialRefused,      // wrong length or a refused character
  PackageRefused,     // a package folder that the script cannot be started from
  ScriptMissing,      // no CompileAs.bat in the package
  Busy,               // another build holds the package
  NotLocked,          // the package's lock file can neither be made nor opened
  HeaderNotWritten,   // usbdrv/usbconfig.h could not be replaced
  NotStarted,         // the script could not be read or started
  Failed,             // the script ended with another status or was killed
  Abandoned,          // the front end went away before the script ended
  SerialUsed,         // the ledger holds the serial, and it was not to be used again
  LedgerBroken,       // the ledger cannot be read or has a broken line
  NotVerified,        // status 0, but output/ holds no new firmware with the serial
  NotRecorded,        // the ledger could not take the serial (before or after the build)
  ScriptNotRunnable,  // a Windows batch file where batch files do not run
};

// What the command asks of the front end that runs it.
class FrontEnd {
 public:
  virtual ~FrontEnd() = default;
  // A notice, a refusal or the success message; returns once the user has
  // taken it in.
  virtual void ShowMessage(const std::string& text) = 0;
  // The error that ends the run; the package is free again by then. It may
  // throw, to hand the error on to the front end's own error display: the
  // command is left in a state fit for the next run.
  virtual void ShowError(const std::string& text) = 0;
  // A build that ended with a doubt: the script reported success, yet the
  // firmware could not be found.
  virtual void ShowWarning(const std::string& text) = 0;
  // The serial is in the ledger already (`used` says when and why that
  // matters): true to build with it all the same.
  virtual bool ConfirmReuse(const std::string& used) = 0;
  // Right before the script is started, and once it has ended or could not
  // be started.
  virtual void BuildStarting() = 0;
  virtual void BuildEnded() = 0;
  // Runs `wait`, which blocks until the script has ended, and returns true
  // once it has; false as soon as the front end has been closed meanwhile
  // (the wait then goes on by itself, on a thread of its own).
  virtual bool AwaitScript(std::function<void()> wait) = 0;
  // One line that the script wrote, without its line end, as soon as it is
  // complete. Called on the thread that runs the wait of AwaitScript, and
  // never after AwaitScript has returned.
  virtual void ScriptOutput(std::string_view line) = 0;
};

// How the script is started for this front end.
struct StartSettings {
  // The window that owns what the system shows while the script starts.
  platform::OwnerWindow owner = platform::OwnerWindow::None;
  platform::ScriptConsole console = platform::ScriptConsole::Own;
  // The time for the ledger and for telling new files from old ones.
  std::int64_t (*clock)() = &platform::UtcNow;
};

class FirmwareCommand;

// A serial admitted for a build: the run holds the package (its lock, and
// the ledger as read under it) from Admit until it is built or let go. It
// alone can write the header, and only the run whose header was written
// can build, each once: the order of a run is a matter of its types.
// Moved, never copied; one that goes unused lets the package go. A run
// used up (written, built), moved from, or outliving its command throws
// std::logic_error at any use; it never reaches freed memory.
class AdmittedRun {
 public:
  AdmittedRun(AdmittedRun&& other) noexcept = default;
  AdmittedRun& operator=(AdmittedRun&& other) noexcept;
  AdmittedRun(const AdmittedRun&) = delete;
  AdmittedRun& operator=(const AdmittedRun&) = delete;
  ~AdmittedRun();

  // The serial admitted: the one asked for, or the one drawn in its place.
  const std::string& Serial() const;

  class HeaderWritten;
  // Writes usbdrv/usbconfig.h for the serial (nothing when usbdrv is no
  // folder). A failure ends the run: the front end is told (and may throw),
  // the package is let go, and nullopt is returned.
  std::optional<HeaderWritten> WriteHeader() &&;

 private:
  friend class FirmwareCommand;
  // The command's link to itself, which it empties when it goes.
  using Link = std::shared_ptr<FirmwareCommand*>;
  explicit AdmittedRun(Link command) : command_(std::move(command)) {}
  // The command of a run that may still be used; std::logic_error for one
  // used up, moved from, or whose command is gone.
  FirmwareCommand& Command() const;
  // Lets the package go where this run still holds it.
  void Release() noexcept;
  Link command_;
};

// A run whose header is written: it builds once.
class AdmittedRun::HeaderWritten {
 public:
  HeaderWritten(HeaderWritten&& other) noexcept = default;
  HeaderWritten& operator=(HeaderWritten&& other) noexcept = default;

  const std::string& Serial() const { return run_.Serial(); }
  // The header's text as written; std::logic_error once built or moved
  // from.
  const std::string& Header() const {
    run_.Command();
    return header_;
  }
  // Records the serial in the ledger as started, starts the script with it
  // and awaits it; after status 0 looks for the firmware in output/;
  // records the outcome in the ledger; lets the package go, then tells the
  // front end how the build ended. However the wait ends (the front end
  // closed, Abandon), the script's end is awaited and recorded before the
  // package is let go.
  Outcome Build() &&;

 private:
  friend class AdmittedRun;
  HeaderWritten(AdmittedRun run, std::string header)
      : run_(std::move(run)), header_(std::move(header)) {}
  AdmittedRun run_;
  std::string header_;
};

// What Admit gives: the admitted run, or how the run ended without one.
struct Admission {
  std::optional<AdmittedRun> run;
  Outcome refusal = Outcome::Running;
};

// The command for one package folder (with its separator). A run is Admit,
// then the admitted run's WriteHeader, then its Build; Run does all three.
class FirmwareCommand {
 public:
  FirmwareCommand(std::string packageFolder, FrontEnd& frontEnd, StartSettings settings = {});
  FirmwareCommand(const FirmwareCommand&) = delete;
  FirmwareCommand& operator=(const FirmwareCommand&) = delete;
  ~FirmwareCommand();

  // Makes a new random serial, for a serial that was drawn rather than
  // typed.
  using Redraw = std::function<std::string()>;

  // The whole command for one serial.
  Outcome Run(const std::string& serial, const Redraw& redraw = {});

  // Judges the serial (UTF-8, length, characters), the package folder, the
  // interfaces plugged in now and the ledger (a serial that one of them has,
  // or that was used before, is asked about; a ledger that cannot take a
  // line is refused), then takes the package's lock, which keeps every
  // other build out of the package until the run has built or is let go,
  // and judges the serial again by the ledger as read under the lock. With
  // `redraw`, a serial that the ledger holds as used, or that a plugged-in
  // interface has, is not asked about but drawn anew (the run's Serial()
  // tells which one was admitted), so that a drawn serial is never offered
  // when it is used. A refusal is told to the front end. One run at a time:
  // a second Admit while a run is admitted is a programming error
  // (std::logic_error).
  Admission Admit(const std::string& serial, const Redraw& redraw = {});

  // The program is asked to end (a signal, a closed console), from any
  // thread: a script that runs is asked to end, and made to within a few
  // seconds; one that has not started yet is not started.
  void Abandon();

  // The firmware the last build made, as found in output/ and recorded in
  // the ledger; nullopt until one is found.
  const std::optional<FoundFirmware>& Firmware() const { return firmware_; }

 private:
  friend class AdmittedRun;
  bool AdmitSerial(const std::string& serial, const Redraw& redraw);
  std::optional<std::string> WriteHeader();
  Outcome Build();
  // Lets the package go: the lock, and the ledger read under it.
  void Release();
  // Ends the run: the package is let go first (a box left open holds no
  // other build back), then the front end is told.
  Outcome EndWithMessage(Outcome outcome, std::string_view text);
  Outcome EndWithWarning(Outcome outcome, std::string_view text);
  Outcome EndWithError(Outcome outcome, std::string_view text);
  // Reads the ledger for the serial into ledger_ (on a second look, only
  // what was appended since the first) and checks that it takes a line;
  // false once the run has ended with its error.
  bool ReadTheLedger();
  // Whether the serial may be built: new, or its reuse confirmed.
  bool MayUse(const Ledger& ledger, const platform::UsbDevice* pluggedIn);
  // Adds the outcome of the build to the ledger; false when it could not.
  bool Record(LedgerResult result, std::string_view firmware = {}, std::string_view sha256 = {},
              std::string* cause = nullptr);
  struct Await;
  // Ends the awaited script: asked first, then made to.
  static void EndTheScript(Await& await);

  // The link that admitted runs hold to this command, emptied when it goes.
  AdmittedRun::Link self_ = std::make_shared<FirmwareCommand*>(this);
  std::string folder_;
  FrontEnd& frontEnd_;
  StartSettings settings_;
  std::string serial_;
  // Whether an admitted run holds the package now.
  bool admitted_ = false;
  std::optional<platform::PackageLock> lock_;
  std::optional<Ledger> ledger_;
  std::string ledgerSerial_;  // the serial ledger_ judges
  std::optional<FoundFirmware> firmware_;
  bool reuseConfirmed_ = false;
  // The running script's wait, shared with the thread that waits and with
  // Abandon.
  platform::Mutex abandonMutex_;
  bool abandoned_ = false;
  std::shared_ptr<Await> await_;
  // How the run ended, or Running while it goes on.
  Outcome outcome_ = Outcome::Built;
};

// Splits a script's output as it arrives into lines: LF ends a line, a CR
// before it is dropped. What is left without LF comes with Finish.
class LineSplitter {
 public:
  explicit LineSplitter(std::function<void(std::string_view)> onLine)
      : onLine_(std::move(onLine)) {}
  void Add(std::string_view bytes);
  void Finish();

 private:
  std::function<void(std::string_view)> onLine_;
  std::string pending_;
};

}  // namespace firmware
