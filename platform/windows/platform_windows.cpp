// The platform layer on Windows: the wide-character API for every path, so
// that a program folder of any name works.
#include <windows.h>

#include <ntsecapi.h>
#include <shellapi.h>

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

bool WriteStandard(StandardStream stream, std::string_view text) {
  const DWORD which = stream == StandardStream::Output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE;
  HANDLE handle = ::GetStdHandle(which);
  // A window program started from a prompt has no console of its own.
  static const bool attached = (handle == nullptr || handle == INVALID_HANDLE_VALUE) &&
                               ::AttachConsole(ATTACH_PARENT_PROCESS);
  if (attached && (handle == nullptr || handle == INVALID_HANDLE_VALUE)) {
    handle = ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    ::SetStdHandle(which, handle);
  }
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return true;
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
  DWORD written = 0;
  return ::WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
         written == bytes.size();
}

void DeferEndRequests(std::function<void()> /*onRequest*/) {}

void EndAsRequested() {}

std::optional<std::size_t> LongestScriptFolder() { return std::nullopt; }

void CheckAppendable(const std::string& /*path*/) {}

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

std::optional<std::string> ReadWholeFile(const std::string& path) {
  const HANDLE file = ::CreateFileW(Widen(path).c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD cause = ::GetLastError();
    if (cause == ERROR_FILE_NOT_FOUND) return std::nullopt;
    throw Error(CannotReadFileText(path, SystemErrorText(cause)));
  }
  std::string bytes;
  char buffer[8192];
  for (;;) {
    DWORD got = 0;
    if (!::ReadFile(file, buffer, sizeof buffer, &got, nullptr)) {
      const DWORD cause = ::GetLastError();
      ::CloseHandle(file);
      throw Error(CannotReadFileText(path, SystemErrorText(cause)));
    }
    if (got == 0) break;
    bytes.append(buffer, got);
  }
  ::CloseHandle(file);
  return bytes;
}

