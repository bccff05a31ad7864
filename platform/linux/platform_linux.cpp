// The platform layer on Linux: /proc for the program's own path, pipe2 and
// pidfd_open for the script, flock for the package.
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/random.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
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

// A file size limit must fail a write (EFBIG), not end the program.
void LetFileSizeLimitFailWrites() {
  static const bool done = ::signal(SIGXFSZ, SIG_IGN) != SIG_ERR;
  (void)done;
}

// The cause for refusing an opened file as one to read or append to: a
// FIFO, a device or a folder is no file of the program's.
int NotARegularFile(int fd) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return errno;
  return S_ISREG(info.st_mode) ? 0 : -1;
}

std::string CauseText(int cause) {
  return cause < 0 ? std::string(kNotARegularFile)
                   : SystemErrorText(static_cast<unsigned long>(cause));
}

// Opens an existing file for appending, refusing what is no regular file
// and, for root too, a file without any write permission; -1 with `cause`
// set (-1 for "no regular file"), or ENOENT when there is none. With
// `created`, a missing file is made, and *created tells whether it was.
int OpenForAppending(const std::string& path, bool* created, int& cause) {
  // O_NONBLOCK: opening a FIFO must not wait for a reader.
  constexpr int kFlags = O_WRONLY | O_APPEND | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  int fd = ::open(path.c_str(), kFlags);
  if (fd < 0 && errno == ENOENT && created != nullptr) {
    fd = ::open(path.c_str(), kFlags | O_CREAT | O_EXCL, 0644);
    *created = fd >= 0;
    if (fd < 0 && errno == EEXIST) fd = ::open(path.c_str(), kFlags);
  }
  if (fd < 0) {
    cause = errno;
    return -1;
  }
  struct stat info {};
  cause = ::fstat(fd, &info) != 0 ? errno : !S_ISREG(info.st_mode) ? -1 : 0;
  if (cause == 0 && (info.st_mode & 0222) == 0) cause = EACCES;
  if (cause != 0) {
    ::close(fd);
    return -1;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

// The requests to end the program, once DeferEndRequests has run: the
// signal handler notes the first and wakes the thread that tells the
// program.
std::atomic<int> endRequest{0};
int endRequestPipe[2] = {-1, -1};
std::mutex endRequestMutex;
std::function<void()> onEndRequest;

void NoteEndRequest(int signal) {
  const int saved = errno;
  int none = 0;
  endRequest.compare_exchange_strong(none, signal);
  const char byte = static_cast<char>(signal);
  (void)!::write(endRequestPipe[1], &byte, 1);
  errno = saved;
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

bool ShownInTerminal(StandardStream stream) {
  return ::isatty(stream == StandardStream::Output ? STDOUT_FILENO : STDERR_FILENO) == 1;
}

bool WriteStandard(StandardStream stream, std::string_view text) {
  // A reader that went away (| head) is reported by the write, not by a
  // SIGPIPE that would end the program before it has told its status.
  static const bool pipesReported = ::signal(SIGPIPE, SIG_IGN) != SIG_ERR;
  (void)pipesReported;
  const int fd = stream == StandardStream::Output ? STDOUT_FILENO : STDERR_FILENO;
  if (WriteAll(fd, text)) return true;
  // No such stream at all (closed before the start): nothing is lost.
  return errno == EBADF;
}

void DeferEndRequests(std::function<void()> onRequest) {
  const std::lock_guard<std::mutex> hold(endRequestMutex);
  onEndRequest = std::move(onRequest);
  if (endRequestPipe[0] >= 0) return;
  if (::pipe2(endRequestPipe, O_CLOEXEC) != 0) return;
  // A reader that went away is reported by the write, not by SIGPIPE.
  ::signal(SIGPIPE, SIG_IGN);
  std::thread([] {
    char byte;
    for (;;) {
      const ssize_t got = ::read(endRequestPipe[0], &byte, 1);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return;
      std::function<void()> tell;
      {
        const std::lock_guard<std::mutex> hold(endRequestMutex);
        tell = onEndRequest;
      }
      if (tell) tell();
    }
  }).detach();
  struct sigaction note {};
  note.sa_handler = &NoteEndRequest;
  note.sa_flags = SA_RESTART;
  ::sigemptyset(&note.sa_mask);
  for (int signal : {SIGTERM, SIGHUP, SIGINT}) ::sigaction(signal, &note, nullptr);
}

void EndAsRequested() {
  const int signal = endRequest.load();
  if (signal == 0) return;
  ::signal(signal, SIG_DFL);
  sigset_t only;
  ::sigemptyset(&only);
  ::sigaddset(&only, signal);
  ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  ::raise(signal);
  ::_exit(128 + signal);
}

std::optional<std::size_t> LongestScriptFolder() { return std::nullopt; }

bool FolderExists(const std::string& path) {
  struct stat info {};
  return StatPath(path, info) && S_ISDIR(info.st_mode);
}

bool FileExists(const std::string& path) {
  struct stat info {};
  return StatPath(path, info) && !S_ISDIR(info.st_mode);
}

void WriteNewFile(const std::string& path, std::string_view bytes) {
  LetFileSizeLimitFailWrites();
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

bool ReadFileInPieces(const std::string& path, void (*onPiece)(void* context, std::string_view),
                      void* context) {
  // O_NONBLOCK: opening a FIFO must not wait for a writer.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    // No file of that name: none, or a folder on its way missing or a file.
    if (errno == ENOENT || errno == ENOTDIR) return false;
    throw Error(CannotReadFileText(path, SystemErrorText(errno)));
  }
  if (const int cause = NotARegularFile(fd); cause != 0) {
    ::close(fd);
    throw Error(CannotReadFileText(path, CauseText(cause)));
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  std::vector<char> buffer(64 * 1024);
  for (;;) {
    const ssize_t got = ::read(fd, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      const int cause = errno;
      ::close(fd);
      throw Error(CannotReadFileText(path, SystemErrorText(static_cast<unsigned long>(cause))));
    }
    if (got == 0) break;
    try {
      onPiece(context, std::string_view(buffer.data(), static_cast<std::size_t>(got)));
    } catch (...) {
      ::close(fd);
      throw;
    }
  }
  ::close(fd);
  return true;
}

std::optional<std::string> ReadWholeFile(const std::string& path) {
  std::string bytes;
  auto append = [](void* to, std::string_view piece) { *static_cast<std::string*>(to) += piece; };
  if (!ReadFileInPieces(path, append, &bytes)) return std::nullopt;
  return bytes;
}

void CheckAppendable(const std::string& path) {
  int cause = 0;
  const int fd = OpenForAppending(path, nullptr, cause);
  if (fd >= 0) {
    ::close(fd);
  } else if (cause != ENOENT) {
    throw Error(CannotWriteFileText(path, CauseText(cause)));
  }
}

void AppendToFile(const std::string& path, std::string_view bytes) {
  LetFileSizeLimitFailWrites();
  int opened = 0;
  bool created = false;
  const int fd = OpenForAppending(path, &created, opened);
  if (fd < 0) throw Error(CannotWriteFileText(path, CauseText(opened)));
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
  if (created) {
    // A new file's name is on the disk only once its folder is flushed
    // too (where the folder may be entered but not read, only the file is).
    const int folder =
        ::open(path.substr(0, path.rfind('/') + 1).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
      (void)::fsync(folder);
      ::close(folder);
    }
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
                       static_cast<std::int64_t>(info.st_mtim.tv_sec),
                       static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000LL +
                           static_cast<std::int64_t>(info.st_mtim.tv_nsec)});
  }
  ::closedir(dir);
  return entries;
}

std::int64_t UtcNow() { return static_cast<std::int64_t>(::time(nullptr)); }

namespace {

// The lock descriptors of the packages this process holds, for the
// supervisor of a script to keep: read in a forked child, so a plain array.
constexpr int kMostHeldPackages = 16;
int heldLocks[kMostHeldPackages] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
std::mutex heldLocksMutex;

void NoteHeldLock(int fd, bool held) {
  const std::lock_guard<std::mutex> hold(heldLocksMutex);
  for (int& slot : heldLocks) {
    if (slot == (held ? -1 : fd)) {
      slot = held ? fd : -1;
      return;
    }
  }
}

// How long the script's process group has to end once asked to.
constexpr int kGraceToEndMilliseconds = 5000;

// In a forked child, where only async-signal-safe calls may be made.
void SetDisposition(int signal, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  ::sigemptyset(&action.sa_mask);
  ::sigaction(signal, &action, nullptr);
}

std::int64_t MonotonicMilliseconds() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Closes every descriptor from `first` on but those in `keep` (ascending,
// -1 for none).
void CloseAllBut(int first, const int* keep, int count) {
  int from = first;
  for (int i = 0; i < count; ++i) {
    if (keep[i] < from) continue;
    if (keep[i] > from) ::syscall(SYS_close_range, from, keep[i] - 1, 0);
    from = keep[i] + 1;
  }
  ::syscall(SYS_close_range, from, ~0U, 0);
}

// Ends the supervisor the way the script ended, so that the program reads
// the script's own status.
[[noreturn]] void EndAsTheScriptDid(int status) {
  if (WIFEXITED(status)) ::_exit(WEXITSTATUS(status));
  const int signal = WTERMSIG(status);
  const rlimit noCore{0, 0};
  ::setrlimit(RLIMIT_CORE, &noCore);
  SetDisposition(signal, SIG_DFL);
  sigset_t only;
  ::sigemptyset(&only);
  ::sigaddset(&only, signal);
  ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
  ::kill(::getpid(), signal);
  ::_exit(128 + signal);
}

// The script's supervisor: the leader of the script's process group, which
// holds the package's lock as long as the script runs. It relays how the
// script ended; when the program is gone (its end of `life` closed, by a
// crash or SIGKILL too) it ends the whole group, so that nothing builds on
// in a package that nobody holds.
[[noreturn]] void Supervise(pid_t script, int life) {
  const int watched = static_cast<int>(::syscall(SYS_pidfd_open, script, 0));
  int status = 0;
  for (;;) {
    pollfd fds[2] = {{life, POLLIN, 0}, {watched, POLLIN, 0}};
    // Without pidfd (a kernel older than 5.3) the script is looked at often.
    if (::poll(fds, 2, watched >= 0 ? -1 : 20) < 0 && errno != EINTR) ::_exit(127);
    if (::waitpid(script, &status, WNOHANG) == script) EndAsTheScriptDid(status);
    if (fds[0].revents != 0) break;
  }
  ::kill(0, SIGTERM);
  const std::int64_t deadline = MonotonicMilliseconds() + kGraceToEndMilliseconds;
  while (MonotonicMilliseconds() < deadline) {
    if (::waitpid(script, &status, WNOHANG) == script) break;
    pollfd fd{watched, POLLIN, 0};
    ::poll(&fd, 1, watched >= 0 ? 100 : 20);
  }
  ::kill(0, SIGKILL);
  ::_exit(127);
}

}  // namespace

namespace {

// The terminal's foreground back to the program's own process group.
void TakeTerminalBack(int terminal) {
  // Asked from a background group: SIGTTOU would stop the program.
  sigset_t ttou, before;
  ::sigemptyset(&ttou);
  ::sigaddset(&ttou, SIGTTOU);
  ::pthread_sigmask(SIG_BLOCK, &ttou, &before);
  (void)::tcsetpgrp(terminal, ::getpgrp());
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

}  // namespace

struct StartedScript::Native {
  pid_t pid = -1;   // the supervisor, leader of the script's process group
  int output = -1;  // the read end of the script's standard output and error
  int life = -1;    // closed when the program ends: the supervisor ends the script
  // The read end of a pipe whose write end every process of the script
  // inherits: it reports its end once the last of them has gone.
  int held = -1;
  // The command line's terminal, whose foreground the script has while it
  // runs; -1 where it has none.
  int terminal = -1;
  // Set once the script's process group is empty: its number may then
  // belong to another group, which Interrupt must not reach.
  std::mutex reaping;
  bool reaped = false;
  // Set by a forced Interrupt: what left the group is no longer awaited.
  std::atomic<bool> forced{false};
  ~Native() {
    CloseQuietly(output);
    CloseQuietly(life);
    CloseQuietly(held);
    GiveTerminalBack();
  }
  void GiveTerminalBack() {
    if (terminal >= 0) TakeTerminalBack(terminal);
    terminal = -1;
  }
};

void StartedScript::Delete::operator()(Native* native) const noexcept { delete native; }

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
  while (::waitpid(native_->pid, &status, 0) < 0 && errno == EINTR) {
  }
  // The shell has ended, or its supervisor has died: every process the
  // script started is still part of the build until it has ended too,
  // whether it stayed in the script's group or kept what it inherited
  // (the pipe `held`, the package's lock). Its output is read meanwhile.
  bool heldOpen = native_->held >= 0;
  for (;;) {
    {
      const std::lock_guard<std::mutex> hold(native_->reaping);
      const bool groupAlive = ::kill(-native_->pid, 0) == 0 || errno == EPERM;
      if (!groupAlive && (!heldOpen || native_->forced)) {
        native_->reaped = true;
        break;
      }
    }
    pollfd watched[2] = {{open ? native_->output : -1, POLLIN, 0},
                         {heldOpen ? native_->held : -1, POLLIN, 0}};
    // The group is looked at ten times a second; the pipes wake at once.
    if (::poll(watched, 2, 100) < 0 && errno != EINTR) break;
    if (watched[0].revents != 0)
      open = ReadOutput(native_->output, outcome.outputTail, onOutput) != Read::End;
    if (watched[1].revents != 0) heldOpen = false;
  }
  native_->GiveTerminalBack();
  if (WIFSIGNALED(status)) {
    outcome.end = ScriptOutcome::End::Killed;
    outcome.status = static_cast<unsigned long>(WTERMSIG(status));
  } else {
    outcome.status = static_cast<unsigned long>(WEXITSTATUS(status));
  }
  return outcome;
}

void StartedScript::Interrupt(bool force) {
  if (force) native_->forced = true;
  // Wait holds the mutex only while it looks whether the group has ended.
  const std::lock_guard<std::mutex> hold(native_->reaping);
  if (native_->reaped) return;
  // The script's process group: the script and whatever it started. Its
  // supervisor outlasts SIGTERM to report how the script ended.
  ::kill(-native_->pid, force ? SIGKILL : SIGTERM);
}

StartedScript StartScript(const std::string& script, const std::string& argument,
                          OwnerWindow /*owner*/, ScriptConsole console) {
  // A script the shell could not read would only fail inside the shell; the
  // user learns the cause from the system instead.
  const int readable = ::open(script.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (readable < 0) throw Error(CannotStartFileText(script, SystemErrorText(errno)));
  ::close(readable);

  // The script's output; a report of the errno when /bin/sh could not be
  // run (closed on exec); the program's life, which the supervisor watches;
  // the pipe that every process of the script holds (see Native::held).
  int output[2] = {-1, -1};
  int report[2] = {-1, -1};
  int life[2] = {-1, -1};
  int held[2] = {-1, -1};
  if (::pipe2(output, O_CLOEXEC) != 0 || ::pipe2(report, O_CLOEXEC) != 0 ||
      ::pipe2(life, O_CLOEXEC) != 0 || ::pipe2(held, O_CLOEXEC) != 0) {
    const int cause = errno;
    for (int fd : {output[0], output[1], report[0], report[1], life[0], life[1], held[0], held[1]})
      CloseQuietly(fd);
    throw Error(CannotStartFileText(script, SystemErrorText(static_cast<unsigned long>(cause))));
  }
  const char* args[] = {"/bin/sh", script.c_str(), argument.c_str(), nullptr};
  const std::string folder = script.substr(0, script.rfind('/') + 1);
  // On the command line in a terminal whose foreground is the program's, a
  // script that asks something gets the terminal: its standard input, and
  // the foreground while it runs (a background group that reads the
  // terminal is stopped without a word).
  const int terminal = console != ScriptConsole::Own && ::isatty(STDIN_FILENO) == 1 &&
                               ::tcgetpgrp(STDIN_FILENO) == ::getpgrp()
                           ? STDIN_FILENO
                           : -1;
  int keep[5 + kMostHeldPackages];
  int inherited[1 + kMostHeldPackages];
  int kept = 0;
  int inheritedCount = 0;
  {
    const std::lock_guard<std::mutex> hold(heldLocksMutex);
    for (int fd : {life[0], report[1], output[1], held[1]}) keep[kept++] = fd;
    inherited[inheritedCount++] = held[1];
    for (int fd : heldLocks) {
      if (fd >= 0) keep[kept++] = inherited[inheritedCount++] = fd;
    }
  }
  std::sort(keep, keep + kept);
  const pid_t child = ::fork();
  if (child == 0) {
    // The supervisor. For the window in a session of its own, which has no
    // terminal; for the command line a process group of its own in the
    // terminal's session: either way the program can end the group as a
    // whole. The terminal's Ctrl+C reaches the program, which ends it, or,
    // while the script has the terminal, the script's group itself.
    if (console == ScriptConsole::Own) {
      ::setsid();
    } else {
      ::setpgid(0, 0);
    }
    // Both sides give the group the terminal, so that the script never
    // reads it from the background; from there, SIGTTOU must not stop it.
    SetDisposition(SIGTTOU, SIG_IGN);
    if (terminal >= 0) (void)::tcsetpgrp(terminal, ::getpid());
    // It keeps the package's lock and the pipes, nothing else of the
    // program's (a display connection, say).
    CloseAllBut(3, keep, kept);
    for (int signal : {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGPIPE}) SetDisposition(signal, SIG_IGN);
    sigset_t none;
    ::sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    // vfork: the shell's process borrows the supervisor's memory until it
    // runs /bin/sh, so that a build copies the program's pages once only.
    const pid_t shell = ::vfork();
    if (shell == 0) {
      // The script, with the signals a shell expects: what the program
      // ignores would be ignored by the script too.
      for (int signal : {SIGPIPE, SIGXFSZ, SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGTTOU})
        SetDisposition(signal, SIG_DFL);
      // Every process of the script inherits the package's lock and the
      // pipe `held`: the package stays held while any of them runs, even
      // when the program and the supervisor are gone.
      for (int i = 0; i < inheritedCount; ++i) ::fcntl(inherited[i], F_SETFD, 0);
      // Should the supervisor itself be killed, its shell goes with it.
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      ::close(life[0]);
      if (!folder.empty() && ::chdir(folder.c_str()) != 0) {
        const int cause = errno;
        (void)!::write(report[1], &cause, sizeof cause);
        ::_exit(127);
      }
      if (terminal < 0) {
        const int nothing = ::open("/dev/null", O_RDONLY);
        if (nothing >= 0) ::dup2(nothing, STDIN_FILENO);
      }
      ::dup2(output[1], STDOUT_FILENO);
      ::dup2(output[1], STDERR_FILENO);
      ::execv("/bin/sh", const_cast<char* const*>(args));
      const int cause = errno;
      (void)!::write(report[1], &cause, sizeof cause);
      ::_exit(127);
    }
    if (shell < 0) {
      const int cause = errno;
      (void)!::write(report[1], &cause, sizeof cause);
      ::_exit(127);
    }
    ::close(report[1]);
    ::close(output[1]);
    Supervise(shell, life[0]);
  }
  const int forkCause = errno;
  ::close(output[1]);
  ::close(report[1]);
  ::close(life[0]);
  ::close(held[1]);
  if (child < 0) {
    ::close(output[0]);
    ::close(report[0]);
    ::close(life[1]);
    ::close(held[0]);
    throw Error(
        CannotStartFileText(script, SystemErrorText(static_cast<unsigned long>(forkCause))));
  }
  // Both sides set the group, so that Interrupt reaches it at once.
  if (console != ScriptConsole::Own) ::setpgid(child, child);
  if (terminal >= 0) (void)::tcsetpgrp(terminal, child);
  int cause = 0;
  ssize_t got;
  do {
    got = ::read(report[0], &cause, sizeof cause);
  } while (got < 0 && errno == EINTR);
  ::close(report[0]);
  if (got == static_cast<ssize_t>(sizeof cause)) {
    ::close(output[0]);
    ::close(life[1]);
    ::close(held[0]);
    while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
    if (terminal >= 0) TakeTerminalBack(terminal);
    throw Error(CannotStartFileText(script, SystemErrorText(static_cast<unsigned long>(cause))));
  }
  auto native = std::make_unique<StartedScript::Native>();
  native->pid = child;
  native->output = output[0];
  native->life = life[1];
  native->held = held[0];
  native->terminal = terminal;
  return StartedScript(native.release());
}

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

namespace {

// One attribute of a device in sysfs, without its line end: nullopt when
// the device has no such attribute; with `cause` set when it has one that
// cannot be read.
std::optional<std::string> ReadAttribute(const std::string& path, int& cause) {
  cause = 0;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    if (errno != ENOENT) cause = errno;
    return std::nullopt;
  }
  // An attribute is at most a page.
  std::string value(4096, '\0');
  std::size_t size = 0;
  for (;;) {
    const ssize_t got = ::read(fd, value.data() + size, value.size() - size);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) cause = errno;
    if (got <= 0) break;
    size += static_cast<std::size_t>(got);
    if (size == value.size()) break;
  }
  ::close(fd);
  if (cause != 0) return std::nullopt;
  value.resize(size);
  if (!value.empty() && value.back() == '\n') value.pop_back();
  return value;
}

std::optional<unsigned long> HexAttribute(const std::string& path) {
  int cause = 0;
  const auto text = ReadAttribute(path, cause);
  if (!text || text->empty() || text->size() > 4) return std::nullopt;
  char* end = nullptr;
  const unsigned long value = std::strtoul(text->c_str(), &end, 16);
  if (*end != '\0') return std::nullopt;
  return value;
}

// The place of a device for sorting: its bus, then each port of its path.
std::vector<unsigned long> PlaceKey(const std::string& bus, const std::string& path) {
  std::vector<unsigned long> key{std::strtoul(bus.c_str(), nullptr, 10)};
  for (std::size_t at = 0; at < path.size();) {
    std::size_t dot = path.find('.', at);
    if (dot == std::string::npos) dot = path.size();
    key.push_back(std::strtoul(path.substr(at, dot - at).c_str(), nullptr, 10));
    at = dot + 1;
  }
  return key;
}

}  // namespace

std::string UsbDevicesSource() {
  const char* root = std::getenv("SYSFS_PATH");
  std::string folder = root != nullptr && *root != '\0' ? root : "/sys";
  if (folder.back() != '/') folder += '/';
  return folder + "bus/usb/devices/";
}

std::vector<UsbDevice> PresentUsbDevices(std::uint16_t vendorId, std::uint16_t productId,
                                         const std::string& source) {
  DIR* folder = ::opendir(source.c_str());
  if (folder == nullptr) {
    throw Error(UsbBusUnreadableText("\"" + source +
                                     "\": " + SystemErrorText(static_cast<unsigned long>(errno))));
  }
  std::vector<std::pair<std::vector<unsigned long>, UsbDevice>> found;
  while (const dirent* entry = ::readdir(folder)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    // A device's folder is named after its place ("1-2.3") or its bus's
    // root hub ("usb1"); an interface's ("1-2.3:1.0") never counts as a
    // device, whatever files it holds.
    if (name.find(':') != std::string::npos) continue;
    const std::string device = source + name + "/";
    if (HexAttribute(device + "idVendor") != vendorId) continue;
    if (HexAttribute(device + "idProduct") != productId) continue;
    UsbDevice usb;
    int cause = 0;
    // sysfs reports every string the device has: one it lacks, or one that
    // cannot be read, is empty.
    usb.manufacturer = ReadAttribute(device + "manufacturer", cause).value_or("");
    usb.product = ReadAttribute(device + "product", cause).value_or("");
    usb.serial = ReadAttribute(device + "serial", cause);
    if (!usb.serial) {
      usb.serialProblem = cause == 0 ? std::string(kNoSerial)
                                     : std::string(kSerialNotReadable) + " (" +
                                           SystemErrorText(static_cast<unsigned long>(cause)) + ")";
    }
    const std::string bus = ReadAttribute(device + "busnum", cause).value_or("?");
    const std::string path = ReadAttribute(device + "devpath", cause).value_or(name);
    usb.location = "Bus " + bus + ", Port " + path;
    found.emplace_back(PlaceKey(bus, path), std::move(usb));
  }
  ::closedir(folder);
  std::sort(found.begin(), found.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<UsbDevice> devices;
  devices.reserve(found.size());
  for (auto& [key, usb] : found) devices.push_back(std::move(usb));
  return devices;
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
