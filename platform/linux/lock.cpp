// The Linux back end's package lock: flock on Firmwaretool.lock in the
// package, held by this process and inherited by every process of a script
// it starts.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/linux/descriptors.h"
#include "platform/platform.h"
#include "platform/platform_texts.h"

namespace platform {

namespace detail {

namespace {

// The lock descriptors of the packages this process holds, for a script's
// processes to inherit: read before a fork, so a plain array.
int heldLocks[kMostHeldPackages] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
std::mutex heldLocksMutex;

}  // namespace

void NoteHeldLock(int fd, bool held) {
  const std::lock_guard<std::mutex> hold(heldLocksMutex);
  for (int& slot : heldLocks) {
    if (slot == (held ? -1 : fd)) {
      slot = held ? fd : -1;
      return;
    }
  }
}

int HeldLocks(int* into) {
  const std::lock_guard<std::mutex> hold(heldLocksMutex);
  int count = 0;
  for (int fd : heldLocks) {
    if (fd >= 0) into[count++] = fd;
  }
  return count;
}

}  // namespace detail

using detail::CauseText;
using detail::NotARegularFile;
using detail::NoteHeldLock;

struct PackageLock::Native {
  int fd = -1;
  ~Native() {
    if (fd < 0) return;
    NoteHeldLock(fd, false);
    ::close(fd);
  }
};

void PackageLock::Delete::operator()(Native* native) const noexcept { delete native; }

void PackageLock::ShareWith(const StartedScript& /*script*/) {
  // The supervisor and every process of the script inherit the lock at
  // their start and hold it until the last of them has ended.
}

std::optional<PackageLock> PackageLock::TryAcquire(const std::string& folder) {
  auto native = std::make_unique<Native>();
  // One file for everyone: a user who may not write it (the first build
  // made it, with that user's rights) still locks it read-only, which
  // excludes on one machine. Write access where it can be had: NFS's flock
  // is a write lock and wants it.
  const std::string path = folder + std::string(kLockFileName);
  native->fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW, 0666);
  int cause = errno;
  if (native->fd < 0 && (cause == EACCES || cause == EROFS || cause == EPERM)) {
    native->fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW);
    // No file yet to open read-only: the cause is that it may not be made.
    if (native->fd < 0 && errno != ENOENT) cause = errno;
  }
  if (native->fd < 0) throw Error(CannotCreateFileText(path, SystemErrorText(cause)));
  if (const int cause = NotARegularFile(native->fd); cause != 0)
    throw Error(CannotCreateFileText(path, CauseText(cause)));
  int locked;
  do {
    locked = ::flock(native->fd, LOCK_EX | LOCK_NB);
  } while (locked != 0 && errno == EINTR);
  if (locked != 0 && errno == EWOULDBLOCK) return std::nullopt;
  if (locked != 0) throw Error(CannotCreateFileText(path, SystemErrorText(errno)));
  NoteHeldLock(native->fd, true);
  return PackageLock(native.release());
}

}  // namespace platform
