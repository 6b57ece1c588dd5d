/*
 * Runs the dialog in which the user enters, saves, deletes and chooses custom paper forms. The
 * controls share their state through options of the data manager such as "CustomFormName" and
 * "CustomFormWidth": a stored form is spread over these options, and a form to be saved is
 * gathered from them again. Save and Delete change the form store and then bring the options into
 * line with it, while OK turns the selected form or the entered size into the "PaperSize" option.
 * Sizes in the options are tenths of a millimetre, and a form record holds 100 times that number.
 * Handlers that change options finish with PostUpdate, so that the controls show the new state.
 */
#include "ui/settings/CustomForm.h"

#include <list>
#include <vector>

#include <commctrl.h>
#include "pf/common/TextHelpers.h"
#include "pf/constraint/CstMessageCatalogue.h"
#include "pf/constraint/Message.h"
#include "pf/description/PrinterUserKey.h"
#include "pf/model/DataQueries.h"
#include "ui/controls/RadioButtons.h"
#include "ui/display/DspBasic.h"

namespace Otpf {
namespace {

constexpr UINT kNewFormNameId = 20504;
constexpr UINT kCloseTextId = 4008;
// The dialog's own messages: a list form that is no paper size, and a store
// that refused a form (its reason inserted).
constexpr UINT kFormUnusableCaptionId = 38600;
// Takes one insert, the form's name.
constexpr UINT kFormUnusableTextId = 38601;
constexpr UINT kStoreRefusedCaptionId = 38602;
// Takes two inserts in this order: the form's name, then the system's error text.
constexpr UINT kStoreRefusedTextId = 38603;
// Every option of "PaperSize" that the user may be offered.
constexpr DWORD kPaperSizeListFlags = 28;

// Without sheet information the answer is false, so the dialog then behaves as it does outside a
// device sheet.
bool IsDeviceSheet(const Otui::CSystemUIInfo* info) {
  return info != nullptr && info->sheetKind == Otui::kSheetKindDevice;
}

// The counterpart of PaperTypeOf; a new type has to be added to both. A type not listed here is
// shown as "None" and would be read back as 0.
const char* PaperTypeOption(DWORD type) {
  switch (type) {
    case 1:
      return "EndopeningEnvelope";
    case 2:
      return "SideopeningEnvelope";
    default:
      return "None";
  }
}

DWORD PaperTypeOf(const std::string& option) {
  if (option == "EndopeningEnvelope") return 1;
  if (option == "SideopeningEnvelope") return 2;
  return 0;
}

void ShowNamedMessage(IDataMgr& dataMgr, HWND owner, UINT captionId, UINT textId, const std::vector<WString>& inserts) {
  CMessage message(&dataMgr, FormStringModules(dataMgr), owner, kCstStyleOk);
  message.LoadCaption(captionId);
  message.AddTextById(textId, inserts);
  message.Show();
}

// The system's text of an error code, without its line end.
WString ErrorText(DWORD code) {
  LPWSTR buffer = nullptr;
  // With FORMAT_MESSAGE_ALLOCATE_BUFFER the function allocates the text itself and stores its
  // address through the cast pointer, so the buffer must be released with LocalFree. As no
  // arguments are passed, inserts such as %1 have to be ignored.
  const DWORD length =
      FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, code, 0, reinterpret_cast<LPWSTR>(&buffer), 0, nullptr);
  WString text;
  if (length != 0 && buffer != nullptr) text.assign(buffer, length);
  if (buffer != nullptr) LocalFree(buffer);
  while (!text.empty() && (text.back() == u'\n' || text.back() == u'\r' || text.back() == u' ')) text.pop_back();
  // A code the system has no text for is shown as its number, so the message does not end in an
  // empty reason.
  if (text.empty()) text = Utf8ToWide(std::to_string(code));
  return text;
}

// A paper size's display name without the size in parentheses at its end.
WString NameWithoutSize(const WString& display) {
  // Searches from the end, so that parentheses in the name itself survive: "Card (old) (100 x 150
  // mm)" becomes "Card (old)". A text that begins with the parenthesis, or has no space before it,
  // is returned whole.
  const size_t open = display.rfind(u'(');
  if (open == WString::npos || open == 0 || display[open - 1] != u' ') return display;
  return display.substr(0, open - 1);
}

}  // namespace

