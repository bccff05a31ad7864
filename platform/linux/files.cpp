// The Linux back end's files and process facts: the program's own path
// from /proc, the tests and writes of files (a new header through a
// temporary file, flushed and renamed; the ledger appended and flushed),
// standard output and error, the clock, the system's random numbers and
// the system's text for an error.
#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "platform/linux/descriptors.h"
#include "platform/platform.h"
#include "platform/platform_texts.h"

namespace platform {

namespace detail {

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

int NotARegularFile(int fd) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return errno;
  return S_ISREG(info.st_mode) ? 0 : -1;
}

std::string CauseText(int cause) {
  return cause < 0 ? std::string(kNotARegularFile)
                   : SystemErrorText(static_cast<unsigned long>(cause));
}

}  // namespace detail

namespace {

using detail::CauseText;
using detail::NotARegularFile;
using detail::WriteAll;

bool StatPath(const std::string& path, struct stat& info) {
  return ::stat(path.c_str(), &info) == 0;
}

// A file size limit must fail a write (EFBIG), not end the program.
void LetFileSizeLimitFailWrites() {
  static const bool done = ::signal(SIGXFSZ, SIG_IGN) != SIG_ERR;
  (void)done;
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

bool HasStandardStream(StandardStream stream) {
  return ::fcntl(stream == StandardStream::Output ? STDOUT_FILENO : STDERR_FILENO, F_GETFD) != -1;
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

std::optional<std::uint64_t> ReadFileInPieces(const std::string& path,
                                              void (*onPiece)(void* context, std::string_view),
                                              void* context, std::uint64_t from,
                                              std::uint64_t most) {
  // O_NONBLOCK: opening a FIFO must not wait for a writer.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    // No file of that name: none, or a folder on its way missing or a file.
    if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
    throw Error(CannotReadFileText(path, SystemErrorText(errno)));
  }
  if (const int cause = NotARegularFile(fd); cause != 0) {
    ::close(fd);
    throw Error(CannotReadFileText(path, CauseText(cause)));
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  struct stat status {};
  ::fstat(fd, &status);
  const auto size = static_cast<std::uint64_t>(status.st_size);
  if (from >= size) most = 0;
  if (from != 0 && most != 0 && ::lseek(fd, static_cast<off_t>(from), SEEK_SET) < 0) {
    const int cause = errno;
    ::close(fd);
    throw Error(CannotReadFileText(path, SystemErrorText(static_cast<unsigned long>(cause))));
  }
  std::vector<char> buffer(64 * 1024);
  while (most != 0) {
    const ssize_t got = ::read(
        fd, buffer.data(), static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), most)));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      const int cause = errno;
      ::close(fd);
      throw Error(CannotReadFileText(path, SystemErrorText(static_cast<unsigned long>(cause))));
    }
    if (got == 0) break;
    most -= static_cast<std::uint64_t>(got);
    try {
      onPiece(context, std::string_view(buffer.data(), static_cast<std::size_t>(got)));
    } catch (...) {
      ::close(fd);
      throw;
    }
  }
  ::close(fd);
  return size;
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
