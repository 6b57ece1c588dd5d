#include "pf/model/PaperInfo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pf/model/ModelQueries.h"
#include "tests/support/MachineRoot.h"
#include "tests/support/ModelDoubles.h"
#include "tests/support/SampleManager.h"

namespace Otpf {
namespace {

// A4 and A3 with the imageable area of a 4 mm left, 5 mm right and bottom
// and 6 mm top border (T, B, R, L), a printable origin of 120 x 120 master
// units at 1200 units per inch, and two custom papers.
class PaperInfoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_manager.options = {{"PaperSize", "A4"}, {"PDLKind", "RZL"}, {"Margins", "Standard"}};
    m_manager.attributes.globals["*MasterUnits:"] = "(1200,1200)";
    Paper("A4", 210000, 297000, {291000, 5000, 205000, 4000}, "(120,120)");
    Paper("A3", 297000, 420000, {414000, 5000, 292000, 4000}, "(120,120)");
    Paper("OTC_1", 100000, 200000, {195000, 5000, 95000, 5000}, nullptr);
    Paper("SpecifySize", 0, 0, {}, nullptr);
    Attribute("SpecifySize", "*CustPrintableOriginX:", "240");
    Attribute("SpecifySize", "*CustPrintableOriginY:", "60");
  }
  void Paper(const std::string& option, LONG width, LONG height, std::vector<LONG> area, const char* origin) {
    Attribute(option, "PaperDimension", std::to_string(width), std::to_string(height));
    if (!area.empty())
      m_manager.optionAttributes[{"PaperSize", option, "ImageableArea"}] = {
          std::to_string(area[0]), std::to_string(area[1]), std::to_string(area[2]), std::to_string(area[3])};
    if (origin != nullptr) Attribute(option, "*PrintableOrigin:", origin);
  }
  void Attribute(const std::string& option, const std::string& attribute, const std::string& value,
                 const std::string& second = {}) {
    auto& values = m_manager.optionAttributes[{"PaperSize", option, attribute}];
    values = {value};
    if (!second.empty()) values.push_back(second);
  }
  void Set(const std::string& feature, const std::string& option) { m_manager.options[feature] = option; }
  PaperArea Source(const std::string& option) {
    PaperArea area{-1, -1};
    EXPECT_TRUE(CPaperInfo::GetSourceArea(&m_manager, option, area)) << option;
    return area;
  }
  PaperArea Target(const std::string& option) {
    PaperArea area{-1, -1};
    EXPECT_TRUE(CPaperInfo::GetTargetArea(&m_manager, option, area)) << option;
    return area;
  }

  ottest::FakeDeviceModelMgr m_manager;
};

#define EXPECT_AREA(area, w, h)   \
  do {                            \
    const PaperArea a = (area);   \
    EXPECT_EQ(a.width, (w));      \
    EXPECT_EQ(a.height, (h));     \
  } while (false)

TEST_F(PaperInfoTest, MarginsComeFromTheImageableArea) {
  const std::unique_ptr<CPaperInfo> info = CPaperInfo::Create(&m_manager, "A4");
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->GetOption(), "A4");
  EXPECT_EQ(info->GetPaperWidth(), 210000);
  EXPECT_EQ(info->GetPaperHeight(), 297000);
  EXPECT_EQ(info->GetImageableWidth(), 201000);
  EXPECT_EQ(info->GetImageableHeight(), 286000);
  EXPECT_EQ(info->GetTopMargin(), 6000);
  EXPECT_EQ(info->GetBottomMargin(), 5000);
  EXPECT_EQ(info->GetRightMargin(), 5000);
  EXPECT_EQ(info->GetLeftMargin(), 4000);

  // The current paper stands for "SameAsPaperSize".
  Set("PaperSize", "A3");
  EXPECT_EQ(CPaperInfo::Create(&m_manager, "SameAsPaperSize")->GetOption(), "A3");
  // A paper that cannot be read is all zeros; one without an imageable
  // area keeps its size only.
  const std::unique_ptr<CPaperInfo> unknown = CPaperInfo::Create(&m_manager, "Nowhere");
  EXPECT_EQ(unknown->GetPaperWidth(), 0);
  EXPECT_EQ(unknown->GetImageableWidth(), 0);
  m_manager.optionAttributes.erase({"PaperSize", "A3", "ImageableArea"});
  const std::unique_ptr<CPaperInfo> bare = CPaperInfo::Create(&m_manager, "A3");
  EXPECT_EQ(bare->GetPaperWidth(), 297000);
  EXPECT_EQ(bare->GetImageableHeight(), 0);
  EXPECT_EQ(bare->GetTopMargin(), 0);
}

