// The package's interfaces on the USB bus: which plugged-in devices are
// ours, which of them share a serial, and which serials the ledger lacks.
// Two interfaces with one serial cannot be told apart on a bus; the ledger
// keeps that from happening from now on, and this check finds what happened
// before it (interfaces flashed before the ledger existed, from another copy
// of the package, or twice by mistake).
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "firmware/ledger.h"
#include "platform/platform.h"

namespace firmware {

// How the package's interfaces make themselves known on the bus. The ID
// pair is shared by many makers' devices, which tell themselves apart by
// the name strings: a device is ours only when all of them match.
struct DeviceIdentity {
  std::uint16_t vendorId = 0;
  std::uint16_t productId = 0;
  std::string vendorName;  // UTF-8
  std::string deviceName;
  bool operator==(const DeviceIdentity&) const = default;
};

// A header that does not say who the interfaces are; what() is the German
// text naming the file and, where there is one, the line.
class IdentityError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The identity that a configuration header's text defines
// (USB_CFG_VENDOR_ID and USB_CFG_DEVICE_ID as two bytes, low byte first;
// USB_CFG_VENDOR_NAME and USB_CFG_DEVICE_NAME as lists of characters and
// code units). `path` names the header in errors.
DeviceIdentity ParseDeviceIdentity(std::string_view header, const std::string& path);

// The package's identity: from its usbdrv/usbconfig.h, or from the template
// where no header has been written yet. Throws IdentityError.
DeviceIdentity ReadDeviceIdentity(const std::string& packageFolder);

// The identity of the header that the firmware command writes.
const DeviceIdentity& TemplateIdentity();

// Whether a device of the identity's ID pair is one of the package's
// interfaces: the name strings the system reports are the identity's. A
// string the system does not report at all is not compared (Windows
// reports no manufacturer's name); one it reports differently, or could not
// read, makes the device another's.
bool IsOurs(const platform::UsbDevice& device, const DeviceIdentity& identity);

// Every identity whose devices are the package's interfaces: the
// template's, which the next build writes, and the one that the package's
// header on disk defines where it differs (written by an earlier release,
// or by the package's author). One rule for the build's check and the look
// at the bus. Throws IdentityError when the header cannot be read or says
// nothing of the identity.
std::vector<DeviceIdentity> PackageIdentities(const std::string& packageFolder);

// The package's interfaces plugged in now, devices of any of `identities`,
// in the order of their location (for each ID pair). Throws platform::Error
// when the bus cannot be read.
std::vector<platform::UsbDevice> PluggedInterfaces(const std::vector<DeviceIdentity>& identities,
                                                   const std::string& source);
inline std::vector<platform::UsbDevice> PluggedInterfaces(const DeviceIdentity& identity,
                                                          const std::string& source) {
  return PluggedInterfaces(std::vector<DeviceIdentity>{identity}, source);
}

// One plugged-in interface as the check judges it.
struct BusInterface {
  platform::UsbDevice device;
  // Another plugged-in interface has the same serial (compared as Windows
  // compares device instance IDs, as the ledger compares serials).
  bool shared = false;
  // The ledger holds the serial as used.
  bool known = false;
  // The check has just added the serial to the ledger (found on the bus).
  bool recorded = false;
  // The check has just recorded this plug of a serial the ledger held
  // (confirmed on the bus).
  bool confirmed = false;
  // When the ledger first saw the serial on the bus (found there or
  // confirmed), before this look; empty for none. A later plug of it is a
  // repeat: the same firmware on a second board, or the same board again.
  std::string seenBefore;
};

// What a look at the bus found.
struct BusReport {
  enum class Verdict {
    AllWell,       // every interface's serial is its own and in the ledger
    Shared,        // two or more interfaces share a serial
    Unknown,       // a serial the ledger does not hold
    Unreadable,    // the bus, the package's identity or an interface's serial cannot be read
    LedgerBroken,  // the ledger cannot be read or has a broken line
    Busy,          // recording: another build holds the package
    NotLocked,     // recording: the package's lock file can neither be made nor opened
    NotRecorded,   // recording: the ledger could not take the lines
  };
  Verdict verdict = Verdict::AllWell;
  DeviceIdentity identity;
  std::vector<BusInterface> interfaces;
  std::size_t shared = 0;      // interfaces whose serial another one has too
  std::size_t unknown = 0;     // interfaces whose serial the ledger does not hold
  std::size_t unreadable = 0;  // interfaces without a serial that could be read
  // Why the look stopped short (LedgerBroken and after, or an Unreadable
  // bus or identity); empty otherwise.
  std::string error;
};

// Looks at the package's interfaces plugged in now and judges their serials
// against each other and the ledger (read in one pass for all of them).
// With `record`, each interface gets a line, under the package's lock, at
// the time `clock` gives: a serial that the ledger lacks is added as found
// on the bus, so that a ledger begun late becomes complete (its twins on
// the bus are then confirmed); one it holds is confirmed on the bus. The
// verdict is the first that holds of Shared, Unreadable, Unknown; after
// recording, a recorded serial is known.
BusReport LookAtBus(const std::string& packageFolder, const std::string& source, bool record,
                    std::int64_t (*clock)() = &platform::UtcNow);

// The judgement of LookAtBus for the interfaces `plugged` in now, of which
// only those with `fresh` set are judged, reported and recorded (a watch's
// new plugs); the others count only as the twins a fresh one may have. The
// report's identity is left empty.
BusReport JudgeInterfaces(const std::string& packageFolder,
                          const std::vector<platform::UsbDevice>& plugged,
                          const std::vector<bool>& fresh, bool record,
                          std::int64_t (*clock)() = &platform::UtcNow);

// The interface plugged in now that has `serial`, or nullptr.
const platform::UsbDevice* InterfaceWithSerial(const std::vector<platform::UsbDevice>& interfaces,
                                               std::string_view serial);

}  // namespace firmware
