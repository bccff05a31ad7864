// Tells a test script, line by line, what Windows knows of the program's
// windows: each visible top-level window with its owner, its caption and
// where its client area starts on the screen, whether it is the active
// window of its thread; after each window its controls, with their places in
// the client area, their state and which one has the focus.
//   window HWND OWNER CLIENT_X CLIENT_Y ACTIVE CAPTION
//   control CLASS LEFT TOP WIDTH HEIGHT CHECKED FOCUSED TEXT
// Numbers are decimal, texts UTF-8; a window without owner has owner 0.
// Called as "window_probe width FACE PIXELS TEXT" it prints instead how wide
// TEXT is in the bold face FACE of that many pixels (as a window manager
// draws a caption), measured by the system's font engine.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#include "platform/windows/wide_text.h"
#include "tests/ui_win32/boxes.h"

namespace {

using uiwin32test::TextOf;

std::wstring ClassOf(HWND window) {
  wchar_t name[64] = {};
  ::GetClassNameW(window, name, 64);
  return name;
}

struct Probe {
  std::vector<HWND> windows;
};

BOOL CALLBACK CollectTopLevel(HWND window, LPARAM list) {
  if (::IsWindowVisible(window)) reinterpret_cast<Probe*>(list)->windows.push_back(window);
  return TRUE;
}

void PrintControls(HWND main, HWND focus) {
  for (HWND child = ::GetWindow(main, GW_CHILD); child != nullptr;
       child = ::GetWindow(child, GW_HWNDNEXT)) {
    if (!::IsWindowVisible(child)) continue;
    RECT box{};
    ::GetWindowRect(child, &box);
    ::MapWindowPoints(nullptr, main, reinterpret_cast<POINT*>(&box), 2);
    const bool checked =
        ::SendMessageW(child, BM_GETCHECK, 0, 0) == BST_CHECKED && ClassOf(child) == L"Button";
    std::printf("control %s %ld %ld %ld %ld %d %d %s\n", platform::Narrow(ClassOf(child)).c_str(),
                box.left, box.top, box.right - box.left, box.bottom - box.top, checked ? 1 : 0,
                child == focus ? 1 : 0, platform::Narrow(TextOf(child)).c_str());
  }
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc == 5 && std::wstring(argv[1]) == L"width") {
    LOGFONTW face{};
    face.lfHeight = -std::wcstol(argv[3], nullptr, 10);
    face.lfWeight = FW_BOLD;
    face.lfCharSet = DEFAULT_CHARSET;
    std::wcsncpy(face.lfFaceName, argv[2], LF_FACESIZE - 1);
    HFONT font = ::CreateFontIndirectW(&face);
    HDC dc = ::GetDC(nullptr);
    HGDIOBJ old = ::SelectObject(dc, font);
    SIZE size{};
    ::GetTextExtentPoint32W(dc, argv[4], static_cast<int>(std::wcslen(argv[4])), &size);
    ::SelectObject(dc, old);
    ::ReleaseDC(nullptr, dc);
    ::DeleteObject(font);
    std::printf("%ld\n", size.cx);
    return 0;
  }
  Probe probe;
  ::EnumWindows(&CollectTopLevel, reinterpret_cast<LPARAM>(&probe));
  for (HWND window : probe.windows) {
    GUITHREADINFO gui{};
    gui.cbSize = sizeof gui;
    ::GetGUIThreadInfo(::GetWindowThreadProcessId(window, nullptr), &gui);
    POINT client{0, 0};
    ::ClientToScreen(window, &client);
    std::printf(
        "window %lu %lu %ld %ld %d %s\n",
        static_cast<unsigned long>(reinterpret_cast<ULONG_PTR>(window)),
        static_cast<unsigned long>(reinterpret_cast<ULONG_PTR>(::GetWindow(window, GW_OWNER))),
        client.x, client.y, gui.hwndActive == window ? 1 : 0,
        platform::Narrow(TextOf(window)).c_str());
    PrintControls(window, gui.hwndFocus);
  }
  std::fflush(stdout);
  return 0;
}
