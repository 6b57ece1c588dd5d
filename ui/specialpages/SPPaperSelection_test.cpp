// The special pages' paper summaries, which menu a summary box opens, and
// a tray's paper applied to the special pages' paper sets.

#include "ui/specialpages/SPPaperSelection.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "pal/base/utf.h"
#include "pf/model/CstActionCode.h"
#include "ui/controls/ControlPageTestSupport.h"
#include "ui/common/SystemUIInfo.h"
#include "ui/specialpages/SPTestSupport.h"

namespace {

// Feeds the boxes from two fakes: the model manager holds the options that are set, and the data
// manager supplies the display names, strings and layout they are turned into text with.
class SPPaperSelectionTest : public ottest::ControlsTest {
 protected:
  void SetUp() override {
    ottest::ControlsTest::SetUp();
    m_info.permission = true;
    m_manager.AddFeature("SPPaperType", {"Plain", "Recycled", "Tab1"});
    for (const char* feature : {"SPPaperSizeNoChange", "SPPaperColorNoChange", "SPPaperTypeNoChange"})
      m_manager.AddFeature(feature, {"Off", "On"});
    m_manager.AddFeature("IsOpenAddExceptionsDialog", {"False", "True"});
    m_manager.AddFeature("FitToNewPage", {"Off", "On"});
    m_manager.options["PaperSize"] = "Letter";
    m_manager.options["OutputPaperSize"] = "A3";
    m_manager.options["PaperColor"] = "White";
    m_manager.options["PaperType"] = "Plain";
    // The name carries a mnemonic mark on purpose: the expected texts say "Size", so they fail if
    // the mark is not removed.
    m_data.displayNames["SPPaperSize"] = W("&Size");
    m_data.displayNames["SPPaperColor"] = W("Colour");
    m_data.displayNames["SPPaperType"] = W("Type");
    m_data.displayNames["SPPaperType.Tab1"] = W("Tab 1");
    m_data.displayNames["SPTray8Inserter"] = W("Inserter (tray 8)");
    m_data.displayNames["PaperSize"] = W("Paper size");
    m_data.displayNames["PaperSize.Letter"] = W("Letter");
    m_data.displayNames["OutputPaperSize"] = W("Output size");
    m_data.displayNames["OutputPaperSize.A3"] = W("A3");
    m_data.displayNames["PaperColor"] = W("Paper colour");
    m_data.displayNames["PaperColor.White"] = W("White");
    m_data.displayNames["PaperType"] = W("Paper type");
    m_data.displayNames["PaperType.Plain"] = W("Plain");
    m_data.descriptionStrings[Otpf::kSPStringNoChangeSummary] = W("Each keeps its paper");
    // This number is the one expected in brackets behind the tab stock, as in "Tab 1(3)".
    m_data.numbers["NumberInSequence"] = 3;
  }

  std::string Summary(bool second) {
    // The dialog is null because the text is made from options alone. The box name has no
    // influence either, as MakeSPPaperSummary takes the set from its argument.
    Otpf::CEditBox_SPPaperSummary box(&m_info, &m_data, nullptr, "EDT_D035_CoverPaperSummary");
    return pal::utf::ToUtf8(box.MakeSPPaperSummary(second));
  }

