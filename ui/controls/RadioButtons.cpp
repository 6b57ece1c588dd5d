/*
 * Runs a group of radio buttons in a dialog, with button i standing for option i of the m_info
 * holder. UpdateValueDisplay rebuilds m_buttons from the layout, and the state pass, hit tests,
 * tool tips and command handling all work from that list, so it must be filled before them. A
 * click is read back from the dialog, passed to m_info as a selection and followed by a posted
 * update. Help requests park their target window in m_helpWindow while the base class runs, which
 * lets GetHelpTopic answer for one button. The units variant also brings its feature to the
 * default when created.
 */
#include "ui/controls/RadioButtons.h"

#include <algorithm>
#include <list>
#include <stdexcept>

#include <commctrl.h>
#include "pf/common/TextHelpers.h"
#include "pf/constraint/CstMessageCreator.h"
#include "ui/display/ToolTip.h"
#include "ui/display/DspBasic.h"

namespace Otpf {

// A result of -1 stands for no holder, an index past the options or a hidden option, and OnCommand
// takes it as nothing chosen.
int ShownPositionOfOption(const CDspInfo* info, UINT index) {
  if (info == nullptr || index >= info->GetOptionCount() || info->GetOptionState(index) == kCtrlStateHidden) return -1;
  return static_cast<int>(info->CountVisibleOptions(index));
}

namespace {

// The button state from the group's and the option's: hidden wins over
// disabled, and anything else shows the button enabled.
int RadioButtonState(int groupState, int optionState) {
  if (groupState == kCtrlStateHidden || optionState == kCtrlStateHidden) return kCtrlStateHidden;
  if (groupState == kCtrlStateDisabled || optionState == kCtrlStateDisabled) return kCtrlStateDisabled;
  return kCtrlStateNormal;
}

// The tool-tip buffer holds 79 characters and the end mark; a longer text
// is cut before a character that would not fit whole.
void CopyToToolTipBuffer(const WString& text, NMTTDISPINFOW& info) {
  constexpr size_t kCapacity = sizeof(info.szText) / sizeof(info.szText[0]) - 1;
  size_t length = std::min(text.size(), kCapacity);
  // 0xD800 to 0xDBFF is the first half of a UTF-16 pair. If one sits at index 78 of a longer text,
  // the length drops from 79 to 78 so that no half is left at the end.
  if (length < text.size() && length > 0 && text[length - 1] >= 0xD800 && text[length - 1] <= 0xDBFF) --length;
  std::copy_n(text.begin(), length, info.szText);
  info.szText[length] = 0;
  // Points into the request's own buffer, so the text stays valid after the caller's local string
  // is gone.
  info.lpszText = info.szText;
}

}  // namespace

CRadioButtons::~CRadioButtons() { m_buttons.clear(); }

std::vector<std::string> CRadioButtons::ButtonNames() {
  std::list<std::string> names;
  try {
    if (!m_dataMgr->EnumLayout(m_name, names, false)) names.clear();
  } catch (const std::exception&) {
    // The list may be partly filled when the exception arrives; callers get either the complete
    // list or an empty one.
    names.clear();
  }
  return {names.begin(), names.end()};
}

int CRadioButtons::ButtonCtrlId(const std::string& button) {
  WString modules;
  UINT32 id = 0;
  try {
    if (!m_dataMgr->GetResource(button, "Resource", modules, id)) return 0;
  } catch (const std::exception&) {
    return 0;
  }
  return static_cast<int>(id);
}

void CRadioButtons::HideButtons() {
  // Reads the names anew instead of using m_buttons, because Create can come here before
  // UpdateValueDisplay has filled that list.
  for (const std::string& name : ButtonNames()) {
    const int id = ButtonCtrlId(name);
    HWND window = id != 0 ? GetDlgItem(m_dialog, id) : nullptr;
    // SetState with no window means the group's frame and title.
    SetState(kCtrlStateHidden, window);
  }
}

bool CRadioButtons::Create(CToolTip* toolTip) {
  const bool created = CCtrlBase::Create(toolTip);
  const bool available = IsAvailable();
  if (!available) {
    HideButtons();
    return false;
  }
  if (toolTip != nullptr) {
    for (const std::string& name : ButtonNames()) {
      const int id = ButtonCtrlId(name);
      if (HWND window = id != 0 ? GetDlgItem(m_dialog, id) : nullptr) toolTip->AddToolWndCallback(window);
    }
  }
  return created;
}

void CRadioButtons::UpdateValueDisplay() {
  SetText();
  m_buttons.clear();
  std::string groupTopic;
  bool groupTopicRead = false;
  for (const std::string& name : ButtonNames()) {
    Button button;
    button.ctrlId = ButtonCtrlId(name);
    try {
      button.helpTopic = m_dataMgr->GetLayoutAttrID("*HelpTopic:", name);
    } catch (const std::exception&) {
      button.helpTopic.clear();
    }
    if (button.helpTopic.empty()) {
      // Read at most once per rebuild, and only if a button lacks its own topic. The qualified
      // call bypasses the override, which would search the half-built m_buttons.
      if (!groupTopicRead) groupTopic = CCtrlBase::GetHelpTopic();
      groupTopicRead = true;
      button.helpTopic = groupTopic;
    }
    button.window = button.ctrlId != 0 ? GetDlgItem(m_dialog, button.ctrlId) : nullptr;
    // A button without a window is stored too; leaving it out would shift the later buttons
    // against their options.
    m_buttons.push_back(std::move(button));
  }
  SetButtonTexts();
}

void CRadioButtons::SetButtonTexts() {
  if (!m_info) return;
  // With four buttons and three options, three texts are set and the fourth button keeps the text
  // it has.
  const UINT count = std::min<UINT>(static_cast<UINT>(m_buttons.size()), m_info->GetOptionCount());
  for (UINT i = 0; i < count; ++i) {
    WString text;
    GetOptionText(text, m_info->GetOptionText(i));
    if (m_buttons[i].window != nullptr) SetDlgItemTextW(m_dialog, m_buttons[i].ctrlId, text.c_str());
  }
}

void CRadioButtons::UpdateStateDisplay() {
  const UINT selected = m_info ? m_info->GetSelIndex() : 0;
  // Also guarantees a non-empty list, without which the iterators from minmax_element could not be
  // dereferenced.
  if (selected < m_buttons.size()) {
    // The ids of a group form one range, lowest first; checking one button
    // clears every other control of the range.
    const auto [lowest, highest] = std::minmax_element(
        m_buttons.begin(), m_buttons.end(), [](const Button& a, const Button& b) { return a.ctrlId < b.ctrlId; });
    CheckRadioButton(m_dialog, lowest->ctrlId, highest->ctrlId, m_buttons[selected].ctrlId);
  } else {
    // A selection past the buttons (or no buttons at all) checks none.
    for (const Button& button : m_buttons)
      if (button.window != nullptr) SendMessageW(button.window, BM_SETCHECK, BST_UNCHECKED, 0);
  }
  ApplyState();
}

void CRadioButtons::ApplyState() {
  ApplyStateTo(nullptr);
  const int groupState = GetState();
  for (UINT i = 0; i < m_buttons.size(); ++i) {
    if (m_buttons[i].window == nullptr) continue;
    const int optionState = m_info && i < m_info->GetOptionCount() ? m_info->GetOptionState(i) : kCtrlStateNormal;
    int state = RadioButtonState(groupState, optionState);
    // Works on the merged state, so it has to follow the combination of group and option.
    if (!HasPermission()) state = AdjustStateForDataType(state);
    SetState(state, m_buttons[i].window);
  }
  // Comes last because the loop may just have set buttons of an unavailable group to a visible
  // state.
  if (!IsAvailable()) HideButtons();
}

bool CRadioButtons::IsCtrlId(int id) {
  // Buttons whose resource was not found carry the id 0 and would otherwise match here.
  if (id == 0) return false;
  if (id == m_ctrlId) return true;
  return std::any_of(m_buttons.begin(), m_buttons.end(), [id](const Button& b) { return b.ctrlId == id; });
}

bool CRadioButtons::IsCtrlWnd(HWND window) {
  if (window == nullptr) return false;
  return window == m_window || FindButton(window) != nullptr;
}

const CRadioButtons::Button* CRadioButtons::FindButton(HWND window) const {
  // Buttons without a window store null, so a null argument would otherwise find one of them.
  if (window == nullptr) return nullptr;
  for (const Button& button : m_buttons)
    if (button.window == window) return &button;
  return nullptr;
}

LRESULT CRadioButtons::OnCommand(CMsgInfo* msg) {
  UINT checked = 0;
  while (checked < m_buttons.size() && IsDlgButtonChecked(m_dialog, m_buttons[checked].ctrlId) != BST_CHECKED)
    ++checked;
  WString modules;
  if (!m_dataMgr->GetResourceDlls("String", modules)) modules.clear();
  CCstMessageCreator creator(m_dataMgr, modules, m_dialog);
  // Button i stands for option i, hidden options counted; the holder counts
  // its positions over the shown options only. No checked button, or one
  // past the options, selects nothing.
  const int position = checked < m_buttons.size() ? ShownPositionOfOption(m_info.get(), checked) : -1;
  // A null m_info gives position -1 as well, so the selecting branch is never entered without a
  // holder.
  if (position >= 0)
    m_info->SelectByCtrlIndex(&creator, position);
  else
    UpdateStateDisplay();  // nothing chosen: the buttons show the model again
  if (msg != nullptr) msg->PostUpdate();
  return 1;
}

LRESULT CRadioButtons::GetToolTipText(CMsgInfo* msg) {
  const Button* button = FindButton(msg->GetTargetWnd());
  auto* request = reinterpret_cast<NMTTDISPINFOW*>(msg->GetLParam());
  if (button == nullptr || request == nullptr || !m_info) return 0;
  // FindButton returns an element of m_buttons, so the pointer difference is its index and thereby
  // the option's.
  const UINT index = static_cast<UINT>(button - m_buttons.data());
  WString text;
  GetOptionText(text, m_info->GetOptionText(index));
  text = RemoveMnemonics(text);
  // For a text of blanks only, the search returns npos; the minimum turns that into the full
  // length and the text becomes empty.
  text.erase(0, std::min(text.find_first_not_of(u' '), text.size()));
  CopyToToolTipBuffer(text, *request);
  return 0;
}

LRESULT CRadioButtons::OnHelp(CMsgInfo* msg) {
  // Set only for the duration of the base call, during which GetHelpTopic may be asked. Left in
  // place, it would make later calls answer for this button instead of the group.
  m_helpWindow = msg != nullptr ? msg->GetTargetWnd() : nullptr;
  const LRESULT result = CCtrlBase::OnHelp(msg);
  m_helpWindow = nullptr;
  return result;
}

LRESULT CRadioButtons::OnContextMenu(CMsgInfo* msg) {
  m_helpWindow = msg != nullptr ? msg->GetTargetWnd() : nullptr;
  const LRESULT result = CCtrlBase::OnContextMenu(msg);
  m_helpWindow = nullptr;
  return result;
}

std::string CRadioButtons::GetHelpTopic() {
  if (const Button* button = FindButton(m_helpWindow)) return button->helpTopic;
  return CCtrlBase::GetHelpTopic();
}

// Unit selectors ---------------------------------------------------------------------------------

bool CRadioButtons_Units::Create(CToolTip* toolTip) {
  // A repeated call ends here, so it does not put the units back to their default after the user
  // has changed them.
  if (HasInfo()) return true;
  if (!CRadioButtons::Create(toolTip)) return false;
  const std::string feature = LayoutFeature();
  if (feature.empty()) return false;
  // Without a default the units stay as they are.
  const std::string defaultUnits = FirstAttribute(feature, "DefaultOption");
  std::string current;
  if (!defaultUnits.empty() && SUCCEEDED(m_dataMgr->GetOptionString(feature, current)) && current != defaultUnits)
    m_dataMgr->SetOptionString(feature, defaultUnits);
  return true;
}

void CRadioButtons_Units::Refresh(int flags, bool) {
  // The rebuild must come before the state pass, which checks and enables the buttons now in
  // m_buttons.
  if (flags & 1) UpdateValueDisplay();
  UpdateStateDisplay();
}

}  // namespace Otpf
