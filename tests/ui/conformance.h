// The widget layer's contract (ui/ui.h) tested once, for every back end: a
// driver per back end does to a form what a user does and reads back what
// the user would see; tests/ui/conformance_test.cpp holds the tests.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ui/ui.h"

namespace uiconformance {

enum class Key { Enter, Space, Tab, ShiftTab };

// A box as the user saw it.
struct Box {
  enum Kind { Message, Error, Warning, Question } kind;
  std::string caption;
  std::string text;  // as shown: its lines separated by "\n"
  std::vector<std::string> buttons;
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
  // Typing at the end of an edit field, one character at a time.
  virtual void Type(ui::Form& form, std::string_view edit, std::string_view text) = 0;
  // A key on the control that has the keyboard focus.
  virtual void Press(ui::Form& form, Key key) = 0;
  // The control with the keyboard focus: its name, "<group>_<index>" for an
  // item of a radio group, "" for none.
  virtual std::string Focus(ui::Form& form) = 0;
  // Whether the back end has no event loop of its own (Run returns at once).
  virtual bool RunsNoLoop() const { return false; }
  // The text of an edit field that is selected now ("" for none).
  virtual std::string SelectedText(ui::Form& form, std::string_view edit) = 0;
  // Runs `soon` from the event loop once the current call waits in it.
  virtual void Later(std::function<void()> soon) = 0;
  // How a box is answered: Enter, Esc, or a click on "Ja".
  enum class Reply { Enter, Escape, Yes };
  // Runs `action`, answering every box it shows so; what they showed.
  virtual std::vector<Box> Answering(const std::function<void()>& action,
                                     Reply reply = Reply::Enter) = 0;
};

// Made by the back end's driver file that the test program links.
std::unique_ptr<Driver> MakeDriver();

}  // namespace uiconformance
