// The character list and the filled header for any serial: the header is
// the template but for line 118, stays plain ASCII with CR LF line ends, and
// its serial setting holds, constant for constant, the UTF-16 units of the
// serial as a decoder of its own (not the program's) finds them.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "firmware/usb_config_header.h"
#include "firmware/usb_config_template.h"

namespace {

std::vector<std::string> Lines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t at; (at = text.find("\r\n", start)) != std::string_view::npos; start = at + 2)
    lines.emplace_back(text.substr(start, at - start));
  if (start != text.size()) __builtin_trap();  // every line ends in CR LF
  return lines;
}

// The UTF-16 code units of a byte string, decoded after the table of
// well-formed UTF-8 sequences (Unicode, table 3-7) rather than by the
// program's bit arithmetic: a byte that begins no well-formed sequence is
// one U+FFFD.
std::vector<std::uint16_t> ReferenceUnits(std::string_view text) {
  struct Range {
    unsigned char low, high;
  };
  struct Form {
    Range lead;
    Range second;
    int length;
  };
  static const Form kForms[] = {
      {{0xC2, 0xDF}, {0x80, 0xBF}, 2}, {{0xE0, 0xE0}, {0xA0, 0xBF}, 3},
      {{0xE1, 0xEC}, {0x80, 0xBF}, 3}, {{0xED, 0xED}, {0x80, 0x9F}, 3},
      {{0xEE, 0xEF}, {0x80, 0xBF}, 3}, {{0xF0, 0xF0}, {0x90, 0xBF}, 4},
      {{0xF1, 0xF3}, {0x80, 0xBF}, 4}, {{0xF4, 0xF4}, {0x80, 0x8F}, 4},
  };
  const auto in = [](unsigned char b, Range r) { return b >= r.low && b <= r.high; };
  std::vector<std::uint16_t> units;
  std::size_t at = 0;
  while (at < text.size()) {
    const auto lead = static_cast<unsigned char>(text[at]);
    if (lead < 0x80) {
      units.push_back(lead);
      ++at;
      continue;
    }
    int length = 0;
    for (const Form& form : kForms) {
      if (!in(lead, form.lead) || at + form.length > text.size()) continue;
      bool wellFormed = in(static_cast<unsigned char>(text[at + 1]), form.second);
      for (int i = 2; i < form.length; ++i)
        wellFormed = wellFormed && in(static_cast<unsigned char>(text[at + i]), {0x80, 0xBF});
      if (wellFormed) length = form.length;
    }
    if (length == 0) {
      units.push_back(0xFFFD);
      ++at;
      continue;
    }
    std::uint32_t code = lead & (0x7F >> length);
    for (int i = 1; i < length; ++i)
      code = code * 64 + (static_cast<unsigned char>(text[at + i]) - 0x80);
    if (code >= 0x10000) {
      units.push_back(static_cast<std::uint16_t>(0xD800 + ((code - 0x10000) >> 10)));
      units.push_back(static_cast<std::uint16_t>(0xDC00 + ((code - 0x10000) & 0x3FF)));
    } else {
      units.push_back(static_cast<std::uint16_t>(code));
    }
    at += static_cast<std::size_t>(length);
  }
  return units;
}

// The code units that the constants of a list stand for: 'c', '\'' and
// '\\', or 0xHHHH, comma separated; stops (returning false) at anything else.
bool ListUnits(std::string_view list, std::vector<std::uint16_t>& units) {
  units.clear();
  std::size_t at = 0;
  while (at < list.size()) {
    if (list.substr(at, 2) == "0x") {
      if (at + 6 > list.size()) return false;
      std::uint16_t value = 0;
      for (std::size_t i = at + 2; i < at + 6; ++i) {
        const auto digit = std::string_view("0123456789ABCDEF").find(list[i]);
        if (digit == std::string_view::npos) return false;
        value = static_cast<std::uint16_t>(value * 16 + digit);
      }
      // Printable ASCII, the apostrophe and backslash aside, is written as a character.
      if (value >= 0x20 && value < 0x7F && value != '\'' && value != '\\') return false;
      units.push_back(value);
      at += 6;
    } else if (list.substr(at, 4) == "'\\''" || list.substr(at, 4) == "'\\\\'") {
      units.push_back(static_cast<unsigned char>(list[at + 2]));
      at += 4;
    } else if (at + 3 <= list.size() && list[at] == '\'' && list[at + 2] == '\'' &&
               list[at + 1] >= 0x20 && list[at + 1] < 0x7F && list[at + 1] != '\'' &&
               list[at + 1] != '\\') {
      units.push_back(static_cast<unsigned char>(list[at + 1]));
      at += 3;
    } else {
      return false;
    }
    if (at < list.size()) {
      if (list[at] != ',') return false;
      if (++at == list.size()) return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view serial(reinterpret_cast<const char*>(data), size);
  const std::string header = firmware::MakeUsbConfigHeader(serial);
  for (char c : header) {
    const auto b = static_cast<unsigned char>(c);
    if (b >= 0x7F || (b < 0x20 && b != '\r' && b != '\n')) __builtin_trap();
  }
  const auto made = Lines(header);
  static const auto plain = Lines(firmware::UsbConfigTemplate());
  if (made.size() != 150 || plain.size() != 150) __builtin_trap();
  for (std::size_t i = 0; i < 150; ++i) {
    if (i != 117 && made[i] != plain[i]) __builtin_trap();
  }
  const std::string_view prefix = "#define USB_CFG_SERIAL_NUMBER     ";
  if (made[117].rfind(prefix, 0) != 0) __builtin_trap();
  std::vector<std::uint16_t> units;
  if (!ListUnits(std::string_view(made[117]).substr(prefix.size()), units)) __builtin_trap();
  if (units != ReferenceUnits(serial)) __builtin_trap();
  if (firmware::MakeSerialCharacterList(serial) != made[117].substr(prefix.size()))
    __builtin_trap();
  return 0;
}
