// The firmware creation command's names and German messages, and the check
// that keeps a typed serial from changing the build script's command line.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace firmware {

inline constexpr std::string_view kScriptName = "CompileAs.bat";
inline constexpr std::string_view kOutputFolderName = "output";
inline constexpr std::string_view kDownloadAddress = "https://www.varelumendmx.de/firmware";

inline constexpr std::string_view kTooManyCharacters = "Sie haben zu viele Zeichen eingegeben!";
inline constexpr std::string_view kTooFewCharacters = "Sie haben zu wenig Zeichen eingegeben!";

// <programFolder>CompileAs.bat
std::string ScriptPath(const std::string& programFolder);

// Ihre Firmware wurde erstellt und ist nun im Ordner "<programFolder>output" verfügbar.
std::string SuccessMessage(const std::string& programFolder);

// Die Datei "CompileAs.bat" konnte nicht gefunden werden. Bitte laden ...
std::string MissingScriptMessage();

// The refusal for a serial that holds a character the command line of the
// build script would read as its own (" % & < > ^ |) or a control character;
// nullopt when the serial may be passed on.
std::optional<std::string> ForbiddenCharacterMessage(std::string_view serial);

}  // namespace firmware
