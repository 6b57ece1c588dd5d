// The SNMPv3 parameter holder and the library's credential setting.

#include "mgmt/ndq/NDQPluginUSM.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "mgmt/ndq/NDQSettings.h"
#include <windows.h>
#include "tests/support/MachineRoot.h"

namespace {

class PluginUsmTest : public ottest::MachineRootTest {
 protected:
  // It returns void because ASSERT_EQ leaves the enclosing function with a plain return. A failed
  // assertion ends only this helper, and the test that called it runs on.
  static void SetSetting(const char* name, const char* value) {
    HKEY key = nullptr;
    // An existing key is simply opened, so several calls in one test add their values to the same
    // key.
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kNDQSettingsKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                              nullptr),
              ERROR_SUCCESS);
    // The size counts the terminator, so an empty value is stored as one zero byte and still
    // exists in the key.
    ASSERT_EQ(RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                             static_cast<DWORD>(std::strlen(value) + 1)),
              ERROR_SUCCESS);
    RegCloseKey(key);
  }
};

// What the getters should give after one step. The texts are borrowed, so they must outlive the
// call to ExpectHolder; a temporary string's c_str() in the argument list does.
struct UsmExpected {
  int32_t model;
  const char* user;
  int32_t level, auth, priv;
  const char* authPhrase;
  const char* privPhrase;
  const char* context;
};

// EXPECT rather than ASSERT, so that one run reports every getter that differs.
void ExpectHolder(const CNDQPluginUSM& usm, const UsmExpected& e) {
  EXPECT_EQ(usm.get_security_model(), e.model);
  EXPECT_STREQ(usm.get_user_name(), e.user);
  EXPECT_EQ(usm.get_security_level(), e.level);
  EXPECT_EQ(usm.get_auth_protocol(), e.auth);
  EXPECT_EQ(usm.get_priv_protocol(), e.priv);
  EXPECT_STREQ(usm.get_auth_pass_phrase(), e.authPhrase);
  EXPECT_STREQ(usm.get_priv_pass_phrase(), e.privPhrase);
  EXPECT_STREQ(usm.get_context_name(), e.context);
}

// These three repeat the built-in texts of kCredentialValues in NDQSettings.cpp and must change
// together with them.
constexpr const char* kDefaultUser = "Kporters";
constexpr const char* kDefaultAuth = "k7PlonGav2wiTsob9meQ";
constexpr const char* kDefaultPriv = "ZebO4nirLop8quaWet3s";

TEST_F(PluginUsmTest, Defaults) {
  CNDQPluginUSM usm;
  // Before any set the model is -1, while the level and both protocols already hold usable
  // defaults.
  ExpectHolder(usm, {-1, kDefaultUser, 2, 1, 1, kDefaultAuth, kDefaultPriv, ""});
}

