#include "ui/tabs/HeaderFooter.h"

#include <algorithm>
#include <string>

#include "ui/controls/DspInfo.h"

namespace Otpf {
namespace {
// Named, so that no other file of a unity batch shares these names.
namespace headerfooter {

struct PositionRow {
  const char* option;
  UINT stringId;
};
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

// The font size ----------------------------------------------------------------------------------

bool CEditComboBox_HFFontSize::CheckText(const WString& text, int& tenths) {
  if (!m_info || text.empty()) return false;
  for (WCHAR c : text)
    if (c < u'0' || c > u'9') return false;
  const auto length = static_cast<int>(text.size());
  if (length < m_info->GetMinLength() || length > m_info->GetMaxLength()) return false;
  // At most as many digits as the length limit allows: no number that
  // overflows is read.
  long long value = 0;
  for (WCHAR c : text) {
    value = value * 10 + (c - u'0');
    if (value > MaxSize()) return false;
  }
  if (value < MinSize()) return false;
  tenths = static_cast<int>(value) * 10;
  return true;
}

WString CEditComboBox_HFFontSize::StoredText(int tenths) {
  const std::string text = std::to_string(tenths / 10);
  return WString(text.begin(), text.end());
}

// Bold and italic --------------------------------------------------------------------------------

CCheckBox_HFFontBoldItalic::~CCheckBox_HFFontBoldItalic() {
  if (m_font != nullptr) DeleteObject(m_font);
}

LRESULT CCheckBox_HFFontBoldItalic::Init() {
  std::string feature;
  try {
    if (!m_dataMgr->GetFeature(m_name, feature)) feature.clear();
  } catch (const std::exception&) {
    feature.clear();
  }
  const bool italic = feature == "HFFontItalic";
  if (HDC dc = GetDC(m_dialog)) {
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
  const int top = item.rcItem.top + (item.rcItem.bottom - item.rcItem.top - side) / 2;
  HBRUSH brush = CreateSolidBrush(HFSwatchColor(m_info->GetOptionKey(option)));
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
  HGDIOBJ oldBrush = SelectObject(item.hDC, brush);
  HGDIOBJ oldPen = SelectObject(item.hDC, pen);
  Rectangle(item.hDC, item.rcItem.left, top, item.rcItem.left + side, top + side);
  SelectObject(item.hDC, oldPen);
  SelectObject(item.hDC, oldBrush);
  DeleteObject(pen);
  DeleteObject(brush);
  item.rcItem.left += side;
  AdvanceIconSpace(item);
}

// The position buttons ----------------------------------------------------------------------------

void CRadioButtons_HFPosition::SetButtonTexts() {
  for (const Button& button : GetButtons())
    if (button.window != nullptr) SetDlgItemTextW(m_dialog, button.ctrlId, W(""));
}

}  // namespace Otpf
