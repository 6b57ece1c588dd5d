/*
 * Once PublishPrintTicketHelper has stored a core helper, its kind in m_postScript decides what
 * the later calls do. A devmode made from a ticket is marked through that helper, while tickets
 * and capabilities are edited in place through a CSchemaProviderDocument unless the core is
 * PostScript. With no helper stored, the marking call succeeds without doing anything. BindPrinter
 * and QueryDeviceDefaultNamespace take their namespace text from one function, so both hand out
 * the same string, each time in a fresh BSTR the caller must free.
 */
#include "ui/shell/PTProvider.h"

#include <msxml6.h>
#include <objbase.h>

#include "ui/common/ModuleState.h"
#include "ui/shell/PrintSchema.h"
#include "ui/shell/SchemaNodes.h"

namespace Otui {

namespace {

constexpr size_t kNamespaceLimit = 10000;

// The private namespace as a new BSTR.
HRESULT PrivateNamespace(BSTR* out) {
  *out = nullptr;
  // The length leaves out the terminator, which SysAllocStringLen adds itself; the limit keeps the
  // cast to UINT from cutting anything off.
  const size_t length = std::char_traits<WCHAR>::length(kPrivateNamespace);
  if (length > kNamespaceLimit) return E_INVALIDARG;
  *out = SysAllocStringLen(kPrivateNamespace, static_cast<UINT>(length));
  return *out != nullptr ? S_OK : E_OUTOFMEMORY;
}

}  // namespace

COemPTProvider::COemPTProvider() { ObjectCreated(); }

COemPTProvider::~COemPTProvider() {
  // Gives back the reference that QueryInterface added in PublishPrintTicketHelper.
  if (m_coreHelper != nullptr) m_coreHelper->Release();
  ObjectDestroyed();
}

HRESULT COemPTProvider::QueryInterface(REFIID riid, void** ppv) {
  if (ppv == nullptr) return E_POINTER;
  if (riid == IID_IUnknown || riid == IID_IPrintOemPrintTicketProvider) {
    *ppv = static_cast<IPrintOemPrintTicketProvider*>(this);
    AddRef();
    return S_OK;
  }
  *ppv = nullptr;
  return E_NOINTERFACE;
}

ULONG COemPTProvider::AddRef() { return static_cast<ULONG>(InterlockedIncrement(&m_refs)); }

ULONG COemPTProvider::Release() {
  const LONG refs = InterlockedDecrement(&m_refs);
  // The object must come from new. The count is returned from a local because m_refs no longer
  // exists after the delete.
  if (refs == 0) delete this;
  return static_cast<ULONG>(refs);
}

HRESULT COemPTProvider::GetSupportedVersions(HANDLE, INT* ppVersions[], INT* cVersions) {
  if (ppVersions == nullptr || cVersions == nullptr) return E_INVALIDARG;
  // The caller frees this array with CoTaskMemFree, so it cannot come from new.
  auto* versions = static_cast<INT*>(CoTaskMemAlloc(sizeof(INT)));
  if (versions == nullptr) return E_OUTOFMEMORY;
  versions[0] = 1;
  *ppVersions = versions;
  *cVersions = 1;
  return S_OK;
}

HRESULT COemPTProvider::BindPrinter(HANDLE hPrinter, INT version, POEMPTOPTS pOptions, INT*, INT* cNamespaces,
                                    BSTR** ppNamespaces) {
  if (hPrinter == nullptr || pOptions == nullptr || cNamespaces == nullptr || ppNamespaces == nullptr)
    return E_INVALIDARG;
  *ppNamespaces = nullptr;
  *cNamespaces = 0;
  // Checked after both outputs are cleared, so a refused version leaves a count of 0 and a null
  // array.
  if (version != 1) return E_VERSION_NOT_SUPPORTED;
  m_printer = hPrinter;
  *pOptions = OEMPT_DEFAULT;
  auto* namespaces = static_cast<BSTR*>(CoTaskMemAlloc(sizeof(BSTR)));
  if (namespaces == nullptr) return E_OUTOFMEMORY;
  const HRESULT hr = PrivateNamespace(&namespaces[0]);
  if (FAILED(hr)) {
    // Only the array needs freeing here: PrivateNamespace leaves no string behind when it fails.
    CoTaskMemFree(namespaces);
    return hr;
  }
  *cNamespaces = 1;
  *ppNamespaces = namespaces;
  return S_OK;
}

HRESULT COemPTProvider::PublishPrintTicketHelper(IUnknown* pHelper) {
  if (pHelper == nullptr) return E_INVALIDARG;
  // Replacing the helper would lose the reference held on the first one and could change
  // m_postScript between two calls.
  if (m_coreHelper != nullptr) return S_OK;
  IPrintCoreHelperUni* unidrv = nullptr;
  if (SUCCEEDED(pHelper->QueryInterface(IID_IPrintCoreHelperUni, reinterpret_cast<void**>(&unidrv))) &&
      unidrv != nullptr) {
    // QueryInterface has already counted this reference, so it is kept without another AddRef.
    m_coreHelper = unidrv;
    m_postScript = false;
    return S_OK;
  }
  // Asked second, so a helper that answers to both interfaces counts as Unidrv.
  IPrintCoreHelperPS* postScript = nullptr;
  if (SUCCEEDED(pHelper->QueryInterface(IID_IPrintCoreHelperPS, reinterpret_cast<void**>(&postScript))) &&
      postScript != nullptr) {
    m_coreHelper = postScript;
    m_postScript = true;
    return S_OK;
  }
  return E_FAIL;
}

HRESULT COemPTProvider::QueryDeviceDefaultNamespace(BSTR* pbstrNamespaceUri) {
  if (pbstrNamespaceUri == nullptr) return E_INVALIDARG;
  return PrivateNamespace(pbstrNamespaceUri);
}

HRESULT COemPTProvider::ConvertPrintTicketToDevMode(IXMLDOMDocument2* pPrintTicket, ULONG cbDevmode,
                                                    PDEVMODEW pDevmode, ULONG cbDrvPrivateSize,
                                                    PVOID pPrivateDevmode) {
  if (pPrintTicket == nullptr || cbDevmode == 0 || pDevmode == nullptr || cbDrvPrivateSize == 0 ||
      pPrivateDevmode == nullptr)
    return E_INVALIDARG;
  if (m_coreHelper == nullptr) return S_OK;
  const PRINT_FEATURE_OPTION mark = {"IsSetByPrintTicket", "True"};
  // SetOptions fills these two; neither is read afterwards.
  DWORD written = 0;
  DWORD result = 0;
  // The mark is a hint to the devmode's later readers: a core that cannot
  // set it changes nothing of the conversion.
  m_coreHelper->SetOptions(pDevmode, cbDevmode, TRUE, &mark, 1, &written, &result);
  return S_OK;
}

void COemPTProvider::RemoveCoreFeatures(IXMLDOMDocument2* document) {
  std::unique_ptr<CSchemaProviderDocument> wrapper = CSchemaProviderDocument::Create(document, m_coreHelper);
  if (!wrapper) return;
  wrapper->RemoveFeature(kPskNamespace, W("JobNUpAllDocumentsContiguously"));
  wrapper->RemoveFeature(kPrivateNamespace, W("JobIsSetByPrintTicket"));
}

HRESULT COemPTProvider::ConvertDevModeToPrintTicket(ULONG cbDevmode, PDEVMODEW pDevmode, ULONG cbDrvPrivateSize,
                                                    PVOID pPrivateDevmode, IXMLDOMDocument2* pPrintTicket) {
  if (cbDevmode == 0 || pDevmode == nullptr || cbDrvPrivateSize == 0 || pPrivateDevmode == nullptr ||
      pPrintTicket == nullptr)
    return E_INVALIDARG;
  // The arguments are checked first, so a bad call fails the same way on both cores.
  if (m_postScript) return S_OK;
  RemoveCoreFeatures(pPrintTicket);
  return S_OK;
}

HRESULT COemPTProvider::CompletePrintCapabilities(IXMLDOMDocument2*, IXMLDOMDocument2* pCapabilities) {
  if (pCapabilities == nullptr) return E_INVALIDARG;
  if (m_postScript) return S_OK;
  RemoveCoreFeatures(pCapabilities);
  return S_OK;
}

HRESULT COemPTProvider::ExpandIntentOptions(IXMLDOMDocument2*) { return S_OK; }

HRESULT COemPTProvider::ValidatePrintTicket(IXMLDOMDocument2* pBaseTicket) {
  if (pBaseTicket == nullptr) return E_INVALIDARG;
  // A success code other than S_OK: it tells the caller that validation changed nothing in the
  // ticket.
  return S_PT_NO_CONFLICT;
}

}  // namespace Otui
