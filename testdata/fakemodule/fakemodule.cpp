// A fake outside module for the module loader's tests: entry points bound by
// name, and a DllMain that records what the loader tells it. The library
// links to nothing of the stand-in; it only uses its types.

#include <cstdlib>

#include <libloaderapi.h>

namespace {

HINSTANCE g_module = nullptr;
int g_attachCount = 0;
int g_value = 0;
void (*g_detachHook)(HINSTANCE) = nullptr;

}  // namespace

extern "C" {

// Refuses to attach while OTFAKE_REFUSE_ATTACH is set, so a test can see a
// failing DllMain.
__attribute__((visibility("default"))) BOOL DllMain(HINSTANCE module, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    if (std::getenv("OTFAKE_REFUSE_ATTACH")) return FALSE;
    g_module = module;
    ++g_attachCount;
  } else if (reason == DLL_PROCESS_DETACH && g_detachHook) {
    g_detachHook(module);
  }
  return TRUE;
}

__attribute__((visibility("default"))) int OtFakeAdd(int a, int b) { return a + b; }

__attribute__((visibility("default"))) HINSTANCE OtFakeModuleHandle() { return g_module; }

__attribute__((visibility("default"))) int OtFakeAttachCount() { return g_attachCount; }

// State that lives as long as the library stays loaded.
__attribute__((visibility("default"))) void OtFakeSetValue(int value) { g_value = value; }
__attribute__((visibility("default"))) int OtFakeGetValue() { return g_value; }

__attribute__((visibility("default"))) void OtFakeSetDetachHook(void (*hook)(HINSTANCE)) { g_detachHook = hook; }

}  // extern "C"
