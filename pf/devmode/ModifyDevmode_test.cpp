/*
 * Runs the synchronising rules against an in-memory settings store and checks which settings end
 * up changed. SettingsDouble stands in for the device model manager: its map supplies the reads,
 * its writes are logged, and chosen features can be made to refuse. Modify() builds a fresh object
 * over that store for each call, so state passes from one rule to the next through the map alone.
 * Each test fills the map, runs a rule and reads the outcome with Of(). The light access is not
 * exercised, as it is null throughout.
 */
#include "pf/devmode/ModifyDevmode.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "pal/kernel32/locale.h"
#include "pf/common/CoreKind.h"
#include "tests/support/MachineRoot.h"
#include "tests/support/ModelDoubles.h"

namespace Otpf {
namespace {

using Options = std::map<std::string, std::string>;

// Settings as texts (numbers in decimal); a feature missing from the map
// cannot be read, one in `refused` cannot be written.
class SettingsDouble : public ottest::NullDeviceModelMgr {
 public:
  // A miss leaves the caller's string untouched, so a rule that ignores the failure goes on with
  // the text it had.
  HRESULT GetOptionString(const std::string& feature, std::string& option) override {
    const auto it = options.find(feature);
    if (it == options.end()) return E_FAIL;
    option = it->second;
    return S_OK;
  }
  HRESULT SetOption(const char* feature, const char* option, DWORD*) override {
    // Logged before the refusal is checked, so "writes" lists attempts, including failed ones. An
    // empty log therefore proves that a rule did not even try.
    writes.push_back(std::string(feature) + "=" + option);
    if (refused.count(feature) != 0) return E_FAIL;
    options[feature] = option;
    return S_OK;
  }
  // The names point at the keys of "forms" and the array belongs to this object, so the list holds
  // until the next call or a change to "forms". The map's order makes it alphabetical: "A4",
  // "A4Wide", "Letter".
  HRESULT GetOptionList(const char* feature, const char* const** names, DWORD* count, DWORD) override {
    if (std::string(feature) != "PaperSize") return E_FAIL;
    m_paperNames.clear();
    for (const auto& [name, form] : forms) m_paperNames.push_back(name.c_str());
    *names = m_paperNames.data();
    *count = static_cast<DWORD>(m_paperNames.size());
    return S_OK;
  }
  HRESULT GetOptionAttributeValues(const std::string& feature, const std::string& option,
                                   const std::string& attribute, std::vector<std::string>& values) override {
    // The pages a sheet of "MultipleUp" options named "<n>Up".
    if (feature == "MultipleUp" && attribute == "*DdmMap:" && option.ends_with("Up")) {
      // Strips the last two characters, so "4Up" yields "4". An option such as "None" falls
      // through to the failure below, like an option without the attribute.
      values.push_back(option.substr(0, option.size() - 2));
      return S_OK;
    }
    if (attribute != "FormID" || forms.count(option) == 0) return E_FAIL;
    values.push_back(std::to_string(forms[option].id));
    return S_OK;
  }
  HRESULT GetOptionAttribute(const char*, const char* option, const char* attribute, DWORD* type, const BYTE** data,
                             DWORD* size) override {
    if (std::string(attribute) != "PaperDimension" || forms.count(option) == 0) return E_FAIL;
    *type = kADT_BINARY;
    *data = reinterpret_cast<const BYTE*>(forms[option].dimension);
    *size = sizeof(forms[option].dimension);
    return S_OK;
  }
  // Returns the paper number and flag a test has planted; PaperSizeStep() compares the number with
  // "dmPaperSize".
  DWORD GetCallerInfo(WORD* value16, DWORD* value32) override {
    *value16 = callerPaper;
    *value32 = callerFlag;
    return callerFlag;
  }

