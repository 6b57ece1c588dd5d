/*
 * Turns the stored binding settings into a picture and a list of texts, without storing any
 * setting itself. The picture comes from a table indexed by bound edge and cut, after an "Auto"
 * cut has been worked out from the body and finishing papers. The summary refills its rows at each
 * refresh and measures the widest one for scrolling. Drawing builds each row's text again from the
 * data manager, so text, colour and icon follow the settings of that moment, while the client
 * width kept by the refresh is the least right edge of a drawn row.
 */
#include "ui/tabs/PerfectBindingViews.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "pf/common/TextHelpers.h"
#include "pf/constraint/SettingQueries.h"
#include "pf/model/CstActionCode.h"
#include "pf/model/DataMgr.h"
#include "pf/model/DataQueries.h"
#include "pf/model/PaperGeometry.h"
#include "ui/controls/ComboBox.h"
#include "ui/display/DspInfo.h"
#include "ui/drawing/LengthValue.h"
#include "ui/controls/TabHelpers.h"

namespace Otpf {
namespace {

// An option that the table lacks gets index 0, the same as "LeftBind" or "OFF", so an unknown
// setting still leads to a valid picture.
template <class Row, size_t N>
UINT IndexOfOption(const Row (&table)[N], const std::string& option) {
  for (const Row& row : table)
    if (option == row.option) return row.index;
  return 0;
}

struct OptionIndex {
  const char* option;
  UINT index;
};
// The indices are the rows of kCutMethodPictures, so the two tables must change together.
constexpr OptionIndex kBindingPositions[] = {{"LeftBind", 0}, {"TopBind", 1}, {"RightBind", 2}};
// The indices are the columns of kCutMethodPictures. Two names may share one: "FACE" and
// "CutMinForeEdge" are both 1.
constexpr OptionIndex kCutMethods[] = {
    {"OFF", 0}, {"FACE", 1}, {"FULLBLEED", 2}, {"CutMinForeEdge", 1}, {"CutMinThreeEdges", 2}};

constexpr UINT kNoCutMethodPicture = 28469;
// Bound at the top with a fore-edge cut reads row 1, column 1 and gives 28483.
constexpr UINT kCutMethodPictures[3][3] = {
    {28469, 28480, 28481},  // bound on the left
    {28482, 28483, 28484},  // at the top
    {28485, 28486, 28487},  // on the right
};

// The summary's rows that hold lengths in tenths of a millimetre.
constexpr const char* kLengthFeatures[] = {
    "FinishingSizeWidth",         "FinishingSizeLength",         "FinishingSizeShift_HeadTail",
    "FinishingSizeShift_Fore",    "ImagePositionShift_Height",   "ImagePositionShift_Width",
    "TrimAngleShift_Head",        "TrimAngleShift_Tail",         "TrimAngleShift_Fore",
    "TrimPositionShift_HeadTail", "CoverPositionShift_Vertical", "CoverPositionShift_Horizontal"};

constexpr UINT kMillimetreTextId = 13093;
constexpr UINT kInchTextId = 13094;
constexpr UINT kWarningIconId = 28709;

// A length that is missing from kLengthFeatures would be looked up as an option's display name
// instead of being formatted as a number.
bool IsLengthFeature(const std::string& feature) {
  return std::any_of(std::begin(kLengthFeatures), std::end(kLengthFeatures),
                     [&](const char* name) { return feature == name; });
}

}  // namespace

// The cut-method picture -----------------------------------------------------------------------------

UINT CBitmapCtrl_CutMethod::GetCutMethodBitmapId(UINT position, UINT cutMethod) {
  // Both indices are unsigned, so the upper bound alone keeps the read inside the table.
  if (position >= 3 || cutMethod >= 3) return kNoCutMethodPicture;
  return kCutMethodPictures[position][cutMethod];
}

UINT CBitmapCtrl_CutMethod::GetBitmapId() {
  const UINT position = IndexOfOption(kBindingPositions, OptionOrEmpty(m_dataMgr, "BindingPosition"));
  std::string method = OptionOrEmpty(m_dataMgr, "CutMethod");
  if (method == "Auto") {
    // By the finishing size: the trim that takes the body paper to it.
    IDeviceModelMgr* manager = m_dataMgr->GetDeviceModelMgr();
    PaperSides body;
    PaperSides finishing;
    std::string mode;
    // The steps stop at the first failure. The method then stays "Auto", which kCutMethods lacks,
    // and the picture is the one without a cut. An A4 body with an A5 finishing size is a cut on
    // three edges, 28481 when bound on the left.
    if (GetPaperDimension(manager, "BodyPaperSize", body) && GetPaperDimension(manager, "FinishingSize", finishing) &&
        GetTrimMode(body, finishing, mode))
      method = mode;
  }
  return GetCutMethodBitmapId(position, IndexOfOption(kCutMethods, method));
}

// The summary list -----------------------------------------------------------------------------------

WString FormatPerfectBindingLength(IDataMgr* dataMgr, const std::string& tenths) {
  // A text that does not start with a number gives 0.
  const long long n = std::strtoll(tenths.c_str(), nullptr, 10);
  // The length's fields are unsigned, so the sign is taken off here and put in front of the
  // finished text.
  const unsigned long long magnitude = static_cast<unsigned long long>(n < 0 ? -n : n);
  CLengthValue length;
  length.separator = '.';
  // A tenth of a millimetre is 100 micrometres: 2970 gives 297000 here and 1169291 as the inch
  // value, which is shown as 11.69.
  length.micrometres = static_cast<UINT32>(magnitude * 100);
  // In 64 bits: a few millimetres in hundred-thousandths of an inch pass
  // 32 bits on the way.
  length.inchValue = static_cast<UINT32>(magnitude * 100 * 1000000 / 254000);
  // 15 tenths are 5905 hundred-thousandths of an inch, which reads "0.06" only when rounded.
  length.round = true;
  char number[64] = {};
  UINT unitText = 0;
  // Any other unit leaves both the number and the unit empty, so only the sign, if there is one,
  // and the blank remain.
  const std::string units = OptionOrEmpty(dataMgr, "PerfectBindingUnits");
  if (units == "Millimeter") {
    length.Format(number, 1, CLengthValue::kMillimetres);
    unitText = kMillimetreTextId;
  } else if (units == "Inches") {
    length.Format(number, 2, CLengthValue::kInches);
    unitText = kInchTextId;
  }
  WString unit;
  if (unitText != 0 && !dataMgr->LoadDescriptionString(unitText, unit)) unit.clear();
  return (n < 0 ? W("-") : WString()) + Utf8ToWide(number) + W(" ") + unit;
}

CListBox_PB_Summary::~CListBox_PB_Summary() {
  if (m_warningIcon != nullptr) DestroyIcon(m_warningIcon);
}

// An option past the end gives an empty name, which DrawStateIcon takes as a row without an icon.
// m_info must be set before the call.
std::string CListBox_PB_Summary::RowFeature(UINT option) const {
  return option < m_info->GetOptionCount() ? m_info->GetOptionKey(option) : std::string();
}

WString CListBox_PB_Summary::GetRowText(UINT option) {
  if (!m_info || option >= m_info->GetOptionCount()) return WString();
  const std::string feature = RowFeature(option);
  WString label;
  if (!GetOptionDisplayNameString(*m_dataMgr, GetFeatureName(), feature, label)) label.clear();
  // The display name can be a format text, of which only the part before "%s" is the label.
  if (const size_t cut = label.find(W("%s")); cut != WString::npos) label.resize(cut);
  label = RemoveMnemonics(RemoveNewlines(label));
  std::erase(label, u'\r');
  std::string current;
  if (FAILED(m_dataMgr->GetOptionString(feature, current))) return label;
  WString value;
  if (IsLengthFeature(feature)) {
    value = FormatPerfectBindingLength(m_dataMgr, current);
  } else if (!GetOptionDisplayNameString(*m_dataMgr, feature, current, value)) {
    // Without a display name for the current option, the row ends after the colon and the blank.
    value.clear();
  }
  return label + W(": ") + value;
}

// The rank is compared as a whole text, so just "1" and "2" indent. With x at 1 and small icons 16
// pixels wide, those rows start at 18 and 34, and a row without a rank stays at 1.
int CListBox_PB_Summary::AddRankIndent(UINT option, int x) {
  std::vector<std::string> rank;
  if (!m_info || FAILED(m_dataMgr->GetOptionAttributeValues(GetFeatureName(), RowFeature(option), "*Rank:", rank)) ||
      rank.empty())
    return x;
  const int icon = GetSystemMetrics(SM_CXSMICON);
  if (rank.front() == "1") return x + icon + 1;
  if (rank.front() == "2") return x + 2 * icon + 1;
  return x;
}

int CListBox_PB_Summary::MeasureTextWidth(const WString& text) { return MeasureDialogText(m_window, m_dialog, text); }

int CListBox_PB_Summary::GetItemHeight(HDC hdc) { return OwnerDrawnRowHeight(hdc); }

void CListBox_PB_Summary::FitIconSize(int& width, int& height) { ClampIconToRowHeight(m_window, width, height); }

void CListBox_PB_Summary::Refresh(int flags, bool forced) {
  CListBox::Refresh(flags, forced);
  if (m_window == nullptr || !m_info) return;
  // The rows' texts follow other settings than the list's own: the rows
  // hold them, and the whole list is drawn again at every refresh.
  SendMessageW(m_window, LB_RESETCONTENT, 0, 0);
  for (UINT i = 0; i < m_info->GetOptionCount(); ++i) {
    // Hidden options add no row, so a row's position need not be its option index. The drawing
    // methods get the option through OptionOfItem.
    if (m_info->GetOptionState(i) == kCtrlStateHidden) continue;
    const WString row = GetRowText(i);
    SendMessageW(m_window, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row.c_str()));
  }
  UpdateStateDisplay();
  InvalidateRect(m_window, nullptr, TRUE);
  // The width is taken while it is still 0 and the flags contain 1 or 4, and is then kept for
  // later refreshes.
  if ((flags & (1 | 4)) != 0 && m_clientWidth == 0) {
    RECT client{};
    GetClientRect(m_window, &client);
    m_clientWidth = client.right - client.left;
  }
  // Starts again from 0, so the scroll range can shrink when the texts get shorter. Hidden options
  // are measured too.
  m_widestRow = 0;
  for (UINT i = 0; i < m_info->GetOptionCount(); ++i)
    m_widestRow = std::max(m_widestRow, MeasureTextWidth(GetRowText(i)) + GetSystemMetrics(SM_CXSMICON) + 2);
  SendMessageW(m_window, LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(m_widestRow), 0);
}

