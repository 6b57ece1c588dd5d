// The core's property sheets: the document sheet (an application's document
// properties, the user's printing preferences, the printer's printing
// defaults) and the device sheet (printer properties). The core runs the
// common property-sheet user interface and adds the user-interface
// plug-in's sheet function under its own, as Windows's core drivers do: the
// plug-in's DocumentPropertySheets or DevicePropertySheets gets every
// PROPSHEETUI_INFO reason with the core's OEMUIPSPARAM block as lParamInit.

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <compstui.h>
#include <winddiui.h>
#include <winspool.h>
#include "pal/printcore/core_internal.h"
#include "pal/winspool/spooler_internal.h"

namespace pal::printcore {
namespace {

// What the core keeps for one sheet; the block comes first, so the plug-in's
// sheet function finds the rest from its lParamInit.
struct SheetContext {
  OEMUIPSPARAM block{};
  OEMUIOBJ uiObject{sizeof(OEMUIOBJ), nullptr};
  CUiPlugIn* plugIn = nullptr;
  bool device = false;
  WString title;
};
static_assert(offsetof(SheetContext, block) == 0);

LONG CALLBACK PlugInSheetFunction(PPROPSHEETUI_INFO info, LPARAM lParam) {
  if (info == nullptr) return ERR_CPSUI_GETLASTERROR;
  auto* context = reinterpret_cast<SheetContext*>(info->lParamInit);
  IPrintOemUI* object = context->plugIn->Object();
  const HRESULT hr = context->device ? object->DevicePropertySheets(info, lParam)
                                     : object->DocumentPropertySheets(info, lParam);
  if (FAILED(hr)) return ERR_CPSUI_GETLASTERROR;
  // A caller whose INIT answers below one adds nothing.
  if (info->Reason == PROPSHEETUI_REASON_INIT) return 1;
  return static_cast<LONG>(info->Result);
}

LONG CALLBACK CoreSheetFunction(PPROPSHEETUI_INFO info, LPARAM lParam) {
  if (info == nullptr) return ERR_CPSUI_GETLASTERROR;
  auto* context = reinterpret_cast<SheetContext*>(info->lParamInit);
  switch (info->Reason) {
    case PROPSHEETUI_REASON_INIT: {
      const LONG_PTR added =
          info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_ADD_PFNPROPSHEETUIW,
                                reinterpret_cast<LPARAM>(&PlugInSheetFunction), reinterpret_cast<LPARAM>(context));
      return added != 0 ? 1 : ERR_CPSUI_GETLASTERROR;
    }
    case PROPSHEETUI_REASON_GET_INFO_HEADER: {
      auto* header = reinterpret_cast<PPROPSHEETUI_INFO_HEADER>(lParam);
      if (header != nullptr) header->pTitle = context->title.data();
      return 1;
    }
    case PROPSHEETUI_REASON_SET_RESULT: {
      auto* result = reinterpret_cast<SETRESULT_INFO*>(lParam);
      if (result != nullptr) info->Result = result->Result;
      return 1;
    }
    default:
      return 1;
  }
}

bool HandleAllows(HANDLE printer, DWORD access) {
  const auto handle = pal::spl::FindHandle(printer);
  return handle && (handle->access & access) == access;
}

WString PrinterName(HANDLE printer) {
  const auto handle = pal::spl::FindHandle(printer);
  return handle ? handle->printerName : WString();
}

// The plug-in's part of a devmode the core made; null without one.
BYTE* PlugInPart(const CPrintCore& core, std::vector<BYTE>& devmode) {
  BYTE* corePart = const_cast<BYTE*>(core.FindCorePart(reinterpret_cast<DEVMODEW*>(devmode.data()),
                                                       devmode.size(), nullptr));
  if (corePart == nullptr) return nullptr;
  const size_t at = core.Kind() == CoreKind::Unidrv ? offsetof(UNIDRV_CORE_HEAD, wOemOffset)
                                                    : offsetof(PSCRIPT_CORE_HEAD, wOemOffset);
  WORD offset = 0;
  std::memcpy(&offset, corePart + at, sizeof offset);
  const auto* devmodeHead = reinterpret_cast<const DEVMODEW*>(devmode.data());
  if (offset == 0 || offset >= devmodeHead->dmDriverExtra) return nullptr;
  return devmode.data() + devmodeHead->dmSize + offset;
}

// The devmode the printer keeps at a level (8: the printer's default);
// empty without one.
std::vector<BYTE> StoredDevmode(HANDLE printer, DWORD level) {
  DWORD needed = 0;
  GetPrinterW(printer, level, nullptr, 0, &needed);
  if (needed < sizeof(PRINTER_INFO_8W)) return {};
  std::vector<BYTE> info(needed);
  if (!GetPrinterW(printer, level, info.data(), needed, &needed)) return {};
  const DEVMODEW* devmode = reinterpret_cast<const PRINTER_INFO_8W*>(info.data())->pDevMode;
  if (devmode == nullptr || devmode->dmSize > sizeof(DEVMODEW)) return {};
  const auto* bytes = reinterpret_cast<const BYTE*>(devmode);
  const size_t size = static_cast<size_t>(devmode->dmSize) + devmode->dmDriverExtra;
  if (bytes < info.data() || bytes + size > info.data() + info.size()) return {};
  return std::vector<BYTE>(bytes, bytes + size);
}

LONG RunSheet(HWND owner, HANDLE printer, bool device, DWORD flags, WString title, const DEVMODEW* input,
              std::vector<BYTE>* output) {
  std::string error;
  const std::shared_ptr<CPrintCore> core = CPrintCore::Open(printer, error);
  if (!core) {
    SetLastError(ERROR_INVALID_PRINTER_NAME);
    return ERR_CPSUI_GETLASTERROR;
  }
  std::vector<BYTE> devmode;
  if (!core->MakeDevmode(input, devmode)) return ERR_CPSUI_GETLASTERROR;
  const std::shared_ptr<CUiPlugIn> plugIn = LoadUiPlugIn(printer, &error);
  if (!plugIn) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return ERR_CPSUI_NO_PROPSHEETPAGE;
  }
  // The plug-in's helper works on the sheet's own devmode: what it sets of
  // the core's features is read back from it on OK.
  void* helper = nullptr;
  if (SUCCEEDED(CreateRequestCoreHelper(printer, reinterpret_cast<DEVMODEW*>(devmode.data()), devmode.size(),
                                        IID_IUnknown, &helper, &error)) &&
      helper != nullptr) {
    DWORD requested = 0;
    DWORD needed = 0;
    IPrintOemUI* object = plugIn->Object();
    if (SUCCEEDED(object->GetInfo(OEMGI_GETREQUESTEDHELPERINTERFACES, &requested, sizeof requested, &needed)) &&
        (requested & OEMPUBLISH_IPRINTCOREHELPER) != 0)
      object->PublishDriverInterface(static_cast<IUnknown*>(helper));
    // The sheets' own helper, IPrintCoreUI2, comes from the same object.
    object->PublishDriverInterface(static_cast<IUnknown*>(helper));
  }

