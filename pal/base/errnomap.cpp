/*
 * Turns host errno values into Win32 codes by a search of a fixed table, and stores a code as the
 * thread's last error for calls that report failure that way. Several errno values share one code,
 * so the translation cannot be reversed.
 */
#include "pal/base/errnomap.h"

#include <cerrno>

#include <winbase.h>

namespace pal::detail {

namespace {

struct ErrnoMapping {
  int err;
  DWORD win32;
};

constexpr ErrnoMapping kErrnoMap[] = {
    {0, ERROR_SUCCESS},
    {ENOENT, ERROR_FILE_NOT_FOUND},
    {ENOTDIR, ERROR_PATH_NOT_FOUND},
    {ELOOP, ERROR_PATH_NOT_FOUND},
    {EACCES, ERROR_ACCESS_DENIED},
    {EPERM, ERROR_ACCESS_DENIED},
    {EROFS, ERROR_ACCESS_DENIED},
    {EISDIR, ERROR_ACCESS_DENIED},
    {ETXTBSY, ERROR_SHARING_VIOLATION},
    {EBUSY, ERROR_BUSY},
    {EEXIST, ERROR_ALREADY_EXISTS},
    {ENOTEMPTY, ERROR_DIR_NOT_EMPTY},
    {EXDEV, ERROR_NOT_SAME_DEVICE},
    {ENOSPC, ERROR_DISK_FULL},
    {EDQUOT, ERROR_DISK_FULL},
    {EFBIG, ERROR_DISK_FULL},
    {EMFILE, ERROR_TOO_MANY_OPEN_FILES},
    {ENFILE, ERROR_TOO_MANY_OPEN_FILES},
    {ENOMEM, ERROR_NOT_ENOUGH_MEMORY},
    {EBADF, ERROR_INVALID_HANDLE},
    {EINVAL, ERROR_INVALID_PARAMETER},
    {ENAMETOOLONG, ERROR_FILENAME_EXCED_RANGE},
    {ENOTSUP, ERROR_NOT_SUPPORTED},
    {ESPIPE, ERROR_INVALID_FUNCTION},
    {EIO, ERROR_GEN_FAILURE},
    {EAGAIN, ERROR_LOCK_VIOLATION},
};

}  // namespace

DWORD Win32ErrorFromErrno(int err) {
  for (const auto& mapping : kErrnoMap)
    if (mapping.err == err) return mapping.win32;
  // An errno outside the table gets the same code as EIO, so a caller cannot tell the two apart.
  return ERROR_GEN_FAILURE;
}

// Reads errno at the moment of the call, so it must run before any clean-up that could overwrite
// errno.
void SetLastErrorFromErrno() { SetLastError(Win32ErrorFromErrno(errno)); }

bool FailWith(DWORD error) {
  SetLastError(error);
  return false;
}

}  // namespace pal::detail
