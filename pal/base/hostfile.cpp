/*
 * Creates host files and folders with settled permission bits, and reads whole files into a string
 * or byte vector through one shared template. Creation lets the kernel apply the umask, then
 * compares the resulting mode with the one wanted and changes it only where they differ. Failures
 * are reported through errno, which callers must read at once.
 */
#include "pal/base/hostfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace pal {

FileDescriptor::~FileDescriptor() {
  if (m_fd >= 0) ::close(m_fd);
}

namespace {

// The mode asked for, of which the umask may only take bits for others away:
// the owner's own bits are always as asked.
mode_t Settled(unsigned asked, mode_t made) { return static_cast<mode_t>((asked & 07700) | (asked & made & 077)); }

}  // namespace

int CreateNewFile(const std::string& path, unsigned mode, int flags) {
  // Without O_RDWR the file opens write-only, even for the default flags of 0; O_APPEND is the
  // only other flag passed on.
  const int access = (flags & O_ACCMODE) == O_RDWR ? O_RDWR : O_WRONLY;
  const int fd = ::open(path.c_str(), access | (flags & O_APPEND) | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                        static_cast<mode_t>(mode & 0777));
  if (fd < 0) return -1;
  struct stat st {};
  // Asked 0644 under umask 0277, the file is made 0400; Settled gives 0600, so fchmod restores the
  // owner's write bit.
  if (::fstat(fd, &st) != 0 || ((st.st_mode & 07777) != Settled(mode, st.st_mode) &&
                                ::fchmod(fd, Settled(mode, st.st_mode)) != 0)) {
    // close and unlink may change errno, so the first failure is kept for the caller.
    const int error = errno;
    ::close(fd);
    ::unlink(path.c_str());
    errno = error;
    return -1;
  }
  return fd;
}

bool MakeFolder(const std::string& path, unsigned mode) {
  if (::mkdir(path.c_str(), static_cast<mode_t>(mode & 0777)) != 0) {
    if (errno != EEXIST) return false;
    struct stat st {};
    // stat follows links, so a link to a folder counts as an existing folder.
    if (::stat(path.c_str(), &st) != 0) return false;
    if (!S_ISDIR(st.st_mode)) return errno = ENOTDIR, false;
    return true;
  }
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return false;
  return (st.st_mode & 07777) == Settled(mode, st.st_mode) || ::chmod(path.c_str(), Settled(mode, st.st_mode)) == 0;
}

bool MakeFolders(const std::string& path, unsigned mode) {
  // Starts past the leading slash: "/a/b" makes "/a" here and "/a/b" in the last call.
  for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
    if (!MakeFolder(path.substr(0, slash), mode)) return false;
  return MakeFolder(path, mode);
}

namespace {

template <typename Bytes>
bool ReadWhole(const std::string& path, Bytes& bytes) {
  const FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.Get() < 0) return false;
  struct stat st {};
  if (::fstat(fd.Get(), &st) != 0) return false;
  bytes.clear();
  // Anything but a regular file starts empty and is filled by the extra reads alone.
  bytes.resize(S_ISREG(st.st_mode) ? static_cast<size_t>(st.st_size) : 0);
  size_t got = 0;
  for (;;) {
    if (got == bytes.size()) {
      // The size the file had: only its end (or what was added since) is left.
      char more[4096];
      const ssize_t n = ::read(fd.Get(), more, sizeof more);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return false;
      if (n == 0) return true;
      bytes.insert(bytes.end(), more, more + n);
      // Size and count grow together, so the next round comes back here until read answers 0.
      got += static_cast<size_t>(n);
      continue;
    }
    const ssize_t n = ::read(fd.Get(), bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) {
      bytes.resize(got);  // shorter than it was
      return true;
    }
    got += static_cast<size_t>(n);
  }
}

}  // namespace

bool ReadHostFile(const std::string& path, std::string& bytes) { return ReadWhole(path, bytes); }

bool ReadHostFile(const std::string& path, std::vector<BYTE>& bytes) { return ReadWhole(path, bytes); }

}  // namespace pal
