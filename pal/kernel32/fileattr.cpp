/*
 * Turns a file's mode, two extended attributes and host times into Windows attributes and a
 * creation time, and writes changes back. Queries take the caller's stat, use the mode to decide
 * whether an extended attribute could be there, and pass what they read to AttributesOf or
 * HostCreationTime. Stores change the mode first, then mark the file, then write the word, so a
 * word written here is never hidden from the queries by a missing mark. The default word is
 * represented by having no attribute at all, so reading and storing must agree on DefaultStored.
 */
#include "pal/kernel32/fileattr.h"

#include <fcntl.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>

#include <cerrno>
#include <string_view>

#include "pal/base/errnomap.h"
#include "pal/base/pathmap.h"
#include "pal/kernel32/filetime.h"
#include <winbase.h>

namespace pal::detail {

namespace {

constexpr const char* kAttributesName = "user.otpal.attributes";
constexpr const char* kCreatedName = "user.otpal.created";

constexpr DWORD kStored = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                          FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_OFFLINE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
constexpr DWORD kSettable = kStored | FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_NORMAL;

// A folder's read-only bit has to be in the word because AttributesOf derives that bit from the
// mode only for non-folders.
DWORD StoredMask(const struct stat& st) {
  return S_ISDIR(st.st_mode) ? kStored | FILE_ATTRIBUTE_READONLY : kStored;
}

DWORD DefaultStored(const struct stat& st) { return S_ISDIR(st.st_mode) ? 0 : FILE_ATTRIBUTE_ARCHIVE; }

// A value longer than `size` fails with -1 and a shorter one returns its own length, so callers
// accept only an exact size and treat the rest as no value.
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

template <size_t N>
ULONGLONG ReadLittleEndian(const unsigned char (&bytes)[N]) {
  ULONGLONG value = 0;
  // Goes from the last byte down, so bytes 22 00 00 00 (hex) give 0x22 whatever the byte order of
  // the host.
  for (size_t i = N; i > 0; --i) value = (value << 8) | bytes[i - 1];
  return value;
}

template <size_t N>
void WriteLittleEndian(unsigned char (&bytes)[N], ULONGLONG value) {
  for (size_t i = 0; i < N; ++i) bytes[i] = static_cast<unsigned char>(value >> (8 * i));
}

// Whether the file may hold one of our words: only a plain file is marked.
bool MayHoldWords(const struct stat& st) { return !S_ISREG(st.st_mode) || (st.st_mode & S_ISVTX) != 0; }

// Marks a plain file as holding a word, before the word is written.
DWORD MarkHolder(const FileRef& file, const struct stat& st) {
  if (MayHoldWords(st)) return ERROR_SUCCESS;
  // chmod replaces the whole mode, so the existing permission bits are carried along: 0644 becomes
  // 01644.
  const mode_t mode = (st.st_mode & 07777) | S_ISVTX;
  const int result = file.fd >= 0 ? ::fchmod(file.fd, mode) : ::chmod(file.path.c_str(), mode);
  return result == 0 ? ERROR_SUCCESS : Win32ErrorFromErrno(errno);
}

// The attributes from the mode and the stored word (none: the defaults).
DWORD AttributesOf(const struct stat& st, const unsigned char (*word)[4]) {
  // A word of zero differs from no word: zero leaves a plain file without ARCHIVE, while no word
  // gives it ARCHIVE. Masking drops bits in the word that are not kept there.
  const DWORD stored = word ? static_cast<DWORD>(ReadLittleEndian(*word)) & StoredMask(st) : DefaultStored(st);
  DWORD attributes = stored;
  if (S_ISDIR(st.st_mode)) {
    attributes |= FILE_ATTRIBUTE_DIRECTORY;
  } else if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
    attributes |= FILE_ATTRIBUTE_READONLY;
  }
  return attributes == 0 ? FILE_ATTRIBUTE_NORMAL : attributes;
}

// The creation time when none was set: the host's birth time, where it keeps
// one, else the older of the change and write times.
ULONGLONG HostCreationTime(const struct stat& st, const struct statx* sx) {
  // A host can succeed without supplying a birth time; only the returned mask tells whether
  // stx_btime is filled in.
  if (sx && (sx->stx_mask & STATX_BTIME))
    return TicksFromTimespec(timespec{static_cast<time_t>(sx->stx_btime.tv_sec), static_cast<long>(sx->stx_btime.tv_nsec)});
  const timespec& older =
      (st.st_ctim.tv_sec < st.st_mtim.tv_sec ||
       (st.st_ctim.tv_sec == st.st_mtim.tv_sec && st.st_ctim.tv_nsec < st.st_mtim.tv_nsec))
          ? st.st_ctim
          : st.st_mtim;
  return TicksFromTimespec(older);
}

}  // namespace

