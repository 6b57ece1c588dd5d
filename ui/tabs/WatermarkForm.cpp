/*
 * Runs the controls of a watermark and form page, which share state through option values in the
 * data manager rather than by calling each other. The option wmName holds the chosen watermark,
 * which the list shows and the Delete button acts on. A refresh that finds a watermark chosen
 * together with the emphasis posts a private message to the list's window, and the hook there asks
 * the question later. Registering a form goes from the file dialog through a command to a
 * completion message, whose OK stores the overlay name. The Delete, registration and
 * security-marking handlers request a page update through their message, or post kMsgUpdate when
 * called without one.
 */
#include "ui/tabs/WatermarkForm.h"

#include <algorithm>
#include <cstdint>

#include "pf/common/ProcessEnvironment.h"
#include "pf/constraint/CstMessageCatalogue.h"
#include "pf/constraint/FinalSolutionsInfo.h"
#include "pf/constraint/WhyCstInfo.h"
#include "pf/jcl/RegisterForm.h"
#include "pf/model/DataQueries.h"
#include "ui/display/DecimalText.h"
#include "ui/display/DspBasic.h"
#include "ui/display/UICommandDefault.h"
#include "ui/settings/WatermarkSelection.h"
#include "ui/common/SystemUIInfo.h"
#include "ui/controls/TabHelpers.h"

namespace Otpf {
namespace {
// Named, so that no other file of a unity batch shares these names.
namespace wmtab {

// Used here only to look up the display name of its "None" option; the chosen watermark itself is
// read from and written to wmName.
const std::string kSlotFeature = "Watermark";
const std::string kNameFeature = "wmName";
const std::string kEmphasisFeature = "UniversalEmphasisPrint";
// Stands in the option position beside wmName when the emphasis question is put together.
const std::string kDummyOption = "dummy";
const std::string kNoEmphasis = "None";
constexpr const char* kEditButton = "BTN_T014_EditWatermark";
constexpr const char* kWatermarkList = "LST_T014_Watermark";
constexpr const char* kEditorDialog = "DLG_D026_EditWatermark";
constexpr UINT kOkLabelId = 23083;
constexpr UINT kFilterTextId = 20413;
// Private to the list's own window: the emphasis question, asked after the
// refresh that found the conflict.
constexpr UINT kMsgEmphasisQuestion = WM_APP + 0x40;

// A failed read gives the empty name, the same value that stands for no watermark chosen, so
// callers need one test for both.
WString CurrentWatermark(IDataMgr& dataMgr) {
  WString name;
  if (FAILED(GetOptionWide(dataMgr, kNameFeature, name))) name.clear();
  return name;
}

}  // namespace wmtab
}  // namespace

// The list -----------------------------------------------------------------------------------------

CListBox_WaterMark::CListBox_WaterMark(Otui::CSystemUIInfo* info, IDataMgr* dataMgr, HWND parent, std::string name)
    : CListBox(info, dataMgr, parent, std::move(name)), m_list(SheetWaterMarkList(info, dataMgr, m_ownList)) {}

// The hook holds a reference to this object, so it leaves the window first. The info was built
// over m_list, and m_ownList is destroyed before the base class is, so the info is dropped here
// while the list still exists.
CListBox_WaterMark::~CListBox_WaterMark() {
  m_hook.Detach();
  SetInfo(nullptr);
}

// A second call finds the info in place and returns at once, so neither the tool tip nor the hook
// is attached twice. False means the control is not available; its info and hook are set up even
// then.
bool CListBox_WaterMark::Create(CToolTip* toolTip) {
  if (HasInfo()) return true;
  // The feature is set at the first update, which fills the list.
  SetInfo(std::make_unique<CDspInfo_WaterMarkList>(m_dataMgr, nullptr, m_list));
  if (toolTip != nullptr && m_window != nullptr) toolTip->AddToolWndCallback(m_window);
  if (m_window != nullptr) m_hook.Attach(m_window);
  if (!IsAvailable()) {
    ApplyState();
    return false;
  }
  return true;
}

// A double click goes to the Edit button and skips both the base handling and the preview reset.
// For other commands the base runs first and the preview settings are reset afterwards.
LRESULT CListBox_WaterMark::OnCommand(CMsgInfo* msg) {
  if (msg != nullptr && msg->GetMessage() == WM_COMMAND && HIWORD(msg->GetWParam()) == LBN_DBLCLK)
    return OpenEditDialog();
  const LRESULT result = CListBox::OnCommand(msg);
  ResetWatermarkPreviewSettings(*m_dataMgr);
  return result;
}

LRESULT CListBox_WaterMark::OpenEditDialog() {
  WString modules;
  UINT32 id = 0;
  if (!m_dataMgr->GetResource(wmtab::kEditButton, "Resource", modules, id) || id == 0) return 0;
  // From here on the result is 1, even when the button is absent from the dialog or disabled and
  // nothing is posted.
  HWND button = GetDlgItem(m_dialog, static_cast<int>(id));
  // The zero in the high word is BN_CLICKED, so the dialog sees an ordinary button click. Posting
  // it lets the list finish its own double-click handling before the editor opens.
  if (button != nullptr && IsWindowEnabled(button))
    PostMessageW(m_dialog, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), 0), 0);
  return 1;
}

