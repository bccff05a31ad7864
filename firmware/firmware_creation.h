// The firmware creation command's names and German messages, the check that
// keeps a typed serial from changing the build script's command line, and
// the judgement of how the build ended.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "firmware/firmware_texts.h"
#include "firmware/terminal_line.h"
#include "platform/platform.h"

namespace firmware {

// The most lines of a failed build's output that its message shows.
inline constexpr std::size_t kShownOutputLines = 15;

// A build that ended without success; what() is the message for the user.
class BuildError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The build script this system runs: <programFolder>CompileAs.bat, or where
// batch files do not run, CompileAs.sh when the package has one.
std::string ScriptPath(const std::string& programFolder);

// Whether a script's text is plainly a Windows batch file: CR LF line ends
// or a first command "@echo off", "echo off" or "rem". A file whose first
// line begins ":;" serves cmd.exe and /bin/sh alike and is none.
bool IsWindowsBatchFile(std::string_view text);

// The refusal for a package whose script is a Windows batch file where
// batch files do not run; nullopt when it can be run (or is missing).
std::optional<std::string> UnrunnableScriptMessage(const std::string& programFolder);

// The message for a build that ended with exit status 0, naming the folder
// output of the program folder.
std::string SuccessMessage(const std::string& programFolder);

// The message for a package without its build script, naming the script and
// the address the package can be downloaded from again.
std::string MissingScriptMessage();

// The refusal for a serial that holds a character which the command line of
// the build script would read as its own, or which Windows may turn into one
// when the script hands the serial on to an ANSI program, or a control
// character; nullopt when the serial may be passed on.
std::optional<std::string> ForbiddenCharacterMessage(std::string_view serial);

// The refusal for a program folder whose path the system's command
// interpreter would change on the way to the script; nullopt when it is safe.
std::optional<std::string> ProgramFolderMessage(const std::string& programFolder);

// Whether the build failed: the script ended otherwise than with status 0,
// or the user broke the build off, whatever status it returned.
bool BuildFailed(const platform::ScriptOutcome& outcome, bool brokenOff = false);

// nullopt for a build that ended with exit status 0; otherwise the message
// naming the script, how it ended and the last lines of its output, each as
// TerminalLine shows it. `leftBehind`, where not empty, is the sentence
// that names a firmware the failed script left all the same; it follows how
// the script ended, before the output's lines. A build that the user broke
// off (`brokenOff`) failed whatever status the script returned.
std::optional<std::string> BuildFailureMessage(const platform::ScriptOutcome& outcome,
                                               std::string_view scriptName = kScriptName,
                                               std::string_view leftBehind = {},
                                               bool brokenOff = false);

}  // namespace firmware
