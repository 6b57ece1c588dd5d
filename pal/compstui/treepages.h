#pragma once
// Stand-in only: what CommonPropertySheetUIW recorded of the option-item
// tree pages (CPSFUNC_ADD_PCOMPROPSHEETUIW) that callers added, since the
// stand-in does not show those pages itself.

#include <vector>

#include <compstui.h>

namespace pal {

struct TreePageRecord {
  WString callerName;
  WORD flags = 0;
  ULONG_PTR userData = 0;
  _CPSUICALLBACK callback = nullptr;
  POPTITEM optItems = nullptr;  // the caller's array, as handed in
  WORD optItemCount = 0;
  std::vector<WString> tabNames;  // of its dialog pages
  std::vector<WORD> templateIds;  // DP_STD_TREEVIEWPAGE and the like
};

// The tree pages of the calling thread's latest CommonPropertySheetUIW, in
// the order they were added.
std::vector<TreePageRecord> RecordedTreePages();

}  // namespace pal
