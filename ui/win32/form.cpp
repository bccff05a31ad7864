// The main window of the Win32 back end, built from its stored declaration:
// the creation order of its controls, its message handling, its scaling.
#include <windows.h>

#include <algorithm>
#include <stdexcept>

#include "platform/platform.h"
#include "platform/windows/wide_text.h"
#include "ui/label_roles.h"
#include "ui/win32/controls.h"
#include "ui/win32/win32_ui.h"

namespace ui::win32 {

namespace {

constexpr wchar_t kFormClass[] = L"FirmwaretoolForm";
constexpr int kFirstControlId = 100;

// The order in which the controls are created, which is their z-order and so
// the order of dialog navigation: the tab order, with each label right
// before the field it is declared to name (a screen reader names a field
// after the static text just before it), other labels at the end.
std::vector<const ui::ControlProperties*> CreationOrder(const ui::FormProperties& properties) {
  const std::vector<const ui::ControlProperties*> stops = ui::TabStops(properties);
  std::vector<const ui::ControlProperties*> labels, order;
  for (const auto& control : properties.controls) {
    if (control.tabOrder < 0) labels.push_back(&control);
  }
  auto namedBy = [&](const ui::ControlProperties* label) {
    return ui::FieldNamedBy(properties, *label);
  };

  for (const auto* stop : stops) {
    for (const auto* label : labels) {
      if (namedBy(label) == stop) order.push_back(label);
    }
    order.push_back(stop);
  }
  for (const auto* label : labels) {
    if (namedBy(label) == nullptr) order.push_back(label);
  }
  return order;
}

void RegisterFormClass() {
  static const bool registered =
      RegisterProgramWindowClass(kFormClass, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1));
  (void)registered;
}

}  // namespace

void Win32Form::SetBusy(bool busy) {
  busy_ = busy;
  POINT at{};
  // Shows the new pointer at once where it stands over the window.
  if (::GetCursorPos(&at) && ::WindowFromPoint(at) != nullptr &&
      (::WindowFromPoint(at) == hwnd_ || ::IsChild(hwnd_, ::WindowFromPoint(at)))) {
    ::SetCursor(::LoadCursorW(nullptr, busy ? IDC_APPSTARTING : IDC_ARROW));
  }
}