TEST_F(PaperInfoTest, PrintableAreaTakesTheOriginFromEachSide) {
  const std::unique_ptr<CPaperInfo> a4 = CPaperInfo::Create(&m_manager, "A4");
  PaperArea area;
  ASSERT_TRUE(CPaperInfo::GetPrintableArea(&m_manager, "A4", *a4, area));
  EXPECT_AREA(area, 210000 - 5080, 297000 - 5080);

  LONG x = 0;
  LONG y = 0;
  ASSERT_TRUE(CPaperInfo::GetPrintableOrigin(&m_manager, "A4", x, y));
  EXPECT_EQ(x, 2540);
  EXPECT_EQ(y, 2540);
  EXPECT_FALSE(CPaperInfo::GetPrintableOrigin(&m_manager, "OTC_1", x, y));

  // Other master units convert as the paper-size feature converts them.
  m_manager.attributes.globals["*MasterUnits:"] = "(600,600)";
  ASSERT_TRUE(CPaperInfo::GetPrintableOrigin(&m_manager, "A4", x, y));
  EXPECT_EQ(x, 5080);
  m_manager.attributes.globals["*MasterUnits:"] = "(1200,1200)";

  // Custom papers take the custom size's origins; "Margins" "None" the
  // whole paper.
  const std::unique_ptr<CPaperInfo> custom = CPaperInfo::Create(&m_manager, "OTC_1");
  ASSERT_TRUE(CPaperInfo::GetPrintableArea(&m_manager, "OTC_1", *custom, area));
  EXPECT_AREA(area, 100000 - 2 * 5080, 200000 - 2 * 1270);
  Set("Margins", "None");
  ASSERT_TRUE(CPaperInfo::GetPrintableArea(&m_manager, "A4", *a4, area));
  EXPECT_AREA(area, 210000, 297000);

  // Under PostScript the imageable area, whatever the margins say; none
  // read is no area.
  Set("PDLKind", "PS");
  ASSERT_TRUE(CPaperInfo::GetPrintableArea(&m_manager, "A4", *a4, area));
  EXPECT_AREA(area, 201000, 286000);
  area = {7, 7};
  EXPECT_FALSE(CPaperInfo::GetPrintableArea(&m_manager, "OTL_9", *a4, area));
  EXPECT_AREA(area, 7, 7);
}

TEST_F(PaperInfoTest, ContentAreaWithSpecifiedMargins) {
  EXPECT_AREA(Source("A4"), 204920, 291920);
  // All four settings ask for the specified margins.
  for (const char* feature : {"ImageableAreaSetting", "SpecifyMargins"}) Set(feature, "On");
  EXPECT_AREA(Source("A4"), 201000, 286000);
  Set("Margins", "None");
  EXPECT_AREA(Source("A4"), 210000, 297000);
  Set("Margins", "Standard");
  Set("PDLKind", "PCL");
  EXPECT_AREA(Source("A4"), 204920, 291920);
  // A PostScript paper without an imageable area has no content area.
  Set("PDLKind", "PS");
  PaperArea area{3, 3};
  EXPECT_FALSE(CPaperInfo::GetSourceArea(&m_manager, "OTL_9", area));
  EXPECT_AREA(area, 3, 3);
}

