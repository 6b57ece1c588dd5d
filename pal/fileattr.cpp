/*
 * Keeps Windows file attributes and creation times on a host file system that has no place for
 * them. A file's read-only state lives in the host's write bits, the directory flag comes from the
 * file type, and the remaining attributes and a set creation time go into extended attributes.
 * Queries fall back to a default when nothing usable is stored, while the store functions return
 * Win32 error codes. The file is reached through its descriptor when there is one, otherwise by
 * path.
 */
#include "pal/fileattr.h"

#include <fcntl.h>
#include <sys/xattr.h>

#include <cerrno>

#include "pal/errnomap.h"
#include "pal/filetime.h"
#include "pal/winbase.h"

namespace pal::detail {

namespace {

constexpr const char* kAttributesName = "user.otpal.attributes";
constexpr const char* kCreatedName = "user.otpal.created";

constexpr DWORD kStored = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                          FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_OFFLINE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
// NORMAL may be passed in but is in no stored mask, so it simply means that no other attribute is
// set.
constexpr DWORD kSettable = kStored | FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_NORMAL;

// A folder's read-only flag is stored, because its write bits govern creating entries inside it. A
// file's flag is left out, as the mode already holds it.
DWORD StoredMask(const struct stat& st) {
  return S_ISDIR(st.st_mode) ? kStored | FILE_ATTRIBUTE_READONLY : kStored;
}

// The value assumed when nothing is stored. QueryAttributes and StoreAttributes must agree on it,
// since a default value is never written.
DWORD DefaultStored(const struct stat& st) { return S_ISDIR(st.st_mode) ? 0 : FILE_ATTRIBUTE_ARCHIVE; }

ssize_t Get(const FileRef& file, const char* name, void* value, size_t size) {
  return file.fd >= 0 ? ::fgetxattr(file.fd, name, value, size) : ::getxattr(file.path.c_str(), name, value, size);
}

int Set(const FileRef& file, const char* name, const void* value, size_t size) {
  return file.fd >= 0 ? ::fsetxattr(file.fd, name, value, size, 0)
                      : ::setxattr(file.path.c_str(), name, value, size, 0);
}

int Remove(const FileRef& file, const char* name) {
  return file.fd >= 0 ? ::fremovexattr(file.fd, name) : ::removexattr(file.path.c_str(), name);
}

// The byte order is fixed, so stored values do not depend on the host's own: 22 00 00 00 reads as
// 0x22, hidden plus archive.
template <size_t N>
ULONGLONG ReadLittleEndian(const unsigned char (&bytes)[N]) {
  ULONGLONG value = 0;
  for (size_t i = N; i > 0; --i) value = (value << 8) | bytes[i - 1];
  return value;
}

template <size_t N>
void WriteLittleEndian(unsigned char (&bytes)[N], ULONGLONG value) {
  for (size_t i = 0; i < N; ++i) bytes[i] = static_cast<unsigned char>(value >> (8 * i));
}

}  // namespace

DWORD SettableAttributes() { return kSettable; }

DWORD QueryAttributes(const FileRef& file, const struct stat& st) {
  DWORD stored = DefaultStored(st);
  unsigned char bytes[4];
  // Only a value of exactly 4 bytes counts. A missing, shorter or longer one leaves the default in
  // place.
  if (Get(file, kAttributesName, bytes, sizeof bytes) == static_cast<ssize_t>(sizeof bytes))
    stored = static_cast<DWORD>(ReadLittleEndian(bytes)) & StoredMask(st);
  DWORD attributes = stored;
  if (S_ISDIR(st.st_mode)) {
    attributes |= FILE_ATTRIBUTE_DIRECTORY;
  } else if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
    attributes |= FILE_ATTRIBUTE_READONLY;
  }
  // NORMAL is valid only on its own, so it stands in for an empty set.
  return attributes == 0 ? FILE_ATTRIBUTE_NORMAL : attributes;
}

DWORD StoreAttributes(const FileRef& file, const struct stat& st, DWORD attributes) {
  attributes &= kSettable;
  if (!S_ISDIR(st.st_mode)) {
    const mode_t writeBits = S_IWUSR | S_IWGRP | S_IWOTH;
    // Read-only turns 0644 into 0444. Clearing it turns 0444 into 0644, giving write to the owner
    // alone, while a mode that already has a write bit stays as it is.
    mode_t mode = st.st_mode & 07777;
    if (attributes & FILE_ATTRIBUTE_READONLY)
      mode &= ~writeBits;
    else if ((mode & writeBits) == 0)
      mode |= S_IWUSR;
    if (mode != (st.st_mode & 07777)) {
      const int result = file.fd >= 0 ? ::fchmod(file.fd, mode) : ::chmod(file.path.c_str(), mode);
      if (result != 0) return Win32ErrorFromErrno(errno);
    }
  }
  const DWORD stored = attributes & StoredMask(st);
  // A default value is expressed by having no extended attribute. Nothing to remove, or no support
  // for them, is then a success, because the query gives the same answer.
  if (stored == DefaultStored(st)) {
    if (Remove(file, kAttributesName) != 0 && errno != ENODATA && errno != ENOTSUP) return Win32ErrorFromErrno(errno);
    return ERROR_SUCCESS;
  }
  unsigned char bytes[4];
  WriteLittleEndian(bytes, stored);
  // Here a lack of support must be reported, since the value would otherwise be lost.
  if (Set(file, kAttributesName, bytes, sizeof bytes) != 0)
    return errno == ENOTSUP ? ERROR_NOT_SUPPORTED : Win32ErrorFromErrno(errno);
  return ERROR_SUCCESS;
}

// Tries three sources in turn: a time stored by StoreCreationTime, the host's birth time, then an
// estimate from the stat data.
ULONGLONG QueryCreationTime(const FileRef& file, const struct stat& st) {
  unsigned char bytes[8];
  if (Get(file, kCreatedName, bytes, sizeof bytes) == static_cast<ssize_t>(sizeof bytes)) return ReadLittleEndian(bytes);
  struct statx sx{};
  const int result = file.fd >= 0 ? ::statx(file.fd, "", AT_EMPTY_PATH, STATX_BTIME, &sx)
                                  : ::statx(AT_FDCWD, file.path.c_str(), 0, STATX_BTIME, &sx);
  // The call can succeed without a birth time; only the returned mask tells whether the field was
  // filled.
  if (result == 0 && (sx.stx_mask & STATX_BTIME))
    return TicksFromTimespec(timespec{static_cast<time_t>(sx.stx_btime.tv_sec), static_cast<long>(sx.stx_btime.tv_nsec)});
  // A host without birth times: the older of the change and write times.
  const timespec& older =
      (st.st_ctim.tv_sec < st.st_mtim.tv_sec ||
       (st.st_ctim.tv_sec == st.st_mtim.tv_sec && st.st_ctim.tv_nsec < st.st_mtim.tv_nsec))
          ? st.st_ctim
          : st.st_mtim;
  return TicksFromTimespec(older);
}

// Linux has no call to set a birth time, so the ticks are stored beside the file and take
// precedence when queried.
DWORD StoreCreationTime(const FileRef& file, ULONGLONG ticks) {
  unsigned char bytes[8];
  WriteLittleEndian(bytes, ticks);
  if (Set(file, kCreatedName, bytes, sizeof bytes) != 0)
    return errno == ENOTSUP ? ERROR_NOT_SUPPORTED : Win32ErrorFromErrno(errno);
  return ERROR_SUCCESS;
}

}  // namespace pal::detail
