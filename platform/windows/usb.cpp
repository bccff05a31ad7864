// The USB devices plugged in now, as the device manager knows them, read
// through SetupAPI. setupapi.dll is loaded on the first call only (see
// cmake/setupapi_delay.def), so that the window's start loads nothing for it.
#include <windows.h>

#include <setupapi.h>

#include <algorithm>
#include <cwchar>
#include <iterator>
#include <utility>
#include <vector>

#include "platform/platform.h"
#include "platform/platform_texts.h"
#include "platform/windows/usb_devices.h"
#include "platform/windows/wide_text.h"

#include <cfgmgr32.h>

namespace platform {

namespace {

// The product name as the device reported it on the bus (its iProduct
// string), not the name its driver's INF gives it.
constexpr DEVPROPKEY kBusReportedDeviceDesc = {
    {0x540b947e, 0x8b40, 0x45bc, {0xa8, 0xa2, 0x6a, 0x0b, 0x89, 0x4c, 0xbd, 0xa2}}, 4};

wchar_t AsciiUpper(wchar_t c) { return c >= L'a' && c <= L'z' ? c - L'a' + L'A' : c; }

bool SameIgnoringAsciiCase(std::wstring_view a, std::wstring_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(),
                    [](wchar_t x, wchar_t y) { return AsciiUpper(x) == AsciiUpper(y); });
}

// Writes four hex digits at `at`, as an ID writes a vendor or product number.
void PutHex4(wchar_t* at, std::uint16_t value) {
  for (int digit = 3; digit >= 0; --digit, value >>= 4)
    at[digit] = L"0123456789ABCDEF"[value & 0xF];
}

// Whether Windows accepts the character in the instance part of an ID: a
// bus driver's IDs hold only 0x21 to 0x7F without the comma, and the
// instance part no backslash, which separates the parts.
bool IsInstanceCharacter(wchar_t c) { return c > 0x20 && c <= 0x7F && c != L',' && c != L'\\'; }

// The instance part of any device instance ID: what follows its device ID
// (the enumerator and the device, "USB\VID_xxxx&PID_yyyy").
std::wstring_view InstancePart(std::wstring_view instanceId) {
  const std::size_t first = instanceId.find(L'\\');
  if (first == std::wstring_view::npos) return {};
  const std::size_t second = instanceId.find(L'\\', first + 1);
  if (second == std::wstring_view::npos) return {};
  return instanceId.substr(second + 1);
}

}  // namespace

std::optional<std::wstring_view> InstanceOfPair(std::wstring_view instanceId,
                                                std::uint16_t vendorId, std::uint16_t productId) {
  wchar_t device[] = L"USB\\VID_xxxx&PID_xxxx\\";
  PutHex4(device + 8, vendorId);
  PutHex4(device + 17, productId);
  const std::wstring_view prefix(device, std::size(device) - 1);
  if (instanceId.size() <= prefix.size()) return std::nullopt;
  if (!SameIgnoringAsciiCase(instanceId.substr(0, prefix.size()), prefix)) return std::nullopt;
  return instanceId.substr(prefix.size());
}

UsbDevice UsbDeviceFromInstance(std::wstring_view instanceId, bool uniqueId,
                                std::optional<std::wstring> busReportedName,
                                std::wstring_view location) {
  UsbDevice usb;
  // A device that reported no name is no device of a package: its name is
  // empty rather than unknown.
  usb.product = busReportedName ? Narrow(*busReportedName) : std::string();
  const std::wstring_view instance = InstancePart(instanceId);
  if (uniqueId && !instance.empty() &&
      std::all_of(instance.begin(), instance.end(), IsInstanceCharacter)) {
    usb.serial = Narrow(instance);
  } else {
    usb.serialProblem = std::string(kSerialNotReadableByWindows);
  }
  usb.location = Narrow(location);
  return usb;
}

UsbDevice UnreadableUsbDevice(std::string_view problem, std::wstring_view location) {
  UsbDevice usb;
  usb.serialProblem = std::string(problem);
  usb.location = Narrow(location);
  return usb;
}

