// One whole run of Firmwaretool.exe from a firmware package folder: started,
// driven by posted messages as a user would, answered, closed.
#include <windows.h>

#include <gtest/gtest.h>
#include <wincrypt.h>

#include <filesystem>
#include <string>

#include "firmware/ledger.h"
#include "platform/windows/wide_text.h"
#include "tests/support/expected_texts.h"
#include "tests/support/package.h"
#include "tests/support/test_support.h"
#include "tests/ui_win32/boxes.h"

namespace uiwin32test {
namespace {

using platform::Narrow;
using platform::Widen;

// Copies the program into the package folder and starts it there, with
// another folder as its current one where given.
bool StartProgramIn(const std::string& folder, const std::string& current,
                    PROCESS_INFORMATION& process) {
  return StartProgram(FT_PROGRAM_PATH, folder, current, process);
}

// The SHA-256 of `bytes` in lower-case hex as the system's own cryptography
// works it out, or "" when it cannot.
std::string SystemSha256Hex(const std::string& bytes) {
  std::string hex;
  HCRYPTPROV provider = 0;
  // CRYPT_VERIFYCONTEXT asks for no stored key container, which hashing does not need.
  // PROV_RSA_AES is the provider type that offers SHA-256.
  if (!::CryptAcquireContextW(&provider, nullptr, nullptr, PROV_RSA_AES, CRYPT_VERIFYCONTEXT)) {
    return hex;
  }
  HCRYPTHASH hash = 0;
  if (::CryptCreateHash(provider, CALG_SHA_256, 0, 0, &hash)) {
    BYTE digest[32];
    // In and out: the buffer's capacity goes in, the length of the digest comes back and bounds
    // the loop below.
    DWORD size = sizeof digest;
    if (::CryptHashData(hash, reinterpret_cast<const BYTE*>(bytes.data()),
                        static_cast<DWORD>(bytes.size()), 0) &&
        ::CryptGetHashParam(hash, HP_HASHVAL, digest, &size, 0)) {
      static constexpr char kDigits[] = "0123456789abcdef";
      for (DWORD i = 0; i < size; ++i) {
        // High half first, and two digits for each byte: 0x05 gives "05", 0xA7 gives "a7".
        hex += kDigits[digest[i] >> 4];
        hex += kDigits[digest[i] & 0xF];
      }
    }
    ::CryptDestroyHash(hash);
  }
  ::CryptReleaseContext(provider, 0);
  // Still empty when a step above failed, as digits are added only after the digest has been read.
  return hex;
}

// The header's lines that carry a serial of plain characters.
std::string SerialLines(const std::string& serial) {
  std::string list;
  // The comma goes before each character but the first: "A1" becomes 'A','1'.
  for (char c : serial) list += std::string(list.empty() ? "" : ",") + "'" + c + "'";
  // The line breaks at both ends make a search match whole lines only, so a longer serial or a
  // longer length that merely starts alike is not found.
  return "\r\n#define USB_CFG_SERIAL_NUMBER     " + list +
         "\r\n#define USB_CFG_SERIAL_NUMBER_LEN " + std::to_string(serial.size()) + "\r\n";
}

TEST(ProgramTest, ARunMakesTheFirmwareWithTheShownSerialAndEndsWithExitCodeZero) {
  // The blank and the "&" matter to the command prompt, which splits an unquoted path at them. The
  // whole run has to work from such a folder.
  testsupport::TempFolder folder("Paket & Co");
  testsupport::MakeFolder(folder / "usbdrv");
  testsupport::WriteFileBytes(folder / "CompileAs.bat", testsupport::RecordingScript());
  PROCESS_INFORMATION process{};
  ASSERT_TRUE(StartProgramIn(folder.Path(), folder.Path(), process));

  HWND main = WaitForWindow(process.dwProcessId, L"Firmwaretool", true);
  ASSERT_NE(main, nullptr) << "the main window did not appear";
  HWND titleWindow = WaitForWindow(process.dwProcessId, testsupport::kTitleW, false);
  EXPECT_NE(titleWindow, nullptr) << "no window carries the taskbar button's title";
  // The main window is owned by the window that carries the title, so the two are checked as a
  // pair.
  EXPECT_EQ(::GetWindow(main, GW_OWNER), titleWindow);

  HWND button1 = ::FindWindowExW(main, nullptr, L"Button", L"Firmware erstellen...");
  HWND edit1 = ::FindWindowExW(main, nullptr, L"Edit", nullptr);
  ASSERT_NE(button1, nullptr);
  ASSERT_NE(edit1, nullptr);
  // Read before the build starts. The script's argument, the header and the ledger are all
  // compared with this one value further down.
  const std::string serial = Narrow(TextOf(edit1));
  EXPECT_EQ(serial.size(), 16u);
  EXPECT_EQ(serial.find_first_not_of("0123456789ABCDEF"), std::string::npos) << serial;

  // Enter right after the start runs the firmware creation from Button1,
  // which has the focus.
  GUITHREADINFO gui{};
  // The call fails unless the structure's size is filled in first.
  gui.cbSize = sizeof gui;
  // GetFocus tells only about the calling thread, so the focus in the other process is asked for
  // by its thread id.
  ASSERT_TRUE(::GetGUIThreadInfo(process.dwThreadId, &gui));
  EXPECT_EQ(gui.hwndFocus, button1);
  ::PostMessageW(gui.hwndFocus == button1 ? button1 : main, WM_KEYDOWN, VK_RETURN, 1);
  // With the focus elsewhere the expectation above has already failed. Clicking the button
  // directly still lets the rest of the run be checked.
  if (gui.hwndFocus != button1) ::PostMessageW(button1, BM_CLICK, 0, 0);

  HWND box = WaitForBox(process.dwProcessId);
  ASSERT_NE(box, nullptr) << "no message after the firmware creation";
  // Caption and text are copied out while the box is open, as it is closed by the answer below.
  const BoxInfo info = ReadBox(box);
  EXPECT_TRUE(std::filesystem::exists(testsupport::FsPath(folder / "args.txt")))
      << "the success is told once the script has ended";
  EXPECT_EQ(info.caption, testsupport::kTitleW);
  EXPECT_EQ(Narrow(info.text),
            testsupport::kSuccessStart + folder.Path() + testsupport::kSuccessEnd);
  // The box is modal: the main window takes no input until it has been answered.
  EXPECT_FALSE(::IsWindowEnabled(main));
  AnswerBox(box, Answer::Enter);

  ASSERT_TRUE(testsupport::WaitForFile(folder / "args.txt"));
  // The whole file is compared, so a further argument or a second line from the script would fail
  // here.
  EXPECT_EQ(testsupport::ReadFileBytes(folder / "args.txt"), "[" + serial + "]\r\n");
  const std::string header = testsupport::ReadFileBytes(folder / "usbdrv\\usbconfig.h");
  EXPECT_NE(header.find(SerialLines(serial)), std::string::npos) << header;
  // Verified and recorded: the ledger names the firmware and its checksum.
  // Written ahead, then the outcome.
  const auto entries = firmware::ReadLedgerEntries(folder.Path());
  // One build leaves two entries: the first is written before the script runs, the second when the
  // outcome is known.
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].serial, serial);
  EXPECT_EQ(entries[0].result, firmware::LedgerResult::Started);
  EXPECT_EQ(entries[1].result, firmware::LedgerResult::Built);
  EXPECT_EQ(entries[1].firmware, "output\\firmware.bin");
  // The expected value comes from the system's cryptography and the file on disk, so the ledger's
  // checksum is compared with an independent calculation.
  EXPECT_EQ(entries[1].sha256,
            SystemSha256Hex(testsupport::ReadFileBytes(folder / "output\\firmware.bin")));
  // SystemSha256Hex returns "" on failure, and two empty strings would compare equal above. The
  // length rules that out.
  EXPECT_EQ(entries[1].sha256.size(), 64u);

