// The start-up floor of the Windows program: the same hidden owner window,
// form, controls, font, icon and manifest (the program's resources), made
// straight with the API, with no widget layer, no form declaration and no
// handlers. What the program takes beyond this is the price of its own code.
#include <windows.h>
// commctrl.h needs windows.h before it.
#include <commctrl.h>

namespace {

// Makes one visible control and hands it the font, since a control does not take over its parent's
// and would draw in the system font. The caller keeps the font alive as long as the controls use
// it.
HWND Child(HWND parent, HFONT font, const wchar_t* className, const wchar_t* text, DWORD style,
           DWORD exStyle, int x, int y, int width, int height) {
  HWND hwnd =
      ::CreateWindowExW(exStyle, className, text, WS_CHILD | WS_VISIBLE | style, x, y, width,
                        height, parent, nullptr, ::GetModuleHandleW(nullptr), nullptr);
  ::SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  return hwnd;
}

// Serves the owner and the form alike. Closing the form makes DefWindowProcW destroy it, and the
// quit message posted then ends the loop in WinMain.
LRESULT CALLBACK FormProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DESTROY) ::PostQuitMessage(0);
  return ::DefWindowProcW(hwnd, message, wParam, lParam);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES};
  ::InitCommonControlsEx(&controls);

  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = FormProc;
  wc.hInstance = instance;
  wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
  // A class takes a system colour as its index plus one, so that 0 can still mean no brush.
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.hIcon = ::LoadIconW(instance, L"MAINICON");
  wc.lpszClassName = L"FloorForm";
  ::RegisterClassExW(&wc);

  // Has no size but is shown, so it gives the program its taskbar button; the form, being owned,
  // gets none.
  HWND owner = ::CreateWindowExW(0, L"FloorForm", L"VARELUMEN DMX512 Interface Compiler",
                                 WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, 640, 512, 0,
                                 0, nullptr, nullptr, instance, nullptr);

  const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU;
  // Grows the wanted client area to the outer size. Left and top turn negative: with borders of 3,
  // left is -3 and right 340, which makes a width of 343.
  RECT frame{0, 0, 337, 121};
  ::AdjustWindowRectEx(&frame, style, FALSE, 0);
  HWND form = ::CreateWindowExW(0, L"FloorForm", L"Firmwaretool", style, CW_USEDEFAULT,
                                CW_USEDEFAULT, frame.right - frame.left, frame.bottom - frame.top,
                                owner, nullptr, instance, nullptr);
  // A negative height sets the character height without the leading: 8 points at 96 dpi are 8 * 96
  // / 72, rounded to 11 pixels.
  HFONT font = ::CreateFontW(-11, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                             OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                             DEFAULT_PITCH | FF_SWISS, L"MS Sans Serif");
  ::SendMessageW(form, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);

  // Made first because the Tab key follows the order of creation, not the positions.
  Child(form, font, L"BUTTON", L"Firmware erstellen...", WS_TABSTOP | WS_GROUP | BS_PUSHBUTTON, 0,
        8, 88, 153, 25);
  Child(form, font, L"STATIC", L"Seriennummer:", SS_LEFT | SS_NOPREFIX, 0, 8, 8, 70, 13);
  Child(form, font, L"EDIT", L"0000000000000042", WS_TABSTOP | WS_GROUP | ES_LEFT | ES_AUTOHSCROLL,
        WS_EX_CLIENTEDGE, 8, 24, 153, 21);
  Child(form, font, L"BUTTON", L"Zufällige SN generieren...", WS_TABSTOP | WS_GROUP | BS_PUSHBUTTON,
        0, 8, 56, 153, 25);
  Child(form, font, L"BUTTON", L" Typ der Seriennummer ", WS_GROUP | BS_GROUPBOX, 0, 168, 24, 161,
        89);
  const wchar_t* items[] = {L"Dezimal", L"Hexadezimal", L"Zeichen", L"Zeichen und Ziffern"};
  for (int i = 0; i < 4; ++i) {
    // Only the first item opens a group, so checking one radio button clears the other three. They
    // are children of the form, not of the box, so their places count from the form: the last row
    // starts at 38 + 3 * 17 = 89 and ends at 106, inside the box's 113.
    HWND item = Child(form, font, L"BUTTON", items[i], (i == 0 ? WS_GROUP : 0) | BS_AUTORADIOBUTTON,
                      0, 176, 38 + i * 17, 151, 17);
    if (i == 1) ::SendMessageW(item, BM_SETCHECK, BST_CHECKED, 0);
  }
  Child(form, font, L"STATIC", L"(OK)", SS_LEFT | SS_NOPREFIX, 0, 88, 8, 21, 13);

  ::ShowWindow(owner, SW_SHOWNOACTIVATE);
  ::ShowWindow(form, SW_SHOWNORMAL);
  MSG msg;
  // Ends on WM_QUIT, which gives 0, and on an error, which gives -1.
  while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
    // Handles Tab and the arrow keys; a message it has taken must not be dispatched again.
    if (::IsDialogMessageW(form, &msg)) continue;
    ::TranslateMessage(&msg);
    ::DispatchMessageW(&msg);
  }
  return 0;
}
