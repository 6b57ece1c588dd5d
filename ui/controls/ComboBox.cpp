/*
 * Fills, measures, draws and commits a drop-down list whose rows are the options of one feature
 * that are not hidden. A refresh rebuilds the rows, derives the opened width from the widest text
 * and sets the selection from the value holder; a choice travels back as a list position, which
 * the holder turns into an option. Rows must therefore stay in option order, or positions and
 * options no longer match. Drawing runs through virtual steps that share one copy of the item, so
 * a step can shift the rectangle for the next. The iconic variant uses this to fit a second icon
 * into taller rows.
 */
#include "ui/controls/ComboBox.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include <commctrl.h>
#include "pf/common/ProcessEnvironment.h"
#include "pf/common/TextHelpers.h"
#include "pf/constraint/CstMessageCreator.h"
#include "pf/model/DataQueries.h"
#include "ui/display/ToolTip.h"
#include "ui/display/DspBasic.h"

namespace Otpf {
namespace {

constexpr int kMinVisibleRows = 10;

// A device context of a window for the length of a measure.
class ComboWindowDc {
 public:
  explicit ComboWindowDc(HWND window) : m_window(window), m_dc(GetDC(window)) {}
  ~ComboWindowDc() {
    if (m_dc != nullptr) ReleaseDC(m_window, m_dc);
  }
  // A copy would release the same device context twice.
  ComboWindowDc(const ComboWindowDc&) = delete;
  ComboWindowDc& operator=(const ComboWindowDc&) = delete;
  HDC Get() const { return m_dc; }

