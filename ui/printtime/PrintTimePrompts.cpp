// The prompts and checks at document start: the job's effective type, the
// fax destination, the secure-print input, the account details, and the
// settings each job type needs. A failed check shows a numbered message and
// makes STARTDOC fail, so the job never starts.

#include <cstring>
#include <string>
#include <vector>

#include <objbase.h>
#include <winerror.h>
#include "pf/common/LocaleHelpers.h"
#include "pf/common/TextHelpers.h"
#include "pf/constraint/CstHandler.h"
#include "pf/constraint/CstMessageCatalogue.h"
#include "pf/ddm/JobOwnerModule.h"
#include "pf/description/DeviceDescription.h"
#include "pf/description/PreConfigInfo.h"
#include "pf/devmode/DocPropFile.h"
#include "pf/layout/LayoutHandler.h"
#include "pf/layout/ResourceHandler.h"
#include "pf/model/CustomizeInfo.h"
#include "pf/model/DataMgr.h"
#include "pf/model/DeviceModelMgr.h"
#include "pf/model/Feature_ComputedDefaults.h"
#include "pf/model/ModelQueries.h"
#include "ui/controls/DFaxHandlerProxy.h"
#include "ui/display/DisplayServices.h"
#include "ui/printtime/DocEvent.h"
#include "ui/printtime/PrintTimeData.h"
#include "ui/common/SystemUIInfo.h"
#include "ui/controls/TabHelpers.h"

namespace Otui {
namespace {

// The one-time fax file holds at most the module's exchange bytes less one.
constexpr DWORD kMostOneTimeFaxBytes = 25711;

// An option that cannot be read counts as not having the value, so callers cannot tell the two
// cases apart.
bool HasOption(Otpf::IDataMgr& data, const char* feature, const char* option) {
  std::string value;
  return SUCCEEDED(data.GetOptionString(feature, value)) && value == option;
}

// A text option read as UTF-16; empty when it cannot be read.
WString WideOption(Otpf::IDataMgr& data, const std::string& feature) {
  WString value;
  if (FAILED(GetOptionWide(data, feature, value))) value.clear();
  return value;
}

std::string NarrowOption(Otpf::IDataMgr& data, const std::string& feature) {
  std::string value;
  if (FAILED(data.GetOptionString(feature, value))) value.clear();
  return value;
}

// "<stem>_Admin" in administrator mode, "<stem>_User" otherwise (also when
// the mode cannot be read).
std::string ModeFeature(Otpf::IDataMgr& data, const char* stem) {
  // With the stem "BillingID" this gives "BillingID_Admin" or "BillingID_User".
  return std::string(stem) + (HasOption(data, "AccountMode", "Administrator") ? "_Admin" : "_User");
}

// A regular file inside the user's temporary folder, reached through no
// link (the rule of the document-property hand-off files).
bool IsOneTimeFilePath(const WString& path) {
  if (!Otpf::IsUsableDocPropFilePath(path)) return false;
  const DWORD attributes = GetFileAttributesW(path.c_str());
  // A missing file is reported as INVALID_FILE_ATTRIBUTES, which has every bit set, so it is
  // tested by itself before the single bits are looked at.
  return attributes != INVALID_FILE_ATTRIBUTES &&
         !(attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT));
}

}  // namespace

// The data manager gets plain pointers to handlers that this object owns. Without a description
// both stay null, and a layout handler that fails to initialise is dropped, so code using the
// manager must expect a null handler.
CPrintTimeData::CPrintTimeData(Otpf::IDeviceModelMgr* model, Otpf::CDeviceDescription_PlugIn* description)
    : m_description(description), m_owner(GetActiveWindow()) {
  m_data.SetDeviceModelMgr(model);
  if (description != nullptr) {
    m_resources = std::make_unique<Otpf::CResourceHandler>(description->GetDirectory());
    m_layout = std::make_unique<Otpf::CLayoutHandler>();
    if (!m_layout->Initialize(description, model)) m_layout.reset();
  }
  m_data.SetResourceHandler(m_resources.get());
  m_data.SetLayoutHandler(m_layout.get());
  // Looked up last, because it is asked of the data manager, which by now has its model and
  // handlers.
  m_modules = Otpf::StringModulesOf(&m_data);
}