DWORD SettableAttributes() { return kSettable; }

DWORD QueryAttributes(const FileRef& file, const struct stat& st) {
  if (!MayHoldWords(st)) return AttributesOf(st, nullptr);
  unsigned char bytes[4];
  const bool stored = Get(file, kAttributesName, bytes, sizeof bytes) == static_cast<ssize_t>(sizeof bytes);
  return AttributesOf(st, stored ? &bytes : nullptr);
}

DWORD QueryAttributeBits(const FileRef& file, const struct stat& st, DWORD wanted) {
  // Asking a plain file for READONLY alone misses the stored mask and needs no host call. The same
  // question about a folder hits it and reads the word.
  if ((wanted & StoredMask(st)) != 0) return QueryAttributes(file, st) & wanted;
  return AttributesOf(st, nullptr) & wanted;
}

bool QueryListedFile(int folderFd, const char* name, const std::string& path, ListedFile& out,
                     const struct statx* known) {
  struct statx sx{};
  constexpr unsigned kWanted = STATX_BASIC_STATS | STATX_BTIME;
  if (known) sx = *known;
  const bool haveStatx =
      known != nullptr || ::statx(folderFd, folderFd == AT_FDCWD ? path.c_str() : name, 0, kWanted, &sx) == 0;
  if (haveStatx && (sx.stx_mask & STATX_BASIC_STATS) == STATX_BASIC_STATS) {
    StatFromStatx(sx, out.st);
  } else {
    if (::stat(path.c_str(), &out.st) != 0) return false;
    // With the mask cleared, HostCreationTime falls back to the times in `out.st`. After a statx
    // that merely lacked some basic fields, a birth time it did return still counts.
    if (!haveStatx) sx.stx_mask = 0;
  }
  // Which of our extended attributes the file has, in one call; most have
  // none, and then there is nothing more to read. An unmarked plain file has
  // none.
  char names[512];
  const ssize_t length = MayHoldWords(out.st) ? ::listxattr(path.c_str(), names, sizeof names) : 0;
  // ERANGE means the list outgrew the buffer, so both words are assumed possible and the reads
  // below decide. Any other failure counts as neither being there.
  bool hasAttributes = length < 0 && errno == ERANGE;
  bool hasCreated = hasAttributes;
  // The list is names that each end in a NUL; "user.otpal.created" has 18 characters, so the next
  // name starts 19 further on. A negative length skips the loop.
  for (ssize_t at = 0; at < length;) {
    const std::string_view listed(names + at);
    hasAttributes = hasAttributes || listed == kAttributesName;
    hasCreated = hasCreated || listed == kCreatedName;
    at += static_cast<ssize_t>(listed.size()) + 1;
  }
  const FileRef ref{-1, path};
  unsigned char word[4];
  const bool stored = hasAttributes && Get(ref, kAttributesName, word, sizeof word) == static_cast<ssize_t>(sizeof word);
  out.attributes = AttributesOf(out.st, stored ? &word : nullptr);
  unsigned char created[8];
  if (hasCreated && Get(ref, kCreatedName, created, sizeof created) == static_cast<ssize_t>(sizeof created))
    out.created = ReadLittleEndian(created);
  else
    out.created = HostCreationTime(out.st, &sx);
  return true;
}

