// Who the package's interfaces are on the bus: the identity that a
// configuration header defines, and which devices of its ID pair are ours.
#include "firmware/usb_bus.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "firmware/usb_config_header.h"
#include "tests/support/package.h"
#include "tests/support/test_support.h"

namespace firmware {
namespace {

using testsupport::MakeFolder;
using testsupport::Package;
using testsupport::WriteFileBytes;

const char kName[] = "VARELUMEN DMX512 Interface (rIZA)";

TEST(DeviceIdentity, OfTheTemplateIsTheInterfacesOwn) {
  const DeviceIdentity& identity = TemplateIdentity();
  EXPECT_EQ(identity.vendorId, 0x16C0);
  EXPECT_EQ(identity.productId, 0x05DC);
  EXPECT_EQ(identity.vendorName, "varelumendmx.de");
  EXPECT_EQ(identity.deviceName, kName);
}

// A header of four definitions, each replaceable.
std::string Header(const std::string& vendorId = "0xC0, 0x16",
                   const std::string& deviceId = "0xDC, 0x05",
                   const std::string& vendorName = "'a', 'b'",
                   const std::string& deviceName = "'D', 'M', 'X'") {
  return "/* the interface */\r\n#define USB_CFG_VENDOR_ID " + vendorId +
         "\r\n#define USB_CFG_DEVICE_ID " + deviceId + "\r\n#define USB_CFG_VENDOR_NAME " +
         vendorName + "\r\n#define USB_CFG_DEVICE_NAME " + deviceName + "\r\n";
}

TEST(DeviceIdentity, IsReadAsTheCompilerReadsTheHeader) {
  struct {
    const char* name;
    std::string header;
    std::uint16_t vendorId, productId;
    std::string vendorName, deviceName;
  } cases[] = {
      {"plain", Header(), 0x16C0, 0x05DC, "ab", "DMX"},
      {"decimal and octal bytes", Header("192, 22", "0334, 5"), 0x16C0, 0x05DC, "ab", "DMX"},
      {"escapes and code units",
       Header("0xC0,0x16", "0xDC,0x05", "'\\'', '\\\\', 0x00E4", "0x20AC , 'x' , 0x0041"), 0x16C0,
       0x05DC, "'\\ä", "€xA"},
      // Every escape a C compiler reads in a character constant.
      {"simple, octal and hex escapes",
       Header("0xC0, 0x16", "0xDC, 0x05", "'\\t', '\\a', '\\b', '\\f', '\\v', '\\\"', '\\?'",
              "'\\101', '\\x41', '\\12', '\\x7e', '\\0', '\\7'"),
       0x16C0, 0x05DC, "\t\a\b\f\v\"?", std::string("AA\n~\0\a", 6)},
      {"a comma, a slash and a star as characters",
       Header("0xC0, 0x16", "0xDC, 0x05", "',', '/'", "'*', '/', '*'"), 0x16C0, 0x05DC, ",/",
       "*/*"},
      {"comments at the end and around",
       "#define USB_CFG_VENDOR_ID 0xC0, 0x16 /* low byte first */\n"
       "// #define USB_CFG_DEVICE_ID 0x00, 0x00\n"
       "/* #define USB_CFG_DEVICE_ID 0x01, 0x01\n"
       " * #define USB_CFG_VENDOR_NAME 'x' */\n"
       "#define USB_CFG_DEVICE_ID 0xDC, 0x05 // the product\n"
       "  #  define  USB_CFG_VENDOR_NAME\t'a', 'b'\n"
       "#define USB_CFG_DEVICE_NAME 'D', \\\n    'M', 'X'\n"
       "#define USB_CFG_DEVICE_NAME_LEN 3\n",
       0x16C0, 0x05DC, "ab", "DMX"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const DeviceIdentity identity = ParseDeviceIdentity(c.header, "usbconfig.h");
    EXPECT_EQ(identity.vendorId, c.vendorId);
    EXPECT_EQ(identity.productId, c.productId);
    EXPECT_EQ(identity.vendorName, c.vendorName);
    EXPECT_EQ(identity.deviceName, c.deviceName);
  }
}

TEST(DeviceIdentity, ThatCannotBeReadIsAnErrorNamingTheFileAndLine) {
  struct {
    const char* name;
    std::string header;
    std::string error;
  } cases[] = {
      {"three bytes", Header("0xC0, 0x16, 0x00"),
       "In \"x/usbconfig.h\" ist Zeile 2 nicht lesbar: USB_CFG_VENDOR_ID ist nicht zwei Bytes wie "
       "0xC0, 0x16."},
      {"a byte too large", Header("0xC0", "0x5DC, 0x00"),
       "In \"x/usbconfig.h\" ist Zeile 2 nicht lesbar: USB_CFG_VENDOR_ID ist nicht zwei Bytes wie "
       "0xC0, 0x16."},
      {"a word", Header("0xC0, 0x16", "PRODUCT_ID"),
       "In \"x/usbconfig.h\" ist Zeile 3 nicht lesbar: USB_CFG_DEVICE_ID ist nicht zwei Bytes wie "
       "0xC0, 0x16."},
      {"a string", Header("0xC0, 0x16", "0xDC, 0x05", "\"ab\""),
       "In \"x/usbconfig.h\" ist Zeile 4 nicht lesbar: USB_CFG_VENDOR_NAME ist keine Liste von "
       "Zeichen wie 'A', 'b' oder Zahlen wie 0x00E4."},
      {"a UTF-8 character between apostrophes", Header("0xC0, 0x16", "0xDC, 0x05", "'a'", "'ä'"),
       "In \"x/usbconfig.h\" ist Zeile 5 nicht lesbar: USB_CFG_DEVICE_NAME ist keine Liste von "
       "Zeichen wie 'A', 'b' oder Zahlen wie 0x00E4."},
      {"empty", Header("0xC0, 0x16", "0xDC, 0x05", "'a'", ""),
       "In \"x/usbconfig.h\" ist Zeile 5 nicht lesbar: USB_CFG_DEVICE_NAME ist keine Liste von "
       "Zeichen wie 'A', 'b' oder Zahlen wie 0x00E4."},
      {"defined twice", Header() + "\r\n#define USB_CFG_DEVICE_ID 0x01, 0x00\r\n",
       "In \"x/usbconfig.h\" ist Zeile 7 nicht lesbar: USB_CFG_DEVICE_ID ist mehr als einmal "
       "definiert."},
      {"missing", "#define USB_CFG_VENDOR_ID 0xC0, 0x16\n",
       "In \"x/usbconfig.h\" fehlt USB_CFG_DEVICE_ID, woran die Interfaces dieses Pakets am "
       "USB-Bus zu erkennen sind."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      ParseDeviceIdentity(c.header, "x/usbconfig.h");
      ADD_FAILURE() << "read";
    } catch (const IdentityError& error) {
      EXPECT_EQ(error.what(), c.error);
    }
  }
}

TEST(DeviceIdentity, RefusesCharacterConstantsTheCompilerWouldNotTakeAsOneChar) {
  for (const char* name : {"'\\q'", "'\\x100'", "'\\400'", "'\\x'", "'\\'"}) {
    SCOPED_TRACE(name);
    EXPECT_THROW(ParseDeviceIdentity(Header("0xC0, 0x16", "0xDC, 0x05", "'a'", name), "x"),
                 IdentityError);
  }
}

TEST(DeviceIdentity, OfAPackageIsItsHeadersOrElseTheTemplates) {
  Package package;
  // No header written yet: the template's, also where usbdrv is a file.
  EXPECT_EQ(ReadDeviceIdentity(package.Path()).deviceName, kName);
  WriteFileBytes(package / "usbdrv", "no folder");
  EXPECT_EQ(ReadDeviceIdentity(package.Path()).deviceName, kName);
  std::filesystem::remove(testsupport::FsPath(package / "usbdrv"));
  package.WithDriverFolder();
  EXPECT_EQ(ReadDeviceIdentity(package.Path()).deviceName, kName);
  // The header the command writes names the same interface.
  WriteUsbConfigHeader(package.Path(), MakeUsbConfigHeader("ABCDEFGH12345678"));
  EXPECT_EQ(ReadDeviceIdentity(package.Path()).vendorName, "varelumendmx.de");
  // A header of another device names that one.
  WriteFileBytes(package.HeaderPath(), Header());
  EXPECT_EQ(ReadDeviceIdentity(package.Path()).deviceName, "DMX");
  // A header that is a folder cannot be read.
  std::filesystem::remove(testsupport::FsPath(package.HeaderPath()));
  MakeFolder(package.HeaderPath());
  EXPECT_THROW(ReadDeviceIdentity(package.Path()), IdentityError);
}

TEST(DeviceIdentity, MakesADeviceOursOnlyByBothNames) {
  const DeviceIdentity& ours = TemplateIdentity();
  struct {
    const char* name;
    std::optional<std::string> manufacturer, product;
    bool isOurs;
  } cases[] = {
      {"both names", "varelumendmx.de", kName, true},
      {"another maker on the same IDs", "www.fischl.de", "USBasp", false},
      {"another maker's name for our product", "other.example", kName, false},
      {"our maker, another product", "varelumendmx.de", "DMX Dongle", false},
      {"names in another case", "VARELUMENDMX.DE", kName, false},
      {"no names at all", "", "", false},
      {"Windows: no maker's name reported", std::nullopt, kName, true},
      {"Windows: another product", std::nullopt, "USBasp", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    platform::UsbDevice device;
    device.manufacturer = c.manufacturer;
    device.product = c.product;
    EXPECT_EQ(IsOurs(device, ours), c.isOurs);
  }
}

}  // namespace
}  // namespace firmware
