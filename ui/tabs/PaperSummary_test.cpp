// The paper summary's lines by the settings (fax jobs, the tray line by
// device type, the bypass tray, tab paper numbers, mixed sizes, covers and
// transparency separators, the device's paper in brackets), the paper
// display texts of the trays, the mixed-size pairs, and the menu the box
// drops.

#include "ui/tabs/PaperSummary.h"

#include <gtest/gtest.h>

#include "pal/base/utf.h"
#include "ui/display/PaperDisplayText.h"
#include "ui/common/MixedSizePair.h"
#include "ui/tabs/PaperSummaryTestSupport.h"

namespace {

using Settings = std::vector<std::pair<std::string, std::string>>;

// Runs the summary against fake device and data managers. The defaults below describe an automatic
// tray with plain white A4 and no covers, separators or mixed sizes, so a test states only the
// settings it changes.
class PaperSummaryTest : public ottest::ControlsTest {
 protected:
  void SetUp() override {
    ottest::ControlsTest::SetUp();
    // The order of InputBin counts: a tray's number is found from its place in this list, so Tray1
    // and Tray2 must follow Auto directly to match the PaperSize_Tray1 and PaperSize_Tray2
    // settings.
    m_manager.AddFeature("InputBin", {"Auto", "Tray1", "Tray2", "Bypass"});
    m_manager.AddFeature("PaperSize", {"A4", "A3", "Letter", "LetterR", "Postcard"});
    m_manager.AddFeature("PaperType", {"Plain", "Thick", "Tab2", "Labels"});
    // The switches "Off", "False" and "None" keep the optional lines away. "GetTrayInfomation" is
    // "On", so the paper in brackets appears unless a case turns it off. Tray 1 and tray 2 differ
    // in size, colour and type, so a wrong tray number shows up in the text.
    for (const auto& [feature, option] : Settings{{"InputBin", "Auto"},
                                                  {"PaperSize", "A4"},
                                                  {"PaperType", "Plain"},
                                                  {"PaperColor", "White"},
                                                  {"JobType", "NormalPrint"},
                                                  {"pfsst_DeviceType", "Printer"},
                                                  {"PDLKind", "RZL"},
                                                  {"BypassPaperType", "Thin"},
                                                  {"EnableMixSizePrint", "False"},
                                                  {"AddFrontCover", "Off"},
                                                  {"AddBackCover", "Off"},
                                                  {"InsertSeparators", "Off"},
                                                  {"SeparatorOptions", "None"},
                                                  {"pfsst_FeatureSet", "OT"},
                                                  {"GetTrayInfomation", "On"},
                                                  {"PaperSize_Tray1", "A4"},
                                                  {"PaperColor_Tray1", "White"},
                                                  {"PaperType_Tray1", "Plain"},
                                                  {"PaperSize_Tray2", "Letter"},
                                                  {"PaperColor_Tray2", "Yellow"},
                                                  {"PaperType_Tray2", "Thick"}})
      m_manager.options[feature] = option;
    m_manager.attributes.features[{"Units", "DefaultOption"}] = {"Millimeters"};
    // Keys are a feature name or "feature.option". Some names carry an "&" to show that it is
    // removed from the line's name. The left bracket has a leading blank, which is the blank seen
    // before "(" in the expected texts. InterposerPaperType.Plain has a name although no line
    // shows it: its absence then comes from the rule for tab stock and not from a missing name.
    // OHPPaperTray.Auto likewise is "Auto select", while the line must say "Any tray".
    for (const auto& [key, text] : std::vector<std::pair<std::string, const char16_t*>>{
             {"PaperSize", u"Paper &Size"},
             {"PaperColor", u"Paper Colour"},
             {"PaperType", u"Paper &Type"},
             {"Parentheses_Left", u" ("},
             {"Parentheses_Right", u")"},
             {"PaperSize.A4", u"A4 (210 x 297 mm)"},
             {"PaperSize.A3", u"A3 (297 x 420 mm)"},
             {"PaperSize.Letter", u"Letter (8.5 x 11 in)"},
             {"PaperSize.LetterR", u"Letter (11 x 8.5 in)"},
             {"PaperSize.Postcard", u"Postcard"},
             {"PaperColor.White", u"White"},
             {"PaperColor.Yellow", u"Yellow"},
             {"PaperType.Plain", u"Plain"},
             {"PaperType.Thick", u"Thick (106-163 gsm)"},
             {"PaperType.Tab2", u"Tab stock 2"},
             {"PaperType.Labels", u"Labels (A4 sheet)"},
             {"BypassPaperType.Thin", u"Thin (52-63 gsm)"},
             {"BypassPaperType.Tab2", u"Tab stock 2"},
             {"InputBin.Auto", u"Auto select"},
             {"InputBin.Tray1", u"Tray 1"},
             {"InputBin.Tray2", u"Tray 2"},
             {"InputBin.Bypass", u"Bypass tray"},
             {"FrontCoverTray.Tray1", u"Tray 1"},
             {"BackCoverTray.Bypass", u"Bypass tray"},
             {"SeparatorTray.Interposer", u"Interposer"},
             {"InterposerPaperType.TabStock", u"Tab stock"},
             {"InterposerPaperType.Plain", u"Plain"},
             {"OHPPaperTray.Auto", u"Auto select"},
             {"OHPPaperTray.Tray2", u"Tray 2"},
         })
      m_data.displayNames[key] = text;
    // Numbers 3038 to 3044 must match the label constants in PaperSummary.cpp; 35089 and 35090 are
    // the feed direction texts.
    for (const auto& [id, text] : std::vector<std::pair<UINT, const char16_t*>>{{3038, u"Mi&xed sizes"},
                                                                              {3039, u"&Tray"},
                                                                              {3040, u"Front cover"},
                                                                              {3041, u"Back cover"},
                                                                              {3042, u"Separators"},
                                                                              {3043, u"Transparency separators"},
                                                                              {3044, u"Any tray"},
                                                                              {35089, u"Long edge first"},
                                                                              {35090, u"Short edge first"}})
      m_data.descriptionStrings[id] = text;
  }
  // Applies the settings over the defaults, builds the text with a new box and puts the former
  // options and numbers back, so one case can't affect the next within a test.
  std::string Summary(const Settings& settings) {
    const auto saved = m_manager.options;
    const auto savedNumbers = m_data.numbers;
    // An empty option removes the feature, so that reading it fails as on a model without it.
    for (const auto& [feature, option] : settings) {
      // This feature is read as an integer and comes from `numbers`, so its text must be one that
      // stoi accepts.
      if (feature == "NumberInSequence")
        m_data.numbers[feature] = std::stoi(option);
      else if (option.empty())
        m_manager.options.erase(feature);
      else
        m_manager.options[feature] = option;
    }
    // A new box has no shared names left from an earlier case. It needs no parent window, because
    // BuildSummaryText returns the text without writing it to a control.
    Otpf::CEditBox_PaperSummary box(&m_info, &m_data, nullptr, "EDT_T003_PaperSummary");
    const std::string text = pal::utf::ToUtf8(box.BuildSummaryText());
    m_manager.options = saved;
    m_data.numbers = savedNumbers;
    return text;
  }

