/*
 * Gathers what a property sheet's displays need from the core's block: printer, name, permission
 * and, on demand, the UI mode. A print-time dialog has no block, so CPrintingUIInfo passes null to
 * the base and then fills in printer, permission and name itself.
 */
#include "ui/common/SystemUIInfo.h"

#include <vector>

#include <winddiui.h>
#include <winspool.h>
#include "pf/common/DriverInfo.h"
#include "pf/common/ProcessEnvironment.h"

namespace Otui {

CSystemUIInfo::CSystemUIInfo(HANDLE comPropSheet_, OEMUIPSPARAM* block_, PFNCOMPROPSHEET sheetFunction_,
                             int sheetKind_)
    : sheetKind(sheetKind_), comPropSheet(comPropSheet_), block(block_), sheetFunction(sheetFunction_),
      hasBlock(block_ != nullptr) {
  if (block == nullptr) return;
  printer = block->hPrinter;
  if (block->pPrinterName != nullptr) printerName = block->pPrinterName;
  // The two kinds of sheet report missing permission with different flags, so the mask has to
  // follow the sheet kind.
  const DWORD denied = sheetKind == kSheetKindDocument ? DM_NOPERMISSION : DPS_NOPERMISSION;
  permission = (block->dwFlags & denied) == 0;
}

CSystemUIInfo::~CSystemUIInfo() = default;

bool CSystemUIInfo::GetHelpFileName(WString& path) {
  path = Otpf::FindDependentFile(printer, W(".chm"));
  return !path.empty();
}

int CSystemUIInfo::GetUIMode(HWND window_) {
  if (uiMode == kUIModeNotComputed) {
    // 3 stands for no block, 0 for a device sheet, 1 for a document sheet of user defaults and 2
    // for other document sheets.
    int kind = 3;
    if (hasBlock) {
      if (sheetKind != kSheetKindDocument)
        kind = 0;
      else
        kind = (block->dwFlags & DM_USER_DEFAULT) != 0 ? 1 : 2;
    }
    uiMode = Otpf::ComputeUIMode(window_, kind, printerName.c_str());
  }
  return uiMode;
}

CPrintingUIInfo::CPrintingUIInfo(HANDLE printer_) : CSystemUIInfo(nullptr, nullptr, nullptr, kSheetKindDocument) {
  printer = printer_;
  permission = true;
  DWORD needed = 0;
  // The first call only asks for the size; when either call fails, the name stays empty.
  GetPrinterW(printer_, 4, nullptr, 0, &needed);
  if (needed < sizeof(PRINTER_INFO_4W)) return;
  std::vector<BYTE> buffer(needed);
  if (GetPrinterW(printer_, 4, buffer.data(), needed, &needed)) {
    const auto* info = reinterpret_cast<const PRINTER_INFO_4W*>(buffer.data());
    if (info->pPrinterName != nullptr) printerName = info->pPrinterName;
  }
}

}  // namespace Otui