  WString name = PrinterName(printer);
  SheetContext context;
  context.plugIn = plugIn.get();
  context.device = device;
  context.title = std::move(title);
  context.block.cbSize = sizeof(OEMUIPSPARAM);
  context.block.poemuiobj = &context.uiObject;
  context.block.hPrinter = printer;
  context.block.pPrinterName = name.data();
  context.block.pPublicDM = reinterpret_cast<DEVMODEW*>(devmode.data());
  context.block.pOEMDM = PlugInPart(*core, devmode);
  context.block.dwFlags = flags;
  DWORD result = 0;
  const LONG answer =
      CommonPropertySheetUIW(owner, &CoreSheetFunction, reinterpret_cast<LPARAM>(&context), &result);

  if (answer >= CPSUI_OK && output != nullptr) {
    // The core's part as the helper left it, the plug-in's as the sheet did.
    std::vector<BYTE> merged = devmode;
    void* state = nullptr;
    if (helper != nullptr &&
        SUCCEEDED(static_cast<IUnknown*>(helper)->QueryInterface(IID_IOtCoreHelperState, &state)) &&
        state != nullptr) {
      DWORD size = 0;
      const DEVMODEW* current = static_cast<IOtCoreHelperState*>(state)->CurrentDevmode(&size);
      if (current != nullptr && size == merged.size()) {
        std::memcpy(merged.data(), current, size);
        BYTE* oemFrom = PlugInPart(*core, devmode);
        BYTE* oemTo = PlugInPart(*core, merged);
        if (oemFrom != nullptr && oemTo != nullptr)
          std::memcpy(oemTo, oemFrom, devmode.data() + devmode.size() - oemFrom);
      }
      static_cast<IUnknown*>(state)->Release();
    }
    *output = std::move(merged);
  }
  if (helper != nullptr) static_cast<IUnknown*>(helper)->Release();
  return answer;
}

}  // namespace

