// The boxes of the Win32 back end: the message display and the question,
// modal dialogs built from a template in memory, with the text shown as it
// is (no access keys) and one "OK" button that answers Enter, Esc, the close
// box and Alt+F4 alike, or "Ja" and "Nein" with "Nein" the default and the
// answer of Esc; and the error and warning boxes, the system's message box
// with the stop or warning icon.
#include <algorithm>
#include <cstring>
#include <cwchar>
#include <vector>

#include "platform/windows/wide_text.h"
#include "ui/win32/win32_ui.h"

namespace ui::win32 {

namespace {

constexpr WORD kButtonAtom = 0x0080;
constexpr WORD kStaticAtom = 0x0082;

// Pixels at 96 dpi.
constexpr int kMargin = 12;
constexpr int kGap = 12;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 23;
constexpr int kButtonGap = 6;

// A dialog template in memory: DLGTEMPLATE and its DLGITEMTEMPLATEs, each on
// a DWORD boundary, sizes and places left to WM_INITDIALOG.
class DialogTemplate {
 public:
  DialogTemplate(DWORD style, const std::wstring& caption, const wchar_t* fontName, WORD pointSize,
                 WORD itemCount) {
    AddDword(style);
    AddDword(0);  // extended style
    words_.push_back(itemCount);
    AddWords({0, 0, 0, 0});  // x, y, cx, cy
    words_.push_back(0);     // no menu
    words_.push_back(0);     // the standard dialog class
    AddString(caption);
    words_.push_back(pointSize);
    AddString(fontName);
  }

  void AddItem(DWORD style, WORD id, WORD classAtom, const std::wstring& text) {
    while (words_.size() % 2 != 0) words_.push_back(0);
    AddDword(style);
    AddDword(0);
    AddWords({0, 0, 0, 0});
    words_.push_back(id);
    AddWords({0xFFFF, classAtom});
    AddString(text);
    words_.push_back(0);  // no creation data
  }

  const DLGTEMPLATE* Get() const { return reinterpret_cast<const DLGTEMPLATE*>(words_.data()); }

 private:
  void AddDword(DWORD value) {
    words_.push_back(LOWORD(value));
    words_.push_back(HIWORD(value));
  }
  void AddWords(std::initializer_list<WORD> values) {
    words_.insert(words_.end(), values.begin(), values.end());
  }
  void AddString(const std::wstring& text) {
    for (wchar_t c : text) words_.push_back(static_cast<WORD>(c));
    words_.push_back(0);
  }

  // WORDs; the vector's storage is aligned for DWORDs as the API wants.
  std::vector<WORD> words_;
};

struct DialogContent {
  const std::wstring* text;
  bool question;
};

// The client width a window needs for its whole caption: the text in the
// system's caption font, and beside it the icon and the caption buttons, as
// the system's own message boxes allow for them.
int ClientWidthForCaption(HWND window) {
  const int length = ::GetWindowTextLengthW(window);
  std::wstring caption(static_cast<std::size_t>(length) + 1, L'\0');
  caption.resize(
      static_cast<std::size_t>(std::max(::GetWindowTextW(window, caption.data(), length + 1), 0)));
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  if (!::SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) return 0;
  HFONT font = ::CreateFontIndirectW(&metrics.lfCaptionFont);
  HDC dc = ::GetDC(window);
  HGDIOBJ old = ::SelectObject(dc, font);
  SIZE text{0, 0};
  ::GetTextExtentPoint32W(dc, caption.c_str(), static_cast<int>(caption.size()), &text);
  ::SelectObject(dc, old);
  ::ReleaseDC(window, dc);
  ::DeleteObject(font);
  // The icon and the close box, with a caption button's width of room at the
  // ends and between them.
  const int button = ::GetSystemMetrics(SM_CXSIZE);
  return static_cast<int>(text.cx) + ::GetSystemMetrics(SM_CXSMICON) + 3 * button;
}

// Sizes the box to its text: lines wider than half the screen are wrapped at
// word boundaries; the box is wide enough for its caption, the button centred
// below, the box in the middle of the work area.
void Layout(HWND dialog, const std::wstring& text) {
  HWND label = ::GetDlgItem(dialog, kMessageTextId);
  std::vector<HWND> buttons;
  for (int id : {IDOK, IDYES, IDNO}) {
    if (HWND button = ::GetDlgItem(dialog, id)) buttons.push_back(button);
  }
  ::SetWindowTextW(label, text.c_str());

  // Measured as the label draws it: in its own device context and font.
  HFONT font = reinterpret_cast<HFONT>(::SendMessageW(label, WM_GETFONT, 0, 0));
  HDC dc = ::GetDC(label);
  HGDIOBJ old = ::SelectObject(dc, font);
  RECT textRect{0, 0, ::GetSystemMetrics(SM_CXSCREEN) / 2, 0};
  ::DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &textRect,
              DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | DT_EXPANDTABS);
  ::SelectObject(dc, old);
  ::ReleaseDC(label, dc);

