// How the device manager's view of one present USB device becomes a
// UsbDevice: the judgement of its instance ID, apart from SetupAPI, so that
// tests can hand it IDs of their own.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace platform {

// The instance part of a device instance ID of the form
// USB\VID_xxxx&PID_yyyy\<instance part> for this ID pair (the letters and
// hex digits in either case); nullopt for the IDs of other devices, for the
// interfaces of a composite device (USB\VID_xxxx&PID_yyyy&MI_nn\...) and
// where nothing follows the device's part.
std::optional<std::wstring_view> InstanceOfPair(std::wstring_view instanceId,
                                                std::uint16_t vendorId, std::uint16_t productId);

// The device behind a device instance ID of the pair. `uniqueId` says
// whether Windows has marked the ID unique in the whole system
// (CM_DEVCAP_UNIQUEID): only then is its instance part the device's serial;
// otherwise Windows made that part up (the device has no serial it took) and
// the serial is reported as not readable by Windows. An instance part with
// a character Windows does not accept in an ID is no serial either.
// `busReportedName` is the product name the device reported (nullopt when
// it reported none, which makes the product empty); `location` the device
// manager's location.
// The manufacturer stays nullopt: Windows keeps only its driver's idea of
// it, not the device's own string.
UsbDevice UsbDeviceFromInstance(std::wstring_view instanceId, bool uniqueId,
                                std::optional<std::wstring> busReportedName,
                                std::wstring_view location);

// A device of the pair whose instance ID or bus-reported name cannot be
// read (`problem` says which): nothing of it is known but its place, so no
// name string is compared and it is listed without a serial rather than
// dropped.
UsbDevice UnreadableUsbDevice(std::string_view problem, std::wstring_view location);

// Whether one of a device's hardware IDs (USB\VID_xxxx&PID_yyyy&REV_zzzz,
// USB\VID_xxxx&PID_yyyy) names the pair, for a device whose instance ID
// cannot be read; `hardwareIds` is the system's list, each ID ended by a NUL.
bool HardwareIdsNamePair(std::wstring_view hardwareIds, std::uint16_t vendorId,
                         std::uint16_t productId);

// The device's bcdDevice from the first of its hardware IDs with a
// "&REV_zzzz" part (four hex digits); nullopt where none has one.
std::optional<std::uint16_t> HardwareIdsRelease(std::wstring_view hardwareIds);

}  // namespace platform
