// The platform layer on Linux: /proc for the program's own path, pipe2 and
// pidfd_open for the script, flock for the package.
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <vector>

#include "platform/platform.h"
#include "platform/platform_texts.h"

namespace platform {

namespace {

// The most of a script's output that is kept: enough for its last lines.
constexpr std::size_t kKeptOutput = 16 * 1024;

bool StatPath(const std::string& path, struct stat& info) {
  return ::stat(path.c_str(), &info) == 0;
}

// Writes all bytes, retrying after interrupts; false when the write stops short.
bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

void CloseQuietly(int fd) {
  if (fd >= 0) ::close(fd);
}

enum class Read { Data, Nothing, End };

// One read of the script's output into the kept tail, handed on as it came.
Read ReadOutput(int fd, std::string& kept, const std::function<void(std::string_view)>& onOutput) {
  char buffer[4096];
  ssize_t got;
  do {
    got = ::read(fd, buffer, sizeof buffer);
  } while (got < 0 && errno == EINTR);
  if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return Read::Nothing;
  if (got <= 0) return Read::End;
  if (onOutput) onOutput(std::string_view(buffer, static_cast<std::size_t>(got)));
  kept.append(buffer, static_cast<std::size_t>(got));
  if (kept.size() > kKeptOutput) kept.erase(0, kept.size() - kKeptOutput);
  return Read::Data;
}

}  // namespace

char PathSeparator() { return '/'; }

bool RunsBatchFiles() { return false; }

std::string ProgramFolder() {
  std::vector<char> buffer(4096);
  for (;;) {
    const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (length < 0) {
      throw Error(std::string(kProgramFolderUnknown) + " " + SystemErrorText(errno));
    }
    if (static_cast<std::size_t>(length) < buffer.size()) {
      std::string path(buffer.data(), static_cast<std::size_t>(length));
      return path.substr(0, path.rfind('/') + 1);
    }
    buffer.resize(buffer.size() * 2);
  }
}

std::optional<char> CharacterTheShellWouldChange(const std::string& /*path*/) {
  // The script is started without a shell between: its path arrives as is.
  return std::nullopt;
}

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
  return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + (argc > 0 ? argc : 0));
}

std::optional<std::string> FullFolderPath(const std::string& path) {
  if (!FolderExists(path)) return std::nullopt;
  char* full = ::realpath(path.c_str(), nullptr);
  if (full == nullptr) return std::nullopt;
  std::string folder(full);
  std::free(full);
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

void WriteStandard(StandardStream stream, std::string_view text) {
  (void)WriteAll(stream == StandardStream::Output ? STDOUT_FILENO : STDERR_FILENO, text);
}

bool FolderExists(const std::string& path) {
  struct stat info {};
  return StatPath(path, info) && S_ISDIR(info.st_mode);
}

bool FileExists(const std::string& path) {
  struct stat info {};
  return StatPath(path, info) && !S_ISDIR(info.st_mode);
}

void WriteNewFile(const std::string& path, std::string_view bytes) {
  // A file size limit must fail the write (EFBIG), not end the program.
  static const bool limitFailsTheWrite = ::signal(SIGXFSZ, SIG_IGN) != SIG_ERR;
  (void)limitFailsTheWrite;
  struct stat old {};
  const bool exists = ::lstat(path.c_str(), &old) == 0;
  if (exists && !S_ISDIR(old.st_mode)) {
    // A file without any write permission stays, also for root, whom
    // access() would let through: as a read-only file does on Windows.
    const int cause = (old.st_mode & 0222) == 0           ? EACCES
                      : ::access(path.c_str(), W_OK) != 0 ? errno
                                                          : 0;
    if (cause != 0) throw Error(CannotCreateFileText(path, SystemErrorText(cause)));
  }
  std::string temporary;
  int fd = -1;
  for (unsigned attempt = 0; fd < 0; ++attempt) {
    temporary = path + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0 && (errno != EEXIST || attempt >= 100)) {
      throw Error(CannotCreateFileText(path, SystemErrorText(errno)));
    }
  }
  // The new header keeps the owner, group and access rights of the one it
  // replaces: a build run once as root leaves the package usable for its
  // owner. Only root may give a file away; others keep what they may.
  if (exists && S_ISREG(old.st_mode)) {
    (void)!::fchown(fd, old.st_uid, old.st_gid);
    (void)::fchmod(fd, old.st_mode & 07777);
  }
  const bool complete = WriteAll(fd, bytes) && ::fsync(fd) == 0;
  const bool closed = ::close(fd) == 0;
  if (!complete || !closed) {
    ::unlink(temporary.c_str());
    throw Error(std::string(kStreamWriteError));
  }
  if (::rename(temporary.c_str(), path.c_str()) != 0) {
    const int cause = errno;
    ::unlink(temporary.c_str());
    throw Error(CannotCreateFileText(path, SystemErrorText(static_cast<unsigned long>(cause))));
  }
}

std::optional<std::string> ReadWholeFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return std::nullopt;
    throw Error(CannotReadFileText(path, SystemErrorText(errno)));
  }
  std::string bytes;
  char buffer[8192];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      const int cause = errno;
      ::close(fd);
      throw Error(CannotReadFileText(path, SystemErrorText(static_cast<unsigned long>(cause))));
    }
    if (got == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fd);
  return bytes;
}