// The handlers are declared after m_data and so are destroyed before it. Detaching them here keeps
// the manager from holding pointers to destroyed objects during its own destruction.
CPrintTimeData::~CPrintTimeData() {
  m_data.SetConstraintHandler(nullptr);
  m_data.SetLayoutHandler(nullptr);
  m_data.SetResourceHandler(nullptr);
}

bool CPrintTimeData::UseConstraintHandler() {
  if (m_description == nullptr) return false;
  m_constraints = Otpf::CCstHandler::Create(m_description, m_data.GetDeviceModelMgr());
  // Set even when creation failed, so the manager then holds null and not an earlier handler.
  m_data.SetConstraintHandler(m_constraints.get());
  return m_constraints != nullptr;
}

// Stores the type in the job information. The prompts and checks below read it from there and not
// from the model, so this must run before them.
void CDocEvent::SetJobTypeItem() {
  std::string jobType;
  if (!DetermineJobType(jobType)) jobType = "NormalPrint";
  m_jobInfo.SetItemString(Otpf::kJobItemJobType, jobType.c_str());
}

// Looks first at the value enforced by the pre-configuration, then at the model's option. An
// enforced or locked type sets m_jobTypeFixed, which later decides whether a secure print may fall
// back to normal and whether a form needs a name. False means that no type could be read.
bool CDocEvent::DetermineJobType(std::string& jobType) {
  m_jobTypeFixed = false;
  if (m_printer != nullptr) {
    Otpf::CPreConfigInfo preConfig(m_printer);
    // An enforced but empty value is passed over, and the model decides.
    if (preConfig.GetEnforcedValue("JobType", jobType) && !jobType.empty()) {
      m_jobTypeFixed = true;
      return true;
    }
  }
  if (!m_modelOpen || FAILED(m_model->GetOptionString("JobType", jobType))) return false;
  // A locked type returns before the device checks below, so it is kept even when the device lacks
  // the hardware for it.
  if (Otpf::CCustomizeInfo(m_model.get()).IsLocked("JobType")) {
    m_jobTypeFixed = true;
    return true;
  }
  // A type the device cannot take prints as a normal job.
  auto has = [this](const char* feature) { return ReadOption(feature) == "True"; };
  // A mailbox needs the hard disk itself, while the three held job types accept a RAM disk
  // instead. SecurePrint with HardDisk "False" and RamDisk "True" stays as it is; with neither
  // "True" it becomes NormalPrint. A feature that reads as something other than "True" counts as
  // absent.
  if (jobType == "SaveToMailBox" && !has("HardDisk")) jobType = "NormalPrint";
  if ((jobType == "DelayedPrint" || jobType == "SamplePrint" || jobType == "SecurePrint") && !has("HardDisk") &&
      !has("RamDisk"))
    jobType = "NormalPrint";
  if (jobType == "Fax" && !has("FaxModule") && !has("FaxKit2")) jobType = "NormalPrint";
  return true;
}

