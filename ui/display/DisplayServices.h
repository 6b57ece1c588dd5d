#pragma once
// What the displays need of the tab, control and feature-specific pieces
// that live above the framework (the control wrappers and their creator,
// the print-margins table, the job-type input check, the poster checker).
// Those pieces register their factories here; while none is registered the
// step that needs one is skipped, as when its object cannot be made.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <windows.h>
#include "pf/model/DataMgr.h"
#include "ui/display/CtrlBase.h"
#include "ui/common/SystemUIInfo.h"

namespace Otpf {

class CMsgInfo;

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
  // model; on leaving, the special-pages conflict flags are recomputed from
  // the sheet's job list.
  std::function<void(IDataMgr& dataMgr, Otui::CSystemUIInfo* info)> refreshSpecialPages;
  std::function<void(IDataMgr& dataMgr, Otui::CSystemUIInfo* info)> evaluateSpecialPages;
  // After the flags are recomputed: tells the user (owned by `window`) of a
  // current setting the raised flags refuse; false then, and the page stays.
  std::function<bool(IDataMgr& dataMgr, HWND window)> checkSpecialPagesConflicts;
  // The reset of the sheet's job special pages (list 0 of the sheet's
  // special-pages store): loads the list from the settings when it is not
  // loaded and empties it; true, with the list's record in reset mode, when
  // it held entries. Without the sheet nothing is reset.
  std::function<bool(IDataMgr& dataMgr, Otui::CSystemUIInfo* info, std::vector<BYTE>& record)>
      resetJobSpecialPages;
  // Removes from a reset list of the special-pages dialogs the features
  // whose values follow from the sheet's special-pages list.
  std::function<void(IDataMgr& dataMgr, Otui::CSystemUIInfo* info, std::vector<std::string>& features)>
      excludeSpecialPagesFeatures;
};

// Process-wide because the plug-in module that provides them is.
void SetDisplayServices(const DisplayServices& services);
DisplayServices GetDisplayServices();

// The minimum number of characters of a passcode: "MinDigitPasscode", "0"
// to "12" (0 when it holds anything else or cannot be read). Every passcode
// check counts characters against it.
int GetMinPasscodeDigits(IDataMgr& dataMgr);
// Outside a protected browser process ("IsIEProtectedProcess" not "True"),
// with the bidirectional switch of the current feature set ("GetTrayInfomation"
// for "OT" and "VLD", "BiDirectionalCommunication" for "WZ") "On"; false for
// a feature set without one.
bool IsBidiCommunicationEnabled(IDataMgr& dataMgr);
// True only when the feature's current option can be read and is the
// option, letter for letter.
bool IsFeatureOptionEqual(IDataMgr& dataMgr, const std::string& feature, const std::string& option);
// True, with the vertical offset of description string 352501, when the
// controls below the finisher area of the Paper/Output tab move up (no
// finisher, no coil punch, a feature set other than "OT", and not the
// "RZL" language); the offset is (0, 0) otherwise.
bool GetPaperOutputLayoutOffset(IDataMgr& dataMgr, POINT& offset);

}  // namespace Otpf
