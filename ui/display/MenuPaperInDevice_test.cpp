// The paper-in-device menu: which trays make items and with what text,
// their states, and what a choice sets.

#include "ui/display/MenuPaperInDevice.h"

#include <gtest/gtest.h>

#include "pf/model/DataQueries.h"
#include "ui/display/CtrCreator.h"
#include "ui/display/DisplayTestSupport.h"
#include "ui/display/MenuTestSupport.h"

namespace {


// Sets up eleven numbered trays, of which five give items: 1, 3, 4, 5 and 11, in this order. The
// tests rely on these positions, such as the custom size being the second item.
class PaperInDeviceTest : public ottest::ControlsTest {
 protected:
  void SetUp() override {
    ottest::ControlsTest::SetUp();
    m_data.Item("MI_PaperInDevice", Otpf::LayoutType_MenuItem, "PaperSize", {"A4", "Letter", "LetterR", "B5", "SpecifySize"});
    m_manager.AddFeature("PaperType", {"Plain", "Thick", "Custom1"});
    m_manager.AddFeature("PaperColor", {"White", "Yellow"});
    m_manager.AddFeature("InputBin", {"Auto", "Tray1", "Bypass", "Tray2", "Tray3", "Tray4", "Tray5", "Tray6", "Tray7",
                                      "Tray8", "Tray9", "Tray10", "Tray11"});
    // The feature set whose device link is "GetTrayInfomation".
    m_manager.options["pfsst_FeatureSet"] = "OT";
    m_manager.options["GetTrayInfomation"] = "On";
    // Decides how a custom size is written, in inches here; one test changes it to millimetres.
    m_manager.attributes.features[{"Units", "DefaultOption"}] = {"Inches"};
    m_data.descriptionStrings[35091] = W("()");
    m_data.descriptionStrings[35092] = W("()");
    m_data.displayNames["PaperSize.A4"] = W("A4 (210x297mm)");
    m_data.displayNames["PaperSize.Letter"] = W("Letter (8.5x11)");
    m_data.displayNames["PaperSize.LetterR"] = W("Letter (11x8.5)");
    m_data.displayNames["PaperSize.B5"] = W("B5 (182x257mm)");
    m_data.displayNames["PaperType.Plain"] = W("Plain");
    m_data.displayNames["PaperType.Thick"] = W("Thick (106-163 gsm)");
    m_data.displayNames["PaperType.Custom1"] = W("Custom 1 (Recycled)");
    m_data.displayNames["PaperColor.White"] = W("White");
    m_data.displayNames["PaperColor.Yellow"] = W("Yellow");
    // A hidden bin takes no number, which is why Tray4 is read as tray 4 although it stands fifth
    // among the bins after "Auto".
    m_data.handlerTable.optionCodes["InputBin"] = {{"Tray3", Otpf::CST_HIDE}};
    m_data.handlerTable.optionCodes["PaperSize"] = {{"B5", Otpf::CST_HIDE}};
    // Dimming, unlike hiding, keeps tray 4 in the menu as a disabled item.
    m_data.handlerTable.optionCodes["PaperType"] = {{"Thick", Otpf::CST_DIMOUT}};
    // Tray numbers: Tray1 1, Bypass 2 (no item), Tray2 3, Tray3 hidden,
    // Tray4 4, ... Tray11 11.
    Tray(1, "A4", "Plain", "White");
    Tray(2, "Letter", "Plain", "White");  // the bypass tray's number: never read
    // 215900 by 279400 micrometres is exactly 8.5 by 11 inches, and 2159 by 2794 in the 0.1 mm of
    // the custom size features.
    Tray(3, "*Size:215900,279400", "Plain", "White");
    Tray(4, "Letter", "Thick", "Yellow");
    Tray(5, "LetterR", "Plain", "White");
    // Reads without failure, but the undefined size keeps the tray out of the menu.
    Tray(6, "*Undefined", "Plain", "White");
    Tray(7, "A4", "Plain", "White");  // the same paper as tray 1
    Tray(8, "B5", "Plain", "White");  // hidden by the constraints
    // A zero width is outside the range ParseMicrons takes, so the tray is dropped.
    Tray(9, "*Size:0,279400", "Plain", "White");
    // Has no comma and so no length, which drops the tray as well.
    Tray(10, "*Size:279400", "Plain", "White");
    Tray(11, "A4", "Custom1", "White");
    // Takes the place of the display name "Custom 1 (Recycled)" in the item text, so tray 11 reads
    // differently from tray 1 and is not taken for the same paper.
    m_manager.wideOptions["Custom1_CustomName"] = W("Recycled 80");
  }
  // Writes the three options ReadTrayEntry asks for; if one of them were missing or empty, the
  // tray would give no item.
  void Tray(int n, const std::string& size, const std::string& type, const std::string& colour) {
    m_manager.options["PaperSize_Tray" + std::to_string(n)] = size;
    m_manager.options["PaperType_Tray" + std::to_string(n)] = type;
    m_manager.options["PaperColor_Tray" + std::to_string(n)] = colour;
  }
  std::vector<std::string> Texts(const Otpf::CMenuItems_PaperInDevice& entry) {
    std::vector<std::string> texts;
    for (const auto& record : entry.GetItemRecords()) texts.push_back(pal::utf::ToUtf8(record.text));
    return texts;
  }