// The dialog's model
// -------------------------------------------------------------------------------------

WString NewFormName(IDataMgr& dataMgr) { return LoadCustomFormString(dataMgr, kNewFormNameId); }

// Spreads a stored form over the dialog's options. A width of 210000 in the record becomes 2100,
// and a remainder below 100 is dropped. The form's key becomes the list's selection, by which OK,
// Save and Delete later recognise that a stored form is meant.
void ApplyFormToDialog(IDataMgr& dataMgr, const PaperFormRecord& record) {
  SetOptionWide(dataMgr, "CustomFormName", record.name);
  SetOptionInt(dataMgr, "CustomFormWidth", static_cast<LONG>(record.width / 100));
  SetOptionInt(dataMgr, "CustomFormLength", static_cast<LONG>(record.length / 100));
  // Kind 1 is the shared form. ReadFormFromDialog turns "On" back into 1 and anything else into 2.
  dataMgr.SetOptionString("ShareCustomForm", record.kind == 1 ? "On" : "Off");
  dataMgr.SetOptionString("IsSelectCommonForm", record.kind == 1 ? "True" : "False");
  dataMgr.SetOptionString("CustomFormListView", record.key);
  SetOptionWide(dataMgr, "CustomFormSizeInfo", record.displayText);
  // Nothing differs from the store yet; typing in the name box or choosing another paper type sets
  // this to "Enable".
  dataMgr.SetOptionString("SaveCustomForm", "Disable");
  dataMgr.SetOptionString("AddCustomForm", "Off");
  dataMgr.SetOptionString("PaperType_CustomForm", PaperTypeOption(record.paperType));
}

// Empties the dialog after a deletion. Unlike InitNewForm it starts from A4 whatever the current
// paper is, and it leaves "AddCustomForm" as it stands.
void ResetToNewForm(IDataMgr& dataMgr) {
  SetOptionWide(dataMgr, "CustomFormName", NewFormName(dataMgr));
  SetOptionInt(dataMgr, "CustomFormWidth", 2100);
  SetOptionInt(dataMgr, "CustomFormLength", 2970);
  // DefaultShareValue is also assigned by the add box's handler and by the share box's Update, so
  // the result depends on which of them ran last.
  dataMgr.SetOptionString("ShareCustomForm", DefaultShareValue());
  dataMgr.SetOptionString("CustomFormListView", "None");
  SetOptionWide(dataMgr, "CustomFormSizeInfo", WString());
  dataMgr.SetOptionString("SaveCustomForm", "Disable");
  dataMgr.SetOptionString("PaperType_CustomForm", "None");
  dataMgr.SetOptionString("IsSelectCommonForm", "False");
}

// True means that the caller may go on. For a form wider than it is long, such as 2970 by 2100,
// the user is told, the two values are exchanged and the answer is still false: the action stops
// with 2100 by 2970 in the options, and the next attempt passes. Equal sides are accepted. A value
// that cannot be read stops the caller without a message.
bool CheckFormOrientation(IDataMgr& dataMgr, HWND owner) {
  LONG width = 0;
  LONG length = 0;
  if (FAILED(GetOptionInt(dataMgr, "CustomFormWidth", width)) ||
      FAILED(GetOptionInt(dataMgr, "CustomFormLength", length)))
    return false;
  if (width <= length) return true;
  CCstMessage_87(&dataMgr, FormStringModules(dataMgr), owner).Show();
  SetOptionInt(dataMgr, "CustomFormWidth", length);
  SetOptionInt(dataMgr, "CustomFormLength", width);
  return false;
}

// Gathers a record from the options. Key, flags and display text are not filled in; they are known
// once the store has been asked.
PaperFormRecord ReadFormFromDialog(IDataMgr& dataMgr) {
  PaperFormRecord record;
  LONG width = 0;
  LONG length = 0;
  // Unreadable and negative values become 0 before the cast, since -1 as a DWORD would be
  // 4294967295.
  if (FAILED(GetOptionInt(dataMgr, "CustomFormWidth", width)) || width < 0) width = 0;
  if (FAILED(GetOptionInt(dataMgr, "CustomFormLength", length)) || length < 0) length = 0;
  record.width = static_cast<DWORD>(width) * 100;
  record.length = static_cast<DWORD>(length) * 100;
  // The whole sheet is imageable; vertical values count up from its lower edge.
  record.left = 0;
  record.bottom = 0;
  record.right = record.width;
  record.top = record.length;
  record.kind = ReadFormOption(&dataMgr, "ShareCustomForm") == "On" ? 1 : 2;
  if (FAILED(GetOptionWide(dataMgr, "CustomFormName", record.name))) record.name.clear();
  record.paperType = PaperTypeOf(ReadFormOption(&dataMgr, "PaperType_CustomForm"));
  return record;
}

