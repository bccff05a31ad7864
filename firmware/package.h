// The front ends' face of the core: a firmware package as a front end sees
// it (where it lies, the new serials it offers, the command that builds its
// firmware and the look at its bus), and what a window or a command line
// needs besides (the serial types, the serial field's status line, the
// header's template, the texts a front end adds, the start settings). The
// window and the command line include nothing else of the core.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "firmware/bus_watch.h"
#include "firmware/firmware_command.h"
#include "firmware/firmware_texts.h"
#include "firmware/terminal_line.h"
#include "firmware/usb_bus.h"
#include "serial/random_serial.h"

namespace firmware {

// The serial types, in the order of the window's choice: each one's name on
// the command line, what its serials hold, and its item in the window.
using serial::SerialTypeName;
std::span<const SerialTypeName> SerialTypes();
// The type the window starts with and the command line draws by default.
inline constexpr int kFirstSerialType = serial::Hexadecimal;
// Whether an index is one of the types (a radio group without a choice
// gives another).
bool IsSerialType(int type);

// The serial field's status line for its text: what it says, and whether
// the length is wrong (shown in red).
struct SerialFieldStatus {
  std::string text;
  bool wrongLength = false;
};
SerialFieldStatus JudgeSerialField(std::string_view text);
// The status line of a serial of the right length, which the window shows
// first.
std::string_view RightLengthStatus();

// The configuration header's text as the program writes it, with its place
// for the serial: what the window keeps in its hidden memo.
const std::string& HeaderTemplate();

// How each front end's builds start: the window's, its native window the
// owner of what the system shows, the script in a console of its own; the
// command line's, the script in the program's console, its output on
// standard error where standard output holds the key=value lines.
StartSettings WindowStartSettings(std::uintptr_t nativeWindow);
StartSettings ConsoleStartSettings(bool scriptOutputToError);

class Package {
 public:
  // The package in `folder` (a full path with its separator); empty, the
  // package beside the program, or, where the program's own folder holds
  // no build script (an installed program), the current folder when that
  // holds one.
  explicit Package(std::string folder = {});

  // The package that a user named: the full path of `given`, when it is a
  // folder that holds a build script; otherwise nullopt, with the reason
  // in `refusal`.
  static std::optional<Package> Named(const std::string& given, std::string& refusal);

  // The folder, with its separator.
  const std::string& Folder() const { return folder_; }

  // A new random serial of the type (empty for an index that is no type),
  // drawn without reading the ledger, so that the front end shows it at
  // once: the command judges it under the package's lock.
  std::string NewSerial(int type);
  // Draws further serials of the type, for the command to draw again while
  // the ledger or the bus holds one. Valid while the package lives.
  FirmwareCommand::Redraw Redrawing(int type);

  // The command for this package, telling its front end what to show.
  std::unique_ptr<FirmwareCommand> Command(FrontEnd& frontEnd, StartSettings settings = {}) const;

  // The package's interfaces plugged in now, judged against its ledger;
  // with `record`, the serials the ledger lacks are added to it.
  BusReport LookAtBus(bool record) const;
  // A watch of the package's interfaces as they are plugged in and out;
  // with `record`, each plug is recorded; with `onlySerial`, only the
  // interfaces with that serial count (the board of a build).
  BusWatch WatchBus(bool record, std::optional<std::string> onlySerial = {}) const;

 private:
  std::string folder_;
  // On the heap, so that a Redraw keeps its source when the package moves.
  std::unique_ptr<serial::ClockRandomSource> random_;
};

}  // namespace firmware
