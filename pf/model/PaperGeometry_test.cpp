/*
 * Checks the paper measurements and trim modes with exact numbers, using a fake manager whose
 * options and attributes are set by hand. Failure cases start from non-empty outputs, so they also
 * prove that a false answer clears what the caller passed in.
 */
#include "pf/model/PaperGeometry.h"

#include <gtest/gtest.h>

#include "tests/support/ModelDoubles.h"

namespace Otpf {
namespace {

TEST(PaperGeometryTest, DimensionIsTenthsOfAMillimetreShortSideFirst) {
  ottest::FakeDeviceModelMgr manager;
  manager.options["PaperSize"] = "A4";
  manager.optionAttributes[{"PaperSize", "A4", "PaperDimension"}] = {"210000", "297000"};
  manager.options["CoverPaperSize"] = "A4R";
  // The longer side comes first and neither value is a multiple of 100, so both truncation and
  // ordering are exercised. The third value must be ignored.
  manager.optionAttributes[{"CoverPaperSize", "A4R", "PaperDimension"}] = {"297099", "210050", "1"};
  PaperSides sides;
  ASSERT_TRUE(GetPaperDimension(&manager, "PaperSize", sides));
  EXPECT_EQ(sides.shortSide, 2100);
  EXPECT_EQ(sides.longSide, 2970);
  ASSERT_TRUE(GetPaperDimension(&manager, "CoverPaperSize", sides));
  EXPECT_EQ(sides.shortSide, 2100);  // truncated, then ordered
  EXPECT_EQ(sides.longSide, 2970);
}

TEST(PaperGeometryTest, UnreadableDimensionGivesZerosAndFalse) {
  ottest::FakeDeviceModelMgr manager;
  manager.options["PaperSize"] = "Odd";
  manager.options["BodyPaperSize"] = "One";
  manager.optionAttributes[{"BodyPaperSize", "One", "PaperDimension"}] = {"210000"};
  manager.options["FinishingSize"] = "Bad";
  manager.optionAttributes[{"FinishingSize", "Bad", "PaperDimension"}] = {"210000", "29x"};
  manager.options["CoverPaperSize"] = "Huge";
  // Divided by 100 this is 9999999999999, still above the 32-bit limit of 2147483647. It parses
  // well, so the range check has to refuse it.
  manager.optionAttributes[{"CoverPaperSize", "Huge", "PaperDimension"}] = {"210000", "999999999999999"};
  for (const char* feature : {"PaperSize", "Missing", "BodyPaperSize", "FinishingSize", "CoverPaperSize"}) {
    SCOPED_TRACE(feature);
    PaperSides sides{7, 8};
    EXPECT_FALSE(GetPaperDimension(&manager, feature, sides));
    EXPECT_EQ(sides.shortSide, 0);
    EXPECT_EQ(sides.longSide, 0);
  }
  PaperSides sides{7, 8};
  EXPECT_FALSE(GetPaperDimension(nullptr, "PaperSize", sides));
  EXPECT_EQ(sides.longSide, 0);
}

TEST(PaperGeometryTest, TrimModeBySides) {
  // The empty modes include a sheet whose long side alone is cut, 2970 to 2900, and sheets smaller
  // than the finished size on one side.
  const struct {
    PaperSides sheet;
    PaperSides finished;
    const char* mode;
  } cases[] = {
      {{2100, 2970}, {2100, 2970}, "OFF"},     {{2100, 2970}, {2000, 2970}, "FACE"},
      {{2180, 2970}, {2100, 2970}, "FACE"},    {{2100, 2970}, {2000, 2900}, "FULLBLEED"},
      {{2100, 2970}, {2100, 3000}, ""},        {{2100, 2970}, {2200, 2970}, ""},
      {{2100, 2970}, {2100, 2900}, ""},        {{2100, 2970}, {2000, 3000}, ""},
  };
  for (const auto& c : cases) {
    std::string mode = "stale";
    // The expected return value follows from the row: true exactly when its mode is not empty.
    EXPECT_EQ(GetTrimMode(c.sheet, c.finished, mode), *c.mode != '\0') << c.mode;
    EXPECT_EQ(mode, c.mode);
  }
}

}  // namespace
}  // namespace Otpf
