#pragma once
// COM for in-process servers: a thread initialises COM, creates objects of
// classes registered under HKEY_CLASSES_ROOT "CLSID\{class id}\InprocServer32"
// (the default value names the module) and uninitialises COM. The module's
// exported DllGetClassObject hands out a class factory that makes the
// object. The module stays loaded until the thread's last CoUninitialize.

#include <wintypes.h>
#include <unknwn.h>

// CLSCTX values, with Windows' values.
constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;
constexpr DWORD CLSCTX_INPROC_HANDLER = 0x2;
constexpr DWORD CLSCTX_LOCAL_SERVER = 0x4;
constexpr DWORD CLSCTX_REMOTE_SERVER = 0x10;
constexpr DWORD CLSCTX_ALL = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER;

constexpr DWORD COINIT_MULTITHREADED = 0x0;
constexpr DWORD COINIT_APARTMENTTHREADED = 0x2;

constexpr HRESULT CO_E_DLLNOTFOUND = static_cast<HRESULT>(0x8004019Fu);
constexpr HRESULT CO_E_ERRORINDLL = static_cast<HRESULT>(0x800401F9u);
constexpr HRESULT RPC_E_CHANGED_MODE = static_cast<HRESULT>(0x80010106u);

struct IClassFactory : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* pUnkOuter, REFIID riid, void** ppvObject) = 0;
  virtual HRESULT STDMETHODCALLTYPE LockServer(BOOL fLock) = 0;

 protected:
  ~IClassFactory() = default;
};

// {00000001-0000-0000-C000-000000000046}
DEFINE_GUID(IID_IClassFactory, 0x00000001, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);

// The entry point an in-process server exports.
using LPFNGETCLASSOBJECT = HRESULT(STDMETHODCALLTYPE*)(REFCLSID rclsid, REFIID riid, void** ppv);

// S_OK on the thread's first call, S_FALSE on the next ones (each to be
// matched by CoUninitialize), RPC_E_CHANGED_MODE for another concurrency
// model than the first call's.
HRESULT CoInitialize(LPVOID pvReserved);
HRESULT CoInitializeEx(LPVOID pvReserved, DWORD dwCoInit);
void CoUninitialize();
// Frees the in-process servers that their hosts have done with and whose
// DllCanUnloadNow answers S_OK; a module without it stays.
void CoFreeUnusedLibraries();
// Null output: E_POINTER. Without CoInitialize on the thread:
// CO_E_NOTINITIALIZED. A class without an in-process server registration
// (or a context without CLSCTX_INPROC_SERVER): REGDB_E_CLASSNOTREG. A
// module that cannot be loaded: CO_E_DLLNOTFOUND; without
// DllGetClassObject: CO_E_ERRORINDLL. Otherwise the server's answer.
HRESULT CoCreateInstance(REFCLSID rclsid, LPUNKNOWN pUnkOuter, DWORD dwClsContext, REFIID riid, LPVOID* ppv);
// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}": the characters written with the
// terminator, 0 when the buffer holds fewer than 39.
int StringFromGUID2(REFGUID rguid, LPWSTR lpsz, int cchMax);

// The task allocator: blocks handed across an interface and freed by the
// receiver. A null block may be freed.
LPVOID CoTaskMemAlloc(SIZE_T cb);
void CoTaskMemFree(LPVOID pv);
