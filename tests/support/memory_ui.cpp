#include "tests/support/memory_ui.h"

#include <algorithm>
#include <stdexcept>

#include "tests/support/test_support.h"
#include "ui/command_guard.h"

namespace memoryui {

void MemoryEdit::SetText(const std::string& text) {
  if (text == text_) return;
  text_ = text;
  ++changeEvents;
  ui::RunGuarded(form.application, OnChange);
}

void MemoryEdit::UserChange(std::string text) {
  if (!form.TakesInput()) return;
  allSelected = false;
  if (text == text_ || readOnly_ || !enabled_) return;
  text_ = std::move(text);
  ++changeEvents;
  ui::RunGuarded(form.application, OnChange);
}

void MemoryEdit::Type(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t length = 1;
    while (at + length < text.size() &&
           (static_cast<unsigned char>(text[at + length]) & 0xC0) == 0x80)
      ++length;
    UserChange(text_ + std::string(text.substr(at, length)));
    at += length;
  }
}

void MemoryEdit::Backspace() {
  if (text_.empty()) return;
  std::size_t end = text_.size() - 1;
  while (end > 0 && (static_cast<unsigned char>(text_[end]) & 0xC0) == 0x80) --end;
  UserChange(text_.substr(0, end));
}

void MemoryEdit::ReplaceAll(const std::string& text) { UserChange(text); }

namespace {

// A control being disabled hands the focus on first.
void SetEnabledOn(MemoryForm& form, const ui::Control& control, bool enabled, bool& flag) {
  if (!enabled) form.Disabling(control);
  flag = enabled;
}

}  // namespace

void MemoryLabel::SetEnabled(bool enabled) { SetEnabledOn(form, *this, enabled, enabled_); }
void MemoryEdit::SetEnabled(bool enabled) { SetEnabledOn(form, *this, enabled, enabled_); }
void MemoryButton::SetEnabled(bool enabled) { SetEnabledOn(form, *this, enabled, enabled_); }
void MemoryRadioGroup::SetEnabled(bool enabled) { SetEnabledOn(form, *this, enabled, enabled_); }

void MemoryButton::Click() {
  if (enabled_ && form.TakesInput()) ui::RunGuarded(form.application, OnClick);
}

void MemoryRadioGroup::Pick(int index) {
  if (index == index_ || !enabled_ || !form.TakesInput()) return;
  index_ = index;
  ui::RunGuarded(form.application, OnClick);
}

MemoryForm::MemoryForm(const ui::FormProperties& p, ui::Application& owner)
    : properties(p), application(owner) {
  for (const auto& control : p.controls) {
    std::unique_ptr<ui::Control> made;
    switch (control.kind) {
      case ui::ControlKind::Label:
        made = std::make_unique<MemoryLabel>(control, *this);
        break;
      case ui::ControlKind::Edit:
        made = std::make_unique<MemoryEdit>(control, *this);
        break;
      case ui::ControlKind::Button:
        made = std::make_unique<MemoryButton>(control, *this);
        break;
      case ui::ControlKind::RadioGroup:
        made = std::make_unique<MemoryRadioGroup>(control, *this);
        break;
    }
    controls_.emplace(control.name, std::move(made));
  }
}

ui::Control& MemoryForm::Find(std::string_view name) {
  const auto found = controls_.find(name);
  if (found == controls_.end()) throw std::logic_error("no control " + std::string(name));
  return *found->second;
}

std::vector<std::string> MemoryForm::Stops() const {
  std::vector<std::string> names;
  for (const auto* stop : ui::TabStops(properties)) {
    const auto found = controls_.find(stop->name);
    if (!found->second->Enabled()) continue;
    if (auto* group = dynamic_cast<MemoryRadioGroup*>(found->second.get())) {
      names.push_back(stop->name + "_" + std::to_string(std::max(group->ItemIndex(), 0)));
    } else {
      names.push_back(stop->name);
    }
  }
  return names;
}

void MemoryForm::Show() {
  const auto stops = Stops();
  focus = stops.empty() ? "" : stops.front();
}

void MemoryForm::MoveFocus(int step) {
  const auto stops = Stops();
  if (stops.empty()) return;
  // An item that is no longer the group's stop still stands at the group's place.
  const std::string group = focus.substr(0, focus.rfind('_'));
  auto at = std::find_if(stops.begin(), stops.end(), [&](const std::string& stop) {
    return stop == focus ||
           (focus.find('_') != std::string::npos && stop.substr(0, stop.rfind('_')) == group);
  });
  const int count = static_cast<int>(stops.size());
  int index = at == stops.end() ? (step > 0 ? -1 : 0) : static_cast<int>(at - stops.begin());
  focus = stops[static_cast<std::size_t>(((index + step) % count + count) % count)];
  const auto found = controls_.find(focus);
  if (found == controls_.end()) return;
  if (auto* edit = dynamic_cast<MemoryEdit*>(found->second.get())) edit->allSelected = true;
}