  const int margin = Scaled(kMargin), gap = Scaled(kGap);
  const int buttonWidth = Scaled(kButtonWidth), buttonHeight = Scaled(kButtonHeight);
  const int textWidth = static_cast<int>(textRect.right - textRect.left);
  const int textHeight = static_cast<int>(textRect.bottom - textRect.top);
  const int count = static_cast<int>(buttons.size());
  const int rowWidth = count * buttonWidth + (count - 1) * Scaled(kButtonGap);
  const int clientWidth =
      std::max(std::max(textWidth, rowWidth) + 2 * margin, ClientWidthForCaption(dialog));
  const int clientHeight = margin + textHeight + (textHeight > 0 ? gap : 0) + buttonHeight + margin;

  ::MoveWindow(label, margin, margin, textWidth, textHeight, FALSE);
  for (int i = 0; i < count; ++i) {
    ::MoveWindow(buttons[static_cast<std::size_t>(i)],
                 (clientWidth - rowWidth) / 2 + i * (buttonWidth + Scaled(kButtonGap)),
                 clientHeight - margin - buttonHeight, buttonWidth, buttonHeight, FALSE);
  }

  RECT frame{0, 0, clientWidth, clientHeight};
  ::AdjustWindowRectEx(&frame, static_cast<DWORD>(::GetWindowLongPtrW(dialog, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(::GetWindowLongPtrW(dialog, GWL_EXSTYLE)));
  const int width = frame.right - frame.left, height = frame.bottom - frame.top;
  ::SetWindowPos(dialog, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  CentreOnWorkArea(dialog);
}

INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      const auto* content = reinterpret_cast<const DialogContent*>(lParam);
      Layout(dialog, *content->text);
      BringToFrontWhenShown(dialog);
      if (!content->question) return TRUE;  // the focus goes to the OK button
      // A question starts on "Nein": Enter must not say yes by accident.
      ::SendMessageW(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(::GetDlgItem(dialog, IDNO)),
                     TRUE);
      return FALSE;
    }
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDOK:
        case IDYES:
        case IDNO:
          ::EndDialog(dialog, LOWORD(wParam));
          return TRUE;
        case IDCANCEL:
          // Esc, the close box and Alt+F4: "OK", or "Nein" for a question.
          ::EndDialog(dialog, ::GetDlgItem(dialog, IDNO) != nullptr ? IDNO : IDOK);
          return TRUE;
        default:
          break;
      }
      break;
    default:
      break;
  }
  return FALSE;
}

}  // namespace

void ShowMessageDialog(HWND owner, const std::wstring& caption, const std::wstring& text) {
  DialogTemplate dialog(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT, caption,
                        L"MS Shell Dlg", 8, 2);
  dialog.AddItem(WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX, kMessageTextId, kStaticAtom, L"");
  dialog.AddItem(WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON, IDOK,
                 kButtonAtom, L"OK");
  DialogContent content{&text, false};
  ::DialogBoxIndirectParamW(::GetModuleHandleW(nullptr), dialog.Get(), owner, &DialogProc,
                            reinterpret_cast<LPARAM>(&content));
}

