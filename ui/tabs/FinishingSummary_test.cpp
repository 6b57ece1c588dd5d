// The finishing summary's lines by the settings: none for a fax job, only
// collation when nothing else finishes the output, the staple and punch
// positions only without mixed sizes, the folding types' titles, and no
// menu while the select-finishing button is disabled.

#include "ui/tabs/FinishingSummary.h"

#include <gtest/gtest.h>

#include "pal/base/utf.h"
#include "pf/layout/DXDLayoutAccess.h"
#include "ui/display/MenuTestSupport.h"

namespace {

using Settings = std::vector<std::pair<std::string, std::string>>;

// Runs the box on a fake settings store and a table of display names, so the expected texts depend
// on nothing but the values set here.
class FinishingSummaryTest : public ottest::ControlsTest {
 protected:
  void SetUp() override {
    ottest::ControlsTest::SetUp();
    // The starting point has staple, punch and folds off and mixed sizes off, leaving collation
    // alone in the summary. Positions and orientation are filled in already, so a case needs to
    // name only the features it switches on.
    for (const auto& [feature, option] : Settings{{"JobType", "NormalPrint"},
                                                  {"StapleInMenu", "Off"},
                                                  {"PunchHoleInMenu", "None"},
                                                  {"FoldingType", "Off"},
                                                  {"ZFoldHalfSheet", "Off"},
                                                  {"ZFoldHalfSheetOrientation", "Left"},
                                                  {"Collate", "On"},
                                                  {"1Staple", "TopLeft"},
                                                  {"2Staple", "Left"},
                                                  {"EnableMixSizePrint", "False"}})
      m_manager.options[feature] = option;
    // Keys are "feature.option" for an option's name and the bare feature for a feature's name.
    // Some texts carry "&" or a line feed on purpose, to show that mnemonics are removed and
    // separators become CR LF.
    for (const auto& [key, text] : std::vector<std::pair<std::string, const char16_t*>>{
             {"Collate.On", u"Collated"},
             {"StapleInMenu.Staple1", u"1 staple"},
             {"StapleInMenu.Staple2", u"2 staples"},
             {"PunchHoleInMenu.Punch2", u"2 holes"},
             {"1Staple.TopLeft", u"&Top left"},
             {"2Staple.Left", u"Left\nedge"},
             {"FoldingType.BiFoldMutiple", u"Bi-fold &multiple sheets"},
             {"FoldingType.ZTriFoldSingleInside", u"Z-fold"},
             {"FoldingType.LetterFold", u"Letter fold"},
             {"BiFoldMultipleTitle", u"Bi-fold"},
             {"ZTriFoldSingleTitle", u"Tri-fold"},
             {"LetterFold", u"Letter"},
             {"ZFoldHalfSheet", u"&Z-fold half sheets"},
             {"ZFoldHalfSheetOrientation.Left", u"&Left"},
         })
      m_data.displayNames[key] = text;
  }
  // Lays the case's settings over the defaults, builds the text and puts the saved options back,
  // so that one case can't influence the next. The box gets no dialog window, as building the text
  // needs none.
  std::string Summary(const Settings& settings) {
    const auto saved = m_manager.options;
    for (const auto& [feature, option] : settings) m_manager.options[feature] = option;
    Otpf::CEditBox_FinishingSummary box(&m_info, &m_data, nullptr, "EDT_T003_FinishingSummary");
    const std::string text = pal::utf::ToUtf8(box.BuildSummaryText());
    m_manager.options = saved;
    return text;
  }

  ottest::FakeDeviceModelMgr m_manager;
  // Gets the address of the manager declared above it, and as the later member it is destroyed
  // first.
  ottest::MenuDataMgr m_data{&m_manager};
  Otui::CSystemUIInfo m_info{nullptr, nullptr, nullptr, Otui::kSheetKindDocument};
};

// Each row is checked against the whole text, so a missing line, an extra one or a wrong order
// fails as well as a wrong word.
TEST_F(FinishingSummaryTest, LinesFollowTheSettings) {
  struct Case {
    const char* what;
    Settings settings;
    const char* text;
  };
  // The fax row also sets a staple, to prove that the job type overrides the finishing options.
  // The row with staples and holes expects "Left" and "edge" twice, since both lines read the
  // 2Staple position. The rows with mixed sizes expect the name without a colon.
  const Case cases[] = {
      {"fax job", {{"JobType", "Fax"}, {"StapleInMenu", "Staple1"}}, ""},
      {"nothing but collation", {}, "Collated"},
      {"one staple without mixed sizes", {{"StapleInMenu", "Staple1"}}, "1 staple:\r\nTop left\r\nCollated"},
      {"one staple with mixed sizes", {{"StapleInMenu", "Staple1"}, {"EnableMixSizePrint", "True"}},
       "1 staple\r\nCollated"},
      {"two staples and two holes, both at the edge's position",
       {{"StapleInMenu", "Staple2"}, {"PunchHoleInMenu", "Punch2"}},
       "2 staples:\r\nLeft\r\nedge\r\n2 holes:\r\nLeft\r\nedge\r\nCollated"},
      {"bi-fold of multiple sheets", {{"FoldingType", "BiFoldMutiple"}},
       "Bi-fold: Bi-fold multiple sheets\r\nCollated"},
      {"z-fold of one sheet", {{"FoldingType", "ZTriFoldSingleInside"}}, "Tri-fold: Z-fold\r\nCollated"},
      {"a folding type that titles itself", {{"FoldingType", "LetterFold"}}, "Letter: Letter fold\r\nCollated"},
      {"z-fold of half sheets", {{"ZFoldHalfSheet", "On"}}, "Z-fold half sheets: Left\r\nCollated"},
      {"z-fold of half sheets with mixed sizes", {{"ZFoldHalfSheet", "On"}, {"EnableMixSizePrint", "True"}},
       "Z-fold half sheets\r\nCollated"},
  };
  // A mismatch doesn't stop the loop, and the row's description tells which case failed.
  for (const Case& c : cases) EXPECT_EQ(Summary(c.settings), c.text) << c.what;
}

// Asks the same box twice, before and after the button is disabled, so the menu name must follow
// the button's state at the time of the call.
TEST_F(FinishingSummaryTest, ADisabledSelectFinishingButtonOpensNoMenu) {
  HWND page = CreateWindowExW(0, W("Static"), W("page"), WS_OVERLAPPED, 0, 0, 200, 200, nullptr, nullptr, nullptr,
                              nullptr);
  // The control id 3210 has to equal the one in the layout item below, which is how the feature
  // name leads to this window.
  HWND button =
      CreateWindowExW(0, W("Button"), W("..."), WS_CHILD | WS_VISIBLE, 0, 0, 20, 20, page,
                      reinterpret_cast<HMENU>(static_cast<INT_PTR>(3210)), nullptr, nullptr);
  // Without this entry the name BTN_T003_SelectFinishing would have no link to the button made
  // above.
  m_data.layout["BTN_T003_SelectFinishing"] = ottest::LayoutItem{Otpf::LayoutType_PushButton, "", 3210, 0, {}};
  Otpf::CEditBox_FinishingSummary box(&m_info, &m_data, page, "EDT_T003_FinishingSummary");
  std::string name;
  box.GetMenuName(name);
  EXPECT_EQ(name, "MN_SelectFinishing");
  EnableWindow(button, FALSE);
  // The name still holds the menu from the first call, so the empty result shows that it is
  // cleared and not just left alone.
  box.GetMenuName(name);
  EXPECT_EQ(name, "");
  // Destroying the page destroys its child button too.
  DestroyWindow(page);
}

}  // namespace
