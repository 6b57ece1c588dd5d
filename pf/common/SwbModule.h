#pragma once
// The security-marking module: an outside module of the maker, installed by
// a product of its own, that prints hidden marks into documents and owns its
// settings dialog. It is found through the registry and offered only to the
// drivers its installation lists. Each calling sequence opens its own module
// handle (SwbCreateHandle), which also holds its own load of the module
// until SwbReleaseHandle, so two sequences never unload the module under
// each other. Every wrapper looks its entry point up at the call and answers
// a fixed failure value when it is missing.

#include <memory>
#include <string>

#include <windows.h>
#include "pf/common/ResourceLookup.h"

namespace Otpf {

// One driver setting as the module reads and writes it (a wire format shared
// with the module).
struct SwbDriverSetting {
  UINT32 size;  // 12
  INT32 value;  // written by the driver
  UINT16 id;    // the module's item id, written by the module
  UINT16 reserved;
};
static_assert(sizeof(SwbDriverSetting) == 12);

// HKEY_LOCAL_MACHINE key of the module's installation (native view): value
// "DRVIFInstallPath" and subkey "PRINTERS".
constexpr char kSwbKey[] = "SOFTWARE\\Orvane Tesselin\\Sealwright Basic";

// String ids of the warning box in the driver's string modules.
constexpr UINT IDS_SWB_WARNING_CAPTION = 8320;
constexpr UINT IDS_SWB_WARNING_TEXT = 8321;

using SwbHandle = void*;

bool IsSwbModuleInstalled();
// True when a "PRINTERS" value named "TYPE_" and a digit lists the driver
// name (ANSI) as a whole name in double quotation marks.
bool IsPrinterEnabledForSwb(const char* driverName);

SwbHandle SwbCreateHandle(const char* printerName, const char* driverName, const char* text, UINT32 number);
int SwbReleaseHandle(SwbHandle handle);
int SwbDisplayUI(SwbHandle handle, HWND parent, BYTE* settings, UINT32 size, int* enabled);
int SwbGetSizeOfSettings(SwbHandle handle);
int SwbSetSwbSettings(SwbHandle handle, const BYTE* first, UINT32 firstSize, const BYTE* second, int secondSize);
int SwbCheckConflict(SwbHandle handle, SwbDriverSetting* ids, const BYTE* settings, UINT32 size, HWND parent);
int SwbGetNumOfIDs(SwbHandle handle);
int SwbGetIDList(SwbHandle handle, SwbDriverSetting* ids);
int SwbSetDriverSettings(SwbHandle handle, SwbDriverSetting* ids);
int SwbGetNumOfOutputs(SwbHandle handle);
// The marking of a finished job: the job-information record (808 bytes),
// then one marked output file per output n (1 up to the module's count),
// with the output's facts text or null. 0 when the entry point is missing.
int SwbCallSetJobInfo(SwbHandle handle, const void* record);
int SwbCallAddSW(SwbHandle handle, const char* jobFile, const char* outputFile, const char* facts, int number);

bool ResolveKernelLoader();
bool FileExistsA(const char* path);
// True when the name appears in the text enclosed in double quotation marks.
bool ContainsQuotedName(const char* name, const char* text);
bool ContainsQuotedName(const std::string& name, std::string_view text);

// The string modules that hold the warning's texts (the plug-in sets them up
// with its resource handler). Without them the built-in texts are shown.
void SetSwbWarningResources(std::shared_ptr<IResourceHandler> resources, const WString& modules);
// The warning shown when the module fails while carrying the user's changes.
void ShowSwbWarning(HWND parent);

}  // namespace Otpf
