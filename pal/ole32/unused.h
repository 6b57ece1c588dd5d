#pragma once
// In-process servers that their host has done with stay loaded, as COM keeps
// them: a host that makes objects of one server again and again loads it
// once. CoFreeUnusedLibraries frees each whose DllCanUnloadNow answers S_OK.

#include <windows.h>

namespace pal::com {

// Takes over one load of a server module; a further load of a module already
// kept is given up at once, so the module is kept by one load.
void KeepUnusedServer(HMODULE module);

}  // namespace pal::com
