/*
 * Shows paper trays in a drop-down list whose rows carry columns for name, paper size, type and
 * color. Creation writes the tray order to the "ValidTray" feature and reads it back as a checked
 * list, from which a row's tray number follows; that number names the features holding the tray's
 * paper. A refresh collects the texts into one record per option key and measures the columns.
 * Drawing and the tool tip then work from those records and widths, so they show the state of the
 * last refresh. The feed direction icon is the exception: it is read while drawing.
 */
#include "ui/controls/ComboBox_InputBinAndPaperInfo.h"

#include <algorithm>
#include <list>
#include <set>

#include "pf/constraint/CstHandler.h"
#include "pf/constraint/CstStateInfo.h"
#include "pf/constraint/SettingQueries.h"
#include "pf/model/DataMgr.h"
#include "pf/model/DataQueries.h"
#include "pf/model/FinishingDecisions.h"
#include "ui/display/DspInfo.h"
#include "ui/display/PaperDisplayText.h"

namespace Otpf {
namespace {

constexpr DWORD kTrayHiddenCode = 10;
constexpr UINT kDirectionIconFront = 22720;
constexpr UINT kDirectionIconSide = 22721;
// The column constants are horizontal dialog units for DialogUnitsX. The gap below is in pixels at
// 96 dpi and goes through ScaledPixels instead.
constexpr int kColumnMarginUnits = 8;
constexpr int kFixedSizeColumnUnits = 71;
constexpr int kFixedTypeColumnUnits = 123;
constexpr int kFixedColorColumnUnits = 164;
constexpr int kColumnGapPixels = 14;
constexpr int kLargestTrayNumber = 99;

bool IsAutoTray(const std::string& key) { return key == "Auto" || key == "Auto_Type_Color"; }

// A device context of the control for the length of a measure.
class TrayComboDc {
 public:
  explicit TrayComboDc(HWND window) : m_window(window), m_dc(GetDC(window)) {}
  ~TrayComboDc() {
    if (m_dc != nullptr) ReleaseDC(m_window, m_dc);
  }
  TrayComboDc(const TrayComboDc&) = delete;
  TrayComboDc& operator=(const TrayComboDc&) = delete;
  HDC Get() const { return m_dc; }

