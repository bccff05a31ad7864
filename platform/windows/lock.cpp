// The Windows back end's package lock: a byte-range lock on
// Firmwaretool.lock in the package, which reaches every process and every
// machine on a file server, and a named mutex keyed on the folder's
// identity on this machine; the script's process holds a guard on the file.
#include <windows.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/platform.h"
#include "platform/platform_texts.h"
#include "platform/windows/started_script.h"
#include "platform/windows/wide_text.h"

namespace platform {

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
bool NoteHeld(PackageLock::Native* native) {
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

void ForgetHeld(PackageLock::Native* native) {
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
  ForgetHeld(this);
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
  if (!NoteHeld(native.get())) return std::nullopt;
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

}  // namespace platform
