// The contract's driver for the in-memory back end.
#include "tests/support/memory_ui.h"
#include "tests/ui/conformance.h"

namespace uiconformance {
namespace {

using memoryui::MemoryForm;

class MemoryDriver final : public Driver {
 public:
  ui::Application& Application() override { return application_; }
  void Show(ui::Form& form) override { Memory(form).Show(); }
  void Click(ui::Form& form, std::string_view button) override {
    form.Get<memoryui::MemoryButton>(button).Click();
  }
  void Pick(ui::Form& form, std::string_view group, int item) override {
    form.Get<memoryui::MemoryRadioGroup>(group).Pick(item);
  }
  void Type(ui::Form& form, std::string_view edit, std::string_view text) override {
    form.Get<memoryui::MemoryEdit>(edit).Type(text);
  }
  void Press(ui::Form& form, Key key) override {
    const memoryui::Key keys[] = {memoryui::Key::Enter, memoryui::Key::Space, memoryui::Key::Tab,
                                  memoryui::Key::ShiftTab};
    Memory(form).Press(keys[static_cast<int>(key)]);
  }
  std::string Focus(ui::Form& form) override { return Memory(form).focus; }
  bool RunsNoLoop() const override { return true; }
  bool HasWindows() const override { return false; }
  Rect Frame(ui::Form&) override { return {}; }
  Rect WorkArea() override { return {}; }
  Rect Screen() override { return {}; }
  Rect Place(ui::Form&, std::string_view) override { return {}; }
  int Dpi() override { return 96; }
  int TextWidth(ui::Form&, std::string_view, std::string_view) override { return 0; }
  std::string AccessibleName(ui::Form& form, std::string_view control) override {
    return Memory(form).AccessibleName(control);
  }
  std::string AccessibleDescription(ui::Form& form, std::string_view control) override {
    return Memory(form).AccessibleDescription(control);
  }
  std::string SelectedText(ui::Form& form, std::string_view edit) override {
    const auto& field = form.Get<memoryui::MemoryEdit>(edit);
    return field.allSelected ? field.Text() : "";
  }
  void Later(std::function<void()> soon) override { application_.whileAwaiting = std::move(soon); }
  std::vector<Box> Answering(const std::function<void()>& action, Reply reply) override {
    const std::size_t before = application_.boxes.size();
    // The question opens on "Nein"; Tab and Shift+Tab go to the other of
    // its two buttons, Enter presses the focused one, Esc says no.
    bool onYes = false, yes = reply == Reply::Yes;
    for (const BoxKey key : KeysOf(reply)) {
      if (key == BoxKey::Tab || key == BoxKey::ShiftTab) onYes = !onYes;
      if (key == BoxKey::Enter) yes = onYes;
      if (key == BoxKey::Enter || key == BoxKey::Escape) break;
    }
    application_.answerYes = yes;
    action();
    application_.answerYes = false;
    std::vector<Box> seen;
    for (std::size_t i = before; i < application_.boxes.size(); ++i) {
      const auto& box = application_.boxes[i];
      const Box::Kind kinds[] = {Box::Message, Box::Error, Box::Warning, Box::Question};
      seen.push_back({kinds[box.kind], box.caption, box.shown, box.buttons});
    }
    return seen;
  }

 private:
  static MemoryForm& Memory(ui::Form& form) { return dynamic_cast<MemoryForm&>(form); }
  memoryui::MemoryApplication application_;
};

}  // namespace

std::unique_ptr<Driver> MakeDriver() { return std::make_unique<MemoryDriver>(); }

}  // namespace uiconformance
