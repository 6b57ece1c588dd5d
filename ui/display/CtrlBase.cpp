/*
 * Binds one laid-out control to the value holder of its feature: the constructor looks up the ids
 * and windows by layout name, and Create makes the holder. Update then drives each refresh:
 * CheckChanges brings the holder up to date and returns change bits, and Refresh turns them into
 * title text and the shown, greyed or hidden look. Tool tips, help, menus and option dialogs start
 * from the same layout name and holder. All wrappers share one bold title font, counted and
 * guarded under one lock. The second half routes a subclassed window's messages to an object found
 * through a window property.
 */
#include "ui/display/CtrlBase.h"

#include <algorithm>
#include <mutex>
#include <stdexcept>
#include <vector>

#include <commctrl.h>
#include <htmlhelp.h>
#include "pal/base/utf.h"
#include "pf/common/LocaleHelpers.h"
#include "pf/common/TextHelpers.h"
#include "pf/model/DataQueries.h"
#include "pf/model/LayoutQueries.h"
#include "ui/display/Menu.h"
#include "ui/display/ToolTip.h"
#include "ui/display/DspBasic.h"
#include "ui/display/DspCreator.h"
#include "ui/display/DspDlg.h"
#include "ui/display/UICommand.h"

namespace Otpf {
namespace {

// The live wrappers and the bold title font they share. One lock guards
// both, so that sheets on two threads never free the font under each other.
struct SharedTitleState {
  std::mutex lock;
  int live = 0;
  HFONT boldFont = nullptr;

