// Our small widget layer: the controls the main window needs, the form that a
// back end builds from a stored declaration, and the application with its
// message loop and its boxes (message, error, warning, question). Back ends:
// ui/win32, ui/qt, and an in-memory one for tests; the build links exactly one.
//
// The contract every back end keeps alike (tests/ui/conformance_test.cpp
// holds each back end to it through a driver of its own):
// Events
// - Events reach their handlers only through RunGuarded (command_guard.h):
//   an error ends only its handler, is shown, and the next event arrives.
// - Nothing is raised while a form is built from its declaration.
// - Edit::SetText raises OnChange only when the text really changes; the
//   user's typing, deleting or pasting raises it for every change.
// - RadioGroup::SetItemIndex raises nothing; OnClick comes only when the
//   user picks an item other than the selected one, with the mouse anywhere
//   on the item or with the keyboard, and the new index is in place then.
// - A disabled control takes no input and raises nothing; when it held the
//   keyboard focus, the focus moves on to the next tab stop. Its new state
//   is drawn before SetEnabled returns.
// - A read-only edit field keeps and shows its text and can take the focus,
//   but the user's typing, deleting and pasting change nothing and raise
//   nothing; Edit::SetText still changes it.
// Keyboard
// - Run shows the main window centred on the primary screen (its frame
//   included) with the focus on its first tab stop.
// - Tab and Shift+Tab follow ControlProperties::tabOrder; a radio group is
//   one stop, at its selected item (the first one while none is).
// - A focused push button answers Enter and Space. No button is the
//   default: Enter anywhere else clicks nothing.
// - An edit field entered with the keyboard has its whole text selected; a
//   mouse click places the caret.
// - Form::FocusedControl tells the control with the keyboard focus (a radio
//   group for one of its items); Form::Focus gives it back to a control (a
//   radio group at its selected item).
// Layout
// - Bounds are pixels of a 96-dpi screen, scaled to the screen's
//   resolution; a label with autoSize takes the width of its caption,
//   keeping its left edge.
// - A label with labelFor names that field for screen readers; one with
//   describes gives it its description.
// Boxes
// - ShowMessageBox, ShowErrorBox, ShowWarningBox and AskQuestion are modal
//   for the whole application, owned by it (no taskbar entry of their own),
//   captioned as asked, with the text shown unchanged (no access keys);
//   lines wider than half the screen wrap at word boundaries, a word too
//   long for a line anywhere in it, and no character is cut off. A box
//   grows in height to its text and stays inside the work area; only a
//   text too high for it scrolls, its end in view. The first
//   three have one OK button; the question has "Ja" and "Nein" and opens
//   with the focus on "Nein": Enter presses the button with the focus (Tab
//   and Shift+Tab move it), Esc and the close box answer "Nein". Only the
//   button with the focus looks like the one Enter presses.
// Loop
// - Closing the main window by any means ends Run with exit code 0.
// - While AwaitBackground waits, the event loop goes on: the windows repaint,
//   move and can be closed; closing the main window ends the wait.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ui {

struct Color {
  unsigned char r, g, b;
  friend bool operator==(const Color&, const Color&) = default;
};
inline constexpr Color clRed{255, 0, 0};
inline constexpr Color clBlack{0, 0, 0};

enum class ControlKind { Label, Edit, Button, RadioGroup };

// Pixels of a 96-dpi screen, from the top left corner of the client area.
struct Bounds {
  int left, top, width, height;
};

// One control as a form designer stores it.
struct ControlProperties {
  std::string name;
  ControlKind kind;
  Bounds bounds;
  std::string text;                     // caption, text, or the group's caption
  int tabOrder;                         // -1: no tab stop
  std::vector<std::string> items = {};  // radio group only
  int itemIndex = -1;                   // radio group only
  bool autoSize = false;                // labels: the width follows the caption
  // Labels: the control this label names for a screen reader ("Edit1"), or
  // the control whose state it tells (its description); empty for neither.
  std::string labelFor = {};
  std::string describes = {};
};

struct FontProperties {
  std::string name;  // e.g. "MS Sans Serif"; a back end takes the nearest it has
  int pointSize;     // at 96 dpi
  int heightPixels;  // character height at 96 dpi
};

// A fixed-size main window and its controls.
struct FormProperties {
  std::string name;
  std::string caption;
  int clientWidth, clientHeight;  // at 96 dpi
  FontProperties font;
  std::vector<ControlProperties> controls;  // in the designer's order
};

class Control {
 public:
  virtual ~Control() = default;
  virtual const std::string& Name() const = 0;
  virtual bool Enabled() const = 0;
  virtual void SetEnabled(bool enabled) = 0;
};

