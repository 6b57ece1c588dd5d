// The job options: the settings of a device context condensed into the
// record page output decides by, and the helpers the escape handlers and
// the tray choice ask.

#include "render/engine/JobOptions.h"

#include <cstring>
#include <string_view>

#include "pf/ddm/JobInfoRecord.h"
#include "pf/ddm/PropertyIds.h"
#include "render/base/EngineLocks.h"
#include "render/base/PropertyStore.h"
#include "render/bridge/DeviceModelBridge.h"
#include "render/bridge/PdevView.h"
#include "render/ddd/DddRecord.h"

namespace Otrender {

// Row order matters, because JobOptFindTokenDef answers with the first row whose function matches
// and whose minimum version is reached. The rows of 4354 therefore run from the highest minimum
// down: version 0x01010650 skips the 0x01010701 row and takes the one with data 16. With the
// lowest minimum first, the other two would never be reached.
const PrivateGateRow kPrivateGateTable[kPrivateGateRows] = {
    {4353, 4209, 0x01010501, {32655, 65280, 65280}}, {4354, 4210, 0x01010701, {48, 0, 0}},
    {4354, 4210, 0x01010601, {16, 0, 0}},            {4354, 4210, 0x01010501, {0, 0, 0}},
    {4355, 4211, 0x01010601, {31, 0, 0}},            {4356, 4212, 0x01010501, {799, 139, 0}},
    {4360, 4216, 0x01010501, {1, 0, 0}},             {4357, 4213, 0x01010501, {0, 0, 0}},
    {4358, 4215, 0x01010501, {0, 0, 0}},             {4359, 4215, 0x01010501, {0, 0, 0}},
    {4368, 4224, 0x01010501, {1, 0, 0}},             {4369, 4225, 0x01010501, {1, 0, 0}},
    {4370, 4226, 0x01010501, {1, 0, 0}},             {4371, 4227, 0x01010501, {1, 0, 0}},
    {4372, 4228, 0x01010501, {1, 0, 0}},             {4373, 4229, 0x01010501, {1, 0, 0}},
    {4374, 4230, 0x01010501, {1, 0, 0}},
};

namespace {

using Otpf::kPropAddin;
using Otpf::kPropBackCoverOn;
using Otpf::kPropBackCoverTray;
using Otpf::kPropBalancedSignatureSheets;
using Otpf::kPropBannerMode;
using Otpf::kPropBannerTray;
using Otpf::kPropBookletFinishing;
using Otpf::kPropBookletFoldStaple;
using Otpf::kPropBookletKind;
using Otpf::kPropCollate;
using Otpf::kPropColorLock;
using Otpf::kPropColorLockOn;
using Otpf::kPropColorMode;
using Otpf::kPropCopies;
using Otpf::kPropCopyCountLocked;
using Otpf::kPropCropToClip;
using Otpf::kPropDuplex;
using Otpf::kPropDuplexOption;
using Otpf::kPropFewColorPrint;
using Otpf::kPropInsertOn;
using Otpf::kPropInsertSheet1;
using Otpf::kPropInsertTray;
using Otpf::kPropLayoutKind;
using Otpf::kPropMixedSizeFit;
using Otpf::kPropNearGray;
using Otpf::kPropNoDriverCollation;
using Otpf::kPropNoMargins;
using Otpf::kPropNoPageColorMode;
using Otpf::kPropOutputPaper;
using Otpf::kPropPageItem1;
using Otpf::kPropPageItem1On;
using Otpf::kPropPageText1;
using Otpf::kPropPageText2;
using Otpf::kPropPageTextOption1;
using Otpf::kPropPageTextOption2;
using Otpf::kPropPagesPerSheet;
using Otpf::kPropPageTextsFirst;
using Otpf::kPropPaperType;
using Otpf::kPropPdlBannerOn;
using Otpf::kPropPdlBannerPrinted;
using Otpf::kPropPdlBannerTray;
using Otpf::kPropPerPageDuplex;
using Otpf::kPropPosterLayout;
using Otpf::kPropPosterMarks;
using Otpf::kPropPunchEdge;
using Otpf::kPropPunchKind;
using Otpf::kPropRecallMode;
using Otpf::kPropRecallName;
using Otpf::kPropRenderOption1;
using Otpf::kPropRenderOption2;
using Otpf::kPropReverseOrder;
using Otpf::kPropSignatureSheets;
using Otpf::kPropSkipEmptyPages;
using Otpf::kPropSlipSheetCopy;
using Otpf::kPropSlipSheets;
using Otpf::kPropSpecifiedMargins;
using Otpf::kPropStapleEdge;
using Otpf::kPropStoreInPrinter;
using Otpf::kPropTonerSave;

// HasText compares this with a 64-bit answer, so it matches 0x00000000FFFFFFFF and not a value
// with all 64 bits set.
constexpr uint32_t kUnavailable = 0xFFFFFFFFu;
// These function numbers must agree with the first column of kPrivateGateTable; JobOptFindTokenDef
// attaches extra conditions to them beyond the version.
constexpr uint16_t kFunctionDirectBlt = 4354;
constexpr uint16_t kFunctionPageColorMode = 4355;
constexpr uint16_t kFunctionLayout = 4356;
// Both ends are included, so the range covers the seven consecutive functions at the end of the
// gate table.
constexpr uint16_t kFunctionFirstOwnerToken = 4368;
constexpr uint16_t kFunctionLastOwnerToken = 4374;
constexpr WORD kItemTray = 0x8002;
constexpr WORD kItemPaperType = 0x8003;
// The index counts from zero, so a record must have at least six fields before this one may be
// read.
constexpr int kDddTrayFlagField = 5;

// Name tables: a text and the code it gives.
struct NamedCode {
  // Names are compared whole and with case, so a text that differs in one letter gets the fallback
  // code of the lookup.
  const char* name;
  int32_t code;
};
constexpr NamedCode kPrintModes[] = {{"NormalPrint", kPrintModeNormal},
                                     {"SecurePrint", kPrintModeSecure},
                                     {"SamplePrint", kPrintModeSample},
                                     {"DelayedPrint", kPrintModeDelayed},
                                     {"SaveToMailBox", kPrintModeMailbox}};
constexpr NamedCode kEmphasisPrints[] = {
    {"ShadeRedTextLight", 1}, {"ShadeRedTextDark", 2}, {"UnderlineRedText", 3}};
constexpr NamedCode kDualColors[] = {{"DualColorRed", 1},  {"DualColorBlue", 2},    {"DualColorGreen", 3},
                                     {"DualColorCyan", 4}, {"DualColorMagenta", 5}, {"DualColorYellow", 6}};
// The codes do not follow the numbers in the names: Type2 gives 3, Type3 gives 2 and Type4 gives
// 0.
constexpr NamedCode kTransparencyMethods[] = {{"Type1", 1}, {"Type2", 3}, {"Type3", 2}, {"Type4", 0}};
constexpr const char* kLargeMixedPapers[] = {"A3", "B4", "Tabloid", "8KAI", "8KAI_GCO"};
constexpr const char* kTurnedCommentLayouts[] = {"2Up", "6Up", "8Up", "32Up"};
// One page per side is not listed because it is the starting value; a number missing here, such as
// 3, falls back to it.
constexpr uint16_t kNupValues[] = {2, 4, 8, 9, 16, 32};

// The two tile counts of the poster codes.
struct PosterCode {
  // The tile counts cannot be had by splitting the code into bytes: 258 is 0x0102 and gives 2
  // columns by 1 row, while 259 is 0x0103 and gives 1 column by 3 rows.
  uint32_t code;
  // Columns come first, then rows.
  uint16_t tiles[2];
};
constexpr PosterCode kPosterCodes[] = {{258, {2, 1}}, {259, {1, 3}}, {260, {1, 4}},
                                       {514, {2, 2}}, {771, {3, 3}}, {1028, {4, 4}}};

// The settings of one context as the options read them.
class OptionReader {
 public:
  // The context is kept as a plain pointer and is not checked here, so callers must rule out null
  // first and keep the context alive while they read.
  explicit OptionReader(EnginePdev* context) : m_context(context) {}

