// What the program asks of the operating system. One implementation per
// system (platform/posix, platform/windows), chosen by the build. Every path
// and text is UTF-8; failures are thrown as platform::Error whose what() is
// the German text the user sees.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace platform {

class Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The separator between a folder and the name inside it.
char PathSeparator();

// The folder of the running program's file, with its trailing separator.
std::string ProgramFolder();

// True only for an existing folder; a file of that name is no folder.
bool FolderExists(const std::string& path);

// True only for an existing file; a folder of that name is no file.
bool FileExists(const std::string& path);

// Creates the file (or empties an existing one) for this process alone and
// writes the bytes in one go; the file is closed before it returns.
// Throws Error("Datei "<path>" kann nicht erstellt werden. <cause>") when the
// file cannot be created, and Error("Stream-Schreibfehler") when the write
// stops short.
void WriteNewFile(const std::string& path, std::string_view bytes);

// Starts the build script as a separate process that outlives the program
// and is not awaited, with `argument` as its single parameter. On Windows
// through the shell's "open" verb with `ownerWindow` (a HWND) as owner; on
// POSIX as /bin/sh <script> <argument> in a new session. Throws Error("Datei
// "<script>" kann nicht gestartet werden. <cause>") when the start fails.
void StartScript(const std::string& script, const std::string& argument, void* ownerWindow);

// The system's description of an error code (errno, or a Win32 error code),
// without trailing blanks, control characters or full stops.
std::string SystemErrorText(unsigned long code);

// A reading of the system's high-resolution clock.
std::uint64_t HighResolutionClock();

// 64 bits from the operating system's random source (0 if it has none).
std::uint64_t SystemRandom64();

}  // namespace platform