void CListBox_WaterMark::Refresh(int flags, bool forced) {
  // The question runs a message loop of its own, which may dispatch more
  // refreshes: it is asked once, after this one, never from inside it.
  if (!m_questionPending && !m_asking && m_window != nullptr && HasEmphasisConflict()) {
    // Set before posting, so further refreshes that run before the message arrives do not post a
    // second one.
    m_questionPending = true;
    PostMessageW(m_window, wmtab::kMsgEmphasisQuestion, 0, 0);
  }
  CListBox::Refresh(flags, forced);
}

// Compares the text of the selected row, not the stored wmName, with the display name of "None".
// With nothing selected or an index past the end there is no conflict. If that display name cannot
// be read, it is taken as empty and a row with text counts as a watermark.
bool CListBox_WaterMark::HasEmphasisConflict() {
  if (!m_info) return false;
  WString none;
  if (!GetOptionDisplayNameString(*m_dataMgr, wmtab::kSlotFeature, wmtab::kNoEmphasis, none)) none.clear();
  const UINT selected = m_info->GetSelIndex();
  if (selected >= m_info->GetOptionCount() || m_info->GetOptionText(selected) == none) return false;
  std::string emphasis;
  return SUCCEEDED(m_dataMgr->GetOptionString(wmtab::kEmphasisFeature, emphasis)) && emphasis != wmtab::kNoEmphasis;
}

bool CListBox_WaterMark::CheckEmphasisConflict() {
  if (!HasEmphasisConflict()) return false;
  // Read again because HasEmphasisConflict reports only yes or no, while the message names the
  // emphasis option in force.
  std::string emphasis;
  m_dataMgr->GetOptionString(wmtab::kEmphasisFeature, emphasis);
  CCstMessage_08_WithCheck question(m_dataMgr, StringModulesOf(m_dataMgr), m_dialog);
  // The lists are filled with addresses of strings, so the local emphasis and the named constants
  // must stay alive until the question is closed.
  const CstSettingList causes{{&wmtab::kNameFeature, &wmtab::kDummyOption}, {&wmtab::kEmphasisFeature, &emphasis}};
  const CstSettingList solutions{{&wmtab::kEmphasisFeature, &wmtab::kNoEmphasis}};
  // Covers the time the question is on screen: m_questionPending is already cleared by then, and a
  // refresh from the question's message loop would otherwise queue another one.
  m_asking = true;
  const bool yes = question.ShowWithArgs(wmtab::kNameFeature, wmtab::kDummyOption, causes, solutions);
  m_asking = false;
  // Yes keeps the watermark and turns the emphasis off, and false is returned because the
  // watermark was not cleared. Another answer keeps the emphasis, empties wmName and posts an
  // update so that the page follows.
  if (yes) {
    m_dataMgr->SetOptionString(wmtab::kEmphasisFeature, wmtab::kNoEmphasis);
    return false;
  }
  SetOptionWide(*m_dataMgr, wmtab::kNameFeature, WString());
  PostMessageW(m_dialog, kMsgUpdate, 0, 0);
  return true;
}

