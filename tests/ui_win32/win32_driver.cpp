// The contract's driver for the Win32 back end: input as posted messages
// through the form's dialog manager, read back from the native windows.
#include <windows.h>

#include <deque>
#include <functional>

#include "platform/windows/wide_text.h"
#include "tests/ui/conformance.h"
#include "tests/ui_win32/accessible_text.h"
#include "tests/ui_win32/boxes.h"
#include "ui/win32/win32_ui.h"

namespace uiconformance {
namespace {

using ui::win32::Win32Form;

// Carries out the driver's operations on the native windows of a Win32Form. Input reaches a
// control as window messages, and most operations then pump the queue, so that a query made
// afterwards sees their effect. Queries read the windows directly instead of asking the form for
// its own state. Answering runs an action while a BoxAnswerer replies to the boxes it opens, and
// relies on Show having stored the form's window. Delayed actions wait in this queue, which all
// drivers share, until a timer runs them.
std::deque<std::function<void()>> later;

// Runs one waiting action, the oldest. Each call of Later starts its own timer, so one timer
// stands for one entry. A timer repeats until it is killed, so that happens first; otherwise it
// would fire again while the action is still running.
void CALLBACK RunLater(HWND, UINT, UINT_PTR id, DWORD) {
  ::KillTimer(nullptr, id);
  // front() on an empty queue would be undefined.
  if (later.empty()) return;
  auto soon = std::move(later.front());
  // Removed before it runs: the action may open a box, whose message loop can fire the next timer
  // and enter this function again. That call must find the next action and not this one.
  later.pop_front();
  soon();
}

// Gives the text with plain "\n" line ends by erasing the "\r" of each pair: "Zeile 1\r\nZeile 2"
// becomes "Zeile 1\nZeile 2". A "\r" without a following "\n" stays.
std::string AsShown(std::wstring text) {
  for (std::size_t at; (at = text.find(L"\r\n")) != std::wstring::npos;) text.erase(at, 1);
  return platform::Narrow(text);
}

class Win32Driver final : public Driver {
 public:
  ui::Application& Application() override { return application_; }
  void Show(ui::Form& form) override {
    // Kept for Answering, which checks whether this window is disabled while a box is open.
    shown_ = Native(form).Handle();
    Native(form).ShowCentred();
    uiwin32test::PumpMessages(Native(form).Handle());
  }
  void Click(ui::Form& form, std::string_view button) override {
    ClickWindow(form, Native(form).ControlHandle(button));
  }
  void Pick(ui::Form& form, std::string_view group, int item) override {
    ClickWindow(form, Item(form, group, item));
  }
  void Type(ui::Form& form, std::string_view edit, std::string_view text) override {
    HWND field = Native(form).ControlHandle(edit);
    ::SetFocus(field);
    // Start and end of the selection are both set to the text's length, so the caret stands at the
    // end and new characters are appended.
    const int end = ::GetWindowTextLengthW(field);
    ::SendMessageW(field, EM_SETSEL, static_cast<WPARAM>(end), end);
    // The characters are sent straight to the field, one UTF-16 unit at a time, without a key
    // press before them. The dialog's own key handling therefore sees none of them.
    for (wchar_t c : platform::Widen(text)) ::SendMessageW(field, WM_CHAR, c, 1);
    uiwin32test::PumpMessages(Native(form).Handle());
  }
  void ClickInto(ui::Form& form, std::string_view edit) override {
    // Sets no focus itself, unlike Type: whatever a click does to focus and selection has to come
    // from the field's own handling of the mouse messages.
    HWND field = Native(form).ControlHandle(edit);
    ::SendMessageW(field, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(4, 5));
    ::SendMessageW(field, WM_LBUTTONUP, 0, MAKELPARAM(4, 5));
    uiwin32test::PumpMessages(Native(form).Handle());
  }
  void Backspace(ui::Form& form, std::string_view edit) override {
    HWND field = Native(form).ControlHandle(edit);
    ::SetFocus(field);
    // With the caret at the end and nothing selected, the backspace removes the last character.
    const int end = ::GetWindowTextLengthW(field);
    ::SendMessageW(field, EM_SETSEL, static_cast<WPARAM>(end), end);
    ::SendMessageW(field, WM_CHAR, VK_BACK, 1);
    uiwin32test::PumpMessages(Native(form).Handle());
  }
  void Retype(ui::Form& form, std::string_view edit, std::string_view text) override {
    HWND field = Native(form).ControlHandle(edit);
    ::SetFocus(field);
    ::SendMessageW(field, EM_SETSEL, 0, -1);
    // Backspace deletes the selection; on an empty field it does nothing.
    if (::GetWindowTextLengthW(field) > 0) ::SendMessageW(field, WM_CHAR, VK_BACK, 1);
    // The field is empty by now, so appending gives exactly the new text. Type also pumps the
    // messages for both steps.
    Type(form, edit, text);
  }
  void CloseBox(ui::Form& form) override {
    ::SendMessageW(Native(form).Handle(), WM_SYSCOMMAND, SC_CLOSE, 0);
  }
  void Press(ui::Form& form, Key key) override {
    HWND dialog = Native(form).Handle();
    // Needs a focused window of this thread, since Space is sent straight to it. The other keys go
    // through PressKey with the form's window.
    HWND focus = ::GetFocus();
    if (key == Key::Space) {
      // A button clicks on the release of Space.
      ::SendMessageW(focus, WM_KEYDOWN, VK_SPACE, 1);
      ::SendMessageW(focus, WM_KEYUP, VK_SPACE, 0xC0000001);
      uiwin32test::PumpMessages(dialog);
      return;
    }
    // Tab and ShiftTab share the last branch; only the flag passed to PressKey tells them apart.
    const WPARAM code = key == Key::Enter  ? WPARAM{VK_RETURN}
                        : key == Key::Up   ? WPARAM{VK_UP}
                        : key == Key::Down ? WPARAM{VK_DOWN}
                                           : WPARAM{VK_TAB};
    uiwin32test::PressKey(dialog, code, key == Key::ShiftTab);
  }
  std::string Focus(ui::Form& form) override {
    HWND focus = ::GetFocus();
    // The name is empty when no window of this thread has the focus.
    return focus != nullptr ? Native(form).WindowName(focus) : "";
  }
  std::string SelectedText(ui::Form& form, std::string_view edit) override {
    HWND field = Native(form).ControlHandle(edit);
    DWORD start = 0, end = 0;
    ::SendMessageW(field, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                   reinterpret_cast<LPARAM>(&end));
    const std::wstring text = uiwin32test::TextOf(field);
    // EM_GETSEL gives the first selected position and the one after the last: 1 and 3 in "ABCD"
    // select "BC". Without a selection, or with an end beyond the text, the answer is empty and
    // substr is not reached.
    if (end <= start || end > text.size()) return "";
    return platform::Narrow(text.substr(start, end - start));
  }
  std::string Shown(ui::Form& form, std::string_view control) override {
    // An empty control name stands for the form itself, so its caption is returned.
    return platform::Narrow(uiwin32test::TextOf(
        control.empty() ? Native(form).Handle() : Native(form).ControlHandle(control)));
  }
  ui::Color TextColour(ui::Form& form, std::string_view label) override {
    // The colour the form hands the static control to paint with.
    HDC dc = ::CreateCompatibleDC(nullptr);
    ::SendMessageW(Native(form).Handle(), WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                   reinterpret_cast<LPARAM>(Native(form).ControlHandle(label)));
    // The form's answer to WM_CTLCOLORSTATIC leaves the text colour in the device context. A
    // memory context is enough, as nothing is painted, but it has to be read before it is deleted.
    const COLORREF colour = ::GetTextColor(dc);
    ::DeleteDC(dc);
    return {GetRValue(colour), GetGValue(colour), GetBValue(colour)};
  }
  // Walks the windows after the group box for as long as they are named "<group>_0", "<group>_1"
  // and so on, and returns the index of the checked one. The result is -1 when none is checked and
  // -2 when several are, so a group with items 0 and 2 both checked does not pass for either.
  int Checked(ui::Form& form, std::string_view group) override {
    int checked = -1, count = 0;
    const std::string prefix = std::string(group) + "_";
    HWND item = ::GetWindow(Native(form).ControlHandle(group), GW_HWNDNEXT);
    for (int i = 0; item != nullptr && Native(form).WindowName(item) == prefix + std::to_string(i);
         ++i, item = ::GetWindow(item, GW_HWNDNEXT)) {
      if (::SendMessageW(item, BM_GETCHECK, 0, 0) == BST_CHECKED) {
        checked = i;
        ++count;
      }
    }
    return count > 1 ? -2 : checked;
  }
  bool Enabled(ui::Form& form, std::string_view control) override {
    // HandleOf also accepts the name of a single radio item, so one item can be asked for as well
    // as a whole control.
    HWND hwnd = control.empty() ? Native(form).Handle() : HandleOf(form, control);
    return ::IsWindowEnabled(hwnd) != FALSE;
  }
  bool ReadOnly(ui::Form& form, std::string_view edit) override {
    return (::GetWindowLongPtrW(Native(form).ControlHandle(edit), GWL_STYLE) & ES_READONLY) != 0;
  }
  bool Open(ui::Form& form) override {
    HWND hwnd = Native(form).Handle();
    // A form that exists but is hidden counts as not open.
    return ::IsWindow(hwnd) && ::IsWindowVisible(hwnd);
  }
  bool Active(ui::Form& form) override { return ::GetActiveWindow() == Native(form).Handle(); }
  // Looks only at dialog windows of the test's own process, so boxes of other programs do not
  // count.
  bool BoxOpen() override { return !uiwin32test::DialogWindows(::GetCurrentProcessId()).empty(); }
  Rect Frame(ui::Form& form) override {
    RECT frame{};
    ::GetWindowRect(Native(form).Handle(), &frame);
    return Of(frame);
  }
  Rect WorkArea() override {
    // The primary screen without the taskbar, whereas Screen gives its full size.
    RECT area{};
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    return Of(area);
  }
  Rect Screen() override {
    return {0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
  }
  Rect Place(ui::Form& form, std::string_view control) override {
    // Read in screen coordinates, then converted to the form's client area by treating the
    // rectangle as two points. Places therefore do not change when the form is moved, while Frame
    // does.
    RECT place{};
    ::GetWindowRect(Native(form).ControlHandle(control), &place);
    ::MapWindowPoints(nullptr, Native(form).Handle(), reinterpret_cast<POINT*>(&place), 2);
    return Of(place);
  }
  int Dpi() override { return ui::win32::ScreenDpi(); }
  int TextWidth(ui::Form& form, std::string_view control, std::string_view text) override {
    HWND hwnd = Native(form).ControlHandle(control);
    HDC dc = ::GetDC(hwnd);
    // A fresh device context has the system font selected, so the control's own font is needed for
    // a width that matches what is shown. The old font goes back before the context is released.
    HGDIOBJ old =
        ::SelectObject(dc, reinterpret_cast<HFONT>(::SendMessageW(hwnd, WM_GETFONT, 0, 0)));
    const std::wstring wide = platform::Widen(text);
    SIZE size{};
    ::GetTextExtentPoint32W(dc, wide.c_str(), static_cast<int>(wide.size()), &size);
    ::SelectObject(dc, old);
    ::ReleaseDC(hwnd, dc);
    return size.cx;
  }
  std::string AccessibleName(ui::Form& form, std::string_view control) override {
    return platform::Narrow(uiwin32test::AccessibleText(Native(form).ControlHandle(control),
                                                        &IAccessible::get_accName));
  }
  std::string AccessibleDescription(ui::Form& form, std::string_view control) override {
    return platform::Narrow(uiwin32test::AccessibleText(Native(form).ControlHandle(control),
                                                        &IAccessible::get_accDescription));
  }
  // Queues the action and starts a timer of 50 ms without a window, so any message loop of this
  // thread can run it, including that of an open box. Without such a loop it stays in the queue.
  // Entries run in the order they were added.
  void Later(std::function<void()> soon) override {
    later.push_back(std::move(soon));
    ::SetTimer(nullptr, 0, 50, &RunLater);
  }
  // Runs the action and returns the boxes it opened, in the order they were recorded, or an empty
  // list when there was none. Facts that end with the box, such as its text measures and the
  // disabled form, are collected in the answerer's callback and joined to the recorded boxes
  // afterwards.
  std::vector<Box> Answering(const std::function<void()>& action, Reply reply,
                             const std::function<void(const Box&)>& whileOpen) override {
    std::vector<Box> seen;
    {
      using uiwin32test::Answer;
      // A reply without a branch of its own is answered with Enter.
      const Answer answer = reply == Reply::Yes             ? Answer::ClickYes
                            : reply == Reply::Escape        ? Answer::Escape
                            : reply == Reply::TabEnter      ? Answer::TabEnter
                            : reply == Reply::TabEscape     ? Answer::TabEscape
                            : reply == Reply::TabTabEnter   ? Answer::TabTabEnter
                            : reply == Reply::ShiftTabEnter ? Answer::ShiftTabEnter
                                                            : Answer::Enter;
      // What only the box's own window tells, read while it is shown.
      struct WhileShown {
        bool othersDisabled;
        int textWidth, textLines;
      };
      std::vector<WhileShown> shown;
      // The answer is given four times, so boxes that follow the first one get the same reply. The
      // callback refers to local variables, which is why the answerer is declared after them and
      // goes first.
      uiwin32test::BoxAnswerer answerer(
          {answer, answer, answer, answer},
          [this, &shown, &whileOpen](const uiwin32test::BoxInfo& info) {
            // Has to be read now, because the form takes input again once the box is closed.
            WhileShown s{!::IsWindowEnabled(shown_), 0, 0};
            // A box without this text control keeps 0 for width and lines.
            if (HWND label = ::GetDlgItem(info.hwnd, ui::win32::kMessageTextId)) {
              RECT text{};
              ::GetClientRect(label, &text);
              HDC dc = ::GetDC(label);
              HGDIOBJ old = ::SelectObject(
                  dc, reinterpret_cast<HFONT>(::SendMessageW(label, WM_GETFONT, 0, 0)));
              TEXTMETRICW metrics{};
              ::GetTextMetricsW(dc, &metrics);
              ::SelectObject(dc, old);
              ::ReleaseDC(label, dc);
              // A client rectangle starts at 0, so its right edge is the width.
              s.textWidth = text.right;
              // Half a line is added so that the division rounds to the nearest count: a height of
              // 47 with lines of 16 gives 55 / 16 = 3. A line height of 0 gives 0 lines instead of
              // a division by zero.
              s.textLines = metrics.tmHeight > 0
                                ? (text.bottom + metrics.tmHeight / 2) / metrics.tmHeight
                                : 0;
            }
            // Stored before whileOpen runs, because the loop below pairs these entries with the
            // recorded boxes by index.
            shown.push_back(s);
            if (whileOpen) {
              Box box = Seen(info);
              // The box passed to whileOpen gets this one fact from the open window; the text
              // measures are added to the returned boxes.
              box.othersDisabled = s.othersDisabled;
              whileOpen(box);
            }
          });
      action();
      for (std::size_t i = 0; i < answerer.boxes.size(); ++i) {
        Box box = Seen(answerer.boxes[i]);
        // Guards against a recorded box for which the callback has stored nothing.
        if (i < shown.size()) {
          box.othersDisabled = shown[i].othersDisabled;
          box.textWidth = shown[i].textWidth;
          box.textLines = shown[i].textLines;
        }
        seen.push_back(box);
      }
    }
    return seen;
  }

 private:
  // The cast is to a reference, so a form of another back end throws std::bad_cast here instead of
  // giving a null pointer.
  static Win32Form& Native(ui::Form& form) { return dynamic_cast<Win32Form&>(form); }
  // A box as its windows tell it.
  Box Seen(const uiwin32test::BoxInfo& info) {
    // Two buttons make a question whatever the icon is, so this is decided before the icons are
    // compared. The warning can be told by its handle because LoadIconW returns the shared system
    // icon.
    const bool question = info.buttons.size() == 2;
    Box box{question                                         ? Box::Question
            : info.icon == ::LoadIconW(nullptr, IDI_WARNING) ? Box::Warning
            : info.icon != nullptr                           ? Box::Error
                                                             : Box::Message,
            platform::Narrow(info.caption),
            AsShown(info.text),
            {}};
    for (const auto& button : info.buttons) box.buttons.push_back(platform::Narrow(button));
    box.ofTheApplication = info.owner == application_.ApplicationWindow() &&
                           !(::GetWindowLongPtrW(info.hwnd, GWL_EXSTYLE) & WS_EX_APPWINDOW);
    return box;
  }
  // A control's window, "<group>_<index>" for an item of a radio group.
  static HWND HandleOf(ui::Form& form, std::string_view name) {
    // The full name is tried first, so a control with an underscore in its own name is found as it
    // is. Only then is the name split at the last underscore: "Group_2" asks for item 2 of
    // "Group". Text after the underscore that does not start with a number makes stoi throw.
    if (HWND hwnd = Native(form).ControlHandle(name)) return hwnd;
    const auto at = name.rfind('_');
    if (at == std::string_view::npos) return nullptr;
    return Item(form, name.substr(0, at), std::stoi(std::string(name.substr(at + 1))));
  }
  // Turns edges into a position and a size: left 10, top 20, right 110, bottom 60 become 10, 20,
  // 100, 40.
  static Rect Of(const RECT& r) {
    return {static_cast<int>(r.left), static_cast<int>(r.top), static_cast<int>(r.right - r.left),
            static_cast<int>(r.bottom - r.top)};
  }
  // The radio items follow their group box in the z-order.
  static HWND Item(ui::Form& form, std::string_view group, int index) {
    HWND hwnd = Native(form).ControlHandle(group);
    // Index 0 is one step after the group box, index 2 three steps. The result is null when the
    // group is not found or the windows run out, and ClickWindow ignores that.
    for (int i = 0; i <= index && hwnd != nullptr; ++i) hwnd = ::GetWindow(hwnd, GW_HWNDNEXT);
    return hwnd;
  }
  // What a user's click does: nothing on a disabled window or in a window
  // that a modal box has disabled, a click on another one.
  static void ClickWindow(ui::Form& form, HWND hwnd) {
    if (hwnd == nullptr || !::IsWindowEnabled(hwnd) ||
        !::IsWindowEnabled(::GetAncestor(hwnd, GA_ROOT)))
      return;
    ::SendMessageW(hwnd, BM_CLICK, 0, 0);
    // Handles what the click has left in the queue before the caller looks at the form.
    uiwin32test::PumpMessages(Native(form).Handle());
  }

  ui::win32::Win32Application application_{ui::win32::WindowSystem::kWindows};
  // Set by Show and read in Answering's callback; it follows the form shown last.
  HWND shown_ = nullptr;
};

}  // namespace

// Each driver brings its own application object, so a test does not take over the windows of an
// earlier one.
std::unique_ptr<Driver> MakeDriver() { return std::make_unique<Win32Driver>(); }

}  // namespace uiconformance
