// The filled configuration header: the serial as its list of characters,
// and the header written into usbdrv/.
#include "firmware/usb_config_header.h"

#include <vector>

#include "firmware/usb_config_template.h"
#include "platform/platform.h"
#include "serial/utf16.h"

namespace firmware {

namespace {

// Appends the item of one UTF-16 code unit as MakeSerialCharacterList
// describes it, straight into the list.
void AppendCharacterItem(std::string& list, char16_t unit) {
  if (unit == u'\'') {
    list += "'\\''";
  } else if (unit == u'\\') {
    list += "'\\\\'";
  } else if (unit >= 0x20 && unit < 0x7F) {
    const char item[] = {'\'', static_cast<char>(unit), '\''};
    list.append(item, sizeof item);
  } else {
    constexpr char kHex[] = "0123456789ABCDEF";
    const char item[] = {'0',
                         'x',
                         kHex[(unit >> 12) & 0xF],
                         kHex[(unit >> 8) & 0xF],
                         kHex[(unit >> 4) & 0xF],
                         kHex[unit & 0xF]};
    list.append(item, sizeof item);
  }
}

char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool MatchesIgnoreCase(std::string_view text, std::size_t at, std::string_view pattern) {
  if (text.size() - at < pattern.size()) return false;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (UpperAscii(text[at + i]) != UpperAscii(pattern[i])) return false;
  }
  return true;
}

// The next place from `from` where `pattern` (not empty) stands, letters
// compared without regard to case; npos when there is none.
std::size_t FindIgnoreCase(std::string_view text, std::size_t from, std::string_view pattern) {
  const char first = UpperAscii(pattern.front());
  const char lower = (first >= 'A' && first <= 'Z') ? static_cast<char>(first - 'A' + 'a') : first;
  const char both[] = {first, lower};
  const std::string_view starts(both, first == lower ? 1 : 2);
  for (std::size_t at = text.find_first_of(starts, from); at != std::string_view::npos;
       at = text.find_first_of(starts, at + 1)) {
    if (MatchesIgnoreCase(text, at, pattern)) return at;
  }
  return std::string_view::npos;
}

// The template split once at its placeholders, for headers made by copying
// the pieces with the list between them.
struct TemplatePieces {
  std::vector<std::string_view> pieces;
  std::size_t bytes = 0;
};

const TemplatePieces& SplitTemplate() {
  static const TemplatePieces split = [] {
    TemplatePieces result;
    const std::string_view text = UsbConfigTemplate();
    std::size_t at = 0;
    for (std::size_t found = FindIgnoreCase(text, 0, kSerialPlaceholder);
         found != std::string_view::npos; found = FindIgnoreCase(text, at, kSerialPlaceholder)) {
      result.pieces.push_back(text.substr(at, found - at));
      at = found + kSerialPlaceholder.size();
    }
    result.pieces.push_back(text.substr(at));
    for (std::string_view piece : result.pieces) result.bytes += piece.size();
    return result;
  }();
  return split;
}

}  // namespace

std::string MakeSerialCharacterList(std::string_view serial) {
  const std::u16string units = serial::ToUtf16(serial);
  std::string list;
  // Three characters an item and a comma between: enough unless escapes come.
  list.reserve(units.size() * 4);
  for (char16_t unit : units) {
    if (!list.empty()) list += ',';
    AppendCharacterItem(list, unit);
  }
  return list;
}

std::string MakeUsbConfigHeader(std::string_view serial) {
  const std::string list = MakeSerialCharacterList(serial);
  const TemplatePieces& split = SplitTemplate();
  std::string header;
  header.reserve(split.bytes + (split.pieces.size() - 1) * list.size());
  header += split.pieces.front();
  for (std::size_t i = 1; i < split.pieces.size(); ++i) {
    header += list;
    header += split.pieces[i];
  }
  return header;
}

std::string DriverFolder(const std::string& programFolder) {
  return programFolder + "usbdrv" + platform::PathSeparator();
}

std::string HeaderFilePath(const std::string& programFolder) {
  return DriverFolder(programFolder) + "usbconfig.h";
}

bool WriteUsbConfigHeader(const std::string& programFolder, std::string_view headerText) {
  if (!platform::FolderExists(DriverFolder(programFolder))) return false;
  platform::WriteNewFile(HeaderFilePath(programFolder), headerText);
  return true;
}

}  // namespace firmware
