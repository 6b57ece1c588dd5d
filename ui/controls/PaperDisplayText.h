#pragma once
// Display texts of the paper that the device reports loaded in a tray
// ("PaperSize_Tray<n>", "PaperDirection_Tray<n>", "PaperType_Tray<n>",
// "PaperColor_Tray<n>"), shared by the tray menu items, the paper summary
// and the tray combo box. Each text function answers true when it produced
// a text; on false the text is empty.
//
// These are the plain forms the tray combo needs; the paper summary's tab
// brings the rest of their family.

#include <string>

#include <windows.h>

namespace Otpf {

class IDataMgr;

// A size option's short name (its bracketed dimensions removed, unless
// another tray holds a paper of the same short name: `sharedNames` lists
// those as "|name|"), or a custom "*Size:w,l" in millimetres or inches.
bool GetPaperSizeDisplayText(const std::string& feature, WString& text, IDataMgr* dataMgr,
                             const WString& sharedNames);
// The feed direction ("LEF", "SEF") as description string 35089 or 35090,
// swapped when "pfsst_FeedDirection" reads "FB".
bool GetFeedDirectionText(const std::string& feature, WString& text, IDataMgr* dataMgr);
// The value as a "PaperType" option's display name without its weight, or
// the user's name of a custom type.
bool GetPaperTypeDisplayText(const std::string& feature, WString& text, IDataMgr* dataMgr);
// The value as a "PaperColor" option's display name, or a custom name.
bool GetPaperColorDisplayText(const std::string& feature, WString& text, IDataMgr* dataMgr);
// Removes the last bracketed part whose two brackets are description string
// `number`, with one blank before it; mode 1 only when the part names a
// paper weight.
void RemoveBracketedPart(WString& text, UINT number, IDataMgr* dataMgr, int mode);
// "|name|" for each short paper-size name that more than one listed tray
// holds, in ascending order.
void CollectSharedTrayPaperNames(WString& text, IDataMgr* dataMgr);

}  // namespace Otpf
