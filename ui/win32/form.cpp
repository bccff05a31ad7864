// The main window and its native controls: labels, an edit field, push
// buttons and a radio group, each a thin wrapper around its window handle.
#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <stdexcept>

#include "platform/platform.h"
#include "platform/windows/wide_text.h"
#include "ui/command_guard.h"
#include "ui/label_roles.h"
#include "ui/win32/win32_ui.h"

namespace ui::win32 {

namespace {

constexpr wchar_t kFormClass[] = L"FirmwaretoolForm";
constexpr int kFirstControlId = 100;

std::wstring WindowText(HWND hwnd) {
  const int length = ::GetWindowTextLengthW(hwnd);
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  const int copied = ::GetWindowTextW(hwnd, text.data(), length + 1);
  text.resize(static_cast<std::size_t>(std::max(copied, 0)));
  return text;
}

// What a control needs of its form while it is made: the parent, the font,
// the resolution, and the list where each window's place at 96 dpi is kept
// for a change of resolution.
struct ChildContext {
  HWND parent;
  HFONT font;
  int dpi;
  std::vector<std::pair<HWND, ui::Bounds>>* places;
};

HWND MakeChild(const ChildContext& context, const wchar_t* className, const std::wstring& text,
               DWORD style, DWORD exStyle, const ui::Bounds& b, int id) {
  HWND parent = context.parent;
  HFONT font = context.font;
  const int dpi = context.dpi;
  HWND hwnd = ::CreateWindowExW(
      exStyle, className, text.c_str(), WS_CHILD | WS_VISIBLE | style, ScaleTo(b.left, dpi),
      ScaleTo(b.top, dpi), ScaleTo(b.width, dpi), ScaleTo(b.height, dpi), parent,
      reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), ::GetModuleHandleW(nullptr), nullptr);
  if (hwnd == nullptr) throw platform::Error(WindowFailureText());
  ::SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  context.places->emplace_back(hwnd, b);
  return hwnd;
}

COLORREF ToColorRef(ui::Color c) { return RGB(c.r, c.g, c.b); }

// Enables or disables a control's windows. A window that loses the focus
// this way hands it on to the next tab stop first, as the dialog manager
// would leave it stuck on a window that takes no input.
void EnableWindows(const std::vector<HWND>& windows, bool enabled) {
  if (!enabled) {
    const HWND focus = ::GetFocus();
    if (std::find(windows.begin(), windows.end(), focus) != windows.end()) {
      ::SendMessageW(::GetParent(focus), WM_NEXTDLGCTL, 0, FALSE);
    }
  }
  for (HWND hwnd : windows) ::EnableWindow(hwnd, enabled ? TRUE : FALSE);
}

ui::Color FromColorRef(COLORREF c) { return {GetRValue(c), GetGValue(c), GetBValue(c)}; }

}  // namespace

// What the form asks of each of its controls.
class Win32Control {
 public:
  virtual ~Win32Control() = default;
  virtual ui::Control& Interface() = 0;
  virtual HWND Handle() const = 0;
  // A WM_COMMAND notification from one of this control's windows.
  virtual void Command(HWND /*from*/, int /*code*/) {}
  // WM_CTLCOLORSTATIC for one of its windows; nullptr: the default colours.
  virtual HBRUSH StaticColors(HWND /*from*/, HDC /*dc*/) { return nullptr; }
  virtual bool Owns(HWND hwnd) const { return hwnd == Handle(); }
  // The form has given its windows a new font.
  virtual void FontChanged() {}
};

namespace {

class Win32Label final : public ui::Label, public Win32Control {
 public:
  Win32Label(const ChildContext& context, const ui::ControlProperties& p, int id)
      : name_(p.name), autoSize_(p.autoSize) {
    hwnd_ = MakeChild(context, L"STATIC", platform::Widen(p.text), SS_LEFT | SS_NOPREFIX, 0,
                      p.bounds, id);
    AdjustSize();
  }
  const std::string& Name() const override { return name_; }
  ui::Control& Interface() override { return *this; }
  HWND Handle() const override { return hwnd_; }
  bool Enabled() const override { return ::IsWindowEnabled(hwnd_) != FALSE; }
  void SetEnabled(bool enabled) override { EnableWindows({hwnd_}, enabled); }

