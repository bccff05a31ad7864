// A build script's output line as a terminal shows it: whatever the bytes,
// the result is valid UTF-8 without a control character, and no longer than
// the line's characters and the widest move of the cursor allow.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "firmware/firmware_creation.h"
#include "serial/utf16.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string line(reinterpret_cast<const char*>(data), size);
  const std::string shown = firmware::TerminalLine(line);
  if (serial::FirstInvalidUtf8(shown) != std::string_view::npos) __builtin_trap();
  std::size_t at = 0, characters = 0;
  while (at < shown.size()) {
    const char32_t c = serial::NextCodePoint(shown, at);
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) __builtin_trap();
    ++characters;
  }
  if (characters > size + 1008) __builtin_trap();
  return 0;
}
