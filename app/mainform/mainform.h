// The main window Form1: its controls, its handlers and its working
// operations. It knows no toolkit and no operating system; the back end that
// the build links turns Form1Properties() into native controls.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "firmware/package.h"
#include "ui/ui.h"

namespace mainform {

// Form1 as the designer stores it: caption, client size, font, and each
// control's kind, bounds, text, tab order and items.
const ui::FormProperties& Form1Properties();

class TForm1 {
 public:
  // Builds the window in `application` from Form1Properties(), wires its
  // events and runs FormCreate under the command guard. Every file the form
  // reads, writes or starts lies in `programFolder` (with its separator).
  TForm1(ui::Application& application, std::string programFolder);
  ~TForm1();

  ui::Form& Window() { return *window_; }

 private:
  // The window's side of the firmware command: its boxes, its disabled
  // commands and the wait with the event loop running.
  class CommandWindow;

  // Members are built in the order declared: window_ must exist before the
  // public control fields below are looked up in it.
  ui::Application& application_;
  std::unique_ptr<ui::Form> window_;
  firmware::Package package_;
  std::unique_ptr<CommandWindow> commandWindow_;
  std::unique_ptr<firmware::FirmwareCommand> command_;
  // The run of a press: admitted, then with its header written, until it
  // is built.
  std::optional<firmware::AdmittedRun> admitted_;
  std::optional<firmware::AdmittedRun::HeaderWritten> written_;
  // The serial the window drew last, which the press may draw anew.
  std::string drawn_;

 public:
  std::string Memo1;  // the configuration header template
  ui::Button* Button1;
  ui::Edit* Edit1;
  ui::Label* Label1;
  ui::Label* Label2;
  // XPManifest1 has no counterpart: the manifest is a resource of the program file.
  // The header text written last; its stored text is the one line "Memo2"
  // until the first write.
  std::string Memo2;
  ui::Button* Button2;
  ui::RadioGroup* RadioGroup1;

  // Writes usbdrv/usbconfig.h for the serial, which the press has admitted;
  // does nothing when usbdrv is no folder; raises the error when the file
  // cannot be created or written. Without an admitted run of that serial it
  // writes nothing (std::logic_error).
  void SetSerialNumber(const std::string& serial);
  // A new random serial of the chosen type into Edit1; nothing without a type.
  void GenerateRandomSN();
  // Runs CompileAs.bat with the serial whose header SetSerialNumber wrote,
  // waits for it and reports how it ended (a failed build as an error);
  // without the script says so and closes the window. Does nothing when no
  // header was written.
  void CreateFirmware();

  void Button1Click(ui::Control* Sender);
  void Edit1Change(ui::Control* Sender);
  void Button2Click(ui::Control* Sender);
  void FormCreate(ui::Control* Sender);
  void RadioGroup1Click(ui::Control* Sender);
};

}  // namespace mainform