  std::string Caption() const override { return platform::Narrow(WindowText(hwnd_)); }
  void SetCaption(const std::string& caption) override {
    ::SetWindowTextW(hwnd_, platform::Widen(caption).c_str());
    AdjustSize();
    ::InvalidateRect(hwnd_, nullptr, TRUE);
  }
  ui::Color FontColor() const override {
    return hasColor_ ? color_ : FromColorRef(::GetSysColor(COLOR_WINDOWTEXT));
  }
  void SetFontColor(ui::Color color) override {
    color_ = color;
    hasColor_ = true;
    ::InvalidateRect(hwnd_, nullptr, TRUE);
  }
  void FontChanged() override { AdjustSize(); }
  HBRUSH StaticColors(HWND, HDC dc) override {
    ::SetTextColor(dc, hasColor_ ? ToColorRef(color_) : ::GetSysColor(COLOR_WINDOWTEXT));
    ::SetBkColor(dc, ::GetSysColor(COLOR_BTNFACE));
    return ::GetSysColorBrush(COLOR_BTNFACE);
  }

 private:
  // The width follows the caption, measured with the window's font; the left
  // and top edges stay.
  void AdjustSize() {
    if (!autoSize_) return;
    const std::wstring text = WindowText(hwnd_);
    HDC dc = ::GetDC(hwnd_);
    HGDIOBJ old =
        ::SelectObject(dc, reinterpret_cast<HFONT>(::SendMessageW(hwnd_, WM_GETFONT, 0, 0)));
    SIZE size{0, 0};
    ::GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    TEXTMETRICW metrics{};
    ::GetTextMetricsW(dc, &metrics);
    ::SelectObject(dc, old);
    ::ReleaseDC(hwnd_, dc);
    ::SetWindowPos(hwnd_, nullptr, 0, 0, size.cx, metrics.tmHeight,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }

  std::string name_;
  bool autoSize_;
  HWND hwnd_ = nullptr;
  ui::Color color_{0, 0, 0};
  bool hasColor_ = false;
};

class Win32Edit final : public ui::Edit, public Win32Control {
 public:
  Win32Edit(const ChildContext& context, const ui::ControlProperties& p, int id)
      : name_(p.name), known_(platform::Widen(p.text)) {
    hwnd_ = MakeChild(context, L"EDIT", known_, WS_TABSTOP | WS_GROUP | ES_LEFT | ES_AUTOHSCROLL,
                      WS_EX_CLIENTEDGE, p.bounds, id);
    known_ = WindowText(hwnd_);
  }
  const std::string& Name() const override { return name_; }
  ui::Control& Interface() override { return *this; }
  HWND Handle() const override { return hwnd_; }
  bool Enabled() const override { return ::IsWindowEnabled(hwnd_) != FALSE; }
  void SetEnabled(bool enabled) override { EnableWindows({hwnd_}, enabled); }

  std::string Text() const override { return platform::Narrow(WindowText(hwnd_)); }
  void SetText(const std::string& text) override {
    const std::wstring wide = platform::Widen(text);
    if (wide == WindowText(hwnd_)) return;
    ::SetWindowTextW(hwnd_, wide.c_str());
    // EN_CHANGE normally reports it already; this covers an edit that does not.
    TextMayHaveChanged();
  }
  void Command(HWND, int code) override {
    if (code == EN_CHANGE) TextMayHaveChanged();
  }

 private:
  // OnChange once for each real change of the text, whoever made it.
  void TextMayHaveChanged() {
    std::wstring now = WindowText(hwnd_);
    if (now == known_) return;
    known_ = std::move(now);
    ui::RunGuarded(OnChange);
  }

  std::string name_;
  std::wstring known_;
  HWND hwnd_ = nullptr;
};

class Win32Button final : public ui::Button, public Win32Control {
 public:
  Win32Button(const ChildContext& context, const ui::ControlProperties& p, int id) : name_(p.name) {
    hwnd_ = MakeChild(context, L"BUTTON", platform::Widen(p.text),
                      WS_TABSTOP | WS_GROUP | BS_PUSHBUTTON, 0, p.bounds, id);
  }
  const std::string& Name() const override { return name_; }
  ui::Control& Interface() override { return *this; }
  HWND Handle() const override { return hwnd_; }
  bool Enabled() const override { return ::IsWindowEnabled(hwnd_) != FALSE; }
  void SetEnabled(bool enabled) override { EnableWindows({hwnd_}, enabled); }
  void Command(HWND, int code) override {
    if (code == BN_CLICKED) ui::RunGuarded(OnClick);
  }

