// Mutexes: CreateMutexW, ReleaseMutex and WaitForSingleObject on them.
//
// A mutex belongs to one thread at a time and counts that thread's
// recursion, whichever of its handles the thread waits on. A named mutex is
// one object for every process on the machine root: within a process every
// handle of the name refers to one object, which opens the name's lock file
// in the root's bookkeeping folder (".pal/mutexes/<hash of the name>") and
// holds an open-file-description lock on it while one of the process's
// threads owns the mutex; the kernel frees the lock of a process that dies.
// Threads of one process wait for each other on the object itself.
//
// A name exists while a handle of it is open anywhere: every handle holds a
// shared lock on the second byte of the lock file, so a create sees an
// existing name (ERROR_ALREADY_EXISTS) and an open finds none
// (ERROR_FILE_NOT_FOUND) from the locks alone, and a name whose last handle
// closed (or whose process died) is gone though its file stays. Creates and
// opens of names take the folder's guard lock, so two creates of one name
// cannot both see it new.

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "pal/base/handle.h"
#include "pal/base/hostfile.h"
#include "pal/base/machine.h"
#include <synchapi.h>
#include "pal/base/ansitext.h"
#include "pal/base/utf.h"
#include <winbase.h>
#include <winerror.h>

namespace {

using pal::detail::KernelObject;

class MutexObject : public KernelObject {
 public:
  MutexObject() : KernelObject(Type::Mutex) {}
  ~MutexObject() override {
    if (fd >= 0) ::close(fd);
  }
  std::mutex lock;
  std::condition_variable released;
  DWORD owner = 0;  // thread id; 0 when free
  LONG recursion = 0;
  int fd = -1;      // the name's lock file; -1 for an unnamed mutex
};

// Sets (or, F_UNLCK, clears) an open-file-description lock of `type` on one
// byte of a lock file, waiting for it when asked; true when done.
bool SetByteLock(int fd, short type, off_t byte, bool wait) {
  struct flock lock{};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = byte;
  lock.l_len = 1;
  int result;
  do {
    result = ::fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &lock);
  } while (result != 0 && errno == EINTR);
  return result == 0;
}

// The first byte's lock is the ownership of the mutex.
bool LockFile(int fd, bool wait) { return SetByteLock(fd, F_WRLCK, 0, wait); }

void UnlockFile(int fd) { SetByteLock(fd, F_UNLCK, 0, false); }

// The lock file of a name: the name's 64-bit FNV-1a hash, as names may be
// longer than a host file name and hold any character.
std::string LockFileOf(const WString& name) {
  const std::string bytes = pal::utf::ToUtf8(WStringView(name));
  unsigned long long hash = 14695981039346656037ull;
  for (unsigned char c : bytes) hash = (hash ^ c) * 1099511628211ull;
  char file[32];
  std::snprintf(file, sizeof file, "%016llx", hash);
  return pal::MachineRoot() + "/.pal/mutexes/" + file;
}

// The byte whose shared locks say that handles of the name are open.
constexpr off_t kPresenceByte = 1;

bool SetPresence(int fd) { return SetByteLock(fd, F_RDLCK, kPresenceByte, false); }

// True when another open description (a handle here or in another process)
// holds the name's presence lock.
bool NameHeld(int fd) {
  struct flock probe{};
  probe.l_type = F_WRLCK;
  probe.l_whence = SEEK_SET;
  probe.l_start = kPresenceByte;
  probe.l_len = 1;
  if (::fcntl(fd, F_OFD_GETLK, &probe) != 0) return false;
  return probe.l_type != F_UNLCK;
}

// Serialises creates and opens of names in the machine root.
class NameGuard {
 public:
  explicit NameGuard(const std::string& folder) {
    m_fd = ::open((folder + "/.guard").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (m_fd >= 0) {
      while (::flock(m_fd, LOCK_EX) != 0 && errno == EINTR) {
      }
    }
  }
  ~NameGuard() {
    if (m_fd >= 0) ::close(m_fd);  // drops the lock
  }
  NameGuard(const NameGuard&) = delete;
  NameGuard& operator=(const NameGuard&) = delete;

 private:
  int m_fd = -1;
};

enum class NameUse { create, open };

// Opens the name's lock file for a new handle and marks it present. `existed`
// tells whether other handles of the name were open. Sets the last error and
// answers -1 when the file cannot be had, or (open) when the name is absent.
int OpenName(const WString& name, NameUse use, bool& existed) {
  existed = false;
  const std::string path = LockFileOf(name);
  const std::string folder = std::filesystem::path(path).parent_path().string();
  pal::MakeFolders(folder, 0700);
  NameGuard guard(folder);
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    SetLastError(ERROR_ACCESS_DENIED);
    return -1;
  }
  existed = NameHeld(fd);
  if (use == NameUse::open && !existed) {
    ::close(fd);
    SetLastError(ERROR_FILE_NOT_FOUND);
    return -1;
  }
  if (!SetPresence(fd)) {
    ::close(fd);
    SetLastError(ERROR_ACCESS_DENIED);
    return -1;
  }
  return fd;
}

// The objects of the names this process has handles of, by lock file (which
// names the machine root too): a second handle of a name is the same mutex,
// so the thread that owns it through one handle owns it through all.
class NamedMutexes {
 public:
  // The live object of the lock file, or null.
  std::shared_ptr<MutexObject> Find(const std::string& file) {
    const auto found = m_objects.find(file);
    if (found == m_objects.end()) return nullptr;
    std::shared_ptr<MutexObject> object = found->second.lock();
    if (!object) m_objects.erase(found);
    return object;
  }
  void Add(const std::string& file, const std::shared_ptr<MutexObject>& object) { m_objects[file] = object; }
  std::mutex& Lock() { return m_lock; }

