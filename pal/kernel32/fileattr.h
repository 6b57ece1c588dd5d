#pragma once
// Where a file's Windows attributes and creation time live.
//
// The host keeps what it can: FILE_ATTRIBUTE_DIRECTORY is the kind of file,
// and FILE_ATTRIBUTE_READONLY of a file is its mode having no write bit (so
// the host sees a read-only file as read-only too; the stand-in refuses
// writes itself, since the host lets its superuser write anyway). The rest
// (hidden, system, archive, temporary, offline, not-indexed, and read-only
// for a folder) is kept in the extended attribute "user.otpal.attributes"
// (a 32-bit little-endian word) of the file itself, so it follows the file
// through renames and goes with it when it is deleted. Without that word a
// file has FILE_ATTRIBUTE_ARCHIVE, as a new file on Windows has, and a
// folder nothing else. A creation time set by SetFileTime is kept in
// "user.otpal.created" (64-bit little-endian FILETIME), since the host
// cannot set a file's birth time.
//
// A plain file that holds either word also has its sticky bit (S_ISVTX), set
// before the word is written and meaning nothing else to the host for a
// file; renames and copies that keep extended attributes keep the mode too.
// A look at a plain file without it (one stat) therefore settles its
// attributes and creation time with no extended-attribute call: most files
// hold neither word, and a folder listing or a stamp over many files would
// otherwise pay one more host call for each.

#include <sys/stat.h>

#include <string>

#include <wintypes.h>

namespace pal::detail {

// The file an attribute call is about: an open descriptor when there is one,
// else a host path.
struct FileRef {
  int fd = -1;
  std::string path;
};

// The attributes a caller can set; others are ignored, as Windows ignores them.
DWORD SettableAttributes();

DWORD QueryAttributes(const FileRef& file, const struct stat& st);
// Only the attributes of `wanted` (the others come back clear), reading the
// extended attribute only when one of them is kept there: a file's
// read-only bit is its mode.
DWORD QueryAttributeBits(const FileRef& file, const struct stat& st, DWORD wanted);
// ERROR_SUCCESS or the reason (ERROR_NOT_SUPPORTED where the host file system
// keeps no extended attributes and the value needs one).
DWORD StoreAttributes(const FileRef& file, const struct stat& st, DWORD attributes);

ULONGLONG QueryCreationTime(const FileRef& file, const struct stat& st);
DWORD StoreCreationTime(const FileRef& file, ULONGLONG ticks);

// What a folder listing tells of one file, links followed: its stat,
// attributes and creation time, as QueryAttributes and QueryCreationTime
// give them, in as few host calls as the file allows. The file is `name` in
// the open folder `folderFd` (AT_FDCWD: `path` alone), and `path` names it
// too. False when it cannot be looked at (a link to nothing). `known` is the
// file's statx when the caller has it already (links followed), saving a
// look.
struct ListedFile {
  struct stat st{};
  DWORD attributes = 0;
  ULONGLONG created = 0;
};
bool QueryListedFile(int folderFd, const char* name, const std::string& path, ListedFile& out,
                     const struct statx* known = nullptr);

}  // namespace pal::detail
