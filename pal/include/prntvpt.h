#pragma once
// The print-ticket API of applications: conversions between devmodes and
// print tickets, merging and validating tickets, and the print
// capabilities of a printer, as the printer's core driver answers them
// with its plug-in's print-ticket provider. Tickets and capabilities
// travel in streams as UTF-8 XML.

#include <objidl.h>
#include <prcomoem.h>
#include <oleauto.h>
#include <wingdi.h>
#include <wintypes.h>

DECLARE_HANDLE(HPTPROVIDER);

enum EPrintTicketScope : INT {
  kPTPageScope = 0,
  kPTDocumentScope = 1,
  kPTJobScope = 2,
};

enum EDefaultDevmodeType : INT {
  kUserDefaultDevmode = 0,
  kPrinterDefaultDevmode = 1,
};

constexpr HRESULT E_PRINTCAPABILITIES_FORMAT = static_cast<HRESULT>(0x80040004u);
constexpr HRESULT E_DELTA_PRINTTICKET_FORMAT = static_cast<HRESULT>(0x80040005u);

// Version 1 is the one version. E_INVALIDARG for a printer that cannot be
// opened.
HRESULT PTOpenProvider(PCWSTR pszPrinterName, DWORD dwVersion, HPTPROVIDER* phProvider);
HRESULT PTOpenProviderEx(PCWSTR pszPrinterName, DWORD dwMaxVersion, DWORD dwPrefVersion, HPTPROVIDER* phProvider,
                         DWORD* pUsedVersion);
HRESULT PTCloseProvider(HPTPROVIDER hProvider);
// Frees what a conversion handed out.
HRESULT PTReleaseMemory(PVOID pBuffer);
HRESULT PTConvertDevModeToPrintTicket(HPTPROVIDER hProvider, ULONG cbDevmode, PDEVMODEW pDevmode,
                                      EPrintTicketScope scope, IStream* pPrintTicket);
// The ticket applied over the user's or the printer's default devmode. A
// stream that is no print ticket of this printer: E_PRINTTICKET_FORMAT with
// "line N: reason" in *pbstrErrorMessage.
HRESULT PTConvertPrintTicketToDevMode(HPTPROVIDER hProvider, IStream* pPrintTicket,
                                      EDefaultDevmodeType baseDevmodeType, EPrintTicketScope scope,
                                      ULONG* pcbDevmode, PDEVMODEW* ppDevmode, BSTR* pbstrErrorMessage);
// The delta (may be null) applied over the base, written as a whole ticket.
// S_PT_NO_CONFLICT, or S_PT_CONFLICT_RESOLVED when the core changed other
// options to resolve a conflict.
HRESULT PTMergeAndValidatePrintTicket(HPTPROVIDER hProvider, IStream* pBaseTicket, IStream* pDeltaTicket,
                                      EPrintTicketScope scope, IStream* pResultTicket, BSTR* pbstrErrorMessage);
// Every feature with all its options; `pPrintTicket` may be null.
HRESULT PTGetPrintCapabilities(HPTPROVIDER hProvider, IStream* pPrintTicket, IStream* pCapabilities,
                               BSTR* pbstrErrorMessage);
