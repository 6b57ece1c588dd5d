#include "pal/kernel32/sharelock.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <optional>

#include "pal/base/errnomap.h"
#include "pal/base/hostfile.h"
#include "pal/base/machine.h"
#include <winbase.h>

namespace pal::detail {

namespace {

// Byte offsets in the lock file. The record bytes are ordered so that the
// common opens (reading or writing while sharing only reading) lock one run
// of neighbouring bytes, taken in one call.
constexpr off_t kGuard = 0;
enum Kind { kRead, kWrite, kDelete, kKinds };
constexpr off_t kHas[kKinds] = {1, 4, 5};
constexpr off_t kRefuses[kKinds] = {6, 2, 3};
constexpr off_t kFirstRecordByte = 1;
constexpr off_t kRecordBytes = 6;

constexpr DWORD kShareBit[kKinds] = {FILE_SHARE_READ, FILE_SHARE_WRITE, FILE_SHARE_DELETE};

constexpr const char* kLockFolder = "/.pal/locks";

// Most files have their record in one table file of the root, in a slot of
// their own found from the file's identity; only a file whose identity does
// not fit a slot has a lock file of its own.
constexpr const char* kTableName = "/table";
constexpr int kDeviceBits = 20;
constexpr int kInodeBits = 40;
constexpr off_t kSlotBytes = 8;
static_assert(kFirstRecordByte + kRecordBytes <= kSlotBytes);
static_assert(kDeviceBits + kInodeBits + 3 <= 63 && (1 << 3) == kSlotBytes, "every slot lies below the largest offset");

bool Wants(Kind kind, DWORD access) {
  switch (kind) {
    case kRead:
      return WantsRead(access);
    case kWrite:
      return WantsWrite(access);
    case kDelete:
      return WantsDelete(access);
    case kKinds:
      break;
  }
  return false;
}

int Lock(int fd, int command, short type, off_t start, off_t length) {
  struct flock lock{};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = start;
  lock.l_len = length;
  int result;
  do {
    result = ::fcntl(fd, command, &lock);
  } while (result != 0 && errno == EINTR);
  return result;
}

// Whether another open file description holds a lock on the range.
bool HeldByOthers(int fd, off_t start, off_t length) {
  struct flock probe{};
  probe.l_type = F_WRLCK;
  probe.l_whence = SEEK_SET;
  probe.l_start = start;
  probe.l_len = length;
  if (::fcntl(fd, F_OFD_GETLK, &probe) != 0) return false;
  return probe.l_type != F_UNLCK;
}

std::atomic<pid_t> g_process{0};

void NoteProcess() { g_process.store(::getpid(), std::memory_order_relaxed); }

std::string LockFileName(FileIdentity file) {
  char name[64];
  std::snprintf(name, sizeof name, "/%llx-%llx", static_cast<unsigned long long>(file.device),
                static_cast<unsigned long long>(file.inode));
  return name;
}

// Opens (making it and its folder when missing) a file of the lock folder.
int OpenLockFile(const std::string& root, const std::string& path) {
  // The machine's own files: never reached through a link, nobody else's.
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0 && errno == ENOENT) {
    pal::MakeFolder(root + "/.pal", 0700);
    pal::MakeFolder(root + kLockFolder, 0700);
    fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  }
  return fd;
}

// A root whose lock folder the user may not write (a read-only root, or
// one of another user's that the user only reads): its files' share modes
// are not recorded, as the user cannot write its files either.
bool Unrecordable(int error) { return error == EACCES || error == EROFS || error == EPERM; }

}  // namespace

std::optional<off_t> ShareTableSlot(FileIdentity file) {
  const auto device = static_cast<unsigned long long>(file.device);
  const auto inode = static_cast<unsigned long long>(file.inode);
  if ((device >> kDeviceBits) != 0 || (inode >> kInodeBits) != 0) return std::nullopt;
  return static_cast<off_t>(((device << kInodeBits) | inode) * kSlotBytes);
}

pid_t CurrentProcess() {
  static const bool watching = [] {
    NoteProcess();
    return ::pthread_atfork(nullptr, nullptr, NoteProcess) == 0;
  }();
  return watching ? g_process.load(std::memory_order_relaxed) : ::getpid();
}

bool WantsRead(DWORD access) { return (access & (FILE_READ_DATA | FILE_EXECUTE)) != 0; }
bool WantsWrite(DWORD access) { return (access & (FILE_WRITE_DATA | FILE_APPEND_DATA)) != 0; }
bool WantsDelete(DWORD access) { return (access & DELETE) != 0; }

