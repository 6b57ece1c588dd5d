// FindFirstFileW / FindNextFileW / FindClose: a snapshot of the matching
// folder entries, taken when the search starts and listed in the order NTFS
// lists them (by upper-case name, "." and ".." first).

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <vector>

#include "pal/fileattr.h"
#include "pal/filetime.h"
#include "pal/handle.h"
#include "pal/pathmap.h"
#include "pal/utf.h"
#include "pal/winbase.h"

namespace {

using pal::detail::KernelObject;

struct FoundEntry {
  WString name;
  WIN32_FIND_DATAW data;
};

// The state behind a search handle: the sorted snapshot and the index of the entry to hand out
// next. Later changes in the folder do not show up in it.
class FindObject : public KernelObject {
 public:
  FindObject() : KernelObject(Type::Find) {}
  std::vector<FoundEntry> entries;
  size_t next = 0;
};

bool IsDotEntry(const WString& name) { return name == u"." || name == u".."; }

// The caller sets entry.name first, and it must be shorter than cFileName: the copy writes no
// terminator and relies on the zeroed structure for it. False means the entry is to be left out.
bool Fill(FoundEntry& entry, const std::string& hostPath) {
  struct stat st{};
  if (::stat(hostPath.c_str(), &st) != 0) return false;  // a dangling link lists as nothing
  WIN32_FIND_DATAW& data = entry.data;
  data = WIN32_FIND_DATAW{};
  // A descriptor of -1 makes the attribute functions work by path.
  const pal::detail::FileRef ref{-1, hostPath};
  data.dwFileAttributes = pal::detail::QueryAttributes(ref, st);
  data.ftCreationTime = pal::detail::ToFileTime(pal::detail::QueryCreationTime(ref, st));
  data.ftLastAccessTime = pal::detail::ToFileTime(pal::detail::TicksFromTimespec(st.st_atim));
  data.ftLastWriteTime = pal::detail::ToFileTime(pal::detail::TicksFromTimespec(st.st_mtim));
  if (!S_ISDIR(st.st_mode)) {
    const auto size = static_cast<ULONGLONG>(st.st_size);
    // The size is split into two 32-bit halves: 5 GiB (0x140000000) gives high 1 and low
    // 0x40000000. Folders keep 0.
    data.nFileSizeHigh = static_cast<DWORD>(size >> 32);
    data.nFileSizeLow = static_cast<DWORD>(size);
  }
  std::copy(entry.name.begin(), entry.name.end(), data.cFileName);
  return true;
}

bool ListsBefore(const FoundEntry& a, const FoundEntry& b) {
  const bool aDot = IsDotEntry(a.name);
  const bool bDot = IsDotEntry(b.name);
  if (aDot != bDot) return aDot;
  if (const int order = pal::path::CompareNoCase(a.name, b.name); order != 0) return order < 0;
  // The host may hold both "a.txt" and "A.txt". The exact comparison settles such ties, so the
  // order is always the same.
  return a.name < b.name;
}

// A failed search returns INVALID_HANDLE_VALUE and not null.
HANDLE Fail(DWORD error) {
  SetLastError(error);
  return INVALID_HANDLE_VALUE;
}

}  // namespace

// Collects and sorts all matches up front, returns the first and leaves the others to
// FindNextFileW. A plain name takes a direct path without reading the folder.
HANDLE FindFirstFileW(LPCWSTR lpFileName, LPWIN32_FIND_DATAW lpFindFileData) {
  if (!lpFileName || !lpFindFileData) return Fail(ERROR_INVALID_PARAMETER);
  const pal::detail::HostPath target = pal::detail::ResolveHostPath(lpFileName, pal::detail::kAllowWildcards);
  if (target.error) return Fail(target.error);
  // A search names what to look for: a folder's own name ends the path.
  if (target.full.trailingSeparator || target.isRoot) return Fail(ERROR_FILE_NOT_FOUND);
  if (!target.parentExists) return Fail(ERROR_PATH_NOT_FOUND);

  auto search = std::make_shared<FindObject>();
  if (!pal::path::HasWildcard(target.name)) {
    if (!target.exists) return Fail(ERROR_FILE_NOT_FOUND);
    FoundEntry entry;
    // Takes the name as the host spells it and not as the caller typed it: everything after the
    // parent path and its separator.
    entry.name = pal::utf::ToUtf16(std::string_view(target.host).substr(target.parentHost.size() + 1));
    if (Fill(entry, target.host)) search->entries.push_back(std::move(entry));
  } else {
    // With a single part the pattern sits directly below the drive, as in C:\*.txt.
    const bool driveRoot = target.full.parts.size() == 1;
    DIR* dir = ::opendir(target.parentHost.c_str());
    if (!dir) return Fail(ERROR_PATH_NOT_FOUND);
    while (const dirent* found = ::readdir(dir)) {
      // Kept in the host's own bytes as well, because the path for Fill must be built from these
      // and not from the converted name.
      const std::string hostName = found->d_name;
      bool invalid = false;
      FoundEntry entry;
      entry.name = pal::utf::ToUtf16(std::string_view(hostName), &invalid);
      // A drive root has no "." or ".."; host names Windows cannot spell are
      // not listed.
      if (IsDotEntry(entry.name) ? driveRoot
                                 : invalid || !pal::path::IsValidName(entry.name, false) || entry.name.size() >= MAX_PATH)
        continue;
      if (!pal::path::MatchesWildcard(target.name, entry.name)) continue;
      if (Fill(entry, target.parentHost + "/" + hostName)) search->entries.push_back(std::move(entry));
    }
    ::closedir(dir);
  }
  // A folder that opens but holds no match is reported as file not found, unlike a folder that
  // cannot be opened.
  if (search->entries.empty()) return Fail(ERROR_FILE_NOT_FOUND);
  std::sort(search->entries.begin(), search->entries.end(), ListsBefore);
  *lpFindFileData = search->entries[0].data;
  // Entry 0 has just been handed out, so FindNextFileW goes on from 1.
  search->next = 1;
  return pal::detail::InsertHandle(std::move(search));
}

BOOL FindNextFileW(HANDLE hFindFile, LPWIN32_FIND_DATAW lpFindFileData) {
  const auto search = pal::detail::LookupHandleAs<FindObject>(hFindFile, KernelObject::Type::Find);
  if (!search) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!lpFindFileData) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The index stays at the end, so further calls keep answering ERROR_NO_MORE_FILES until the
  // handle is closed.
  if (search->next >= search->entries.size()) {
    SetLastError(ERROR_NO_MORE_FILES);
    return FALSE;
  }
  *lpFindFileData = search->entries[search->next++].data;
  return TRUE;
}

BOOL FindClose(HANDLE hFindFile) {
  // The type is checked too, so a handle of another kind is refused with ERROR_INVALID_HANDLE.
  if (!pal::detail::RemoveHandle(hFindFile, KernelObject::Type::Find)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}
