/*
 * Finds top-level windows by enumeration, reads a box through its child controls and answers it by
 * posting messages, so that a box running its own modal loop can be handled from the same thread.
 * The enumeration callbacks get their search state through the LPARAM. In BoxAnswerer a thread
 * timer, dispatched by the box's loop, leads from Tick to Look, which lists the dialogs, records
 * new ones with ReadBox and hands them to AnswerBox. The wait functions poll instead, while
 * PressKey and PumpMessages stand in for the form's message loop.
 */
#include "tests/ui_win32/boxes.h"

#include <algorithm>

#include "platform/windows/wide_text.h"

namespace uiwin32test {

namespace {

struct WindowSearch {
  DWORD processId;
  std::wstring caption;
  HWND found = nullptr;
};

BOOL CALLBACK FindCaption(HWND hwnd, LPARAM search) {
  auto& s = *reinterpret_cast<WindowSearch*>(search);
  DWORD process = 0;
  ::GetWindowThreadProcessId(hwnd, &process);
  // Room for 127 characters and the terminator: a longer window caption is compared cut off.
  wchar_t text[128] = {};
  ::GetWindowTextW(hwnd, text, 128);
  if (process == s.processId && s.caption == text) {
    s.found = hwnd;
    // FALSE ends the enumeration, so the first match is the one kept.
    return FALSE;
  }
  return TRUE;
}

std::wstring ClassOf(HWND hwnd) {
  wchar_t name[64] = {};
  ::GetClassNameW(hwnd, name, 64);
  return name;
}

BOOL CALLBACK AddChild(HWND child, LPARAM list) {
  reinterpret_cast<std::vector<HWND>*>(list)->push_back(child);
  return TRUE;
}

struct DialogSearch {
  DWORD processId;
  std::vector<HWND> found;
};

BOOL CALLBACK AddDialog(HWND hwnd, LPARAM search) {
  auto& s = *reinterpret_cast<DialogSearch*>(search);
  DWORD process = 0;
  ::GetWindowThreadProcessId(hwnd, &process);
  // Hidden dialogs are passed over, so a box counts only once it is on screen.
  if ((s.processId == 0 || process == s.processId) && ::IsWindowVisible(hwnd) &&
      ClassOf(hwnd) == L"#32770") {
    s.found.push_back(hwnd);
  }
  return TRUE;
}

// A timer callback gets no pointer of the caller's, so Tick reaches the living answerer through
// this. It holds one object: answerers must follow one another, not overlap.
BoxAnswerer* activeAnswerer = nullptr;

}  // namespace

BoxInfo ReadBox(HWND box) {
  BoxInfo info;
  info.hwnd = box;
  info.caption = TextOf(box);
  info.owner = ::GetWindow(box, GW_OWNER);
  ::GetWindowRect(box, &info.frame);
  std::vector<HWND> children;
  ::EnumChildWindows(box, &AddChild, reinterpret_cast<LPARAM>(&children));
  for (HWND child : children) {
    if (!::IsWindowVisible(child)) continue;
    const std::wstring kind = ClassOf(child);
    const LONG_PTR style = ::GetWindowLongPtrW(child, GWL_STYLE);
    // Window class names ignore case, and a control may report its own as "STATIC" or "Static".
    if (_wcsicmp(kind.c_str(), L"Static") == 0) {
      if ((style & SS_TYPEMASK) == SS_ICON) {
        info.icon = reinterpret_cast<HICON>(::SendMessageW(child, STM_GETICON, 0, 0));
      } else {
        // Several texts are joined in enumeration order without a separator, and textStyle keeps
        // the style of the last.
        info.text += TextOf(child);
        info.textStyle = style;
      }
    } else if (_wcsicmp(kind.c_str(), L"Button") == 0) {
      info.buttons.push_back(TextOf(child));
    } else if (_wcsicmp(kind.c_str(), L"Edit") == 0 && (style & ES_READONLY) != 0) {
      // A text too high for the screen, in a control that scrolls.
      info.text += TextOf(child);
      info.textStyle = style;
    }
  }
  return info;
}

std::vector<HWND> DialogWindows(DWORD processId) {
  DialogSearch search{processId, {}};
  ::EnumWindows(&AddDialog, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

const char* AnswerName(Answer answer) {
  switch (answer) {
    case Answer::ClickOk:
      return "OK button";
    case Answer::Enter:
      return "Enter";
    case Answer::Escape:
      return "Esc";
    case Answer::CloseBox:
      return "close box";
    case Answer::AltF4:
      return "Alt+F4";
    case Answer::ClickYes:
      return "Ja button";
    case Answer::TabEnter:
      return "Tab, Enter";
    case Answer::TabEscape:
      return "Tab, Esc";
    case Answer::TabTabEnter:
      return "Tab, Tab, Enter";
    case Answer::ShiftTabEnter:
      return "Shift+Tab, Enter";
  }
  return "?";
}

void AnswerBox(HWND box, Answer answer) {
  // The key goes to the control with the focus, where the box's own loop
  // hands it to its dialog manager; its OK button has the focus.
  HWND ok = ::GetDlgItem(box, IDOK);
  HWND focus = ::GetFocus();
  // The OK button comes first, then the focused control if it lies inside the box, then the box
  // itself. GetFocus sees only this thread's focus, so a box of another process without an OK
  // button gets the key directly.
  HWND keyTarget = ok != nullptr ? ok : focus != nullptr && ::IsChild(box, focus) ? focus : box;
  switch (answer) {
    case Answer::ClickOk:
      ::PostMessageW(ok, BM_CLICK, 0, 0);
      break;
    case Answer::Enter:
      ::PostMessageW(keyTarget, WM_KEYDOWN, VK_RETURN, 1);
      break;
    case Answer::Escape:
      ::PostMessageW(keyTarget, WM_KEYDOWN, VK_ESCAPE, 1);
      break;
    case Answer::CloseBox:
      ::PostMessageW(box, WM_SYSCOMMAND, SC_CLOSE, 0);
      break;
    // Bit 29 of lParam marks Alt as held; the 1 is the repeat count.
    case Answer::AltF4:
      ::PostMessageW(box, WM_SYSKEYDOWN, VK_F4, 1 | (1 << 29));
      break;
    case Answer::ClickYes:
      // A box without "Ja" is answered with its OK button.
      ::PostMessageW(::GetDlgItem(box, IDYES) != nullptr ? ::GetDlgItem(box, IDYES) : ok, BM_CLICK,
                     0, 0);
      break;
    case Answer::TabEnter:
    case Answer::TabEscape:
    case Answer::TabTabEnter:
    case Answer::ShiftTabEnter: {
      // Each Tab goes through the box's dialog manager as its own loop
      // would hand it on (the box runs on this thread); Enter or Esc then
      // goes to wherever the focus is.
      const bool shift = answer == Answer::ShiftTabEnter;
      for (int i = 0, tabs = answer == Answer::TabTabEnter ? 2 : 1; i < tabs; ++i) {
        BYTE keys[256] = {};
        ::GetKeyboardState(keys);
        // The dialog manager asks the thread's key state for Shift to choose the Tab direction, so
        // the state is set before the message and cleared after it.
        keys[VK_SHIFT] = shift ? 0x80 : 0;
        ::SetKeyboardState(keys);
        MSG msg{::GetFocus(), WM_KEYDOWN, VK_TAB, 1, 0, {}};
        ::IsDialogMessageW(box, &msg);
        keys[VK_SHIFT] = 0;
        ::SetKeyboardState(keys);
      }
      // Read after the Tabs, since they have moved the focus away from the target chosen above.
      keyTarget = ::GetFocus();
      ::PostMessageW(keyTarget, WM_KEYDOWN, answer == Answer::TabEscape ? VK_ESCAPE : VK_RETURN, 1);
      break;
    }
  }
}

BoxAnswerer::BoxAnswerer(std::vector<Answer> answers,
                         std::function<void(const BoxInfo&)> whileShown)
    : answers_(std::move(answers)), whileShown_(std::move(whileShown)) {
  activeAnswerer = this;
  // Without a window SetTimer ignores the given id and returns a new one, which KillTimer needs.
  // The timer messages go to this thread's queue, so Tick runs inside whatever modal loop is
  // dispatching.
  timer_ = ::SetTimer(nullptr, 0, 20, &Tick);
}

BoxAnswerer::~BoxAnswerer() {
  ::KillTimer(nullptr, timer_);
  activeAnswerer = nullptr;
}

void CALLBACK BoxAnswerer::Tick(HWND, UINT, UINT_PTR, DWORD) {
  if (activeAnswerer != nullptr) activeAnswerer->Look();
}

void BoxAnswerer::Look() {
  // Windows can reuse the handle of a destroyed window; a stale entry would make a later box look
  // answered.
  std::erase_if(answered_, [](HWND hwnd) { return !::IsWindow(hwnd); });
  for (HWND box : DialogWindows(::GetCurrentProcessId())) {
    if (std::find(answered_.begin(), answered_.end(), box) != answered_.end()) continue;
    // Noted before whileShown_ runs: if that handles messages, another Tick may come in and must
    // not take the same box again.
    answered_.push_back(box);
    boxes.push_back(ReadBox(box));
    if (whileShown_) whileShown_(boxes.back());
    const std::size_t n = boxes.size() - 1;
    // With answers {Enter, Escape}, box 0 gets Enter, box 1 Escape, and box 2 min(2, 1) = 1,
    // Escape again.
    AnswerBox(box, answers_.empty() ? Answer::ClickOk : answers_[std::min(n, answers_.size() - 1)]);
  }
}

std::wstring TextOf(HWND hwnd) {
  const LRESULT length = ::SendMessageW(hwnd, WM_GETTEXTLENGTH, 0, 0);
  // One more than the length for the terminator, which the copied count leaves out: "Titel" needs
  // 6 characters and is cut back to 5.
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  const LRESULT copied =
      ::SendMessageW(hwnd, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
  text.resize(static_cast<std::size_t>(std::max<LRESULT>(copied, 0)));
  return text;
}

HWND WaitForWindow(DWORD processId, const std::wstring& caption, bool visible) {
  for (int i = 0; i < 400; ++i) {
    WindowSearch search{processId, caption};
    ::EnumWindows(&FindCaption, reinterpret_cast<LPARAM>(&search));
    // A match that is still hidden does not end the wait when a visible window is asked for; the
    // next round searches afresh.
    if (search.found != nullptr && (!visible || ::IsWindowVisible(search.found))) {
      return search.found;
    }
    ::Sleep(25);
  }
  return nullptr;
}

HWND WaitForBox(DWORD processId) {
  for (int i = 0; i < 400; ++i) {
    const auto boxes = DialogWindows(processId);
    if (!boxes.empty()) return boxes.front();
    ::Sleep(25);
  }
  return nullptr;
}

bool StartProgram(const wchar_t* program, const std::string& folder, const std::string& current,
                  PROCESS_INFORMATION& process) {
  const std::string copy = folder + "Firmwaretool.exe";
  if (!::CopyFileW(program, platform::Widen(copy).c_str(), FALSE)) return false;
  // Quoted because the folder may contain spaces, and kept in a variable because CreateProcessW
  // needs a command line it can write to.
  std::wstring commandLine = L"\"" + platform::Widen(copy) + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  return ::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                          platform::Widen(current).c_str(), &startup, &process) != FALSE;
}

void PumpMessages(HWND dialog) {
  MSG msg;
  while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    // The end of the loop is for the loop that runs around the test's step
    // (Run's): it is left for that one.
    if (msg.message == WM_QUIT) {
      ::PostQuitMessage(static_cast<int>(msg.wParam));
      return;
    }
    // IsDialogMessageW has already dispatched what it accepts; going on would deliver the message
    // twice.
    if (dialog != nullptr && ::IsDialogMessageW(dialog, &msg)) continue;
    ::TranslateMessage(&msg);
    ::DispatchMessageW(&msg);
  }
}

// Sends a key through the form's dialog manager, as the message loop does.
void PressKey(HWND form, WPARAM key, bool shift) {
  BYTE keys[256] = {};
  ::GetKeyboardState(keys);
  keys[VK_SHIFT] = shift ? 0x80 : 0;
  ::SetKeyboardState(keys);
  MSG msg{::GetFocus(), WM_KEYDOWN, key, 1, 0, {}};
  if (!::IsDialogMessageW(form, &msg)) {
    ::TranslateMessage(&msg);
    ::DispatchMessageW(&msg);
  }
  // Shift is let go before the waiting messages run, so their handlers do not find it held.
  keys[VK_SHIFT] = 0;
  ::SetKeyboardState(keys);
  PumpMessages(form);
}

}  // namespace uiwin32test
