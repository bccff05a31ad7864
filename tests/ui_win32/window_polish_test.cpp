// The window's finish on real Win32 windows: the arrow keys inside the type
// choice, the focus mark at the start, the form and both boxes centred on the
// work area, a box wide enough for its caption and the whole success text
// shown at 96 and 144 dpi, and the box after a build in front with the focus
// on OK.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <functional>
#include <memory>
#include <string>

#include "app/mainform/mainform.h"
#include "app/startup.h"
#include "firmware/usb_config_header.h"
#include "platform/windows/wide_text.h"
#include "tests/support/expected_texts.h"
#include "tests/support/package.h"
#include "tests/support/test_support.h"
#include "tests/ui_win32/boxes.h"
#include "tests/ui_win32/form_fixture.h"
#include "ui/win32/win32_ui.h"

namespace uiwin32test {
namespace {

using platform::Narrow;
using platform::Widen;

const wchar_t* const kTitle = testsupport::kTitleW;

// The frame width a window needs at `dpi` to show `caption` whole: the text
// in the system's caption font, the small icon before it, the close box
// after it, and the frame on both sides.
int FrameWidthForCaption(const std::wstring& caption, int dpi) {
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  ::SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
  const int ownDpi = ui::win32::ScreenDpi();
  metrics.lfCaptionFont.lfHeight = ::MulDiv(metrics.lfCaptionFont.lfHeight, dpi, ownDpi);
  HFONT font = ::CreateFontIndirectW(&metrics.lfCaptionFont);
  HDC dc = ::GetDC(nullptr);
  HGDIOBJ old = ::SelectObject(dc, font);
  SIZE text{};
  ::GetTextExtentPoint32W(dc, caption.c_str(), static_cast<int>(caption.size()), &text);
  ::SelectObject(dc, old);
  ::ReleaseDC(nullptr, dc);
  ::DeleteObject(font);
  const int chrome = ::GetSystemMetrics(SM_CXSMICON) + ::GetSystemMetrics(SM_CXSIZE) +
                     2 * ::GetSystemMetrics(SM_CXFIXEDFRAME);
  return static_cast<int>(text.cx) + ::MulDiv(chrome, dpi, ownDpi);
}

int WidthOf(const RECT& r) { return r.right - r.left; }

// How far a window's frame lies from the middle of the work area, in pixels
// along each axis (summed).
int OffCentre(const RECT& frame) {
  RECT work{};
  ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  return std::abs((frame.left + frame.right) - (work.left + work.right)) / 2 +
         std::abs((frame.top + frame.bottom) - (work.top + work.bottom)) / 2;
}

class Win32WindowPolishTest : public Win32FormFixture {
 protected:
  Win32WindowPolishTest() : Win32FormFixture("Politur") {}
};

TEST_F(Win32WindowPolishTest, ArrowKeysWrapRoundTheFourItemsAndEachMoveGenerates) {
  Show();
  const char* const kinds[] = {"0123456789", "0123456789ABCDEF", "ABCDEFGHIJKLMNOPQRSTUVWXYZ",
                               "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"};
  struct {
    int from;
    WPARAM key;
    int to;
  } moves[] = {
      {3, VK_DOWN, 0}, {0, VK_UP, 3}, {3, VK_RIGHT, 0}, {0, VK_LEFT, 3}, {2, VK_DOWN, 3},
  };
  for (const auto& move : moves) {
    SCOPED_TRACE(std::to_string(move.from) + " key " + std::to_string(move.key));
    form->RadioGroup1->SetItemIndex(move.from);
    ::SetFocus(Item(move.from));
    int changes = 0;
    form->Edit1->OnChange = [&] { ++changes; };
    PressKey(Form(), move.key);
    EXPECT_EQ(::GetFocus(), Item(move.to)) << "the focus stays on the items";
    EXPECT_EQ(form->RadioGroup1->ItemIndex(), move.to);
    EXPECT_EQ(::SendMessageW(Item(move.to), BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(changes, 1) << "the move generates as a click does";
    const std::string serial = form->Edit1->Text();
    EXPECT_EQ(serial.find_first_not_of(kinds[move.to]), std::string::npos) << serial;
  }
}

TEST_F(Win32WindowPolishTest, Button1ShowsItsFocusMarkFromTheStart) {
  Show();
  ASSERT_EQ(::GetFocus(), Control("Button1"));
  for (HWND hwnd : {Form(), Control("Button1")}) {
    const LRESULT hidden = ::SendMessageW(hwnd, WM_QUERYUISTATE, 0, 0);
    EXPECT_FALSE(hidden & UISF_HIDEFOCUS);
  }
}

// Makes the work area smaller than the screen, as a taskbar at the bottom
// and another at the left would, while it lives.
class TaskbarsAround {
 public:
  TaskbarsAround() {
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &saved_, 0);
    RECT work{saved_.left + 100, saved_.top, saved_.right, saved_.bottom - 40};
    applied_ = ::SystemParametersInfoW(SPI_SETWORKAREA, 0, &work, 0) != FALSE;
  }
  ~TaskbarsAround() { ::SystemParametersInfoW(SPI_SETWORKAREA, 0, &saved_, 0); }
  bool Applied() const {
    RECT now{};
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &now, 0);
    return applied_ && now.left == saved_.left + 100 && now.bottom == saved_.bottom - 40;
  }

 private:
  RECT saved_{};
  bool applied_ = false;
};

TEST_F(Win32WindowPolishTest, TheFormAndBothBoxesAreCentredOnTheWorkAreaAndOwnedByTheTitleWindow) {
  TaskbarsAround taskbars;
  ASSERT_TRUE(taskbars.Applied()) << "the system keeps its work area";
  Show();
  RECT frame{};
  ::GetWindowRect(Form(), &frame);
  EXPECT_LE(OffCentre(frame), 2);

  const std::function<void()> boxes[] = {
      [&] { application.ShowMessageBox(Narrow(kTitle), testsupport::kTooFew); },
      [&] { application.ShowErrorBox(Narrow(kTitle), "Zugriff verweigert."); },
  };
  for (const auto& show : boxes) {
    BoxAnswerer answerer;
    show();
    ASSERT_EQ(answerer.boxes.size(), 1u);
    const BoxInfo& box = answerer.boxes[0];
    SCOPED_TRACE(Narrow(box.text));
    EXPECT_LE(OffCentre(box.frame), 2);
    EXPECT_EQ(box.owner, application.ApplicationWindow());
  }
}

TEST_F(Win32WindowPolishTest, TheMessageBoxIsWideEnoughForItsWholeCaption) {
  Show();
  for (const char* text : {"", "OK", testsupport::kTooFew}) {
    SCOPED_TRACE(text);
    BoxAnswerer answerer;
    application.ShowMessageBox(Narrow(kTitle), text);
    ASSERT_EQ(answerer.boxes.size(), 1u);
    EXPECT_EQ(answerer.boxes[0].caption, kTitle);
    EXPECT_GE(WidthOf(answerer.boxes[0].frame), FrameWidthForCaption(kTitle, 96));
  }
  // The error box too.
  BoxAnswerer answerer;
  application.ShowErrorBox(Narrow(kTitle), "Zugriff verweigert.");
  ASSERT_EQ(answerer.boxes.size(), 1u);
  EXPECT_GE(WidthOf(answerer.boxes[0].frame), FrameWidthForCaption(kTitle, 96));
}

// Whether `label` shows the whole `text` in `font`: drawn as the static draws
// it, no line is wider than the label (a word too long for a line would run
// off its right edge) and all lines fit in its height; a read-only edit (a
// text too high for the screen) scrolls and shows the text's end.
void ExpectWholeTextShown(HWND label, HFONT font, const std::wstring& text) {
  ASSERT_NE(label, nullptr);
  RECT client{};
  ::GetClientRect(label, &client);
  HDC dc = ::GetDC(label);
  HGDIOBJ old = ::SelectObject(dc, font);
  TEXTMETRICW metrics{};
  ::GetTextMetricsW(dc, &metrics);
  const LONG_PTR style = ::GetWindowLongPtrW(label, GWL_STYLE);
  RECT needed{0, 0, client.right, 0};
  ::DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &needed,
              DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | DT_EXPANDTABS |
                  ((style & SS_EDITCONTROL) != 0 ? DT_EDITCONTROL : 0));
  ::SelectObject(dc, old);
  ::ReleaseDC(label, dc);
  wchar_t kind[16] = {};
  ::GetClassNameW(label, kind, 16);
  if (_wcsicmp(kind, L"Edit") == 0) {
    EXPECT_TRUE(style & ES_READONLY);
    EXPECT_TRUE(style & WS_VSCROLL);
    const auto lines = ::SendMessageW(label, EM_GETLINECOUNT, 0, 0);
    const auto first = ::SendMessageW(label, EM_GETFIRSTVISIBLELINE, 0, 0);
    EXPECT_GE(first + client.bottom / metrics.tmHeight, lines) << "the end is in view";
    return;
  }
  EXPECT_LE(needed.right, client.right) << "a line runs off the right edge";
  EXPECT_LE(needed.bottom, client.bottom) << "a line is cut off below";
}

// Whether the frame lies inside the work area.
void ExpectInsideWorkArea(const RECT& frame) {
  RECT area{};
  ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
  EXPECT_TRUE(frame.left >= area.left && frame.top >= area.top && frame.right <= area.right &&
              frame.bottom <= area.bottom)
      << "frame " << frame.left << "," << frame.top << " - " << frame.right << "," << frame.bottom
      << ", work area " << area.right << " x " << area.bottom;
}

// A failed build's message as the user meets it: a long heading, a rule of
// "=", an unbroken run of "x", the last line last; `lines` more lines of
// output before its end.
std::string FailureText(int lines) {
  std::string text =
      "Die Firmware konnte nicht erstellt werden: \"CompileAs.bat\" endete mit dem Status 2.\r\n"
      "\r\nDie letzten Zeilen seiner Ausgabe:\r\n" +
      std::string(80, '=') + "\r\n" + std::string(150, 'x');
  for (int i = 1; i <= lines; ++i) text += "\r\nZeile " + std::to_string(i);
  return text + "\r\nmake: *** [all] Fehler 1";
}

TEST_F(Win32WindowPolishTest, EveryBoxShowsItsWholeTextInsideTheWorkArea) {
  Show();
  const std::string longCaption = Narrow(kTitle) + " - " + std::string(200, 'W');
  struct {
    const char* name;
    std::string caption, text;
  } cases[] = {
      {"a failed build", Narrow(kTitle), FailureText(3)},
      {"a caption wider than the screen", longCaption, "Kurz."},
      {"more lines than the screen has room for", Narrow(kTitle), FailureText(400)},
  };
  for (const auto& c : cases) {
    const std::function<void()> boxes[] = {
        [&] { application.ShowErrorBox(c.caption, c.text); },
        [&] { application.ShowWarningBox(c.caption, c.text); },
        [&] { application.ShowMessageBox(c.caption, c.text); },
        [&] { (void)application.AskQuestion(c.caption, c.text); },
    };
    for (std::size_t i = 0; i < std::size(boxes); ++i) {
      SCOPED_TRACE(std::string(c.name) + ", box " + std::to_string(i));
      BoxAnswerer answerer({Answer::Escape}, [&](const BoxInfo& box) {
        ExpectInsideWorkArea(box.frame);
        EXPECT_EQ(Narrow(box.text), c.text) << "every character";
        HWND label = ::GetDlgItem(box.hwnd, ui::win32::kMessageTextId);
        ExpectWholeTextShown(
            label, reinterpret_cast<HFONT>(::SendMessageW(label, WM_GETFONT, 0, 0)), Widen(c.text));
      });
      boxes[i]();
      EXPECT_EQ(answerer.boxes.size(), 1u);
    }
  }
}

// Folder names of many lengths, of wide and narrow letters: the success text
// wraps at a different word for each.
std::string FolderNameOfLength(int length) {
  return std::string(static_cast<std::size_t>(length), 'm')
      .replace(0, static_cast<std::size_t>(length / 3), static_cast<std::size_t>(length / 3), 'i');
}
constexpr int kFolderNameLengths[] = {1, 4, 7, 11, 16, 22, 29, 37};

// The height the text needs on lines of the label's width, drawn in `font`.
int NeededHeight(HWND label, HFONT font, const std::wstring& text) {
  RECT needed{};
  ::GetClientRect(label, &needed);
  HDC dc = ::GetDC(label);
  HGDIOBJ old = ::SelectObject(dc, font);
  ::DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &needed,
              DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | DT_EXPANDTABS);
  ::SelectObject(dc, old);
  ::ReleaseDC(label, dc);
  return needed.bottom - needed.top;
}

