/*
 * Adds the sample print, booklet, zoom and mailbox rules to the general controls of the Basic tab.
 * Most overrides test their own case first and hand the rest to the base class, so a refused input
 * stops before the base can store it. The data manager is the shared state: controls read the
 * current options from it again on each event rather than keep copies. The two booklet controls
 * share one constraint handler class, which they own and lend to their value holder, so the holder
 * has to be dropped before the handler dies.
 */
#include "ui/tabs/BasicControls.h"

#include <algorithm>
#include <memory>

#include <commctrl.h>
#include "pf/constraint/CstMessage.h"
#include "pf/constraint/CstMessageCatalogue.h"
#include "pf/constraint/CstStateInfo.h"
#include "ui/display/DecimalText.h"
#include "ui/display/DspInfo.h"
#include "ui/display/DisplayServices.h"
#include "ui/display/DspCreator.h"
#include "ui/display/UICommand.h"
#include "ui/tabs/JobTypeInput.h"
#include "ui/tabs/Poster.h"
#include "ui/controls/TabHelpers.h"

namespace Otpf {

// Buttons ----------------------------------------------------------------------------------------

LRESULT CButton_JobType::OpenDialog(const std::string& name) {
  // The dialog is owned here and the commands below get a raw pointer, so Execute has to finish
  // before this method returns.
  std::unique_ptr<CDspDlg> dialog;
  try {
    dialog = CDspCreator().CreateDialog(m_uiInfo, m_dataMgr, HasPermission(), name);
  } catch (const std::exception&) {
    // A dialog that cannot be created ends as 0, the same result as a null dialog or an attribute
    // with too few values; no message is shown here.
    return 0;
  }
  if (!dialog) return 0;
  dialog->SetParentWnd(m_dialog);
  std::vector<std::string> action;
  // The dialog's name is the second "*Action:" value, so fewer than two values count as a failure
  // and action[1] below stays in range.
  if (FAILED(m_dataMgr->GetFeatureAttributeValues(GetFeatureName(), "*Action:", action)) || action.size() < 2)
    return 0;
  const std::string& dialogName = action[1];
  if (IsJobTypeFixedByDefault(*m_dataMgr))
    return static_cast<LRESULT>(CUICmd_OpenDlg_JobType(dialog.get(), m_dataMgr, dialogName).Execute());
  return static_cast<LRESULT>(CUICmd_OpenDlg(dialog.get(), m_dataMgr).Execute());
}

// Job type and copies ----------------------------------------------------------------------------

LRESULT CComboBox_JobType::OnSelChange(CMsgInfo* msg) {
  // The list's position is translated by the value holder, so without one there is nothing to
  // choose from.
  if (!m_info) return 0;
  const auto position = static_cast<int>(SendDlgItemMessageW(m_dialog, m_ctrlId, CB_GETCURSEL, 0, 0));
  const UINT chosen = m_info->VisibleToIndex(position);
  // CB_GETCURSEL gives -1 when nothing is selected. Both range checks run before GetOptionKey, and
  // a position that fails them goes to the base class.
  if (position >= 0 && chosen < m_info->GetOptionCount() &&
      RefuseSamplePrintWithOneCopy(*m_dataMgr, m_dialog, GetFeatureName(), m_info->GetOptionKey(chosen))) {
    // The model keeps its job type; the update shows it again.
    m_info->SetSelIndex(chosen);
    if (msg != nullptr) msg->PostUpdate();
    return 1;
  }
  return CComboBox::OnSelChange(msg);
}

// IsValueInvalid and ShowValueError both ask this, so the text that was refused is also the one
// that gets the sample print message.
bool CSpinEditBox_Copies::IsSamplePrintWithOneCopy() {
  return GetEditText() == W("1") && IsFeatureOptionEqual(*m_dataMgr, "JobType", "SamplePrint");
}

// Asks about copies set to "1" through the same function the job type list uses for its own
// choice. The result is not needed, since the callers have already decided to refuse.
void CSpinEditBox_Copies::ShowSamplePrintRefusal() { RefuseSamplePrintWithOneCopy(*m_dataMgr, m_dialog, "Copies", "1"); }

// Refuses a step that would end below two copies. With "2" in the box a step of -1 gives 1 and is
// refused; from "1" a step of +1 gives 2 and goes to the base class.
LRESULT CSpinEditBox_Copies::OnDeltaPos(CMsgInfo* msg) {
  auto* change = msg != nullptr ? reinterpret_cast<NMUPDOWN*>(msg->GetLParam()) : nullptr;
  if (change == nullptr || !m_info || !IsFeatureOptionEqual(*m_dataMgr, "JobType", "SamplePrint"))
    return CSpinEditBox::OnDeltaPos(msg);
  // The position the step starts from is the one the box shows: a valid
  // typed number, else the model's.
  int position = m_info->GetNumber();
  WString text = GetEditText();
  int typed = 0;
  // The base check is named outright because this class's own calls "1" invalid under sample
  // print, and the step would then start from the model's number instead of the typed one.
  if (!CSpinEditBox::IsValueInvalid(text) && ParseIntegerText(text, typed)) position = ToModel(typed);
  // The sum is made in long long so that a large number and a large step cannot overflow an int.
  if (static_cast<long long>(position) + change->iDelta >= 2) return CSpinEditBox::OnDeltaPos(msg);
  // A typed number below two is replaced by the model's before the message; from two upward the
  // box already shows a number that may stay.
  if (position < 2) SetValueText(ToDisplay(m_info->GetNumber()));
  ShowSamplePrintRefusal();
  msg->PostUpdate();
  return 1;
}

bool CSpinEditBox_Copies::IsValueInvalid(WString& text) {
  // One copy is otherwise an ordinary number, so this rule has to come before the base check,
  // which knows nothing of the job type.
  if (IsSamplePrintWithOneCopy()) return true;
  return CSpinEditBox::IsValueInvalid(text);
}

void CSpinEditBox_Copies::ShowValueError() {
  if (IsSamplePrintWithOneCopy())
    ShowSamplePrintRefusal();
  else
    CSpinEditBox::ShowValueError();
}

bool CSpinEditBox_Copies_Tamsel::Create(CToolTip* toolTip) {
  // The box is taller than a line: its text is centred in it.
  if (HWND box = GetDlgItem(m_dialog, m_ctrlId)) {
    RECT rect{};
    GetClientRect(box, &rect);
    TEXTMETRICW metrics{};
    HDC dc = GetDC(box);
    if (dc != nullptr) {
      GetTextMetricsW(dc, &metrics);
      const int textHeight = MulDiv(metrics.tmHeight, GetDeviceCaps(dc, LOGPIXELSY), 96);
      ReleaseDC(box, dc);
      // Half the spare height, with a half pixel rounded up: a box of 31 and a text of 16 leave
      // 15, so 8 goes off the top and the bottom; with a box of 30 it is 7.
      const int inset = static_cast<int>((rect.bottom - rect.top - textHeight) * 0.5 + 0.5);
      rect.top += inset;
      rect.bottom -= inset;
      // EM_SETRECTNP sets the text rectangle without redrawing, and an edit control obeys it only
      // when it is multiline.
      SendMessageW(box, EM_SETRECTNP, 0, reinterpret_cast<LPARAM>(&rect));
    }
  }
  return CSpinEditBox_Copies::Create(toolTip);
}

// Booklet ----------------------------------------------------------------------------------------

namespace {
namespace booklet {

// Every option of the booklet, and the folded ones.
constexpr const char* kAllBooklets[] = {"On", "OnFold", "OnFoldAndStaple"};
// "Off" is in neither list, so this handler never hides it.
constexpr const char* kFoldedBooklets[] = {"OnFold", "OnFoldAndStaple"};

// An option that is not listed counts as normal, so the wrapped handler needs to name only the
// options it restricts.
DWORD OptionCode(const CCstOptionsInfo& states, const std::string& option) {
  for (const CstOptionEntry& entry : states.GetList())
    if (entry.option == option) return entry.code;
  return CST_NORMAL;
}

template <size_t N>
void Hide(CCstOptionsInfo& states, const char* const (&options)[N]) {
  for (const char* option : options) states.AddOption(option, CST_HIDE, std::string());
}

}  // namespace booklet
}  // namespace

bool CCstHandler_Booklet::CollectOptionStates(ULONG_PTR callerValue, DWORD callerCode, const std::string& feature,
                                              CCstOptionsInfo& states) {
  // The wrapped states are collected first and the hidden ones added to them. The feature's name
  // is not looked at, so this handler should serve only a value holder of "Booklet".
  if (!CCstHandler_Override::CollectOptionStates(callerValue, callerCode, feature, states)) return false;
  HideUnavailableOptions(states);
  return true;
}

// Goes from the widest condition to the narrowest and stops at the first that fails. The questions
// go to the wrapped handler, because asking this one for option states would come back here
// without end.
void CCstHandler_Booklet::HideUnavailableOptions(CCstOptionsInfo& states) {
  ICstHandler* wrapped = GetWrappedHandler();
  if (wrapped == nullptr) return;
  std::string button;
  bool named = false;
  try {
    // A layout without the button, or a failed lookup, leaves the decision to the page layout
    // alone.
    named = m_dataMgr->GetFeature("BTN_T013_OpenPosterBooklet", button) && !button.empty();
  } catch (const std::exception&) {
    named = false;
  }
  if ((named && !IsSelectableAction(wrapped->GetFeatureState(button))) ||
      !IsSelectableAction(wrapped->GetFeatureState("PageLayout"))) {
    booklet::Hide(states, booklet::kAllBooklets);
    return;
  }
  CCstOptionsInfo layouts;
  wrapped->CollectOptionStates(0, 0, "PageLayout", layouts);
  if (!IsSelectableAction(booklet::OptionCode(layouts, "Booklet"))) {
    booklet::Hide(states, booklet::kAllBooklets);
    return;
  }
  if (!IsSelectableAction(wrapped->GetFeatureState("BookletFinishing"))) {
    booklet::Hide(states, booklet::kFoldedBooklets);
    return;
  }
  CCstOptionsInfo finishings;
  wrapped->CollectOptionStates(0, 0, "BookletFinishing", finishings);
  // Fold and staple are judged apart: losing one leaves the other on offer.
  if (!IsSelectableAction(booklet::OptionCode(finishings, "Fold"))) states.AddOption("OnFold", CST_HIDE, std::string());
  if (!IsSelectableAction(booklet::OptionCode(finishings, "FoldAndStaple")))
    states.AddOption("OnFoldAndStaple", CST_HIDE, std::string());
}

// The value holder keeps a raw pointer to m_handler, and this class's members are destroyed before
// the base's, so the holder is let go while the handler still lives.
CComboBox_Booklet::~CComboBox_Booklet() { SetInfo(nullptr); }

bool CComboBox_Booklet::Create(CToolTip* toolTip) {
  const bool created = CIconicComboBox::Create(toolTip);
  // The handler has to exist before the value holder that borrows it, and SetInfo follows the base
  // Create so that this holder is the one left in place.
  m_handler = std::make_unique<CCstHandler_Booklet>(m_dataMgr->GetConstraintHandler(), m_dataMgr);
  SetInfo(CDspInfo::Create(m_dataMgr, "Booklet", m_handler.get()));
  return created;
}

CClickIconCtrl_Booklet::~CClickIconCtrl_Booklet() { SetInfo(nullptr); }

bool CClickIconCtrl_Booklet::Create(CToolTip* toolTip) {
  const bool created = CClickIconCtrl::Create(toolTip);
  m_handler = std::make_unique<CCstHandler_Booklet>(m_dataMgr->GetConstraintHandler(), m_dataMgr);
  SetInfo(CDspInfo::Create(m_dataMgr, "Booklet", m_handler.get()));
  return created;
}

// Colour hue -------------------------------------------------------------------------------------

void CIconicComboBox_DualColorHue::AdvanceIconSpace(DRAWITEMSTRUCT& item) {
  // Scaled from 96 dpi and cut toward zero: at 120 dpi 13 becomes 16.25 and then 16, and -3
  // becomes -3.75 and then -3.
  item.rcItem.left += static_cast<int>(GetDeviceCaps(item.hDC, LOGPIXELSX) / 96.0 * 13);
  item.rcItem.top += static_cast<int>(GetDeviceCaps(item.hDC, LOGPIXELSY) / 96.0 * -3);
}

void CIconicComboBox_DualColorHue::DrawItemIcon(DRAWITEMSTRUCT& item) {
  // The icon goes at this list's place, the text where the other iconic
  // lists start theirs.
  DRAWITEMSTRUCT icon = item;
  // Drawing works on a copy, so that what it does to the rectangle does not add to the text's own
  // shift below.
  CIconicComboBox::DrawItemIcon(icon);
  CIconicComboBox::AdvanceIconSpace(item);
}

// Zoom -------------------------------------------------------------------------------------------

void CEditBox_ApplicationZoom::Refresh(int, bool) {
  const bool zoomOff = IsFeatureOptionEqual(*m_dataMgr, "ApplicationZoom", "Off");
  const bool poster = IsFeatureOptionEqual(*m_dataMgr, "PageLayout", "Poster");
  const bool plainPage = IsFeatureOptionEqual(*m_dataMgr, "MultipleUp", "None") &&
                         IsFeatureOptionEqual(*m_dataMgr, "PageLayout", "None");
  // With the application's zoom on the box is always open. With it off it is locked for a poster
  // and for a page with neither layout nor multiple-up; "2Up" with layout "None" leaves it open.
  if (m_window != nullptr) SendMessageW(m_window, EM_SETREADONLY, zoomOff && (poster || plainPage), 0);
  UpdateValueDisplay();
  UpdateStateDisplay();
}

bool CEditBox_ApplicationZoom::IsUncheckedText(const WString& text) {
  WString copy = text;
  // The check takes its text by reference and may rewrite it, hence the copy. The base is named
  // outright because this class's IsValueInvalid calls this method and the two would recurse.
  return IsFeatureOptionEqual(*m_dataMgr, "ApplicationZoom", "Off") && CEditBox_Value::IsValueInvalid(copy);
}

bool CEditBox_ApplicationZoom::IsValueInvalid(WString& text) {
  // While the application's zoom is off the box's text is not checked (see
  // IsUncheckedText: such a text is also never written).
  if (IsUncheckedText(text)) return false;
  return CEditBox_Value::IsValueInvalid(text);
}

LRESULT CEditBox_ApplicationZoom::OnKillFocus(CMsgInfo* msg) {
  if (m_info && IsUncheckedText(GetEditText())) {
    // The model's number returns to the box and the base is skipped, so the bad text is neither
    // reported nor stored.
    SetValueText(ToDisplay(m_info->GetNumber()));
    return 1;
  }
  const LRESULT result = CEditBox_Value::OnKillFocus(msg);
  // If the focus is back in the box, the user is still editing and a poster message would come too
  // early.
  if (!ShouldValidate(msg) || (m_window != nullptr && GetFocus() == m_window)) return result;
  std::string zoom;
  if (FAILED(m_dataMgr->GetOptionString("SpecifyZoomValue", zoom))) zoom.clear();
  CCstPosterChecker checker(m_dataMgr, m_window);
  if (!checker.CollectValues("SpecifyZoomValue", zoom)) return result;
  // The message box takes the focus from the box: that is no second leaving.
  m_validating = true;
  checker.ShowMessage("SpecifyZoomValue", zoom);
  m_validating = false;
  return result;
}

bool CEditBox_ApplicationZoom::Validate() {
  if (m_info && IsUncheckedText(GetEditText())) {
    SetValueText(ToDisplay(m_info->GetNumber()));
    return true;
  }
  return CEditBox_Value::Validate();
}

LRESULT CCheckBox_ApplicationZoom::OnCommand(CMsgInfo* msg) {
  const LRESULT result = CCheckBox::OnCommand(msg);
  if (IsDlgButtonChecked(m_dialog, m_ctrlId) != BST_CHECKED) return result;
  if (HWND zoom = LayoutItemWindow(m_dataMgr, m_dialog, "EDT_T013_SpecifyZoomValue", "Resource")) SetFocus(zoom);
  // This runs even when the layout has no zoom box to focus; unticking returned earlier and leaves
  // the stored zoom alone.
  m_dataMgr->SetOptionString("SpecifyZoomValue", "100");
  return result;
}

// Mailbox ----------------------------------------------------------------------------------------

void CEditBox_MailBoxNumber::SetTextCaretEnd(const WString& text) {
  // The counterpart of IsValueInvalid, which turns an empty box into "0".
  CEditBox_Value::SetTextCaretEnd(text == W("0") ? WString() : text);
}

bool CEditBox_MailBoxNumber::IsValueInvalid(WString& text) {
  if (text.empty()) {
    text = W("0");
    return false;
  }
  if (!std::all_of(text.begin(), text.end(), [](WCHAR c) { return c >= u'0' && c <= u'9'; })) return true;
  // Leading zeros are taken as typed; the number is what is stored.
  WString digits = text.substr(std::min(text.find_first_not_of(u'0'), text.size() - 1));
  return CEditBox_Value::IsValueInvalid(digits);
}

void CEditBox_MailboxPassword::ShowValueError() {
  const std::string feature = GetFeatureName();
  CCstMessage_55(m_dataMgr, StringModules(), m_dialog).ShowWithArgs(feature, GetMinPasscodeDigits(*m_dataMgr));
}

}  // namespace Otpf
