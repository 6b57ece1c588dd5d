#pragma once
// Doubles of the print-time services that the form-registration job asks
// (credential component, account prompt), installed for the scope of a
// test, and the registration of the fake credential component
// (testdata/credcomponent) that answers the presence test.

#include <cstdlib>
#include <string>

#include <objbase.h>
#include <vector>

#include <windows.h>
#include <winreg.h>
#include "pf/common/Scramble.h"
#include "pf/common/TextHelpers.h"
#include "pf/jcl/PrintTimeServices.h"
#include "tests/support/MachineRoot.h"
#include "tests/support/ScopedEnv.h"

namespace ottest {

class PrintTimeServicesDouble : public Otpf::IPrintTimeServices {
 public:
  // The component's answer: typed values (the password in clear; scrambled
  // here when the request asks, as the real query does), a cancel, or a
  // failure.
  enum class Answer { Values, Cancel, Fail };
  Answer answer = Answer::Values;
  WString userId = W("alice");
  std::string password = "s3cret";
  WString accountId = W("4711");
  WString domain = W("OFFICE");
  bool popupRequired = false;
  INT_PTR dialogResult = Otpf::kUserDetailsOk;

  int queries = 0;
  int dialogs = 0;
  bool askedScrambled = false;
  std::string popupJobType;

  bool QueryCredentialProvider(Otpf::CredentialRequest& request, HWND, bool* cancelled) override {
    ++queries;
    askedScrambled = request.scramblePassword;
    CoUninitialize();  // as the query ends the caller's COM
    if (answer == Answer::Cancel && cancelled) *cancelled = true;
    if (answer != Answer::Values || !request.credentials) return false;
    Otpf::AccountCredentials& out = *request.credentials;
    Copy(out.userId, userId);
    Copy(out.accountId, accountId);
    Copy(out.domain, domain);
    Copy(out.password, Otpf::AnsiToWide(request.scramblePassword ? Otpf::EncodeScrambledText(password) : password));
    return true;
  }
  bool IsAccountPopupRequired(Otpf::IDeviceModelMgr*, const std::string& jobType) override {
    popupJobType = jobType;
    return popupRequired;
  }
  INT_PTR ShowEnterUserDetailsDialog(Otpf::IDataMgr*, HWND) override {
    ++dialogs;
    return dialogResult;
  }

 private:
  template <size_t N>
  static void Copy(WCHAR (&field)[N], const WString& text) {
    const size_t length = std::min(text.size(), N - 1);
    std::copy(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(length), field);
    field[length] = 0;
  }
};

class ScopedPrintTimeServices {
 public:
  explicit ScopedPrintTimeServices(Otpf::IPrintTimeServices* services)
      : m_previous(Otpf::SetPrintTimeServices(services)) {}
  ~ScopedPrintTimeServices() { Otpf::SetPrintTimeServices(m_previous); }
  ScopedPrintTimeServices(const ScopedPrintTimeServices&) = delete;
  ScopedPrintTimeServices& operator=(const ScopedPrintTimeServices&) = delete;

 private:
  Otpf::IPrintTimeServices* m_previous;
};

// The generations of the credential component a test registers.
enum class CredentialGenerations { Second, First, Both };

// The fake credential component: Register places it in the machine root (by
// default its second generation only) and lets the loader find the build's
// test modules until the fake goes, so a failed assertion leaves no search
// path behind for the next test.
class CredentialComponentFake {
 public:
  CredentialComponentFake() : m_modulePath("OT_MODULE_PATH") {}

  // False when the registry refuses.
  bool Register(CredentialGenerations generations = CredentialGenerations::Second);

 private:
  ScopedEnv m_modulePath;
};

inline bool CredentialComponentFake::Register(CredentialGenerations generations) {
  m_modulePath.Set(BinaryDir() + "/testdata/modules");
  std::vector<WString> classes;
  if (generations != CredentialGenerations::Second) classes.push_back(W("{8970D370-46AA-4BA5-807D-625599B5D5FF}"));
  if (generations != CredentialGenerations::First) classes.push_back(W("{F2A5AEC9-686E-4C95-BD6D-DD58DD40E3A7}"));
  const WString module = W("otcredfake.dll");
  for (const WString& id : classes) {
    const WString key = W("CLSID\\") + id + W("\\InprocServer32");
    HKEY created = nullptr;
    if (RegCreateKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &created, nullptr) !=
        ERROR_SUCCESS)
      return false;
    const bool set = RegSetValueExW(created, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(module.c_str()),
                                    static_cast<DWORD>((module.size() + 1) * sizeof(WCHAR))) == ERROR_SUCCESS;
    RegCloseKey(created);
    if (!set) return false;
  }
  return true;
}

}  // namespace ottest
