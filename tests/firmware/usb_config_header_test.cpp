#include "firmware/usb_config_header.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>

#include "firmware/sha256.h"
#include "firmware/usb_config_template.h"
#include "platform/platform.h"
#include "tests/support/test_support.h"

namespace firmware {
namespace {

using testsupport::ReadFileBytes;
using testsupport::TempFolder;
using testsupport::WriteFileBytes;

struct ListCase {
  std::string name;
  std::string serial;
  std::string list;
};

void PrintTo(const ListCase& c, std::ostream* out) { *out << "[" << c.serial << "]"; }

class CharacterListTest : public ::testing::TestWithParam<ListCase> {};

TEST_P(CharacterListTest, ListsEachCodeUnitAsACharacterConstant) {
  EXPECT_EQ(MakeSerialCharacterList(GetParam().serial), GetParam().list);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CharacterListTest,
    ::testing::Values(ListCase{"Digits", "0000000000000042",
                               "'0','0','0','0','0','0','0','0','0','0','0','0','0','0','4','2'"},
                      ListCase{"LettersOfBothCases", "abcdEFGH12345678",
                               "'a','b','c','d','E','F','G','H','1','2','3','4','5','6','7','8'"},
                      ListCase{"Blank", "AB CD", "'A','B',' ','C','D'"},
                      ListCase{"Apostrophe", "A'B", "'A','\\'','B'"},
                      ListCase{"Backslash", "A\\B", "'A','\\\\','B'"},
                      ListCase{"QuoteAndQuestionMark", "\"?", "'\"','?'"},
                      ListCase{"UmlautsAndEuro", "äÖ€", "0x00E4,0x00D6,0x20AC"},
                      ListCase{"TabAndDelete", "\t\x7F", "0x0009,0x007F"},
                      ListCase{"BeyondTheBmp", "\xF0\x9F\x98\x80", "0xD83D,0xDE00"},
                      ListCase{"Empty", "", ""}),
    [](const ::testing::TestParamInfo<ListCase>& info) { return info.param.name; });

TEST(CharacterList, SixteenPlainCharactersMakeSixtyThreeCharacters) {
  EXPECT_EQ(MakeSerialCharacterList("ABCDEFGHIJKLMNOP").size(), 63u);
}

TEST(UsbConfigHeader, FillsLine118AndLeavesEveryOtherByteOfTheTemplate) {
  const std::string header = MakeUsbConfigHeader("0000000000000042");
  const std::string& templ = UsbConfigTemplate();
  EXPECT_EQ(header.size(), templ.size() + 46);
  const std::string line118 =
      "#define USB_CFG_SERIAL_NUMBER     "
      "'0','0','0','0','0','0','0','0','0','0','0','0','0','0','4','2'";
  EXPECT_EQ(line118.size(), 97u);
  const std::size_t at = templ.find(kSerialPlaceholder);
  EXPECT_EQ(header.substr(0, at), templ.substr(0, at));
  EXPECT_EQ(header.substr(at + 63), templ.substr(at + kSerialPlaceholder.size()));
  EXPECT_NE(header.find("\r\n" + line118 + "\r\n"), std::string::npos);
  EXPECT_EQ(header.substr(header.size() - 39), "#endif /* __usbconfig_h_included__ */\r\n");
  // The whole header as reviewed, worked out once with sha256sum: a change
  // of the template shows here too.
  EXPECT_EQ(Sha256Hex(header), "dc4fff21a9dbbca358a785affff26f9e46b67506eab71e5b47d56ae208ed8030");
}

class HeaderWriteTest : public ::testing::Test {
 protected:
  TempFolder folder;
  std::string driver = folder / "usbdrv";
  std::string header = HeaderFilePath(folder.Path());
};

TEST_F(HeaderWriteTest, NamesTheFilesInsideTheProgramFolder) {
  const char sep = platform::PathSeparator();
  EXPECT_EQ(DriverFolder(folder.Path()), folder.Path() + "usbdrv" + sep);
  EXPECT_EQ(header, folder.Path() + "usbdrv" + sep + "usbconfig.h");
}

TEST_F(HeaderWriteTest, WritesTheHeaderExactlyIntoUsbdrv) {
  testsupport::MakeFolder(driver);
  const std::string text = MakeUsbConfigHeader("ABCDEFGH12345678");
  EXPECT_TRUE(WriteUsbConfigHeader(folder.Path(), text));
  EXPECT_EQ(ReadFileBytes(header), text);
}

TEST_F(HeaderWriteTest, SkipsWithoutAWordWhenUsbdrvIsMissingOrAFile) {
  EXPECT_FALSE(WriteUsbConfigHeader(folder.Path(), "x"));
  EXPECT_FALSE(std::filesystem::exists(testsupport::FsPath(driver)));
  WriteFileBytes(driver, "not a folder");
  EXPECT_FALSE(WriteUsbConfigHeader(folder.Path(), "x"));
  EXPECT_EQ(ReadFileBytes(driver), "not a folder");
}

TEST_F(HeaderWriteTest, ReplacesALongerOrShorterHeaderEntirelyAndKeepsOnlyTheLastSerial) {
  testsupport::MakeFolder(driver);
  WriteFileBytes(header, std::string(100000, 'z'));
  ASSERT_TRUE(WriteUsbConfigHeader(folder.Path(), MakeUsbConfigHeader("1111111111111111")));
  EXPECT_EQ(ReadFileBytes(header), MakeUsbConfigHeader("1111111111111111"));
  WriteFileBytes(header, "short");
  ASSERT_TRUE(WriteUsbConfigHeader(folder.Path(), MakeUsbConfigHeader("QQQQQQQQQQQQQQQQ")));
  ASSERT_TRUE(WriteUsbConfigHeader(folder.Path(), MakeUsbConfigHeader("WWWWWWWWWWWWWWWW")));
  const std::string written = ReadFileBytes(header);
  EXPECT_EQ(written, MakeUsbConfigHeader("WWWWWWWWWWWWWWWW"));
  EXPECT_EQ(written.find("'Q'"), std::string::npos);
}

TEST_F(HeaderWriteTest, AFolderInPlaceOfTheHeaderIsReportedWithTheFullPath) {
  testsupport::MakeFolder(header);
  try {
    WriteUsbConfigHeader(folder.Path(), "x");
    FAIL() << "no error";
  } catch (const platform::Error& error) {
    const std::string expected = "Datei \"" + header + "\" kann nicht erstellt werden. ";
    EXPECT_EQ(std::string(error.what()).substr(0, expected.size()), expected) << error.what();
    EXPECT_GT(std::string(error.what()).size(), expected.size()) << "no cause given";
  }
}

}  // namespace
}  // namespace firmware
