#include "tests/support/usb_tree.h"

#include <cstdlib>
#include <filesystem>

namespace testsupport {

UsbTree::UsbTree() : root_("sysfs"), folder_(root_ / "bus/usb/devices/") { MakeFolder(folder_); }

UsbTree::Plugged::Plugged(const UsbTree& tree) {
  const char* before = std::getenv("SYSFS_PATH");
  if (before != nullptr) before_ = before;
  hadOne_ = before != nullptr;
  Set(tree.root_.Path());
}

UsbTree::Plugged::~Plugged() {
  if (hadOne_) {
    Set(before_);
  } else {
    Set("");
  }
}

void UsbTree::Plugged::Set(const std::string& value) {
#ifdef _WIN32
  ::_putenv_s("SYSFS_PATH", value.c_str());
#else
  if (value.empty()) {
    ::unsetenv("SYSFS_PATH");
  } else {
    ::setenv("SYSFS_PATH", value.c_str(), 1);
  }
#endif
}

void UsbTree::Add(const FakeUsbDevice& device) const {
  const std::string folder = folder_ + device.place + "/";
  MakeFolder(folder);
  auto write = [&folder](std::string_view name, const std::optional<std::string>& value) {
    if (value) WriteFileBytes(folder + std::string(name), *value + "\n");
  };
  const std::size_t dash = device.place.find('-');
  write("idVendor", device.vendorId);
  write("idProduct", device.productId);
  write("manufacturer", device.manufacturer);
  write("product", device.product);
  write("serial", device.serial);
  write("busnum", device.place.substr(0, dash));
  write("devpath", device.place.substr(dash + 1));
  write("bcdDevice", device.release);
  write("devnum", device.number);
}

void UsbTree::Remove(std::string_view place) const {
  std::filesystem::remove_all(folder_ + std::string(place));
}

void UsbTree::AddInterface(std::string_view place) const {
  const std::string folder = folder_ + std::string(place) + "/";
  MakeFolder(folder);
  WriteFileBytes(folder + "bInterfaceNumber", "00\n");
}

void UsbTree::MakeUnreadable(std::string_view place, std::string_view attribute) const {
  const std::string path = folder_ + std::string(place) + "/" + std::string(attribute);
  std::filesystem::remove(FsPath(path));
  MakeFolder(path);
}

}  // namespace testsupport
