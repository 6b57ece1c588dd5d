/*
 * Provides per-thread COM initialisation, object creation, delayed unloading of servers and the
 * text form of GUIDs. Creation first serves the built-in MSXML and file dialog classes, then looks
 * a class up in the registry, loads its module and asks the class factory. Modules loaded that way
 * belong to the calling thread and are freed by its last CoUninitialize. Servers handed over by
 * other hosts sit in a separate process-wide list, guarded by a mutex, until they agree to be
 * unloaded.
 */
#include <objbase.h>

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <vector>

#include <windows.h>
#include "pal/msxml6/msxml6.h"
#include "pal/ole32/unused.h"
#include "pal/shell32/filedialogs.h"
#include <shobjidl.h>

namespace {

// COM's state of one thread: how often it was initialised, in which
// concurrency model, and the server modules loaded for it.
struct ThreadCom {
  int initCount = 0;
  // Has a meaning only while initCount is above 0; the next first initialisation overwrites it.
  DWORD model = COINIT_APARTMENTTHREADED;
  // One entry for each successful load, repeats included, so that every LoadLibraryW is matched by
  // one FreeLibrary.
  std::vector<HMODULE> modules;
};

thread_local ThreadCom t_com;

// The default value of "CLSID\{class}\InprocServer32"; false when unset.
bool ReadInprocServer(REFCLSID rclsid, WString& module) {
  WCHAR guid[40] = {};
  if (StringFromGUID2(rclsid, guid, 40) == 0) return false;
  const WString key = WString(W("CLSID\\")) + guid + W("\\InprocServer32");
  HKEY opened = nullptr;
  if (RegOpenKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &opened) != ERROR_SUCCESS) return false;
  DWORD type = 0;
  DWORD size = 0;
  bool found = false;
  // The first query only fetches type and size; a value that is no string or is shorter than one
  // character counts as unset.
  if (RegQueryValueExW(opened, nullptr, nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
      (type == REG_SZ || type == REG_EXPAND_SZ) && size >= sizeof(WCHAR)) {
    // The size is in bytes, and the extra zero character ends the text even if the stored value
    // has no terminator: 28 bytes give 15 characters, the last of them zero.
    std::vector<WCHAR> text(size / sizeof(WCHAR) + 1, 0);
    if (RegQueryValueExW(opened, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(text.data()), &size) ==
        ERROR_SUCCESS) {
      module = text.data();
      found = !module.empty();
    }
  }
  RegCloseKey(opened);
  return found;
}

// The server loads kept after their host's last object. Process-wide, as
// the loads are; never destroyed, as modules may still be kept at exit.
struct KeptServers {
  std::mutex lock;
  std::vector<HMODULE> modules;
};

KeptServers& Kept() {
  static auto* kept = new KeptServers;
  return *kept;
}

}  // namespace

namespace pal::com {

// The caller must not free the load it passes in. For a module already in the list the extra load
// is dropped after the lock is released, and the kept one holds the module in memory.
void KeepUnusedServer(HMODULE module) {
  if (module == nullptr) return;
  KeptServers& kept = Kept();
  {
    std::lock_guard guard(kept.lock);
    if (std::find(kept.modules.begin(), kept.modules.end(), module) == kept.modules.end()) {
      kept.modules.push_back(module);
      return;
    }
  }
  FreeLibrary(module);
}

}  // namespace pal::com

void CoFreeUnusedLibraries() {
  using CanUnloadNow = HRESULT (*)();
  KeptServers& kept = Kept();
  std::vector<HMODULE> unused;
  {
    std::lock_guard guard(kept.lock);
    for (auto it = kept.modules.begin(); it != kept.modules.end();) {
      const auto canUnload = reinterpret_cast<CanUnloadNow>(GetProcAddress(*it, "DllCanUnloadNow"));
      // A module without the export is never given up. The question is asked with the lock held,
      // so DllCanUnloadNow must not call back into the functions that take it.
      if (canUnload == nullptr || canUnload() != S_OK) {
        ++it;
        continue;
      }
      unused.push_back(*it);
      it = kept.modules.erase(it);
    }
  }
  // Freed outside the lock: a module's detach may create or release objects.
  for (HMODULE module : unused) FreeLibrary(module);
}

