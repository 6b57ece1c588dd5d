/*
 * Decides from a model's account settings whether the account prompt is due, and hands out the
 * print-time services in force. One atomic pointer holds the installed services, and while it is
 * null the built-in object answers.
 */
#include "pf/jcl/PrintTimeServices.h"

#include <atomic>

#include <objbase.h>
#include "pf/model/DeviceModelMgr.h"

namespace Otpf {
namespace {

// False without a manager or when the option cannot be read; the text counts only after true.
bool ReadOption(IDeviceModelMgr* manager, const char* feature, std::string& option) {
  return manager && SUCCEEDED(manager->GetOptionString(feature, option));
}

class CBuiltInPrintTimeServices final : public IPrintTimeServices {
 public:
  bool QueryCredentialProvider(CredentialRequest&, HWND, bool* cancelled) override {
    if (cancelled) *cancelled = false;
    // The caller initialised COM for the query; the query ends it.
    CoUninitialize();
    return false;
  }
  bool IsAccountPopupRequired(IDeviceModelMgr* manager, const std::string& jobType) override {
    return IsAccountPopupRequiredBySettings(manager, jobType);
  }
  INT_PTR ShowEnterUserDetailsDialog(IDataMgr*, HWND) override { return kUserDetailsCancelled; }
};

CBuiltInPrintTimeServices g_builtIn;
// Not owned: whoever installs services must keep them alive until they are replaced.
std::atomic<IPrintTimeServices*> g_installed{nullptr};

}  // namespace

IPrintTimeServices& GetPrintTimeServices() {
  IPrintTimeServices* installed = g_installed.load();
  return installed ? *installed : g_builtIn;
}

IPrintTimeServices* SetPrintTimeServices(IPrintTimeServices* services) { return g_installed.exchange(services); }

bool IsAccountPopupRequiredBySettings(IDeviceModelMgr* manager, const std::string& jobType) {
  std::string mode;
  if (!ReadOption(manager, "AccountMode", mode)) return false;
  std::string popup;
  // Any mode other than "Administrator" follows the user's popup option.
  const char* popupFeature = mode == "Administrator" ? "AccountPopup_Admin" : "AccountPopup_User";
  if (!ReadOption(manager, popupFeature, popup) || popup != "On") return false;
  std::string selection;
  std::string accounting;
  // A failed read here does not end the rule, unlike the two reads above.
  ReadOption(manager, "AccountIDSelection", selection);
  ReadOption(manager, "SelectAccountingID", accounting);
  // A fax with "BillingID" is never asked, even with accounting "Dept", while a form with
  // "BillingID" and "None" is.
  if ((selection == "UserID_AccountID" && accounting == "None") || (jobType == "Fax" && selection == "BillingID"))
    return false;
  if (jobType == "Fax") return accounting != "None";
  return true;
}

}  // namespace Otpf