 private:
  HWND m_window;
  HDC m_dc;
};

}  // namespace

CComboBox_InputBinAndPaperInfo::~CComboBox_InputBinAndPaperInfo() = default;

// The caller's tool tip is ignored in favor of the control's own. SetUpTrayOrder has to come
// before ReadValidTrays, which reads the text that it writes.
bool CComboBox_InputBinAndPaperInfo::Create(CToolTip*) {
  const bool created = CComboBox::Create(&m_ownToolTip);
  SetUpTrayOrder();
  ReadValidTrays();
  return created;
}

void CComboBox_InputBinAndPaperInfo::AttachToolTip(CToolTip* toolTip) {
  // The tool tip's window is made first, so that it exists when the base class registers the combo
  // box with it.
  if (toolTip != nullptr && m_window != nullptr) toolTip->Create(m_window, -1);
  CComboBox::AttachToolTip(toolTip);
}

LRESULT CComboBox_InputBinAndPaperInfo::Update() {
  const LRESULT result = CComboBox::Update();
  if (m_window != nullptr) {
    // The columns are drawn by this class, so the list messages do not show that they changed.
    // UpdateWindow paints at once and does not wait for the next paint message.
    InvalidateRect(m_window, nullptr, TRUE);
    UpdateWindow(m_window);
  }
  return result;
}

// Tray order ----------------------------------------------------------------------------------------

void CComboBox_InputBinAndPaperInfo::SetUpTrayOrder() {
  // Joins the macro's tray sequence, less the hidden trays, into one text. Two trays A and B
  // become "A#B#": the closing "#" is part of the format, since ReadValidTrays drops a key that
  // has none.
  if (m_dataMgr == nullptr) return;
  std::set<std::string> hidden;
  if (ICstHandler* handler = m_dataMgr->GetConstraintHandler()) {
    CCstOptionsInfo states;
    handler->CollectOptionStates(0, 0, "InputBin", states);
    for (const CstOptionEntry& entry : states.GetList())
      if (entry.code == kTrayHiddenCode) hidden.insert(entry.option);
  }
  std::vector<std::string> sequence;
  m_dataMgr->EvaluateMacro("@CM_InputBin_ADCSequence", "InputBin", sequence);
  std::string text;
  for (const std::string& key : sequence)
    if (hidden.count(key) == 0) text += key + "#";
  m_dataMgr->SetOptionString("ValidTray", text);
}

void CComboBox_InputBinAndPaperInfo::ReadValidTrays() {
  m_validTrays.clear();
  std::string text;
  if (m_dataMgr == nullptr || FAILED(m_dataMgr->GetOptionString("ValidTray", text))) return;
  // Only keys of trays the model knows count, and no more of them than it
  // has trays: a text made for another model stops where it stops fitting.
  std::list<std::string> options;
  if (FAILED(GetOptionNameList(*m_dataMgr, "InputBin", options, 0))) return;
  const std::set<std::string> known(options.begin(), options.end());
  size_t at = 0;
  while (at < text.size() && m_validTrays.size() < known.size()) {
    // Repeated separators are skipped. From "A#B#X#C#" with X unknown, A and B are kept; C is
    // lost, because reading stops at X.
    const size_t first = text.find_first_not_of('#', at);
    if (first == std::string::npos) break;
    const size_t end = text.find('#', first);
    if (end == std::string::npos) break;
    std::string key = text.substr(first, end - first);
    if (known.count(key) == 0) break;
    m_validTrays.push_back(std::move(key));
    at = end + 1;
  }
}

// The place of the bypass tray, counted from 1 over the listed options that are not automatic.
// Auto, A, B, Bypass gives 3; a hidden or absent bypass gives -1.
int CComboBox_InputBinAndPaperInfo::BypassPosition() {
  int count = 0;
  for (UINT option = 0; option < m_info->GetOptionCount(); ++option) {
    const std::string& key = m_info->GetOptionKey(option);
    if (IsAutoTray(key) || m_info->GetOptionState(option) == kCtrlStateHidden) continue;
    ++count;
    if (key == "Bypass") return count;
  }
  return -1;
}

// Turns a list position into a tray number, or -1 for a row that is not a valid tray. Numbers
// follow the order of the valid trays and leave the bypass tray's place free: with Auto, A, B,
// Bypass, C listed and A, B, C valid, the bypass place is 3, so A is 1, B is 2 and C, third in
// order, becomes 4.
int CComboBox_InputBinAndPaperInfo::ItemToTrayNumber(int position) {
  if (!m_info || position < 0) return -1;
  const int bypass = BypassPosition();
  const UINT option = m_info->VisibleToIndex(position);
  if (option >= m_info->GetOptionCount()) return -1;
  const auto found = std::find(m_validTrays.begin(), m_validTrays.end(), m_info->GetOptionKey(option));
  if (found == m_validTrays.end()) return -1;
  const int place = static_cast<int>(found - m_validTrays.begin()) + 1;
  return place < bypass ? place : place + 1;
}

// Appends the mapped tray number to the base name, so a tray mapped to 4 reads "PaperSize_Tray4".
// A negative tray or a mapped number above 99 gives an empty name, which the callers take as
// having no text.
std::string CComboBox_InputBinAndPaperInfo::TrayFeature(const char* base, int tray) {
  if (tray < 0) return {};
  const DWORD mapped = MapTrayIndexForComposition(m_dataMgr, static_cast<DWORD>(tray));
  if (mapped > kLargestTrayNumber) return {};
  return base + std::to_string(mapped);
}

// Row texts ---------------------------------------------------------------------------------------

WString CComboBox_InputBinAndPaperInfo::GetTrayPaperSizeText(int tray) {
  const std::string size = TrayFeature("PaperSize_Tray", tray);
  if (size.empty()) return {};
  WString sizeText;
  WString direction;
  // Relies on the shared names that Refresh collects beforehand.
  GetPaperSizeDisplayText(size, sizeText, m_dataMgr, m_sharedNames);
  GetFeedDirectionText(TrayFeature("PaperDirection_Tray", tray), direction, m_dataMgr);
  // A direction without a size is of no use in the column, so the whole text stays empty.
  if (sizeText.empty()) return {};
  return sizeText + W(" ") + direction;
}

bool CComboBox_InputBinAndPaperInfo::IsTransparency(const std::string& option) {
  // Both conditions must hold; under another "PDLKind" the option "OHP" goes through the usual
  // paper type lookup.
  return option == "OHP" && IsCurrentOption(m_dataMgr, "PDLKind", "RZL");
}

WString CComboBox_InputBinAndPaperInfo::TransparencyName() {
  WString name;
  if (!GetFeatureDisplayNameString(*m_dataMgr, "OHPPaperTypeDisplayName", name)) name.clear();
  return name;
}

WString CComboBox_InputBinAndPaperInfo::GetTrayPaperTypeText(int tray) {
  const std::string feature = TrayFeature("PaperType_Tray", tray);
  std::string option;
  if (feature.empty() || FAILED(m_dataMgr->GetOptionString(feature, option))) return {};
  if (IsTransparency(option)) return TransparencyName();
  WString text;
  GetPaperTypeDisplayText(feature, text, m_dataMgr);
  return text;
}

WString CComboBox_InputBinAndPaperInfo::GetTrayPaperColorText(int tray) {
  WString text;
  const std::string feature = TrayFeature("PaperColor_Tray", tray);
  if (feature.empty() || !GetPaperColorDisplayText(feature, text, m_dataMgr)) return {};
  return text;
}

bool CComboBox_InputBinAndPaperInfo::HasPaperColor(int tray) {
  WString text;
  const std::string feature = TrayFeature("PaperColor_Tray", tray);
  return !feature.empty() && GetPaperColorDisplayText(feature, text, m_dataMgr);
}

WString CComboBox_InputBinAndPaperInfo::GetAutoPaperTypeText() {
  std::string option;
  // "None" leaves the column blank. The color lookup below makes no such exception.
  if (FAILED(m_dataMgr->GetOptionString("PaperType", option)) || option == "None") return {};
  if (IsTransparency(option)) return TransparencyName();
  WString text;
  GetPaperTypeDisplayText("PaperType", text, m_dataMgr);
  return text;
}

WString CComboBox_InputBinAndPaperInfo::GetAutoPaperColorText() {
  std::string option;
  WString text;
  if (FAILED(m_dataMgr->GetOptionString("PaperColor", option)) ||
      !GetOptionDisplayNameString(*m_dataMgr, "PaperColor", option, text))
    return {};
  return text;
}

WString CComboBox_InputBinAndPaperInfo::GetBypassPaperTypeText() {
  std::string pdl;
  if (FAILED(m_dataMgr->GetOptionString("PDLKind", pdl))) return {};
  // The bypass row normally has a type feature of its own. Just the control named here, and just
  // under "PS", reads another one: the general paper type while the bypass tray is selected, else
  // the "OHPPaperType" feature.
  std::string source = "BypassPaperType";
  if (m_name == "CMB_D009_OHPPaperTray" && pdl == "PS") {
    std::string tray;
    if (FAILED(m_dataMgr->GetOptionString("InputBin", tray))) return {};
    source = tray == "Bypass" ? "PaperType" : "OHPPaperType";
  }
  std::string option;
  if (FAILED(m_dataMgr->GetOptionString(source, option))) return {};
  WString text;
  if (IsTransparency(option))
    text = TransparencyName();
  else if (!GetOptionDisplayNameString(*m_dataMgr, source, option, text))
    text.clear();
  // Runs last, so a bracketed part goes from the transparency name as well as from an ordinary
  // one.
  RemoveBracketedPart(text, kPaperTypeBracketsString, m_dataMgr, 1);
  return text;
}

// Filling -----------------------------------------------------------------------------------------

int CComboBox_InputBinAndPaperInfo::DialogUnitsX(int units) {
  RECT rect{0, 0, units, 0};
  // Dialog units depend on the dialog's font, so the dialog itself converts them. Without one the
  // units pass as pixels.
  if (m_dialog == nullptr || !MapDialogRect(m_dialog, &rect)) return units;
  return rect.right;
}

int CComboBox_InputBinAndPaperInfo::ScaledPixels(HDC hdc, int pixels) {
  const int dpi = hdc != nullptr ? GetDeviceCaps(hdc, LOGPIXELSX) : 96;
  // Cut, not rounded: 14 pixels at 120 dpi are 17.5 and give 17.
  return static_cast<int>(static_cast<double>(dpi) / 96.0 * pixels);
}

void CComboBox_InputBinAndPaperInfo::ComputeColumns() {
  // One pass over the listed options stores each row's texts and finds the widest entry per
  // column. DrawItemText and GetFullItemText depend on both.
  int name = 0;
  int size = 0;
  int type = 0;
  int color = 0;
  for (UINT option = 0; option < m_info->GetOptionCount(); ++option) {
    if (m_info->GetOptionState(option) == kCtrlStateHidden) continue;
    const std::string& key = m_info->GetOptionKey(option);
    WString sizeText;
    WString typeText;
    WString colorText;
    if (key == "Auto") {
      // Without automatic paper the row keeps blank columns, but its name still counts for the
      // name width.
      if (m_showAutoPaper) {
        typeText = GetAutoPaperTypeText();
        colorText = GetAutoPaperColorText();
      }
    } else if (key == "Bypass") {
      typeText = GetBypassPaperTypeText();
    } else if (key != "Interposer") {
      // ItemToTrayNumber takes a list position, so the option index is converted first. A row
      // without a tray number is passed over whole: it stores no record and does not widen a
      // column.
      const int tray = ItemToTrayNumber(static_cast<int>(m_info->CountVisibleOptions(option)));
      if (tray < 0) continue;
      sizeText = GetTrayPaperSizeText(tray);
      typeText = GetTrayPaperTypeText(tray);
      if (HasPaperColor(tray)) colorText = GetTrayPaperColorText(tray);
    }
    // Records are kept from one refresh to the next and overwritten field by field, so the three
    // texts must be set each time, blank ones too.
    std::unique_ptr<CTrayInfo>& record = m_trays[key];
    if (!record) record = std::make_unique<CTrayInfo>();
    record->paperSize = sizeText;
    record->paperType = typeText;
    record->paperColor = colorText;
    name = std::max(name, MeasureText(ItemText(option)));
    size = std::max(size, MeasureText(sizeText));
    type = std::max(type, MeasureText(typeText));
    color = std::max(color, MeasureText(colorText));
  }
  const int margin = DialogUnitsX(kColumnMarginUnits);
  m_nameWidth = name + margin;
  m_sizeWidth = size + margin;
  m_typeWidth = type + margin;
  m_colorWidth = color + margin;
  TrayComboDc dc(m_window);
  // Must equal the right edge that DrawItemText reaches. With an icon of 16, widths of 74, 90, 80
  // and 60, a gap of 14 and the 4 pixels, the size column starts at 108, type at 198, color at
  // 278, and the row ends at 338, which is this sum.
  m_totalWidth = GetSystemMetrics(SM_CXSMICON) + m_colorWidth + m_typeWidth + m_nameWidth + m_sizeWidth +
                 ScaledPixels(dc.Get(), kColumnGapPixels) + 4;
}

// Repeats the base's filling instead of calling CComboBox::Refresh, which would size the opened
// list by the names alone. The base control's refresh is still called directly.
void CComboBox_InputBinAndPaperInfo::Refresh(int flags, bool forced) {
  if (!m_info) {
    CCtrlBase::Refresh(flags, forced);
    return;
  }
  if (flags & (1 | 4)) {
    SendMessageW(m_window, CB_RESETCONTENT, 0, 0);
    for (UINT option = 0; option < m_info->GetOptionCount(); ++option) {
      if (m_info->GetOptionState(option) == kCtrlStateHidden) continue;
      const WString text = ItemText(option);
      SendMessageW(m_window, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    }
  }
  // The order counts: the size texts use the shared names, the columns measure those texts, and
  // the opened width needs the total of the columns.
  CollectSharedTrayPaperNames(m_sharedNames, m_dataMgr);
  ComputeColumns();
  COMBOBOXINFO info{};
  info.cbSize = sizeof(info);
  if (SwitchIsOn("pfsst_UseComboBoxExtension") && m_window != nullptr && GetComboBoxInfo(m_window, &info)) {
    // The button's width is included here, so the list counts as clipped when the columns exceed
    // text field and button together.
    const int width = info.rcButton.right - info.rcItem.left;
    if (m_totalWidth > width)
      SetDroppedWidth(m_totalWidth, true);
    else
      SetDroppedWidth(width, false);
  }
  const UINT current = m_info->GetSelIndex();
  const bool listed = current < m_info->GetOptionCount() && m_info->GetOptionState(current) != kCtrlStateHidden;
  SendMessageW(m_window, CB_SETCURSEL,
               listed ? static_cast<WPARAM>(m_info->CountVisibleOptions(current)) : static_cast<WPARAM>(-1), 0);
  CCtrlBase::Refresh(flags, forced);
  UpdateToolTipText();
}

// Null when no refresh has stored a record for the key. The record belongs to the map.
const CTrayInfo* CComboBox_InputBinAndPaperInfo::FindTrayInfo(const std::string& key) const {
  const auto it = m_trays.find(key);
  return it != m_trays.end() ? it->second.get() : nullptr;
}

// Drawing -----------------------------------------------------------------------------------------

HICON CComboBox_InputBinAndPaperInfo::LoadDirectionIcon(const std::string& direction) {
  if (direction != "SEF" && direction != "LEF") return nullptr;
  const bool frontBack = IsCurrentOption(m_dataMgr, "pfsst_FeedDirection", "FB");
  // Under "FB", "SEF" takes the side icon and "LEF" the front one; otherwise they swap. The caller
  // owns the icon and destroys it.
  const bool side = (direction == "SEF") == frontBack;
  return LoadLayoutGroupIcon(side ? kDirectionIconSide : kDirectionIconFront, 0, 0, false);
}

void CComboBox_InputBinAndPaperInfo::DrawItemImage(DRAWITEMSTRUCT& item) {
  DrawStateIcon(item);
  const int tray = ItemToTrayNumber(static_cast<int>(item.itemID));
  const std::string feature = TrayFeature("PaperDirection_Tray", tray);
  std::string direction;
  if (feature.empty() || FAILED(m_dataMgr->GetOptionString(feature, direction))) return;
  HICON icon = LoadDirectionIcon(direction);
  if (icon == nullptr) return;
  // The icon goes where the name column ends, and DrawItemText starts the size text one gap
  // further right to clear it. Change the two positions together.
  const int x = SwitchIsOn("pfsst_UseComboBoxExtension") ? GetSystemMetrics(SM_CXSMICON) + m_nameWidth + 4
                                                        : DialogUnitsX(kFixedSizeColumnUnits);
  DrawIcon(item.hDC, item.rcItem.left + x, item.rcItem.top, icon);
  DestroyIcon(icon);
}

// Both edges are relative to the row's left side. Text too long for its column ends in an ellipsis
// and does not run into the next.
void CComboBox_InputBinAndPaperInfo::DrawColumn(const DRAWITEMSTRUCT& item, const WString& text, int left,
                                                int right) {
  if (text.empty()) return;
  RECT rect{item.rcItem.left + left, item.rcItem.top, item.rcItem.left + right, item.rcItem.bottom};
  SetBkMode(item.hDC, TRANSPARENT);
  DrawTextW(item.hDC, text.c_str(), static_cast<int>(text.size()), &rect,
            DT_SINGLELINE | DT_VCENTER | DT_WORD_ELLIPSIS);
}

void CComboBox_InputBinAndPaperInfo::DrawItemText(const DRAWITEMSTRUCT& item) {
  // The base draws the option's name; the columns are added to its right when the row has a record
  // and is of a kind that shows paper.
  CComboBox::DrawItemText(item);
  if (static_cast<int>(item.itemID) < 0) return;
  const std::string& key = m_info->GetOptionKey(OptionOfItem(item));
  const CTrayInfo* record = FindTrayInfo(key);
  if (record == nullptr) return;
  const int tray = ItemToTrayNumber(static_cast<int>(item.itemID));
  const bool trayRow = tray >= 0 && key != "Auto" && key != "Bypass" && key != "Interposer";
  const bool autoRow = key == "Auto" && m_showAutoPaper;
  if (!trayRow && !autoRow && key != "Bypass") return;

  const int gap = ScaledPixels(item.hDC, kColumnGapPixels);
  const int rowRight = item.rcItem.right - item.rcItem.left;
  int sizeLeft, typeLeft, colorLeft, typeRight, colorRight;
  if (SwitchIsOn("pfsst_UseComboBoxExtension")) {
    // With the extension on, the columns follow the measured widths; otherwise they sit at fixed
    // dialog units and end at the row's edge.
    sizeLeft = GetSystemMetrics(SM_CXSMICON) + m_nameWidth + gap + 4;
    typeLeft = sizeLeft + m_sizeWidth;
    typeRight = colorLeft = typeLeft + m_typeWidth;
    colorRight = m_totalWidth;
  } else {
    sizeLeft = DialogUnitsX(kFixedSizeColumnUnits) + gap;
    typeLeft = DialogUnitsX(kFixedTypeColumnUnits);
    typeRight = colorLeft = DialogUnitsX(kFixedColorColumnUnits);
    colorRight = rowRight;
    // A tray without a color lends that column to its type text.
    if (trayRow && record->paperColor.empty()) typeRight = rowRight;
  }
  if (key == "Bypass") {
    // The bypass row has neither size nor color, so its type may run to the end of the color
    // column.
    DrawColumn(item, record->paperType, typeLeft, colorRight);
    return;
  }
  if (trayRow) DrawColumn(item, record->paperSize, sizeLeft, typeLeft);
  DrawColumn(item, record->paperType, typeLeft, typeRight);
  DrawColumn(item, record->paperColor, colorLeft, colorRight);
}

// Tool tip ----------------------------------------------------------------------------------------

void CComboBox_InputBinAndPaperInfo::GetFullItemText(WString& text) {
  text.clear();
  if (!m_info || m_info->GetSelIndex() >= m_info->GetOptionCount()) return;
  const UINT current = m_info->GetSelIndex();
  const CTrayInfo* record = FindTrayInfo(m_info->GetOptionKey(current));
  const CTrayInfo none;
  if (record == nullptr) record = &none;
  // At least 1, because the width of a blank divides below and a failed measure gives 0.
  const int blank = std::max(1, MeasureText(W(" ")));
  const std::pair<WString, int> pieces[] = {{m_info->GetOptionText(current), m_nameWidth},
                                            {record->paperSize, m_sizeWidth},
                                            {record->paperType, m_typeWidth},
                                            {record->paperColor, m_colorWidth}};
  for (const auto& [piece, width] : pieces) {
    text += piece;
    // Imitates the columns with blanks, rounded to the nearest count: a column of 74, a text of 60
    // and a blank of 4 give (74 - 60 + 2) / 4 = 4 blanks. A text wider than its column gets none.
    const int blanks = (width - MeasureText(piece) + blank / 2) / blank;
    if (blanks > 0) text.append(static_cast<size_t>(blanks), u' ');
  }
}

}  // namespace Otpf
