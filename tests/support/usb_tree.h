// A made-up sysfs tree of USB devices, laid out as Linux shows them below
// /sys/bus/usb/devices/: one folder per device, named after its place, with
// one file per attribute. Its Source() is what PresentUsbDevices reads.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "tests/support/test_support.h"

namespace testsupport {

// What one device reports; an attribute left nullopt is no file at all.
struct FakeUsbDevice {
  std::string place;  // "1-2.3": the bus, then the ports
  std::string vendorId = "16c0";
  std::string productId = "05dc";
  std::optional<std::string> manufacturer = "varelumendmx.de";
  std::optional<std::string> product = "VARELUMEN DMX512 Interface (rIZA)";
  std::optional<std::string> serial;
  std::optional<std::string> release = std::nullopt;  // bcdDevice, "0102"
  std::optional<std::string> number = std::nullopt;   // devnum, new with every plug
};

class UsbTree {
 public:
  UsbTree();
  // Adds the device's folder; its files end in a line feed, as the kernel's do.
  void Add(const FakeUsbDevice& device) const;
  // Unplugs the device: its folder goes.
  void Remove(std::string_view place) const;
  // An entry with no IDs of its own (an interface of a device, "1-2:1.0").
  void AddInterface(std::string_view place) const;
  // Makes the device's attribute one that cannot be read, for root too: a
  // folder where the file should be.
  void MakeUnreadable(std::string_view place, std::string_view attribute) const;
  // The devices folder, with its separator.
  const std::string& Source() const { return folder_; }

  // While it lives, the program's look at the bus (SYSFS_PATH) sees this
  // tree, as the command-line tests give it to the program.
  class Plugged {
   public:
    explicit Plugged(const UsbTree& tree);
    Plugged(const Plugged&) = delete;
    Plugged& operator=(const Plugged&) = delete;
    ~Plugged();

   private:
    static void Set(const std::string& value);
    std::string before_;
    bool hadOne_ = false;
  };

 private:
  TempFolder root_;
  std::string folder_;
};

}  // namespace testsupport