void AppendToFile(const std::string& path, std::string_view bytes) {
  const HANDLE file =
      ::CreateFileW(Widen(path).c_str(), FILE_APPEND_DATA | FILE_READ_ATTRIBUTES, FILE_SHARE_READ,
                    nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    throw Error(CannotWriteFileText(path, SystemErrorText(::GetLastError())));
  }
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
    // 100-nanosecond steps since 1601 to seconds since 1970.
    const auto seconds = static_cast<std::int64_t>(time.QuadPart / 10000000ULL) - 11644473600LL;
    entries.push_back({Narrow(name), (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0,
                       (static_cast<std::uint64_t>(found.nFileSizeHigh) << 32) | found.nFileSizeLow,
                       seconds,
                       (static_cast<std::int64_t>(time.QuadPart) - 116444736000000000LL) * 100});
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

struct StartedScript::Native {
  HANDLE process = nullptr;
  ~Native() {
    if (process != nullptr) ::CloseHandle(process);
  }
};

StartedScript::StartedScript(std::unique_ptr<Native> native) : native_(std::move(native)) {}
StartedScript::StartedScript(StartedScript&&) noexcept = default;
StartedScript& StartedScript::operator=(StartedScript&&) noexcept = default;
StartedScript::~StartedScript() = default;

ScriptOutcome StartedScript::Wait(const std::function<void(std::string_view)>& /*onOutput*/) {
  ScriptOutcome outcome;
  // Without a process (the shell handed the start to one running already)
  // there is nothing to wait for and nothing known to have failed.
  if (native_->process == nullptr) return outcome;
  ::WaitForSingleObject(native_->process, INFINITE);
  DWORD code = 0;
  if (::GetExitCodeProcess(native_->process, &code)) outcome.status = code;
  return outcome;
}

void StartedScript::Interrupt(bool /*force*/) {
  // The script's console is the user's to close.
}

namespace {

// A copy of one of the program's standard handles that a child inherits, or
// the handle itself where it cannot be copied (none at all, say).
HANDLE InheritableStandardHandle(DWORD which) {
  const HANDLE handle = ::GetStdHandle(which);
  HANDLE copy = nullptr;
  if (handle != nullptr && handle != INVALID_HANDLE_VALUE &&
      ::DuplicateHandle(::GetCurrentProcess(), handle, ::GetCurrentProcess(), &copy, 0, TRUE,
                        DUPLICATE_SAME_ACCESS)) {
    return copy;
  }
  return handle;
}

// Starts the script with cmd.exe in the program's console, with its
// standard handles, as a prompt would: the command line sees its output
// and awaits its end.
StartedScript StartInThisConsole(const std::string& script, const std::wstring& file,
                                 const std::wstring& parameters, const std::wstring& folder) {
  wchar_t system[MAX_PATH];
  const UINT length = ::GetSystemDirectoryW(system, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) {
    throw Error(CannotStartFileText(script, SystemErrorText(::GetLastError())));
  }
  const std::wstring interpreter = std::wstring(system, length) + L"\\cmd.exe";
  // cmd.exe takes what follows /c whole once it drops the outer quotes; the
  // serial holds none of the characters it would read as its own.
  std::wstring line = L"\"" + interpreter + L"\" /d /c \"\"" + file + L"\" " + parameters + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = InheritableStandardHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = InheritableStandardHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = InheritableStandardHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION process{};
  const BOOL started =
      ::CreateProcessW(interpreter.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                       folder.empty() ? nullptr : folder.c_str(), &startup, &process);
  const DWORD cause = ::GetLastError();
  for (HANDLE copy : {startup.hStdInput, startup.hStdOutput, startup.hStdError}) {
    if (copy != ::GetStdHandle(STD_INPUT_HANDLE) && copy != ::GetStdHandle(STD_OUTPUT_HANDLE) &&
        copy != ::GetStdHandle(STD_ERROR_HANDLE) && copy != nullptr &&
        copy != INVALID_HANDLE_VALUE) {
      ::CloseHandle(copy);
    }
  }
  if (!started) throw Error(CannotStartFileText(script, SystemErrorText(cause)));
  ::CloseHandle(process.hThread);
  auto native = std::make_unique<StartedScript::Native>();
  native->process = process.hProcess;
  return StartedScript(std::move(native));
}

}  // namespace

StartedScript StartScript(const std::string& script, const std::string& argument, OwnerWindow owner,
                          ScriptConsole console) {
  const std::wstring file = Widen(script);
  // A script that cmd.exe could not read would only fail inside its console;
  // the user learns the cause from the system instead.
  const HANDLE readable = ::CreateFileW(file.c_str(), GENERIC_READ,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (readable == INVALID_HANDLE_VALUE) {
    throw Error(CannotStartFileText(script, SystemErrorText(::GetLastError())));
  }
  ::CloseHandle(readable);

  const std::wstring parameters = Widen(argument);
  // The script runs in its package folder, wherever the program was started.
  const std::wstring folder = file.substr(0, file.find_last_of(L"\\/") + 1);
  if (console == ScriptConsole::Shared) return StartInThisConsole(script, file, parameters, folder);
  SHELLEXECUTEINFOW start{};
  start.cbSize = sizeof start;
  start.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
  start.hwnd = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(owner));
  start.lpVerb = L"open";
  start.lpFile = file.c_str();
  start.lpParameters = parameters.c_str();
  start.lpDirectory = folder.empty() ? nullptr : folder.c_str();
  start.nShow = SW_SHOW;
  ::SetLastError(ERROR_SUCCESS);
  if (!::ShellExecuteExW(&start)) {
    DWORD cause = ::GetLastError();
    const auto result = reinterpret_cast<INT_PTR>(start.hInstApp);
    if (cause == ERROR_SUCCESS) cause = static_cast<DWORD>(result);
    throw Error(CannotStartFileText(script, SystemErrorText(cause)));
  }
  auto native = std::make_unique<StartedScript::Native>();
  native->process = start.hProcess;
  return StartedScript(std::move(native));
}

struct PackageLock::Native {
  // One name per package folder (see TryAcquire).
  wchar_t name[64] = {};
  HANDLE mutex = nullptr;
  // Firmwaretool.lock in the package, open without sharing and deleted when
  // closed: file servers refuse a second such open from another machine,
  // which a mutex of this machine cannot see.
  HANDLE file = INVALID_HANDLE_VALUE;
  Native* next = nullptr;  // the next package this process holds
  ~Native();
};

namespace {

// The packages this process holds: a named mutex is its owner thread's
// again when that thread asks once more, and a second build in one process
// must find the package held as well.
SRWLOCK heldLock = SRWLOCK_INIT;
PackageLock::Native* held = nullptr;

// Adds the package to those held, or answers false when it is held already.
bool Hold(PackageLock::Native* native) {
  ::AcquireSRWLockExclusive(&heldLock);
  bool free = true;
  for (auto* other = held; other != nullptr; other = other->next) {
    if (::lstrcmpW(other->name, native->name) == 0) free = false;
  }
  if (free) {
    native->next = held;
    held = native;
  }
  ::ReleaseSRWLockExclusive(&heldLock);
  return free;
}

void LetGo(PackageLock::Native* native) {
  ::AcquireSRWLockExclusive(&heldLock);
  for (auto** link = &held; *link != nullptr; link = &(*link)->next) {
    if (*link == native) {
      *link = native->next;
      break;
    }
  }
  ::ReleaseSRWLockExclusive(&heldLock);
}

}  // namespace

PackageLock::Native::~Native() {
  if (file != INVALID_HANDLE_VALUE) ::CloseHandle(file);
  if (mutex == nullptr) return;
  ::ReleaseMutex(mutex);
  ::CloseHandle(mutex);
  LetGo(this);
}

PackageLock::PackageLock(std::unique_ptr<Native> native) : native_(std::move(native)) {}
PackageLock::PackageLock(PackageLock&&) noexcept = default;
PackageLock& PackageLock::operator=(PackageLock&&) noexcept = default;
PackageLock::~PackageLock() = default;

void PackageLock::ShareWith(const StartedScript& /*script*/) {}

std::optional<PackageLock> PackageLock::TryAcquire(const std::string& folder) {
  auto native = std::make_unique<Native>();
  // The name follows the folder itself, not its spelling: the volume's
  // serial number and the folder's file index are the same through a
  // symbolic link, a junction, a drive alias, an 8.3 name or any case.
  std::wstring path = Widen(folder);
  const HANDLE opened = ::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  BY_HANDLE_FILE_INFORMATION identity{};
  const bool known =
      opened != INVALID_HANDLE_VALUE && ::GetFileInformationByHandle(opened, &identity);
  if (opened != INVALID_HANDLE_VALUE) ::CloseHandle(opened);
  if (known) {
    ::wsprintfW(native->name, L"Local\\VarelumenFirmwaretool-%08lX-%08lX%08lX",
                identity.dwVolumeSerialNumber, identity.nFileIndexHigh, identity.nFileIndexLow);
  } else {
    // A folder the system cannot tell about: its upper-case path, hashed (a
    // mutex name may hold no backslash).
    if (!path.empty()) ::CharUpperBuffW(path.data(), static_cast<DWORD>(path.size()));
    std::uint64_t hash = 1469598103934665603ULL;
    for (wchar_t unit : path) {
      hash ^= static_cast<std::uint16_t>(unit);
      hash *= 1099511628211ULL;
    }
    ::wsprintfW(native->name, L"Local\\VarelumenFirmwaretool-%08lX%08lX",
                static_cast<unsigned long>(hash >> 32), static_cast<unsigned long>(hash));
  }
  if (!Hold(native.get())) return std::nullopt;
  HANDLE mutex = ::CreateMutexW(nullptr, FALSE, native->name);
  if (mutex == nullptr) {
    // No mutex to be had: nothing to share the package with either.
    LetGo(native.get());
    return PackageLock(std::move(native));
  }
  // An abandoned mutex (its holder died) is ours now, like a free one.
  const DWORD waited = ::WaitForSingleObject(mutex, 0);
  if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED) {
    ::CloseHandle(mutex);
    LetGo(native.get());
    return std::nullopt;
  }
  native->mutex = mutex;
  std::wstring lockFile = Widen(folder);
  if (!lockFile.empty() && lockFile.back() != L'\\' && lockFile.back() != L'/') lockFile += L'\\';
  lockFile += L"Firmwaretool.lock";
  native->file =
      ::CreateFileW(lockFile.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr,
                    OPEN_ALWAYS, FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  // Held open by a build on another machine. Any other failure (a package
  // on a read-only medium, say) leaves the mutex alone to hold it.
  if (native->file == INVALID_HANDLE_VALUE && ::GetLastError() == ERROR_SHARING_VIOLATION) {
    return std::nullopt;
  }
  return PackageLock(std::move(native));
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
