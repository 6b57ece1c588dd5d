// The plug-in's print-time services, which the document events and the
// form-registration job reach through the framework's entry: the outside
// credential component, the account prompt rule, and the user-details
// dialog.

#include "ui/printtime/PlugInPrintTimeServices.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <objbase.h>
#include "pf/common/LoadEvent.h"
#include "pf/common/ProcessEnvironment.h"
#include "pf/common/Scramble.h"
#include "pf/constraint/CstMessageCatalogue.h"
#include "pf/ddm/JobOwnerModule.h"
#include "pf/model/DataMgr.h"
#include "pf/model/DeviceModelMgr.h"
#include "ui/display/DspCreator.h"
#include "ui/display/DspDlg.h"
#include "ui/display/UICommand.h"
#include "ui/printtime/CredentialComponent.h"
#include "ui/printtime/DocEvent.h"
#include "ui/common/SystemUIInfo.h"
#include "ui/controls/TabHelpers.h"

namespace Otui {
namespace {

// The printer resource module's string: the number handed to the component.
constexpr UINT kCredentialParameterString = 8308;

// One row per dialog field. BuildFieldAttributes turns the flags and the two bounds into the
// attribute string that DefineField receives.
struct FieldDefinition {
  const char* name;
  BYTE flags;
  int minimum;
  int maximum;
};
// Fields of the first generation. UserID's 0x31 contains 0x01 and 0x20, so it gets the widest code
// range and NullValid=False; AccountID's 0x12 contains 0x02 but not 0x20, so it gets 0x20-0x7e and
// may be empty.
constexpr FieldDefinition kFirstFields[] = {
    {"UserID", 0x31, 1, 32}, {"Password", 0x02, 0, 128}, {"AccountID", 0x12, 0, 32}, {"Domain", 0x02, 0, 64}};
// Fields of the second generation: no Domain, and a password of 4 to 12 instead of 0 to 128.
constexpr FieldDefinition kSecondFields[] = {{"UserID", 0x31, 1, 32}, {"Password", 0x02, 4, 12}, {"AccountID", 0x12, 0, 32}};

// A list of zero-ended strings closed by an empty one.
std::string MultiSz(const std::vector<std::string>& items) {
  // The zeros are counted in the string's length, so {"UserID", "Password"} becomes
  // "UserID\0Password\0\0". Pass it on through c_str() and let the reader look for the empty
  // string; strlen would stop after the first item.
  std::string list;
  for (const std::string& item : items) {
    list += item;
    list.push_back('\0');
  }
  list.push_back('\0');
  return list;
}

// The number string 8308 of the printer resource module holds (the caller
// has loaded the module); 0 without the module or the string.
LONG CredentialParameter() {
  const HMODULE module = Otpf::GetPrinterResourceModule();
  if (module == nullptr) return 0;
  WCHAR text[1025] = {};
  if (LoadStringW(module, kCredentialParameterString, text, 1024) <= 0) return 0;
  LONG value = 0;
  // Reading stops at the first character that is not a digit, so "12a" gives 12. The limit is
  // tested before multiplying: the largest value let through is 99999999, which can grow to
  // 999999999 and still fits a LONG.
  for (const WCHAR* c = text; *c >= u'0' && *c <= u'9' && value < 100000000; ++c) value = value * 10 + (*c - u'0');
  return value;
}

}  // namespace

std::string FormatValidLength(int minimum, int maximum) {
  return "ValidLength=" + std::to_string(minimum) + "-" + std::to_string(maximum);
}

std::string BuildFieldAttributes(BYTE flags, int minimum, int maximum) {
  std::vector<std::string> items;
  // The first matching flag wins, so the order matters when several are set. With none of the
  // four, the list simply has no CodeRange item.
  if (flags & 0x01)
    items.emplace_back("CodeRange=0x20-0x7e,0xa1-0xdf,0x8140-0xfcfc");
  else if (flags & 0x04)
    items.emplace_back("CodeRange=0xa0-0xff");
  else if (flags & 0x02)
    items.emplace_back("CodeRange=0x20-0x7e");
  else if (flags & 0x08)
    items.emplace_back("CodeRange=0x30-0x39");
  items.push_back(FormatValidLength(minimum, maximum));
  items.emplace_back((flags & 0x20) ? "NullValid=False" : "NullValid=True");
  return MultiSz(items);
}

// Walks the zero-ended strings until an empty one or the end of the buffer, and takes the first
// pair whose name matches; a later duplicate is not looked at. The field is written only after
// both size checks have passed.
bool GetCredentialValue(const char* answer, size_t size, const char* name, WCHAR* field, size_t fieldBytes) {
  const size_t nameLength = std::strlen(name);
  size_t at = 0;
  while (at < size && answer[at] != '\0') {
    size_t end = at;
    while (end < size && answer[end] != '\0') ++end;
    // Without a zero before the end of the buffer the string may have been cut off, so its value
    // is not used even if the name matches.
    if (end == size) return false;  // an unterminated last string is no pair
    const char* pair = answer + at;
    // The length test comes first so that pair[nameLength] lies inside this string. The '=' test
    // keeps the name "U" from matching "UID=ab".
    if (end - at > nameLength && std::strncmp(pair, name, nameLength) == 0 && pair[nameLength] == '=') {
      const char* value = pair + nameLength + 1;
      const size_t length = end - at - nameLength - 1;
      // Counts one UTF-16 unit per byte plus the closing zero. For a 16-byte field, 7 bytes need
      // 7*2+2 = 16 and fit, while 8 need 18 and are refused.
      if (length * 2 + 2 > fieldBytes) return false;
      // This first call measures only. An empty value such as "Password=" gives 0 units, so the
      // field becomes an empty string and the result is still true.
      const int units = MultiByteToWideChar(CP_ACP, 0, value, static_cast<int>(length), nullptr, 0);
      if (units < 0 || static_cast<size_t>(units) * 2 + 2 > fieldBytes) return false;
      if (units > 0) MultiByteToWideChar(CP_ACP, 0, value, static_cast<int>(length), field, units);
      field[units] = 0;
      return true;
    }
    at = end + 1;
  }
  return false;
}

// Returns true once the user has confirmed, even if some values were absent or too long. The
// credentials pointer in the request is used without a test here; QueryCredentialProvider checks
// it beforehand.
bool CPlugInPrintTimeServices::RunCredentialDialog(ICredentialComponent* component, bool first,
                                                   Otpf::CredentialRequest& request, HWND owner, bool* cancelled,
                                                   LONG parameter) {
  component->SetParameter(parameter);
  std::vector<std::string> names;
  // Generic because the two field tables are arrays of different lengths. It also collects the
  // names in table order for the list given to Show.
  const auto define = [&](const auto& fields) {
    for (const FieldDefinition& field : fields) {
      const std::string attributes = BuildFieldAttributes(field.flags, field.minimum, field.maximum);
      // A refused field ends the run before the dialog appears, and leaves the cancelled flag as
      // the caller set it.
      if (component->DefineField(field.name, attributes.c_str()) != 0) return false;
      names.emplace_back(field.name);
    }
    return true;
  };
  if (!(first ? define(kFirstFields) : define(kSecondFields))) return false;
  const std::string fields = MultiSz(names);
  // Filled with zeros so that whatever follows a shorter answer reads as the closing empty string.
  std::vector<char> answer(kCredentialAnswerBytes, 0);
  const LONG shown = component->Show(owner, fields.c_str(), answer.data(), kCredentialAnswerBytes);
  // The flag is only raised here; QueryCredentialProvider lowers it first. A result that is
  // neither confirmed nor cancelled gives false with the flag down.
  if (shown == kCredentialCancelled && cancelled != nullptr) *cancelled = true;
  bool filled = false;
  if (shown == kCredentialConfirmed) {
    Otpf::AccountCredentials& out = *request.credentials;
    // The results are ignored on purpose of the rule in GetCredentialValue: an absent or oversized
    // value leaves the earlier content of the field.
    GetCredentialValue(answer.data(), answer.size(), "UserID", out.userId, sizeof out.userId);
    GetCredentialValue(answer.data(), answer.size(), "AccountID", out.accountId, sizeof out.accountId);
    // 179 units are 358 bytes, so a password of up to 178 bytes passes the size check (178*2+2 =
    // 358).
    WCHAR password[179] = {};
    if (GetCredentialValue(answer.data(), answer.size(), "Password", password, sizeof password)) {
      if (request.scramblePassword) {
        char narrow[179] = {};
        // The -1 makes the returned count include the closing zero, so the length is taken with
        // strlen instead. A failed conversion counts as an empty password.
        const int bytes = WideCharToMultiByte(CP_ACP, 0, password, -1, narrow, 178, nullptr, nullptr);
        const int length = bytes > 0 ? static_cast<int>(std::strlen(narrow)) : 0;
        // Cleared before scrambling, so an empty password or a failed step leaves no old password
        // behind. The copy loop below writes no closing zero and relies on this one.
        std::memset(out.password, 0, sizeof out.password);
        if (length > 0) {
          BYTE scrambled[179] = {};
          char encoded[179] = {};
          int written = 0;
          int encodedLength = 0;
          // The scrambled bytes need not be text. Base64 makes ASCII of them, which is why the
          // loop can widen one character at a time.
          if (Otpf::ScrambleXor(reinterpret_cast<const BYTE*>(narrow), length, scrambled, &written,
                                sizeof scrambled) == Otpf::SCRAMBLE_OK &&
              Otpf::Base64Encode(scrambled, written, encoded, &encodedLength, 178) == Otpf::SCRAMBLE_OK) {
            for (int i = 0; i < encodedLength; ++i) out.password[i] = static_cast<WCHAR>(encoded[i]);
          }
          SecureZeroMemory(scrambled, sizeof scrambled);
          SecureZeroMemory(encoded, sizeof encoded);
        }
        SecureZeroMemory(narrow, sizeof narrow);
      } else {
        // Copies the full size of the destination, so the local buffer must stay at least as large
        // as out.password.
        std::memcpy(out.password, password, sizeof out.password);
      }
    }
    SecureZeroMemory(password, sizeof password);
    // The second generation has no Domain field, so a domain from an earlier query is removed.
    // With the first, an answer without Domain keeps the earlier one.
    if (first)
      GetCredentialValue(answer.data(), answer.size(), "Domain", out.domain, sizeof out.domain);
    else
      std::memset(out.domain, 0, sizeof out.domain);
    filled = true;
  }
  // Reached after a cancelled or failed dialog as well, because the component may have written to
  // the buffer before returning.
  SecureZeroMemory(answer.data(), answer.size());
  return filled;
}

// Takes over the caller's COM initialisation: both ways out call CoUninitialize, so the caller
// must have initialised COM successfully and must not balance that call itself.
bool CPlugInPrintTimeServices::QueryCredentialProvider(Otpf::CredentialRequest& request, HWND owner,
                                                       bool* cancelled) {
  if (cancelled != nullptr) *cancelled = false;
  ICredentialComponent* component = nullptr;
  bool first = true;
  if (FAILED(CoCreateInstance(kCredentialClassFirst, nullptr, CLSCTX_INPROC_SERVER, kCredentialInterfaceFirst,
                              reinterpret_cast<void**>(&component))) ||
      component == nullptr) {
    first = false;
    // Cleared again so that the second attempt starts from null, whatever the first left there.
    component = nullptr;
    if (FAILED(CoCreateInstance(kCredentialClassSecond, nullptr, CLSCTX_INPROC_SERVER, kCredentialInterfaceSecond,
                                reinterpret_cast<void**>(&component))))
      component = nullptr;
  }
  if (component == nullptr || request.credentials == nullptr) {
    if (component != nullptr) component->Release();
    CoUninitialize();
    return false;
  }
  const bool filled = RunCredentialDialog(component, first, request, owner, cancelled, CredentialParameter());
  // The component must be released before CoUninitialize, which may unload the library its code
  // lives in.
  component->Release();
  CoUninitialize();
  return filled;
}

bool CPlugInPrintTimeServices::IsAccountPopupRequired(Otpf::IDeviceModelMgr* manager, const std::string& jobType) {
  return Otpf::IsAccountPopupRequiredBySettings(manager, jobType);
}

INT_PTR CPlugInPrintTimeServices::ShowEnterUserDetailsDialog(Otpf::IDataMgr* dataManager, HWND owner) {
  if (dataManager == nullptr) return Otpf::kUserDetailsCancelled;
  CPrintingUIInfo info(dataManager->GetPrinter());
  std::unique_ptr<Otpf::CDspDlg> dialog =
      Otpf::CDspCreator().CreateDialog(&info, dataManager, true, "DLG_D030_EnterUserDetails");
  // Starts as cancelled, so a dialog that could not be created takes the same way out as one the
  // user dismissed, message included.
  INT_PTR result = Otpf::kUserDetailsCancelled;
  if (dialog) {
    dialog->SetParentWnd(owner);
    result = static_cast<INT_PTR>(Otpf::CUICmd_OpenDlg(dialog.get(), dataManager).Execute());
    // Destroys the dialog before values are saved or the message appears, and while the info
    // object it was given still exists.
    dialog.reset();
  }
  if (result == IDOK) {
    // The details entered stay for the next job, kept as the stores keep
    // secrets.
    if (!Otpf::IsIEProtectedModeProcess())
      dataManager->SavePreservedValues(dataManager->GetPrinter(), Otpf::kLoadPrintTime);
    return Otpf::kUserDetailsOk;
  }
  Otpf::CCstMessage_76(dataManager, Otpf::StringModulesOf(dataManager), owner).Show();
  return Otpf::kUserDetailsCancelled;
}

}  // namespace Otui
