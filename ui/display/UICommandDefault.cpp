/*
 * Puts the features of one display, or of the whole sheet, back to their "DefaultOption". For a
 * display, the layouts are collected, walked for features, narrowed by the filters of
 * CUICmd_DefaultBase, and whatever differs is reset through the constraint engine in up to two
 * passes. For the whole sheet, the list starts from the data manager's feature names, passes more
 * filters and is written without constraint actions, after a few features that go first and before
 * the settings of the open action. The variants replace the layout step, the list step or Execute
 * and reuse the rest.
 */
#include "ui/display/UICommandDefault.h"

#include <algorithm>
#include <array>
#include <stdexcept>

#include "pf/common/TextHelpers.h"
#include "pf/constraint/FinalSolutionsInfo.h"
#include "pf/description/DeviceDescription.h"
#include "pf/model/DataQueries.h"
#include "pf/model/DeviceModelMgr.h"
#include "ui/display/DisplayServices.h"

namespace Otpf {
namespace {

constexpr INT32 kLayoutTypeMenu = 26;
constexpr INT32 kLayoutTypeTree = 29;
constexpr INT32 kLayoutTypeNode = 30;
// Menus, trees and nodes nest as deep as the description writes them; a
// walk deeper than this is a broken description.
constexpr int kMaxLayoutDepth = 32;

struct ExtraFeature {
  const char* layout;
  const char* feature;
};
// The length must match the entries: 20 locations, two watermark features and one name make 23. A
// smaller number does not compile; a larger one leaves null names, which the string comparison in
// AppendExtraLayoutFeatures cannot take.
constexpr std::array<ExtraFeature, 23> kExtraFeatures = {{
    {"DLG_D008_SeparatorsCovers", "SeparatorLocation01"}, {"DLG_D008_SeparatorsCovers", "SeparatorLocation02"},
    {"DLG_D008_SeparatorsCovers", "SeparatorLocation03"}, {"DLG_D008_SeparatorsCovers", "SeparatorLocation04"},
    {"DLG_D008_SeparatorsCovers", "SeparatorLocation05"}, {"DLG_D008_SeparatorsCovers", "SeparatorLocation06"},
    {"DLG_D008_SeparatorsCovers", "SeparatorLocation07"}, {"DLG_D008_SeparatorsCovers", "SeparatorLocation08"},
    {"DLG_D008_SeparatorsCovers", "SeparatorLocation09"}, {"DLG_D008_SeparatorsCovers", "SeparatorLocation10"},
    {"DLG_D008_SeparatorsCovers", "SeparatorLocation11"}, {"DLG_D008_SeparatorsCovers", "SeparatorLocation12"},
    {"DLG_D008_SeparatorsCovers", "SeparatorLocation13"}, {"DLG_D008_SeparatorsCovers", "SeparatorLocation14"},
    {"DLG_D008_SeparatorsCovers", "SeparatorLocation15"}, {"DLG_D008_SeparatorsCovers", "SeparatorLocation16"},
    {"DLG_D008_SeparatorsCovers", "SeparatorLocation17"}, {"DLG_D008_SeparatorsCovers", "SeparatorLocation18"},
    {"DLG_D008_SeparatorsCovers", "SeparatorLocation19"}, {"DLG_D008_SeparatorsCovers", "SeparatorLocation20"},
    {"DLG_D026_EditWatermark", "wmLogfont"},              {"DLG_D026_EditWatermark", "wmColor"},
    {"TAB_T014_WatermarkForm", "wmName"},
}};

// Switches of the driver itself and of the operating system's view of it.
constexpr std::array<const char*, 8> kNeverResetByAll = {
    "DecimalComma",      "IsEnableChangeHF",  "IsIEProtectedProcess", "CapsPapersChanged",
    "CapsInputBinsChanged", "CapsExtentChanged", "CapsOtherChanged",  "CapsbilitiesNotDefault"};

// These go through the constraint engine before the other features are written directly, and they
// are not subject to the filters of CollectDisplayFeatures.
constexpr std::array<const char*, 3> kResetFirstByAll = {"PaperTraySelectionMethod", "MetafileSpool",
                                                         "DisplayOversizedPaper"};

// Keeps the order of first appearance, which is also the order of the resets; a feature reached
// through several layouts is listed once.
void AppendUnique(CUICmd_DefaultBase::FeatureList& features, const std::string& feature) {
  if (std::find(features.begin(), features.end(), feature) == features.end()) features.push_back(feature);
}

// Serves arrays of C strings and vectors of strings alike, because std::string compares with both
// by content. The match is exact, including case.
template <class Names>
void RemoveNames(CUICmd_DefaultBase::FeatureList& features, const Names& names) {
  std::erase_if(features, [&](const std::string& feature) {
    return std::find(std::begin(names), std::end(names), feature) != std::end(names);
  });
}

// A null at either step comes out as null, so callers need a single test.
CDeviceDescription_PlugIn* DescriptionOf(IDataMgr* dataMgr) {
  IDeviceModelMgr* manager = dataMgr != nullptr ? dataMgr->GetDeviceModelMgr() : nullptr;
  return manager != nullptr ? manager->GetDescriptionAccess() : nullptr;
}

}  // namespace

void AppendExtraLayoutFeatures(const std::string& layout, std::vector<std::string>& features) {
  for (const ExtraFeature& extra : kExtraFeatures)
    if (layout == extra.layout) AppendUnique(features, extra.feature);
}

// Built on the first call and kept for the life of the process, so the reference may be held.
const std::vector<std::string>& HeaderFooterFeatures() {
  static const std::vector<std::string> kFeatures = {
      "HFUserNameToPrint", "HFUserIDToPrint", "HFDocNameToPrint", "HFPageNumberToPrint", "HFDateToPrint",
      "HFTimeToPrint",     "HFUserNamePosition", "HFUserIDPosition", "HFDocNamePosition", "HFPageNumberPosition",
      "HFDatePosition",    "HFTimePosition",  "HFFont",           "HFFontSize",          "HFFontBold",
      "HFFontItalic",      "HFFontColor"};
  return kFeatures;
}

void GetDerivedNameList(IDataMgr* dataMgr, const char* key, std::vector<std::string>& names,
                        const std::function<void(std::vector<std::string>&)>& fill) {
  CDeviceDescription_PlugIn* description = DescriptionOf(dataMgr);
  // A list stored in the description under `key` is used as it is, and `fill` does not run.
  if (description != nullptr && description->GetDerivedNames(key, names)) return;
  // Drops whatever the failed lookup may have left, so that `fill` starts from an empty list.
  names.clear();
  fill(names);
  // An empty result is not stored; the next call runs `fill` again. This way a failure that
  // yielded no names does not stick.
  if (description != nullptr && !names.empty()) description->SetDerivedNames(key, names);
}

// Feature tests --------------------------------------------------------------------------------------------

bool CUICmd_DefaultBase::FirstValue(const std::string& feature, const char* attribute, std::string& value) {
  // False means the attribute could not be read. An attribute without values gives true and an
  // empty text, a difference that matters in ResetIfChanged: the first leaves the feature alone,
  // the second resets it to empty.
  std::vector<std::string> values;
  if (FAILED(m_dataMgr->GetFeatureAttributeValues(feature, attribute, values))) return false;
  value = values.empty() ? std::string() : values.front();
  return true;
}

// Looks at the first value only. A missing attribute matches nothing, so the filters that drop a
// feature on a match keep one that lacks the attribute.
bool CUICmd_DefaultBase::HasValue(const std::string& feature, const char* attribute, const char* value) {
  std::string first;
  return FirstValue(feature, attribute, first) && first == value;
}

template <class Keep>
void CUICmd_DefaultBase::KeepIf(FeatureList& features, Keep keep) {
  std::erase_if(features, [&](const std::string& feature) { return !keep(feature); });
}

void CUICmd_DefaultBase::ExcludeInvocationFeatures(FeatureList& features) {
  KeepIf(features, [this](const std::string& f) { return !IsInvocationFeature(f); });
}

void CUICmd_DefaultBase::KeepResettable(FeatureList& features) {
  KeepIf(features, [this](const std::string& f) { return HasStoredValue(f); });
}

void CUICmd_DefaultBase::KeepMapped(FeatureList& features) {
  KeepIf(features, [this](const std::string& f) { return IsPersistent(f); });
}

namespace {

// A keyword map of a core, else a stored value other than `excluded`.
bool HoldsValue(IDataMgr* dataMgr, const std::string& feature, const char* excluded) {
  // A keyword map decides at once, whatever "*OEMDataType:" says. Without one, "NODATA" makes
  // HasStoredValue false but IsPersistent true, and "TEMPORARY" the reverse. If that attribute is
  // missing as well, both are false; if it is there without values, both are true.
  std::vector<std::string> values;
  if (SUCCEEDED(dataMgr->GetFeatureAttributeValues(feature, "*GPDKeywordMap:", values)) ||
      SUCCEEDED(dataMgr->GetFeatureAttributeValues(feature, "*PPDKeywordMap:", values)))
    return true;
  values.clear();
  if (FAILED(dataMgr->GetFeatureAttributeValues(feature, "*OEMDataType:", values))) return false;
  return values.empty() || values.front() != excluded;
}

}  // namespace

bool CUICmd_DefaultBase::IsPersistent(const std::string& feature) { return HoldsValue(m_dataMgr, feature, "TEMPORARY"); }

bool CUICmd_DefaultBase::HasStoredValue(const std::string& feature) { return HoldsValue(m_dataMgr, feature, "NODATA"); }

bool CUICmd_DefaultBase::IsInvocationFeature(const std::string& feature) {
  return HasValue(feature, "*InvocationFeature:", "True");
}

bool CUICmd_DefaultBase::IsListOf(const std::string& feature, const char* type) {
  return !DataTypeItems(feature, type).empty();
}

// Answers the split "*DataType:" list when it starts with `type` and has at least one more item,
// otherwise an empty list. The items "BYTE" and "64" make byte data of size 64; "BYTE" alone
// counts as no byte data at all.
std::vector<std::string> CUICmd_DefaultBase::DataTypeItems(const std::string& feature, const char* type) {
  std::string dataType;
  if (!FirstValue(feature, "*DataType:", dataType)) return {};
  CDeviceDescription_PlugIn* description = DescriptionOf(m_dataMgr);
  std::vector<std::string> items;
  if (description == nullptr || !description->SplitList(dataType.c_str(), items)) return {};
  if (items.size() < 2 || items.front() != type) return {};
  return items;
}

DWORD CUICmd_DefaultBase::ByteDataSize(const std::string& feature) {
  const std::vector<std::string> items = DataTypeItems(feature, "BYTE");
  UINT32 size = 0;
  // Index 1 exists because DataTypeItems answers either nothing or two items and more. A size that
  // does not parse gives 0, the same as a feature that is no byte data.
  return !items.empty() && ParseDecimalUInt(items[1].c_str(), &size) ? size : 0;
}

bool CUICmd_DefaultBase::IsStringData(const std::string& feature) { return IsListOf(feature, "STR"); }

bool CUICmd_DefaultBase::IsByteData(const std::string& feature) { return IsListOf(feature, "BYTE"); }

void CUICmd_DefaultBase::FilterBySheetKind(FeatureList& features) {
  const bool document = m_sheetKind == 1;
  // Kind 1 keeps the features that are not "PRINTER_PROPERTY", including those without a type; any
  // other kind keeps the "PRINTER_PROPERTY" ones alone. An untyped feature is false != true, kept,
  // on kind 1, and false != false, dropped, elsewhere.
  KeepIf(features, [&](const std::string& f) { return HasValue(f, "*Featuretype:", "PRINTER_PROPERTY") != document; });
}

void CUICmd_DefaultBase::ExcludeExternalData(FeatureList& features) {
  KeepIf(features, [this](const std::string& f) { return !HasValue(f, "*OEMDataType:", "EXTERNAL"); });
}

void CUICmd_DefaultBase::ExcludeHeaderFooterFeatures(FeatureList& features) {
  // The header and footer features leave the list only while this option reads "True". If it
  // cannot be read they stay in and are reset with the others.
  std::string enabled;
  if (SUCCEEDED(m_dataMgr->GetOptionString("IsEnableChangeHF", enabled)) && enabled == "True")
    RemoveNames(features, HeaderFooterFeatures());
}

// Resets ---------------------------------------------------------------------------------------------------

void CUICmd_DefaultBase::ResetToDefault(const std::string& feature) {
  // Written without comparing first; a feature with no readable default becomes an empty text.
  std::string value;
  SetOptionWide(*m_dataMgr, feature, FirstValue(feature, "DefaultOption", value) ? Utf8ToWide(value) : WString());
}

void CUICmd_DefaultBase::ResetIfChanged(const std::string& feature, bool throughConstraints) {
  std::string value;
  if (!FirstValue(feature, "DefaultOption", value)) return;
  std::string current;
  // An unreadable option counts as empty, so a default that is not empty is still written.
  if (FAILED(m_dataMgr->GetOptionString(feature, current))) current.clear();
  if (current == value) return;
  // An action through the engine may bring other settings along; the direct write touches this
  // feature alone.
  if (throughConstraints) {
    m_dataMgr->ApplyConstraintAction(feature, value, m_dataMgr->GetConstraintHandler());
  } else {
    m_dataMgr->SetOptionString(feature, value);
  }
}

void CUICmd_DefaultBase::ResetFeatures(const FeatureList& features, bool throughConstraints) {
  for (const std::string& feature : features) {
    // This feature is a binary record, not an option text, so a display service builds the reset
    // one. If the service is absent, fails or gives an empty record, the present value stays.
    if (feature == "SpecialPagesSummary") {
      const DisplayServices services = GetDisplayServices();
      std::vector<BYTE> record;
      if (services.resetJobSpecialPages && services.resetJobSpecialPages(*m_dataMgr, m_info, record) && !record.empty())
        m_dataMgr->SetBinaryValue("SpecialPagesSummary", record.data(), static_cast<DWORD>(record.size()));
    } else if (IsStringData(feature)) {
      // String data is written directly, even when `throughConstraints` is true.
      ResetToDefault(feature);
    } else {
      ResetIfChanged(feature, throughConstraints);
    }
  }
}

// One display ----------------------------------------------------------------------------------------------

void CUICmd_Default::GetSheetTabs(FeatureList& tabs) {
  // The tabs of both sheets form one list under one key, so a caller learns that a display is a
  // tab but not of which sheet.
  GetDerivedNameList(m_dataMgr, "SheetTabs", tabs, [this](std::vector<std::string>& names) {
    for (const char* sheet : {"DOCPROP", "DEVPROP"}) {
      std::list<std::string> list;
      try {
        m_dataMgr->EnumTabs(sheet, list);
      } catch (const std::exception&) {
        // A throw may leave the list half filled. Clearing it drops this sheet's tabs while the
        // other sheet's still count.
        list.clear();
      }
      names.insert(names.end(), list.begin(), list.end());
    }
  });
}

// Collects into a list of its own, so a throw leaves `layouts` as it was.
void CUICmd_Default::AppendLayoutsBelow(const std::string& layout, LayoutList& layouts) {
  LayoutList below;
  try {
    m_dataMgr->FindLayouts(layout, below, false);
  } catch (const std::exception&) {
    return;
  }
  layouts.insert(layouts.end(), below.begin(), below.end());
}

void CUICmd_Default::CollectDisplayLayouts(const std::string& displayName, LayoutList& layouts) {
  layouts.push_back(displayName);
  // The paper of an insert or a page range is chosen in the dialog's own
  // menu: its Defaults reset that paper whatever the page language, or the
  // next dialog would start from the last one's paper.
  if (displayName == "DLG_D036_AddInserts") {
    layouts.insert(layouts.end(), {"DLG_D039_SPAdvancedPaperSelection", "MN_InsertSelectPaper"});
  } else if (displayName == "DLG_D037_AddExceptions") {
    layouts.insert(layouts.end(), {"DLG_D039_SPAdvancedPaperSelection", "MN_ExceptionSelectPaper"});
  }
  std::string pdl;
  // With "RZL" the layouts below a tab are not added; the display itself and the paper menus above
  // are already in the list. A failed read goes on like any other language.
  if (SUCCEEDED(m_dataMgr->GetOptionString("PDLKind", pdl)) && pdl == "RZL") return;
  FeatureList tabs;
  GetSheetTabs(tabs);
  if (std::find(tabs.begin(), tabs.end(), displayName) != tabs.end()) AppendLayoutsBelow(displayName, layouts);
}

void CUICmd_Default::CollectLayoutFeatures(const std::string& layout, FeatureList& features) {
  CollectLayoutFeaturesAt(layout, features, 0);
}

bool CUICmd_Default::HasChildren(const std::string& layout) {
  LayoutList children;
  try {
    return m_dataMgr->EnumLayout(layout, children, true) && !children.empty();
  } catch (const std::exception&) {
    return false;
  }
}

// Depth 0 is the display's layout and 32 the last one walked, so a layout that contains itself
// ends there instead of recursing without limit. The repeated visits do no harm to the list, as
// AppendUnique drops the duplicates.
void CUICmd_Default::CollectLayoutFeaturesAt(const std::string& layout, FeatureList& features, int depth) {
  if (depth > kMaxLayoutDepth) return;
  LayoutList children;
  try {
    m_dataMgr->EnumLayout(layout, children, true);
  } catch (const std::exception&) {
    // Even after a failed enumeration the walk goes on to the end, so the extra features of the
    // layout are still added.
    children.clear();
  }
  for (const std::string& child : children) {
    // Groups hold controls of the display as menus, trees and nodes hold
    // their items: their features are the display's too.
    const INT32 type = m_dataMgr->GetLayoutTypeID(child);
    // The three known types are entered without asking; HasChildren, which enumerates the child
    // once more, runs for the others. Nested features come before the child's own in the list.
    if (type == kLayoutTypeMenu || type == kLayoutTypeTree || type == kLayoutTypeNode || HasChildren(child))
      CollectLayoutFeaturesAt(child, features, depth + 1);
    FeatureList own;
    m_dataMgr->GetFeatures(child, own);
    for (const std::string& feature : own) AppendUnique(features, feature);
  }
  AppendExtraLayoutFeatures(layout, features);
}

// Passes over features whose default or current option cannot be read, so unlike ResetIfChanged it
// does not treat an unreadable option as empty. The answer counts the features added by this call,
// not the size of `changed`.
size_t CUICmd_Default::CollectChangedFeatures(const FeatureList& features, FeatureList& changed) {
  size_t count = 0;
  for (const std::string& feature : features) {
    std::string value;
    std::string current;
    if (!FirstValue(feature, "DefaultOption", value) || FAILED(m_dataMgr->GetOptionString(feature, current)) ||
        current == value)
      continue;
    changed.push_back(feature);
    ++count;
  }
  return count;
}

// The filters run after all layouts are in, so they see the complete list. The overrides call this
// first and then take further features away.
void CUICmd_Default::BuildResetList(FeatureList& features) {
  LayoutList layouts;
  CollectDisplayLayouts(m_displayName, layouts);
  for (const std::string& layout : layouts) CollectLayoutFeatures(layout, features);
  FilterBySheetKind(features);
  KeepResettable(features);
  ExcludeHeaderFooterFeatures(features);
}

// Resetting one feature through its constraints can move another that was already back. If A is
// reset and the reset of B then changes A, the second pass finds A alone and resets it again. Two
// passes are the limit, since features whose constraints oppose each other could otherwise
// alternate for ever; what still differs after them stays.
void CUICmd_Default::ResetInTwoPasses(const FeatureList& features) {
  for (int pass = 0; pass < 2; ++pass) {
    FeatureList changed;
    if (CollectChangedFeatures(features, changed) == 0) return;
    ResetFeatures(changed, true);
  }
}

INT64 CUICmd_Default::Execute() {
  FeatureList features;
  BuildResetList(features);
  ResetInTwoPasses(features);
  return 1;
}

void CUICmd_Default_PrintPosition::BuildResetList(FeatureList& features) {
  CUICmd_Default::BuildResetList(features);
  std::erase(features, "PrintPositionBitmap");
}

void CUICmd_Default_TransparencySeparators::BuildResetList(FeatureList& features) {
  CUICmd_Default::BuildResetList(features);
  std::erase(features, "OpenAdvancedPaperSelection");
}

void CUICmd_Default_FuncID1646::BuildResetList(FeatureList& features) {
  CUICmd_Default::BuildResetList(features);
  ExcludeExternalData(features);
}

// Unlike the base, adds the layouts below without asking for the page language or whether the
// display is a tab.
void CUICmd_Default_T014::CollectDisplayLayouts(const std::string& displayName, LayoutList& layouts) {
  layouts.push_back(displayName);
  AppendLayoutsBelow(displayName, layouts);
}

INT64 CUICmd_Default_SP::Execute() {
  LayoutList layouts;
  CollectDisplayLayouts(m_displayName, layouts);
  FeatureList features;
  for (const std::string& layout : layouts) CollectLayoutFeatures(layout, features);
  FeatureList tabs;
  GetSheetTabs(tabs);
  // External data is dropped only for a display that is itself a sheet tab; a dialog keeps it in
  // the list.
  if (std::find(tabs.begin(), tabs.end(), m_displayName) != tabs.end()) ExcludeExternalData(features);
  FilterBySheetKind(features);
  KeepResettable(features);
  RemoveNames(features, std::array<const char*, 2>{"OpenAdvancedPaperSelection", "OpenSPAdvancedPaperSelection"});
  if (const DisplayServices services = GetDisplayServices(); services.excludeSpecialPagesFeatures)
    services.excludeSpecialPagesFeatures(*m_dataMgr, m_info, features);
  ResetInTwoPasses(features);
  return 1;
}

// The whole sheet ------------------------------------------------------------------------------------------

void CUICmd_DefaultAll::CollectDisplayFeatures(FeatureList& features) {
  std::list<std::string> names;
  GetFeatureNameList(*m_dataMgr, names);
  // The names come from the data manager rather than from layouts, so features that no display
  // shows are included. The filters below are what keeps those that must not change out of the
  // reset.
  features.insert(features.end(), names.begin(), names.end());
  ExcludeInvocationFeatures(features);
  KeepResettable(features);
  FilterBySheetKind(features);
  ExcludeExternalData(features);
  RemoveNames(features, kNeverResetByAll);
  ExcludeHeaderFooterFeatures(features);
}

void CUICmd_DefaultAll::RunOpenActions() {
  if (m_sheetKind != 1) return;
  CFinalSolutionsInfo solutions;
  m_dataMgr->SearchFinalSolutions(0, 0, "DocProp", "OPEN", solutions);
  // The pairs are written directly; an empty answer changes nothing.
  for (const FeatureOptionPair& pair : solutions.GetList()) m_dataMgr->SetOptionString(pair.feature, pair.option);
}

// The order matters. The first three features bring their constraints along, and the direct writes
// that follow then overwrite what those changed in the listed features. The open actions come
// last, because the resets would otherwise undo their settings.
INT64 CUICmd_DefaultAll::Execute() {
  ResetFeatures(FeatureList(kResetFirstByAll.begin(), kResetFirstByAll.end()), true);
  FeatureList features;
  CollectDisplayFeatures(features);
  ResetFeatures(features, false);
  RunOpenActions();
  return 1;
}

}  // namespace Otpf