 private:
  std::string name_;
  HWND hwnd_ = nullptr;
};

// A group box and its items, one column of automatic radio buttons that lie
// beside it in the z-order (children of the form, so their notifications
// reach it).
class Win32RadioGroup final : public ui::RadioGroup, public Win32Control {
 public:
  Win32RadioGroup(const ChildContext& context, const ui::ControlProperties& p, int& id)
      : name_(p.name) {
    box_ = MakeChild(context, L"BUTTON", platform::Widen(p.text), WS_GROUP | BS_GROUPBOX, 0,
                     p.bounds, id++);
    // The items share the height below the caption evenly, as the designer
    // lays them out: 8 pixels in from the left, the text height above.
    const int count = static_cast<int>(p.items.size());
    constexpr int kTextHeight = 13;
    const int room = p.bounds.height - kTextHeight - 5;
    const int itemHeight = count > 0 ? room / count : 0;
    const int topMargin = kTextHeight + 1 + (count > 0 ? room % count : 0) / 2;
    for (int i = 0; i < count; ++i) {
      const ui::Bounds b{p.bounds.left + 8, p.bounds.top + topMargin + i * itemHeight,
                         p.bounds.width - 10, itemHeight};
      items_.push_back(MakeChild(context, L"BUTTON", platform::Widen(p.items[i]),
                                 (i == 0 ? WS_GROUP : 0) | BS_AUTORADIOBUTTON, 0, b, id++));
    }
    SetItemIndex(p.itemIndex);
  }
  const std::string& Name() const override { return name_; }
  ui::Control& Interface() override { return *this; }
  HWND Handle() const override { return box_; }
  bool Enabled() const override { return ::IsWindowEnabled(box_) != FALSE; }
  void SetEnabled(bool enabled) override {
    std::vector<HWND> windows = items_;
    windows.push_back(box_);
    EnableWindows(windows, enabled);
  }
  bool Owns(HWND hwnd) const override {
    return hwnd == box_ || std::find(items_.begin(), items_.end(), hwnd) != items_.end();
  }

  int ItemIndex() const override { return index_; }
  void SetItemIndex(int index) override {
    if (index < 0 || index >= static_cast<int>(items_.size())) index = -1;
    index_ = index;
    for (int i = 0; i < static_cast<int>(items_.size()); ++i) {
      ::SendMessageW(items_[i], BM_SETCHECK, i == index ? BST_CHECKED : BST_UNCHECKED, 0);
    }
    UpdateTabStop();
  }
  void Command(HWND from, int code) override {
    if (code != BN_CLICKED) return;
    const auto found = std::find(items_.begin(), items_.end(), from);
    if (found == items_.end()) return;
    const int picked = static_cast<int>(found - items_.begin());
    if (picked == index_) return;
    index_ = picked;
    UpdateTabStop();
    ui::RunGuarded(OnClick);
  }
  const std::vector<HWND>& Items() const { return items_; }

 private:
  // Only the selected item is a tab stop (the first one while none is).
  void UpdateTabStop() {
    const int stop = index_ < 0 ? 0 : index_;
    for (int i = 0; i < static_cast<int>(items_.size()); ++i) {
      LONG_PTR style = ::GetWindowLongPtrW(items_[i], GWL_STYLE);
      style = i == stop ? (style | WS_TABSTOP) : (style & ~static_cast<LONG_PTR>(WS_TABSTOP));
      ::SetWindowLongPtrW(items_[i], GWL_STYLE, style);
    }
  }