bool HardwareIdsNamePair(std::wstring_view hardwareIds, std::uint16_t vendorId,
                         std::uint16_t productId) {
  wchar_t device[] = L"USB\\VID_xxxx&PID_xxxx";
  PutHex4(device + 8, vendorId);
  PutHex4(device + 17, productId);
  const std::wstring_view pair(device, std::size(device) - 1);
  while (!hardwareIds.empty()) {
    const std::size_t end = std::min(hardwareIds.find(L'\0'), hardwareIds.size());
    const std::wstring_view id = hardwareIds.substr(0, end);
    // The pair alone, or followed by the next part (&REV_, &MI_ of an
    // interface, which is no device of its own).
    if (id.size() >= pair.size() && SameIgnoringAsciiCase(id.substr(0, pair.size()), pair) &&
        (id.size() == pair.size() || SameIgnoringAsciiCase(id.substr(pair.size(), 5), L"&REV_")))
      return true;
    hardwareIds.remove_prefix(std::min(end + 1, hardwareIds.size()));
  }
  return false;
}

std::optional<std::uint16_t> HardwareIdsRelease(std::wstring_view hardwareIds) {
  while (!hardwareIds.empty()) {
    const std::size_t end = std::min(hardwareIds.find(L'\0'), hardwareIds.size());
    const std::wstring_view id = hardwareIds.substr(0, end);
    for (std::size_t at = 0; at + 9 <= id.size(); ++at) {
      if (!SameIgnoringAsciiCase(id.substr(at, 5), L"&REV_")) continue;
      if (at + 9 < id.size() && id[at + 9] != L'&') break;
      std::uint16_t value = 0;
      bool hex = true;
      for (const wchar_t c : id.substr(at + 5, 4)) {
        const int digit = c >= L'0' && c <= L'9'   ? c - L'0'
                          : c >= L'a' && c <= L'f' ? c - L'a' + 10
                          : c >= L'A' && c <= L'F' ? c - L'A' + 10
                                                   : -1;
        hex = hex && digit >= 0;
        value = static_cast<std::uint16_t>(value * 16 + (digit < 0 ? 0 : digit));
      }
      if (hex) return value;
      break;
    }
    hardwareIds.remove_prefix(std::min(end + 1, hardwareIds.size()));
  }
  return std::nullopt;
}

namespace {

// The present devices of one enumerator, let go when it goes.
class DeviceSet {
 public:
  explicit DeviceSet(HDEVINFO set) : set_(set) {}
  DeviceSet(const DeviceSet&) = delete;
  DeviceSet& operator=(const DeviceSet&) = delete;
  ~DeviceSet() { ::SetupDiDestroyDeviceInfoList(set_); }
  HDEVINFO get() const { return set_; }

 private:
  HDEVINFO set_;
};

// Calls `read(buffer, size, &required)` for a text that the system writes
// as UTF-16 with its NUL (sizes in bytes), in a buffer that grows to what
// the system asks for; nullopt when the text cannot be read.
template <typename Read>
std::optional<std::wstring> ReadText(Read read) {
  std::wstring text(128, L'\0');
  for (int tries = 0; tries < 3; ++tries) {
    const auto size = static_cast<DWORD>(text.size() * sizeof(wchar_t));
    DWORD required = 0;
    if (read(reinterpret_cast<BYTE*>(text.data()), size, &required)) {
      text.resize(std::wcslen(text.c_str()));
      return text;
    }
    if (::GetLastError() != ERROR_INSUFFICIENT_BUFFER || required <= size) break;
    text.resize(required / sizeof(wchar_t) + 1);
  }
  return std::nullopt;
}

std::optional<std::wstring> InstanceId(HDEVINFO set, SP_DEVINFO_DATA& device) {
  // No device instance ID is longer than this, with its NUL.
  wchar_t id[MAX_DEVICE_ID_LEN];
  if (!::SetupDiGetDeviceInstanceIdW(set, &device, id, MAX_DEVICE_ID_LEN, nullptr)) {
    return std::nullopt;
  }
  return std::wstring(id);
}

// The name the device reported on the bus: nullopt when it reported none;
// `unreadable` set when there is one that cannot be read.
std::optional<std::wstring> BusReportedName(HDEVINFO set, SP_DEVINFO_DATA& device,
                                            bool& unreadable) {
  DEVPROPTYPE type = 0;
  auto name = ReadText([&](BYTE* buffer, DWORD size, DWORD* required) {
    return ::SetupDiGetDevicePropertyW(set, &device, &kBusReportedDeviceDesc, &type, buffer, size,
                                       required, 0);
  });
  unreadable = !name && ::GetLastError() != ERROR_NOT_FOUND;
  if (!name || type != DEVPROP_TYPE_STRING) {
    unreadable = unreadable || (name && type != DEVPROP_TYPE_STRING);
    return std::nullopt;
  }
  return name;
}

// The device's hardware IDs, each ended by a NUL; empty where they cannot
// be read.
std::wstring HardwareIds(HDEVINFO set, SP_DEVINFO_DATA& device) {
  std::vector<BYTE> buffer(1024);
  for (int tries = 0; tries < 3; ++tries) {
    DWORD type = 0;
    DWORD required = 0;
    if (::SetupDiGetDeviceRegistryPropertyW(set, &device, SPDRP_HARDWAREID, &type, buffer.data(),
                                            static_cast<DWORD>(buffer.size()), &required)) {
      if (type != REG_MULTI_SZ) return {};
      return std::wstring(reinterpret_cast<const wchar_t*>(buffer.data()),
                          required / sizeof(wchar_t));
    }
    if (::GetLastError() != ERROR_INSUFFICIENT_BUFFER || required <= buffer.size()) break;
    buffer.resize(required);
  }
  return {};
}

std::wstring Location(HDEVINFO set, SP_DEVINFO_DATA& device) {
  DWORD type = 0;
  auto location = ReadText([&](BYTE* buffer, DWORD size, DWORD* required) {
    return ::SetupDiGetDeviceRegistryPropertyW(set, &device, SPDRP_LOCATION_INFORMATION, &type,
                                               buffer, size, required);
  });
  if (!location || type != REG_SZ) return {};
  return *location;
}

// Unreadable capabilities count as none: the instance part is then not
// taken for a serial.
bool HasUniqueId(HDEVINFO set, SP_DEVINFO_DATA& device) {
  DWORD type = 0;
  DWORD capabilities = 0;
  if (!::SetupDiGetDeviceRegistryPropertyW(set, &device, SPDRP_CAPABILITIES, &type,
                                           reinterpret_cast<BYTE*>(&capabilities),
                                           sizeof capabilities, nullptr) ||
      type != REG_DWORD) {
    return false;
  }
  return (capabilities & CM_DEVCAP_UNIQUEID) != 0;
}

}  // namespace