TEST_F(PluginUsmTest, SetFromBlocks) {
  struct Case {
    const char* name;
    int32_t model;
    NDQUsmParameters block;
    UsmExpected expected;
  };
  // The zeroed numbers count as given: the row expects protocols 0, not the default 1. Only empty
  // texts fall back to the defaults.
  NDQUsmParameters named = {};
  std::strcpy(named.userName, "operator");
  named.securityLevel = 7;
  NDQUsmParameters full = {};
  std::strcpy(full.userName, "admin");
  full.securityLevel = 1;
  full.authProtocol = 2;
  full.privProtocol = 2;
  std::strcpy(full.authPassPhrase, "auth-phrase");
  std::strcpy(full.privPassPhrase, "priv-phrase");
  std::strcpy(full.contextName, "printer");
  NDQUsmParameters outOfRange = {};
  // The expected level is 2, so a number out of range gives the default; clamping -1 to the
  // nearest valid level would give 0 instead.
  outOfRange.securityLevel = -1;
  outOfRange.authProtocol = 3;
  outOfRange.privProtocol = 99;
  NDQUsmParameters unterminated = {};
  // Every byte is filled, so the block holds no terminator and the holder has to stop at the
  // field's end by itself.
  std::memset(unterminated.userName, 'u', sizeof(unterminated.userName));
  std::memset(unterminated.contextName, 'c', sizeof(unterminated.contextName));
  // Named strings, because the table below stores their c_str() pointers and reads them throughout
  // the loop.
  const std::string longUser(63, 'u');
  const std::string longContext(511, 'c');
  // Models 0, 1 and 2 come back as given, while 5 comes back as -1, the value of a holder never
  // set.
  const Case cases[] = {
      {"user name, level 7, the rest zero", 2, named, {2, "operator", 2, 0, 0, kDefaultAuth, kDefaultPriv, ""}},
      {"the zero block of the short forms", 0, NDQUsmParameters{}, {0, kDefaultUser, 0, 0, 0, kDefaultAuth, kDefaultPriv, ""}},
      {"security model 5", 5, NDQUsmParameters{}, {-1, kDefaultUser, 0, 0, 0, kDefaultAuth, kDefaultPriv, ""}},
      {"every field", 2, full, {2, "admin", 1, 2, 2, "auth-phrase", "priv-phrase", "printer"}},
      {"numbers out of range keep the defaults", 1, outOfRange, {1, kDefaultUser, 2, 1, 1, kDefaultAuth, kDefaultPriv, ""}},
      {"texts without terminator are cut", 2, unterminated,
       {2, longUser.c_str(), 0, 0, 0, kDefaultAuth, kDefaultPriv, longContext.c_str()}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CNDQPluginUSM usm;
    usm.set(1, &full);  // every set starts again from the defaults
    usm.set(c.model, &c.block);
    ExpectHolder(usm, c.expected);
  }
}

TEST_F(PluginUsmTest, DefaultsComeFromTheSetting) {
  SetSetting("UsmUserName", "site-user");
  SetSetting("UsmAuthPassPhrase", "site-auth-phrase");
  // Longer than the 64-byte field, so 63 characters and the terminator remain.
  SetSetting("UsmPrivPassPhrase", std::string(80, 'p').c_str());
  SetSetting("ReadCommunity", "site-read");
  CNDQPluginUSM usm;
  ExpectHolder(usm, {-1, "site-user", 2, 1, 1, "site-auth-phrase", std::string(63, 'p').c_str(), ""});
  NDQDefaultCredentials credentials;
  // WriteCommunity was not set, and the fallback works value by value: it alone takes its built-in
  // text while its neighbours keep the machine's.
  ndq_get_default_credentials(&credentials);
  EXPECT_STREQ(credentials.readCommunity, "site-read");
  EXPECT_STREQ(credentials.writeCommunity, "quarnel");

  // An empty value counts as unset.
  SetSetting("UsmUserName", "");
  // A new holder reads the setting again, now with the empty user name.
  CNDQPluginUSM again;
  EXPECT_STREQ(again.get_user_name(), kDefaultUser);
}

TEST_F(PluginUsmTest, BoundCopyIsIndependent) {
  CNDQPluginUSM usm;
  NDQUsmParameters block = {};
  std::strcpy(block.userName, "first");
  std::strcpy(block.authPassPhrase, "first-phrase");
  usm.set(2, &block);
  NDQBoundUsm bound;
  bound.copy_from(&usm);
  // Both the block and the holder change after the copy. A bound copy that still pointed at either
  // would show "second" or model 0.
  std::strcpy(block.userName, "second");
  usm.set(0, &block);
  const PmcUsmValues values = bound.values();
  EXPECT_EQ(bound.securityModel, 2);
  EXPECT_STREQ(values.userName, "first");
  EXPECT_STREQ(values.authPassPhrase, "first-phrase");
  EXPECT_EQ(values.securityLevel, 0);
}

TEST_F(PluginUsmTest, CopyTextCutsAndTerminates) {
  char field[8];
  // Filled with 'x' so that stale bytes would show: "abc" ends at field[3], and a zero in field[7]
  // means the rest was cleared too.
  std::memset(field, 'x', sizeof(field));
  EXPECT_TRUE(ndq_copy_text(field, "abc"));
  EXPECT_STREQ(field, "abc");
  EXPECT_EQ(field[7], '\0');
  // Eight characters need nine bytes, so seven are kept and the answer is false.
  EXPECT_FALSE(ndq_copy_text(field, "abcdefgh"));
  EXPECT_STREQ(field, "abcdefg");
  // A null text is not a cut, hence true with an empty field.
  EXPECT_TRUE(ndq_copy_text(field, nullptr));
  EXPECT_STREQ(field, "");
}

}  // namespace
