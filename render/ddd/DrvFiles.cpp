/*
 * Finds, opens and closes the pair of device-data stores behind one printer. DrvFilesOpen creates
 * the record, looks up the data file's path and opens both stores; DrvFilesGetCfgPath comes after
 * that, since it reads the file name from the opened store's header. The caller owns the result
 * and returns it through DrvFilesClose, which closes the stores before DrvFilesFree releases their
 * memory.
 */
#include "render/ddd/DrvFiles.h"

#include <cstring>
#include <string>

#include "render/base/DriverFiles.h"
#include "render/base/EngineUtil.h"
#include "render/base/TraceLog.h"
#include "render/ddd/DddRecord.h"

namespace Otrender {

DrvFiles* DrvFilesCreate() {
  auto* files = static_cast<DrvFiles*>(GlobalAlloc(GPTR, sizeof(DrvFiles)));
  if (files == nullptr) return nullptr;
  files->ddd = static_cast<DddStore*>(GlobalAlloc(GPTR, sizeof(DddStore)));
  files->cdd = static_cast<DddStore*>(GlobalAlloc(GPTR, sizeof(DddStore)));
  if (files->ddd == nullptr || files->cdd == nullptr) {
    // GPTR zeroes the record, so a store that could not be allocated is null here and the release
    // skips it.
    DrvFilesFree(files);
    return nullptr;
  }
  return files;
}

void DrvFilesFree(DrvFiles* files) {
  if (files == nullptr) return;
  if (files->ddd != nullptr) GlobalFree(files->ddd);
  if (files->cdd != nullptr) GlobalFree(files->cdd);
  GlobalFree(files);
}

WCHAR* DrvFilesFindDeviceData(HANDLE printer) { return UtilFindDependentFile(printer, W(".ddd")); }

WCHAR* DrvFilesGetCfgPath(DrvFiles* files) {
  if (files == nullptr) return nullptr;
  DddRecord* header = nullptr;
  if (DddReadFileHeader(files->ddd, &header) != kDddOk) return nullptr;
  const WCHAR* name = header->fields[kDddHeaderFileName].text;
  WCHAR folder[MAX_PATH] = {};
  WCHAR* path = nullptr;
  if (name != nullptr && UtilGetModuleDirectory(folder, MAX_PATH)) {
    WString joined = WString(folder) + name;
    const size_t dot = joined.rfind(u'.');
    // A dot in the folder part is no extension: with folder "C:\a.b\" and name "model" the last
    // dot lies before the name, and the result stays null.
    if (dot != WString::npos && dot >= WString(folder).size()) {
      joined.replace(dot + 1, WString::npos, W("cfg"));
      if (joined.size() < MAX_PATH) {
        path = static_cast<WCHAR*>(GlobalAlloc(GPTR, (joined.size() + 1) * sizeof(WCHAR)));
        // The zeroed allocation is one character longer than the copy, which ends the path.
        if (path != nullptr) std::memcpy(path, joined.c_str(), joined.size() * sizeof(WCHAR));
      }
    }
  }
  DddFreeRecord(&header, -1);
  return path;
}

DrvFiles* DrvFilesOpen(HANDLE printer) {
  DrvFiles* files = DrvFilesCreate();
  if (files == nullptr) return nullptr;
  WCHAR* path = DrvFilesFindDeviceData(printer);
  if (path == nullptr || DddOpenDeviceData(path, files->ddd, files->cdd) != kDddOk) {
    if (path != nullptr) GlobalFree(path);
    DrvFilesFree(files);
    return nullptr;
  }
  GlobalFree(path);
  WCHAR* cfg = DrvFilesGetCfgPath(files);
  if (cfg != nullptr) {
    WIN32_FIND_DATAW found{};
    HANDLE search = FindFirstFileW(cfg, &found);
    if (search != INVALID_HANDLE_VALUE) {
      FindClose(search);
      // Reached only when the file exists; its absence does not make the open fail.
      TraceReadSettings();
    }
    GlobalFree(cfg);
  }
  return files;
}

int DrvFilesClose(DrvFiles* files) {
  if (files == nullptr) return 0;
  int result = 1;
  // The overlay goes before its base.
  if (DddCloseStore(files->cdd) != kDddOk) result = 0;
  if (DddCloseStore(files->ddd) != kDddOk) result = 0;
  DrvFilesFree(files);
  return result;
}

}  // namespace Otrender
