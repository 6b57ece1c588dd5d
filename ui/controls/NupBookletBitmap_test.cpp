// The layout preview: picture codes from the settings, the ids of every
// kind of code, the booklet N-up table and the two fixed booklet pictures.

#include "ui/controls/NupBookletBitmap.h"

#include <gtest/gtest.h>

#include <set>

#include "ui/controls/ControlsTestSupport.h"
#include "ui/display/CtrCreator.h"

namespace nuptest {

using Settings = std::map<std::string, std::string>;

// Fixture in which a test writes options into m_manager and reads the resulting code or bitmap id
// back through the control. The control is given the addresses of m_info and m_data, so it must
// not outlive the fixture; the tests keep it in a local variable.
class NupBookletTest : public ottest::ControlsTest {
 protected:
  std::unique_ptr<Otpf::CBitmapCtrl_NupBooklet> Make() {
    return std::make_unique<Otpf::CBitmapCtrl_NupBooklet>(&m_info, &m_data, nullptr, "BMP_T006_BookletFinishingBitmap");
  }
  void Set(const Settings& settings) {
    // Options of the row before would otherwise stay in force. A setting that a row leaves out is
    // really absent, which the poster row without "PageLayout" depends on.
    m_manager.options.clear();
    for (const auto& [feature, option] : settings) m_manager.options[feature] = option;
  }

