// File handles: CreateFile and the calls on an open file.
//
// A handle owns a host descriptor opened for the rights it was granted (each
// call checks the rights itself, since the host's superuser could write
// anything) and a share record (pal/kernel32/sharelock.h) that enforces the share
// modes of every handle to the file in every process of the machine root.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <deque>
#include <memory>
#include <map>
#include <mutex>

#include "pal/base/errnomap.h"
#include "pal/kernel32/fileattr.h"
#include "pal/kernel32/filefaults.h"
#include "pal/kernel32/filetime.h"
#include "pal/base/handle.h"
#include "pal/base/machine.h"
#include "pal/base/pathmap.h"
#include "pal/base/securitydescriptor.h"
#include "pal/kernel32/sharelock.h"
#include <sddl.h>
#include <winbase.h>
#include <memoryapi.h>

namespace {

using pal::detail::FailWith;
using pal::detail::FileIdentity;
using pal::detail::FileRef;
using pal::detail::KernelObject;
using pal::detail::ShareRecord;

constexpr DWORD kGenericRights = GENERIC_READ | GENERIC_WRITE | GENERIC_EXECUTE | GENERIC_ALL;
constexpr DWORD kMaximumAllowed = 0x02000000u;
constexpr DWORD kShareModes = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr DWORD kDataWrite = FILE_WRITE_DATA | FILE_APPEND_DATA;
// Opens that race with another process creating or deleting the same name
// start over; this bounds how often.
constexpr int kOpenAttempts = 8;

class FileObject : public KernelObject {
 public:
  FileObject() : KernelObject(Type::File) {}
  ~FileObject() override {
    // A forked child closing its copy of the parent's handle deletes nothing.
    if (deleteOnClose && creator == pal::detail::CurrentProcess()) {
      share.Guard();
      // Only the file this handle opened, wherever it is now, if it is still
      // at the name it was opened by.
      struct stat st{};
      if (::lstat(hostPath.c_str(), &st) == 0 && st.st_ino == identity.inode && st.st_dev == identity.device)
        directory ? ::rmdir(hostPath.c_str()) : ::unlink(hostPath.c_str());
    }
    if (fd >= 0) ::close(fd);
  }