  // Declared before m_data, which takes its address and so must be built after it and destroyed
  // before it.
  ottest::FakeDeviceModelMgr m_manager;
  ottest::PaperDataMgr m_data{&m_manager};
  Otui::CSystemUIInfo m_info{nullptr, nullptr, nullptr, Otui::kSheetKindDocument};
};

// Compares whole texts, line breaks included, so a line that is missing, extra or out of order
// fails the case.
TEST_F(PaperSummaryTest, LinesFollowTheSettings) {
  struct Case {
    const char* what;
    Settings settings;
    const char* text;
  };
  // Several cases form pairs. Tray2 on an "MFP" has no type line, on a "Printer" it has one.
  // Bypass takes its type from BypassPaperType ("Thin"), with PDLKind "PS" from PaperType
  // ("Plain"). Tab2 with number 3 gives "(3)", and without a readable number no brackets. Mixed
  // sizes with A4 name A3, and with Postcard leave the value blank. The fax case turns a cover on
  // to show that its line is still left out.
  const Case cases[] = {
      {"automatic tray", {}, "Paper Size: A4 (210 x 297 mm)\r\nPaper Colour: White\r\nPaper Type: Plain"},
      {"fax job", {{"JobType", "Fax"}, {"AddFrontCover", "On"}}, "Paper Size: A4 (210 x 297 mm)"},
      {"tray 2 of a device that is not a printer, with the paper it reports",
       {{"InputBin", "Tray2"}, {"pfsst_DeviceType", "MFP"}},
       "Paper Size: A4 (210 x 297 mm)\r\nTray: Tray 2 (Letter, Yellow, Thick)"},
      {"tray 2 of a printer", {{"InputBin", "Tray2"}},
       "Paper Size: A4 (210 x 297 mm)\r\nPaper Type: Plain\r\nTray: Tray 2 (Letter, Yellow, Thick)"},
      {"tray 2 without the device link", {{"InputBin", "Tray2"}, {"GetTrayInfomation", "Off"}},
       "Paper Size: A4 (210 x 297 mm)\r\nPaper Type: Plain\r\nTray: Tray 2"},
      {"bypass tray of a printer", {{"InputBin", "Bypass"}},
       "Paper Size: A4 (210 x 297 mm)\r\nBypass tray, Thin (52-63 gsm)"},
      {"bypass tray of a PostScript printer", {{"InputBin", "Bypass"}, {"PDLKind", "PS"}},
       "Paper Size: A4 (210 x 297 mm)\r\nBypass tray, Plain"},
      {"tab paper with its number", {{"PaperType", "Tab2"}, {"NumberInSequence", "3"}},
       "Paper Size: A4 (210 x 297 mm)\r\nPaper Colour: White\r\nPaper Type: Tab stock 2 (3)"},
      {"tab paper whose number cannot be read", {{"PaperType", "Tab2"}},
       "Paper Size: A4 (210 x 297 mm)\r\nPaper Colour: White\r\nPaper Type: Tab stock 2"},
      {"bypass tab paper", {{"InputBin", "Bypass"}, {"BypassPaperType", "Tab2"}, {"NumberInSequence", "2"}},
       "Paper Size: A4 (210 x 297 mm)\r\nBypass tray, Tab stock 2 (2)"},
      {"mixed sizes with a pair", {{"EnableMixSizePrint", "True"}},
       "Paper Size: A4 (210 x 297 mm)\r\nMixed sizes: A3 (297 x 420 mm)\r\nPaper Colour: White\r\nPaper Type: Plain"},
      {"mixed sizes without a pair", {{"EnableMixSizePrint", "True"}, {"PaperSize", "Postcard"}},
       "Paper Size: Postcard\r\nMixed sizes: \r\nPaper Colour: White\r\nPaper Type: Plain"},
      {"covers and separators",
       {{"InputBin", "Tray1"},
        {"AddFrontCover", "On"},
        {"FrontCoverTray", "Tray1"},
        {"AddBackCover", "On"},
        {"BackCoverTray", "Bypass"},
        {"InsertSeparators", "True"},
        {"SeparatorTray", "Interposer"},
        {"InterposerPaperType", "TabStock"}},
       "Paper Size: A4 (210 x 297 mm)\r\nPaper Type: Plain\r\nTray: Tray 1 (A4, White, Plain)\r\n"
       "Front cover: Tray 1 (A4, White, Plain)\r\nBack cover: Bypass tray, Thin (52-63 gsm)\r\n"
       "Separators: Interposer, Tab stock"},
      {"separators switched off as a truth value", {{"InsertSeparators", "False"}, {"SeparatorTray", "Interposer"}},
       "Paper Size: A4 (210 x 297 mm)\r\nPaper Colour: White\r\nPaper Type: Plain"},
      {"separators from the interposer on plain paper",
       {{"InputBin", "Tray1"}, {"InsertSeparators", "On"}, {"SeparatorTray", "Interposer"},
        {"InterposerPaperType", "Plain"}, {"GetTrayInfomation", "Off"}},
       "Paper Size: A4 (210 x 297 mm)\r\nPaper Type: Plain\r\nTray: Tray 1\r\nSeparators: Interposer"},
      {"transparency separators from any tray", {{"SeparatorOptions", "Blank"}, {"OHPPaperTray", "Auto"}},
       "Paper Size: A4 (210 x 297 mm)\r\nPaper Colour: White\r\nPaper Type: Plain\r\n"
       "Transparency separators: Any tray"},
      {"transparency separators from tray 2", {{"SeparatorOptions", "Printed"}, {"OHPPaperTray", "Tray2"}},
       "Paper Size: A4 (210 x 297 mm)\r\nPaper Colour: White\r\nPaper Type: Plain\r\n"
       "Transparency separators: Tray 2 (Letter, Yellow, Thick)"},
      {"a model without transparency separators", {{"SeparatorOptions", ""}},
       "Paper Size: A4 (210 x 297 mm)\r\nPaper Colour: White\r\nPaper Type: Plain"},
  };
  for (const Case& c : cases) EXPECT_EQ(Summary(c.settings), c.text) << c.what;
}

// The tray numbers of the device's paper leave out hidden trays and the
// second automatic choice.
TEST_F(PaperSummaryTest, TheReportedTrayIsCountedAmongTheShownTrays) {
  // Tray2 is at position 4 here. Ahead of it are Auto, Auto_Type_Color, Tray0 and Tray1; the
  // hidden Tray0 isn't counted, which leaves 3, and one is taken off for Auto_Type_Color, which
  // gives 2. Leaving out either step would lead to tray 3, for which the fixture sets no paper,
  // and the brackets would be missing.
  m_manager.AddFeature("InputBin", {"Auto", "Auto_Type_Color", "Tray0", "Tray1", "Tray2", "Bypass"});
  m_data.handlerTable.optionCodes["InputBin"] = {{"Tray0", Otpf::CST_HIDE}};
  EXPECT_EQ(Summary({{"InputBin", "Tray2"}}),
            "Paper Size: A4 (210 x 297 mm)\r\nPaper Type: Plain\r\nTray: Tray 2 (Letter, Yellow, Thick)");
}

TEST_F(PaperSummaryTest, OnlyTheTabsBoxDropsTheMenuWhileItsButtonIsEnabled) {
  Otpf::CEditBox_PaperSummary dialogBox(&m_info, &m_data, nullptr, "EDT_D007_PaperSummary");
  // A value to be overwritten, since a box without a menu must clear the name.
  std::string name = "x";
  dialogBox.GetMenuName(name);
  EXPECT_EQ(name, "");
  Otpf::CEditBox_PaperSummary tabBox(&m_info, &m_data, nullptr, "EDT_T003_PaperSummary");
  tabBox.GetMenuName(name);
  EXPECT_EQ(name, "MN_SelectPaper");  // no button in the layout
}

class PaperDisplayTextTest : public PaperSummaryTest {};

TEST_F(PaperDisplayTextTest, TrayPaperTexts) {
  // A4 loses its size in the expected text, "A4". A base name of "unknown" must give no text at
  // all.
  m_data.SetBaseName("A4", u"A4 (210 x 297 mm)");
  m_data.SetBaseName("Odd", u"unknown");
  struct Case {
    const char* value;
    const char* units;
    bool produced;
    const char* text;
  };
  // Sizes after "*Size:" are thousandths of a millimetre: 210000 is 210 mm, and 215900 / 25400 is
  // 8.5 inches, 279400 / 25400 is 11.0. A missing length or a number too large for the integer
  // type gives no text. The same holds for the empty value.
  const Case sizes[] = {
      {"*Size:210000,297000", "Millimeters", true, "210x297mm"},
      {"*Size:215900,279400", "Inches", true, "8.5x11.0\""},
      {"*Size:210000", "Millimeters", false, ""},
      {"*Size:9999999999999999999,1", "Inches", false, ""},
      {"A4", "Millimeters", true, "A4"},
      {"Odd", "Millimeters", false, ""},
      {"", "Millimeters", false, ""},
  };
  for (const Case& c : sizes) {
    m_manager.options["PaperSize_Tray5"] = c.value;
    m_manager.attributes.features[{"Units", "DefaultOption"}] = {c.units};
    // Starts stale to show that a rejected value also empties the text.
    WString text = u"stale";
    EXPECT_EQ(Otpf::GetPaperSizeDisplayText("PaperSize_Tray5", text, &m_data, {}), c.produced) << c.value;
    EXPECT_EQ(pal::utf::ToUtf8(text), c.text) << c.value;
  }
  const Case types[] = {
      {"Thick", "", true, "Thick"},             // the weight goes, with the blank before it
      {"Labels", "", true, "Labels (A4 sheet)"},  // a part without a weight unit stays
      {"Nothing", "", false, ""},
  };
  for (const Case& c : types) {
    m_manager.options["PaperType_Tray5"] = c.value;
    WString text;
    EXPECT_EQ(Otpf::GetPaperTypeDisplayText("PaperType_Tray5", text, &m_data), c.produced) << c.value;
    EXPECT_EQ(pal::utf::ToUtf8(text), c.text) << c.value;
  }
  // With "FB" in pfsst_FeedDirection the two texts change places; an unknown direction gives false
  // and no text.
  const struct {
    const char* direction;
    const char* order;
    const char* text;
  } directions[] = {{"LEF", "", "Long edge first"},
                    {"SEF", "", "Short edge first"},
                    {"LEF", "FB", "Short edge first"},
                    {"SEF", "FB", "Long edge first"},
                    {"Other", "", ""}};
  for (const auto& c : directions) {
    m_manager.options["PaperDirection_Tray5"] = c.direction;
    m_manager.options["pfsst_FeedDirection"] = c.order;
    WString text;
    EXPECT_EQ(Otpf::GetFeedDirectionText("PaperDirection_Tray5", text, &m_data), *c.text != '\0');
    EXPECT_EQ(pal::utf::ToUtf8(text), c.text) << c.direction << " " << c.order;
  }
}

// Trays 1 and 2 both report a paper that is "Letter" for short: each keeps
// its full name; A4, held by one tray only, is shortened.
TEST_F(PaperDisplayTextTest, PapersSharingAShortNameKeepTheirFullNames) {
  m_manager.options["PaperSize_Tray1"] = "Letter";
  m_manager.options["PaperSize_Tray2"] = "LetterR";
  WString shared;
  Otpf::CollectSharedTrayPaperNames(shared, &m_data);
  EXPECT_EQ(pal::utf::ToUtf8(shared), "|Letter|");
  m_data.SetBaseName("Letter", u"Letter (8.5 x 11 in)");
  m_data.SetBaseName("A4", u"A4 (210 x 297 mm)");
  WString text;
  ASSERT_TRUE(Otpf::GetPaperSizeDisplayText("PaperSize_Tray1", text, &m_data, shared));
  EXPECT_EQ(pal::utf::ToUtf8(text), "Letter (8.5 x 11 in)");
  // `shared` still holds the earlier list, in which A4 does not appear, so the short name is used.
  m_manager.options["PaperSize_Tray1"] = "A4";
  ASSERT_TRUE(Otpf::GetPaperSizeDisplayText("PaperSize_Tray1", text, &m_data, shared));
  EXPECT_EQ(pal::utf::ToUtf8(text), "A4");
  // The summary collects the shared names itself, so tray 1 has to report Letter again; with the
  // A4 set above, LetterR would have no partner and be shortened.
  EXPECT_EQ(Summary({{"InputBin", "Tray2"}, {"PaperSize_Tray1", "Letter"}, {"PaperSize_Tray2", "LetterR"}}),
            "Paper Size: A4 (210 x 297 mm)\r\nPaper Type: Plain\r\nTray: Tray 2 (Letter (11 x 8.5 in), Yellow, Thick)");
}

// The pairs work in both directions and the names are case-sensitive: "a4" has none. A paper
// without a pair returns false and leaves an empty string in place of "stale".
TEST(MixedSizePair, EachPaperOfAPairFindsTheOther) {
  const std::pair<const char*, const char*> cases[] = {
      {"A3", "A4"},           {"A4", "A3"},         {"B4", "B5"},     {"B5", "B4"},
      {"Tabloid", "Letter"},  {"Letter", "Tabloid"}, {"8KAI", "16KAI"}, {"16KAI", "8KAI"},
      {"8KAI_GCO", "16KAI_GCO"}, {"16KAI_GCO", "8KAI_GCO"}, {"a4", ""}, {"Postcard", ""}, {"", ""},
  };
  for (const auto& [paper, pair] : cases) {
    std::string out = "stale";
    EXPECT_EQ(Otpf::GetMixedSizePairPaper(paper, out), *pair != '\0') << paper;
    EXPECT_EQ(out, pair) << paper;
  }
  // Input and output may be the same string, so the function must finish reading the paper before
  // it writes or clears the result.
  std::string same = "B5";
  ASSERT_TRUE(Otpf::GetMixedSizePairPaper(same, same));
  EXPECT_EQ(same, "B4");
}

}  // namespace