TEST_F(Win32WindowPolishTest, TheWholeSuccessTextShowsForFolderNamesOfManyLengths) {
  // The label must hold its text on the lines it was measured for, in the
  // font it draws with: a label a few pixels too narrow wraps the last
  // word (or the full stop) onto a line that is cut off.
  Show();
  for (int length : kFolderNameLengths) {
    const std::string folder = "C:\\Pakete\\" + FolderNameOfLength(length) + "\\";
    const std::string text = testsupport::kSuccessStart + folder + testsupport::kSuccessEnd;
    SCOPED_TRACE(folder);
    RECT label{};
    int needed = 0;
    BoxAnswerer answerer({Answer::ClickOk}, [&](const BoxInfo& box) {
      HWND shown = ::GetDlgItem(box.hwnd, ui::win32::kMessageTextId);
      ::GetClientRect(shown, &label);
      needed = NeededHeight(shown, reinterpret_cast<HFONT>(::SendMessageW(shown, WM_GETFONT, 0, 0)),
                            platform::Widen(text));
    });
    application.ShowMessageBox(Narrow(kTitle), text);
    ASSERT_EQ(answerer.boxes.size(), 1u);
    EXPECT_LE(needed, label.bottom - label.top)
        << "the label (" << label.right << " x " << label.bottom << ") cuts off a line";
  }
}

