#include "firmware/usb_config_template.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <string>
#include <vector>

namespace firmware {
namespace {

// Splits at CR LF; fails the test on a lone CR or LF.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t cr = text.find("\r\n", start);
    if (cr == std::string::npos) {
      ADD_FAILURE() << "text does not end with CR LF";
      break;
    }
    lines.push_back(text.substr(start, cr - start));
    start = cr + 2;
  }
  for (const auto& line : lines) {
    EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << "lone line break in: " << line;
  }
  return lines;
}

const std::vector<std::string>& TemplateLines() {
  static const std::vector<std::string> lines = Lines(UsbConfigTemplate());
  return lines;
}

const std::string& Line(int number) {
  return TemplateLines().at(static_cast<std::size_t>(number - 1));
}

int CountItems(const std::string& line) {
  return static_cast<int>(std::count(line.begin(), line.end(), '\'')) / 2;
}

TEST(UsbConfigTemplate, Has150LinesEachEndedByCrLfAndNothingElse) {
  const std::string& text = UsbConfigTemplate();
  ASSERT_EQ(TemplateLines().size(), 150u);
  EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 150);
  EXPECT_EQ(std::count(text.begin(), text.end(), '\r'), 150);
}

TEST(UsbConfigTemplate, IsPrintableAsciiWithoutTabsAndHasExactlyTheNineEmptyLines) {
  std::vector<int> empty;
  for (int n = 1; n <= 150; ++n) {
    for (unsigned char c : Line(n)) {
      EXPECT_TRUE(c >= 0x20 && c < 0x7F) << "line " << n << " holds byte " << int(c);
    }
    if (Line(n).empty()) empty.push_back(n);
  }
  EXPECT_EQ(empty, (std::vector<int>{12, 15, 21, 23, 38, 40, 85, 87, 149}));
}

TEST(UsbConfigTemplate, HoldsThePlaceholderOnceOnLine118AlsoIgnoringCase) {
  std::string upper = UsbConfigTemplate();
  std::transform(upper.begin(), upper.end(), upper.begin(),
                 [](unsigned char c) { return std::toupper(c); });
  EXPECT_EQ(upper.find(kSerialPlaceholder), upper.rfind(kSerialPlaceholder));
  EXPECT_EQ(Line(118), "#define USB_CFG_SERIAL_NUMBER     %THESERIALNUMBER%");
  EXPECT_EQ(std::count(upper.begin(), upper.end(), '%'), 2);
}

TEST(UsbConfigTemplate, FixedLinesStandByteForByte) {
  const std::map<int, std::string> fixed{
      {1, "/* Name: usbconfig.h"},
      {2, " * Project: AVR USB driver"},
      {4, " * Creation Date: 2005-04-01"},
      {6, " * Date: 2008-10-11"},
      {7, " * Tabsize: 4"},
      {10, " * This Revision: $Id: usbconfig.h,v 1.1.1.1 2006/02/15 17:55:06 cvs Exp $"},
      {11, " */"},
      {13, "#ifndef __usbconfig_h_included__"},
      {14, "#define __usbconfig_h_included__"},
      {22, "/* ---------------------------- Hardware Config ---------------------------- */"},
      {24, "#define USB_CFG_IOPORT          PORTB"},
      {29, "#define USB_CFG_DMINUS_BIT      0"},
      {33, "#define USB_CFG_DPLUS_BIT       1"},
      {39, "/* --------------------------- Functional Range ---------------------------- */"},
      {41, "#define USB_CFG_HAVE_INTRIN_ENDPOINT    0"},
      {45, "#define USB_CFG_IMPLEMENT_HALT          0"},
      {51, "#define USB_CFG_INTR_POLL_INTERVAL      10"},
      {56, "#define USB_CFG_IS_SELF_POWERED         0"},
      {60, "#define USB_CFG_MAX_BUS_POWER           500"},
      {65, "#define USB_CFG_SAMPLE_EXACT            1"},
      {74, "#define USB_CFG_IMPLEMENT_FN_WRITE      1"},
      {79, "#define USB_CFG_IMPLEMENT_FN_READ       0"},
      {86, "/* -------------------------- Device Description --------------------------- */"},
      {88, " #define  USB_CFG_VENDOR_ID       0xC0, 0x16"},
      {93, "#define  USB_CFG_DEVICE_ID       0xDC, 0x05"},
      {100, "#define USB_CFG_DEVICE_VERSION  0x02, 0x01"},
      {104, "#define USB_CFG_VENDOR_NAME_LEN 15"},
      {113,
       "#define USB_CFG_DEVICE_NAME     'V', 'A', 'R', 'E', 'L', 'U', 'M', 'E', 'N', ' ', 'D', "
       "'M', 'X', '5', '1', '2', ' ', 'I', 'n', 't', 'e', 'r', 'f', 'a', 'c', 'e', ' ', '(', "
       "'r', 'I', 'Z', 'A', ')'"},
      {114, "#define USB_CFG_DEVICE_NAME_LEN 33"},
      {119, "#define USB_CFG_SERIAL_NUMBER_LEN 16"},
      {135, "#define USB_CFG_DEVICE_CLASS    0xff"},
      {136, "#define USB_CFG_DEVICE_SUBCLASS 0"},
      {139, "#define USB_CFG_INTERFACE_CLASS     0"},
      {140, "#define USB_CFG_INTERFACE_SUBCLASS  0"},
      {141, "#define USB_CFG_INTERFACE_PROTOCOL  0"},
      {145,
       "#define USB_CFG_HID_REPORT_DESCRIPTOR_LENGTH    0   /* total length of report "
       "descriptor */"},
      {150, "#endif /* __usbconfig_h_included__ */"},
  };
  for (const auto& [number, text] : fixed) EXPECT_EQ(Line(number), text) << "line " << number;
  for (int banner : {22, 39, 86}) EXPECT_EQ(Line(banner).size(), 79u);
  EXPECT_EQ(Line(113).size(), 195u);
}

