/*
 * Builds a settings tree whose font rows are not ordinary features: each pairs a TrueType font
 * with a device font picked from a drop-down. Init loads the unit texts and the substitution table
 * before the base builds the tree, because the item-building overrides read them. The rows hold
 * bare pointers into m_trueTypeFonts and m_choices, so those vectors must not change while the
 * rows exist. A changed row is only remembered in its item until OnApplyNow writes it to the
 * table, whereas ResetToDefaults stores the defaults at once.
 */
#include "ui/tabs/DspAdvancedConfiguration.h"

#include <algorithm>
#include <exception>
#include <iterator>
#include <list>
#include <string>

#include "pf/common/DriverInfo.h"
#include "pf/ddm/DeviceSettingServices.h"
#include "pf/devmode/DevmodeEmulation.h"
#include "pf/model/DataQueries.h"
#include "ui/display/Menu.h"

namespace Otpf {
namespace {

// The unit texts behind the tab's numbers, by description string.
struct CfgUnitText {
  // Features may share a text, as "JobTimeOut" and "WaitTimeOut" do. One whose text cannot be
  // loaded gets no entry in m_units and shows no unit.
  const char* feature;
  UINT stringId;
};
constexpr CfgUnitText kCfgUnitTexts[] = {
    {"UsedPSMemory", 35230},         {"JobTimeOut", 35231},          {"WaitTimeOut", 35231},
    {"MinFontSizeAsOutline", 35232}, {"MaxFontSizeAsBitmap", 35232},
};

constexpr char kCfgFontTableNode[] = "ND_T008_TrueTypeFontTable";
constexpr size_t kCfgMaxTreeName = 255;

}  // namespace

WString MakeItemTreeName(const WString& nameText, const WString& printerName) {
  WString name = printerName;
  if (!nameText.empty()) {
    name = nameText;
    // A plain search and replace: "Settings of %s" with the printer "Office" gives "Settings of
    // Office", and a second "%s" would stay as it is.
    const size_t at = name.find(W("%s"));
    if (at != WString::npos) name.replace(at, 2, printerName);
  }
  if (name.size() > kCfgMaxTreeName) {
    size_t length = kCfgMaxTreeName;
    // Never half of a surrogate pair at the end.
    if (name[length - 1] >= 0xD800 && name[length - 1] <= 0xDBFF) --length;
    name.resize(length);
  }
  return name;
}

// The inner try gives up only the help topic, and the menu still opens; a failure of the menu
// itself ends in the outer one and returns 0.
LRESULT CAdvancedConfigurationTabSubClass::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_CONTEXTMENU) return CSubClassBase::WindowProc(window, message, wParam, lParam);
  try {
    std::string topic;
    try {
      topic = m_dataMgr->GetLayoutAttrID("*HelpTopic:", "TAB_T008_AdvancedConfiguration");
    } catch (const std::exception&) {
      topic.clear();
    }
    CContextMenu menu(m_info, m_dataMgr, window, "MN_AdvancedContextMenu", 1, topic);
    menu.Build();
    menu.TrackPopup(POINT{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))});
  } catch (const std::exception&) {
    return 0;
  }
  return 1;
}

CDspAdvancedConfiguration::CDspAdvancedConfiguration(Otui::CSystemUIInfo* info, IDataMgr* dataMgr, std::string name,
                                                     bool permission)
    : CDspTreeTab(info, dataMgr, std::move(name), permission) {}

CDspAdvancedConfiguration::~CDspAdvancedConfiguration() = default;

bool CDspAdvancedConfiguration::Init() {
  m_units.clear();
  m_choices.clear();
  m_trueTypeFonts.clear();
  // All of this is optional: an exception skips the remaining steps, but the tree is still built
  // below.
  try {
    SetDevmodeEmulationSwitch();
    for (const CfgUnitText& unit : kCfgUnitTexts) {
      WString text;
      if (m_dataMgr->LoadDescriptionString(unit.stringId, text)) m_units[unit.feature] = text;
    }
    const DeviceSettingServices services = GetDeviceSettingServices();
    // Without this service m_fontTable stays null, and the font methods check for that before they
    // use it.
    if (services.createFontSubstitute) {
      m_fontTable = services.createFontSubstitute(*m_dataMgr, m_info != nullptr ? m_info->printer : m_dataMgr->GetPrinter());
      if (m_fontTable) m_fontTable->LoadTable();
    }
  } catch (const std::exception&) {
  }
  CDspTreeTab::Init();
  // Reads the tree's name back and fills in the printer's name, so it comes after the base's Init.
  SetItemTreeName();
  return true;
}

