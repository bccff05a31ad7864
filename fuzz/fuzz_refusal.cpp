// The refusal of a typed serial: a serial with a character that cmd.exe reads
// as its own or a control character is always refused; a passed one holds
// none of them; a refusal is valid UTF-8 and names what it refuses.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "firmware/firmware_creation.h"
#include "serial/utf16.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view serial(reinterpret_cast<const char*>(data), size);
  bool plainlyBad = false;
  for (std::size_t i = 0; i < size; ++i) {
    const std::uint8_t b = data[i];
    if (b < 0x20 || b == 0x7F ||
        std::string_view("\"%&<>^|!").find(static_cast<char>(b)) != std::string_view::npos)
      plainlyBad = true;
    // U+0080 to U+009F, the C1 controls, in UTF-8.
    if (b == 0xC2 && i + 1 < size && data[i + 1] >= 0x80 && data[i + 1] <= 0x9F) plainlyBad = true;
  }
  const auto refusal = firmware::ForbiddenCharacterMessage(serial);
  if (plainlyBad && !refusal) __builtin_trap();
  if (refusal) {
    const std::string& text = *refusal;
    if (text.rfind("Die Seriennummer darf ", 0) != 0) __builtin_trap();
    // Valid UTF-8: encoding its units again gives the same byte count only
    // when no replacement character was needed.
    for (char16_t unit : serial::ToUtf16(text))
      if (unit == 0xFFFD && text.find("\xEF\xBF\xBD") == std::string::npos) __builtin_trap();
    // A named character is one of the serial's.
    const std::size_t open = text.find("Zeichen '");
    if (open != std::string::npos) {
      const std::size_t start = open + 9;
      const std::size_t end = text.find("' nicht enthalten", start);
      if (end == std::string::npos) __builtin_trap();
      if (serial.find(text.substr(start, end - start)) == std::string_view::npos) __builtin_trap();
    } else if (text.find("(Zeichencode 0x") == std::string::npos) {
      __builtin_trap();
    }
  }
  return 0;
}