TEST_F(PaperInfoTest, OutputAreaUnderEachMarginShift) {
  Set("MarginShiftAutoFit", "On");
  Set("MarginShiftSide1", "10");  // 1 mm: below every margin of A4
  const char* const positions[] = {"Landscape_Left", "Portrait_Bottom", "Landscape_Right", "Portrait_Top",
                                   "Portrait_Left",  "Landscape_Top",   "Portrait_Right",  "Landscape_Bottom"};
  for (const char* position : positions) {
    Set("MarginShiftPosition", position);
    EXPECT_AREA(Target("A4"), 204920, 291920);
  }
  Set("MarginShiftSide1", "70");  // 7 mm: wider than every margin
  const struct {
    const char* position;
    LONG width;
    LONG height;
  } cases[] = {
      {"Landscape_Left", 204920, 297000 - 6000 - 7000},  {"Portrait_Bottom", 204920, 297000 - 6000 - 7000},
      {"Landscape_Right", 204920, 297000 - 5000 - 7000}, {"Portrait_Top", 204920, 297000 - 5000 - 7000},
      {"Portrait_Left", 210000 - 5000 - 7000, 291920},   {"Landscape_Top", 210000 - 5000 - 7000, 291920},
      {"Portrait_Right", 210000 - 4000 - 7000, 291920},  {"Landscape_Bottom", 210000 - 4000 - 7000, 291920},
      {"NoShift", 204920, 291920},                       {"Elsewhere", 204920, 291920},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.position);
    Set("MarginShiftPosition", c.position);
    EXPECT_AREA(Target("A4"), c.width, c.height);
  }
  // A shift of 4.5 mm passes only the 4 mm left margin.
  Set("MarginShiftSide1", "45");
  Set("MarginShiftPosition", "Portrait_Right");
  EXPECT_AREA(Target("A4"), 204920, 291920);
  Set("MarginShiftPosition", "Landscape_Bottom");
  EXPECT_AREA(Target("A4"), 204920, 291920);
  Set("MarginShiftPosition", "Portrait_Left");
  EXPECT_AREA(Target("A4"), 210000 - 5000 - 4500, 291920);
  // Off without the automatic fit and under PostScript.
  Set("MarginShiftAutoFit", "Off");
  EXPECT_AREA(Target("A4"), 204920, 291920);
  Set("MarginShiftAutoFit", "On");
  Set("PDLKind", "PS");
  EXPECT_AREA(Target("A4"), 201000, 286000);
}

TEST_F(PaperInfoTest, OutputAreaOfPosters) {
  Set("PageLayout", "Poster");
  const struct {
    const char* mode;  // null: not readable
    LONG width;
    LONG height;
  } cases[] = {
      {"2x2", 2 * 204920, 2 * 291920}, {"1x2", 291920, 2 * 204920}, {"3x1", 3 * 204920, 291920},
      {"2x", 204920, 291920},          {"22", 204920, 291920},      {nullptr, 204920, 291920},
  };
  for (const auto& c : cases) {
    if (c.mode != nullptr)
      Set("PosterMode", c.mode);
    else
      m_manager.options.erase("PosterMode");
    EXPECT_AREA(Target("A4"), c.width, c.height);
  }
  WORD columns = 0;
  WORD rows = 0;
  Set("PosterMode", "4x3");
  ASSERT_TRUE(CPaperInfo::GetPosterTiles(&m_manager, columns, rows));
  EXPECT_EQ(columns, 4);
  EXPECT_EQ(rows, 3);
  Set("PageLayout", "Booklet");
  EXPECT_AREA(Target("A4"), 204920, 291920);
}

