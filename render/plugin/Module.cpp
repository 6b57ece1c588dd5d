/*
 * Connects the module to its loader and to COM: load and unload go to the shared module state, and
 * a class request yields a factory that makes COemUni3 objects. Both creation paths make an
 * object, ask it for the wanted interface and then release it, so the caller's reference is the
 * one that keeps it alive.
 */
#include "render/plugin/Module.h"

#include <new>

#include <prcomoem.h>
#include "render/plugin/ModuleState.h"
#include "render/plugin/OemUni3.h"

namespace Otrender {

BOOL DllMain(HINSTANCE module, DWORD reason, LPVOID) {
  switch (static_cast<WORD>(reason)) {
    case DLL_PROCESS_ATTACH:
      AttachModule(module);
      break;
    case DLL_PROCESS_DETACH:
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
  if (clsid != CLSID_OEMRENDER) return CLASS_E_CLASSNOTAVAILABLE;
  auto* factory = new (std::nothrow) COemCF();
  if (factory == nullptr) return E_OUTOFMEMORY;
  const HRESULT result = factory->QueryInterface(iid, out);
  // The factory starts at 1 and a successful query makes 2, so this leaves the caller's 1; after a
  // refused interface it goes from 1 to 0 and deletes the factory.
  factory->Release();
  return result;
}

HRESULT DllCanUnloadNow() { return CanUnload() ? S_OK : S_FALSE; }

HRESULT COemCF::QueryInterface(REFIID riid, void** ppv) {
  if (ppv == nullptr) return E_POINTER;
  if (riid == IID_IUnknown || riid == IID_IClassFactory) {
    *ppv = static_cast<IClassFactory*>(this);
    AddRef();
    return S_OK;
  }
  *ppv = nullptr;
  return E_NOINTERFACE;
}

ULONG COemCF::AddRef() { return static_cast<ULONG>(InterlockedIncrement(&m_refs)); }

ULONG COemCF::Release() {
  const LONG refs = InterlockedDecrement(&m_refs);
  if (refs == 0) delete this;
  // Read from the local, since m_refs is gone after the delete.
  return static_cast<ULONG>(refs);
}

HRESULT COemCF::CreateInstance(IUnknown* pUnkOuter, REFIID riid, void** ppv) {
  if (ppv == nullptr) return E_POINTER;
  *ppv = nullptr;
  if (pUnkOuter != nullptr) return CLASS_E_NOAGGREGATION;
  auto* object = new (std::nothrow) COemUni3();
  if (object == nullptr) return E_OUTOFMEMORY;
  const HRESULT result = object->QueryInterface(riid, ppv);
  object->Release();
  return result;
}

HRESULT COemCF::LockServer(BOOL fLock) {
  // A client keeping only a factory needs this lock: COemCF does not count itself among the
  // objects CanUnload looks at.
  ServerLock(fLock != FALSE);
  return S_OK;
}

}  // namespace Otrender
