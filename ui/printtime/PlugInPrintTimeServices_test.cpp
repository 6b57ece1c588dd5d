/*
 * Tests the credential query against a fake component, and the answer parser on its own. The
 * fixture writes a script file that tells the fake what to answer, runs the query, then reads back
 * the record file in which the fake notes the calls it received. Both paths reach the fake through
 * environment variables. Each test registers the generations it needs first, and Script must run
 * before Query, since it also removes the record of the previous run.
 */
#include "ui/printtime/PlugInPrintTimeServices.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <objbase.h>
#include "pf/common/Scramble.h"
#include "pf/model/Feature_ComputedDefaults.h"
#include "tests/support/MachineRoot.h"
#include "tests/support/PrintTimeDoubles.h"
#include "tests/support/ScopedEnv.h"

namespace {

using ottest::CredentialGenerations;

// The fake component's record and script files, in a folder of the test's.
class CredentialComponent : public ottest::MachineRootTest {
 protected:
  // The base fixture is set up first and torn down last, with the folder's life inside it.
  void SetUp() override {
    ottest::MachineRootTest::SetUp();
    std::filesystem::create_directories(m_folder);
  }
  void TearDown() override {
    std::filesystem::remove_all(m_folder);
    ottest::MachineRootTest::TearDown();
  }
  // Dropping the old record matters in the tests that loop over cases: what Recorded returns then
  // belongs to the latest query.
  void Script(const std::string& text) {
    std::ofstream(m_folder / "script", std::ios::trunc) << text;
    std::filesystem::remove(m_folder / "record");
  }
  // One entry per line. A record that was never written gives an empty list, which is how a test
  // sees that the component was not called.
  std::vector<std::string> Recorded() {
    std::ifstream in(m_folder / "record");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  // The query as the document events make it: COM initialised first.
  bool Query(Otpf::AccountCredentials& credentials, bool& cancelled, bool scramble = true) {
    // Not balanced here, because QueryCredentialProvider calls CoUninitialize itself.
    EXPECT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    Otpf::CredentialRequest request;
    request.scramblePassword = scramble;
    request.credentials = &credentials;
    return Otui::CPlugInPrintTimeServices().QueryCredentialProvider(request, nullptr, &cancelled);
  }

  // The process number keeps test processes running side by side out of each other's folder. This
  // member must stay declared before the two below, whose initialisers use it.
  const std::filesystem::path m_folder =
      std::filesystem::temp_directory_path() / ("otcred-" + std::to_string(getpid()));
  const ottest::ScopedEnv m_record{"OTCREDFAKE_RECORD", (m_folder / "record").string()};
  const ottest::ScopedEnv m_script{"OTCREDFAKE_SCRIPT", (m_folder / "script").string()};
};

// What BuildFieldAttributes gives for flags 0x31 and bounds 1 to 32, with the items joined by
// semicolons in the record.
const std::string kUserIdField = "field UserID CodeRange=0x20-0x7e,0xa1-0xdf,0x8140-0xfcfc;ValidLength=1-32;NullValid=False";
const std::string kAccountField = "field AccountID CodeRange=0x20-0x7e;ValidLength=0-32;NullValid=True";

// Registers one generation at a time and compares the full sequence of calls: parameter, fields in
// table order, then the dialog with the same names. The parameter 0 is what CredentialParameter
// gives without a module or a readable string.
TEST_F(CredentialComponent, EachGenerationIsGivenItsOwnFields) {
  struct Case {
    const char* name;
    CredentialGenerations registered;
    std::vector<std::string> record;
  };
  const Case cases[] = {
      {"second only", CredentialGenerations::Second,
       {"parameter 0", kUserIdField, "field Password CodeRange=0x20-0x7e;ValidLength=4-12;NullValid=True",
        kAccountField, "show UserID,Password,AccountID"}},
      {"first only", CredentialGenerations::First,
       {"parameter 0", kUserIdField, "field Password CodeRange=0x20-0x7e;ValidLength=0-128;NullValid=True",
        kAccountField, "field Domain CodeRange=0x20-0x7e;ValidLength=0-64;NullValid=True",
        "show UserID,Password,AccountID,Domain"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ottest::ScopedMachineRoot root;
    ottest::CredentialComponentFake component;
    ASSERT_TRUE(component.Register(c.registered));
    EXPECT_TRUE(Otpf::IsHelperComServerAvailable());
    // The first line is the dialog's result, 0 standing for confirmed; the lines after it are the
    // answer's pairs. Domain is sent to both generations to show that the second one ignores it.
    Script("0\nUserID=ann\nAccountID=42\nDomain=office\n");
    Otpf::AccountCredentials credentials{};
    // Starts as true so that the check below proves the query lowers it.
    bool cancelled = true;
    EXPECT_TRUE(Query(credentials, cancelled));
    EXPECT_FALSE(cancelled);
    EXPECT_EQ(Recorded(), c.record);
    EXPECT_EQ(WString(credentials.userId), W("ann"));
    EXPECT_EQ(WString(credentials.accountId), W("42"));
    // Only the first generation has a domain.
    EXPECT_EQ(WString(credentials.domain), c.registered == CredentialGenerations::First ? W("office") : W(""));
  }
}

// Covers what the answer does to credentials that already hold values: replaced, kept because too
// long, emptied, or untouched after a cancelled or failed dialog.
TEST_F(CredentialComponent, TheAnswerFillsWhatFitsAndScramblesThePassword) {
  ottest::CredentialComponentFake component;
  ASSERT_TRUE(component.Register(CredentialGenerations::Both));
  // One character more than the bound of 32 given for UserID.
  const std::string longId(33, 'u');
  struct Case {
    const char* name;
    std::string script;
    bool scramble;
    bool filled;
    bool cancelled;
    WString userId;
    WString password;  // empty: the expected scrambled form of "secret" when `scramble`
  };
  const Case cases[] = {
      // A user ID of 33 characters does not fit its field: the field stays.
      {"long user ID", "0\nUserID=" + longId + "\nPassword=secret\n", true, true, false, W("kept"), W("")},
      {"empty password", "0\nUserID=ann\nPassword=\n", true, true, false, W("ann"), W("-")},
      {"clear password", "0\nUserID=ann\nPassword=secret\n", false, true, false, W("ann"), W("secret")},
      {"cancelled", "1\n", true, false, true, W("kept"), W("-kept")},
      {"failed", "2\n", true, false, false, W("kept"), W("-kept")},
  };
  // The expected text is made with the same two steps as the service, ScrambleXor and then
  // Base64Encode, so the test does not depend on the scrambled form itself.
  BYTE scrambled[16] = {};
  int written = 0;
  ASSERT_EQ(Otpf::ScrambleXor(reinterpret_cast<const BYTE*>("secret"), 6, scrambled, &written, sizeof scrambled),
            Otpf::SCRAMBLE_OK);
  char encoded[32] = {};
  int encodedLength = 0;
  ASSERT_EQ(Otpf::Base64Encode(scrambled, written, encoded, &encodedLength, sizeof encoded), Otpf::SCRAMBLE_OK);
  const WString secretScrambled(encoded, encoded + encodedLength);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Script(c.script);
    Otpf::AccountCredentials credentials{};
    // Both fields start as "kept", which lets a case tell an untouched field from one that was
    // emptied.
    std::u16string kept = u"kept";
    std::copy(kept.begin(), kept.end(), credentials.userId);
    std::copy(kept.begin(), kept.end(), credentials.password);
    bool cancelled = false;
    EXPECT_EQ(Query(credentials, cancelled, c.scramble), c.filled);
    EXPECT_EQ(cancelled, c.cancelled);
    EXPECT_EQ(WString(credentials.userId), c.userId);
    // Decodes the table's markers: an empty entry means the scrambled "secret", "-" an empty
    // password, "-kept" the starting value; other text is compared as it stands.
    const WString password = c.password.empty()   ? secretScrambled
                             : c.password == W("-") ? W("")
                             : c.password == W("-kept") ? W("kept")
                                                       : c.password;
    EXPECT_EQ(WString(credentials.password), password);
  }
}

// With no component registered both creation attempts fail. The query must then return false
// without reporting a cancellation, and the script must go unused.
TEST_F(CredentialComponent, WithoutTheComponentNothingIsAsked) {
  EXPECT_FALSE(Otpf::IsHelperComServerAvailable());
  Script("0\nUserID=ann\n");
  Otpf::AccountCredentials credentials{};
  bool cancelled = true;
  EXPECT_FALSE(Query(credentials, cancelled));
  EXPECT_FALSE(cancelled);
  EXPECT_TRUE(Recorded().empty());
}

TEST(CredentialAnswer, OnlyPairsWithinTheAnswerAreRead) {
  // Eight units, so 16 bytes: room for seven characters and the closing zero.
  WCHAR field[8] = {u'x', 0};
  // The last string runs to the end of the buffer: it is no pair.
  const char cut[] = {'U', 'I', 'D', '=', 'a', 'b'};
  EXPECT_FALSE(Otui::GetCredentialValue(cut, sizeof cut, "UID", field, sizeof field));
  EXPECT_EQ(WString(field), W("x"));
  // The written zero ends the last pair and the literal's own zero forms the closing empty string.
  // The first pair has to be skipped to reach UID.
  const char whole[] = "A=1\0UID=ab\0";
  EXPECT_TRUE(Otui::GetCredentialValue(whole, sizeof whole, "UID", field, sizeof field));
  EXPECT_EQ(WString(field), W("ab"));
  // Seven units and the end fill 16 bytes: one more does not fit.
  const char full[] = "UID=1234567\0";
  EXPECT_TRUE(Otui::GetCredentialValue(full, sizeof full, "UID", field, sizeof field));
  const char over[] = "UID=12345678\0";
  EXPECT_FALSE(Otui::GetCredentialValue(over, sizeof over, "UID", field, sizeof field));
  EXPECT_EQ(WString(field), W("1234567"));
  // The name "U" begins "UID" but is not followed by '=', so it finds nothing.
  EXPECT_FALSE(Otui::GetCredentialValue(whole, sizeof whole, "U", field, sizeof field));
}

}  // namespace