// Returns the dialog item whose size leaves no room between the margins, or 0 when there is no
// conflict or the margins cannot be read. When both directions fail, the width is reported.
int FindMarginsConflict(IDataMgr& dataMgr, CMargins& margins, const PaperFormRecord& record) {
  constexpr int kGeneralEntry = 7;
  int entry = kGeneralEntry;
  // Entries 1 to 6 belong to particular papers and are matched by display name, since the record
  // read from the dialog carries no key. Without a match the general entry, 7, is used.
  for (int candidate = 1; candidate <= 6; ++candidate) {
    std::string paper;
    if (!margins.GetPaperSize(paper, candidate) || paper == "NotDefined") continue;
    WString display;
    if (!GetOptionDisplayNameString(dataMgr, "PaperSize", paper, display)) continue;
    if (NameWithoutSize(display) == record.name) {
      entry = candidate;
      break;
    }
  }
  LONG left = 0;
  LONG top = 0;
  LONG right = 0;
  LONG bottom = 0;
  if (!margins.GetMargins(entry, left, top, right, bottom)) return 0;
  const long long width = record.width / 100;
  const long long length = record.length / 100;
  // Margins that meet exactly are a conflict too: 50 and 50 on a width of 100 leave nothing to
  // print on. The sum is made in 64 bits, so large margins cannot overflow it.
  if (static_cast<long long>(left) + right >= width) return kCustomFormWidthItem;
  if (static_cast<long long>(top) + bottom >= length) return kCustomFormLengthItem;
  return 0;
}

// The dialog
// -----------------------------------------------------------------------------------------------

CDlgCustomForm::CDlgCustomForm(Otui::CSystemUIInfo* info, IDataMgr* dataMgr, std::string name, bool permission)
    : CDspDlg(info, dataMgr, std::move(name), permission), m_forms(FormsOf(m_dataMgr)) {}

// The current "PaperSize" value doubles as the key of a stored form; a paper that is no custom
// form is not found and gives a new one. The options are filled before the base class initialises
// the dialog, so what it reads from them is already this form.
INT_PTR CDlgCustomForm::OnInitDialog(CMsgInfo* msg) {
  const std::string paper = ReadFormOption(m_dataMgr, "PaperSize");
  PaperFormRecord record;
  if (m_forms != nullptr && !paper.empty() && m_forms->FindFormByKey(paper, record))
    ApplyFormToDialog(*m_dataMgr, record);
  else
    InitNewForm();
  return CDspDlg::OnInitDialog(msg);
}

// A new form starts from the page size the user had specified, if that is the current paper, and
// otherwise from A4. Width and length fall back separately when one of them cannot be read.
void CDlgCustomForm::InitNewForm() {
  SetOptionWide(*m_dataMgr, "CustomFormName", NewFormName(*m_dataMgr));
  LONG width = 2100;
  LONG length = 2970;
  if (ReadFormOption(m_dataMgr, "PaperSize") == "SpecifySize") {
    LONG value = 0;
    if (SUCCEEDED(GetOptionInt(*m_dataMgr, "CustomPageWidth", value))) width = value;
    if (SUCCEEDED(GetOptionInt(*m_dataMgr, "CustomPageLength", value))) length = value;
  }
  SetOptionInt(*m_dataMgr, "CustomFormWidth", width);
  SetOptionInt(*m_dataMgr, "CustomFormLength", length);
  m_dataMgr->SetOptionString("ShareCustomForm", "On");
  m_dataMgr->SetOptionString("CustomFormListView", "None");
  SetOptionWide(*m_dataMgr, "CustomFormSizeInfo", WString());
  m_dataMgr->SetOptionString("PaperType_CustomForm", "None");
  // Adding is offered on the document sheet alone, and only while there are fewer common forms
  // than the maximum. When it stays "Off" with no form selected in the list,
  // CButton_SaveCustomForm::ApplyState disables Save.
  const bool documentSheet = m_info != nullptr && m_info->sheetKind == Otui::kSheetKindDocument;
  bool adding = false;
  if (documentSheet && m_forms != nullptr) {
    adding = m_forms->CountCommonForms() < m_forms->GetMaxCommonForms(m_dataMgr);
    if (m_forms->CanAccessFormDatabase() == 1) m_dataMgr->SetOptionString("ShareCustomForm", "Off");
  }
  m_dataMgr->SetOptionString("AddCustomForm", adding ? "On" : "Off");
}

