#include "ui/shell/Module.h"

#include <new>

#include <prcomoem.h>
#include "ui/common/ModuleState.h"
#include "ui/printtime/PrintTimeFactories.h"
#include "ui/shell/OemUI.h"
#include "ui/shell/PTProvider.h"

namespace Otui {

BOOL DllMain(HINSTANCE module, DWORD reason, LPVOID) {
  switch (static_cast<WORD>(reason)) {
    case DLL_PROCESS_ATTACH:
      OutputDebugStringW(W("UI Process attach.\n"));
      AttachModule(module);
      RegisterPrintTimeServices();
      break;
    case DLL_PROCESS_DETACH:
      OutputDebugStringW(W("UI Process detach.\n"));
      UnregisterPrintTimeServices();
      DetachModule();
      break;
    default:
      break;
  }
  return TRUE;
}

HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  if (clsid != CLSID_OEMUI && clsid != CLSID_OEMPTPROVIDER) return CLASS_E_CLASSNOTAVAILABLE;
  auto* factory = new (std::nothrow) COemUICF();
  if (factory == nullptr) return E_OUTOFMEMORY;
  const HRESULT result = factory->QueryInterface(iid, out);
  factory->Release();
  return result;
}

DWORD SelfUnloadThreadProc(LPVOID) {
  Sleep(SelfUnloadDelay());
  EndSelfUnload();
  FreeLibraryAndExitThread(ModuleHandle(), 0);
}

namespace {

constexpr WORD kOwnManifestId = 2;

// Loads a module with this module's own manifest's activation context
// active, as isolation-aware code loads its dependencies. A module built
// without a manifest loads without one; any other failure to make the
// context fails the load.
HMODULE LoadWithOwnManifest(LPCWSTR path) {
  ACTCTXW request{};
  request.cbSize = sizeof request;
  request.dwFlags = ACTCTX_FLAG_HMODULE_VALID | ACTCTX_FLAG_RESOURCE_NAME_VALID;
  request.hModule = ModuleHandle();
  request.lpResourceName = MAKEINTRESOURCEW(kOwnManifestId);
  HANDLE context = CreateActCtxW(&request);
  if (context == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    const bool noManifest = error == ERROR_RESOURCE_DATA_NOT_FOUND || error == ERROR_RESOURCE_TYPE_NOT_FOUND ||
                            error == ERROR_RESOURCE_NAME_NOT_FOUND;
    return noManifest ? LoadLibraryW(path) : nullptr;
  }
  ULONG_PTR cookie = 0;
  HMODULE loaded = nullptr;
  if (ActivateActCtx(context, &cookie)) {
    loaded = LoadLibraryW(path);
    DeactivateActCtx(0, cookie);
  }
  ReleaseActCtx(context);
  return loaded;
}

// Takes one more load of the module and starts the thread that drops it.
void StartSelfUnload() {
  if (IsSelfUnloadPending()) return;
  WCHAR path[MAX_PATH] = {};
  if (GetModuleFileNameW(ModuleHandle(), path, MAX_PATH - 1) == 0) return;
  HMODULE pinned = LoadWithOwnManifest(path);
  if (pinned == nullptr) return;
  if (!BeginSelfUnload()) {
    // Another call started one meanwhile.
    FreeLibrary(pinned);
    return;
  }
  // A thread that cannot be made leaves the flag and the load: the module
  // then stays for the rest of the process and no thread is tried again.
  HANDLE thread = CreateThread(nullptr, 0, &SelfUnloadThreadProc, nullptr, 0, nullptr);
  if (thread != nullptr) CloseHandle(thread);
}

}  // namespace

HRESULT DllCanUnloadNow() {
  if (!IsWindows7OrLater()) StartSelfUnload();
  return CanUnload() ? S_OK : S_FALSE;
}

COemUICF::COemUICF() { ObjectCreated(); }
COemUICF::~COemUICF() { ObjectDestroyed(); }

HRESULT COemUICF::QueryInterface(REFIID riid, void** ppv) {
  if (ppv == nullptr) return E_POINTER;
  if (riid == IID_IUnknown || riid == IID_IClassFactory) {
    *ppv = static_cast<IClassFactory*>(this);
    AddRef();
    return S_OK;
  }
  *ppv = nullptr;
  return E_NOINTERFACE;
}

ULONG COemUICF::AddRef() { return static_cast<ULONG>(InterlockedIncrement(&m_refs)); }

ULONG COemUICF::Release() {
  const LONG refs = InterlockedDecrement(&m_refs);
  if (refs == 0) delete this;
  return static_cast<ULONG>(refs);
}

HRESULT COemUICF::CreateInstance(IUnknown* pUnkOuter, REFIID riid, void** ppv) {
  if (ppv == nullptr) return E_POINTER;
  *ppv = nullptr;
  if (pUnkOuter != nullptr) return CLASS_E_NOAGGREGATION;
  auto* object = new (std::nothrow) IOemUI();
  if (object == nullptr) return E_OUTOFMEMORY;
  const HRESULT result = object->QueryInterface(riid, ppv);
  object->Release();
  if (SUCCEEDED(result)) return result;
  // Made for either core: the provider learns its printer's core from the
  // helper the core publishes, as one process may serve printers of both.
  auto* provider = new (std::nothrow) COemPTProvider();
  if (provider == nullptr) return E_OUTOFMEMORY;
  const HRESULT answered = provider->QueryInterface(riid, ppv);
  provider->Release();
  return answered;
}

HRESULT COemUICF::LockServer(BOOL fLock) {
  ServerLock(fLock != FALSE);
  return S_OK;
}

}  // namespace Otui
