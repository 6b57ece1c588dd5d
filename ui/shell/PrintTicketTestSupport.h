#pragma once
// Test support of the print-ticket code: a core helper of either core that
// makes MSXML objects and records SetOptions, and documents from text.

#include <string>
#include <vector>

#include <msxml6.h>
#include <objbase.h>
#include <prcomoem.h>
#include <windows.h>
#include <wrl/client.h>

namespace Otui::testing {

class CFakeTicketCoreHelper final : public IPrintCoreHelperUni, public IPrintCoreHelperPS {
 public:
  explicit CFakeTicketCoreHelper(bool postScript, bool makesManagers = true)
      : m_postScript(postScript), m_makesManagers(makesManagers) {}

  std::vector<std::pair<std::string, std::string>> pairsSet;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    *ppv = nullptr;
    if (riid == IID_IUnknown || riid == IID_IPrintCoreHelper)
      *ppv = m_postScript ? static_cast<IUnknown*>(static_cast<IPrintCoreHelperPS*>(this))
                          : static_cast<IUnknown*>(static_cast<IPrintCoreHelperUni*>(this));
    else if (riid == IID_IPrintCoreHelperUni && !m_postScript)
      *ppv = static_cast<IPrintCoreHelperUni*>(this);
    else if (riid == IID_IPrintCoreHelperPS && m_postScript)
      *ppv = static_cast<IPrintCoreHelperPS*>(this);
    else
      return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++m_refs; }
  ULONG STDMETHODCALLTYPE Release() override { return --m_refs; }
  ULONG Refs() const { return m_refs; }
  IPrintCoreHelper* Helper() {
    return m_postScript ? static_cast<IPrintCoreHelper*>(static_cast<IPrintCoreHelperPS*>(this))
                        : static_cast<IPrintCoreHelper*>(static_cast<IPrintCoreHelperUni*>(this));
  }

  HRESULT STDMETHODCALLTYPE GetOption(const DEVMODEW*, DWORD, PCSTR, PCSTR*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetOptions(PDEVMODEW, DWORD, BOOL, const PRINT_FEATURE_OPTION* pairs, DWORD count,
                                       PDWORD written, PDWORD result) override {
    for (DWORD i = 0; i < count; ++i) pairsSet.emplace_back(pairs[i].pszFeature, pairs[i].pszOption);
    if (written != nullptr) *written = count;
    if (result != nullptr) *result = SETOPTIONS_RESULT_NO_CONFLICT;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE EnumConstrainedOptions(const DEVMODEW*, DWORD, PCSTR, PCSTR**, DWORD*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE WhyConstrained(const DEVMODEW*, DWORD, PCSTR, PCSTR, const PRINT_FEATURE_OPTION**,
                                           DWORD*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE EnumFeatures(PCSTR**, DWORD*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE EnumOptions(PCSTR, PCSTR**, DWORD*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetFontSubstitution(PCWSTR, PCWSTR*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetFontSubstitution(PCWSTR, PCWSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE CreateInstanceOfMSXMLObject(REFCLSID rclsid, LPUNKNOWN outer, DWORD context,
                                                        REFIID riid, LPVOID* ppv) override {
    if (!m_makesManagers) {
      *ppv = nullptr;
      return E_NOTIMPL;
    }
    CoInitialize(nullptr);
    const HRESULT hr = CoCreateInstance(rclsid, outer, context, riid, ppv);
    CoUninitialize();
    return hr;
  }
  HRESULT STDMETHODCALLTYPE CreateGDLSnapshot(PDEVMODEW, DWORD, DWORD, IStream**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE CreateDefaultGDLSnapshot(DWORD, IStream**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetGlobalAttribute(PCSTR, PDWORD, PBYTE*, PDWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetFeatureAttribute(PCSTR, PCSTR, PDWORD, PBYTE*, PDWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetOptionAttribute(PCSTR, PCSTR, PCSTR, PDWORD, PBYTE*, PDWORD) override {
    return E_NOTIMPL;
  }

 private:
  bool m_postScript;
  bool m_makesManagers;
  ULONG m_refs = 1;
};

inline Microsoft::WRL::ComPtr<IXMLDOMDocument2> LoadTicketDocument(const WCHAR* text) {
  Microsoft::WRL::ComPtr<IXMLDOMDocument2> doc;
  CoInitialize(nullptr);
  CoCreateInstance(CLSID_DOMDocument60, nullptr, CLSCTX_INPROC_SERVER, IID_IXMLDOMDocument2,
                   reinterpret_cast<void**>(doc.GetAddressOf()));
  CoUninitialize();
  if (!doc) return doc;
  BSTR source = SysAllocString(text);
  VARIANT_BOOL ok = VARIANT_FALSE;
  doc->loadXML(source, &ok);
  SysFreeString(source);
  if (ok != VARIANT_TRUE) doc.Reset();
  return doc;
}

inline std::string TicketDocumentXml(IXMLDOMNode* node) {
  BSTR text = nullptr;
  node->get_xml(&text);
  std::string narrow;
  for (UINT i = 0; i < SysStringLen(text); ++i) narrow += static_cast<char>(text[i]);
  SysFreeString(text);
  return narrow;
}

}  // namespace Otui::testing
