// Finding, reading and answering the program's modal boxes from a test: the
// message display and the system's message box look alike from outside
// (dialog class "#32770"), so both are read the same way.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace uiwin32test {

struct BoxInfo {
  HWND hwnd = nullptr;
  std::wstring caption;
  std::wstring text;  // the text of its (non-icon) static controls, or of its read-only edit
  std::vector<std::wstring> buttons;  // the captions of its visible buttons
  HICON icon = nullptr;               // the icon it shows, if any
  LONG_PTR textStyle = 0;             // the style of the static holding the text
  HWND owner = nullptr;
  RECT frame{};
};

BoxInfo ReadBox(HWND box);

// The text of a window, as WM_GETTEXT gives it (any process).
std::wstring TextOf(HWND hwnd);

// The visible dialog windows of a process (0: of any process).
std::vector<HWND> DialogWindows(DWORD processId);

// How a test closes a box, as a user would (ClickYes: the OK button of a
// box without "Ja").
// The last four move the focus with Tab or Shift+Tab first, then answer
// with Enter or Esc wherever the focus is then (a box of this thread only).
enum class Answer {
  ClickOk,
  Enter,
  Escape,
  CloseBox,
  AltF4,
  ClickYes,
  TabEnter,
  TabEscape,
  TabTabEnter,
  ShiftTabEnter
};
const char* AnswerName(Answer answer);

// Posts the messages a user's answer produces to the box (any process).
void AnswerBox(HWND box, Answer answer);

// Answers the boxes this thread shows while the object lives: a thread timer
// finds each new one inside its modal loop, reads it, lets `whileShown` look
// around, and posts the answer (the next of `answers`, the last one for ever
// after).
class BoxAnswerer {
 public:
  explicit BoxAnswerer(std::vector<Answer> answers = {Answer::ClickOk},
                       std::function<void(const BoxInfo&)> whileShown = {});
  ~BoxAnswerer();
  BoxAnswerer(const BoxAnswerer&) = delete;
  BoxAnswerer& operator=(const BoxAnswerer&) = delete;

  std::vector<BoxInfo> boxes;

 private:
  static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD);
  void Look();

  std::vector<Answer> answers_;
  std::function<void(const BoxInfo&)> whileShown_;
  std::vector<HWND> answered_;
  UINT_PTR timer_ = 0;
};

// Waits up to ten seconds for the process's top-level window of that caption.
HWND WaitForWindow(DWORD processId, const std::wstring& caption, bool visible);
// Waits up to ten seconds for a visible box of the process.
HWND WaitForBox(DWORD processId);

// Copies `program` into the package folder and starts it there, with
// `current` as its current folder.
bool StartProgram(const wchar_t* program, const std::string& folder, const std::string& current,
                  PROCESS_INFORMATION& process);

// Sends a key to the focused window through the form's dialog manager, as
// the message loop does, with Shift held where asked, then runs the messages.
void PressKey(HWND form, WPARAM key, bool shift = false);

// Runs the messages waiting for this thread, through the dialog manager of
// `dialog` when given; a quit message stays for the loop around the call.
void PumpMessages(HWND dialog = nullptr);

}  // namespace uiwin32test
