// The settings session of `otprint set` and describe's current options over
// a device model manager double, on a sample printer whose devmodes the
// stand-in core makes with the driver's user-interface plug-in.

#include "tools/otprint/Settings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "pal/printcore/printcore.h"
#include "pf/description/DXDSingleton.h"
#include "pf/manager/UiDeviceModel.h"
#include "tests/support/MachineRoot.h"
#include "tests/support/ModelDoubles.h"
#include "tests/support/SamplePrinter.h"
#include "tools/otprint/Describe.h"
#include <winspool.h>

namespace otprint {
namespace {

// What every manager the factory made was asked to do.
struct Journal {
  std::vector<std::string> lines;  // "load 2", "save 1", "set F=O"
};

// Features with types: "Copies" an integer 1 to 99, "Comment" text,
// "Staple" a document option, "Finisher" a printer property, "Print" an
// action.
class SettingsManager : public ottest::FakeDeviceModelMgr {
 public:
  explicit SettingsManager(Journal& journal) : m_journal(journal) {
    AddFeature("Staple", {"Off", "TopLeft", "TopRight"});
    AddFeature("Finisher", {"None", "Installed"});
    features.push_back("Copies");
    options["Copies"] = "1";
    attributes.features[{"Copies", "*MinValue:"}] = {"1"};
    attributes.features[{"Copies", "*MaxValue:"}] = {"99"};
    features.push_back("Comment");
    options["Comment"] = "";
    attributes.features[{"Comment", "*MinLength:"}] = {"2"};
    attributes.features[{"Comment", "*MaxLength:"}] = {"5"};
    attributes.features[{"Comment", "*DataType:"}] = {"STR(6)"};
    // A narrow text slot; "Note" names no slot type.
    features.push_back("Code");
    options["Code"] = "";
    attributes.features[{"Code", "*MaxLength:"}] = {"5"};
    attributes.features[{"Code", "*DataType:"}] = {"CHAR(6)"};
    features.push_back("Note");
    options["Note"] = "";
    attributes.features[{"Note", "*MaxLength:"}] = {"5"};
    // The device takes its texts in UTF-8 unless a test says otherwise; its
    // code page is then the feature set's.
    options["pfsst_PJLUTF8"] = pjlUtf8 ? "On" : "Off";
    options["pfsst_FeatureSet"] = "Set";
    optionAttributes[{"pfsst_FeatureSet", "Set", "*CodePage:"}] = {codePage};
    features.push_back("Print");
    attributes.globals["*ModelID:"] = "0x4B1";
    // Kept in the printer's own data; kept by no store at all.
    AddFeature("Banner", {"Printer", "StartPage"});
    attributes.features[{"Banner", "*OEMDataType:"}] = {"PRINTERDATA"};
    features.push_back("Density");
    options["Density"] = "3";
    attributes.features[{"Density", "*OEMDataType:"}] = {"TEMPORARY"};
  }
  HRESULT Open(DWORD, std::string*) override { return S_OK; }
  DWORD GetFeatureType(const char* name) override {
    const std::string feature = name;
    if (feature == "Finisher") return kFeatureTypePrinterProperty;
    return optionLists.count(feature) != 0 || options.count(feature) != 0 || feature == "Print" ? 1 : 0;
  }
  DWORD GetInputType(const char* name) override {
    const std::string feature = name;
    if (feature == "Copies" || feature == "Density") return kInputTypeInteger;
    if (feature == "Comment" || feature == "Code" || feature == "Note") return kInputTypeText;
    if (feature == "Print") return 8;
    return optionLists.count(feature) != 0 ? kInputTypePickOne : 11;
  }
  HRESULT SetOption(const char* name, const char* text, DWORD*) override {
    const std::string feature = name;
    const std::string option = text;
    m_journal.lines.push_back("set " + feature + "=" + option);
    if (feature == "Staple" && option == "TopRight" && refuseTopRight) return E_FAIL;
    options[feature] = option;
    return S_OK;
  }
  HRESULT SavePreservedValues(HANDLE, DWORD kind) override {
    m_journal.lines.push_back("save " + std::to_string(kind));
    return S_OK;
  }
  void LoadPreservedValues(HANDLE, DWORD kind, bool, DWORD) override {
    m_journal.lines.push_back("load " + std::to_string(kind));
  }
  static inline bool refuseTopRight = false;
  static inline bool pjlUtf8 = true;
  static inline std::string codePage = "1252";

