#include "tests/support/memory_ui.h"

#include <stdexcept>

#include "ui/command_guard.h"

namespace memoryui {

void MemoryEdit::SetText(const std::string& text) {
  if (text == text_) return;
  text_ = text;
  ++changeEvents;
  ui::RunGuarded(OnChange);
}

void MemoryEdit::UserChange(std::string text) {
  if (text == text_) return;
  text_ = std::move(text);
  ++changeEvents;
  ui::RunGuarded(OnChange);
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

void MemoryButton::Click() {
  if (enabled_) ui::RunGuarded(OnClick);
}

void MemoryRadioGroup::Pick(int index) {
  if (index == index_ || !enabled_) return;
  index_ = index;
  ui::RunGuarded(OnClick);
}

MemoryForm::MemoryForm(const ui::FormProperties& p) : properties(p) {
  for (const auto& control : p.controls) {
    std::unique_ptr<ui::Control> made;
    switch (control.kind) {
      case ui::ControlKind::Label:
        made = std::make_unique<MemoryLabel>(control);
        break;
      case ui::ControlKind::Edit:
        made = std::make_unique<MemoryEdit>(control);
        break;
      case ui::ControlKind::Button:
        made = std::make_unique<MemoryButton>(control);
        break;
      case ui::ControlKind::RadioGroup:
        made = std::make_unique<MemoryRadioGroup>(control);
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

std::unique_ptr<ui::Form> MemoryApplication::CreateForm(const ui::FormProperties& properties) {
  auto form = std::make_unique<MemoryForm>(properties);
  mainForm_ = form.get();
  return form;
}

bool MemoryApplication::AwaitBackground(std::function<void()> work) {
  awaiting = true;
  if (whileAwaiting) whileAwaiting();
  work();
  awaiting = false;
  return !(mainForm_ != nullptr && mainForm_->closed);
}

int MemoryApplication::Run(ui::Form& /*mainForm*/) { return 0; }

void MemoryApplication::ShowMessageBox(const std::string& caption, const std::string& text) {
  boxes.push_back({ShownBox::Message, caption, text});
  if (onBox) onBox(boxes.back());
}

void MemoryApplication::ShowErrorBox(const std::string& caption, const std::string& text) {
  boxes.push_back({ShownBox::Error, caption, text});
  if (onBox) onBox(boxes.back());
}

}  // namespace memoryui

namespace ui {

std::unique_ptr<Application> CreateApplication() {
  return std::make_unique<memoryui::MemoryApplication>();
}

void ReportStartFailure(const std::string& caption, const std::string& text) {
  memoryui::startFailures.push_back({memoryui::ShownBox::Error, caption, text});
}

}  // namespace ui