  // The 32-bit value at the table's type and width; an unreadable property
  // is the store's unavailable value, which counts as set.
  uint32_t Value(WORD id) const { return static_cast<uint32_t>(PropGet(m_context, id, 0, 0)); }
  // Reads the property as the type the caller names instead of the type in the property table,
  // with the width that belongs to that type.
  uint32_t Typed(WORD id, WORD type) const {
    return static_cast<uint32_t>(PropGet(m_context, id, type, PropTypeWidth(type)));
  }
  uint32_t Byte(WORD id) const { return Typed(id, kPropByte); }
  bool Set(WORD id) const { return Value(id) != 0; }
  // Stricter than Set: a nonzero value other than the expected one, including the unavailable
  // value, does not match.
  bool Is(WORD id, uint32_t value) const { return Value(id) == value; }
  bool HasText(WORD id) const {
    const uint64_t text = PropGet(m_context, id, kPropText, 0);
    // The two comparisons must precede the dereference, since neither the unavailable value nor
    // zero is a pointer to text. A text whose first character is the terminator counts as none.
    return text != kUnavailable && text != 0 && reinterpret_cast<const WCHAR*>(text)[0] != 0;
  }
  // A feature's value compared exactly; an unreadable feature is unequal.
  bool Feature(const char* feature, std::string_view value) const {
    // The zeroed buffer ends as an empty string even where nothing is written to it. The
    // comparison covers the whole text, so "On" does not match "OnLine".
    char buffer[256] = {};
    return DmGetFeatureValue(m_context->pdev, feature, sizeof buffer, buffer) && value == buffer;
  }
  // A feature with a value of any text; an unreadable feature has none.
  bool FeatureHasValue(const char* feature) const {
    char buffer[256] = {};
    return DmGetFeatureValue(m_context->pdev, feature, sizeof buffer, buffer) && buffer[0] != 0;
  }
  bool FeatureIn(const char* feature, std::initializer_list<const char*> values) const {
    char buffer[256] = {};
    if (!DmGetFeatureValue(m_context->pdev, feature, sizeof buffer, buffer)) return false;
    for (const char* value : values)
      if (std::strcmp(value, buffer) == 0) return true;
    return false;
  }
  // The row count is deduced from the table, so a table can grow without a change here. The
  // fallback serves both an unreadable feature and a name the table lacks.
  template <size_t N>
  int32_t FeatureCode(const char* feature, const NamedCode (&table)[N], int32_t otherwise) const {
    char buffer[256] = {};
    if (!DmGetFeatureValue(m_context->pdev, feature, sizeof buffer, buffer)) return otherwise;
    for (const NamedCode& row : table)
      if (std::strcmp(row.name, buffer) == 0) return row.code;
    return otherwise;
  }
  // A missing keyword and any text other than exactly "True" both mean that the device lacks the
  // capability.
  bool Capability(const char* keyword) const {
    char buffer[32] = {};
    return DmGetKeyword(m_context->pdev, keyword, sizeof buffer, buffer) && std::strcmp(buffer, "True") == 0;
  }

