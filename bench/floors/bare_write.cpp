/*
 * Fills a temporary file beside the target and renames it into place last, so that a failed write
 * leaves the old file whole.
 */
#include "floors/bare_write.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace floors {

bool BareWrite(const std::string& path, std::string_view bytes) {
  const std::string temporary = path + ".tmp";
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  bool ok = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  // The call comes before ok, so that it runs even after a failed write.
  ok = ::fsync(fd) == 0 && ok;
  ok = ::close(fd) == 0 && ok;
  return ok && std::rename(temporary.c_str(), path.c_str()) == 0;
}

}  // namespace floors
