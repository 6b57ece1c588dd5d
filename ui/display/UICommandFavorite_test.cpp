// The saved-settings list of a sample printer, checked in the machine
// root's registry with Win32 calls only. The built-in entries come from a
// "FavoriteDefaultList" that the test lays over the sample's features.

#include "ui/display/UICommandFavorite.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <list>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "pf/common/TextHelpers.h"
#include "pf/constraint/FinalSolutionsInfo.h"
#include "pf/manager/DataMgrImpl.h"
#include "pf/model/PaperInfo.h"
#include "tests/support/ModelDoubles.h"
#include "ui/display/DisplayTestSupport.h"

namespace {

// The sample sheet's data manager with a list of built-in saved settings.
class FavoriteListDataMgr : public Otpf::CDataMgr {
 public:
  // Shares the real manager's handlers, so calls not overridden below run CDataMgr's own code on
  // the sample's model. `real` is kept by reference and must outlive this object.
  explicit FavoriteListDataMgr(Otpf::IDataMgr& real) : m_real(real) {
    SetDeviceModelMgr(real.GetDeviceModelMgr());
    SetLayoutHandler(real.GetLayoutHandler());
    SetConstraintHandler(real.GetConstraintHandler());
    SetResourceHandler(real.GetResourceHandler());
  }
  // Other features pass through to CDataMgr. The options come out in the order of `builtIns`,
  // which is the order a new list numbers its entries in.
  HRESULT GetOptionList(const char* feature, const char* const** names, DWORD* count, DWORD selection) override {
    if (std::string(feature) != "FavoriteDefaultList") return CDataMgr::GetOptionList(feature, names, count, selection);
    std::vector<std::string> keys;
    for (const auto& [option, text] : builtIns) keys.push_back(option);
    // `keys` dies on return, so the strings behind the pointers handed out belong in a member.
    return m_handedOut.options.List(keys, names, count);
  }
  HRESULT GetOptionDisplayName(const char* feature, const char* option, const WCHAR** name) override {
    if (std::string(feature) != "FavoriteDefaultList") return CDataMgr::GetOptionDisplayName(feature, option, name);
    for (const auto& [key, text] : builtIns)
      if (key == option) return m_handedOut.optionName.Text(text, name);
    return E_FAIL;
  }
  // A found value is appended to `values`, and a missing pair gives E_FAIL. That is how a built-in
  // entry lacks a feature: ("Eco", "*Orientation:") fails, and the entry then reads as the
  // default.
  HRESULT GetOptionAttributeValues(const std::string& feature, const std::string& option, const std::string& attribute,
                                   std::vector<std::string>& values) override {
    if (feature != "FavoriteDefaultList") return CDataMgr::GetOptionAttributeValues(feature, option, attribute, values);
    const auto it = builtInValues.find({option, attribute});
    if (it == builtInValues.end()) return E_FAIL;
    values.push_back(it->second);
    return S_OK;
  }
  // Null keeps the sheet's own printer.
  HANDLE GetPrinter() override { return printer != nullptr ? printer : m_real.GetPrinter(); }
  // Options of features the sample does not have.
  HRESULT GetOptionString(const std::string& feature, std::string& option) override {
    // Looked up before the model, so an entry in `current` also shadows a feature that the sample
    // does have.
    const auto it = current.find(feature);
    if (it == current.end()) return CDataMgr::GetOptionString(feature, option);
    option = it->second;
    return S_OK;
  }
  std::map<std::string, std::string> current;

  // Option key, then display text. List entries are named by the text, so the tests pass "Eco
  // printing" to the list, while "Eco" serves to find its values in `builtInValues`.
  std::vector<std::pair<std::string, WString>> builtIns = {
      {"Standard", W("Standard")}, {"Previous", W("Previous settings")}, {"Eco", W("Eco printing")}};
  // "Eco" carries two different paper sizes so that a zoom can be worked out. "Standard" has just
  // a comment, so its features read as defaults.
  std::map<std::pair<std::string, std::string>, std::string> builtInValues = {
      {{"Standard", "*Comment:"}, "The driver's defaults"},
      {{"Eco", "*Comment:"}, "Saves toner"},
      {{"Eco", "*Copies:"}, "2"},
      {{"Eco", "*PaperSize:"}, "A3"},
      {{"Eco", "*OutputPaperSize:"}, "A4"}};
  HANDLE printer = nullptr;