// When `restore` is false, OnOK has not replaced the paper by its default, so there is nothing to
// put back.
void CDlgCustomForm::RestorePaperSize(const std::string& saved, bool restore) {
  if (restore) m_dataMgr->SetOptionString("PaperSize", saved);
}

// Makes a stored form the document's paper. On each failing path the former paper is put back
// before returning false, so OnOK can leave the dialog open with the settings as they were.
bool CDlgCustomForm::SelectListForm(const std::string& key, const std::string& saved, bool restore) {
  ICstHandler* handler = m_dataMgr->GetConstraintHandler();
  // A list that cannot be read leaves `offered` false and is treated like a form that is not
  // offered.
  std::list<std::string> options;
  bool offered = false;
  if (SUCCEEDED(GetOptionNameList(*m_dataMgr, "PaperSize", options, kPaperSizeListFlags)))
    for (const std::string& option : options) offered = offered || option == key;
  if (!offered) {
    // The default paper would print without a word: the paper stays as it
    // was and the user hears why.
    RestorePaperSize(saved, restore);
    WString name;
    if (FAILED(GetOptionWide(*m_dataMgr, "CustomFormName", name))) name.clear();
    ShowNamedMessage(*m_dataMgr, m_window, kFormUnusableCaptionId, kFormUnusableTextId, {name});
    return false;
  }
  if (!m_dataMgr->ExecuteConstraintActionWithMessages("PaperSize", key, handler, m_window)) {
    RestorePaperSize(saved, restore);
    return false;
  }
  // Setting "True" through the constraint engine runs the rules tied to this option. The plain
  // reset that follows puts it back, so that the next OK is a change to "True" again.
  m_dataMgr->ExecuteConstraintActionWithMessages("IsCustomDlgReadyToClose", "True", handler, m_window);
  m_dataMgr->SetOptionString("IsCustomDlgReadyToClose", "False");
  // The output paper is given its own value once more, so that its constraints are run with the
  // new paper in place.
  const std::string output = ReadFormOption(m_dataMgr, "OutputPaperSize");
  if (!output.empty()) m_dataMgr->ExecuteConstraintActionWithMessages("OutputPaperSize", output, handler, m_window);
  return true;
}

// Uses the entered numbers as a one-time size without storing a form. Any answer but OK puts the
// former paper back.
bool CDlgCustomForm::SelectEnteredSize(const std::string& saved, bool restore) {
  CCstMessage_102 message(m_dataMgr, FormStringModules(*m_dataMgr), m_window);
  if (message.ShowWithArgs(4085, 4086) != IDOK) {
    RestorePaperSize(saved, restore);
    return false;
  }
  ICstHandler* handler = m_dataMgr->GetConstraintHandler();
  LONG width = 0;
  LONG length = 0;
  if (SUCCEEDED(GetOptionInt(*m_dataMgr, "CustomFormWidth", width)) &&
      SUCCEEDED(GetOptionInt(*m_dataMgr, "CustomFormLength", length))) {
    // The size is set before the paper is switched to "SpecifySize", so the switch finds the new
    // numbers in place.
    ExecuteConstraintActionIntWithMessages(*m_dataMgr, "CustomPageWidth", width, handler, m_window);
    ExecuteConstraintActionIntWithMessages(*m_dataMgr, "CustomPageLength", length, handler, m_window);
  }
  if (!m_dataMgr->ExecuteConstraintActionWithMessages("PaperSize", "SpecifySize", handler, m_window)) {
    RestorePaperSize(saved, restore);
    return false;
  }
  return true;
}

