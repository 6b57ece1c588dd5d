// Calls that act on files and folders by name: delete, move, copy, folders,
// attributes and temporary file names.

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "pal/base/errnomap.h"
#include "pal/kernel32/fileattr.h"
#include "pal/base/pathmap.h"
#include "pal/kernel32/sharelock.h"
#include "pal/base/utf.h"
#include <winbase.h>

namespace {

using pal::detail::FailWith;
using pal::detail::FileRef;
using pal::detail::HostPath;

constexpr DWORD kMoveFlags = MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED | MOVEFILE_DELAY_UNTIL_REBOOT |
                             MOVEFILE_WRITE_THROUGH | MOVEFILE_CREATE_HARDLINK | MOVEFILE_FAIL_IF_NOT_TRACKABLE;
constexpr size_t kCopyChunk = 64 * 1024;

UINT FailCount(DWORD error) {
  SetLastError(error);
  return 0;
}

// Resolves a path that must name an existing file or folder; on failure the
// last error is set and false returned.
bool ResolveExisting(LPCWSTR name, HostPath& out, struct stat& st) {
  if (!name) return FailWith(ERROR_INVALID_PARAMETER);
  out = pal::detail::ResolveHostPath(name);
  if (out.error) return FailWith(out.error);
  if (!out.exists) return FailWith(pal::detail::MissingError(out));
  if (!pal::detail::StatFollowing(out, st)) return FailWith(ERROR_FILE_NOT_FOUND);
  // "file\" names a folder that is not there.
  if (out.full.trailingSeparator && !S_ISDIR(st.st_mode)) return FailWith(ERROR_INVALID_NAME);
  return true;
}

bool IsReadOnly(const HostPath& path, const struct stat& st) {
  return pal::detail::QueryAttributeBits(FileRef{-1, path.host}, st, FILE_ATTRIBUTE_READONLY) != 0;
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Removes a file that a failed copy left half-written, read-only or not.
void DiscardCopy(LPCWSTR name) {
  const HostPath target = pal::detail::ResolveHostPath(name);
  if (!target.error && target.exists) ::unlink(target.host.c_str());
}

class HandleCloser {
 public:
  explicit HandleCloser(HANDLE handle) : m_handle(handle) {}
  ~HandleCloser() {
    if (m_handle != INVALID_HANDLE_VALUE) CloseHandle(m_handle);
  }
  HandleCloser(const HandleCloser&) = delete;
  HandleCloser& operator=(const HandleCloser&) = delete;
  HANDLE Get() const { return m_handle; }
  void Close() {
    if (m_handle != INVALID_HANDLE_VALUE) CloseHandle(m_handle);
    m_handle = INVALID_HANDLE_VALUE;
  }

 private:
  HANDLE m_handle;
};

bool CopyContents(HANDLE from, HANDLE to) {
  std::vector<BYTE> buffer(kCopyChunk);
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(from, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr)) return false;
    if (got == 0) return true;
    DWORD put = 0;
    if (!WriteFile(to, buffer.data(), got, &put, nullptr)) return false;
  }
}

}  // namespace

BOOL DeleteFileW(LPCWSTR lpFileName) {
  HostPath target;
  struct stat st{};
  if (!ResolveExisting(lpFileName, target, st)) return FALSE;
  if (S_ISDIR(st.st_mode) || IsReadOnly(target, st)) return FailWith(ERROR_ACCESS_DENIED);
  pal::detail::ShareRecord record;
  if (const DWORD error = pal::detail::CheckNamedAccess(target.host, DELETE, record); error != ERROR_SUCCESS)
    return FailWith(error);
  // The name goes at once; handles that shared delete keep reading the file
  // (the POSIX delete semantics of current Windows).
  if (::unlink(target.host.c_str()) != 0) return FailWith(pal::detail::Win32ErrorFromErrno(errno));
  return TRUE;
}

BOOL DeleteFileA(LPCSTR lpFileName) {
  if (!lpFileName) return FailWith(ERROR_INVALID_PARAMETER);
  const WString wide = pal::detail::AnsiToWide(lpFileName);
  return DeleteFileW(wide.c_str());
}