void CDspAdvancedConfiguration::SetDevmodeEmulationSwitch() {
  const WString path = FindDependentFile(m_dataMgr->GetPrinter(), W(".cfg"));
  DevmodeEmulationConfigPtr table;
  if (!path.empty()) table = LoadDevmodeEmulationConfig(path.c_str());
  // "True" needs a file that is found, can be loaded and has present equal to 1. Every other case
  // writes "False", so an earlier value does not linger.
  m_dataMgr->SetOptionString("DevmodeEmulationDisplaySwitch", table && table->present == 1 ? "True" : "False");
}

void CDspAdvancedConfiguration::SetItemTreeName() {
  const WString printer = m_info != nullptr ? m_info->printerName : WString();
  SetOptItemName(MakeItemTreeName(GetOptItemName(), printer));
}

OPTTYPE* CDspAdvancedConfiguration::CreateNumberOptType(const std::string& feature) {
  OPTTYPE* type = CDspTreeTab::CreateNumberOptType(feature);
  const auto unit = m_units.find(feature);
  // The parameter points at the string inside the map, whose entries do not move. Using find also
  // avoids adding empty entries for numbers without a unit.
  if (type != nullptr && type->pOptParam != nullptr && unit != m_units.end()) type->pOptParam[0].pData = unit->second.data();
  return type;
}

bool CDspAdvancedConfiguration::AddNode(const std::string& name, bool forced) {
  // If the base appends the node's item, it lands at this index. A position is kept and not a
  // pointer, because adding items may move them in memory.
  const size_t before = m_items.size();
  const bool result = CDspTreeTab::AddNode(name, forced);
  if (name == kCfgFontTableNode) {
    // The size test covers a node for which the base added nothing; the table starts folded when
    // its heading is there.
    if (m_items.size() > before) m_items[before].Flags |= OPTIF_COLLAPSE;
    AddFontTableItems();
  }
  return result;
}

void CDspAdvancedConfiguration::AddFontTableItems() {
  if (!m_fontTable) return;
  // The names are fetched once and kept, so building the nodes again does not invalidate the
  // pointers of earlier rows. Init clears them.
  if (m_trueTypeFonts.empty()) {
    std::list<WString> fonts;
    if (FAILED(m_fontTable->GetTrueTypeFonts(fonts))) return;
    m_trueTypeFonts.assign(fonts.begin(), fonts.end());
  }
  const int level = std::max(0, m_dataMgr->GetLayoutLevel(kCfgFontTableNode) - 1);
  // Taken by reference, because pName must point at the kept string and not at a copy that ends
  // with the loop.
  for (WString& font : m_trueTypeFonts) {
    OPTITEM item{};
    item.cbSize = sizeof(OPTITEM);
    item.Level = static_cast<BYTE>(level);
    item.Flags = OPTIF_CALLBACK;
    // UserData stays 0, and together with this id that is how IsFontRow tells a font row from a
    // feature item.
    item.UserItemID = kFontRowItemId;
    item.pName = font.data();
    item.pOptType = CreateFontOptType(item);
    item.Sel = FindSubstituteIndex(font);
    AddOptItem(item);
  }
}

// Filled only while empty: refilling would free the strings that the drop-downs of earlier rows
// point at. If the fetch fails, the next row tries again.
void CDspAdvancedConfiguration::FillChoices() {
  if (!m_choices.empty() || !m_fontTable) return;
  std::list<WString> choices;
  if (SUCCEEDED(m_fontTable->GetDeviceFontChoices(choices))) m_choices.assign(choices.begin(), choices.end());
}

OPTTYPE* CDspAdvancedConfiguration::CreateFontOptType(OPTITEM&) {
  FillChoices();
  auto* type = new OPTTYPE{};
  type->cbSize = sizeof(OPTTYPE);
  type->Type = TVOT_COMBOBOX;
  // Count is a 16-bit field, so at most 65535 choices are listed. One zeroed parameter is
  // allocated even when there are none.
  type->Count = static_cast<WORD>(std::min<size_t>(m_choices.size(), 0xFFFF));
  type->pOptParam = new OPTPARAM[type->Count > 0 ? type->Count : 1]{};
  for (WORD i = 0; i < type->Count; ++i) {
    type->pOptParam[i].cbSize = sizeof(OPTPARAM);
    type->pOptParam[i].pData = m_choices[i].data();
  }
  return type;
}

// The result becomes a row's Sel, which OnApplyNow uses as an index into m_choices, so both
// listings must have the same order. If the substitute is the third choice, the result is 2.
LONG CDspAdvancedConfiguration::FindSubstituteIndex(const WString& trueTypeFont) {
  if (!m_fontTable) return 0;
  WString device;
  if (FAILED(m_fontTable->GetSubstitution(trueTypeFont, device)) || device.empty()) return 0;
  // The choices are listed afresh; the rows keep pointing at the kept ones.
  std::list<WString> choices;
  if (FAILED(m_fontTable->GetDeviceFontChoices(choices))) return 0;
  const auto it = std::find(choices.begin(), choices.end(), device);
  return it == choices.end() ? 0 : static_cast<LONG>(std::distance(choices.begin(), it));
}