// The checks run first and leave the paper untouched when they fail. Then the paper is moved to
// its default, the choice is applied from there, and the dialog closes only when that choice was
// accepted.
INT_PTR CDlgCustomForm::OnOK(CMsgInfo* msg) {
  if (!Validate(msg)) return 0;
  if (!CheckFormOrientation(*m_dataMgr, GetParentWnd() != nullptr ? GetParentWnd() : m_window)) {
    if (msg != nullptr) msg->PostUpdate();
    return 0;
  }
  std::string listed;
  if (FAILED(m_dataMgr->GetOptionString("CustomFormListView", listed))) return 0;
  std::vector<std::string> defaults;
  std::string saved;
  // The default is applied only if it is known and the present paper could be saved; otherwise a
  // refused choice could not be undone.
  const bool restore = SUCCEEDED(m_dataMgr->GetFeatureAttributeValues("PaperSize", "DefaultOption", defaults)) &&
                       !defaults.empty() && SUCCEEDED(m_dataMgr->GetOptionString("PaperSize", saved));
  // From the default the engine brings along what the form's paper needs.
  if (restore) m_dataMgr->SetOptionString("PaperSize", defaults.front());
  const bool chosen = listed != "None" ? SelectListForm(listed, saved, restore) : SelectEnteredSize(saved, restore);
  if (!chosen) {
    if (msg != nullptr) msg->PostUpdate();
    return 0;
  }
  // Read afresh, because the constraints run above may have left another paper than the one
  // requested. The poster check is an optional service and is skipped when it is not supplied.
  const std::string paper = ReadFormOption(m_dataMgr, "PaperSize");
  if (!paper.empty())
    if (const DisplayServices services = GetDisplayServices(); services.checkPoster)
      services.checkPoster(*m_dataMgr, "PaperSize", paper);
  return EndDialog(m_window, IDOK);
}

// The name
// -------------------------------------------------------------------------------------------------

LRESULT CEditBox_CustomFormName::OnCommand(CMsgInfo* msg) {
  if (msg == nullptr || msg->GetMessage() != WM_COMMAND) return 0;
  if (HIWORD(msg->GetWParam()) == EN_CHANGE) {
    // EN_CHANGE also arrives when the program sets the text, so the focus test singles out the
    // user's typing. Once Save is enabled, further keystrokes cause no more updates from here.
    if (m_window != nullptr && GetFocus() == m_window && ReadFormOption(m_dataMgr, "SaveCustomForm") == "Disable") {
      m_dataMgr->SetOptionString("SaveCustomForm", "Enable");
      msg->PostUpdate();
    }
    return 1;
  }
  return CEditBoxMBCS::OnCommand(msg);
}

LRESULT CEditBox_CustomFormName::OnEditUpdate(CMsgInfo*) {
  if (!m_info) return 1;
  WString text = GetEditText();
  // A text that had to be shortened is written back to the box with the caret at its end.
  if (TruncateToLimit(text)) SetTextCaretEnd(text);
  if (text != m_info->GetText()) {
    m_info->SetText(text);
    m_info->WriteValue();
  }
  return 1;
}

// A name must not be empty or begin with a space or a backslash, and HexKeyNameProblem must have
// no objection to it. The test for an empty text has to stand before front(), which is undefined
// on an empty string.
bool CEditBox_CustomFormName::IsLengthValid(const WString& text) {
  return CEditBoxMBCS::IsLengthValid(text) && !text.empty() && text.front() != u' ' && text.front() != u'\\' &&
         HexKeyNameProblem(text).empty();
}

void CEditBox_CustomFormName::ShowValueError() {
  CCstMessage_96(m_dataMgr, StringModules(), m_dialog).ShowWithArgs(GetFeatureName());
}

// Save
// -----------------------------------------------------------------------------------------------------

void CButton_SaveCustomForm::ApplyState() {
  if (ReadFormOption(m_dataMgr, "AddCustomForm") != "Off" ||
      ReadFormOption(m_dataMgr, "CustomFormListView") != "None") {
    CButton::ApplyState();
    return;
  }
  SetState(kCtrlStateDisabled, nullptr);
}

bool CButton_SaveCustomForm::ReadFormFromDialog(PaperFormRecord& record) {
  // The qualification is needed: inside the class the plain name would find this member instead of
  // the free function.
  record = Otpf::ReadFormFromDialog(*m_dataMgr);
  return true;
}

