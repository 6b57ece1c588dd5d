/*
 * Checks the computed defaults against a sample printer's models, a changeable user locale, an
 * edited pre-configuration file and a registered fake COM component. ComputedOwner stands in for
 * the manager: it makes features on demand through the class table and can answer chosen options
 * from a map. The fixture's Default helper reads an answer as text through GetAttribute. Since
 * many features keep their first answer, a test that changes the locale or the file must clear the
 * owner's features before it asks again.
 */
#include "pf/model/Feature_ComputedDefaults.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <list>
#include <sstream>
#include <string>
#include <typeinfo>
#include <vector>

#include "pal/base/machine.h"
#include "pal/kernel32/locale.h"
#include "pf/model/FeatureClasses.h"
#include "pf/model/SharedFolders.h"
#include "tests/support/FeatureOwner.h"
#include "tests/support/MachineRoot.h"
#include "tests/support/SampleModels.h"
#include "tests/support/ScopedEnv.h"

namespace Otpf {
namespace {

// Features made by the manager's class table over a sample printer's
// models; a test may pin an option, answered before the feature's own.
class ComputedOwner : public ottest::FeatureOwner {
 public:
  using FeatureOwner::FeatureOwner;

  // A feature is made at its first lookup and found again afterwards, so a test sees one object,
  // with its kept answers, until features is cleared. A name absent from the description gives
  // null.
  CFeature* Find(const char* name) override {
    if (name == nullptr) return nullptr;
    if (CFeature* found = FeatureOwner::Find(name)) return found;
    DxdNodeRef node;
    if (description == nullptr || description->FindNodeByValue(nullptr, &node, "*Feature:", name) != S_OK)
      return nullptr;
    // The feature borrows its name, and the caller's text may be short-lived, so a copy owned by
    // this object is handed over instead.
    const char* kept = m_names.emplace_back(name).c_str();
    // The owner passes itself as manager, so the option reads of the new feature come back to
    // GetOptionString below and see the pinned values.
    std::unique_ptr<CFeature> made =
        MakeDescriptionFeature({this, m_container, kept, node, m_container->IsUniCore()});
    CFeature* feature = made.get();
    features[name] = std::move(made);
    return feature;
  }
  HRESULT GetOptionString(const std::string& feature, std::string& option) override {
    // A pin takes precedence over the feature of the same name, which need not even exist. Pins
    // are read at each call, so changing one needs no new feature, unless the feature has kept its
    // answer.
    const auto it = pinned.find(feature);
    if (it == pinned.end()) return FeatureOwner::GetOptionString(feature, option);
    option = it->second;
    return it->second.empty() ? E_FAIL : S_OK;  // pinned empty: unreadable
  }
  HANDLE GetPrinter() override { return printer; }

  std::map<std::string, std::string> pinned;
  HANDLE printer = nullptr;