 private:
  Journal& m_journal;
};

class SettingsTest : public ottest::MachineRootTest {
 protected:
  void SetUp() override {
    SettingsManager::refuseTopRight = false;
    SettingsManager::pjlUtf8 = true;
    SettingsManager::codePage = "1252";
    m_previous = Otpf::SetUiDevModeManagerFactory([this] { return std::make_unique<SettingsManager>(m_journal); });
    ASSERT_EQ(ottest::InstallSamplePrinter(W("P")), ERROR_SUCCESS);
    m_printer = std::make_unique<ottest::ScopedPrinter>(W("P"));
  }
  void TearDown() override {
    m_printer.reset();
    Otpf::SetUiDevModeManagerFactory(m_previous);
  }

  // The devmode stored at level 8 or 9; empty when there is none.
  std::vector<BYTE> Stored(DWORD level) const {
    DWORD needed = 0;
    GetPrinterW(m_printer->Get(), level, nullptr, 0, &needed);
    std::vector<BYTE> info(needed);
    if (needed == 0 || !GetPrinterW(m_printer->Get(), level, info.data(), needed, &needed)) return {};
    const DEVMODEW* devmode = reinterpret_cast<const PRINTER_INFO_9W*>(info.data())->pDevMode;
    if (devmode == nullptr) return {};
    const auto* bytes = reinterpret_cast<const BYTE*>(devmode);
    return {bytes, bytes + devmode->dmSize + devmode->dmDriverExtra};
  }