void CListBox_WaterMark::AskPendingQuestion() {
  if (!m_questionPending) return;
  m_questionPending = false;
  // The conflict is tested afresh inside the call, since the choices may have changed between the
  // post and this moment. ReadValue is needed when the watermark was cleared, because the option
  // changed behind the info's back.
  if (CheckEmphasisConflict() && m_info) m_info->ReadValue();
}

// The private message ends here; everything else continues to the subclassed window's normal
// handling.
LRESULT CListBox_WaterMark::CQuestionHook::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == wmtab::kMsgEmphasisQuestion) {
    m_owner.AskPendingQuestion();
    return 0;
  }
  return CSubClassBase::WindowProc(window, message, wParam, lParam);
}

// New, Edit, Delete, Defaults ----------------------------------------------------------------------

CButton_NewWM::CButton_NewWM(Otui::CSystemUIInfo* info, IDataMgr* dataMgr, HWND parent, std::string name, int style,
                             std::string owner)
    : CButton(info, dataMgr, parent, std::move(name), style, std::move(owner)),
      m_list(SheetWaterMarkList(info, dataMgr, m_ownList)) {}

// When a new watermark cannot be started, the click is reported as handled and the base, which
// carries on with it, is not called.
LRESULT CButton_NewWM::OnCommand(CMsgInfo* msg) {
  if (StartNewWatermark(*m_dataMgr, m_list, m_dialog)) return CButton::OnCommand(msg);
  return 1;
}

LRESULT CButton_EditWM::OnCommand(CMsgInfo* msg) {
  // The edit has to be started before the base handles the click, so that the state is ready by
  // then.
  StartWatermarkEdit(*m_dataMgr);
  return CButton::OnCommand(msg);
}

CButton_DelWM::CButton_DelWM(Otui::CSystemUIInfo* info, IDataMgr* dataMgr, HWND parent, std::string name, int style,
                             std::string owner)
    : CButton(info, dataMgr, parent, std::move(name), style, std::move(owner)),
      m_list(SheetWaterMarkList(info, dataMgr, m_ownList)) {}

// Hidden and disabled states pass through unchanged; another state is lowered to disabled when
// deletion is not possible.
void CButton_DelWM::SetState(int state, HWND window) {
  // Only a watermark of the user's own can be deleted: with none chosen
  // there is nothing to delete.
  const WString name = wmtab::CurrentWatermark(*m_dataMgr);
  if (state != kCtrlStateHidden && state != kCtrlStateDisabled && (name.empty() || m_list.IsPredefined(name)))
    state = kCtrlStateDisabled;
  CCtrlBase::SetState(state, window);
}

LRESULT CButton_DelWM::OnCommand(CMsgInfo* msg) {
  CCstMessage_36 question(m_dataMgr, StringModulesOf(m_dataMgr), m_dialog, wmtab::kNameFeature);
  LRESULT result = TRUE;
  if (question.Show() == IDOK) {
    // Only a negative result from Delete gives FALSE; declining the question leaves the result
    // TRUE.
    result = m_list.Delete(*m_dataMgr, wmtab::CurrentWatermark(*m_dataMgr)) >= 0 ? TRUE : FALSE;
    // The update that follows may disable this button when the new choice is predefined or empty,
    // and a disabled control receives no keyboard input, so the focus moves to the list.
    if (HWND list = LayoutItemWindow(m_dataMgr, m_dialog, wmtab::kWatermarkList, "Resource")) SetFocus(list);
  }
  if (msg != nullptr)
    msg->PostUpdate();
  else
    PostMessageW(m_dialog, kMsgUpdate, 0, 0);
  return result;
}

