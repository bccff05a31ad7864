// The Windows platform layer: a header held open by another process, the
// shell start of the script, the system's texts.
#include <windows.h>

#include <gtest/gtest.h>

#include <cctype>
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
    // The system refuses the replacement of a file in use in its own words.
    const std::string cause = std::string(error.what()).substr(start.size());
    EXPECT_TRUE(cause == SystemErrorText(ERROR_SHARING_VIOLATION) ||
                cause == SystemErrorText(ERROR_ACCESS_DENIED))
        << cause;
  }
  ::CloseHandle(held);
  EXPECT_EQ(ReadFileBytes(file), "old contents");
  EXPECT_EQ(testsupport::NamesIn(folder.Path()), std::vector<std::string>{"usbconfig.h"})
      << "no temporary file left";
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

TEST(PlatformWindows, StartsTheBatchFileThroughTheShellWithTheSerialAndAwaitsItsStatus) {
  struct {
    const char* end;
    unsigned long status;
  } cases[] = {{"exit /b 3\r\n", 3}, {"exit /b 0\r\n", 0}, {"", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.end);
    TempFolder folder("Firmware & Wärme");
    const std::string script = folder / "CompileAs.bat";
    WriteFileBytes(script, std::string("@echo off\r\n"
                                       "echo [%*]> \"%~dp0args.txt\"\r\n") +
                               c.end);
    const ScriptOutcome outcome = StartScript(script, "ABCD1234EFGH5678", OwnerWindow::None).Wait();
    EXPECT_EQ(outcome.end, ScriptOutcome::End::Exited);
    EXPECT_EQ(outcome.status, c.status);
    // Awaited: what it wrote is there at once.
    EXPECT_EQ(ReadFileBytes(folder / "args.txt"), "[ABCD1234EFGH5678]\r\n");
  }
}

TEST(PlatformWindows, AScriptHeldOpenWithoutSharingIsNotStartedAndTheCauseIsNamed) {
  TempFolder folder;
  const std::string script = folder / "CompileAs.bat";
  WriteFileBytes(script, "@echo off\r\necho ran> \"%~dp0ran.txt\"\r\n");
  const HANDLE held = ::CreateFileW(Widen(script).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  try {
    StartScript(script, "ABCD1234EFGH5678", OwnerWindow::None);
    ADD_FAILURE() << "no error";
  } catch (const Error& error) {
    EXPECT_EQ(std::string(error.what()), "Datei \"" + script + "\" kann nicht gestartet werden. " +
                                             SystemErrorText(ERROR_SHARING_VIOLATION));
  }
  ::CloseHandle(held);
  EXPECT_FALSE(std::filesystem::exists(testsupport::FsPath(folder / "ran.txt")));
}

TEST(PlatformWindows, AFailedStartIsAnErrorNamingTheScript) {
  TempFolder folder;
  const std::string script = folder / "CompileAs.bat";
  try {
    StartScript(script, "ABCD1234EFGH5678", OwnerWindow::None);
    FAIL() << "no error";
  } catch (const Error& error) {
    const std::string start = "Datei \"" + script + "\" kann nicht gestartet werden. ";
    EXPECT_EQ(std::string(error.what()).substr(0, start.size()), start) << error.what();
  }
}

// Whether another thread, as another instance would, finds the package in
// `folder` held.
bool HeldElsewhere(const std::string& folder) {
  bool acquired = true;
  std::thread([&] { acquired = PackageLock::TryAcquire(folder).has_value(); }).join();
  return !acquired;
}

TEST(PlatformWindows, APackageIsHeldByOneBuildAtATimeHoweverItsFolderIsSpelled) {
  TempFolder folder("Paket");
  auto lock = PackageLock::TryAcquire(folder.Path());
  ASSERT_TRUE(lock.has_value());
  EXPECT_FALSE(PackageLock::TryAcquire(folder.Path()).has_value());

  std::string upper = folder.Path();
  for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  std::string slashes = folder.Path();
  std::replace(slashes.begin(), slashes.end(), '\\', '/');
  std::string doubled = folder.Path();
  doubled.insert(doubled.rfind('\\', doubled.size() - 2), "\\");
  struct {
    const char* name;
    std::string folder;
  } spellings[] = {
      {"upper case", upper},
      {"forward slashes", slashes},
      {"a doubled backslash", doubled},
      {"no closing separator", folder.Path().substr(0, folder.Path().size() - 1)},
  };
  for (const auto& spelling : spellings) {
    EXPECT_TRUE(HeldElsewhere(spelling.folder)) << spelling.name << ": " << spelling.folder;
  }
  lock.reset();
  EXPECT_TRUE(PackageLock::TryAcquire(folder.Path()).has_value()) << "released when dropped";
}

TEST(PlatformWindows, APackageReachedThroughASymbolicLinkIsTheSamePackage) {
  auto lock = PackageLock::TryAcquire(FT_LOCK_PACKAGE);
  ASSERT_TRUE(lock.has_value());
  EXPECT_TRUE(HeldElsewhere(FT_LOCK_LINK));
  lock.reset();
  auto throughTheLink = PackageLock::TryAcquire(FT_LOCK_LINK);
  ASSERT_TRUE(throughTheLink.has_value());
  EXPECT_TRUE(HeldElsewhere(FT_LOCK_PACKAGE));
}

TEST(PlatformWindows, AnotherMachinesOpenLockFileHoldsThePackageAndNoneIsLeftBehind) {
  TempFolder folder("Netzpaket");
  // What a build on another machine holds in a package on a file server: a
  // named mutex of this machine cannot see it.
  const std::wstring lockFile = Widen(folder / "Firmwaretool.lock");
  const HANDLE other = ::CreateFileW(lockFile.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                     CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(other, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(PackageLock::TryAcquire(folder.Path()).has_value());
  ::CloseHandle(other);
  ::DeleteFileW(lockFile.c_str());
  {
    auto lock = PackageLock::TryAcquire(folder.Path());
    ASSERT_TRUE(lock.has_value());
    EXPECT_TRUE(std::filesystem::exists(testsupport::FsPath(folder / "Firmwaretool.lock")));
  }
  EXPECT_EQ(testsupport::NamesIn(folder.Path()), std::vector<std::string>{})
      << "the lock file goes with the lock";
}

TEST(PlatformWindows, APercentSignInTheFolderIsWhatCmdWouldChange) {
  EXPECT_EQ(CharacterTheShellWouldChange("C:\\Pakete\\x%OS%y\\"), '%');
  EXPECT_EQ(CharacterTheShellWouldChange("C:\\Pakete\\50%x\\"), '%');
  for (const char* folder : {"C:\\Firma & Co (neu)\\", "C:\\a!b^c'd\\", "C:\\Wärme Ω\\"}) {
    EXPECT_FALSE(CharacterTheShellWouldChange(folder).has_value()) << folder;
  }
}

}  // namespace
}  // namespace platform
