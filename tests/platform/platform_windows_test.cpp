// The Windows platform layer: a header held open by another process, the
// shell start of the script, the system's texts, the package lock between
// processes, files that are no regular files, a closed pipe, the longest
// folder a script runs in, the USB devices of an ID pair.
#include <windows.h>

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/platform_texts.h"
#include "platform/windows/usb_devices.h"
#include "platform/windows/wide_text.h"
#include "tests/support/expected_texts.h"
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
  testsupport::Thread([&] { acquired = PackageLock::TryAcquire(folder).has_value(); }).Join();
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

// Another process, started from the helper program with `arguments`.
class Helper {
 public:
  explicit Helper(const std::wstring& arguments) {
    std::wstring line = L"\"" + std::wstring(FT_PLATFORM_HELPER) + L"\" " + arguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                          &startup, &started)) {
      throw std::runtime_error("the helper did not start");
    }
    ::CloseHandle(started.hThread);
    process_ = started.hProcess;
  }
  ~Helper() {
    if (::WaitForSingleObject(process_, 0) == WAIT_TIMEOUT) ::TerminateProcess(process_, 1);
    ::CloseHandle(process_);
  }
  // Its exit status, once it has ended.
  DWORD Status() {
    ::WaitForSingleObject(process_, INFINITE);
    DWORD status = 0;
    ::GetExitCodeProcess(process_, &status);
    return status;
  }
  HANDLE Process() const { return process_; }

 private:
  HANDLE process_ = nullptr;
};

// A named event of its own, that the helper sets or waits for.
struct Event {
  Event() {
    static int counter = 0;
    name = L"Local\\ft-platform-test-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
           std::to_wstring(counter++);
    handle = ::CreateEventW(nullptr, TRUE, FALSE, name.c_str());
  }
  ~Event() { ::CloseHandle(handle); }
  std::wstring name;
  HANDLE handle;
};

// A command-line argument in quotes; a closing backslash is doubled, or it
// would escape the quote.
std::wstring Quoted(const std::string& text) {
  std::wstring quoted = L"\"" + Widen(text);
  if (quoted.back() == L'\\') quoted += L'\\';
  return quoted + L"\"";
}

bool LockFileIsThere(const TempFolder& folder) {
  return std::filesystem::exists(testsupport::FsPath(folder / "Firmwaretool.lock"));
}

TEST(PlatformWindows, AnotherProcessHoldingThePackageMakesItBusyAndTheLockFileStays) {
  TempFolder folder("Paket zwei");
  Event ready;
  Event go;
  {
    // Another instance on this machine, through the package lock.
    Helper other(L"acquire " + Quoted(folder.Path()) + L" " + ready.name + L" " + go.name);
    const HANDLE events[] = {ready.handle, other.Process()};
    ASSERT_EQ(::WaitForMultipleObjects(2, events, FALSE, INFINITE), WAIT_OBJECT_0);
    EXPECT_FALSE(PackageLock::TryAcquire(folder.Path()).has_value());
    EXPECT_TRUE(LockFileIsThere(folder)) << "a refused try leaves the file";
    ::SetEvent(go.handle);
    EXPECT_EQ(other.Status(), 0u);
  }
  EXPECT_TRUE(LockFileIsThere(folder)) << "the file stays after the release";
  auto lock = PackageLock::TryAcquire(folder.Path());
  ASSERT_TRUE(lock.has_value()) << "free once the other has ended";
  Helper second(L"acquire " + Quoted(folder.Path()) + L" " + ready.name + L" " + go.name);
  EXPECT_EQ(second.Status(), 1u) << "and held against the other while this process holds it";
  lock.reset();
  EXPECT_TRUE(LockFileIsThere(folder));
}