  // Declared before m_data, which holds a pointer to it, so that it is constructed first and
  // destroyed last.
  ottest::FakeDeviceModelMgr m_manager;
  ottest::MenuDataMgr m_data{&m_manager};
  Otui::CSystemUIInfo m_info{nullptr, nullptr, nullptr, Otui::kSheetKindDocument};
};

// Trays 1, 7 and 11 hold A4 and trays 4 and 5 two papers that are both
// "Letter" for short: each shows its full name.
TEST_F(PaperInDeviceTest, OneItemPerDistinctShownPaper) {
  struct Case {
    const char* units;
    std::vector<std::string> texts;
  };
  // Only the custom tray's text depends on the unit: 215.9 by 279.4 mm shows as 215x279mm, with
  // the fractions dropped, or as 8.5x11.0 inches. Papers keep the bracketed part of their size
  // name but lose that of the type, as in "Thick".
  const Case cases[] = {
      {"Inches",
       {"A4 (210x297mm), White, Plain", "8.5x11.0\", White, Plain", "Letter (8.5x11), Yellow, Thick",
        "Letter (11x8.5), White, Plain", "A4 (210x297mm), White, Recycled 80"}},
      {"Millimeters",
       {"A4 (210x297mm), White, Plain", "215x279mm, White, Plain", "Letter (8.5x11), Yellow, Thick",
        "Letter (11x8.5), White, Plain", "A4 (210x297mm), White, Recycled 80"}},
  };
  for (const Case& c : cases) {
    // Set ahead of Build, because the item texts are made there and kept.
    m_manager.attributes.features[{"Units", "DefaultOption"}] = {c.units};
    Otpf::CMenuItems_PaperInDevice entry(&m_info, &m_data, nullptr, "MI_PaperInDevice", 5);
    entry.Build();
    EXPECT_EQ(Texts(entry), c.texts) << c.units;
    ASSERT_EQ(entry.GetItemRecords().size(), c.texts.size());
    // The ids run on without gaps from the first id given to the constructor, here 5 to 9, even
    // though trays between the listed ones were dropped.
    for (size_t i = 0; i < c.texts.size(); ++i) EXPECT_EQ(entry.GetItemRecords()[i].info.wID, 5 + i);
  }
}

TEST_F(PaperInDeviceTest, TrayNumbersFollowTheTrayComposition) {
  // Under "4TrayHC" the fourth tray's paper is reported as tray 6.
  m_manager.options["TrayComposition"] = "4TrayHC";
  // Count 4 now maps to tray 6, whose size is "*Undefined", so the Letter paper of tray 4 gets no
  // item. With the mapping left out it would still be listed.
  Otpf::CMenuItems_PaperInDevice entry(&m_info, &m_data, nullptr, "MI_PaperInDevice", 1);
  entry.Build();
  const std::vector<std::string> texts = Texts(entry);
  EXPECT_EQ(std::count(texts.begin(), texts.end(), "Letter (8.5x11), Yellow, Thick"), 0);
}

TEST_F(PaperInDeviceTest, WithoutTheDeviceLinkNothingIsListed) {
  m_manager.options["GetTrayInfomation"] = "Off";
  Otpf::CMenuItems_PaperInDevice entry(&m_info, &m_data, nullptr, "MI_PaperInDevice", 1);
  entry.Build();
  EXPECT_TRUE(entry.GetItemRecords().empty());
  // An empty group uses up no command id, so an entry that follows could start at the same id.
  EXPECT_EQ(entry.GetNextCommandId(), 1u);
}

TEST_F(PaperInDeviceTest, StatesShowTheCurrentPaperAndRestrictedOnes) {
  struct Case {
    std::string size;
    LONG width;
    std::vector<UINT> states;
  };
  const UINT C = MFS_CHECKED;
  const UINT D = MFS_DISABLED;
  // The columns are the five items in tray order. The last one is A4 too but stays unchecked, as
  // its type is Custom1 while the current type is Plain. The third holds the dimmed Thick and is
  // disabled whatever the current paper is.
  const Case cases[] = {
      {"A4", 0, {C, 0, D, 0, 0}},
      {"SpecifySize", 2159, {0, C, D, 0, 0}},
      {"SpecifySize", 2160, {0, 0, D, 0, 0}},  // to the tenth of a millimetre
  };
  for (const Case& c : cases) {
    m_manager.options["PaperSize"] = c.size;
    // Has no effect in the A4 case, since MatchesTray looks at the dimensions only for
    // "SpecifySize". In the other cases 215900 / 100 has to equal it, so 2159 matches and 2160
    // does not.
    m_data.numbers["CustomPageWidth"] = c.width;
    m_data.numbers["CustomPageLength"] = 2794;
    Otpf::CMenuItems_PaperInDevice entry(&m_info, &m_data, nullptr, "MI_PaperInDevice", 1);
    entry.Build();
    std::vector<UINT> states;
    for (const auto& record : entry.GetItemRecords()) states.push_back(record.info.fState);
    EXPECT_EQ(states, c.states) << c.size << " " << c.width;
  }
}

TEST_F(PaperInDeviceTest, AChoiceSetsTheTraysPaper) {
  Otpf::CMenuItems_PaperInDevice entry(&m_info, &m_data, nullptr, "MI_PaperInDevice", 1);
  entry.Build();
  // With first id 1 and five items the valid ids are 1 to 5, so 0 and 6 are the nearest ones on
  // either side that must be refused.
  EXPECT_FALSE(entry.OnCommand(0u));
  EXPECT_FALSE(entry.OnCommand(6));
  // Id 2 less the first id 1 gives index 1, the custom paper of tray 3.
  EXPECT_TRUE(entry.OnCommand(2));
  EXPECT_EQ(m_data.numbers["CustomPageWidth"], 2159);
  EXPECT_EQ(m_data.numbers["CustomPageLength"], 2794);
  // The list keeps the order of the calls, so this also pins size before type before colour. The
  // dimensions are not in it, as they are set without the constraint action.
  EXPECT_EQ(m_data.resolved, (std::vector<std::string>{"apply PaperSize=SpecifySize", "apply PaperType=Plain",
                                                        "apply PaperColor=White"}));
}

TEST_F(PaperInDeviceTest, SpecialPagesUseTheirOwnFeaturesAndSwitches) {
  // A value that no tray reports, so none of the trays equals the current paper.
  for (const char* feature : {"SPPaperSize", "SPPaperType", "SPPaperColor"}) m_manager.options[feature] = "x";
  for (const char* keep : {"SPPaperSizeNoChange", "SPPaperTypeNoChange", "SPPaperColorNoChange"})
    m_manager.features.push_back(keep);
  m_manager.options["SPPaperSizeNoChange"] = "On";
  // Anything but "Both" sends the paper to the entry's own set alone, hence the three writes
  // expected below instead of six.
  m_manager.options["CoverOptions"] = "FrontOnly";
  Otpf::CMenuItems_SPPaperInDevice entry(&m_info, &m_data, nullptr, "MI_SPPaperInDevice", 1);
  entry.Build();
  ASSERT_FALSE(entry.GetItemRecords().empty());
  EXPECT_TRUE(entry.OnCommand(1));
  EXPECT_EQ(m_manager.options["SPPaperSizeNoChange"], "Off");
  EXPECT_EQ(m_data.resolved, (std::vector<std::string>{"apply SPPaperSize=A4", "apply SPPaperType=Plain",
                                                        "apply SPPaperColor=White"}));
  // Without a readable covers setting nothing is applied.
  m_manager.options.erase("CoverOptions");
  // Drops the writes of the first choice, so that the check below sees only those of the second.
  m_data.resolved.clear();
  EXPECT_FALSE(entry.OnCommand(1));
  EXPECT_TRUE(m_data.resolved.empty());
}

// A tray's paper goes to the entry's set, under "Both" to both sets; a
// custom size to the set's own size features, never the document's; the
// tray-8 inserter of the set (under "Both" of both) goes off, and while a
// no-change feature is "On" no tray shows checked.
TEST_F(PaperInDeviceTest, ATraysPaperGoesToTheSpecialPagesSets) {
  struct TrayCase {
    const char* entry;
    const char* covers;
    const char* firstSize;
    const char* secondSize;
    LONG firstWidth;
    LONG secondWidth;
    const char* firstInserter;
    const char* secondInserter;
  };
  // Each set starts with A4, width 1000 and its inserter "On", so a set that must stay alone is
  // expected to keep these values. "BothDifferent" is there because only the exact text "Both" may
  // write to both sets.
  const TrayCase cases[] = {
      {"MI_SPPaperInDevice", "Both", "SpecifySize", "SpecifySize", 2159, 2159, "Off", "Off"},
      {"MI_SPPaperInDevice", "BothDifferent", "SpecifySize", "A4", 2159, 1000, "Off", "On"},
      {"MI_SPPaperInDevice2nd", "FrontOnly", "A4", "SpecifySize", 1000, 2159, "On", "Off"},
  };
  for (const char* feature :
       {"CoverOptions", "SPPaperSize", "SPPaperSize2nd", "SPPaperType", "SPPaperType2nd", "SPPaperColor",
        "SPPaperColor2nd", "SPTray8Inserter", "SPTray8Inserter2nd", "SPPaperColorNoChange"})
    m_manager.features.push_back(feature);
  for (const TrayCase& c : cases) {
    SCOPED_TRACE(std::string(c.entry) + " " + c.covers);
    // Every value a choice changes is set again for each case, as the managers are shared by all
    // of them.
    m_manager.options["CoverOptions"] = c.covers;
    for (const char* feature : {"SPPaperSize", "SPPaperSize2nd"}) m_manager.options[feature] = "A4";
    for (const char* feature : {"SPPaperType", "SPPaperType2nd"}) m_manager.options[feature] = "Plain";
    for (const char* feature : {"SPPaperColor", "SPPaperColor2nd"}) m_manager.options[feature] = "White";
    for (const char* feature : {"SPTray8Inserter", "SPTray8Inserter2nd"}) m_manager.options[feature] = "On";
    m_manager.options["SPPaperColorNoChange"] = "On";
    m_data.numbers["SPCustomPageWidth"] = 1000;
    m_data.numbers["SPCustomPageWidth2nd"] = 1000;
    // A width no tray has, so a write to the document's feature by mistake would show.
    m_data.numbers["CustomPageWidth"] = 1234;
    Otpf::CMenuItems_SPPaperInDevice entry(&m_info, &m_data, nullptr, c.entry, 1);
    entry.Build();
    // Tray 1 holds the set's paper, yet a kept colour checks no tray; tray
    // 3 holds the custom size, the entry's second item.
    ASSERT_GE(entry.GetItemRecords().size(), 2u);
    // A4, Plain and White all equal tray 1, so only the "On" of SPPaperColorNoChange can keep this
    // item unchecked.
    EXPECT_EQ(entry.GetItemRecords()[0].info.fState & MFS_CHECKED, 0u);
    // Picks the custom paper, the one choice that also has to reach the width and length features
    // of the set.
    EXPECT_TRUE(entry.OnCommand(2));
    EXPECT_EQ(m_manager.options["SPPaperSize"], c.firstSize);
    EXPECT_EQ(m_manager.options["SPPaperSize2nd"], c.secondSize);
    EXPECT_EQ(m_data.numbers["SPCustomPageWidth"], c.firstWidth);
    EXPECT_EQ(m_data.numbers["SPCustomPageWidth2nd"], c.secondWidth);
    EXPECT_EQ(m_data.numbers["CustomPageWidth"], 1234) << "the document's size stays";
    EXPECT_EQ(m_manager.options["SPTray8Inserter"], c.firstInserter);
    EXPECT_EQ(m_manager.options["SPTray8Inserter2nd"], c.secondInserter);
    EXPECT_EQ(m_manager.options["SPPaperColorNoChange"], "Off");
    // Nothing kept now: the tray just applied shows checked.
    Otpf::CMenuItems_SPPaperInDevice again(&m_info, &m_data, nullptr, c.entry, 1);
    // A new entry reads the settings back, so the check covers writing and matching together: the
    // set holds "SpecifySize" with 2159 by 2794, which is what the tray's micrometres divided by
    // 100 give.
    again.Build();
    ASSERT_GE(again.GetItemRecords().size(), 2u);
    EXPECT_NE(again.GetItemRecords()[1].info.fState & MFS_CHECKED, 0u);
  }
}

TEST(RemoveBracketedPart, TakesTheLastPairOfMarks) {
  struct Case {
    const char16_t* text;
    const char16_t* expected;
  };
  // The blank before the removed pair goes with it, while text after the pair and an earlier pair
  // stay. Marks in the wrong order are no pair and leave the text as it is, and a text that is all
  // bracket becomes empty.
  const Case cases[] = {
      {u"A4 (210x297mm)", u"A4"},
      {u"Letter (a) (8.5x11) wide", u"Letter (a) wide"},
      {u"Plain", u"Plain"},
      {u"Odd ) then (", u"Odd ) then ("},
      {u"(All)", u""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Otpf::RemoveBracketedPart(c.text, u"()"), WString(c.expected)) << pal::utf::ToUtf8(c.text);
  // A single mark cannot form a pair, so nothing is removed.
  EXPECT_EQ(Otpf::RemoveBracketedPart(u"A4 (x)", u"("), WString(u"A4 (x)"));
}

}  // namespace

namespace {

// The sample's paper menu over a real sheet's data manager, with the
// device link on and two trays reported.
class PaperInDeviceSampleTest : public ottest::SampleSheetTest {
 protected:
  // The base set-up has to run before the sheet is opened; TearDown goes the opposite way and
  // closes the sheet first.
  void SetUp() override {
    ottest::SampleSheetTest::SetUp();
    OpenSampleSheet();
  }
  void TearDown() override {
    CloseSampleSheet();
    ottest::SampleSheetTest::TearDown();
  }
};

TEST_F(PaperInDeviceSampleTest, TheSampleMenuListsTheTraysBetweenItsGroups) {
  Otpf::IDataMgr* data = &m_object->DataMgr();
  const std::pair<const char*, const char*> reported[] = {
      {"GetTrayInfomation", "On"},          {"PaperSize_Tray1", "A4"},          {"PaperType_Tray1", "Plain"},
      {"PaperColor_Tray1", "White"},        {"PaperSize_Tray2", "*Size:215900,279400"},
      {"PaperType_Tray2", "Plain"},         {"PaperColor_Tray2", "White"},
  };
  // Stops at the first option the sheet does not take, naming its feature, rather than failing
  // later with a menu that lacks a tray.
  for (const auto& [feature, option] : reported) ASSERT_EQ(data->SetOptionString(feature, option), S_OK) << feature;
  std::vector<std::string> units;
  ASSERT_EQ(data->GetFeatureAttributeValues("Units", "DefaultOption", units), S_OK);
  ASSERT_FALSE(units.empty());
  // The sample's own default unit decides the expected text, so the test holds for either unit.
  const std::string custom = units.front() == "Inches" ? "8.5x11.0\"" : "215x279mm";

  std::unique_ptr<Otpf::CMenuEntry> entry =
      Otpf::CCtrCreator(SheetInfo(), data).CreateMenuEntry(nullptr, Otpf::LayoutType_Menu, "MN_T016_Paper", 1);
  auto* menu = dynamic_cast<Otpf::CMenu*>(entry.get());
  ASSERT_NE(menu, nullptr);
  Otpf::CMenuItems_PaperInDevice* trays = nullptr;
  // Each child has to start where the one before it ended; a gap or an overlap would send a
  // command to the wrong entry.
  UINT expectedFirst = 2;  // after the title
  for (const auto& child : menu->GetEntryList()) {
    EXPECT_EQ(child->GetFirstCommandId(), expectedFirst) << child->GetName();
    expectedFirst = child->GetNextCommandId();
    // The tray items are found by type, wherever they stand among the children.
    if (auto* found = dynamic_cast<Otpf::CMenuItems_PaperInDevice*>(child.get())) trays = found;
  }
  // After the loop this is the id behind the last child, which the menu must report as its own
  // next id.
  EXPECT_EQ(menu->GetNextCommandId(), expectedFirst);
  ASSERT_NE(trays, nullptr);
  // Two trays were given paper above, and each must make its own item.
  ASSERT_EQ(trays->GetItemRecords().size(), 2u);
  // Searching backwards from position 0 can only match at the start, so this is a prefix test that
  // leaves the rest of the sample's text open.
  EXPECT_EQ(pal::utf::ToUtf8(trays->GetItemRecords()[0].text).rfind("A4", 0), 0u);
  EXPECT_EQ(pal::utf::ToUtf8(trays->GetItemRecords()[1].text).rfind(custom + ", ", 0), 0u)
      << pal::utf::ToUtf8(trays->GetItemRecords()[1].text);

  // Choosing the custom tray sets the custom size to the tenth of a
  // millimetre.
  EXPECT_TRUE(menu->OnCommand(trays->GetFirstCommandId() + 1));
  std::string size;
  data->GetOptionString("PaperSize", size);
  EXPECT_EQ(size, "SpecifySize");
  LONG width = 0;
  LONG length = 0;
  // Found without its namespace through the type of the first argument, which belongs to Otpf.
  GetOptionInt(*data, "CustomPageWidth", width);
  GetOptionInt(*data, "CustomPageLength", length);
  EXPECT_EQ(width, 2159);
  EXPECT_EQ(length, 2794);
}

}  // namespace