BOOL MoveFileExW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName, DWORD dwFlags) {
  if ((dwFlags & ~kMoveFlags) != 0) return FailWith(ERROR_INVALID_PARAMETER);
  // Moves at the next restart belong to a machine that restarts.
  if (dwFlags & MOVEFILE_DELAY_UNTIL_REBOOT) return FailWith(ERROR_NOT_SUPPORTED);
  if (!lpNewFileName) return FailWith(ERROR_INVALID_PARAMETER);
  HostPath source;
  struct stat sourceStat{};
  if (!ResolveExisting(lpExistingFileName, source, sourceStat)) return FALSE;
  if (source.isRoot) return FailWith(ERROR_ACCESS_DENIED);
  const HostPath target = pal::detail::ResolveHostPath(lpNewFileName);
  if (target.error) return FailWith(target.error);
  if (!target.parentExists) return FailWith(ERROR_PATH_NOT_FOUND);
  if (target.isRoot) return FailWith(ERROR_ACCESS_DENIED);
  const bool sourceIsFolder = S_ISDIR(sourceStat.st_mode);
  if (target.full.drive != source.full.drive && (sourceIsFolder || !(dwFlags & MOVEFILE_COPY_ALLOWED)))
    return FailWith(ERROR_NOT_SAME_DEVICE);

  struct stat targetStat{};
  const bool targetExists = target.exists && pal::detail::StatFollowing(target, targetStat);
  const bool sameFile = targetExists && SameFile(sourceStat, targetStat);
  if (targetExists && !sameFile) {
    if (!(dwFlags & MOVEFILE_REPLACE_EXISTING)) return FailWith(ERROR_ALREADY_EXISTS);
    if (sourceIsFolder || S_ISDIR(targetStat.st_mode) || IsReadOnly(target, targetStat))
      return FailWith(ERROR_ACCESS_DENIED);
    // A file in use cannot be replaced.
    pal::detail::ShareRecord targetRecord;
    if (pal::detail::CheckNamedAccess(target.host, DELETE, targetRecord) != ERROR_SUCCESS)
      return FailWith(ERROR_ACCESS_DENIED);
  }
  pal::detail::ShareRecord record;
  if (const DWORD error = pal::detail::CheckNamedAccess(source.host, DELETE, record); error != ERROR_SUCCESS)
    return FailWith(error);
  // The new name is spelt as the caller spelt it, even when it only changes
  // the case of the old one or replaces a file spelt otherwise.
  const std::string newHost = target.parentHost + "/" + pal::utf::ToUtf8(WStringView(target.name));
  if (::rename(source.host.c_str(), newHost.c_str()) != 0) return FailWith(pal::detail::Win32ErrorFromErrno(errno));
  if (targetExists && !sameFile && target.host != newHost) ::unlink(target.host.c_str());
  return TRUE;
}

BOOL MoveFileW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName) {
  return MoveFileExW(lpExistingFileName, lpNewFileName, MOVEFILE_COPY_ALLOWED);
}

