#pragma once
// Display texts of the paper that the device reports loaded in a tray
// ("PaperSize_Tray<n>", "PaperDirection_Tray<n>", "PaperType_Tray<n>",
// "PaperColor_Tray<n>"), shared by the tray menu items, the paper summary,
// the paper-in-device menu and the tray combo box. Each text function
// answers true when it produced a text; on false the text is empty.

#include <string>

#include <windows.h>

namespace Otpf {

class IDataMgr;

// Description strings: the two bracket characters around the size part of
// a paper-size name, and around the weight part of a paper-type name.
inline constexpr UINT kPaperSizeBracketsString = 35091;
inline constexpr UINT kPaperTypeBracketsString = 35092;
// A tray number the device reports its paper under has at most two digits.
inline constexpr DWORD kLargestReportedTray = 99;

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

// The pieces the texts above are made of, for the menus that show the
// trays' paper under features of their own.

// The text without its last bracketed part: the first two characters of
// `marks` are the opening and closing marks; the last of each are looked
// for, the opening one first. One blank before the part goes with it.
WString RemoveBracketedPart(const WString& text, const WString& marks);
// A size name as a tray shows it: the short name, or the full one when its
// short name is among `sharedNames`.
WString ChooseTraySizeName(const WString& fullName, IDataMgr* dataMgr, const WString& sharedNames);
// A size option's display name in `sizeFeature` as a tray shows it; false
// for none or "unknown".
bool GetTraySizeOptionText(const std::string& sizeFeature, const std::string& option, WString& text,
                           IDataMgr* dataMgr, const WString& sharedNames);
// A custom size in micrometres, as "210x297mm", or as "8.5x11.0"" when the
// user's units are inches; false when the units cannot be read.
bool FormatCustomPaperSize(long width, long length, WString& text, IDataMgr* dataMgr);
// w and l of a custom size value "*Size:w,l", in micrometres; false unless
// the ':' and then the ',' are found.
bool ParseCustomPaperSize(const std::string& value, long& width, long& length);
// A type option's text in `typeFeature`: the user's name of a custom type,
// or the display name without its weight part; false for none or "unknown".
// `displayName` tells which of the two it is.
bool GetTrayTypeOptionText(const std::string& typeFeature, const std::string& option, WString& text,
                           IDataMgr* dataMgr, bool* displayName = nullptr);

}  // namespace Otpf