  // Stands before m_data because members are built in order of declaration and m_data's
  // initializer takes this address.
  ottest::FakeDeviceModelMgr m_manager;
  ottest::ControlsDataMgr m_data{&m_manager};
  Otui::CSystemUIInfo m_info{nullptr, nullptr, nullptr, Otui::kSheetKindDocument};
};

// Neighbouring samples pin the step of a single letter: the last letter going from N to R adds 1
// (40300, 40301), the first going from C to M adds 212 (40300, 40512).
TEST_F(NupBookletTest, TheTablesHoldEveryCodeOfTheRulesAndTheTellingRows) {
  auto control = Make();
  const auto& layout = control->GetLayoutPictures();
  const auto& poster = control->GetPosterPictures();
  EXPECT_EQ(layout.size(), 680u);
  EXPECT_EQ(poster.size(), 80u);
  struct Row {
    const char* code;
    INT32 id;
  };
  const Row layoutRows[] = {
      {"CBPLCNN", 40028}, {"CBPLCNNB", 40029}, {"MHLRSHRB", 40283}, {"C1PNNN", 40300}, {"C2PRBR", 40311},
      {"C4PCNN", 40324},  {"CCPQBR", 40495},   {"M1PNNN", 40512},   {"MCLQBR", 40723}, {"C1PNNR", 40301},
      {"MALQBN", 40690},  {"CHPRSHNB", 40089},
  };
  for (const Row& row : layoutRows) {
    const auto it = layout.find(row.code);
    // Ends the test at a missing code, since the next line dereferences the iterator and end()
    // must not be dereferenced.
    ASSERT_NE(it, layout.end()) << row.code;
    EXPECT_EQ(it->second, row.id) << row.code;
  }
  const Row posterRows[] = {
      {"CPP2NN", 21000}, {"CPP12CR", 21015}, {"CPP14NR", 21019}, {"MBL14NR", 21079}, {"MBL13NR", 21077}};
  for (const Row& row : posterRows) {
    const auto it = poster.find(row.code);
    ASSERT_NE(it, poster.end()) << row.code;
    EXPECT_EQ(it->second, row.id) << row.code;
  }
  // Each id once: the ranges are filled without gaps or overlaps.
  std::set<INT32> ids;
  for (const auto& [code, id] : layout) ids.insert(id);
  EXPECT_EQ(ids.size(), 680u);
  // From 40028 to 40723 there are 696 numbers for 680 ids, so 16 stay unused. Two of them, 40284
  // and 40285, are the pictures expected for the open booklet dialog in a later test.
  EXPECT_EQ(*ids.begin(), 40028);
  EXPECT_EQ(*ids.rbegin(), 40723);
  EXPECT_EQ(ids.count(40284) + ids.count(40285) + ids.count(40299), 0u);
  ids.clear();
  for (const auto& [code, id] : poster) ids.insert(id);
  EXPECT_EQ(ids.size(), 80u);
  EXPECT_EQ(*ids.rbegin(), 21079);
  // One page has no order and no outlines; 1x3 and 1x4 posters have no crop marks.
  for (const char* missing : {"C1PRNN", "C1PNBN", "C2PCNN"}) EXPECT_EQ(layout.count(missing), 0u) << missing;
  for (const char* missing : {"CPP13CN", "MBL14CR"}) EXPECT_EQ(poster.count(missing), 0u) << missing;
}

// Checks the code as well as the id, so a failure shows whether the letters or the lookup went
// wrong. Id 0 means that there is no picture.
TEST_F(NupBookletTest, SettingsMakeTheirCodeAndId) {
  struct Row {
    Settings settings;
    std::string code;  // of the kind "PageLayout" selects
    UINT id;
  };
  // A layout code gives colour, pages per sheet, orientation, order, outlines and rotation. In the
  // second row Gray gives M, 16Up A, Landscape L, Converse_Vert Q, outlines On B and rotation Off
  // N: "MALQBN". The first row sets order and outlines too, but with one page both letters stay N.
  // For 3Up the page letter drops out, leaving the five letters "CPNNN".
  const Row rows[] = {
      // Plain and N-up layouts.
      {{{"PageLayout", "None"}, {"OutputColor", "Auto"}, {"MultipleUp", "None"}, {"Orientation", "Portrait"},
        {"ImageRotation", "Portrait"}, {"ImageOrder", "Converse_Vert"}, {"DrawOutlines", "On"}},
       "C1PNNR", 40301},
      {{{"PageLayout", "None"}, {"OutputColor", "Gray"}, {"MultipleUp", "16Up"}, {"Orientation", "Landscape"},
        {"ImageRotation", "Off"}, {"ImageOrder", "Converse_Vert"}, {"DrawOutlines", "On"}},
       "MALQBN", 40690},
      // Two pages know only the converse horizontal order.
      {{{"PageLayout", "None"}, {"OutputColor", "Auto"}, {"MultipleUp", "2Up"}, {"Orientation", "Portrait"},
        {"ImageRotation", "All"}, {"ImageOrder", "Converse_Vert"}, {"DrawOutlines", "Off"}},
       "C2PNNR", 40305},
      {{{"PageLayout", "None"}, {"OutputColor", "Auto"}, {"MultipleUp", "2Up"}, {"Orientation", "Portrait"},
        {"ImageOrder", "Converse_Horz"}, {"DrawOutlines", "On"}},
       "C2PRBN", 40310},
      {{{"PageLayout", "None"}, {"OutputColor", "Auto"}, {"MultipleUp", "4Up"}, {"Orientation", "Portrait"},
        {"ImageOrder", "Regular_Vert"}, {"DrawOutlines", "Off"}},
       "C4PCNN", 40324},
      // An unknown order counts as the regular one; an unknown page count has no picture.
      {{{"PageLayout", "None"}, {"OutputColor", "Auto"}, {"MultipleUp", "9Up"}, {"Orientation", "Portrait"},
        {"ImageOrder", "Diagonal"}}, "C9PNNN", 40416},
      {{{"PageLayout", "None"}, {"OutputColor", "Auto"}, {"MultipleUp", "3Up"}, {"Orientation", "Portrait"}},
       "CPNNN", 0},
      // Booklets.
      {{{"PageLayout", "Booklet"}, {"OutputColor", "Auto"}, {"BookletFinishing", "FoldAndStaple"},
        {"Orientation", "Portrait"}, {"BindEdge", "RightTop"}, {"Divide", "Subsets"}, {"ImageRotation", "Off"},
        {"DrawOutlines", "On"}, {"MultipleUp", "None"}},
       "CHPRSHNB", 40089},
      {{{"PageLayout", "Booklet"}, {"OutputColor", "Gray"}, {"BookletFinishing", "Off"}, {"Orientation", "Portrait"},
        {"BindEdge", "LeftTop"}, {"Divide", "NoSubsets"}, {"DrawOutlines", "Off"}, {"MultipleUp", "None"}},
       "MBPLCNN", 40156},
      {{{"PageLayout", "Booklet"}, {"OutputColor", "Auto"}, {"BookletFinishing", "Fold"}, {"Orientation", "Landscape"},
        {"ImageRotation", "Landscape"}, {"BindEdge", "LeftTop"}, {"Divide", "NoSubsets"}, {"MultipleUp", "None"}},
       "CHLLCNR", 40126},
      // Posters, also for a "PageLayout" that cannot be read.
      {{{"PageLayout", "Poster"}, {"OutputColor", "Gray"}, {"Orientation", "Landscape"}, {"PosterMode", "1x3"},
        {"PosterCropMarks", "Off"}, {"ImageRotation", "All"}},
       "MBL13NR", 21077},
      {{{"OutputColor", "Auto"}, {"Orientation", "Portrait"}, {"PosterMode", "1x2"}, {"PosterCropMarks", "On"},
        {"ImageRotation", "Portrait"}},
       "CPP12CR", 21015},
      {{{"PageLayout", "Poster"}, {"OutputColor", "Auto"}, {"Orientation", "Portrait"}, {"PosterMode", "5x5"}},
       "CPP4NN", 21008},
      // 1x3 has no crop marks: no picture.
      {{{"PageLayout", "Poster"}, {"OutputColor", "Auto"}, {"Orientation", "Portrait"}, {"PosterMode", "1x3"},
        {"PosterCropMarks", "On"}},
       "CPP13CN", 0},
  };
  // One control serves all rows, so the codes must follow the settings at the time of the call. It
  // must also outlive the loop, because the last check looks for the entry that the 3Up row left
  // in its table.
  auto control = Make();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.code);
    Set(row.settings);
    // GetBitmapId returns only the id, so the test picks the matching code function itself.
    // Anything but "None" or "Booklet", an absent setting included, is expected to lead to the
    // poster code.
    const auto layout = row.settings.find("PageLayout");
    const std::string kind = layout == row.settings.end() ? "Poster" : layout->second;
    const std::string code = kind == "None"      ? control->MakeLayoutCode()
                             : kind == "Booklet" ? control->MakeBookletCode()
                                                 : control->MakePosterCode();
    EXPECT_EQ(code, row.code);
    EXPECT_EQ(control->GetBitmapId(), row.id);
  }
  // A failed lookup is remembered as no picture.
  EXPECT_EQ(control->GetLayoutPictures().at("CPNNN"), 0);
}