 private:
  std::mutex m_lock;
  std::map<std::string, std::weak_ptr<MutexObject>> m_objects;
};

NamedMutexes& Named() {
  static NamedMutexes* named = new NamedMutexes;  // outlives every handle
  return *named;
}

// A new handle of the named mutex: of this process's object of the name when
// it has one (`existed` then true), else of a new object holding the name's
// lock file. Null, with the last error set, when the name cannot be had.
HANDLE OpenNamedMutex(const WString& name, NameUse use, bool& existed) {
  existed = false;
  if (pal::MachineRoot().empty()) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return nullptr;
  }
  NamedMutexes& named = Named();
  const std::string file = LockFileOf(name);
  std::lock_guard guard(named.Lock());
  if (std::shared_ptr<MutexObject> object = named.Find(file)) {
    existed = true;
    return pal::detail::InsertHandle(object);
  }
  auto object = std::make_shared<MutexObject>();
  object->fd = OpenName(name, use, existed);
  if (object->fd < 0) return nullptr;
  named.Add(file, object);
  return pal::detail::InsertHandle(object);
}

}  // namespace

HANDLE CreateMutexW(LPSECURITY_ATTRIBUTES lpMutexAttributes, BOOL bInitialOwner, LPCWSTR lpName) {
  (void)lpMutexAttributes;
  bool existed = false;
  HANDLE handle = nullptr;
  if (lpName != nullptr && *lpName != 0) {
    handle = OpenNamedMutex(lpName, NameUse::create, existed);
    if (handle == nullptr) return nullptr;
  } else {
    handle = pal::detail::InsertHandle(std::make_shared<MutexObject>());
  }
  // An existing mutex is opened, not taken: the initial-owner request
  // counts only for the one who made it.
  if (bInitialOwner && !existed && WaitForSingleObject(handle, INFINITE) != WAIT_OBJECT_0) {
    CloseHandle(handle);
    return nullptr;
  }
  SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return handle;
}

HANDLE CreateMutexA(LPSECURITY_ATTRIBUTES lpMutexAttributes, BOOL bInitialOwner, LPCSTR lpName) {
  if (lpName == nullptr) return CreateMutexW(lpMutexAttributes, bInitialOwner, nullptr);
  const WString name = pal::ansi::ToWide(lpName);
  return CreateMutexW(lpMutexAttributes, bInitialOwner, name.c_str());
}

HANDLE OpenMutexW(DWORD dwDesiredAccess, BOOL bInheritHandle, LPCWSTR lpName) {
  (void)dwDesiredAccess;
  (void)bInheritHandle;
  if (lpName == nullptr || *lpName == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  bool existed = false;
  HANDLE handle = OpenNamedMutex(lpName, NameUse::open, existed);
  if (handle == nullptr) return nullptr;
  SetLastError(ERROR_SUCCESS);
  return handle;
}

HANDLE OpenMutexA(DWORD dwDesiredAccess, BOOL bInheritHandle, LPCSTR lpName) {
  if (lpName == nullptr) return OpenMutexW(dwDesiredAccess, bInheritHandle, nullptr);
  const WString name = pal::ansi::ToWide(lpName);
  return OpenMutexW(dwDesiredAccess, bInheritHandle, name.c_str());
}

DWORD WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds) {
  const auto mutex = pal::detail::LookupHandleAs<MutexObject>(hHandle, KernelObject::Type::Mutex);
  if (!mutex) {
    if (const auto object = pal::detail::LookupHandle(hHandle);
        object && object->ObjectType() == KernelObject::Type::ChangeNotification)
      return pal::detail::WaitForChangeNotification(hHandle, dwMilliseconds);
    SetLastError(ERROR_INVALID_HANDLE);
    return WAIT_FAILED;
  }
  const DWORD self = GetCurrentThreadId();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(dwMilliseconds);
  std::unique_lock guard(mutex->lock);
  if (mutex->owner == self) {
    ++mutex->recursion;
    return WAIT_OBJECT_0;
  }
  // The threads of this process first.
  auto free = [&] { return mutex->owner == 0; };
  if (dwMilliseconds == INFINITE) {
    mutex->released.wait(guard, free);
  } else if (!mutex->released.wait_until(guard, deadline, free)) {
    return WAIT_TIMEOUT;
  }
  // Then the other processes with handles of the name.
  if (mutex->fd >= 0 && !LockFile(mutex->fd, false)) {
    if (dwMilliseconds == INFINITE) {
      if (!LockFile(mutex->fd, true)) return WAIT_FAILED;
    } else {
      // No timed wait on a file lock: try again in short steps.
      for (;;) {
        if (std::chrono::steady_clock::now() >= deadline) return WAIT_TIMEOUT;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (LockFile(mutex->fd, false)) break;
      }
    }
  }
  mutex->owner = self;
  mutex->recursion = 1;
  return WAIT_OBJECT_0;
}

BOOL ReleaseMutex(HANDLE hMutex) {
  const auto mutex = pal::detail::LookupHandleAs<MutexObject>(hMutex, KernelObject::Type::Mutex);
  if (!mutex) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  std::lock_guard guard(mutex->lock);
  if (mutex->owner != GetCurrentThreadId()) {
    SetLastError(ERROR_NOT_OWNER);
    return FALSE;
  }
  if (--mutex->recursion == 0) {
    if (mutex->fd >= 0) UnlockFile(mutex->fd);
    mutex->owner = 0;
    mutex->released.notify_one();
  }
  return TRUE;
}
