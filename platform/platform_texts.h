// German texts of the platform layer's errors, the shared trimming of the
// system's descriptions, and the filling of every message's named places.
#pragma once

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

namespace platform {

// One named place of a message: {name} in its text stands for `value`.
struct Field {
  std::string_view name;
  std::string_view value;
};

// `text` with each {name} that `fields` names replaced by its value. A
// value is put in as it is, never read for places of its own, so a serial
// or a path holding braces stays what it is; a place no field names stays
// in the text, where the tests of the messages see it.
std::string Fill(std::string_view text, std::span<const Field> fields);
inline std::string Fill(std::string_view text, std::initializer_list<Field> fields) {
  return Fill(text, std::span<const Field>(fields.begin(), fields.size()));
}

inline constexpr std::string_view kStreamWriteError = "Stream-Schreibfehler";
// Followed by the number, where the system has no description for a code.
inline constexpr std::string_view kErrorCode = "Fehlercode ";
// The package's lock file, beside its build script.
inline constexpr std::string_view kLockFileName = "Firmwaretool.lock";
// Causes of the program's own, where the system would not refuse.
inline constexpr std::string_view kNotARegularFile = "Sie ist keine gewöhnliche Datei";
inline constexpr std::string_view kWriteProtected = "Sie ist schreibgeschützt";
inline constexpr std::string_view kProgramFolderUnknown =
    "Der Ordner des Programms kann nicht ermittelt werden.";

// Why a USB device's serial is not known.
inline constexpr std::string_view kNoSerial = "ohne Seriennummer";
inline constexpr std::string_view kSerialNotReadable = "Seriennummer nicht lesbar";
inline constexpr std::string_view kSerialNotReadableByWindows =
    "Seriennummer für Windows nicht lesbar";

// The error for a list of USB devices that cannot be read: the system's
// cause follows.
std::string UsbBusUnreadableText(const std::string& cause);

// The error for a file that cannot be created: names the path, then the
// system's cause.
std::string CannotCreateFileText(const std::string& path, const std::string& cause);

// The error for a file that cannot be started: names the path, then the
// system's cause.
std::string CannotStartFileText(const std::string& path, const std::string& cause);

// The errors for a file that cannot be read, or not written to: the path,
// then the system's cause.
std::string CannotReadFileText(const std::string& path, const std::string& cause);
std::string CannotWriteFileText(const std::string& path, const std::string& cause);

// Removes blanks, control characters and full stops from the end of a text.
std::string TrimSystemText(std::string text);

}  // namespace platform
