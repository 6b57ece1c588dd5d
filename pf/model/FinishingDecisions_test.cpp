/*
 * Checks the finishing decisions against a fake manager whose options live in a map, so that a
 * feature left out of the map stands for one that cannot be read. Most tests walk a table of
 * settings and expected results, load each row and call the decision directly. The mailbox tests
 * also look at the log of attempted writes, which shows their order and any undoing. State other
 * than the options outlives a reload within a test, so the tests clear it where a later row
 * depends on it.
 */
#include "pf/model/FinishingDecisions.h"

#include <gtest/gtest.h>

#include <iterator>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "pal/kernel32/locale.h"
#include "tests/support/MachineRoot.h"
#include "tests/support/ModelDoubles.h"

namespace Otpf {
namespace {

using Options = std::map<std::string, std::string>;

// A manager whose writes land in its option table; the features in
// `refused` refuse them.
class SettableManager : public ottest::FakeDeviceModelMgr {
 public:
  // The attempt is logged before the refusal is decided, so `writes` also holds writes that failed
  // and left the options unchanged.
  HRESULT SetOption(const char* feature, const char* option, DWORD*) override {
    writes.emplace_back(feature, option);
    if (refused.count(feature) != 0) return E_FAIL;
    options[feature] = option;
    return S_OK;
  }
  // Feature names, not values: a listed feature refuses whatever is written to it, including a
  // write that would restore its old value.
  std::set<std::string> refused;
  std::vector<std::pair<std::string, std::string>> writes;
};

// GoogleTest builds a new fixture for each test, so options, refusals and logged writes do not
// carry over from one test to the next.
class FinishingDecisionsTest : public ottest::MachineRootTest {
 protected:
  // Replaces the whole option table, so features absent from the argument become unreadable. Wide
  // options, global attributes, refusals and the write log stay as they were.
  void Use(const Options& options) { m_manager.options = options; }
  SettableManager m_manager;
};

TEST_F(FinishingDecisionsTest, EffectiveOrientation) {
  // "2Up", "6Up" and "8Up" turn the page and the other layouts keep it. "RotatedLandscape" shows
  // that any text but "Portrait" is treated as landscape.
  const struct {
    const char* orientation;
    const char* nup;
    const char* effective;
  } cases[] = {
      {"Portrait", "None", "Portrait"},   {"Portrait", "2Up", "Landscape"},   {"Portrait", "4Up", "Portrait"},
      {"Portrait", "6Up", "Landscape"},   {"Portrait", "16Up", "Portrait"},   {"Landscape", "2Up", "Portrait"},
      {"Landscape", "4Up", "Landscape"},  {"Landscape", "9Up", "Landscape"},  {"Landscape", "8Up", "Portrait"},
      {"RotatedLandscape", "None", "Landscape"},
  };
  for (const auto& c : cases) {
    Use({{"Orientation", c.orientation}, {"MultipleUp", c.nup}});
    EXPECT_EQ(GetEffectiveOrientation(&m_manager), c.effective) << c.orientation << " " << c.nup;
  }
  // Without N-up nothing turns the page; without an orientation it counts
  // as landscape.
  Use({{"Orientation", "Portrait"}});
  // "MultipleUp" is absent here, not empty; an empty text that could be read would turn the page.
  EXPECT_EQ(GetEffectiveOrientation(&m_manager), "Portrait");
  Use({{"MultipleUp", "None"}});
  EXPECT_EQ(GetEffectiveOrientation(&m_manager), "Landscape");
}

TEST_F(FinishingDecisionsTest, StapleCodes) {
  // The options of the staple menu item not chosen are filled in some rows to show that they are
  // ignored: "Staple2" with "P_L_L_T" gives 1 and 3 whatever "1Staple" says. "P_BR_L_BL" and
  // "P_R_L_B" are in no table and reach the catch-all rows. "Staple4" stands for a menu item that
  // is neither "Staple1" nor "Staple2".
  const struct {
    const char* menu;
    const char* one;
    const char* two;
    WORD portrait;
    WORD landscape;
  } cases[] = {
      {"Off", "P_BL_L_TL", "P_L_L_T", 0, 0},        {"Staple1", "P_TL_L_TL", "", 2, 2},
      {"Staple1", "P_TL_L_TR", "", 2, 4},           {"Staple1", "P_BL_L_TL", "", 8, 2},
      {"Staple1", "P_TR_L_BR", "", 4, 6},           {"Staple1", "P_BR_L_BL", "", 6, 8},
      {"Staple2", "P_TR_L_BR", "P_L_L_T", 1, 3},    {"Staple2", "", "P_T_L_R", 3, 5},
      {"Staple2", "", "P_B_L_L", 7, 1},             {"Staple2", "", "P_R_L_B", 5, 7},
      {"Staple4", "", "P_L_L_T", 12, 13},           {"Staple4", "", "P_T_L_R", 13, 14},
      {"Staple4", "", "P_B_L_L", 15, 12},           {"Staple4", "", "P_R_L_B", 14, 15},
  };
  for (const auto& c : cases) {
    for (const bool portrait : {true, false}) {
      // "EnableMixSizePrint" must read "False" here, since leaving it out would count as mixed
      // sizes and skip the position tables. N-up "None" keeps the orientation, so each column is
      // tested directly.
      Use({{"EnableMixSizePrint", "False"},
           {"StapleInMenu", c.menu},
           {"FoldingType", "Off"},
           {"1Staple", c.one},
           {"2Staple", c.two},
           {"Orientation", portrait ? "Portrait" : "Landscape"},
           {"MultipleUp", "None"}});
      EXPECT_EQ(GetStaplePositionCode(&m_manager), portrait ? c.portrait : c.landscape)
          << c.menu << " " << c.one << " " << c.two << (portrait ? " portrait" : " landscape");
    }
  }
  // Landscape pages two-up lie in portrait on the sheet.
  Use({{"EnableMixSizePrint", "False"}, {"StapleInMenu", "Staple1"}, {"1Staple", "P_BL_L_TL"},
       {"Orientation", "Landscape"}, {"MultipleUp", "2Up"}});
  // 8 is the portrait code of "P_BL_L_TL"; using the orientation setting without the N-up turn
  // would give 2.
  EXPECT_EQ(GetStaplePositionCode(&m_manager), 8);
}

TEST_F(FinishingDecisionsTest, StapleCodesOfSaddleStitchAndMixedSizes) {
  // Saddle stitching wins over every other staple setting.
  Use({{"StapleInMenu", "Off"}, {"FoldingType", "BiFoldAndStapleMultiple"}, {"EnableMixSizePrint", "True"}});
  // The menu is "Off" and mixed sizes are on, and either would give another code if it were tested
  // before the fold.
  EXPECT_EQ(GetStaplePositionCode(&m_manager), 11);
  EXPECT_EQ(GetFoldModeCode(&m_manager), 5);

  // With mixed sizes the position has no say: "P_L_L_T" in portrait would give 1 for "Staple2",
  // but the code is 10. The null row and "Maybe" show that everything except "False" counts as
  // mixed.
  const struct {
    const char* mixSize;  // null: not readable
    const char* menu;
    WORD code;
  } cases[] = {
      {"True", "Staple2", 10}, {"True", "Off", 0}, {"True", "Staple1", 9}, {nullptr, "Staple1", 9},
      {"Maybe", "Staple4", 10},
  };
  for (const auto& c : cases) {
    Use({{"StapleInMenu", c.menu}, {"2Staple", "P_L_L_T"}, {"Orientation", "Portrait"}});
    // A null row leaves the feature out of the map, so the read fails instead of returning an
    // empty text.
    if (c.mixSize != nullptr) m_manager.options["EnableMixSizePrint"] = c.mixSize;
    EXPECT_EQ(GetStaplePositionCode(&m_manager), c.code) << c.menu;
  }
  // No staple menu, no code, even for a saddle stitch.
  Use({{"FoldingType", "BiFoldAndStapleMultiple"}, {"EnableMixSizePrint", "False"}});
  // The missing menu is tested before the fold, which would otherwise give 11.
  EXPECT_EQ(GetStaplePositionCode(&m_manager), 0);
  EXPECT_EQ(GetStaplePositionCode(nullptr), 0);
}

TEST_F(FinishingDecisionsTest, PunchCodes) {
  // "None" gives 0 even with mixed sizes, so it has to win over code 5. "Other" is not "True" and
  // therefore still uses the position table, where the empty position takes the catch-all codes 3
  // and 4.
  const struct {
    const char* mixSize;
    const char* menu;
    const char* two;
    WORD portrait;
    WORD landscape;
  } cases[] = {
      {"False", "None", "P_L_L_T", 0, 0},    {"True", "None", "P_L_L_T", 0, 0},
      {"True", "2Hole", "P_L_L_T", 5, 5},    {"False", "2Hole", "P_L_L_T", 1, 2},
      {"False", "3Hole", "P_T_L_R", 2, 3},   {"False", "4Hole", "P_B_L_L", 4, 1},
      {"False", "2Hole", "P_R_L_B", 3, 4},   {"Other", "CoilPunch", "", 3, 4},
  };
  for (const auto& c : cases) {
    for (const bool portrait : {true, false}) {
      // "4Up" is one of the layouts that keep the orientation, so the portrait and landscape
      // columns match the setting.
      Use({{"EnableMixSizePrint", c.mixSize},
           {"PunchHoleInMenu", c.menu},
           {"2Staple", c.two},
           {"Orientation", portrait ? "Portrait" : "Landscape"},
           {"MultipleUp", "4Up"}});
      EXPECT_EQ(GetPunchPositionCode(&m_manager), portrait ? c.portrait : c.landscape)
          << c.mixSize << " " << c.menu << " " << c.two;
    }
  }
  Use({{"EnableMixSizePrint", "True"}, {"2Staple", "P_L_L_T"}});
  // Mixed sizes alone do not give 5; without a readable punch menu the code is 0.
  EXPECT_EQ(GetPunchPositionCode(&m_manager), 0);
}

TEST_F(FinishingDecisionsTest, FoldCodes) {
  // "Gatefold" is in no row of the fold table and keeps the starting code 0.
  const struct {
    const char* folding;
    WORD code;
  } cases[] = {
      {"Off", 0},
      {"BiFoldSingleInside", 4},
      {"BiFoldSingleOutside", 4},
      {"BiFoldMutiple", 5},
      {"BiFoldAndStapleMultiple", 5},
      {"CTriFoldSingleInside", 3},
      {"CTriFoldSingleOutside", 3},
      {"ZTriFoldSingleInside", 2},
      {"ZTriFoldSingleOutside", 2},
      {"Gatefold", 0},
  };
  for (const auto& c : cases) {
    // Mixed sizes are on while the half sheet is off, which shows that they do not alter the plain
    // fold codes.
    Use({{"FoldingType", c.folding}, {"ZFoldHalfSheet", "Off"}, {"EnableMixSizePrint", "True"}});
    EXPECT_EQ(GetFoldModeCode(&m_manager), c.code) << c.folding;
    // A Z-folded half sheet replaces whatever the folding type says.
    m_manager.options["ZFoldHalfSheet"] = "On";
    // Only the half sheet has changed since the check above, so 6 comes from it together with the
    // mixed sizes still set to "True".
    EXPECT_EQ(GetFoldModeCode(&m_manager), 6) << c.folding;
    m_manager.options["EnableMixSizePrint"] = "False";
    EXPECT_EQ(GetFoldModeCode(&m_manager), 1) << c.folding;
  }
  EXPECT_EQ(GetFoldModeCode(nullptr), 0);
}

TEST_F(FinishingDecisionsTest, A3DeviceAndPaperPairs) {
  // A null manager and a switch that cannot be read give the same answer, because only the text
  // "False" makes the device a smaller one.
  EXPECT_TRUE(IsA3Device(nullptr));
  EXPECT_TRUE(IsA3Device(&m_manager));  // the switch does not read
  Use({{"pfsst_A3Device", "True"}});
  EXPECT_TRUE(IsA3Device(&m_manager));
  EXPECT_TRUE(IsBookletPaperPairSupported(&m_manager, "B5", "B4"));
  EXPECT_TRUE(IsBookletPaperPairSupported(&m_manager, "Statement", "Tabloid"));
  // Pairs have a direction and are not derived from each other: "B4" is listed with "B4" only. The
  // next check shows that letter case counts.
  EXPECT_FALSE(IsBookletPaperPairSupported(&m_manager, "B4", "A3"));
  EXPECT_FALSE(IsBookletPaperPairSupported(&m_manager, "a4", "A4"));
  Use({{"pfsst_A3Device", "False"}});
  EXPECT_FALSE(IsA3Device(&m_manager));
  EXPECT_TRUE(IsBookletPaperPairSupported(&m_manager, "Statement", "Letter"));
  EXPECT_TRUE(IsBookletPaperPairSupported(&m_manager, "A5", "A4"));
  // This pair is in the A3 device's table, so the refusal shows that the other table is in use.
  EXPECT_FALSE(IsBookletPaperPairSupported(&m_manager, "A4", "A3"));
  EXPECT_FALSE(IsBookletPaperPairSupported(&m_manager, "B5", "B4"));
}

TEST_F(FinishingDecisionsTest, BookletPagePaper) {
  // The country matters only in the last four rows, where the page's paper is missing from the
  // first column: "1" and "2" lead to "Tabloid" or "Letter", "33" to "A3" or "A4". In the rows
  // before them the pair test or the first column settles the paper. "B5" appears on both sides:
  // listed for the A3 device, but not for the other one, where it falls back to "A4".
  const struct {
    const char16_t* country;
    const char* a3Device;
    const char* fitToNewPage;  // null: not readable
    const char* paperSize;
    const char* bookletPaper;
    const char* paper;
  } cases[] = {
      // Fitted to a new page: the paper when the pair is supported, else
      // the booklet paper.
      {u"49", "True", "On", "A4", "A3", "A4"},
      {u"49", "True", "On", "Legal", "A3", "A3"},
      {u"49", "True", nullptr, "Legal", "Tabloid", "Tabloid"},
      {u"49", "False", "On", "A4", "A3", "A3"},
      // A tray's paper or no fitting: the paper when the table knows it ...
      {u"49", "True", "On", "B5", "PaperFromTray2", "B5"},
      {u"1", "True", "Off", "B5", "A4", "B5"},
      {u"1", "False", "Off", "Statement", "A3", "Statement"},
      // ... else the country's and the device's large or plain paper.
      {u"1", "True", "Off", "Legal", "Letter", "Tabloid"},
      {u"2", "False", "Off", "Legal", "Letter", "Letter"},
      {u"33", "True", "Off", "Legal", "Letter", "A3"},
      {u"33", "False", "Off", "B5", "A4", "A4"},
  };
  for (const auto& c : cases) {
    // An assertion, not an expectation: with the wrong country in place the results below would
    // mean nothing.
    ASSERT_TRUE(pal::SetUserLocaleValue(LOCALE_ICOUNTRY, c.country));
    Use({{"pfsst_A3Device", c.a3Device}});
    if (c.fitToNewPage != nullptr) m_manager.options["BookletFitToNewPage"] = c.fitToNewPage;
    // The starting text would show up in the comparison if a path returned true without setting
    // the paper.
    std::string paper = "untouched";
    EXPECT_TRUE(GetBookletOutputPaper(&m_manager, c.paperSize, c.bookletPaper, paper));
    EXPECT_EQ(paper, c.paper) << WideToUtf8(c.country) << " " << c.a3Device << " " << c.paperSize << " " << c.bookletPaper;
  }
}

TEST_F(FinishingDecisionsTest, SignaturePaper) {
  ASSERT_TRUE(pal::SetUserLocaleValue(LOCALE_ICOUNTRY, u"49"));
  // "Letter" depends on the tabloid keyword: it becomes "A4" when that is "False" and stays when
  // only the letter keyword is. "Statement" does the opposite. With no keywords at all "Tabloid"
  // stays, and "A4" and "B4" are outside both rules.
  const struct {
    const char* tabloidSignature;  // null: no such capability
    const char* letterSignature;
    const char* paperSize;
    const char* bookletPaper;
    const char* paper;
  } cases[] = {
      {"False", "True", "Letter", "Letter", "A4"},   {"True", "False", "Letter", "Letter", "Letter"},
      {"False", "True", "Tabloid", "Tabloid", "A4"}, {nullptr, nullptr, "Tabloid", "Tabloid", "Tabloid"},
      {"True", "False", "Statement", "Statement", "A4"},  // the booklet paper: not a supported pair
      {"False", "False", "A4", "A3", "A4"},          {"True", "True", "B4", "B4", "B4"},
  };
  for (const auto& c : cases) {
    Use({{"pfsst_A3Device", "True"}, {"BookletFitToNewPage", "On"}});
    // Loading options does not touch the global attributes, so without this a null row would still
    // see the keywords of the row before.
    m_manager.attributes.globals.clear();
    if (c.tabloidSignature != nullptr)
      m_manager.attributes.globals["*CapSupport_PSSignatureSizeTabloid:"] = c.tabloidSignature;
    if (c.letterSignature != nullptr)
      m_manager.attributes.globals["*CapSupport_PSSignatureSizeLetter:"] = c.letterSignature;
    std::string paper;
    EXPECT_TRUE(GetSignaturePaperSize(&m_manager, c.paperSize, c.bookletPaper, paper));
    EXPECT_EQ(paper, c.paper) << c.paperSize << " " << c.bookletPaper;
  }
}

TEST_F(FinishingDecisionsTest, SmallTests) {
  EXPECT_FALSE(HasWatermarkName(&m_manager));
  // An empty name can be read, so the refusal comes from its being empty and not from a failed
  // read.
  m_manager.wideOptions["wmName"] = WString();
  EXPECT_FALSE(HasWatermarkName(&m_manager));
  m_manager.wideOptions["wmName"] = W("Confidential");
  EXPECT_TRUE(HasWatermarkName(&m_manager));

  EXPECT_FALSE(IsHeaderFooterEnabled(&m_manager));
  for (const char* item : {"HFUserNameToPrint", "HFUserIDToPrint", "HFDocNameToPrint", "HFPageNumberToPrint",
                           "HFDateToPrint", "HFTimeToPrint"}) {
    // Reloading for each item drops the previous item's value, so the "On" set next is the only
    // one and has to be found by itself.
    Use({{"HFUserNameToPrint", "Off"}, {"HFTimeToPrint", "Off"}});
    m_manager.options[item] = "On";
    EXPECT_TRUE(IsHeaderFooterEnabled(&m_manager)) << item;
    // The same item in lower case must not count, because options compare exactly.
    m_manager.options[item] = "on";
    EXPECT_FALSE(IsHeaderFooterEnabled(&m_manager)) << item;
  }

  EXPECT_FALSE(IsWarningDisplayShown(&m_manager));
  Use({{"WarningDisplaying", "Show"}});
  EXPECT_TRUE(IsWarningDisplayShown(&m_manager));
  Use({{"WarningDisplaying", "NotShow"}});
  EXPECT_FALSE(IsWarningDisplayShown(&m_manager));

  EXPECT_FALSE(IsCenterTrayDefaultOutBin(&m_manager));
  m_manager.attributes.globals["*CapSupport_CFIN_DEFAULTOUTBIN_CENTER:"] = "True";
  EXPECT_TRUE(IsCenterTrayDefaultOutBin(&m_manager));
  // Global attributes follow the same exact comparison, so "TRUE" is not "True".
  m_manager.attributes.globals["*CapSupport_CFIN_DEFAULTOUTBIN_CENTER:"] = "TRUE";
  EXPECT_FALSE(IsCenterTrayDefaultOutBin(&m_manager));
  EXPECT_FALSE(IsCenterTrayDefaultOutBin(nullptr));
}

TEST_F(FinishingDecisionsTest, TrayNumbersForTheComposition) {
  ottest::FakeDataMgr dataMgr(&m_manager);
  // The three arrays run in parallel. The values lie around the limits of the rule: 0, the pair 2
  // and 3 where "4TrayHC" begins to differ, and the pair 4 and 5 where one is added under any
  // composition.
  const DWORD trays[] = {0, 1, 2, 3, 4, 5, 9};
  const DWORD highCapacity[] = {1, 1, 2, 5, 6, 6, 10};
  const DWORD other[] = {1, 1, 2, 3, 4, 6, 10};
  Use({{"TrayComposition", "4TrayHC"}});
  for (size_t i = 0; i < std::size(trays); ++i)
    EXPECT_EQ(MapTrayIndexForComposition(&dataMgr, trays[i]), highCapacity[i]) << trays[i];
  Use({{"TrayComposition", "2Tray"}});
  for (size_t i = 0; i < std::size(trays); ++i)
    EXPECT_EQ(MapTrayIndexForComposition(&dataMgr, trays[i]), other[i]) << trays[i];
  // With no composition to read, even 0 stays 0 instead of becoming 1.
  Use({});
  for (const DWORD tray : trays) EXPECT_EQ(MapTrayIndexForComposition(&dataMgr, tray), tray);
  EXPECT_EQ(MapTrayIndexForComposition(nullptr, 3), 3u);
}

TEST_F(FinishingDecisionsTest, MailboxRuleMovesMethodAndBin) {
  // Each row that is not applied fails one condition: the bin in use, an unchanged method, a
  // request that is no mailbox, or the "SpecifyMailboxBin" setting.
  const struct {
    const char* specify;  // null: not readable
    const char* method;
    const char* bin;
    const char* requested;
    bool applied;
  } cases[] = {
      {"System", "MailBin2", "MainBin2", "MailBin5", true},
      {"System", "Standard", "TopTray", "MailBin1", true},
      {"System", "Standard", "CenterTray", "MailBin3", true},
      {"System", "Standard", "MainTray", "MailBin3", false},  // neither a mailbox nor the top or centre tray
      {"System", "MailBin2", "MainBin2", "MailBin2", false},  // nothing to change
      {"System", "MailBin2", "MainBin2", "Standard", false},  // not a mailbox
      {"User", "MailBin2", "MainBin2", "MailBin5", false},
      {nullptr, "MailBin2", "MainBin2", "MailBin5", false},
  };
  for (const auto& c : cases) {
    Use({{"OutputMethod", c.method}, {"OutputBin", c.bin}});
    if (c.specify != nullptr) m_manager.options["SpecifyMailboxBin"] = c.specify;
    // The log survives the reload, and writes from an earlier applied row would make the empty
    // check below fail.
    m_manager.writes.clear();
    EXPECT_EQ(ApplyMailboxBinSelection(&m_manager, c.requested), c.applied) << c.method << " " << c.requested;
    if (c.applied) {
      EXPECT_EQ(m_manager.options["OutputMethod"], c.requested);
      // "MailBin" has seven characters, so the rest of the request is the bin's number: "MailBin5"
      // leaves "5" and the bin must be "MainBin5".
      EXPECT_EQ(m_manager.options["OutputBin"], "MainBin" + std::string(c.requested).substr(7));
    } else {
      // Stronger than comparing the options: a write that was undone would leave them equal but
      // would still be in the log.
      EXPECT_TRUE(m_manager.writes.empty()) << c.method << " " << c.requested;
    }
  }
}

TEST_F(FinishingDecisionsTest, MailboxRuleNeverLeavesTheSettingsHalfChanged) {
  // Kept as a map so that the complete table can be compared afterwards, not just the two features
  // the rule writes.
  const Options before{{"SpecifyMailboxBin", "System"}, {"OutputMethod", "MailBin2"}, {"OutputBin", "MainBin2"}};
  // The bin refuses: the method goes back.
  Use(before);
  m_manager.refused = {"OutputBin"};
  EXPECT_FALSE(ApplyMailboxBinSelection(&m_manager, "MailBin5"));
  EXPECT_EQ(m_manager.options, before);
  // The refused bin write stands in the middle, and the last entry puts the old method back.
  const std::vector<std::pair<std::string, std::string>> writes{
      {"OutputMethod", "MailBin5"}, {"OutputBin", "MainBin5"}, {"OutputMethod", "MailBin2"}};
  EXPECT_EQ(m_manager.writes, writes);
  // The method refuses: the bin is not tried.
  Use(before);
  // Drops the three writes of the first case so that the count below covers the second case alone.
  m_manager.writes.clear();
  m_manager.refused = {"OutputMethod"};
  EXPECT_FALSE(ApplyMailboxBinSelection(&m_manager, "MailBin5"));
  EXPECT_EQ(m_manager.options, before);
  // One entry, the refused method: neither the bin nor a restoring write may follow, since nothing
  // had changed.
  EXPECT_EQ(m_manager.writes.size(), 1u);
  EXPECT_FALSE(ApplyMailboxBinSelection(nullptr, "MailBin5"));
}

}  // namespace
}  // namespace Otpf
