/*
 * Offers the saved settings in a combo box, applies the chosen one and shows whether the current
 * values still match it. OnSelChange runs ApplySetting, stores the chosen name and posts an
 * update; Update then rereads the selection, compares the values and redraws. The selected name
 * and the changed flag live as options in the data manager, which is how choosing, comparing and
 * drawing share them. Applying a setting also resolves constraints, and may write the resolved
 * values back to the saved setting once the user agrees.
 */
#include "ui/tabs/FavoriteSelection.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

#include "pf/common/CurrentUserRegAccess.h"
#include "pf/common/LocaleHelpers.h"
#include "pf/common/TextHelpers.h"
#include "pf/constraint/CstMessageCatalogue.h"
#include "pf/constraint/FinalSolutionsInfo.h"
#include "pf/common/CurrentUserRegAccess.h"
#include "pf/constraint/SettingQueries.h"
#include "pf/devmode/DriverCustomizeInfo.h"
#include "pf/model/DataQueries.h"
#include "ui/display/ToolTip.h"
#include "ui/display/DspBasic.h"
#include "ui/tabs/PaperOutput.h"
#include "ui/controls/TabHelpers.h"

namespace Otpf {
namespace {

// Holds the name as shown in the list, not an option's internal name.
constexpr char kSelectedName[] = "FavoriteCurrentSelName";
// Written by RefreshChangedFlag and read when the closed box's text is drawn.
constexpr char kChangedFlag[] = "IsFavoriteChanged";
constexpr char kListFeature[] = "FavoriteDefaultList";
// The string that an "HFFont" with no saved text is compared against.
constexpr UINT kDefaultHeaderFooterFont = 20540;
constexpr UINT kChangedPrefix = 20627;
// Serves only to find the module that holds the icons; the icon drawn has its own id from the
// description.
constexpr UINT kSettingIconProbe = 20503;

// Sizes are given for 96 dots per inch and the fraction is dropped: 26 pixels become 39 at 144 and
// 32 at 120.
int Scaled(HDC hdc, int index, int pixels) { return pixels * GetDeviceCaps(hdc, index) / 96; }

// Byte data that the saved setting does not store and whose description
// gives no default bytes (a watermark's font, made when first used): the
// saved setting says nothing about it, so it is neither applied (an empty
// value would wipe it) nor compared (it would always differ).
bool SaysNothingOf(CUICmd_Favorite& favorites, const std::string& feature, const WString& value, bool isDefault) {
  // An empty value that was really stored has isDefault false, so it still counts.
  return isDefault && value.empty() && favorites.IsByteData(feature);
}

}  // namespace

// The registry reader ------------------------------------------------------------------------------

bool CFavoriteFromReg::GetValue(const std::string& feature, WString& value) {
  CUICmd_Favorite favorites(m_dataMgr);
  bool isDefault = true;
  // ReadValue may succeed with a default; to callers of this reader that counts as not stored, and
  // they get false with an empty value.
  if (favorites.ReadValue(m_name, feature, value, isDefault) && !isDefault) return true;
  value.clear();
  return false;
}

void CFavoriteFromReg::RemoveValue(const std::string& feature) {
  CUICmd_Favorite favorites(m_dataMgr);
  const WString listPath = favorites.GetFavoriteKeyPath(m_dataMgr->GetPrinter());
  // Without a list path there is no key to address, so nothing is deleted.
  if (listPath.empty()) return;
  CCurrentUserRegAccess(listPath + W("\\") + WideToHex(m_name)).DeleteValue(Utf8ToWide(feature).c_str());
}

FavoriteValueReader CFavoriteFromReg::Reader() {
  // The reader captures this object by pointer, so it must not be used after the object is gone.
  return [this](const std::string& feature, WString& value) { return GetValue(feature, value); };
}

// The value holder --------------------------------------------------------------------------------

bool CDspInfo_SelectFavoriteName::SetFeature(const std::string& feature) {
  if (!CDspInfo::SetFeature(feature)) return false;
  ClearOptions();
  BuildList();
  return true;
}

void CDspInfo_SelectFavoriteName::BuildList() {
  CUICmd_Favorite favorites(m_dataMgr);
  CUICmd_Favorite::NameList names;
  favorites.ReadOrderedList(names);
  // Entries carry a text but an empty option name, so the other methods identify them by text
  // alone.
  for (const WString& name : names) AddOption(std::string(), name, 0);
}

bool CDspInfo_SelectFavoriteName::UpdateOptionStates() {
  CUICmd_Favorite favorites(m_dataMgr);
  CUICmd_Favorite::NameList names;
  favorites.ReadOrderedList(names);
  bool same = names.size() == GetOptionCount();
  // Order matters as well as content: "A, B" against "B, A" rebuilds the list. Unequal counts have
  // already ended the loop, so the index stays within both lists.
  for (UINT i = 0; same && i < names.size(); ++i) same = GetOptionText(i) == names[i];
  if (same) return false;
  ClearOptions();
  BuildList();
  return true;
}

bool CDspInfo_SelectFavoriteName::ReadValue() {
  WString name;
  if (FAILED(GetOptionWide(*m_dataMgr, kSelectedName, name))) name.clear();
  // With no name selected, the display name of the list's first default is taken and stored, so
  // later reads of the option find the same name.
  if (name.empty()) {
    std::vector<std::string> defaults;
    if (SUCCEEDED(m_dataMgr->GetFeatureAttributeValues(kListFeature, "DefaultOption", defaults)) &&
        !defaults.empty()) {
      if (!GetOptionDisplayNameString(*m_dataMgr, kListFeature, defaults.front(), name)) name.clear();
      SetOptionWide(*m_dataMgr, kSelectedName, name);
    }
  }
  // A name that is not in the list selects the first entry, while the stored name stays as it is.
  UINT index = 0;
  for (UINT i = 0; i < GetOptionCount(); ++i) {
    if (GetOptionText(i) == name) {
      index = i;
      break;
    }
  }
  // True tells Update that the selection moved and the box needs a forced refresh.
  if (index == GetSelIndex()) return false;
  SetSelIndex(index);
  return true;
}

// The list -----------------------------------------------------------------------------------------

bool CComboBox_SelectFavoriteName::Create(CToolTip* toolTip) {
  if (m_info) return true;
  // This info gets no constraint handler of its own.
  SetInfo(std::make_unique<CDspInfo_SelectFavoriteName>(m_dataMgr, nullptr));
  AttachToolTip(toolTip);
  MoveByPaperOutputOffset(*this, true);
  if (!IsAvailable()) {
    SetState(kCtrlStateHidden, nullptr);
    return false;
  }
  return true;
}

// The order matters: ReadValue may store a default name, which RefreshChangedFlag then compares
// against, and the flag must be set before the box is painted because ItemDisplayText reads it.
// RedrawWindow only marks the area here; painting follows later.
LRESULT CComboBox_SelectFavoriteName::Update() {
  const int changes = CheckChanges();
  const bool forced = m_info != nullptr && m_info->ReadValue();
  RefreshChangedFlag();
  RedrawWindow(m_window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_NOFRAME);
  Refresh(changes, forced);
  UpdateToolTipText();
  return 0;
}

void CComboBox_SelectFavoriteName::RefreshChangedFlag() {
  // The flag starts as "False", and the first real difference turns it to "True" and ends the
  // search.
  m_dataMgr->SetOptionString(kChangedFlag, "False");
  WString name;
  if (FAILED(GetOptionWide(*m_dataMgr, kSelectedName, name))) name.clear();
  const std::vector<std::string> features = m_favorites.GetSavedFeatureList();
  for (const std::string& feature : features) {
    if (IsIgnoredByChangeTest(feature)) continue;
    if (feature == "WarningDisplaying" && IsFeatureOptionEqual(*m_dataMgr, "PDLKind", "PCL")) continue;
    WString current;
    // An unreadable current value counts as empty, and so matches an empty stored one.
    if (FAILED(GetOptionWide(*m_dataMgr, feature, current))) current.clear();
    WString stored;
    bool isDefault = true;
    m_favorites.ReadValue(name, feature, stored, isDefault);
    if (current == stored || SaysNothingOf(m_favorites, feature, stored, isDefault)) continue;
    // A setting saved without a font stands for the default font, so a current value equal to that
    // font's name is no change.
    if (feature == "HFFont" && stored.empty()) {
      WString defaultFont;
      if (!m_dataMgr->LoadDescriptionString(kDefaultHeaderFooterFont, defaultFont)) defaultFont.clear();
      if (current == defaultFont) continue;
    }
    m_dataMgr->SetOptionString(kChangedFlag, "True");
    return;
  }
}

void CComboBox_SelectFavoriteName::FitToNameLimit(WString& text) {
  std::vector<std::string> limits;
  // With no limit in the description, or one that is not a number, the text stays uncut.
  if (FAILED(m_dataMgr->GetFeatureAttributeValues(kSelectedName, "*MaxLength:", limits)) || limits.empty()) return;
  UINT32 limit = 0;
  if (!ParseDecimalUInt(limits.front().c_str(), &limit)) return;
  // The limit is measured in two ways. Outside UTF-8 it counts bytes in the system's ANSI code
  // page, so where a character takes two bytes a limit of 16 leaves room for eight of them.
  if (IsPjlUtf8(m_dataMgr))
    TruncateWideText(text, limit, true);
  else
    TruncateToByteLength(text, GetACP(), static_cast<int>(limit));
}

WString CComboBox_SelectFavoriteName::ItemDisplayText(const DRAWITEMSTRUCT& item) {
  WString text;
  // itemID is a position among the visible entries and has to be mapped to an index before the
  // text is fetched.
  GetOptionText(text, m_info->GetOptionText(m_info->VisibleToIndex(static_cast<int>(item.itemID))));
  // Only the closed part of the box gets the prefix; rows in the dropped-down list show plain
  // names.
  if ((item.itemState & ODS_COMBOBOXEDIT) != 0 && IsFeatureOptionEqual(*m_dataMgr, kChangedFlag, "True")) {
    WString prefix;
    if (!m_dataMgr->LoadDescriptionString(kChangedPrefix, prefix)) prefix.clear();
    text = prefix + text;
    // The prefix uses up part of the limit, so a long name loses characters at its end. This
    // affects the drawn text only, not the stored name.
    FitToNameLimit(text);
  }
  return text;
}

void CComboBox_SelectFavoriteName::DrawItemText(const DRAWITEMSTRUCT& item) {
  SetBkMode(item.hDC, TRANSPARENT);
  const WString text = ItemDisplayText(item);
  RECT rect = item.rcItem;
  SetTextOrigin(rect, item.hDC);
  // DT_NOPREFIX keeps an "&" in a name visible instead of turning it into an underline.
  DrawTextW(item.hDC, text.c_str(), static_cast<int>(text.size()), &rect, DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER);
}

HICON CComboBox_SelectFavoriteName::LoadSettingIcon(const DRAWITEMSTRUCT& item) {
  if (m_info == nullptr || m_info->GetOptionCount() == 0) return nullptr;
  WString name;
  GetOptionText(name, m_info->GetOptionText(m_info->VisibleToIndex(static_cast<int>(item.itemID))));
  // Built-in entries have icons of their own; the user's share the list's.
  std::vector<std::string> values;
  std::string option;
  const HRESULT read = m_favorites.DisplayNameToOption(name, option)
                           ? m_dataMgr->GetOptionAttributeValues(kListFeature, option, m_iconAttribute, values)
                           : m_dataMgr->GetFeatureAttributeValues(kListFeature, m_iconAttribute, values);
  // The icon's id is the second value of the attribute, so a shorter list means no icon.
  if (FAILED(read) || values.size() < 2) return nullptr;
  UINT32 id = 0;
  if (!ParseDecimalUInt(values[1].c_str(), &id)) return nullptr;
  WString modules;
  if (!m_dataMgr->GetResourceDlls("Layout", modules)) return nullptr;
  HMODULE module = m_dataMgr->FindModule(modules, kSettingIconProbe, RT_GROUP_ICON);
  if (module == nullptr) return nullptr;
  return LoadIconW(module, MAKEINTRESOURCEW(id));
}

void CComboBox_SelectFavoriteName::DrawItemImage(DRAWITEMSTRUCT& item) {
  if (HICON icon = LoadSettingIcon(item); icon != nullptr) DrawSettingIcon(item, icon);
}

void CComboBox_SelectFavoriteName::DrawSettingIcon(DRAWITEMSTRUCT& item, HICON icon) {
  // The icon is placed one pixel up and left of the item's corner, at the system's icon size.
  DrawIconEx(item.hDC, item.rcItem.left - 1, item.rcItem.top - 1, icon, GetSystemMetrics(SM_CXICON),
             GetSystemMetrics(SM_CYICON), 0, nullptr, DI_NORMAL);
  DestroyIcon(icon);
}

void CComboBox_SelectFavoriteName::ReadSelectedComment() {
  WString name;
  if (FAILED(GetOptionWide(*m_dataMgr, kSelectedName, name))) name.clear();
  if (!m_favorites.ReadComment(name, m_comment)) m_comment.clear();
}

void CComboBox_SelectFavoriteName::UpdateToolTipText() {
  if (CToolTip* toolTip = GetToolTip(); toolTip != nullptr) {
    // The comment is read again at each update, so the tool tip follows the selected name.
    ReadSelectedComment();
    toolTip->UpdateToolWndText(m_window, m_comment.c_str());
  }
}

void CComboBox_SelectFavoriteName::AttachCommentToolTip() {
  if (CToolTip* toolTip = GetToolTip(); toolTip != nullptr) {
    ReadSelectedComment();
    toolTip->AddToolWnd(m_window, m_comment.c_str());
  }
}

LRESULT CComboBox_SelectFavoriteName::OnSelChange(CMsgInfo* msg) {
  if (!m_info) return 1;
  // CB_GETCURSEL gives -1 when nothing is selected; an index outside the options is turned away
  // below.
  const auto position = static_cast<int>(SendDlgItemMessageW(m_dialog, m_ctrlId, CB_GETCURSEL, 0, 0));
  const UINT option = m_info->VisibleToIndex(position);
  if (option >= m_info->GetOptionCount()) return 1;
  const WString name = m_info->GetOptionText(option);
  // The name is stored after the values, so nothing applied from the setting can replace it. It is
  // stored even when ApplySetting finds no entry or has to refuse a value.
  ApplySetting(name);
  SetOptionWide(*m_dataMgr, kSelectedName, name);
  if (msg != nullptr) msg->PostUpdate();
  return 1;
}

// Works in three stages: copy the setting's values into the data manager, resolve the constraints
// they raise, then tell the user what was adjusted and perhaps save it. Values already copied are
// not taken back when a later stage ends early.
void CComboBox_SelectFavoriteName::ApplySetting(const WString& name) {
  if (!m_favorites.HasEntry(name)) return;
  std::vector<std::string> features = m_favorites.GetSavedFeatureList();
  m_favorites.AddHeaderFooterFeatures(features);
  bool refused = false;
  for (const std::string& feature : features) {
    WString value;
    bool isDefault = true;
    m_favorites.ReadValue(name, feature, value, isDefault);
    // Other defaults are applied like stored values, so features the setting does not store are
    // also brought to a known state.
    if (SaysNothingOf(m_favorites, feature, value, isDefault)) continue;
    // A value the customization forbids is skipped and the rest still apply; the user is told
    // once, at the end.
    if (IsOptionAllowedByCustomization(m_dataMgr, feature, WideToUtf8(value)))
      SetOptionWide(*m_dataMgr, feature, value);
    else
      refused = true;
  }

  // The pairs that follow from the current resolution are written first, so that the search below
  // works on values that already agree with it.
  std::string resolution;
  if (SUCCEEDED(m_dataMgr->GetOptionString("DriverResolution", resolution))) {
    CFinalSolutionsInfo resolved;
    m_dataMgr->SearchFinalSolutions(0, 0, "DriverResolution", resolution, resolved);
    for (const FeatureOptionPair& pair : resolved.GetList()) m_dataMgr->SetOptionString(pair.feature, pair.option);
  }

  CFinalSolutionsInfo solution;
  m_dataMgr->SearchFinalSolutions(0, 0, "DocProp", "OPEN", solution);
  CFavoriteFromReg stored(name, m_dataMgr);
  std::vector<std::string> removals;
  bool changed = false;
  // Compares against what is really stored, since the reader reports defaults as missing. It
  // receives the solution to extend, the list of values to remove and the changed flag.
  m_favorites.AddHeaderFooterSolutions(stored.Reader(), solution, removals, changed);
  // What the user is shown and what the saved setting may take are the
  // pairs with the header and footer ones: those are the values that differ
  // from what it stores.
  const CstPairList shown = solution.GetList();
  for (const FeatureOptionPair& pair : shown) {
    m_dataMgr->SetOptionString(pair.feature, pair.option);
    // A pair matters to the saved setting only if its feature is one of those a setting holds;
    // other pairs are applied without a message on their account.
    if (!changed && IsFavoriteFeature(pair.feature)) changed = true;
  }

  const WString modules = StringModulesOf(m_dataMgr);
  // A refusal takes the place of the messages below, and nothing is written back to the saved
  // setting.
  if (refused) {
    CCstMessage_112(m_dataMgr, modules, m_dialog).Show();
    return;
  }
  if (!changed) return;
  // The messages name the list's feature and the saved setting.
  const std::string listFeature = kSelectedName;
  // For these settings the message only informs, and the stored values stay untouched.
  if (m_favorites.IsInList(name)) {
    CCstMessage_60(m_dataMgr, modules, m_dialog, listFeature, name).ShowForList(SettingListOf(shown));
    return;
  }
  // Declining leaves the adjusted values in effect but the saved setting as it was, so the two may
  // then differ.
  if (!CCstMessage_59(m_dataMgr, modules, m_dialog, listFeature, name).ShowForList(SettingListOf(shown))) return;
  // Removals come before the writes, so a feature found in both lists ends up with its new value.
  for (const std::string& feature : removals) stored.RemoveValue(feature);
  for (const FeatureOptionPair& pair : shown) {
    // "DocProp" is what the search was started with, not a value of the setting.
    if (pair.feature == "DocProp") continue;
    const WString value = Utf8ToWide(pair.option);
    // The paper size goes through a writer of its own and is then also written like the other
    // values.
    if (pair.feature == "PaperSize") m_favorites.WritePaperSize(name, pair.feature, value);
    m_favorites.WriteValue(name, pair.feature, value);
  }
}

// The Tamsel variant ------------------------------------------------------------------------------

int CComboBox_SelectFavoriteName_Tamsel::GetItemHeight(HDC hdc) { return Scaled(hdc, LOGPIXELSY, 26); }

int CComboBox_SelectFavoriteName_Tamsel::GetTextIndent() {
  HDC hdc = GetDC(m_window);
  // Without a device context GetDeviceCaps gives 0, so the indent is 0 and there is nothing to
  // release.
  const int indent = Scaled(hdc, LOGPIXELSX, 31);
  if (hdc != nullptr) ReleaseDC(m_window, hdc);
  return indent;
}

void CComboBox_SelectFavoriteName_Tamsel::SetTextOrigin(RECT& rect, HDC hdc) {
  // Sets the left edge outright instead of adding to it, so an edge moved by AdvanceIconSpace does
  // not shift the text. The 31 must match GetTextIndent.
  rect.left = Scaled(hdc, LOGPIXELSX, 31);
}

void CComboBox_SelectFavoriteName_Tamsel::AdvanceIconSpace(DRAWITEMSTRUCT& item) {
  item.rcItem.left = Scaled(item.hDC, LOGPIXELSY, 4);
  // Moves down one pixel per full 96 dots per inch: 1 at 144, 2 at 192. The change is made in the
  // caller's item and lasts after the icon is drawn.
  item.rcItem.top += GetDeviceCaps(item.hDC, LOGPIXELSY) / 96;
}

void CComboBox_SelectFavoriteName_Tamsel::DrawSettingIcon(DRAWITEMSTRUCT& item, HICON icon) {
  // Has to come first, since the icon is drawn at the corner it moves.
  AdvanceIconSpace(item);
  DrawIcon(item.hDC, item.rcItem.left, item.rcItem.top, icon);
  DestroyIcon(icon);
}

// Companions ---------------------------------------------------------------------------------------

bool CreateFavoriteCompanion(CCtrlBase& control, CToolTip* toolTip) {
  MoveByPaperOutputOffset(control, false);
  // The qualified call goes straight to the base version, so a control's own Create override can
  // call this function without calling itself again.
  if (control.IsAvailable()) return control.CCtrlBase::Create(toolTip);
  control.SetState(kCtrlStateHidden, nullptr);
  return false;
}

}  // namespace Otpf
