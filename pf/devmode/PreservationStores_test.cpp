// The stores of the value scopes: each scope saves by mode, and a second
// process that loads through the framework reads the values back.

#include "pf/devmode/PreservationStores.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "pal/base/machine.h"
#include "pf/common/CurrentUserRegAccess.h"
#include "pf/common/LoadEvent.h"
#include "pf/common/PrinterData.h"
#include "pf/common/Scramble.h"
#include "pf/common/TextHelpers.h"
#include "pf/description/DXDSingleton.h"
#include "pf/description/DeviceDescription.h"
#include "pf/description/PrinterUserKey.h"
#include "tests/support/PalPeer.h"
#include "tests/support/ValueStoreFixture.h"

namespace Otpf {
namespace {

namespace fs = std::filesystem;


// Scopes take wide driver-style paths, while the standard streams and filesystem calls need the
// host's own form. Tests therefore hand the unmapped path to the scope and this mapped one to std
// calls.
std::string Host(const WString& path) { return pal::MapPath(path.c_str()); }

// Binary mode keeps line endings as stored, so contents compare byte for byte. A file that cannot
// be opened reads as an empty string, not as an error.
std::string ReadHostFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Tests open a scope over a zeroed area, set values, save them by mode, and judge the result
// twice: straight from the store, and through Peer, whose second process shares neither the area
// nor the entry states. Stores keep their contents from step to step within a test, so later
// expectations build on earlier saves.
class PreservationStoresTest : public ottest::ValueStorePrinterTest {
 protected:
  // A scope opened over an area of its own.
  template <class Scope>
  std::unique_ptr<Scope> OpenScope(const char* keyword, const char* featureType = nullptr) {
    auto scope = std::make_unique<Scope>(kCoreKindUnidrv);
    // gtest's ASSERT macros need a function returning void, so a failed open is recorded here and
    // the test still runs on with the scope.
    EXPECT_TRUE(scope->Open(m_description, Printer(), keyword, featureType, nullptr, false));
    // The extra byte keeps the block non-empty for a scope without features. Adding another area
    // may move the inner vectors but not their heap blocks, so pointers attached to earlier scopes
    // stay valid. The new area is zeroed, which is what an unfetched value later reads as.
    m_areas.emplace_back(scope->GetDataSize() + 1, 0);
    EXPECT_TRUE(scope->AttachBuffer(m_areas.back().data(), static_cast<DWORD>(m_areas.back().size())));
    return scope;
  }

  // A null area means the block attached in OpenScope. A failed ASSERT leaves this helper alone,
  // not the calling test, and the names after it in map order stay unset.
  static void Set(CPreservation& scope, const std::map<std::string, std::string>& values) {
    for (const auto& [name, text] : values) ASSERT_EQ(scope.SetFeatureText(nullptr, name.c_str(), text.c_str()), S_OK) << name;
  }

  // The marker text stands in for a failure code so that a comparison prints something readable; a
  // feature that really held "<fail>" could not be told apart.
  static std::string Get(CPreservation& scope, const char* name) {
    std::string text;
    return SUCCEEDED(scope.GetFeatureText(nullptr, name, text)) ? text : "<fail>";
  }

  // The values that a second process loads: feature -> text ("!" when it
  // cannot read one).
  static std::map<std::string, std::string> Peer(const std::vector<std::string>& args) {
    // Callers pass the scope, the mode, then any "Property=value" settings and the feature names.
    // The returned map is keyed by feature, so properties do not appear in it and comparing whole
    // maps also catches extra entries.
    std::vector<std::string> all = {"V"};
    all.insert(all.end(), args.begin(), args.end());
    return ottest::RunValuePeer(all);
  }

  std::string PrinterData(const WString& subKey, const WString& name) {
    WString text;
    return ReadPrinterDataString(Printer(), subKey.c_str(), name.c_str(), text) ? WideToUtf8(text) : "<none>";
  }

