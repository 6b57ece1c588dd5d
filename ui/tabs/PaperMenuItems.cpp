/*
 * Builds the texts of the paper menu's entries, carries out a choice of paper size and tells which
 * dialog items are checked. The size entry reserves one command id for a separator while the menu
 * is built, and the later mapping from command to option depends on that id. Tray texts join the
 * tray's name with what the device reports in it. The dialog items take the state of their base
 * class and add a check mark when one of their settings is on.
 */
#include "ui/tabs/PaperMenuItems.h"

#include <cstring>
#include <initializer_list>
#include <list>
#include <vector>

#include "pf/common/TextHelpers.h"
#include "pf/constraint/CstMessageCreator.h"
#include "pf/model/DataQueries.h"
#include "pf/model/FinishingDecisions.h"
#include "ui/display/DecimalText.h"
#include "ui/display/DspInfo.h"
#include "ui/display/PaperDisplayText.h"

namespace Otpf {
namespace {

// The longest custom-size item shown.
constexpr size_t kLongestCustomSizeText = 255;

// A setting that cannot be read counts as off, so an item whose feature the device lacks stays
// unchecked.
bool IsOptionOn(IDataMgr* dataMgr, const char* feature, std::initializer_list<const char*> on) {
  std::string option;
  if (FAILED(dataMgr->GetOptionString(feature, option))) return false;
  for (const char* value : on)
    if (option == value) return true;
  return false;
}

}  // namespace

// Paper sizes -------------------------------------------------------------------------------------

bool CMenuItems_PaperSize::ReadFormType(UINT index, LONG& type) {
  // The attribute arrives as raw bytes. Its size is checked before the copy, and memcpy is used
  // because a byte pointer need not be aligned for a LONG. On failure `type` is left as it was.
  DWORD kind = 0;
  const BYTE* data = nullptr;
  DWORD size = 0;
  const std::string& option = m_info->GetOptionKey(index);
  if (FAILED(m_dataMgr->GetOptionAttribute("PaperSize", option.c_str(), "FormType", &kind, &data, &size)) ||
      data == nullptr || size < sizeof type)
    return false;
  std::memcpy(&type, data, sizeof type);
  return true;
}

bool CMenuItems_PaperSize::NeedsSeparatorAfter(UINT index) {
  // An id already taken means the separator stands, so at most one is placed in the life of the
  // entry.
  if (m_separatorId != 0 || !m_info) return false;
  LONG type = 0;
  if (!ReadFormType(index, type) || type != 0) return false;
  // Hidden options are skipped so that the next shown one decides. With Folio hidden, Letter is
  // followed by Form1 and gets the separator.
  UINT next = index + 1;
  while (next < m_info->GetOptionCount() && m_info->GetOptionState(next) == kCtrlStateHidden) ++next;
  if (next >= m_info->GetOptionCount() || !ReadFormType(next, type)) return false;
  if (type < 1 || type > 3) return false;
  // The separator takes the id after the item just added.
  if (m_nextCommandId > kLastMenuCommandId) return false;
  // The limit was checked first, so the id still fits the menu's range. Commands after the
  // separator are shifted by one from here on.
  m_separatorId = static_cast<WORD>(m_nextCommandId);
  return true;
}

// With first id 10 and separator 12, command 11 gives 1 and command 13 gives 3 - 1 = 2. The
// separator's own id would also give 2, and an id below the first would wrap around, so OnCommand
// turns both away before calling this.
UINT CMenuItems_PaperSize::CommandToIndex(UINT commandId) {
  UINT index = commandId - m_firstCommandId;
  if (m_separatorId != 0 && commandId > m_separatorId) --index;
  return index;
}

WString CMenuItems_PaperSize::GetItemText(UINT index) {
  const WString& text = m_info->GetOptionText(index);
  if (m_info->GetOptionKey(index) != "SpecifySize") return text;
  LONG width = 0;
  LONG length = 0;
  // A dimension that cannot be read shows as 0. The division by ten below drops the remainder:
  // 2979 becomes 297.
  if (FAILED(GetOptionInt(*m_dataMgr, "CustomPageWidth", width))) width = 0;
  if (FAILED(GetOptionInt(*m_dataMgr, "CustomPageLength", length))) length = 0;
  // The option's text comes from the description: its two "%s" take the
  // width and the length in millimetres; any other text shows as it is.
  WString shown;
  if (!SubstitutePlaceholders(text, {Utf8ToWide(std::to_string(width / 10)), Utf8ToWide(std::to_string(length / 10))},
                              kLongestCustomSizeText, shown))
    return text;
  return shown;
}

bool CMenuItems_PaperSize::OnCommand(UINT commandId) {
  if (!InRange(commandId) || !m_info || commandId == m_separatorId) return false;
  const UINT position = CommandToIndex(commandId);
  // The position counts shown options only, while the key needs the index among all. With Folio
  // hidden, position 2 is option 3, Form1. The selection below takes the position again, not this
  // index.
  const UINT option = m_info->VisibleToIndex(static_cast<int>(position));
  if (option >= m_info->GetOptionCount()) return false;
  if (m_info->GetOptionKey(option) == "SpecifySize") {
    // Its dialog sets the size; the menu selects nothing.
    RunOptionAction(option);
    return true;
  }
  WString modules;
  if (!m_dataMgr->GetResourceDlls("String", modules)) modules.clear();
  CCstMessageCreator creator(m_dataMgr, modules, GetParentWnd());
  m_info->SelectByCtrlIndex(&creator, static_cast<int>(position));
  return true;
}

// Trays -------------------------------------------------------------------------------------------

CMenuItems_InputBin::CMenuItems_InputBin(Otui::CSystemUIInfo* info, IDataMgr* dataMgr, HWND parent,
                                         std::string name, WORD firstCommandId)
    : CMenuItems(info, dataMgr, parent, std::move(name), firstCommandId) {
  // Collected once here and used again for the text of each tray.
  CollectSharedTrayPaperNames(m_sharedNames, m_dataMgr);
}

WString CMenuItems_InputBin::GetItemText(UINT index) {
  const std::string& key = m_info->GetOptionKey(index);
  // These entries are not numbered trays, so they keep their plain text and no device setting is
  // read.
  if (key == "Auto" || key == "Auto_Type_Color" || key == "Bypass") return m_info->GetOptionText(index);
  WString tray;
  GetOptionText(tray, m_info->GetOptionText(index));
  // The number comes from the entry's place among the visible options, not from its key.
  DWORD number = m_info->CountVisibleOptions(index);
  std::list<std::string> options;
  if (SUCCEEDED(GetOptionNameList(*m_dataMgr, "InputBin", options, 0)) && number > 0)
    for (const std::string& option : options)
      if (option == "Auto_Type_Color") {
        // "Auto_Type_Color" takes a place in the list without being a tray, so a count of 2
        // becomes 1. The test for more than 0 keeps the unsigned number from wrapping.
        --number;
        break;
      }
  number = MapTrayIndexForComposition(m_dataMgr, number);
  if (number > kLargestReportedTray) return tray;
  const std::string n = std::to_string(number);
  WString info;
  WString part;
  // Each call below fills `part` before this body runs and reads it. A part that was not produced
  // is left out with its comma.
  const auto add = [&info, &part](bool produced) {
    if (!produced) return;
    if (!info.empty()) info += W(", ");
    info += part;
  };
  add(GetPaperSizeDisplayText("PaperSize_Tray" + n, part, m_dataMgr, m_sharedNames));
  add(GetFeedDirectionText("PaperDirection_Tray" + n, part, m_dataMgr));
  add(GetPaperTypeDisplayText("PaperType_Tray" + n, part, m_dataMgr));
  add(GetPaperColorDisplayText("PaperColor_Tray" + n, part, m_dataMgr));
  // With nothing reported the name stands alone, without a trailing dash.
  return info.empty() ? tray : tray + W(" - ") + info;
}

// Dialog items ------------------------------------------------------------------------------------

UINT CMenuAction_TransparencySeparators::GetMenuState() {
  // The check mark is added to the base state, so its other flags are kept.
  const UINT state = CMenuAction::GetMenuState();
  return IsOptionOn(m_dataMgr, "SeparatorOptions", {"Blank", "Printed"}) ? state | MFS_CHECKED : state;
}

UINT CMenuAction_MixedSizeSettings::GetMenuState() {
  const UINT state = CMenuAction::GetMenuState();
  return IsOptionOn(m_dataMgr, "EnableMixSizePrint", {"True"}) ? state | MFS_CHECKED : state;
}

UINT CMenuAction_SeparatorsCovers::GetMenuState() {
  const UINT state = CMenuAction::GetMenuState();
  // "True" where the description spells a switch as a truth value.
  for (const char* feature : {"AddFrontCover", "AddBackCover", "InsertSeparators"})
    if (IsOptionOn(m_dataMgr, feature, {"On", "True"})) return state | MFS_CHECKED;
  return state;
}

}  // namespace Otpf
