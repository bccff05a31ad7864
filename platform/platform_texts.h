// German texts of the platform layer's errors, and the shared trimming of
// the system's descriptions.
#pragma once

#include <string>
#include <string_view>

namespace platform {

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

// A file that cannot be made, started, read or written to, named by its
// path; the system's cause follows.
inline constexpr std::string_view kCannotCreateFile =
    "Datei \"{path}\" kann nicht erstellt werden.";
inline constexpr std::string_view kCannotStartFile =
    "Datei \"{path}\" kann nicht gestartet werden.";
inline constexpr std::string_view kCannotReadFile = "Datei \"{path}\" kann nicht gelesen werden.";
inline constexpr std::string_view kCannotWriteFile =
    "Datei \"{path}\" kann nicht geschrieben werden.";
// The list of USB devices cannot be read; the system's cause follows.
inline constexpr std::string_view kUsbBusUnreadable =
    "Die angeschlossenen USB-Geräte können nicht gelesen werden.";

// Where a USB device is plugged in, on Linux: its bus and its port path.
inline constexpr std::string_view kUsbLocation = "Bus {bus}, Port {port}";

// Why a USB device's serial is not known.
inline constexpr std::string_view kNoSerial = "ohne Seriennummer";
inline constexpr std::string_view kSerialNotReadable = "Seriennummer nicht lesbar";
inline constexpr std::string_view kSerialNotReadableByWindows =
    "Seriennummer für Windows nicht lesbar";
// A device of the package's ID pair that Windows lists, but whose instance
// ID, or whose name as the device reported it, cannot be read: it may be
// one of the package's interfaces.
inline constexpr std::string_view kInstanceIdNotReadable =
    "Geräteinstanzkennung für Windows nicht lesbar";
inline constexpr std::string_view kNameNotReadable = "Gerätename für Windows nicht lesbar";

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
