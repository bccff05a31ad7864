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

}  // namespace message