void CButton_SaveCustomForm::ShowStoreFailure(const PaperFormRecord& record) {
  // The error code is fetched before anything else, as later calls may overwrite it. For the same
  // reason this method has to be called directly after the store's failed call.
  const DWORD error = GetLastError();
  ShowNamedMessage(*m_dataMgr, m_dialog, kStoreRefusedCaptionId, kStoreRefusedTextId, {record.name, ErrorText(error)});
  if (m_forms != nullptr) m_forms->Reload();
}

// True means a conflict and stops the save. Where the margins do not apply or cannot be obtained,
// the answer is false and the save goes on.
bool CButton_SaveCustomForm::CheckMargins(const PaperFormRecord& record) {
  if (ReadFormOption(m_dataMgr, "PDLKind") == "PS" || IsDeviceSheet(m_uiInfo)) return false;
  const DisplayServices services = GetDisplayServices();
  if (!services.createMargins) return false;
  const std::unique_ptr<CMargins> margins = services.createMargins(*m_dataMgr);
  if (margins == nullptr) return false;
  const int failing = FindMarginsConflict(*m_dataMgr, *margins, record);
  if (failing == 0) return false;
  CCstMessage_51(m_dataMgr, FormStringModules(*m_dataMgr), m_dialog).Show();
  // The conflict is reported as a dialog item number, so it can be used directly to lead the user
  // to the offending size.
  if (HWND box = GetDlgItem(m_dialog, failing)) SetFocus(box);
  return true;
}

// Permission is settled before the user is asked to confirm, so nobody agrees to a change that is
// then forbidden. The margins are checked after the confirmation and before the store is touched.
bool CButton_SaveCustomForm::OverwriteForm(PaperFormRecord& record) {
  CForm* forms = m_forms;
  if (forms == nullptr) return false;
  if (!forms->CanModifyForm(record, forms->CanAccessFormDatabase())) {
    CCstMessage_98(m_dataMgr, FormStringModules(*m_dataMgr), m_dialog).ShowWithArgs(record.name);
    if (HWND name = GetDlgItem(m_dialog, kCustomFormNameItem)) SetFocus(name);
    return false;
  }
  if (CCstMessage_97(m_dataMgr, FormStringModules(*m_dataMgr), m_dialog).ShowWithArgs(4075, 4076, record.name) != IDYES)
    return false;
  if (CheckMargins(record)) return false;
  if (!forms->UpdateForm(record)) {
    ShowStoreFailure(record);
    return false;
  }
  return true;
}

// Saves the options as a form. An existing name and kind leads to an overwrite, anything else to a
// new form. The stored form is then selected in the list, and the controls are updated whether or
// not the save succeeded.
LRESULT CButton_SaveCustomForm::OnCommand(CMsgInfo* msg) {
  CForm* forms = m_forms;
  if (forms == nullptr) return 1;
  if (!CheckFormOrientation(*m_dataMgr, m_dialog)) {
    if (msg != nullptr) msg->PostUpdate();
    return 1;
  }
  PaperFormRecord record;
  ReadFormFromDialog(record);
  // The name reaches the model with every keystroke, before the box checks
  // it: a name no store keeps is refused as the box refuses it.
  if (!HexKeyNameProblem(record.name).empty()) {
    CCstMessage_96(m_dataMgr, FormStringModules(*m_dataMgr), m_dialog).ShowWithArgs("CustomFormName");
    if (HWND name = GetDlgItem(m_dialog, kCustomFormNameItem)) SetFocus(name);
    if (msg != nullptr) msg->PostUpdate();
    return 1;
  }
  const bool adding = ReadFormOption(m_dataMgr, "AddCustomForm") == "On";
  DWORD flags = 0;
  bool saved = false;
  if (forms->IsFormNameUsed(record.name, record.kind, flags)) {
    // The flags found with the existing form travel in the record to CanModifyForm and UpdateForm.
    record.flags = flags;
    saved = OverwriteForm(record);
  } else {
    saved = forms->AddForm(record);
    if (!saved) ShowStoreFailure(record);
  }
  if (saved) {
    PaperFormRecord stored;
    // The record read from the dialog has no key, so the form is looked up again to learn the one
    // it is stored under, which the list selection needs.
    if (forms->FindFormByName(record.name, record.kind, stored)) {
      // The paper sizes are built from the stores: the form becomes one.
      std::list<std::string> options;
      GetOptionNameList(*m_dataMgr, "PaperSize", options, 0);
      if (adding) m_dataMgr->SetOptionString("AddCustomForm", "Off");
      m_dataMgr->SetOptionString("CustomFormListView", stored.key);
      m_dataMgr->SetOptionString("SaveCustomForm", "Disable");
    }
  }
  if (msg != nullptr) msg->PostUpdate();
  return 1;
}