// The page's own defaults run first and supply the result; what the editor's command returns is
// not passed on.
INT64 CButton_DefaultT014::RunDefault() {
  const INT64 result = CButton::RunDefault();
  // The command keeps the name by reference: it outlives the command.
  const std::string editorDialog = wmtab::kEditorDialog;
  CUICmd_Default_T014 editor(m_dataMgr, 1, editorDialog, m_uiInfo);
  editor.Execute();
  return result;
}

// Form registration --------------------------------------------------------------------------------

WString CCommOpenFileDlg_SubmitForm::OkLabel() const {
  WString label;
  if (m_dataMgr == nullptr || !m_dataMgr->LoadDescriptionString(wmtab::kOkLabelId, label)) label.clear();
  return label;
}

// The label goes onto the item dialog directly, without a hook. An empty label leaves the system's
// text. When setting it fails, the dialog reference is released here before false is returned.
bool CCommOpenFileDlg_SubmitForm::ConfigureItemDialog(IFileOpenDialog* dialog) {
  if (!CCommOpenFileDlg::ConfigureItemDialog(dialog)) return false;
  const WString label = OkLabel();
  if (!label.empty() && FAILED(dialog->SetOkButtonLabel(label.c_str()))) {
    dialog->Release();
    return false;
  }
  return true;
}

// The base fills the structure first, so its flags are kept and the hook is added to them. The
// hook finds this object through lCustData, so the object must outlive the dialog.
void CCommOpenFileDlg_SubmitForm::FillOpenFileName(OpenFileNameBuffers& buffers) {
  CCommOpenFileDlg::FillOpenFileName(buffers);
  buffers.ofn.Flags |= OFN_EXPLORER | OFN_ENABLEHOOK;
  buffers.ofn.lCustData = reinterpret_cast<LPARAM>(this);
  buffers.ofn.lpfnHook = &SubmitFormHookProc;
}

UINT_PTR CALLBACK SubmitFormHookProc(HWND dialog, UINT message, WPARAM, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    // On WM_INITDIALOG lParam points to the OPENFILENAMEW that opened the dialog. The owner is
    // saved in the window because later messages do not carry it this way.
    const auto* block = reinterpret_cast<const OPENFILENAMEW*>(lParam);
    if (block != nullptr) SetWindowLongPtrW(dialog, DWLP_USER, block->lCustData);
    return 0;
  }
  if (message == WM_NOTIFY) {
    const auto* notice = reinterpret_cast<const NMHDR*>(lParam);
    // CDN_INITDONE comes when the dialog has finished arranging its controls, so the label is set
    // then.
    if (notice == nullptr || notice->code != CDN_INITDONE) return 0;
    const auto* owner = reinterpret_cast<const CCommOpenFileDlg_SubmitForm*>(GetWindowLongPtrW(dialog, DWLP_USER));
    if (owner == nullptr) return 0;
    const WString label = owner->OkLabel();
    // With OFN_EXPLORER the hook receives a child of the real dialog, and the OK button belongs to
    // the parent.
    if (!label.empty()) SetDlgItemTextW(GetParent(dialog), IDOK, label.c_str());
  }
  return 0;
}

int CCstMessage_Completed::ShowWithArgs(const WString& fileName) {
  return ShowOne(kCstStyleOkCancel, 23084, 23085, {fileName});
}

// Folder separators are not considered, so pass a bare file name: "C:\a.b\form" would give "C:\a".
// A name whose only dot comes first, such as ".prn", gives an empty result.
WString FormNameOfFile(const WString& fileName) {
  const size_t dot = fileName.find_last_of(u'.');
  return dot == WString::npos ? fileName : fileName.substr(0, dot);
}

