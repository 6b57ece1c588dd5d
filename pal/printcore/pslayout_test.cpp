// The PostScript core's sheet layout: where each page of a sheet of several
// lands, as the sheet is read, and the page order of a booklet's sides.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "pal/printcore/pscript_internal.h"

namespace {

using pal::printcore::PsBookletSides;
using pal::printcore::PsCellMatrix;
using pal::printcore::PsMatrix;
using pal::printcore::PsPagesPerSheetOf;

// A paper of 210 by 297 points: its half is its own shape turned.
constexpr double kW = 210, kL = 297;

struct Box {
  double left, bottom, right, top;
};

// The page's paper on the sheet, and where its upright top left corner
// lands (a landscape page's default space holds it turned a quarter to the
// left, so its upright top left is that space's origin).
void Place(const PsMatrix& m, bool landscape, Box& box, double& cornerX, double& cornerY) {
  box = {1e9, 1e9, -1e9, -1e9};
  for (const auto& [x, y] : std::vector<std::pair<double, double>>{{0, 0}, {kW, 0}, {0, kL}, {kW, kL}}) {
    double sx = 0, sy = 0;
    m.Apply(x, y, sx, sy);
    box = {std::min(box.left, sx), std::min(box.bottom, sy), std::max(box.right, sx), std::max(box.top, sy)};
  }
  m.Apply(0, landscape ? 0 : kL, cornerX, cornerY);
}

TEST(PsLayout, EachPageLandsInItsCellAsTheSheetIsRead) {
  struct Case {
    int count;
    bool landscape;
    int cell;
    Box box;  // on the sheet, points from its bottom left
    double cornerX, cornerY;
  };
  const double k6 = (kW / 2) / kL;    // 6 a sheet: the page as high as half the sheet is wide
  const Case cases[] = {
      // Upright pages on an upright sheet: left to right, top to bottom.
      {4, false, 0, {0, kL / 2, kW / 2, kL}, 0, kL},
      {4, false, 1, {kW / 2, kL / 2, kW, kL}, kW / 2, kL},
      {4, false, 3, {kW / 2, 0, kW, kL / 2}, kW / 2, kL / 2},
      {9, false, 4, {kW / 3, kL / 3, 2 * kW / 3, 2 * kL / 3}, kW / 3, 2 * kL / 3},
      {16, false, 15, {3 * kW / 4, 0, kW, kL / 4}, 3 * kW / 4, kL / 4},
      // Landscape pages on 4: the sheet read turned a quarter to the right,
      // its left edge at the top: the first page at its bottom left, the
      // second above it, the third at its bottom right.
      {4, true, 0, {0, 0, kW / 2, kL / 2}, 0, 0},
      {4, true, 1, {0, kL / 2, kW / 2, kL}, 0, kL / 2},
      {4, true, 2, {kW / 2, 0, kW, kL / 2}, kW / 2, 0},
      // Portrait pages on 2 lie across the turned sheet: the first on its
      // lower half, its top at the sheet's left edge.
      {2, false, 0, {0, 0, kW, kW * kW / kL}, 0, 0},
      {2, false, 1, {0, kL / 2, kW, kL / 2 + kW * kW / kL}, 0, kL / 2},
      // Landscape pages on 2 stand upright, one above the other.
      {2, true, 0, {0, kL / 2, kW, kL}, 0, kL},
      {2, true, 1, {0, 0, kW, kL / 2}, 0, kL / 2},
      // 6 portrait pages: three across the turned sheet, two down; each as
      // large as the cell's height allows, centred across it.
      {6, false, 0, {0, (kL / 3 - k6 * kW) / 2, kW / 2, (kL / 3 + k6 * kW) / 2}, 0, (kL / 3 - k6 * kW) / 2},
      {6, false, 5, {kW / 2, 2 * kL / 3 + (kL / 3 - k6 * kW) / 2, kW, 2 * kL / 3 + (kL / 3 + k6 * kW) / 2}, kW / 2,
       2 * kL / 3 + (kL / 3 - k6 * kW) / 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.count) + (c.landscape ? " landscape" : " portrait") + " cell " +
                 std::to_string(c.cell));
    Box box{};
    double x = 0, y = 0;
    Place(PsCellMatrix(c.count, c.landscape, kW, kL, c.cell), c.landscape, box, x, y);
    EXPECT_NEAR(box.left, c.box.left, 0.05);
    EXPECT_NEAR(box.bottom, c.box.bottom, 0.05);
    EXPECT_NEAR(box.right, c.box.right, 0.05);
    EXPECT_NEAR(box.top, c.box.top, 0.05);
    EXPECT_NEAR(x, c.cornerX, 0.05);
    EXPECT_NEAR(y, c.cornerY, 0.05);
  }
}

TEST(PsLayout, TheMatrixIsWrittenAsPostScriptNumbers) {
  EXPECT_EQ(PsCellMatrix(4, false, 200, 300, 1).Text(), "[0.5 0 0 0.5 100 150]");
  // Centred across its half: 100 points wide in a half 200 wide.
  EXPECT_EQ(PsCellMatrix(2, false, 200, 400, 0).Text(), "[0 0.5 -0.5 0 200 50]");
  // One page a sheet or an unknown count: the page as it stands.
  EXPECT_EQ(PsCellMatrix(1, false, 200, 300, 0).Text(), "[1 0 0 1 0 0]");
  EXPECT_EQ(PsCellMatrix(5, true, 200, 300, 0).Text(), "[1 0 0 1 0 0]");
}

TEST(PsLayout, PagesPerSheetComeFromTheCoresOption) {
  struct Case {
    const char* option;
    int count;
    bool booklet;
  };
  for (const Case& c : {Case{"1", 1, false}, Case{"2", 2, false}, Case{"6", 6, false}, Case{"16", 16, false},
                        Case{"Booklet", 2, true}, Case{"3", 1, false}, Case{"", 1, false}}) {
    SCOPED_TRACE(c.option);
    EXPECT_EQ(PsPagesPerSheetOf(c.option).count, c.count);
    EXPECT_EQ(PsPagesPerSheetOf(c.option).booklet, c.booklet);
  }
}

TEST(PsLayout, ABookletsSidesFoldIntoPageOrder) {
  using Sides = std::vector<std::pair<int, int>>;
  EXPECT_EQ(PsBookletSides(0), Sides{});
  EXPECT_EQ(PsBookletSides(1), (Sides{{0, 1}, {0, 0}}));
  EXPECT_EQ(PsBookletSides(4), (Sides{{4, 1}, {2, 3}}));
  EXPECT_EQ(PsBookletSides(5), (Sides{{0, 1}, {2, 0}, {0, 3}, {4, 5}}));
  EXPECT_EQ(PsBookletSides(8), (Sides{{8, 1}, {2, 7}, {6, 3}, {4, 5}}));
  // Every page once, the sheets' sides in pairs.
  const Sides twelve = PsBookletSides(12);
  ASSERT_EQ(twelve.size(), 6u);
  std::vector<int> seen;
  for (const auto& [left, right] : twelve) seen.insert(seen.end(), {left, right});
  std::sort(seen.begin(), seen.end());
  for (int page = 1; page <= 12; ++page) EXPECT_EQ(seen[static_cast<size_t>(page - 1)], page);
}

}  // namespace