LONG ShowDocumentSheet(HWND owner, HANDLE printer, DocumentSheetCaller caller, const DEVMODEW* input,
                       std::vector<BYTE>* output) {
  const WString name = PrinterName(printer);
  DWORD flags = 0;
  WString title = name;
  switch (caller) {
    case DocumentSheetCaller::Application:
      title += u" Document Properties";
      break;
    case DocumentSheetCaller::UserPreferences:
      flags |= DM_USER_DEFAULT;
      title += u" Printing Preferences";
      break;
    case DocumentSheetCaller::PrintingDefaults:
      flags |= DM_USER_DEFAULT;
      if (!HandleAllows(printer, PRINTER_ACCESS_ADMINISTER)) flags |= DM_NOPERMISSION;
      title += u" Printing Defaults";
      break;
  }
  // The Printing Defaults work on the printer's default devmode, never on
  // the user's own.
  std::vector<BYTE> printerDefault;
  if (caller == DocumentSheetCaller::PrintingDefaults && input == nullptr) {
    printerDefault = StoredDevmode(printer, 8);
    if (!printerDefault.empty()) input = reinterpret_cast<const DEVMODEW*>(printerDefault.data());
  }
  std::vector<BYTE> made;
  const LONG answer = RunSheet(owner, printer, false, flags, std::move(title), input, &made);
  if (answer >= CPSUI_OK && !made.empty()) {
    // The printers folder keeps what the user confirmed: the user's own
    // default, or the printer's for everyone.
    if (caller == DocumentSheetCaller::UserPreferences) {
      PRINTER_INFO_9W info{reinterpret_cast<DEVMODEW*>(made.data())};
      SetPrinterW(printer, 9, reinterpret_cast<LPBYTE>(&info), 0);
    } else if (caller == DocumentSheetCaller::PrintingDefaults && (flags & DM_NOPERMISSION) == 0) {
      PRINTER_INFO_8W info{reinterpret_cast<DEVMODEW*>(made.data())};
      SetPrinterW(printer, 8, reinterpret_cast<LPBYTE>(&info), 0);
    }
  }
  if (output != nullptr) *output = std::move(made);
  return answer;
}

LONG ShowDeviceSheet(HWND owner, HANDLE printer) {
  const bool mayChange = HandleAllows(printer, PRINTER_ACCESS_ADMINISTER);
  const DWORD flags = mayChange ? 0 : DPS_NOPERMISSION;
  // The printer's properties work on the printer's default devmode: an
  // installable option taken away there takes the document settings that
  // need it with it, and the printer's defaults keep what the sheet settled.
  // A printer that keeps no default devmode yet has the one the core makes.
  std::vector<BYTE> printerDefault = StoredDevmode(printer, 8);
  if (printerDefault.empty()) {
    std::string error;
    const std::shared_ptr<CPrintCore> core = CPrintCore::Open(printer, error);
    if (core) core->MakeDevmode(nullptr, printerDefault);
  }
  const auto* input = printerDefault.empty() ? nullptr : reinterpret_cast<const DEVMODEW*>(printerDefault.data());
  std::vector<BYTE> made;
  const LONG answer = RunSheet(owner, printer, true, flags, PrinterName(printer) + u" Properties", input, &made);
  if (answer >= CPSUI_OK && mayChange && !made.empty() && made != printerDefault) {
    PRINTER_INFO_8W info{reinterpret_cast<DEVMODEW*>(made.data())};
    SetPrinterW(printer, 8, reinterpret_cast<LPBYTE>(&info), 0);
  }
  return answer;
}

}  // namespace pal::printcore
