#pragma once
// What a confirmed choice goes through to be saved, taken alike by the
// property sheets' OK and the command line's save: the output bin that the
// finishing requires replaces the chosen one through the constraints (so the
// job words that follow the bin follow it too), the public devmode is
// brought into line with the driver's settings, and the stores outside the
// devmode are written for each event the save stands for. Each front end
// only tells the person what the result means in its own way.

#include <vector>

#include <windows.h>
#include "pf/constraint/FinalSolutionsInfo.h"

namespace Otpf {

class IDataMgr;

// What a save came to. The output bin's results have been announced with
// their message already (to the owner window, if any); NotStored has not.
enum class SaveResult {
  Saved,
  OutputBinConflict,  // the finishing needs more than one bin: nothing saved
  OutputBinNotSet,    // the bin the finishing needs cannot be set: nothing saved
  NotStored,          // a store could not be written
};

// The bins the current finishing requires instead of the chosen one, by the
// output-bin decorator over the data manager's constraint handler; none
// without a handler.
void FindRequiredOutputBins(IDataMgr& dataMgr, CFinalSolutionsInfo& solutions);

// Writes one length of the chosen finishing size ("FinishingSizeLength" or
// "FinishingSizeWidth"): a named size's lengths are its own, the user's own
// size keeps the typed ones. The binding page's length fields do it as
// they show, and every save does it for both.
void FollowFinishingSize(IDataMgr& dataMgr, bool length);

// Settles the output bins for a save (those given, else those
// FindRequiredOutputBins finds): more than one bin is a conflict the person
// must resolve, one bin is taken through the constraint chain of a choice
// and announced. Then the public devmode follows the driver's settings
// (`coreKind` 0 Unidrv, 1 PostScript core). Saved means the settings may be
// saved now; nothing is saved here.
SaveResult SettleBeforeSave(IDataMgr& dataMgr, HWND owner, DWORD coreKind,
                            const CFinalSolutionsInfo* outputBins = nullptr);

struct SaveOnOkRequest {
  HANDLE printer = nullptr;
  HWND owner = nullptr;  // owns the messages; none on the command line
  DWORD coreKind = 0;
  // The load events whose preserved values (and security-marking blob) are
  // saved, in this order: the sheet's own event, or a scope's.
  std::vector<DWORD> events;
  // The output bins to settle; found by FindRequiredOutputBins when none.
  const CFinalSolutionsInfo* outputBins = nullptr;
  // The settings were settled after the last choice: not settled again.
  bool settled = false;
};

// The save on OK: the user's own preferences marked as such, the settle
// step, then each event's stores. Stops at the first step that fails.
SaveResult SaveOnOk(IDataMgr& dataMgr, const SaveOnOkRequest& request);

}  // namespace Otpf