 private:
  // A list, since adding to it does not move the earlier strings; a vector could move them and
  // leave the features with dangling names.
  std::list<std::string> m_names;
};

class ComputedDefaults : public ottest::MachineRootTest, protected ottest::SampleModels {
 protected:
  void TearDown() override {
    // The features refer to the description and the container, so they go before the models are
    // closed.
    m_owner.features.clear();
    CloseModels();
  }
  void Open(bool postScript = false) {
    ASSERT_NO_FATAL_FAILURE(
        SampleModels::Open(postScript ? ottest::kSamplePsDriver : ottest::kSampleMonoDriver, postScript));
    // The owner needs both: the description to find feature nodes, the printer for the
    // pre-configuration lookups. They are set after the models are open, as they come from them.
    m_owner.description = m_description;
    m_owner.printer = m_printer->Get();
  }
  // Adds lines to the mono driver's section of its installed
  // pre-configuration file, which the features read anew.
  static void PreConfigure(const std::string& lines) {
    const std::string path = pal::MapPath((pal::DriverDirectory() + W("\\otfamily.cfg")).c_str());
    std::stringstream content;
    content << std::ifstream(path).rdbuf();
    std::string text = content.str();
    const std::string section = "[OT_LaserOffice_3200]\n";
    // The lines go directly below the section header, so they belong to that section whatever
    // follows it. A file without the section fails the test rather than being left silently
    // unchanged.
    const size_t at = text.find(section);
    ASSERT_NE(at, std::string::npos);
    text.insert(at + section.size(), lines);
    std::ofstream(path, std::ios::trunc) << text;
  }
  CFeature& Feature(const char* name) {
    CFeature* feature = m_owner.Find(name);
    EXPECT_NE(feature, nullptr) << name;
    return *feature;
  }
  // The raw "DefaultOption" answer as text, with its type.
  std::string Default(const char* name, DWORD* type = nullptr) {
    // Starts at a value of its own, so that a feature which leaves the type alone does not pass
    // for one that answers kADT_ASCII.
    DWORD answered = 0xFFFF;
    const BYTE* data = nullptr;
    DWORD size = 0;
    // Looked up here first, because Feature would dereference null for a missing one.
    if (m_owner.Find(name) == nullptr) return "<missing>";
    if (Feature(name).GetAttribute("DefaultOption", &answered, &data, &size) != S_OK || data == nullptr)
      return "<fail>";
    if (type != nullptr) *type = answered;
    // The reported size must count the terminator: "Inches" answers 7.
    EXPECT_EQ(size, std::strlen(reinterpret_cast<const char*>(data)) + 1) << name;
    return reinterpret_cast<const char*>(data);
  }
  // Affects answers computed from now on; a feature that has already kept its text does not
  // follow.
  void Country(const char16_t* code) { ASSERT_TRUE(pal::SetUserLocaleValue(LOCALE_ICOUNTRY, code)); }

