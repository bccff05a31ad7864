// A firmware package as a front end sees it: where it lies, the new serials
// it offers, the command that builds its firmware and the look at its bus.
// The window and the command line reach the core through it.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "firmware/firmware_command.h"
#include "firmware/usb_bus.h"
#include "serial/random_serial.h"

namespace firmware {

class Package {
 public:
  // The package in `folder` (a full path with its separator); empty, the
  // package beside the program.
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

 private:
  std::string folder_;
  // On the heap, so that a Redraw keeps its source when the package moves.
  std::unique_ptr<serial::ClockRandomSource> random_;
};

}  // namespace firmware
