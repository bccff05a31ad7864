// The Linux back end's USB devices: the devices plugged in now, as sysfs
// lists them below /sys/bus/usb/devices (or SYSFS_PATH, for tests).
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "message/message.h"
#include "platform/linux/descriptors.h"
#include "platform/platform.h"
#include "platform/platform_texts.h"

namespace platform {

namespace {

// One attribute of a device in sysfs, without its line end: nullopt when
// the device has no such attribute; with `cause` set when it has one that
// cannot be read.
std::optional<std::string> ReadAttribute(const std::string& path, int& cause) {
  cause = 0;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    if (errno != ENOENT) cause = errno;
    return std::nullopt;
  }
  // An attribute is at most a page.
  std::string value(4096, '\0');
  std::size_t size = 0;
  for (;;) {
    const ssize_t got = ::read(fd, value.data() + size, value.size() - size);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) cause = errno;
    if (got <= 0) break;
    size += static_cast<std::size_t>(got);
    if (size == value.size()) break;
  }
  ::close(fd);
  if (cause != 0) return std::nullopt;
  value.resize(size);
  if (!value.empty() && value.back() == '\n') value.pop_back();
  return value;
}

std::optional<unsigned long> HexAttribute(const std::string& path) {
  int cause = 0;
  const auto text = ReadAttribute(path, cause);
  if (!text || text->empty() || text->size() > 4) return std::nullopt;
  char* end = nullptr;
  const unsigned long value = std::strtoul(text->c_str(), &end, 16);
  if (*end != '\0') return std::nullopt;
  return value;
}

// The place of a device for sorting: its bus, then each port of its path.
std::vector<unsigned long> PlaceKey(const std::string& bus, const std::string& path) {
  std::vector<unsigned long> key{std::strtoul(bus.c_str(), nullptr, 10)};
  for (std::size_t at = 0; at < path.size();) {
    std::size_t dot = path.find('.', at);
    if (dot == std::string::npos) dot = path.size();
    key.push_back(std::strtoul(path.substr(at, dot - at).c_str(), nullptr, 10));
    at = dot + 1;
  }
  return key;
}

}  // namespace

std::string UsbDevicesSource() {
  const char* root = std::getenv("SYSFS_PATH");
  std::string folder = root != nullptr && *root != '\0' ? root : "/sys";
  if (folder.back() != '/') folder += '/';
  return folder + "bus/usb/devices/";
}

std::vector<UsbDevice> PresentUsbDevices(std::uint16_t vendorId, std::uint16_t productId,
                                         const std::string& source) {
  DIR* folder = ::opendir(source.c_str());
  if (folder == nullptr) {
    throw Error(UsbBusUnreadableText("\"" + source +
                                     "\": " + SystemErrorText(static_cast<unsigned long>(errno))));
  }
  std::vector<std::pair<std::vector<unsigned long>, UsbDevice>> found;
  while (const dirent* entry = ::readdir(folder)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    // A device's folder is named after its place ("1-2.3") or its bus's
    // root hub ("usb1"); an interface's ("1-2.3:1.0") never counts as a
    // device, whatever files it holds.
    if (name.find(':') != std::string::npos) continue;
    const std::string device = source + name + "/";
    if (HexAttribute(device + "idVendor") != vendorId) continue;
    if (HexAttribute(device + "idProduct") != productId) continue;
    UsbDevice usb;
    int cause = 0;
    // sysfs reports every string the device has: one it lacks, or one that
    // cannot be read, is empty.
    usb.manufacturer = ReadAttribute(device + "manufacturer", cause).value_or("");
    usb.product = ReadAttribute(device + "product", cause).value_or("");
    usb.serial = ReadAttribute(device + "serial", cause);
    if (!usb.serial) {
      usb.serialProblem = cause == 0 ? std::string(kNoSerial)
                                     : std::string(kSerialNotReadable) + " (" +
                                           SystemErrorText(static_cast<unsigned long>(cause)) + ")";
    }
    const std::string bus = ReadAttribute(device + "busnum", cause).value_or("?");
    const std::string path = ReadAttribute(device + "devpath", cause).value_or(name);
    usb.location = message::Fill(kUsbLocation, {{"bus", bus}, {"port", path}});
    if (const auto release = HexAttribute(device + "bcdDevice"))
      usb.release = static_cast<std::uint16_t>(*release);
    if (const auto number = ReadAttribute(device + "devnum", cause);
        number && !number->empty() && number->size() <= 5 &&
        number->find_first_not_of("0123456789") == std::string::npos) {
      usb.number = static_cast<unsigned>(std::strtoul(number->c_str(), nullptr, 10));
    }
    // A device unplugged while it was read is gone, not one without a
    // serial.
    if (HexAttribute(device + "idVendor") != vendorId) continue;
    found.emplace_back(PlaceKey(bus, path), std::move(usb));
  }
  ::closedir(folder);
  std::sort(found.begin(), found.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<UsbDevice> devices;
  devices.reserve(found.size());
  for (auto& [key, usb] : found) devices.push_back(std::move(usb));
  return devices;
}

}  // namespace platform