 private:
  Otpf::IDataMgr& m_real;
  // Two holders, so fetching a display name does not touch the storage of an option list that the
  // caller may still be walking.
  struct {
    ottest::HandedOut options, optionName;
  } m_handedOut;
};

// Each test gets an open sample sheet with `m_data` laid over its data manager. The tests
// construct the list themselves, because construction is what creates or upgrades it, and then
// compare what it reports with what the static helpers read straight from the registry.
class UICommandFavoriteTest : public ottest::SampleSheetTest {
 protected:
  void SetUp() override {
    ottest::SampleSheetTest::SetUp();
    Open(ottest::kSampleDriver);
  }
  void TearDown() override {
    // The wrapper refers to the sheet's data manager, so it goes before the sheet is closed.
    m_data.reset();
    CloseSampleSheet();
    ottest::SampleSheetTest::TearDown();
  }
  // Apart from SetUp, so that a derived fixture can open another driver under the same wrapper.
  // The sheet has to be opened first, since `m_object` supplies the data manager to wrap.
  void Open(const WCHAR* driver) {
    OpenSampleSheet(driver);
    m_data = std::make_unique<FavoriteListDataMgr>(m_object->DataMgr());
  }

  // The list key, as the registry holds it.
  WString ListKey() {
    // Constructing the list creates or upgrades it, so asking for the key also leaves a current
    // list in the registry.
    Otpf::CUICmd_Favorite list(m_data.get());
    return list.GetListKeyPath();
  }
  // Gives nullopt for a missing key, a missing value, a type other than REG_SZ, or text too long
  // for the buffer, so a test can compare with nullopt to show that a value was deleted.
  static std::optional<WString> ReadString(const WString& key, const WCHAR* value) {
    HKEY open = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &open) != ERROR_SUCCESS) return std::nullopt;
    // Zeroed, because the registry may hold a string without its terminator; a shorter one still
    // ends properly here.
    WCHAR text[256] = {};
    DWORD size = sizeof text;
    DWORD type = 0;
    const LONG status = RegQueryValueExW(open, value, nullptr, &type, reinterpret_cast<BYTE*>(text), &size);
    RegCloseKey(open);
    if (status != ERROR_SUCCESS || type != REG_SZ) return std::nullopt;
    return WString(text);
  }
  // Creates the key when it is missing, so writing an "Order" is enough to plant an entry. A
  // failed ASSERT_EQ leaves this helper, not the calling test.
  static void WriteString(const WString& key, const WCHAR* value, const WString& text) {
    HKEY made = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &made, nullptr),
              ERROR_SUCCESS);
    // The size is in bytes and includes the terminator: "z" takes (1 + 1) * 2 = 4.
    RegSetValueExW(made, value, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                   static_cast<DWORD>((text.size() + 1) * sizeof(WCHAR)));
    RegCloseKey(made);
  }
  // Subkey name -> "Order", in the registry's enumeration order.
  static std::map<WString, WString> Orders(const WString& listKey) {
    // Sorted by subkey name, so comparing two of these maps does not depend on how the registry
    // enumerates.
    std::map<WString, WString> orders;
    HKEY open = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, listKey.c_str(), 0, KEY_READ, &open) != ERROR_SUCCESS) return orders;
    WCHAR name[256];
    for (DWORD i = 0;; ++i) {
      // RegEnumKeyExW replaces the length with that of the name it found, so the full buffer size
      // is set again on each pass; otherwise a longer name after a short one would end the loop
      // early.
      DWORD length = 256;
      if (RegEnumKeyExW(open, i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
      // "-" stands for an entry without a readable "Order", so it shows up in a comparison instead
      // of vanishing.
      orders[name] = ReadString(listKey + W("\\") + name, W("Order")).value_or(W("-"));
    }
    RegCloseKey(open);
    return orders;
  }
  // The same conversion the list's key names are checked against, so expectations built with it
  // cannot reveal a change in the encoding itself; the literal for "abc" in the first test does
  // that.
  static WString Hex(const WCHAR* name) { return Otpf::WideToHex(name); }

  std::unique_ptr<FavoriteListDataMgr> m_data;
};