TEST_F(PaperInfoTest, FitZoomBetweenPapers) {
  // A4 onto A3: 291920 / 204920 and 414920 / 291920 are 142.46 % and
  // 142.13 %; back: 70.20 % and 70.36 %.
  EXPECT_EQ(CPaperInfo::ComputeFitZoom(&m_manager, "A4", "A3"), 142);
  EXPECT_EQ(CPaperInfo::ComputeFitZoom(&m_manager, "A3", "A4"), 70);
  EXPECT_EQ(CPaperInfo::ComputeFitZoom(&m_manager, "A4", "A4"), 100);
  Set("PaperSize", "A3");
  EXPECT_EQ(CPaperInfo::ComputeFitZoom(&m_manager, "A4", "SameAsPaperSize"), 142);
  // Rounded to the nearest: 0.5 % up.
  Paper("Half", 100000, 100000, {}, nullptr);
  Paper("Wide", 100500, 100500, {}, nullptr);
  Set("Margins", "None");
  EXPECT_EQ(CPaperInfo::ComputeFitZoom(&m_manager, "Half", "Wide"), 101);
  // No content, no zoom.
  Paper("Empty", 0, 297000, {}, nullptr);
  EXPECT_EQ(CPaperInfo::ComputeFitZoom(&m_manager, "Empty", "A4"), 0);
  Set("PDLKind", "PS");
  EXPECT_EQ(CPaperInfo::ComputeFitZoom(&m_manager, "OTL_9", "A4"), 0);
  EXPECT_EQ(CPaperInfo::ComputeFitZoom(nullptr, "A4", "A3"), 0);
}

}  // namespace
}  // namespace Otpf

