// The machine's standard folders, the current directory and full path names,
// with Win32's buffer protocol: the length without the terminator when the
// text fits, else the size needed including it.

#include <sys/stat.h>

#include <algorithm>

#include "pal/base/machine.h"
#include "pal/base/pathmap.h"
#include <winbase.h>

namespace {

// Equal sizes count as too small because the terminator needs its own slot: for the 10 characters
// of C:\Windows, a size of 10 returns 11 and copies nothing, while 11 returns 10. A null buffer
// gets the needed size whatever size is passed.
DWORD CopyOut(const WString& text, LPWSTR buffer, DWORD size) {
  if (!buffer || size <= text.size()) return static_cast<DWORD>(text.size() + 1);
  std::copy(text.begin(), text.end(), buffer);
  buffer[text.size()] = u'\0';
  return static_cast<DWORD>(text.size());
}

// The standard folders exist once the root has been laid out.
WString Standard(WString (*folder)()) {
  // Called for its effect alone, before folder() runs; that is why callers hand over the function
  // and not its result.
  pal::MachineRoot();
  return folder();
}

}  // namespace

UINT GetWindowsDirectoryW(LPWSTR lpBuffer, UINT uSize) {
  return CopyOut(Standard(pal::WindowsDirectory), lpBuffer, uSize);
}

UINT GetSystemDirectoryW(LPWSTR lpBuffer, UINT uSize) {
  return CopyOut(Standard(pal::SystemDirectory), lpBuffer, uSize);
}

UINT GetSystemWindowsDirectoryW(LPWSTR lpBuffer, UINT uSize) {
  return CopyOut(Standard(pal::WindowsDirectory), lpBuffer, uSize);
}

DWORD GetTempPathW(DWORD nBufferLength, LPWSTR lpBuffer) {
  // The backslash is added before CopyOut so that both returned lengths count it.
  return CopyOut(Standard(pal::TempDirectory) + u"\\", lpBuffer, nBufferLength);
}

DWORD GetCurrentDirectoryW(DWORD nBufferLength, LPWSTR lpBuffer) {
  return CopyOut(pal::detail::CurrentDirectory(), lpBuffer, nBufferLength);
}

BOOL SetCurrentDirectoryW(LPCWSTR lpPathName) {
  if (!lpPathName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const pal::detail::HostPath target = pal::detail::ResolveHostPath(lpPathName);
  DWORD error = target.error;
  struct stat st{};
  // The first error found stands; stat runs only once the target is known to exist.
  if (!error && !target.exists) error = pal::detail::MissingError(target);
  if (!error && (::stat(target.host.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))) error = ERROR_DIRECTORY;
  if (error) {
    SetLastError(error);
    return FALSE;
  }
  pal::path::FullPath folder = target.full;
  folder.trailingSeparator = false;
  pal::detail::SetCurrentDirectoryPath(pal::path::Format(folder));
  return TRUE;
}

DWORD GetFullPathNameW(LPCWSTR lpFileName, DWORD nBufferLength, LPWSTR lpBuffer, LPWSTR* lpFilePart) {
  if (!lpFileName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const WStringView name(lpFileName);
  WString full;
  if (name.size() >= 4 && name.substr(0, 4) == u"\\\\?\\") {
    full = WString(name);  // taken as written
  } else {
    pal::path::FullPath resolved;
    if (!pal::path::Resolve(name, pal::detail::CurrentDirectory(), resolved)) {
      SetLastError(ERROR_INVALID_NAME);
      return 0;
    }
    full = pal::path::Format(resolved);
  }
  const DWORD result = CopyOut(full, lpBuffer, nBufferLength);
  // A text that did not fit returns full.size() + 1, so equality proves that lpBuffer holds the
  // path and may be pointed into.
  if (result == full.size() && lpFilePart) {
    const size_t slash = full.find_last_of(u'\\');
    const bool namesFile = slash != WString::npos && slash + 1 < full.size();
    *lpFilePart = namesFile ? lpBuffer + slash + 1 : nullptr;
  }
  return result;
}