TEST_F(UICommandFavoriteTest, FirstUseWritesTheVersionAndTheBuiltInEntries) {
  const WString key = ListKey();
  ASSERT_FALSE(key.empty());
  EXPECT_EQ(ReadString(key, W("DriverVersion")), W("6.9.4.1"));
  EXPECT_EQ(Orders(key), (std::map<WString, WString>{
                             {Hex(W("Standard")), W("0")}, {Hex(W("Previous settings")), W("1")},
                             {Hex(W("Eco printing")), W("2")}}));
  // One UTF-16 unit makes four digits: 'a' is 0x61, hence "0061".
  EXPECT_EQ(Hex(W("abc")), W("006100620063"));
}

TEST_F(UICommandFavoriteTest, EntriesAreAddedRenamedReorderedAndRemovedWithTheGapClosed) {
  Otpf::CUICmd_Favorite list(m_data.get());
  const WString key = list.GetListKeyPath();
  EXPECT_TRUE(list.AddEntry(W("Mine")));
  // The refused duplicate must not use up a position: with built-in entries at 0 to 2, "Mine" is
  // still found at 3 below.
  EXPECT_FALSE(list.AddEntry(W("Mine")));
  EXPECT_TRUE(list.WriteComment(W("Mine"), W("for drafts")));
  EXPECT_FALSE(list.WriteComment(W("Standard"), W("no")));  // built-in entries have the description's
  EXPECT_EQ(ReadString(key + W("\\") + Hex(W("Mine")), W("Order")), W("3"));

  EXPECT_FALSE(list.RenameEntry(W("Mine"), W("Standard")));          // onto an existing name
  EXPECT_FALSE(list.RenameEntry(W("Previous settings"), W("Mine2")));  // from "Previous"
  EXPECT_FALSE(list.RenameEntry(W("Nobody"), W("Mine2")));
  EXPECT_TRUE(list.HasEntry(W("Mine")));
  // The subkey is named after the entry, so a rename changes the key; the comment read back below
  // shows that the contents came along.
  EXPECT_TRUE(list.RenameEntry(W("Mine"), W("Ours")));
  EXPECT_FALSE(list.HasEntry(W("Mine")));
  WString comment;
  EXPECT_TRUE(list.ReadComment(W("Ours"), comment));
  EXPECT_EQ(comment, W("for drafts"));
  // A built-in entry's comment is the "*Comment:" attribute of its option.
  EXPECT_TRUE(list.ReadComment(W("Eco printing"), comment));
  EXPECT_EQ(comment, W("Saves toner"));

  ASSERT_TRUE(list.AddEntry(W("Last")));
  const std::vector<WString> order = {W("Standard"), W("Ours"), W("Previous settings"), W("Eco printing"), W("Last")};
  EXPECT_TRUE(list.ReorderEntries(order));
  // A partial list is refused as a whole; the order read next is still the one set before.
  EXPECT_FALSE(list.ReorderEntries({W("Standard"), W("Ours")}));  // not the whole list
  std::vector<WString> names;
  list.ReadOrderedList(names);
  EXPECT_EQ(names, order);

  EXPECT_FALSE(list.RemoveEntry(W("Eco printing")));  // built-in
  // After the reordering the positions are Standard 0, Ours 1, Previous settings 2, Eco printing
  // 3, Last 4. Removing position 1 moves the three behind it down by one, to 1, 2 and 3.
  EXPECT_TRUE(list.RemoveEntry(W("Ours")));           // at position 1
  EXPECT_FALSE(list.RemoveEntry(W("Ours")));
  EXPECT_EQ(Orders(key), (std::map<WString, WString>{{Hex(W("Standard")), W("0")},
                                                      {Hex(W("Previous settings")), W("1")},
                                                      {Hex(W("Eco printing")), W("2")},
                                                      {Hex(W("Last")), W("3")}}));
  std::vector<WString> users;
  // Built-in entries are left out as well, although ReadComment gives a text for "Eco printing".
  list.CollectMatching(users);
  EXPECT_TRUE(users.empty());  // "Last" has no comment
}

