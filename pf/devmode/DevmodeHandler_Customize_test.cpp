/*
 * Drives the handler's first-use and customisation steps against table-backed doubles and checks
 * what reaches the core and what lands in the plug-in's own features. TestHandler slips a
 * LiteDouble into the handler through its creation points, while CoreHelperDouble records the
 * options given to the core and can be told to fail. The fixture starts each test with a fresh
 * default, and since a merge clears that mark, tests that need another first use set it again. The
 * duplex test alone installs a sample printer; the final test works through a manager double
 * instead of a light access.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "pal/kernel32/locale.h"
#include "pf/common/CoreKind.h"
#include "pf/devmode/DMLiteAccess.h"
#include "pf/devmode/DevmodeHandler.h"
#include "tests/support/CoreHelperDouble.h"
#include "tests/support/MachineRoot.h"
#include "tests/support/ModelDoubles.h"
#include "tests/support/SamplePrinter.h"

namespace Otpf {
namespace {

// The light access as a table: options and numbers by feature, description
// attributes by feature (and option); a feature in `refused` takes no write.
class LiteDouble : public CDMLiteAccess {
 public:
  // There are no layouts to load: the tables are filled by each test.
  bool LoadFeatureLayouts(bool) override { return true; }
  HRESULT GetOptionText(const std::string& feature, std::string& option) override {
    const auto it = options.find(feature);
    if (it == options.end()) return E_FAIL;
    option = it->second;
    return S_OK;
  }
  HRESULT SetOptionText(const std::string& feature, const std::string& option) override {
    // Logged before the refusal, so `writes` lists attempts, including those that failed.
    writes.push_back(feature + "=" + option);
    if (refused.count(feature) != 0) return E_FAIL;
    options[feature] = option;
    return S_OK;
  }
  HRESULT GetIntValue(const std::string& feature, INT32& value) override {
    const auto it = options.find(feature);
    if (it == options.end()) return E_FAIL;
    // The stored text must be a number: std::stoi throws on anything else. Features read this way,
    // such as "DMFields", therefore start as decimal text.
    value = std::stoi(it->second);
    return S_OK;
  }
  HRESULT SetIntValue(const std::string& feature, INT32 value) override {
    // Numbers share the option table as decimal text, so a tray number of 257 is checked as "257".
    return SetOptionText(feature, std::to_string(value));
  }
  HRESULT GetFeatureAttributeValues(const std::string& feature, const std::string& attribute,
                                    std::vector<std::string>& values) override {
    const auto it = featureAttributes.find({feature, attribute});
    if (it == featureAttributes.end()) return E_FAIL;
    // Appends without emptying the caller's list, so a caller that reuses one list must clear it
    // between reads.
    values.push_back(it->second);
    return S_OK;
  }
  HRESULT GetOptionAttributeValues(const std::string& feature, const std::string& option,
                                   const std::string& attribute, std::vector<std::string>& values) override {
    const auto it = optionAttributes.find({feature, option, attribute});
    if (it == optionAttributes.end()) return E_FAIL;
    values.push_back(it->second);
    return S_OK;
  }
  bool IsCustomized() override { return customized; }
  DEVMODEW* GetDevmode() override { return m_devmode; }

  // A customised default, locked or not.
  void Customize(const std::string& feature, const std::string& option, bool locked) {
    // "NotChange" marks a locked default, which later merges re-apply; "DefaultOption" marks one
    // for first use. The default itself lies under a second attribute of the same feature.
    featureAttributes[{feature, "*CustomizeFlag:"}] = locked ? "NotChange" : "DefaultOption";
    featureAttributes[{feature, "*DefaultOption:"}] = option;
  }

  std::map<std::string, std::string> options;
  std::set<std::string> refused;
  std::vector<std::string> writes;
  std::map<std::pair<std::string, std::string>, std::string> featureAttributes;
  std::map<std::tuple<std::string, std::string, std::string>, std::string> optionAttributes;
  bool customized = false;
};

// A handler with its creation points replaced, so that no driver description is needed.
class TestHandler : public CDevmodeHandler {
 public:
  TestHandler(HANDLE printer, DWORD coreKind) : CDevmodeHandler(printer, kPlugInKindRender, coreKind) {
    // Taken while the double is still owned here. Moving the owner later does not move the object,
    // so the pointer stays good as long as the handler lives.
    lite = m_lite.get();
  }
  LiteDouble* lite = nullptr;  // handed to the handler on first use

 protected:
  CDeviceDescription_PlugIn* BindDescription() override { return nullptr; }
  // Gives the double away, so it can answer once; a later call would return null. The handler
  // keeps what it gets and does not ask again.
  std::unique_ptr<CDMLiteAccess> CreateLiteAccess(CDeviceDescription_PlugIn*, DEVMODEW*, BYTE*) override {
    return std::move(m_lite);
  }

 private:
  std::unique_ptr<LiteDouble> m_lite = std::make_unique<LiteDouble>();
};

class FirstUseTest : public ottest::MachineRootTest {
 protected:
  void SetUp() override {
    // The size is part of the byte count handed to the core with each option.
    m_devmode.dmSize = sizeof(DEVMODEW);
    m_private[offsetof(OEM_PRIVATE_DEVMODE_HEAD, FreshDefault)] = 1;
    // A country that is neither Cyrillic nor Greek, so the font tests start from a known locale
    // whatever the machine is set to.
    ASSERT_TRUE(pal::SetUserLocaleValue(LOCALE_ICOUNTRY, u"49"));
  }
  void Letter(bool letter) { m_private[offsetof(OEM_PRIVATE_DEVMODE_HEAD, LetterLocale)] = letter ? 1 : 0; }
  bool Fresh() const { return m_private[offsetof(OEM_PRIVATE_DEVMODE_HEAD, FreshDefault)] != 0; }
  // The one double stands for either core: the PostScript tests pass this same pointer, and the
  // handler's core kind decides which names it receives.
  IPrintCoreHelper* Core() { return static_cast<IPrintCoreHelperUni*>(&m_core); }
  std::string Core(const std::string& feature) {
    const auto it = m_core.options.find(feature);
    return it != m_core.options.end() ? it->second : "<none>";
  }
  static std::string Of(LiteDouble& lite, const std::string& feature) {
    const auto it = lite.options.find(feature);
    return it != lite.options.end() ? it->second : "<none>";
  }

  DEVMODEW m_devmode{};
  BYTE m_private[64] = {};
  ottest::CoreHelperDouble m_core;
};

TEST_F(FirstUseTest, AFreshDefaultUnderUnidrvTakesTheLocalePaperOnce) {
  TestHandler handler(nullptr, kCoreKindUnidrv);
  LiteDouble& lite = *handler.lite;
  // "DMFields" starts at 0, so the value checked below consists of just the bits the
  // synchronisation adds.
  lite.options = {{"PDLKind", "RZL"}, {"ICMMethod", "None"}, {"ImageAdjustmentMode", "ICMAdjustment"},
                  {"GraphicsMode", "Photo"}, {"ApplyZoomToApplication", "On"}, {"DMFields", "0"}};
  lite.optionAttributes[{"PaperSize", "Letter", "*GPDKeywordMap:"}] = "LETTER";
  Letter(true);
  ASSERT_EQ(handler.ApplyFirstUseSettings(&m_devmode, m_private, Core()), S_OK);
  EXPECT_EQ(Core("PaperSize"), "LETTER");  // the GPD's name of the paper
  EXPECT_TRUE(m_core.lastResolve);
  EXPECT_EQ(m_devmode.dmICMIntent, 1);
  // The merge has used up the mark; the second merge below depends on this.
  EXPECT_FALSE(Fresh());
  EXPECT_EQ(Of(lite, "ICMMethod"), "System");
  EXPECT_EQ(Of(lite, "DMFields"), std::to_string(DM_ICMMETHOD | DM_SCALE));

  // The second merge: the first-use settings are not made again.
  m_core.options.clear();
  // A value the first-use step does not write: if the step ran again, it would turn back into 1.
  m_devmode.dmICMIntent = 3;
  ASSERT_EQ(handler.ApplyFirstUseSettings(&m_devmode, m_private, Core()), S_OK);
  EXPECT_EQ(Core("PaperSize"), "<none>");
  EXPECT_EQ(m_devmode.dmICMIntent, 3);
}

TEST_F(FirstUseTest, UnmappedPaperAndThePostScriptCore) {
  {
    // Scoped, so that the PostScript half begins with a handler and a light access of its own.
    TestHandler handler(nullptr, kCoreKindUnidrv);
    Letter(false);
    ASSERT_EQ(handler.ApplyFirstUseSettings(&m_devmode, m_private, Core()), S_OK);
    EXPECT_EQ(Core("PaperSize"), "A4");  // no keyword map: the name itself
  }
  // The core double outlives both handlers. Without this, the "PaperSize" of the Unidrv half would
  // still be there when its absence is checked.
  m_core.options.clear();
  m_private[offsetof(OEM_PRIVATE_DEVMODE_HEAD, FreshDefault)] = 1;
  TestHandler handler(nullptr, kCoreKindPostScript);
  // Starts with the collate bit set, so the 0 expected below shows that the bit was taken away.
  handler.lite->options = {{"Collate", "On"}, {"DMFields", std::to_string(DM_COLLATE)}};
  Letter(true);
  ASSERT_EQ(handler.ApplyFirstUseSettings(&m_devmode, m_private, Core()), S_OK);
  EXPECT_EQ(Core("PageSize"), "Letter");
  EXPECT_EQ(Core("%MetafileSpooling"), "False");
  EXPECT_EQ(Core("PaperSize"), "<none>");
  EXPECT_EQ(Of(*handler.lite, "DMFields"), "0");  // no spooling and no cached capability: no collation
  EXPECT_FALSE(Fresh());
}

TEST_F(FirstUseTest, PclFontsByCountry) {
  // Codes 7 and 359 count as Cyrillic or Greek countries and get bitmap fonts; 49 does not and
  // gets "SubDev".
  for (const auto& [country, expected] : std::vector<std::pair<const char16_t*, std::string>>{
           {u"7", "Bitmap"}, {u"359", "Bitmap"}, {u"49", "SubDev"}}) {
    ASSERT_TRUE(pal::SetUserLocaleValue(LOCALE_ICOUNTRY, country));
    m_private[offsetof(OEM_PRIVATE_DEVMODE_HEAD, FreshDefault)] = 1;
    // A new handler for each country, so that the "TTOption" of the previous row cannot satisfy
    // the check.
    TestHandler handler(nullptr, kCoreKindUnidrv);
    handler.lite->options = {{"PDLKind", "PCL"}};
    ASSERT_EQ(handler.ApplyFirstUseSettings(&m_devmode, m_private, Core()), S_OK);
    EXPECT_EQ(Of(*handler.lite, "TTOption"), expected);
  }
  // A customised font handling is left to the customisation.
  m_private[offsetof(OEM_PRIVATE_DEVMODE_HEAD, FreshDefault)] = 1;
  TestHandler handler(nullptr, kCoreKindUnidrv);
  handler.lite->options = {{"PDLKind", "PCL"}};
  handler.lite->customized = true;
  handler.lite->Customize("TrueTypeFont", "UsePrinterFont", false);
  handler.MapPdlFontSettings(&m_devmode, m_private);
  EXPECT_EQ(Of(*handler.lite, "TTOption"), "<none>");
}

// Adds an installed printer, because the pre-configured duplex is looked up through the printer
// handle; the plain fixture's tests pass a null one.
class DuplexTest : public FirstUseTest {
 protected:
  void SetUp() override {
    // The base set-up comes first: it prepares the devmodes and the locale the merge relies on.
    FirstUseTest::SetUp();
    ASSERT_EQ(ottest::InstallSamplePrinter(W("P"), ottest::kSampleDriver), ERROR_SUCCESS);
    m_printer = std::make_unique<ottest::ScopedPrinter>(W("P"));
  }
  std::unique_ptr<ottest::ScopedPrinter> m_printer;
};

TEST_F(DuplexTest, ThePreConfiguredDuplexReachesTheCore) {
  // The sample's pre-configuration: long-edge duplex.
  {
    TestHandler handler(m_printer->Get(), kCoreKindUnidrv);
    ASSERT_EQ(handler.ApplyFirstUseSettings(&m_devmode, m_private, Core()), S_OK);
    EXPECT_EQ(Core("Duplex"), "VERTICAL");
  }
  // The Unidrv merge cleared the mark, and the duplex is applied on first use only.
  m_private[offsetof(OEM_PRIVATE_DEVMODE_HEAD, FreshDefault)] = 1;
  TestHandler handler(m_printer->Get(), kCoreKindPostScript);
  ASSERT_EQ(handler.ApplyFirstUseSettings(&m_devmode, m_private, Core()), S_OK);
  EXPECT_EQ(Core("Duplex"), "DuplexNoTumble");
  // The step is called directly here because ApplyFirstUseSettings does not pass on a refused
  // duplex.
  m_core.failures["SetOptions"] = E_FAIL;
  EXPECT_EQ(handler.MapDuplexFromPreConfig(&m_devmode, Core()), E_FAIL);  // the core's answer
}

TEST_F(FirstUseTest, LockedDefaultsReachThePostScriptCoreThroughTheKeywordMaps) {
  TestHandler handler(nullptr, kCoreKindPostScript);
  LiteDouble& lite = *handler.lite;
  lite.customized = true;
  lite.Customize("MultipleUp", "Up4", true);
  // Hexadecimal on purpose: it is parsed and sent on as the decimal "4".
  lite.optionAttributes[{"MultipleUp", "Up4", "*DdmMap:"}] = "0x4";
  lite.Customize("InputBin", "Tray2", true);
  // An option map without a feature map: the feature's name "InputSlot" comes from the handler,
  // the option "Upper" from here.
  lite.optionAttributes[{"InputBin", "Tray2", "*PPDKeywordMap:"}] = "Upper";
  lite.Customize("ColorMode", "Mono", true);
  // Both halves are mapped, so "ColorMode" = "Mono" must arrive as "ColorModel" = "Gray".
  lite.featureAttributes[{"ColorMode", "*PPDKeywordMap:"}] = "ColorModel";
  lite.optionAttributes[{"ColorMode", "Mono", "*PPDKeywordMap:"}] = "Gray";
  lite.Customize("Orientation", "Landscape", false);  // not locked: only on first use
  // Set to match a later merge; ApplyDriverCustomization applies the locked defaults whatever this
  // byte holds.
  m_private[offsetof(OEM_PRIVATE_DEVMODE_HEAD, FreshDefault)] = 0;
  EXPECT_TRUE(handler.ApplyDriverCustomization(&m_devmode, m_private, Core()));
  EXPECT_EQ(Core("%PagePerSheet"), "4");
  EXPECT_EQ(Core("InputSlot"), "Upper");
  EXPECT_EQ(Core("ColorModel"), "Gray");
  EXPECT_EQ(Core("Orientation"), "<none>");
  // The call before left the light access pointed at the test's devmode, so the rules can be run
  // on it directly. As a first use they now include the unlocked orientation.
  EXPECT_TRUE(handler.ApplyCustomizationRules(&lite, Core(), true));
  EXPECT_EQ(Core("Orientation"), "Landscape");
}

TEST_F(FirstUseTest, ARefusedDefaultFallsBackOnlyWhereAllowed) {
  TestHandler handler(nullptr, kCoreKindUnidrv);
  LiteDouble& lite = *handler.lite;
  lite.customized = true;
  lite.Customize("PaperType", "Thick", true);
  lite.Customize("ColorMode", "Mono", true);
  lite.Customize("InputBin", "Tray2", true);  // under Unidrv handled as the default source
  // The rules read the tray's lock and default from these entries, not from those of "InputBin"
  // above.
  lite.featureAttributes[{"DefaultSource", "*CustomizeFlag:"}] = "NotChange";
  lite.featureAttributes[{"DefaultSource", "*DefaultOption:"}] = "Tray2";
  // Maps the feature back to "InputBin" for the core; that name is what makes the fallback look
  // for a device number.
  lite.featureAttributes[{"DefaultSource", "*GPDKeywordMap:"}] = "InputBin";
  lite.optionAttributes[{"DefaultSource", "Tray2", "*DdmMap:"}] = "260";
  // The core refuses each option, which sends every locked feature to its fallback.
  m_core.failures["SetOptions"] = E_FAIL;
  // False because of the paper type alone: the colour mode and the tray are both stored in the
  // plug-in's features, yet all three were attempted.
  EXPECT_FALSE(handler.ApplyCustomizationRules(&lite, Core(), false));
  EXPECT_EQ(Of(lite, "PaperType"), "<none>");  // not forced into the plug-in feature
  EXPECT_EQ(Of(lite, "ColorMode"), "Mono");
  EXPECT_EQ(Of(lite, "DefaultSource"), "260");  // the tray's device number
}

TEST_F(FirstUseTest, CustomisedResolutionAndPrintQuality) {
  struct Case {
    DWORD core;
    const char* option;
    const char* quality;
    bool ok;
  };
  // "Auto" is known and succeeds without touching the quality; "Fine" is in no table and fails,
  // also without a write.
  for (const Case& c : {Case{kCoreKindUnidrv, "Auto", "<none>", true}, Case{kCoreKindUnidrv, "dpi600", "600", true},
                        Case{kCoreKindUnidrv, "dpi1200", "1200", true}, Case{kCoreKindPostScript, "DPI1200", "1200", true},
                        Case{kCoreKindUnidrv, "Fine", "<none>", false}}) {
    TestHandler handler(nullptr, c.core);
    LiteDouble& lite = *handler.lite;
    const std::string feature = c.core == kCoreKindPostScript ? "Resolution" : "DriverResolution";
    // Both entries are needed: the lock lets the mapping run outside first use, and the current
    // option is what it translates.
    lite.Customize(feature, c.option, true);
    lite.options[feature] = c.option;
    EXPECT_EQ(handler.MapResolutionToPrintQuality(&lite, false), c.ok) << c.option;
    EXPECT_EQ(Of(lite, "PrintQuality"), c.quality) << c.option;
    EXPECT_EQ(Of(lite, "YResolution"), c.quality) << c.option;
  }
}

TEST_F(FirstUseTest, PaperTrayDefaultsUnderUnidrv) {
  TestHandler handler(nullptr, kCoreKindUnidrv);
  LiteDouble& lite = *handler.lite;
  // With another selection method the step would return at once and no tray would be set.
  lite.options = {{"PaperTraySelectionMethod", "Application"}};
  lite.Customize("InputBin", "Tray3", false);
  lite.optionAttributes[{"InputBin", "Tray3", "*DdmMap:"}] = "0x101";
  // Success here means nothing to do: an unlocked default is left alone on a later merge.
  EXPECT_TRUE(handler.ApplyPaperTrayDefaults(&m_devmode, &lite, Core(), false));  // not locked
  EXPECT_EQ(Core("InputBin"), "<none>");
  EXPECT_TRUE(handler.ApplyPaperTrayDefaults(&m_devmode, &lite, Core(), true));
  EXPECT_EQ(Core("InputBin"), "Tray3");
  m_core.failures["SetOptions"] = E_FAIL;
  // With the core refusing, the step falls back to the number 0x101, which is 257, and still
  // succeeds.
  EXPECT_TRUE(handler.ApplyPaperTrayDefaults(&m_devmode, &lite, Core(), true));
  EXPECT_EQ(Of(lite, "InputBin"), "257");
}

// The customised defaults of the PostScript printer settings through a
// manager.
class CustomizedManager : public ottest::NullDeviceModelMgr {
 public:
  bool GetCustomizeState() override { return customized; }
  HRESULT GetFeatureAttributeValues(const std::string& feature, const std::string& attribute,
                                    std::vector<std::string>& values) override {
    const auto it = attributes.find({feature, attribute});
    if (it == attributes.end()) return E_FAIL;
    values.push_back(it->second);
    return S_OK;
  }
  HRESULT SetOption(const char* feature, const char* option, DWORD*) override {
    // Recorded before the answer, so a refused setting also shows up in `sets`.
    sets.push_back(std::string(feature) + "=" + option);
    // One setting fails by design, to show how a failure in the middle of the list affects the
    // result.
    return std::string(feature) == "JobTimeOut" ? E_FAIL : S_OK;
  }
  bool customized = true;
  std::map<std::pair<std::string, std::string>, std::string> attributes;
  std::vector<std::string> sets;
};

TEST(CustomizedDefaults, PostScriptPrinterSettings) {
  CustomizedManager manager;
  // The manager's defaults lie under "DefaultOption", without the asterisk and colon of the light
  // access's table. "OutputProtocol" has a default but is flagged "None", so it must be skipped.
  manager.attributes = {{{"AddEuro", "*CustomizeFlag:"}, "DefaultOption"}, {{"AddEuro", "DefaultOption"}, "True"},
                        {{"WaitTimeOut", "*CustomizeFlag:"}, "NotChange"},   {{"WaitTimeOut", "DefaultOption"}, "300"},
                        {{"OutputProtocol", "*CustomizeFlag:"}, "None"},     {{"OutputProtocol", "DefaultOption"}, "TBCP"}};
  CDevmodeHandler postScript(nullptr, kPlugInKindRender, kCoreKindPostScript);
  EXPECT_TRUE(postScript.ApplyCustomizedDefaults(&manager));
  // The order is that of the handler's own list, not of this map.
  EXPECT_EQ(manager.sets, (std::vector<std::string>{"AddEuro=True", "WaitTimeOut=300"}));
  // "JobTimeOut" comes before "WaitTimeOut" in the handler's list, so its failure is followed by a
  // success, and that success is the answer.
  manager.attributes[{"JobTimeOut", "*CustomizeFlag:"}] = "NotChange";
  manager.attributes[{"JobTimeOut", "DefaultOption"}] = "60";
  manager.sets.clear();
  EXPECT_TRUE(postScript.ApplyCustomizedDefaults(&manager));  // the last set answers
  // Without its flag "WaitTimeOut" is skipped, "JobTimeOut" becomes the last setting tried and its
  // failure is returned.
  manager.attributes.erase({"WaitTimeOut", "*CustomizeFlag:"});
  manager.sets.clear();
  EXPECT_FALSE(postScript.ApplyCustomizedDefaults(&manager));
  manager.sets.clear();
  CDevmodeHandler unidrv(nullptr, kPlugInKindRender, kCoreKindUnidrv);
  // Another core and a printer without customisation both answer true before any set, so one check
  // of the empty list at the end covers the two calls.
  EXPECT_TRUE(unidrv.ApplyCustomizedDefaults(&manager));
  manager.customized = false;
  EXPECT_TRUE(postScript.ApplyCustomizedDefaults(&manager));
  EXPECT_TRUE(manager.sets.empty());
}

}  // namespace
}  // namespace Otpf