  // The answer is handled in the other process, so the test polls for up to 400 times 25 ms, ten
  // seconds, before it closes the window.
  for (int i = 0; i < 400 && !::IsWindowEnabled(main); ++i) ::Sleep(25);
  EXPECT_TRUE(::IsWindowEnabled(main));
  ::PostMessageW(main, WM_CLOSE, 0, 0);
  ASSERT_EQ(::WaitForSingleObject(process.hProcess, 10000), WAIT_OBJECT_0);
  // Starts as 1, so that a failed query below cannot pass for exit code zero.
  DWORD exitCode = 1;
  ::GetExitCodeProcess(process.hProcess, &exitCode);
  EXPECT_EQ(exitCode, 0u);
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
}

// The script waits until the test releases it, which holds the build open long enough to close the
// window in the middle of it. The order carries the test: script started, window closed, window
// gone, process still running, script released, process ended. The ledger is read last, when
// nothing can be added to it by that process.
TEST(ProgramTest, TheWindowClosedDuringABuildGoesOnToTheLedgerBeforeTheProcessEnds) {
  testsupport::Package package("Paket & Co");
  package.WithDriverFolder();
  package.WithWaitingScript();
  PROCESS_INFORMATION process{};
  ASSERT_TRUE(StartProgramIn(package.Path(), package.Path(), process));
  HWND main = WaitForWindow(process.dwProcessId, L"Firmwaretool", true);
  ASSERT_NE(main, nullptr) << "the main window did not appear";
  HWND button1 = ::FindWindowExW(main, nullptr, L"Button", L"Firmware erstellen...");
  HWND edit1 = ::FindWindowExW(main, nullptr, L"Edit", nullptr);
  ASSERT_NE(button1, nullptr);
  const std::string serial = Narrow(TextOf(edit1));
  ::PostMessageW(button1, BM_CLICK, 0, 0);
  // WM_CLOSE may be posted only once the script is running, otherwise the close could come before
  // the build.
  ASSERT_TRUE(package.ScriptStarted());
  ::PostMessageW(main, WM_CLOSE, 0, 0);
  // The window goes at once; the process waits for the script in its
  // console, then looks for the firmware and records it.
  for (int i = 0; i < 200 && ::IsWindow(main); ++i) ::Sleep(25);
  EXPECT_FALSE(::IsWindow(main)) << "the window stayed";
  // A timeout of 0 only asks for the state: WAIT_TIMEOUT means that the process is still running.
  // This has to be asked before the script is released.
  EXPECT_EQ(::WaitForSingleObject(process.hProcess, 0), static_cast<DWORD>(WAIT_TIMEOUT))
      << "the process ended with its window";
  package.LetScriptEnd();
  ASSERT_EQ(::WaitForSingleObject(process.hProcess, 20000), WAIT_OBJECT_0);
  // Process end alone would not show that the script was waited for, so the script's own sign is
  // checked too.
  EXPECT_TRUE(package.ScriptEnded()) << "the process ended before its script";
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  const auto entries = firmware::ReadLedgerEntries(package.Path());
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].serial, serial);
  EXPECT_EQ(entries[0].result, firmware::LedgerResult::Started);
  EXPECT_EQ(entries[1].result, firmware::LedgerResult::Built);
  EXPECT_EQ(entries[1].firmware, "output\\firmware.bin");
}

