/*
 * Checks typed page lists and lets them reach the stored option only when they pass. OnEditUpdate
 * copies the typing into the box's value holder; OnKillFocus and Validate run ValidatePages over
 * that text, then write it or go through Refuse back to the stored list. The holders take their
 * state from a handler that dims the feature while several rows are edited; the control owns that
 * handler and must drop the holder before it. The OK button reads the box's window text directly.
 */
#include "ui/specialpages/SPPageList.h"

#include <vector>

#include "pf/common/TextHelpers.h"
#include "pf/constraint/CstMessageCatalogue.h"
#include "pf/ddm/CheckStringCode.h"
#include "pf/model/CstActionCode.h"
#include "pf/model/DataQueries.h"
#include "ui/specialpages/PageRanges.h"
#include "ui/specialpages/SPAddCovers.h"
#include "ui/specialpages/SPStore.h"
#include "ui/specialpages/SP_ListViewDisplayInfo.h"

namespace Otpf {

namespace {

constexpr char kPagesInsertBox[] = "EDT_D036_InsertPages";
constexpr char kPagesExceptionBox[] = "EDT_D037_ExceptionPages";
constexpr char kPagesInsertOK[] = "BTN_D036_OK";
constexpr char kPagesInsertsOpenFlag[] = "IsOpenAddInsertsDialog";
constexpr char kPagesExceptionsOpenFlag[] = "IsOpenAddExceptionsDialog";

bool IsPagesDigit(char c) { return c >= '0' && c <= '9'; }

// Every digit run lies within the pages; runs too long for any page are
// held past every limit instead of wrapping.
bool PageNumbersWithin(const std::string &text, int64_t lowest, int64_t highest) {
  for (size_t at = 0; at < text.size();) {
    if (!IsPagesDigit(text[at])) {
      ++at;
      continue;
    }
    // With a highest page of 999, "123456789012" grows to 1234 and is held there, so it is refused
    // without overflow.
    int64_t value = 0;
    for (; at < text.size() && IsPagesDigit(text[at]); ++at)
      value = value > highest ? value : value * 10 + (text[at] - '0');
    if (value < lowest || value > highest) return false;
  }
  return true;
}

// The comma-separated items of a page list, as the parser cuts them.
std::vector<std::string> PageItems(const std::string &text) {
  // Blanks inside an item stay: "5 - 9" is one item, while "1-5, 8, 10-" gives three. Repeated
  // commas give no empty items.
  std::vector<std::string> items;
  size_t at = 0;
  while (true) {
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == ',')) ++at;
    if (at >= text.size()) break;
    size_t end = text.find(',', at);
    if (end == std::string::npos) end = text.size();
    items.push_back(text.substr(at, end - at));
    at = end;
  }
  return items;
}

}  // namespace

DWORD CCstHandler_InsertOptions::GetFeatureState(const std::string &feature) {
  if (SPIsEditingSeveral(m_uiInfo)) return CST_DIMOUT;
  return CCstHandler_Override::GetFeatureState(feature);
}

// m_handler is destroyed before the base class, so the holder with its raw pointer to the handler
// has to go first.
CComboBox_InsertOptions::~CComboBox_InsertOptions() { SetInfo(nullptr); }

bool CComboBox_InsertOptions::Create(CToolTip *toolTip) {
  if (HasInfo()) return true;
  if (!CComboBox::Create(toolTip)) return false;
  // The handler must exist before the holder that gets its raw pointer; the HasInfo check keeps a
  // second call from replacing it under that holder.
  m_handler = std::make_unique<CCstHandler_InsertOptions>(m_dataMgr->GetConstraintHandler(), m_uiInfo);
  std::string feature;
  if (!m_dataMgr->GetFeature(m_name, feature)) feature = LayoutFeature();
  SetInfo(CDspInfo::Create(m_dataMgr, feature, m_handler.get()));
  return true;
}

