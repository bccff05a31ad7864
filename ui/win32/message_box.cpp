// The boxes of the Win32 back end: modal dialogs built from a template in
// memory, with the text shown as it is (no access keys) and one "OK" button
// that answers Enter, Esc, the close box and Alt+F4 alike, or "Ja" and
// "Nein" with "Nein" the default and the answer of Esc; the error and
// warning boxes with the system's stop or warning icon beside the text, as
// the system's message box has it. Unlike that box, each keeps inside the
// work area and never cuts off a word too long for a line.
#include <algorithm>
#include <cstdlib>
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

constexpr int kIconId = 101;

struct DialogContent {
  const std::wstring* text;
  bool question;
  HICON icon;               // beside the text; none for nullptr
  bool windowManagerFrame;  // an X window manager draws the frame (Wine)
};

// The width of `text` in `font`, measured in the window's device context.
int TextWidthIn(HWND window, const LOGFONTW& font, const std::wstring& text) {
  HFONT made = ::CreateFontIndirectW(&font);
  HDC dc = ::GetDC(window);
  HGDIOBJ old = ::SelectObject(dc, made);
  SIZE size{0, 0};
  ::GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
  ::SelectObject(dc, old);
  ::ReleaseDC(window, dc);
  ::DeleteObject(made);
  return static_cast<int>(size.cx);
}

// The client width a window needs for its whole caption: the text in the
// system's caption font, and beside it the icon and the caption buttons, as
// the system's own message boxes allow for them. Where an X window manager
// draws the frame, it draws the caption in a face of its own (more often
// than not bold and of at least 12 points) with its own icon, buttons and
// margins: the width allows for that too, generously.
int ClientWidthForCaption(HWND window, bool windowManagerFrame) {
  const int length = ::GetWindowTextLengthW(window);
  std::wstring caption(static_cast<std::size_t>(length) + 1, L'\0');
  caption.resize(
      static_cast<std::size_t>(std::max(::GetWindowTextW(window, caption.data(), length + 1), 0)));
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  if (!::SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) return 0;
  // The icon and the close box, with a caption button's width of room at the
  // ends and between them.
  const int button = ::GetSystemMetrics(SM_CXSIZE);
  int width = TextWidthIn(window, metrics.lfCaptionFont, caption) +
              ::GetSystemMetrics(SM_CXSMICON) + 3 * button;
  if (windowManagerFrame) {
    LOGFONTW face = metrics.lfCaptionFont;
    face.lfWeight = FW_BOLD;
    face.lfHeight =
        -std::max(static_cast<LONG>(std::abs(face.lfHeight)), static_cast<LONG>(Scaled(16)));
    // The window menu, three title buttons and room at the ends.
    width = std::max(width, TextWidthIn(window, face, caption) + 4 * Scaled(24) + Scaled(24));
  }
  return width;
}

// The primary screen's work area (the screen less the taskbar).
RECT WorkArea() {
  RECT work{};
  if (!::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0)) {
    work = {0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
  }
  return work;
}

// The text with every line break as CR LF, as an edit control shows it.
std::wstring WithCrLf(const std::wstring& text) {
  std::wstring out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == L'\n' && (i == 0 || text[i - 1] != L'\r')) out += L'\r';
    out += text[i];
  }
  return out;
}

