#pragma once
// The sheet context: what every display of one property sheet reaches of
// the sheet (printer, windows, permission, UI mode, the core's block and
// sheet function). One per sheet; print-time dialogs use CPrintingUIInfo.

#include <compstui.h>
#include <printoem.h>
#include <windows.h>

#include <memory>

#include "pf/common/LoadEvent.h"

namespace Otpf {
class CSPConstraintMgr;
class CSpecialPagesStore;
class CWaterMarkList;
}

namespace Otui {

inline constexpr int kSheetKindDocument = 1;
inline constexpr int kSheetKindDevice = 2;
// The UI mode is the load event of the sheet (ComputeUIMode); none until
// computed.
inline constexpr int kUIModeNotComputed = Otpf::kLoadNone;

class CSystemUIInfo {
 public:
  CSystemUIInfo(HANDLE comPropSheet, OEMUIPSPARAM* block, PFNCOMPROPSHEET sheetFunction, int sheetKind);
  virtual ~CSystemUIInfo();

  // The driver's first ".chm" dependent file; false when there is none.
  virtual bool GetHelpFileName(WString& path);
  // Computed once, from the sheet kind, the block its caller handed and,
  // for a sheet of the user's defaults, whether the printers folder titled
  // it as this printer's Printing Defaults; later calls answer the kept
  // value.
  int GetUIMode(HWND window);

  // The display framework reads these and writes `window`.
  HANDLE printer = nullptr;
  HWND window = nullptr;
  WString printerName;
  bool permission = false;
  int uiMode = kUIModeNotComputed;
  int sheetKind = kSheetKindDocument;
  HANDLE comPropSheet = nullptr;
  OEMUIPSPARAM* block = nullptr;
  PFNCOMPROPSHEET sheetFunction = nullptr;
  bool hasBlock = false;
  // The sheet's answer to the last confirmation (SetResult): a page that
  // applied stays open when the sheet could not take its settings.
  LONG lastResult = 0;
  // What the stages above keep per sheet, each made on first use by the
  // stage that defines it. Shared pointers, as that stage gives each its
  // deleter: the context lets them go without knowing their classes.
  // The watermarks the sheet's dialogs work on.
  std::shared_ptr<Otpf::CWaterMarkList> waterMarks;
  // The options the sheet's constraints restrict for its special pages.
  std::shared_ptr<Otpf::CSPConstraintMgr> spConstraints;
  // The sheet's special-pages lists (the job's and the saved-settings
  // view's); made after the constraint manager they use, and gone before
  // it.
  std::shared_ptr<Otpf::CSpecialPagesStore> spStore;
};

// Print-time user interface: no block, so UI mode 4.
class CPrintingUIInfo : public CSystemUIInfo {
 public:
  explicit CPrintingUIInfo(HANDLE printer);
};

}  // namespace Otui
