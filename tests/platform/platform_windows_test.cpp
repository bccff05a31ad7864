// The Windows platform layer: a header held open by another process, the
// shell start of the script, the system's texts.
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/platform.h"
#include "platform/windows/wide_text.h"
#include "tests/support/test_support.h"

namespace platform {
namespace {

using testsupport::ReadFileBytes;
using testsupport::TempFolder;
using testsupport::WaitForFile;
using testsupport::WriteFileBytes;

TEST(PlatformWindows, AFileHeldOpenWithoutSharingCannotBeCreatedAndKeepsItsContents) {
  TempFolder folder("gehalten & offen ä");
  const std::string file = folder / "usbconfig.h";
  WriteFileBytes(file, "old contents");
  const HANDLE held = ::CreateFileW(Widen(file).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  try {
    WriteNewFile(file, "new");
    ADD_FAILURE() << "no error";
  } catch (const Error& error) {
    const std::string start = "Datei \"" + file + "\" kann nicht erstellt werden. ";
    EXPECT_EQ(std::string(error.what()).substr(0, start.size()), start) << error.what();
    EXPECT_EQ(std::string(error.what()).substr(start.size()),
              SystemErrorText(ERROR_SHARING_VIOLATION));
  }
  ::CloseHandle(held);
  EXPECT_EQ(ReadFileBytes(file), "old contents");
}

TEST(PlatformWindows, SystemErrorTextComesFromTheSystemWithoutItsFullStop) {
  const std::string text = SystemErrorText(ERROR_ACCESS_DENIED);
  EXPECT_FALSE(text.empty());
  EXPECT_NE(text.back(), '.');
  EXPECT_NE(text.back(), '\n');
  EXPECT_EQ(SystemErrorText(0x7FFFFFF0).substr(0, 11), "Fehlercode ");
}

TEST(PlatformWindows, ProgramFolderUsesBackslashes) {
  EXPECT_EQ(ProgramFolder().back(), '\\');
  EXPECT_EQ(ProgramFolder().find('/'), std::string::npos);
}

TEST(PlatformWindows, StartsTheBatchFileThroughTheShellWithTheSerial) {
  TempFolder folder("Firmware & Wärme");
  const std::string script = folder / "CompileAs.bat";
  WriteFileBytes(script,
                 "@echo off\r\n"
                 "echo [%*]> \"%~dp0args.tmp\"\r\n"
                 "move /y \"%~dp0args.tmp\" \"%~dp0args.txt\" >nul\r\n");
  StartScript(script, "ABCD1234EFGH5678", nullptr);
  ASSERT_TRUE(WaitForFile(folder / "args.txt"));
  EXPECT_EQ(ReadFileBytes(folder / "args.txt"), "[ABCD1234EFGH5678]\r\n");
}

TEST(PlatformWindows, AFailedStartIsAnErrorNamingTheScript) {
  TempFolder folder;
  const std::string script = folder / "CompileAs.bat";
  try {
    StartScript(script, "ABCD1234EFGH5678", nullptr);
    FAIL() << "no error";
  } catch (const Error& error) {
    const std::string start = "Datei \"" + script + "\" kann nicht gestartet werden. ";
    EXPECT_EQ(std::string(error.what()).substr(0, start.size()), start) << error.what();
  }
}

}  // namespace
}  // namespace platform
