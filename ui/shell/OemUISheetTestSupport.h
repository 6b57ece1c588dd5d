#pragma once
// For the module's in-process sheet tests: what the core hands the plug-in
// for a property sheet (the OEMUIPSPARAM block over a devmode of the
// printer, its helper published first, a sheet function that takes the
// pages and remembers their titles), driven reason by reason by the test.

#include <cstring>
#include <set>
#include <vector>

#include <compstui.h>
#include <printoem.h>
#include <winspool.h>
#include "pal/printcore/printcore.h"
#include "ui/shell/OemUI.h"

namespace ottest {

// A sheet the test drives itself, as the core would: the block over a
// devmode of the printer, a sheet function that takes the pages.
struct OemUISheetDouble {
  std::vector<BYTE> devmode;
  OEMUIPSPARAM block{};
  OEMUIOBJ uiObject{sizeof(OEMUIOBJ), nullptr};
  PROPSHEETUI_INFO info{};
  WString name;
  IUnknown* helper = nullptr;
  std::set<Otui::IOemUI*> published;
  static inline std::vector<WString> s_pageTitles;

  static LONG_PTR CALLBACK Function(HANDLE, UINT function, LPARAM lParam1, LPARAM) {
    if (function == CPSFUNC_ADD_PROPSHEETPAGEW) {
      const auto* page = reinterpret_cast<const PROPSHEETPAGEW*>(lParam1);
      s_pageTitles.push_back(page->pszTitle != nullptr ? WString(page->pszTitle) : WString());
      return static_cast<LONG_PTR>(s_pageTitles.size());
    }
    if (function == CPSFUNC_ADD_PCOMPROPSHEETUIW) {
      // A tree tab's page: the common UI's tree-view page with its tab name.
      const auto* sheet = reinterpret_cast<const COMPROPSHEETUI*>(lParam1);
      s_pageTitles.push_back(sheet->pDlgPage != nullptr && sheet->pDlgPage->pTabName != nullptr
                                 ? WString(sheet->pDlgPage->pTabName)
                                 : WString());
      return static_cast<LONG_PTR>(s_pageTitles.size());
    }
    return 0;
  }

  OemUISheetDouble(const OemUISheetDouble&) = delete;
  OemUISheetDouble& operator=(const OemUISheetDouble&) = delete;
  OemUISheetDouble(HANDLE printer, const WString& printerName, DWORD flags) : name(printerName) {
    s_pageTitles.clear();
    const LONG size = DocumentPropertiesW(nullptr, printer, nullptr, nullptr, nullptr, 0);
    devmode.assign(static_cast<size_t>(size > 0 ? size : 0), 0);
    DocumentPropertiesW(nullptr, printer, nullptr, reinterpret_cast<DEVMODEW*>(devmode.data()), nullptr,
                        DM_OUT_BUFFER);
    block.cbSize = sizeof block;
    block.poemuiobj = &uiObject;
    block.hPrinter = printer;
    block.pPrinterName = name.data();
    block.pPublicDM = reinterpret_cast<DEVMODEW*>(devmode.data());
    block.pOEMDM = PlugInPart();
    block.dwFlags = flags;
    info.cbSize = sizeof info;
    info.Version = PROPSHEETUI_INFO_VERSION;
    info.Flags = PSUIINFO_UNICODE;
    info.hComPropSheet = reinterpret_cast<HANDLE>(0x1000);
    info.pfnComPropSheet = &Function;
    info.lParamInit = reinterpret_cast<LPARAM>(&block);
  }
  // The plug-in's part closes the driver extra, starting with its own size.
  BYTE* PlugInPart() {
    const auto* dm = reinterpret_cast<const DEVMODEW*>(devmode.data());
    const size_t end = static_cast<size_t>(dm->dmSize) + dm->dmDriverExtra;
    for (size_t at = dm->dmSize; at + 8 <= end; at += 2) {
      DWORD size = 0;
      std::memcpy(&size, devmode.data() + at, 4);
      if (size == end - at) return devmode.data() + at;
    }
    return nullptr;
  }
  ~OemUISheetDouble() {
    if (helper != nullptr) helper->Release();
  }
  HRESULT Send(Otui::IOemUI* object, WORD reason, LPARAM lParam = 0, bool device = false) {
    // The core publishes its helper, over the sheet's devmode, first.
    if (published.insert(object).second) {
      if (helper == nullptr) {
        void* made = nullptr;
        pal::printcore::CreateRequestCoreHelper(block.hPrinter, block.pPublicDM, devmode.size(), IID_IUnknown, &made,
                                                nullptr);
        helper = static_cast<IUnknown*>(made);
      }
      if (helper != nullptr) object->PublishDriverInterface(helper);
    }
    info.Reason = reason;
    return device ? object->DevicePropertySheets(&info, lParam) : object->DocumentPropertySheets(&info, lParam);
  }
};

}  // namespace ottest
