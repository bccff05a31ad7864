// The platform layer's promises that hold on every system.
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/platform_texts.h"
#include "tests/support/test_support.h"

namespace platform {
namespace {

using testsupport::ReadFileBytes;
using testsupport::TempFolder;
using testsupport::WriteFileBytes;

TEST(Platform, ProgramFolderIsTheFolderOfTheRunningTestWithItsSeparator) {
  const std::string folder = ProgramFolder();
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(folder.back(), PathSeparator());
  EXPECT_TRUE(FolderExists(folder));
  bool found = false;
  for (const auto& entry : std::filesystem::directory_iterator(testsupport::FsPath(folder))) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("platform_test", 0) == 0) found = true;
  }
  EXPECT_TRUE(found) << folder;
}

// Folder names that break code which is not careful with paths: blanks, an
// ampersand, characters outside any ANSI code page.
class PlatformFolderTest : public ::testing::TestWithParam<const char*> {};

TEST_P(PlatformFolderTest, TellsFilesFromFoldersAndWritesExactBytes) {
  TempFolder folder(GetParam());
  const std::string file = folder / "usbconfig.h";
  const std::string sub = folder / "usbdrv";
  testsupport::MakeFolder(sub);

  EXPECT_TRUE(FolderExists(folder.Path()));
  EXPECT_TRUE(FolderExists(sub));
  EXPECT_FALSE(FileExists(sub));
  EXPECT_FALSE(FolderExists(file));
  EXPECT_FALSE(FileExists(file));

  const std::string bytes = std::string(
      "line\r\n\x00\xE4\xFF"
      "end\r\n",
      13);
  WriteNewFile(file, bytes);
  EXPECT_TRUE(FileExists(file));
  EXPECT_FALSE(FolderExists(file));
  EXPECT_EQ(ReadFileBytes(file), bytes);

  WriteNewFile(file, "new");
  EXPECT_EQ(ReadFileBytes(file), "new") << "an existing file is emptied first";
  WriteNewFile(file, "");
  EXPECT_EQ(ReadFileBytes(file), "");

  // No file of that name, on either system: none, a folder on its way
  // missing, a file where a folder should be.
  EXPECT_EQ(ReadWholeFile(folder / "fehlt.h"), std::nullopt);
  EXPECT_EQ(ReadWholeFile(folder / "fehlt" + PathSeparator() + "usbconfig.h"), std::nullopt);
  EXPECT_EQ(ReadWholeFile(file + PathSeparator() + "usbconfig.h"), std::nullopt);
  EXPECT_THROW(ReadWholeFile(sub), Error) << "a folder is no file to read";
}

TEST_P(PlatformFolderTest, ACreationFailureNamesTheFullPathAndTheCause) {
  TempFolder folder(GetParam());
  const std::string target = folder / "usbconfig.h";
  testsupport::MakeFolder(target);  // a folder where the file should be
  try {
    WriteNewFile(target, "x");
    FAIL() << "no error";
  } catch (const Error& error) {
    const std::string text = error.what();
    const std::string start = "Datei \"" + target + "\" kann nicht erstellt werden. ";
    ASSERT_EQ(text.substr(0, start.size()), start) << text;
    const std::string cause = text.substr(start.size());
    EXPECT_FALSE(cause.empty());
    EXPECT_EQ(cause, TrimSystemText(cause)) << "cause not trimmed: [" << cause << "]";
  }
  std::error_code ignored;
  EXPECT_TRUE(std::filesystem::is_directory(testsupport::FsPath(target), ignored));
}

// The cases' names, in the order of their values.
std::string FolderCaseName(const ::testing::TestParamInfo<const char*>& info) {
  const char* const names[] = {"Plain", "BlanksAndAmpersand", "BeyondAnyAnsiCodePage"};
  return names[info.index];
}

INSTANTIATE_TEST_SUITE_P(Names, PlatformFolderTest,
                         ::testing::Values("plain", "Werkzeuge & Firmware",
                                           "Fïrmwäre € Ωμέγα 日本"),
                         FolderCaseName);

TEST(PlatformTexts, TrimsBlanksControlCharactersAndFullStopsAtTheEndOnly) {
  struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"Zugriff verweigert.\r\n", "Zugriff verweigert"},
      {"Is a directory", "Is a directory"},
      {"a. b.. \t. ", "a. b"},
      {"...", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(TrimSystemText(c.in), c.out) << c.in;
}

TEST(PlatformTexts, FileErrorsSayWhichFileAndWhy) {
  EXPECT_EQ(
      CannotCreateFileText("C:\\Werkzeuge\\Firmware\\usbdrv\\usbconfig.h", "Zugriff verweigert"),
      "Datei \"C:\\Werkzeuge\\Firmware\\usbdrv\\usbconfig.h\" kann nicht erstellt werden. "
      "Zugriff verweigert");
  EXPECT_EQ(CannotStartFileText("/x/CompileAs.bat", ""),
            "Datei \"/x/CompileAs.bat\" kann nicht gestartet werden.");
}

TEST(Platform, SystemRandomAndClockChange) {
  EXPECT_NE(SystemRandom64(), SystemRandom64());
  const auto first = HighResolutionClock();
  std::uint64_t later = first;
  for (int i = 0; i < 1000000 && later == first; ++i) later = HighResolutionClock();
  EXPECT_NE(first, later);
}

}  // namespace
}  // namespace platform
