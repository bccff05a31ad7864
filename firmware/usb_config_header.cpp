#include "firmware/usb_config_header.h"

#include <cstdio>

#include "firmware/usb_config_template.h"
#include "platform/platform.h"
#include "serial/utf16.h"

namespace firmware {

namespace {

std::string CharacterItem(char16_t unit) {
  if (unit == u'\'') return "'\\''";
  if (unit == u'\\') return "'\\\\'";
  if (unit >= 0x20 && unit < 0x7F) return std::string{'\'', static_cast<char>(unit), '\''};
  char hex[8];
  std::snprintf(hex, sizeof hex, "0x%04X", static_cast<unsigned>(unit));
  return hex;
}

char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool MatchesIgnoreCase(std::string_view text, std::size_t at, std::string_view pattern) {
  if (text.size() - at < pattern.size()) return false;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (UpperAscii(text[at + i]) != UpperAscii(pattern[i])) return false;
  }
  return true;
}

}  // namespace

std::string MakeSerialCharacterList(std::string_view serial) {
  std::string list;
  for (char16_t unit : serial::ToUtf16(serial)) {
    if (!list.empty()) list += ',';
    list += CharacterItem(unit);
  }
  return list;
}

std::string ReplaceAllIgnoreCase(std::string_view text, std::string_view pattern,
                                 std::string_view replacement) {
  std::string result;
  result.reserve(text.size());
  std::size_t at = 0;
  while (at < text.size()) {
    if (!pattern.empty() && MatchesIgnoreCase(text, at, pattern)) {
      result += replacement;
      at += pattern.size();
    } else {
      result += text[at++];
    }
  }
  return result;
}

std::string MakeUsbConfigHeader(std::string_view serial) {
  return ReplaceAllIgnoreCase(UsbConfigTemplate(), kSerialPlaceholder,
                              MakeSerialCharacterList(serial));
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
