#include "runtime/platform/small_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

SmallFileRead read_open_file(int fd, size_t limit, std::string& bytes) {
  struct stat info {};
  if (fstat(fd, &info) != 0) return SmallFileRead::failed;
  if (!S_ISREG(info.st_mode)) return SmallFileRead::not_regular;
  if (info.st_size < 0 || static_cast<unsigned long long>(info.st_size) > limit) return SmallFileRead::too_large;
  // Opened without blocking so that a FIFO could be refused above; a
  // regular file reads the same either way.
  bytes.clear();
  char buffer[8192];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n == 0) return SmallFileRead::ok;
    if (n < 0) {
      if (errno == EINTR) continue;
      return SmallFileRead::failed;
    }
    // The file may have grown since fstat.
    if (bytes.size() + static_cast<size_t>(n) > limit) return SmallFileRead::too_large;
    bytes.append(buffer, static_cast<size_t>(n));
  }
}

}  // namespace

SmallFileRead read_small_file(const std::string& path, size_t limit, std::string& bytes) {
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return errno == ENOENT || errno == ENOTDIR ? SmallFileRead::missing : SmallFileRead::failed;
  const SmallFileRead result = read_open_file(fd, limit, bytes);
  close(fd);
  if (result != SmallFileRead::ok) bytes.clear();
  return result;
}