std::string UsbDevicesSource() { return {}; }

std::vector<UsbDevice> PresentUsbDevices(std::uint16_t vendorId, std::uint16_t productId,
                                         const std::string& /*source*/) {
  const HDEVINFO handle =
      ::SetupDiGetClassDevsW(nullptr, L"USB", nullptr, DIGCF_PRESENT | DIGCF_ALLCLASSES);
  if (handle == INVALID_HANDLE_VALUE) {
    throw Error(UsbBusUnreadableText(SystemErrorText(::GetLastError())));
  }
  const DeviceSet set(handle);
  std::vector<UsbDevice> devices;
  SP_DEVINFO_DATA device{};
  device.cbSize = sizeof device;
  for (DWORD index = 0;; ++index) {
    if (!::SetupDiEnumDeviceInfo(set.get(), index, &device)) {
      const DWORD cause = ::GetLastError();
      if (cause == ERROR_NO_MORE_ITEMS) break;
      // A list cut short would pass for devices that are not plugged in.
      throw Error(UsbBusUnreadableText(SystemErrorText(cause)));
    }
    const std::optional<std::wstring> id = InstanceId(set.get(), device);
    UsbDevice usb;
    if (!id) {
      // Which device it is cannot be told by its ID; one of the pair may be
      // an interface of the package, which a dropped one would hide.
      if (!HardwareIdsNamePair(HardwareIds(set.get(), device), vendorId, productId)) continue;
      usb = UnreadableUsbDevice(kInstanceIdNotReadable, Location(set.get(), device));
    } else {
      if (!InstanceOfPair(*id, vendorId, productId)) continue;
      bool nameUnreadable = false;
      auto name = BusReportedName(set.get(), device, nameUnreadable);
      usb = nameUnreadable ? UnreadableUsbDevice(kNameNotReadable, Location(set.get(), device))
                           : UsbDeviceFromInstance(*id, HasUniqueId(set.get(), device),
                                                   std::move(name), Location(set.get(), device));
    }
    usb.release = HardwareIdsRelease(HardwareIds(set.get(), device));
    // In the order of their location; devices of one location in the order
    // the system lists them.
    const auto at = std::upper_bound(devices.begin(), devices.end(), usb.location,
                                     [](const std::string& location, const UsbDevice& other) {
                                       return location < other.location;
                                     });
    devices.insert(at, std::move(usb));
  }
  return devices;
}

}  // namespace platform
