#pragma once
// The user-interface plug-in's print-time services: the outside credential
// component (either generation, the newer first), the account prompt rule
// and the user-details dialog. The module installs them while it is loaded
// (`SetPrintTimeServices`).

#include <string>

#include <windows.h>
#include "pf/jcl/PrintTimeServices.h"

namespace Otui {

struct ICredentialComponent;

// "ValidLength=MIN-MAX".
std::string FormatValidLength(int minimum, int maximum);
// A field's attribute list: the character range of its first flag (0x01,
// 0x04, 0x02, 0x08 in that order), its valid length, whether it may be
// empty (0x20: not); zero-ended strings closed by an empty one.
std::string BuildFieldAttributes(BYTE flags, int minimum, int maximum);
// The value of NAME in the component's answer ("NAME=VALUE" strings, read
// within `size` bytes) widened into the field; false when it is absent or
// does not fit (the field then stays as it was).
bool GetCredentialValue(const char* answer, size_t size, const char* name, WCHAR* field, size_t fieldBytes);

class CPlugInPrintTimeServices : public Otpf::IPrintTimeServices {
 public:
  bool QueryCredentialProvider(Otpf::CredentialRequest& request, HWND owner, bool* cancelled) override;
  bool IsAccountPopupRequired(Otpf::IDeviceModelMgr* manager, const std::string& jobType) override;
  // The dialog "DLG_D030_EnterUserDetails" on the data manager; OK keeps the
  // details as the printer's preserved values; anything else tells the user
  // (message 76).
  INT_PTR ShowEnterUserDetailsDialog(Otpf::IDataMgr* dataManager, HWND owner) override;

  // Defines the generation's fields, shows the component's dialog and
  // takes its answer into the request's credentials.
  static bool RunCredentialDialog(ICredentialComponent* component, bool first, Otpf::CredentialRequest& request,
                                  HWND owner, bool* cancelled, LONG parameter);
};

}  // namespace Otui
