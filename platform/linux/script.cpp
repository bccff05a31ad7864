// The Linux back end's build script: /bin/sh CompileAs.sh SERIAL under a
// supervisor, the leader of the script's process group, which ends the
// group when the program is gone; its output read through a pipe, its end
// watched through pidfd, and every process it starts awaited.
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/linux/descriptors.h"
#include "platform/platform.h"
#include "platform/platform_texts.h"

namespace platform {

namespace {

using detail::CloseQuietly;
using detail::kMostHeldPackages;

// The most of a script's output that is kept: enough for its last lines.
constexpr std::size_t kKeptOutput = 16 * 1024;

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

// Whether a process of the group still runs. A member that has ended but
// is not yet reaped (by init, which may take its time) runs no more.
bool GroupHasLiveMembers(pid_t group) {
  if (::kill(-group, 0) != 0 && errno != EPERM) return false;
  DIR* processes = ::opendir("/proc");
  if (processes == nullptr) return true;
  bool live = false;
  while (const dirent* entry = ::readdir(processes)) {
    if (entry->d_name[0] < '1' || entry->d_name[0] > '9') continue;
    const int fd = ::openat(::dirfd(processes), (std::string(entry->d_name) + "/stat").c_str(),
                            O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    char stat[512];
    const ssize_t got = ::read(fd, stat, sizeof stat - 1);
    ::close(fd);
    if (got <= 0) continue;
    stat[got] = '\0';
    // "pid (name) state ppid pgrp ...": the name may hold blanks and
    // parentheses, so the fields are read after its last ')'.
    const char* fields = std::strrchr(stat, ')');
    char state = 0;
    long ppid = 0;
    long pgrp = 0;
    if (fields == nullptr || std::sscanf(fields + 1, " %c %ld %ld", &state, &ppid, &pgrp) != 3)
      continue;
    if (pgrp == group && state != 'Z' && state != 'X') {
      live = true;
      break;
    }
  }
  ::closedir(processes);
  return live;
}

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
      const bool groupAlive = GroupHasLiveMembers(native_->pid);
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
  for (int fd : {life[0], report[1], output[1], held[1]}) keep[kept++] = fd;
  inherited[inheritedCount++] = held[1];
  int locks[kMostHeldPackages];
  const int lockCount = detail::HeldLocks(locks);
  for (int i = 0; i < lockCount; ++i) keep[kept++] = inherited[inheritedCount++] = locks[i];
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

}  // namespace platform
