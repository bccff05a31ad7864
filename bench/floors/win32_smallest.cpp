// The size floor of the Windows program: the smallest window a C++ program
// makes, built with the program's compiler and flags. Its one failure is
// thrown and caught as C++ does, so the language runtime (exceptions and
// std::string, linked in statically like the program's) is in the file too.
#include <windows.h>

#include <stdexcept>

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show) {
  try {
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = instance;
    wc.lpszClassName = L"Floor";
    if (::RegisterClassW(&wc) == 0) throw std::runtime_error("RegisterClassW failed");
    HWND hwnd = ::CreateWindowW(L"Floor", L"Floor", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CW_USEDEFAULT,
                                CW_USEDEFAULT, 200, 100, nullptr, nullptr, instance, nullptr);
    if (hwnd == nullptr) throw std::runtime_error("CreateWindowW failed");
    ::ShowWindow(hwnd, show);
    MSG msg;
    while (::GetMessageW(&msg, nullptr, 0, 0) > 0) ::DispatchMessageW(&msg);
    return 0;
  } catch (const std::exception& error) {
    ::MessageBoxA(nullptr, error.what(), "Floor", MB_OK | MB_ICONSTOP);
    return 1;
  }
}