void AddFormFilter(IDataMgr* dataMgr, CCommOpenFileDlg& dialog) {
  WString pattern;
  if (!GetFeatureDisplayNameString(*dataMgr, "FormBrowseFilter", pattern) || pattern.empty()) return;
  WString format;
  WString description;
  // If the text cannot be loaded or filled, the pattern itself serves as the description and the
  // filter is still added.
  if (!dataMgr->LoadDescriptionString(wmtab::kFilterTextId, format) ||
      !SubstitutePlaceholders(format, {pattern}, 260, description))
    description = pattern;
  dialog.AddFilter(description, pattern);
}

// On cancel it returns false and leaves path and name untouched. On success name keeps its
// extension, which the completion message shows.
bool CButton_OpenRegisterForm::BrowseFormFile(WString& path, WString& name) {
  CCommOpenFileDlg_SubmitForm dialog(m_window, m_dataMgr);
  AddFormFilter(m_dataMgr, dialog);
  WString folder;
  // A folder that cannot be read becomes empty and does not stop the dialog from opening.
  if (FAILED(GetOptionWide(*m_dataMgr, "FormFolder", folder))) folder.clear();
  dialog.SetFolder(folder);
  WString title;
  if (!GetFeatureDisplayNameString(*m_dataMgr, "FormBrowseTitle", title)) title.clear();
  dialog.SetTitle(title);
  dialog.SetFlags(OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | (IsVistaOrGreater() ? 0 : OFN_HIDEREADONLY));
  WString chosenFolder;
  WString chosenName;
  if (!dialog.Show(chosenFolder, chosenName)) return false;
  path = JoinFolderAndName(chosenFolder, chosenName);
  name = chosenName;
  return true;
}

LRESULT CButton_OpenRegisterForm::OnCommand(CMsgInfo* msg) {
  WString path;
  WString name;
  if (BrowseFormFile(path, name)) {
    auto command = std::make_unique<CUICmd_RegisterForm>(m_dataMgr, m_dialog, path.c_str());
    // A zero result ends the registration without a completion message, and the overlay name stays
    // as it was.
    if (command->Execute() != 0) {
      CCstMessage_Completed done(m_dataMgr, StringModulesOf(m_dataMgr), m_dialog);
      if (done.ShowWithArgs(name) == IDOK) {
        // The overlay name is changed only after OK: for "Invoice.2024.frm" it becomes
        // "Invoice.2024".
        SetOptionWide(*m_dataMgr, "FormOverlayName", FormNameOfFile(name));
        if (msg != nullptr)
          msg->PostUpdate();
        else
          PostMessageW(m_dialog, kMsgUpdate, 0, 0);
      }
    }
  }
  // Reached on cancel and failure as well, so the focus returns to the button whatever the
  // outcome.
  if (m_window != nullptr) SetFocus(m_window);
  return 0;
}

// Security marking ---------------------------------------------------------------------------------

CButton_OpenSealwrightSettings::CButton_OpenSealwrightSettings(Otui::CSystemUIInfo* info, IDataMgr* dataMgr,
                                                               HWND parent, std::string name, int style,
                                                               std::string owner)
    : CButton(info, dataMgr, parent, std::move(name), style, std::move(owner)),
      m_handler(std::make_unique<CSwbHandler>(info != nullptr ? info->printer : dataMgr->GetPrinter(),
                                              dataMgr->GetDeviceModelMgr())) {}

CButton_OpenSealwrightSettings::~CButton_OpenSealwrightSettings() = default;

// A disabled handler turns the requested state into hidden, so the button disappears rather than
// being greyed.
void CButton_OpenSealwrightSettings::SetState(int state, HWND window) {
  if (state != kCtrlStateHidden && !m_handler->IsEnabled()) state = kCtrlStateHidden;
  CCtrlBase::SetState(state, window);
}

LRESULT CButton_OpenSealwrightSettings::OnCommand(CMsgInfo* msg) {
  // Only a result of 1 asks for a page update; the click counts as handled either way.
  if (m_handler->PushSettings(m_dialog) == 1) {
    if (msg != nullptr)
      msg->PostUpdate();
    else
      PostMessageW(m_dialog, kMsgUpdate, 0, 0);
  }
  return 1;
}

}  // namespace Otpf
