/*
 * Lets the user edit the margins of up to six papers and the general ones, with all lasting state
 * in the model behind IDataMgr. A box picks the stored side it edits from the orientation, adds
 * its current value to the stored opposite margin and refuses a sum that uses up the paper, before
 * the value is written. Choosing another paper for a used entry first writes that entry's default
 * margins, then the paper. The controls need Create first, since their handlers do little or
 * nothing without a value holder. A separate reader hands out a copy of all margins taken when it
 * is made.
 */
#include "ui/tabs/PrintMargins.h"

#include <algorithm>
#include <array>
#include <vector>

#include "pf/constraint/CstMessageCatalogue.h"
#include "pf/constraint/CstStateInfo.h"
#include "pf/constraint/FinalSolutionsInfo.h"
#include "pf/constraint/WhyCstInfo.h"
#include "pf/model/CstActionCode.h"
#include "pf/model/DataQueries.h"
#include "ui/display/DecimalText.h"
#include "ui/display/DspBasic.h"
#include "ui/controls/TabHelpers.h"

namespace Otpf {
namespace {
// Named, so that no other file of a unity batch shares these names.
namespace printmargins {

constexpr char kNotDefined[] = "NotDefined";
constexpr char kOtherSize[] = "MarginsEntry_OtherSize";
constexpr char kEntryList[] = "MarginsEntryList";
constexpr char kSpecifyMargins[] = "SpecifyMargins";
constexpr int kFirstEntry = 1;
constexpr int kLastEntry = 6;
constexpr UINT kOtherSizesText = 35407;
// The order left, right, top, bottom is shared by these two arrays, the Side values and the array
// ReadDefaultMargins fills. They are joined by index alone, so a change to one must be made to
// all.
constexpr const char* kSideWords[] = {"_Left", "_Right", "_Top", "_Bottom"};
constexpr const char* kBoxNames[] = {"SPN_D071_MarginsEntry_Left", "SPN_D071_MarginsEntry_Right",
                                     "SPN_D071_MarginsEntry_Top", "SPN_D071_MarginsEntry_Bottom"};

using Side = CSpinEditBox_PrintMargins::Side;

// The side a box shows and the side opposite it, by box, in the box's
// reference orientation and in the other one. Margins are stored for the
// paper in portrait, so the four boxes cover the four stored margins in
// either orientation.
struct SideRow {
  // Both reference columns hold only left and right, both other columns only top and bottom.
  // GetPaperExtent relies on this when it picks width or height.
  Side shownInReference;
  Side shownOtherwise;
  Side oppositeInReference;
  Side oppositeOtherwise;
};
// Indexed by BoxSide(), so the rows must stay in the order of Side. The top and bottom rows name
// the turned paper's sides first: such a box needs "Landscape" as its reference orientation to
// show the stored top or bottom margin in portrait.
constexpr SideRow kSideTable[] = {
    /* Left   */ {Side::kLeft, Side::kBottom, Side::kRight, Side::kTop},
    /* Right  */ {Side::kRight, Side::kTop, Side::kLeft, Side::kBottom},
    /* Top    */ {Side::kLeft, Side::kTop, Side::kRight, Side::kBottom},
    /* Bottom */ {Side::kRight, Side::kBottom, Side::kLeft, Side::kTop},
};

std::string Read(IDataMgr* dataMgr, const char* feature) {
  std::string value;
  if (FAILED(dataMgr->GetOptionString(feature, value))) value.clear();
  return value;
}

LONG ReadInt(IDataMgr* dataMgr, const std::string& feature) {
  LONG value = 0;
  // An unreadable margin counts as 0, whatever the failed call left in the variable.
  if (FAILED(GetOptionInt(*dataMgr, feature, value))) value = 0;
  return value;
}

// The paper of a margins entry key ("MarginsEntryN_PaperSize" or the other
// sizes), "NotDefined" when free or unreadable.
std::string EntryPaper(IDataMgr* dataMgr, const std::string& key) {
  std::string paper;
  // Empty key, failed read and empty value all become "NotDefined", so callers have one value to
  // test for a free entry.
  if (key.empty() || FAILED(dataMgr->GetOptionString(key, paper)) || paper.empty()) return kNotDefined;
  return paper;
}

// Micrometres of the description to tenths of a millimetre.
LONG ToTenthMm(LONG micrometres) { return (micrometres + 50) / 100; }

}  // namespace printmargins
}  // namespace

// The reader ----------------------------------------------------------------------------------------

std::string MarginsEntryBase(int entry) {
  // Any number outside 1 to 6, zero and negatives included, means the general margins. The names
  // have a single digit, which FindSolutions relies on when it cuts a feature name back to its
  // base.
  if (entry >= printmargins::kFirstEntry && entry <= printmargins::kLastEntry)
    return "MarginsEntry" + std::to_string(entry);
  return "Margins";
}

void ReadDefaultMargins(IDataMgr* dataMgr, const std::string& base, std::string (&defaults)[4]) {
  for (size_t i = 0; i < 4; ++i) {
    std::vector<std::string> values;
    // Cleared first, so a side without a default comes back empty even if the caller's array held
    // older text.
    defaults[i].clear();
    if (SUCCEEDED(dataMgr->GetFeatureAttributeValues(base + printmargins::kSideWords[i], "DefaultOption", values)) &&
        !values.empty())
      defaults[i] = values.front();
  }
}

CMargins_DataMgr::CMargins_DataMgr(IDataMgr* dataMgr) : m_dataMgr(dataMgr) {
  // The loop runs to 7: the last round reads the general "Margins_..." features, which belong to
  // no paper.
  for (int entry = printmargins::kFirstEntry; entry <= kGeneralEntry; ++entry) {
    const std::string base = MarginsEntryBase(entry);
    MarginsEntryData data;
    data.paperSize = entry == kGeneralEntry ? "dummy" : printmargins::EntryPaper(dataMgr, base + "_PaperSize");
    data.left = printmargins::ReadInt(dataMgr, base + "_Left");
    data.right = printmargins::ReadInt(dataMgr, base + "_Right");
    data.top = printmargins::ReadInt(dataMgr, base + "_Top");
    data.bottom = printmargins::ReadInt(dataMgr, base + "_Bottom");
    m_entries[entry] = std::move(data);
  }
}

CMargins_DataMgr::~CMargins_DataMgr() { m_entries.clear(); }

// A free entry also returns true, with "NotDefined" as its paper. False means only that the number
// has no entry, and then the caller's string is untouched.
bool CMargins_DataMgr::GetPaperSize(std::string& paper, int entry) {
  const auto it = m_entries.find(entry);
  if (it == m_entries.end()) return false;
  paper = it->second.paperSize;
  return true;
}

// The order here is left, top, right, bottom, unlike the left, right, top, bottom of the default
// values. All four are LONG references, so the compiler does not notice a swap.
bool CMargins_DataMgr::GetMargins(int entry, LONG& left, LONG& top, LONG& right, LONG& bottom) {
  const auto it = m_entries.find(entry);
  if (it == m_entries.end()) return false;
  left = it->second.left;
  top = it->second.top;
  right = it->second.right;
  bottom = it->second.bottom;
  return true;
}

// Writes to the model only. The copy in m_entries keeps the earlier margins, so GetMargins shows
// the defaults only in a reader made afterwards.
void CMargins_DataMgr::SetDefaultMargins(int entry) {
  const std::string base = MarginsEntryBase(entry);
  std::string defaults[4];
  ReadDefaultMargins(m_dataMgr, base, defaults);
  for (size_t i = 0; i < 4; ++i)
    if (!defaults[i].empty()) m_dataMgr->SetOptionString(base + printmargins::kSideWords[i], defaults[i]);
}

void RegisterMarginsReader(DisplayServices& services) {
  // Each call takes a new copy of the margins, owned by the caller. The reader keeps a plain
  // pointer to the data manager, which must therefore outlive it.
  services.createMargins = [](IDataMgr& dataMgr) -> std::unique_ptr<CMargins> {
    return std::make_unique<CMargins_DataMgr>(&dataMgr);
  };
}

// The margin boxes ----------------------------------------------------------------------------------

namespace {
// Set while a message 50 that a box's kill focus raised is on screen: the
// focus that the message takes must not start another check.
bool g_marginsMessageShown = false;
}  // namespace

CSpinEditBox_PrintMargins::CSpinEditBox_PrintMargins(Otui::CSystemUIInfo* info, IDataMgr* dataMgr, HWND parent,
                                                     std::string name, int places, int scale, bool convertUnits,
                                                     const char* orientation)
    : CSpinEditBox_Decimal(info, dataMgr, parent, std::move(name), places, scale, convertUnits),
      m_orientation(orientation != nullptr ? orientation : "Portrait") {}

CSpinEditBox_PrintMargins::~CSpinEditBox_PrintMargins() = default;

bool CSpinEditBox_PrintMargins::Create(CToolTip* toolTip) {
  if (m_info) return true;
  SetInfo(std::make_unique<CDspInfo_Margins>(m_dataMgr, nullptr));
  if (toolTip != nullptr && m_window != nullptr) toolTip->AddToolWndCallback(m_window);
  if (!IsAvailable()) {
    ApplyState();
    return false;
  }
  return true;
}

bool CSpinEditBox_PrintMargins::IsValueChanged() {
  // The holder binds to the side the orientation shows: a new entry or a
  // new orientation both rebind it.
  if (!m_info) return false;
  // The name must be read before UpdateAll, which may bind the holder to another feature. The
  // result tells whether the box now edits another margin, not whether its number changed.
  const std::string before = m_info->GetFeatureName();
  m_info->UpdateAll(LayoutFeature());
  return m_info->GetFeatureName() != before;
}

bool CSpinEditBox_PrintMargins::SpecifyMarginsOff() {
  return printmargins::Read(m_dataMgr, printmargins::kSpecifyMargins) == "Off";
}

void CSpinEditBox_PrintMargins::ApplyState() {
  if (!SpecifyMarginsOff()) {
    CSpinEditBox_Decimal::ApplyState();
    return;
  }
  // The standard margins show, but cannot be changed.
  HWND spin = GetSpinCtrlId() != 0 ? GetDlgItem(m_dialog, GetSpinCtrlId()) : nullptr;
  // Title and spin control may be missing, so each window is tested before it is shown and
  // disabled.
  for (HWND window : {m_window, m_titleWnd, spin}) {
    if (window == nullptr) continue;
    ShowWindow(window, SW_SHOW);
    EnableWindow(window, FALSE);
  }
}

void CSpinEditBox_PrintMargins::SetValueText(int display) {
  // With "Off" the number passed in is dropped. GetMinimumMargin already answers in the shown
  // unit, so it is not converted again; the holder's own number stays as it was.
  if (SpecifyMarginsOff()) display = printmargins::Read(m_dataMgr, "Margins") == "None" ? 0 : GetMinimumMargin();
  SetTextCaretEnd(TextOfDisplay(display));
}

CSpinEditBox_PrintMargins::Side CSpinEditBox_PrintMargins::ShownSide() {
  // A left box with the reference "Portrait" shows the stored left margin in portrait and the
  // stored bottom margin in landscape. An unreadable orientation equals no reference and takes the
  // second column.
  const printmargins::SideRow& row = printmargins::kSideTable[BoxSide()];
  return printmargins::Read(m_dataMgr, "Orientation") == m_orientation ? row.shownInReference : row.shownOtherwise;
}

CSpinEditBox_PrintMargins::Side CSpinEditBox_PrintMargins::OppositeSide() {
  const printmargins::SideRow& row = printmargins::kSideTable[BoxSide()];
  return printmargins::Read(m_dataMgr, "Orientation") == m_orientation ? row.oppositeInReference
                                                                       : row.oppositeOtherwise;
}

int CSpinEditBox_PrintMargins::ReadSideMargin(Side side) {
  std::string feature;
  try {
    // The name looked up is that of the stored side, which need not be this box: a turned left box
    // reads through the bottom box's name. A failed lookup or an exception counts as a margin of
    // 0.
    if (!m_dataMgr->GetFeature(printmargins::kBoxNames[side], feature)) return 0;
  } catch (const std::exception&) {
    return 0;
  }
  return printmargins::ReadInt(m_dataMgr, feature);
}

int CSpinEditBox_PrintMargins::GetStoredMargin() { return ReadSideMargin(ShownSide()); }

int CSpinEditBox_PrintMargins::GetMarginSum() {
  // The box's own part is what it holds now, even if not yet written; the opposite part comes from
  // the model, so unwritten text in the opposite box does not count.
  return ToModel(GetCurrentValue()) + ReadSideMargin(OppositeSide());
}

std::unique_ptr<CPaperInfo> CSpinEditBox_PrintMargins::GetEntryPaperInfo() {
  // Two reads in a row: the value of "MarginsEntryList" is itself a feature name, such as
  // "MarginsEntry3_PaperSize", and that feature's value is the paper.
  const std::string paper =
      printmargins::EntryPaper(m_dataMgr, printmargins::Read(m_dataMgr, printmargins::kEntryList));
  if (paper == printmargins::kNotDefined) return nullptr;
  std::unique_ptr<CPaperInfo> info = CPaperInfo::Create(m_dataMgr->GetDeviceModelMgr(), paper);
  // A paper the description gives no size for has no margins to check.
  if (info && (info->GetPaperWidth() <= 0 || info->GetPaperHeight() <= 0)) info.reset();
  return info;
}

int CSpinEditBox_PrintMargins::GetMinimumMargin() {
  const std::unique_ptr<CPaperInfo> info = GetEntryPaperInfo();
  if (!info) {
    // Without a paper the least margin is a tenth of a millimetre, shown in
    // the box's unit rounded up, so that it never shows as none.
    int shown = ToDisplay(1);
    // Where the unit is so coarse that 1 tenth becomes 0, converting back gives less than 1 and
    // the shown number goes up to 1.
    if (ToModel(shown) < 1) ++shown;
    return shown;
  }
  LONG micrometres = 0;
  switch (BoxSide()) {
    case kLeft: micrometres = info->GetLeftMargin(); break;
    case kRight: micrometres = info->GetRightMargin(); break;
    case kTop: micrometres = info->GetTopMargin(); break;
    case kBottom: micrometres = info->GetBottomMargin(); break;
  }
  return ToDisplay(printmargins::ToTenthMm(micrometres));
}

int CSpinEditBox_PrintMargins::GetPaperExtent(const std::string& paper) {
  const std::unique_ptr<CPaperInfo> info = CPaperInfo::Create(m_dataMgr->GetDeviceModelMgr(), paper);
  if (!info) return 0;
  const bool reference = printmargins::Read(m_dataMgr, "Orientation") == m_orientation;
  // In the reference orientation the box and its opposite are the stored left and right margins,
  // which lie along the portrait width; otherwise they lie along the height. An A4 width of
  // 210,000 micrometres gives 2,100 tenths.
  return printmargins::ToTenthMm(reference ? info->GetPaperWidth() : info->GetPaperHeight());
}

bool CSpinEditBox_PrintMargins::AreMarginsTooLarge() {
  const std::string entry = printmargins::Read(m_dataMgr, printmargins::kEntryList);
  // The general margins serve every paper: none is compared.
  if (entry.empty() || entry == printmargins::kOtherSize) return false;
  const std::string paper = printmargins::EntryPaper(m_dataMgr, entry);
  if (paper == printmargins::kNotDefined) return false;
  const int extent = GetPaperExtent(paper);
  // Equality is already too much: with an extent of 2,100 and an opposite margin of 100, a value
  // of 2,000 leaves nothing, while 1,999 passes. An extent of 0 means an unknown size and is not
  // compared.
  return extent > 0 && GetMarginSum() >= extent;
}

void CSpinEditBox_PrintMargins::ShowMarginsMessage() {
  CCstMessage_50 message(m_dataMgr, StringModules(), m_dialog);
  message.Show();
}

// Only the box changes, not the holder. Without the last call, GetMarginSum would go on adding the
// refused number.
void CSpinEditBox_PrintMargins::PutStoredValueBack() {
  WString shown;
  FormatValue(ToDisplay(HolderNumber()), shown);
  SetTextCaretEnd(shown);
  IsValueInvalid(shown);  // the current value follows the text
}

LRESULT CSpinEditBox_PrintMargins::OnKillFocus(CMsgInfo* msg) {
  if (g_marginsMessageShown || !m_info || SpecifyMarginsOff()) return 1;
  WString text = GetEditText();
  // This test must come before the margin check, because it also takes the typed text over as the
  // current value that GetMarginSum reads. If ShouldValidate says no, the text stays and nothing
  // is written.
  if (IsValueInvalid(text)) {
    if (ShouldValidate(msg)) {
      ShowValueError();
      PutStoredValueBack();
      FocusBox();
    }
    return 1;
  }
  if (AreMarginsTooLarge()) {
    if (ShouldValidate(msg)) {
      PutStoredValueBack();
      g_marginsMessageShown = true;
      ShowMarginsMessage();
      g_marginsMessageShown = false;
      FocusBox();
    }
    return 1;
  }
  return CSpinEditBox_Decimal::OnKillFocus(msg);
}

LRESULT CSpinEditBox_PrintMargins::OnDeltaPos(CMsgInfo* msg) {
  // The base class takes the step first, so the check below works on the new value; a step it
  // answers with 0 is not checked.
  if (CSpinEditBox_Decimal::OnDeltaPos(msg) == 0) return 0;
  // The step stays; OK is refused until the margins fit again.
  if (AreMarginsTooLarge()) {
    m_validating = true;
    ShowMarginsMessage();
    m_validating = false;
  }
  return 1;
}

bool CSpinEditBox_PrintMargins::Validate() {
  // Only a box the user can change is checked and written.
  if (!m_info || m_info->GetState() != kCtrlStateNormal || !CanHoldFocus()) return true;
  WString text = GetEditText();
  const bool valid = !IsValueInvalid(text);
  // The margins are compared only for valid text, as invalid text gives no usable number. The
  // cause is kept in "valid" because putting the stored value back replaces the text.
  if (!valid || AreMarginsTooLarge()) {
    m_validating = true;
    PutStoredValueBack();
    FocusBox();
    if (valid)
      ShowMarginsMessage();
    else
      ShowValueError();
    m_validating = false;
    return false;
  }
  m_info->SetNumberRaw(ModelOfCurrentValue(text));
  // With any setting other than "On" the number stays in the holder and does not reach the model.
  if (printmargins::Read(m_dataMgr, printmargins::kSpecifyMargins) == "On") m_info->WriteValue();
  return true;
}

// The paper of an entry --------------------------------------------------------------------------

CCstHandler_PrintMarginsPaperSize::~CCstHandler_PrintMarginsPaperSize() = default;

bool CCstHandler_PrintMarginsPaperSize::IsOptionChange(const std::string& feature, const std::string& option) {
  std::string current;
  // A setting that cannot be read counts as changed.
  return FAILED(m_dataMgr->GetOptionString(feature, current)) || current != option;
}

bool CCstHandler_PrintMarginsPaperSize::CollectOptionStates(ULONG_PTR callerValue, DWORD callerCode,
                                                            const std::string& feature, CCstOptionsInfo& states) {
  if (!CCstHandler_Override::CollectOptionStates(callerValue, callerCode, feature, states)) return false;
  for (int entry = printmargins::kFirstEntry; entry <= printmargins::kLastEntry; ++entry) {
    const std::string other = MarginsEntryBase(entry) + "_PaperSize";
    // The entry's own paper stays on offer. If entry 1 has A4 and entry 2 has Letter, entry 2's
    // list hides A4 and keeps Letter; "NotDefined" is not hidden, so several entries can be free.
    if (other == feature) continue;
    const std::string paper = printmargins::EntryPaper(m_dataMgr, other);
    // A paper belongs to one entry only.
    if (paper != printmargins::kNotDefined) states.AddOption(paper, CST_HIDE, "");
  }
  return true;
}

bool CCstHandler_PrintMarginsPaperSize::CheckSelection(ULONG_PTR callerValue, DWORD callerCode,
                                                       const std::string& feature, const std::string& option,
                                                       CWhyCstInfo& why, bool clear) {
  if (!CCstHandler_Override::CheckSelection(callerValue, callerCode, feature, option, why, clear)) return false;
  // Choosing the paper already set leaves the wrapped handler's answer as it is; a real change is
  // marked silent, with the choice itself as its cause.
  if (IsOptionChange(feature, option)) {
    why.SetActionCode(CST_SILENTCHANGE);
    why.AddCause(feature, option, 0);
  }
  return true;
}

bool CCstHandler_PrintMarginsPaperSize::FindSolutions(ULONG_PTR callerValue, DWORD callerCode,
                                                      const std::string& feature, const std::string& option,
                                                      CFinalSolutionsInfo& solutions) {
  if (!CCstHandler_Override::FindSolutions(callerValue, callerCode, feature, option, solutions)) return false;
  // A new paper of a used entry starts from the entry's default margins (a
  // side without a default keeps its value); a free entry keeps the margins
  // it has when it gets its first paper, whichever path the choice takes.
  if (!IsOptionChange(feature, option) || printmargins::EntryPaper(m_dataMgr, feature) == printmargins::kNotDefined)
    return true;
  // "MarginsEntry" has 12 letters and the digit makes 13, so "MarginsEntry2_PaperSize" becomes
  // "MarginsEntry2", to which the side words are added.
  const std::string base = feature.substr(0, 13);
  std::string defaults[4];
  ReadDefaultMargins(m_dataMgr, base, defaults);
  for (size_t i = 0; i < 4; ++i)
    if (!defaults[i].empty()) solutions.SetSolution(base + printmargins::kSideWords[i], defaults[i]);
  return true;
}

// The holder was given a plain pointer to m_handler. It is released here because m_handler is
// destroyed before the base class and its members.
CComboBox_MarginsPaperSize::~CComboBox_MarginsPaperSize() { SetInfo(nullptr); }

bool CComboBox_MarginsPaperSize::Create(CToolTip* toolTip) {
  if (m_info) return true;
  if (!CComboBox::Create(toolTip)) return false;
  m_handler = std::make_unique<CCstHandler_PrintMarginsPaperSize>(m_dataMgr->GetConstraintHandler(), m_dataMgr);
  SetInfo(CDspInfo::Create(m_dataMgr, LayoutFeature(), m_handler.get()));
  return true;
}

LRESULT CComboBox_MarginsPaperSize::OnSelChange(CMsgInfo* msg) {
  const std::string feature = GetFeatureName();
  // The defaults are written before the base class handles the choice: FindSolutions compares it
  // with the paper still stored and would find no change afterwards. A free entry is skipped and
  // keeps its margins.
  if (m_info && m_handler && printmargins::EntryPaper(m_dataMgr, feature) != printmargins::kNotDefined) {
    const LRESULT selected = SendMessageW(m_window, CB_GETCURSEL, 0, 0);
    // Papers of other entries are hidden, so a position in the list is not the option's index and
    // has to be translated.
    const UINT option = m_info->VisibleToIndex(static_cast<int>(selected));
    if (selected != CB_ERR && option < m_info->GetOptionCount()) {
      CFinalSolutionsInfo solutions;
      m_handler->FindSolutions(0, 0, feature, m_info->GetOptionKey(option), solutions);
      for (const FeatureOptionPair& pair : solutions.GetList())
        m_dataMgr->SetOptionString(pair.feature, pair.option);
    }
  }
  return CComboBox::OnSelChange(msg);
}

// The entries ----------------------------------------------------------------------------------------

CListBox_MarginsEntry::~CListBox_MarginsEntry() = default;

LRESULT CListBox_MarginsEntry::Update() { return UpdateWholeList(*this); }

WString CListBox_MarginsEntry::EntryText(const std::string& key) {
  WString text;
  if (key == printmargins::kOtherSize) {
    if (!m_dataMgr->LoadStringFromList(StringModulesOf(m_dataMgr), printmargins::kOtherSizesText, text)) text.clear();
    return text;
  }
  const std::string paper = printmargins::EntryPaper(m_dataMgr, key);
  if (paper == printmargins::kNotDefined) {
    // Every entry's paper feature names its free state alike.
    if (!GetOptionDisplayNameString(*m_dataMgr, key, printmargins::kNotDefined, text)) text.clear();
    return text;
  }
  DWORD type = 0;
  const BYTE* data = nullptr;
  DWORD size = 0;
  if (SUCCEEDED(m_dataMgr->GetOptionAttribute("PaperSize", paper.c_str(), "DisplayNameBase", &type, &data, &size)) &&
      data != nullptr && size >= sizeof(WCHAR)) {
    const auto* chars = reinterpret_cast<const WCHAR*>(data);
    text.assign(chars, size / sizeof(WCHAR));
    // The size is in bytes and may include a closing zero, so the text is cut at the first one: 6
    // bytes holding "A4" and a zero make three 2-byte characters, of which two remain.
    text.resize(std::char_traits<WCHAR>::length(text.c_str()));
  } else if (!GetOptionDisplayNameString(*m_dataMgr, "PaperSize", paper, text)) {
    text.clear();
  }
  return text;
}

void CListBox_MarginsEntry::DrawItemText(const DRAWITEMSTRUCT& item) {
  if (!m_info) return;
  const UINT option = OptionOfItem(item);
  if (option >= m_info->GetOptionCount()) return;
  const WString text = EntryText(m_info->GetOptionKey(option));
  // The old background mode is restored at the end because the device context belongs to the
  // list's drawing and not to this method.
  const int previous = SetBkMode(item.hDC, TRANSPARENT);
  RECT rect = item.rcItem;
  // Leaves a small icon's width and one pixel free before the text: 17 pixels for a 16-pixel icon.
  rect.left += GetSystemMetrics(SM_CXSMICON) + 1;
  DrawTextW(item.hDC, text.c_str(), static_cast<int>(text.size()), &rect, DT_VCENTER | DT_SINGLELINE);
  SetBkMode(item.hDC, previous);
}

}  // namespace Otpf