  // A function-local static is built on first use and its construction is thread-safe, so the
  // first wrapper may come from any thread.
  static SharedTitleState& Get() {
    static SharedTitleState state;
    return state;
  }
};

// Layout queries throw for a name the layout does not hold; a wrapper
// treats that as "not given".
bool LayoutResource(IDataMgr* dataMgr, const std::string& name, const char* kind, int& id) {
  if (dataMgr == nullptr) return false;
  WString modules;
  UINT32 value = 0;
  try {
    if (!dataMgr->GetResource(name, kind, modules, value)) return false;
  } catch (const std::exception&) {
    return false;
  }
  // Written on success alone: a name without this resource leaves the caller's id as it was, which
  // is why m_ctrlId and m_titleId stay 0 for a missing control or title.
  id = static_cast<int>(value);
  return true;
}

// The tool-tip source of each layout kind: the control's text, or for the
// listed features (the exceptions) the other source. A static text has a tip
// only for its listed features; elsewhere the value holder's text (the
// feature's name) is the other source.
enum class TipSource { ValueText, DisplayText, None };
struct ToolTipRule {
  std::vector<INT32> kinds;
  TipSource byDefault;
  TipSource listed;
  std::vector<const char*> features;  // the exceptions to the default
};

// GetToolTipText takes the first rule whose kinds hold the control's layout kind. Kind 5 with
// feature "PrintPositionTitle" is listed and gives DisplayText, any other feature of kind 5 gives
// None; kind 14 with "OK" is listed and gives ValueText. A kind in no rule keeps the value text.
const std::vector<ToolTipRule>& ToolTipRules() {
  static const std::vector<ToolTipRule> rules = {
      {{5},
       TipSource::None,
       TipSource::DisplayText,
       {"BiFoldSingleTitle", "BiFoldMultipleTitle", "CTriFoldSingleTitle", "ZTriFoldSingleTitle", "2StapleTitle",
        "4StapleTitle", "PrintPositionTitle"}},
      {{9, 10, 11, 12, 13, 15, 18, 19, 24, 25},
       TipSource::DisplayText,
       TipSource::ValueText,
       {"BookletFinishing", "BookletLayout", "BindEdge", "Divide", "Units"}},
      {{14, 27}, TipSource::DisplayText, TipSource::ValueText, {"OK", "Cancel", "Defaults", "DefaultAll", "Help"}},
  };
  return rules;
}

}  // namespace

// With LR_SHARED among the flags the system owns the icon and the caller must not destroy it; a
// caller that passes flags without it gets an icon of its own to release with DestroyIcon.
HANDLE LoadLayoutIcon(IDataMgr* dataMgr, UINT id, int width, int height, UINT flags) {
  WString modules;
  if (dataMgr == nullptr || !dataMgr->GetResourceDlls("Layout", modules)) return nullptr;
  HMODULE module = dataMgr->FindModule(modules, id, RT_GROUP_ICON);
  if (module == nullptr) return nullptr;
  return LoadImageW(module, MAKEINTRESOURCEW(id), IMAGE_ICON, width, height, flags);
}

// The old colour is read before any change, so the caller can put it back after drawing. Disabled
// is tested first: a row both disabled and selected gets grey text, not the highlight text colour.
void SetOwnerDrawnTextColor(const DRAWITEMSTRUCT& item, COLORREF& previous) {
  previous = GetTextColor(item.hDC);
  if (item.itemState & ODS_DISABLED)
    SetTextColor(item.hDC, GetSysColor(COLOR_GRAYTEXT));
  else if (item.itemState & ODS_SELECTED)
    SetTextColor(item.hDC, GetSysColor(COLOR_HIGHLIGHTTEXT));
}

// A selected row is filled with the highlight colour, or with the button face when it is also
// disabled, so that grey text stays readable on it. An unselected row is filled with the context's
// own background colour.
void FillOwnerDrawnBackground(const DRAWITEMSTRUCT& item, COLORREF& previous) {
  previous = GetBkColor(item.hDC);
  COLORREF fill = previous;
  if (item.itemState & ODS_SELECTED) fill = GetSysColor((item.itemState & ODS_DISABLED) ? COLOR_BTNFACE : COLOR_HIGHLIGHT);
  HBRUSH brush = CreateSolidBrush(fill);
  if (brush == nullptr) return;
  FillRect(item.hDC, &item.rcItem, brush);
  DeleteObject(brush);
}

POINT CtrlContextMenuPoint(LPARAM lParam, HWND window) {
  // The halves are signed: on a monitor left of the primary one x is negative, and a low word of
  // 0xFFF6 must become -10, not 65526.
  POINT point{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
  if (lParam != -1 || window == nullptr) return point;
  RECT rect{};
  GetWindowRect(window, &rect);
  return POINT{rect.left, rect.top};
}

// The layout gives two ids under the same name, "Resource" for the control and "Title" for its
// caption. Either may be missing, and its window then stays null, as it does when the dialog has
// no item with that id.
CCtrlBase::CCtrlBase(Otui::CSystemUIInfo* info, IDataMgr* dataMgr, HWND dialog, std::string name, int style)
    : m_uiInfo(info), m_dataMgr(dataMgr), m_dialog(dialog), m_name(std::move(name)), m_style(style) {
  if (LayoutResource(m_dataMgr, m_name, "Resource", m_ctrlId)) m_window = GetDlgItem(m_dialog, m_ctrlId);
  if (LayoutResource(m_dataMgr, m_name, "Title", m_titleId)) m_titleWnd = GetDlgItem(m_dialog, m_titleId);
  SharedTitleState& shared = SharedTitleState::Get();
  std::lock_guard guard(shared.lock);
  // Counted as the last step: if construction failed earlier, no destructor would run to take the
  // count back.
  ++shared.live;
}

CCtrlBase::~CCtrlBase() {
  m_info.reset();
  SharedTitleState& shared = SharedTitleState::Get();
  std::lock_guard guard(shared.lock);
  // The last wrapper deletes the font, so no live wrapper can still hand it to a title. Clearing
  // the handle lets a later wrapper's SetTitleFont make a new one.
  if (--shared.live == 0 && shared.boldFont != nullptr) {
    DeleteObject(shared.boldFont);
    shared.boldFont = nullptr;
  }
}

int CCtrlBase::LiveCount() {
  SharedTitleState& shared = SharedTitleState::Get();
  std::lock_guard guard(shared.lock);
  return shared.live;
}

HFONT CCtrlBase::SharedTitleFont() {
  SharedTitleState& shared = SharedTitleState::Get();
  std::lock_guard guard(shared.lock);
  // The handle still belongs to the shared state: a caller must not delete it, and it is good only
  // while some wrapper lives.
  return shared.boldFont;
}

std::string CCtrlBase::LayoutFeature() { return QueryLayoutFeature(m_dataMgr, m_name); }

std::string CCtrlBase::FirstAttribute(const std::string& feature, const char* attribute) {
  std::vector<std::string> values;
  if (FAILED(m_dataMgr->GetFeatureAttributeValues(feature, attribute, values)) || values.empty()) return {};
  return values.front();
}

// A holder that is already there, for instance one given through SetInfo, makes this return true
// at once, without registering the tool tip again or testing availability.
bool CCtrlBase::Create(CToolTip* toolTip) {
  if (m_info) return true;
  m_info = CDspInfo::Create(m_dataMgr, LayoutFeature(), nullptr);
  if (toolTip != nullptr && m_window != nullptr) toolTip->AddToolWndCallback(m_window);
  if (!IsAvailable()) {
    // The null window stands for both the control and its title, so no caption is left on the page
    // without its control.
    SetState(kCtrlStateHidden, nullptr);
    return false;
  }
  return true;
}

// The feature is asked from the layout each time rather than from the holder, so the answer also
// holds before Create has made one.
bool CCtrlBase::IsAvailable() {
  const std::string feature = LayoutFeature();
  if (feature.empty()) return false;
  return IsFeatureListed(*m_dataMgr, feature.c_str());
}

// A given window is changed alone; null means the control and its title, skipping whichever is
// missing. A disabled control stays visible but takes no input, a hidden one is also disabled, and
// any other state is shown and enabled.
void CCtrlBase::SetState(int state, HWND window) {
  const BOOL enabled = state != kCtrlStateDisabled && state != kCtrlStateHidden;
  const int show = state == kCtrlStateHidden ? SW_HIDE : SW_SHOW;
  if (window != nullptr) {
    ShowWindow(window, show);
    EnableWindow(window, enabled);
    return;
  }
  for (HWND each : {m_window, m_titleWnd}) {
    if (each == nullptr) continue;
    ShowWindow(each, show);
    EnableWindow(each, enabled);
  }
}

void CCtrlBase::ApplyState() { ApplyStateTo(nullptr); }
void CCtrlBase::ApplyStateTo(HWND window) { SetState(GetEffectiveState(), window); }
// The id 0 marks a control the layout did not give, so it must never match, even though m_ctrlId
// is then 0 too. The two window tests below treat null the same way.
bool CCtrlBase::IsCtrlId(int id) { return id != 0 && id == m_ctrlId; }
bool CCtrlBase::IsCtrlWnd(HWND window) { return window != nullptr && window == m_window; }
bool CCtrlBase::IsTitleWnd(HWND window) { return window != nullptr && window == m_titleWnd; }

LRESULT CCtrlBase::Update() {
  // This has to come before ReadValue, because it may bind the holder to another feature and the
  // value must be read for the new one. The result of ReadValue then serves as the forced flag of
  // Refresh.
  const int flags = CheckChanges();
  const bool read = m_info && m_info->ReadValue();
  Refresh(flags, read);
  return 0;
}

int CCtrlBase::CheckChanges() {
  if (!m_info) return 0;
  // The results go into locals to fix the order: the holder gets its feature first, then the state
  // and the option states are worked out for that feature. A changed feature with changed options
  // gives 1 | 4 = 5.
  const bool value = IsValueChanged();
  const bool state = m_info->UpdateState();
  const bool options = m_info->UpdateOptionStates();
  return (value ? 1 : 0) | (state ? 2 : 0) | (options ? 4 : 0);
}

bool CCtrlBase::IsValueChanged() { return m_info && m_info->SetFeature(LayoutFeature()); }

// Bit 1 alone rewrites the text, while any bit or a forced refresh applies the state: 5 does both,
// 2 does the state, and 0 with forced also does just the state.
void CCtrlBase::Refresh(int flags, bool forced) {
  if (flags & 1) UpdateValueDisplay();
  if (flags != 0 || forced) UpdateStateDisplay();
}

// Availability has the last word: whatever the constraints and the permission give, a feature that
// is not listed ends up hidden.
int CCtrlBase::GetEffectiveState() {
  int state = GetState();
  if (!HasPermission()) state = AdjustStateForDataType(state);
  return IsAvailable() ? state : kCtrlStateHidden;
}

bool CCtrlBase::HasPermission() { return m_uiInfo != nullptr && m_uiInfo->permission; }

// Applied when the user has no permission, and it can only tighten the state: disabled and hidden
// pass unchanged. The rest becomes disabled, except on a device sheet for data type "EXTERNAL", or
// "EXTERNAL_PRINTERDATA" whose feature property is "DEVICE_COMMUNICATION"; those keep their state.
int CCtrlBase::AdjustStateForDataType(int state) {
  if (state == kCtrlStateDisabled || state == kCtrlStateHidden) return state;
  if (m_uiInfo == nullptr || m_uiInfo->sheetKind != Otui::kSheetKindDevice) return kCtrlStateDisabled;
  const std::string feature = GetFeatureName();
  const std::string dataType = FirstAttribute(feature, "*OEMDataType:");
  if (dataType == "EXTERNAL") return state;
  if (dataType == "EXTERNAL_PRINTERDATA" && FirstAttribute(feature, "*FeatureProperty:") == "DEVICE_COMMUNICATION")
    return state;
  return kCtrlStateDisabled;
}

std::string CCtrlBase::GetFeatureName() const { return m_info ? m_info->GetFeatureName() : std::string(); }
// Without a holder the state counts as normal, so a control that is available and permitted is
// shown enabled.
int CCtrlBase::GetState() const { return m_info ? m_info->GetState() : kCtrlStateNormal; }
WString CCtrlBase::GetValueText() const { return m_info ? m_info->GetValueText() : WString(); }

// The wrapper takes ownership and the former holder is destroyed, so pointers got earlier from
// GetInfo are no longer valid.
void CCtrlBase::SetInfo(std::unique_ptr<CDspInfo> info) { m_info = std::move(info); }

void CCtrlBase::GetOptionText(WString& text, const WString& valueText) { text = SelectKeyedText(m_name, valueText); }

WString CCtrlBase::MakeDisplayText() {
  WString suffix;
  // The style is the id of a description string put behind the text, with 0 for none. When that
  // string cannot be loaded, the raw value text is returned and m_displayText keeps its former
  // content.
  if (m_style != 0 && !m_dataMgr->LoadDescriptionString(static_cast<UINT>(m_style), suffix)) return GetValueText();
  WString text;
  GetOptionText(text, GetValueText());
  m_displayText = text + suffix;
  return m_displayText;
}

void CCtrlBase::SetText() {
  // Without a title there is no item to write: id 0 could name another.
  const int titleId = GetTitleId();
  if (titleId == 0 || GetDlgItem(m_dialog, titleId) == nullptr) return;
  SetDlgItemTextW(m_dialog, titleId, MakeDisplayText().c_str());
  SetTitleFont();
}

// Bold is the default: it takes a readable attribute with exactly "True" to turn it off, and a
// failed read leaves it on.
bool CCtrlBase::IsTitleBold() {
  std::string text;
  return !(SUCCEEDED(m_dataMgr->GetGlobalAttributeString("*SetTitleFont_NonBold:", text)) && text == "True");
}

void CCtrlBase::SetTitleFont() {
  if (!IsTitleBold()) return;
  HFONT font = nullptr;
  {
    SharedTitleState& shared = SharedTitleState::Get();
    std::lock_guard guard(shared.lock);
    // The font is made once, from whichever title asks first, and later titles get that same face
    // and height. If the title reports no font, nothing is made and it keeps its look.
    if (shared.boldFont == nullptr) {
      auto current = reinterpret_cast<HFONT>(SendDlgItemMessageW(m_dialog, GetTitleId(), WM_GETFONT, 0, 0));
      LOGFONTW logFont{};
      if (current == nullptr || GetObjectW(current, sizeof(logFont), &logFont) == 0) return;
      logFont.lfWeight = FW_BOLD;
      shared.boldFont = CreateFontIndirectW(&logFont);
    }
    font = shared.boldFont;
  }
  // Sent after the lock is released. The font cannot vanish meanwhile, since this wrapper is
  // itself counted in `live` and keeps the count above 0.
  if (font != nullptr) SendDlgItemMessageW(m_dialog, GetTitleId(), WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
}

bool CCtrlBase::IsTextFitting(HWND window) {
  // The stand-in measures no text; a window's text counts as fitting when
  // its characters, at the dialog's average width, fit its client area.
  WCHAR text[257] = {};
  // At most 256 characters are counted, so a longer text is measured as 256.
  const int length = GetWindowTextW(window, text, 257);
  RECT client{};
  if (!GetClientRect(window, &client)) return false;
  // Four horizontal dialog units are one average character width. With a width of 6 pixels, 20
  // characters need 120 and fit a client area of 121 but not one of 120. The parent must be a
  // dialog, as MapDialogRect works on nothing else.
  RECT unit{0, 0, 4, 8};
  MapDialogRect(GetParent(window), &unit);
  return length * unit.right < client.right - client.left;
}

LRESULT CCtrlBase::GetToolTipText(CMsgInfo* msg) {
  auto* info = reinterpret_cast<NMTTDISPINFOW*>(msg->GetLParam());
  if (info == nullptr) return 0;
  const std::string feature = GetFeatureName();
  const INT32 kind = QueryLayoutType(m_dataMgr, m_name);
  WString source = GetValueText();
  for (const ToolTipRule& rule : ToolTipRules()) {
    if (std::find(rule.kinds.begin(), rule.kinds.end(), kind) == rule.kinds.end()) continue;
    const bool listed = std::any_of(rule.features.begin(), rule.features.end(),
                                    [&](const char* name) { return feature == name; });
    // ValueText needs no work, because `source` already holds the value text from before the loop.
    switch (listed ? rule.listed : rule.byDefault) {
      case TipSource::DisplayText: source = MakeDisplayText(); break;
      case TipSource::None: source.clear(); break;
      case TipSource::ValueText: break;
    }
    break;
  }
  WString text;
  GetOptionText(text, source);
  m_displayText = RemoveMnemonics(text);
  // The tool-tip control gets a pointer, not a copy, so the text has to live in a member beyond
  // this call. It stays valid until m_displayText is next changed, for example by MakeDisplayText.
  info->lpszText = m_displayText.data();
  return 0;
}

// Tips are on unless the option can be read and says "Off"; a missing data manager or a failed
// read leaves them on.
bool CCtrlBase::UseToolTip() {
  std::string option;
  return m_dataMgr == nullptr ||
         !(SUCCEEDED(m_dataMgr->GetOptionString("pfsst_UseToolTip", option)) && option == "Off");
}

// A name the layout does not hold counts as having no topic, and OnHelp and OnContextMenu then
// show nothing.
std::string CCtrlBase::GetHelpTopic() {
  try {
    return m_dataMgr->GetLayoutAttrID("*HelpTopic:", m_name);
  } catch (const std::exception&) {
    return {};
  }
}

LRESULT CCtrlBase::OnHelp(CMsgInfo*) {
  std::string hotKey;
  if (SUCCEEDED(m_dataMgr->GetOptionString("IsHelpHotKeyDown", hotKey)) && hotKey == "True") {
    // Help asked by the hot key: the control keeps the focus, no help shows.
    m_dataMgr->SetOptionString("IsHelpHotKeyDown", "False");
    SetFocus(m_window);
    return 0;
  }
  OpenHelpTopic(m_uiInfo, GetHelpTopic());
  return 0;
}

void OpenHelpTopic(Otui::CSystemUIInfo* info, const std::string& topic) {
  if (topic.empty()) return;
  WString file;
  if (info != nullptr && !info->GetHelpFileName(file)) file.clear();
  // The topic is joined to the file name exactly as given, with no slash added: "a.chm" and
  // "/b.htm" give "a.chm::/b.htm". With no sheet info or no file name, the path starts at the
  // "::".
  const WString path = file + W("::") + pal::utf::ToUtf16(topic);
  HtmlHelpW(GetDesktopWindow(), path.c_str(), HH_DISPLAY_TOPIC, 0);
}

LRESULT CCtrlBase::OnContextMenu(CMsgInfo* msg) {
  const std::string topic = GetHelpTopic();
  if (topic.empty()) return 0;
  CContextMenu menu(m_uiInfo, m_dataMgr, m_dialog, "MN_ContextMenu", 1, topic);
  menu.CreateItems();
  return menu.TrackPopup(CtrlContextMenuPoint(msg->GetLParam(), m_window)) ? 1 : 0;
}

// Returns the mnemonic characters the control answers to. One in the value text is the whole
// answer; otherwise a holder of the select kind gives those of its options. A disabled or hidden
// control has none.
std::string CCtrlBase::GetHotKeyText() {
  if (!m_info || m_info->GetState() == kCtrlStateDisabled || m_info->GetState() == kCtrlStateHidden) return {};
  // Tells whether the text has an ampersand, and adds the character behind it. An ampersand at the
  // very end counts as found but adds nothing.
  const auto after = [](const WString& text, std::string& out) {
    const size_t amp = text.find(u'&');
    if (amp == WString::npos) return false;
    if (amp + 1 < text.size()) out += pal::utf::ToUtf8(WStringView(&text[amp + 1], 1));
    return true;
  };
  std::string result;
  WString text;
  GetOptionText(text, m_info->GetValueText());
  if (after(text, result)) return result;
  if (dynamic_cast<CDspInfo_Select*>(m_info.get()) == nullptr) return result;
  for (UINT i = 0; i < m_info->GetOptionCount(); ++i) {
    const int state = m_info->GetOptionState(i);
    if (state == kCtrlStateDisabled || state == kCtrlStateHidden) continue;
    GetOptionText(text, m_info->GetOptionText(i));
    // The first usable option without a mnemonic ends the search: "&Left", "&Right" give "LR", but
    // "&Left", "Center", "&Right" give just "L". Disabled and hidden options are passed over
    // before this test and do not end it.
    if (!after(text, result)) break;
  }
  return result;
}

// `action` is left untouched when the feature has no such attribute.
bool CCtrlBase::GetAction(std::string& action) {
  std::vector<std::string> values;
  if (FAILED(m_dataMgr->GetFeatureAttributeValues(GetFeatureName(), "*Action:", values)) || values.empty())
    return false;
  action = values.front();
  return true;
}

bool CCtrlBase::HasOpenAction() {
  std::string action;
  return GetAction(action) && (action == "OpenDialog" || action == "OpenMenu");
}

LRESULT CCtrlBase::RunOptionAction(UINT index) {
  // The index is unsigned, so a list's -1 for "no selection" becomes a huge number and is turned
  // away here.
  if (!m_info || index >= m_info->GetOptionCount()) return 0;
  std::vector<std::string> values;
  // An option's action has two values, the word "OpenDialog" and the name of the dialog; with
  // fewer values or another first word nothing is opened.
  if (FAILED(m_dataMgr->GetOptionAttributeValues(GetFeatureName(), m_info->GetOptionKey(index), "*Action:", values)) ||
      values.size() < 2 || values.front() != "OpenDialog")
    return 0;
  return OpenDialog(values[1]);
}

LRESULT CCtrlBase::OpenDialog(const std::string& name) {
  const bool permission = HasPermission();
  std::unique_ptr<CDspDlg> dialog;
  try {
    // Only the making of the dialog is guarded: an exception here counts as no dialog, while one
    // thrown as the dialog runs goes on to the caller.
    dialog = CDspCreator().CreateDialog(m_uiInfo, m_dataMgr, permission, name);
  } catch (const std::exception&) {
    return 0;
  }
  if (!dialog) return 0;
  dialog->SetParentWnd(m_dialog);
  return static_cast<LRESULT>(RunControlDialogCommand(dialog.get(), m_dataMgr, name, m_window));
}

void CCtrlBase::OffsetWindow(POINT counts, HWND window) {
  if (window == nullptr) return;
  RECT rect{};
  GetWindowRect(window, &rect);
  POINT corners[2] = {{rect.left, rect.top}, {rect.right, rect.bottom}};
  // GetWindowRect gives screen coordinates but MoveWindow wants those of the parent's client area,
  // so both corners are converted first. The size is taken from the converted corners and stays
  // the same.
  MapWindowPoints(nullptr, m_dialog, corners, 2);
  // An eighth of the dialog font's line height, as dialog units count it.
  RECT line{0, 0, 0, 8};
  MapDialogRect(m_dialog, &line);
  // With a line height of 16 pixels the unit is 2, so counts of {3, 3} move the window 3 pixels
  // left and 6 up. The division drops the remainder: a height of 13 gives a unit of 1.
  const int unit = line.bottom / 8;
  MoveWindow(window, corners[0].x - counts.x, corners[0].y - counts.y * unit, corners[1].x - corners[0].x,
             corners[1].y - corners[0].y, TRUE);
}

// Subclassing ----------------------------------------------------------------------------------------

namespace {
constexpr WCHAR kSubClassProperty[] = W("OtpfSubClassInfo");
}

void CSubClassBase::Attach(HWND window) {
  if (window == nullptr) return;
  // A page initialises its controls each time it is shown: a window this
  // object subclasses already keeps its place in the chain (taken again,
  // the procedure above it would become its own "previous" one).
  if (window == m_window && GetPropW(window, kSubClassProperty) == this) return;
  m_window = window;
  // The property is set before the procedure is swapped, so that the very first message through
  // SubClassWndProc already finds its object.
  SetPropW(window, kSubClassProperty, this);
  auto current = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(window, GWLP_WNDPROC));
  // The window already runs our procedure, so changing the property is enough. Saved as the
  // previous one, SubClassWndProc would be called by WindowProc again and again without end.
  if (current == SubClassWndProc) return;
  m_previous = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&SubClassWndProc)));
}

