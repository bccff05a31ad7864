// The platform layer on Windows: the wide-character API for every path, so
// that a program folder of any name works.
#include <windows.h>

#include <ntsecapi.h>
#include <shellapi.h>

#include <functional>
#include <utility>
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

namespace {

// What DeferEndRequests was given last: never destroyed, since the system
// may call the handler while the process ends.
std::function<void()>* endRequest = nullptr;
SRWLOCK endRequestLock = SRWLOCK_INIT;

// Tells the program, on the handler's thread, with what it gave last.
void TellEndRequest() {
  ::AcquireSRWLockShared(&endRequestLock);
  const std::function<void()> tell = *endRequest;
  ::ReleaseSRWLockShared(&endRequestLock);
  if (tell) tell();
}

BOOL WINAPI OnConsoleEvent(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      // The script in this console receives the event itself; the program
      // goes on to await it and record its end.
      TellEndRequest();
      return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      // Returning would end the process now. The main thread finishes what
      // it must and ends the process itself; the system ends it after its
      // timeout at the latest.
      TellEndRequest();
      ::Sleep(INFINITE);
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

void DeferEndRequests(std::function<void()> onRequest) {
  ::AcquireSRWLockExclusive(&endRequestLock);
  const bool first = endRequest == nullptr;
  if (first) {
    endRequest = new std::function<void()>(std::move(onRequest));
  } else {
    *endRequest = std::move(onRequest);
  }
  ::ReleaseSRWLockExclusive(&endRequestLock);
  // Harmless for a window program without a console: nothing calls it.
  if (first) ::SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

void EndAsRequested() {
  // The exit status the program ends with says it; nothing to add.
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

bool ReadFileInPieces(const std::string& path, void (*onPiece)(void* context, std::string_view),
                      void* context) {
  // Backup semantics open a folder too, so that it is told from a file
  // that cannot be opened. Opening a pipe or a device returns at once; what
  // is no disk file is refused before anything is read, so no read waits.
  const HANDLE file = ::CreateFileW(
      Widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD cause = ::GetLastError();
    // No file of that name: none, or a folder on its way missing.
    if (cause == ERROR_FILE_NOT_FOUND || cause == ERROR_PATH_NOT_FOUND) return false;
    throw Error(CannotReadFileText(path, SystemErrorText(cause)));
  }
  if (!IsRegularDiskFile(file)) {
    ::CloseHandle(file);
    throw Error(CannotReadFileText(path, std::string(kNotARegularFile)));
  }
  // Large reads: each one is a call into the system (under Wine, more).
  std::vector<char> buffer(1024 * 1024);
  DWORD cause = ERROR_SUCCESS;
  for (;;) {
    DWORD got = 0;
    if (!::ReadFile(file, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr)) {
      cause = ::GetLastError();
      break;
    }
    if (got == 0) break;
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
  return true;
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

struct StartedScript::Native {
  HANDLE process = nullptr;
  ~Native() {
    if (process != nullptr) ::CloseHandle(process);
  }
};

void StartedScript::Delete::operator()(Native* native) const noexcept { delete native; }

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
// `output` names the program's handle that becomes the script's standard
// output.
StartedScript StartInThisConsole(const std::string& script, const std::wstring& file,
                                 const std::wstring& parameters, const std::wstring& folder,
                                 DWORD output) {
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
  startup.hStdOutput = InheritableStandardHandle(output);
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
  return StartedScript(native.release());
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
  if (console != ScriptConsole::Own) {
    return StartInThisConsole(
        script, file, parameters, folder,
        console == ScriptConsole::SharedToError ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
  }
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
  return StartedScript(native.release());
}

struct PackageLock::Native {
  // One name per package folder (see TryAcquire).
  wchar_t name[64] = {};
  HANDLE mutex = nullptr;
  // Firmwaretool.lock in the package, open to others and locked with
  // LockFileEx: the lock reaches every process, and every machine that
  // reaches the package on a file server, which a mutex of this machine
  // cannot see. The file is never deleted: two instances must always lock
  // the same file.
  HANDLE file = INVALID_HANDLE_VALUE;
  std::wstring filePath;
  Native* next = nullptr;  // the next package this process holds
  ~Native();
};

namespace {

// The byte of Firmwaretool.lock that a build locks (the file stays empty;
// a lock beyond its end is allowed).
constexpr DWORD kLockedByte = 0;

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
  if (file != INVALID_HANDLE_VALUE) {
    // Let go now, even while a script that was given the handle still
    // holds a copy of it.
    OVERLAPPED range{};
    range.Offset = kLockedByte;
    ::UnlockFileEx(file, 0, 1, 0, &range);
    ::CloseHandle(file);
  }
  if (mutex != nullptr) {
    ::ReleaseMutex(mutex);
    ::CloseHandle(mutex);
  }
  LetGo(this);
}

void PackageLock::Delete::operator()(Native* native) const noexcept { delete native; }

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
  // Without a mutex to be had (a name taken by another kind of object) the
  // lock file below holds the package alone; it reaches every instance.
  if (HANDLE mutex = ::CreateMutexW(nullptr, FALSE, native->name); mutex != nullptr) {
    // An abandoned mutex (its holder died) is ours now, like a free one.
    const DWORD waited = ::WaitForSingleObject(mutex, 0);
    if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED) {
      ::CloseHandle(mutex);
      return std::nullopt;
    }
    native->mutex = mutex;
  }
  std::wstring lockFile = Widen(folder);
  if (!lockFile.empty() && lockFile.back() != L'\\' && lockFile.back() != L'/') lockFile += L'\\';
  lockFile += Widen(kLockFileName);
  // Others may open it: a file server between machines, or two wineservers
  // on one, does not keep exclusive opens apart reliably; the byte-range
  // lock is what they all honour. Write access makes it a write lock for
  // Wine too (on a read-only handle it takes a shared one); a lock file
  // that was made read-only is locked through a read handle. Deletion is
  // shared only so that ShareWith can open its guard (see there).
  constexpr DWORD kShared = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  HANDLE file = ::CreateFileW(lockFile.c_str(), GENERIC_READ | GENERIC_WRITE, kShared, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_HIDDEN, nullptr);
  if (file == INVALID_HANDLE_VALUE && ::GetLastError() == ERROR_ACCESS_DENIED) {
    file = ::CreateFileW(lockFile.c_str(), GENERIC_READ, kShared, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_HIDDEN, nullptr);
  }
  if (file == INVALID_HANDLE_VALUE) {
    // Held open without sharing by an instance that still locks that way.
    // Any other failure (a folder of that name, a file another machine
    // deleted on a share, a read-only medium) refuses the build: the mutex
    // alone reaches no other machine, so two could build at once.
    const DWORD cause = ::GetLastError();
    if (cause == ERROR_SHARING_VIOLATION) return std::nullopt;
    throw Error(CannotCreateFileText(Narrow(lockFile), SystemErrorText(cause)));
  }
  OVERLAPPED range{};
  range.Offset = kLockedByte;
  if (!::LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &range)) {
    const DWORD cause = ::GetLastError();
    ::CloseHandle(file);
    if (cause == ERROR_LOCK_VIOLATION) return std::nullopt;
    // A file system without byte-range locks keeps no other machine out.
    throw Error(CannotCreateFileText(Narrow(lockFile), SystemErrorText(cause)));
  }
  native->file = file;
  native->filePath = lockFile;
  // The script of a build whose program has died may still run: its guard
  // (see ShareWith) refuses an open that does not share deletion.
  const HANDLE probe =
      ::CreateFileW(lockFile.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (probe == INVALID_HANDLE_VALUE) {
    if (::GetLastError() == ERROR_SHARING_VIOLATION) return std::nullopt;
  } else {
    ::CloseHandle(probe);
  }
  return PackageLock(native.release());
}

void PackageLock::ShareWith(const StartedScript& script) {
  const HANDLE process = script.native_->process;
  if (native_->file == INVALID_HANDLE_VALUE || process == nullptr) return;
  // The system ends a process's byte-range locks with the process, even
  // while a copy of its handle lives on in another (so does Wine): a lock
  // cannot outlive the program. What outlives it is an open handle in the
  // script's process: the guard, Firmwaretool.lock opened for deletion, is
  // refused by every open that does not share deletion, as TryAcquire's
  // is, and closes when the script's process ends. The program's own
  // handle shares deletion, so the guard can be opened beside it. It holds
  // wherever the system keeps share modes: on this machine, and between
  // machines on a file server.
  const HANDLE guard = ::CreateFileW(native_->filePath.c_str(), DELETE,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (guard == INVALID_HANDLE_VALUE) return;
  // The copy is not inherited by what the script starts.
  HANDLE copy = nullptr;
  ::DuplicateHandle(::GetCurrentProcess(), guard, process, &copy, 0, FALSE,
                    DUPLICATE_SAME_ACCESS | DUPLICATE_CLOSE_SOURCE);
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