TEST_F(UICommandFavoriteTest, DefaultValuesAreDeletedAndReadBackAsDefaults) {
  Otpf::CUICmd_Favorite list(m_data.get());
  const WString entry = list.GetListKeyPath() + W("\\") + Hex(W("Mine"));
  ASSERT_TRUE(list.AddEntry(W("Mine")));
  EXPECT_TRUE(list.WriteValue(W("Mine"), "Copies", W("5")));
  EXPECT_EQ(ReadString(entry, W("Copies")), W("5"));
  // Writing the default succeeds by deleting the 5 stored before, so the entry holds no "Copies"
  // at all afterwards.
  EXPECT_TRUE(list.WriteValue(W("Mine"), "Copies", W("1")));  // the default
  EXPECT_EQ(ReadString(entry, W("Copies")), std::nullopt);
  WString value;
  bool isDefault = false;
  // False does not mean that nothing was read: `value` is filled with the default and `isDefault`
  // says so.
  EXPECT_FALSE(list.ReadValue(W("Mine"), "Copies", value, isDefault));
  EXPECT_TRUE(isDefault);
  EXPECT_EQ(value, W("1"));

  EXPECT_TRUE(list.WriteValue(W("Mine"), "Orientation", W("Landscape")));
  EXPECT_TRUE(list.ReadValue(W("Mine"), "Orientation", value, isDefault));
  EXPECT_FALSE(isDefault);
  EXPECT_EQ(value, W("Landscape"));
  std::vector<std::string> stored;
  // "Copies" was deleted and "Order" is no feature, which leaves the orientation.
  EXPECT_TRUE(list.CollectStoredFeatures(W("Mine"), stored));
  EXPECT_EQ(stored, std::vector<std::string>({"Orientation"}));
  // Clearing drops the feature values but must leave "Order", or the entry would lose its place in
  // the list.
  EXPECT_TRUE(list.ClearEntryValues(W("Mine")));
  EXPECT_EQ(ReadString(entry, W("Orientation")), std::nullopt);
  EXPECT_EQ(ReadString(entry, W("Order")), W("3"));

  // Writes go to the user's entries and "Previous" only.
  EXPECT_FALSE(list.WriteValue(W("Eco printing"), "Copies", W("3")));
  EXPECT_TRUE(list.WriteValue(W("Previous settings"), "Copies", W("3")));
  EXPECT_FALSE(list.WriteValue(W("Nobody"), "Copies", W("3")));
  // A built-in entry's values are its option's.
  EXPECT_TRUE(list.ReadValue(W("Eco printing"), "Copies", value, isDefault));
  EXPECT_EQ(value, W("2"));
  // The "Eco" option has no orientation, so the feature's default comes back, just as for a user's
  // entry that lacks a value.
  EXPECT_FALSE(list.ReadValue(W("Eco printing"), "Orientation", value, isDefault));
  EXPECT_TRUE(isDefault);
  EXPECT_EQ(value, W("Portrait"));
}

TEST_F(UICommandFavoriteTest, ABuiltInEntryZoomsItsPaperOntoItsOutputSize) {
  Otpf::CUICmd_Favorite list(m_data.get());
  WString value;
  // Starts as true, so the check below proves that the call cleared it.
  bool isDefault = true;
  // No zoom is given among the option's values; it is worked out from its "*PaperSize:" A3 and
  // "*OutputPaperSize:" A4.
  EXPECT_TRUE(list.ReadValue(W("Eco printing"), "SpecifyZoomValue", value, isDefault));
  EXPECT_FALSE(isDefault);
  // A3 onto A4, as the paper model fits one size on another.
  const LONG zoom = Otpf::CPaperInfo::ComputeFitZoom(m_data->GetDeviceModelMgr(), "A3", "A4");
  // The sides of A4 are about 0.71 times those of A3. The bounds make sure that the model gave a
  // real fit, since the equality below would also hold if both sides were wrong alike.
  EXPECT_GT(zoom, 60);
  EXPECT_LT(zoom, 80);
  EXPECT_EQ(value, Otpf::Utf8ToWide(Otpf::IntToString(zoom)));
  // Equal sizes (both defaults) give the default zoom.
  EXPECT_FALSE(list.ReadValue(W("Standard"), "SpecifyZoomValue", value, isDefault));
  EXPECT_TRUE(isDefault);
}