TEST(ProgramTest, AFolderWhosePathCmdWouldChangeIsRefusedBeforeAnythingIsWritten) {
  // cmd.exe would expand %OS% and start another package's script.
  testsupport::TempFolder parent("Pakete");
  // The trailing backslash belongs to the name, so file names are appended to it directly.
  const std::string folder = parent / "x%OS%y\\";
  testsupport::MakeFolder(folder + "usbdrv");
  testsupport::WriteFileBytes(folder + "CompileAs.bat", testsupport::RecordingScript());
  // %OS% is Windows_NT on Windows, so an expanded "x%OS%y" would lead to exactly this folder. It
  // has a complete package with its own script, so a wrong start would leave a trace here.
  testsupport::MakeFolder(parent / "xWindows_NTy\\usbdrv");
  testsupport::WriteFileBytes(parent / "xWindows_NTy\\CompileAs.bat",
                              testsupport::RecordingScript());
  PROCESS_INFORMATION process{};
  // The current folder is the parent, not the package, while the message expected below names the
  // package folder. The program must therefore check the folder it lies in.
  ASSERT_TRUE(StartProgramIn(folder, parent.Path(), process));
  HWND main = WaitForWindow(process.dwProcessId, L"Firmwaretool", true);
  ASSERT_NE(main, nullptr);
  HWND button1 = ::FindWindowExW(main, nullptr, L"Button", L"Firmware erstellen...");
  ::PostMessageW(button1, BM_CLICK, 0, 0);
  HWND box = WaitForBox(process.dwProcessId);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(Narrow(ReadBox(box).text), "Der Ordner \"" + folder +
                                           "\" enthält das Zeichen '%', das die "
                                           "Eingabeaufforderung beim Start von \"CompileAs.bat\" "
                                           "verändern würde. Bitte legen Sie das Firmwarepaket in "
                                           "einen Ordner ohne dieses Zeichen.");
  EXPECT_FALSE(::IsWindowEnabled(button1)) << "the press holds the commands until its end";
  AnswerBox(box, Answer::Enter);
  // Button1 takes input again once the press has been handled to its end:
  // whatever it would write is written by then.
  for (int i = 0; i < 400 && !::IsWindowEnabled(button1); ++i) ::Sleep(25);
  // Stops the test on failure, because the missing files below prove nothing while the press is
  // still being handled.
  ASSERT_TRUE(::IsWindowEnabled(button1));
  EXPECT_FALSE(std::filesystem::exists(testsupport::FsPath(folder + "usbdrv\\usbconfig.h")));
  EXPECT_FALSE(std::filesystem::exists(testsupport::FsPath(folder + "args.txt")));
  // The neighbouring package's script must not have run either, which is what an expanded path
  // would cause.
  EXPECT_FALSE(std::filesystem::exists(testsupport::FsPath(parent / "xWindows_NTy\\args.txt")));
  // Close is posted only when the main window takes input again or the ten seconds are over.
  for (int i = 0; i < 400 && !::IsWindowEnabled(main); ++i) ::Sleep(25);
  ::PostMessageW(main, WM_CLOSE, 0, 0);
  ASSERT_EQ(::WaitForSingleObject(process.hProcess, 10000), WAIT_OBJECT_0);
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
}

}  // namespace
}  // namespace uiwin32test
