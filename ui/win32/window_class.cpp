// What every window of the Win32 back end shares: its window class, the
// program's icon, the screen's resolution and the scaling of the 96-dpi
// layout, the text of a failed creation.
#include <windows.h>

#include <string>

#include "platform/platform.h"
#include "ui/win32/win32_ui.h"

namespace ui::win32 {

std::string WindowFailureText() {
  return std::string(kWindowFailure) + " " + platform::SystemErrorText(::GetLastError());
}

bool RegisterProgramWindowClass(const wchar_t* name, HBRUSH background) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = DefWindowProcW;
  wc.hInstance = ::GetModuleHandleW(nullptr);
  wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
  wc.hbrBackground = background;
  wc.hIcon = LoadMainIcon(::GetSystemMetrics(SM_CXICON));
  wc.hIconSm = LoadMainIcon(::GetSystemMetrics(SM_CXSMICON));
  wc.lpszClassName = name;
  return ::RegisterClassExW(&wc) != 0;
}

HICON LoadMainIcon(int size) {
  // The icon is stored in German only; some loaders do not fall back from
  // the user's language to another one, so ask for German by name.
  HINSTANCE instance = ::GetModuleHandleW(nullptr);
  const WORD german = MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN);
  HRSRC group = ::FindResourceExW(instance, RT_GROUP_ICON, L"MAINICON", german);
  if (group == nullptr) return nullptr;
  auto* directory = static_cast<PBYTE>(::LockResource(::LoadResource(instance, group)));
  if (directory == nullptr) return nullptr;
  const int id = ::LookupIconIdFromDirectoryEx(directory, TRUE, size, size, LR_DEFAULTCOLOR);
  HRSRC image = ::FindResourceExW(instance, RT_ICON, MAKEINTRESOURCEW(id), german);
  if (image == nullptr) return nullptr;
  auto* bits = static_cast<PBYTE>(::LockResource(::LoadResource(instance, image)));
  if (bits == nullptr) return nullptr;
  return ::CreateIconFromResourceEx(bits, ::SizeofResource(instance, image), TRUE, 0x00030000, size,
                                    size, LR_DEFAULTCOLOR);
}

void CentreOnWorkArea(HWND window) {
  RECT work{};
  if (!::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0)) {
    work = {0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
  }
  RECT frame{};
  ::GetWindowRect(window, &frame);
  const int width = frame.right - frame.left, height = frame.bottom - frame.top;
  ::SetWindowPos(window, nullptr, work.left + (work.right - work.left - width) / 2,
                 work.top + (work.bottom - work.top - height) / 2, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  WatchPlacement(window);
}

namespace {

void CALLBACK ComeToFront(HWND box, UINT, UINT_PTR id, DWORD) {
  ::KillTimer(box, id);
  if (!::IsWindow(box) || ::GetForegroundWindow() == box) return;
  if (!::SetForegroundWindow(box)) {
    FLASHWINFO flash{sizeof flash, box, FLASHW_ALL | FLASHW_TIMERNOFG, 0, 0};
    ::FlashWindowEx(&flash);
  }
}

}  // namespace

void BringToFrontWhenShown(HWND box) {
  // A timer of no delay runs from the box's own loop, after it is shown.
  constexpr UINT_PTR kTimerId = 0x4654;
  ::SetTimer(box, kTimerId, 0, &ComeToFront);
}

int ScreenDpi() {
  HDC dc = ::GetDC(nullptr);
  const int dpi = ::GetDeviceCaps(dc, LOGPIXELSY);
  ::ReleaseDC(nullptr, dc);
  return dpi > 0 ? dpi : 96;
}

int ScaledTo(int pixelsAt96, int dpi) { return ::MulDiv(pixelsAt96, dpi, 96); }

int Scaled(int pixelsAt96) { return ScaledTo(pixelsAt96, ScreenDpi()); }

}  // namespace ui::win32