TEST_F(UICommandFavoriteTest, SecretsAreNeverSavedNorReadBack) {
  Otpf::CUICmd_Favorite list(m_data.get());
  const std::vector<std::string>& saved = list.GetSavedFeatureList();
  // Two features that must be present, so the loop over the secrets cannot pass on an empty list.
  // The user ID also shows that a name starting like the passcode's is not enough to be left out.
  EXPECT_NE(std::find(saved.begin(), saved.end(), "Copies"), saved.end());
  EXPECT_NE(std::find(saved.begin(), saved.end(), "SecurePrintUserID"), saved.end());
  for (const char* secret : {"SecurePrintPasscode", "JobOwnerNamePassword_User", "BillingIDPassword_User",
                             "MailboxPassword", "Sealwright"})
    EXPECT_EQ(std::find(saved.begin(), saved.end(), secret), saved.end()) << secret;
  ASSERT_TRUE(list.AddEntry(W("Mine")));
  const WString entry = list.GetListKeyPath() + W("\\") + Hex(W("Mine"));
  EXPECT_FALSE(list.WriteValue(W("Mine"), "SecurePrintPasscode", W("1234")));
  EXPECT_EQ(ReadString(entry, W("SecurePrintPasscode")), std::nullopt);
  // One stored by someone else is ignored.
  WriteString(entry, W("SecurePrintPasscode"), W("9999"));
  WString value;
  bool isDefault = false;
  EXPECT_FALSE(list.ReadValue(W("Mine"), "SecurePrintPasscode", value, isDefault));
  EXPECT_TRUE(isDefault);
  // The exact default does not matter here, just that the planted text does not come through.
  EXPECT_NE(value, W("9999"));
  std::vector<std::string> stored;
  list.CollectStoredFeatures(W("Mine"), stored);
  EXPECT_TRUE(stored.empty());
}

TEST_F(UICommandFavoriteTest, AnotherVersionsListKeepsTheUsersEntriesAndGainsTheMissingBuiltIns) {
  const WString key = ListKey();
  // ListKey has just made a current list; a different stored version sends the next construction
  // down the upgrade path.
  WriteString(key, W("DriverVersion"), W("6.9.3.0"));
  // The older list: a user's entry, a leftover without a comment, a second
  // user's entry, and only one built-in entry.
  HKEY list = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, KEY_ALL_ACCESS, &list), ERROR_SUCCESS);
  RegDeleteKeyW(list, Hex(W("Standard")).c_str());
  RegDeleteKeyW(list, Hex(W("Eco printing")).c_str());
  RegCloseKey(list);
  // With the writes below, the older list reads Zeta 0, Old 1, Previous settings 2, Alpha 3.
  WriteString(key + W("\\") + Hex(W("Previous settings")), W("Order"), W("2"));
  WriteString(key + W("\\") + Hex(W("Zeta")), W("Order"), W("0"));
  WriteString(key + W("\\") + Hex(W("Zeta")), W("Comment"), W("z"));
  WriteString(key + W("\\") + Hex(W("Old")), W("Order"), W("1"));
  WriteString(key + W("\\") + Hex(W("Alpha")), W("Order"), W("3"));
  WriteString(key + W("\\") + Hex(W("Alpha")), W("Comment"), W("a"));

  Otpf::CUICmd_Favorite upgraded(m_data.get());
  EXPECT_EQ(ReadString(key, W("DriverVersion")), W("6.9.4.1"));
  std::vector<WString> names;
  upgraded.ReadOrderedList(names);
  // "Old" is dropped and the others keep their relative order. The missing built-in entries go to
  // the end, in the order of the default list, rather than back to the front where a new list has
  // them.
  EXPECT_EQ(names, std::vector<WString>({W("Zeta"), W("Previous settings"), W("Alpha"), W("Standard"),
                                         W("Eco printing")}));
  EXPECT_FALSE(upgraded.HasEntry(W("Old")));
}