bool ShowQuestionDialog(HWND owner, const std::wstring& caption, const std::wstring& text) {
  DialogTemplate dialog(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT, caption,
                        L"MS Shell Dlg", 8, 3);
  dialog.AddItem(WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX, kMessageTextId, kStaticAtom, L"");
  dialog.AddItem(WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_PUSHBUTTON, IDYES, kButtonAtom,
                 L"Ja");
  dialog.AddItem(WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, IDNO, kButtonAtom, L"Nein");
  DialogContent content{&text, true};
  return ::DialogBoxIndirectParamW(::GetModuleHandleW(nullptr), dialog.Get(), owner, &DialogProc,
                                   reinterpret_cast<LPARAM>(&content)) == IDYES;
}

namespace {

// While a box is shown, every other window of the program is disabled; when
// it is gone they are enabled again and the window that was active before is
// activated again.
class OtherWindowsDisabled {
 public:
  OtherWindowsDisabled() : active_(::GetActiveWindow()) {
    ::EnumThreadWindows(::GetCurrentThreadId(), &Disable, reinterpret_cast<LPARAM>(&disabled_));
  }
  ~OtherWindowsDisabled() {
    for (HWND hwnd : disabled_) {
      if (::IsWindow(hwnd)) ::EnableWindow(hwnd, TRUE);
    }
    if (active_ != nullptr && ::IsWindow(active_)) {
      ::SetActiveWindow(active_);
    }
  }
  OtherWindowsDisabled(const OtherWindowsDisabled&) = delete;
  OtherWindowsDisabled& operator=(const OtherWindowsDisabled&) = delete;

 private:
  static BOOL CALLBACK Disable(HWND hwnd, LPARAM list) {
    if (::IsWindowVisible(hwnd) && ::IsWindowEnabled(hwnd)) {
      ::EnableWindow(hwnd, FALSE);
      reinterpret_cast<std::vector<HWND>*>(list)->push_back(hwnd);
    }
    return TRUE;
  }

  HWND active_;
  std::vector<HWND> disabled_;
};

}  // namespace

void Win32Application::ShowMessageBox(const std::string& caption, const std::string& text) {
  OtherWindowsDisabled disabled;
  ShowMessageDialog(BoxOwner(), platform::Widen(caption), platform::Widen(text));
}

namespace {

// The system's message box, placed as our own boxes are and brought to the
// front: it is caught when it is first activated, then let go.
HHOOK errorBoxHook = nullptr;

LRESULT CALLBACK PlaceErrorBox(int code, WPARAM wParam, LPARAM lParam) {
  const HHOOK hook = errorBoxHook;
  wchar_t className[16] = {};
  if (code == HCBT_ACTIVATE && ::GetClassNameW(reinterpret_cast<HWND>(wParam), className, 16) > 0 &&
      std::wcscmp(className, L"#32770") == 0) {
    HWND box = reinterpret_cast<HWND>(wParam);
    ::UnhookWindowsHookEx(errorBoxHook);
    errorBoxHook = nullptr;
    CentreOnWorkArea(box);
    BringToFrontWhenShown(box);
  }
  return ::CallNextHookEx(hook, code, wParam, lParam);
}

}  // namespace

void Win32Application::ShowSystemBox(const std::string& caption, const std::string& text,
                                     unsigned flags) {
  OtherWindowsDisabled disabled;
  errorBoxHook = ::SetWindowsHookExW(WH_CBT, &PlaceErrorBox, nullptr, ::GetCurrentThreadId());
  ::MessageBoxW(BoxOwner(), platform::Widen(text).c_str(), platform::Widen(caption).c_str(), flags);
  if (errorBoxHook != nullptr) ::UnhookWindowsHookEx(errorBoxHook);
  errorBoxHook = nullptr;
}

void Win32Application::ShowErrorBox(const std::string& caption, const std::string& text) {
  ShowSystemBox(caption, text, MB_OK | MB_ICONSTOP);
}

void Win32Application::ShowWarningBox(const std::string& caption, const std::string& text) {
  ShowSystemBox(caption, text, MB_OK | MB_ICONWARNING);
}

bool Win32Application::AskQuestion(const std::string& caption, const std::string& text) {
  OtherWindowsDisabled disabled;
  return ShowQuestionDialog(BoxOwner(), platform::Widen(caption), platform::Widen(text));
}

}  // namespace ui::win32
