// The built-in "shlwapi.dll". Windows exports its check-box message box by
// ordinal only, so product code binds it with GetProcAddress(module,
// MAKEINTRESOURCEA(191)); asking by name fails there as it does here.

#include "pal/base/module_internal.h"
#include <shlwapi.h>

namespace pal::detail {

std::vector<ModuleExport> ShlwapiExports() {
  return {
      Export("", &SHMessageBoxCheckW, 191),
  };
}

}  // namespace pal::detail
