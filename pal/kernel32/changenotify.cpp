// FindFirstChangeNotificationW / FindNextChangeNotification /
// FindCloseChangeNotification over the host's inotify: the handle is
// signaled (WaitForSingleObject answers WAIT_OBJECT_0) once a change of the
// kinds asked for has happened to an entry of the folder, by any process,
// and stays signaled until FindNextChangeNotification. A folder that is
// removed or moved, or a machine root other than the one the folder was
// found in, leaves the handle signaled for good: what it watched is gone.
// Only the folder's own entries are watched (no subtree).

#include <errno.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <memory>
#include <mutex>
#include <string>

#include "pal/base/handle.h"
#include "pal/base/machine.h"
#include "pal/base/pathmap.h"
#include <fileapi.h>
#include <synchapi.h>
#include <winbase.h>

namespace {

using pal::detail::KernelObject;

constexpr DWORD kKnownFilters = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME |
                                FILE_NOTIFY_CHANGE_ATTRIBUTES | FILE_NOTIFY_CHANGE_SIZE |
                                FILE_NOTIFY_CHANGE_LAST_WRITE | FILE_NOTIFY_CHANGE_LAST_ACCESS |
                                FILE_NOTIFY_CHANGE_CREATION | FILE_NOTIFY_CHANGE_SECURITY;

// The inotify events that stand for the filter. The folder's own removal or
// move is always watched.
uint32_t EventsOf(DWORD filter) {
  uint32_t events = IN_DELETE_SELF | IN_MOVE_SELF;
  if (filter & (FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME))
    events |= IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
  // A write moves the size and the last-write time; setting a time or the
  // rights is an attribute change on the host.
  if (filter & (FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE)) events |= IN_MODIFY | IN_ATTRIB;
  if (filter & (FILE_NOTIFY_CHANGE_ATTRIBUTES | FILE_NOTIFY_CHANGE_LAST_ACCESS | FILE_NOTIFY_CHANGE_CREATION |
                FILE_NOTIFY_CHANGE_SECURITY))
    events |= IN_ATTRIB;
  return events;
}

class ChangeNotification : public KernelObject {
 public:
  ChangeNotification(int fd, std::string root)
      : KernelObject(Type::ChangeNotification), m_fd(fd), m_root(std::move(root)) {}
  ~ChangeNotification() override { ::close(m_fd); }

  // WAIT_OBJECT_0 when signaled, WAIT_TIMEOUT when nothing happened within
  // the time, WAIT_FAILED when the host cannot be asked.
  DWORD Wait(DWORD milliseconds) {
    if (m_gone || pal::MachineRoot() != m_root) return WAIT_OBJECT_0;
    pollfd entry{m_fd, POLLIN, 0};
    const int timeout = milliseconds == INFINITE ? -1 : static_cast<int>(std::min<DWORD>(milliseconds, INT_MAX));
    for (;;) {
      const int ready = ::poll(&entry, 1, timeout);
      if (ready > 0) return WAIT_OBJECT_0;
      if (ready == 0) return WAIT_TIMEOUT;
      if (errno != EINTR) return WAIT_FAILED;
    }
  }

  // Takes the events that signaled the handle. False when the host cannot
  // be read.
  bool Reset() {
    std::lock_guard guard(m_lock);
    alignas(inotify_event) char buffer[4096];
    for (;;) {
      const ssize_t got = ::read(m_fd, buffer, sizeof buffer);
      if (got < 0) {
        if (errno == EINTR) continue;
        return errno == EAGAIN;
      }
      for (ssize_t at = 0; at < got;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        if (event->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED | IN_UNMOUNT)) m_gone = true;
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
  }

 private:
  std::mutex m_lock;  // one reader of the events at a time
  const int m_fd;
  const std::string m_root;
  std::atomic<bool> m_gone{false};
};

HANDLE FailNotification(DWORD error) {
  SetLastError(error);
  return INVALID_HANDLE_VALUE;
}

}  // namespace

HANDLE FindFirstChangeNotificationW(LPCWSTR lpPathName, BOOL bWatchSubtree, DWORD dwNotifyFilter) {
  if (lpPathName == nullptr || dwNotifyFilter == 0 || (dwNotifyFilter & ~kKnownFilters) != 0)
    return FailNotification(ERROR_INVALID_PARAMETER);
  if (bWatchSubtree) return FailNotification(ERROR_NOT_SUPPORTED);
  const std::string root = pal::MachineRoot();
  const pal::detail::HostPath folder = pal::detail::ResolveHostPath(lpPathName);
  if (folder.error) return FailNotification(folder.error);
  if (!folder.exists) return FailNotification(pal::detail::MissingError(folder));
  struct stat st{};
  if (!pal::detail::StatFollowing(folder, st)) return FailNotification(ERROR_FILE_NOT_FOUND);
  if (!S_ISDIR(st.st_mode)) return FailNotification(ERROR_DIRECTORY);
  const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  // The host's count of watchers per user is small: without one the caller
  // learns that nothing can be watched.
  if (fd < 0) return FailNotification(ERROR_NOT_ENOUGH_MEMORY);
  if (::inotify_add_watch(fd, folder.host.c_str(), EventsOf(dwNotifyFilter) | IN_ONLYDIR) < 0) {
    const int error = errno;
    ::close(fd);
    return FailNotification(error == ENOENT || error == ENOTDIR ? ERROR_PATH_NOT_FOUND : ERROR_NOT_ENOUGH_MEMORY);
  }
  return pal::detail::InsertHandle(std::make_shared<ChangeNotification>(fd, root));
}

BOOL FindNextChangeNotification(HANDLE hChangeHandle) {
  const auto notification =
      pal::detail::LookupHandleAs<ChangeNotification>(hChangeHandle, KernelObject::Type::ChangeNotification);
  if (!notification) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!notification->Reset()) {
    SetLastError(ERROR_GEN_FAILURE);
    return FALSE;
  }
  return TRUE;
}

BOOL FindCloseChangeNotification(HANDLE hChangeHandle) {
  if (!pal::detail::RemoveHandle(hChangeHandle, KernelObject::Type::ChangeNotification)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}

namespace pal::detail {

DWORD WaitForChangeNotification(HANDLE handle, DWORD milliseconds) {
  const auto notification = LookupHandleAs<ChangeNotification>(handle, KernelObject::Type::ChangeNotification);
  if (!notification) {
    SetLastError(ERROR_INVALID_HANDLE);
    return WAIT_FAILED;
  }
  const DWORD result = notification->Wait(milliseconds);
  if (result == WAIT_FAILED) SetLastError(ERROR_GEN_FAILURE);
  return result;
}

}  // namespace pal::detail
