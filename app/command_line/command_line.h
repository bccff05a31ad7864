// The command line of both programs: the firmware command without a window,
// for scripts and production lines, and the options that choose the package
// of the window.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "firmware/package.h"

namespace commandline {

// The exit statuses of a command-line build. They are an interface that
// scripts test: a number, once given, keeps its meaning.
enum ExitStatus : int {
  kBuilt = 0,
  kStartFailure = 1,  // the program could not start at all
  kUsage = 2,         // a wrong use of the options
  kSerialRefused = 3,
  kScriptMissing = 4,
  kPackageBusy = 5,
  kHeaderNotWritten = 6,
  kScriptNotStarted = 7,
  kBuildFailed = 8,
  kSerialUsed = 9,          // the ledger holds the serial (and --reuse was not given)
  kNotVerified = 10,        // status 0, but no new firmware in output/ holds the serial
  kNotRecorded = 11,        // the ledger could not take the serial's line
  kLedgerBroken = 12,       // the ledger cannot be read or has a broken line
  kScriptNotRunnable = 13,  // a Windows batch file on Linux, and no CompileAs.sh
  kNotLocked = 14,          // the package's lock file can neither be made nor opened
  kOutputLost = 15,         // the build ended well, but its output could not all be written
  // The look at the bus (--bus, --record-bus); 0 there means every
  // interface plugged in has a serial of its own that the ledger holds.
  kBusShared = 16,      // two or more plugged-in interfaces share a serial
  kBusUnknown = 17,     // a plugged-in interface's serial is not in the ledger
  kBusUnreadable = 18,  // the bus, the package's header or an interface's serial cannot be read
  // --wait-for-board: the firmware was built and recorded, but no interface
  // with its serial was plugged in within the time given.
  kBoardNotSeen = 19,
};

// What the arguments ask for.
struct Request {
  // AskForPackage: "--package" with nothing after it, as a desktop entry's
  // "--package %f" becomes when it was started from the menu.
  // Bus: list the package's interfaces plugged in now and judge their serials.
  // Refused: a wrong use of the options, told by `refusal`.
  enum class Action {
    Window,
    Build,
    Bus,
    Help,
    Version,
    AskForPackage,
    Refused
  } action = Action::Window;
  // The package folder as given, or empty for the program's own.
  std::string package;
  // For Build: the serial, or the type of a random one.
  std::optional<std::string> serial;
  std::optional<int> randomType;
  // Build with a serial that the ledger holds already.
  bool reuse = false;
  // For Bus: record each interface seen in the ledger (found on the bus,
  // or confirmed).
  bool record = false;
  // For Bus: watch the bus until the program is asked to end, one line per
  // plug and unplug.
  bool watch = false;
  // For Build: after a build, wait up to this many seconds for the
  // interface with the serial to be plugged in, and record it as confirmed.
  std::optional<int> waitForBoard;
  // For Build and Bus: the results as key=value lines on standard output,
  // and everything else on standard error.
  bool keyValue = false;
  // For Refused: what is wrong, in German.
  std::string refusal;
};

// Reads the arguments after the program's name, without looking at any
// file; a wrong use is a request of Action::Refused.
Request Parse(const std::vector<std::string>& arguments);

// The package the request names (the program's own when it names none), or
// nullopt with the reason in `refusal`: a folder that does not exist or
// holds no build script, a usage error like any other.
std::optional<firmware::Package> PackageOf(const Request& request, std::string& refusal);

// Tells a usage error on standard error; returns kUsage.
int ReportUsageError(const std::string& text);

// Carries out a request other than Window and AskForPackage, printing on
// standard output and error; returns the exit status.
int Execute(const Request& request);

// What the window says when it was started for a package without one.
std::string PackageNeededText();

}  // namespace commandline
