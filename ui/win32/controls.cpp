// The native controls: labels, an edit field, push buttons and a radio
// group, each a thin wrapper around its window handle.
#include "ui/win32/controls.h"

#include <windows.h>

#include <algorithm>
#include <stdexcept>

#include "platform/platform.h"
#include "platform/windows/wide_text.h"
#include "ui/command_guard.h"
#include "ui/win32/win32_ui.h"

namespace ui::win32 {

namespace {

std::wstring WindowText(HWND hwnd) {
  const int length = ::GetWindowTextLengthW(hwnd);
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  const int copied = ::GetWindowTextW(hwnd, text.data(), length + 1);
  text.resize(static_cast<std::size_t>(std::max(copied, 0)));
  return text;
}

HWND MakeChild(const ChildContext& context, const wchar_t* className, const std::wstring& text,
               DWORD style, DWORD exStyle, const ui::Bounds& b, int id) {
  HWND parent = context.parent;
  HFONT font = context.font;
  const int dpi = context.dpi;
  HWND hwnd = ::CreateWindowExW(
      exStyle, className, text.c_str(), WS_CHILD | WS_VISIBLE | style, ScaledTo(b.left, dpi),
      ScaledTo(b.top, dpi), ScaledTo(b.width, dpi), ScaledTo(b.height, dpi), parent,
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
  // Drawn at once: a long call that follows (the start of the build script)
  // must not hold back the feedback that the press was taken.
  for (HWND hwnd : windows) ::UpdateWindow(hwnd);
}

ui::Color FromColorRef(COLORREF c) { return {GetRValue(c), GetGValue(c), GetBValue(c)}; }

// What every control's wrapper shares: its name, its window (a radio
// group's box), its enabled state, which covers all of its windows, and the
// application that shows what its handlers raise.
template <typename Kind>
class Win32Wrapper : public Kind, public Win32Control {
 public:
  const std::string& Name() const override { return name_; }
  ui::Control& Interface() override { return *this; }
  HWND Handle() const override { return hwnd_; }
  bool Enabled() const override { return ::IsWindowEnabled(hwnd_) != FALSE; }
  void SetEnabled(bool enabled) override { EnableWindows(Windows(), enabled); }

 protected:
  Win32Wrapper(const ChildContext& context, std::string name)
      : name_(std::move(name)), application_(context.application) {}
  // The control's windows, for enabling them together.
  virtual std::vector<HWND> Windows() const { return {hwnd_}; }

  std::string name_;
  HWND hwnd_ = nullptr;
  ui::Application& application_;  // shows what the handlers raise
};

class Win32Label final : public Win32Wrapper<ui::Label> {
 public:
  Win32Label(const ChildContext& context, const ui::ControlProperties& p, int id)
      : Win32Wrapper(context, p.name), autoSize_(p.autoSize) {
    // Each label starts a group of its own, so that the arrow keys of the
    // dialog manager never count it into the radio items before it.
    hwnd_ = MakeChild(context, L"STATIC", platform::Widen(p.text), WS_GROUP | SS_LEFT | SS_NOPREFIX,
                      0, p.bounds, id);
    FitToText();
  }

  std::string Caption() const override { return platform::Narrow(WindowText(hwnd_)); }
  void SetCaption(const std::string& caption) override {
    ::SetWindowTextW(hwnd_, platform::Widen(caption).c_str());
    FitToText();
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
  void FontChanged() override { FitToText(); }
  HBRUSH StaticColors(HWND, HDC dc) override {
    ::SetTextColor(dc, hasColor_ ? ToColorRef(color_) : ::GetSysColor(COLOR_WINDOWTEXT));
    ::SetBkColor(dc, ::GetSysColor(COLOR_BTNFACE));
    return ::GetSysColorBrush(COLOR_BTNFACE);
  }

 private:
  // The width follows the caption, measured with the window's font; the left
  // and top edges stay.
  void FitToText() {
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

  bool autoSize_;
  ui::Color color_{0, 0, 0};
  bool hasColor_ = false;
};

class Win32Edit final : public Win32Wrapper<ui::Edit> {
 public:
  Win32Edit(const ChildContext& context, const ui::ControlProperties& p, int id)
      : Win32Wrapper(context, p.name), reported_(platform::Widen(p.text)) {
    hwnd_ = MakeChild(context, L"EDIT", reported_, WS_TABSTOP | WS_GROUP | ES_LEFT | ES_AUTOHSCROLL,
                      WS_EX_CLIENTEDGE, p.bounds, id);
    reported_ = WindowText(hwnd_);
  }

  std::string Text() const override { return platform::Narrow(WindowText(hwnd_)); }
  bool ReadOnly() const override {
    return (::GetWindowLongPtrW(hwnd_, GWL_STYLE) & ES_READONLY) != 0;
  }
  void SetReadOnly(bool readOnly) override {
    ::SendMessageW(hwnd_, EM_SETREADONLY, readOnly ? TRUE : FALSE, 0);
  }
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
    if (now == reported_) return;
    reported_ = std::move(now);
    ui::RunGuarded(application_, OnChange);
  }

  std::wstring reported_;
};

class Win32Button final : public Win32Wrapper<ui::Button> {
 public:
  Win32Button(const ChildContext& context, const ui::ControlProperties& p, int id)
      : Win32Wrapper(context, p.name) {
    hwnd_ = MakeChild(context, L"BUTTON", platform::Widen(p.text),
                      WS_TABSTOP | WS_GROUP | BS_PUSHBUTTON, 0, p.bounds, id);
  }
  void Command(HWND, int code) override {
    if (code == BN_CLICKED) ui::RunGuarded(application_, OnClick);
  }
};

// A group box and its items, one column of automatic radio buttons that lie
// beside it in the z-order (children of the form, so their notifications
// reach it).
class Win32RadioGroup final : public Win32Wrapper<ui::RadioGroup> {
 public:
  Win32RadioGroup(const ChildContext& context, const ui::ControlProperties& p, int& id)
      : Win32Wrapper(context, p.name) {
    hwnd_ = MakeChild(context, L"BUTTON", platform::Widen(p.text), WS_GROUP | BS_GROUPBOX, 0,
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
  bool Owns(HWND hwnd) const override {
    return hwnd == hwnd_ || std::find(items_.begin(), items_.end(), hwnd) != items_.end();
  }
  // The selected item, the group's one tab stop (the first while none is).
  HWND FocusWindow() const override {
    if (items_.empty()) return hwnd_;
    return index_ >= 0 ? items_[static_cast<std::size_t>(index_)] : items_.front();
  }
  std::string WindowName(HWND hwnd) override {
    const auto found = std::find(items_.begin(), items_.end(), hwnd);
    if (found == items_.end()) return name_;
    return name_ + "_" + std::to_string(found - items_.begin());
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
    ui::RunGuarded(application_, OnClick);
  }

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

  // The items first, then the group's box.
  std::vector<HWND> Windows() const override {
    std::vector<HWND> windows = items_;
    windows.push_back(hwnd_);
    return windows;
  }

  std::vector<HWND> items_;
  int index_ = -1;
};

}  // namespace

std::unique_ptr<Win32Control> MakeControl(const ChildContext& context,
                                          const ui::ControlProperties& p, int& id) {
  switch (p.kind) {
    case ui::ControlKind::Label:
      return std::make_unique<Win32Label>(context, p, id++);
    case ui::ControlKind::Edit:
      return std::make_unique<Win32Edit>(context, p, id++);
    case ui::ControlKind::Button:
      return std::make_unique<Win32Button>(context, p, id++);
    case ui::ControlKind::RadioGroup:
      return std::make_unique<Win32RadioGroup>(context, p, id);
  }
  throw std::logic_error("no such kind of control");
}

}  // namespace ui::win32