  Journal m_journal;
  Otpf::DeviceModelMgrFactory m_previous;
  std::unique_ptr<ottest::ScopedPrinter> m_printer;
};

TEST(SettingsAssignments, WordsSplitAtTheirFirstEquals) {
  std::vector<Assignment> pairs;
  std::string error;
  ASSERT_TRUE(ParseAssignments({"Staple=TopLeft", "Comment=a=b", "Empty="}, pairs, error));
  EXPECT_EQ(pairs, (std::vector<Assignment>{{"Staple", "TopLeft"}, {"Comment", "a=b"}, {"Empty", ""}}));
  const struct {
    std::vector<std::string> words;
    const char* said;
  } kWrong[] = {
      {{"Staple"}, "is not FEATURE=OPTION"},
      {{"=On"}, "names no feature"},
      {{"Staple=Off", "Staple=TopLeft"}, "given twice"},
      {{}, "no FEATURE=OPTION"},
      // Not UTF-8: stray bytes, an overlong form, a surrogate.
      {{"Comment=ab\xff\xfe" "cd"}, "\"Comment=ab\xff\xfe" "cd\" is not UTF-8 text"},
      {{"Comment=\xc0\xaf"}, "is not UTF-8 text"},
      {{"Comment=\xed\xa0\x80"}, "is not UTF-8 text"},
      {{"Comment=\xf4\x90\x80\x80"}, "is not UTF-8 text"},
  };
  for (const auto& wrong : kWrong) {
    EXPECT_FALSE(ParseAssignments(wrong.words, pairs, error));
    EXPECT_NE(error.find(wrong.said), std::string::npos) << error;
  }
}

TEST_F(SettingsTest, EveryCheckNamesWhatIsWrong) {
  CSettingsSession user(m_printer->Get(), SettingsScope::User);
  std::string error;
  ASSERT_TRUE(user.Open(error)) << error;
  CSettingsSession printer(m_printer->Get(), SettingsScope::Printer);
  ASSERT_TRUE(printer.Open(error)) << error;
  const struct {
    Assignment pair;
    const char* userSays;  // empty: accepted
    const char* printerSays;
  } kCases[] = {
      {{"Staple", "TopLeft"}, "", ""},
      {{"Staple", "Center"}, "\"Center\" is not an option of \"Staple\" (its options: Off, TopLeft, TopRight)",
       "is not an option"},
      {{"Stapler", "On"}, "the printer has no feature \"Stapler\"", "no feature"},
      {{"OSType", "Win10"}, "no feature", "no feature"},  // not a listed feature
      {{"Finisher", "Installed"}, "\"Finisher\" is a property of the printer: only --scope printer changes it", ""},
      {{"Copies", "12"}, "", ""},
      {{"Copies", "0"}, "takes a number from 1, not 0", "from 1"},
      {{"Copies", "100"}, "takes a number up to 99, not 100", "up to 99"},
      {{"Copies", "12x"}, "takes a whole number, not \"12x\"", "whole number"},
      {{"Copies", "99999999999999"}, "whole number", "whole number"},
      {{"Comment", "ab"}, "", ""},
      // Lengths count as the device takes the text: in UTF-8 its UTF-16
      // units, whatever the slot's type.
      {{"Comment", "\xC3\xA4\xC3\xB6\xC3\xBC\xC3\x9F!"}, "", ""},  // five characters, ten bytes
      {{"Comment", "a"}, "takes a text of at least 2 UTF-16 units", "at least 2"},
      {{"Comment", "abcdef"}, "takes a text of at most 5 UTF-16 units, not 6", "at most 5"},
      {{"Comment", "abc\xF0\x9F\x98\x80"}, "", ""},  // three characters and a pair
      {{"Comment", "\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80"}, "at most 5 UTF-16 units, not 6", "not 6"},
      {{"Code", "\xC3\xA4\xC3\xB6\xC3\xBC"}, "", ""},
      {{"Note", "abcdef"}, "takes a text of at most 5 UTF-16 units, not 6", "at most 5 UTF-16 units"},
      {{"Print", "Now"}, "\"Print\" is not a setting that can be chosen", "not a setting"},
      {{"Banner", "StartPage"}, "\"Banner\" is kept with the printer's settings: only --scope printer changes it", ""},
      {{"Density", "5"}, "\"Density\" is a setting of one job only: no store keeps it", "no store keeps it"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.pair.first + "=" + c.pair.second);
    const std::string userSays = user.Check(c.pair);
    const std::string printerSays = printer.Check(c.pair);
    if (*c.userSays == 0)
      EXPECT_EQ(userSays, "");
    else
      EXPECT_NE(userSays.find(c.userSays), std::string::npos) << userSays;
    if (*c.printerSays == 0)
      EXPECT_EQ(printerSays, "");
    else
      EXPECT_NE(printerSays.find(c.printerSays), std::string::npos) << printerSays;
  }
  // The sheets' events were loaded: the user's preferences, the printer's
  // properties and defaults.
  EXPECT_EQ(m_journal.lines, (std::vector<std::string>{"load 2", "load 0", "load 1"}));
}

// Without UTF-8 the device takes a text in its code page: its limits count
// the bytes there, as the device-text boxes count them, whatever the slot's
// type; a character the code page lacks is refused.
TEST_F(SettingsTest, TextsCountInTheDevicesCodePage) {
  SettingsManager::pjlUtf8 = false;
  const struct {
    const char* codePage;
    Assignment pair;
    const char* says;  // empty: accepted
  } kCases[] = {
      {"1252", {"Comment", "\xC3\xA4\xC3\xB6\xC3\xBC\xC3\x9F\xC3\xA9"}, ""},  // five bytes there, ten in UTF-8
      {"1252", {"Comment", "abcdef"}, "takes a text of at most 5 bytes of the device's code page, not 6"},
      {"1252", {"Comment", "\xE6\x97\xA5\xE6\x9C\xAC"}, "takes only characters the device's code page holds"},
      {"1252", {"Comment", "ab\xF0\x9F\x98\x80"}, "only characters the device's code page holds"},
      {"932", {"Comment", "a\xE6\x97\xA5\xE6\x9C\xAC"}, ""},  // five bytes there, seven in UTF-8
      {"932", {"Note", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E"}, "at most 5 bytes of the device's code page, not 6"},
      {"932", {"Code", "\xE6\x97\xA5\xE6\x9C\xAC"}, ""},  // four bytes in a slot of bytes
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.codePage) + " " + c.pair.first + "=" + c.pair.second);
    SettingsManager::codePage = c.codePage;
    CSettingsSession user(m_printer->Get(), SettingsScope::User);
    std::string error;
    ASSERT_TRUE(user.Open(error)) << error;
    const std::string says = user.Check(c.pair);
    if (*c.says == 0)
      EXPECT_EQ(says, "");
    else
      EXPECT_NE(says.find(c.says), std::string::npos) << says;
  }
}

// What a user typed is echoed without the control characters that would
// drive the terminal.
TEST(SettingsEcho, ControlCharactersAreShownEscaped) {
  EXPECT_EQ(VisibleText("a\x1b[31mb\x7f\\c\xc3\xa4"), "a\\x1b[31mb\\x7f\\\\c\xc3\xa4");
  // A message of several lines keeps its line breaks and nothing else.
  EXPECT_EQ(VisibleText("one\ntwo\r\x1b", LineBreaks::Kept), "one\ntwo\\x0d\\x1b");
  EXPECT_EQ(VisibleText("one\ntwo"), "one\\x0atwo");
  std::vector<Assignment> pairs;
  std::string error;
  EXPECT_FALSE(ParseAssignments({"Comment=\x1b]0;x\x07\xff"}, pairs, error));
  EXPECT_EQ(error.find('\x1b'), std::string::npos) << error;
  EXPECT_NE(error.find("\\x1b]0;x\\x07"), std::string::npos) << error;
  ASSERT_TRUE(ParseAssignments({"Comment=\xc3\xa4\xf0\x9f\x98\x80"}, pairs, error)) << error;
}

TEST_F(SettingsTest, TheUsersChangeIsSavedForItsEventAndWrittenAsTheUsersDevmode) {
  const std::vector<BYTE> printerDefault = Stored(8);
  CSettingsSession session(m_printer->Get(), SettingsScope::User);
  std::string error;
  ASSERT_TRUE(session.Open(error)) << error;
  m_journal.lines.clear();
  ASSERT_TRUE(session.Apply({{"Staple", "TopLeft"}, {"Copies", "3"}}, error)) << error;
  // The devmode is marked as the user's own, as the preferences sheet marks it.
  EXPECT_EQ(m_journal.lines, (std::vector<std::string>{"set Staple=TopLeft", "set Copies=3",
                                                       "set PrinterPreference=True", "save 2"}));
  EXPECT_EQ(Stored(9), session.Devmode());
  EXPECT_EQ(Stored(8), printerDefault);
}

// The print core keeps its own devmode beside the driver's: a setting the
// core owns a public field of (the orientation) is written back with that
// field in step, so an application reading the devmode sees landscape.
class SettingsOfTheRealModel : public ottest::MachineRootTest {};

TEST_F(SettingsOfTheRealModel, TheCoresPublicFieldsAreWrittenWithItsOptions) {
  if (Otpf::MakeUiDeviceModelMgr() == nullptr) GTEST_SKIP() << "this build has no device model manager";
  ASSERT_EQ(ottest::InstallSamplePrinter(W("Turned")), ERROR_SUCCESS);
  ottest::ScopedPrinter printer(W("Turned"));
  CSettingsSession session(printer.Get(), SettingsScope::User);
  std::string error;
  ASSERT_TRUE(session.Open(error)) << error;
  const SHORT duplex = reinterpret_cast<const DEVMODEW*>(session.Devmode().data())->dmDuplex;
  ASSERT_TRUE(session.Apply({{"Orientation", "Landscape"}}, error)) << error;
  const auto* saved = reinterpret_cast<const DEVMODEW*>(session.Devmode().data());
  EXPECT_EQ(saved->dmOrientation, DMORIENT_LANDSCAPE);
  EXPECT_NE(saved->dmFields & DM_ORIENTATION, 0u);
  EXPECT_EQ(saved->dmDuplex, duplex);

  WString name = W("Turned");
  std::vector<BYTE> out(static_cast<size_t>(DocumentPropertiesW(nullptr, printer.Get(), name.data(), nullptr, nullptr, 0)));
  ASSERT_EQ(DocumentPropertiesW(nullptr, printer.Get(), name.data(), reinterpret_cast<DEVMODEW*>(out.data()), nullptr,
                                DM_OUT_BUFFER),
            IDOK);
  EXPECT_EQ(reinterpret_cast<const DEVMODEW*>(out.data())->dmOrientation, DMORIENT_LANDSCAPE);
}

TEST_F(SettingsTest, ThePrintersChangeSavesPropertiesOnlyWhenOneIsSet) {
  for (const bool property : {false, true}) {
    SCOPED_TRACE(property);
    CSettingsSession session(m_printer->Get(), SettingsScope::Printer);
    std::string error;
    ASSERT_TRUE(session.Open(error)) << error;
    m_journal.lines.clear();
    std::vector<Assignment> pairs{{"Staple", "TopRight"}};
    if (property) pairs.push_back({"Finisher", "Installed"});
    ASSERT_TRUE(session.Apply(pairs, error)) << error;
    std::vector<std::string> expected{"set Staple=TopRight"};
    if (property) expected.push_back("set Finisher=Installed");
    expected.push_back("save 1");
    if (property) expected.push_back("save 0");
    EXPECT_EQ(m_journal.lines, expected);
    EXPECT_EQ(Stored(8), session.Devmode());
    EXPECT_TRUE(Stored(9).empty());
  }
}

// A value of the printer's own data is saved with the printer's properties,
// whatever its feature type.
TEST_F(SettingsTest, ThePrintersOwnDataIsSavedWithItsProperties) {
  CSettingsSession session(m_printer->Get(), SettingsScope::Printer);
  std::string error;
  ASSERT_TRUE(session.Open(error)) << error;
  m_journal.lines.clear();
  ASSERT_TRUE(session.Apply({{"Banner", "StartPage"}}, error)) << error;
  EXPECT_EQ(m_journal.lines, (std::vector<std::string>{"set Banner=StartPage", "save 1", "save 0"}));
  EXPECT_TRUE(session.NeedsPrinterProperties("Banner"));
  EXPECT_FALSE(session.NeedsPrinterProperties("Staple"));
}

TEST_F(SettingsTest, AWrongPairOrARefusalChangesNothing) {
  const std::vector<BYTE> printerDefault = Stored(8);
  std::string error;
  {
    CSettingsSession session(m_printer->Get(), SettingsScope::User);
    ASSERT_TRUE(session.Open(error)) << error;
    m_journal.lines.clear();
    EXPECT_FALSE(session.Apply({{"Staple", "TopLeft"}, {"Finisher", "Installed"}, {"Copies", "0"}}, error));
    // Both wrong pairs are named, one a line.
    EXPECT_NE(error.find("\"Finisher\" is a property"), std::string::npos) << error;
    EXPECT_NE(error.find("\n"), std::string::npos) << error;
    EXPECT_NE(error.find("from 1"), std::string::npos) << error;
    EXPECT_TRUE(m_journal.lines.empty());
  }
  {
    SettingsManager::refuseTopRight = true;
    CSettingsSession session(m_printer->Get(), SettingsScope::User);
    ASSERT_TRUE(session.Open(error)) << error;
    m_journal.lines.clear();
    EXPECT_FALSE(session.Apply({{"Staple", "TopRight"}}, error));
    EXPECT_EQ(error, "the driver refuses Staple=TopRight");
    EXPECT_EQ(m_journal.lines, (std::vector<std::string>{"set Staple=TopRight"}));
  }
  EXPECT_TRUE(Stored(9).empty());
  EXPECT_EQ(Stored(8), printerDefault);
}

// Describe's view: each manager's current option, the options the user's
// manager allows now, and the features the managers list that the
// description does not have.
TEST(DescribeCurrentOptions, BothManagersAnswerAndTheCoresOwnFeaturesFollow) {
  Journal journal;
  SettingsManager printerDefault(journal);
  SettingsManager user(journal);
  user.options["Staple"] = "TopRight";
  user.optionLists["Staple"] = {"Off", "TopRight"};  // "TopLeft" restricted away
  user.AddFeature("CoreDuplex", {"None", "DuplexNoTumble"});
  user.attributes.features[{"CoreDuplex", "DefaultOption"}] = {"None"};
  // A passcode is shown only as set.
  for (SettingsManager* manager : {&printerDefault, &user}) {
    manager->attributes.features[{"Comment", "*Security:"}] = {"Encrypt"};
  }
  user.options["Comment"] = "4711";

  DescriptionInfo info;
  FeatureInfo staple;
  staple.name = "Staple";
  staple.inputType = "PickOne";
  staple.defaultOption = "Off";
  for (const char* option : {"Off", "TopLeft", "TopRight"}) staple.options.push_back({option, option, {}});
  info.features.push_back(staple);
  FeatureInfo unserved;
  unserved.name = "OnlyInTheDescription";
  info.features.push_back(unserved);
  for (const char* name : {"Finisher", "Copies", "Comment", "Code", "Note", "Print", "Banner", "Density"}) {
    FeatureInfo feature;
    feature.name = name;
    info.features.push_back(feature);
  }
  AddCurrentOptions(printerDefault, user, info);

  ASSERT_TRUE(info.current);
  EXPECT_TRUE(info.features[0].modelled);
  EXPECT_EQ(info.features[0].printerOption, "Off");
  EXPECT_EQ(info.features[0].userOption, "TopRight");
  EXPECT_EQ(info.features[0].allowed, (std::vector<std::string>{"Off", "TopRight"}));
  EXPECT_FALSE(info.features[1].modelled);
  EXPECT_EQ(info.features[4].name, "Comment");
  EXPECT_EQ(info.features[4].userOption, kSecretShown);
  EXPECT_EQ(info.features[4].printerOption, "");
  ASSERT_EQ(info.coreFeatures.size(), 1u);
  EXPECT_EQ(info.coreFeatures[0].name, "CoreDuplex");
  EXPECT_EQ(info.coreFeatures[0].defaultOption, "None");
  EXPECT_FALSE(info.coreFeatures[0].modelled && info.coreFeatures[0].printerOption != "");

  std::ostringstream text;
  WriteText(text, info);
  EXPECT_NE(text.str().find("printer's current, user's current, choices allowed now"), std::string::npos);
  EXPECT_NE(text.str().find("Off, TopRight  [1 not allowed now]"), std::string::npos) << text.str();
  EXPECT_NE(text.str().find("1 features of the print core"), std::string::npos) << text.str();
  std::ostringstream json;
  WriteJson(json, info);
  EXPECT_NE(json.str().find("\"current\": {\"printerDefault\": \"Off\", \"user\": \"TopRight\"}, "
                            "\"allowed\": [\"Off\", \"TopRight\"]"),
            std::string::npos)
      << json.str();
  EXPECT_NE(json.str().find("\"coreFeatures\": [\n    {\"name\": \"CoreDuplex\""), std::string::npos) << json.str();
}

// Describe reads the printer's default settings, closes them, then reads
// the user's: the view is the one both sessions open together give.
TEST(DescribeCurrentOptions, OneSessionAtATimeGivesTheSameView) {
  if (Otpf::MakeUiDeviceModelMgr() == nullptr) GTEST_SKIP() << "this build has no device model manager";
  ottest::ScopedMachineRoot root;
  ASSERT_EQ(ottest::InstallSamplePrinter(W("P")), ERROR_SUCCESS);
  ottest::ScopedPrinter printer(W("P"));
  std::vector<std::string> problems;
  DescriptionInfo together;
  CollectFeatures(Otpf::CDXDSingleton::GetInstance()->GetDescription(printer.Get()), together, problems);
  DescriptionInfo apart = together;
  std::string error;
  {
    CSettingsSession printerDefault(printer.Get(), SettingsScope::Printer);
    CSettingsSession user(printer.Get(), SettingsScope::User);
    ASSERT_TRUE(printerDefault.Open(error)) << error;
    ASSERT_TRUE(user.Open(error)) << error;
    AddCurrentOptions(printerDefault.Manager(), user.Manager(), together);
  }
  {
    CSettingsSession printerDefault(printer.Get(), SettingsScope::Printer);
    ASSERT_TRUE(printerDefault.Open(error)) << error;
    AddPrinterDefaultOptions(printerDefault.Manager(), apart);
  }
  {
    CSettingsSession user(printer.Get(), SettingsScope::User);
    ASSERT_TRUE(user.Open(error)) << error;
    AddUserOptions(user.Manager(), apart);
  }
  ASSERT_FALSE(together.coreFeatures.empty());
  std::ostringstream expected;
  std::ostringstream shown;
  WriteJson(expected, together);
  WriteJson(shown, apart);
  EXPECT_EQ(shown.str(), expected.str());
}

// When the user's settings cannot be read after the printer's were, the
// listing is the description's alone again: no current option, no feature
// of the core, no constraint mark.
TEST(DescribeCurrentOptions, ClearingLeavesTheDescriptionAlone) {
  Journal journal;
  SettingsManager printerDefault(journal);
  printerDefault.options["Staple"] = "TopLeft";
  printerDefault.options["Comment"] = "a long comment that widens the column";
  printerDefault.AddFeature("CoreDuplex", {"None", "DuplexNoTumble"});
  DescriptionInfo info;
  for (const char* name : {"Staple", "Comment"}) {
    FeatureInfo feature;
    feature.name = name;
    feature.options.push_back({"Off", "Off", {}});
    info.features.push_back(feature);
  }
  std::ostringstream plainText;
  std::ostringstream plainJson;
  WriteText(plainText, info);
  WriteJson(plainJson, info);

  AddPrinterDefaultOptions(printerDefault, info);
  EXPECT_EQ(info.features[0].printerOption, "TopLeft");
  EXPECT_FALSE(info.coreFeatures.empty());
  info.features[0].constraint = "DIMOUT";
  info.features[0].options[0].constraint = "not allowed";
  info.constraintsShown = true;
  ClearCurrentSettings(info);
  std::ostringstream text;
  std::ostringstream json;
  WriteText(text, info);
  WriteJson(json, info);
  EXPECT_EQ(text.str(), plainText.str());
  EXPECT_EQ(json.str(), plainJson.str());
}

// Describe over the device model of a sample printer: the options each
// feature's "@CM_" restriction allows, through the constraint macro entry
// (a table here). A macro that does not resolve leaves the list whole.
TEST(DescribeRestrictions, TheModelsMacrosChooseTheOptionsListed) {
  if (Otpf::MakeUiDeviceModelMgr() == nullptr) GTEST_SKIP() << "this build has no device model manager";
  ottest::ScopedMachineRoot root;
  ASSERT_EQ(ottest::InstallSamplePrinter(W("P")), ERROR_SUCCESS);
  ottest::ScopedPrinter printer(W("P"));
  ottest::MacroTable macros;
  macros.macros[{"@CM_TonerSave", ""}] = {"Off"};
  macros.macros[{"@CM_Orientation", ""}] = {};
  std::vector<std::string> problems;
  DescriptionInfo info;
  CollectFeatures(Otpf::CDXDSingleton::GetInstance()->GetDescription(printer.Get()), info, problems);
  CSettingsSession printerDefault(printer.Get(), SettingsScope::Printer);
  CSettingsSession user(printer.Get(), SettingsScope::User);
  std::string error;
  ASSERT_TRUE(printerDefault.Open(error)) << error;
  ASSERT_TRUE(user.Open(error)) << error;
  AddCurrentOptions(printerDefault.Manager(), user.Manager(), info);
  auto find = [&](const std::string& name) -> const FeatureInfo* {
    for (const FeatureInfo& feature : info.features)
      if (feature.name == name) return &feature;
    return nullptr;
  };
  const FeatureInfo* toner = find("TonerSave");
  ASSERT_NE(toner, nullptr);
  EXPECT_TRUE(toner->modelled);
  EXPECT_EQ(toner->allowed, (std::vector<std::string>{"Off"}));
  EXPECT_EQ(toner->userOption, "Off");
  const FeatureInfo* orientation = find("Orientation");
  ASSERT_NE(orientation, nullptr);
  EXPECT_TRUE(orientation->allowed.empty());
  // "@CM_Finisher" is not in the table: every option stays.
  const FeatureInfo* finisher = find("Finisher");
  ASSERT_NE(finisher, nullptr);
  EXPECT_EQ(finisher->allowed.size(), finisher->options.size());
  EXPECT_NE(std::find(macros.asked.begin(), macros.asked.end(), "@CM_Finisher"), macros.asked.end());
  // And set refuses what the restriction leaves out.
  EXPECT_EQ(user.Check({"TonerSave", "On"}), "\"On\" is not allowed now for \"TonerSave\" (allowed now: Off)");
  EXPECT_EQ(user.Check({"TonerSave", "Maybe"}), "\"Maybe\" is not an option of \"TonerSave\" (its options: Off)");
}

}  // namespace
}  // namespace otprint
