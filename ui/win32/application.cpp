// The application object of the Win32 back end: the hidden window that holds
// the taskbar button, the message loop, and the two modal boxes.
#include <windows.h>

#include <commctrl.h>

#include <stdexcept>
#include <vector>

#include "platform/platform.h"
#include "platform/windows/wide_text.h"
#include "ui/win32/win32_ui.h"

namespace ui::win32 {

namespace {

constexpr wchar_t kApplicationClass[] = L"FirmwaretoolApplication";

// The main form of the running application, for the hidden window to hand
// activation and closing on to.

void RegisterApplicationClass() {
  static const bool registered = RegisterProgramWindowClass(kApplicationClass, nullptr);
  (void)registered;
}

}  // namespace

Win32Application::Win32Application(WindowSystem system) : system_(system) {
  if (system_ == WindowSystem::kWine) LetWindowManagerGiveFocus();
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES};
  ::InitCommonControlsEx(&controls);
  RegisterApplicationClass();
  // An unowned window of no size: it is never seen, but it gets the taskbar
  // button with the title and the icon, and it owns every other window.
  const int x = ::GetSystemMetrics(SM_CXSCREEN) / 2, y = ::GetSystemMetrics(SM_CYSCREEN) / 2;
  appWindow_ = ::CreateWindowExW(0, kApplicationClass, L"",
                                 WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, x, y, 0, 0,
                                 nullptr, nullptr, ::GetModuleHandleW(nullptr), nullptr);
  if (appWindow_ == nullptr) throw platform::Error(WindowFailureText());
  ::SetWindowLongPtrW(appWindow_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  ::SetWindowLongPtrW(appWindow_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&WindowProc));
  KeepPlacesAgainstWindowManager(system_ == WindowSystem::kWine);
}

Win32Application::~Win32Application() {
  KeepPlacesAgainstWindowManager(false);
  if (::IsWindow(appWindow_)) ::DestroyWindow(appWindow_);
}

HWND Win32Application::BoxOwner() const {
  if (system_ == WindowSystem::kWine && ::IsWindow(mainWindow_) && ::IsWindowVisible(mainWindow_)) {
    return mainWindow_;
  }
  return appWindow_;
}

Win32Form* Win32Application::MainForm() const {
  // The form window keeps its object; a window that is gone has none.
  if (!::IsWindow(mainWindow_)) return nullptr;
  return reinterpret_cast<Win32Form*>(::GetWindowLongPtrW(mainWindow_, GWLP_USERDATA));
}

LRESULT CALLBACK Win32Application::WindowProc(HWND hwnd, UINT message, WPARAM wParam,
                                              LPARAM lParam) {
  const auto* application =
      reinterpret_cast<const Win32Application*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  const HWND main = application != nullptr ? application->mainWindow_ : nullptr;
  switch (message) {
    case WM_ACTIVATE:
      // Activating the taskbar button activates the main window.
      if (LOWORD(wParam) != WA_INACTIVE && ::IsWindow(main) && ::IsWindowVisible(main) &&
          ::IsWindowEnabled(main)) {
        ::SetActiveWindow(main);
        return 0;
      }
      break;
    case WM_CLOSE:
      // Closing from the taskbar closes the main window.
      if (::IsWindow(main)) ::PostMessageW(main, WM_CLOSE, 0, 0);
      return 0;
    default:
      break;
  }
  return ::DefWindowProcW(hwnd, message, wParam, lParam);
}

void Win32Application::SetTitle(const std::string& title) {
  title_ = title;
  ::SetWindowTextW(appWindow_, platform::Widen(title).c_str());
}

std::unique_ptr<ui::Form> Win32Application::CreateForm(const ui::FormProperties& properties) {
  auto form = std::make_unique<Win32Form>(properties, appWindow_, *this);
  mainWindow_ = form->Handle();
  return form;
}