TEST(PlatformWindows, ALockFileLockedOrHeldOpenElsewhereMakesThePackageBusy) {
  // What a build on another machine holds in a package on a file server,
  // where no mutex of this machine reaches: the locked byte, or (an
  // instance that still locks that way) the file open without sharing.
  struct {
    const char* name;
    bool exclusiveOpen;
  } holders[] = {{"locked with LockFileEx", false}, {"open without sharing", true}};
  for (const auto& holder : holders) {
    SCOPED_TRACE(holder.name);
    TempFolder folder("Netzpaket");
    const std::wstring lockFile = Widen(folder / "Firmwaretool.lock");
    Event ready;
    Event go;
    std::optional<Helper> other;
    HANDLE open = INVALID_HANDLE_VALUE;
    if (holder.exclusiveOpen) {
      open = ::CreateFileW(lockFile.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                           CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
      ASSERT_NE(open, INVALID_HANDLE_VALUE);
    } else {
      other.emplace(L"hold \"" + lockFile + L"\" " + ready.name + L" " + go.name);
      const HANDLE events[] = {ready.handle, other->Process()};
      ASSERT_EQ(::WaitForMultipleObjects(2, events, FALSE, INFINITE), WAIT_OBJECT_0);
    }
    EXPECT_FALSE(PackageLock::TryAcquire(folder.Path()).has_value());
    if (open != INVALID_HANDLE_VALUE) ::CloseHandle(open);
    if (other) {
      ::SetEvent(go.handle);
      EXPECT_EQ(other->Status(), 0u);
    }
    EXPECT_TRUE(PackageLock::TryAcquire(folder.Path()).has_value()) << "free once let go";
    EXPECT_TRUE(LockFileIsThere(folder));
  }
}

// Measured under Wine, as Windows does it: a byte-range lock ends with its
// process even while a copy of the handle lives in another, so what keeps
// the package held is the script's own handle on the lock file.
TEST(PlatformWindows, AProgramThatDiesWhileItsScriptRunsLeavesThePackageHeldUntilTheScriptEnds) {
  for (const bool share : {true, false}) {
    SCOPED_TRACE(share ? "shared with the script" : "not shared");
    TempFolder folder("Absturz");
    const std::string script = folder / "CompileAs.bat";
    WriteFileBytes(script,
                   "@echo off\r\n:wait\r\nif not exist \"%~dp0go\" goto wait\r\nexit /b 0\r\n");
    const std::string pidFile = folder / "script.pid";
    Helper dying(L"die " + Quoted(folder.Path()) + L" " + Quoted(script) + L" " + Quoted(pidFile) +
                 (share ? L" share" : L""));
    ASSERT_EQ(dying.Status(), 9u) << "the helper dies while the script runs";
    const HANDLE scriptProcess =
        ::OpenProcess(SYNCHRONIZE, FALSE, std::stoul(ReadFileBytes(pidFile)));
    ASSERT_NE(scriptProcess, nullptr);
    ASSERT_EQ(::WaitForSingleObject(scriptProcess, 0), static_cast<DWORD>(WAIT_TIMEOUT))
        << "the script still runs";
    EXPECT_EQ(PackageLock::TryAcquire(folder.Path()).has_value(), !share);
    WriteFileBytes(folder / "go", "");
    ::WaitForSingleObject(scriptProcess, INFINITE);
    ::CloseHandle(scriptProcess);
    EXPECT_TRUE(PackageLock::TryAcquire(folder.Path()).has_value()) << "free once it has ended";
  }
}

TEST(PlatformWindows, AReadOnlyHeaderIsRefusedAsWindowsRefusesItAndStaysUnchanged) {
  TempFolder folder;
  const std::string file = folder / "usbconfig.h";
  WriteFileBytes(file, "old contents");
  ASSERT_TRUE(::SetFileAttributesW(Widen(file).c_str(), FILE_ATTRIBUTE_READONLY));
  try {
    WriteNewFile(file, "new");
    ADD_FAILURE() << "no error";
  } catch (const Error& error) {
    EXPECT_EQ(std::string(error.what()),
              CannotCreateFileText(file, SystemErrorText(ERROR_ACCESS_DENIED)));
  }
  ::SetFileAttributesW(Widen(file).c_str(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(ReadFileBytes(file), "old contents");
  EXPECT_EQ(testsupport::NamesIn(folder.Path()), std::vector<std::string>{"usbconfig.h"});
}

TEST(PlatformWindows, WhatIsNoRegularDiskFileIsNotReadButRefusedAtOnce) {
  TempFolder folder;
  testsupport::MakeFolder(folder / "usbdrv");
  // A pipe that nobody ever writes to: reading it would wait for ever.
  const std::string pipe =
      "\\\\.\\pipe\\ft-platform-test-" + std::to_string(::GetCurrentProcessId());
  const HANDLE server = ::CreateNamedPipeW(Widen(pipe).c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE,
                                           1, 4096, 4096, 0, nullptr);
  ASSERT_NE(server, INVALID_HANDLE_VALUE);
  for (const std::string& path : {std::string("NUL"), pipe, folder / "usbdrv"}) {
    SCOPED_TRACE(path);
    try {
      ReadWholeFile(path);
      ADD_FAILURE() << "read";
    } catch (const Error& error) {
      EXPECT_EQ(std::string(error.what()), CannotReadFileText(path, std::string(kNotARegularFile)));
    }
  }
  ::CloseHandle(server);
  WriteFileBytes(folder / "Seriennummern.csv", "a;b\r\n");
  EXPECT_EQ(ReadWholeFile(folder / "Seriennummern.csv"), "a;b\r\n");
  EXPECT_EQ(ReadWholeFile(folder / "fehlt.csv"), std::nullopt);
}

TEST(PlatformWindows, AFileThatCannotTakeMoreBytesIsRefusedBeforeAndWhenAppending) {
  TempFolder folder;
  const std::string ledger = folder / "Seriennummern.csv";
  struct Case {
    const char* name;
    std::string path;
    std::string cause;
  };
  testsupport::MakeFolder(folder / "Ordner.csv");
  WriteFileBytes(folder / "readonly.csv", "alt");
  ASSERT_TRUE(
      ::SetFileAttributesW(Widen(folder / "readonly.csv").c_str(), FILE_ATTRIBUTE_READONLY));
  WriteFileBytes(ledger, "alt");
  const HANDLE held = ::CreateFileW(Widen(ledger).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  const Case cases[] = {
      {"a folder", folder / "Ordner.csv", std::string(kNotARegularFile)},
      {"a device", "NUL", std::string(kNotARegularFile)},
      {"read-only", folder / "readonly.csv", std::string(kWriteProtected)},
      {"held open without sharing", ledger, SystemErrorText(ERROR_SHARING_VIOLATION)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string expected = CannotWriteFileText(c.path, c.cause);
    for (const bool append : {false, true}) {
      try {
        if (append) {
          AppendToFile(c.path, "neu");
        } else {
          CheckAppendable(c.path);
        }
        ADD_FAILURE() << (append ? "appended" : "no error");
      } catch (const Error& error) {
        EXPECT_EQ(std::string(error.what()), expected);
      }
    }
  }
  ::CloseHandle(held);
  ::SetFileAttributesW(Widen(folder / "readonly.csv").c_str(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(ReadFileBytes(folder / "readonly.csv"), "alt");
  EXPECT_EQ(ReadFileBytes(ledger), "alt");

  CheckAppendable(ledger);
  const std::string missing = folder / "neu.csv";
  CheckAppendable(missing);
  EXPECT_FALSE(std::filesystem::exists(testsupport::FsPath(missing))) << "nothing made";
  AppendToFile(missing, "eins\r\n");
  AppendToFile(missing, "zwei\r\n");
  EXPECT_EQ(ReadFileBytes(missing), "eins\r\nzwei\r\n");
}

TEST(PlatformWindows, WritingToAPipeWhoseReaderHasGoneReportsTheLoss) {
  const HANDLE saved = ::GetStdHandle(STD_OUTPUT_HANDLE);
  HANDLE reader = nullptr;
  HANDLE writer = nullptr;
  ASSERT_TRUE(::CreatePipe(&reader, &writer, nullptr, 0));
  ::SetStdHandle(STD_OUTPUT_HANDLE, writer);
  EXPECT_TRUE(WriteStandard(StandardStream::Output, "eins\nzwei\n"));
  char got[32] = {};
  DWORD length = 0;
  ASSERT_TRUE(::ReadFile(reader, got, sizeof got, &length, nullptr));
  EXPECT_EQ(std::string(got, length), "eins\r\nzwei\r\n");
  ::CloseHandle(reader);
  EXPECT_FALSE(WriteStandard(StandardStream::Output, "drei\n"));
  ::SetStdHandle(STD_OUTPUT_HANDLE, saved);
  ::CloseHandle(writer);
}

TEST(PlatformWindows, TheScriptRunsInItsFolderUpToTheLongestScriptFolder) {
  const std::size_t longest = LongestScriptFolder().value();
  TempFolder base;
  for (const std::size_t length : {longest, longest + 1}) {
    SCOPED_TRACE(length);
    // A folder whose full path, with its closing backslash, has `length` units.
    const std::string folder =
        base.Path() + std::string(length - base.Path().size() - 1, 'a') + "\\";
    const std::wstring wide = L"\\\\?\\" + Widen(folder);
    ASSERT_TRUE(::CreateDirectoryW(wide.c_str(), nullptr));
    const std::string body = "@cd> \"%~dp0cwd.txt\"\r\n";
    const HANDLE file = ::CreateFileW((wide + L"CompileAs.bat").c_str(), GENERIC_WRITE, 0, nullptr,
                                      CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    ::WriteFile(file, body.data(), static_cast<DWORD>(body.size()), &written, nullptr);
    ::CloseHandle(file);
    const std::string recorded = folder.substr(0, folder.size() - 1) + "\r\n";
    for (const auto console : {ScriptConsole::Own, ScriptConsole::Shared}) {
      ::DeleteFileW((wide + L"cwd.txt").c_str());
      bool ranInItsFolder = false;
      try {
        StartScript(folder + "CompileAs.bat", "ABCD1234EFGH5678", OwnerWindow::None, console)
            .Wait();
        ranInItsFolder = ReadFileBytes(folder + "cwd.txt") == recorded;
      } catch (const std::exception&) {
      }
      if (length <= longest) {
        EXPECT_TRUE(ranInItsFolder) << (console == ScriptConsole::Own ? "shell" : "cmd.exe");
      } else if (console == ScriptConsole::Own) {
        EXPECT_FALSE(ranInItsFolder) << "the shell does not start it there";
      }
    }
  }
}

TEST(PlatformWindows, APercentSignInTheFolderIsWhatCmdWouldChange) {
  EXPECT_EQ(CharacterTheShellWouldChange("C:\\Pakete\\x%OS%y\\"), '%');
  EXPECT_EQ(CharacterTheShellWouldChange("C:\\Pakete\\50%x\\"), '%');
  for (const char* folder : {"C:\\Firma & Co (neu)\\", "C:\\a!b^c'd\\", "C:\\Wärme Ω\\"}) {
    EXPECT_FALSE(CharacterTheShellWouldChange(folder).has_value()) << folder;
  }
}

TEST(PlatformWindowsUsb, OnlyTheDeviceItselfOfTheIdPairIsTaken) {
  const struct {
    const wchar_t* instanceId;
    std::optional<std::wstring> instance;
  } cases[] = {
      {L"USB\\VID_16C0&PID_05DC\\VL2024A0017", L"VL2024A0017"},
      {L"usb\\vid_16c0&pid_05dc\\vl2024a0017", L"vl2024a0017"},
      {L"USB\\VID_16C0&PID_05DC\\5&2A1B3C4D&0&1", L"5&2A1B3C4D&0&1"},
      {L"USB\\VID_16C0&PID_05DD\\VL2024A0017", std::nullopt},
      {L"USB\\VID_16C1&PID_05DC\\VL2024A0017", std::nullopt},
      {L"USB\\VID_16C0&PID_05DC&MI_00\\6&3B2C1D4E&0&0000", std::nullopt},
      {L"HID\\VID_16C0&PID_05DC\\7&1A2B3C4D&0&0000", std::nullopt},
      {L"USB\\VID_16C0&PID_05DC\\", std::nullopt},
      {L"USB\\VID_16C0&PID_05DC", std::nullopt},
      {L"USB\\VID_16C0&PID_05DCX\\VL2024A0017", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto instance = InstanceOfPair(c.instanceId, 0x16C0, 0x05DC);
    EXPECT_EQ(instance ? std::optional<std::wstring>(*instance) : std::nullopt, c.instance)
        << Narrow(c.instanceId);
  }
  // Leading zeros and digits only.
  EXPECT_TRUE(InstanceOfPair(L"USB\\VID_0403&PID_6001\\A9XK3", 0x0403, 0x6001));
}

TEST(PlatformWindowsUsb, TheInstancePartIsTheSerialOnlyWhereWindowsTookItForOne) {
  const struct {
    const wchar_t* instanceId;
    bool uniqueId;
    std::optional<std::string> serial;  // nullopt: not readable by Windows
  } cases[] = {
      {L"USB\\VID_16C0&PID_05DC\\VL2024A0017", true, "VL2024A0017"},
      {L"usb\\vid_16c0&pid_05dc\\vl2024a0017", true, "vl2024a0017"},
      // Not marked unique: a second device with the same serial, or one
      // whose serial Windows did not accept.
      {L"USB\\VID_16C0&PID_05DC\\VL2024A0017", false, std::nullopt},
      {L"USB\\VID_16C0&PID_05DC\\5&2A1B3C4D&0&1", false, std::nullopt},
      // The characters of an ID run from 0x21 to 0x7F, without the comma
      // and, in the instance part, the backslash.
      {L"USB\\VID_16C0&PID_05DC\\!#&~\x7F", true, "!#&~\x7F"},
      {L"USB\\VID_16C0&PID_05DC\\VL2024\u00C40017", true, std::nullopt},
      {L"USB\\VID_16C0&PID_05DC\\VL2024\x80", true, std::nullopt},
      {L"USB\\VID_16C0&PID_05DC\\VL2024 0017", true, std::nullopt},
      {L"USB\\VID_16C0&PID_05DC\\VL2024\x1F", true, std::nullopt},
      {L"USB\\VID_16C0&PID_05DC\\VL2024,0017", true, std::nullopt},
      {L"USB\\VID_16C0&PID_05DC\\VL2024\\0017", true, std::nullopt},
      {L"USB\\VID_16C0&PID_05DC\\", true, std::nullopt},
  };
  for (const auto& c : cases) {
    const UsbDevice usb = UsbDeviceFromInstance(c.instanceId, c.uniqueId, L"DMX512", L"");
    EXPECT_EQ(usb.serial, c.serial) << Narrow(c.instanceId) << " unique " << c.uniqueId;
    EXPECT_EQ(usb.serialProblem, c.serial ? "" : testsupport::kSerialNotReadableByWindows)
        << Narrow(c.instanceId) << " unique " << c.uniqueId;
  }
}

TEST(PlatformWindowsUsb, TheProductIsTheBusReportedNameAndTheManufacturerIsNeverKnown) {
  const struct {
    std::optional<std::wstring> busReportedName;
    std::optional<std::string> product;
  } cases[] = {
      {L"DMX512 Schnittstelle f\u00FCr B\u00FChnen", "DMX512 Schnittstelle für Bühnen"},
      {std::nullopt, ""},
      {L"", ""},
  };
  for (const auto& c : cases) {
    const UsbDevice usb = UsbDeviceFromInstance(L"USB\\VID_16C0&PID_05DC\\VL2024A0017", true,
                                                c.busReportedName, L"Port_#0002.Hub_#0001");
    EXPECT_EQ(usb.product, c.product);
    EXPECT_EQ(usb.manufacturer, std::nullopt);
    EXPECT_EQ(usb.location, "Port_#0002.Hub_#0001");
    EXPECT_EQ(usb.serial, "VL2024A0017");
  }
}

TEST(PlatformWindowsUsb, TheFirmwaresVersionIsTheRevisionOfItsHardwareIds) {
  const struct {
    std::wstring hardwareIds;
    std::optional<std::uint16_t> release;
  } cases[] = {
      {std::wstring(L"USB\\VID_16C0&PID_05DC&REV_0102\0USB\\VID_16C0&PID_05DC\0", 53), 0x0102},
      {std::wstring(L"usb\\vid_16c0&pid_05dc&rev_a1ff\0", 31), 0xA1FF},
      {std::wstring(L"USB\\VID_16C0&PID_05DC\0", 22), std::nullopt},
      {std::wstring(L"USB\\VID_16C0&PID_05DC&REV_01G2\0", 31), std::nullopt},
      {std::wstring(L"USB\\VID_16C0&PID_05DC&REV_01023\0", 32), std::nullopt},
      {L"", std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(HardwareIdsRelease(c.hardwareIds), c.release) << Narrow(c.hardwareIds);
}

TEST(PlatformWindowsUsb, ADeviceOfThePairThatCannotBeReadIsListedWithoutASerialNotDropped) {
  // Its hardware IDs tell whether it is of the pair; an interface of a
  // composite device is none.
  const struct {
    std::wstring hardwareIds;
    bool ofThePair;
  } cases[] = {
      {std::wstring(L"USB\\VID_16C0&PID_05DC&REV_0100\0USB\\VID_16C0&PID_05DC\0", 53), true},
      {std::wstring(L"usb\\vid_16c0&pid_05dc\0", 22), true},
      {std::wstring(L"USB\\VID_16C0&PID_05DC&MI_00\0", 28), false},
      {std::wstring(L"USB\\VID_16C0&PID_05DD&REV_0100\0", 31), false},
      {L"", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(HardwareIdsNamePair(c.hardwareIds, 0x16C0, 0x05DC), c.ofThePair)
        << Narrow(c.hardwareIds);
  }
  for (std::string_view problem : {kInstanceIdNotReadable, kNameNotReadable}) {
    const UsbDevice usb = UnreadableUsbDevice(problem, L"Port_#0003.Hub_#0001");
    // No name string to compare: the judgement of the package counts it as
    // one of its interfaces whose serial is not known.
    EXPECT_EQ(usb.product, std::nullopt);
    EXPECT_EQ(usb.manufacturer, std::nullopt);
    EXPECT_EQ(usb.serial, std::nullopt);
    EXPECT_EQ(usb.serialProblem, problem);
    EXPECT_EQ(usb.location, "Port_#0003.Hub_#0001");
  }
}

TEST(PlatformWindowsUsb, TheDeviceManagerIsAskedOnlyOnTheCallAndHasNoneOfThePairUnderWine) {
  EXPECT_EQ(UsbDevicesSource(), "");
  EXPECT_EQ(::GetModuleHandleW(L"setupapi.dll"), nullptr) << "loaded before the call";
  std::vector<UsbDevice> devices;
  EXPECT_NO_THROW(devices = PresentUsbDevices(0x16C0, 0x05DC, ""));
  EXPECT_TRUE(devices.empty());
  EXPECT_NE(::GetModuleHandleW(L"setupapi.dll"), nullptr);
}

}  // namespace
}  // namespace platform
