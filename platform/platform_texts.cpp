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