int Win32Application::Run(ui::Form& mainFormObject) {
  auto& form = dynamic_cast<Win32Form&>(mainFormObject);
  HWND hwnd = form.Handle();
  if (!::IsWindow(hwnd)) return 0;
  mainWindow_ = hwnd;
  form.SetEndsMessageLoop(true);
  ::ShowWindow(appWindow_, SW_SHOWNOACTIVATE);
  form.ShowCentred();

  MSG msg{};
  int result = 0;
  for (;;) {
    const BOOL got = ::GetMessageW(&msg, nullptr, 0, 0);
    if (got == 0) {
      result = static_cast<int>(msg.wParam);
      break;
    }
    if (got == -1) break;
    if (::IsWindow(hwnd) && ::IsDialogMessageW(hwnd, &msg)) continue;
    ::TranslateMessage(&msg);
    ::DispatchMessageW(&msg);
  }
  ::ShowWindow(appWindow_, SW_HIDE);
  return result;
}

namespace {

// The work and the event that tells its end, owned by whichever of the
// waiting thread and the worker lets go of it last.
struct BackgroundWork {
  std::function<void()> work;
  HANDLE done = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  LONG owners = 2;
  ~BackgroundWork() {
    if (done != nullptr) ::CloseHandle(done);
  }
};

void Release(BackgroundWork* background) {
  if (::InterlockedDecrement(&background->owners) == 0) delete background;
}

DWORD WINAPI RunBackgroundWork(void* parameter) {
  auto* background = static_cast<BackgroundWork*>(parameter);
  background->work();
  ::SetEvent(background->done);
  Release(background);
  return 0;
}

}  // namespace

void Win32Application::CloseMainWindowFromAnyThread() {
  if (mainWindow_ != nullptr) ::PostMessageW(mainWindow_, WM_CLOSE, 0, 0);
}

bool Win32Application::AwaitBackground(std::function<void()> work) {
  auto* background = new BackgroundWork{std::move(work)};
  if (background->done == nullptr) {
    delete background;
    throw platform::Error(platform::SystemErrorText(::GetLastError()));
  }
  HANDLE thread = ::CreateThread(nullptr, 0, &RunBackgroundWork, background, 0, nullptr);
  if (thread == nullptr) {
    const DWORD cause = ::GetLastError();
    delete background;
    throw platform::Error(platform::SystemErrorText(cause));
  }
  ::CloseHandle(thread);

  Win32Form* form = MainForm();
  const HWND mainForm = mainWindow_;
  if (form != nullptr) form->SetBusy(true);
  // The message loop of Run, until the work's event is set or the loop is
  // told to end (the main window was closed): then the outer loop ends too.
  bool finished = false;
  for (;;) {
    const DWORD woken = ::MsgWaitForMultipleObjectsEx(1, &background->done, INFINITE, QS_ALLINPUT,
                                                      MWMO_INPUTAVAILABLE);
    if (woken == WAIT_OBJECT_0) {
      finished = true;
      break;
    }
    MSG msg{};
    bool quit = false;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) {
        ::PostQuitMessage(static_cast<int>(msg.wParam));
        quit = true;
        break;
      }
      if (::IsWindow(mainForm) && ::IsDialogMessageW(mainForm, &msg)) continue;
      ::TranslateMessage(&msg);
      ::DispatchMessageW(&msg);
    }
    // The main window closed outside Run's loop ends the wait as well.
    if (quit || !::IsWindow(mainForm)) break;
  }
  if (finished && form != nullptr) {
    form->SetBusy(false);
    // The script's console took the foreground; what reports the build's end
    // must reach the user, so the window that started it comes back to the
    // front, or at least asks for attention.
    if (::IsWindow(mainForm) && !::SetForegroundWindow(mainForm)) {
      FLASHWINFO flash{sizeof flash, mainForm, FLASHW_ALL | FLASHW_TIMERNOFG, 0, 0};
      ::FlashWindowEx(&flash);
    }
  }
  // Closed during the work: the program has no window any more, and its
  // taskbar button goes too, while whatever waits for the work finishes.
  if (!finished && ::IsWindow(appWindow_)) ::ShowWindow(appWindow_, SW_HIDE);
  Release(background);
  return finished;
}

}  // namespace ui::win32

namespace ui {

std::unique_ptr<Application> CreateApplication() {
  return std::make_unique<win32::Win32Application>();
}

void ReportStartFailure(const std::string& caption, const std::string& text) {
  ::MessageBoxW(nullptr, platform::Widen(text).c_str(), platform::Widen(caption).c_str(),
                MB_OK | MB_ICONSTOP);
}

}  // namespace ui