void AppendToFile(const std::string& path, std::string_view bytes) {
  // A file size limit must fail the write, not end the program.
  ::signal(SIGXFSZ, SIG_IGN);
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) throw Error(CannotWriteFileText(path, SystemErrorText(errno)));
  struct stat before {};
  ::fstat(fd, &before);
  bool complete = WriteAll(fd, bytes);
  int cause = complete ? 0 : (errno != 0 ? errno : EIO);
  if (complete && ::fsync(fd) != 0) {
    complete = false;
    cause = errno;
  }
  if (!complete) {
    // What was added in part goes again: the file ends where it ended.
    (void)!::ftruncate(fd, before.st_size);
  }
  if (::close(fd) != 0 && complete) {
    complete = false;
    cause = errno;
  }
  if (!complete) {
    throw Error(CannotWriteFileText(path, SystemErrorText(static_cast<unsigned long>(cause))));
  }
}

std::vector<FolderEntry> ListFolder(const std::string& folder) {
  std::vector<FolderEntry> entries;
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return entries;
  std::string base = folder;
  if (!base.empty() && base.back() != '/') base += '/';
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    struct stat info {};
    if (::stat((base + name).c_str(), &info) != 0) continue;
    entries.push_back({name, S_ISREG(info.st_mode), static_cast<std::uint64_t>(info.st_size),
                       static_cast<std::int64_t>(info.st_mtime)});
  }
  ::closedir(dir);
  return entries;
}

std::int64_t UtcNow() { return static_cast<std::int64_t>(::time(nullptr)); }

struct StartedScript::Native {
  pid_t pid = -1;
  int output = -1;  // the read end of the script's standard output and error
  // Set once the script's process has been reaped: its number may then
  // belong to another process, which Interrupt must not reach.
  std::mutex reaping;
  bool reaped = false;
  // Started from the command line: the script stays in the terminal's
  // process group, and the program lets Ctrl+C and Ctrl+\ reach the script
  // alone until it has ended, as system() does.
  bool inTerminalGroup = false;
  bool ownGroup = true;
  struct sigaction savedInterrupt {
  }, savedQuit{};
  void LetTerminalSignalsIn() {
    if (!inTerminalGroup) return;
    ::sigaction(SIGINT, &savedInterrupt, nullptr);
    ::sigaction(SIGQUIT, &savedQuit, nullptr);
    inTerminalGroup = false;
  }
  ~Native() {
    LetTerminalSignalsIn();
    CloseQuietly(output);
  }
};

StartedScript::StartedScript(std::unique_ptr<Native> native) : native_(std::move(native)) {}
StartedScript::StartedScript(StartedScript&&) noexcept = default;
StartedScript& StartedScript::operator=(StartedScript&&) noexcept = default;
StartedScript::~StartedScript() = default;

