#pragma once
// Windows path to host path, with what the file functions need to tell a
// missing file (ERROR_FILE_NOT_FOUND) from a missing folder
// (ERROR_PATH_NOT_FOUND).

#include <sys/stat.h>

#include <string>

#include "pal/base/path.h"
#include <wintypes.h>

namespace pal::detail {

struct HostPath {
  DWORD error = 0;                 // non-zero: not mappable (ERROR_INVALID_NAME, ERROR_BAD_NETPATH, ...)
  std::string host;                // the file itself
  std::string parentHost;          // the folder holding it
  path::FullPath full;             // the Windows path, normalised
  WString name;                    // final component as given ("" for a drive root)
  bool parentExists = false;       // every folder above the final component exists
  bool exists = false;             // the final component exists (any kind of file)
  bool isRoot = false;             // a drive root ("C:\")
  // The host's lstat of the file, when it exists and resolving looked at it
  // anyway: callers need not look again. With `hasStatx` the same look also
  // gave the birth time (`linkStatx`, links not followed).
  bool statted = false;
  struct stat linkStat{};
  bool hasStatx = false;
  struct statx linkStatx{};
};

// The final component may hold "*" and "?" when the caller allows wildcards.
constexpr unsigned kAllowWildcards = 1;

HostPath ResolveHostPath(WStringView windowsPath, unsigned flags = 0);
// stat(2) of the resolved file (links followed), from what resolving saw
// when that was the file itself.
bool StatFollowing(const HostPath& path, struct stat& st);
// The stat(2) form of a statx(2) answer.
void StatFromStatx(const struct statx& sx, struct stat& st);
// ERROR_FILE_NOT_FOUND when only the final component is missing, else
// ERROR_PATH_NOT_FOUND.
DWORD MissingError(const HostPath& path);

// The current directory (a full Windows path without trailing separator,
// except for a drive root).
WString CurrentDirectory();
void SetCurrentDirectoryPath(WString path);

// Host path of the drive folder of `drive` (upper-case letter) under `root`.
std::string DriveFolder(const std::string& root, WCHAR drive);

// A path from an ANSI (code page) string.
WString AnsiToWide(LPCSTR text);

}  // namespace pal::detail
