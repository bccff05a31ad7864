// The front ends' face of the core: a package's folder, its new serials,
// its command and its bus.
#include "firmware/package.h"

#include <utility>

#include "firmware/firmware_creation.h"
#include "firmware/firmware_texts.h"
#include "platform/platform.h"

namespace firmware {

Package::Package(std::string folder)
    : folder_(folder.empty() ? platform::ProgramFolder() : std::move(folder)),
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

}  // namespace firmware