// Returns 1 to let the job go on and -1 to stop it. The fax and secure-print steps come first, and
// the account prompt is reached only if they passed, so the user is not asked for details of a job
// that has already failed.
int CDocEvent::RunPrintTimePrompts() {
  if (!m_modelOpen) return 1;
  CPrintTimeData data(m_model.get(), m_description);
  int result = 1;
  const std::string jobType = m_jobInfo.GetItemString(Otpf::kJobItemJobType);
  // A one-time fax file that was read and stored takes the place of the dialog. If there is none,
  // or it cannot be used, the user is asked.
  if (jobType == "Fax" && !ReadOneTimeFaxFile()) {
    bool cancelled = false;
    if (!RunFaxDialog(data, cancelled)) {
      result = -1;
      // The last error tells the caller that the user cancelled; for other failures it is left
      // alone.
      if (cancelled) SetLastError(ERROR_PRINT_CANCELLED);
    }
  }
  if (!CheckSecurePrintInput(data)) result = -1;
  if (result != 1) return result;

  std::string system;
  // A model without a readable accounting system needs no account prompt, so the job goes on.
  if (FAILED(data.Data().GetOptionString("AccountingSystem", system))) return result;
  Otpf::IPrintTimeServices& services = Otpf::GetPrintTimeServices();
  if (system == "UseTool") {
    if (!Otpf::IsHelperComServerAvailable()) {
      OutputDebugStringA("otui: no credential component is installed: the job goes on without credentials\n");
      return result;
    }
    bool cancelled = false;
    // Cleared first, so that a result from an earlier document cannot pass for this one if COM
    // fails to start.
    m_credentialsObtained = false;
    // Must come before the query, which reads the component's parameter from a string of this
    // module.
    Otpf::LoadPrinterResourceModule(m_description);
    // There is no CoUninitialize here because QueryCredentialProvider makes that call. If COM
    // cannot be initialised, the credentials count as not obtained and the job stops.
    if (SUCCEEDED(CoInitialize(nullptr))) {
      Otpf::CredentialRequest request;
      request.scramblePassword = true;
      request.credentials = &m_credentials;
      m_credentialsObtained = services.QueryCredentialProvider(request, data.Owner(), &cancelled);
    }
    if (!m_credentialsObtained) {
      result = -1;
      if (cancelled) SetLastError(ERROR_PRINT_CANCELLED);
    }
  } else if (system == "Standard") {
    // Read again, because CheckSecurePrintInput may have turned a secure print into a normal one
    // in the meantime.
    const std::string type = m_jobInfo.GetItemString(Otpf::kJobItemJobType);
    // The order of the conditions is needed: the constraint handler is made only once the prompt
    // is known to be required, and it must be in place before the dialog opens.
    if (services.IsAccountPopupRequired(m_model.get(), type) && data.UseConstraintHandler() &&
        services.ShowEnterUserDetailsDialog(&data.Data(), data.Owner()) == Otpf::kUserDetailsCancelled) {
      result = -1;
      SetLastError(ERROR_PRINT_CANCELLED);
    }
  }
  return result;
}

// False stops the job. Both job types need a user ID, but only SecurePrint goes on to the
// passcode. An option that cannot be read also gives false, without a message.
bool CDocEvent::CheckSecurePrintInput(CPrintTimeData& data) {
  const std::string jobType = m_jobInfo.GetItemString(Otpf::kJobItemJobType);
  if (jobType != "SecurePrint" && jobType != "SamplePrint") return true;
  WString userId;
  if (FAILED(GetOptionWide(data.Data(), "SecurePrintUserID", userId))) return false;
  if (userId.empty()) {
    Otpf::CCstMessage_107(&data.Data(), data.Modules(), data.Owner()).Show();
    return false;
  }
  if (jobType != "SecurePrint") return true;
  WString passcode;
  if (FAILED(GetOptionWide(data.Data(), "SecurePrintPasscode", passcode))) return false;
  // Only the length is needed, so the passcode is wiped from memory before the comparison and
  // before a message can keep this function waiting.
  const size_t length = passcode.size();
  SecureZeroMemory(passcode.data(), passcode.size() * sizeof(WCHAR));
  // With a minimum of 4, a passcode of 4 digits passes and one of 3 leads to the messages below.
  if (static_cast<int>(length) >= Otpf::GetMinPasscodeDigits(data.Data())) return true;
  // An enforced or locked type may not be changed to a normal print, so the user is told and not
  // offered a choice.
  if (m_jobTypeFixed) {
    Otpf::CCstMessage_79(&data.Data(), data.Modules(), data.Owner()).Show();
    return false;
  }
  if (!Otpf::IsConsentAnswer(Otpf::CCstMessage_78(&data.Data(), data.Modules(), data.Owner()).Show())) return false;
  // Accepted: the job prints as a normal print.
  m_jobInfo.SetItemString(Otpf::kJobItemJobType, "NormalPrint");
  return true;
}

