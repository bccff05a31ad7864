// Another process for the Windows platform tests, as another instance of the
// program or a build on another machine would be:
//   hold FILE READY GO      locks a byte of FILE with LockFileEx, as an
//                           instance does, sets the event READY, waits for GO
//   acquire FOLDER READY GO takes the package lock: status 0 and READY set
//                           once held, then waits for GO; status 1 when busy
//   die FOLDER SCRIPT PIDFILE [share]
//                           takes the package lock, starts SCRIPT, writes its
//                           process id to PIDFILE, gives it the lock when
//                           "share" is there, and dies as a crash would
#include <windows.h>

#include <string>

#include "platform/platform.h"
#include "platform/windows/wide_text.h"

#include <tlhelp32.h>

namespace {

int Hold(const std::wstring& file, const std::wstring& ready, const std::wstring& go) {
  const HANDLE lock =
      ::CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  OVERLAPPED range{};
  if (lock == INVALID_HANDLE_VALUE ||
      !::LockFileEx(lock, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &range)) {
    return 1;
  }
  ::SetEvent(::OpenEventW(EVENT_MODIFY_STATE, FALSE, ready.c_str()));
  ::WaitForSingleObject(::OpenEventW(SYNCHRONIZE, FALSE, go.c_str()), INFINITE);
  return 0;
}

int Acquire(const std::string& folder, const std::wstring& ready, const std::wstring& go) {
  auto lock = platform::PackageLock::TryAcquire(folder);
  if (!lock) return 1;
  ::SetEvent(::OpenEventW(EVENT_MODIFY_STATE, FALSE, ready.c_str()));
  ::WaitForSingleObject(::OpenEventW(SYNCHRONIZE, FALSE, go.c_str()), INFINITE);
  return 0;
}

int Die(const std::string& folder, const std::string& script, const std::wstring& pidFile,
        bool share) {
  auto lock = platform::PackageLock::TryAcquire(folder);
  if (!lock) return 1;
  auto started = platform::StartScript(script, "ABCD1234EFGH5678", platform::OwnerWindow::None,
                                       platform::ScriptConsole::Shared);
  if (share) lock->ShareWith(started);
  // The script's process is this one's only child; its id reaches the
  // test through the file, written before the death.
  DWORD id = 0;
  const HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = ::Process32FirstW(snapshot, &entry); more;
       more = ::Process32NextW(snapshot, &entry)) {
    if (entry.th32ParentProcessID == ::GetCurrentProcessId()) id = entry.th32ProcessID;
  }
  ::CloseHandle(snapshot);
  const std::string text = std::to_string(id);
  const HANDLE file = ::CreateFileW(pidFile.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  DWORD written = 0;
  ::WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  ::CloseHandle(file);
  ::TerminateProcess(::GetCurrentProcess(), 9);
  return 2;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const std::wstring mode = argc > 1 ? argv[1] : L"";
  if (mode == L"hold" && argc == 5) return Hold(argv[2], argv[3], argv[4]);
  if (mode == L"acquire" && argc == 5) {
    return Acquire(platform::Narrow(argv[2]), argv[3], argv[4]);
  }
  if (mode == L"die" && (argc == 5 || argc == 6)) {
    return Die(platform::Narrow(argv[2]), platform::Narrow(argv[3]), argv[4], argc == 6);
  }
  return 3;
}
