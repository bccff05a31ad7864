// The character list and the filled header for any serial: the header is
// the template but for line 118, stays plain ASCII with CR LF line ends, and
// its serial setting holds one C constant per UTF-16 unit of the serial.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "firmware/usb_config_header.h"
#include "firmware/usb_config_template.h"
#include "serial/utf16.h"

namespace {

std::vector<std::string> Lines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t at; (at = text.find("\r\n", start)) != std::string_view::npos; start = at + 2)
    lines.emplace_back(text.substr(start, at - start));
  if (start != text.size()) __builtin_trap();  // every line ends in CR LF
  return lines;
}

// Counts the constants of a list: 'c', '\'' and '\\', or 0xHHHH, comma
// separated; -1 for anything else.
long CountItems(std::string_view list) {
  long count = 0;
  std::size_t at = 0;
  while (at < list.size()) {
    if (list.substr(at, 2) == "0x") {
      if (at + 6 > list.size()) return -1;
      for (std::size_t i = at + 2; i < at + 6; ++i)
        if (std::string_view("0123456789ABCDEF").find(list[i]) == std::string_view::npos) return -1;
      at += 6;
    } else if (list.substr(at, 4) == "'\\''" || list.substr(at, 4) == "'\\\\'") {
      at += 4;
    } else if (at + 3 <= list.size() && list[at] == '\'' && list[at + 2] == '\'' &&
               list[at + 1] >= 0x20 && list[at + 1] < 0x7F && list[at + 1] != '\'' &&
               list[at + 1] != '\\') {
      at += 3;
    } else {
      return -1;
    }
    ++count;
    if (at < list.size()) {
      if (list[at] != ',') return -1;
      if (++at == list.size()) return -1;
    }
  }
  return count;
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
  const long items = CountItems(std::string_view(made[117]).substr(prefix.size()));
  if (items != static_cast<long>(serial::ToUtf16(serial).size())) __builtin_trap();
  if (firmware::MakeSerialCharacterList(serial) != made[117].substr(prefix.size()))
    __builtin_trap();
  return 0;
}
