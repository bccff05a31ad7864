// The Windows back end's files and process facts, through the wide-character
// API for every path so that a program folder of any name works: the
// program's own path, the tests and writes of files (a new header through a
// temporary file, flushed and renamed; the ledger appended and flushed),
// standard output and error, the clock, the system's random numbers and
// the system's text for an error.
#include <windows.h>

#include <ntsecapi.h>
#include <shellapi.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/platform_texts.h"
#include "platform/windows/wide_text.h"

namespace platform {

std::wstring Widen(std::string_view utf8) {
  if (utf8.empty()) return {};
  const int size =
      ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), size);
  return wide;
}

std::string Narrow(std::wstring_view wide) {
  if (wide.empty()) return {};
  const int size = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                         nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(size), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), size,
                        nullptr, nullptr);
  return utf8;
}

char PathSeparator() { return '\\'; }

bool RunsBatchFiles() { return true; }

std::string ProgramFolder() {
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    const DWORD length =
        ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) {
      throw Error(std::string(kProgramFolderUnknown) + " " + SystemErrorText(::GetLastError()));
    }
    if (length < buffer.size()) {
      std::wstring path(buffer.data(), length);
      return Narrow(path.substr(0, path.find_last_of(L"\\/") + 1));
    }
    buffer.resize(buffer.size() * 2);
  }
}

std::optional<std::size_t> LongestScriptFolder() {
  // The script's full path must stay below MAX_PATH: the shell does not
  // start a longer one (the path is not found), and cmd.exe, which runs it,
  // says "File name is too long", and beyond MAX_PATH - 1 cannot enter the
  // folder at all and runs the script in the Windows folder instead.
  constexpr std::size_t kScriptName = sizeof "CompileAs.bat" - 1;
  return MAX_PATH - 1 - kScriptName;
}

std::optional<char> CharacterTheShellWouldChange(const std::string& path) {
  // cmd.exe expands %NAME% and %digits on the command line that starts the
  // script, so a folder named x%OS%y would start another package's script.
  if (path.find('%') != std::string::npos) return '%';
  return std::nullopt;
}

std::vector<std::string> CommandLineArguments(int argc, char** /*argv*/) {
  // Without arguments the window opens: shell32.dll, which parses them, is
  // not loaded for that.
  std::vector<std::string> arguments;
  if (argc <= 1) return arguments;
  int count = 0;
  wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (wide == nullptr) return arguments;
  for (int i = 1; i < count; ++i) arguments.push_back(Narrow(wide[i]));
  ::LocalFree(wide);
  return arguments;
}

std::optional<std::string> FullFolderPath(const std::string& path) {
  if (!FolderExists(path)) return std::nullopt;
  const std::wstring wide = Widen(path);
  const DWORD size = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (size == 0) return std::nullopt;
  std::wstring full(size, L'\0');
  const DWORD length = ::GetFullPathNameW(wide.c_str(), size, full.data(), nullptr);
  if (length == 0 || length >= size) return std::nullopt;
  full.resize(length);
  if (full.back() != L'\\' && full.back() != L'/') full += L'\\';
  return Narrow(full);
}

namespace {

// The stream's handle; a window program started from a prompt has no
// console of its own and writes to that prompt's. Null where there is none.
HANDLE StandardHandle(StandardStream stream) {
  const DWORD which = stream == StandardStream::Output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE;
  HANDLE handle = ::GetStdHandle(which);
  static const bool attached = (handle == nullptr || handle == INVALID_HANDLE_VALUE) &&
                               ::AttachConsole(ATTACH_PARENT_PROCESS);
  if (attached && (handle == nullptr || handle == INVALID_HANDLE_VALUE)) {
    handle = ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    ::SetStdHandle(which, handle);
  }
  return handle == INVALID_HANDLE_VALUE ? nullptr : handle;
}

}  // namespace

bool HasStandardStream(StandardStream stream) { return StandardHandle(stream) != nullptr; }

bool ShownInTerminal(StandardStream stream) {
  DWORD mode = 0;
  const HANDLE handle = StandardHandle(stream);
  return handle != nullptr && ::GetConsoleMode(handle, &mode);
}

bool WriteStandard(StandardStream stream, std::string_view text) {
  const HANDLE handle = StandardHandle(stream);
  if (handle == nullptr) return true;
  DWORD mode = 0;
  if (::GetConsoleMode(handle, &mode)) {
    const std::wstring wide = Widen(text);
    DWORD written = 0;
    return ::WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &written,
                           nullptr) &&
           written == wide.size();
  }
  std::string bytes;
  bytes.reserve(text.size());
  for (char c : text) {
    if (c == '\n') bytes += '\r';
    bytes += c;
  }
  // A pipe whose reader has gone refuses the write (ERROR_NO_DATA,
  // ERROR_BROKEN_PIPE); the program is not ended for it.
  DWORD written = 0;
  return ::WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
         written == bytes.size();
}

