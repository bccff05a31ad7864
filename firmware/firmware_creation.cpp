#include "firmware/firmware_creation.h"

#include <cstdio>

namespace firmware {

namespace {

constexpr std::string_view kShellCharacters = "\"%&<>^|";

}  // namespace

std::string ScriptPath(const std::string& programFolder) {
  return programFolder + std::string(kScriptName);
}

std::string SuccessMessage(const std::string& programFolder) {
  return "Ihre Firmware wurde erstellt und ist nun im Ordner \"" + programFolder +
         std::string(kOutputFolderName) + "\" verfügbar.";
}

std::string MissingScriptMessage() {
  return "Die Datei \"" + std::string(kScriptName) +
         "\" konnte nicht gefunden werden. Bitte laden Sie die Firmware neu von " +
         std::string(kDownloadAddress) + " herunter.";
}

std::optional<std::string> ForbiddenCharacterMessage(std::string_view serial) {
  for (char c : serial) {
    const auto code = static_cast<unsigned char>(c);
    if (code < 0x20 || code == 0x7F) {
      char text[96];
      std::snprintf(text, sizeof text,
                    "Die Seriennummer darf kein Steuerzeichen enthalten (Zeichencode 0x%02X).",
                    code);
      return std::string(text);
    }
    if (kShellCharacters.find(c) != std::string_view::npos) {
      return "Die Seriennummer darf das Zeichen '" + std::string(1, c) +
             "' nicht enthalten (nicht erlaubt: \" % & < > ^ | und Steuerzeichen).";
    }
  }
  return std::nullopt;
}

}  // namespace firmware