 private:
  HWND m_window;
  HDC m_dc;
};

// Pixels at 96 dpi scaled by the context's dpi on one axis, truncated as
// the dpi over 96 times the pixels.
int ScaleByDpi(HDC hdc, int axis, int pixels) {
  // Without a context the pixels come back unscaled. At 120 dpi, 26 pixels give 32.5 and are cut
  // to 32.
  const int dpi = hdc != nullptr ? GetDeviceCaps(hdc, axis) : 96;
  return static_cast<int>(static_cast<double>(dpi) / 96.0 * pixels);
}

bool IsOwnerDrawnCombo(HWND window) {
  return window != nullptr && (GetWindowLongPtrW(window, GWL_STYLE) & CBS_OWNERDRAWFIXED) != 0;
}

}  // namespace

CComboBox::~CComboBox() {
  for (HICON icon : {m_warningIcon, m_informationIcon, m_layoutStateIcon})
    if (icon != nullptr) DestroyIcon(icon);
}

// A held value holder means the control was created before, so a second call changes nothing, not
// even the tool tip. The base gets no tool tip, because AttachToolTip is virtual and does that
// part here.
bool CComboBox::Create(CToolTip* toolTip) {
  if (m_info) return true;
  if (!CCtrlBase::Create(nullptr)) return false;
  AttachToolTip(toolTip);
  return true;
}

bool CComboBox::IsCtrlWnd(HWND window) {
  if (window == nullptr) return false;
  if (window == m_window) return true;
  // The opened list is a window of its own, not the combo box itself, so its handle has to be
  // asked for.
  COMBOBOXINFO info{};
  info.cbSize = sizeof(info);
  return m_window != nullptr && GetComboBoxInfo(m_window, &info) && info.hwndList == window;
}

LRESULT CComboBox::Init() {
  SetUpMetrics();
  return Update();
}

// The notification code sits in the high word of WPARAM. A list closed with a choice writes
// through OnSelChange; a cancelled one falls to the default and writes nothing. Closing the list
// also runs Update.
LRESULT CComboBox::OnCommand(CMsgInfo* msg) {
  if (msg == nullptr || msg->GetMessage() != WM_COMMAND) return 0;
  switch (HIWORD(msg->GetWParam())) {
    case CBN_DROPDOWN: return OnDropDown();
    case CBN_CLOSEUP: return Update();
    case CBN_SELENDOK: return OnSelChange(msg);
    default: return 0;
  }
}

// A missing data manager, a failed read and any text but the exact "On" count as off.
bool CComboBox::SwitchIsOn(const char* feature) {
  std::string value;
  return m_dataMgr != nullptr && SUCCEEDED(m_dataMgr->GetOptionString(feature, value)) && value == "On";
}

bool CComboBox::UseToolTip() { return SwitchIsOn("pfsst_UseComboBoxExtension") || SwitchIsOn("pfsst_UseToolTip"); }

// Filling -----------------------------------------------------------------------------------------

WString CComboBox::ItemText(UINT option) {
  WString text;
  GetOptionText(text, m_info->GetOptionText(option));
  return text;
}

// Flag 1 or 4 rebuilds the rows and their width; other flags leave the list alone. The selection
// is set in both cases, since CB_RESETCONTENT loses it.
void CComboBox::Refresh(int flags, bool forced) {
  if (m_info && (flags & (1 | 4))) {
    SendMessageW(m_window, CB_RESETCONTENT, 0, 0);
    int largest = 0;
    for (UINT option = 0; option < m_info->GetOptionCount(); ++option) {
      if (m_info->GetOptionState(option) == kCtrlStateHidden) continue;
      const WString text = ItemText(option);
      SendMessageW(m_window, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
      largest = std::max(largest, MeasureText(text));
    }
    ComputeDroppedWidth(largest);
  }
  if (m_info) {
    // A current option that the list does not hold shows no selection
    // rather than its listed neighbour.
    const UINT current = m_info->GetSelIndex();
    const bool listed = current < m_info->GetOptionCount() && m_info->GetOptionState(current) != kCtrlStateHidden;
    // With options A (hidden), B and C, a current C has index 2 but list position 1. Position -1
    // clears the selection.
    const WPARAM position = listed ? static_cast<WPARAM>(m_info->CountVisibleOptions(current)) : static_cast<WPARAM>(-1);
    SendMessageW(m_window, CB_SETCURSEL, position, 0);
  }
  CCtrlBase::Refresh(flags, forced);
  UpdateToolTipText();
}

// With the switch off, the width and the clipped flag stay as they were.
void CComboBox::ComputeDroppedWidth(int largest) {
  if (!SwitchIsOn("pfsst_UseComboBoxExtension")) return;
  COMBOBOXINFO info{};
  info.cbSize = sizeof(info);
  if (m_window == nullptr || !GetComboBoxInfo(m_window, &info)) return;
  const int width = info.rcItem.right - info.rcItem.left;
  const int indent = IsOwnerDrawnCombo(m_window) ? GetTextIndent() : 0;
  // A box 100 wide with a widest text of 120, no indent and a scroll bar of 17 opens at 120 + 17 +
  // 4 = 141. The flag set here also picks the tool tip's text in UpdateToolTipText.
  if (width < largest + indent) {
    m_widestClipped = true;
    m_droppedWidth = largest + GetSystemMetrics(SM_CXVSCROLL) + indent + 4;
  } else {
    m_widestClipped = false;
    m_droppedWidth = width;
  }
}

// Measures in the dialog's font, as a fresh context has the system font selected. DT_CALCRECT
// draws nothing, and an "&" prefix takes no width, just as when DrawItemText draws the row. The
// old font goes back before the context is released.
int MeasureDialogText(HWND window, HWND dialog, const WString& text) {
  if (window == nullptr) return 0;
  ComboWindowDc dc(window);
  if (dc.Get() == nullptr) return 0;
  auto font = reinterpret_cast<HFONT>(SendMessageW(dialog, WM_GETFONT, 0, 0));
  HGDIOBJ previous = font != nullptr ? SelectObject(dc.Get(), font) : nullptr;
  RECT rect{};
  DrawTextW(dc.Get(), text.c_str(), static_cast<int>(text.size()), &rect, DT_CALCRECT);
  if (previous != nullptr) SelectObject(dc.Get(), previous);
  return rect.right - rect.left;
}

int CComboBox::MeasureText(const WString& text) { return MeasureDialogText(m_window, m_dialog, text); }

// The width is sent at each opening, so a refresh need not touch the window. A width of 0, as
// before any computation, leaves the list as wide as the box.
LRESULT CComboBox::OnDropDown() {
  SendMessageW(m_window, CB_SETDROPPEDWIDTH, static_cast<WPARAM>(m_droppedWidth), 0);
  return 1;
}

// Metrics -----------------------------------------------------------------------------------------

void CComboBox::SetUpMetrics() {
  // Just owner-drawn lists take their row height from here; others keep the height that Windows
  // gives them.
  if (IsOwnerDrawnCombo(m_window)) {
    ComboWindowDc dc(m_window);
    const int height = GetItemHeight(dc.Get());
    // Index -1 is the selection field and index 0 stands for the rows of the list; without the
    // first call the closed box would keep its old height.
    SendMessageW(m_window, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), height);
    SendMessageW(m_window, CB_SETITEMHEIGHT, 0, height);
  }
  if (IsXPOrGreater()) SendMessageW(m_window, CB_SETMINVISIBLE, kMinVisibleRows, 0);
}

int CComboBox::GetItemHeight(HDC hdc) { return GetTextRowHeight(hdc); }

// A text height of 20 at 120 dpi gives 18 * 120 / 96 = 22.5, which MulDiv rounds to 23, whereas
// ScaleByDpi cuts. A result of 0 means that nothing could be measured.
int OwnerDrawnRowHeight(HDC hdc) {
  if (hdc == nullptr) return 0;
  TEXTMETRICW metrics{};
  if (!GetTextMetricsW(hdc, &metrics)) return 0;
  return MulDiv(metrics.tmHeight - 2, GetDeviceCaps(hdc, LOGPIXELSY), 96);
}

int CComboBox::GetTextRowHeight(HDC hdc) { return OwnerDrawnRowHeight(hdc); }

// The same sum as in SetTextOrigin, so that the measured width leaves the room that drawing uses.
// Change both together.
int CComboBox::GetTextIndent() { return GetSystemMetrics(SM_CXSMICON) + 4; }

void CComboBox::SetTextOrigin(RECT& rect, HDC) { rect.left = GetSystemMetrics(SM_CXSMICON) + 4; }

// A row height of 14 leaves a limit of 13 on Vista or later, so a 16 by 16 icon becomes 13 by 13.
// Smaller icons keep their size, and a limit of 0 or less changes nothing.
void ClampIconToRowHeight(HWND window, int& width, int& height) {
  int limit = 0;
  {
    ComboWindowDc dc(window);
    limit = OwnerDrawnRowHeight(dc.Get());
  }
  if (IsVistaOrGreater()) --limit;
  if (limit <= 0) return;
  width = std::min(width, limit);
  height = std::min(height, limit);
}

void CComboBox::ClampIconSize(int& width, int& height) { ClampIconToRowHeight(m_window, width, height); }

// Choosing ----------------------------------------------------------------------------------------

LRESULT CComboBox::OnSelChange(CMsgInfo* msg) {
  if (!m_info) return 0;
  const auto position = static_cast<int>(SendDlgItemMessageW(m_dialog, m_ctrlId, CB_GETCURSEL, 0, 0));
  // No item chosen (the list held none, or the current option is not
  // listed): nothing is written and no action runs.
  if (position >= 0) {
    // Both options are read before the selection is made, since resolving the constraints may move
    // the current one.
    const UINT chosen = m_info->VisibleToIndex(position);
    const UINT current = m_info->GetSelIndex();
    WString modules;
    if (!m_dataMgr->GetResourceDlls("String", modules)) modules.clear();
    CCstMessageCreator creator(m_dataMgr, modules, m_dialog);
    const bool changed = m_info->SelectByCtrlIndex(&creator, position);
    // Choosing the current option again changes nothing but still runs its action. A new choice
    // that did not take effect runs none.
    if (changed || chosen == current) RunOptionAction(chosen);
  }
  if (msg != nullptr) msg->PostUpdate();
  UpdateToolTipText();
  return 0;
}

// Drawing -----------------------------------------------------------------------------------------

UINT CComboBox::OptionOfItem(const DRAWITEMSTRUCT& item) const {
  return m_info->VisibleToIndex(static_cast<int>(item.itemID));
}

LRESULT CComboBox::OnDrawItem(CMsgInfo* msg) {
  const auto* given = msg != nullptr ? reinterpret_cast<const DRAWITEMSTRUCT*>(msg->GetLParam()) : nullptr;
  if (given == nullptr || !m_info || given->hDC == nullptr) return 0;
  // A mere focus change needs no drawing, and item -1 is the empty selection field.
  if (!(given->itemAction & (ODA_DRAWENTIRE | ODA_SELECT)) || static_cast<int>(given->itemID) < 0) return 0;
  // The steps below may move the rectangle and add to the state, so they work on a copy of the
  // caller's structure.
  DRAWITEMSTRUCT item = *given;
  if (m_info->GetOptionState(OptionOfItem(item)) == kCtrlStateDisabled) item.itemState |= ODS_DISABLED;
  COLORREF text = 0;
  COLORREF background = 0;
  // The order matters: the background would cover an icon or text drawn before it, and the image
  // step may shift the rectangle the text step receives. The context's old colors are kept here
  // and put back at the end.
  SetItemTextColor(item, text);
  FillItemBackground(item, background);
  DrawItemImage(item);
  DrawItemText(item);
  SetTextColor(item.hDC, text);
  SetBkColor(item.hDC, background);
  return 1;
}

void CComboBox::SetItemTextColor(const DRAWITEMSTRUCT& item, COLORREF& previous) {
  SetOwnerDrawnTextColor(item, previous);
}

void CComboBox::FillItemBackground(const DRAWITEMSTRUCT& item, COLORREF& previous) {
  FillOwnerDrawnBackground(item, previous);
}

void CComboBox::DrawItemImage(DRAWITEMSTRUCT& item) { DrawStateIcon(item); }

// Each icon is loaded once and then reused, so a size asked for later has no effect on it.
HICON CComboBox::StateIcon(int state, int width, int height) {
  switch (state) {
    case kCtrlStateChange:
    case kCtrlStateSelection:
      if (m_informationIcon == nullptr) m_informationIcon = LoadSystemIcon(IDI_INFORMATION, width, height);
      return m_informationIcon;
    case kCtrlStateMarked:
      if (m_layoutStateIcon == nullptr) m_layoutStateIcon = LoadLayoutGroupIcon(kLayoutStateIconId, width, height, true);
      return m_layoutStateIcon;
    case kCtrlStateNotAllowed:
      if (m_warningIcon == nullptr) m_warningIcon = LoadSystemIcon(IDI_WARNING, width, height);
      return m_warningIcon;
    default: return nullptr;
  }
}

void CComboBox::DrawStateIcon(const DRAWITEMSTRUCT& item) {
  // The shift for the state icon applies to this copy alone; the row's own rectangle stays put for
  // the icon and text that follow.
  DRAWITEMSTRUCT copy = item;
  AdjustStateIconRect(copy);
  const int state = m_info->GetOptionState(OptionOfItem(copy));
  const bool wanted = state == kCtrlStateChange || state == kCtrlStateSelection || state == kCtrlStateMarked ||
                      state == kCtrlStateNotAllowed;
  if (!wanted) return;
  int width = GetSystemMetrics(SM_CXSMICON);
  int height = GetSystemMetrics(SM_CYSMICON);
  ClampIconSize(width, height);
  // An icon that cannot be loaded is left out; the next item tries again.
  HICON icon = StateIcon(state, width, height);
  if (icon == nullptr) return;
  DrawIconEx(copy.hDC, copy.rcItem.left + 1, copy.rcItem.top, icon, width, height, 0, nullptr, DI_NORMAL);
}

void CComboBox::DrawItemText(const DRAWITEMSTRUCT& item) {
  SetBkMode(item.hDC, TRANSPARENT);
  const WString text = ItemText(OptionOfItem(item));
  RECT rect = item.rcItem;
  SetTextOrigin(rect, item.hDC);
  DrawTextW(item.hDC, text.c_str(), static_cast<int>(text.size()), &rect, DT_VCENTER | DT_SINGLELINE);
}

HICON CComboBox::LoadSystemIcon(LPCWSTR id, int width, int height) {
  if (IsVistaOrGreater()) {
    HICON icon = nullptr;
    return SUCCEEDED(LoadIconWithScaleDown(nullptr, id, width, height, &icon)) ? icon : nullptr;
  }
  return static_cast<HICON>(LoadImageW(nullptr, id, IMAGE_ICON, width, height, LR_SHARED));
}

HICON CComboBox::LoadLayoutGroupIcon(UINT id, int width, int height, bool shared) {
  return static_cast<HICON>(LoadLayoutIcon(m_dataMgr, id, width, height, shared ? LR_SHARED : 0));
}

// Tool tips ---------------------------------------------------------------------------------------

void CComboBox::AttachToolTip(CToolTip* toolTip) {
  // A null tool tip is accepted and stored; UpdateToolTipText then does nothing.
  if (toolTip != nullptr && m_window != nullptr) toolTip->AddToolWndCallback(m_window);
  m_toolTip = toolTip;
}

// Reads the feature's value from the data manager and not from the list, so it works without a
// selected row. A failed lookup leaves the text empty.
void CComboBox::GetFullItemText(WString& text) {
  text.clear();
  std::string option;
  if (FAILED(m_dataMgr->GetOptionString(GetFeatureName(), option))) return;
  if (!GetOptionDisplayNameString(*m_dataMgr, GetFeatureName(), option, text)) text.clear();
}

void CComboBox::UpdateToolTipText() {
  if (m_toolTip == nullptr || m_window == nullptr) return;
  const bool extension = SwitchIsOn("pfsst_UseComboBoxExtension");
  const bool valueTip = SwitchIsOn("pfsst_UseToolTip");
  WString text;
  // A clipped list shows the full name and ignores the value tip switch. If no case applies, the
  // empty text replaces the former tip.
  if (m_widestClipped) {
    if (extension) GetFullItemText(text);
  } else if (valueTip) {
    WString shown;
    GetOptionText(shown, MakeDisplayText());
    text = RemoveMnemonics(shown);
  }
  // The tool tip copies the text whole: no fixed buffer stands between.
  m_toolTipText = std::move(text);
  m_toolTip->UpdateToolWndText(m_window, m_toolTipText.c_str());
}

// Iconic combo boxes ------------------------------------------------------------------------------

void CIconicComboBox::Refresh(int flags, bool forced) {
  CComboBox::Refresh(flags, forced);
  // The list messages alone need not repaint an unchanged selection, yet its icons may differ
  // after a refresh.
  RedrawWindow(m_window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_FRAME);
}

int CIconicComboBox::GetItemHeight(HDC hdc) { return ScaleByDpi(hdc, LOGPIXELSY, 26); }

void CIconicComboBox::AdjustStateIconRect(DRAWITEMSTRUCT& item) {
  item.rcItem.top += ScaleByDpi(item.hDC, LOGPIXELSY, 6);
}

void CIconicComboBox::DrawItemImage(DRAWITEMSTRUCT& item) {
  // The state icon comes first, because DrawItemIcon moves the rectangle 16 pixels (at 96 dpi) to
  // the right and would take the state icon along.
  DrawStateIcon(item);
  DrawItemIcon(item);
}

void CIconicComboBox::AdvanceIconSpace(DRAWITEMSTRUCT& item) {
  item.rcItem.left += ScaleByDpi(item.hDC, LOGPIXELSX, 16);
  // Whole division: 1 pixel at 96 and 144 dpi, 2 at 192.
  item.rcItem.top += GetDeviceCaps(item.hDC, LOGPIXELSY) / 96;
}

// The second value of the attribute is the icon's number. With fewer values, or an icon that does
// not load, the row goes without and the rectangle is not advanced. The icon is loaded unshared,
// so it is destroyed after drawing.
void CIconicComboBox::DrawItemIcon(DRAWITEMSTRUCT& item) {
  if (m_info->GetOptionCount() == 0) return;
  const UINT option = OptionOfItem(item);
  std::vector<std::string> values;
  if (FAILED(m_dataMgr->GetOptionAttributeValues(GetFeatureName(), m_info->GetOptionKey(option), "*Icon:", values)) ||
      values.size() < 2)
    return;
  const UINT id = static_cast<UINT>(std::strtoul(values[1].c_str(), nullptr, 10));
  HICON icon = LoadLayoutGroupIcon(id, 0, 0, false);
  if (icon == nullptr) return;
  AdvanceIconSpace(item);
  DrawIcon(item.hDC, item.rcItem.left, item.rcItem.top, icon);
  DestroyIcon(icon);
}

void CIconicComboBox::SetTextOrigin(RECT& rect, HDC hdc) {
  // The left edge is absolute, so the advance made for the icon does not shift the text: 47 pixels
  // at 96 dpi, 25 + 33 = 58 at 120.
  rect.left = ScaleByDpi(hdc, LOGPIXELSX, 20) + ScaleByDpi(hdc, LOGPIXELSX, 27);
}

}  // namespace Otpf
