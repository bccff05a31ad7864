// Times a press of "Firmware erstellen..." in the Windows program's real
// window to the moment Button1 is drawn disabled: the feedback that the
// press was taken, which must come before the shell starts the build script.
// Prints the median of RUNS presses in milliseconds (bench/run.sh runs it
// under Wine).
//   press_feedback_win32 [RUNS [LEDGER]]
#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <vector>

#include "app/mainform/mainform.h"
#include "app/startup.h"
#include "platform/windows/wide_text.h"
#include "ui/win32/win32_ui.h"

namespace {

using Clock = std::chrono::steady_clock;

std::optional<Clock::time_point> drawn;

LRESULT CALLBACK WatchPaint(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                            DWORD_PTR) {
  if (message == WM_PAINT && !::IsWindowEnabled(hwnd) && !drawn) drawn = Clock::now();
  return ::DefSubclassProc(hwnd, message, wParam, lParam);
}

// Every box the build shows is answered as soon as it is there.
BOOL CALLBACK AnswerBox(HWND hwnd, LPARAM) {
  wchar_t name[16] = {};
  if (::IsWindowVisible(hwnd) && ::GetClassNameW(hwnd, name, 16) > 0 &&
      std::wcscmp(name, L"#32770") == 0) {
    ::PostMessageW(hwnd, WM_COMMAND, IDOK, 0);
  }
  return TRUE;
}

void CALLBACK CloseBoxes(HWND, UINT, UINT_PTR, DWORD) {
  ::EnumThreadWindows(::GetCurrentThreadId(), &AnswerBox, 0);
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
  auto application = ui::CreateApplication();
  app::InitializeApplication(*application);

  const auto folder = std::filesystem::temp_directory_path() / "press-feedback-win32";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder / "usbdrv");
  std::ofstream(folder / "CompileAs.bat") << "@exit /b 0\r\n";
  // A ledger of the given file's rows, which the press must not wait for.
  if (argc > 2) std::filesystem::copy_file(argv[2], folder / "Seriennummern.csv");
  ::SetTimer(nullptr, 0, 10, &CloseBoxes);

  std::vector<double> times;
  for (int run = 0; run < runs; ++run) {
    mainform::TForm1 form(*application, platform::Narrow(folder.wstring()) + "\\");
    auto& window = dynamic_cast<ui::win32::Win32Form&>(form.Window());
    window.ShowCentred();
    HWND button = window.ControlHandle("Button1");
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&msg);
    drawn.reset();
    ::SetWindowSubclass(button, &WatchPaint, 1, 0);
    const auto pressed = Clock::now();
    ::SendMessageW(button, BM_CLICK, 0, 0);
    ::RemoveWindowSubclass(button, &WatchPaint, 1);
    if (!drawn) return 1;
    times.push_back(std::chrono::duration<double, std::milli>(*drawn - pressed).count());
  }
  std::sort(times.begin(), times.end());
  std::printf("press to Button1 drawn disabled: %.2f ms (median of %d)\n", times[times.size() / 2],
              runs);
  std::filesystem::remove_all(folder);
  return 0;
}