BOOL CopyFileW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName, BOOL bFailIfExists) {
  if (!lpExistingFileName || !lpNewFileName) return FailWith(ERROR_INVALID_PARAMETER);
  HandleCloser source(CreateFileW(lpExistingFileName, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, 0, nullptr));
  if (source.Get() == INVALID_HANDLE_VALUE) return FALSE;
  const DWORD attributes = GetFileAttributesW(lpExistingFileName);
  FILETIME written{};
  if (attributes == INVALID_FILE_ATTRIBUTES || !GetFileTime(source.Get(), nullptr, nullptr, &written)) return FALSE;
  // The copy carries the source's attributes; replacing a hidden or
  // read-only file is refused as CreateFile refuses it.
  HandleCloser target(CreateFileW(lpNewFileName, GENERIC_WRITE, 0, nullptr, bFailIfExists ? CREATE_NEW : CREATE_ALWAYS,
                                  attributes & pal::detail::SettableAttributes(), nullptr));
  if (target.Get() == INVALID_HANDLE_VALUE) return FALSE;
  if (!CopyContents(source.Get(), target.Get()) || !SetFileTime(target.Get(), nullptr, nullptr, &written)) {
    const DWORD error = GetLastError();
    target.Close();
    DiscardCopy(lpNewFileName);
    return FailWith(error);
  }
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

BOOL CreateDirectoryW(LPCWSTR lpPathName, LPSECURITY_ATTRIBUTES /*lpSecurityAttributes*/) {
  if (!lpPathName) return FailWith(ERROR_INVALID_PARAMETER);
  const HostPath target = pal::detail::ResolveHostPath(lpPathName);
  if (target.error) return FailWith(target.error);
  if (target.isRoot) return FailWith(target.exists ? ERROR_ACCESS_DENIED : ERROR_PATH_NOT_FOUND);
  if (!target.parentExists) return FailWith(ERROR_PATH_NOT_FOUND);
  if (target.exists) return FailWith(ERROR_ALREADY_EXISTS);
  // Every folder of the machine is its owner's alone, as the root is: a new
  // one takes the root's protection as a Windows folder takes its parent's.
  if (::mkdir(target.host.c_str(), 0700) != 0)
    return FailWith(errno == EEXIST ? ERROR_ALREADY_EXISTS : pal::detail::Win32ErrorFromErrno(errno));
  return TRUE;
}

BOOL RemoveDirectoryW(LPCWSTR lpPathName) {
  HostPath target;
  struct stat st{};
  if (!ResolveExisting(lpPathName, target, st)) return FALSE;
  if (!S_ISDIR(st.st_mode)) return FailWith(ERROR_DIRECTORY);
  if (target.isRoot || IsReadOnly(target, st)) return FailWith(ERROR_ACCESS_DENIED);
  // The process holds its current directory open.
  pal::path::FullPath folder = target.full;
  folder.trailingSeparator = false;
  if (pal::path::EqualNoCase(pal::path::Format(folder), pal::detail::CurrentDirectory()))
    return FailWith(ERROR_SHARING_VIOLATION);
  pal::detail::ShareRecord record;
  if (const DWORD error = pal::detail::CheckNamedAccess(target.host, DELETE, record); error != ERROR_SUCCESS)
    return FailWith(error);
  if (::rmdir(target.host.c_str()) != 0)
    return FailWith(errno == ENOTEMPTY || errno == EEXIST ? ERROR_DIR_NOT_EMPTY : pal::detail::Win32ErrorFromErrno(errno));
  return TRUE;
}

DWORD GetFileAttributesW(LPCWSTR lpFileName) {
  HostPath target;
  struct stat st{};
  if (!ResolveExisting(lpFileName, target, st)) return INVALID_FILE_ATTRIBUTES;
  DWORD attributes = pal::detail::QueryAttributes(FileRef{-1, target.host}, st);
  // A host link stands where Windows would have a reparse point.
  struct stat link{};
  if (target.statted) link = target.linkStat;
  if ((target.statted || ::lstat(target.host.c_str(), &link) == 0) && S_ISLNK(link.st_mode))
    attributes = (attributes & ~FILE_ATTRIBUTE_NORMAL) | FILE_ATTRIBUTE_REPARSE_POINT;  // NORMAL stands alone
  return attributes;
}

BOOL SetFileAttributesW(LPCWSTR lpFileName, DWORD dwFileAttributes) {
  HostPath target;
  struct stat st{};
  if (!ResolveExisting(lpFileName, target, st)) return FALSE;
  if (const DWORD error = pal::detail::StoreAttributes(FileRef{-1, target.host}, st, dwFileAttributes);
      error != ERROR_SUCCESS)
    return FailWith(error);
  return TRUE;
}

UINT GetTempFileNameW(LPCWSTR lpPathName, LPCWSTR lpPrefixString, UINT uUnique, LPWSTR lpTempFileName) {
  if (!lpPathName || !lpTempFileName) return FailCount(ERROR_INVALID_PARAMETER);
  WString base(lpPathName);
  if (base.size() > MAX_PATH - 14) return FailCount(ERROR_BUFFER_OVERFLOW);
  if (!base.empty() && !pal::path::IsSeparator(base.back())) base += u'\\';
  if (lpPrefixString)
    for (size_t i = 0; i < 3 && lpPrefixString[i]; ++i) base += lpPrefixString[i];

  const auto nameFor = [&](UINT unique) {
    constexpr char16_t kHex[] = u"0123456789ABCDEF";
    WString digits;
    do {
      digits.insert(digits.begin(), kHex[unique & 0xF]);
      unique >>= 4;
    } while (unique != 0);
    return base + digits + u".TMP";
  };
  const auto deliver = [&](const WString& name) {
    std::copy(name.begin(), name.end(), lpTempFileName);
    lpTempFileName[name.size()] = u'\0';
  };

  if (uUnique != 0) {
    deliver(nameFor(uUnique & 0xFFFF));
    return uUnique;
  }
  // Start somewhere different in each process so two of them do not walk
  // the same names in step.
  UINT unique = (GetTickCount() ^ (GetCurrentProcessId() << 5)) & 0xFFFF;
  for (UINT tries = 0; tries < 0xFFFF; ++tries) {
    unique = (unique + 1) & 0xFFFF;
    if (unique == 0) unique = 1;
    const WString name = nameFor(unique);
    HANDLE file = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      CloseHandle(file);
      deliver(name);
      SetLastError(ERROR_SUCCESS);
      return unique;
    }
    const DWORD error = GetLastError();
    if (error == ERROR_PATH_NOT_FOUND || error == ERROR_FILE_NOT_FOUND || error == ERROR_INVALID_NAME)
      return FailCount(ERROR_DIRECTORY);
    // A name that is there but denied may be a file on its way out: the next
    // name may do. Denied without a file, it is the folder that refuses.
    if (error == ERROR_ACCESS_DENIED && GetFileAttributesW(name.c_str()) == INVALID_FILE_ATTRIBUTES)
      return FailCount(ERROR_ACCESS_DENIED);
    if (error != ERROR_FILE_EXISTS && error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION)
      return 0;
  }
  return FailCount(ERROR_FILE_EXISTS);
}
