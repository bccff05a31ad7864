// The platform layer on Linux and other POSIX systems.
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <vector>

#include "platform/platform.h"
#include "platform/platform_texts.h"

namespace platform {

namespace {

bool StatPath(const std::string& path, struct stat& info) {
  return ::stat(path.c_str(), &info) == 0;
}

// Writes all bytes, retrying after interrupts; false when the write stops short.
bool WriteAll(int fd, std::string_view bytes) {
  // A partial write is normal: if 4 of 10 bytes go out, the next pass sends the remaining 6. Empty
  // input succeeds without any write.
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

}  // namespace

char PathSeparator() { return '/'; }

std::string ProgramFolder() {
  std::vector<char> buffer(4096);
  for (;;) {
    // readlink adds no terminator and cuts a long path silently, so a result that fills the buffer
    // may be incomplete and is read again into one twice the size.
    const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (length < 0) return "./";
    if (static_cast<std::size_t>(length) < buffer.size()) {
      std::string path(buffer.data(), static_cast<std::size_t>(length));
      // Keeps the final slash: "/opt/tool/app" gives "/opt/tool/".
      return path.substr(0, path.rfind('/') + 1);
    }
    buffer.resize(buffer.size() * 2);
  }
}

bool FolderExists(const std::string& path) {
  struct stat info {};
  return StatPath(path, info) && S_ISDIR(info.st_mode);
}

bool FileExists(const std::string& path) {
  struct stat info {};
  // Whatever exists and is no folder counts, a device or pipe included; symbolic links are
  // followed.
  return StatPath(path, info) && !S_ISDIR(info.st_mode);
}

void WriteNewFile(const std::string& path, std::string_view bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) throw Error(CannotCreateFileText(path, SystemErrorText(errno)));
  const bool complete = WriteAll(fd, bytes);
  // Closed even after a failed write, so the descriptor does not leak. The result counts because
  // some file systems report a write error only here.
  const bool closed = ::close(fd) == 0;
  if (!complete || !closed) throw Error(std::string(kStreamWriteError));
}

void StartScript(const std::string& script, const std::string& argument, void* /*ownerWindow*/) {
  // The grandchild runs the script in a session of its own; the child exits at
  // once and is reaped here, so nothing waits for the script and no zombie
  // stays behind. A pipe closed on exec tells whether /bin/sh could be run.
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0)
    throw Error(CannotStartFileText(script, SystemErrorText(errno)));
  const pid_t child = ::fork();
  if (child < 0) {
    // Saved first, since the close calls may overwrite errno.
    const int cause = errno;
    ::close(report[0]);
    ::close(report[1]);
    throw Error(CannotStartFileText(script, SystemErrorText(cause)));
  }
  if (child == 0) {
    ::close(report[0]);
    ::setsid();
    const pid_t grandchild = ::fork();
    if (grandchild < 0) {
      const int cause = errno;
      (void)!::write(report[1], &cause, sizeof cause);
      ::_exit(1);
    }
    if (grandchild == 0) {
      // The shell reads the script as its operand, so the file needs no execute permission; the
      // argument arrives as $1.
      const char* args[] = {"/bin/sh", script.c_str(), argument.c_str(), nullptr};
      ::execv("/bin/sh", const_cast<char* const*>(args));
      // Reached only when execv fails. A missing script is not reported here: the shell itself has
      // started by then.
      const int cause = errno;
      (void)!::write(report[1], &cause, sizeof cause);
      ::_exit(127);
    }
    ::_exit(0);
  }
  ::close(report[1]);
  int cause = 0;
  ssize_t got;
  // Blocks until a cause arrives or every write end is closed, which is why the parent closes its
  // own first.
  do {
    got = ::read(report[0], &cause, sizeof cause);
  } while (got < 0 && errno == EINTR);
  ::close(report[0]);
  while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
  }
  // No bytes means that exec closed the pipe, so the shell runs; a whole int is the errno of a
  // failed fork or exec.
  if (got == static_cast<ssize_t>(sizeof cause)) {
    throw Error(CannotStartFileText(script, SystemErrorText(static_cast<unsigned long>(cause))));
  }
}

std::string SystemErrorText(unsigned long code) {
  return TrimSystemText(std::strerror(static_cast<int>(code)));
}

std::uint64_t HighResolutionClock() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  timespec wall{};
  ::clock_gettime(CLOCK_REALTIME, &wall);
  // The mixed bits vary from call to call but are no time: two results cannot be ordered or
  // subtracted.
  return (static_cast<std::uint64_t>(now.tv_sec) * 1000000000ULL +
          static_cast<std::uint64_t>(now.tv_nsec)) ^
         (static_cast<std::uint64_t>(wall.tv_nsec) << 32) ^ static_cast<std::uint64_t>(wall.tv_sec);
}

std::uint64_t SystemRandom64() {
  std::uint64_t value = 0;
  // Fails instead of waiting while the kernel's pool is not yet initialised; 0 then stands for no
  // random value.
  if (::getrandom(&value, sizeof value, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof value))
    return 0;
  return value;
}

}  // namespace platform