  // A paper as the option search sees it: the number from "FormID", then width and height in the
  // order of "PaperDimension".
  struct Form {
    UINT32 id;
    LONG dimension[2];  // thousandths of a millimetre
  };
  Options options;
  // Features whose writes fail; their reads still work, which separates a failed write from a
  // failed read.
  std::set<std::string> refused;
  // Attempts in call order, as "feature=option", so a test can check the sequence as well as the
  // result.
  std::vector<std::string> writes;
  std::map<std::string, Form> forms;
  WORD callerPaper = 0;
  DWORD callerFlag = 0;

 private:
  // Backs the pointer array returned by GetOptionList(), which must stay alive after the call.
  std::vector<const char*> m_paperNames;
};

class ModifyDevmodeTest : public ottest::MachineRootTest {
 protected:
  // The object returned holds just a pointer to the fixture's store, so temporaries can be made
  // freely, once per call.
  CModifyDevmode Modify(DWORD core = kCoreKindUnidrv) { return CModifyDevmode(&m_settings, nullptr, core); }
  std::string Of(const std::string& feature) {
    const auto it = m_settings.options.find(feature);
    return it != m_settings.options.end() ? it->second : "<none>";
  }
  SettingsDouble m_settings;
};

// Covers both directions of the font rule. Countries 7 and 30 trigger the bitmap rule when the
// language is "PCL"; 49 does not. In the first row "SubDev" would go with
// "UseTrueTypeFontReplacePrinterFont", so "UseTrueTypeFont" does not agree and the handling
// becomes "Bitmap". In the third row the pair agrees, but the country still forces "Bitmap".
TEST_F(ModifyDevmodeTest, TrueTypeBothWays) {
  struct Case {
    const char* target;
    const char* trueType;
    const char* ttOption;
    const char* pdl;
    const char16_t* country;
    const char* expectTrueType;
    const char* expectTtOption;
  };
  const Case cases[] = {
      {"TTOption", "UseTrueTypeFont", "SubDev", "RZL", u"49", "UseTrueTypeFont", "Bitmap"},
      {"TTOption", "UsePrinterFont", "Bitmap", "RZL", u"49", "UsePrinterFont", "SubDev"},
      {"TTOption", "UsePrinterFont", "SubDev", "PCL", u"7", "UsePrinterFont", "Bitmap"},
      // A handling chosen with the fonts' setting that goes with it stays.
      {"TTOption", "UseTrueTypeFont", "Download", "RZL", u"49", "UseTrueTypeFont", "Download"},
      {"TTOption", "UseTrueTypeFont", "DownloadOutline", "RZL", u"49", "UseTrueTypeFont", "DownloadOutline"},
      {"TTOption", "UseTrueTypeFontReplacePrinterFont", "Download", "RZL", u"49",
       "UseTrueTypeFontReplacePrinterFont", "SubDev"},
      {"TrueTypeFont", "UsePrinterFont", "SubDev", "RZL", u"49", "UsePrinterFont", "SubDev"},  // unchanged
      {"TrueTypeFont", "UseTrueTypeFont", "SubDev", "RZL", u"49", "UseTrueTypeFontReplacePrinterFont", "SubDev"},
      {"TrueTypeFont", "UsePrinterFont", "Bitmap", "RZL", u"49", "UseTrueTypeFont", "Bitmap"},
      {"TrueTypeFont", "UsePrinterFont", "SubDev", "PCL", u"30", "UseTrueTypeFont", "Bitmap"},
  };
  for (const Case& c : cases) {
    // The country is read from the user's locale, not from the settings, so it has to be set
    // before the rule runs.
    ASSERT_TRUE(pal::SetUserLocaleValue(LOCALE_ICOUNTRY, c.country));
    m_settings.options = {{"TrueTypeFont", c.trueType}, {"TTOption", c.ttOption}, {"PDLKind", c.pdl}};
    m_settings.writes.clear();
    EXPECT_TRUE(Modify().SyncTrueTypeFontOption(c.target)) << c.target << " " << c.trueType << " " << c.ttOption;
    EXPECT_EQ(Of("TrueTypeFont"), c.expectTrueType) << c.target << " " << c.trueType << " " << c.ttOption;
    EXPECT_EQ(Of("TTOption"), c.expectTtOption) << c.target << " " << c.trueType << " " << c.ttOption;
  }
  // Nothing to change: nothing written.
  m_settings.options = {{"TrueTypeFont", "UsePrinterFont"}, {"TTOption", "SubDev"}, {"PDLKind", "RZL"}};
  m_settings.writes.clear();
  // Refusing both features guards the check twice: an unneeded write would be logged and would
  // also turn the answer to false.
  m_settings.refused = {"TrueTypeFont", "TTOption"};
  EXPECT_TRUE(Modify().SyncTrueTypeFontOption("TrueTypeFont"));
  EXPECT_TRUE(m_settings.writes.empty());
  // Failures: another name, an unreadable side, a refused write.
  EXPECT_FALSE(Modify().SyncTrueTypeFontOption("Other"));
  // "UseTrueTypeFont" with "SubDev" now needs a change of "TTOption", which is still refused from
  // above, so the failed write reaches the answer.
  m_settings.options["TrueTypeFont"] = "UseTrueTypeFont";
  EXPECT_FALSE(Modify().SyncTrueTypeFontOption("TTOption"));
  // With the language "RZL" nothing is forced into "TTOption" first, so the failure comes from
  // reading the missing side.
  m_settings.options.erase("TTOption");
  EXPECT_FALSE(Modify().SyncTrueTypeFontOption("TrueTypeFont"));
}

// The steps build on one another: the map is changed in place, so each expectation starts from the
// trays the previous step left.
TEST_F(ModifyDevmodeTest, PaperSourceOnlyWithTheApplicationsSelection) {
  m_settings.options = {{"PaperTraySelectionMethod", "Driver"}, {"InputBin", "Tray1"}, {"DefaultSource", "Tray2"}};
  EXPECT_TRUE(Modify().SyncPaperSourceFields("InputBin"));
  EXPECT_TRUE(Modify().SyncPaperSourceFields("DefaultSource"));
  EXPECT_TRUE(m_settings.writes.empty());
  m_settings.options["PaperTraySelectionMethod"] = "Application";
  EXPECT_TRUE(Modify().SyncPaperSourceFields("InputBin"));
  EXPECT_EQ(Of("InputBin"), "Tray2");
  m_settings.options["DefaultSource"] = "FormSource";
  EXPECT_TRUE(Modify().SyncPaperSourceFields("InputBin"));
  EXPECT_EQ(Of("InputBin"), "Tray2");  // never the form source
  // In this direction the form source is simply the old value, and the tray in "InputBin" replaces
  // it.
  EXPECT_TRUE(Modify().SyncPaperSourceFields("DefaultSource"));
  EXPECT_EQ(Of("DefaultSource"), "Tray2");
  // The two must differ again, or the rule would answer true without attempting the refused write.
  m_settings.options["InputBin"] = "Tray3";
  m_settings.refused = {"DefaultSource"};
  EXPECT_FALSE(Modify().SyncPaperSourceFields("DefaultSource"));
  m_settings.options.erase("PaperTraySelectionMethod");
  EXPECT_FALSE(Modify().SyncPaperSourceFields("InputBin"));
}

// The first two rows differ only in the language, which shows that "General" graphics blocks
// "System" for "RZL" alone. The last two differ only in the adjustment mode.
TEST_F(ModifyDevmodeTest, IcmMethodAndItsFieldBit) {
  struct Case {
    const char* pdl;
    const char* graphics;
    const char* adjustment;
    const char* expect;
  };
  for (const Case& c : {Case{"RZL", "General", "ICMAdjustment", "None"}, Case{"PCL", "General", "ICMAdjustment", "System"},
                        Case{"RZL", "Photo", "ICMAdjustment", "System"}, Case{"RZL", "Photo", "Other", "None"}}) {
    // The starting "x" is never a result, so finding "None" afterwards proves a write. The rule
    // needs the feature to be readable but ignores its value.
    m_settings.options = {{"ICMMethod", "x"},       {"PDLKind", c.pdl}, {"GraphicsMode", c.graphics},
                          {"ImageAdjustmentMode", c.adjustment}, {"DMFields", "1"}};
    EXPECT_TRUE(Modify().SyncIcmFields());
    EXPECT_EQ(Of("ICMMethod"), c.expect) << c.pdl << c.graphics << c.adjustment;
    // Bit 1 was set beforehand and has to survive next to the added one.
    EXPECT_EQ(Of("DMFields"), std::to_string(1 | DM_ICMMETHOD));
  }
  // The method itself can still be written here; the failure comes from the field bit, which has
  // no "DMFields" to change.
  m_settings.options.erase("DMFields");
  EXPECT_FALSE(Modify().SyncIcmFields());
  // With the method unreadable the rule must stop before its first write.
  m_settings.options.erase("ICMMethod");
  m_settings.writes.clear();
  EXPECT_FALSE(Modify().SyncIcmFields());
  EXPECT_TRUE(m_settings.writes.empty());
}

// The first row is colour limited to gray, so the application's branch yields "Mono". In the
// fourth row the output is gray as well, but halftone printing is on and no application colour
// applies, so the mode is "Color".
TEST_F(ModifyDevmodeTest, ColorToTheDevmode) {
  struct Case {
    Options options;
    const char* colorMode;  // null: not written
    const char* output;
    bool ok;
  };
  const Case cases[] = {
      {{{"OutputColor", "Color"}, {"LimitColorMode", "On"}, {"ApplicationSpecifyDmColor", "On"}}, "Mono", "Gray", true},
      {{{"OutputColor", "Color"}, {"ApplicationSpecifyDmColor", "On"}}, "Color", "Color", true},
      {{{"OutputColor", "Gray"}, {"ApplicationSpecifyDmColor", "Off"}, {"HalftonePrint", "Off"}}, "Mono", "Gray", true},
      {{{"OutputColor", "Gray"}, {"HalftonePrint", "On"}}, "Color", "Gray", true},
      {{{"HalftonePrint", "Off"}}, "Mono", "<none>", true},  // unreadable output counts as gray
      {{{"OutputColor", "Gray"}}, nullptr, "Gray", false},      // no halftone setting
  };
  for (const Case& c : cases) {
    m_settings.options = c.options;
    EXPECT_EQ(Modify().SyncColorToDevmode(), c.ok);
    EXPECT_EQ(Of("ColorMode"), c.colorMode != nullptr ? c.colorMode : "<none>");
    EXPECT_EQ(Of("OutputColor"), c.output);
  }
  // The limit asks for gray but the write is refused. The rule has to give up there, leaving
  // "ColorMode" unwritten.
  m_settings.options = {{"OutputColor", "Color"}, {"LimitColorMode", "On"}, {"ApplicationSpecifyDmColor", "On"}};
  m_settings.refused = {"OutputColor"};
  EXPECT_FALSE(Modify().SyncColorToDevmode());
  EXPECT_EQ(Of("ColorMode"), "<none>");
}

// The devmode's colour may win, lose to the plug-in or be ignored. In the first row it loses: the
// rule turns round, and colour output with halftone on overwrites "Mono" with "Color". In the last
// row the limit forces gray output, yet halftone printing still gives the mode "Color".
TEST_F(ModifyDevmodeTest, ColorFromTheDevmode) {
  const std::string color = std::to_string(DM_COLOR);
  struct Case {
    Options options;
    const char* output;
    const char* colorMode;
  };
  const Case cases[] = {
      // Application's colour off: the plug-in wins.
      {{{"ApplicationSpecifyDmColor", "Off"}, {"OutputColor", "Color"}, {"HalftonePrint", "On"}, {"DMFields", color},
        {"ColorMode", "Mono"}},
       "Color", "Color"},
      // Set by a print ticket with the colour field: the devmode's mono wins.
      {{{"ApplicationSpecifyDmColor", "Off"}, {"IsSetByPrintTicket", "True"}, {"OutputColor", "Color"},
        {"DMFields", color}, {"ColorMode", "Mono"}},
       "Gray", "Mono"},
      // Application's colour on, colour asked while gray with a colour switch.
      {{{"ApplicationSpecifyDmColor", "On"}, {"AppSpecifiedColorWhenOutputColorGray", "On"}, {"OutputColor", "Gray"},
        {"DMFields", color}, {"ColorMode", "Color"}, {"ColorSwitch", "Color"}},
       "Auto", "Color"},
      // No colour field: nothing changes.
      {{{"ApplicationSpecifyDmColor", "On"}, {"OutputColor", "Color"}, {"DMFields", "0"}, {"ColorMode", "Mono"}},
       "Color", "Mono"},
      // Limited colour: the application's colour goes off and gray is forced.
      {{{"ApplicationSpecifyDmColor", "On"}, {"LimitColorMode", "On"}, {"OutputColor", "Color"},
        {"HalftonePrint", "On"}},
       "Gray", "Color"},
  };
  for (const Case& c : cases) {
    m_settings.options = c.options;
    EXPECT_TRUE(Modify().SyncColorFromDevmode());
    EXPECT_EQ(Of("OutputColor"), c.output);
    EXPECT_EQ(Of("ColorMode"), c.colorMode);
  }
  // Reads what the last row of the loop left behind, so the limited colour case has to stay last
  // in the table.
  EXPECT_EQ(Of("ApplicationSpecifyDmColor"), "Off");
  // DM_COLOR is set and the mode is "Mono", so the rule has to write gray; the refusal makes the
  // answer false.
  m_settings.options = {{"ApplicationSpecifyDmColor", "On"}, {"OutputColor", "Color"}, {"DMFields", color},
                        {"ColorMode", "Mono"}};
  m_settings.refused = {"OutputColor"};
  EXPECT_FALSE(Modify().SyncColorFromDevmode());
}

TEST_F(ModifyDevmodeTest, ZoomAndCollateFields) {
  m_settings.options = {{"ApplyZoomToApplication", "On"}, {"DMFields", "1"}};
  EXPECT_TRUE(Modify().SyncZoomFields());
  EXPECT_EQ(Of("DMFields"), std::to_string(1 | DM_SCALE));
  // The same map goes back to its first value: DM_SCALE is removed and the unrelated bit 1 stays.
  m_settings.options["ApplyZoomToApplication"] = "Off";
  EXPECT_TRUE(Modify().SyncZoomFields());
  EXPECT_EQ(Of("DMFields"), "1");
  m_settings.options.erase("DMFields");
  EXPECT_FALSE(Modify().SyncZoomFields());

  // Starts with the collate bit set next to bit 1, so removing it and keeping it give different
  // numbers.
  const std::string fields = std::to_string(DM_COLLATE | 1);
  m_settings.options = {{"Collate", "On"}, {"MetafileSpool", "False"}, {"DMFields", fields}};
  EXPECT_TRUE(Modify(kCoreKindPostScript).SyncCollateFields(nullptr, nullptr));
  EXPECT_EQ(Of("DMFields"), "1");  // no spooling, no cached capability
  // Spooling is enough to keep the bit, without any cached capability.
  m_settings.options = {{"Collate", "On"}, {"MetafileSpool", "True"}, {"DMFields", fields}};
  EXPECT_TRUE(Modify(kCoreKindPostScript).SyncCollateFields(nullptr, nullptr));
  EXPECT_EQ(Of("DMFields"), fields);
  // "MetafileSpool" is absent on purpose: with collating off the rule returns before it would read
  // it.
  m_settings.options = {{"Collate", "Off"}, {"DMFields", fields}};
  EXPECT_TRUE(Modify(kCoreKindPostScript).SyncCollateFields(nullptr, nullptr));
  EXPECT_EQ(Of("DMFields"), fields);
  m_settings.options = {{"Collate", "On"}, {"DMFields", fields}};
  EXPECT_FALSE(Modify(kCoreKindPostScript).SyncCollateFields(nullptr, nullptr));  // spooling unreadable
  // Without "Collate" the rule fails at its first read.
  m_settings.options.erase("Collate");
  EXPECT_FALSE(Modify(kCoreKindPostScript).SyncCollateFields(nullptr, nullptr));
}

TEST_F(ModifyDevmodeTest, PaperSizeRules) {
  m_settings.options = {{"PaperSize", "A4"}, {"ChangePaperInfoHandling", "On"}, {"DMFields", "1"}};
  EXPECT_TRUE(Modify().SyncPaperSizeFields());
  // The order matters as much as the values: "DMFields" has to be written after "PaperSize", with
  // the bits of the length and width added to the mask read before.
  EXPECT_EQ(m_settings.writes, (std::vector<std::string>{"PaperSize=A4",
                                                         "DMFields=" + std::to_string(1 | DM_PAPERLENGTH | DM_PAPERWIDTH)}));
  m_settings.options.erase("PaperSize");
  EXPECT_FALSE(Modify().SyncPaperSizeFields());
  EXPECT_FALSE(Modify().ReapplyPaperSize());

  // The sizes are copied unchanged, in the tenths of a millimetre of the public fields.
  m_settings.options = {{"PaperSize", "SpecifySize"}, {"PaperLength", "2970"}, {"PaperWidth", "2100"}};
  EXPECT_TRUE(Modify().SyncCustomPaperSize());
  EXPECT_EQ(Of("CustomPageWidth"), "2100");
  EXPECT_EQ(Of("CustomPageLength"), "2970");
  // For a named paper the rule succeeds without touching the custom page.
  m_settings.options = {{"PaperSize", "A4"}, {"PaperLength", "1"}, {"PaperWidth", "2"}};
  EXPECT_TRUE(Modify().SyncCustomPaperSize());
  EXPECT_EQ(Of("CustomPageWidth"), "<none>");

  // Opening a sheet: the recorded paper number finds its option by size.
  m_settings.forms = {{"A4", {9, {210000, 297000}}}, {"A4Wide", {9, {297000, 210000}}}, {"Letter", {1, {215900, 279400}}}};
  m_settings.options = {{"dmPaperSize", "1"}, {"PaperSize", "Letter"}, {"PaperLength", "2100"}, {"PaperWidth", "2970"}};
  m_settings.callerPaper = 9;
  m_settings.callerFlag = DM_PAPERSIZE;
  EXPECT_EQ(Modify().FindPaperSizeOption(9), "A4Wide");
  EXPECT_EQ(Modify().FindPaperSizeOption(5), "");
  // The PostScript core is used so that the font, tray and colour rules are skipped; their
  // settings are not in the map and would make the answer false.
  EXPECT_TRUE(Modify(kCoreKindPostScript).SyncFeaturesFromPublicDevmode());
  EXPECT_EQ(Of("PaperSize"), "A4Wide");
  // "dmPaperSize" is still 1 and the recorded number 9, so the numbers still differ and the flag
  // alone holds the change back.
  m_settings.callerFlag = 0;
  m_settings.options["PaperSize"] = "Letter";
  EXPECT_TRUE(Modify(kCoreKindPostScript).SyncFeaturesFromPublicDevmode());
  EXPECT_EQ(Of("PaperSize"), "Letter");  // the flag was not set
  // Without a manager the paper size step cannot run.
  EXPECT_FALSE(CModifyDevmode(nullptr, nullptr, kCoreKindPostScript).SyncFeaturesFromPublicDevmode());
}

// A person's pages a sheet and booklet become the PostScript core's own
// option, the booklet before the pages a sheet.
TEST_F(ModifyDevmodeTest, PagesPerSheetReachThePostScriptCore) {
  struct Case {
    Options settings;
    const char* core;  // "%PagePerSheet" afterwards; nullptr: not written
  };
  // The booklet rows differ in how it is chosen. In the fourth, "None" has no number, yet the rule
  // succeeds because the booklet is decided before "MultipleUp" is read. With no settings at all,
  // the missing "MultipleUp" makes it fail.
  const Case cases[] = {
      {{{"MultipleUp", "4Up"}, {"PageLayout", "None"}, {"BookletLayout", "Off"}}, "4"},
      {{{"MultipleUp", "2Up"}}, "2"},
      {{{"MultipleUp", "2Up"}, {"PageLayout", "Booklet"}}, "Booklet"},
      {{{"MultipleUp", "None"}, {"BookletLayout", "On"}}, "Booklet"},
      {{{"MultipleUp", "None"}}, nullptr},  // an option without its number
      {{}, nullptr},
  };
  for (const Case& c : cases) {
    m_settings.options = c.settings;
    m_settings.writes.clear();
    // The expected answer follows from the expected text: the rule is true in just those rows
    // where the core's option is written.
    EXPECT_EQ(Modify(kCoreKindPostScript).SyncPagesPerSheetToCore(), c.core != nullptr);
    EXPECT_EQ(Of("%PagePerSheet"), c.core != nullptr ? c.core : "<none>");
  }
}

// Runs the Unidrv set as a whole. "ChangePaperInfoHandling" is left out, so the paper rule does
// not add the length and width bits, and the tray selection "Driver" makes the paper source rule a
// success without a write.
TEST_F(ModifyDevmodeTest, ApplyingRunsEveryRuleAndCombines) {
  ASSERT_TRUE(pal::SetUserLocaleValue(LOCALE_ICOUNTRY, u"49"));
  m_settings.options = {{"TrueTypeFont", "UseTrueTypeFont"}, {"TTOption", "SubDev"}, {"PDLKind", "RZL"},
                        {"PaperTraySelectionMethod", "Driver"}, {"ICMMethod", "None"}, {"GraphicsMode", "Photo"},
                        {"ImageAdjustmentMode", "ICMAdjustment"}, {"DMFields", "0"}, {"OutputColor", "Color"},
                        {"HalftonePrint", "On"}, {"ApplyZoomToApplication", "On"}, {"PaperSize", "A4"}};
  EXPECT_TRUE(Modify().SyncPublicDevmodeFromFeatures());
  EXPECT_EQ(Of("TTOption"), "Bitmap");
  EXPECT_EQ(Of("ICMMethod"), "System");
  EXPECT_EQ(Of("ColorMode"), "Color");
  // Starting from 0, one bit comes from the ICM rule and one from the zoom rule, so the second did
  // not overwrite the first.
  EXPECT_EQ(Of("DMFields"), std::to_string(DM_ICMMETHOD | DM_SCALE));
  // One failing rule makes the answer false, the others still run.
  m_settings.options.erase("HalftonePrint");
  m_settings.options["OutputColor"] = "Gray";
  // Zoom comes after colour in the sequence. The colour rule now fails for lack of
  // "HalftonePrint", so the cleared DM_SCALE below proves that the later rules were still run.
  m_settings.options["ApplyZoomToApplication"] = "Off";
  EXPECT_FALSE(Modify().SyncPublicDevmodeFromFeatures());
  EXPECT_EQ(Of("DMFields"), std::to_string(DM_ICMMETHOD));
}

}  // namespace
}  // namespace Otpf