// Moves the text of the file named by "FileNameOneTime" into the job information and deletes the
// file. True means the text is stored; on false RunPrintTimePrompts opens the fax dialog instead.
bool CDocEvent::ReadOneTimeFaxFile() {
  if (!m_modelOpen) return false;
  WString path;
  if (FAILED(Otpf::GetOptionWide(*m_model, "FileNameOneTime", path)) || path.empty()) return false;
  // Applications can write this setting: only a regular file of the user's
  // temporary folder, reached through no link, is read (and deleted).
  if (!IsOneTimeFilePath(path)) {
    OutputDebugStringA("otui: the one-time fax file is not in the user's temporary folder: not used\n");
    return false;
  }
  // Sharing for reading only keeps others from opening the file for writing while its size is
  // taken and its content read.
  const HANDLE file =
      CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  const DWORD size = GetFileSize(file, nullptr);
  bool whole = false;
  std::vector<char> text;
  // Accepts 1 to 25711 bytes. The buffer is one byte longer, so the text ends with a zero even
  // though the file holds none; the largest file makes an item of 25712 bytes.
  if (size != INVALID_FILE_SIZE && size >= 1 && size <= kMostOneTimeFaxBytes) {
    text.assign(size + 1, 0);
    DWORD read = 0;
    // A short read counts as failure, so a partial fax text is not stored.
    whole = ReadFile(file, text.data(), size, &read, nullptr) && read == size;
  }
  CloseHandle(file);
  if (!whole) return false;
  const bool stored = m_jobInfo.SetItemBytes(Otpf::kJobItemFaxText, text.data(), size + 1);
  // Wiped before the result is tested, so the text is cleared from this buffer whether or not it
  // was stored.
  SecureZeroMemory(text.data(), text.size());
  if (!stored) return false;
  // Deleted only after the text is stored; a failure above leaves the file where it was.
  DeleteFileW(path.c_str());
  return true;
}

// Asks for the fax destination and stores the answer in the job information. The dialog's answer 1
// means accepted; anything else returns false, with the cancelled flag telling whether the user
// chose to stop.
bool CDocEvent::RunFaxDialog(CPrintTimeData& data, bool& cancelled) {
  cancelled = false;
  CPrintingUIInfo info(m_model->GetPrinter());
  Otpf::CDFaxHandlerProxy proxy(&info, &data.Data());
  std::string text;
  INT32 answer = 0;
  // Devices that support a cover sheet use the extended call, which can also return a block of fax
  // data besides the text.
  if (Otpf::IsDescriptionKeyTrue(m_model.get(), "CapSupport_ENABLE_FAX_COVER_SHEET")) {
    Otpf::FaxRecordHolder holder;
    answer = proxy.CallStartDocFaxEx(data.Owner(), text, holder, cancelled);
    if (answer == 1 && holder.block) {
      // The earlier fax data is wiped before it is replaced, since assign may release or only
      // partly overwrite the old memory.
      SecureZeroMemory(m_faxJob.data(), m_faxJob.size());
      m_faxJob.assign(holder.block.get(), holder.block.get() + holder.length);
    }
  } else {
    answer = proxy.CallStartDocFax(data.Owner(), text, cancelled);
  }
  if (answer != 1) {
    SecureZeroMemory(text.data(), text.size());
    return false;
  }
  if (Otpf::IsDescriptionKeyTrue(m_model.get(), "CapSupport_DOCMON")) {
    // The first two lines are the document monitor's; each line cut off
    // with its line feed.
    for (const DWORD item : {Otpf::kJobItemFaxAnswer1, Otpf::kJobItemFaxAnswer2}) {
      // Takes one line off the front on each round. From "a\nb\nrest" the first item gets "a", the
      // second "b", and "rest" is left as the fax text stored below.
      const size_t feed = text.find('\n');
      m_jobInfo.SetItemString(item, text.substr(0, feed).c_str());
      if (feed != std::string::npos) text.erase(0, feed + 1);
    }
  }
  m_jobInfo.SetItemString(Otpf::kJobItemFaxText, text.c_str());
  SecureZeroMemory(text.data(), text.size());
  return true;
}

