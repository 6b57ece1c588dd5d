/*
 * Draws and steps the controls that choose what a header and footer print, with the settings read
 * through the data manager. The list builds feature names from its item keys, reads them anew for
 * each row it draws, and on a double click steps one of them through a temporary display info
 * before asking for a redraw. The font combo takes its text from its own kind of display info, the
 * size box converts between typed points and tenths, and each style box owns the font it is shown
 * in. Two constant tables map option names to string ids and swatch colours.
 */
#include "ui/tabs/HeaderFooter.h"

#include <algorithm>
#include <memory>
#include <string>

#include "pf/constraint/CstMessageCreator.h"
#include "pf/model/DataQueries.h"
#include "ui/display/DspInfo.h"
#include "ui/display/ToolTip.h"
#include "ui/display/DspBasic.h"
#include "ui/controls/TabHelpers.h"

namespace Otpf {
namespace {
// Named, so that no other file of a unity batch shares these names.
namespace headerfooter {

struct PositionRow {
  const char* option;
  UINT stringId;
};
// Names are compared exactly, case included, and the first match wins.
constexpr PositionRow kPositions[] = {{"LeftTop", 20521},    {"Top", 20522},    {"RightTop", 20523},
                                      {"LeftBottom", 20524}, {"Bottom", 20525}, {"RightBottom", 20526}};

struct SwatchRow {
  const char* option;
  BYTE red;
  BYTE green;
  BYTE blue;
};
constexpr SwatchRow kSwatches[] = {{"Black", 0, 0, 0},       {"Red", 255, 51, 0},   {"Orange", 255, 153, 51},
                                   {"Yellow", 255, 204, 0},  {"Green", 99, 137, 101}, {"Blue", 51, 102, 204},
                                   {"Purple", 141, 81, 147}};

constexpr UINT kBoxFaceString = 20555;
constexpr int kBoxFontPoints = 10;

}  // namespace headerfooter
}  // namespace

// The 0 for an unlisted name doubles as "no string": TextsOfOption tests for it before it loads
// anything.
UINT HFPositionStringId(const std::string& position) {
  for (const headerfooter::PositionRow& row : headerfooter::kPositions)
    if (position == row.option) return row.stringId;
  return 0;
}

COLORREF HFSwatchColor(const std::string& option) {
  for (const headerfooter::SwatchRow& row : headerfooter::kSwatches)
    if (option == row.option) return RGB(row.red, row.green, row.blue);
  return RGB(0, 0, 0);
}

// The printed items ------------------------------------------------------------------------------

// All three columns follow the model.
LRESULT CListBox_HFPrintedItems::Update() { return UpdateWholeList(*this); }

// The notification code sits in the high word of wParam. Only a double click is taken here; other
// messages, and a null one, go on to the base class.
LRESULT CListBox_HFPrintedItems::OnCommand(CMsgInfo* msg) {
  if (msg != nullptr && msg->GetMessage() == WM_COMMAND && HIWORD(msg->GetWParam()) == LBN_DBLCLK)
    return OnItemDoubleClick(msg);
  return CListBox::OnCommand(msg);
}

// For the item "Date" this reads HFDateToPrint and HFDatePosition. An option out of range gives
// three empty texts, and a read or lookup that fails empties just its own column. The test for
// "Off" uses the stored option, not the display text, so it holds in any language.
CListBox_HFPrintedItems::RowTexts CListBox_HFPrintedItems::TextsOfOption(UINT option) {
  RowTexts texts;
  if (!m_info || option >= m_info->GetOptionCount()) return texts;
  const std::string& item = m_info->GetOptionKey(option);
  if (!GetOptionDisplayNameString(*m_dataMgr, GetFeatureName(), item, texts.name)) texts.name.clear();
  const std::string toPrint = "HF" + item + "ToPrint";
  std::string printing;
  if (FAILED(m_dataMgr->GetOptionString(toPrint, printing))) printing.clear();
  if (!GetOptionDisplayNameString(*m_dataMgr, toPrint, printing, texts.printing)) texts.printing.clear();
  if (printing == "Off") return texts;
  std::string position;
  if (FAILED(m_dataMgr->GetOptionString("HF" + item + "Position", position))) position.clear();
  WString loaded;
  const UINT id = HFPositionStringId(position);
  if (id == 0 || !m_dataMgr->LoadDescriptionString(id, loaded)) loaded.clear();
  GetOptionText(texts.position, loaded);
  return texts;
}

void CListBox_HFPrintedItems::DrawItemText(const DRAWITEMSTRUCT& item) {
  if (!m_info) return;
  const RowTexts texts = TextsOfOption(OptionOfItem(item));
  // The columns are measured from 0 to the row's right edge: with 300 the name gets 1 to 150, the
  // printing choice 151 to 200 and the position 201 to 300.
  const LONG w = item.rcItem.right;
  const int previous = SetBkMode(item.hDC, TRANSPARENT);
  // The entries refer to the strings in texts without copying them, so texts has to outlive this
  // array.
  const struct {
    const WString& text;
    LONG left;
    LONG right;
  } columns[] = {{texts.name, 1, w / 2}, {texts.printing, w / 2 + 1, 2 * w / 3}, {texts.position, 2 * w / 3 + 1, w}};
  for (const auto& column : columns) {
    RECT rect{column.left, item.rcItem.top, column.right, item.rcItem.bottom};
    WString text = column.text;  // DT_END_ELLIPSIS may shorten what it is given
    DrawTextW(item.hDC, text.c_str(), static_cast<int>(text.size()), &rect,
              DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
  }
  SetBkMode(item.hDC, previous);
}

// Steps the selected item's "ToPrint" feature. The result is nonzero whether or not anything was
// stepped, so a caller can't tell a refusal from a change by it.
LRESULT CListBox_HFPrintedItems::OnItemDoubleClick(CMsgInfo* msg) {
  if (!HasPermission() || !m_info || m_window == nullptr) return 1;
  // The row counts visible options only, so it is turned into an option index, which is checked
  // against the option count before a key is read with it.
  const auto row = static_cast<int>(SendMessageW(m_window, LB_GETCURSEL, 0, 0));
  const UINT option = m_info->VisibleToIndex(row);
  if (option >= m_info->GetOptionCount()) return 1;
  const std::string feature = "HF" + m_info->GetOptionKey(option) + "ToPrint";
  std::unique_ptr<CDspInfo> holder = CDspInfo::Create(m_dataMgr, feature, nullptr);
  if (!holder) return 1;
  // The display info is new here: it is updated and its value read before its state and its next
  // option are asked for.
  holder->UpdateAll(feature);
  holder->ReadValue();
  // A dimmed choice is not the user's to step; a hidden one is.
  if (holder->GetState() == kCtrlStateDisabled) return 1;
  WString modules;
  if (!m_dataMgr->GetResourceDlls("String", modules)) modules.clear();
  CCstMessageCreator creator(m_dataMgr, modules, m_dialog);
  // This is an option index, while SelectByCtrlIndex takes a place among the visible options;
  // CountVisibleOptions converts between them. With "Off" and "On" both visible, stepping from
  // "Off" gives option 1 and control index 1.
  const UINT next = holder->NextSelectableOption();
  if (holder->SelectByCtrlIndex(&creator, static_cast<int>(holder->CountVisibleOptions(next)))) {
    if (msg != nullptr) msg->PostUpdate();
    InvalidateRect(m_window, nullptr, TRUE);
    return TRUE;
  }
  return 1;
}

// The font list ----------------------------------------------------------------------------------

bool CComboBox_HFFont::Create(CToolTip* toolTip) {
  // A repeated call keeps the display info that is already set, and with it the loaded fonts.
  if (m_info) return true;
  // GetFullItemText casts to this very type; with another kind of display info it would return an
  // empty text.
  SetInfo(std::make_unique<CDspInfo_HFFont>(m_dataMgr, nullptr));
  AttachToolTip(toolTip);
  if (!IsAvailable()) {
    ApplyState();
    return false;
  }
  return true;
}

void CComboBox_HFFont::GetFullItemText(WString& text) {
  auto* font = dynamic_cast<CDspInfo_HFFont*>(m_info.get());
  if (font == nullptr || !font->ReadFont(text)) text.clear();
}

// The font size ----------------------------------------------------------------------------------

bool CEditComboBox_HFFontSize::CheckText(const WString& text, int& tenths) {
  if (!m_info || text.empty()) return false;
  // Only the digits 0 to 9 pass, so a sign, a blank or a decimal point is refused before any
  // number is built.
  for (WCHAR c : text)
    if (c < u'0' || c > u'9') return false;
  const auto length = static_cast<int>(text.size());
  if (length < m_info->GetMinLength() || length > m_info->GetMaxLength()) return false;
  // At most as many digits as the length limit allows: no number that
  // overflows is read.
  long long value = 0;
  for (WCHAR c : text) {
    value = value * 10 + (c - u'0');
    // Leaving at the first digit that passes the maximum keeps the value small. With a maximum of
    // 72, "73" goes 7, then 73, and is refused.
    if (value > MaxSize()) return false;
  }
  if (value < MinSize()) return false;
  tenths = static_cast<int>(value) * 10;
  return true;
}

// The reverse of CheckText: 70 tenths become "7". The division drops any remainder, so 105 would
// give "10".
WString CEditComboBox_HFFontSize::StoredText(int tenths) {
  const std::string text = std::to_string(tenths / 10);
  return WString(text.begin(), text.end());
}

// Bold and italic --------------------------------------------------------------------------------

CCheckBox_HFFontBoldItalic::~CCheckBox_HFFontBoldItalic() {
  // WM_SETFONT does not pass ownership to the window, so the font is deleted here.
  if (m_font != nullptr) DeleteObject(m_font);
}

// The font is made once and reused by a later Init, which sends it to the window again. Without a
// device context no font is made and the box is just updated.
LRESULT CCheckBox_HFFontBoldItalic::Init() {
  const bool italic = LayoutFeature() == "HFFontItalic";
  if (HDC dc = GetDC(m_dialog)) {
    // A negative height asks for the character height instead of the cell height. At 96 dots per
    // inch, 96 * 10 / 72 rounds to 13, so the height is -13.
    const int height = -MulDiv(GetDeviceCaps(dc, LOGPIXELSY), headerfooter::kBoxFontPoints, 72);
    ReleaseDC(m_dialog, dc);
    WString face;
    if (!m_dataMgr->LoadDescriptionString(headerfooter::kBoxFaceString, face)) face.clear();
    if (m_font == nullptr) {
      // Default character set and qualities, no underline or strike-out.
      LOGFONTW font{};
      font.lfHeight = height;
      font.lfWeight = FW_BOLD;
      font.lfItalic = italic ? TRUE : FALSE;
      font.lfCharSet = DEFAULT_CHARSET;
      // The structure starts zeroed, so copying at most LF_FACESIZE - 1 characters leaves the
      // terminator in place.
      face.copy(font.lfFaceName, std::min<size_t>(face.size(), LF_FACESIZE - 1));
      m_font = CreateFontIndirectW(&font);
    }
    if (m_font != nullptr && m_window != nullptr)
      SendMessageW(m_window, WM_SETFONT, reinterpret_cast<WPARAM>(m_font), TRUE);
  }
  return Update();
}

// The colour list --------------------------------------------------------------------------------

void CComboBox_HFFontColor::DrawItemImage(DRAWITEMSTRUCT& item) {
  // Both calls work on the same rectangle by reference, so the swatch starts at the left edge the
  // state icon leaves.
  DrawStateIcon(item);
  DrawItemIcon(item);
}

void CComboBox_HFFontColor::DrawItemIcon(DRAWITEMSTRUCT& item) {
  if (!m_info || m_info->GetOptionCount() == 0 || item.hDC == nullptr) return;
  const UINT option = OptionOfItem(item);
  if (option >= m_info->GetOptionCount()) return;
  TEXTMETRICW metrics{};
  if (!GetTextMetricsW(item.hDC, &metrics)) return;
  const int side = metrics.tmHeight;
  // Centres the square in the row: for a row from 0 to 20 and a text height of 16, the top is 2.
  const int top = item.rcItem.top + (item.rcItem.bottom - item.rcItem.top - side) / 2;
  HBRUSH brush = CreateSolidBrush(HFSwatchColor(m_info->GetOptionKey(option)));
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
  HGDIOBJ oldBrush = SelectObject(item.hDC, brush);
  HGDIOBJ oldPen = SelectObject(item.hDC, pen);
  Rectangle(item.hDC, item.rcItem.left, top, item.rcItem.left + side, top + side);
  // The old pen and brush go back first, since GDI objects must not be deleted while they are
  // selected into a device context.
  SelectObject(item.hDC, oldPen);
  SelectObject(item.hDC, oldBrush);
  DeleteObject(pen);
  DeleteObject(brush);
  // Moves the left edge past the square, so that what is drawn next does not cover it.
  item.rcItem.left += side;
  AdvanceIconSpace(item);
}

// The position buttons ----------------------------------------------------------------------------

void CRadioButtons_HFPosition::SetButtonTexts() {
  for (const Button& button : GetButtons())
    if (button.window != nullptr) SetDlgItemTextW(m_dialog, button.ctrlId, W(""));
}

}  // namespace Otpf
