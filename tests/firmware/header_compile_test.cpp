// The written header read by real C compilers: the host's cc, whose program
// prints the serial-number descriptor it built, and avr-gcc, the device's own.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string>

#include "firmware/usb_config_header.h"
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

// A serial and the UTF-16 code units its descriptor must hold, as the host's
// program prints them.
struct SerialCase {
  const char* name;
  const char* serial;
  const char* codeUnits;
};

void PrintTo(const SerialCase& c, std::ostream* out) { *out << "[" << c.serial << "]"; }

class HeaderCompileTest : public ::testing::TestWithParam<SerialCase> {
 protected:
  void SetUp() override {
    testsupport::MakeFolder(folder / "usbdrv");
    ASSERT_TRUE(WriteUsbConfigHeader(folder.Path(), MakeUsbConfigHeader(GetParam().serial)));
    WriteFileBytes(folder / "check.c", kProgram);
  }
  TempFolder folder;
};

TEST_P(HeaderCompileTest, HostCompilerReadsTheSerialsCodeUnits) {
  const std::string dir = "'" + folder.Path() + "'";
  const std::string built =
      RunCommand("cc -std=c11 -Wall -Werror -I" + dir + " -o " + dir + "check " + dir + "check.c");
  ASSERT_EQ(built, "");
  EXPECT_EQ(RunCommand(dir + "check"), GetParam().codeUnits);
}

TEST_P(HeaderCompileTest, AvrCompilerBuildsTheDescriptorWithTheStatedLength) {
  const std::string dir = "'" + folder.Path() + "'";
  EXPECT_EQ(RunCommand("avr-gcc -mmcu=atmega8 -Os -std=c11 -Wall -Werror -I" + dir + " -o " + dir +
                       "check.elf " + dir + "check.c"),
            "");
}

INSTANTIATE_TEST_SUITE_P(
    Serials, HeaderCompileTest,
    ::testing::Values(SerialCase{"Digits", "0000000000000042",
                                 "48 48 48 48 48 48 48 48 48 48 48 48 48 48 52 50 "},
                      SerialCase{"Apostrophes", "it's A'B'C'D'E'F",
                                 "105 116 39 115 32 65 39 66 39 67 39 68 39 69 39 70 "},
                      SerialCase{"Backslashes", "back\\slash\\\\1234",
                                 "98 97 99 107 92 115 108 97 115 104 92 92 49 50 51 52 "},
                      SerialCase{"Blanks", "with blanks 1 2 ",
                                 "119 105 116 104 32 98 108 97 110 107 115 32 49 32 50 32 "},
                      SerialCase{"Umlauts", "Grüße aus Köln!!",
                                 "71 114 252 223 101 32 97 117 115 32 75 246 108 110 33 33 "},
                      SerialCase{
                          "EuroSigns", "€uro€uro€uro€uro",
                          "8364 117 114 111 8364 117 114 111 8364 117 114 111 8364 117 114 111 "}),
    [](const ::testing::TestParamInfo<SerialCase>& info) { return info.param.name; });

}  // namespace
}  // namespace firmware
