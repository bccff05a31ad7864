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
  // Typing goes to the field, which takes the focus first.
  void Type(ui::Form& form, std::string_view edit, std::string_view text) override {
    Into(form, edit).Type(text);
  }
  void Backspace(ui::Form& form, std::string_view edit) override { Into(form, edit).Backspace(); }
  void Retype(ui::Form& form, std::string_view edit, std::string_view text) override {
    auto& field = Into(form, edit);
    field.ReplaceAll("");
    field.Type(text);
  }
  void CloseBox(ui::Form& form) override { form.Close(); }
  void ClickInto(ui::Form& form, std::string_view edit) override {
    auto& field = form.Get<memoryui::MemoryEdit>(edit);
    if (!field.Enabled() || !Memory(form).TakesInput()) return;
    Memory(form).focus = std::string(edit);
    field.allSelected = false;
  }
  void Press(ui::Form& form, Key key) override {
    if (key == Key::Up || key == Key::Down) {
      MoveChoice(Memory(form), key == Key::Down ? 1 : -1);
      return;
    }
    const memoryui::Key keys[] = {memoryui::Key::Enter, memoryui::Key::Space, memoryui::Key::Tab,
                                  memoryui::Key::ShiftTab};
    Memory(form).Press(keys[static_cast<int>(key)]);
  }
  std::string Focus(ui::Form& form) override { return Memory(form).focus; }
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
  std::string Shown(ui::Form& form, std::string_view control) override {
    if (control.empty()) return Memory(form).properties.caption;
    if (auto* label = dynamic_cast<ui::Label*>(&form.Find(control))) return label->Caption();
    return form.Get<ui::Edit>(control).Text();
  }
  ui::Color TextColour(ui::Form& form, std::string_view label) override {
    return form.Get<ui::Label>(label).FontColor();
  }
  int Checked(ui::Form& form, std::string_view group) override {
    return form.Get<ui::RadioGroup>(group).ItemIndex();
  }
  bool Enabled(ui::Form& form, std::string_view control) override {
    if (control.empty()) return Memory(form).TakesInput();
    // An item has no state of its own: its group's.
    const std::string name(control);
    const auto found = name.rfind('_');
    if (found != std::string::npos &&
        dynamic_cast<ui::RadioGroup*>(&form.Find(name.substr(0, found))) != nullptr) {
      return form.Find(name.substr(0, found)).Enabled();
    }
    return form.Find(control).Enabled();
  }
  bool ReadOnly(ui::Form& form, std::string_view edit) override {
    return form.Get<ui::Edit>(edit).ReadOnly();
  }
  bool Open(ui::Form& form) override { return !Memory(form).closed; }
  bool Active(ui::Form& form) override {
    return !Memory(form).closed && application_.openBoxes == 0;
  }
  bool BoxOpen() override { return application_.openBoxes > 0; }
  void Later(std::function<void()> soon) override { application_.Post(std::move(soon)); }
  std::vector<Box> Answering(const std::function<void()>& action, Reply reply,
                             const std::function<void(const Box&)>& whileOpen) override {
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
    application_.onBox = [&whileOpen](const memoryui::ShownBox& box) {
      if (whileOpen) whileOpen(Seen(box));
    };
    action();
    application_.onBox = nullptr;
    application_.answerYes = false;
    std::vector<Box> seen;
    for (std::size_t i = before; i < application_.boxes.size(); ++i) {
      seen.push_back(Seen(application_.boxes[i]));
    }
    return seen;
  }

 private:
  // An arrow key on a focused radio item picks the item beside it, the
  // focus going with the choice, round at the ends.
  static void MoveChoice(MemoryForm& form, int step) {
    const auto at = form.focus.rfind('_');
    if (at == std::string::npos || !form.TakesInput()) return;
    auto* group = dynamic_cast<memoryui::MemoryRadioGroup*>(&form.Find(form.focus.substr(0, at)));
    if (group == nullptr) return;
    const int count = static_cast<int>(group->Items().size());
    const int next = ((std::stoi(form.focus.substr(at + 1)) + step) % count + count) % count;
    form.focus = form.focus.substr(0, at + 1) + std::to_string(next);
    group->Pick(next);
  }
  // The field, with the focus in it where the form takes input.
  static memoryui::MemoryEdit& Into(ui::Form& form, std::string_view edit) {
    auto& field = form.Get<memoryui::MemoryEdit>(edit);
    if (field.Enabled() && Memory(form).TakesInput()) Memory(form).focus = std::string(edit);
    return field;
  }
  static Box Seen(const memoryui::ShownBox& box) {
    const Box::Kind kinds[] = {Box::Message, Box::Error, Box::Warning, Box::Question};
    return {kinds[box.kind], box.caption, box.shown, box.buttons};
  }
  static MemoryForm& Memory(ui::Form& form) { return dynamic_cast<MemoryForm&>(form); }
  memoryui::MemoryApplication application_;
};

}  // namespace

std::unique_ptr<Driver> MakeDriver() { return std::make_unique<MemoryDriver>(); }

}  // namespace uiconformance
