// GetModuleFileNameW over the module loader's record of each module.

#include <algorithm>

#include <libloaderapi.h>
#include "pal/base/machine.h"
#include "pal/base/utf.h"
#include <winbase.h>

DWORD GetModuleFileNameW(HMODULE hModule, LPWSTR lpFilename, DWORD nSize) {
  const std::string host = pal::ModuleHostPath(hModule);
  if (host.empty()) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return 0;
  }
  WString name = pal::ModuleWindowsPath(hModule);
  if (name.empty()) name = pal::UnmapPath(host);
  if (name.empty()) name = pal::OutsideRootPath(host);
  if (!lpFilename || nSize == 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  if (name.size() >= nSize) {
    // Cut to what fits with its terminator, as Windows cuts it.
    std::copy_n(name.begin(), nSize - 1, lpFilename);
    lpFilename[nSize - 1] = u'\0';
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return nSize;
  }
  std::copy(name.begin(), name.end(), lpFilename);
  lpFilename[name.size()] = u'\0';
  return static_cast<DWORD>(name.size());
}
