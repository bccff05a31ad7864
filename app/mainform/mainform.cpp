// Form1's handlers and working operations: the status line, the type
// choice, the build through the firmware command with the window as its
// front end.
#include "app/mainform/mainform.h"

#include <cstdint>
#include <stdexcept>

#include "app/display/display.h"
#include "ui/command_guard.h"

namespace mainform {

namespace {

// An error of the firmware command, raised to the window's command guard.
class CommandError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace

class TForm1::CommandWindow : public firmware::FrontEnd {
 public:
  explicit CommandWindow(TForm1& form) : form_(form) {}

  void ShowMessage(const std::string& text) override {
    app::DisplayMessage(form_.application_, text);
  }
  void ShowError(const std::string& text) override { throw CommandError(text); }
  void ShowWarning(const std::string& text) override {
    app::DisplayWarning(form_.application_, text);
  }
  bool ConfirmReuse(const std::string& used) override {
    return app::DisplayQuestion(form_.application_,
                                used + "\r\n\r\n" + std::string(firmware::kReuseQuestion));
  }
  // From the press on, before the ledger is read, whatever could start a
  // second run or change the serial waits for the run's end; Edit1 stays
  // readable but takes no typing. The focus comes back to where it was
  // (Button1 after a press). Hold and Release pair up around a press.
  void Hold() {
    focused_ = form_.window_->FocusedControl();
    form_.Edit1->SetReadOnly(true);
    SetCommandsEnabled(false);
  }
  void Release() {
    SetCommandsEnabled(true);
    form_.Edit1->SetReadOnly(false);
    if (focused_ != nullptr) form_.window_->Focus(*focused_);
    focused_ = nullptr;
  }
  void BuildStarting() override {}
  void BuildEnded() override {}
  bool AwaitScript(std::function<void()> wait) override {
    return form_.application_.AwaitBackground(std::move(wait));
  }
  // The window shows no output while the build runs; a failed build's
  // message carries its last lines.
  void ScriptOutput(std::string_view /*line*/) override {}

 private:
  void SetCommandsEnabled(bool enabled) {
    for (ui::Control* control :
         {static_cast<ui::Control*>(form_.Button1), static_cast<ui::Control*>(form_.Button2),
          static_cast<ui::Control*>(form_.RadioGroup1)}) {
      control->SetEnabled(enabled);
    }
  }

  TForm1& form_;
  ui::Control* focused_ = nullptr;
};

TForm1::TForm1(ui::Application& application, std::string programFolder)
    : application_(application),
      window_(application.CreateForm(Form1Properties())),
      package_(std::move(programFolder)),
      Memo1(firmware::HeaderTemplate()),
      Button1(&window_->Get<ui::Button>("Button1")),
      Edit1(&window_->Get<ui::Edit>("Edit1")),
      Label1(&window_->Get<ui::Label>("Label1")),
      Label2(&window_->Get<ui::Label>("Label2")),
      Memo2("Memo2"),
      Button2(&window_->Get<ui::Button>("Button2")),
      RadioGroup1(&window_->Get<ui::RadioGroup>("RadioGroup1")) {
  commandWindow_ = std::make_unique<CommandWindow>(*this);
  // The form's window owns what the system shows while the script starts.
  const firmware::StartSettings settings =
      firmware::WindowStartSettings(static_cast<std::uintptr_t>(window_->NativeHandle()));
  command_ = package_.Command(*commandWindow_, settings);
  Button1->OnClick = [this] { Button1Click(Button1); };
  Edit1->OnChange = [this] { Edit1Change(Edit1); };
  Button2->OnClick = [this] { Button2Click(Button2); };
  RadioGroup1->OnClick = [this] { RadioGroup1Click(RadioGroup1); };
  ui::RunGuarded(application_, [this] { FormCreate(nullptr); });
}

TForm1::~TForm1() = default;

void TForm1::SetSerialNumber(const std::string& serial) {
  if (!admitted_ || admitted_->Serial() != serial) {
    throw std::logic_error("the header is written for the serial of an admitted run only");
  }
  firmware::AdmittedRun run = std::move(*admitted_);
  admitted_.reset();
  written_ = std::move(run).WriteHeader();
  if (written_) Memo2 = written_->Header();
}

void TForm1::GenerateRandomSN() {
  const int type = RadioGroup1->ItemIndex();
  if (!firmware::IsSerialType(type)) return;
  // The press judges it under the package's lock and draws again there when
  // the ledger holds it.
  drawn_ = package_.NewSerial(type);
  Edit1->SetText(drawn_);
}

void TForm1::CreateFirmware() {
  if (!written_) return;
  firmware::AdmittedRun::HeaderWritten run = std::move(*written_);
  written_.reset();
  // Without its script the package is of no use: the window closes once the
  // user has read why.
  if (std::move(run).Build() == firmware::Outcome::ScriptMissing) window_->Close();
}

void TForm1::Button1Click(ui::Control* /*Sender*/) {
  const std::string serial = Edit1->Text();
  // A serial drawn by the window, not typed, is never offered when used.
  firmware::FirmwareCommand::Redraw redraw;
  const int type = RadioGroup1->ItemIndex();
  if (serial == drawn_ && firmware::IsSerialType(type)) redraw = package_.Redrawing(type);
  // However the press ends (an error raised to the guard among them), the
  // window takes commands again and no run is left holding the package.
  struct Held {
    TForm1& form;
    ~Held() {
      form.written_.reset();
      form.admitted_.reset();
      form.commandWindow_->Release();
    }
  } held{*this};
  commandWindow_->Hold();
  // Refusals and a package held by another build end the command here.
  firmware::Admission admission = command_->Admit(serial, redraw);
  if (!admission.run) return;
  admitted_ = std::move(admission.run);
  if (admitted_->Serial() != serial) {
    drawn_ = admitted_->Serial();
    Edit1->SetText(drawn_);
  }
  SetSerialNumber(admitted_->Serial());
  CreateFirmware();
}

void TForm1::Edit1Change(ui::Control* /*Sender*/) {
  const firmware::SerialFieldStatus status = firmware::JudgeSerialField(Edit1->Text());
  Label2->SetCaption(status.text);
  Label2->SetFontColor(status.wrongLength ? ui::clRed : ui::clBlack);
}

void TForm1::Button2Click(ui::Control* /*Sender*/) { GenerateRandomSN(); }

void TForm1::FormCreate(ui::Control* /*Sender*/) { GenerateRandomSN(); }

void TForm1::RadioGroup1Click(ui::Control* /*Sender*/) { GenerateRandomSN(); }

}  // namespace mainform
