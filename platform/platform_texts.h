// German texts of the platform layer's errors, and the shared trimming of
// the system's descriptions.
#pragma once

#include <string>
#include <string_view>

namespace platform {

inline constexpr std::string_view kStreamWriteError = "Stream-Schreibfehler";
inline constexpr std::string_view kProgramFolderUnknown =
    "Der Ordner des Programms kann nicht ermittelt werden.";

// "Datei "<path>" kann nicht erstellt werden. <cause>"
std::string CannotCreateFileText(const std::string& path, const std::string& cause);

// "Datei "<path>" kann nicht gestartet werden. <cause>"
std::string CannotStartFileText(const std::string& path, const std::string& cause);

// Removes blanks, control characters and full stops from the end of a text.
std::string TrimSystemText(std::string text);

}  // namespace platform