TEST_F(UICommandFavoriteTest, ABrokenNumberingKeepsEveryEntryInItsPlace) {
  Otpf::CUICmd_Favorite list(m_data.get());
  const WString key = list.GetListKeyPath();
  ASSERT_TRUE(list.AddEntry(W("Mine")));
  ASSERT_TRUE(list.AddEntry(W("Yours")));
  // Two sheets added at once, and one number out of range.
  WriteString(key + W("\\") + Hex(W("Yours")), W("Order"), W("3"));
  WriteString(key + W("\\") + Hex(W("Eco printing")), W("Order"), W("40"));
  std::vector<WString> names;
  // Sorted by number, then name, this gives 0, 1, 3 (Mine), 3 (Yours), 40. The call also writes 0
  // to 4 back, which the registry check below relies on.
  EXPECT_TRUE(list.ReadOrderedList(names));
  EXPECT_EQ(names, std::vector<WString>({W("Standard"), W("Previous settings"), W("Mine"), W("Yours"),
                                         W("Eco printing")}));
  EXPECT_EQ(Orders(key), (std::map<WString, WString>{{Hex(W("Standard")), W("0")},
                                                      {Hex(W("Previous settings")), W("1")},
                                                      {Hex(W("Mine")), W("2")},
                                                      {Hex(W("Yours")), W("3")},
                                                      {Hex(W("Eco printing")), W("4")}}));
}

TEST_F(UICommandFavoriteTest, NamesOutsideTheBasicPlaneRoundTrip) {
  Otpf::CUICmd_Favorite list(m_data.get());
  // The last character lies above U+FFFF and takes two UTF-16 units, D83D and DDA8.
  const WString name = W("Gr\u00fc\u00dfe \U0001F5A8");
  ASSERT_TRUE(list.AddEntry(name));
  // Six units come before the symbol, the space included, and 6 * 4 = 24 digits.
  EXPECT_EQ(Otpf::WideToHex(name).substr(24), W("d83ddda8"));
  EXPECT_EQ(ReadString(list.GetListKeyPath() + W("\\") + Otpf::WideToHex(name), W("Order")), W("3"));
  std::vector<WString> names;
  // Here the names are decoded from the subkeys, so the pair of units has to join up again into
  // the same character.
  list.ReadOrderedList(names);
  ASSERT_EQ(names.size(), 4u);
  EXPECT_EQ(names.back(), name);
}

TEST_F(UICommandFavoriteTest, HeaderAndFooterStayAsTheUserSetThemWhileChangeable) {
  Otpf::CUICmd_Favorite list(m_data.get());
  // What the user has set now. "IsEnableChangeHF" switches the whole treatment on; there is no
  // date position, on either side.
  m_data->current = {{"IsEnableChangeHF", "True"},      {"HFUserNameToPrint", "On"},
                     {"HFUserNamePosition", "TopLeft"}, {"HFUserIDToPrint", "On"},
                     {"HFUserIDPosition", "BottomRight"}, {"HFDocNameToPrint", "On"},
                     {"HFDocNamePosition", "Center"},   {"HFDateToPrint", "On"},
                     {"HFFontSize", "10"},              {"HFFontBold", "On"}};
  const std::map<std::string, WString> saved = {
      {"HFUserNameToPrint", W("Off")}, {"HFUserNamePosition", W("TopLeft")},  // printed no more
      {"HFUserIDToPrint", W("On")},    {"HFUserIDPosition", W("TopLeft")},    // moved
      {"HFDocNameToPrint", W("On")},                                          // where it is now
      {"HFDateToPrint", W("On")},                                             // as it is
      {"HFFontSize", W("12")},         {"HFFontBold", W("On")}};
  // Returns false for what the saved setting lacks, such as "HFDocNamePosition"; the position in
  // use now is then expected to be kept.
  const Otpf::FavoriteValueReader reader = [&](const std::string& feature, WString& value) {
    const auto it = saved.find(feature);
    if (it == saved.end()) return false;
    value = it->second;
    return true;
  };
  Otpf::CFinalSolutionsInfo solutions;
  std::vector<std::string> changed;
  bool hasChanged = false;
  list.AddHeaderFooterSolutions(reader, solutions, changed, hasChanged);
  EXPECT_TRUE(hasChanged);
  std::vector<std::pair<std::string, std::string>> pairs;
  for (const Otpf::FeatureOptionPair& pair : solutions.GetList()) pairs.emplace_back(pair.feature, pair.option);
  // The user name is no longer printed, so its position is emptied although both sides say
  // TopLeft. The user ID keeps BottomRight against the saved TopLeft, the document name keeps
  // Center, and the font size keeps 10 against 12. Date and bold agree and add nothing.
  EXPECT_EQ(pairs, (std::vector<std::pair<std::string, std::string>>{{"HFUserNamePosition", ""},
                                                                     {"HFUserIDPosition", "BottomRight"},
                                                                     {"HFDocNamePosition", "Center"},
                                                                     {"HFFontSize", "10"}}));
  // A print feature is listed together with its position even when it is itself the same on both
  // sides, as "HFUserIDToPrint" is.
  EXPECT_EQ(changed, std::vector<std::string>({"HFUserNameToPrint", "HFUserNamePosition", "HFUserIDToPrint",
                                               "HFUserIDPosition", "HFDocNameToPrint", "HFFontSize"}));

  // While the user may not change them, nothing is added.
  m_data->current["IsEnableChangeHF"] = "False";
  Otpf::CFinalSolutionsInfo none;
  changed.clear();
  // Still true from the first call, so it is reset before being checked again.
  hasChanged = false;
  list.AddHeaderFooterSolutions(reader, none, changed, hasChanged);
  EXPECT_FALSE(hasChanged);
  EXPECT_TRUE(none.GetList().empty());
}