DWORD StoreAttributes(const FileRef& file, const struct stat& st, DWORD attributes) {
  attributes &= kSettable;
  if (!S_ISDIR(st.st_mode)) {
    const mode_t writeBits = S_IWUSR | S_IWGRP | S_IWOTH;
    mode_t mode = st.st_mode & 07777;
    // Clearing read-only gives back only the owner's write bit, and only if no write bit is left:
    // 0664 made read-only is 0444, and then becomes 0644.
    if (attributes & FILE_ATTRIBUTE_READONLY)
      mode &= ~writeBits;
    else if ((mode & writeBits) == 0)
      mode |= S_IWUSR;
    if (mode != (st.st_mode & 07777)) {
      const int result = file.fd >= 0 ? ::fchmod(file.fd, mode) : ::chmod(file.path.c_str(), mode);
      if (result != 0) return Win32ErrorFromErrno(errno);
    }
  }
  // NORMAL is not in the mask, so setting it alone on a plain file gives 0. That differs from the
  // default ARCHIVE, so a zero word is written to record that ARCHIVE is off.
  const DWORD stored = attributes & StoredMask(st);
  if (stored != DefaultStored(st)) {
    // The mode as changed above: a read-only change keeps the other bits.
    struct stat now = st;
    // MarkHolder builds the new mode from the stat it is given; the caller's `st` would bring back
    // write bits just removed.
    if (!S_ISDIR(st.st_mode) && (file.fd >= 0 ? ::fstat(file.fd, &now) : ::stat(file.path.c_str(), &now)) != 0)
      return Win32ErrorFromErrno(errno);
    if (const DWORD error = MarkHolder(file, now); error != ERROR_SUCCESS) return error;
  }
  if (stored == DefaultStored(st)) {
    // ENODATA and ENOTSUP both mean no word is there, which already reads as the default. The
    // sticky bit stays set, so later queries still look for a word.
    if (Remove(file, kAttributesName) != 0 && errno != ENODATA && errno != ENOTSUP) return Win32ErrorFromErrno(errno);
    return ERROR_SUCCESS;
  }
  unsigned char bytes[4];
  WriteLittleEndian(bytes, stored);
  if (Set(file, kAttributesName, bytes, sizeof bytes) != 0)
    return errno == ENOTSUP ? ERROR_NOT_SUPPORTED : Win32ErrorFromErrno(errno);
  return ERROR_SUCCESS;
}

ULONGLONG QueryCreationTime(const FileRef& file, const struct stat& st) {
  unsigned char bytes[8];
  if (MayHoldWords(st) && Get(file, kCreatedName, bytes, sizeof bytes) == static_cast<ssize_t>(sizeof bytes))
    return ReadLittleEndian(bytes);
  struct statx sx{};
  // The empty path with AT_EMPTY_PATH makes statx report on the descriptor itself.
  const int result = file.fd >= 0 ? ::statx(file.fd, "", AT_EMPTY_PATH, STATX_BTIME, &sx)
                                  : ::statx(AT_FDCWD, file.path.c_str(), 0, STATX_BTIME, &sx);
  return HostCreationTime(st, result == 0 ? &sx : nullptr);
}

DWORD StoreCreationTime(const FileRef& file, ULONGLONG ticks) {
  struct stat st{};
  // The mark needs the file's current mode, and the caller passes no stat.
  if ((file.fd >= 0 ? ::fstat(file.fd, &st) : ::stat(file.path.c_str(), &st)) != 0) return Win32ErrorFromErrno(errno);
  if (const DWORD error = MarkHolder(file, st); error != ERROR_SUCCESS) return error;
  unsigned char bytes[8];
  WriteLittleEndian(bytes, ticks);
  if (Set(file, kCreatedName, bytes, sizeof bytes) != 0)
    return errno == ENOTSUP ? ERROR_NOT_SUPPORTED : Win32ErrorFromErrno(errno);
  return ERROR_SUCCESS;
}

}  // namespace pal::detail