// Sets the system's resolution that programs started from now on get, and
// puts the one before back when it goes.
class SystemDpi {
 public:
  explicit SystemDpi(DWORD dpi) {
    DWORD size = sizeof saved_;
    had_ = ::RegGetValueW(HKEY_CURRENT_USER, kKey, L"LogPixels", RRF_RT_REG_DWORD, nullptr, &saved_,
                          &size) == ERROR_SUCCESS;
    Set(dpi);
  }
  ~SystemDpi() {
    if (had_) {
      Set(saved_);
    } else {
      ::RegDeleteKeyValueW(HKEY_CURRENT_USER, kKey, L"LogPixels");
    }
  }

 private:
  static constexpr const wchar_t* kKey = L"Control Panel\\Desktop";
  static void Set(DWORD dpi) {
    ::RegSetKeyValueW(HKEY_CURRENT_USER, kKey, L"LogPixels", REG_DWORD, &dpi, sizeof dpi);
  }
  DWORD saved_ = 96;
  bool had_ = false;
};

// Firmwaretool.exe in a package folder of its own, ended when the object goes.
class RunningProgram {
 public:
  explicit RunningProgram(const testsupport::TempFolder& folder) {
    started_ = StartProgram(FT_PROGRAM_PATH, folder.Path(), folder.Path(), process_);
    if (started_) main_ = WaitForWindow(process_.dwProcessId, L"Firmwaretool", true);
  }
  ~RunningProgram() {
    if (!started_) return;
    for (HWND box : DialogWindows(process_.dwProcessId)) AnswerBox(box, Answer::Enter);
    if (main_ != nullptr) {
      for (int i = 0; i < 200 && !::IsWindowEnabled(main_); ++i) ::Sleep(25);
      ::PostMessageW(main_, WM_CLOSE, 0, 0);
    }
    if (::WaitForSingleObject(process_.hProcess, 10000) != WAIT_OBJECT_0) {
      ::TerminateProcess(process_.hProcess, 1);
    }
    ::CloseHandle(process_.hThread);
    ::CloseHandle(process_.hProcess);
  }
  RunningProgram(const RunningProgram&) = delete;
  RunningProgram& operator=(const RunningProgram&) = delete;

