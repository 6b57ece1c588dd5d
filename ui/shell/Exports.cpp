// The module's exports: the COM server's two entry points and DllMain,
// which the loader calls at attach and detach.

#include "ui/shell/Module.h"

extern "C" {

[[gnu::visibility("default")]] BOOL DllMain(HINSTANCE module, DWORD reason, LPVOID reserved) {
  return Otui::DllMain(module, reason, reserved);
}

[[gnu::visibility("default")]] HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** out) {
  return Otui::DllGetClassObject(clsid, iid, out);
}

[[gnu::visibility("default")]] HRESULT DllCanUnloadNow() { return Otui::DllCanUnloadNow(); }
}