ScriptOutcome StartedScript::Wait(const std::function<void(std::string_view)>& onOutput) {
  ScriptOutcome outcome;
  // The process's end is watched beside its output: a program that the
  // script leaves running in the background may hold the pipe open for long.
  const int ended = static_cast<int>(::syscall(SYS_pidfd_open, native_->pid, 0));
  bool open = true;
  for (;;) {
    pollfd watched[2] = {{open ? native_->output : -1, POLLIN, 0}, {ended, POLLIN, 0}};
    if (!open && ended < 0) break;
    if (::poll(watched, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (watched[0].revents != 0)
      open = ReadOutput(native_->output, outcome.outputTail, onOutput) != Read::End;
    if (watched[1].revents != 0) {
      // Ended: take what it wrote before, without waiting for more.
      ::fcntl(native_->output, F_SETFL, ::fcntl(native_->output, F_GETFL) | O_NONBLOCK);
      while (open && ReadOutput(native_->output, outcome.outputTail, onOutput) == Read::Data) {
      }
      break;
    }
  }
  CloseQuietly(ended);
  int status = 0;
  {
    const std::lock_guard<std::mutex> hold(native_->reaping);
    while (::waitpid(native_->pid, &status, 0) < 0 && errno == EINTR) {
    }
    native_->reaped = true;
  }
  native_->LetTerminalSignalsIn();
  if (WIFSIGNALED(status)) {
    outcome.end = ScriptOutcome::End::Killed;
    outcome.status = static_cast<unsigned long>(WTERMSIG(status));
  } else {
    outcome.status = static_cast<unsigned long>(WEXITSTATUS(status));
  }
  return outcome;
}

void StartedScript::Interrupt(bool force) {
  // waitpid in Wait holds the mutex only once the script has ended.
  std::unique_lock<std::mutex> hold(native_->reaping, std::try_to_lock);
  if (!hold.owns_lock() || native_->reaped) return;
  // Its session's process group: the script and whatever it started.
  const pid_t target = native_->ownGroup ? -native_->pid : native_->pid;
  ::kill(target, force ? SIGKILL : SIGTERM);
}

StartedScript StartScript(const std::string& script, const std::string& argument,
                          OwnerWindow /*owner*/, ScriptConsole console) {
  // A script the shell could not read would only fail inside the shell; the
  // user learns the cause from the system instead.
  const int readable = ::open(script.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (readable < 0) throw Error(CannotStartFileText(script, SystemErrorText(errno)));
  ::close(readable);

  int output[2];
  if (::pipe2(output, O_CLOEXEC) != 0)
    throw Error(CannotStartFileText(script, SystemErrorText(errno)));
  // Closed on exec: a report of the errno when /bin/sh could not be run.
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) {
    const int cause = errno;
    ::close(output[0]);
    ::close(output[1]);
    throw Error(CannotStartFileText(script, SystemErrorText(static_cast<unsigned long>(cause))));
  }
  const char* args[] = {"/bin/sh", script.c_str(), argument.c_str(), nullptr};
  const std::string folder = script.substr(0, script.rfind('/') + 1);
  auto native = std::make_unique<StartedScript::Native>();
  native->inTerminalGroup = console == ScriptConsole::Shared;
  native->ownGroup = console == ScriptConsole::Own;
  if (native->inTerminalGroup) {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    ::sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGINT, &ignore, &native->savedInterrupt);
    ::sigaction(SIGQUIT, &ignore, &native->savedQuit);
  }
  const pid_t child = ::fork();
  if (child == 0) {
    // For the window in a session and process group of its own, which the
    // program can end as a whole; in the package folder; with the signals a
    // shell expects: what the program ignores would be ignored by the
    // script too.
    if (console == ScriptConsole::Own) ::setsid();
    for (int signal : {SIGPIPE, SIGXFSZ, SIGINT, SIGQUIT}) ::signal(signal, SIG_DFL);
    if (!folder.empty() && ::chdir(folder.c_str()) != 0) {
      const int cause = errno;
      (void)!::write(report[1], &cause, sizeof cause);
      ::_exit(127);
    }
    const int nothing = ::open("/dev/null", O_RDONLY);
    if (nothing >= 0) ::dup2(nothing, STDIN_FILENO);
    ::dup2(output[1], STDOUT_FILENO);
    ::dup2(output[1], STDERR_FILENO);
    ::execv("/bin/sh", const_cast<char* const*>(args));
    const int cause = errno;
    (void)!::write(report[1], &cause, sizeof cause);
    ::_exit(127);
  }
  const int forkCause = errno;
  ::close(output[1]);
  ::close(report[1]);
  if (child < 0) {
    ::close(output[0]);
    ::close(report[0]);
    throw Error(
        CannotStartFileText(script, SystemErrorText(static_cast<unsigned long>(forkCause))));
  }
  int cause = 0;
  ssize_t got;
  do {
    got = ::read(report[0], &cause, sizeof cause);
  } while (got < 0 && errno == EINTR);
  ::close(report[0]);
  if (got == static_cast<ssize_t>(sizeof cause)) {
    ::close(output[0]);
    while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
    throw Error(CannotStartFileText(script, SystemErrorText(static_cast<unsigned long>(cause))));
  }
  native->pid = child;
  native->output = output[0];
  return StartedScript(std::move(native));
}

struct PackageLock::Native {
  int fd = -1;
  ~Native() { CloseQuietly(fd); }
};

PackageLock::PackageLock(std::unique_ptr<Native> native) : native_(std::move(native)) {}
PackageLock::PackageLock(PackageLock&&) noexcept = default;
PackageLock& PackageLock::operator=(PackageLock&&) noexcept = default;
PackageLock::~PackageLock() = default;

std::optional<PackageLock> PackageLock::TryAcquire(const std::string& folder) {
  auto native = std::make_unique<Native>();
  // The lock lies on the package folder itself, or, where the folder may be
  // entered but not read, on its build script or its driver folder: every
  // instance that can build there can open one of them. The descriptor is
  // the program's alone: a program that the script leaves running in the
  // background does not keep the package held.
  for (const std::string& path : {folder, folder + "CompileAs.bat", folder + "usbdrv"}) {
    native->fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (native->fd >= 0) break;
  }
  if (native->fd >= 0) {
    int locked;
    do {
      locked = ::flock(native->fd, LOCK_EX | LOCK_NB);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0 && errno == EWOULDBLOCK) return std::nullopt;
  }
  // A folder that cannot be opened cannot be shared with a build either.
  return PackageLock(std::move(native));
}

std::string SystemErrorText(unsigned long code) {
  return TrimSystemText(std::strerror(static_cast<int>(code)));
}

std::uint64_t HighResolutionClock() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  timespec wall{};
  ::clock_gettime(CLOCK_REALTIME, &wall);
  return (static_cast<std::uint64_t>(now.tv_sec) * 1000000000ULL +
          static_cast<std::uint64_t>(now.tv_nsec)) ^
         (static_cast<std::uint64_t>(wall.tv_nsec) << 32) ^ static_cast<std::uint64_t>(wall.tv_sec);
}

std::uint64_t SystemRandom64() {
  std::uint64_t value = 0;
  if (::getrandom(&value, sizeof value, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof value))
    return 0;
  return value;
}

}  // namespace platform
