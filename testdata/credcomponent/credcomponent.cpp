// The credential component's stand-in: only creation and reference counting.
// Objects alive are counted in "OTCREDFAKE_LIVE" for the tests.

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include <objbase.h>

namespace {

// {F2A5AEC9-686E-4C95-BD6D-DD58DD40E3A7}
DEFINE_GUID(CLSID_Credential, 0xF2A5AEC9, 0x686E, 0x4C95, 0xBD, 0x6D, 0xDD, 0x58, 0xDD, 0x40, 0xE3, 0xA7);
// {F8CEAD2F-BF3E-4DA0-A961-297414CFCA4C}
DEFINE_GUID(IID_Credential, 0xF8CEAD2F, 0xBF3E, 0x4DA0, 0xA9, 0x61, 0x29, 0x74, 0x14, 0xCF, 0xCA, 0x4C);

std::atomic<int> g_live{0};

void PublishLive() {
  char text[16];
  std::snprintf(text, sizeof(text), "%d", g_live.load());
  setenv("OTCREDFAKE_LIVE", text, 1);
}

class Credential final : public IUnknown {
 public:
  Credential() {
    ++g_live;
    PublishLive();
  }
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (ppv == nullptr) return E_POINTER;
    *ppv = nullptr;
    if (riid != IID_IUnknown && riid != IID_Credential) return E_NOINTERFACE;
    *ppv = this;
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++m_refs; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --m_refs;
    if (left == 0) {
      --g_live;
      PublishLive();
      delete this;
    }
    return left;
  }

 private:
  ~Credential() = default;
  std::atomic<ULONG> m_refs{1};
};

class Factory final : public IClassFactory {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (ppv == nullptr) return E_POINTER;
    *ppv = nullptr;
    if (riid != IID_IUnknown && riid != IID_IClassFactory) return E_NOINTERFACE;
    *ppv = this;
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
    if (ppv == nullptr) return E_POINTER;
    *ppv = nullptr;
    if (outer != nullptr) return CLASS_E_NOAGGREGATION;
    auto* object = new Credential();
    const HRESULT hr = object->QueryInterface(riid, ppv);
    object->Release();
    return hr;
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }
};

Factory g_factory;

}  // namespace

extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID rclsid, REFIID riid,
                                                                           void** ppv) {
  if (ppv == nullptr) return E_POINTER;
  *ppv = nullptr;
  if (rclsid != CLSID_Credential) return CLASS_E_CLASSNOTAVAILABLE;
  return g_factory.QueryInterface(riid, ppv);
}