 private:
  EnginePdev* m_context;
};

// Follows the device view to its document information and on to the job record. A missing link, a
// missing job type or an unknown one such as "Fax" ends in the normal mode, so the caller has no
// failure to handle.
int32_t ReadPrintMode(EnginePdev* context) {
  const JobDocument* info = context->pdev != nullptr ? context->pdev->GetDocumentInfo() : nullptr;
  if (info == nullptr) return kPrintModeNormal;
  const char* type = info->m_jobRecord.GetItemString(Otpf::kJobItemJobType);
  if (type == nullptr) return kPrintModeNormal;
  // The length is capped at 255 characters, which bounds the scan if the item has no terminator. A
  // longer text is compared cut off and matches no name.
  const std::string_view text(type, strnlen(type, 255));
  for (const NamedCode& row : kPrintModes)
    if (text == row.name) return row.code;
  return kPrintModeNormal;
}

bool IsLargeMixedPaper(const OptionReader& read) {
  for (const char* paper : kLargeMixedPapers)
    if (read.Feature("MixPageSize_RM", paper)) return true;
  return false;
}

// The comment's orientation and staple code from the staple edge.
uint16_t CommentOrientationCode(const OptionReader& read, uint16_t code) {
  const bool portrait = read.Feature("Orientation", "Portrait");
  // For 774 the orientation alone decides, and the layouts in the list swap it. Landscape with 2Up
  // counts as portrait and gives 259, landscape with 1Up gives 515, and portrait with 2Up gives
  // 515.
  if (code == 774) {
    bool turned = false;
    for (const char* layout : kTurnedCommentLayouts) turned = turned || read.Feature("MultipleUp", layout);
    const bool asPortrait = portrait != turned;
    return asPortrait ? 259 : 515;
  }
  // Only 1542 and 1799 are resolved further; other codes go out as they came in.
  if (code != 1542 && code != 1799) return code;
  const bool large = IsLargeMixedPaper(read);
  const bool staple1 = read.Feature("StapleInMenu", "Staple1");
  // Here the bind position replaces the page orientation. With Pattern1 and Staple1 a large paper
  // gives 259 and another paper 260; without Staple1 they give 771 and 257.
  if (read.Feature("pfsst_MixSizeSettingPattern", "Second") && read.Feature("FitToOrientation", "On")) {
    if (read.Feature("BindPosition", "Pattern1")) return large ? (staple1 ? 259 : 771) : (staple1 ? 260 : 257);
    return large ? (staple1 ? 515 : 771) : (staple1 ? 259 : 257);
  }
  if (staple1) return portrait ? 259 : 515;
  // For two and four staples a large paper overrides the orientation, whereas the single staple
  // above ignores the paper size.
  if (read.Feature("StapleInMenu", "Staple2")) return large ? 771 : (portrait ? 257 : 514);
  if (read.Feature("StapleInMenu", "Staple4")) return large ? 2827 : (portrait ? 2313 : 2570);
  return code;
}

// Unlike CommentOrientationCode this resolves 1542 only, so 1799 passes through unchanged. The
// large papers are tested first and give 771 whatever the pattern and orientation are.
uint16_t MixedSizeCode(const OptionReader& read, uint16_t code) {
  if (code != 1542) return code;
  if (IsLargeMixedPaper(read)) return 771;
  // Fitting to the orientation gives 257 even for a landscape page, which would otherwise get 514.
  if (read.Feature("pfsst_MixSizeSettingPattern", "Second") && read.Feature("FitToOrientation", "On")) return 257;
  return read.Feature("Orientation", "Portrait") ? 257 : 514;
}

}  // namespace

// Fills the record from top to bottom, and many steps read fields set by earlier ones, so their
// order has to stay. The colour mode needs the near-gray flag, the per-page duplex needs the
// poster, save and slip-sheet modes, and the whole-document flag needs the collation and order
// flags. Some fields are written only under a condition and otherwise keep what the caller's
// record held.
int JobOptReadPrintModes(JobSettings* settings, EnginePdev* context, uint32_t pdlVersion, const void* blockA,
                         const void* blockB, const void*) {
  if (settings == nullptr || context == nullptr) return -1;
  JobSettings& s = *settings;
  const OptionReader read(context);
  s.pdlVersion = pdlVersion;
  OSVERSIONINFOW version{};
  // GetVersionExW requires the structure's size to be set before the call. If the call fails, the
  // version fields of the record stay as they were.
  version.dwOSVersionInfoSize = sizeof version;
  if (GetVersionExW(&version)) {
    s.osMajor = static_cast<uint16_t>(version.dwMajorVersion);
    s.osMinor = static_cast<uint16_t>(version.dwMinorVersion);
  }

  // Colour.
  s.nearGray = read.Set(kPropNearGray) ? 1 : 0;
  // Value 3 depends on the near-gray flag read just above: with it the mode is 0, without it 2.
  // Values outside 1 to 3 give 0 as well.
  switch (read.Value(kPropColorMode)) {
    case 1: s.colorMode = 1; break;
    case 2: s.colorMode = 2; break;
    case 3: s.colorMode = s.nearGray ? 0 : 2; break;
    default: s.colorMode = 0; break;
  }
  // Detection applies only where the colour mode came out as 0, so this must follow the switch.
  s.colorDetect = read.Set(kPropColorLockOn) && read.Byte(kPropFewColorPrint) == 1 && s.colorMode == 0 ? 1 : 0;
  s.colorDetectLimit = 0;
  s.colorDetectMode = 0;
  if (s.colorDetect) {
    // One number carries two settings: the low byte is the limit and bits 8 to 11 are the kind.
    // For example 0x0132 gives limit 50 and kind 1. Kinds above 2 turn detection off again.
    const uint32_t lock = read.Value(kPropColorLock);
    s.colorDetectLimit = static_cast<uint8_t>(lock & 0xFF);
    const uint32_t kind = (lock >> 8) & 0xF;
    if (kind <= 2)
      s.colorDetectMode = static_cast<uint8_t>(kind);
    else
      s.colorDetect = 0;
  }

  // A devmode's duplex value outside 1 to 3 (0 is common from applications)
  // prints one-sided rather than failing the document.
  const uint32_t duplex = read.Value(kPropDuplex);
  s.sides = duplex == 2 || duplex == 3 ? 2 : 1;
  const uint32_t nup = read.Value(kPropPagesPerSheet);
  s.pagesPerSide = 1;
  for (uint16_t value : kNupValues)
    if (nup == value) s.pagesPerSide = value;
  s.skipEmptyPages = read.Set(kPropSkipEmptyPages) ? 1 : 0;
  s.printMode = ReadPrintMode(context);
  const bool boxPrint = read.Capability("*CapSupport_CONST_BOXPRINT:");
  // The print mode alone is not enough. On a device without the box-print capability a mailbox job
  // keeps its booklet, covers and inserted sheets.
  const bool mailbox = boxPrint && s.printMode == kPrintModeMailbox;

  // Poster and booklet.
  const uint32_t layout = read.Value(kPropLayoutKind);
  // This is provisional: the mode is taken back below if the poster code is not in the table.
  s.posterMode = layout == 1 ? 1 : 0;
  s.posterColumns = s.posterRows = 0;
  bool posterCode = false;
  for (const PosterCode& row : kPosterCodes) {
    if (read.Value(kPropPosterLayout) != row.code) continue;
    s.posterColumns = row.tiles[0];
    s.posterRows = row.tiles[1];
    posterCode = true;
  }
  // Layout 1 with an unknown code such as 600 prints as no poster. The marks are derived
  // afterwards so that they go off with it.
  if (!posterCode) s.posterMode = 0;
  s.posterMarks = s.posterMode && read.Set(kPropPosterMarks) ? 1 : 0;
  s.bookletMode = layout == 2 && !mailbox ? 1 : 0;
  s.bookletKind = 0;
  s.sheetsPerSignature = 0;
  s.bookletFoldStaple = 0;
  if (s.bookletMode) {
    const uint32_t finishing = read.Byte(kPropBookletKind);
    // Values above 2 fall back to kind 0, which has no sheet count.
    s.bookletKind = finishing <= 2 ? static_cast<int32_t>(finishing) : 0;
    // Kinds 1 and 2 take their sheet count from different properties; for kind 0 the count stays
    // 0.
    if (s.bookletKind == 1)
      s.sheetsPerSignature = static_cast<uint16_t>(read.Value(kPropBalancedSignatureSheets));
    if (s.bookletKind == 2) s.sheetsPerSignature = static_cast<uint16_t>(read.Value(kPropSignatureSheets));
    // Only kind 1 can be folded and stapled. The combined-finishing capability decides which
    // property is asked, and the value that means yes differs: 2 in one and 1 in the other.
    if (s.bookletKind == 1 && read.Capability("*CapSupport_TJCL_BKTP:")) {
      if (read.Capability("*CapSupport_COMBO_BKLT_FINISHING:"))
        s.bookletFoldStaple = read.Byte(kPropBookletFinishing) == 2 ? 1 : 0;
      else
        s.bookletFoldStaple = read.Typed(kPropBookletFoldStaple, kPropNumber) == 1 ? 1 : 0;
    }
  }

  // Header and footer texts.
  const bool texts = read.HasText(kPropPageText1) && read.HasText(kPropPageText2);
  // Both texts must be non-empty. Then exactly one of the two flags is set, chosen by the order
  // property; with one text missing both stay 0.
  s.pageTexts[0] = texts && read.Set(kPropPageTextsFirst) ? 1 : 0;
  s.pageTexts[1] = texts && !read.Set(kPropPageTextsFirst) ? 1 : 0;
  s.pageTextOptions[0] = s.pageTextOptions[1] = 0;
  if (texts) {
    s.pageTextOptions[0] = static_cast<int32_t>(read.Value(kPropPageTextOption1));
    s.pageTextOptions[1] = static_cast<int32_t>(read.Value(kPropPageTextOption2));
  }
  // When several pages share a side, or the job is a booklet, the settings that vary from page to
  // page below are switched off.
  const bool grouped = s.pagesPerSide > 1 || s.bookletMode;
  s.perPagePaper = read.Is(kPropOutputPaper, 267) && !grouped ? 1 : 0;
  s.perPageTray = grouped ? 0 : 1;
  s.saveMode = read.Is(kPropStoreInPrinter, 1) ? 1 : 0;
  // 0 means no slip sheets; with them on, the second property chooses between 1 and 2.
  s.slipSheetMode = !read.Set(kPropSlipSheets) ? 0 : (read.Byte(kPropSlipSheetCopy) != 0 ? 2 : 1);
  // Every condition must hold, and the version must be at least 0x01020008. The print mode is
  // tested directly rather than through the mailbox flag above, so a mailbox job is excluded on
  // every device.
  s.perPageDuplex = read.Set(kPropPerPageDuplex) && read.Set(kPropDuplexOption) && pdlVersion > 0x01020007 &&
                            !grouped && s.printMode != kPrintModeMailbox && !s.posterMode && !s.saveMode &&
                            s.slipSheetMode == 0
                        ? 1
                        : 0;
  // Below 0x01010701 the answer is -1, which keeps an option the version does not have apart from
  // one that is switched off.
  s.renderOption[0] = pdlVersion < 0x01010701 ? -1 : (read.Set(kPropRenderOption1) ? 1 : 0);
  s.renderOption[1] = pdlVersion < 0x01010701 ? -1 : (read.Set(kPropRenderOption2) ? 1 : 0);
  s.recallMode = read.Is(kPropRecallMode, 1) && read.HasText(kPropRecallName) ? 1 : 0;

  // Banner and interposer sheets.
  const bool interposeByPdl = read.Capability("*CapSupport_INTERPOSER_BY_PDL:");
  // The PDL banner takes precedence when the device supports it and it is on; the ordinary banner
  // mode and tray are then not read.
  if (interposeByPdl && read.Is(kPropPdlBannerOn, 1)) {
    s.coverTray = static_cast<uint16_t>(read.Value(kPropPdlBannerTray));
    // Tray 264 forces mode 2 even when the cover is marked as printed, so the tray has to be read
    // first.
    s.frontCoverMode = read.Set(kPropPdlBannerPrinted) && s.coverTray != 264 ? 1 : 2;
  } else {
    const uint32_t banner = read.Value(kPropBannerMode);
    // Mode 2 needs version 0x01020000 or later; an older one gets no front cover rather than mode
    // 1.
    s.frontCoverMode = banner == 1 ? 1 : banner == 2 && pdlVersion > 0x0101FFFF ? 2 : 0;
    s.coverTray = static_cast<uint16_t>(read.Value(kPropBannerTray));
  }
  s.backCover = s.insertedSheets = 0;
  if (interposeByPdl) {
    s.backCover = read.Is(kPropBackCoverOn, 1) ? 1 : 0;
    s.insertedSheets = read.Is(kPropInsertOn, 1) ? 1 : 0;
    s.backCoverTray = static_cast<uint16_t>(read.Value(kPropBackCoverTray));
    s.insertTray = static_cast<uint16_t>(read.Value(kPropInsertTray));
  }
  // This must follow both banner branches, and it precedes the inserted-sheet table so that the
  // table is emptied too. The tray numbers keep their values.
  if (mailbox) s.frontCoverMode = s.backCover = s.insertedSheets = 0;
  // The inserted-sheet table counts only with inserted sheets on: page
  // output walks its entries whatever the switch says.
  for (WORD k = 0; k < 20; ++k)
    s.insertAt[k] = s.insertedSheets ? static_cast<uint16_t>(read.Value(static_cast<WORD>(kPropInsertSheet1 + k))) : 0;

  // A chosen watermark is stamped on every logical page: the user-interface
  // plug-in draws it at each page's end once the page query asks for it.
  s.stampModeB = read.FeatureHasValue("wmName") ? 1 : 0;

  // Page items.
  s.pageItemsOn = 0;
  // The switches and the values are two parallel runs of six properties. An item whose switch is
  // not exactly 1 is stored as -1, so a value of 0 remains usable.
  for (WORD k = 0; k < 6; ++k) {
    const bool on = read.Byte(static_cast<WORD>(kPropPageItem1On + k)) == 1;
    s.pageItems[k] = on ? static_cast<int16_t>(read.Value(static_cast<WORD>(kPropPageItem1 + k))) : -1;
    if (on) s.pageItemsOn = 1;
  }
  // This tests the layout property and not the booklet mode of the record, which a mailbox job may
  // have cleared.
  s.bookletPageItems = s.pageItemsOn && layout == 2 && nup == 1 &&
                               read.Capability("*CapSupport_SWITCH_BOOKLET_HEADERFOOTER:")
                           ? 1
                           : 0;

  // Copies and order.
  s.addinSwitch = static_cast<int32_t>(read.Value(kPropAddin));
  s.transposeImages = s.addinSwitch != 0 ? 0 : 1;
  s.stapleEdge = static_cast<uint16_t>(read.Value(kPropStapleEdge));
  s.punchEdge = static_cast<uint16_t>(read.Value(kPropPunchEdge));
  s.noMargins = read.Is(kPropNoMargins, 1) ? 1 : 0;
  s.specifiedMargins = read.Is(kPropSpecifiedMargins, 1) ? 1 : 0;
  s.copies = static_cast<uint16_t>(read.Value(kPropCopies));
  s.collate = read.Is(kPropCollate, 1) ? 1 : 0;
  // Besides both blocks, collation by the driver needs a copy count other than 1, the collate
  // setting and a property value of exactly 0 for its lock-out.
  s.driverCollation = s.copies != 1 && s.collate && blockA != nullptr && blockB != nullptr &&
                              read.Typed(kPropNoDriverCollation, kPropNumber) == 0
                          ? 1
                          : 0;
  s.reverseOrder = read.Set(kPropReverseOrder) ? 1 : 0;
  // The security-marking option marks a watermark job only together with the
  // job flag, and no step of the job sets that flag: the option never marks
  // the job.
  s.watermarkOption = 0;
  // Any one of these needs the pages held back: in reverse order, for instance, the last page goes
  // first and is not known until the document ends.
  s.storeWholeDocument = s.driverCollation || s.reverseOrder || s.watermarkOption || s.addinSwitch != 0 ? 1 : 0;
  s.summarySwitch = 1;
  s.tonerSave = read.Set(kPropTonerSave) ? 1 : 0;
  if (s.bookletFoldStaple || s.saveMode || s.watermarkOption) s.headerDeferred = 1;

  // Device features.
  s.emphasisPrint = read.FeatureCode("UniversalEmphasisPrint", kEmphasisPrints, 0);
  s.cropToClip = read.Set(kPropCropToClip) ? 1 : 0;
  // Cleared first, because the block below runs only when dual colour is on.
  s.dualColor = s.dualColorSaturation = s.dualColorExtended = 0;
  if (read.Feature("DualColorPrint", "On")) {
    s.dualColor = read.FeatureCode("OutputColor", kDualColors, 0);
    s.dualColorSaturation = read.Feature("DualColorMode", "Saturation") ? 1 : 0;
    s.dualColorExtended = pdlVersion > 0x01020013 ? 1 : 0;
  }
  // The fallback is the value already in the record, so an unreadable or unknown method leaves it
  // unchanged.
  s.transparencyMethod = static_cast<uint16_t>(
      read.FeatureCode("TransparentProcessMethod", kTransparencyMethods, s.transparencyMethod));
  // Only an explicit "Off" gives 0; an unreadable feature compares unequal and so gives 1. The
  // punch menu below works the same way with "None".
  s.stapleInMenu = read.Feature("StapleInMenu", "Off") ? 0 : 1;
  s.punchInMenu = read.Feature("PunchHoleInMenu", "None") ? 0 : 1;
  s.commentExtension = read.Feature("pfsst_PJLJobInfoCommentExtention", "On") ? 1 : 0;
  if (s.commentExtension) {
    s.biFoldAndStaple = read.Feature("FoldingType", "BiFoldAndStapleMultiple") ? 1 : 0;
    s.stapleCode = CommentOrientationCode(read, s.stapleEdge);
    s.punchKind = static_cast<uint8_t>(read.Byte(kPropPunchKind));
    s.punchCode = MixedSizeCode(read, s.punchEdge);
    // 1 means no fitting of mixed sizes, 3 means fitting with the second pattern turned to the
    // orientation, and 2 means any other fitting.
    s.mixedSizeType = !read.Set(kPropMixedSizeFit) ? 1
                      : read.Feature("pfsst_MixSizeSettingPattern", "Second") && read.Feature("FitToOrientation", "On")
                          ? 3
                          : 2;
  }
  return 0;
}

int JobOptHasOwnerTokens(PdevView* bridge) {
  char buffer[256] = {};
  if (!DmGetFeatureValue(bridge, "pfsst_FeatureSet", sizeof buffer, buffer) || std::strcmp(buffer, "OT") != 0)
    return 0;
  // The buffer is reused, which is possible because the feature set has already been compared.
  // Only a readable "PS" refuses; an unreadable page language still gives 1.
  return DmGetFeatureValue(bridge, "PDLKind", sizeof buffer, buffer) && std::strcmp(buffer, "PS") == 0 ? 0 : 1;
}

// Checks what holds for the whole request first, then walks the table. A row that fails its own
// condition is skipped rather than ending the search, and running out of rows gives -1.
int JobOptFindTokenDef(EnginePdev* context, uint16_t function, PrivateGateRow* out) {
  if (context == nullptr) return -1;
  const OptionReader read(context);
  if (function == kFunctionDirectBlt && read.Typed(kPropCopyCountLocked, kPropNumber) != 0) return -1;
  const bool ownerTokens = JobOptHasOwnerTokens(context->pdev) == 1;
  const uint32_t version = context->escape.pdlVersion;
  // Both limits are included: 0x01020018 is accepted and 0x01020019 refused, even though every
  // row's minimum is reached.
  if (version < kGateLowestVersion || version > kGateHighestVersion) return -1;
  for (const PrivateGateRow& row : kPrivateGateTable) {
    if (row.function != function || version < row.minimumVersion) continue;
    // The table is constant, so the adjustment below is made on a copy.
    PrivateGateRow answer = row;
    // Without the duplex option two bits are taken out of the first number: 799 is 0x31F and
    // becomes 0x313, which is 787.
    if (function == kFunctionLayout && context->escape.duplexOption == 0) answer.data[0] &= ~uint32_t{0xC};
    if (function == kFunctionPageColorMode) {
      char customize[32] = {};
      const bool notChange = DmGetOptionKeyword(context->pdev, "OutputColor", "*CustomizeFlag:", sizeof customize,
                                                customize) &&
                             std::strcmp(customize, "NotChange") == 0;
      // Page colour mode is refused if any one of these holds: no colour device, the property that
      // forbids it, an output colour marked "NotChange", or an output colour already offered.
      if (context->escape.colorDevice == 0 || read.Byte(kPropNoPageColorMode) == 1 || notChange ||
          context->outputColorOffered)
        continue;
    }
    if (function >= kFunctionFirstOwnerToken && function <= kFunctionLastOwnerToken && !ownerTokens) continue;
    // A null destination is allowed, for callers that only ask whether the function is available.
    if (out != nullptr) *out = answer;
    return 0;
  }
  return -1;
}

int JobOptSetRotation(JobTransform* transform, int degrees, float width, float height) {
  // A refused call leaves the transform untouched.
  if (transform == nullptr || width == 0.0f || height == 0.0f) return -1;
  // The extents are taken as floats before the transform is overwritten, since the new translation
  // is built from them.
  const float x = transform->extentX;
  const float y = transform->extentY;
  switch (degrees) {
    case 90:
      *transform = {{0, -height, width, 0}, {0, y}, transform->extentX, transform->extentY};
      break;
    case 180:
      *transform = {{-width, 0, 0, -height}, {x, y}, transform->extentX, transform->extentY};
      break;
    case 270:
      *transform = {{0, height, -width, 0}, {x, 0}, transform->extentX, transform->extentY};
      break;
    // Angles other than 90, 180 and 270 count as no rotation, so 45 gives the same plain scaling
    // as 0.
    default:
      *transform = {{width, 0, 0, height}, {0, 0}, transform->extentX, transform->extentY};
      break;
  }
  return 0;
}

// Refuses only on a positive finding in the device data. Missing data, a value that is not found
// or a record of another shape all answer 1.
int JobOptItemAllowsDuplex(EnginePdev* context, uint32_t value, uint16_t item) {
  if (context == nullptr || context->ddd == nullptr) return 1;
  // The lookup takes the address of its argument, so it gets a local copy.
  DWORD argument = value;
  WORD type = 0;
  void* found = nullptr;
  if (DddGetValue(TRUE, context->ddd, context->cdd, item, &argument, &type, &found) != kDddOk || found == nullptr)
    return 1;
  auto* record = static_cast<DddRecord*>(found);
  int allows = 1;
  LockEnter(kLockDeviceData);
  // The field count is tested before the field is read, and the other conditions limit the flag to
  // record types 5 and 6 at format level 512 or above. Otherwise the answer stays 1.
  if (DddProcessFormatLevel() >= 512 && (record->type == 5 || record->type == 6) &&
      record->fieldCount > kDddTrayFlagField)
    allows = record->fields[kDddTrayFlagField].number != 0 ? 1 : 0;
  LockLeave(kLockDeviceData);
  // The answer has been copied out by now, so the record can be released after the lock is left.
  DddFreeRecord(&record, -1);
  return allows;
}

int JobOptCheckBypassPaperType(EnginePdev* context, const PaperGeometry* page, uint16_t trayKind) {
  if (context == nullptr) return 0;
  constexpr uint16_t kTrayLargeCapacity = 7;
  constexpr uint16_t kTrayBypass = 4;
  // For tray kind 7 only the page size decides, and a missing page does not refuse.
  if (trayKind == kTrayLargeCapacity && page != nullptr && page->twoSided == 0) return 0;
  // Kinds 0 and 7 skip the tray lookup but still go on to the paper-type check at the end.
  if (trayKind != 0 && trayKind != kTrayLargeCapacity) {
    if (!JobOptItemAllowsDuplex(context, trayKind, kItemTray)) return 0;
    if (trayKind == kTrayBypass) {
      if (page != nullptr && page->twoSided == 0) return 0;
      char paperType[256] = {};
      // An unreadable bypass paper type does not refuse; only one that is read and not allowed
      // does.
      if (DmGetFeatureValue(context->pdev, "BypassPaperType", sizeof paperType, paperType) &&
          !DmIsBypassPaperTypeAllowed(context->pdev, paperType))
        return 0;
    }
  }
  const uint32_t paperType = static_cast<uint32_t>(PropGet(context, kPropPaperType, 0, 0));
  // Paper type 0 is accepted without asking the device data.
  if (paperType == 0) return 1;
  return JobOptItemAllowsDuplex(context, paperType, kItemPaperType) ? 1 : 0;
}

}  // namespace Otrender
