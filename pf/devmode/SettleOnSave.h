#pragma once
// The step between a confirmed choice and its save, taken alike by the
// property sheets' OK and the command line's save: the output bin that the
// finishing requires replaces the chosen one through the constraints (so the
// job words that follow the bin follow it too), and the public devmode is
// brought into line with the driver's settings.

#include <windows.h>
#include "pf/constraint/FinalSolutionsInfo.h"

namespace Otpf {

class IDataMgr;

// The bins the current finishing requires instead of the chosen one, by the
// output-bin decorator over the data manager's constraint handler; none
// without a handler.
void FindRequiredOutputBins(IDataMgr& dataMgr, CFinalSolutionsInfo& solutions);

// Writes one length of the chosen finishing size ("FinishingSizeLength" or
// "FinishingSizeWidth"): a named size's lengths are its own, the user's own
// size keeps the typed ones. The binding page's length fields do it as
// they show, and every save does it for both.
void FollowFinishingSize(IDataMgr& dataMgr, bool length);

// Settles the settings found by FindRequiredOutputBins for a save: more than
// one bin is a conflict the person must resolve, one bin is taken through
// the constraint chain of a choice and announced. Then the public devmode
// follows the driver's settings (`coreKind` 0 Unidrv, 1 PostScript core).
// A named finishing size's lengths are written too. S_OK when the settings
// can be saved; E_FAIL after the message saying why not, with nothing
// saved.
HRESULT SettleBeforeSave(IDataMgr& dataMgr, HWND owner, DWORD coreKind, const CFinalSolutionsInfo& outputBins);

}  // namespace Otpf