  ottest::FakeDeviceModelMgr m_manager;
  // Declared after m_manager, whose address it takes, so the manager outlives it when the fixture
  // is destroyed.
  ottest::SpecialPagesDataMgr m_data{&m_manager};
  Otui::CSystemUIInfo m_info{nullptr, nullptr, nullptr, Otui::kSheetKindDocument};
};

TEST_F(SPPaperSelectionTest, TheSummaryTellsThePaperThatChanges) {
  struct SummaryCase {
    const char* name;
    std::vector<std::pair<std::string, std::string>> options;
    // The state reported for the inserter feature: 0 leaves it shown, and CST_HIDE brings the
    // paper lines back even though the inserter is "On".
    DWORD inserterState;
    const char* text;
  };
  const SummaryCase cases[] = {
      {"the whole paper", {}, 0, "Size: A4\r\nColour: White\r\nType: Plain\r\n"},
      {"the colour kept", {{"SPPaperColorNoChange", "On"}}, 0, "Size: A4\r\nType: Plain\r\n"},
      {"all kept",
       {{"SPPaperSizeNoChange", "On"}, {"SPPaperColorNoChange", "On"}, {"SPPaperTypeNoChange", "On"}},
       0,
       "Each keeps its paper"},
      {"tab stock with its number", {{"SPPaperType", "Tab1"}}, 0, "Size: A4\r\nColour: White\r\nType: Tab 1(3)\r\n"},
      {"from the inserter", {{"SPTray8Inserter", "On"}}, 0, "Inserter (tray 8)"},
      {"from a hidden inserter", {{"SPTray8Inserter", "On"}}, Otpf::CST_HIDE,
       "Size: A4\r\nColour: White\r\nType: Plain\r\n"},
      {"from the inserter in the page ranges' dialog",
       {{"SPTray8Inserter", "On"}, {"IsOpenAddExceptionsDialog", "True"}},
       0,
       "Size: A4\r\nColour: White\r\nType: Plain\r\n"},
  };
  for (const SummaryCase& c : cases) {
    // The options are put back before each case, because the fakes are shared by the loop; without
    // this the three "On" values of "all kept" would still hold in the tab stock case.
    m_manager.options["SPPaperType"] = "Plain";
    m_manager.options["SPTray8Inserter"] = "Off";
    m_manager.options["IsOpenAddExceptionsDialog"] = "False";
    for (const char* feature : {"SPPaperSizeNoChange", "SPPaperColorNoChange", "SPPaperTypeNoChange"})
      m_manager.options[feature] = "Off";
    for (const auto& [feature, option] : c.options) m_manager.options[feature] = option;
    // Set for each row too, so the hidden state of one case does not reach the next.
    m_data.handlerTable.featureCodes["SPTray8Inserter"] = c.inserterState;
    EXPECT_EQ(Summary(false), c.text) << c.name;
  }
}

TEST_F(SPPaperSelectionTest, TheReferenceTellsTheDocumentsOwnPaper) {
  Otpf::CEditBox_SPPaperSummary box(&m_info, &m_data, nullptr, "EDT_D035_JobSettingReferenceSummary");
  m_manager.options["FitToNewPage"] = "Off";
  EXPECT_EQ(pal::utf::ToUtf8(box.MakeJobSettingReferenceSummary()),
            "Paper size: Letter\r\nPaper colour: White\r\nPaper type: Plain\r\n");
  // The same box is asked again after the option changes, which shows that the text is read anew
  // and not kept from the first call. The size line alone differs.
  m_manager.options["FitToNewPage"] = "On";
  EXPECT_EQ(pal::utf::ToUtf8(box.MakeJobSettingReferenceSummary()),
            "Output size: A3\r\nPaper colour: White\r\nPaper type: Plain\r\n");
}

// A box opens its paper menu while its button is enabled; the reference
// boxes open none.
TEST_F(SPPaperSelectionTest, ABoxOpensItsMenuOnlyWhileItsButtonIsEnabled) {
  ottest::ControlPage page;
  HWND button = page.Add(W("Button"), BS_PUSHBUTTON, 31);
  // The control number 31 ties the layout entry to the button added above, so GetDlgItem finds
  // that very window.
  m_data.layout["BTN_D035_CoverSelectPaper"] = ottest::LayoutItem{14, "CoverPaperMenu", 31, 0, "", 0};
  Otpf::CEditBox_SPPaperSummary cover(&m_info, &m_data, page.Get(), "EDT_D035_CoverPaperSummary");
  Otpf::CEditBox_SPPaperSummary reference(&m_info, &m_data, page.Get(), "EDT_D035_JobSettingReferenceSummary");
  Otpf::CEditBox_SPPaperSummary back(&m_info, &m_data, page.Get(), "EDT_D035_BackCoverPaperSummary");
  std::string name;
  cover.GetMenuName(name);
  EXPECT_EQ(name, "MN_CoverSelectPaper");
  // `name` still holds the cover's menu at this point, so the empty result also proves that
  // GetMenuName clears what it is given.
  reference.GetMenuName(name);
  EXPECT_EQ(name, "");
  // A button the layout does not hold leaves the box its menu.
  back.GetMenuName(name);
  EXPECT_EQ(name, "MN_BackCoverSelectPaper");
  // The cover box exists already when its button is disabled. The next call has to give no menu,
  // so the button's state must be looked up at the time of asking.
  EnableWindow(button, FALSE);
  cover.GetMenuName(name);
  EXPECT_EQ(name, "");
}

}  // namespace
