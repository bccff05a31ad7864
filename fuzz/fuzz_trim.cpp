// The trimming of the system's error descriptions: a prefix of the text,
// with only blanks, control characters and full stops cut from its end.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/platform_texts.h"

namespace {

bool Trimmable(unsigned char c) { return c <= 0x20 || c == 0x7F || c == '.'; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::string trimmed = platform::TrimSystemText(text);
  if (text.compare(0, trimmed.size(), trimmed) != 0) __builtin_trap();
  for (std::size_t i = trimmed.size(); i < text.size(); ++i)
    if (!Trimmable(static_cast<unsigned char>(text[i]))) __builtin_trap();
  if (!trimmed.empty() && Trimmable(static_cast<unsigned char>(trimmed.back()))) __builtin_trap();
  return 0;
}