Win32Form::Win32Form(const ui::FormProperties& properties, HWND owner, ui::Application& application)
    : application_(application), dpi_(ScreenDpi()), fontProperties_(properties.font) {
  RegisterFormClass();
  const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU;
  RECT frame{0, 0, ScaledTo(properties.clientWidth, dpi_), ScaledTo(properties.clientHeight, dpi_)};
  ::AdjustWindowRectEx(&frame, style, FALSE, 0);
  hwnd_ = ::CreateWindowExW(0, kFormClass, platform::Widen(properties.caption).c_str(), style,
                            CW_USEDEFAULT, CW_USEDEFAULT, frame.right - frame.left,
                            frame.bottom - frame.top, owner, nullptr, ::GetModuleHandleW(nullptr),
                            nullptr);
  if (hwnd_ == nullptr) throw platform::Error(WindowFailureText());
  ::SetWindowLongPtrW(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  ::SetWindowLongPtrW(hwnd_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&WindowProc));

  bigIcon_ = LoadMainIcon(::GetSystemMetrics(SM_CXICON));
  smallIcon_ = LoadMainIcon(::GetSystemMetrics(SM_CXSMICON));
  if (bigIcon_ != nullptr) {
    ::SendMessageW(hwnd_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(bigIcon_));
  }
  if (smallIcon_ != nullptr) {
    ::SendMessageW(hwnd_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(smallIcon_));
  }

  font_ = MakeFont();
  ::SendMessageW(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
  CreateControls(properties);
}

HFONT Win32Form::MakeFont() const {
  // The character height is given in pixels at 96 dpi; the system takes the
  // nearest font it has for the name.
  return ::CreateFontW(-ScaledTo(fontProperties_.heightPixels, dpi_), 0, 0, 0, FW_NORMAL, FALSE,
                       FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                       DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS,
                       platform::Widen(fontProperties_.name).c_str());
}

void Win32Form::ChangeResolution(int dpi, const RECT& frame) {
  dpi_ = dpi;
  HFONT old = font_;
  font_ = MakeFont();
  ::SendMessageW(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
  for (const auto& [hwnd, b] : places_) {
    ::SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
    ::SetWindowPos(hwnd, nullptr, ScaledTo(b.left, dpi), ScaledTo(b.top, dpi),
                   ScaledTo(b.width, dpi), ScaledTo(b.height, dpi), SWP_NOZORDER | SWP_NOACTIVATE);
  }
  for (auto& control : controls_) control->FontChanged();
  ::SetWindowPos(hwnd_, nullptr, frame.left, frame.top, frame.right - frame.left,
                 frame.bottom - frame.top, SWP_NOZORDER | SWP_NOACTIVATE);
  ::InvalidateRect(hwnd_, nullptr, TRUE);
  if (old != nullptr) ::DeleteObject(old);
}

void Win32Form::CreateControls(const ui::FormProperties& properties) {
  const ChildContext context{hwnd_, font_, dpi_, &places_, application_};
  int id = kFirstControlId;
  for (const auto* p : CreationOrder(properties)) controls_.push_back(MakeControl(context, *p, id));
  for (const auto& p : properties.controls) {
    if (p.kind == ui::ControlKind::Label && !p.describes.empty()) {
      DescribeWith(ControlHandle(p.describes), ControlHandle(p.name));
    }
  }
}

Win32Form::~Win32Form() {
  endsLoop_ = false;
  if (::IsWindow(hwnd_)) ::DestroyWindow(hwnd_);
  if (font_ != nullptr) ::DeleteObject(font_);
  if (bigIcon_ != nullptr) ::DestroyIcon(bigIcon_);
  if (smallIcon_ != nullptr) ::DestroyIcon(smallIcon_);
}

ui::Control& Win32Form::Find(std::string_view name) {
  for (auto& control : controls_) {
    if (control->Interface().Name() == name) return control->Interface();
  }
  throw std::logic_error("no control " + std::string(name));
}

HWND Win32Form::ControlHandle(std::string_view name) const {
  for (const auto& control : controls_) {
    if (control->Interface().Name() == name) return control->Handle();
  }
  return nullptr;
}

std::string Win32Form::WindowName(HWND hwnd) const {
  for (const auto& control : controls_) {
    if (control->Owns(hwnd)) return control->WindowName(hwnd);
  }
  return "";
}

void Win32Form::Close() {
  if (::IsWindow(hwnd_)) ::DestroyWindow(hwnd_);
}

ui::Control* Win32Form::FocusedControl() {
  const HWND focused = ::GetFocus();
  for (auto& control : controls_) {
    if (focused != nullptr && control->Owns(focused)) return &control->Interface();
  }
  return nullptr;
}

void Win32Form::Focus(ui::Control& control) {
  for (auto& each : controls_) {
    if (&each->Interface() != &control) continue;
    const HWND target = each->FocusWindow();
    if (!::IsWindowEnabled(target)) return;
    // As dialog navigation moves it, so that a button shows its focus mark.
    ::SendMessageW(hwnd_, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(target), TRUE);
    if (::GetFocus() != target) ::SetFocus(target);
    lastFocus_ = target;
  }
}

void Win32Form::ShowCentred() {
  CentreOnWorkArea(hwnd_);
  ::ShowWindow(hwnd_, SW_SHOWNORMAL);
  ::SetForegroundWindow(hwnd_);
  ::SetActiveWindow(hwnd_);
  // The focus mark shows from the start, not only after the first key: Enter
  // runs the focused button at once.
  ::SendMessageW(hwnd_, WM_CHANGEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS | UISF_HIDEACCEL),
                 0);
  if (HWND first = ::GetNextDlgTabItem(hwnd_, nullptr, FALSE)) ::SetFocus(first);
}

LRESULT CALLBACK Win32Form::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* form = reinterpret_cast<Win32Form*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (form == nullptr) return ::DefWindowProcW(hwnd, message, wParam, lParam);
  return form->Dispatch(message, wParam, lParam);
}

