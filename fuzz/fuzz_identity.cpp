// The identity of the interfaces read from any header text: it is read or
// refused with IdentityError, never anything else. And any name, written as
// the program writes a serial's characters, reads back as that name's
// UTF-16 units.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "firmware/usb_bus.h"
#include "firmware/usb_config_header.h"
#include "serial/utf16.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    firmware::ParseDeviceIdentity(text, "usbconfig.h");
  } catch (const firmware::IdentityError&) {
  }
  if (text.empty() || text.size() > 256) return 0;
  const std::string header =
      "#define USB_CFG_VENDOR_ID 0xC0, 0x16\r\n"
      "#define USB_CFG_DEVICE_ID 0xDC, 0x05\r\n"
      "#define USB_CFG_VENDOR_NAME 'v'\r\n"
      "#define USB_CFG_DEVICE_NAME " +
      firmware::MakeSerialCharacterList(text) + "\r\n";
  const firmware::DeviceIdentity identity = firmware::ParseDeviceIdentity(header, "usbconfig.h");
  if (serial::ToUtf16(identity.deviceName) != serial::ToUtf16(text)) __builtin_trap();
  if (identity.vendorId != 0x16C0 || identity.productId != 0x05DC) __builtin_trap();
  return 0;
}
