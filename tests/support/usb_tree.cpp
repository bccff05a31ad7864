#include "tests/support/usb_tree.h"

#include <filesystem>

namespace testsupport {

UsbTree::UsbTree() : folder_("usb-devices") {}

void UsbTree::Add(const FakeUsbDevice& device) const {
  const std::string folder = folder_ / device.place + "/";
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
}

void UsbTree::AddInterface(std::string_view place) const {
  const std::string folder = folder_ / place + "/";
  MakeFolder(folder);
  WriteFileBytes(folder + "bInterfaceNumber", "00\n");
}

void UsbTree::MakeUnreadable(std::string_view place, std::string_view attribute) const {
  const std::string path = folder_ / place + "/" + std::string(attribute);
  std::filesystem::remove(FsPath(path));
  MakeFolder(path);
}

}  // namespace testsupport
