// The names and judgements around a build: the script's path, a script
// this system cannot run, the refusals of serials and package folders, the
// success and missing-script messages and the message of a failed build.
#include "firmware/firmware_creation.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <string>
#include <vector>

#include "message/message.h"
#include "serial/utf16.h"

namespace firmware {

namespace {

// Characters that cmd.exe reads as its own on the script's command line
// ("!" once delayed expansion is on), in the order the refusal lists them.
constexpr std::string_view kShellCharacters = "\"%&<>^|!";

// Characters that Windows' best-fit conversion to an ANSI code page turns
// into one of kShellCharacters, each with the character it becomes.
struct LookAlike {
  char32_t code;
  char becomes;
};
constexpr LookAlike kLookAlikes[] = {
    {0xFF01, '!'}, {0x01C3, '!'}, {0xFF02, '"'}, {0x02BA, '"'}, {0x02DD, '"'}, {0x02EE, '"'},
    {0x030E, '"'}, {0x2033, '"'}, {0x3003, '"'}, {0xFF05, '%'}, {0x066A, '%'}, {0xFF06, '&'},
    {0xFF1C, '<'}, {0x2329, '<'}, {0x3008, '<'}, {0xFF1E, '>'}, {0x232A, '>'}, {0x3009, '>'},
    {0xFF3E, '^'}, {0x02C4, '^'}, {0x0302, '^'}, {0x2038, '^'}, {0x2303, '^'}, {0xFF5C, '|'},
    {0x01C0, '|'}, {0x2223, '|'}, {0x2758, '|'},
};

}  // namespace

std::string ScriptPath(const std::string& programFolder) {
  const std::string shellScript = programFolder + std::string(kShellScriptName);
  if (!platform::RunsBatchFiles() && platform::FileExists(shellScript)) return shellScript;
  return programFolder + std::string(kScriptName);
}

bool IsWindowsBatchFile(std::string_view text) {
  if (text.substr(0, 2) == ":;") return false;
  if (text.find("\r\n") != std::string_view::npos) return true;
  // The first line that holds a command.
  while (!text.empty()) {
    const std::size_t end = std::min(text.find('\n'), text.size());
    std::string_view line = text.substr(0, end);
    text.remove_prefix(std::min(end + 1, text.size()));
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    if (line.empty()) continue;
    std::string lower(line.substr(0, 9));
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower.rfind("@echo off", 0) == 0 || lower.rfind("echo off", 0) == 0) return true;
    if (lower.front() == '@') lower.erase(0, 1);
    return lower.rfind("rem", 0) == 0 && (lower.size() == 3 || lower[3] == ' ');
  }
  return false;
}

std::optional<std::string> UnrunnableScriptMessage(const std::string& programFolder) {
  if (platform::RunsBatchFiles()) return std::nullopt;
  const std::string script = ScriptPath(programFolder);
  if (script != programFolder + std::string(kScriptName)) return std::nullopt;
  std::optional<std::string> text;
  try {
    text = platform::ReadWholeFile(script);
  } catch (const platform::Error&) {
    return std::nullopt;  // the start names the cause
  }
  if (!text || !IsWindowsBatchFile(*text)) return std::nullopt;
  return Message(kBatchFileOnly);
}

std::string SuccessMessage(const std::string& programFolder) {
  return Message(kSuccess, {{"folder", programFolder}});
}

std::string MissingScriptMessage() { return Message(kMissingScript); }

std::optional<std::string> ForbiddenCharacterMessage(std::string_view serial) {
  std::size_t at = 0;
  while (at < serial.size()) {
    const std::size_t start = at;
    const char32_t code = serial::NextCodePoint(serial, at);
    const std::string_view typed = serial.substr(start, at - start);
    if (code < 0x20 || (code >= 0x7F && code <= 0x9F)) {
      return Message(kControlCharacterRefusal, {{"code", message::Hex(code, 2)}});
    }
    if (code < 0x80 && kShellCharacters.find(static_cast<char>(code)) != std::string_view::npos) {
      return Message(kCharacterRefusal, {{"character", typed}});
    }
    const auto* alike = std::find_if(std::begin(kLookAlikes), std::end(kLookAlikes),
                                     [code](const LookAlike& l) { return l.code == code; });
    if (alike != std::end(kLookAlikes)) {
      const char becomes[] = {alike->becomes, '\0'};
      return Message(kLookAlikeRefusal, {{"character", typed}, {"becomes", becomes}});
    }
  }
  return std::nullopt;
}

std::optional<std::string> ProgramFolderMessage(const std::string& programFolder) {
  if (const auto longest = platform::LongestScriptFolder();
      longest && serial::Utf16Length(programFolder) > *longest) {
    return Message(kFolderTooLong, {{"folder", programFolder}, {"most", std::to_string(*longest)}});
  }
  const auto changed = platform::CharacterTheShellWouldChange(programFolder);
  if (!changed) return std::nullopt;
  const char character[] = {*changed, '\0'};
  return Message(kFolderRefusal, {{"folder", programFolder}, {"character", character}});
}

bool BuildFailed(const platform::ScriptOutcome& outcome, bool brokenOff) {
  return brokenOff || outcome.end != platform::ScriptOutcome::End::Exited || outcome.status != 0;
}

std::optional<std::string> BuildFailureMessage(const platform::ScriptOutcome& outcome,
                                               std::string_view scriptName,
                                               std::string_view leftBehind, bool brokenOff) {
  using End = platform::ScriptOutcome::End;
  if (!BuildFailed(outcome, brokenOff)) return std::nullopt;
  // Windows' own status codes read best in hexadecimal (0xC000013A).
  const std::string status = outcome.end != End::Killed && outcome.status > 0xFFFF
                                 ? "0x" + message::Hex(outcome.status, 8)
                                 : message::Decimal(outcome.status);
  const std::string how = message::Fill(outcome.end == End::Killed ? kEndedBySignal
                                        : brokenOff                ? kBrokenOff
                                                                   : kEndedWithStatus,
                                        {{"status", status}});
  std::string text = Message(kBuildFailed, {{"script", scriptName}, {"how", how}});
  if (!leftBehind.empty()) text += " " + std::string(leftBehind);

  // The output's lines as a terminal shows them; blank lines at the end are
  // dropped.
  std::vector<std::string> lines;
  std::string_view output = outcome.outputTail;
  while (!output.empty()) {
    const std::size_t end = std::min(output.find('\n'), output.size());
    lines.push_back(TerminalLine(output.substr(0, end)));
    output.remove_prefix(std::min(end + 1, output.size()));
  }
  while (!lines.empty() && lines.back().find_first_not_of(" \t") == std::string::npos)
    lines.pop_back();
  if (!lines.empty()) {
    text += "\r\n\r\n" + std::string(kOutputHeading);
    const std::size_t first =
        lines.size() > kShownOutputLines ? lines.size() - kShownOutputLines : 0;
    for (std::size_t i = first; i < lines.size(); ++i) text += "\r\n" + lines[i];
  }
  return text;
}

}  // namespace firmware
