// The platform layer's error texts with their paths and causes filled in,
// and the trimming of the system's descriptions.
#include "platform/platform_texts.h"

#include "message/message.h"

namespace platform {

namespace {

// A file's error: the text with its {path}, then the system's cause, if any.
std::string WithCause(std::string_view text, const std::string& path, const std::string& cause) {
  // The cause is added after filling, so braces in it are never taken for placeholders.
  return message::Fill(text, {{"path", path}}) + (cause.empty() ? "" : " " + cause);
}

}  // namespace

std::string CannotCreateFileText(const std::string& path, const std::string& cause) {
  return WithCause(kCannotCreateFile, path, cause);
}

std::string CannotStartFileText(const std::string& path, const std::string& cause) {
  return WithCause(kCannotStartFile, path, cause);
}

std::string CannotReadFileText(const std::string& path, const std::string& cause) {
  return WithCause(kCannotReadFile, path, cause);
}

std::string CannotWriteFileText(const std::string& path, const std::string& cause) {
  return WithCause(kCannotWriteFile, path, cause);
}

std::string UsbBusUnreadableText(const std::string& cause) {
  return std::string(kUsbBusUnreadable) + (cause.empty() ? "" : " " + cause);
}

std::string TrimSystemText(std::string text) {
  while (!text.empty()) {
    // Unsigned, because where char is signed a UTF-8 byte such as 0xBC would be negative, pass as
    // <= 0x20 and be cut off.
    const auto c = static_cast<unsigned char>(text.back());
    // "Denied.\r\n" loses LF, CR and the full stop, leaving "Denied"; a text of such characters
    // alone becomes empty.
    if (c <= 0x20 || c == 0x7F || c == '.') {
      text.pop_back();
    } else {
      break;
    }
  }
  return text;
}

}  // namespace platform