  HWND Main() const { return main_; }
  DWORD ProcessId() const { return process_.dwProcessId; }
  DWORD ThreadId() const { return process_.dwThreadId; }
  HWND Child(const wchar_t* className, const wchar_t* text = nullptr) const {
    return ::FindWindowExW(main_, nullptr, className, text);
  }
  // Puts `serial` into Edit1 and presses Button1; the box that answers, or nullptr.
  HWND CreateFirmware(const std::wstring& serial) const {
    ::SendMessageW(Child(L"Edit"), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(serial.c_str()));
    ::PostMessageW(Child(L"Button", L"Firmware erstellen..."), BM_CLICK, 0, 0);
    return WaitForBox(process_.dwProcessId);
  }
  // Closes the box and waits until the main window takes input again.
  void Answer(HWND box) const {
    AnswerBox(box, uiwin32test::Answer::Enter);
    for (int i = 0; i < 200 && !::IsWindowEnabled(main_); ++i) ::Sleep(25);
  }

 private:
  PROCESS_INFORMATION process_{};
  bool started_ = false;
  HWND main_ = nullptr;
};

// A package in `folder` (usbdrv and the recording script) and Firmwaretool.exe
// started in it at 144 dpi, the system's resolution put back after the start.
std::unique_ptr<RunningProgram> StartAt144Dpi(const testsupport::TempFolder& folder) {
  testsupport::MakeFolder(folder / "usbdrv");
  testsupport::WriteFileBytes(folder / "CompileAs.bat", testsupport::RecordingScript());
  SystemDpi dpi(144);
  return std::make_unique<RunningProgram>(folder);
}