class Label : public Control {
 public:
  virtual std::string Caption() const = 0;
  virtual void SetCaption(const std::string& caption) = 0;
  virtual Color FontColor() const = 0;
  virtual void SetFontColor(Color color) = 0;
};

class Edit : public Control {
 public:
  virtual std::string Text() const = 0;
  // Raises OnChange when the text differs from the one held.
  virtual void SetText(const std::string& text) = 0;
  // While read-only, the user cannot change the text (see the contract).
  virtual bool ReadOnly() const = 0;
  virtual void SetReadOnly(bool readOnly) = 0;
  std::function<void()> OnChange;
};

class Button : public Control {
 public:
  std::function<void()> OnClick;
};

class RadioGroup : public Control {
 public:
  virtual int ItemIndex() const = 0;
  // Selects an item (-1: none) without raising OnClick.
  virtual void SetItemIndex(int index) = 0;
  std::function<void()> OnClick;
};

// The toolkit's own handle of a window, as an opaque number.
enum class NativeWindow : std::uintptr_t { None = 0 };

// A main window built from FormProperties. It owns its controls.
class Form {
 public:
  virtual ~Form() = default;
  // The control of that name; throws std::logic_error for an unknown name or kind.
  virtual Control& Find(std::string_view name) = 0;
  // Closes the window; the application's message loop then ends.
  virtual void Close() = 0;
  // The native window (a HWND on Windows), or NativeWindow::None.
  virtual NativeWindow NativeHandle() const = 0;
  // The control with the keyboard focus, nullptr for none.
  virtual Control* FocusedControl() = 0;
  // Gives the control the keyboard focus; nothing for one that cannot take it.
  virtual void Focus(Control& control) = 0;

  template <typename T>
  T& Get(std::string_view name);
};

using ErrorDisplay = std::function<void(const std::string& text)>;

// The one application object of the program (or of a test).
class Application {
 public:
  Application() = default;
  virtual ~Application() = default;
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  // The text of the taskbar button and the caption of both boxes.
  virtual void SetTitle(const std::string& title) = 0;
  virtual std::string Title() const = 0;

  virtual std::unique_ptr<Form> CreateForm(const FormProperties& properties) = 0;

  // Shows the form centred on the primary screen with the focus on its first
  // tab stop, runs the message loop until the form is closed, returns the
  // exit code.
  virtual int Run(Form& mainForm) = 0;

  // The modal message box: caption, text shown unchanged, one "OK" button,
  // no icon, no sound. Returns when the user has closed it.
  virtual void ShowMessageBox(const std::string& caption, const std::string& text) = 0;
  // The modal error box with the system's stop icon and one OK button.
  virtual void ShowErrorBox(const std::string& caption, const std::string& text) = 0;
  // The modal warning box with the system's warning icon and one OK button.
  virtual void ShowWarningBox(const std::string& caption, const std::string& text) = 0;
  // The modal question box: caption, text shown unchanged, the answers "Ja"
  // and "Nein", "Nein" the default. True only for "Ja"; Esc, the close box
  // and Alt+F4 answer "Nein".
  virtual bool AskQuestion(const std::string& caption, const std::string& text) = 0;

  // Runs `work` on a thread of its own and keeps this thread's event loop
  // going until it has finished, with the mouse pointer over the program's
  // windows showing that it is busy. Returns true once the work has
  // finished; false as soon as the main window has been closed meanwhile:
  // the work then goes on by itself, so it must own everything it uses.
  virtual bool AwaitBackground(std::function<void()> work) = 0;

  // Closes the main window as the user would, once its event loop gets to
  // it; may be called from any thread (a request to end the program).
  virtual void CloseMainWindowFromAnyThread() = 0;

  // What the command guard calls with an error's text.
  void SetErrorDisplay(ErrorDisplay display) { errorDisplay_ = std::move(display); }
  void DisplayErrorText(const std::string& text);

 private:
  ErrorDisplay errorDisplay_;
};

// The form's tab stops in their tab order (ControlProperties::tabOrder;
// stops of one order in the order declared): the one order every back end
// builds its keyboard navigation from.
std::vector<const ControlProperties*> TabStops(const FormProperties& form);

// Made by the back end that the build links. Throws std::exception with a
// German text when the program cannot show windows at all.
std::unique_ptr<Application> CreateApplication();

// Tells the user why the program cannot start, where no window of its own
// can show it: on standard error, or in the system's error box.
void ReportStartFailure(const std::string& caption, const std::string& text);

template <typename T>
T& Form::Get(std::string_view name) {
  if (auto* control = dynamic_cast<T*>(&Find(name))) return *control;
  throw std::logic_error("control of another kind: " + std::string(name));
}

}  // namespace ui
