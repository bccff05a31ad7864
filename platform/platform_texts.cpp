#include "platform/platform_texts.h"

namespace platform {

namespace {

std::string FileErrorText(const std::string& path, std::string_view verb,
                          const std::string& cause) {
  std::string text = "Datei \"" + path + "\" kann nicht ";
  text += verb;
  text += " werden.";
  if (!cause.empty()) text += " " + cause;
  return text;
}

}  // namespace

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

std::string CannotCreateFileText(const std::string& path, const std::string& cause) {
  return FileErrorText(path, "erstellt", cause);
}

std::string CannotStartFileText(const std::string& path, const std::string& cause) {
  return FileErrorText(path, "gestartet", cause);
}

std::string CannotReadFileText(const std::string& path, const std::string& cause) {
  return FileErrorText(path, "gelesen", cause);
}

std::string CannotWriteFileText(const std::string& path, const std::string& cause) {
  return FileErrorText(path, "geschrieben", cause);
}

std::string UsbBusUnreadableText(const std::string& cause) {
  std::string text = "Die angeschlossenen USB-Geräte können nicht gelesen werden.";
  if (!cause.empty()) text += " " + cause;
  return text;
}

std::string TrimSystemText(std::string text) {
  while (!text.empty()) {
    const auto c = static_cast<unsigned char>(text.back());
    if (c <= 0x20 || c == 0x7F || c == '.') {
      text.pop_back();
    } else {
      break;
    }
  }
  return text;
}

}  // namespace platform
