#pragma once
// Private to the module loader and the built-in system modules it serves.

#include <string>
#include <vector>

#include <libloaderapi.h>

namespace pal::detail {

// A built-in system module: served under its Windows name from inside the
// stand-in. A resident module counts as loaded from the start of the process,
// as kernel32 is on Windows.
struct BuiltInModule {
  const char* name;
  std::vector<ModuleExport> (*exports)();
  bool resident;
};

std::vector<ModuleExport> Ws2_32Exports();
std::vector<ModuleExport> Kernel32Exports();
std::vector<ModuleExport> IphlpapiExports();
std::vector<ModuleExport> Inetmib1Exports();
std::vector<ModuleExport> ShlwapiExports();
std::vector<ModuleExport> HhctrlExports();
std::vector<ModuleExport> Shell32Exports();
std::vector<ModuleExport> Comdlg32Exports();

}  // namespace pal::detail
