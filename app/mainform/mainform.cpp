#include "app/mainform/mainform.h"

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "app/display/display.h"
#include "firmware/firmware_creation.h"
#include "firmware/usb_config_header.h"
#include "firmware/usb_config_template.h"
#include "platform/platform.h"
#include "serial/serial_check.h"
#include "ui/command_guard.h"

namespace mainform {

namespace {

// Disables the controls for as long as it lives.
class DisabledControls {
 public:
  explicit DisabledControls(std::initializer_list<ui::Control*> controls) : controls_(controls) {
    for (ui::Control* control : controls_) control->SetEnabled(false);
  }
  ~DisabledControls() {
    for (ui::Control* control : controls_) control->SetEnabled(true);
  }
  DisabledControls(const DisabledControls&) = delete;
  DisabledControls& operator=(const DisabledControls&) = delete;

 private:
  std::vector<ui::Control*> controls_;
};

// The form's window as the owner of what the system shows for the script.
platform::OwnerWindow OwnerOf(const ui::Form& form) {
  return static_cast<platform::OwnerWindow>(static_cast<std::uintptr_t>(form.NativeHandle()));
}

}  // namespace

TForm1::TForm1(ui::Application& application, std::string programFolder)
    : application_(application),
      window_(application.CreateForm(Form1Properties())),
      programFolder_(std::move(programFolder)),
      Memo1(firmware::UsbConfigTemplate()),
      Button1(&window_->Get<ui::Button>("Button1")),
      Edit1(&window_->Get<ui::Edit>("Edit1")),
      Label1(&window_->Get<ui::Label>("Label1")),
      Label2(&window_->Get<ui::Label>("Label2")),
      Memo2("Memo2"),
      Button2(&window_->Get<ui::Button>("Button2")),
      RadioGroup1(&window_->Get<ui::RadioGroup>("RadioGroup1")) {
  Button1->OnClick = [this] { Button1Click(Button1); };
  Edit1->OnChange = [this] { Edit1Change(Edit1); };
  Button2->OnClick = [this] { Button2Click(Button2); };
  RadioGroup1->OnClick = [this] { RadioGroup1Click(RadioGroup1); };
  ui::RunGuarded([this] { FormCreate(nullptr); });
}

TForm1::TForm1(ui::Application& application) : TForm1(application, platform::ProgramFolder()) {}

void TForm1::SetSerialNumber(const std::string& serial) {
  const std::string list = firmware::MakeSerialCharacterList(serial);
  Memo2 = firmware::ReplaceAllIgnoreCase(Memo1, firmware::kSerialPlaceholder, list);
  firmware::WriteUsbConfigHeader(programFolder_, Memo2);
}

void TForm1::GenerateRandomSN() {
  random_.Reseed();
  const int type = RadioGroup1->ItemIndex();
  if (!serial::IsSerialType(type)) return;
  Edit1->SetText(serial::MakeRandomSerial(type, random_));
}

void TForm1::CreateFirmware() {
  const std::string script = firmware::ScriptPath(programFolder_);
  if (!platform::FileExists(script)) {
    app::DisplayMessage(firmware::MissingScriptMessage());
    window_->Close();
    return;
  }
  const auto outcome = AwaitBuild(script);
  if (!outcome) return;  // the window is closed: the program ends, the script goes on
  if (const auto failure = firmware::BuildFailureMessage(*outcome)) {
    throw firmware::BuildError(*failure);
  }
  app::DisplayMessage(firmware::SuccessMessage(programFolder_));
}

std::optional<platform::ScriptOutcome> TForm1::AwaitBuild(const std::string& script) {
  // Edit1 stays usable; whatever could start a second run or change the
  // serial under the running build waits for its end.
  const DisabledControls disabled({Button1, Button2, RadioGroup1});

  // Shared with the waiting thread, which outlives this call when the
  // window is closed first.
  struct Build {
    platform::StartedScript started;
    platform::ScriptOutcome outcome;
  };
  auto build = std::make_shared<Build>(
      Build{platform::StartScript(script, Edit1->Text(), OwnerOf(*window_)), {}});
  if (!application_.AwaitBackground([build] { build->outcome = build->started.Wait(); })) {
    return std::nullopt;
  }
  return build->outcome;
}

void TForm1::Button1Click(ui::Control* /*Sender*/) {
  const std::string serial = Edit1->Text();
  switch (serial::CheckSerialLength(serial).state) {
    case serial::SerialLengthState::TooLong:
      app::DisplayMessage(std::string(firmware::kTooManyCharacters));
      return;
    case serial::SerialLengthState::TooShort:
      app::DisplayMessage(std::string(firmware::kTooFewCharacters));
      return;
    case serial::SerialLengthState::Exact:
      break;
  }
  if (const auto refusal = firmware::ForbiddenCharacterMessage(serial)) {
    app::DisplayMessage(*refusal);
    return;
  }
  if (const auto refusal = firmware::ProgramFolderMessage(programFolder_)) {
    app::DisplayMessage(*refusal);
    return;
  }
  // Held from before the header is written until the build has ended, so
  // that no other build in this package reads this run's header or writes
  // its own under it.
  const auto lock = platform::PackageLock::TryAcquire(programFolder_);
  if (!lock) {
    app::DisplayMessage(std::string(firmware::kBuildRunningHere));
    return;
  }
  SetSerialNumber(serial);
  CreateFirmware();
}

void TForm1::Edit1Change(ui::Control* /*Sender*/) {
  const auto check = serial::CheckSerialLength(Edit1->Text());
  const auto status = serial::FormatSerialStatus(check.state, check.missing);
  Label2->SetCaption(status.text);
  Label2->SetFontColor(status.colour == serial::StatusColour::Red ? ui::clRed : ui::clBlack);
}

void TForm1::Button2Click(ui::Control* /*Sender*/) { GenerateRandomSN(); }

void TForm1::FormCreate(ui::Control* /*Sender*/) { GenerateRandomSN(); }

void TForm1::RadioGroup1Click(ui::Control* /*Sender*/) { GenerateRandomSN(); }

}  // namespace mainform
