// The written header read by real C compilers: the host's cc, whose program
// prints the serial-number descriptor it built, and avr-gcc, the device's own.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "firmware/usb_config_header.h"
#include "serial/utf16.h"
#include "tests/support/test_support.h"

namespace firmware {
namespace {

using testsupport::TempFolder;
using testsupport::WriteFileBytes;

// Builds the descriptor as the USB driver does and prints each element.
const char kProgram[] =
    "#include <stdio.h>\n"
    "#include \"usbdrv/usbconfig.h\"\n"
    "const int descriptor[USB_CFG_SERIAL_NUMBER_LEN] = {USB_CFG_SERIAL_NUMBER};\n"
    "_Static_assert(sizeof descriptor / sizeof descriptor[0] == USB_CFG_SERIAL_NUMBER_LEN, "
    "\"length\");\n"
    "#ifdef __AVR__\n"
    "int main(void) { return descriptor[0]; }\n"
    "#else\n"
    "int main(void) {\n"
    "  for (int i = 0; i < USB_CFG_SERIAL_NUMBER_LEN; ++i) printf(\"%d \", descriptor[i]);\n"
    "  return 0;\n"
    "}\n"
    "#endif\n";

std::string RunCommand(const std::string& command) {
  std::string output;
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return "<popen failed>";
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
  const int status = ::pclose(pipe);
  if (status != 0) output += "<exit " + std::to_string(status) + ">";
  return output;
}

std::string Expected(const std::string& serial) {
  std::string values;
  for (char16_t unit : serial::ToUtf16(serial))
    values += std::to_string(static_cast<int>(unit)) + " ";
  return values;
}

class HeaderCompileTest : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    testsupport::MakeFolder(folder / "usbdrv");
    ASSERT_TRUE(WriteUsbConfigHeader(folder.Path(), MakeUsbConfigHeader(GetParam())));
    WriteFileBytes(folder / "check.c", kProgram);
  }
  TempFolder folder;
};

TEST_P(HeaderCompileTest, HostCompilerReadsTheSerialsCodeUnits) {
  const std::string dir = "'" + folder.Path() + "'";
  const std::string built =
      RunCommand("cc -std=c11 -Wall -Werror -I" + dir + " -o " + dir + "check " + dir + "check.c");
  ASSERT_EQ(built, "");
  EXPECT_EQ(RunCommand(dir + "check"), Expected(GetParam()));
}

TEST_P(HeaderCompileTest, AvrCompilerBuildsTheDescriptorWithTheStatedLength) {
  const std::string dir = "'" + folder.Path() + "'";
  EXPECT_EQ(RunCommand("avr-gcc -mmcu=atmega8 -Os -std=c11 -Wall -Werror -I" + dir + " -o " + dir +
                       "check.elf " + dir + "check.c"),
            "");
}

// The cases' names, in the order of their values.
std::string SerialCaseName(const ::testing::TestParamInfo<const char*>& info) {
  const char* const names[] = {"Digits", "Apostrophes", "Backslashes",
                               "Blanks", "Umlauts",     "EuroSigns"};
  return names[info.index];
}

INSTANTIATE_TEST_SUITE_P(Serials, HeaderCompileTest,
                         ::testing::Values("0000000000000042", "it's A'B'C'D'E'F",
                                           "back\\slash\\\\1234", "with blanks 1 2 ",
                                           "Grüße aus Köln!!", "€uro€uro€uro€uro"),
                         SerialCaseName);

}  // namespace
}  // namespace firmware
