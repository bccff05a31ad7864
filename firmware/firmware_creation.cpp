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

namespace {

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// The characters of one line on a terminal, with its cursor.
class TerminalRow {
 public:
  void Put(char32_t c) {
    StartOverIfAsked();
    if (cursor_ >= cells_.size()) cells_.resize(cursor_ + 1, U' ');
    cells_[cursor_++] = c;
  }
  void Back() {
    if (cursor_ > 0) --cursor_;
  }
  void Return() {
    startOver_ = true;
    cursor_ = 0;
  }
  void Tab() {
    StartOverIfAsked();
    MoveTo((cursor_ / 8 + 1) * 8);
  }
  // A control sequence that moves the cursor or erases; others show nothing.
  void Csi(std::string_view parameters, char final) {
    if (parameters.find_first_not_of("0123456789") != std::string_view::npos) return;
    std::size_t n = 0;
    for (char digit : parameters) n = std::min<std::size_t>(n * 10 + (digit - '0'), kWidest);
    switch (final) {
      case 'C':  // forward
        StartOverIfAsked();
        MoveTo(cursor_ + std::max<std::size_t>(n, 1));
        break;
      case 'D':  // back
        cursor_ -= std::min(cursor_, std::max<std::size_t>(n, 1));
        break;
      case 'G':  // to a column, counted from 1
        StartOverIfAsked();
        MoveTo(std::max<std::size_t>(n, 1) - 1);
        break;
      case 'K':  // erase to the end, from the start, or all of the line
        StartOverIfAsked();
        if (n == 0) {
          cells_.resize(std::min(cursor_, cells_.size()));
        } else if (n == 1) {
          std::fill_n(cells_.begin(), std::min(cursor_ + 1, cells_.size()), U' ');
        } else if (n == 2) {
          cells_.assign(std::min(cursor_, cells_.size()), U' ');
        }
        break;
      default:
        break;
    }
  }
  std::string Text() const {
    std::string text;
    for (char32_t c : cells_) AppendUtf8(text, c);
    return text;
  }

 private:
  // A move right ends at the right margin of a wide terminal (or at the end
  // of a line that is longer still).
  static constexpr std::size_t kWidest = 1000;
  void MoveTo(std::size_t column) { cursor_ = std::min(column, std::max(cells_.size(), kWidest)); }

  void StartOverIfAsked() {
    if (!startOver_) return;
    startOver_ = false;
    cells_.clear();
  }

  std::u32string cells_;
  std::size_t cursor_ = 0;
  // After a carriage return the line is written anew, but a line that ends
  // there (CR LF) keeps what it showed.
  bool startOver_ = false;
};

}  // namespace

std::string TerminalLine(std::string_view line) {
  TerminalRow row;
  std::size_t at = 0;
  // Skips a string of an escape sequence (a title, say) up to its end: BEL,
  // or ESC \ (ST).
  const auto skipString = [&] {
    while (at < line.size()) {
      const char c = line[at++];
      if (c == '\a') return;
      if (c == '\x1B' && at < line.size() && line[at] == '\\') {
        ++at;
        return;
      }
    }
  };
  // Reads a control sequence after its introducer: parameters, intermediate
  // bytes, the final byte. One that breaks off shows nothing up to the byte
  // that broke it.
  const auto controlSequence = [&] {
    const std::size_t start = at;
    while (at < line.size() && line[at] >= 0x30 && line[at] <= 0x3F) ++at;
    const std::string_view parameters = line.substr(start, at - start);
    while (at < line.size() && line[at] >= 0x20 && line[at] <= 0x2F) ++at;
    if (at < line.size() && line[at] >= 0x40 && line[at] <= 0x7E) {
      const bool intermediate = at > start + parameters.size();
      const char final = line[at++];
      if (!intermediate) row.Csi(parameters, final);
    }
  };
  while (at < line.size()) {
    const char32_t c = serial::NextCodePoint(line, at);
    if (c == 0x1B) {
      // An escape at the end, or before a character of its own, is dropped.
      if (at >= line.size() || static_cast<unsigned char>(line[at]) >= 0x80) continue;
      const char next = line[at++];
      if (next == '[') {
        controlSequence();
      } else if (next == ']' || next == 'P' || next == 'X' || next == '^' || next == '_') {
        skipString();
      } else {
        // ESC, intermediate bytes, a final byte: a character set, say.
        while (at < line.size() && line[at - 1] >= 0x20 && line[at - 1] <= 0x2F) ++at;
      }
    } else if (c == 0x9B) {
      controlSequence();
    } else if (c == 0x9D || c == 0x90 || c == 0x98 || c == 0x9E || c == 0x9F) {
      skipString();
    } else if (c == '\b') {
      row.Back();
    } else if (c == '\r') {
      row.Return();
    } else if (c == '\t') {
      row.Tab();
    } else if (c == 0) {
      row.Put(0xFFFD);  // a NUL byte neither ends the text nor vanishes
    } else if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) {
      // BEL, form feed and the like: nothing to see.
    } else {
      row.Put(c);
    }
  }
  return row.Text();
}

std::optional<std::string> BuildFailureMessage(const platform::ScriptOutcome& outcome,
                                               std::string_view scriptName,
                                               std::string_view leftBehind, bool brokenOff) {
  using End = platform::ScriptOutcome::End;
  if (outcome.end == End::Exited && outcome.status == 0 && !brokenOff) return std::nullopt;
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
