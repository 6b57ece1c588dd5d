/*
 * Takes a secret from the first line of a file through a single descriptor: the opened file's
 * type, owner and mode are checked before any octet is read.
 */
#include "tools/common/SecretFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "pal/base/hostfile.h"

namespace ottools {

bool ReadSecretFile(const std::string& path, std::string& line, std::string& error) {
  line.clear();
  // Opened once and judged by what was opened: a name swapped between a
  // look and the open cannot hand over another file.
  const pal::FileDescriptor fd(path.empty() ? -1 : ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
  struct stat info {};
  if (fd.Get() < 0 || ::fstat(fd.Get(), &info) != 0 || !S_ISREG(info.st_mode)) {
    error = "the value file \"" + path + "\" is no regular file";
    return false;
  }
  // Any permission for group or others refuses the file: 0640 & 077 is 040, while 0600 and 0400
  // give 0.
  if (info.st_uid != ::geteuid() || (info.st_mode & 077) != 0) {
    error = "the value file \"" + path + "\" must be yours alone (mode 600)";
    return false;
  }
  char piece[512];
  for (;;) {
    const ssize_t n = ::read(fd.Get(), piece, sizeof piece);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = "the value file \"" + path + "\" cannot be read: " + std::strerror(errno);
      return false;
    }
    // At the end of the file n is 0 and nothing is appended, so a last line without a line end
    // counts, and an empty file gives an empty line and true.
    const size_t end = std::string_view(piece, static_cast<size_t>(n)).find('\n');
    line.append(piece, end == std::string_view::npos ? static_cast<size_t>(n) : end);
    if (n == 0 || end != std::string_view::npos) break;
  }
  std::memset(piece, 0, sizeof piece);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

}  // namespace ottools