bool CDspInfo_Pages::SetFeature(const std::string &feature) {
  if (!CDspInfo_Text::SetFeature(feature)) return false;
  // Both limits are cleared so that a feature without these attributes does not inherit those of
  // the one before.
  m_maxPage = 0;
  m_minPage = 0;
  int value = 0;
  // A page feature without a highest page takes what a page record holds.
  m_maxPage = ReadIntAttribute("*MaxValue:", value) ? value : kSPLargestRecordNumber;
  if (ReadIntAttribute("*MinValue:", value)) m_minPage = value;
  return true;
}

CEditBox_Pages::~CEditBox_Pages() {
  // The value holder reads the handler: it goes first.
  SetInfo(nullptr);
}

bool CEditBox_Pages::Create(CToolTip *toolTip) {
  if (HasInfo()) return true;
  if (!CEditBox::Create(toolTip)) return false;
  m_handler = std::make_unique<CCstHandler_InsertOptions>(m_dataMgr->GetConstraintHandler(), m_uiInfo);
  SetInfo(std::make_unique<CDspInfo_Pages>(m_dataMgr, m_handler.get()));
  return true;
}

// The order of the checks decides the answer when a text has several faults: with a highest page
// of 999, "1000-3" is out of range rather than reversed. Empty text passes here; asking for a
// needed list is left to the OK button.
int CEditBox_Pages::ValidatePages(const WString &text) {
  const std::string narrow = WideToUtf8(text);
  if (narrow.empty()) return kSPPagesAccepted;
  if (IDeviceModelMgr *manager = m_dataMgr->GetDeviceModelMgr();
      manager != nullptr && !CCheckStringCode(manager, GetFeatureName()).ToDeviceCodePage(text, true))
    return kSPPagesBadCharacter;
  // A text of hyphens and separators only goes on to the items, where a lone
  // hyphen is a range open at both ends.
  bool digit = false;
  bool hyphen = false;
  for (char c : narrow) {
    digit = digit || IsPagesDigit(c);
    hyphen = hyphen || c == '-';
  }
  if (!digit && !hyphen) return kSPPagesNoDigit;
  const int lowest = m_info ? m_info->GetMinValue() : 0;
  const int highest = m_info ? m_info->GetMaxValue() : kSPLargestRecordNumber;
  if (!PageNumbersWithin(narrow, lowest, highest)) return kSPPagesOutOfRange;
  for (const std::string &item : PageItems(narrow)) {
    std::vector<PageRange> ranges;
    bool invalid = false;
    if (ParsePageRanges(item, ranges, &invalid) || invalid) return kSPPagesBadCharacter;
    // Counted per item: "-3, 7-" has one open bound in each item and passes, while "-3 7-" is a
    // single item with two and is refused.
    int openBounds = 0;
    for (const PageRange &range : ranges) {
      if (range.first > range.last) return kSPPagesReversedRange;
      openBounds += (range.first == kOpenFirstPage ? 1 : 0) + (range.last == kOpenLastPage ? 1 : 0);
      if (openBounds > 1) return kSPPagesTwoOpenBounds;
    }
  }
  return kSPPagesAccepted;
}

void CEditBox_Pages::ShowPagesError(int result) {
  UINT caption = 0;
  UINT body = 0;
  switch (result) {
    case kSPPagesBadCharacter:
    case kSPPagesNoDigit:
    case kSPPagesOutOfRange:
      caption = 4051;
      body = 4052;
      break;
    case kSPPagesReversedRange:
      caption = 4053;
      body = 4054;
      break;
    case kSPPagesTwoOpenBounds:
      caption = 4055;
      body = 4056;
      break;
    default:
      return;
  }
  CCstMessage_90(m_dataMgr, StringModules(), m_dialog, GetFeatureName()).ShowWithArgs(caption, body);
}

