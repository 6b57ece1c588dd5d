// The font substitution table's in-memory side over a data manager double:
// which kind is made, the choices offered, and what choosing them does.

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "tests/support/MachineRoot.h"
#include "tests/support/ModelDoubles.h"
#include "ui/printtime/FontSubstitute.h"

namespace {

// Serves font attributes as raw bytes, the form the table code has to decode. Tests change the
// public fields to take a name or a font's attribute away.
class FontsDataMgr : public ottest::DataMgrDouble {
 public:
  std::string plugin = "UniDrv";
  bool noSubstituteName = true;
  std::vector<std::string> fonts = {"OTCourier", "OTSans", "OTSymbol"};
  std::map<std::string, std::vector<BYTE>> displayNames;
  std::map<std::string, std::vector<BYTE>> xfmNames;

  FontsDataMgr() {
    Display("OTCourier", W("OT Courier"));
    Display("OTSans", W("OT Sans"));
    Display("OTSymbol", W("OT Symbol"));
    // Narrow text with its null, as this attribute is read. OTSymbol gets no such name, so one
    // font has a display name alone.
    xfmNames["OTCourier"] = {'C', 'o', 'u', 'r', 'i', 'e', 'r', 0};
    xfmNames["OTSans"] = {'A', 'r', 'i', 'a', 'l', 0};
  }
  void Display(const std::string& font, const WString& name) {
    // Room for the wide null as well: "OT Sans" has 7 characters and takes 8 units.
    std::vector<BYTE> bytes((name.size() + 1) * sizeof(WCHAR), 0);
    std::memcpy(bytes.data(), name.data(), name.size() * sizeof(WCHAR));
    displayNames[font] = bytes;
  }
  HRESULT GetOptionString(const std::string& feature, std::string& option) override {
    if (feature != "PluginType") return E_FAIL;
    option = plugin;
    return S_OK;
  }
  HRESULT GetFeatureDisplayName(const char* feature, const WCHAR** name) override {
    if (std::string(feature) != "DontSubstiture" || !noSubstituteName) return E_FAIL;
    return handedOut.featureName.Text(W("Do not substitute"), name);
  }
  HRESULT GetDeviceFontNames(std::vector<std::string>& names) override {
    names = fonts;
    return S_OK;
  }
  HRESULT GetDeviceFontAttribute(const char* font, const char* attribute, DWORD* type, const BYTE** data,
                                 DWORD* size) override {
    // Any attribute other than "DisplayName" is looked up among the XFM names.
    auto& table = std::string(attribute) == "DisplayName" ? displayNames : xfmNames;
    const auto it = table.find(font);
    if (it == table.end()) return E_FAIL;
    *type = 0;
    *data = it->second.data();
    *size = static_cast<DWORD>(it->second.size());
    return S_OK;
  }
};

class FontSubstituteTest : public ottest::MachineRootTest {};

TEST_F(FontSubstituteTest, OnlyPScriptExactlyMakesThePostScriptKind) {
  struct Case {
    const char* plugin;
    bool postScript;
  };
  // The comparison is case-sensitive, so "pscript" falls to the Unidrv kind like any other value.
  for (const Case& c : {Case{"PScript", true}, Case{"pscript", false}, Case{"UniDrv", false}}) {
    FontsDataMgr dataMgr;
    dataMgr.plugin = c.plugin;
    const auto table = Otui::CFontSubstitute::Create(dataMgr, nullptr);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(dynamic_cast<Otui::CFontSubstitutePS*>(table.get()) != nullptr, c.postScript) << c.plugin;
  }
}

TEST_F(FontSubstituteTest, TheNoSubstitutionChoiceComesFirstAndRemovesAnEntry) {
  FontsDataMgr dataMgr;
  // Made directly and not through Create, so Init does not run and the machine's installed fonts
  // play no part.
  Otui::CFontSubstituteUni table(dataMgr, nullptr);
  std::list<WString> choices;
  ASSERT_EQ(table.GetDeviceFontChoices(choices), S_OK);
  EXPECT_EQ(choices, (std::list<WString>{W("Do not substitute"), W("OT Courier"), W("OT Sans"), W("OT Symbol")}));

  // The marker text shows whether the call wrote to device or left it alone.
  WString device = W("unchanged");
  EXPECT_EQ(table.GetSubstitution(W("Arial"), device), S_FALSE);
  EXPECT_EQ(device, W("Do not substitute"));
  table.SetSubstitution(W("Arial"), W("OT Sans"));
  EXPECT_EQ(table.GetSubstitution(W("Arial"), device), S_OK);
  EXPECT_EQ(device, W("OT Sans"));
  table.SetSubstitution(W("Arial"), W("Do not substitute"));
  // GetSubstitution would give the same text for a missing pair and for one stored under that
  // text, so the table itself is checked.
  Otpf::FontSubstitutionTable entries;
  table.GetTable(entries);
  EXPECT_TRUE(entries.empty());

  // Without the text there is nothing to report for a font that has no pair: the call succeeds and
  // the marker survives.
  dataMgr.noSubstituteName = false;
  device = W("unchanged");
  EXPECT_EQ(table.GetSubstitution(W("Arial"), device), S_OK);
  EXPECT_EQ(device, W("unchanged"));
}

TEST_F(FontSubstituteTest, TheNameMapLeavesOutFontsWithoutAnXfmName) {
  FontsDataMgr dataMgr;
  Otui::CFontSubstituteUni table(dataMgr, nullptr);
  std::map<WString, WString> byDisplay;
  ASSERT_EQ(table.BuildFontNameMap(byDisplay, false), S_OK);
  EXPECT_EQ(byDisplay, (std::map<WString, WString>{{W("OT Courier"), W("Courier")}, {W("OT Sans"), W("Arial")}}));
  std::map<WString, WString> byXfm;
  ASSERT_EQ(table.BuildFontNameMap(byXfm, true), S_OK);
  // The reverse map leads from the renderer's name back to the display name, the direction
  // LoadTable needs.
  EXPECT_EQ(byXfm.at(W("Arial")), W("OT Sans"));

  // OTCourier comes before OTSans in the font list, so one entry is already in the map when the
  // build fails.
  dataMgr.displayNames.erase("OTSans");
  EXPECT_EQ(table.BuildFontNameMap(byDisplay, false), E_FAIL);
  EXPECT_EQ(byDisplay.size(), 1u) << "what was built before the font without a display name";
  std::list<WString> choices;
  EXPECT_EQ(table.GetDeviceFontChoices(choices), E_FAIL);
}

TEST_F(FontSubstituteTest, SettingATableTakesItAndEmptiesTheArgument) {
  FontsDataMgr dataMgr;
  Otui::CFontSubstituteUni table(dataMgr, nullptr);
  Otpf::FontSubstitutionTable given = {{W("Arial"), W("OT Sans")}};
  table.SetTable(given);
  EXPECT_TRUE(given.empty());
  // The stale entry proves that GetTable replaces the caller's table and does not merge into it.
  Otpf::FontSubstitutionTable copy = {{W("stale"), W("entry")}};
  table.GetTable(copy);
  EXPECT_EQ(copy, (Otpf::FontSubstitutionTable{{W("Arial"), W("OT Sans")}}));
}

}  // namespace
