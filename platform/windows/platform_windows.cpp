// The platform layer on Windows: the wide-character API for every path, so
// that a program folder of any name works.
#include <windows.h>
// These need windows.h before them.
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

std::string ProgramFolder() {
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    const DWORD length =
        ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return ".\\";
    if (length < buffer.size()) {
      std::wstring path(buffer.data(), length);
      return Narrow(path.substr(0, path.find_last_of(L"\\/") + 1));
    }
    buffer.resize(buffer.size() * 2);
  }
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
  const HANDLE file = ::CreateFileW(Widen(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                    CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE)
    throw Error(CannotCreateFileText(path, SystemErrorText(::GetLastError())));
  DWORD written = 0;
  const BOOL ok =
      ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  const BOOL closed = ::CloseHandle(file);
  if (!ok || written != bytes.size() || !closed) throw Error(std::string(kStreamWriteError));
}

void StartScript(const std::string& script, const std::string& argument, void* ownerWindow) {
  ::SetLastError(ERROR_SUCCESS);
  const auto result = reinterpret_cast<INT_PTR>(
      ::ShellExecuteW(static_cast<HWND>(ownerWindow), L"open", Widen(script).c_str(),
                      Widen(argument).c_str(), nullptr, SW_SHOW));
  if (result > 32) return;
  DWORD cause = ::GetLastError();
  if (cause == ERROR_SUCCESS) cause = static_cast<DWORD>(result);
  throw Error(CannotStartFileText(script, SystemErrorText(cause)));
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
  if (text.empty()) text = "Fehlercode " + std::to_string(code);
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