bool FolderExists(const std::string& path) {
  const DWORD attributes = ::GetFileAttributesW(Widen(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool FileExists(const std::string& path) {
  const DWORD attributes = ::GetFileAttributesW(Widen(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

void WriteNewFile(const std::string& path, std::string_view bytes) {
  const std::wstring target = Widen(path);
  // Windows refuses to replace a read-only file; Wine running as root
  // would replace it, so the program refuses it itself.
  const DWORD existing = ::GetFileAttributesW(target.c_str());
  if (existing != INVALID_FILE_ATTRIBUTES && (existing & FILE_ATTRIBUTE_READONLY) != 0) {
    throw Error(CannotCreateFileText(path, SystemErrorText(ERROR_ACCESS_DENIED)));
  }
  std::wstring temporary;
  HANDLE file = INVALID_HANDLE_VALUE;
  for (unsigned attempt = 0; file == INVALID_HANDLE_VALUE; ++attempt) {
    wchar_t suffix[40];
    ::wsprintfW(suffix, L".tmp-%lu-%u", ::GetCurrentProcessId(), attempt);
    temporary = target + suffix;
    file = ::CreateFileW(temporary.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
    const DWORD cause = ::GetLastError();
    if (file == INVALID_HANDLE_VALUE && (cause != ERROR_FILE_EXISTS || attempt >= 100)) {
      throw Error(CannotCreateFileText(path, SystemErrorText(cause)));
    }
  }
  DWORD written = 0;
  const BOOL ok =
      ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
      written == bytes.size() && ::FlushFileBuffers(file);
  const BOOL closed = ::CloseHandle(file);
  if (!ok || !closed) {
    ::DeleteFileW(temporary.c_str());
    throw Error(std::string(kStreamWriteError));
  }
  // Fails, leaving the old header, when it is read-only or held open by a
  // reader that does not share deletion.
  if (!::MoveFileExW(temporary.c_str(), target.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    const DWORD cause = ::GetLastError();
    ::DeleteFileW(temporary.c_str());
    throw Error(CannotCreateFileText(path, SystemErrorText(cause)));
  }
}

namespace {

// Whether an open handle is a regular file on a disk: no device (NUL, CON),
// no pipe, no folder.
bool IsRegularDiskFile(HANDLE file) {
  if (::GetFileType(file) != FILE_TYPE_DISK) return false;
  BY_HANDLE_FILE_INFORMATION information{};
  return ::GetFileInformationByHandle(file, &information) &&
         (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

}  // namespace

std::optional<std::uint64_t> ReadFileInPieces(const std::string& path,
                                              void (*onPiece)(void* context, std::string_view),
                                              void* context, std::uint64_t from,
                                              std::uint64_t most) {
  // Backup semantics open a folder too, so that it is told from a file
  // that cannot be opened. Opening a pipe or a device returns at once; what
  // is no disk file is refused before anything is read, so no read waits.
  const HANDLE file = ::CreateFileW(
      Widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD cause = ::GetLastError();
    // No file of that name: none, or a folder on its way missing.
    if (cause == ERROR_FILE_NOT_FOUND || cause == ERROR_PATH_NOT_FOUND) return std::nullopt;
    throw Error(CannotReadFileText(path, SystemErrorText(cause)));
  }
  if (!IsRegularDiskFile(file)) {
    ::CloseHandle(file);
    throw Error(CannotReadFileText(path, std::string(kNotARegularFile)));
  }
  LARGE_INTEGER length{};
  ::GetFileSizeEx(file, &length);
  const auto size = static_cast<std::uint64_t>(length.QuadPart);
  if (from >= size) most = 0;
  DWORD cause = ERROR_SUCCESS;
  LARGE_INTEGER start{};
  start.QuadPart = static_cast<LONGLONG>(from);
  if (from != 0 && most != 0 && !::SetFilePointerEx(file, start, nullptr, FILE_BEGIN)) {
    cause = ::GetLastError();
    most = 0;
  }
  // Large reads: each one is a call into the system (under Wine, more).
  std::vector<char> buffer(1024 * 1024);
  while (most != 0) {
    DWORD got = 0;
    const auto wanted = static_cast<DWORD>(std::min<std::uint64_t>(buffer.size(), most));
    if (!::ReadFile(file, buffer.data(), wanted, &got, nullptr)) {
      cause = ::GetLastError();
      break;
    }
    if (got == 0) break;
    most -= got;
    try {
      onPiece(context, std::string_view(buffer.data(), got));
    } catch (...) {
      ::CloseHandle(file);
      throw;
    }
  }
  ::CloseHandle(file);
  if (cause != ERROR_SUCCESS && cause != ERROR_HANDLE_EOF) {
    throw Error(CannotReadFileText(path, SystemErrorText(cause)));
  }
  return size;
}

std::optional<std::string> ReadWholeFile(const std::string& path) {
  std::string bytes;
  auto append = [](void* to, std::string_view piece) { *static_cast<std::string*>(to) += piece; };
  if (!ReadFileInPieces(path, append, &bytes)) return std::nullopt;
  return bytes;
}

namespace {

// Opens the file for appending, or answers INVALID_HANDLE_VALUE when there
// is no such file and `creation` makes none. Throws
// Error(CannotWriteFileText) for what CheckAppendable refuses.
HANDLE OpenForAppending(const std::string& path, DWORD creation) {
  const std::wstring wide = Widen(path);
  // Wine running as root would open a read-only file for writing, and a
  // folder opened for appending fails with a cause that names no folder.
  const DWORD attributes = ::GetFileAttributesW(wide.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      throw Error(CannotWriteFileText(path, std::string(kNotARegularFile)));
    }
    if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) {
      throw Error(CannotWriteFileText(path, std::string(kWriteProtected)));
    }
  }
  const HANDLE file =
      ::CreateFileW(wide.c_str(), FILE_APPEND_DATA | FILE_READ_ATTRIBUTES, FILE_SHARE_READ, nullptr,
                    creation, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD cause = ::GetLastError();
    if (creation == OPEN_EXISTING &&
        (cause == ERROR_FILE_NOT_FOUND || cause == ERROR_PATH_NOT_FOUND)) {
      return INVALID_HANDLE_VALUE;
    }
    throw Error(CannotWriteFileText(path, SystemErrorText(cause)));
  }
  if (!IsRegularDiskFile(file)) {
    ::CloseHandle(file);
    throw Error(CannotWriteFileText(path, std::string(kNotARegularFile)));
  }
  return file;
}

}  // namespace

void CheckAppendable(const std::string& path) {
  const HANDLE file = OpenForAppending(path, OPEN_EXISTING);
  if (file != INVALID_HANDLE_VALUE) ::CloseHandle(file);
}

void AppendToFile(const std::string& path, std::string_view bytes) {
  const HANDLE file = OpenForAppending(path, OPEN_ALWAYS);
  DWORD written = 0;
  const BOOL ok =
      ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
      written == bytes.size() && ::FlushFileBuffers(file);
  const DWORD cause = ok ? ERROR_SUCCESS : ::GetLastError();
  const BOOL closed = ::CloseHandle(file);
  if (!ok || !closed) {
    throw Error(CannotWriteFileText(
        path, SystemErrorText(cause != ERROR_SUCCESS ? cause : ERROR_WRITE_FAULT)));
  }
}

namespace {

// A FILETIME counts 100-nanosecond steps since 1601-01-01 UTC.
constexpr std::int64_t kStepsPerSecond = 10000000;
constexpr std::int64_t kStepsFrom1601To1970 = 11644473600LL * kStepsPerSecond;

}  // namespace

std::vector<FolderEntry> ListFolder(const std::string& folder) {
  std::vector<FolderEntry> entries;
  std::wstring pattern = Widen(folder);
  if (!pattern.empty() && pattern.back() != L'\\' && pattern.back() != L'/') pattern += L'\\';
  pattern += L'*';
  WIN32_FIND_DATAW found{};
  const HANDLE search = ::FindFirstFileW(pattern.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return entries;
  do {
    const std::wstring name = found.cFileName;
    if (name == L"." || name == L"..") continue;
    ULARGE_INTEGER time{};
    time.LowPart = found.ftLastWriteTime.dwLowDateTime;
    time.HighPart = found.ftLastWriteTime.dwHighDateTime;
    // 100-nanosecond steps since 1601 to seconds and nanoseconds since 1970.
    const auto steps = static_cast<std::int64_t>(time.QuadPart) - kStepsFrom1601To1970;
    const std::int64_t seconds = steps / kStepsPerSecond - (steps % kStepsPerSecond < 0 ? 1 : 0);
    entries.push_back({Narrow(name), (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0,
                       (static_cast<std::uint64_t>(found.nFileSizeHigh) << 32) | found.nFileSizeLow,
                       seconds, steps * 100});
  } while (::FindNextFileW(search, &found));
  ::FindClose(search);
  return entries;
}

std::int64_t UtcNow() {
  FILETIME now{};
  ::GetSystemTimeAsFileTime(&now);
  ULARGE_INTEGER time{};
  time.LowPart = now.dwLowDateTime;
  time.HighPart = now.dwHighDateTime;
  return static_cast<std::int64_t>(time.QuadPart / 10000000ULL) - 11644473600LL;
}

std::string SystemErrorText(unsigned long code) {
  wchar_t* buffer = nullptr;
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::string text;
  if (length != 0 && buffer != nullptr) text = Narrow(std::wstring_view(buffer, length));
  if (buffer != nullptr) ::LocalFree(buffer);
  text = TrimSystemText(text);
  if (text.empty()) text = std::string(kErrorCode) + std::to_string(code);
  return text;
}

std::uint64_t HighResolutionClock() {
  LARGE_INTEGER counter{};
  if (::QueryPerformanceCounter(&counter)) return static_cast<std::uint64_t>(counter.QuadPart);
  return ::GetTickCount64();
}

// RtlGenRandom rather than BCryptGenRandom: advapi32.dll is loaded in every
// process anyway, while bcrypt.dll (under Wine with its TLS libraries) costs
// the start-up about 2 MB.
std::uint64_t SystemRandom64() {
  std::uint64_t value = 0;
  if (!::RtlGenRandom(&value, sizeof value)) return 0;
  return value;
}

}  // namespace platform
