/*
 * Tests the account prompt rule against a fake model, then the entry that swaps the print-time
 * services. The rule's cases build on each other, because the options set on the fake stay in
 * force for the later checks.
 */
#include "pf/jcl/PrintTimeServices.h"

#include <gtest/gtest.h>

#include <string>

#include <objbase.h>
#include "tests/support/ModelDoubles.h"
#include "tests/support/PrintTimeDoubles.h"

namespace Otpf {
namespace {

TEST(AccountPopupRule, FollowsTheAccountSettingsOfTheMode) {
  ottest::FakeDeviceModelMgr manager;
  EXPECT_FALSE(IsAccountPopupRequiredBySettings(nullptr, "Form"));
  EXPECT_FALSE(IsAccountPopupRequiredBySettings(&manager, "Form")) << "no account mode";
  // The popup option of the other mode is on, so a rule that read the wrong one would answer true
  // here.
  manager.options["AccountMode"] = "User";
  manager.options["AccountPopup_User"] = "Off";
  manager.options["AccountPopup_Admin"] = "On";
  EXPECT_FALSE(IsAccountPopupRequiredBySettings(&manager, "Form"));
  manager.options["AccountMode"] = "Administrator";
  EXPECT_TRUE(IsAccountPopupRequiredBySettings(&manager, "Form"));

  // These rows run with the administrator mode and its popup still on, so the selection, the
  // accounting choice and the job type alone decide.
  const struct {
    const char* selection;
    const char* accounting;
    const char* jobType;
    bool required;
  } kCases[] = {
      {"UserID_AccountID", "None", "Form", false}, {"UserID_AccountID", "Dept", "Form", true},
      {"BillingID", "None", "Form", true},         {"BillingID", "Dept", "Fax", false},
      {"AccountID", "None", "Fax", false},         {"AccountID", "Dept", "Fax", true},
  };
  for (const auto& c : kCases) {
    manager.options["AccountIDSelection"] = c.selection;
    manager.options["SelectAccountingID"] = c.accounting;
    EXPECT_EQ(IsAccountPopupRequiredBySettings(&manager, c.jobType), c.required)
        << c.selection << " " << c.accounting << " " << c.jobType;
  }
}

TEST(PrintTimeServicesEntry, BuiltInAnswersUntilServicesAreInstalled) {
  IPrintTimeServices& builtIn = GetPrintTimeServices();
  // S_OK means that COM was not yet initialised on this thread; a repeated call would give
  // S_FALSE. The check after the query relies on this.
  ASSERT_EQ(CoInitialize(nullptr), S_OK);
  AccountCredentials credentials{};
  CredentialRequest request;
  request.credentials = &credentials;
  // Starts as true so that the built-in answer has to clear it.
  bool cancelled = true;
  EXPECT_FALSE(builtIn.QueryCredentialProvider(request, nullptr, &cancelled));
  EXPECT_FALSE(cancelled);
  // The query ended the caller's COM: a new initialisation is the first again.
  EXPECT_EQ(CoInitialize(nullptr), S_OK);
  CoUninitialize();
  EXPECT_EQ(builtIn.ShowEnterUserDetailsDialog(nullptr, nullptr), kUserDetailsCancelled);

  ottest::PrintTimeServicesDouble services;
  {
    // The end of the scope must bring the built-in services back, which the address comparison
    // below proves.
    ottest::ScopedPrintTimeServices installed(&services);
    EXPECT_EQ(&GetPrintTimeServices(), &services);
  }
  EXPECT_EQ(&GetPrintTimeServices(), &builtIn);
}

}  // namespace
}  // namespace Otpf
