// The terminal's rendering of one line of a script's output: what a user
// who ran the script by hand would have seen of it.
#include "firmware/terminal_line.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "message/message.h"
#include "serial/utf16.h"

namespace firmware {

namespace {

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
    for (char32_t c : cells_) serial::AppendUtf8(text, c);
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
    } else if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) {
      // NUL, BEL, form feed and the like: nothing to see. A NUL does not
      // end the line either.
    } else {
      row.Put(c);
    }
  }
  return row.Text();
}

namespace {

// Whether a terminal would not show the character as itself: controls,
// format and bidi characters, line and paragraph separators, spaces other
// than the blank, and the fillers and selectors that show as nothing, so
// that two serials that differ never look alike.
bool ShownEscaped(char32_t c) {
  struct Range {
    char32_t first, last;
  };
  static constexpr Range kInvisible[] = {
      {0x0000, 0x001F},   {0x007F, 0x00A0},   {0x00AD, 0x00AD},   {0x034F, 0x034F},
      {0x0600, 0x0605},   {0x061C, 0x061C},   {0x06DD, 0x06DD},   {0x070F, 0x070F},
      {0x0890, 0x0891},   {0x08E2, 0x08E2},   {0x115F, 0x1160},   {0x1680, 0x1680},
      {0x17B4, 0x17B5},   {0x180B, 0x180F},   {0x2000, 0x200F},   {0x2028, 0x202F},
      {0x205F, 0x206F},   {0x3000, 0x3000},   {0x3164, 0x3164},   {0xFE00, 0xFE0F},
      {0xFEFF, 0xFEFF},   {0xFFA0, 0xFFA0},   {0xFFF9, 0xFFFB},   {0x110BD, 0x110BD},
      {0x110CD, 0x110CD}, {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A},
      {0xE0000, 0xE0FFF},
  };
  for (const Range& range : kInvisible) {
    if (c < range.first) return false;
    if (c <= range.last) return true;
  }
  return false;
}

}  // namespace

std::string Printable(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t start = at;
    const char32_t c = serial::NextCodePoint(text, at);
    const bool invalid = c == 0xFFFD && serial::FirstInvalidUtf8(text.substr(start, at - start)) !=
                                            std::string_view::npos;
    if (!invalid && !ShownEscaped(c)) {
      shown.append(text.substr(start, at - start));
      continue;
    }
    if (invalid || c < 0x80) {
      shown += "\\x" + message::Hex(static_cast<unsigned char>(text[start]), 2);
    } else if (c <= 0xFFFF) {
      shown += "\\u" + message::Hex(c, 4);
    } else {
      shown += "\\U" + message::Hex(c, 8);
    }
  }
  return shown;
}

std::size_t TerminalWidth(std::string_view text) { return serial::Utf16Length(text); }

}  // namespace firmware