DWORD ShareRecord::OpenAndGuard(const std::string& root, FileIdentity file) {
  m_owner = CurrentProcess();
  if (m_fd >= 0 && m_inTable) {  // open since RegisterAlone
    Guard();
    return m_guarded ? ERROR_SUCCESS : Win32ErrorFromErrno(errno);
  }
  const std::optional<off_t> slot = ShareTableSlot(file);
  m_inTable = slot.has_value();
  m_base = slot.value_or(0);
  m_path = root + kLockFolder + (m_inTable ? std::string(kTableName) : LockFileName(file));
  for (;;) {
    if (m_fd < 0) m_fd = OpenLockFile(root, m_path);
    if (m_fd < 0 && Unrecordable(errno)) return ERROR_SUCCESS;
    if (m_fd < 0) return Win32ErrorFromErrno(errno);
    if (Lock(m_fd, F_OFD_SETLKW, F_WRLCK, m_base + kGuard, 1) != 0) {
      const DWORD error = Win32ErrorFromErrno(errno);
      ::close(m_fd);
      m_fd = -1;
      return error;
    }
    // The table is never removed. A lock file of its own is, by the last
    // handle of another opener, maybe between our open and our guard: then
    // start over with a fresh one. A lock file is never renamed or linked
    // elsewhere, so one that still has a name is still the one at its path.
    struct stat mine{};
    if (m_inTable || (::fstat(m_fd, &mine) == 0 && mine.st_nlink > 0)) {
      m_guarded = true;
      return ERROR_SUCCESS;
    }
    ::close(m_fd);
    m_fd = -1;
  }
}

bool ShareRecord::RegisterAlone(const std::string& root, FileIdentity file, DWORD access, DWORD share) {
  const std::optional<off_t> slot = ShareTableSlot(file);
  if (!slot || m_fd >= 0) return false;
  m_owner = CurrentProcess();
  m_inTable = true;
  m_base = *slot;
  m_path = root + kLockFolder + kTableName;
  m_fd = OpenLockFile(root, m_path);
  if (m_fd < 0) return Unrecordable(errno);
  // Registered first and checked after, so that an opener under the guard
  // sees this one, and this one sees that opener (its guard) or its record:
  // either way one of two that conflict is refused.
  Register(access, share);
  if (!HeldByOthers(m_fd, m_base, kSlotBytes)) return true;
  Lock(m_fd, F_OFD_SETLK, F_UNLCK, m_base + kFirstRecordByte, kRecordBytes);
  return false;
}

void ShareRecord::Guard() {
  if (m_fd >= 0 && !m_guarded) m_guarded = Lock(m_fd, F_OFD_SETLKW, F_WRLCK, m_base + kGuard, 1) == 0;
}

void ShareRecord::Unguard() {
  if (m_fd >= 0 && m_guarded) Lock(m_fd, F_OFD_SETLK, F_UNLCK, m_base + kGuard, 1);
  m_guarded = false;
}

bool ShareRecord::Conflicts(DWORD access, DWORD share) const {
  if (m_fd < 0 || !(WantsRead(access) || WantsWrite(access) || WantsDelete(access))) return false;
  // Mostly nobody else has the file open: one look settles that.
  if (!OthersHoldIt()) return false;
  for (int k = 0; k < kKinds; ++k) {
    const auto kind = static_cast<Kind>(k);
    if (Wants(kind, access) && HeldByOthers(m_fd, m_base + kRefuses[kind], 1)) return true;
    if (!(share & kShareBit[kind]) && HeldByOthers(m_fd, m_base + kHas[kind], 1)) return true;
  }
  return false;
}

void ShareRecord::Register(DWORD access, DWORD share) {
  if (m_fd < 0 || !(WantsRead(access) || WantsWrite(access) || WantsDelete(access))) return;
  bool marked[kFirstRecordByte + kRecordBytes] = {};
  for (int k = 0; k < kKinds; ++k) {
    const auto kind = static_cast<Kind>(k);
    if (Wants(kind, access)) marked[kHas[kind]] = true;
    if (!(share & kShareBit[kind])) marked[kRefuses[kind]] = true;
  }
  // Neighbouring bytes are locked as one range: the same locks, fewer calls.
  for (off_t start = kFirstRecordByte; start < kFirstRecordByte + kRecordBytes;) {
    if (!marked[start]) {
      ++start;
      continue;
    }
    off_t end = start;
    while (end < kFirstRecordByte + kRecordBytes && marked[end]) ++end;
    Lock(m_fd, F_OFD_SETLK, F_RDLCK, m_base + start, end - start);
    start = end;
  }
}

bool ShareRecord::OthersHoldIt() const {
  return m_fd >= 0 && HeldByOthers(m_fd, m_base + kFirstRecordByte, kRecordBytes);
}

DWORD CheckNamedAccess(const std::string& hostPath, DWORD access, ShareRecord& record) {
  struct stat st{};
  if (::stat(hostPath.c_str(), &st) != 0) return Win32ErrorFromErrno(errno);
  const std::string root = pal::MachineRoot();
  if (const DWORD error = record.OpenAndGuard(root, FileIdentity{st.st_dev, st.st_ino}); error != ERROR_SUCCESS)
    return error;
  return record.Conflicts(access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE) ? ERROR_SHARING_VIOLATION
                                                                                         : ERROR_SUCCESS;
}

ShareRecord::~ShareRecord() {
  if (m_fd < 0) return;
  // Closing drops every lock this description held. A forked child's copy
  // shares its parent's description, which keeps them; and the table stays.
  if (m_owner != CurrentProcess() || m_inTable) {
    ::close(m_fd);
    return;
  }
  Guard();
  // Last one out removes the lock file, still under the guard, so no opener
  // can register on a file that is about to disappear.
  if (m_guarded && !OthersHoldIt()) ::unlink(m_path.c_str());
  ::close(m_fd);  // drops every lock this description held
}

}  // namespace pal::detail

