// FindFirstFileW / FindNextFileW / FindClose: a snapshot of the matching
// folder entries, taken when the search starts and listed in the order NTFS
// lists them (by upper-case name, "." and ".." first).

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "pal/kernel32/fileattr.h"
#include "pal/kernel32/filetime.h"
#include "pal/base/handle.h"
#include "pal/base/pathmap.h"
#include "pal/base/utf.h"
#include <winbase.h>

namespace {

using pal::detail::KernelObject;

struct FoundEntry {
  WString name;
  WIN32_FIND_DATAW data;
};

class FindObject : public KernelObject {
 public:
  FindObject() : KernelObject(Type::Find) {}
  std::vector<FoundEntry> entries;  // as the host listed them
  std::vector<size_t> order;        // the entries in listing order
  size_t next = 0;
};

bool IsDotEntry(const WString& name) { return name == u"." || name == u".."; }

// The names in a host folder, read in large batches straight from the host:
// one call per batch and one more to see the end.
class FolderReader {
 public:
  explicit FolderReader(const std::string& path) : m_fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {}
  ~FolderReader() {
    if (m_fd >= 0) ::close(m_fd);
  }
  FolderReader(const FolderReader&) = delete;
  FolderReader& operator=(const FolderReader&) = delete;

  bool IsOpen() const { return m_fd >= 0; }
  int Fd() const { return m_fd; }
  // The next name; null at the end (or when the host cannot read on).
  // `type` receives the entry's kind as the host lists it (DT_LNK for a
  // link, DT_UNKNOWN where the host does not say).
  const char* Next(unsigned char& type) {
    while (m_at >= m_length) {
      if (!m_buffer) m_buffer = std::make_unique_for_overwrite<char[]>(kBufferSize);
      const ssize_t got = ::getdents64(m_fd, m_buffer.get(), kBufferSize);
      if (got <= 0) return nullptr;
      m_length = static_cast<size_t>(got);
      m_at = 0;
    }
    const auto* entry = reinterpret_cast<const dirent64*>(m_buffer.get() + m_at);
    m_at += entry->d_reclen;
    type = entry->d_type;
    return entry->d_name;
  }

 private:
  static constexpr size_t kBufferSize = 32 * 1024;
  int m_fd;
  std::unique_ptr<char[]> m_buffer;
  size_t m_at = 0;
  size_t m_length = 0;
};

// The entry's find data; false for a file that cannot be looked at (a link
// to nothing lists as nothing). `name` is the file in the open folder
// `folderFd` (AT_FDCWD: `hostPath` alone). A host link stands where Windows
// would have a reparse point, and is reported as one, as GetFileAttributesW
// does.
bool Fill(FoundEntry& entry, int folderFd, const char* name, const std::string& hostPath, bool isLink,
          const struct statx* known = nullptr) {
  pal::detail::ListedFile file;
  if (!pal::detail::QueryListedFile(folderFd, name, hostPath, file, known)) return false;
  const struct stat& st = file.st;
  WIN32_FIND_DATAW& data = entry.data;
  data = WIN32_FIND_DATAW{};
  data.dwFileAttributes = file.attributes;
  if (isLink) {
    data.dwFileAttributes = (data.dwFileAttributes & ~FILE_ATTRIBUTE_NORMAL) | FILE_ATTRIBUTE_REPARSE_POINT;
  }
  data.ftCreationTime = pal::detail::ToFileTime(file.created);
  data.ftLastAccessTime = pal::detail::ToFileTime(pal::detail::TicksFromTimespec(st.st_atim));
  data.ftLastWriteTime = pal::detail::ToFileTime(pal::detail::TicksFromTimespec(st.st_mtim));
  if (!S_ISDIR(st.st_mode)) {
    const auto size = static_cast<ULONGLONG>(st.st_size);
    data.nFileSizeHigh = static_cast<DWORD>(size >> 32);
    data.nFileSizeLow = static_cast<DWORD>(size);
  }
  std::copy(entry.name.begin(), entry.name.end(), data.cFileName);
  return true;
}

// The order NTFS lists a folder in: "." and ".." first, then by upper-case
// name code point by code point, the names as stored breaking ties. Each name
// is folded once, not at every comparison.
std::vector<size_t> ListingOrder(const std::vector<FoundEntry>& entries) {
  struct Key {
    bool dot;
    std::u32string folded;
  };
  std::vector<Key> keys;
  keys.reserve(entries.size());
  for (const FoundEntry& entry : entries) {
    Key key{IsDotEntry(entry.name), {}};
    key.folded.reserve(entry.name.size());
    for (size_t i = 0; i < entry.name.size();) key.folded += pal::path::ToUpper(pal::utf::DecodeUtf16(entry.name, i));
    keys.push_back(std::move(key));
  }
  std::vector<size_t> order(entries.size());
  std::iota(order.begin(), order.end(), size_t{0});
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    if (keys[a].dot != keys[b].dot) return keys[a].dot;
    if (const int c = keys[a].folded.compare(keys[b].folded); c != 0) return c < 0;
    return entries[a].name < entries[b].name;
  });
  return order;
}