void CSubClassBase::Detach() {
  // The window is released before the members are cleared, because DetachFrom still needs
  // m_previous to put the procedure back.
  DetachFrom(m_window);
  m_window = nullptr;
  m_previous = nullptr;
}

void CSubClassBase::DetachFrom(HWND window) {
  if (window == nullptr || !IsWindow(window) || GetPropW(window, kSubClassProperty) != this) return;
  // If someone else subclassed the window later, writing m_previous would cut them out of the
  // chain. The procedure is then left in place, and without the property SubClassWndProc passes
  // messages to DefWindowProcW.
  if (m_previous != nullptr && reinterpret_cast<WNDPROC>(GetWindowLongPtrW(window, GWLP_WNDPROC)) == &SubClassWndProc)
    SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_previous));
  RemovePropW(window, kSubClassProperty);
}

LRESULT CSubClassBase::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // The saved value may be a handle rather than a plain function address, so it must go through
  // CallWindowProcW and not be called directly.
  if (m_previous != nullptr) return CallWindowProcW(m_previous, window, message, wParam, lParam);
  return DefWindowProcW(window, message, wParam, lParam);
}

// A null `previous` means there is nothing to undo, so a second call, such as the destructor's
// after WM_NCDESTROY, does nothing to the window.
void ReleaseCtrlSubclass(HWND window, const void* wrapper, WNDPROC ours, WNDPROC& previous) {
  if (previous != nullptr && window != nullptr && IsWindow(window)) {
    if (reinterpret_cast<WNDPROC>(GetWindowLongPtrW(window, GWLP_WNDPROC)) == ours)
      SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
    // Someone who subclassed the window after us keeps our procedure in
    // the chain; it must find no wrapper there.
    if (reinterpret_cast<const void*>(GetWindowLongPtrW(window, GWLP_USERDATA)) == wrapper)
      SetWindowLongPtrW(window, GWLP_USERDATA, 0);
  }
  previous = nullptr;
}

LRESULT CALLBACK SubClassWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* object = static_cast<CSubClassBase*>(GetPropW(window, kSubClassProperty));
  if (object == nullptr) return DefWindowProcW(window, message, wParam, lParam);
  LRESULT result = 0;
  // A C++ exception must not leave a window procedure and pass through the system's frames, so a
  // message whose handler throws is answered with 0.
  try {
    result = object->WindowProc(window, message, wParam, lParam);
  } catch (const std::exception&) {
    result = 0;
  }
  // Done after the object has handled the message, so the object must still exist when its
  // WindowProc returns from WM_DESTROY. Later messages, WM_NCDESTROY among them, go straight to
  // the former procedure, and the property is gone before the window is.
  if (message == WM_DESTROY) {
    if (object->GetPreviousProc() != nullptr)
      SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(object->GetPreviousProc()));
    RemovePropW(window, kSubClassProperty);
  }
  return result;
}

bool GetCustomOptionName(IDataMgr* dataMgr, const std::string& feature, WString& text) {
  WString value;
  if (FAILED(GetOptionWide(*dataMgr, feature + "_CustomName", value)) || value.empty()) return false;
  text = std::move(value);
  return true;
}

}  // namespace Otpf