// Returns 1 to go on and -1 after showing the message for the first setting found wanting. The job
// type checks come first, then the owner and billing checks.
int CDocEvent::ValidatePrintTimeSettings() {
  if (!m_modelOpen) return 1;
  CPrintTimeData data(m_model.get(), m_description);
  Otpf::IDataMgr& settings = data.Data();
  const std::string jobType = m_jobInfo.GetItemString(Otpf::kJobItemJobType);
  if (jobType == "SaveToMailBox") {
    // An option that cannot be read comes back empty, not "0", and so passes this test.
    if (NarrowOption(settings, "MailboxNumber") == "0") {
      Otpf::CCstMessage_108(&settings, data.Modules(), data.Owner()).Show();
      return -1;
    }
    // A name is needed only when it is to be entered by hand. Here an unreadable name counts as
    // empty and stops the job.
    if (HasOption(settings, "RetrieveDocType", "Manual") && WideOption(settings, "RetrieveDocName").empty()) {
      Otpf::CCstMessage_109(&settings, data.Modules(), data.Owner()).Show();
      return -1;
    }
  }
  // The form name is required here only if the type was enforced or locked; DetermineJobType sets
  // that mark.
  if (jobType == "Form" && m_jobTypeFixed && WideOption(settings, "FormName").empty()) {
    Otpf::CCstMessage_110(&settings, data.Modules(), data.Owner()).Show();
    return -1;
  }
  // The checks below apply when the account prompt is switched off for the current mode, since the
  // stored settings must then be complete. Any other value, or an unreadable one, ends the
  // validation successfully.
  if (!HasOption(settings, ModeFeature(settings, "AccountPopup").c_str(), "Off")) return 1;
  // Chooses the setting that holds the owner's name: the one for the current mode if the name is
  // to be entered, the login name otherwise.
  const std::string ownerFeature = HasOption(settings, ModeFeature(settings, "SpecifyJobOwnerName").c_str(), "EnterName")
                                       ? ModeFeature(settings, "JobOwnerName")
                                       : std::string("JobOwnerName_LoginName");
  const std::string selection = NarrowOption(settings, "AccountIDSelection");
  const std::string accounting = NarrowOption(settings, "SelectAccountingID");
  // An empty owner name is accepted if jobs are identified by billing ID, or if the accounting ID
  // is "AccountID" or "None". With selection "UserID_AccountID" and another accounting value,
  // message 75 stops the job.
  if (WideOption(settings, ownerFeature).empty() && selection != "BillingID" && accounting != "AccountID" &&
      accounting != "None") {
    Otpf::CCstMessage_75(&settings, data.Modules(), data.Owner()).Show();
    return -1;
  }
  // The password is looked at only when a billing ID is present and the selection is not the user
  // and account pair.
  if (selection != "UserID_AccountID" && !WideOption(settings, ModeFeature(settings, "BillingID")).empty()) {
    const std::string passwordFeature = ModeFeature(settings, "BillingIDPassword");
    WString password = WideOption(settings, passwordFeature);
    const size_t length = password.size();
    // Wiped as soon as its length is known, as in CheckSecurePrintInput.
    SecureZeroMemory(password.data(), password.size() * sizeof(WCHAR));
    const int minimum = Otpf::GetMinPasscodeDigits(settings);
    // With a minimum of 4, a password of 3 characters is refused, and the message is given the
    // name of the setting and the number 4.
    if (static_cast<int>(length) < minimum) {
      Otpf::CCstMessage_55(&settings, data.Modules(), data.Owner()).ShowWithArgs(passwordFeature, minimum);
      return -1;
    }
  }
  return 1;
}

}  // namespace Otui