  ComputedOwner m_owner{&m_container};
};

// The cast tells the classes apart, which the answers alone might not, as a plain feature can give
// the same text. "TrueTypeFont" and "TTOption" share one class.
TEST_F(ComputedDefaults, TheClassTableMakesEachClass) {
  ASSERT_NO_FATAL_FAILURE(Open());
  EXPECT_NE(dynamic_cast<CFeature_SpecialPageSummary*>(&Feature("SpecialPagesSummary")), nullptr);
  EXPECT_NE(dynamic_cast<CFeature_TrueTypeFont*>(&Feature("TrueTypeFont")), nullptr);
  EXPECT_NE(dynamic_cast<CFeature_TrueTypeFont*>(&Feature("TTOption")), nullptr);
  EXPECT_NE(dynamic_cast<CFeature_PreviewInColor*>(&Feature("wmPreviewInColor")), nullptr);
  EXPECT_NE(dynamic_cast<CFeature_Units*>(&Feature("Units")), nullptr);
  EXPECT_NE(dynamic_cast<CFeature_RegionalPaperSetting*>(&Feature("RegionalPaperSetting")), nullptr);
  EXPECT_NE(dynamic_cast<CFeature_SwitchPaperSize*>(&Feature("SwitchPaperSize")), nullptr);
}

// The table depends on the driver as well as the name: the PostScript model gets its own class for
// "TTOption" but not for "TrueTypeFont".
TEST_F(ComputedDefaults, TrueTypeFontIsPlainUnderPostScript) {
  ASSERT_NO_FATAL_FAILURE(Open(true));
  EXPECT_EQ(dynamic_cast<CFeature_TrueTypeFont*>(&Feature("TrueTypeFont")), nullptr);
  EXPECT_NE(dynamic_cast<CFeature_TrueTypeFont*>(&Feature("TTOption")), nullptr);
}

TEST_F(ComputedDefaults, UnitsFollowTheMeasurementAndKeepTheFirstAnswer) {
  ASSERT_NO_FATAL_FAILURE(Open());
  ASSERT_TRUE(pal::SetUserLocaleValue(LOCALE_IMEASURE, u"1"));
  DWORD type = 0;
  EXPECT_EQ(Default("Units", &type), "Inches");
  EXPECT_EQ(type, static_cast<DWORD>(kADT_ASCII));
  // Changing the locale alone must not alter the answer; the new measurement shows only once the
  // feature has been made anew.
  ASSERT_TRUE(pal::SetUserLocaleValue(LOCALE_IMEASURE, u"0"));
  EXPECT_EQ(Default("Units"), "Inches");            // kept for the feature's life
  m_owner.features.clear();
  EXPECT_EQ(Default("Units"), "Millimeter");
}

TEST_F(ComputedDefaults, RegionalPaperByCountryWithFallbacks) {
  ASSERT_NO_FATAL_FAILURE(Open());
  struct Case {
    const char16_t* country;
    const char* regional;
    const char* variant;
  };
  // The two features read different columns of the country's row: 86 changes both, while 1 and 3
  // change the regional setting and leave the variant at "Taiwan".
  for (const Case& c : {Case{u"81", "Mm", "Taiwan"}, Case{u"86", "Kai", "GCO"}, Case{u"1", "Inch", "Taiwan"},
                        Case{u"3", "Legal13", "Taiwan"}}) {
    m_owner.features.clear();
    Country(c.country);
    DWORD type = 0;
    EXPECT_EQ(Default("RegionalPaperSetting", &type), c.regional);
    EXPECT_EQ(type, static_cast<DWORD>(kADT_ASCII));
    EXPECT_EQ(Default("SwitchPaperSize"), c.variant);
  }
  // Kept once computed.
  Country(u"81");
  // The features still date from the loop's last round, country 3. A fresh one would answer "Mm"
  // for country 81.
  EXPECT_EQ(Default("RegionalPaperSetting"), "Legal13");
}

TEST_F(ComputedDefaults, PreConfiguredRegionalPaperWins) {
  ASSERT_NO_FATAL_FAILURE(Open());
  // The country alone would give "Mm" and "Taiwan" for 81. The file's 2 and 1 turn into "Kai" and
  // "GCO" instead, so both answers can only come from the file.
  ASSERT_NO_FATAL_FAILURE(PreConfigure("Paper_Setting.default=2\nPaper_Switch_8K16K.enforced=1\n"));
  Country(u"81");
  EXPECT_EQ(Default("RegionalPaperSetting"), "Kai");
  EXPECT_EQ(Default("SwitchPaperSize"), "GCO");  // the enforced value when there is no default
}

TEST_F(ComputedDefaults, TrueTypeFontUnderPclByCountry) {
  ASSERT_NO_FATAL_FAILURE(Open());
  // Not PCL: the description's answer, type untouched.
  DWORD type = 0;
  // PDLKind is not pinned yet, so this answer takes the base class's path.
  EXPECT_EQ(Default("TTOption", &type), "SubDev");
  m_owner.pinned["PDLKind"] = "PCL";
  struct Case {
    const char16_t* country;
    const char* ttOption;
    const char* trueType;
  };
  // 7, 30 and 359 take the Cyrillic or Greek branch and 49 the other one. Both names are asked in
  // each round, since one class must give each its own vocabulary.
  for (const Case& c : {Case{u"7", "Bitmap", "UseTrueTypeFont"}, Case{u"30", "Bitmap", "UseTrueTypeFont"},
                        Case{u"359", "Bitmap", "UseTrueTypeFont"},
                        Case{u"49", "SubDev", "UseTrueTypeFontReplacePrinterFont"}}) {
    m_owner.features.clear();
    Country(c.country);
    type = 0;
    EXPECT_EQ(Default("TTOption", &type), c.ttOption);
    EXPECT_EQ(type, static_cast<DWORD>(kADT_ASCII));
    EXPECT_EQ(Default("TrueTypeFont"), c.trueType);
  }
}

// The pre-configuration's "TrueTypeFont" serves both names: "TTOption" takes
// the option of its own that goes with it, never the other feature's name.
TEST_F(ComputedDefaults, PreConfiguredTrueTypeFontUnderPcl) {
  struct Case {
    const char* line;
    const char16_t* country;
    const char* trueType;
    const char* ttOption;
  };
  ASSERT_NO_FATAL_FAILURE(Open());
  m_owner.pinned["PDLKind"] = "PCL";
  const std::string file = pal::MapPath((pal::DriverDirectory() + W("\\otfamily.cfg")).c_str());
  // The file's first content is kept so that each round starts from it. Otherwise the lines of
  // earlier rounds would pile up in the section.
  std::stringstream original;
  original << std::ifstream(file).rdbuf();
  // The second case has "UsePrinterFont" and still expects "Bitmap", because country 7 suffices
  // for it. The last case has no default line, so the enforced value is the one that counts.
  for (const Case& c : {Case{"Font_subst.default=2\n", u"49", "UsePrinterFont", "SubDev"},
                        Case{"Font_subst.default=2\n", u"7", "UsePrinterFont", "Bitmap"},
                        Case{"Font_subst.default=1\n", u"49", "UseTrueTypeFont", "Bitmap"},
                        Case{"Font_subst.enforced=0\n", u"49", "UseTrueTypeFontReplacePrinterFont", "SubDev"}}) {
    SCOPED_TRACE(c.line);
    std::ofstream(file, std::ios::trunc) << original.str();
    ASSERT_NO_FATAL_FAILURE(PreConfigure(c.line));
    // The answers of the previous round are kept in the features, so they must go before the new
    // file and country can show.
    m_owner.features.clear();
    Country(c.country);
    EXPECT_EQ(Default("TrueTypeFont"), c.trueType);
    DWORD type = 0;
    EXPECT_EQ(Default("TTOption", &type), c.ttOption);
    EXPECT_EQ(type, static_cast<DWORD>(kADT_ASCII));
  }
}

TEST_F(ComputedDefaults, PreviewInColorFollowsTheOutput) {
  ASSERT_NO_FATAL_FAILURE(Open());
  struct Case {
    const char* colorSwitch;  // "": unreadable
    const char* outputColor;
    const char* preview;
  };
  // With ColorSwitch unreadable, OutputColor still decides; with both unreadable the preview stays
  // in colour. The features are not cleared between rounds, as this class computes its answer on
  // each ask.
  for (const Case& c : {Case{"Mono", "Color", "Off"}, Case{"", "Gray", "Off"}, Case{"Color", "Gray", "Off"},
                        Case{"Color", "Color", "On"}, Case{"", "", "On"}}) {
    m_owner.pinned["ColorSwitch"] = c.colorSwitch;
    m_owner.pinned["OutputColor"] = c.outputColor;
    DWORD type = 0;
    EXPECT_EQ(Default("wmPreviewInColor", &type), c.preview) << c.colorSwitch << "/" << c.outputColor;
    EXPECT_EQ(type, static_cast<DWORD>(kADT_ASCII));
  }
}

TEST_F(ComputedDefaults, SpecialPagesBlockIsZeroFilled) {
  ASSERT_NO_FATAL_FAILURE(Open());
  DWORD type = 0;
  const BYTE* data = nullptr;
  DWORD size = 0;
  ASSERT_EQ(Feature("SpecialPagesSummary").GetAttribute("DefaultOption", &type, &data, &size), S_OK);
  // The expected size equals kDefaultBlockSize. Default is not used here, since the block is
  // binary and its size has nothing to do with a text length.
  ASSERT_EQ(size, 8283u);
  ASSERT_NE(data, nullptr);
  for (DWORD i = 0; i < size; ++i) ASSERT_EQ(data[i], 0) << i;
}

// The A3 model keeps a forms folder.
TEST_F(ComputedDefaults, FormFolderUnderTheCommonDocuments) {
  // The fixture's own Open offers just the mono and PostScript drivers, so the owner is filled by
  // hand here.
  ASSERT_NO_FATAL_FAILURE(SampleModels::Open(ottest::kSampleA3Driver, false));
  m_owner.description = m_description;
  m_owner.printer = m_printer->Get();
  EXPECT_NE(dynamic_cast<CFeature_FormFolder*>(&Feature("FormFolder")), nullptr);
  const std::string folder = Default("FormFolder");
  DescriptionResourceRef record;
  // The expected path is built by the same steps and from the same string id as in the feature, so
  // the test checks the wiring and the UTF-8 conversion, not the path's wording.
  CreateDescriptionResourceHandler(record, m_description, 26105);
  WString expected;
  BuildSharedDataFolderPath(record, expected);
  EXPECT_EQ(folder, WideToUtf8(expected));
  EXPECT_FALSE(folder.empty());
}

}  // namespace
}  // namespace Otpf

