// The widget layer's contract (ui/ui.h) tested once, for every back end: a
// driver per back end does to a form what a user does and reads back what
// the user would see; tests/ui/conformance_test.cpp holds the tests. The
// same driver runs the main form's behaviour (tests/ui/form1_test.cpp).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ui/ui.h"

namespace uiconformance {

// Up and Down move the choice inside a radio group.
enum class Key { Enter, Space, Tab, ShiftTab, Up, Down };

// A place on the screen, in its pixels.
struct Rect {
  int left = 0, top = 0, width = 0, height = 0;
};

// A box as the user saw it.
struct Box {
  enum Kind { Message, Error, Warning, Question } kind;
  std::string caption;
  std::string text;  // as shown: its lines separated by "\n"
  std::vector<std::string> buttons;
  // On a back end with windows (see Driver::HasWindows): whether the box
  // belongs to the application (no taskbar entry of its own) and the main
  // window took no input while it was shown; how wide its text is and on how
  // many lines it shows.
  bool ofTheApplication = false;
  bool othersDisabled = false;
  int textWidth = 0;
  int textLines = 0;
};

class Driver {
 public:
  virtual ~Driver() = default;
  // The back end's application object, the one of the test program.
  virtual ui::Application& Application() = 0;
  // Shows the form as Run does (centred, the focus on its first tab stop),
  // without running the event loop.
  virtual void Show(ui::Form& form) = 0;
  // A mouse click on a button.
  virtual void Click(ui::Form& form, std::string_view button) = 0;
  // A mouse click on an item of a radio group.
  virtual void Pick(ui::Form& form, std::string_view group, int item) = 0;
  // A mouse click into an edit field, near its left end.
  virtual void ClickInto(ui::Form& form, std::string_view edit) = 0;
  // Typing at the end of an edit field, one character at a time.
  virtual void Type(ui::Form& form, std::string_view edit, std::string_view text) = 0;
  // Backspace at the end of an edit field.
  virtual void Backspace(ui::Form& form, std::string_view edit) = 0;
  // Selecting an edit field's whole text, deleting it and typing `text`.
  virtual void Retype(ui::Form& form, std::string_view edit, std::string_view text) = 0;
  // The user closes the window with its close box.
  virtual void CloseBox(ui::Form& form) = 0;
  // A key on the control that has the keyboard focus.
  virtual void Press(ui::Form& form, Key key) = 0;
  // The control with the keyboard focus: its name, "<group>_<index>" for an
  // item of a radio group, "" for none.
  virtual std::string Focus(ui::Form& form) = 0;
  // Whether the back end has real windows on a screen: places, sizes, text
  // widths, owners. The in-memory one has none, and the rules about them
  // are not asked of it.
  virtual bool HasWindows() const { return true; }
  // The main window's frame on the screen, and the primary screen's work
  // area (the screen less the taskbar) and whole size.
  virtual Rect Frame(ui::Form& form) = 0;
  virtual Rect WorkArea() = 0;
  virtual Rect Screen() = 0;
  // A control's place in the client area, and the screen's resolution.
  virtual Rect Place(ui::Form& form, std::string_view control) = 0;
  virtual int Dpi() = 0;
  // The width `text` takes on one line in the control's own font.
  virtual int TextWidth(ui::Form& form, std::string_view control, std::string_view text) = 0;
  // What a screen reader is told a control is called, and its description.
  virtual std::string AccessibleName(ui::Form& form, std::string_view control) = 0;
  virtual std::string AccessibleDescription(ui::Form& form, std::string_view control) = 0;
  // The text of an edit field that is selected now ("" for none).
  virtual std::string SelectedText(ui::Form& form, std::string_view edit) = 0;
  // What the user reads: an edit field's text, a label's caption, the
  // window's caption for "".
  virtual std::string Shown(ui::Form& form, std::string_view control) = 0;
  // The colour a label's text is drawn in.
  virtual ui::Color TextColour(ui::Form& form, std::string_view label) = 0;
  // The item of a radio group that is shown checked, -1 for none (-2 when
  // more than one is).
  virtual int Checked(ui::Form& form, std::string_view group) = 0;
  // Whether a control takes the user's input ("<group>_<index>" for an item
  // of a radio group, "" for the window), and whether an edit field is
  // read-only.
  virtual bool Enabled(ui::Form& form, std::string_view control) = 0;
  virtual bool ReadOnly(ui::Form& form, std::string_view edit) = 0;
  // Whether the window is on the screen (shown and not closed), and whether
  // it is the active window, the one the keyboard goes to.
  virtual bool Open(ui::Form& form) = 0;
  virtual bool Active(ui::Form& form) = 0;
  // Whether a box of the application is open now.
  virtual bool BoxOpen() = 0;
  // Runs `soon` from the event loop once the current call waits in it.
  virtual void Later(std::function<void()> soon) = 0;
  // How a box is answered: Enter, Esc, a click on "Ja" (OK on a box without
  // it), or keys on the keyboard that move the focus first and then answer
  // (see KeysOf).
  enum class Reply { Enter, Escape, Yes, TabEnter, TabEscape, TabTabEnter, ShiftTabEnter };
  // Runs `action`, answering every box it shows so; what they showed.
  // `whileOpen` sees each box while it is open, before it is answered.
  virtual std::vector<Box> Answering(const std::function<void()>& action,
                                     Reply reply = Reply::Enter,
                                     const std::function<void(const Box&)>& whileOpen = {}) = 0;
};

// The keys of a reply, pressed in this order on whatever has the focus in
// the box; empty for a click on "Ja".
enum class BoxKey { Tab, ShiftTab, Enter, Escape };
inline std::vector<BoxKey> KeysOf(Driver::Reply reply) {
  switch (reply) {
    case Driver::Reply::Enter:
      return {BoxKey::Enter};
    case Driver::Reply::Escape:
      return {BoxKey::Escape};
    case Driver::Reply::Yes:
      return {};
    case Driver::Reply::TabEnter:
      return {BoxKey::Tab, BoxKey::Enter};
    case Driver::Reply::TabEscape:
      return {BoxKey::Tab, BoxKey::Escape};
    case Driver::Reply::TabTabEnter:
      return {BoxKey::Tab, BoxKey::Tab, BoxKey::Enter};
    case Driver::Reply::ShiftTabEnter:
      return {BoxKey::ShiftTab, BoxKey::Enter};
  }
  return {};
}

// Made by the back end's driver file that the test program links.
std::unique_ptr<Driver> MakeDriver();

}  // namespace uiconformance