// The width of the program's client area, which tells the resolution it runs at.
int ClientWidth(const RunningProgram& program) {
  RECT client{};
  ::GetClientRect(program.Main(), &client);
  return client.right;
}

TEST(Win32ProgramPolishTest, At144DpiTheProgramsMessageBoxShowsItsWholeCaption) {
  testsupport::TempFolder folder("Politur 144");
  testsupport::MakeFolder(firmware::HeaderFilePath(folder.Path()));  // the error box's cause
  const auto program = StartAt144Dpi(folder);
  ASSERT_NE(program->Main(), nullptr) << "the program did not start";
  ASSERT_EQ(ClientWidth(*program), ::MulDiv(337, 144, 96)) << "the program runs at 144 dpi";

  HWND refusal = program->CreateFirmware(L"ABC");
  ASSERT_NE(refusal, nullptr);
  const BoxInfo message = ReadBox(refusal);
  EXPECT_EQ(Narrow(message.text), testsupport::kTooFew);
  EXPECT_EQ(message.caption, kTitle);
  EXPECT_GE(WidthOf(message.frame), FrameWidthForCaption(kTitle, 144));
  program->Answer(refusal);

  HWND error = program->CreateFirmware(L"ABCDEFGH12345678");
  ASSERT_NE(error, nullptr);
  const BoxInfo stop = ReadBox(error);
  EXPECT_EQ(stop.caption, kTitle);
  EXPECT_NE(stop.icon, nullptr);
  EXPECT_GE(WidthOf(stop.frame), FrameWidthForCaption(kTitle, 144)) << "the error box too";
  program->Answer(error);
}

TEST(Win32ProgramPolishTest, At144DpiTheErrorBoxShowsAPathTooLongForALineWithinTheWorkArea) {
  // The header cannot be written where a folder of its name stands; the
  // error names the path, one word far longer than a line.
  testsupport::TempFolder folder(std::string(100, 'x'));
  testsupport::MakeFolder(firmware::HeaderFilePath(folder.Path()));
  const auto program = StartAt144Dpi(folder);
  ASSERT_NE(program->Main(), nullptr) << "the program did not start";
  ASSERT_EQ(ClientWidth(*program), ::MulDiv(337, 144, 96)) << "the program runs at 144 dpi";
  HWND error = program->CreateFirmware(L"ABCDEFGH12345678");
  ASSERT_NE(error, nullptr);
  const BoxInfo stop = ReadBox(error);
  EXPECT_NE(Narrow(stop.text).find(std::string(100, 'x')), std::string::npos) << Narrow(stop.text);
  ExpectInsideWorkArea(stop.frame);
  EXPECT_GE(WidthOf(stop.frame), FrameWidthForCaption(kTitle, 144));
  // Measured in the program's dialog font at 144 dpi.
  LOGFONTW dialogFont{};
  dialogFont.lfHeight = -::MulDiv(8, 144, 72);
  dialogFont.lfWeight = FW_NORMAL;
  dialogFont.lfCharSet = DEFAULT_CHARSET;
  std::wcscpy(dialogFont.lfFaceName, L"MS Shell Dlg");
  HFONT font = ::CreateFontIndirectW(&dialogFont);
  ExpectWholeTextShown(::GetDlgItem(error, ui::win32::kMessageTextId), font, stop.text);
  ::DeleteObject(font);
  program->Answer(error);
}

