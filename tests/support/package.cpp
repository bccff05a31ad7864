#include "tests/support/package.h"

#include <filesystem>

#include "platform/platform.h"

namespace testsupport {

namespace {

bool Exists(const std::string& path) { return std::filesystem::exists(FsPath(path)); }

}  // namespace

std::string RecordingScript() {
  static const std::string script =
      ReadFileBytes(platform::ProgramFolder() + "recording-script.bat");
  return script;
}

void Package::WithDriverFolder() const { MakeFolder(folder_ / "usbdrv"); }

void Package::WithScript(const std::string& text) const {
  WriteFileBytes(folder_ / "CompileAs.bat", text);
}

void Package::WithWaitingScript() const {
  WithScript(std::string(":; d=$(dirname \"$0\"); echo $$ > \"$d/started\"; i=0; while [ ! -e "
                         "\"$d/go\" ] && [ $i -lt 300 ]; do sleep 0.1; i=$((i+1)); done; ") +
             kWriteFirmwareSh +
             "echo ended > \"$d/ended\"; exit 0 #\r\n"
             "@echo off\r\n"
             "echo started> \"%~dp0started\"\r\n" +
             kWaitForGoCmd + kWriteFirmwareCmd + "echo ended> \"%~dp0ended\"\r\n");
}

void Package::LetScriptEnd() const { WriteFileBytes(folder_ / "go", ""); }

bool Package::ScriptStarted() const { return WaitForFile(folder_ / "started"); }

bool Package::ScriptEnded() const { return Exists(folder_ / "ended"); }

std::string Package::HeaderPath() const {
  return folder_.Path() + "usbdrv" + platform::PathSeparator() + "usbconfig.h";
}

bool Package::HeaderExists() const { return Exists(HeaderPath()); }

std::string Package::RecordedArguments() const {
  const std::string path = folder_ / "args.txt";
  return WaitForFile(path) ? ReadFileBytes(path) : "<script not run>";
}

bool Package::ScriptRan() const { return Exists(folder_ / "args.txt"); }

void Package::ForgetArguments() const {
  std::error_code ignored;
  std::filesystem::remove(FsPath(folder_ / "args.txt"), ignored);
}

}  // namespace testsupport