TEST_F(NupBookletTest, BookletsOfSeveralPagesPerSideUseTheFixedTable) {
  struct Row {
    const char* up;
    const char* order;
    const char* orientation;
    const char* finishing;
    const char* outlines;
    UINT id;
  };
  // The expected id is a base for the page count plus 12 per order, 6 for Landscape, 2 for
  // FoldAndStaple or 4 for Fold, and 1 for outlines. 2Up has two orders and so 24 ids from 14000;
  // the larger counts have four orders and 48 ids each from 14024. 8Up thus starts at 14024 + 2 *
  // 48 = 14120, and its Converse_Vert, Landscape, Fold, On row adds 36 + 6 + 4 + 1 to reach 14167.
  const Row rows[] = {
      {"2Up", "Regular_Horz", "Portrait", "Off", "Off", 14000},
      {"2Up", "Regular_Horz", "Landscape", "Fold", "On", 14011},
      {"2Up", "Converse_Horz", "Portrait", "FoldAndStaple", "Off", 14014},
      {"2Up", "Regular_Vert", "Portrait", "Off", "Off", 0},
      {"2Up", "Converse_Vert", "Landscape", "Off", "On", 0},
      {"4Up", "Regular_Horz", "Portrait", "Off", "Off", 14024},
      {"6Up", "Regular_Vert", "Landscape", "FoldAndStaple", "On", 14024 + 48 + 12 + 6 + 2 + 1},
      {"8Up", "Converse_Vert", "Landscape", "Fold", "On", 14167},
      // Values the table does not list count as the first.
      {"8Up", "Diagonal", "Reverse", "Trim", "Dashed", 14120},
  };
  auto control = Make();
  for (const Row& row : rows) {
    Set({{"PageLayout", "Booklet"}, {"MultipleUp", row.up}, {"ImageOrder", row.order}, {"Orientation", row.orientation},
         {"BookletFinishing", row.finishing}, {"DrawOutlines", row.outlines}});
    EXPECT_EQ(control->GetBitmapId(), row.id) << row.up << " " << row.order << " " << row.orientation;
  }
}

// Three settings must agree for a fold picture: the dialog open, "BookletLayout" Off and a
// finishing that folds. Otherwise the layout code decides, and the settings in the loop make that
// "C1PNNN", hence 40300.
TEST_F(NupBookletTest, AnOpenBookletDialogShowsTheFoldPictures) {
  struct Row {
    const char* open;
    const char* bookletLayout;
    const char* finishing;
    UINT id;
  };
  const Row rows[] = {
      {"True", "Off", "Fold", 40284},
      {"True", "Off", "FoldAndStaple", 40285},
      {"True", "Off", "Off", 40300},   // on to the layout code
      {"True", "On", "Fold", 40300},
      {"False", "Off", "Fold", 40300},
  };
  auto control = Make();
  for (const Row& row : rows) {
    Set({{"PageLayout", "None"}, {"IsOpenBookletCreationDialog", row.open}, {"BookletLayout", row.bookletLayout},
         {"BookletFinishing", row.finishing}, {"OutputColor", "Auto"}, {"MultipleUp", "None"},
         {"Orientation", "Portrait"}, {"ImageRotation", "Off"}});
    EXPECT_EQ(control->GetBitmapId(), row.id) << row.open << " " << row.bookletLayout << " " << row.finishing;
  }
}

TEST_F(NupBookletTest, TheCreatorMakesThePreviewForItsNames) {
  Otpf::CCtrCreator creator(&m_info, &m_data);
  for (const char* name :
       {"BMP_T006_BookletFinishingBitmap", "BMP_D016_BookletFinishingBitmap", "BMP_D025_BookletFinishingBitmap"}) {
    std::unique_ptr<Otpf::CCtrlBase> control = creator.CreateCtrl(name, nullptr, "", nullptr);
    // dynamic_cast yields null for a null pointer as well as for a control of another class, so
    // one check covers both.
    EXPECT_NE(dynamic_cast<Otpf::CBitmapCtrl_NupBooklet*>(control.get()), nullptr) << name;
  }
}

}  // namespace nuptest