TEST(Win32ProgramPolishTest, At144DpiTheWholeSuccessTextShowsForFolderNamesOfManyLengths) {
  // The program at 144 dpi draws the box in its dialog font at that
  // resolution; the test, at 96 dpi, makes the same font to measure with.
  LOGFONTW dialogFont{};
  dialogFont.lfHeight = -::MulDiv(8, 144, 72);
  dialogFont.lfWeight = FW_NORMAL;
  dialogFont.lfCharSet = DEFAULT_CHARSET;
  std::wcscpy(dialogFont.lfFaceName, L"MS Shell Dlg");
  HFONT font = ::CreateFontIndirectW(&dialogFont);
  ASSERT_NE(font, nullptr);
  int serial = 0;
  for (int length : kFolderNameLengths) {
    testsupport::TempFolder folder(FolderNameOfLength(length));
    SCOPED_TRACE(folder.Path());
    const auto program = StartAt144Dpi(folder);
    ASSERT_NE(program->Main(), nullptr) << "the program did not start";
    ASSERT_EQ(ClientWidth(*program), ::MulDiv(337, 144, 96)) << "the program runs at 144 dpi";
    HWND box = program->CreateFirmware(L"ABCDEFGH123456" + std::to_wstring(10 + serial++));
    ASSERT_NE(box, nullptr);
    HWND label = ::GetDlgItem(box, ui::win32::kMessageTextId);
    const std::wstring text = TextOf(label);
    EXPECT_EQ(Narrow(text), testsupport::kSuccessStart + folder.Path() + testsupport::kSuccessEnd);
    RECT shown{};
    ::GetClientRect(label, &shown);
    EXPECT_LE(NeededHeight(label, font, text), shown.bottom)
        << "the label (" << shown.right << " x " << shown.bottom << ") cuts off a line";
    program->Answer(box);
  }
  ::DeleteObject(font);
}

// A window of the test's own that takes the foreground, as the build
// script's console does.
class ForegroundThief {
 public:
  ForegroundThief() {
    hwnd_ = ::CreateWindowExW(0, L"STATIC", L"Konsole", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10,
                              300, 200, nullptr, nullptr, ::GetModuleHandleW(nullptr), nullptr);
  }
  ~ForegroundThief() { ::DestroyWindow(hwnd_); }
  HWND Take() {
    ::SetForegroundWindow(hwnd_);
    PumpMessages();
    return ::GetForegroundWindow();
  }
  HWND Handle() const { return hwnd_; }

 private:
  HWND hwnd_ = nullptr;
};

TEST(Win32ProgramPolishTest, AfterABuildItsBoxComesToTheFrontWithTheFocusOnOk) {
  testsupport::TempFolder folder("Politur Bau");
  testsupport::MakeFolder(folder / "usbdrv");
  // Runs until the test lets it end.
  testsupport::WriteFileBytes(folder / "CompileAs.bat",
                              std::string("@echo off\r\n"
                                          "echo [%*]>> \"%~dp0runs.txt\"\r\n") +
                                  testsupport::kWaitForGoCmd + testsupport::kWriteFirmwareCmd);
  RunningProgram program(folder);
  ASSERT_NE(program.Main(), nullptr);
  ::PostMessageW(program.Child(L"Button", L"Firmware erstellen..."), BM_CLICK, 0, 0);
  ASSERT_TRUE(testsupport::WaitForFile(folder / "runs.txt"));

  ForegroundThief thief;
  ASSERT_EQ(thief.Take(), thief.Handle()) << "another window is in front during the build";
  testsupport::WriteFileBytes(folder / "go", "");
  HWND box = WaitForBox(program.ProcessId());
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(Narrow(ReadBox(box).text),
            testsupport::kSuccessStart + folder.Path() + testsupport::kSuccessEnd);
  for (int i = 0; i < 100 && ::GetForegroundWindow() != box; ++i) {
    PumpMessages();
    ::Sleep(20);
  }
  EXPECT_EQ(::GetForegroundWindow(), box);
  GUITHREADINFO gui{};
  gui.cbSize = sizeof gui;
  ASSERT_TRUE(::GetGUIThreadInfo(program.ThreadId(), &gui));
  EXPECT_EQ(gui.hwndActive, box);
  EXPECT_EQ(gui.hwndFocus, ::GetDlgItem(box, IDOK));
  program.Answer(box);
}

}  // namespace
}  // namespace uiwin32test
