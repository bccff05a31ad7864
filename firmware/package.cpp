// The front ends' face of the core: a package's folder, its new serials,
// its command and its bus.
#include "firmware/package.h"

#include <utility>

#include "firmware/firmware_creation.h"
#include "firmware/firmware_texts.h"
#include "firmware/usb_config_template.h"
#include "platform/platform.h"
#include "serial/serial_check.h"

namespace firmware {

namespace {

// The package a program works on when none is named: the folder of its own
// file, as the package ships it; where that holds no build script (an
// installed program, in /usr/bin), the current folder when that is a
// package; else still its own folder, whose missing script is then told.
std::string DefaultFolder() {
  std::string own = platform::ProgramFolder();
  if (platform::FileExists(ScriptPath(own))) return own;
  if (const auto current = platform::FullFolderPath(".");
      current && platform::FileExists(ScriptPath(*current))) {
    return *current;
  }
  return own;
}

}  // namespace

Package::Package(std::string folder)
    : folder_(folder.empty() ? DefaultFolder() : std::move(folder)),
      random_(std::make_unique<serial::ClockRandomSource>(&platform::HighResolutionClock,
                                                          &platform::SystemRandom64)) {}

std::optional<Package> Package::Named(const std::string& given, std::string& refusal) {
  const auto folder = platform::FullFolderPath(given);
  if (!folder) {
    refusal = Message(kNoFolder, {{"folder", given}});
    return std::nullopt;
  }
  if (!platform::FileExists(ScriptPath(*folder))) {
    refusal = Message(kNoScriptIn, {{"folder", *folder}});
    return std::nullopt;
  }
  return Package(*folder);
}

std::string Package::NewSerial(int type) {
  if (!serial::IsSerialType(type)) return {};
  random_->Reseed();
  return serial::MakeRandomSerial(type, *random_);
}

FirmwareCommand::Redraw Package::Redrawing(int type) {
  serial::ClockRandomSource* random = random_.get();
  return [random, type] {
    random->Reseed();
    return serial::MakeRandomSerial(type, *random);
  };
}

std::unique_ptr<FirmwareCommand> Package::Command(FrontEnd& frontEnd,
                                                  StartSettings settings) const {
  return std::make_unique<FirmwareCommand>(folder_, frontEnd, std::move(settings));
}

BusReport Package::LookAtBus(bool record) const {
  return firmware::LookAtBus(folder_, platform::UsbDevicesSource(), record);
}

BusWatch Package::WatchBus(bool record, std::optional<std::string> onlySerial) const {
  return BusWatch(folder_, record, std::move(onlySerial));
}

std::span<const SerialTypeName> SerialTypes() { return serial::kSerialTypeNames; }

bool IsSerialType(int type) { return serial::IsSerialType(type); }

SerialFieldStatus JudgeSerialField(std::string_view text) {
  const serial::SerialLengthCheck check = serial::CheckSerialLength(text);
  serial::SerialStatus status = serial::FormatSerialStatus(check.state, check.missing);
  return {std::move(status.text), status.colour == serial::StatusColour::Red};
}

std::string_view RightLengthStatus() { return serial::kExactText; }

const std::string& HeaderTemplate() { return UsbConfigTemplate(); }

StartSettings WindowStartSettings(std::uintptr_t nativeWindow) {
  return {static_cast<platform::OwnerWindow>(nativeWindow), platform::ScriptConsole::Own};
}

StartSettings ConsoleStartSettings(bool scriptOutputToError) {
  return {platform::OwnerWindow::None, scriptOutputToError ? platform::ScriptConsole::SharedToError
                                                           : platform::ScriptConsole::Shared};
}

}  // namespace firmware