TEST(UsbConfigTemplate, VendorNameIsAFifteenCharacterDomainListedAsItsLengthSays) {
  const std::string& line = Line(103);
  const std::string prefix = "#define USB_CFG_VENDOR_NAME     ";
  ASSERT_EQ(line.substr(0, prefix.size()), prefix);
  EXPECT_EQ(line.size(), 105u);
  std::string name;
  for (std::size_t at = prefix.size(); at < line.size(); at += 5) {
    EXPECT_EQ(line[at], '\'');
    name += line[at + 1];
    EXPECT_EQ(line[at + 2], '\'');
    if (at + 3 < line.size()) {
      EXPECT_EQ(line.substr(at + 3, 2), ", ");
    }
  }
  EXPECT_EQ(name.size(), 15u);
  EXPECT_NE(name.find('.'), std::string::npos) << name;
}

TEST(UsbConfigTemplate, EachListHasAsManyItemsAsItsLengthSetting) {
  EXPECT_EQ(CountItems(Line(103)), 15);
  EXPECT_EQ(CountItems(Line(113)), 33);
}

TEST(UsbConfigTemplate, EveryOtherLineBelongsToAWellFormedCommentBlock) {
  // Lines that are no setting, no guard and not empty form block comments:
  // "/* " opens, " * " continues, " */" closes (the general description
  // uses "/*" and "*/" alone).
  bool inBlock = false;
  for (int n = 1; n <= 150; ++n) {
    const std::string& line = Line(n);
    const bool code = line.empty() || line.rfind("#", 0) == 0 || line.rfind(" #", 0) == 0;
    const bool banner = line.size() == 79 && line.rfind("/* -", 0) == 0;
    if (!inBlock) {
      if (code || banner) continue;
      ASSERT_TRUE(line == "/*" || line.rfind("/* ", 0) == 0) << "line " << n << ": " << line;
      inBlock = true;
      if (line.size() > 2 && line.substr(line.size() - 2) == "*/") inBlock = false;
      continue;
    }
    if (line == " */" || line == "*/") {
      inBlock = false;
    } else if (n >= 17 && n <= 19) {
      EXPECT_FALSE(line.empty());
    } else {
      EXPECT_EQ(line.rfind(" * ", 0), 0u) << "line " << n << ": " << line;
    }
  }
  EXPECT_FALSE(inBlock);
  EXPECT_EQ(Line(16), "/*");
  EXPECT_EQ(Line(20), "*/");
}

}  // namespace
}  // namespace firmware
