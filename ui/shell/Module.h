#pragma once
// The module's entry points and its class factory. The module exports the
// COM entry points and DllMain under their Windows names (Exports.cpp); the
// bodies live here so that tests can call them in-process.

#include <objbase.h>
#include <prcomoem.h>
#include <windows.h>

namespace Otui {

// Attach (1) and detach (0) only, the reason compared as a 16-bit value;
// always TRUE.
BOOL DllMain(HINSTANCE module, DWORD reason, LPVOID reserved);
// The class factory for CLSID_OEMUI or CLSID_OEMPTPROVIDER, asked for `iid`.
HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** out);
// S_OK when no factory, plug-in object or server lock lives. Before Windows
// 6.1 each call also keeps the module loaded a while (one self-unload
// thread at a time), so that a caller that frees it right after the answer
// never frees it under a thread still returning from it.
HRESULT DllCanUnloadNow();
// The self-unload thread: waits, clears the pending flag and drops the load
// that DllCanUnloadNow took, without returning into the module.
DWORD SelfUnloadThreadProc(LPVOID);


class COemUICF final : public IClassFactory {
 public:
  COemUICF();
  COemUICF(const COemUICF&) = delete;
  COemUICF& operator=(const COemUICF&) = delete;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  // Makes a plug-in object for IUnknown, IPrintOemUI and IPrintOemUI2, and
  // a print-ticket provider for its interface unless the process serves
  // the PostScript core; E_NOINTERFACE for any other interface.
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* pUnkOuter, REFIID riid, void** ppv) override;
  HRESULT STDMETHODCALLTYPE LockServer(BOOL fLock) override;

 private:
  ~COemUICF();
  LONG volatile m_refs = 1;
};

}  // namespace Otui
