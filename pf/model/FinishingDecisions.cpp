/*
 * Turns the current print settings, read by name through the model manager, into preview codes,
 * paper names and yes-or-no answers. A failed read or a null manager becomes an empty string, and
 * a separate flag tells an unreadable setting from an empty one where that changes the answer. The
 * staple and punch codes take a table row by option text and a column by the orientation left
 * after N-up. Booklet papers go through the pair tables, and the signature paper starts from that
 * result. Nothing is cached, and only the mailbox rule writes settings.
 */
#include "pf/model/FinishingDecisions.h"

#include <array>
#include <string_view>

#include "pf/common/LocaleHelpers.h"
#include "pf/model/DataMgr.h"
#include "pf/model/DeviceModelMgr.h"
#include "pf/model/ModelQueries.h"

namespace Otpf {

namespace {

// A position option and its code in portrait and otherwise; the row
// without an option takes every other one and ends its table.
struct PositionCode {
  const char* option;
  WORD portrait;
  WORD landscape;
};

// "P_BL_L_TL" gives 8 in portrait and 2 in landscape; an empty or unlisted option takes the last
// row, 6 or 8.
constexpr std::array<PositionCode, 5> kOneStapleCodes{{
    {"P_TL_L_TL", 2, 2}, {"P_TL_L_TR", 2, 4}, {"P_BL_L_TL", 8, 2}, {"P_TR_L_BR", 4, 6}, {nullptr, 6, 8},
}};
constexpr std::array<PositionCode, 4> kTwoStapleCodes{{
    {"P_L_L_T", 1, 3}, {"P_T_L_R", 3, 5}, {"P_B_L_L", 7, 1}, {nullptr, 5, 7},
}};
// Stapling named by neither staple menu item still follows the two-staple
// position.
constexpr std::array<PositionCode, 4> kOtherStapleCodes{{
    {"P_L_L_T", 12, 13}, {"P_T_L_R", 13, 14}, {"P_B_L_L", 15, 12}, {nullptr, 14, 15},
}};
// The punch edge follows the two-staple position.
constexpr std::array<PositionCode, 4> kPunchCodes{{
    {"P_L_L_T", 1, 2}, {"P_T_L_R", 2, 3}, {"P_B_L_L", 4, 1}, {nullptr, 3, 4},
}};

// A null option before the last row would hide the rows behind it, and a table without one would
// let the lookup run off its end, so both are ruled out at compile time.
template <size_t N>
constexpr bool EndsWithCatchAll(const std::array<PositionCode, N>& table) {
  for (size_t i = 0; i + 1 < N; ++i)
    if (table[i].option == nullptr) return false;
  return table[N - 1].option == nullptr;
}
static_assert(EndsWithCatchAll(kOneStapleCodes) && EndsWithCatchAll(kTwoStapleCodes) &&
              EndsWithCatchAll(kOtherStapleCodes) && EndsWithCatchAll(kPunchCodes));

struct FoldCode {
  const char* option;
  WORD code;
};
// Settings are compared with these texts character by character, so changing a spelling here
// changes which settings match. An unlisted type gets 0, the same code as "Off".
constexpr std::array<FoldCode, 9> kFoldCodes{{
    {"Off", 0},
    {"BiFoldSingleInside", 4},
    {"BiFoldSingleOutside", 4},
    {"BiFoldMutiple", 5},
    {"BiFoldAndStapleMultiple", 5},
    {"CTriFoldSingleInside", 3},
    {"CTriFoldSingleOutside", 3},
    {"ZTriFoldSingleInside", 2},
    {"ZTriFoldSingleOutside", 2},
}};

struct PaperPair {
  const char* paperSize;
  const char* bookletPaper;
};
// The first column also serves alone: a paper size found there can be the output paper without a
// matching pair, so a new row may change both tests.
constexpr std::array<PaperPair, 14> kA3DevicePairs{{
    {"A3", "A3"},
    {"A3", "A4"},
    {"A4", "A3"},
    {"A4", "A4"},
    {"A5", "A4"},
    {"A5", "A3"},
    {"B4", "B4"},
    {"B5", "B4"},
    {"Tabloid", "Tabloid"},
    {"Tabloid", "Letter"},
    {"Letter", "Tabloid"},
    {"Letter", "Letter"},
    {"Statement", "Letter"},
    {"Statement", "Tabloid"},
}};
constexpr std::array<PaperPair, 4> kOtherDevicePairs{{
    {"A4", "A4"},
    {"A5", "A4"},
    {"Letter", "Letter"},
    {"Statement", "Letter"},
}};

// N-up layouts that keep the page's orientation on the sheet.
constexpr std::array<std::string_view, 4> kKeepingNup{"None", "4Up", "9Up", "16Up"};

constexpr std::array<const char*, 6> kHeaderFooterItems{
    "HFUserNameToPrint", "HFUserIDToPrint", "HFDocNameToPrint", "HFPageNumberToPrint", "HFDateToPrint", "HFTimeToPrint",
};

// The text is cleared on failure so that nothing the call may have written is taken for a setting.
// Callers pass `readable` where an empty option and a failed read must differ.
std::string Read(IDeviceModelMgr* manager, const char* feature, bool* readable = nullptr) {
  std::string option;
  const bool ok = manager != nullptr && SUCCEEDED(manager->GetOptionString(feature, option));
  if (!ok) option.clear();
  if (readable != nullptr) *readable = ok;
  return option;
}

std::string ReadGlobal(IDeviceModelMgr* manager, const char* keyword) {
  std::string text;
  if (manager == nullptr || FAILED(Otpf::GetGlobalAttributeString(*manager, keyword, text))) text.clear();
  return text;
}

template <size_t N>
WORD PositionCodeOf(const std::array<PositionCode, N>& table, const std::string& option, bool portrait) {
  // The null test has to come first, because comparing a std::string with a null pointer is
  // undefined. The first matching row wins.
  for (const PositionCode& row : table)
    if (row.option == nullptr || option == row.option) return portrait ? row.portrait : row.landscape;
  return 0;  // not reached: the table ends with its catch-all row
}

bool IsPortrait(IDeviceModelMgr* manager) { return GetEffectiveOrientation(manager) == "Portrait"; }

template <size_t N>
bool HasPair(const std::array<PaperPair, N>& table, const std::string& paperSize, const std::string& bookletPaper) {
  for (const PaperPair& row : table)
    if (paperSize == row.paperSize && bookletPaper == row.bookletPaper) return true;
  return false;
}

template <size_t N>
bool IsFirstColumn(const std::array<PaperPair, N>& table, const std::string& paperSize) {
  for (const PaperPair& row : table)
    if (paperSize == row.paperSize) return true;
  return false;
}

}  // namespace

std::string GetEffectiveOrientation(IDeviceModelMgr* manager) {
  const std::string orientation = Read(manager, "Orientation");
  bool nupReadable = false;
  const std::string nup = Read(manager, "MultipleUp", &nupReadable);
  // A model without N-up lays one page on each sheet: nothing turns it.
  bool kept = !nupReadable;
  // `kept` can only go from false to true here, so an unreadable N-up stays kept. One that reads
  // as empty text is not in the list and turns the page.
  for (std::string_view keeping : kKeepingNup) kept = kept || nup == keeping;
  // Everything but exactly "Portrait" counts as landscape, an empty value included. "Portrait"
  // with "2Up" becomes "Landscape", and "Landscape" with "2Up" becomes "Portrait".
  if (orientation == "Portrait") return kept ? "Portrait" : "Landscape";
  return kept ? "Landscape" : "Portrait";
}

WORD GetStaplePositionCode(IDeviceModelMgr* manager) {
  const std::string mixSize = Read(manager, "EnableMixSizePrint");
  bool menuReadable = false;
  const std::string menu = Read(manager, "StapleInMenu", &menuReadable);
  const std::string folding = Read(manager, "FoldingType");
  const std::string oneStaple = Read(manager, "1Staple");
  const std::string twoStaple = Read(manager, "2Staple");
  const bool portrait = IsPortrait(manager);
  if (!menuReadable) return 0;
  // Tested before the menu's "Off", so a saddle stitch gives 11 even when the staple menu is off.
  if (folding == "BiFoldAndStapleMultiple") return 11;
  // Only exactly "False" means one paper size; an unreadable setting counts as mixed. Mixed sizes
  // ignore the staple position and orientation.
  if (mixSize != "False") {
    if (menu == "Off") return 0;
    return menu == "Staple1" ? 9 : 10;
  }
  if (menu == "Off") return 0;
  if (menu == "Staple1") return PositionCodeOf(kOneStapleCodes, oneStaple, portrait);
  if (menu == "Staple2") return PositionCodeOf(kTwoStapleCodes, twoStaple, portrait);
  return PositionCodeOf(kOtherStapleCodes, twoStaple, portrait);
}

WORD GetPunchPositionCode(IDeviceModelMgr* manager) {
  const std::string mixSize = Read(manager, "EnableMixSizePrint");
  bool menuReadable = false;
  const std::string menu = Read(manager, "PunchHoleInMenu", &menuReadable);
  const std::string twoStaple = Read(manager, "2Staple");
  const bool portrait = IsPortrait(manager);
  if (!menuReadable) return 0;
  // Unlike the staple rule, only exactly "True" counts as mixed here, so an unreadable setting
  // goes on to the position table.
  if (mixSize == "True" && menu != "None") return 5;
  if (menu == "None") return 0;
  return PositionCodeOf(kPunchCodes, twoStaple, portrait);
}

WORD GetFoldModeCode(IDeviceModelMgr* manager) {
  const std::string folding = Read(manager, "FoldingType");
  const std::string halfSheet = Read(manager, "ZFoldHalfSheet");
  const std::string mixSize = Read(manager, "EnableMixSizePrint");
  WORD code = 0;
  for (const FoldCode& row : kFoldCodes)
    if (folding == row.option) code = row.code;
  // Runs after the table so that it replaces the folding code: "BiFoldMutiple" gives 5, but with
  // the half sheet "On" it becomes 6 for mixed sizes and 1 otherwise.
  if (halfSheet == "On") code = mixSize == "True" ? 6 : 1;
  return code;
}

bool IsA3Device(IDeviceModelMgr* manager) {
  if (manager == nullptr) return true;
  return Read(manager, "pfsst_A3Device") != "False";
}

bool IsBookletPaperPairSupported(IDeviceModelMgr* manager, const std::string& paperSize,
                                 const std::string& bookletPaper) {
  return IsA3Device(manager) ? HasPair(kA3DevicePairs, paperSize, bookletPaper)
                             : HasPair(kOtherDevicePairs, paperSize, bookletPaper);
}

bool GetBookletOutputPaper(IDeviceModelMgr* manager, const std::string& paperSize, const std::string& bookletPaper,
                           std::string& paper) {
  const std::string fitToNewPage = Read(manager, "BookletFitToNewPage");
  const bool a3 = IsA3Device(manager);
  // Only exactly "Off" turns fitting off, so an unreadable setting fits. A booklet paper that
  // contains "PaperFromTray" skips the pair test.
  if (fitToNewPage != "Off" && bookletPaper.find("PaperFromTray") == std::string::npos) {
    // On an A3 device "A4" with "A3" is a listed pair and gives "A4"; "Legal" with "A3" is not and
    // gives "A3".
    paper = IsBookletPaperPairSupported(manager, paperSize, bookletPaper) ? paperSize : bookletPaper;
    return true;
  }
  // The booklet paper plays no part from here on; the page's own size is kept if the device's
  // table lists it.
  if (a3 ? IsFirstColumn(kA3DevicePairs, paperSize) : IsFirstColumn(kOtherDevicePairs, paperSize)) {
    paper = paperSize;
    return true;
  }
  if (IsLetterPaperCountry())
    paper = a3 ? "Tabloid" : "Letter";
  else
    paper = a3 ? "A3" : "A4";
  return true;
}

bool GetSignaturePaperSize(IDeviceModelMgr* manager, const std::string& paperSize, const std::string& bookletPaper,
                           std::string& paper) {
  // The result can be ignored because every path sets `paper` and returns true.
  GetBookletOutputPaper(manager, paperSize, bookletPaper, paper);
  // The tabloid keyword decides for both "Tabloid" and "Letter", the letter keyword for
  // "Statement" alone. A keyword that cannot be read is empty, not "False", and leaves the paper
  // as it is.
  if ((paper == "Tabloid" || paper == "Letter") &&
      ReadGlobal(manager, "*CapSupport_PSSignatureSizeTabloid:") == "False")
    paper = "A4";
  if (paper == "Statement" && ReadGlobal(manager, "*CapSupport_PSSignatureSizeLetter:") == "False") paper = "A4";
  return true;
}

bool HasWatermarkName(IDeviceModelMgr* manager) {
  WString name;
  return manager != nullptr && SUCCEEDED(Otpf::GetOptionWide(*manager, "wmName", name)) && !name.empty();
}

bool IsHeaderFooterEnabled(IDeviceModelMgr* manager) {
  for (const char* item : kHeaderFooterItems)
    if (Read(manager, item) == "On") return true;
  return false;
}

bool IsWarningDisplayShown(IDeviceModelMgr* manager) { return Read(manager, "WarningDisplaying") == "Show"; }

bool IsCenterTrayDefaultOutBin(IDeviceModelMgr* manager) {
  return ReadGlobal(manager, "*CapSupport_CFIN_DEFAULTOUTBIN_CENTER:") == "True";
}

bool ApplyMailboxBinSelection(IDeviceModelMgr* manager, const std::string& requestedMethod) {
  bool readable = false;
  // The read comes first in the condition, so `readable` is set before it is tested. A null
  // manager also leaves here, which the dereferences below rely on.
  if (Read(manager, "SpecifyMailboxBin", &readable) != "System" || !readable) return false;
  // Both values are read before any write; the old method is needed later to undo the change.
  const std::string method = Read(manager, "OutputMethod");
  const std::string bin = Read(manager, "OutputBin");
  constexpr std::string_view kMailBin = "MailBin";
  const bool fromMailboxOrTray = method.find(kMailBin) != std::string::npos || bin == "TopTray" || bin == "CenterTray";
  if (requestedMethod == method || requestedMethod.find(kMailBin) == std::string::npos || !fromMailboxOrTray)
    return false;
  // The method goes first, so a refusal here leaves the bin untouched and nothing to undo.
  if (FAILED(Otpf::SetOptionString(*manager, "OutputMethod", requestedMethod))) return false;
  std::string mainBin = requestedMethod;
  mainBin[3] = 'n';  // "MailBin5" -> "MainBin5"; the text holds "MailBin", so it has a fourth character
  if (SUCCEEDED(Otpf::SetOptionString(*manager, "OutputBin", mainBin))) return true;
  Otpf::SetOptionString(*manager, "OutputMethod", method);
  return false;
}

DWORD MapTrayIndexForComposition(IDataMgr* dataMgr, DWORD tray) {
  std::string composition;
  if (dataMgr == nullptr || FAILED(dataMgr->GetOptionString("TrayComposition", composition))) return tray;
  // After a successful read 0 becomes 1 and 5 becomes 6 under any composition. Trays 3 and 4
  // become 5 and 6 under "4TrayHC" and otherwise stay; the test for 5 and above must come first,
  // or 5 would become 7.
  if (tray == 0) return 1;
  if (tray >= 5) return tray + 1;
  if (tray >= 3 && composition == "4TrayHC") return tray + 2;
  return tray;
}

}  // namespace Otpf
