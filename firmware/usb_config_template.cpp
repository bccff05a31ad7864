// The text of the configuration header that the program writes, with the
// place of the serial.
#include "firmware/usb_config_template.h"

#include <array>
#include <string_view>

namespace firmware {

namespace {

// One entry a line, without its line break.
// clang-format off
constexpr std::array<std::string_view, 150> kLines = {
    "/* Name: usbconfig.h",
    " * Project: AVR USB driver",
    " * Author: the authors of the AVR USB driver",
    " * Creation Date: 2005-04-01",
    " * Edited by: VARELUMEN, settings for the DMX512 interface",
    " * Date: 2008-10-11",
    " * Tabsize: 4",
    " * Copyright: the authors of the AVR USB driver",
    " * License: GNU GPL v2, see License.txt of the driver",
    " * This Revision: $Id: usbconfig.h,v 1.1.1.1 2006/02/15 17:55:06 cvs Exp $",
    " */",
    "",
    "#ifndef __usbconfig_h_included__",
    "#define __usbconfig_h_included__",
    "",
    "/*",
    "This file sets up the USB driver for the DMX512 interface: which parts of",
    "the driver are built, and how the USB data lines are wired to the",
    "microcontroller. Check the hardware settings before you build for a board.",
    "*/",
    "",
    "/* ---------------------------- Hardware Config ---------------------------- */",
    "",
    "#define USB_CFG_IOPORT          PORTB",
    "/* The port that both USB data lines are connected to. The driver takes",
    " * the matching input and direction registers (PINx and DDRx) from the",
    " * name of the output register given here.",
    " */",
    "#define USB_CFG_DMINUS_BIT      0",
    "/* The bit of that port for the D- line. The driver needs D- on bit 0;",
    " * with any other value the build stops with an error.",
    " */",
    "#define USB_CFG_DPLUS_BIT       1",
    "/* The bit of that port for the D+ line. Any bit of the port will do,",
    " * but D+ must also be wired to the interrupt pin INT0, because each",
    " * packet from the host starts with that interrupt.",
    " */",
    "",
    "/* --------------------------- Functional Range ---------------------------- */",
    "",
    "#define USB_CFG_HAVE_INTRIN_ENDPOINT    0",
    "/* 1 builds a second endpoint, an interrupt-in endpoint 1, beside the",
    " * control endpoint 0 that every device has. 0 builds endpoint 0 alone.",
    " */",
    "#define USB_CFG_IMPLEMENT_HALT          0",
    "/* 1 builds the halt feature for endpoint 1. The USB standard asks",
    " * for it, but it costs code space, so it is optional; hosts rarely use",
    " * it in practice.",
    " * It has no effect while endpoint 1 is not built.",
    " */",
    "#define USB_CFG_INTR_POLL_INTERVAL      10",
    "/* How often the host polls endpoint 1, in milliseconds. A low-speed",
    " * device may not ask for less than 10. Like the halt feature, this only",
    " * matters when endpoint 1 is built.",
    " */",
    "#define USB_CFG_IS_SELF_POWERED         0",
    "/* 1 for a device with a power supply of its own, 0 for a device that",
    " * takes its power from the bus.",
    " */",
    "#define USB_CFG_MAX_BUS_POWER           500",
    "/* The most current the device draws from the bus, in milliamperes.",
    " * The configuration descriptor counts in units of 2 mA, so it carries",
    " * half of this value.",
    " */",
    "#define USB_CFG_SAMPLE_EXACT            1",
    "/* How incoming bits are sampled. 0 samples each bit somewhere within",
    " * half a bit time, which is enough for most hosts and short cables.",
    " * 1 keeps the sampling point within the quarter of a bit time that the",
    " * USB specification requires. The receive code grows larger, but the",
    " * device copes better with long cables and with hosts whose timing is",
    " * not quite exact.",
    " * Choose 0 only when flash space runs short.",
    " */",
    "#define USB_CFG_IMPLEMENT_FN_WRITE      1",
    "/* 1 makes the driver call usbFunctionWrite() with the data of each",
    " * control-out transfer; the interface receives its channel values",
    " * this way. 0 leaves that function out.",
    " */",
    "#define USB_CFG_IMPLEMENT_FN_READ       0",
    "/* 1 makes the driver call usbFunctionRead() so that the firmware",
    " * produces the data of control-in transfers while they run. With 0 the",
    " * reply comes from a static buffer whose address usbFunctionSetup()",
    " * returns, which is all this device needs.",
    " */",
    "",
    "/* -------------------------- Device Description --------------------------- */",
    "",
    " #define  USB_CFG_VENDOR_ID       0xC0, 0x16",
    "/* The USB vendor ID, low byte first. Either a vendor ID registered for",
    " * the maker, or the vendor/product ID pair that the driver's authors",
    " * share among many devices; whoever uses that pair must follow its rules.",
    " */",
    "#define  USB_CFG_DEVICE_ID       0xDC, 0x05",
    "/* The USB product ID, low byte first. It belongs to the vendor ID above:",
    " * with a vendor ID of the maker's own, the maker assigns it; with the",
    " * shared pair it is the product ID of that pair.",
    " * The same choice and the same rules hold as for the vendor ID, and",
    " * the host chooses the driver for the device by the two IDs together.",
    " */",
    "#define USB_CFG_DEVICE_VERSION  0x02, 0x01",
    "/* The release number of the device: the minor number first, then the major.",
    " */",
    "#define USB_CFG_VENDOR_NAME     'v', 'a', 'r', 'e', 'l', 'u', 'm', 'e', 'n', 'd', 'm', 'x', '.', 'd', 'e'",
    "#define USB_CFG_VENDOR_NAME_LEN 15",
    "/* The vendor name reported to the host, as a list of characters in",
    " * single quotes. Each item becomes one UTF-16 code unit of the string",
    " * descriptor, so a character outside ASCII is written as its code unit",
    " * number. The _LEN setting must equal the number of items. Leave both",
    " * settings out when the device reports no vendor name.",
    " * A device that uses the shared vendor/product ID pair must report a",
    " * name that contains the maker's Internet domain name.",
    " */",
    "#define USB_CFG_DEVICE_NAME     'V', 'A', 'R', 'E', 'L', 'U', 'M', 'E', 'N', ' ', 'D', 'M', 'X', '5', '1', '2', ' ', 'I', 'n', 't', 'e', 'r', 'f', 'a', 'c', 'e', ' ', '(', 'r', 'I', 'Z', 'A', ')'",
    "#define USB_CFG_DEVICE_NAME_LEN 33",
    "/* The device name, written the same way as the vendor name, with the",
    " * same rules for its length setting and for leaving it out.",
    " */",
    "#define USB_CFG_SERIAL_NUMBER     %THESERIALNUMBER%",
    "#define USB_CFG_SERIAL_NUMBER_LEN 16",
    "/* The serial number that tells this interface apart from others on the",
    " * same bus, written like the names above; the _LEN setting gives the",
    " * number of its items. The firmware tool fills it in for each device.",
    " * From these two settings the driver builds the serial-number string",
    " * descriptor. For a serial number of five characters they would read:",
    " *   #define USB_CFG_SERIAL_NUMBER     'A', 'B', 'C', 'D', 'E'",
    " *   #define USB_CFG_SERIAL_NUMBER_LEN 5",
    " * A firmware may instead leave both settings out and supply the",
    " * descriptor from its own code, for instance to read the number from",
    " * a place of its own.",
    " * The serial number is easiest to change in a finished device when",
    " * its descriptor lies at a fixed address in flash memory, for example",
    " * in a section of its own that the linker places at a chosen address;",
    " * a programmer can then write another number there.",
    " */",
    "#define USB_CFG_DEVICE_CLASS    0xff",
    "#define USB_CFG_DEVICE_SUBCLASS 0",
    "/* Device class and subclass as the USB specification defines them (0xff: vendor-specific).",
    " */",
    "#define USB_CFG_INTERFACE_CLASS     0",
    "#define USB_CFG_INTERFACE_SUBCLASS  0",
    "#define USB_CFG_INTERFACE_PROTOCOL  0",
    "/* Interface class, subclass and protocol as defined by the USB",
    " * standard. With the device class set above they stay 0.",
    " */",
    "#define USB_CFG_HID_REPORT_DESCRIPTOR_LENGTH    0   /* total length of report descriptor */",
    "/* The total length of the HID report descriptor. Only a HID device",
    " * needs it; for any other device it is 0 or left out.",
    " */",
    "",
    "#endif /* __usbconfig_h_included__ */",
};
// clang-format on

// The lines joined with CR LF at compile time: the text exists once, in the
// program's read-only data, and the first call copies it in one piece.
constexpr std::size_t JoinedSize() {
  std::size_t size = 0;
  for (std::string_view line : kLines) size += line.size() + 2;
  return size;
}

constexpr auto kJoined = [] {
  std::array<char, JoinedSize()> text{};
  std::size_t at = 0;
  for (std::string_view line : kLines) {
    for (char c : line) text[at++] = c;
    text[at++] = '\r';
    text[at++] = '\n';
  }
  return text;
}();

}  // namespace

const std::string& UsbConfigTemplate() {
  static const std::string text(kJoined.data(), kJoined.size());
  return text;
}

}  // namespace firmware
