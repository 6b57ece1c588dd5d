// The built-in "kernel32.dll": the loader and system-information functions
// that product code looks up by name on the module it gets from
// GetModuleHandleA("KERNEL32") or LoadLibraryW("Kernel32.dll").

#include "pal/base/module_internal.h"
#include <winbase.h>
#include "pal/kernel32/version.h"

namespace pal::detail {

std::vector<ModuleExport> Kernel32Exports() {
  return {
      Export("FreeLibrary", &FreeLibrary),
      Export("GetLastError", &GetLastError),
      Export("GetModuleHandleA", &GetModuleHandleA),
      Export("GetModuleHandleExA", &GetModuleHandleExA),
      Export("GetModuleHandleExW", &GetModuleHandleExW),
      Export("GetModuleHandleW", &GetModuleHandleW),
      Export("GetNativeSystemInfo", &GetNativeSystemInfo),
      Export("GetProcAddress", &GetProcAddress),
      Export("GetSystemInfo", &GetSystemInfo),
      Export("LoadLibraryA", &LoadLibraryA),
      Export("LoadLibraryExA", &LoadLibraryExA),
      Export("LoadLibraryExW", &LoadLibraryExW),
      Export("LoadLibraryW", &LoadLibraryW),
      Export("SetLastError", &SetLastError),
  };
}

}  // namespace pal::detail
