#pragma once
// What the displays need of the tab, control and feature-specific pieces
// that live above the framework (the control wrappers and their creator,
// the print-margins table, the job-type input check, the poster checker).
// Those pieces register their factories here; while none is registered the
// step that needs one is skipped, as when its object cannot be made.

#include <functional>
#include <memory>
#include <string>

#include <windows.h>
#include "pf/model/DataMgr.h"
#include "ui/shell/SystemUIInfo.h"

namespace Otpf {

class CMsgInfo;
class CWaterMarkPreDef;
class CWaterMarkUserDef;

// A control wrapper of a display: it owns its value holder and answers the
// messages that concern its window. Results are the window procedure's.
class CCtrlBase {
 public:
  virtual ~CCtrlBase() = default;
  // With the display's tool tip window, or null; false when the control
  // cannot be made (the display then drops it).
  virtual bool Create(HWND toolTip) = 0;
  virtual bool IsCtrlId(UINT id) { return id != 0 && id == GetCtrlId(); }
  virtual bool IsCtrlWnd(HWND window) { return window != nullptr && window == GetWnd(); }
  virtual bool IsTitleWnd(HWND) { return false; }
  virtual bool DefersValidation() { return false; }
  virtual bool Validate(CMsgInfo*) { return true; }
  virtual LRESULT Cancel(CMsgInfo*) { return 0; }
  virtual LRESULT Init(CMsgInfo*) { return 0; }
  virtual LRESULT Update(CMsgInfo*) { return 0; }
  virtual LRESULT OnCommand(CMsgInfo*) { return 0; }
  virtual LRESULT OnHScroll(CMsgInfo*) { return 0; }
  virtual LRESULT GetToolTipText(CMsgInfo*) { return 0; }
  virtual LRESULT OnDateTimeChange(CMsgInfo*) { return 0; }
  virtual LRESULT OnDeltaPos(CMsgInfo*) { return 0; }
  virtual LRESULT OnDrawItem(DRAWITEMSTRUCT*) { return 0; }
  virtual LRESULT OnCtlColorStatic(CMsgInfo*) { return 0; }
  virtual LRESULT OnClick(CMsgInfo*) { return 0; }
  virtual LRESULT OnDblClick(CMsgInfo*) { return 0; }
  virtual LRESULT OnItemChanged(CMsgInfo*) { return 0; }
  virtual LRESULT OnKeyDown(CMsgInfo*) { return 0; }
  virtual LRESULT OnContextMenu(CMsgInfo*) { return 0; }
  virtual LRESULT OnHelp(CMsgInfo*) { return 0; }
  virtual bool UseToolTip() { return true; }
  virtual void GetHotKeyText(std::string& text) { text.clear(); }
  virtual UINT GetCtrlId() { return 0; }
  virtual HWND GetWnd() { return nullptr; }
};

// The print-margins entries 1 to 6.
class CMargins {
 public:
  virtual ~CMargins() = default;
  // "NotDefined" for an entry that is not used.
  virtual bool GetPaperSize(std::string& paper, int entry) = 0;
  virtual bool GetMargins(int entry, LONG& left, LONG& top, LONG& right, LONG& bottom) = 0;
  // The entry's four margins back to their "DefaultOption" values.
  virtual void SetDefaultMargins(int entry) = 0;
};

struct DisplayServices {
  // One control wrapper for a layout name of a display's layout, or null.
  std::function<std::unique_ptr<CCtrlBase>(Otui::CSystemUIInfo* info, IDataMgr* dataMgr, const std::string& name,
                                           HWND dialog, const std::string& display, void* userData)>
      createControl;
  std::function<std::unique_ptr<CMargins>(IDataMgr& dataMgr)> createMargins;
  // False when an input the current job type needs is missing (it then told
  // the user and opened the job-type dialog).
  std::function<bool(IDataMgr& dataMgr, Otui::CSystemUIInfo* info, HWND window)> checkJobTypeInput;
  // Collects the poster-related settings for the change and raises the
  // poster message when they conflict.
  std::function<void(IDataMgr& dataMgr, const std::string& feature, const std::string& option)> checkPoster;
  // The special-pages tab: on activation its dialogs' option lists are
  // recomputed and the job's special-pages list is read again from the
  // model; on leaving, the special-pages conflict flags are recomputed.
  std::function<void(IDataMgr& dataMgr, Otui::CSystemUIInfo* info)> refreshSpecialPages;
  std::function<void(IDataMgr& dataMgr)> evaluateSpecialPages;
  // The two parts of a sheet's watermark list, by feature name.
  std::function<std::unique_ptr<CWaterMarkPreDef>(IDataMgr& dataMgr, const std::string& feature)>
      createWaterMarkPreDef;
  std::function<std::unique_ptr<CWaterMarkUserDef>(IDataMgr& dataMgr, const std::string& feature)>
      createWaterMarkUserDef;
};

// Process-wide because the plug-in module that provides them is.
void SetDisplayServices(const DisplayServices& services);
DisplayServices GetDisplayServices();

// The minimum number of passcode digits: "MinDigitPasscode", "0" to "9"
// (0 when it holds anything else).
int GetMinPasscodeDigits(IDataMgr& dataMgr);
// Outside a protected-mode browser process, with the feature set's
// bidirectional link ("GetTrayInfomation" or "BiDirectionalCommunication")
// "On".
bool IsBidiCommunicationEnabled(IDataMgr& dataMgr);

}  // namespace Otpf