LONG CDspAdvancedConfiguration::OnSelChanged(PCPSUICBPARAM block) {
  OPTITEM* item = block->pCurItem;
  if (item == nullptr) return CPSUICB_ACTION_NONE;
  const TreeItemData* data = DataOf(*item);
  // The PostScript core takes its memory from this feature at once.
  if (data != nullptr && data->featureName == "UsedPSMemory")
    m_dataMgr->SetOptionString("UsedPSMemory", std::to_string(item->Sel));
  // A font row waits for Apply.
  if (IsFontRow(*item)) return CPSUICB_ACTION_NONE;
  return CDspTreeTab::OnSelChanged(block);
}

LONG CDspAdvancedConfiguration::OnApplyNow(PCPSUICBPARAM block) {
  if (m_fontTable) {
    for (const OPTITEM& item : m_items) {
      // OPTIF_CHANGEONCE marks items the user has changed at least once; untouched rows keep their
      // stored substitution.
      if (!IsFontRow(item) || (item.Flags & OPTIF_CHANGEONCE) == 0) continue;
      // Guards the index below, for example when the list of choices is empty and Sel is 0.
      if (item.Sel < 0 || static_cast<size_t>(item.Sel) >= m_choices.size()) continue;
      m_fontTable->SetSubstitution(WString(item.pName), m_choices[static_cast<size_t>(item.Sel)]);
    }
    m_fontTable->SaveTable();
  }
  return CDspTreeTab::OnApplyNow(block);
}

// Stores the default table at once, without waiting for Apply, then brings the font rows in line
// before the base resets the ordinary features.
bool CDspAdvancedConfiguration::ResetToDefaults() {
  if (m_fontTable) {
    // The defaults come from the device fonts, and are stored when there
    // are any.
    m_fontTable->SetDefaultTable();
    FontSubstitutionTable entries;
    m_fontTable->GetTable(entries);
    if (!entries.empty()) {
      m_fontTable->SetTable(entries);
      m_fontTable->SaveTable();
    }
    // Loading again makes the rows show what is stored. When there were no defaults nothing was
    // saved, so this brings back the earlier table.
    m_fontTable->LoadTable();
    for (OPTITEM& item : m_items) {
      if (!IsFontRow(item)) continue;
      item.Sel = FindSubstituteIndex(WString(item.pName));
      // Tells the common UI that the program has changed this item and must show it afresh.
      item.Flags |= OPTIF_CHANGED;
    }
  }
  CDspTreeTab::ResetToDefaults();
  return true;
}

// Returning 0 puts no restriction on the item. Only the first value of the attribute counts; a
// state of 7 or above, an empty name or a failed read leaves the decision to the base.
DWORD CDspAdvancedConfiguration::GetNoPermissionFlags(const std::string& feature, DWORD state, BYTE type) {
  if (state < 7 && !feature.empty()) {
    std::vector<std::string> kind;
    if (SUCCEEDED(m_dataMgr->GetFeatureAttributeValues(feature, "*OEMDataType:", kind)) && !kind.empty() &&
        kind.front() == "EXTERNAL")
      return 0;
  }
  return CDspTreeTab::GetNoPermissionFlags(feature, state, type);
}

LONG CDspAdvancedConfiguration::OnItemFocus(PCPSUICBPARAM block) {
  m_buttonSubClass.SetText(WString());
  OPTITEM* item = block->pCurItem;
  const TreeItemData* data = item != nullptr ? DataOf(*item) : nullptr;
  if (data != nullptr && item->pOptType != nullptr && item->pOptType->Type == TVOT_PUSHBUTTON) {
    WString caption = data->displayName;
    // This button gets the general setup caption; the others keep their display name.
    if (data->featureName == "OpenCustomPaperSize") GetFeatureDisplayNameString(*m_dataMgr, "ActSetup", caption);
    m_buttonSubClass.SetText(caption);
    if (block->hDlg != nullptr)
      EnumChildWindows(block->hDlg, &AttachButtonSubClassProc,
                       reinterpret_cast<LPARAM>(static_cast<CDspTreeTab*>(this)));
  }
  return CDspTreeTab::OnItemFocus(block);
}

// The base takes ownership once the subclass is attached to the page.
void CDspAdvancedConfiguration::CreateTabSubClass(HWND page) {
  auto subClass = std::make_unique<CAdvancedConfigurationTabSubClass>(m_info, m_dataMgr, m_name, page);
  subClass->Attach(page);
  SetTabSubClass(std::move(subClass));
}

}  // namespace Otpf