// Needs m_info; both callers check it. The holder gets the stored list before the box, so an
// update raised by SetDlgItemTextW finds equal text and leaves the holder alone.
void CEditBox_Pages::Refuse(int result) {
  WString stored;
  if (FAILED(GetOptionWide(*m_dataMgr, GetFeatureName(), stored))) stored.clear();
  m_info->SetText(stored);
  SetDlgItemTextW(m_dialog, m_ctrlId, stored.c_str());
  ShowPagesError(result);
  FocusBox();
}

LRESULT CEditBox_Pages::OnKillFocus(CMsgInfo *msg) {
  if (!m_info) return 1;
  const int result = ValidatePages(m_info->GetText());
  if (result == kSPPagesAccepted)
    m_info->WriteValue();
  else if (ShouldValidate(msg))
    Refuse(result);
  return 1;
}

bool CEditBox_Pages::Validate() {
  // A box that is not in the normal state passes unchecked and unwritten, so a dimmed list cannot
  // block OK.
  if (!m_info || m_info->GetState() != kCtrlStateNormal) return true;
  const int result = ValidatePages(m_info->GetText());
  if (result == kSPPagesAccepted) {
    m_info->WriteValue();
    return true;
  }
  m_validating = true;
  Refuse(result);
  m_validating = false;
  return false;
}

LRESULT CEditBox_Pages::OnEditUpdate(CMsgInfo *) {
  if (!m_info || m_window == nullptr) return 1;
  // Room for one character past the limit, and the terminator.
  WString text(static_cast<size_t>(std::max(m_info->GetMaxLength(), 0)) + 2, u'\0');
  // With a limit of 5 the buffer holds 7, so a longer text arrives cut to 6 characters, still one
  // too many to pass.
  text.resize(static_cast<size_t>(GetWindowTextW(m_window, text.data(), static_cast<int>(text.size()))));
  EnableWindow(GetDlgItem(m_dialog, IDOK), text.empty() ? FALSE : TRUE);
  if (IsLengthValid(text)) {
    if (text != m_info->GetText()) m_info->SetText(text);
  } else {
    SendMessageW(m_window, EM_UNDO, 0, 0);
  }
  // Emptied after each update, so that EM_UNDO takes back one edit and a second one cannot bring
  // the refused text back.
  SendMessageW(m_window, EM_EMPTYUNDOBUFFER, 0, 0);
  return 1;
}

void CEditBox_Pages::ApplyState() {
  // With "Before" the window, the holder and the option are emptied together; a list left in one
  // of them could come back from there.
  if (SPReads(m_dataMgr, "InsertOptions", "Before") && SPReads(m_dataMgr, kPagesInsertsOpenFlag, "True")) {
    if (m_window != nullptr) SetWindowTextW(m_window, u"");
    if (m_info) m_info->SetText({});
    SetOptionWide(*m_dataMgr, "InsertPages", {});
  }
  ApplyStateTo(nullptr);
}

void CButton_AddSPPages::ApplyState() {
  int state = GetEffectiveState();
  const std::string box = m_name == kPagesInsertOK ? kPagesInsertBox : kPagesExceptionBox;
  WString module;
  UINT32 boxId = 0;
  WCHAR text[512] = {};
  // GetDlgItemTextW answers 0 for an empty box. The list is needed for "After" inserts and for
  // exceptions, so with "Before" an empty box leaves the state as it was.
  if (m_dataMgr->GetResource(box, "Resource", module, boxId) &&
      GetDlgItemTextW(m_dialog, static_cast<int>(boxId), text, 512) == 0 &&
      ((SPReads(m_dataMgr, kPagesInsertsOpenFlag, "True") && SPReads(m_dataMgr, "InsertOptions", "After")) ||
       SPReads(m_dataMgr, kPagesExceptionsOpenFlag, "True")))
    state = kCtrlStateDisabled;
  // Decided last, so hidden wins over a missing permission, and both win over the empty list.
  if (!IsAvailable())
    state = kCtrlStateHidden;
  else if (!HasPermission())
    state = kCtrlStateDisabled;
  SetState(state, nullptr);
}

}  // namespace Otpf
