/*
 * Evaluates the special pages of a job against the device description's paper lists and records
 * each conflict as a flag set to "True" in the data manager. The constructor reads the lists once;
 * Evaluate then resets the flags, runs the rules over each element of the job's list, and finishes
 * with the tests that concern the list as a whole. Rules come in two forms: Flag methods that take
 * their flag and lists as arguments, and named rules that RunRule finds in the constant tables or
 * hands to a method of their own. Most rules act only while their flag still reads "False", so the
 * reset has to come first, and a flag raised by one element stays raised for the rest. Sizes
 * entered by the user are not looked up in a list but measured against a range parsed from a
 * macro's text.
 */
#include "ui/specialpages/SPConstraintRules.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <memory>

#include "pf/common/DebugTrace.h"
#include "pf/description/DXDAccess.h"
#include "pf/model/CstDMM.h"
#include "pf/model/DeviceModelMgr.h"
#include "pf/model/Target.h"
#include "ui/specialpages/SPConstraintNames.h"
#include "ui/specialpages/SPStore.h"
#include "ui/specialpages/SP_ListViewDisplayInfo.h"

namespace Otpf {
namespace {

// Flags are option strings, not booleans. IsFlagFalse compares with exactly this spelling, so a
// flag holding other text counts as not false and its guarded rules stay idle.
constexpr char kTrue[] = "True";
constexpr char kFalse[] = "False";
// An element with this paper size carries its dimensions in separate fields, so the NotAllowed
// tests send it to CheckCustomSizeRange instead of looking the name up.
constexpr char kCustomSize[] = "SpecifySize";
// The sheet's state of a feature that the constraints hide.
constexpr DWORD kFeatureStateHidden = 10;

// The lists most rules use.
constexpr char kTypePunch[] = "@CM_PaperType_CanSelectWhen_Punch";
constexpr char kTypeCoilPunch[] = "@CM_PaperType_CanSelectWhen_CoilPunch";
constexpr char kTypeStaple[] = "@CM_PaperType_CanSelectWhen_Staple";
constexpr char kTypeDuplex[] = "@CM_PaperType_CanSelectWhen_Duplex";
constexpr char kTypeZFold[] = "@CM_PaperType_CanSelectWhen_ZFoldHalfSheet";
constexpr char kSizeCTriFold[] = "@CM_PaperSize_CanSelectWhen_FoldingType_CTriFold";
constexpr char kSizeBiFold[] = "@CM_PaperSize_CanSelectWhen_FoldingType_BiFold";
constexpr char kTypeCTriFold[] = "@CM_PaperType_CanSelectWhen_FoldingType_CTriFold";
constexpr char kTypeBiFold[] = "@CM_PaperType_CanSelectWhen_FoldingType_BiFold";
constexpr char kTypeFoldAndStaple[] = "@CM_PaperType_CanSelectWhen_FoldingType_FoldAndStaple";
constexpr char kSizeBooklet[] = "@CM_PaperSize_CanSelectWhen_BookletFinishing";
// The kL and kS names are lists of fixed sizes for the two feed directions. They are looked up in
// m_lists, whereas the kC names below are macros whose text ReadCustomSizeRange parses into a
// range, so the two sorts cannot be exchanged in a call.
constexpr char kL1[] = "@CM_PaperSize_Fixed_CanSelectWhen_LEF_Staple1";
constexpr char kL2[] = "@CM_PaperSize_Fixed_CanSelectWhen_LEF_Staple2";
constexpr char kL4[] = "@CM_PaperSize_Fixed_CanSelectWhen_LEF_Staple4";
constexpr char kS1[] = "@CM_PaperSize_Fixed_CanSelectWhen_SEF_Staple1";
constexpr char kS2[] = "@CM_PaperSize_Fixed_CanSelectWhen_SEF_Staple2";
constexpr char kS4[] = "@CM_PaperSize_Fixed_CanSelectWhen_SEF_Staple4";
constexpr char kC1[] = "@CM_PaperSize_Custom_CanSelectWhen_Staple1";
constexpr char kC2[] = "@CM_PaperSize_Custom_CanSelectWhen_Staple2";
constexpr char kC4[] = "@CM_PaperSize_Custom_CanSelectWhen_Staple4";
// These two go only to the NotListed tests, where a custom size is looked up by its name like any
// other size and no range is checked.
constexpr char kLR[] = "@CM_PaperSize_Can_LEF_Rear_Staple";
constexpr char kSR[] = "@CM_PaperSize_Can_SEF_Rear_Staple";

// The elements a rule looks at.
enum class SPGroup : uint8_t {
  All,
  Covers,
  BackCovers,
  CoversNotTray8,  // covers not from the tray-8 inserter, printed or blank
  TrayCovers,      // blank covers not from the tray-8 inserter
  // A cover whose option is "None" belongs here too, since only the text "Both" is excluded.
  CoversNotBoth,   // covers whose cover option is not "Both"
  Inserts,
  TrayInserts,  // inserts not from the tray-8 inserter
  Exceptions,
};

bool IsCover(const CSPElement& e) { return e.GetKind() == kSPFrontCover || e.GetKind() == kSPBackCover; }
bool IsBlank(const CSPElement& e) { return e.GetPrintingOptions() == "Blank"; }
bool IsFromTray8(const CSPElement& e) { return e.GetTray8Inserter() == "On"; }

// Groups overlap: a blank back cover fed from a tray is in All, Covers, BackCovers, CoversNotTray8
// and TrayCovers at once. Moving a rule to another group therefore changes which elements can
// raise its flag, not just how they are sorted.
bool IsInGroup(const CSPElement& e, SPGroup group) {
  switch (group) {
    case SPGroup::All:
      return true;
    case SPGroup::Covers:
      return IsCover(e);
    case SPGroup::BackCovers:
      return e.GetKind() == kSPBackCover;
    case SPGroup::CoversNotTray8:
      return IsCover(e) && !IsFromTray8(e);
    case SPGroup::TrayCovers:
      return IsCover(e) && IsBlank(e) && !IsFromTray8(e);
    case SPGroup::CoversNotBoth:
      return IsCover(e) && e.GetCoverOption() != "Both";
    case SPGroup::Inserts:
      return e.GetKind() == kSPInsert;
    case SPGroup::TrayInserts:
      return e.GetKind() == kSPInsert && !IsFromTray8(e);
    case SPGroup::Exceptions:
      return e.GetKind() == kSPException;
  }
  // Reached only by a value outside the enumerators. The switch has no default, which lets a
  // compiler warn when a new group is added without a case.
  return false;
}

enum class SPValue : uint8_t { PaperSize, PaperType };

std::string ValueOf(const CSPElement& e, SPValue value) {
  return value == SPValue::PaperSize ? e.GetPaperSize() : e.GetPaperType();
}

// A flag suffix and the end of the list name that goes with it.
struct SPSuffix {
  // The flag half is appended after an underscore, the list half directly, because the list
  // prefixes in the rule table already end in one.
  const char* flag;
  const char* list;
};
constexpr std::array<SPSuffix, 6> kOutputSuffixes = {{
    {"FACEUP", "FaceUp"},
    {"TOP", "Top"},
    {"LARGESTACK", "LargeStack"},
    {"HCSTACK", "HCStack"},
    {"FACEDOWN", "FaceDown"},
    {"MAILBIN", "MailBin"},
}};
constexpr std::array<SPSuffix, 4> kPunchSuffixes = {{
    {"2HOLES", "PunchHole2"},
    {"3HOLES", "PunchHole3"},
    {"4HOLES", "PunchHole4"},
    {"COIL", "PunchHole_Coil"},
}};
// The fold families: paper-size lists, then paper-type lists, per suffix.
struct SPFoldSuffix {
  // Here the lists are complete names rather than endings, so nothing is appended to them when the
  // fold loops pass them on.
  const char* flag;
  const char* sizeList;
  const char* typeList;
};
// The first two folds share both lists. The last two share the size list and differ only in the
// type list, so a paper can fail TWO_FOLD_MULTI while passing TWO_FOLD.
constexpr std::array<SPFoldSuffix, 4> kFoldSuffixes = {{
    {"Z_FOLD", kSizeCTriFold, kTypeCTriFold},
    {"THREE_FOLD", kSizeCTriFold, kTypeCTriFold},
    {"TWO_FOLD", kSizeBiFold, kTypeBiFold},
    {"TWO_FOLD_MULTI", kSizeBiFold, kTypeFoldAndStaple},
}};
// The Z-fold output families test HCSTACK and MAILBIN against the "None"
// list, as the description pairs them.
constexpr std::array<SPSuffix, 7> kZFoldSuffixes = {{
    {"NONE", "@CM_PaperType_CanOutput_OutputMethod_None"},
    {"TOP", "@CM_PaperType_CanOutput_OutputMethod_Top"},
    {"LARGESTACK", "@CM_PaperType_CanOutput_OutputMethod_LargeStack"},
    {"FACEUP", "@CM_PaperType_CanOutput_OutputMethod_FaceUp"},
    {"FACEDOWN", "@CM_PaperType_CanOutput_OutputMethod_FaceDown"},
    {"HCSTACK", "@CM_PaperType_CanOutput_OutputMethod_None"},
    {"MAILBIN", "@CM_PaperType_CanOutput_OutputMethod_None"},
}};

enum class SPSuffixes : uint8_t { None, Output, Punch };

// The rules that test one value against one list and raise their flag when
// the value is absent. A family row stands for one flag per suffix (flag
// "rule_SUFFIX", list "list" + the suffix's list end); a punch row copies
// each flag into its companion family after each test.
struct SPListRule {
  // For a plain row this is the flag itself; for a family row it is the stem. Either way it is
  // also the key by which RunRule finds the row.
  const char* rule;
  SPGroup group;
  SPValue value;
  const char* list;
  SPSuffixes suffixes = SPSuffixes::None;
  // Used by Punch rows only, and required there: RunRule builds a string from it once a flag is
  // raised, which a null pointer would break.
  const char* companion = nullptr;
};

// A row does nothing until EvaluateElement runs it by name. Its list must also be among
// kSPMatrixLists, because a name absent from m_lists never raises a flag, and its flag must be
// among kSPConstraintFlags, or a "True" from the previous evaluation would not be cleared. As an
// example of a family, SP_CNST_6652 with the suffix TOP tests
// "@CM_PaperSize_CanOutput_OutputMethod_Top" and raises SP_CNST_6652_TOP.
constexpr SPListRule kSPListRules[] = {
    {"SP_CNST_6624", SPGroup::CoversNotTray8, SPValue::PaperType, kTypePunch},
    {"SP_CNST_6623", SPGroup::Inserts, SPValue::PaperType, kTypeStaple},
    {"SP_CNST_6644", SPGroup::TrayInserts, SPValue::PaperType, kTypePunch},
    {"SP_CNST_6664", SPGroup::Exceptions, SPValue::PaperType, kTypeStaple},
    {"SP_CNST_6681", SPGroup::Exceptions, SPValue::PaperType, kTypePunch},
    {"SP_CNST_6704", SPGroup::Covers, SPValue::PaperType, kTypeStaple},
    {"SP_CNST_6721", SPGroup::TrayCovers, SPValue::PaperSize, kSizeBiFold},
    {"SP_CNST_7068", SPGroup::Inserts, SPValue::PaperSize, kSizeBiFold},
    {"SP_CNST_7070", SPGroup::Inserts, SPValue::PaperType, kTypeFoldAndStaple},
    {"SP_CNST_7072", SPGroup::Inserts, SPValue::PaperType, kTypeBiFold},
    {"SP_CNST_7074", SPGroup::Inserts, SPValue::PaperSize, kSizeBooklet},
    {"SP_CNST_7076", SPGroup::TrayCovers, SPValue::PaperSize, kSizeBiFold},
    {"SP_CNST_7078", SPGroup::Covers, SPValue::PaperType, kTypeBiFold},
    {"SP_CNST_7079", SPGroup::Covers, SPValue::PaperType, kTypeFoldAndStaple},
    {"SP_CNST_7081", SPGroup::Exceptions, SPValue::PaperSize, kSizeBiFold},
    {"SP_CNST_7083", SPGroup::Exceptions, SPValue::PaperType, kTypeBiFold},
    {"SP_CNST_7085", SPGroup::Exceptions, SPValue::PaperType, kTypeFoldAndStaple},
    {"SP_CNST_7087", SPGroup::Exceptions, SPValue::PaperSize, kSizeBooklet},
    {"SP_CNST_8904", SPGroup::CoversNotTray8, SPValue::PaperType, kTypeCoilPunch},
    {"SP_CNST_8905", SPGroup::TrayInserts, SPValue::PaperType, kTypeCoilPunch},
    {"SP_CNST_8906", SPGroup::Exceptions, SPValue::PaperType, kTypeCoilPunch},
    {"SP_CNST_9008", SPGroup::All, SPValue::PaperType, "@CM_PaperType_CanSelectWhen_PrefectFinishing"},
    // Output methods.
    {"SP_CNST_6652", SPGroup::Inserts, SPValue::PaperSize, "@CM_PaperSize_CanOutput_OutputMethod_",
     SPSuffixes::Output},
    {"SP_CNST_6654", SPGroup::Inserts, SPValue::PaperType, "@CM_PaperType_CanOutput_OutputMethod_",
     SPSuffixes::Output},
    {"SP_CNST_6689", SPGroup::Exceptions, SPValue::PaperSize, "@CM_PaperSize_CanOutput_OutputMethod_",
     SPSuffixes::Output},
    {"SP_CNST_6691", SPGroup::Exceptions, SPValue::PaperType, "@CM_PaperType_CanOutput_OutputMethod_",
     SPSuffixes::Output},
    {"SP_CNST_6724", SPGroup::TrayCovers, SPValue::PaperSize, "@CM_PaperSize_CanOutput_OutputMethod_",
     SPSuffixes::Output},
    {"SP_CNST_6726", SPGroup::Covers, SPValue::PaperType, "@CM_PaperType_CanOutput_OutputMethod_",
     SPSuffixes::Output},
    // Punching per feed direction, with their companions.
    {"SP_CNST_6626", SPGroup::TrayCovers, SPValue::PaperSize, "@CM_PaperSize_CanSelectWhen_LEF_", SPSuffixes::Punch,
     "SP_CNST_7108"},
    {"SP_CNST_6697", SPGroup::TrayCovers, SPValue::PaperSize, "@CM_PaperSize_CanSelectWhen_SEF_", SPSuffixes::Punch,
     "SP_CNST_7109"},
    {"SP_CNST_6646", SPGroup::TrayInserts, SPValue::PaperSize, "@CM_PaperSize_CanSelectWhen_LEF_",
     SPSuffixes::Punch, "SP_CNST_7110"},
    {"SP_CNST_6648", SPGroup::TrayInserts, SPValue::PaperSize, "@CM_PaperSize_CanSelectWhen_SEF_",
     SPSuffixes::Punch, "SP_CNST_7111"},
    {"SP_CNST_6683", SPGroup::Exceptions, SPValue::PaperSize, "@CM_PaperSize_CanSelectWhen_LEF_", SPSuffixes::Punch,
     "SP_CNST_7112"},
    {"SP_CNST_6685", SPGroup::Exceptions, SPValue::PaperSize, "@CM_PaperSize_CanSelectWhen_SEF_", SPSuffixes::Punch,
     "SP_CNST_7113"},
};

// Punching in either feed direction: a size in neither list of a punch kind.
struct SPBothFeedsRule {
  const char* rule;
  SPGroup group;
};
// Only the stem and the group are kept here, since the list names are the same for each row and
// RulePunchBothFeeds builds them from the punch suffixes.
constexpr SPBothFeedsRule kSPBothFeedsRules[] = {
    {"SP_CNST_6700", SPGroup::TrayCovers},
    {"SP_CNST_6651", SPGroup::Inserts},
    {"SP_CNST_6688", SPGroup::Exceptions},
};

// The kind rules: the first flag decides; every flag of the row is raised.
struct SPKindRule {
  SPGroup group;
  // Rows with fewer than seven names leave the remaining pointers null, and RunRule skips those.
  // The first entry must be present, because FindKindRule compares it and RunRule reads its state.
  std::array<const char*, 7> flags;
};
// Presence alone raises these flags: one element of the group is enough, whatever its paper.
// EvaluateElement names a row by its first flag, so reordering a row's flags would make it
// unreachable under the old name.
constexpr SPKindRule kSPKindRules[] = {
    {SPGroup::Exceptions,
     {"SP_CNST_6589", "SP_CNST_6586", "SP_CNST_6595", "SP_CNST_6598", "SP_CNST_6601", "SP_CNST_6604", "SP_CNST_7019"}},
    {SPGroup::Covers, {"SP_CNST_6551", "SP_CNST_6548", "SP_CNST_6553", "SP_CNST_7017"}},
    {SPGroup::CoversNotBoth, {"SP_CNST_6614", "SP_CNST_6615", "SP_CNST_6616"}},
    {SPGroup::Inserts,
     {"SP_CNST_6558", "SP_CNST_6566", "SP_CNST_6569", "SP_CNST_6574", "SP_CNST_6577", "SP_CNST_6580", "SP_CNST_6972"}},
};

// Works for any row type with a member named rule. The comparison is between a std::string and a C
// string, so it is by content and not by address.
template <class Row>
const Row* FindRule(const std::string& rule, const Row* first, const Row* last) {
  const Row* row = std::find_if(first, last, [&](const Row& r) { return rule == r.rule; });
  // The end pointer becomes null here, so callers can test the result directly and never
  // dereference one past the table.
  return row != last ? row : nullptr;
}

const SPKindRule* FindKindRule(const std::string& rule) {
  for (const SPKindRule& row : kSPKindRules)
    if (rule == row.flags[0]) return &row;
  return nullptr;
}

// atol's reading (leading blanks, a sign, digits up to the first other
// character), saturating at the 32-bit bounds instead of wrapping.
INT32 ReadNumber(const std::string& text, size_t at) {
  while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
  // The cast in the loop above is needed because isspace is undefined for negative char values,
  // which bytes above 127 can be.
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
  int64_t value = 0;
  for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
    value = value * 10 + (text[at] - '0');
    // The cap is one above INT32_MAX so that the negative bound stays reachable. "-9999999999" is
    // held at 2147483648 and becomes -2147483648, while "9999999999" is held at the same value and
    // clamped to 2147483647. Capping after each digit also keeps the 64-bit product from
    // overflowing however long the number is.
    if (value > int64_t{INT32_MAX} + 1) value = int64_t{INT32_MAX} + 1;
  }
  if (negative) value = -value;
  // Text without digits arrives here as 0, so a malformed number cannot be told from a real zero.
  return static_cast<INT32>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

bool ConditionMet(const std::string& op, INT32 limit, int64_t value) {
  // A limit of 0 or less means there is no condition, and that counts as not met.
  // CheckCustomSizeRange needs both conditions met, so a range with only a width condition never
  // raises a flag through this part of the test.
  if (limit <= 0) return false;
  // Has to be handled before the call below, because CompareSizeLimit does not know "<=" and would
  // answer true for any value.
  if (op == "<=") return value <= limit;
  return CompareSizeLimit(op, limit, value);
}

}  // namespace

// The value stands on the left of the operator: ">=" with limit 21000 and value 25000 asks whether
// 25000 >= 21000.
bool CompareSizeLimit(const std::string& op, INT32 limit, int64_t value) {
  if (op == ">=") return value >= limit;
  if (op == "<") return value < limit;
  if (op == ">") return value > limit;
  // An operator other than the three above, an empty one included, does not restrict the value.
  return true;
}

CSPConstraintRules::CSPConstraintRules(IDataMgr* dataMgr, CSpecialPagesStore* store)
    : m_dataMgr(dataMgr), m_store(store) {
  // The lists are taken as they stand at construction, and Evaluate does not read them again.
  // Without a data manager each name is still entered, with an empty list, so the lookups find the
  // name but no values.
  for (const SPMatrixList& list : kSPMatrixLists) {
    std::vector<std::string> options;
    // A macro that does not resolve leaves its list empty.
    if (m_dataMgr != nullptr) m_dataMgr->EvaluateMacro(list.macro, list.feature, options);
    m_lists[list.macro] = std::move(options);
  }
}

// Flags ------------------------------------------------------------------------------------------------------

void CSPConstraintRules::NoteMissingFlag(const std::string& flag) {
  // The description defines none such: a fault of the description that
  // otherwise goes unseen, so it is traced, once per evaluation.
  if (m_missingFlags.insert(flag).second)
    DebugTracePrintf("SpecialPages: the description has no flag %s.\n", flag.c_str());
}

// False has three causes: the flag is already raised, it holds some other text, or the description
// lacks it. In each case the guarded rule is skipped. The data manager must not be null here;
// Evaluate makes sure of that before any rule runs.
bool CSPConstraintRules::IsFlagFalse(const std::string& flag) {
  std::string value;
  if (FAILED(m_dataMgr->GetOptionString(flag, value))) {
    NoteMissingFlag(flag);
    return false;
  }
  return value == kFalse;
}

// A failed write is taken as a sign that the flag does not exist and is noted, not reported to the
// caller, so one missing flag does not stop the remaining rules.
void CSPConstraintRules::WriteFlag(const std::string& flag, const std::string& value) {
  if (FAILED(m_dataMgr->SetOptionString(flag, value))) NoteMissingFlag(flag);
}

void CSPConstraintRules::RaiseFlag(const std::string& flag) { WriteFlag(flag, kTrue); }

// Unlike RaiseFlag, this applies the value as a constraint action together with the manager's
// constraint handler. The custom-size check, the inversion tests, the listed-type test and the
// pre-printed test raise their flags this way.
void CSPConstraintRules::RaiseFlagThroughHandler(const std::string& flag) {
  std::string value;
  // The value read is not used; the read only finds out whether the flag exists, so that a missing
  // one is noted and no action is applied to it.
  if (FAILED(m_dataMgr->GetOptionString(flag, value))) {
    NoteMissingFlag(flag);
    return;
  }
  m_dataMgr->ApplyConstraintAction(flag, kTrue, m_dataMgr->GetConstraintHandler());
}

// Clears what the last evaluation left behind. A flag still at "True" would make IsFlagFalse skip
// its rule and would keep reporting a conflict whose element may since have been removed.
void CSPConstraintRules::ResetFlags() {
  if (m_dataMgr == nullptr) return;
  for (const char* flag : kSPConstraintFlags) WriteFlag(flag, kFalse);
}

// Evaluation -------------------------------------------------------------------------------------------------

void CSPConstraintRules::Evaluate() {
  if (m_dataMgr == nullptr) return;
  // Must come before the reset, which is the first step that can note missing flags in this round.
  m_missingFlags.clear();
  ResetFlags();
  const int key = kSPJobListKey;
  // A null list is tolerated: the element rules are skipped, the flags stay reset, and Rule7645
  // makes its own check.
  CSP_ListViewDisplayInfo* list = FindOrCreateSpecialPagesList(m_store, &key);
  if (list != nullptr) {
    for (const auto& element : list->GetElements())
      if (element) EvaluateElement(element.get());
  }
  Rule7645();
  // Raised by the mere existence of an entry, whatever its kind or settings.
  if (list != nullptr && !list->GetElements().empty()) RaiseFlag("SP_CNST_7031");
}

// Runs the whole rule set for one element. The element must not be null: most callees check for
// that, but the SP_CNST_8975 step dereferences it directly. A rule does not need to be chosen by
// kind here, since each one filters out the elements it does not concern.
void CSPConstraintRules::EvaluateElement(const CSPElement* e) {
  // Punching and stapling on covers and inserts.
  RunRule("SP_CNST_6624", e);
  RunRule("SP_CNST_6700", e);
  RunRule("SP_CNST_6623", e);
  // The argument order is LEF list, SEF list, custom macro. The first two are tested
  // symmetrically, but the third is a macro and has to stay last.
  FlagInsertPaperSizeNotAllowedForEitherFeed(e, "SP_CNST_6621", kL2, kS2, kC2);
  FlagInsertPaperSizeNotAllowedForEitherFeed(e, "SP_CNST_6629", kL1, kS1, kC1);
  FlagInsertPaperSizeNotAllowedForEitherFeed(e, "SP_CNST_6634", kL4, kS4, kC4);
  // One feed direction at a time: a size found only in the SEF list passes SP_CNST_6621 above,
  // which accepts either feed, yet raises this flag.
  FlagInsertPaperSizeNotAllowed(e, "SP_CNST_6627", kL2, kC2);
  FlagInsertPaperSizeNotAllowed(e, "SP_CNST_6628", kS2, kC2);
  FlagInsertPaperSizeNotListed(e, "SP_CNST_6630", kLR);
  FlagInsertPaperSizeNotListed(e, "SP_CNST_6631", kSR);
  FlagInsertPaperSizeNotAllowed(e, "SP_CNST_6632", kL4, kC4);
  FlagInsertPaperSizeNotAllowed(e, "SP_CNST_6633", kS4, kC4);
  for (const char* rule : {"SP_CNST_6644", "SP_CNST_6646", "SP_CNST_6648", "SP_CNST_6651", "SP_CNST_6868",
                           "SP_CNST_6589", "SP_CNST_6551", "SP_CNST_6614", "SP_CNST_6618", "SP_CNST_6558"})
    RunRule(rule, e);

  // Folding.
  for (const SPFoldSuffix& fold : kFoldSuffixes)
    FlagInsertPaperSizeNotListed(e, std::string("SP_CNST_6657_") + fold.flag, fold.sizeList);
  for (const SPFoldSuffix& fold : kFoldSuffixes)
    FlagInsertPaperTypeNotListed(e, std::string("SP_CNST_6659_") + fold.flag, fold.typeList);
  for (const SPFoldSuffix& fold : kFoldSuffixes)
    FlagExceptionPaperSizeNotListed(e, std::string("SP_CNST_6693_") + fold.flag, fold.sizeList);
  for (const SPFoldSuffix& fold : kFoldSuffixes)
    FlagExceptionPaperTypeNotListed(e, std::string("SP_CNST_6695_") + fold.flag, fold.typeList);
  for (const SPFoldSuffix& fold : kFoldSuffixes)
    FlagBlankCoverPaperSizeNotListed(e, std::string("SP_CNST_6729_") + fold.flag, fold.sizeList);
  for (const SPFoldSuffix& fold : kFoldSuffixes)
    FlagCoverPaperTypeNotListed(e, std::string("SP_CNST_6731_") + fold.flag, fold.typeList);

  // Stapling on exception pages.
  for (const char* rule : {"SP_CNST_6664", "SP_CNST_6681", "SP_CNST_6704"}) RunRule(rule, e);
  FlagExceptionPaperSizeNotListed(e, "SP_CNST_6661", kSR);
  FlagExceptionPaperSizeNotAllowed(e, "SP_CNST_6662", kS2, kC2);
  // This call and the ones for SP_CNST_6666 and SP_CNST_6668 go straight to the shared test, so
  // they apply to elements of every kind and do not look at the flag first.
  FlagPaperSizeNotAllowedForEitherFeed(e, "SP_CNST_6663", kL1, kS1, kC1);
  FlagExceptionPaperSizeNotListed(e, "SP_CNST_6665", kLR);
  FlagPaperSizeNotAllowedForEitherFeed(e, "SP_CNST_6666", kL2, kS2, kC2);
  FlagExceptionPaperSizeNotAllowed(e, "SP_CNST_6667", kL2, kC2);
  FlagPaperSizeNotAllowedForEitherFeed(e, "SP_CNST_6668", kL4, kS4, kC4);
  FlagExceptionPaperSizeNotAllowed(e, "SP_CNST_6669", kL4, kC4);
  FlagExceptionPaperSizeNotAllowed(e, "SP_CNST_6670", kS4, kC4);

  // Punching on exception pages, stapling on covers.
  for (const char* rule : {"SP_CNST_6683", "SP_CNST_6685", "SP_CNST_6688"}) RunRule(rule, e);
  FlagTrayCoverPaperSizeNotListed(e, "SP_CNST_6701", "@CM_PaperSize_Can_SEF_Rear_Staple_And_Only_LEF");
  FlagTrayCoverPaperSizeNotAllowed(e, "SP_CNST_6702", kS2, kC2);
  // Tests all covers, printed or blank and from any source, whereas the TrayCover calls around it
  // take only blank covers that do not come from the tray-8 inserter.
  FlagCoverPaperSizeNotAllowedForEitherFeed(e, "SP_CNST_6703", kL1, kS1, kC1);
  FlagTrayCoverPaperSizeNotListed(e, "SP_CNST_6705", "@CM_PaperSize_Can_LEF_Rear_Staple_And_Only_SEF");
  FlagCoverPaperSizeNotAllowedForEitherFeed(e, "SP_CNST_6706", kL2, kS2, kC2);
  FlagTrayCoverPaperSizeNotAllowed(e, "SP_CNST_6707", kL2, kC2);
  FlagCoverPaperSizeNotAllowedForEitherFeed(e, "SP_CNST_6708", kL4, kS4, kC4);
  FlagTrayCoverPaperSizeNotAllowed(e, "SP_CNST_6709", kL4, kC4);
  FlagTrayCoverPaperSizeNotAllowed(e, "SP_CNST_6710", kS4, kC4);

  // Output methods, small and big sizes, punching on covers.
  for (const char* rule : {"SP_CNST_6721", "SP_CNST_6652", "SP_CNST_6654", "SP_CNST_6689", "SP_CNST_6691",
                           "SP_CNST_6724", "SP_CNST_6726", "SP_CNST_6851", "SP_CNST_6626", "SP_CNST_6697"})
    RunRule(rule, e);

  // Rear stapling and folding per kind.
  for (const char* rule : {"SP_CNST_7085", "SP_CNST_7087"}) RunRule(rule, e);
  FlagExceptionPaperSizeNotAllowed(e, "SP_CNST_7102", kL2, kC2);
  FlagExceptionPaperSizeNotAllowed(e, "SP_CNST_7103", kS2, kC2);
  FlagExceptionPaperSizeNotListed(e, "SP_CNST_7104", kLR);
  FlagExceptionPaperSizeNotListed(e, "SP_CNST_7105", kSR);
  FlagExceptionPaperSizeNotAllowed(e, "SP_CNST_7106", kL4, kC4);
  FlagExceptionPaperSizeNotAllowed(e, "SP_CNST_7107", kS4, kC4);
  RunRule("SP_CNST_7079", e);
  FlagTrayCoverPaperSizeNotAllowed(e, "SP_CNST_7090", kL2, kC2);
  FlagTrayCoverPaperSizeNotAllowed(e, "SP_CNST_7091", kS2, kC2);
  FlagTrayCoverPaperSizeNotListed(e, "SP_CNST_7092", kLR);
  FlagTrayCoverPaperSizeNotListed(e, "SP_CNST_7093", kSR);
  FlagTrayCoverPaperSizeNotAllowed(e, "SP_CNST_7094", kL4, kC4);
  FlagTrayCoverPaperSizeNotAllowed(e, "SP_CNST_7095", kS4, kC4);
  for (const char* rule : {"SP_CNST_7070", "SP_CNST_7074"}) RunRule(rule, e);
  FlagInsertPaperSizeNotAllowed(e, "SP_CNST_7096", kL2, kC2);
  FlagInsertPaperSizeNotAllowed(e, "SP_CNST_7097", kS2, kC2);
  FlagInsertPaperSizeNotListed(e, "SP_CNST_7098", kLR);
  FlagInsertPaperSizeNotListed(e, "SP_CNST_7099", kSR);
  FlagInsertPaperSizeNotAllowed(e, "SP_CNST_7100", kL4, kC4);
  FlagInsertPaperSizeNotAllowed(e, "SP_CNST_7101", kS4, kC4);
  for (const char* rule : {"SP_CNST_7081", "SP_CNST_7083", "SP_CNST_7076", "SP_CNST_7078", "SP_CNST_7068",
                           "SP_CNST_7072"})
    RunRule(rule, e);

  // Z-fold output.
  for (const SPSuffix& out : kZFoldSuffixes) FlagCoverZFoldPaperType(e, std::string("SP_CNST_7181_") + out.flag, out.list);
  for (const SPSuffix& out : kZFoldSuffixes)
    FlagExceptionZFoldPaperType(e, std::string("SP_CNST_7183_") + out.flag, out.list);
  for (const SPSuffix& out : kZFoldSuffixes) FlagInsertZFoldPaperType(e, std::string("SP_CNST_7185_") + out.flag, out.list);

  // Printed covers, thin paper, inversion, pre-printed and coil-punched paper.
  FlagPrintedCoverPaperTypeListed(e, "SP_CNST_7965_7966_7967_7968_INDEX1_2",
                                  "@CM_SPPaperSize_CanSelectBy_SPPaperType_Tab");
  FlagPrintedCoverPaperTypeListed(e, "SP_CNST_7965_7966_7967_7968_OHPSHEET",
                                  "@CM_SPPaperSize_CanSelectBy_SPPaperType_OHP");
  FlagPrintedCoverPaperTypeListed(e, "SP_CNST_7965_7966_7967_7968_EXCEPTTHICKTYPE",
                                  "@CM_SPPaperSize_CanSelectBy_SPPaperType_ExceptThickType");
  for (const char* rule : {"SP_CNST_7915", "SP_CNST_SC16251"}) RunRule(rule, e);
  // An exact comparison with one type name, for elements of any kind; no list of the description
  // is involved.
  FlagPaperTypeEquals(e, "SP_CNST_6624_6644_6681_THIN_PAPER", "Thin");
  FlagPaperSizeCannotInvert(e, "SP_CNST_PaperSize_CannotInvert", "@CM_PaperSize_Cannot_Invert");
  FlagPaperTypeListed(e, "SP_CNST_PaperType_CannotInvert", "@CM_PaperType_Cannot_Invert");
  FlagPrePrintedPaperType(e, "SP_CNST_PaperType_PrePrinted", "@CM_PaperType_PrePrinted");
  FlagPaperTypeListed(e, "SP_CNST_PaperType_LimitationWhen_CoilPunch_And_OutputOptionIsAuto",
                      "@CM_PaperType_LimitationWhen_CoilPunch_And_OutputOptionIsAuto");
  for (const char* rule : {"SP_CNST_8904", "SP_CNST_8905", "SP_CNST_8906"}) RunRule(rule, e);
  // Needs no look at the flag first: writing "True" again for a second cover changes nothing.
  if (IsCover(*e)) RaiseFlag("SP_CNST_8975");
  for (const char* rule : {"SP_CNST_8980", "SP_CNST_9008", "SP_CNST_9040"}) RunRule(rule, e);
}

// List tests and shared tests --------------------------------------------------------------------------------

bool CSPConstraintRules::IsNotInList(const std::string& list, const std::string& value) const {
  const auto it = m_lists.find(list);
  return it != m_lists.end() && std::find(it->second.begin(), it->second.end(), value) == it->second.end();
}

bool CSPConstraintRules::IsInList(const std::string& list, const std::string& value) const {
  const auto it = m_lists.find(list);
  return it != m_lists.end() && std::find(it->second.begin(), it->second.end(), value) != it->second.end();
}

void CSPConstraintRules::FlagPaperSizeNotListed(const CSPElement* e, const std::string& flag, const std::string& list) {
  if (e != nullptr && IsNotInList(list, e->GetPaperSize())) RaiseFlag(flag);
}

void CSPConstraintRules::FlagPaperTypeNotListed(const CSPElement* e, const std::string& flag, const std::string& list) {
  if (e != nullptr && IsNotInList(list, e->GetPaperType())) RaiseFlag(flag);
}

// The size has to be missing from both lists. One that feeds in a single direction passes, and if
// either list name is unknown the flag is not raised at all.
void CSPConstraintRules::FlagPaperSizeNotListedForEitherFeed(const CSPElement* e, const std::string& flag,
                                                             const std::string& lef, const std::string& sef) {
  if (e != nullptr && IsNotInList(lef, e->GetPaperSize()) && IsNotInList(sef, e->GetPaperSize())) RaiseFlag(flag);
}

// Chooses between the two ways of judging a size: a custom size by range, a named one by list. The
// flag's present state and the element's kind are left to the caller.
void CSPConstraintRules::FlagPaperSizeNotAllowed(const CSPElement* e, const std::string& flag, const std::string& list,
                                                 const std::string& macro) {
  if (e == nullptr) return;
  if (e->GetPaperSize() == kCustomSize)
    CheckCustomSizeRange(e, flag, macro);
  else
    FlagPaperSizeNotListed(e, flag, list);
}

// The same choice for two feed directions. A custom size is checked against one macro only, since
// that range is not split by feed.
void CSPConstraintRules::FlagPaperSizeNotAllowedForEitherFeed(const CSPElement* e, const std::string& flag,
                                                              const std::string& lef, const std::string& sef,
                                                              const std::string& macro) {
  if (e == nullptr) return;
  if (e->GetPaperSize() == kCustomSize)
    CheckCustomSizeRange(e, flag, macro);
  else
    FlagPaperSizeNotListedForEitherFeed(e, flag, lef, sef);
}

void CSPConstraintRules::CheckCustomSizeRange(const CSPElement* e, const std::string& flag, const std::string& macro) {
  if (e == nullptr) return;
  const CustomSizeRange range = ReadCustomSizeRange(macro);
  // The range's numbers are a hundred times finer than the element's, so a length of 297 is
  // compared as 29700. Widening to 64 bits before multiplying keeps a large entry from
  // overflowing.
  const int64_t length = int64_t{e->GetCustomLength()} * 100;
  const int64_t width = int64_t{e->GetCustomWidth()} * 100;
  // The bounds themselves are allowed. Where a maximum stayed 0, any positive dimension lies
  // outside and the flag is raised. A size within the bounds can still conflict: with ">=" limits
  // of 30000 for length and 21000 for width, 350 by 250 becomes 35000 by 25000, meets both
  // conditions and raises the flag.
  const bool outside = length > range.maxLength || length < range.minLength || width > range.maxWidth ||
                       width < range.minWidth;
  // A size that passes says nothing about the other elements: the flag
  // keeps what an earlier element gave it.
  if (outside || (ConditionMet(range.lengthOperator, range.lengthLimit, length) &&
                  ConditionMet(range.widthOperator, range.widthLimit, width)))
    RaiseFlagThroughHandler(flag);
}

// Resolves the macro to its text through the device description and hands that to the parser. Each
// step that fails returns a default range instead of an error, so the caller cannot tell a failed
// lookup from a text that did not parse.
CustomSizeRange CSPConstraintRules::ReadCustomSizeRange(const std::string& macro) {
  IDeviceModelMgr* manager = m_dataMgr != nullptr ? m_dataMgr->GetDeviceModelMgr() : nullptr;
  CDeviceDescription_PlugIn* description = manager != nullptr ? manager->GetDescriptionAccess() : nullptr;
  if (description == nullptr) return {};
  // The target below is given pointers to both of these. They are declared before it, so they are
  // destroyed after it.
  CDXDAccess access(description);
  CCstDMM view(manager);
  const std::unique_ptr<CTarget> target = CTarget::Create("", macro, &access, &view);
  // Null when no target was created or when it is not a macro. The pointer only borrows from
  // target, which keeps ownership.
  auto* call = dynamic_cast<CTarget_Macro*>(target.get());
  DxdNodeRef definition;
  DxdNodeRef result;
  std::string text;
  // The order matters: the switch is evaluated on the definition just found, and the text is read
  // from the node that the switch selected.
  if (call == nullptr || !call->FindDefinition(definition) || !call->EvaluateSwitch(definition, result) ||
      !access.GetValue(&result, text))
    return {};
  return ParseCustomSizeRange(text);
}

// Takes the part between the first "^" and the last "-". From
// "x^(9000,14000,30500,45700)^>=WIDTH(21000)-y" it reads a minimum of 9000 by 14000 and a maximum
// of 30500 by 45700, width first in each pair, and then a width condition of ">=" 21000.
CustomSizeRange CSPConstraintRules::ParseCustomSizeRange(const std::string& text) {
  CustomSizeRange range;
  const size_t first = text.find('^');
  const size_t last = text.rfind('-');
  // Without both marks, or with the last "-" before the first "^", there is nothing to cut out,
  // and the subtraction below would give a wrong length.
  if (first == std::string::npos || last == std::string::npos || last <= first) return range;
  const std::string part = text.substr(first + 1, last - first - 1);

  // "(min width,min length,max width,max length)"; a missing separator
  // leaves the fields from there on 0.
  INT32* const fields[] = {&range.minWidth, &range.minLength, &range.maxWidth, &range.maxLength};
  size_t at = part.find('(');
  for (size_t i = 0; i < std::size(fields) && at != std::string::npos; ++i) {
    *fields[i] = ReadNumber(part, at + 1);
    // Moves from one separator to the next, so at is always the position just before a number.
    // After "(9000,14000)" no further comma is found, the loop ends, and both maximums keep their
    // initial value.
    at = part.find(i + 1 < std::size(fields) ? ',' : ')', at + 1);
  }

  // The conditions, each "^" up to its ")"; a "^" without one ends them.
  for (size_t from = 0;;) {
    const size_t caret = part.find('^', from);
    if (caret == std::string::npos) break;
    const size_t close = part.find(')', caret);
    if (close == std::string::npos) break;
    // The length takes in the closing parenthesis, because ParseConditionValue returns 0 for text
    // that lacks it.
    ParseSizeCondition(part.substr(caret + 1, close - caret), range);
    from = close + 1;
  }
  return range;
}

// Reads one condition such as ">=WIDTH(21000)" into the range. There is room for one condition per
// dimension, so a later one for the same dimension replaces the earlier. Text that does not start
// with a comparison sign is ignored.
void CSPConstraintRules::ParseSizeCondition(const std::string& text, CustomSizeRange& range) {
  if (text.empty() || (text[0] != '>' && text[0] != '<')) return;
  std::string op(1, text[0]);
  if (text.size() > 1 && text[1] == '=') op += '=';
  // Width is looked for first, so a text naming both dimensions sets only the width.
  if (text.find("WIDTH") != std::string::npos) {
    range.widthLimit = ParseConditionValue(text);
    range.widthOperator = op;
  } else if (text.find("LENGTH") != std::string::npos) {
    range.lengthLimit = ParseConditionValue(text);
    range.lengthOperator = op;
  }
}

// A value without its pair of parentheses gives 0, which ConditionMet then treats as no condition.
INT32 CSPConstraintRules::ParseConditionValue(const std::string& text) {
  const size_t open = text.find('(');
  if (open == std::string::npos || text.find(')', open) == std::string::npos) return 0;
  return ReadNumber(text, open + 1);
}

// Rules with arguments ---------------------------------------------------------------------------------------

void CSPConstraintRules::FlagInsertPaperSizeNotAllowedForEitherFeed(const CSPElement* e, const std::string& flag,
                                                                    const std::string& lef, const std::string& sef,
                                                                    const std::string& macro) {
  // The flag is read before the kind is compared, so a flag missing from the description is noted
  // even when the job has no insert. The other Flag methods with this guard keep the same order.
  if (e != nullptr && IsFlagFalse(flag) && e->GetKind() == kSPInsert)
    FlagPaperSizeNotAllowedForEitherFeed(e, flag, lef, sef, macro);
}

void CSPConstraintRules::FlagInsertPaperSizeNotAllowed(const CSPElement* e, const std::string& flag,
                                                       const std::string& list, const std::string& macro) {
  if (e != nullptr && IsFlagFalse(flag) && e->GetKind() == kSPInsert) FlagPaperSizeNotAllowed(e, flag, list, macro);
}

void CSPConstraintRules::FlagInsertPaperSizeNotListed(const CSPElement* e, const std::string& flag,
                                                      const std::string& list) {
  if (e != nullptr && IsFlagFalse(flag) && e->GetKind() == kSPInsert) FlagPaperSizeNotListed(e, flag, list);
}

void CSPConstraintRules::FlagInsertPaperTypeNotListed(const CSPElement* e, const std::string& flag,
                                                      const std::string& list) {
  if (e != nullptr && IsFlagFalse(flag) && e->GetKind() == kSPInsert) FlagPaperTypeNotListed(e, flag, list);
}

void CSPConstraintRules::FlagExceptionPaperSizeNotListed(const CSPElement* e, const std::string& flag,
                                                         const std::string& list) {
  if (e != nullptr && IsFlagFalse(flag) && e->GetKind() == kSPException) FlagPaperSizeNotListed(e, flag, list);
}

void CSPConstraintRules::FlagExceptionPaperSizeNotAllowed(const CSPElement* e, const std::string& flag,
                                                          const std::string& list, const std::string& macro) {
  if (e != nullptr && IsFlagFalse(flag) && e->GetKind() == kSPException) FlagPaperSizeNotAllowed(e, flag, list, macro);
}

void CSPConstraintRules::FlagExceptionPaperTypeNotListed(const CSPElement* e, const std::string& flag,
                                                         const std::string& list) {
  if (e != nullptr && IsFlagFalse(flag) && e->GetKind() == kSPException) FlagPaperTypeNotListed(e, flag, list);
}

// Wider than the TrayCover tests: a blank cover from the tray-8 inserter is checked here as well.
void CSPConstraintRules::FlagBlankCoverPaperSizeNotListed(const CSPElement* e, const std::string& flag,
                                                          const std::string& list) {
  if (e != nullptr && IsFlagFalse(flag) && IsCover(*e) && IsBlank(*e)) FlagPaperSizeNotListed(e, flag, list);
}

void CSPConstraintRules::FlagCoverPaperTypeNotListed(const CSPElement* e, const std::string& flag,
                                                     const std::string& list) {
  if (e != nullptr && IsFlagFalse(flag) && IsCover(*e)) FlagPaperTypeNotListed(e, flag, list);
}

void CSPConstraintRules::FlagTrayCoverPaperSizeNotListed(const CSPElement* e, const std::string& flag,
                                                         const std::string& list) {
  if (e != nullptr && IsFlagFalse(flag) && IsInGroup(*e, SPGroup::TrayCovers)) FlagPaperSizeNotListed(e, flag, list);
}

void CSPConstraintRules::FlagTrayCoverPaperSizeNotAllowed(const CSPElement* e, const std::string& flag,
                                                          const std::string& list, const std::string& macro) {
  if (e != nullptr && IsFlagFalse(flag) && IsInGroup(*e, SPGroup::TrayCovers))
    FlagPaperSizeNotAllowed(e, flag, list, macro);
}

void CSPConstraintRules::FlagCoverPaperSizeNotAllowedForEitherFeed(const CSPElement* e, const std::string& flag,
                                                                   const std::string& lef, const std::string& sef,
                                                                   const std::string& macro) {
  if (e != nullptr && IsFlagFalse(flag) && IsCover(*e)) FlagPaperSizeNotAllowedForEitherFeed(e, flag, lef, sef, macro);
}

namespace {

// The Z-fold output test: a type not in the half-sheet list, or else not in
// the output method's list.
bool IsZFoldConflict(const CSPConstraintRules& rules, const CSPElement& e, const std::string& list) {
  // Both lists must contain the type for it to pass. For the suffixes paired with the same list,
  // such as NONE and MAILBIN, the outcome is therefore the same.
  return rules.IsNotInList(kTypeZFold, e.GetPaperType()) || rules.IsNotInList(list, e.GetPaperType());
}

}  // namespace

void CSPConstraintRules::FlagCoverZFoldPaperType(const CSPElement* e, const std::string& flag,
                                                 const std::string& list) {
  if (e != nullptr && IsFlagFalse(flag) && IsCover(*e) && IsZFoldConflict(*this, *e, list)) RaiseFlag(flag);
}

void CSPConstraintRules::FlagExceptionZFoldPaperType(const CSPElement* e, const std::string& flag,
                                                     const std::string& list) {
  if (e != nullptr && IsFlagFalse(flag) && e->GetKind() == kSPException && IsZFoldConflict(*this, *e, list))
    RaiseFlag(flag);
}

void CSPConstraintRules::FlagInsertZFoldPaperType(const CSPElement* e, const std::string& flag,
                                                  const std::string& list) {
  if (e != nullptr && IsFlagFalse(flag) && e->GetKind() == kSPInsert && IsZFoldConflict(*this, *e, list))
    RaiseFlag(flag);
}

// Works in the opposite sense to the NotListed tests: being in the list is the conflict. An empty
// or unknown list therefore raises nothing.
void CSPConstraintRules::FlagPrintedCoverPaperTypeListed(const CSPElement* e, const std::string& flag,
                                                         const std::string& list) {
  if (e != nullptr && IsFlagFalse(flag) && IsCover(*e) && !IsBlank(*e) && IsInList(list, e->GetPaperType()))
    RaiseFlag(flag);
}

void CSPConstraintRules::FlagPaperTypeEquals(const CSPElement* e, const std::string& flag, const std::string& type) {
  if (e != nullptr && IsFlagFalse(flag) && e->GetPaperType() == type) RaiseFlag(flag);
}

// The two branches read their data in opposite senses. A named size conflicts when it is in the
// list, a custom one when it falls outside the range of the macro or meets both of its conditions.
// The custom branch does not look at the flag first.
void CSPConstraintRules::FlagPaperSizeCannotInvert(const CSPElement* e, const std::string& flag,
                                                   const std::string& list) {
  if (e == nullptr) return;
  if (e->GetPaperSize() == kCustomSize)
    CheckCustomSizeRange(e, flag, "@CM_PaperSize_Custom_CanInvert");
  else if (IsFlagFalse(flag) && IsInList(list, e->GetPaperSize()))
    RaiseFlagThroughHandler(flag);
}

void CSPConstraintRules::FlagPaperTypeListed(const CSPElement* e, const std::string& flag, const std::string& list) {
  if (e != nullptr && IsFlagFalse(flag) && IsInList(list, e->GetPaperType())) RaiseFlagThroughHandler(flag);
}

void CSPConstraintRules::FlagPrePrintedPaperType(const CSPElement* e, const std::string& flag,
                                                 const std::string& list) {
  // Applies where both sides of the sheet may be printed: a cover with the option "Both", or an
  // exception whose duplex option is anything but "None". An insert meets neither condition, so it
  // never raises this flag.
  if (e == nullptr || !IsFlagFalse(flag)) return;
  const bool printedBoth = IsCover(*e) && e->GetPrintingOptions() == "Both";
  const bool twoSided = e->GetKind() == kSPException && e->GetDuplexOption() != "None";
  if ((printedBoth || twoSided) && IsInList(list, e->GetPaperType())) RaiseFlagThroughHandler(flag);
}

// Rules that carry their own flags ---------------------------------------------------------------------------

void CSPConstraintRules::RunRule(const std::string& rule, const CSPElement* e) {
  if (e == nullptr) return;
  if (const SPListRule* row = FindRule(rule, std::begin(kSPListRules), std::end(kSPListRules))) {
    const std::string value = ValueOf(*e, row->value);
    // Returns whether the element was actually tested, not whether it conflicted. The punch case
    // needs that difference to decide if the companion has to be looked at.
    const auto test = [&](const std::string& flag, const std::string& list) {
      if (!IsFlagFalse(flag) || !IsInGroup(*e, row->group)) return false;
      if (IsNotInList(list, value)) RaiseFlag(flag);
      return true;
    };
    switch (row->suffixes) {
      case SPSuffixes::None:
        test(row->rule, row->list);
        break;
      case SPSuffixes::Output:
        for (const SPSuffix& suffix : kOutputSuffixes)
          test(std::string(row->rule) + "_" + suffix.flag, std::string(row->list) + suffix.list);
        break;
      case SPSuffixes::Punch:
        for (const SPSuffix& suffix : kPunchSuffixes) {
          const std::string flag = std::string(row->rule) + "_" + suffix.flag;
          // Skipped when the flag was already raised: the element that raised it has dealt with
          // the companion too.
          if (!test(flag, std::string(row->list) + suffix.list)) continue;
          // The companion follows its flag.
          std::string now;
          // Reads the stored value back instead of relying on the test's result, so the companion
          // is raised only if the flag really holds "True". For SP_CNST_6626_2HOLES the companion
          // is SP_CNST_7108_2HOLES.
          m_dataMgr->GetOptionString(flag, now);
          if (now == kTrue) RaiseFlag(std::string(row->companion) + "_" + suffix.flag);
        }
        break;
    }
    return;
  }
  if (FindRule(rule, std::begin(kSPBothFeedsRules), std::end(kSPBothFeedsRules)) != nullptr) {
    RulePunchBothFeeds(e, rule.c_str());
    return;
  }
  if (const SPKindRule* row = FindKindRule(rule)) {
    // Only the first flag is consulted, so once it is raised later elements skip the whole row.
    // The others are raised along with it and never read here.
    if (!IsFlagFalse(row->flags[0]) || !IsInGroup(*e, row->group)) return;
    for (const char* flag : row->flags)
      if (flag != nullptr) RaiseFlag(flag);
    return;
  }
  if (rule == "SP_CNST_6868") return RuleTray8Inserter(e);
  if (rule == "SP_CNST_6618") return RuleCoverDuplex(e);
  if (rule == "SP_CNST_6851") return RuleSmallBig(e);
  if (rule == "SP_CNST_7915" || rule == "SP_CNST_SC16251") return RuleCoverPrinting(e, rule);
  if (rule == "SP_CNST_8980") {
    // Concerns exceptions with this one duplex option; other two-sided settings do not raise the
    // flag.
    if (e->GetKind() == kSPException && e->GetDuplexOption() == "DuplexShortEdge") RaiseFlag(rule);
    return;
  }
  if (rule == "SP_CNST_9040") {
    // Unlike SP_CNST_6868, this does not ask whether the inserter feature is hidden.
    if ((IsCover(*e) || e->GetKind() == kSPInsert) && IsFromTray8(*e)) RaiseFlag(rule);
    return;
  }
}

// Raises one flag per punch kind when the size can be punched in neither feed. For SP_CNST_6700
// and 2HOLES, a size missing from both the LEF_PunchHole2 and the SEF_PunchHole2 list raises
// SP_CNST_6700_2HOLES.
void CSPConstraintRules::RulePunchBothFeeds(const CSPElement* e, const char* family) {
  const SPBothFeedsRule* row = FindRule(family, std::begin(kSPBothFeedsRules), std::end(kSPBothFeedsRules));
  // The group is checked before any flag is read, so missing flags of this family are noted only
  // when the job has an element of the group.
  if (row == nullptr || !IsInGroup(*e, row->group)) return;
  for (const SPSuffix& suffix : kPunchSuffixes) {
    const std::string flag = std::string(family) + "_" + suffix.flag;
    if (IsFlagFalse(flag))
      FlagPaperSizeNotListedForEitherFeed(e, flag, std::string("@CM_PaperSize_CanSelectWhen_LEF_") + suffix.list,
                                          std::string("@CM_PaperSize_CanSelectWhen_SEF_") + suffix.list);
  }
}

void CSPConstraintRules::RuleTray8Inserter(const CSPElement* e) {
  const bool coverOrInsert = IsCover(*e) || e->GetKind() == kSPInsert;
  // The feature state comes last, so it is asked for only when an element really uses the inserter
  // and the flag is still down. While the feature is hidden, a leftover "On" in an element raises
  // nothing.
  if (IsFlagFalse("SP_CNST_6868") && coverOrInsert && IsFromTray8(*e) &&
      m_dataMgr->GetFeatureState("SPTray8Inserter") != kFeatureStateHidden)
    RaiseFlag("SP_CNST_6868");
}

void CSPConstraintRules::RuleCoverDuplex(const CSPElement* e) {
  // All three flags are read before the cover test so that missing ones are noted for any element.
  // Each then decides on its own, and one cover can raise all three.
  const bool option = IsFlagFalse("SP_CNST_6618_OPTION");
  const bool cover = IsFlagFalse("SP_CNST_6618_COVER");
  const bool type = IsFlagFalse("SP_CNST_6618_PAPERTYPE");
  if (!IsCover(*e)) return;
  // A printed cover is one printed on any side: the covers' options name
  // the sides ("Front", "Back", "Both"), and only "Blank" is unprinted.
  if (option && !IsBlank(*e)) RaiseFlag("SP_CNST_6618_OPTION");
  if (cover && e->GetCoverOption() != "None") RaiseFlag("SP_CNST_6618_COVER");
  if (type && IsNotInList(kTypeDuplex, e->GetPaperType())) RaiseFlag("SP_CNST_6618_PAPERTYPE");
}

void CSPConstraintRules::RuleSmallBig(const CSPElement* e) {
  // Neither small nor big: the two flags go together.
  if (!IsFlagFalse("SP_CNST_6851")) return;
  // A size in either list passes. If one of the lists were unknown, IsNotInList would be false for
  // it and neither flag could be raised.
  if (IsNotInList("@CM_PaperSize_Small", e->GetPaperSize()) && IsNotInList("@CM_PaperSize_Big", e->GetPaperSize())) {
    RaiseFlag("SP_CNST_6851");
    // Follows SP_CNST_6851 without being read itself, so the two agree only as long as both are
    // reset together.
    RaiseFlag("SP_CNST_6852");
  }
}

void CSPConstraintRules::RuleCoverPrinting(const CSPElement* e, const std::string& flag) {
  if (!IsFlagFalse(flag)) return;
  const std::string printing = e->GetPrintingOptions();
  // The first rule is about covers printed on exactly one side, the second about back covers
  // printed in any way. A back cover with "Front" raises both flags, one with "Both" only the
  // second, and a front cover with "Back" only the first.
  const bool conflict = flag == "SP_CNST_7915" ? IsCover(*e) && (printing == "Front" || printing == "Back")
                                               : e->GetKind() == kSPBackCover && printing != "Blank";
  if (conflict) RaiseFlag(flag);
}

// Looks at the list as a whole and so runs once per evaluation, not per element. It lowers its
// flag itself, which makes the result independent of an earlier ResetFlags, but it needs a data
// manager.
void CSPConstraintRules::Rule7645() {
  // Any cover or insert from the tray-8 inserter.
  WriteFlag("SP_CNST_7645", kFalse);
  const int key = kSPJobListKey;
  CSP_ListViewDisplayInfo* list = FindOrCreateSpecialPagesList(m_store, &key);
  if (list == nullptr) return;
  for (const auto& element : list->GetElements()) {
    // Exceptions are passed over even if their inserter setting reads "On".
    if (!element || element->GetKind() == kSPException) continue;
    if (IsFromTray8(*element)) {
      RaiseFlag("SP_CNST_7645");
      // One hit settles the flag, so the remaining elements need no look.
      return;
    }
  }
}

}  // namespace Otpf