LRESULT Win32Form::Dispatch(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND: {
      HWND from = reinterpret_cast<HWND>(lParam);
      if (from == nullptr) return 0;
      for (auto& control : controls_) {
        if (control->Owns(from)) {
          control->Command(from, HIWORD(wParam));
          break;
        }
      }
      return 0;
    }
    case WM_CTLCOLORSTATIC: {
      HWND from = reinterpret_cast<HWND>(lParam);
      for (auto& control : controls_) {
        if (control->Owns(from)) {
          if (HBRUSH brush = control->StaticColors(from, reinterpret_cast<HDC>(wParam))) {
            return reinterpret_cast<LRESULT>(brush);
          }
          break;
        }
      }
      // Radio items and the group box lie on the window's face colour.
      ::SetBkColor(reinterpret_cast<HDC>(wParam), ::GetSysColor(COLOR_BTNFACE));
      return reinterpret_cast<LRESULT>(::GetSysColorBrush(COLOR_BTNFACE));
    }
    case DM_GETDEFID: {
      // The dialog manager asks for the default button when Enter is pressed:
      // a focused push button is it, so Enter clicks the button that has the
      // focus and nothing else.
      HWND focus = ::GetFocus();
      if (focus != nullptr && ::IsChild(hwnd_, focus) &&
          (::SendMessageW(focus, WM_GETDLGCODE, 0, 0) & DLGC_UNDEFPUSHBUTTON)) {
        return MAKELRESULT(::GetDlgCtrlID(focus), DC_HASDEFID);
      }
      return 0;
    }
    case WM_DPICHANGED:
      // Moved to a screen of another resolution: the layout and the font are
      // scaled anew from 96 dpi, the frame takes the place the system offers.
      ChangeResolution(HIWORD(wParam), *reinterpret_cast<const RECT*>(lParam));
      return 0;
    case WM_NEXTDLGCTL: {
      // Where the dialog manager asks the window itself to move the focus,
      // it does what it does in a dialog: the next or previous tab stop (or
      // the named control), an edit field entered with its whole text selected.
      HWND next = LOWORD(lParam) != 0 ? reinterpret_cast<HWND>(wParam)
                                      : ::GetNextDlgTabItem(hwnd_, ::GetFocus(), wParam != 0);
      if (next != nullptr) {
        if (::SendMessageW(next, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL) {
          ::SendMessageW(next, EM_SETSEL, 0, -1);
        }
        ::SetFocus(next);
      }
      return 0;
    }
    case WM_ACTIVATE:
      // Keep the focus where it was when the window is left and comes back,
      // the first tab stop the first time.
      if (LOWORD(wParam) == WA_INACTIVE) {
        HWND focus = ::GetFocus();
        if (focus != nullptr && ::IsChild(hwnd_, focus)) lastFocus_ = focus;
      } else {
        HWND target = lastFocus_ != nullptr && ::IsWindow(lastFocus_)
                          ? lastFocus_
                          : ::GetNextDlgTabItem(hwnd_, nullptr, FALSE);
        if (target != nullptr) ::SetFocus(target);
        return 0;
      }
      break;
    case WM_SETCURSOR:
      // While a build runs, the pointer says so over the whole window.
      if (busy_) {
        ::SetCursor(::LoadCursorW(nullptr, IDC_APPSTARTING));
        return TRUE;
      }
      break;
    case WM_CLOSE:
      ::DestroyWindow(hwnd_);
      return 0;
    case WM_DESTROY:
      if (endsLoop_) ::PostQuitMessage(0);
      endsLoop_ = false;
      break;
    default:
      break;
  }
  return ::DefWindowProcW(hwnd_, message, wParam, lParam);
}

}  // namespace ui::win32