HANDLE FailFind(DWORD error) {
  SetLastError(error);
  return INVALID_HANDLE_VALUE;
}

}  // namespace

HANDLE FindFirstFileW(LPCWSTR lpFileName, LPWIN32_FIND_DATAW lpFindFileData) {
  if (!lpFileName || !lpFindFileData) return FailFind(ERROR_INVALID_PARAMETER);
  const pal::detail::HostPath target = pal::detail::ResolveHostPath(lpFileName, pal::detail::kAllowWildcards);
  if (target.error) return FailFind(target.error);
  // A search names what to look for: a folder's own name ends the path.
  if (target.full.trailingSeparator || target.isRoot) return FailFind(ERROR_FILE_NOT_FOUND);
  if (!target.parentExists) return FailFind(ERROR_PATH_NOT_FOUND);

  auto search = std::make_shared<FindObject>();
  if (!pal::path::HasWildcard(target.name)) {
    if (!target.exists) return FailFind(ERROR_FILE_NOT_FOUND);
    FoundEntry entry;
    entry.name = pal::utf::ToUtf16(std::string_view(target.host).substr(target.parentHost.size() + 1));
    struct stat link{};
    if (target.statted) link = target.linkStat;
    const bool isLink = (target.statted || ::lstat(target.host.c_str(), &link) == 0) && S_ISLNK(link.st_mode);
    // What resolving saw of the file itself serves, unless it is a link.
    const struct statx* known = target.hasStatx && !isLink ? &target.linkStatx : nullptr;
    if (Fill(entry, AT_FDCWD, nullptr, target.host, isLink, known)) search->entries.push_back(std::move(entry));
  } else {
    const bool driveRoot = target.full.parts.size() == 1;
    FolderReader folder(target.parentHost);
    if (!folder.IsOpen()) return FailFind(ERROR_PATH_NOT_FOUND);
    std::string hostPath = target.parentHost + "/";
    const size_t folderLength = hostPath.size();
    unsigned char type = DT_UNKNOWN;
    while (const char* hostName = folder.Next(type)) {
      bool invalid = false;
      FoundEntry entry;
      entry.name = pal::utf::ToUtf16(std::string_view(hostName), &invalid);
      // A drive root has no "." or ".."; host names Windows cannot spell are
      // not listed.
      if (IsDotEntry(entry.name) ? driveRoot
                                 : invalid || !pal::path::IsValidName(entry.name, false) || entry.name.size() >= MAX_PATH)
        continue;
      if (!pal::path::MatchesWildcard(target.name, entry.name)) continue;
      hostPath.resize(folderLength);
      hostPath += hostName;
      struct stat link{};
      const bool isLink = type == DT_LNK || (type == DT_UNKNOWN && ::fstatat(folder.Fd(), hostName, &link,
                                                                              AT_SYMLINK_NOFOLLOW) == 0 &&
                                             S_ISLNK(link.st_mode));
      if (Fill(entry, folder.Fd(), hostName, hostPath, isLink)) search->entries.push_back(std::move(entry));
    }
  }
  if (search->entries.empty()) return FailFind(ERROR_FILE_NOT_FOUND);
  search->order = search->entries.size() == 1 ? std::vector<size_t>{0} : ListingOrder(search->entries);
  *lpFindFileData = search->entries[search->order[0]].data;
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
  if (search->next >= search->entries.size()) {
    SetLastError(ERROR_NO_MORE_FILES);
    return FALSE;
  }
  *lpFindFileData = search->entries[search->order[search->next++]].data;
  return TRUE;
}

BOOL FindClose(HANDLE hFindFile) {
  if (!pal::detail::RemoveHandle(hFindFile, KernelObject::Type::Find)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}