  int fd = -1;
  std::string hostPath;
  DWORD access = 0;
  bool directory = false;
  bool deleteOnClose = false;
  pid_t creator = pal::detail::CurrentProcess();
  FileIdentity identity;
  ShareRecord share;
};

DWORD MapGenericRights(DWORD access) {
  if (access & GENERIC_READ) access |= FILE_GENERIC_READ;
  if (access & GENERIC_WRITE) access |= FILE_GENERIC_WRITE;
  if (access & GENERIC_EXECUTE) access |= FILE_GENERIC_EXECUTE;
  if (access & (GENERIC_ALL | kMaximumAllowed)) access |= FILE_ALL_ACCESS;
  return access & ~(kGenericRights | kMaximumAllowed);
}

std::shared_ptr<FileObject> LookupFile(HANDLE handle) {
  auto file = pal::detail::LookupHandleAs<FileObject>(handle, KernelObject::Type::File);
  if (!file) SetLastError(ERROR_INVALID_HANDLE);
  return file;
}

int HostOpenFlags(DWORD access) {
  const bool read = (access & (FILE_READ_DATA | FILE_EXECUTE)) != 0;
  const bool write = (access & kDataWrite) != 0;
  int flags = O_CLOEXEC;
  flags |= write ? (read ? O_RDWR : O_WRONLY) : O_RDONLY;
  // A handle that may only append writes at the end whatever its pointer says.
  if (write && !(access & FILE_WRITE_DATA)) flags |= O_APPEND;
  return flags;
}

// A new file without a descriptor: the host's umask decides.
constexpr mode_t kNewFileMode = 0666;

// One attempt at CreateFileW; `retry` is set when the name changed under it.
HANDLE TryCreateFile(WStringView name, DWORD access, DWORD share, DWORD disposition, DWORD flags, mode_t newMode,
                     bool& retry) {
  retry = false;
  const pal::detail::HostPath target = pal::detail::ResolveHostPath(name);
  if (target.error) return SetLastError(target.error), INVALID_HANDLE_VALUE;
  if (!target.parentExists) return SetLastError(ERROR_PATH_NOT_FOUND), INVALID_HANDLE_VALUE;

  const bool deleteOnClose = (flags & FILE_FLAG_DELETE_ON_CLOSE) != 0;
  struct stat st{};
  const bool exists = pal::detail::StatFollowing(target, st);
  if (!exists && target.exists) return SetLastError(ERROR_FILE_NOT_FOUND), INVALID_HANDLE_VALUE;  // dangling link

  auto file = std::make_shared<FileObject>();
  file->access = access;
  file->hostPath = target.host;
  file->deleteOnClose = deleteOnClose;
  bool created = false;

  if (exists && S_ISDIR(st.st_mode)) {
    if (disposition == CREATE_NEW) return SetLastError(ERROR_FILE_EXISTS), INVALID_HANDLE_VALUE;
    // A folder opens only with backup semantics, and never to be replaced.
    if (!(flags & FILE_FLAG_BACKUP_SEMANTICS) || disposition == CREATE_ALWAYS || disposition == TRUNCATE_EXISTING)
      return SetLastError(ERROR_ACCESS_DENIED), INVALID_HANDLE_VALUE;
    file->fd = ::open(target.host.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    file->directory = true;
  } else if (target.full.trailingSeparator) {
    // "name\" names a folder: a file cannot be opened or made by it.
    const bool opening = disposition == OPEN_EXISTING || disposition == TRUNCATE_EXISTING;
    return SetLastError(!exists && opening ? ERROR_FILE_NOT_FOUND : ERROR_INVALID_NAME), INVALID_HANDLE_VALUE;
  } else if (exists) {
    if (disposition == CREATE_NEW) return SetLastError(ERROR_FILE_EXISTS), INVALID_HANDLE_VALUE;
    // Hidden and system matter only to a replacing open.
    const DWORD wanted = FILE_ATTRIBUTE_READONLY |
                         (disposition == CREATE_ALWAYS ? FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM : 0);
    const DWORD attributes = pal::detail::QueryAttributeBits(FileRef{-1, target.host}, st, wanted);
    const bool replaces = disposition == CREATE_ALWAYS || disposition == TRUNCATE_EXISTING;
    if ((attributes & FILE_ATTRIBUTE_READONLY) && ((access & kDataWrite) || deleteOnClose || replaces))
      return SetLastError(ERROR_ACCESS_DENIED), INVALID_HANDLE_VALUE;
    // Replacing a hidden or system file must name those attributes again.
    const DWORD keep = attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
    if (disposition == CREATE_ALWAYS && (flags & keep) != keep)
      return SetLastError(ERROR_ACCESS_DENIED), INVALID_HANDLE_VALUE;
    // Opening the reparse point itself means never following a link in its
    // place: here that is refusing to open through one.
    const int noFollow = (flags & FILE_FLAG_OPEN_REPARSE_POINT) ? O_NOFOLLOW : 0;
    // A FIFO, socket or device of the host is no file a Windows path
    // reaches: refused, and opened without waiting (a FIFO's open would
    // wait for a writer for ever) in case one took the file's place.
    if (!S_ISREG(st.st_mode)) {
      file->deleteOnClose = false;
      return SetLastError(ERROR_ACCESS_DENIED), INVALID_HANDLE_VALUE;
    }
    file->fd = ::open(target.host.c_str(), HostOpenFlags(access) | noFollow | O_NONBLOCK);
    if (file->fd < 0 && errno == ELOOP) return SetLastError(ERROR_ACCESS_DENIED), INVALID_HANDLE_VALUE;
    if (file->fd >= 0) {
      struct stat opened {};
      if (::fstat(file->fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
        file->deleteOnClose = false;
        return SetLastError(ERROR_ACCESS_DENIED), INVALID_HANDLE_VALUE;
      }
      ::fcntl(file->fd, F_SETFL, ::fcntl(file->fd, F_GETFL) & ~O_NONBLOCK);
    }
    if (file->fd < 0 && errno == ENOENT) {
      retry = true;
      return INVALID_HANDLE_VALUE;
    }
  } else {
    if (disposition == OPEN_EXISTING || disposition == TRUNCATE_EXISTING)
      return SetLastError(ERROR_FILE_NOT_FOUND), INVALID_HANDLE_VALUE;
    file->fd = ::open(target.host.c_str(), HostOpenFlags(access) | O_CREAT | O_EXCL, newMode);
    if (file->fd < 0 && errno == EEXIST) {
      retry = true;
      return INVALID_HANDLE_VALUE;
    }
    created = true;
  }
  if (file->fd < 0) return pal::detail::SetLastErrorFromErrno(), INVALID_HANDLE_VALUE;

  struct stat opened{};
  ::fstat(file->fd, &opened);
  file->identity = FileIdentity{opened.st_dev, opened.st_ino};
  const std::string root = pal::MachineRoot();
  // An open that changes nothing of the file needs the guard only when
  // another handle holds it.
  const bool changesFile = created || disposition == CREATE_ALWAYS || disposition == TRUNCATE_EXISTING;
  if (changesFile || !file->share.RegisterAlone(root, file->identity, access, share)) {
    if (const DWORD error = file->share.OpenAndGuard(root, file->identity); error != ERROR_SUCCESS) {
      if (created) ::unlink(target.host.c_str());
      file->deleteOnClose = false;
      return SetLastError(error), INVALID_HANDLE_VALUE;
    }
    if (file->share.Conflicts(access, share)) {
      if (created) ::unlink(target.host.c_str());
      file->deleteOnClose = false;
      return SetLastError(ERROR_SHARING_VIOLATION), INVALID_HANDLE_VALUE;
    }
    file->share.Register(access, share);
  }

  // Only now, with the share check passed, may an existing file be emptied.
  if (exists && !file->directory && (disposition == CREATE_ALWAYS || disposition == TRUNCATE_EXISTING)) {
    const int result =
        (access & kDataWrite) ? ::ftruncate(file->fd, 0) : ::truncate(target.host.c_str(), 0);
    if (result != 0) return pal::detail::SetLastErrorFromErrno(), INVALID_HANDLE_VALUE;
  }
  if (created || (exists && !file->directory && disposition == CREATE_ALWAYS)) {
    // New contents are archived, with the attributes asked for.
    const DWORD attributes = (flags & pal::detail::SettableAttributes() & ~FILE_ATTRIBUTE_NORMAL) | FILE_ATTRIBUTE_ARCHIVE;
    ::fstat(file->fd, &opened);
    if (const DWORD error = pal::detail::StoreAttributes(FileRef{file->fd, {}}, opened, attributes);
        error != ERROR_SUCCESS && error != ERROR_NOT_SUPPORTED) {
      if (created) ::unlink(target.host.c_str());
      file->deleteOnClose = false;
      return SetLastError(error), INVALID_HANDLE_VALUE;
    }
  }
  file->share.Unguard();

  const bool existed = exists && (disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS);
  HANDLE handle = pal::detail::InsertHandle(std::move(file));
  SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return handle;
}

}  // namespace

HANDLE CreateFileW(LPCWSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                   LPSECURITY_ATTRIBUTES lpSecurityAttributes, DWORD dwCreationDisposition,
                   DWORD dwFlagsAndAttributes, HANDLE /*hTemplateFile*/) {
  if (!lpFileName || dwCreationDisposition < CREATE_NEW || dwCreationDisposition > TRUNCATE_EXISTING ||
      (dwShareMode & ~kShareModes) != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  DWORD access = MapGenericRights(dwDesiredAccess);
  // Truncating needs the right to write.
  if (dwCreationDisposition == TRUNCATE_EXISTING && !(access & FILE_WRITE_DATA)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  // Deleting on close is deleting: later opens must share delete with it.
  if (dwFlagsAndAttributes & FILE_FLAG_DELETE_ON_CLOSE) access |= DELETE;
  // A new file takes the access its descriptor allows; an existing one
  // keeps its own.
  mode_t newMode = kNewFileMode;
  if (lpSecurityAttributes != nullptr && lpSecurityAttributes->lpSecurityDescriptor != nullptr) {
    const DWORD error =
        pal::detail::FileModeFromDescriptor(lpSecurityAttributes->lpSecurityDescriptor, kNewFileMode, newMode);
    if (error != ERROR_SUCCESS) {
      SetLastError(error);
      return INVALID_HANDLE_VALUE;
    }
  }
  for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
    bool retry = false;
    HANDLE handle =
        TryCreateFile(lpFileName, access, dwShareMode, dwCreationDisposition, dwFlagsAndAttributes, newMode, retry);
    if (!retry) return handle;
  }
  SetLastError(ERROR_SHARING_VIOLATION);
  return INVALID_HANDLE_VALUE;
}

HANDLE CreateFileA(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                   LPSECURITY_ATTRIBUTES lpSecurityAttributes, DWORD dwCreationDisposition,
                   DWORD dwFlagsAndAttributes, HANDLE hTemplateFile) {
  if (!lpFileName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  const WString wide = pal::detail::AnsiToWide(lpFileName);
  return CreateFileW(wide.c_str(), dwDesiredAccess, dwShareMode, lpSecurityAttributes, dwCreationDisposition,
                     dwFlagsAndAttributes, hTemplateFile);
}

BOOL ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead, LPDWORD lpNumberOfBytesRead,
              LPOVERLAPPED lpOverlapped) {
  if (lpNumberOfBytesRead) *lpNumberOfBytesRead = 0;
  const auto file = LookupFile(hFile);
  if (!file) return FALSE;
  if (!(file->access & FILE_READ_DATA)) return FailWith(ERROR_ACCESS_DENIED);
  if (file->directory) return FailWith(ERROR_INVALID_FUNCTION);
  if (!lpBuffer && nNumberOfBytesToRead) return FailWith(ERROR_NOACCESS);
  auto* out = static_cast<char*>(lpBuffer);
  off_t offset = lpOverlapped ? static_cast<off_t>((static_cast<ULONGLONG>(lpOverlapped->OffsetHigh) << 32) |
                                                   lpOverlapped->Offset)
                              : 0;
  DWORD done = 0;
  while (done < nNumberOfBytesToRead) {
    const size_t want = nNumberOfBytesToRead - done;
    const ssize_t got = lpOverlapped ? ::pread(file->fd, out + done, want, offset + done)
                                     : ::read(file->fd, out + done, want);
    if (got < 0) {
      if (errno == EINTR) continue;
      return FailWith(pal::detail::Win32ErrorFromErrno(errno));
    }
    if (got == 0) break;  // end of file
    done += static_cast<DWORD>(got);
  }
  if (lpNumberOfBytesRead) *lpNumberOfBytesRead = done;
  if (lpOverlapped) {
    ::lseek(file->fd, offset + done, SEEK_SET);
    lpOverlapped->Internal = 0;
    lpOverlapped->InternalHigh = done;
    // A read at a given offset that finds the end reports it.
    if (done == 0 && nNumberOfBytesToRead > 0) return FailWith(ERROR_HANDLE_EOF);
  }
  return TRUE;
}

namespace {

struct WriteFault {
  DWORD bytes;
  DWORD error;
};

std::mutex g_writeFaultLock;
std::deque<WriteFault> g_writeFaults;
std::atomic<bool> g_anyWriteFault{false};

// The pending fault of the next write, if a test set one.
bool TakeWriteFault(WriteFault& fault) {
  if (!g_anyWriteFault.load(std::memory_order_acquire)) return false;
  std::lock_guard<std::mutex> guard(g_writeFaultLock);
  if (g_writeFaults.empty()) return false;
  fault = g_writeFaults.front();
  g_writeFaults.pop_front();
  g_anyWriteFault.store(!g_writeFaults.empty(), std::memory_order_release);
  return true;
}

}  // namespace

namespace pal {

void SetFileWriteFault(DWORD bytesBeforeFailure, DWORD error) {
  std::lock_guard<std::mutex> guard(g_writeFaultLock);
  g_writeFaults.push_back({bytesBeforeFailure, error});
  g_anyWriteFault.store(true, std::memory_order_release);
}

void ClearFileWriteFaults() {
  std::lock_guard<std::mutex> guard(g_writeFaultLock);
  g_writeFaults.clear();
  g_anyWriteFault.store(false, std::memory_order_release);
}

}  // namespace pal

BOOL WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite, LPDWORD lpNumberOfBytesWritten,
               LPOVERLAPPED lpOverlapped) {
  if (lpNumberOfBytesWritten) *lpNumberOfBytesWritten = 0;
  const auto file = LookupFile(hFile);
  if (!file) return FALSE;
  if (!(file->access & kDataWrite)) return FailWith(ERROR_ACCESS_DENIED);
  if (file->directory) return FailWith(ERROR_INVALID_FUNCTION);
  if (!lpBuffer && nNumberOfBytesToWrite) return FailWith(ERROR_NOACCESS);
  const auto* in = static_cast<const char*>(lpBuffer);
  const bool appendOnly = !(file->access & FILE_WRITE_DATA);
  const bool positioned = lpOverlapped && !appendOnly;
  const off_t offset =
      positioned ? static_cast<off_t>((static_cast<ULONGLONG>(lpOverlapped->OffsetHigh) << 32) | lpOverlapped->Offset)
                 : 0;
  WriteFault fault{};
  const bool faulted = TakeWriteFault(fault);
  const DWORD limit = faulted ? std::min(fault.bytes, nNumberOfBytesToWrite) : nNumberOfBytesToWrite;
  DWORD done = 0;
  while (done < limit) {
    const size_t want = limit - done;
    const ssize_t put = positioned ? ::pwrite(file->fd, in + done, want, offset + done)
                                   : ::write(file->fd, in + done, want);
    if (put < 0) {
      if (errno == EINTR) continue;
      if (lpNumberOfBytesWritten) *lpNumberOfBytesWritten = done;
      return FailWith(pal::detail::Win32ErrorFromErrno(errno));
    }
    done += static_cast<DWORD>(put);
  }
  if (faulted) {
    if (positioned) ::lseek(file->fd, offset + done, SEEK_SET);
    if (lpNumberOfBytesWritten) *lpNumberOfBytesWritten = done;
    return FailWith(fault.error);
  }
  if (lpNumberOfBytesWritten) *lpNumberOfBytesWritten = done;
  if (positioned) ::lseek(file->fd, offset + done, SEEK_SET);
  if (lpOverlapped) {
    lpOverlapped->Internal = 0;
    lpOverlapped->InternalHigh = done;
  }
  return TRUE;
}

namespace {

// Moves the pointer; ERROR_SUCCESS or the reason.
DWORD MovePointer(const FileObject& file, LONGLONG distance, DWORD method, LONGLONG& position) {
  // Asking where the pointer of a file is, or moving it to the end, is one
  // host call. (A folder's end is not its host offset.)
  if (distance == 0 && !file.directory && (method == FILE_CURRENT || method == FILE_END)) {
    const off_t at = ::lseek(file.fd, 0, method == FILE_CURRENT ? SEEK_CUR : SEEK_END);
    if (at < 0) return pal::detail::Win32ErrorFromErrno(errno);
    position = at;
    return ERROR_SUCCESS;
  }
  LONGLONG base = 0;
  switch (method) {
    case FILE_BEGIN:
      break;
    case FILE_CURRENT:
      base = ::lseek(file.fd, 0, SEEK_CUR);
      break;
    case FILE_END: {
      struct stat st{};
      if (::fstat(file.fd, &st) != 0) return pal::detail::Win32ErrorFromErrno(errno);
      base = st.st_size;
      break;
    }
    default:
      return ERROR_INVALID_PARAMETER;
  }
  if (base < 0) return pal::detail::Win32ErrorFromErrno(errno);
  LONGLONG target = 0;
  if (__builtin_add_overflow(base, distance, &target)) return ERROR_INVALID_PARAMETER;
  if (target < 0) return ERROR_NEGATIVE_SEEK;
  if (::lseek(file.fd, static_cast<off_t>(target), SEEK_SET) < 0) return pal::detail::Win32ErrorFromErrno(errno);
  position = target;
  return ERROR_SUCCESS;
}

}  // namespace

DWORD SetFilePointer(HANDLE hFile, LONG lDistanceToMove, PLONG lpDistanceToMoveHigh, DWORD dwMoveMethod) {
  const auto file = LookupFile(hFile);
  if (!file) return INVALID_SET_FILE_POINTER;
  // With a high part the two form one signed 64-bit distance; without it the
  // low part alone is a signed 32-bit distance.
  const LONGLONG distance =
      lpDistanceToMoveHigh
          ? static_cast<LONGLONG>((static_cast<ULONGLONG>(static_cast<DWORD>(*lpDistanceToMoveHigh)) << 32) |
                                  static_cast<DWORD>(lDistanceToMove))
          : static_cast<LONGLONG>(lDistanceToMove);
  if (!lpDistanceToMoveHigh && dwMoveMethod <= FILE_END) {
    // The result must fit the 32 bits the caller can receive; check first so
    // the pointer does not move on failure.
    LONGLONG base = 0;
    if (dwMoveMethod == FILE_CURRENT) base = ::lseek(file->fd, 0, SEEK_CUR);
    if (dwMoveMethod == FILE_END) {
      struct stat st{};
      ::fstat(file->fd, &st);
      base = st.st_size;
    }
    if (base + distance > static_cast<LONGLONG>(0xFFFFFFFFu)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return INVALID_SET_FILE_POINTER;
    }
  }
  LONGLONG position = 0;
  if (const DWORD error = MovePointer(*file, distance, dwMoveMethod, position); error != ERROR_SUCCESS) {
    SetLastError(error);
    return INVALID_SET_FILE_POINTER;
  }
  if (lpDistanceToMoveHigh) *lpDistanceToMoveHigh = static_cast<LONG>(position >> 32);
  // A low part of 0xFFFFFFFF is a valid answer: callers tell it from a
  // failure by the last error.
  SetLastError(NO_ERROR);
  return static_cast<DWORD>(position);
}

BOOL SetFilePointerEx(HANDLE hFile, LARGE_INTEGER liDistanceToMove, PLARGE_INTEGER lpNewFilePointer,
                      DWORD dwMoveMethod) {
  const auto file = LookupFile(hFile);
  if (!file) return FALSE;
  LONGLONG position = 0;
  if (const DWORD error = MovePointer(*file, liDistanceToMove.QuadPart, dwMoveMethod, position);
      error != ERROR_SUCCESS)
    return FailWith(error);
  if (lpNewFilePointer) lpNewFilePointer->QuadPart = position;
  return TRUE;
}

BOOL SetEndOfFile(HANDLE hFile) {
  const auto file = LookupFile(hFile);
  if (!file) return FALSE;
  if (!(file->access & FILE_WRITE_DATA) || file->directory) return FailWith(ERROR_ACCESS_DENIED);
  const off_t position = ::lseek(file->fd, 0, SEEK_CUR);
  if (position < 0 || ::ftruncate(file->fd, position) != 0) return FailWith(pal::detail::Win32ErrorFromErrno(errno));
  return TRUE;
}

DWORD GetFileSize(HANDLE hFile, LPDWORD lpFileSizeHigh) {
  const auto file = LookupFile(hFile);
  if (!file) return INVALID_FILE_SIZE;
  struct stat st{};
  if (::fstat(file->fd, &st) != 0) {
    pal::detail::SetLastErrorFromErrno();
    return INVALID_FILE_SIZE;
  }
  const auto size = static_cast<ULONGLONG>(st.st_size);
  if (lpFileSizeHigh) *lpFileSizeHigh = static_cast<DWORD>(size >> 32);
  // As for SetFilePointer: a low part of 0xFFFFFFFF is told apart by the
  // last error.
  SetLastError(NO_ERROR);
  return static_cast<DWORD>(size);
}

BOOL GetFileSizeEx(HANDLE hFile, PLARGE_INTEGER lpFileSize) {
  const auto file = LookupFile(hFile);
  if (!file) return FALSE;
  if (!lpFileSize) return FailWith(ERROR_INVALID_PARAMETER);
  struct stat st{};
  if (::fstat(file->fd, &st) != 0) return FailWith(pal::detail::Win32ErrorFromErrno(errno));
  lpFileSize->QuadPart = st.st_size;
  return TRUE;
}

BOOL FlushFileBuffers(HANDLE hFile) {
  const auto file = LookupFile(hFile);
  if (!file) return FALSE;
  if (!(file->access & kDataWrite)) return FailWith(ERROR_ACCESS_DENIED);
  if (::fsync(file->fd) != 0) return FailWith(pal::detail::Win32ErrorFromErrno(errno));
  return TRUE;
}

BOOL GetFileTime(HANDLE hFile, LPFILETIME lpCreationTime, LPFILETIME lpLastAccessTime,
                 LPFILETIME lpLastWriteTime) {
  const auto file = LookupFile(hFile);
  if (!file) return FALSE;
  if (!(file->access & FILE_READ_ATTRIBUTES)) return FailWith(ERROR_ACCESS_DENIED);
  struct stat st{};
  if (::fstat(file->fd, &st) != 0) return FailWith(pal::detail::Win32ErrorFromErrno(errno));
  if (lpCreationTime)
    *lpCreationTime = pal::detail::ToFileTime(pal::detail::QueryCreationTime(FileRef{file->fd, {}}, st));
  if (lpLastAccessTime) *lpLastAccessTime = pal::detail::ToFileTime(pal::detail::TicksFromTimespec(st.st_atim));
  if (lpLastWriteTime) *lpLastWriteTime = pal::detail::ToFileTime(pal::detail::TicksFromTimespec(st.st_mtim));
  return TRUE;
}

BOOL SetFileTime(HANDLE hFile, const FILETIME* lpCreationTime, const FILETIME* lpLastAccessTime,
                 const FILETIME* lpLastWriteTime) {
  const auto file = LookupFile(hFile);
  if (!file) return FALSE;
  if (!(file->access & FILE_WRITE_ATTRIBUTES)) return FailWith(ERROR_ACCESS_DENIED);
  // A null pointer, a zero time and the all-ones time leave a time as it is.
  const auto given = [](const FILETIME* time) {
    return time && pal::detail::ToU64(*time) != 0 && pal::detail::ToU64(*time) != ~ULONGLONG{0};
  };
  timespec times[2];
  times[0] = given(lpLastAccessTime) ? pal::detail::TimespecFromTicks(pal::detail::ToU64(*lpLastAccessTime))
                                     : timespec{0, UTIME_OMIT};
  times[1] = given(lpLastWriteTime) ? pal::detail::TimespecFromTicks(pal::detail::ToU64(*lpLastWriteTime))
                                    : timespec{0, UTIME_OMIT};
  if (::futimens(file->fd, times) != 0) return FailWith(pal::detail::Win32ErrorFromErrno(errno));
  if (given(lpCreationTime)) {
    if (const DWORD error = pal::detail::StoreCreationTime(FileRef{file->fd, {}}, pal::detail::ToU64(*lpCreationTime));
        error != ERROR_SUCCESS)
      return FailWith(error);
  }
  return TRUE;
}

// A mapping keeps its own descriptor of the file, so the file handle may be
// closed at once; a view holds the bytes, so the mapping may be closed too.
namespace {

class MappingObject : public KernelObject {
 public:
  MappingObject() : KernelObject(Type::Other) {}
  ~MappingObject() override {
    if (fd >= 0) ::close(fd);
  }
  int fd = -1;
  size_t size = 0;
};

std::mutex g_viewLock;
std::map<const void*, size_t>& Views() {
  static std::map<const void*, size_t> views;
  return views;
}

}  // namespace

HANDLE CreateFileMappingW(HANDLE hFile, LPSECURITY_ATTRIBUTES, DWORD flProtect, DWORD dwMaximumSizeHigh,
                          DWORD dwMaximumSizeLow, LPCWSTR lpName) {
  if (flProtect != PAGE_READONLY || dwMaximumSizeHigh != 0 || dwMaximumSizeLow != 0 || lpName != nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const auto file = LookupFile(hFile);
  if (!file) return nullptr;
  if (!(file->access & FILE_READ_DATA) || file->directory) return FailWith(ERROR_ACCESS_DENIED), nullptr;
  struct stat st{};
  if (::fstat(file->fd, &st) != 0) return FailWith(pal::detail::Win32ErrorFromErrno(errno)), nullptr;
  if (st.st_size == 0) return FailWith(ERROR_FILE_INVALID), nullptr;
  auto mapping = std::make_shared<MappingObject>();
  mapping->fd = ::fcntl(file->fd, F_DUPFD_CLOEXEC, 0);
  if (mapping->fd < 0) return FailWith(pal::detail::Win32ErrorFromErrno(errno)), nullptr;
  mapping->size = static_cast<size_t>(st.st_size);
  return pal::detail::InsertHandle(mapping);
}

LPVOID MapViewOfFile(HANDLE hFileMappingObject, DWORD dwDesiredAccess, DWORD dwFileOffsetHigh, DWORD dwFileOffsetLow,
                     SIZE_T dwNumberOfBytesToMap) {
  const auto mapping = std::dynamic_pointer_cast<MappingObject>(pal::detail::LookupHandle(hFileMappingObject));
  if (!mapping) return FailWith(ERROR_INVALID_HANDLE), nullptr;
  if (dwDesiredAccess != FILE_MAP_READ || dwFileOffsetHigh != 0 || dwFileOffsetLow != 0 ||
      (dwNumberOfBytesToMap != 0 && dwNumberOfBytesToMap != mapping->size))
    return FailWith(ERROR_INVALID_PARAMETER), nullptr;
  // The view is the file's bytes read into memory of its own: unmapping
  // pages would cost every thread of the process a TLB flush, and the
  // users copy or read a view at once.
  void* view = std::malloc(mapping->size);
  if (view == nullptr) return FailWith(ERROR_NOT_ENOUGH_MEMORY), nullptr;
  for (size_t done = 0; done < mapping->size;) {
    const ssize_t got = ::pread(mapping->fd, static_cast<char*>(view) + done, mapping->size - done, static_cast<off_t>(done));
    if (got <= 0) {
      const DWORD error = got == 0 ? ERROR_HANDLE_EOF : pal::detail::Win32ErrorFromErrno(errno);
      std::free(view);
      return FailWith(error), nullptr;
    }
    done += static_cast<size_t>(got);
  }
  std::lock_guard guard(g_viewLock);
  Views()[view] = mapping->size;
  return view;
}

BOOL UnmapViewOfFile(LPCVOID lpBaseAddress) {
  std::lock_guard guard(g_viewLock);
  const auto view = Views().find(lpBaseAddress);
  if (view == Views().end()) return FailWith(ERROR_INVALID_ADDRESS);
  std::free(const_cast<void*>(view->first));
  Views().erase(view);
  return TRUE;
}
