// The filling of a message's named places, and numbers as messages show
// them.
#include "message/message.h"

namespace message {

std::string Fill(std::string_view text, std::span<const Field> fields) {
  std::string filled;
  filled.reserve(text.size() + 64);
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t open = text.find('{', at);
    if (open == std::string_view::npos) break;
    const std::size_t close = text.find('}', open + 1);
    if (close == std::string_view::npos) break;
    filled.append(text, at, open - at);
    const std::string_view name = text.substr(open + 1, close - open - 1);
    const Field* field = nullptr;
    for (const Field& candidate : fields) {
      if (candidate.name == name) field = &candidate;
    }
    if (field != nullptr) {
      filled += field->value;
    } else {
      filled.append(text, open, close + 1 - open);
    }
    at = close + 1;
  }
  filled.append(text, at);
  return filled;
}

namespace {

std::string InBase(unsigned long long value, unsigned base, int digits, char pad) {
  char text[24];
  char* end = text + sizeof text;
  char* at = end;
  do {
    *--at = "0123456789ABCDEF"[value % base];
    value /= base;
  } while (value != 0);
  while (end - at < digits && at > text) *--at = pad;
  return std::string(at, end);
}

}  // namespace

std::string Hex(unsigned long long value, int digits) { return InBase(value, 16, digits, '0'); }

std::string Decimal(unsigned long long value, int digits, char pad) {
  return InBase(value, 10, digits, pad);
}

}  // namespace message