// Sizes the box to its text: lines wider than half the screen are wrapped at
// word boundaries, a word too long for a line anywhere in it (as an edit
// control does); the box is wide enough for its caption, the button centred
// below, the box in the middle of the work area and never larger than it.
// A text too high for the work area is shown in a read-only edit control
// that scrolls, its end (where a build's output ends) in view.
void Layout(HWND dialog, const DialogContent& content) {
  const std::wstring& text = *content.text;
  HWND label = ::GetDlgItem(dialog, kMessageTextId);
  HWND icon = ::GetDlgItem(dialog, kIconId);
  std::vector<HWND> buttons;
  for (int id : {IDOK, IDYES, IDNO}) {
    if (HWND button = ::GetDlgItem(dialog, id)) buttons.push_back(button);
  }
  ::SetWindowTextW(label, text.c_str());
  if (icon != nullptr) ::SendMessageW(icon, STM_SETICON, reinterpret_cast<WPARAM>(content.icon), 0);

  // Measured as the label draws it: in its own device context and font.
  HFONT font = reinterpret_cast<HFONT>(::SendMessageW(label, WM_GETFONT, 0, 0));
  HDC dc = ::GetDC(label);
  HGDIOBJ old = ::SelectObject(dc, font);
  const int limit = ::GetSystemMetrics(SM_CXSCREEN) / 2;
  RECT textRect{0, 0, limit, 0};
  ::DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &textRect,
              DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | DT_EXPANDTABS | DT_EDITCONTROL);
  TEXTMETRICW metrics{};
  ::GetTextMetricsW(dc, &metrics);
  ::SelectObject(dc, old);
  ::ReleaseDC(label, dc);

  const RECT area = WorkArea();
  const DWORD style = static_cast<DWORD>(::GetWindowLongPtrW(dialog, GWL_STYLE));
  const DWORD exStyle = static_cast<DWORD>(::GetWindowLongPtrW(dialog, GWL_EXSTYLE));
  RECT frame{0, 0, 0, 0};
  ::AdjustWindowRectEx(&frame, style, FALSE, exStyle);
  const int frameWidth = frame.right - frame.left, frameHeight = frame.bottom - frame.top;

  const int margin = Scaled(kMargin), gap = Scaled(kGap);
  const int buttonWidth = Scaled(kButtonWidth), buttonHeight = Scaled(kButtonHeight);
  const int iconSize = icon != nullptr ? ::GetSystemMetrics(SM_CXICON) : 0;
  const int textLeft = margin + (icon != nullptr ? iconSize + gap : 0);
  int textWidth = std::min(static_cast<int>(textRect.right - textRect.left), limit);
  int textHeight = static_cast<int>(textRect.bottom - textRect.top);
  const int count = static_cast<int>(buttons.size());
  const int rowWidth = count * buttonWidth + (count - 1) * Scaled(kButtonGap);
  const int belowText = gap + buttonHeight + margin;
  const int roomHeight = (area.bottom - area.top) - frameHeight - margin - belowText;
  if (textHeight > roomHeight) {
    // Too high for the screen: the same text, read-only, in a control that
    // scrolls, where the label was.
    textHeight = std::max(roomHeight, 3 * static_cast<int>(metrics.tmHeight));
    textWidth += ::GetSystemMetrics(SM_CXVSCROLL) + 2 * metrics.tmAveCharWidth;
    ::DestroyWindow(label);
    label =
        ::CreateWindowExW(0, L"EDIT", WithCrLf(text).c_str(),
                          WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE | ES_READONLY, 0, 0, 0,
                          0, dialog, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kMessageTextId)),
                          ::GetModuleHandleW(nullptr), nullptr);
    ::SendMessageW(label, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  }
  const int contentHeight = std::max(textHeight, iconSize);
  const int clientWidth =
      std::min(std::max(std::max(textLeft + textWidth + margin, rowWidth + 2 * margin),
                        ClientWidthForCaption(dialog, content.windowManagerFrame)),
               static_cast<int>(area.right - area.left) - frameWidth);
  const int clientHeight = margin + contentHeight + belowText;

  if (icon != nullptr) ::MoveWindow(icon, margin, margin, iconSize, iconSize, FALSE);
  ::MoveWindow(label, textLeft, margin, textWidth, textHeight, FALSE);
  if (::SendMessageW(label, EM_GETLINECOUNT, 0, 0) > 0) {
    ::SendMessageW(label, EM_LINESCROLL, 0, ::SendMessageW(label, EM_GETLINECOUNT, 0, 0));
  }
  for (int i = 0; i < count; ++i) {
    ::MoveWindow(buttons[static_cast<std::size_t>(i)],
                 (clientWidth - rowWidth) / 2 + i * (buttonWidth + Scaled(kButtonGap)),
                 clientHeight - margin - buttonHeight, buttonWidth, buttonHeight, FALSE);
  }

  ::SetWindowPos(dialog, nullptr, 0, 0, clientWidth + frameWidth, clientHeight + frameHeight,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  CentreOnWorkArea(dialog);
}

INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      const auto* content = reinterpret_cast<const DialogContent*>(lParam);
      Layout(dialog, *content);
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

namespace {

// A box of our own: the icon (if any), the text, "OK" or "Ja" and "Nein".
INT_PTR RunDialog(HWND owner, const std::wstring& caption, const DialogContent& content) {
  const WORD items =
      static_cast<WORD>((content.icon != nullptr ? 1 : 0) + 1 + (content.question ? 2 : 1));
  DialogTemplate dialog(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT, caption,
                        L"MS Shell Dlg", 8, items);
  if (content.icon != nullptr)
    dialog.AddItem(WS_CHILD | WS_VISIBLE | SS_ICON, kIconId, kStaticAtom, L"");
  dialog.AddItem(WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX | SS_EDITCONTROL, kMessageTextId,
                 kStaticAtom, L"");
  if (content.question) {
    dialog.AddItem(WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_PUSHBUTTON, IDYES,
                   kButtonAtom, L"Ja");
    dialog.AddItem(WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, IDNO, kButtonAtom,
                   L"Nein");
  } else {
    dialog.AddItem(WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON, IDOK,
                   kButtonAtom, L"OK");
  }
  return ::DialogBoxIndirectParamW(::GetModuleHandleW(nullptr), dialog.Get(), owner, &DialogProc,
                                   reinterpret_cast<LPARAM>(&content));
}

}  // namespace

void ShowMessageDialog(HWND owner, const std::wstring& caption, const std::wstring& text,
                       HICON icon, bool windowManagerFrame) {
  RunDialog(owner, caption, DialogContent{&text, false, icon, windowManagerFrame});
}

bool ShowQuestionDialog(HWND owner, const std::wstring& caption, const std::wstring& text,
                        bool windowManagerFrame) {
  return RunDialog(owner, caption, DialogContent{&text, true, nullptr, windowManagerFrame}) ==
         IDYES;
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
  ShowMessageDialog(BoxOwner(), platform::Widen(caption), platform::Widen(text), nullptr,
                    system_ == WindowSystem::kWine);
}

void Win32Application::ShowErrorBox(const std::string& caption, const std::string& text) {
  OtherWindowsDisabled disabled;
  ::MessageBeep(MB_ICONHAND);
  ShowMessageDialog(BoxOwner(), platform::Widen(caption), platform::Widen(text),
                    ::LoadIconW(nullptr, IDI_HAND), system_ == WindowSystem::kWine);
}

void Win32Application::ShowWarningBox(const std::string& caption, const std::string& text) {
  OtherWindowsDisabled disabled;
  ::MessageBeep(MB_ICONEXCLAMATION);
  ShowMessageDialog(BoxOwner(), platform::Widen(caption), platform::Widen(text),
                    ::LoadIconW(nullptr, IDI_WARNING), system_ == WindowSystem::kWine);
}

bool Win32Application::AskQuestion(const std::string& caption, const std::string& text) {
  OtherWindowsDisabled disabled;
  return ShowQuestionDialog(BoxOwner(), platform::Widen(caption), platform::Widen(text),
                            system_ == WindowSystem::kWine);
}

}  // namespace ui::win32