  std::string name_;
  HWND box_ = nullptr;
  std::vector<HWND> items_;
  int index_ = -1;
};

// The order in which the controls are created: the tab order, with each
// label right before the tab stop that lies below it at the same left edge
// (the field it names), other labels at the end.
std::vector<const ui::ControlProperties*> CreationOrder(const ui::FormProperties& properties) {
  std::vector<const ui::ControlProperties*> stops, labels, order;
  for (const auto& control : properties.controls) {
    (control.tabOrder >= 0 ? stops : labels).push_back(&control);
  }
  std::stable_sort(stops.begin(), stops.end(),
                   [](auto* a, auto* b) { return a->tabOrder < b->tabOrder; });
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

std::string WindowFailureText() {
  return std::string(kWindowFailure) + " " + platform::SystemErrorText(::GetLastError());
}

void Win32Form::SetBusy(bool busy) {
  busy_ = busy;
  POINT at{};
  // Shows the new pointer at once where it stands over the window.
  if (::GetCursorPos(&at) && ::WindowFromPoint(at) != nullptr &&
      (::WindowFromPoint(at) == hwnd_ || ::IsChild(hwnd_, ::WindowFromPoint(at)))) {
    ::SetCursor(::LoadCursorW(nullptr, busy ? IDC_APPSTARTING : IDC_ARROW));
  }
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

int ScreenDpi() {
  HDC dc = ::GetDC(nullptr);
  const int dpi = ::GetDeviceCaps(dc, LOGPIXELSY);
  ::ReleaseDC(nullptr, dc);
  return dpi > 0 ? dpi : 96;
}

int ScaleTo(int pixelsAt96, int dpi) { return ::MulDiv(pixelsAt96, dpi, 96); }

int Scale(int pixelsAt96) { return ScaleTo(pixelsAt96, ScreenDpi()); }

Win32Form::Win32Form(const ui::FormProperties& properties, HWND owner)
    : dpi_(ScreenDpi()), fontProperties_(properties.font) {
  RegisterFormClass();
  const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU;
  RECT frame{0, 0, ScaleTo(properties.clientWidth, dpi_), ScaleTo(properties.clientHeight, dpi_)};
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
  return ::CreateFontW(-ScaleTo(fontProperties_.heightPixels, dpi_), 0, 0, 0, FW_NORMAL, FALSE,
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
    ::SetWindowPos(hwnd, nullptr, ScaleTo(b.left, dpi), ScaleTo(b.top, dpi), ScaleTo(b.width, dpi),
                   ScaleTo(b.height, dpi), SWP_NOZORDER | SWP_NOACTIVATE);
  }
  for (auto& control : controls_) control->FontChanged();
  ::SetWindowPos(hwnd_, nullptr, frame.left, frame.top, frame.right - frame.left,
                 frame.bottom - frame.top, SWP_NOZORDER | SWP_NOACTIVATE);
  ::InvalidateRect(hwnd_, nullptr, TRUE);
  if (old != nullptr) ::DeleteObject(old);
}

void Win32Form::CreateControls(const ui::FormProperties& properties) {
  const ChildContext context{hwnd_, font_, dpi_, &places_};
  int id = kFirstControlId;
  for (const auto* p : CreationOrder(properties)) {
    switch (p->kind) {
      case ui::ControlKind::Label:
        controls_.push_back(std::make_unique<Win32Label>(context, *p, id++));
        break;
      case ui::ControlKind::Edit:
        controls_.push_back(std::make_unique<Win32Edit>(context, *p, id++));
        break;
      case ui::ControlKind::Button:
        controls_.push_back(std::make_unique<Win32Button>(context, *p, id++));
        break;
      case ui::ControlKind::RadioGroup:
        controls_.push_back(std::make_unique<Win32RadioGroup>(context, *p, id));
        break;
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

void Win32Form::Close() {
  if (::IsWindow(hwnd_)) ::DestroyWindow(hwnd_);
}

void Win32Form::ShowCentred() {
  RECT work{};
  ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  RECT frame{};
  ::GetWindowRect(hwnd_, &frame);
  const int width = frame.right - frame.left, height = frame.bottom - frame.top;
  ::SetWindowPos(hwnd_, nullptr, work.left + (work.right - work.left - width) / 2,
                 work.top + (work.bottom - work.top - height) / 2, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  ::ShowWindow(hwnd_, SW_SHOWNORMAL);
  ::SetForegroundWindow(hwnd_);
  ::SetActiveWindow(hwnd_);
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
