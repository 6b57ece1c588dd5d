#pragma once
// The module of the plug-in that runs the framework: its entry records its
// instance handle; until then the module holding the framework's code
// answers. The folder of its file is where the plug-in's own outside modules
// are looked for.

#include <windows.h>

namespace Otpf {

void SetPlugInModule(HMODULE module);
HMODULE GetPlugInModule();

// The folder of the plug-in's file, with its trailing "\"; empty when the
// file name cannot be read.
WString GetPlugInFolder();

}  // namespace Otpf