TEST_F(UICommandFavoriteTest, EachModelKeepsItsOwnSavedFeatures) {
  // Copied into a vector, because the list is a temporary and the reference it returns may not be
  // used after this statement.
  const std::vector<std::string> office = Otpf::CUICmd_Favorite(m_data.get()).GetSavedFeatureList();
  // A black-and-white model without finishers, in the same process.
  HANDLE mono = Install(W("Mono"), ottest::kSampleMonoDriver);
  ottest::OemUIRef monoObject;
  ottest::OemUISheetDouble monoCore(mono, W("Mono"), DM_USER_DEFAULT);
  // `monoObject` has to come out of this message before its data manager can be wrapped.
  ASSERT_EQ(monoCore.Send(monoObject.get(), PROPSHEETUI_REASON_INIT), S_OK);
  std::vector<std::string> monoFeatures;
  {
    // Scoped so that the wrapper is gone before the sheet it refers to is destroyed.
    FavoriteListDataMgr monoData(monoObject->DataMgr());
    monoFeatures = Otpf::CUICmd_Favorite(&monoData).GetSavedFeatureList();
  }
  monoCore.Send(monoObject.get(), PROPSHEETUI_REASON_DESTROY);
  EXPECT_NE(std::find(office.begin(), office.end(), "OutputBin"), office.end());
  EXPECT_EQ(std::find(monoFeatures.begin(), monoFeatures.end(), "OutputBin"), monoFeatures.end());
  // Asked again after the other model: features remembered per process instead of per description
  // would show up here.
  EXPECT_EQ(Otpf::CUICmd_Favorite(m_data.get()).GetSavedFeatureList(), office);
}

class UICommandFavoriteSiteTest : public UICommandFavoriteTest {
 protected:
  void SetUp() override {
    // Calls the base of the parent fixture, since the parent's own SetUp would open the ordinary
    // sample driver first. The inherited TearDown closes this sheet too.
    ottest::SampleSheetTest::SetUp();
    Open(ottest::kSampleSiteDriver);
  }
};

TEST_F(UICommandFavoriteSiteTest, ACustomisedDriverListsOnlyStandardAndPrevious) {
  Otpf::CUICmd_Favorite list(m_data.get());
  std::vector<WString> builtIns;
  list.ReadDefaultList(builtIns);
  const bool customized = m_data->GetDeviceModelMgr()->GetCustomizeState();
  // A precondition: without the customised state the shorter list below would prove nothing.
  ASSERT_TRUE(customized);
  // `builtIns` still offers "Eco", so its absence comes from the list's own filtering and not from
  // the test data.
  EXPECT_EQ(builtIns, std::vector<WString>({W("Standard"), W("Previous settings")}));
}

}  // namespace
