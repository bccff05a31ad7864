// A firmware package in a fresh temporary folder, laid out as the program
// finds it beside itself, and what its build script recorded: the one
// fixture of every test that runs the firmware command.
#pragma once

#include <string>
#include <string_view>

#include "tests/support/test_support.h"

namespace testsupport {

// A build script's lines that write the firmware as a real build would: a
// file output/firmware.bin that holds the serial as the device reports it
// (UTF-16, low byte first). For /bin/sh, where $d is the script's folder,
// and for cmd.exe.
inline constexpr char kWriteFirmwareSh[] =
    "mkdir -p \"$d/output\"; printf '%s' \"$1\" | iconv -f UTF-8 -t UTF-16LE > "
    "\"$d/output/firmware.bin\"; ";
inline constexpr char kWriteFirmwareCmd[] =
    "if not exist \"%~dp0output\" mkdir \"%~dp0output\"\r\n"
    "cmd /u /c echo %*> \"%~dp0output\\firmware.bin\"\r\n";
// A batch file's lines that wait until the file "go" is beside it.
inline constexpr char kWaitForGoCmd[] =
    ":wait\r\n"
    "if not exist \"%~dp0go\" goto wait\r\n";

// The build script that records its parameters as "[...]" CR LF in
// args.txt beside itself, for /bin/sh and cmd.exe alike; the file
// recording-script.bat that the build copies beside each test program.
std::string RecordingScript();

class Package {
 public:
  explicit Package(std::string_view name = "Firmware & Co ä") : folder_(name) {}

  // The package folder with its separator, as the program folder is given.
  const std::string& Path() const { return folder_.Path(); }
  std::string operator/(std::string_view name) const { return folder_ / name; }

  // Lays out the driver folder usbdrv and the build script.
  void WithDriverFolder() const;
  void WithScript(const std::string& text = RecordingScript()) const;
  // A build script for both shells that writes "started" (on Linux its
  // process number) beside itself, waits until LetScriptEnd (at most 30 s),
  // then writes "ended" and succeeds.
  void WithWaitingScript() const;
  void LetScriptEnd() const;
  // Whether the waiting script has written "started" (up to ten seconds) or
  // "ended" (now).
  bool ScriptStarted() const;
  bool ScriptEnded() const;

  std::string HeaderPath() const;
  bool HeaderExists() const;
  // What the recording script was given, once it has written it (up to ten
  // seconds), or "<script not run>".
  std::string RecordedArguments() const;
  // Whether the script has recorded anything. The command awaits the script
  // it starts, so once it has returned this tells at once.
  bool ScriptRan() const;
  // Forgets what the script recorded, for the next run.
  void ForgetArguments() const;

 private:
  TempFolder folder_;
};

}  // namespace testsupport
