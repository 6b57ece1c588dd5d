#pragma once
// The print-ticket provider: the core converts between devmodes and print
// tickets itself and offers each result here. The provider declares the
// driver's private namespace, marks a devmode made from a ticket, and on
// the Unidrv core takes two features out of tickets and capabilities.

#include <prcomoem.h>
#include <windows.h>

namespace Otui {

class COemPTProvider final : public IPrintOemPrintTicketProvider {
 public:
  COemPTProvider();
  COemPTProvider(const COemPTProvider&) = delete;
  COemPTProvider& operator=(const COemPTProvider&) = delete;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;

  HRESULT STDMETHODCALLTYPE GetSupportedVersions(HANDLE hPrinter, INT* ppVersions[], INT* cVersions) override;
  HRESULT STDMETHODCALLTYPE BindPrinter(HANDLE hPrinter, INT version, POEMPTOPTS pOptions, INT* pDevModeFlags,
                                        INT* cNamespaces, BSTR** ppNamespaces) override;
  // Keeps the first helper of either core; later ones change nothing.
  HRESULT STDMETHODCALLTYPE PublishPrintTicketHelper(IUnknown* pHelper) override;
  HRESULT STDMETHODCALLTYPE QueryDeviceDefaultNamespace(BSTR* pbstrNamespaceUri) override;
  // Sets "IsSetByPrintTicket" to "True" in the devmode; the ticket is not read.
  HRESULT STDMETHODCALLTYPE ConvertPrintTicketToDevMode(IXMLDOMDocument2* pPrintTicket, ULONG cbDevmode,
                                                        PDEVMODEW pDevmode, ULONG cbDrvPrivateSize,
                                                        PVOID pPrivateDevmode) override;
  HRESULT STDMETHODCALLTYPE ConvertDevModeToPrintTicket(ULONG cbDevmode, PDEVMODEW pDevmode, ULONG cbDrvPrivateSize,
                                                        PVOID pPrivateDevmode, IXMLDOMDocument2* pPrintTicket) override;
  HRESULT STDMETHODCALLTYPE CompletePrintCapabilities(IXMLDOMDocument2* pPrintTicket,
                                                      IXMLDOMDocument2* pCapabilities) override;
  HRESULT STDMETHODCALLTYPE ExpandIntentOptions(IXMLDOMDocument2* pPrintTicket) override;
  HRESULT STDMETHODCALLTYPE ValidatePrintTicket(IXMLDOMDocument2* pBaseTicket) override;

 private:
  ~COemPTProvider();
  // Takes JobNUpAllDocumentsContiguously and the private
  // JobIsSetByPrintTicket out of a ticket or capabilities document.
  void RemoveCoreFeatures(IXMLDOMDocument2* document);

  LONG volatile m_refs = 1;
  HANDLE m_printer = nullptr;
  IPrintCoreHelper* m_coreHelper = nullptr;
  bool m_postScript = false;
};

}  // namespace Otui