  std::string UserValue(const WString& subKey, const WString& name) {
    WString text;
    return ReadPrinterUserString(Printer(), subKey, name, text) ? WideToUtf8(text) : "<none>";
  }

  WString TempFile(const char* name) const { return pal::TempDirectory() + W("\\") + Utf8ToWide(name); }

  // As a fixture member this outlives the scopes, which are locals of the test bodies and point
  // into these blocks. The last element belongs to the scope opened last.
  std::vector<std::vector<BYTE>> m_areas;
};

TEST_F(PreservationStoresTest, TheNonDevScopeSavesByModeAndASecondProcessLoadsTheValuesBack) {
  auto scope = OpenScope<CPreservation_NonDev>("OEMDM");
  Set(*scope, {{"ndText", "hello"}, {"ndNumber", "42"}, {"ndSecret", "s3cret"}, {"SpecialPagesSummary", "0102030405ff"}});
  const std::vector<std::string> features = {"ndText", "ndNumber", "ndSecret", "SpecialPagesSummary"};

  // Mode 0: printer data; the secret scrambled, the special pages binary.
  scope->SaveValues(Printer(), kLoadModePrinterData);
  EXPECT_EQ(PrinterData(W("NonDev"), W("ndText")), "hello");
  // Two checks are needed: the first shows that the secret is not stored in clear, the second that
  // the stored text still decodes to the value that was set.
  const std::string stored = PrinterData(W("NonDev"), W("ndSecret"));
  EXPECT_NE(stored, "s3cret");
  EXPECT_EQ(DecodeScrambledText(stored), "s3cret");
  std::vector<BYTE> special;
  ASSERT_TRUE(ReadPrinterDataBinary(Printer(), W("NonDev"), W("SpecialPagesSummary_Ex"), special));
  EXPECT_EQ(special, (std::vector<BYTE>{1, 2, 3, 4, 5, 0xFF}));
  // Under its plain name the value must be absent; otherwise the string and the binary "_Ex" form
  // could disagree about the same pages.
  EXPECT_EQ(PrinterData(W("NonDev"), W("SpecialPagesSummary")), "<none>");
  std::vector<std::string> args = {"nondev", "0"};
  args.insert(args.end(), features.begin(), features.end());
  EXPECT_EQ(Peer(args), (std::map<std::string, std::string>{{"ndText", "hello"},
                                                             {"ndNumber", "42"},
                                                             {"ndSecret", "s3cret"},
                                                             {"SpecialPagesSummary", "0102030405ff"}}));

  // Mode 1: the user's key, read only when the printer preference asks for it.
  Set(*scope, {{"ndText", "mine"}});
  scope->SaveValues(Printer(), kLoadModeUser);
  EXPECT_EQ(UserValue(W("NonDev"), W("ndText")), "mine");
  // The user's key now says "mine" and printer data still says "hello". Without the preference, or
  // with it "False", mode 1 must give "hello"; with "True" it gives "mine". ndNumber is 42 either
  // way, since a name missing from the user's key falls back to printer data.
  EXPECT_EQ(Peer({"nondev", "1", "ndText"}).at("ndText"), "hello");
  EXPECT_EQ(Peer({"nondev", "1", "PrinterPreference=False", "ndText"}).at("ndText"), "hello");
  EXPECT_EQ(Peer({"nondev", "1", "PrinterPreference=True", "ndText", "ndNumber"}),
            (std::map<std::string, std::string>{{"ndText", "mine"}, {"ndNumber", "42"}}));

  // Mode 2: a saved setting, only with a setting name.
  Set(*scope, {{"ndText", "saved"}});
  scope->SaveValues(Printer(), kLoadModeSavedSetting);
  // Without a setting name the save has no target key. The same value is saved again after the
  // property is set, so the later "saved" can be traced to the name alone.
  EXPECT_EQ(UserValue(GetFavoriteKeyPath(W("Office")), W("ndText")), "<none>");
  scope->SetProperty(kPropSettingName, W("Office"));
  scope->SaveValues(Printer(), kLoadModeSavedSetting);
  EXPECT_EQ(UserValue(GetFavoriteKeyPath(W("Office")), W("ndText")), "saved");
  EXPECT_EQ(Peer({"nondev", "2", "SettingName=Office", "ndText", "ndSecret"}),
            (std::map<std::string, std::string>{{"ndText", "saved"}, {"ndSecret", "s3cret"}}));

  // Mode 8: the description defaults.
  EXPECT_EQ(Peer({"nondev", "8", "ndText", "ndNumber"}),
            (std::map<std::string, std::string>{{"ndText", "plain"}, {"ndNumber", "7"}}));
}

TEST_F(PreservationStoresTest, TheDevmodeScopeCopiesItsValuesIntoSavedSettingsOnly) {
  auto scope = OpenScope<CPreservation_Devmode>("OEMDM_MUST");
  Set(*scope, {{"dmChar", "xyz"}, {"dmSecret", "pw"}, {"PrinterPreference", "True"}, {"DocPropFileName", "C:\\x.ini"}});
  // Neither of these saves may write: modes 0 and 1 are not stores of this scope. The check on
  // printer data at the end of this block relies on dmChar having been set before them.
  scope->SaveValues(Printer(), kLoadModePrinterData);
  scope->SaveValues(Printer(), kLoadModeUser);
  scope->SetProperty(kPropSettingName, W("Mine"));
  scope->SaveValues(Printer(), kLoadModeSavedSetting);
  const WString setting = GetFavoriteKeyPath(W("Mine"));
  EXPECT_EQ(UserValue(setting, W("dmChar")), "xyz");
  EXPECT_EQ(DecodeScrambledText(UserValue(setting, W("dmSecret"))), "pw");
  // Both names were given values above, so their absence shows that the save leaves them out on
  // purpose rather than for want of a value. Reading one back from the setting then fails, which
  // the peer reports as "!".
  EXPECT_EQ(UserValue(setting, W("PrinterPreference")), "<none>");
  EXPECT_EQ(UserValue(setting, W("DocPropFileName")), "<none>");
  EXPECT_EQ(PrinterData(W(""), W("dmChar")), "<none>");

  // A value the setting lacks comes from the description.
  WString keyPath;
  ASSERT_TRUE(GetPrinterUserKeyPath(Printer(), keyPath));
  // Removing dmTen after the save leaves the description as its source. The expected 100000
  // differs from the zero of an untouched slot, so a skipped fetch would show.
  ASSERT_TRUE(CCurrentUserRegAccess(keyPath + W("\\") + setting).DeleteValue(W("dmTen")));
  EXPECT_EQ(Peer({"devmode", "2", "SettingName=Mine", "dmChar", "dmSecret", "dmTen", "PrinterPreference"}),
            (std::map<std::string, std::string>{
                {"dmChar", "xyz"}, {"dmSecret", "pw"}, {"dmTen", "100000"}, {"PrinterPreference", "!"}}));
}

TEST_F(PreservationStoresTest, TheUserInformationAndTemporaryScopesKeepTheirModes) {
  auto docProp = OpenScope<CPreservation_UserInfo_DocProp>("EXTERNAL", "DOC_PROPERTY");
  Set(*docProp, {{"uiDoc", "shared"}});
  docProp->SaveValues(Printer(), kLoadModePrinterData);
  Set(*docProp, {{"uiDoc", "own"}});
  // The same scope saves twice with different values. The printer's copy must still read "shared"
  // after the user's copy becomes "own", so a save touches just the store of its mode.
  docProp->SaveValues(Printer(), kLoadModeUser);
  EXPECT_EQ(PrinterData(W("UserInfo"), W("uiDoc")), "shared");
  EXPECT_EQ(UserValue(W("UserInfo"), W("uiDoc")), "own");
  EXPECT_EQ(Peer({"docprop", "0", "uiDoc"}).at("uiDoc"), "shared");
  EXPECT_EQ(Peer({"docprop", "1", "uiDoc"}).at("uiDoc"), "own");
  EXPECT_EQ(Peer({"docprop", "8", "uiDoc"}).at("uiDoc"), "doc");

  // The fixture's model once kept "MailNotify" among the "NonDev" values.
  ASSERT_TRUE(WritePrinterDataString(Printer(), W("NonDev"), W("MailNotify"), W("On")));
  EXPECT_EQ(Peer({"docprop", "0", "MailNotify"}).at("MailNotify"), "On");
  // With no current value under "UserInfo", mode 1 looks at the user's "NonDev" copy, and "Off"
  // there beats the "On" in printer data.
  ASSERT_TRUE(WritePrinterUserString(Printer(), W("NonDev"), W("MailNotify"), W("Off")));
  EXPECT_EQ(Peer({"docprop", "1", "MailNotify"}).at("MailNotify"), "Off");
  // Once "UserInfo" has a value it wins over the old place: the answer turns to "On" while the
  // user's "NonDev" copy still says "Off".
  ASSERT_TRUE(WritePrinterUserString(Printer(), W("UserInfo"), W("MailNotify"), W("On")));
  EXPECT_EQ(Peer({"docprop", "1", "MailNotify"}).at("MailNotify"), "On");

  // Printer and pop-up properties are written for both modes, read back for
  // the user only.
  auto popup = OpenScope<CPreservation_UserInfo_UserOnly>("EXTERNAL", "POPUP");
  Set(*popup, {{"uiPop", "True"}});
  popup->SaveValues(Printer(), kLoadModePrinterData);
  EXPECT_EQ(PrinterData(W("UserInfo"), W("uiPop")), "True");
  EXPECT_EQ(Peer({"popup", "0", "uiPop"}).at("uiPop"), "False");  // not fetched: the area's zero
  EXPECT_EQ(Peer({"popup", "1", "uiPop"}).at("uiPop"), "True");   // the user's key lacks it: printer data
  // Printer data still holds "True" and the previous mode 1 read fell back to it, so "False" here
  // must come from the value just saved in the user's key.
  Set(*popup, {{"uiPop", "False"}});
  popup->SaveValues(Printer(), kLoadModeUser);
  EXPECT_EQ(Peer({"popup", "1", "uiPop"}).at("uiPop"), "False");

  // The temporary scope starts from the defaults and writes no store.
  auto temp = OpenScope<CPreservation_Temp>("TEMPORARY");
  temp->LoadValues(Printer(), kLoadModeNothing, kLoadNone);
  EXPECT_EQ(Get(*temp, "tmpValue"), "temp");
  EXPECT_EQ(temp->GetFeatureState("tmpValue"), kValueFromDefault);
  // The change reaches this scope's own block. The save writes no printer data, and the peer,
  // starting afresh, gets "temp" again.
  Set(*temp, {{"tmpValue", "changed"}});
  temp->SaveValues(Printer(), kLoadModePrinterData);
  EXPECT_EQ(PrinterData(W(""), W("tmpValue")), "<none>");
  EXPECT_EQ(Peer({"temp", "7", "tmpValue", "tmpMapped"}),
            (std::map<std::string, std::string>{{"tmpValue", "temp"}, {"tmpMapped", "3"}}));
}

TEST_F(PreservationStoresTest, TheDocumentPropertyFileHoldsHexadecimalKeysAndValues) {
  const WString path = TempFile("doc props.ini");
  // The file must exist before the save, because a path to a missing file is refused and the save
  // would write nothing.
  std::ofstream(Host(path)).close();
  auto scope = OpenScope<CPreservation_NonDev>("OEMDM");
  // The text is UTF-8 with a two-byte character, so the round trip also covers the conversion to
  // wide text. "00ff" fills two bytes of a six-byte slot and leaves the others zero.
  Set(*scope, {{"ndText", "f\xc3\xbcr"}, {"ndNumber", "9"}, {"SpecialPagesSummary", "00ff"}});
  scope->SetProperty(kPropDocPropFileName, path);
  scope->SaveValues(Printer(), kLoadModeDocPropFile);
  const std::string file = ReadHostFile(Host(path));
  EXPECT_NE(file.find("[NonDev]"), std::string::npos) << file;
  EXPECT_NE(file.find(WideToUtf8(WideToHex(W("ndText"))) + "=" + WideToUtf8(WideToHex(W("f\u00fcr")))),
            std::string::npos)
      << file;
  // A byte array keeps its own hexadecimal text.
  EXPECT_NE(file.find(WideToUtf8(WideToHex(W("SpecialPagesSummary"))) + "=00ff0000"), std::string::npos) << file;

  // The peer must be told the file, just as the scope was. The byte array comes back at its full
  // slot length: two given bytes and four zeros make "00ff00000000".
  const std::string property = "DocPropFileName=" + WideToUtf8(path);
  EXPECT_EQ(Peer({"nondev", "4", property, "ndText", "ndNumber", "SpecialPagesSummary"}),
            (std::map<std::string, std::string>{
                {"ndText", "f\xc3\xbcr"}, {"ndNumber", "9"}, {"SpecialPagesSummary", "00ff00000000"}}));

  // A key the file lacks comes from printer data, then the default.
  const WString other = TempFile("other.ini");
  std::ofstream(Host(other)) << "[NonDev]\n" << WideToUtf8(WideToHex(W("ndText"))) << "=" << WideToUtf8(WideToHex(W("x")))
                             << "\n";
  // Stored scrambled, as the scope expects a secret in any store. Each feature below thus has a
  // different source: ndText "x" from the file, ndSecret "pd" from printer data, and ndNumber 7
  // from the description, as neither store holds it.
  ASSERT_TRUE(WritePrinterDataString(Printer(), W("NonDev"), W("ndSecret"), Utf8ToWide(EncodeScrambledText("pd"))));
  EXPECT_EQ(Peer({"nondev", "4", "DocPropFileName=" + WideToUtf8(other), "ndText", "ndSecret", "ndNumber"}),
            (std::map<std::string, std::string>{{"ndText", "x"}, {"ndSecret", "pd"}, {"ndNumber", "7"}}));
}

TEST_F(PreservationStoresTest, ADocumentPropertyPathOutsideTheTemporaryFolderCountsAsNoFile) {
  const WString outside = pal::UserProfileDirectory() + W("\\outside.ini");
  // The target exists and already has the right section, so a refusal must be due to where it lies
  // and not to its contents.
  std::ofstream(Host(outside)) << "[NonDev]\n";
  const std::string before = ReadHostFile(Host(outside));
  const WString link = TempFile("link.ini");
  // By its text this path lies in the temporary folder, yet it leads outside. The linked folder
  // below does the same one level up, so comparing path prefixes would not be enough.
  fs::create_symlink(Host(outside), Host(link));
  const WString folder = TempFile("folder.ini");
  fs::create_directories(Host(folder));
  const WString linkedFolder = TempFile("linked");
  fs::create_directory_symlink(Host(pal::UserProfileDirectory()), Host(linkedFolder));
  ASSERT_TRUE(WritePrinterDataString(Printer(), W("NonDev"), W("ndText"), W("from printer data")));

  // Each path breaks the rule differently: by location, by share, by prefix, by climbing, by being
  // relative, through links, by being a folder, and by not existing.
  const WString paths[] = {
      outside,
      W("\\\\server\\share\\doc.ini"),
      W("\\\\?\\") + outside,
      pal::TempDirectory() + W("\\..\\..\\..\\outside.ini"),
      W("outside.ini"),
      link,
      folder,
      linkedFolder + W("\\outside.ini"),
      TempFile("missing.ini"),
  };
  for (const WString& path : paths) {
    SCOPED_TRACE(WideToUtf8(path));
    EXPECT_FALSE(IsAllowedDocPropFilePath(path));
    auto scope = OpenScope<CPreservation_NonDev>("OEMDM");
    // Three distinct texts tell the outcomes apart: this one if the load fetched nothing, "x" if
    // the direct write went through, and the printer data text when the file counts as absent.
    Set(*scope, {{"ndText", "from the document"}});
    scope->SetProperty(kPropDocPropFileName, path);
    EXPECT_FALSE(scope->WriteDocPropFileValue(W("NonDev"), W("ndText"), W("x")));
    scope->SaveValues(Printer(), kLoadModeDocPropFile);
    scope->LoadValues(Printer(), kLoadModeDocPropFile, kLoadDocPropFile);
    EXPECT_EQ(Get(*scope, "ndText"), "from printer data");
  }
  EXPECT_EQ(ReadHostFile(Host(outside)), before);
  // The refused save must not create the file either. An existing plain file in the same folder is
  // then accepted, so the refusals are not of the folder itself.
  EXPECT_FALSE(fs::exists(Host(TempFile("missing.ini"))));
  std::ofstream(Host(TempFile("allowed.ini"))).close();
  EXPECT_TRUE(IsAllowedDocPropFilePath(TempFile("allowed.ini")));
}

TEST_F(PreservationStoresTest, LoadingReadsNothingUntilAFeatureIsReadAndModeTwoAlwaysRefetches) {
  auto scope = OpenScope<CPreservation_NonDev>("OEMDM");
  ASSERT_TRUE(WritePrinterDataString(Printer(), W("NonDev"), W("ndText"), W("one")));
  scope->LoadValues(Printer(), kLoadModePrinterData, kLoadPrinterProperties);
  EXPECT_EQ(scope->GetFeatureState("ndText"), kValueUnread);
  // The store changes between load and first read. Getting "two" shows that the load just marked
  // entries unread and that the fetch happens in the read.
  ASSERT_TRUE(WritePrinterDataString(Printer(), W("NonDev"), W("ndText"), W("two")));
  EXPECT_EQ(Get(*scope, "ndText"), "two");
  EXPECT_EQ(scope->GetFeatureState("ndText"), kValueLoaded);

  // The same mode again keeps what was read.
  ASSERT_TRUE(WritePrinterDataString(Printer(), W("NonDev"), W("ndText"), W("three")));
  scope->LoadValues(Printer(), kLoadModePrinterData, kLoadPrinterProperties);
  EXPECT_EQ(Get(*scope, "ndText"), "two");

  // A saved setting is read again on every load.
  scope->SetProperty(kPropSettingName, W("S"));
  ASSERT_TRUE(WritePrinterUserString(Printer(), GetFavoriteKeyPath(W("S")), W("ndText"), W("fav1")));
  scope->LoadValues(Printer(), kLoadModeSavedSetting, kLoadNamedSetting);
  EXPECT_EQ(Get(*scope, "ndText"), "fav1");
  ASSERT_TRUE(WritePrinterUserString(Printer(), GetFavoriteKeyPath(W("S")), W("ndText"), W("fav2")));
  // Mode and setting name are the same as in the load before, which for printer data kept the
  // value already read; here "fav2" must replace "fav1".
  scope->LoadValues(Printer(), kLoadModeSavedSetting, kLoadNamedSetting);
  EXPECT_EQ(Get(*scope, "ndText"), "fav2");

  // A value that comes from the description marks its entry so.
  scope->LoadValues(Printer(), kLoadModeDefaults, kLoadUpgrade);
  EXPECT_EQ(Get(*scope, "ndNumber"), "7");
  EXPECT_EQ(scope->GetFeatureState("ndNumber"), kValueFromDefault);
}

TEST_F(PreservationStoresTest, AStoredTextTheSlotRefusesLeavesTheAreaAndTheStoreUnchanged) {
  auto scope = OpenScope<CPreservation_NonDev>("OEMDM");
  Set(*scope, {{"ndNumber", "5"}});
  // A copy taken before the load, compared below byte by byte, so that a refused text cannot leave
  // a half-written slot. The entry also stays unread instead of passing for loaded.
  const std::vector<BYTE> area = m_areas.back();
  ASSERT_TRUE(WritePrinterDataString(Printer(), W("NonDev"), W("ndNumber"), W("not a number")));
  scope->LoadValues(Printer(), kLoadModePrinterData, kLoadPrinterProperties);
  EXPECT_EQ(Get(*scope, "ndNumber"), "5");
  EXPECT_EQ(scope->GetFeatureState("ndNumber"), kValueUnread);
  EXPECT_EQ(m_areas.back(), area);
  EXPECT_EQ(PrinterData(W("NonDev"), W("ndNumber")), "not a number");
  EXPECT_EQ(scope->GetFeatureText(nullptr, "noSuchFeature", *std::make_unique<std::string>()), E_FAIL);
}

TEST_F(PreservationStoresTest, TheSpecialPagesStringBecomesBinaryOnTheFirstOpenWithANewDescription) {
  ASSERT_NE(m_description->GetStamp(), 0u);
  ASSERT_TRUE(WritePrinterDataString(Printer(), W("NonDev"), W("SpecialPagesSummary"), W("0a0b0c")));
  {
    // The caches are current: nothing moves.
    ASSERT_TRUE(WritePrinterDataDword(Printer(), nullptr, W("FeatureDataCache_ID"), m_description->GetStamp()));
    CPreservation_NonDev scope(kCoreKindUnidrv);
    ASSERT_TRUE(scope.Open(m_description, Printer(), "OEMDM", nullptr, nullptr, false));
    EXPECT_EQ(PrinterData(W("NonDev"), W("SpecialPagesSummary")), "0a0b0c");
  }
  ASSERT_TRUE(WritePrinterDataDword(Printer(), nullptr, W("FeatureDataCache_ID"), m_description->GetStamp() + 1));
  {
    CPreservation_NonDev scope(kCoreKindUnidrv);
    ASSERT_TRUE(scope.Open(m_description, Printer(), "OEMDM", nullptr, nullptr, false));
  }
  EXPECT_EQ(PrinterData(W("NonDev"), W("SpecialPagesSummary")), "<none>");
  std::vector<BYTE> bytes;
  ASSERT_TRUE(ReadPrinterDataBinary(Printer(), W("NonDev"), W("SpecialPagesSummary_Ex"), bytes));
  // The move keeps the three bytes as they were. Padding comes at the read, where the six-byte
  // slot gives "0a0b0c000000".
  EXPECT_EQ(bytes, (std::vector<BYTE>{0x0A, 0x0B, 0x0C}));
  EXPECT_EQ(Peer({"nondev", "0", "SpecialPagesSummary"}).at("SpecialPagesSummary"), "0a0b0c000000");
}

TEST_F(PreservationStoresTest, MaskedBinaryValuesAreReadOnlyAtTheirStoredSize) {
  // No description is opened: the masked values need a printer but no layout.
  CPreservation scope(kCoreKindUnidrv);
  scope.SetPrinter(Printer());
  const BYTE bytes[] = {1, 2, 3, 0xA5};
  ASSERT_TRUE(scope.WriteMaskedBinary(W("Pkg"), W("Block"), bytes, sizeof bytes));
  std::vector<BYTE> raw;
  ASSERT_TRUE(ReadPrinterDataBinary(Printer(), W("Pkg"), W("Block"), raw));
  EXPECT_NE(raw, std::vector<BYTE>(bytes, bytes + 4));
  BYTE back[8] = {};
  DWORD count = 4;
  ASSERT_TRUE(scope.ReadMaskedBinary(W("Pkg"), W("Block"), &count, back));
  EXPECT_EQ(std::vector<BYTE>(back, back + 4), std::vector<BYTE>(bytes, bytes + 4));
  // The buffer has room for eight bytes, so asking for five fails because four are stored, not for
  // lack of space. The count must match the stored size exactly.
  count = 5;
  EXPECT_FALSE(scope.ReadMaskedBinary(W("Pkg"), W("Block"), &count, back));
  EXPECT_FALSE(scope.WriteMaskedBinary(W("Pkg"), W("Empty"), bytes, 0));
}

}  // namespace
}  // namespace Otpf
