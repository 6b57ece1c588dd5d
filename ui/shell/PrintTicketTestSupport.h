#pragma once
// Test support of the print-ticket code: the core helper double set up as
// one core's helper, and documents from text.

#include <string>
#include <vector>

#include <msxml6.h>
#include <objbase.h>
#include <prcomoem.h>
#include <windows.h>
#include <wrl/client.h>
#include "tests/support/CoreHelperDouble.h"

namespace Otui::testing {

// A core helper double of either kind that makes MSXML objects.
inline void MakeTicketCore(ottest::CoreHelperDouble& core, bool postScript, bool makesMsxml = true) {
  core.unidrv = !postScript;
  core.postScript = postScript;
  core.makesMsxml = makesMsxml;
}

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