// Delete
// ---------------------------------------------------------------------------------------------------

CButton_DeleteCustomForm::~CButton_DeleteCustomForm() = default;

// A second call finds m_info set and does nothing. If the check cannot be installed, the button is
// hidden. The add and share boxes below follow the same pattern.
bool CButton_DeleteCustomForm::Create(CToolTip* toolTip) {
  if (m_info) return true;
  if (!InstallFormCheck(*this, m_handler, toolTip)) {
    SetState(kCtrlStateHidden, nullptr);
    return false;
  }
  return true;
}

LRESULT CButton_DeleteCustomForm::OnCommand(CMsgInfo* msg) {
  CForm* forms = m_forms;
  const std::string key = ReadFormOption(m_dataMgr, "CustomFormListView");
  PaperFormRecord record;
  // Without a store, a selection or a stored form behind the key there is nothing to delete, and
  // the user is not asked.
  if (forms == nullptr || key.empty() || key == "None" || !forms->FindFormByKey(key, record)) return 1;
  if (CCstMessage_97(m_dataMgr, FormStringModules(*m_dataMgr), m_dialog).ShowWithArgs(4083, 4084, record.name) != IDYES)
    return 1;
  CCstMessageCreator creator(m_dataMgr, FormStringModules(*m_dataMgr), m_dialog);
  // The constraint action runs while the form is still in the store and the list still names it.
  m_dataMgr->ExecuteConstraintAction(GetFeatureName(), std::string(), m_handler.get(), &creator);
  forms->DeleteForm(record);
  // The options still describe the deleted form, and its key would lead nowhere.
  ResetToNewForm(*m_dataMgr);
  std::vector<PaperFormRecord> left;
  // With no form left there is nothing more to delete, so the focus moves to the next control. If
  // the forms cannot be listed, it stays.
  if (forms->EnumForms(left, CForm::kEnumCommon | CForm::kEnumLocal, false) && left.empty())
    if (HWND next = GetNextDlgTabItem(m_dialog, m_window, FALSE)) SetFocus(next);
  if (msg != nullptr) msg->PostUpdate();
  return 1;
}

// Add and share
// --------------------------------------------------------------------------------------------

namespace {

// Selects the option the box's check means through the creator; true when
// the holder took it.
bool SelectChecked(CCheckBox& box, CDspInfo* info, HWND dialog, CCstMessageCreator& creator) {
  if (info == nullptr) return false;
  // The tick is translated in two steps, first to the option it stands for and then to that
  // option's position among those shown, which is what SelectByCtrlIndex expects. If the option is
  // not shown, the box is redrawn from its state, so the tick does not claim a choice that was not
  // made.
  const bool checked = IsDlgButtonChecked(dialog, box.GetCtrlId()) == BST_CHECKED;
  const int position = ShownPositionOfOption(info, box.FindOptionIndex(checked));
  if (position < 0) {
    box.UpdateStateDisplay();
    return false;
  }
  return info->SelectByCtrlIndex(&creator, position);
}

}  // namespace

CCheckBox_AddCustomForm::~CCheckBox_AddCustomForm() = default;

bool CCheckBox_AddCustomForm::Create(CToolTip* toolTip) {
  if (m_info) return true;
  if (!InstallFormCheck(*this, m_handler, toolTip)) {
    SetState(kCtrlStateHidden, nullptr);
    return false;
  }
  return true;
}