namespace Otpf {
namespace {

// The sample papers through a real manager on each core: the paper-size
// feature answers the sizes and imageable areas, the description the
// printable origins of 200 units at 1200 per inch (4233 micrometres).
class PaperInfoOnSample : public ottest::MachineRootTest, protected ottest::SampleManager {
 protected:
  void TearDown() override { CloseManager(); }
  PaperArea Source(const std::string& option) {
    PaperArea area{-1, -1};
    EXPECT_TRUE(CPaperInfo::GetSourceArea(&Mgr(), option, area)) << option;
    return area;
  }
  PaperArea Target(const std::string& option) {
    PaperArea area{-1, -1};
    EXPECT_TRUE(CPaperInfo::GetTargetArea(&Mgr(), option, area)) << option;
    return area;
  }
};

TEST_F(PaperInfoOnSample, GeometryOfThePapersOnBothCores) {
  struct Row {
    const char* option;
    LONG paper[2];
    LONG margins[4];  // top, bottom, right, left
    LONG printable[2];
  };
  // Unidrv: sizes from the master units of the core's description, rounded
  // down; the printable area is the paper less 4233 on each side.
  const Row uni[] = {
      {"A4", {209994, 296989}, {4234, 4233, 4234, 4233}, {201528, 288523}},
      {"A3", {296989, 420010}, {4234, 4233, 4234, 4233}, {288523, 411544}},
      {"Letter", {215900, 279400}, {4234, 4233, 4234, 4233}, {207434, 270934}},
  };
  // PostScript: the PPD's points; the printable area is the imageable one.
  const Row ps[] = {
      {"A4", {210000, 297000}, {4233, 4233, 4233, 4233}, {201534, 288534}},
      {"A3", {297000, 420000}, {4233, 4233, 4233, 4233}, {288534, 411534}},
      {"Letter", {215900, 279400}, {4233, 4233, 4233, 4233}, {207434, 270934}},
  };
  for (const bool postScript : {false, true}) {
    SCOPED_TRACE(postScript ? "PostScript" : "Unidrv");
    ASSERT_NO_FATAL_FAILURE(OpenManager(postScript ? ottest::kSamplePsDriver : ottest::kSampleA3Driver, postScript));
    for (const Row& row : postScript ? std::vector<Row>(std::begin(ps), std::end(ps))
                                     : std::vector<Row>(std::begin(uni), std::end(uni))) {
      SCOPED_TRACE(row.option);
      const std::unique_ptr<CPaperInfo> info = CPaperInfo::Create(&Mgr(), row.option);
      EXPECT_EQ(info->GetPaperWidth(), row.paper[0]);
      EXPECT_EQ(info->GetPaperHeight(), row.paper[1]);
      EXPECT_EQ(info->GetTopMargin(), row.margins[0]);
      EXPECT_EQ(info->GetBottomMargin(), row.margins[1]);
      EXPECT_EQ(info->GetRightMargin(), row.margins[2]);
      EXPECT_EQ(info->GetLeftMargin(), row.margins[3]);
      PaperArea area;
      ASSERT_TRUE(CPaperInfo::GetPrintableArea(&Mgr(), row.option, *info, area));
      EXPECT_AREA(area, row.printable[0], row.printable[1]);
      EXPECT_AREA(Source(row.option), row.printable[0], row.printable[1]);
      EXPECT_AREA(Target(row.option), row.printable[0], row.printable[1]);
    }
    EXPECT_EQ(CPaperInfo::ComputeFitZoom(&Mgr(), "A4", "A3"), 143);
    EXPECT_EQ(CPaperInfo::ComputeFitZoom(&Mgr(), "A3", "A4"), 70);
    Set("PaperSize", "A3");
    EXPECT_EQ(CPaperInfo::ComputeFitZoom(&Mgr(), "A4", "SameAsPaperSize"), 143);
  }
}

TEST_F(PaperInfoOnSample, MarginsShiftsAndPostersOnUnidrv) {
  ASSERT_NO_FATAL_FAILURE(OpenManager(ottest::kSampleA3Driver, false));
  // The specified margins (4.2 mm on each side by default) through the
  // paper's imageable area; no margins: the whole paper.
  Set("ImageableAreaSetting", "On");
  EXPECT_AREA(Source("A4"), 201528, 288523);
  Set("SpecifyMargins", "On");
  EXPECT_AREA(Source("A4"), 209994 - 2 * 4200, 296989 - 2 * 4200);
  Set("Margins", "None");
  EXPECT_AREA(Source("A4"), 209994, 296989);
  Set("Margins", "Standard");
  // A shift of 1 mm fits in the 4.2 mm left margin; 5 mm does not, and
  // takes the right margin with it.
  Set("MarginShiftAutoFit", "On");
  Set("MarginShiftPosition", "Portrait_Left");
  ASSERT_EQ(Otpf::SetOptionInt(Mgr(), "MarginShiftSide1", 10), S_OK);
  EXPECT_AREA(Target("A4"), 201528, 288523);
  ASSERT_EQ(Otpf::SetOptionInt(Mgr(), "MarginShiftSide1", 50), S_OK);
  EXPECT_AREA(Target("A4"), 209994 - 4200 - 5000, 288523);
  Set("MarginShiftAutoFit", "Off");
  // Posters.
  Set("PageLayout", "Poster");
  Set("PosterMode", "2x2");
  EXPECT_AREA(Target("A4"), 2 * 201528, 2 * 288523);
  Set("PosterMode", "1x2");
  EXPECT_AREA(Target("A4"), 288523, 2 * 201528);
}

TEST_F(PaperInfoOnSample, NoMarginsAndNoShiftUnderPostScript) {
  ASSERT_NO_FATAL_FAILURE(OpenManager(ottest::kSamplePsDriver, true));
  Set("Margins", "None");
  EXPECT_AREA(Source("A4"), 201534, 288534);
  Set("MarginShiftAutoFit", "On");
  Set("MarginShiftPosition", "Portrait_Left");
  ASSERT_EQ(Otpf::SetOptionInt(Mgr(), "MarginShiftSide1", 50), S_OK);
  EXPECT_AREA(Target("A4"), 201534, 288534);
}

}  // namespace
}  // namespace Otpf