void MemoryForm::Press(Key key) {
  if (!TakesInput()) return;
  switch (key) {
    case Key::Tab:
      MoveFocus(1);
      break;
    case Key::ShiftTab:
      MoveFocus(-1);
      break;
    case Key::Enter:
    case Key::Space: {
      const auto found = controls_.find(focus);
      if (found == controls_.end()) return;
      if (auto* button = dynamic_cast<MemoryButton*>(found->second.get())) button->Click();
      break;
    }
  }
}

ui::Control* MemoryForm::FocusedControl() {
  const auto found = controls_.find(
      focus.substr(0, focus.find('_') == std::string::npos ? focus.size() : focus.rfind('_')));
  return found == controls_.end() ? nullptr : found->second.get();
}

void MemoryForm::Focus(ui::Control& control) {
  if (!control.Enabled()) return;
  const auto stops = Stops();
  for (const std::string& stop : stops) {
    if (stop == control.Name() || stop.rfind(control.Name() + "_", 0) == 0) focus = stop;
  }
}

void MemoryForm::Disabling(const ui::Control& control) {
  if (focus == control.Name() || focus.rfind(control.Name() + "_", 0) == 0) MoveFocus(1);
}

std::unique_ptr<ui::Form> MemoryApplication::CreateForm(const ui::FormProperties& properties) {
  auto form = std::make_unique<MemoryForm>(properties, *this);
  form->ModalFor(openBoxes);
  mainForm_ = form.get();
  return form;
}

void MemoryApplication::CloseMainWindowFromAnyThread() {
  // The memory back end has one thread: the caller is the event loop.
  if (mainForm_ != nullptr) mainForm_->Close();
}

void MemoryApplication::RunPosted() {
  while (!posted_.empty() && (mainForm_ == nullptr || !mainForm_->closed)) {
    auto next = std::move(posted_.front());
    posted_.pop_front();
    next();
  }
}

bool MemoryApplication::AwaitBackground(std::function<void()> work) {
  RunPosted();
  if (mainForm_ != nullptr && mainForm_->closed) {
    // Closed meanwhile: the work goes on by itself.
    testsupport::Thread(std::move(work)).Detach();
    return false;
  }
  work();
  return true;
}

int MemoryApplication::Run(ui::Form& mainForm) {
  auto& form = dynamic_cast<MemoryForm&>(mainForm);
  form.Show();
  RunPosted();
  // A real loop would wait here for ever: that is a fault of the test or of
  // the program, not an end.
  if (!form.closed)
    throw std::logic_error("Run would wait for ever: the main window is still open");
  return 0;
}

// A box as the memory back end shows it: CR LF breaks its lines.
namespace {

// The caption of the label whose relation (labelFor or describes) is `control`.
std::string CaptionOfLabelWith(MemoryForm& form, std::string ui::ControlProperties::*relation,
                               std::string_view control) {
  for (const auto& p : form.properties.controls) {
    if (p.kind == ui::ControlKind::Label && p.*relation == control) {
      return form.Get<ui::Label>(p.name).Caption();
    }
  }
  return "";
}

}  // namespace

std::string MemoryForm::AccessibleName(std::string_view control) {
  return CaptionOfLabelWith(*this, &ui::ControlProperties::labelFor, control);
}

std::string MemoryForm::AccessibleDescription(std::string_view control) {
  return CaptionOfLabelWith(*this, &ui::ControlProperties::describes, control);
}

ShownBox MakeBox(ShownBox::Kind kind, const std::string& caption, const std::string& text,
                 bool answer) {
  std::string shown = text;
  for (std::size_t at; (at = shown.find("\r\n")) != std::string::npos;) shown.erase(at, 1);
  std::vector<std::string> buttons = kind == ShownBox::Question
                                         ? std::vector<std::string>{"Ja", "Nein"}
                                         : std::vector<std::string>{"OK"};
  return {kind, caption, text, answer, shown, buttons};
}

void MemoryApplication::Open(ShownBox box) {
  boxes.push_back(std::move(box));
  ++openBoxes;
  // A copy: onBox may show another box, which moves the records.
  const ShownBox shown = boxes.back();
  if (onBox) onBox(shown);
  --openBoxes;
}

void MemoryApplication::ShowMessageBox(const std::string& caption, const std::string& text) {
  Open(MakeBox(ShownBox::Message, caption, text, false));
}

void MemoryApplication::ShowErrorBox(const std::string& caption, const std::string& text) {
  Open(MakeBox(ShownBox::Error, caption, text, false));
}

void MemoryApplication::ShowWarningBox(const std::string& caption, const std::string& text) {
  Open(MakeBox(ShownBox::Warning, caption, text, false));
}

bool MemoryApplication::AskQuestion(const std::string& caption, const std::string& text) {
  Open(MakeBox(ShownBox::Question, caption, text, answerYes));
  return answerYes;
}

}  // namespace memoryui

namespace ui {

std::unique_ptr<Application> CreateApplication() {
  return std::make_unique<memoryui::MemoryApplication>();
}

void ReportStartFailure(const std::string& caption, const std::string& text) {
  memoryui::startFailures.push_back(
      memoryui::MakeBox(memoryui::ShownBox::Error, caption, text, false));
}

}  // namespace ui