LRESULT CCheckBox_AddCustomForm::OnCommand(CMsgInfo* msg) {
  CCstMessageCreator_AddCustomForm creator(m_dataMgr, FormStringModules(*m_dataMgr), m_dialog);
  if (SelectChecked(*this, m_info.get(), m_dialog, creator) && ReadFormOption(m_dataMgr, "ShareCustomForm") == "Off")
    DefaultShareValue() = "Off";
  // The option is asked rather than the box, since the selection may have been refused.
  if (ReadFormOption(m_dataMgr, "AddCustomForm") == "On") {
    SetOptionWide(*m_dataMgr, "CustomFormName", NewFormName(*m_dataMgr));
    m_dataMgr->SetOptionString("CustomFormListView", "None");
    m_dataMgr->SetOptionString("PaperType_CustomForm", "None");
    // The list hears of the lost selection and writes a blank new form.
    if (HWND list = GetDlgItem(m_dialog, kCustomFormListItem)) {
      // Starting at -1 searches the list from its first row; the result is -1 when no row is
      // selected.
      const auto row = static_cast<int>(SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
      if (row >= 0) {
        LVITEMW item{};
        // The mask limits the change to the selection bit, and a state of 0 clears it; the row's
        // other states stay as they are.
        item.stateMask = LVIS_SELECTED;
        item.state = 0;
        SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
      }
    }
  }
  if (msg != nullptr) msg->PostUpdate();
  return 1;
}

CCheckBox_ShareCustomForm::~CCheckBox_ShareCustomForm() = default;

bool CCheckBox_ShareCustomForm::Create(CToolTip* toolTip) {
  if (m_info) return true;
  if (!InstallFormCheck(*this, m_handler, toolTip)) {
    SetState(kCtrlStateHidden, nullptr);
    return false;
  }
  return true;
}

LRESULT CCheckBox_ShareCustomForm::OnCommand(CMsgInfo* msg) {
  CCstMessageCreator_ShareCustomForm creator(m_dataMgr, FormStringModules(*m_dataMgr), m_dialog);
  // Whether the selection was accepted makes no difference here: the update that follows shows the
  // state in force.
  SelectChecked(*this, m_info.get(), m_dialog, creator);
  if (msg != nullptr) msg->PostUpdate();
  return 1;
}

LRESULT CCheckBox_ShareCustomForm::Update() {
  DefaultShareValue() = "On";
  return CCheckBox::Update();
}

// Paper type, size text, OK and Cancel
// ---------------------------------------------------------------------

LRESULT CComboBox_PaperType_CustomForm::OnSelChange(CMsgInfo* msg) {
  if (!m_info) return 0;
  const auto position = static_cast<int>(SendDlgItemMessageW(m_dialog, m_ctrlId, CB_GETCURSEL, 0, 0));
  // The combo box counts the visible entries, while the selected index counts all options: if the
  // second of three were hidden, position 1 would mean index 2. No selection gives -1, and
  // choosing the current entry again changes nothing.
  if (position >= 0 && m_info->VisibleToIndex(position) != m_info->GetSelIndex()) {
    CCstMessageCreator creator(m_dataMgr, FormStringModules(*m_dataMgr), m_dialog);
    const bool accepted = m_info->SelectByCtrlIndex(&creator, position);
    // As in the name box, Save is enabled only for a change made while the control has the focus,
    // and only once the new type has been accepted.
    if (accepted && m_window != nullptr && GetFocus() == m_window &&
        ReadFormOption(m_dataMgr, "SaveCustomForm") == "Disable")
      m_dataMgr->SetOptionString("SaveCustomForm", "Enable");
  }
  if (msg != nullptr) msg->PostUpdate();
  UpdateToolTipText();
  return 0;
}

LRESULT CStaticText_FormSizeInfo::Update() {
  WString text;
  // A text that cannot be read clears the field, so the size of an earlier form does not remain on
  // show.
  if (FAILED(GetOptionWide(*m_dataMgr, "CustomFormSizeInfo", text))) text.clear();
  SetDlgItemTextW(m_dialog, m_ctrlId, text.c_str());
  ApplyState();
  return 0;
}

// On a device sheet the dialog has no OK button and is left through Cancel, which is labelled as a
// close button there.
bool CButton_CustomFormOK::Create(CToolTip* toolTip) {
  if (IsDeviceSheet(m_uiInfo)) {
    SetState(kCtrlStateHidden, nullptr);
    return false;
  }
  return CButton::Create(toolTip);
}

WString CButton_CustomFormCancel::MakeDisplayText() {
  if (IsDeviceSheet(m_uiInfo)) return LoadCustomFormString(*m_dataMgr, kCloseTextId);
  return CButton::MakeDisplayText();
}

}  // namespace Otpf
