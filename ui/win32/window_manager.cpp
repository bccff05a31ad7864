// What the Win32 back end does differently when it runs under Wine, whose
// windows an X window manager frames, places and focuses.
#include <windows.h>

#include <vector>

#include "ui/win32/win32_ui.h"

namespace ui::win32 {

WindowSystem ThisWindowSystem() {
  // Wine's own system library exports its version; Windows' does not.
  HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr
             ? WindowSystem::kWine
             : WindowSystem::kWindows;
}

void LetWindowManagerGiveFocus() {
  // With Wine's default, the window manager only asks the program to take
  // the focus, and Wine answers with the time of the request. When another
  // window closes (the build script's console, say), the window manager
  // hands the focus on and Wine's answer comes too late to count: the main
  // window is left without the focus, and so is the box after the build (a
  // window manager focuses a new box only when the window it belongs to has
  // the focus). Told to let the window manager give the focus itself, Wine's
  // X11 driver does, for this program only. It reads the setting when it
  // starts, before the program's first window. The keys are volatile: they
  // go when Wine's session ends, and a setting the user made stays.
  wchar_t path[MAX_PATH] = {};
  const DWORD length = ::GetModuleFileNameW(nullptr, path, MAX_PATH);
  if (length == 0 || length == MAX_PATH) return;
  const wchar_t* name = path;
  for (const wchar_t* c = path; *c != L'\0'; ++c) {
    if (*c == L'\\' || *c == L'/') name = c + 1;
  }
  HKEY defaults = nullptr;
  if (::RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Wine\\AppDefaults", 0, nullptr, 0,
                        KEY_CREATE_SUB_KEY, nullptr, &defaults, nullptr) != ERROR_SUCCESS) {
    return;
  }
  HKEY program = nullptr, driver = nullptr;
  if (::RegCreateKeyExW(defaults, name, 0, nullptr, REG_OPTION_VOLATILE, KEY_CREATE_SUB_KEY,
                        nullptr, &program, nullptr) == ERROR_SUCCESS) {
    if (::RegCreateKeyExW(program, L"X11 Driver", 0, nullptr, REG_OPTION_VOLATILE,
                          KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr, &driver,
                          nullptr) == ERROR_SUCCESS) {
      constexpr wchar_t kValue[] = L"UseTakeFocus";
      if (::RegQueryValueExW(driver, kValue, nullptr, nullptr, nullptr, nullptr) ==
          ERROR_FILE_NOT_FOUND) {
        constexpr wchar_t kNo[] = L"N";
        ::RegSetValueExW(driver, kValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(kNo), sizeof kNo);
      }
      ::RegCloseKey(driver);
    }
    ::RegCloseKey(program);
  }
  ::RegCloseKey(defaults);
}

namespace {

// Under Wine a window's place on the screen is what the X window manager
// last reported for it. Some window managers (IceWM among them) report a
// window that is kept off the taskbar, as every owned window is (the main
// window and the boxes), one title bar lower than where they have put it
// when they first frame it. Wine believes the report, so every click on the
// window lands that far above the pointer. Placing the window once more where
// the program put it makes Wine and the window manager agree again.
//
// A window placed by CentreOnWorkArea is watched for a moment: the first move
// the program did not make is answered by placing the window back, once.
// Later moves are the user's and stay.
constexpr DWORD kSettlingMilliseconds = 1500;
constexpr UINT_PTR kPlaceAgainTimer = 0x4655;

struct Placement {
  HWND window;
  POINT place;
  DWORD placedAt;
};

std::vector<Placement> watched;
HHOOK moveHook = nullptr;
bool placing = false;
// Whether windows are to be watched at all (under Wine); the hook itself is
// in place only while a window is watched: a hook costs Wine a detour for
// every message, most of all while the form's controls are made.
bool keepPlaces = false;

Placement* WatchedPlacement(HWND window) {
  const DWORD now = ::GetTickCount();
  std::erase_if(watched, [now](const Placement& p) {
    return !::IsWindow(p.window) || now - p.placedAt >= kSettlingMilliseconds;
  });
  for (auto& placement : watched) {
    if (placement.window == window) return &placement;
  }
  return nullptr;
}

void CALLBACK PlaceAgain(HWND window, UINT, UINT_PTR id, DWORD) {
  ::KillTimer(window, id);
  Placement* placement = WatchedPlacement(window);
  if (placement == nullptr) return;
  const POINT place = placement->place;
  std::erase_if(watched, [window](const Placement& p) { return p.window == window; });
  placing = true;
  ::SetWindowPos(window, nullptr, place.x, place.y, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  placing = false;
}

LRESULT CALLBACK NoticeMoves(int code, WPARAM wParam, LPARAM lParam) {
  const auto* call = reinterpret_cast<const CWPRETSTRUCT*>(lParam);
  if (code == HC_ACTION && !placing && call->message == WM_WINDOWPOSCHANGED && !watched.empty()) {
    const auto* position = reinterpret_cast<const WINDOWPOS*>(call->lParam);
    const Placement* placement = WatchedPlacement(call->hwnd);
    if (placement != nullptr && !(position->flags & SWP_NOMOVE) &&
        (position->x != placement->place.x || position->y != placement->place.y)) {
      // Not from inside Wine's handling of the report, which would overtake
      // it: a timer of no delay places the window once that is done.
      ::SetTimer(call->hwnd, kPlaceAgainTimer, 0, &PlaceAgain);
    }
  }
  const LRESULT result = ::CallNextHookEx(moveHook, code, wParam, lParam);
  // Each window is watched for a moment after it was placed; once none is,
  // the hook goes until the next one is placed.
  if (!watched.empty()) WatchedPlacement(nullptr);
  if (watched.empty() && !placing) {
    ::UnhookWindowsHookEx(moveHook);
    moveHook = nullptr;
  }
  return result;
}

}  // namespace

void KeepPlacesAgainstWindowManager(bool keep) {
  keepPlaces = keep;
  if (!keep && moveHook != nullptr) {
    ::UnhookWindowsHookEx(moveHook);
    moveHook = nullptr;
  }
  if (!keep) watched.clear();
}

void WatchPlacement(HWND window) {
  if (!keepPlaces) return;
  if (moveHook == nullptr) {
    moveHook =
        ::SetWindowsHookExW(WH_CALLWNDPROCRET, &NoticeMoves, nullptr, ::GetCurrentThreadId());
  }
  RECT frame{};
  ::GetWindowRect(window, &frame);
  std::erase_if(watched, [window](const Placement& p) { return p.window == window; });
  watched.push_back({window, {frame.left, frame.top}, ::GetTickCount()});
}

}  // namespace ui::win32