namespace Otpf {
namespace {

// Registers the fake credential component of testdata/credcomponent.
void RegisterCredentialComponent() {
  // This is the second of the two classes that IsHelperComServerAvailable tries, so a success also
  // shows that a failed first attempt does not end the search.
  const WString key = W("CLSID\\{F2A5AEC9-686E-4C95-BD6D-DD58DD40E3A7}\\InprocServer32");
  const WString module = W("otcredfake.dll");
  HKEY created = nullptr;
  ASSERT_EQ(
      RegCreateKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &created, nullptr),
      ERROR_SUCCESS);
  // The unnamed value of InprocServer32 names the module to load. Registry sizes are in bytes and
  // include the terminator.
  ASSERT_EQ(RegSetValueExW(created, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(module.c_str()),
                           static_cast<DWORD>((module.size() + 1) * sizeof(WCHAR))),
            ERROR_SUCCESS);
  RegCloseKey(created);
}

class CredentialComponent : public ComputedDefaults {
 protected:
  ottest::ScopedEnv m_modulePath{"OT_MODULE_PATH", ottest::BinaryDir() + "/testdata/modules"};
  // Whether the accounting default is the description's own answer (the
  // same bytes as a plain feature's) rather than the built-in "Standard".
  bool KeepsTheDescriptionsDefault() {
    CFeature& feature = Feature("AccountingSystem");
    EXPECT_NE(dynamic_cast<CFeature_AccountingSystem*>(&feature), nullptr);
    DxdNodeRef node;
    EXPECT_EQ(m_description->FindNodeByValue(nullptr, &node, "*Feature:", "AccountingSystem"), S_OK);
    // A plain feature over the same node gives the description's answer for comparison. Calling
    // GetAttributeRaw on both keeps out whatever GetAttribute adds.
    CFeature_PlugIn plain(&m_owner, &m_container, "AccountingSystem", node, 0);
    DWORD type = 0;
    const BYTE* own = nullptr;
    const BYTE* computed = nullptr;
    DWORD ownSize = 0;
    DWORD size = 0;
    EXPECT_EQ(plain.GetAttributeRaw("DefaultOption", &type, &own, &ownSize), S_OK);
    EXPECT_EQ(feature.GetAttributeRaw("DefaultOption", &type, &computed, &size), S_OK);
    // Both outcomes read "Standard", 8 characters and the terminator, so the text cannot tell them
    // apart.
    EXPECT_STREQ(reinterpret_cast<const char*>(computed), "Standard");
    EXPECT_EQ(size, 9u);
    // Hence the addresses are compared: equal when the answer is the description's storage,
    // different when it is the feature's own m_standard.
    return computed == own;
  }
};

TEST_F(CredentialComponent, PresenceFollowsTheRegistration) {
  EXPECT_FALSE(IsHelperComServerAvailable());
  ASSERT_NO_FATAL_FAILURE(RegisterCredentialComponent());
  EXPECT_TRUE(IsHelperComServerAvailable());
  EXPECT_STREQ(std::getenv("OTCREDFAKE_LIVE"), "0");  // the object was released
  m_modulePath.Set(nullptr);                          // registered, but its module is not found
  EXPECT_FALSE(IsHelperComServerAvailable());
}

TEST_F(CredentialComponent, AccountingDefaultsToStandardUnlessOtWithTheComponent) {
  ASSERT_NO_FATAL_FAILURE(Open());
  // The same feature object serves all four checks without being cleared, because the feature set
  // and the component are looked at again on each ask.
  m_owner.pinned["pfsst_FeatureSet"] = "OT";
  EXPECT_FALSE(KeepsTheDescriptionsDefault());  // not installed
  ASSERT_NO_FATAL_FAILURE(RegisterCredentialComponent());
  EXPECT_TRUE(KeepsTheDescriptionsDefault());
  m_owner.pinned["pfsst_FeatureSet"] = "VLD";
  EXPECT_FALSE(KeepsTheDescriptionsDefault());
  m_owner.pinned["pfsst_FeatureSet"] = "";  // unreadable: the description's answer
  EXPECT_TRUE(KeepsTheDescriptionsDefault());
}

}  // namespace
}  // namespace Otpf
