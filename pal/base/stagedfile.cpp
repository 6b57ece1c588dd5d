#include "pal/base/stagedfile.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "pal/base/errnomap.h"
#include "pal/base/hostfile.h"
#include <winerror.h>

namespace pal {

namespace {

std::atomic<unsigned long long> g_written{0};
std::atomic<unsigned> g_stageCount{0};

// The fault hook: true when `size` more bytes would pass the test's limit.
bool PastWriteLimit(size_t size) {
  const char* limit = std::getenv(kWriteLimitVariable);
  if (limit == nullptr || *limit == '\0') return false;
  char* end = nullptr;
  const unsigned long long bytes = std::strtoull(limit, &end, 10);
  if (end == limit) return false;
  return g_written.fetch_add(size) + size > bytes;
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

StagedFile::StagedFile(std::string target, unsigned mode) : m_target(std::move(target)), m_mode(mode) {}

StagedFile::~StagedFile() {
  if (m_fd >= 0) ::close(m_fd);
  if (m_created && !m_committed) ::unlink(m_stage.c_str());
}

bool StagedFile::Fail(DWORD error) {
  if (m_error == 0) m_error = error;
  return false;
}

bool StagedFile::Open() {
  if (m_error != 0) return false;
  if (m_fd >= 0) return true;
  if (m_finished) return Fail(ERROR_INVALID_PARAMETER);
  // The folder may be one that others write: a name someone holds already
  // (a planted file or link) is passed over for another, so nothing of
  // theirs receives the contents or is overwritten through it.
  constexpr int kAttempts = 64;
  const std::string folder = FolderOf(m_target);
  const std::string name = NameOf(m_target);
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    unsigned long long serial = g_stageCount.fetch_add(1);
    // After a clash the number is drawn at random: a folder sprayed with the
    // coming names holds up nobody.
    if (attempt > 0) {
      unsigned drawn = 0;
      if (::getrandom(&drawn, sizeof drawn, 0) != static_cast<ssize_t>(sizeof drawn)) drawn = static_cast<unsigned>(attempt);
      serial = serial << 32 | drawn;
    }
    std::string stage = folder + "/" + kPrefix + std::to_string(::getpid()) + "." + std::to_string(serial) + "." + name;
    m_fd = CreateNewFile(stage, m_mode);
    if (m_fd >= 0) {
      struct stat st {};
      ::fstat(m_fd, &st);
      m_stageDev = st.st_dev;
      m_stageIno = st.st_ino;
      m_stage = std::move(stage);
      m_created = true;
      return true;
    }
    if (errno != EEXIST) return Fail(detail::Win32ErrorFromErrno(errno));
  }
  return Fail(ERROR_FILE_EXISTS);
}

bool StagedFile::Write(const void* data, size_t size) {
  if (!Open()) return false;
  if (PastWriteLimit(size)) return Fail(ERROR_DISK_FULL);
  if (!WriteAll(m_fd, static_cast<const char*>(data), size)) return Fail(detail::Win32ErrorFromErrno(errno));
  return true;
}

bool StagedFile::CopyFrom(const std::string& sourcePath) {
  if (!Open()) return false;
  const FileDescriptor source(::open(sourcePath.c_str(), O_RDONLY | O_CLOEXEC));
  if (source.Get() < 0) return Fail(detail::Win32ErrorFromErrno(errno));
  // A regular file is copied by the kernel, without passing through this
  // process (driver files are tens of megabytes, and the tests install
  // drivers thousands of times). Files that report no size (/proc) and file
  // systems that cannot copy go through the buffer below.
  struct stat info {};
  if (::fstat(source.Get(), &info) == 0 && S_ISREG(info.st_mode)) {
    constexpr size_t kChunk = size_t{1} << 22;
    for (off_t left = info.st_size; left > 0;) {
      const size_t size = static_cast<size_t>(std::min<off_t>(left, kChunk));
      if (PastWriteLimit(size)) return Fail(ERROR_DISK_FULL);
      const ssize_t n = ::copy_file_range(source.Get(), nullptr, m_fd, nullptr, size, 0);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      left -= n;
    }
  }
  std::vector<char> buffer(1 << 16);
  for (;;) {
    const ssize_t n = ::read(source.Get(), buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Fail(detail::Win32ErrorFromErrno(errno));
    if (n == 0) return true;
    if (!Write(buffer.data(), static_cast<size_t>(n))) return false;
  }
}

bool StagedFile::Finish() {
  if (m_finished) return m_error == 0;
  if (!Open()) return false;
  const int fd = m_fd;
  m_fd = -1;
  m_finished = true;
  const bool synced = ::fsync(fd) == 0;
  const int syncError = errno;
  if (::close(fd) != 0 && synced) return Fail(detail::Win32ErrorFromErrno(errno));
  if (!synced) return Fail(detail::Win32ErrorFromErrno(syncError));
  return true;
}

bool StagedFile::Commit() {
  if (!Finish()) return false;
  if (m_committed) return true;
  // What is renamed is the file this object wrote, not one put in its place.
  struct stat st {};
  if (::lstat(m_stage.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_dev != m_stageDev ||
      st.st_ino != m_stageIno) {
    m_created = false;  // the name is someone else's now
    return Fail(ERROR_ACCESS_DENIED);
  }
  if (::rename(m_stage.c_str(), m_target.c_str()) != 0) return Fail(detail::Win32ErrorFromErrno(errno));
  m_committed = true;
  return true;
}

bool ReplaceFileContents(const std::string& target, const void* data, size_t size, DWORD& error, unsigned mode) {
  StagedFile file(target, mode);
  const bool done = file.Write(data, size) && file.Commit();
  error = file.Error();
  if (done) SyncFolder(FolderOf(target));
  return done;
}

bool SameFileContents(const std::string& a, const std::string& b) {
  const FileDescriptor first(::open(a.c_str(), O_RDONLY | O_CLOEXEC));
  const FileDescriptor second(::open(b.c_str(), O_RDONLY | O_CLOEXEC));
  if (first.Get() < 0 || second.Get() < 0) return false;
  struct stat sa {};
  struct stat sb {};
  if (::fstat(first.Get(), &sa) != 0 || ::fstat(second.Get(), &sb) != 0) return false;
  if (!S_ISREG(sa.st_mode) || !S_ISREG(sb.st_mode) || sa.st_size != sb.st_size) return false;
  std::vector<char> x(1 << 16);
  std::vector<char> y(1 << 16);
  for (;;) {
    const ssize_t n = ::read(first.Get(), x.data(), x.size());
    if (n < 0) return false;
    if (n == 0) return true;
    ssize_t got = 0;
    while (got < n) {
      const ssize_t m = ::read(second.Get(), y.data() + got, static_cast<size_t>(n - got));
      if (m <= 0) return false;
      got += m;
    }
    if (std::memcmp(x.data(), y.data(), static_cast<size_t>(n)) != 0) return false;
  }
}

void RemoveAbandonedStagingFiles(const std::string& folder) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return;
  const size_t prefixLength = std::strlen(StagedFile::kPrefix);
  std::vector<std::string> abandoned;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name.compare(0, prefixLength, StagedFile::kPrefix) != 0) continue;
    char* end = nullptr;
    const long pid = std::strtol(name.c_str() + prefixLength, &end, 10);
    if (end == name.c_str() + prefixLength || *end != '.' || pid <= 0) continue;
    // A live writer (this process included) is still using its file.
    if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM) continue;
    abandoned.push_back(folder + "/" + name);
  }
  ::closedir(dir);
  for (const std::string& path : abandoned) ::unlink(path.c_str());
}

void SyncFolder(const std::string& folder) {
  const FileDescriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.Get() >= 0) ::fsync(fd.Get());
}

}  // namespace pal
