#pragma once
// The print-time services that the form-registration job asks: the outside
// credential component, whether the account prompt is due, and the prompt
// itself. They belong to the user-interface plug-in's print-time code; the
// job reaches them through one replaceable entry, so that the plug-in (and
// tests) put their own in place.

#include <string>

#include <windows.h>

namespace Otpf {

class IDataMgr;
class IDeviceModelMgr;

// The credentials the component answers: UTF-16 texts, each zero-ended.
struct AccountCredentials {
  WCHAR userId[33];
  WCHAR password[179];  // scrambled and Base64-encoded when the request asks
  WCHAR accountId[33];
  WCHAR domain[65];
};
static_assert(sizeof(AccountCredentials) == 620);

struct CredentialRequest {
  bool scramblePassword = false;
  AccountCredentials* credentials = nullptr;
};

// The account dialog's results.
constexpr INT_PTR kUserDetailsOk = 1;
constexpr INT_PTR kUserDetailsCancelled = 2;  // also: the dialog was not shown

class IPrintTimeServices {
 public:
  virtual ~IPrintTimeServices() = default;
  // Asks the credential component (COM is initialised on the thread; the
  // call uninitialises it once). True when it filled the credentials;
  // `cancelled` is set when the user cancelled.
  virtual bool QueryCredentialProvider(CredentialRequest& request, HWND owner, bool* cancelled) = 0;
  // Whether the print-time account prompt is due for a job of this type.
  virtual bool IsAccountPopupRequired(IDeviceModelMgr* manager, const std::string& jobType) = 0;
  virtual INT_PTR ShowEnterUserDetailsDialog(IDataMgr* dataManager, HWND owner) = 0;
};

// The services in force: the installed ones, else the built-in answers
// (the prompt rule from the settings; no credential component driver and
// no dialog in this library, so those answer "none" and "not shown").
IPrintTimeServices& GetPrintTimeServices();
// Installs services (null: the built-in ones again); answers the previous.
IPrintTimeServices* SetPrintTimeServices(IPrintTimeServices* services);

// The prompt rule from the account settings of the model.
bool IsAccountPopupRequiredBySettings(IDeviceModelMgr* manager, const std::string& jobType);

}  // namespace Otpf
