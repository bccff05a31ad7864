// Watching the package's interfaces come and go on the bus, for a
// production station: each look tells what was plugged in since the last
// one, judged as a look at the bus judges (and, when asked, recorded once
// per plug), and what was unplugged. The looks are taken by the caller,
// every kBusLookInterval, so that it decides when the watch ends.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "firmware/usb_bus.h"
#include "platform/platform.h"

namespace firmware {

// How often a watch looks: a plug is told within about this time and the
// time a look takes.
inline constexpr std::chrono::milliseconds kBusLookInterval{200};

// What changed between two looks at the package's interfaces. One plug is
// one device at one place, with what it reported (its serial, names,
// version) and, where the system gives one, the number the bus gave it for
// this plug: a device plugged out and in again between two looks is told
// apart on Linux, where that number changes.
struct BusChange {
  bool plugged = false;  // false: unplugged
  platform::UsbDevice device;
};
std::vector<BusChange> BusChanges(const std::vector<platform::UsbDevice>& before,
                                  const std::vector<platform::UsbDevice>& now);

// One look of a watch.
struct BusWatchLook {
  // The new plugs judged (its interfaces), or why the look stopped short
  // (its verdict and error, as for LookAtBus). Busy: a recording watch
  // found another build holding the package and left the new plugs for a
  // later look.
  BusReport report;
  std::vector<platform::UsbDevice> unplugged;
};

class BusWatch {
 public:
  // Watches the package's interfaces, as the system (or SYSFS_PATH) lists
  // them; with `record`, each new plug is recorded as LookAtBus records.
  // With `onlySerial`, only interfaces with that serial count.
  BusWatch(std::string packageFolder, bool record, std::optional<std::string> onlySerial = {},
           std::int64_t (*clock)() = &platform::UtcNow);

  // Looks once: at the first look, every interface plugged in counts as
  // new. The report's identity is the package's.
  BusWatchLook Look();

 private:
  std::string folder_;
  bool record_;
  std::optional<std::string> only_;
  std::int64_t (*clock_)();
  std::vector<platform::UsbDevice> seen_;
};

}  // namespace firmware