// A refused change of model leaves the count alone and so needs no matching CoUninitialize;
// S_FALSE does need one.
HRESULT CoInitializeEx(LPVOID, DWORD dwCoInit) {
  const DWORD model = (dwCoInit & COINIT_APARTMENTTHREADED) != 0 ? COINIT_APARTMENTTHREADED : COINIT_MULTITHREADED;
  if (t_com.initCount > 0 && t_com.model != model) return RPC_E_CHANGED_MODE;
  t_com.model = model;
  return t_com.initCount++ == 0 ? S_OK : S_FALSE;
}

HRESULT CoInitialize(LPVOID pvReserved) { return CoInitializeEx(pvReserved, COINIT_APARTMENTTHREADED); }

void CoUninitialize() {
  if (t_com.initCount == 0) return;
  if (--t_com.initCount > 0) return;
  std::vector<HMODULE> modules;
  // The list is detached first, so code that runs while a module unloads can't disturb the loop.
  // Objects from these modules have to be released before this point, as their code goes away
  // here.
  modules.swap(t_com.modules);
  for (HMODULE module : modules) FreeLibrary(module);
}

// The output is cleared before any other check, so each later failure leaves the caller with null.
HRESULT CoCreateInstance(REFCLSID rclsid, LPUNKNOWN pUnkOuter, DWORD dwClsContext, REFIID riid, LPVOID* ppv) {
  if (ppv == nullptr) return E_POINTER;
  *ppv = nullptr;
  if (t_com.initCount == 0) return CO_E_NOTINITIALIZED;
  if ((dwClsContext & CLSCTX_INPROC_SERVER) == 0) return REGDB_E_CLASSNOTREG;
  // MSXML comes with the system: its classes need no registration here.
  if (rclsid == CLSID_DOMDocument60 || rclsid == CLSID_MXNamespaceManager60) {
    if (pUnkOuter != nullptr) return CLASS_E_NOAGGREGATION;
    return pal::msxml6::CreateObject(rclsid, riid, ppv);
  }
  if (rclsid == CLSID_FileOpenDialog || rclsid == CLSID_FileSaveDialog) {
    if (pUnkOuter != nullptr) return CLASS_E_NOAGGREGATION;
    return pal::detail::CreateFileDialog(rclsid, riid, ppv);
  }
  WString path;
  if (!ReadInprocServer(rclsid, path)) return REGDB_E_CLASSNOTREG;
  HMODULE module = LoadLibraryW(path.c_str());
  if (module == nullptr) return CO_E_DLLNOTFOUND;
  auto getClassObject = reinterpret_cast<LPFNGETCLASSOBJECT>(GetProcAddress(module, "DllGetClassObject"));
  if (getClassObject == nullptr) {
    FreeLibrary(module);
    return CO_E_ERRORINDLL;
  }
  // Recorded before the server's code runs, so the load is freed with the thread's COM state
  // whether or not an object results.
  t_com.modules.push_back(module);
  IClassFactory* factory = nullptr;
  HRESULT hr = getClassObject(rclsid, IID_IClassFactory, reinterpret_cast<void**>(&factory));
  if (FAILED(hr)) return hr;
  if (factory == nullptr) return E_UNEXPECTED;
  hr = factory->CreateInstance(pUnkOuter, riid, ppv);
  // The factory is needed only for this one call; the new object holds its own reference.
  factory->Release();
  if (FAILED(hr)) *ppv = nullptr;
  return hr;
}

int StringFromGUID2(REFGUID rguid, LPWSTR lpsz, int cchMax) {
  // 38 characters with braces and hyphens plus the terminator, which the copy loop includes. The
  // return value counts it as well.
  constexpr int kLength = 39;
  if (lpsz == nullptr || cchMax < kLength) return 0;
  char text[kLength + 1] = {};
  std::snprintf(text, sizeof(text), "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                static_cast<unsigned>(rguid.Data1), rguid.Data2, rguid.Data3, rguid.Data4[0], rguid.Data4[1],
                rguid.Data4[2], rguid.Data4[3], rguid.Data4[4], rguid.Data4[5], rguid.Data4[6], rguid.Data4[7]);
  for (int i = 0; i < kLength; ++i) lpsz[i] = static_cast<WCHAR>(text[i]);
  return kLength;
}