// The base class goes first, so gray wins for a dimmed setting. The colour handed back in previous
// stays the one that the base class put there.
void CListBox_PB_Summary::SetItemTextColor(const DRAWITEMSTRUCT& item, COLORREF& previous) {
  CListBox::SetItemTextColor(item, previous);
  if (m_dataMgr->GetFeatureState(RowFeature(OptionOfItem(item))) == CST_DIMOUT)
    SetTextColor(item.hDC, GetSysColor(COLOR_GRAYTEXT));
}

void CListBox_PB_Summary::DrawStateIcon(const DRAWITEMSTRUCT& item) {
  const std::string feature = RowFeature(OptionOfItem(item));
  std::string current;
  if (feature.empty() || FAILED(m_dataMgr->GetOptionString(feature, current)) ||
      !IsOptionMarked(m_dataMgr, feature, current))
    return;
  int width = GetSystemMetrics(SM_CXSMICON);
  int height = GetSystemMetrics(SM_CYSMICON);
  FitIconSize(width, height);
  // Loaded at the first marked row and kept for the following ones. A failed load leaves the
  // handle null and is tried again at the next marked row.
  if (m_warningIcon == nullptr)
    m_warningIcon = static_cast<HICON>(LoadLayoutIcon(m_dataMgr, kWarningIconId, width, height, LR_SHARED));
  if (m_warningIcon == nullptr) return;
  DrawIconEx(item.hDC, item.rcItem.left + 1, item.rcItem.top, m_warningIcon, width, height, 0, nullptr, DI_NORMAL);
}

void CListBox_PB_Summary::DrawItemText(const DRAWITEMSTRUCT& item) {
  const UINT option = OptionOfItem(item);
  const WString text = GetRowText(option);
  RECT rect = item.rcItem;
  rect.left = AddRankIndent(option, 1);
  // The right edge reaches at least to the end of the text, so a row wider than the client area is
  // not shortened with an ellipsis and can be scrolled into view.
  rect.right = std::max<LONG>(m_clientWidth, rect.left + MeasureTextWidth(text));
  SetBkMode(item.hDC, TRANSPARENT);
  DrawTextW(item.hDC, text.c_str(), static_cast<int>(text.size()), &rect,
            DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
}

}  // namespace Otpf
