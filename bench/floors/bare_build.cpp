#include "floors/bare_build.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace floors {

namespace {

bool Append(const std::string& path, std::string_view bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  bool ok = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  ok = ::fsync(fd) == 0 && ok;
  return ::close(fd) == 0 && ok;
}

}  // namespace

bool BareBuild(const std::string& folder, std::string_view serial, std::string_view header,
               std::string_view ahead, std::string_view outcome) {
  const int lock =
      ::open((folder + "Firmwaretool.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (lock < 0 || ::flock(lock, LOCK_EX | LOCK_NB) != 0) return false;
  const std::string ledger = folder + "Seriennummern.csv";
  const int in = ::open(ledger.c_str(), O_RDONLY | O_CLOEXEC);
  if (in >= 0) {
    static char buffer[64 * 1024];
    while (::read(in, buffer, sizeof buffer) > 0) {
    }
    ::close(in);
  }
  const std::string path = folder + "usbdrv/usbconfig.h";
  const std::string temporary = path + ".tmp";
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  bool ok = ::write(fd, header.data(), header.size()) == static_cast<ssize_t>(header.size());
  ok = ::fsync(fd) == 0 && ok;
  ok = ::close(fd) == 0 && ok;
  ok = ok && std::rename(temporary.c_str(), path.c_str()) == 0;
  ok = ok && Append(ledger, ahead);
  int output[2];
  if (!ok || ::pipe2(output, O_CLOEXEC) != 0) return false;
  const std::string script = folder + "CompileAs.sh";
  const std::string argument(serial);
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(output[1], STDOUT_FILENO);
    ::dup2(output[1], STDERR_FILENO);
    if (::chdir(folder.c_str()) != 0) ::_exit(127);
    ::execl("/bin/sh", "/bin/sh", script.c_str(), argument.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(output[1]);
  char buffer[4096];
  while (::read(output[0], buffer, sizeof buffer) > 0) {
  }
  ::close(output[0]);
  int status = 0;
  ok = child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) &&
       WEXITSTATUS(status) == 0;
  if (DIR* listed = ::opendir((folder + "output").c_str())) {
    while (::readdir(listed) != nullptr) {
    }
    ::closedir(listed);
  }
  ok = ok && Append(ledger, outcome);
  ::close(lock);
  return ok;
}

}  // namespace floors
