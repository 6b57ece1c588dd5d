#pragma once
// The module's entry points and its class factory. The module exports the
// three entry points under their Windows names (Exports.cpp); the bodies
// live here so that tests can call them in-process.

#include <objbase.h>
#include <windows.h>

namespace Otrender {

// Attach (1) and detach (0) only, the reason compared as a 16-bit value;
// always TRUE.
BOOL DllMain(HINSTANCE module, DWORD reason, LPVOID reserved);
// The class factory of the rendering plug-in's class, asked for `iid`.
HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** out);
// S_OK when no plug-in object lives and no server lock is held.
HRESULT DllCanUnloadNow();

class COemCF final : public IClassFactory {
 public:
  COemCF() = default;
  COemCF(const COemCF&) = delete;
  COemCF& operator=(const COemCF&) = delete;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* pUnkOuter, REFIID riid, void** ppv) override;
  HRESULT STDMETHODCALLTYPE LockServer(BOOL fLock) override;

 private:
  ~COemCF() = default;
  LONG volatile m_refs = 1;
};

}  // namespace Otrender
