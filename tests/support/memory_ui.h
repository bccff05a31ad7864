// The widget layer in memory: Form1 runs in a unit test without a toolkit.
// A test types, clicks and picks as a user would; boxes are recorded and
// answered at once (onBox sees each one while it is "open", and the window
// takes no input meanwhile). The event loop is a queue of posted actions.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ui/ui.h"

namespace memoryui {

class MemoryForm;

// The keys a test presses on the control with the focus.
enum class Key { Enter, Space, Tab, ShiftTab };

class MemoryLabel final : public ui::Label {
 public:
  MemoryLabel(const ui::ControlProperties& p, MemoryForm& owner)
      : form(owner), name_(p.name), caption_(p.text) {}
  const std::string& Name() const override { return name_; }
  bool Enabled() const override { return enabled_; }
  void SetEnabled(bool enabled) override;
  MemoryForm& form;
  std::string Caption() const override { return caption_; }
  void SetCaption(const std::string& caption) override { caption_ = caption; }
  ui::Color FontColor() const override { return color_; }
  void SetFontColor(ui::Color color) override { color_ = color; }

 private:
  std::string name_, caption_;
  ui::Color color_{0, 0, 0};
  bool enabled_ = true;
};

class MemoryEdit final : public ui::Edit {
 public:
  MemoryEdit(const ui::ControlProperties& p, MemoryForm& owner)
      : form(owner), name_(p.name), text_(p.text) {}
  const std::string& Name() const override { return name_; }
  bool Enabled() const override { return enabled_; }
  void SetEnabled(bool enabled) override;
  MemoryForm& form;
  std::string Text() const override { return text_; }
  void SetText(const std::string& text) override;
  bool ReadOnly() const override { return readOnly_; }
  void SetReadOnly(bool readOnly) override { readOnly_ = readOnly; }

  // The user types each character of the UTF-8 text at the end, one change each.
  void Type(std::string_view text);
  // The user deletes the last character.
  void Backspace();
  // The user selects all and pastes or types over it: one change.
  void ReplaceAll(const std::string& text);

  int changeEvents = 0;
  // Set when the keyboard's focus enters the field (its whole text is then
  // selected), cleared by typing.
  bool allSelected = false;

 private:
  void UserChange(std::string text);
  std::string name_, text_;
  bool enabled_ = true;
  bool readOnly_ = false;
};

class MemoryButton final : public ui::Button {
 public:
  MemoryButton(const ui::ControlProperties& p, MemoryForm& owner)
      : form(owner), name_(p.name), caption_(p.text) {}
  const std::string& Name() const override { return name_; }
  bool Enabled() const override { return enabled_; }
  void SetEnabled(bool enabled) override;
  MemoryForm& form;
  const std::string& Caption() const { return caption_; }
  // The user clicks the button; a disabled one raises nothing.
  void Click();

 private:
  std::string name_, caption_;
  bool enabled_ = true;
};

class MemoryRadioGroup final : public ui::RadioGroup {
 public:
  MemoryRadioGroup(const ui::ControlProperties& p, MemoryForm& owner)
      : form(owner), name_(p.name), items_(p.items), index_(p.itemIndex) {}
  const std::string& Name() const override { return name_; }
  bool Enabled() const override { return enabled_; }
  void SetEnabled(bool enabled) override;
  MemoryForm& form;
  int ItemIndex() const override { return index_; }
  void SetItemIndex(int index) override { index_ = index; }
  const std::vector<std::string>& Items() const { return items_; }
  // The user picks an item; OnClick only if it is another one and the
  // group is enabled.
  void Pick(int index);

 private:
  std::string name_;
  std::vector<std::string> items_;
  int index_;
  bool enabled_ = true;
};

class MemoryForm final : public ui::Form {
 public:
  // The application shows the errors its controls' handlers raise.
  MemoryForm(const ui::FormProperties& properties, ui::Application& application);
  ui::Control& Find(std::string_view name) override;
  void Close() override { closed = true; }
  ui::NativeWindow NativeHandle() const override { return ui::NativeWindow::None; }
  ui::Control* FocusedControl() override;
  void Focus(ui::Control& control) override;

  // As Run shows it: the focus on the first tab stop.
  void Show();
  // A key on the control with the focus: Tab and Shift+Tab move along the
  // tab stops (a radio group at its selected item), Enter and Space click
  // a focused button.
  void Press(Key key);
  // The control with the focus, "<group>_<index>" for a radio item.
  std::string focus;
  // Called by a control that is being disabled.
  void Disabling(const ui::Control& control);
  // What a screen reader would be told of a control: the caption of the
  // label that names it (labelFor) and of the one that describes it.
  std::string AccessibleName(std::string_view control);
  std::string AccessibleDescription(std::string_view control);

  // Whether the user's input reaches the controls: not while a box of the
  // application is open.
  bool TakesInput() const { return openBoxes_ == nullptr || *openBoxes_ == 0; }
  void ModalFor(const int& openBoxes) { openBoxes_ = &openBoxes; }

  bool closed = false;
  ui::FormProperties properties;
  ui::Application& application;

 private:
  // The tab stops in order, as focus names, skipping disabled controls.
  std::vector<std::string> Stops() const;
  void MoveFocus(int step);
  std::map<std::string, std::unique_ptr<ui::Control>, std::less<>> controls_;
  const int* openBoxes_ = nullptr;
};

struct ShownBox {
  enum Kind { Message, Error, Warning, Question } kind;
  std::string caption, text;
  bool answeredYes = false;  // questions: the answer given
  // As the box shows them: its lines separated by "\n", its buttons.
  std::string shown;
  std::vector<std::string> buttons;
};

// The record of a box of that kind, caption and text.
ShownBox MakeBox(ShownBox::Kind kind, const std::string& caption, const std::string& text,
                 bool answer);

class MemoryApplication final : public ui::Application {
 public:
  void SetTitle(const std::string& title) override { title_ = title; }
  std::string Title() const override { return title_; }
  std::unique_ptr<ui::Form> CreateForm(const ui::FormProperties& properties) override;
  int Run(ui::Form& mainForm) override;
  void ShowMessageBox(const std::string& caption, const std::string& text) override;
  void ShowErrorBox(const std::string& caption, const std::string& text) override;
  void ShowWarningBox(const std::string& caption, const std::string& text) override;
  bool AskQuestion(const std::string& caption, const std::string& text) override;
  // The loop goes on first: what was posted runs (the user acting during
  // the wait); then the work runs to its end here and it returns true. When
  // the main form was closed meanwhile, the work runs on by itself on a
  // thread of its own and it returns false.
  bool AwaitBackground(std::function<void()> work) override;
  void CloseMainWindowFromAnyThread() override;

  // An action for the event loop: Run and AwaitBackground run what was
  // posted, in order.
  void Post(std::function<void()> action) { posted_.push_back(std::move(action)); }

  std::vector<ShownBox> boxes;
  std::function<void(const ShownBox&)> onBox;
  // The answer to every question: "Ja" when set, else "Nein" (the default).
  bool answerYes = false;
  // How many boxes are open now (shown, onBox not yet returned).
  int openBoxes = 0;

 private:
  // Records a box and keeps it open while onBox looks at it.
  void Open(ShownBox box);
  // Runs what was posted, including what that posts, until nothing is left
  // or the main form is closed.
  void RunPosted();

  std::string title_;
  MemoryForm* mainForm_ = nullptr;
  std::deque<std::function<void()>> posted_;
};

// What ui::ReportStartFailure was given, in order.
inline std::vector<ShownBox> startFailures;

}  // namespace memoryui
