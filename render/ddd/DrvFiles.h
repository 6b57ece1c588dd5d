#pragma once
// The device-data files of one printer as one record: the model's ".ddd"
// store and its ".cdd" overlay, found among the driver's dependent files.
// "printer" is the spooler handle of the device context's printer.

#include <windows.h>

#include "render/ddd/DddStore.h"

namespace Otrender {

struct DrvFiles {
  DddStore* ddd;
  DddStore* cdd;
};

// The empty record with its two closed stores, and its release.
DrvFiles* DrvFilesCreate();
void DrvFilesFree(DrvFiles* files);
// The full path of the driver's ".ddd" file in global memory, or null.
WCHAR* DrvFilesFindDeviceData(HANDLE printer);
// The opened pair, or null when the printer has no ".ddd" file or it (or its
// overlay) cannot be opened. Rereads the trace settings when the driver's
// ".cfg" file is there.
DrvFiles* DrvFilesOpen(HANDLE printer);
// Closes both stores and frees the record; 1 unless a store reported failure.
int DrvFilesClose(DrvFiles* files);
// The plug-in's folder and the device data's file name with "cfg" in place
// of its extension, in global memory; null when either is missing.
WCHAR* DrvFilesGetCfgPath(DrvFiles* files);

}  // namespace Otrender
