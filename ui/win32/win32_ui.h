// The Win32 back end of the widget layer: native controls built from a
// FormProperties declaration, a hidden application window that carries the
// taskbar button, the message loop and the boxes.
#pragma once

#include <windows.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ui/ui.h"

namespace ui::win32 {

// Pixels at the primary screen's resolution for a length given at 96 dpi.
int Scaled(int pixelsAt96);
// Pixels at `dpi` for a length given at 96 dpi.
int ScaledTo(int pixelsAt96, int dpi);
// The resolution of the primary screen in dots per inch.
int ScreenDpi();
// The program's main icon at that size, or nullptr when the program file has none.
HICON LoadMainIcon(int size);

inline constexpr char kWindowFailure[] = "Das Fenster des Programms kann nicht erstellt werden.";
// kWindowFailure followed by the system's description of the last error.
std::string WindowFailureText();

// Places a top-level window, frame included, in the middle of the primary
// screen's work area (the screen less the taskbar): the form and both boxes.
void CentreOnWorkArea(HWND window);

// Where the program's windows are shown: on Windows itself, or under Wine,
// where an X window manager frames, places and focuses them.
enum class WindowSystem { kWindows, kWine };
WindowSystem ThisWindowSystem();

// Under Wine, before the program's first window: lets the X window manager
// give this program's windows the focus itself (Wine's X11 driver setting
// UseTakeFocus=N, for this program, unless the user has set it).
void LetWindowManagerGiveFocus();

// Under Wine: answers the window manager's first report of a window's place
// that differs from where CentreOnWorkArea put it by placing it there again
// (some window managers report an owned window one title bar lower than it
// is, and Wine would take every click as that much higher). For the calling
// thread's windows, from `true` to `false`.
void KeepPlacesAgainstWindowManager(bool keep);
// Watches a window just placed, for a moment, while places are kept.
void WatchPlacement(HWND window);

// Gives `control` the caption of `label` as its description for screen
// readers, as it is whenever one asks.
void DescribeWith(HWND control, HWND label);

// Brings a box that reports something to the front with the keyboard focus
// where it is, once its modal loop runs; where the system refuses the
// foreground to this program, the box flashes in the taskbar instead.
void BringToFrontWhenShown(HWND box);

// Registers a window class of the program: the main icon, the arrow cursor and
// the given background; the window procedure is set per window after creation.
bool RegisterProgramWindowClass(const wchar_t* name, HBRUSH background);

class Win32Control;

// A fixed-size main window with its controls, in the tab order.
class Win32Form final : public ui::Form {
 public:
  // The controls' handlers raise their errors to `application`.
  Win32Form(const ui::FormProperties& properties, HWND owner, ui::Application& application);
  ~Win32Form() override;

  ui::Control& Find(std::string_view name) override;
  void Close() override;
  ui::NativeWindow NativeHandle() const override {
    return static_cast<ui::NativeWindow>(reinterpret_cast<std::uintptr_t>(hwnd_));
  }
  ui::Control* FocusedControl() override;
  void Focus(ui::Control& control) override;

  HWND Handle() const { return hwnd_; }
  // The window handle of a control (the group box for a radio group).
  HWND ControlHandle(std::string_view name) const;
  // The name of a control's window: the control's, "<group>_<index>" for
  // an item of a radio group; "" for a window of no control.
  std::string WindowName(HWND hwnd) const;
  // Shows the window centred on the primary screen's work area, activates it
  // and puts the focus on its first tab stop.
  void ShowCentred();
  // Set while Application::Run runs this form: its end ends the loop.
  void SetEndsMessageLoop(bool ends) { endsLoop_ = ends; }
  // While busy, the mouse pointer over the window shows that work runs.
  void SetBusy(bool busy);

 private:
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT Dispatch(UINT message, WPARAM wParam, LPARAM lParam);
  void CreateControls(const ui::FormProperties& properties);
  HFONT MakeFont() const;
  void ChangeResolution(int dpi, const RECT& frame);

  ui::Application& application_;
  HWND hwnd_ = nullptr;
  int dpi_;
  ui::FontProperties fontProperties_;
  // Each control window with its place at 96 dpi.
  std::vector<std::pair<HWND, ui::Bounds>> places_;
  HFONT font_ = nullptr;
  HICON bigIcon_ = nullptr;
  HICON smallIcon_ = nullptr;
  HWND lastFocus_ = nullptr;
  bool endsLoop_ = false;
  bool busy_ = false;
  std::vector<std::unique_ptr<Win32Control>> controls_;
};

// The application: a hidden owner window titled with the application title,
// which gives the program its one taskbar button.
class Win32Application final : public ui::Application {
 public:
  explicit Win32Application(WindowSystem system = ThisWindowSystem());
  ~Win32Application() override;

  void SetTitle(const std::string& title) override;
  std::string Title() const override { return title_; }
  std::unique_ptr<ui::Form> CreateForm(const ui::FormProperties& properties) override;
  int Run(ui::Form& mainForm) override;
  void ShowMessageBox(const std::string& caption, const std::string& text) override;
  void ShowErrorBox(const std::string& caption, const std::string& text) override;
  void ShowWarningBox(const std::string& caption, const std::string& text) override;
  bool AskQuestion(const std::string& caption, const std::string& text) override;
  bool AwaitBackground(std::function<void()> work) override;
  void CloseMainWindowFromAnyThread() override;

  HWND ApplicationWindow() const { return appWindow_; }
  // The owner of the boxes: the window with the title on Windows; under Wine
  // the main window while it is shown, because an X window manager gives the
  // focus to a new box only when the window it belongs to has it.
  HWND BoxOwner() const;

 private:
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

  WindowSystem system_;
  std::string title_;
  HWND appWindow_ = nullptr;
  // The main window; its Win32Form while the window exists.
  HWND mainWindow_ = nullptr;
  Win32Form* MainForm() const;
};

// The control id of the message display's text.
inline constexpr int kMessageTextId = 100;

// Shows the message display: our own modal dialog with the caption, the text
// shown unchanged and one "OK" button, owned by `owner`; the error and
// warning boxes are the same with the system's icon beside the text.
// `windowManagerFrame`: an X window manager draws the box's frame (Wine),
// which needs more room for the caption.
void ShowMessageDialog(HWND owner, const std::wstring& caption, const std::wstring& text,
                       HICON icon = nullptr, bool windowManagerFrame = false);
// The question: the same dialog with "Ja" and "Nein", "Nein" the default;
// true for "Ja".
bool ShowQuestionDialog(HWND owner, const std::wstring& caption, const std::wstring& text,
                        bool windowManagerFrame = false);

}  // namespace ui::win32
