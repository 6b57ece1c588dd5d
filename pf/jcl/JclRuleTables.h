/*
 * Builds the rule tables at compile time, so that the rule steps search finished constant arrays.
 * Shared lists hold the masks of a row once, beside one column of numbers per table; constexpr
 * templates take a column as a pointer to member and join it with the masks into the row types of
 * JclRules.h. Some tables depart from plain copying: one screen table gains a row and narrows
 * three others, and two resolution tables get a ninth row. The search takes the first row that
 * fits, so row order is part of the data; assertions at the end guard the sizes and the places of
 * the changed rows.
 */
#pragma once
// The rule tables of the screen, colour-processing and resolution steps,
// as constant data. Tables that share their masks take them from one list
// here and add their own numbers; 0xFF accepts every value of a field.

#include <array>
#include <cstddef>
#include <cstdint>

#include "pf/jcl/JclRules.h"

namespace Otpf {

namespace jcl_rules {

// Screens: text, graphics, images.
struct Screens {
  // These become tscr, gscr and iscr of a finished row, where a 0 would write no line.
  int32_t text, graphics, images;
};
constexpr Screens Same(int32_t n) { return {n, n, n}; }
// For rows whose three numbers differ: S(3, 6, 5) in row 9 ends up as TSCR 3, GSCR 6 and ISCR 5.
constexpr Screens S(int32_t text, int32_t graphics, int32_t images) { return {text, graphics, images}; }

// A mask is a union of option bits. For q, 0xB is 0x1 + 0x2 + 0x8 and takes Standard, HighQuality
// and HalfSpeed but not HighResolution (0x4); for s, 0xD takes every named screen but Fineness
// (0x2).
struct ScreenMasks {
  // Same order as the masks of ScreenRuleRow. The lists fill them by position and all have one
  // type, so two swapped values would still compile and simply select other jobs.
  uint16_t a, c, q, t, s, g, h;
};

// The rows of the "Harrow", "KMVLaser" and "HarrowV2" tables (the last
// also the base of the "PINTLE" table): masks, then each table's screens.
struct SharedScreenRow {
  ScreenMasks masks;
  // kmvLaser has 4 wherever harrow has 5 or 3 and agrees with it elsewhere; harrowV2 differs from
  // harrow in row 9 alone.
  Screens harrow, kmvLaser, harrowV2;
};
// Rows 1 to 47 serve adjustment 0x1 (gray first, then Auto colour split by image type), 48 to 65
// the other adjustments, 66 to 71 the dual colours. CAD (0x10) groups the Auto screen with
// Fineness: with Auto colour, Standard quality and guarantee Off, CAD meets row 23 and gets screen
// 3 in harrow, where Photo meets row 8 and gets 5. The bound is fixed, so a row left out would
// leave a zero row at the end, which meets no condition.
inline constexpr std::array<SharedScreenRow, 71> kSharedScreenRows = {{
    {{0x1, 0x2, 0xB, 0xFF, 0x5, 0x2, 0xFF}, Same(5), Same(4), Same(5)},  // 1
    {{0x1, 0x2, 0xB, 0xFF, 0x2, 0x2, 0xFF}, Same(3), Same(4), Same(3)},  // 2
    {{0x1, 0x2, 0xB, 0xFF, 0x8, 0x2, 0xFF}, Same(6), Same(6), Same(6)},  // 3
    {{0x1, 0x2, 0x1, 0xFF, 0xFF, 0x1, 0xFF}, Same(1), Same(1), Same(1)},  // 4
    {{0x1, 0x2, 0x4, 0xFF, 0xD, 0xFF, 0xFF}, Same(2), Same(2), Same(2)},  // 5
    {{0x1, 0x2, 0x4, 0xFF, 0x2, 0xFF, 0xFF}, Same(11), Same(11), Same(11)},  // 6
    {{0x1, 0x1, 0xB, 0x1, 0x1, 0x2, 0xFF}, Same(5), Same(4), Same(5)},  // 7
    {{0x1, 0x1, 0xB, 0x2, 0x1, 0x2, 0xFF}, Same(5), Same(4), Same(5)},  // 8
    {{0x1, 0x1, 0xB, 0x4, 0x1, 0x2, 0xFF}, Same(5), Same(4), S(3, 6, 5)},  // 9
    {{0x1, 0x1, 0xB, 0x8, 0x1, 0x2, 0xFF}, Same(5), Same(4), Same(5)},  // 10
    {{0x1, 0x1, 0xB, 0x20, 0x1, 0x2, 0xFF}, Same(5), Same(4), Same(5)},  // 11
    {{0x1, 0x1, 0xB, 0x10, 0x4, 0x2, 0xFF}, Same(5), Same(4), Same(5)},  // 12
    {{0x1, 0x1, 0xB, 0x1, 0x4, 0x2, 0xFF}, Same(5), Same(4), Same(5)},  // 13
    {{0x1, 0x1, 0xB, 0x4, 0x4, 0x2, 0xFF}, Same(5), Same(4), Same(5)},  // 14
    {{0x1, 0x1, 0xB, 0x2, 0x4, 0x2, 0xFF}, Same(5), Same(4), Same(5)},  // 15
    {{0x1, 0x1, 0xB, 0x8, 0x4, 0x2, 0xFF}, Same(5), Same(4), Same(5)},  // 16
    {{0x1, 0x1, 0xB, 0x20, 0x4, 0x2, 0xFF}, Same(5), Same(4), Same(5)},  // 17
    {{0x1, 0x1, 0xB, 0x1, 0x2, 0x2, 0xFF}, Same(3), Same(4), Same(3)},  // 18
    {{0x1, 0x1, 0xB, 0x4, 0x2, 0x2, 0xFF}, Same(3), Same(4), Same(3)},  // 19
    {{0x1, 0x1, 0xB, 0x2, 0x2, 0x2, 0xFF}, Same(3), Same(4), Same(3)},  // 20
    {{0x1, 0x1, 0xB, 0x8, 0x2, 0x2, 0xFF}, Same(3), Same(4), Same(3)},  // 21
    {{0x1, 0x1, 0xB, 0x20, 0x2, 0x2, 0xFF}, Same(3), Same(4), Same(3)},  // 22
    {{0x1, 0x1, 0xB, 0x10, 0x3, 0x2, 0xFF}, Same(3), Same(4), Same(3)},  // 23
    {{0x1, 0x1, 0xB, 0x1, 0x8, 0x2, 0xFF}, Same(6), Same(6), Same(6)},  // 24
    {{0x1, 0x1, 0xB, 0x4, 0x8, 0x2, 0xFF}, Same(6), Same(6), Same(6)},  // 25
    {{0x1, 0x1, 0xB, 0x2, 0x8, 0x2, 0xFF}, Same(6), Same(6), Same(6)},  // 26
    {{0x1, 0x1, 0xB, 0x8, 0x8, 0x2, 0xFF}, Same(6), Same(6), Same(6)},  // 27
    {{0x1, 0x1, 0xB, 0x20, 0x8, 0x2, 0xFF}, Same(6), Same(6), Same(6)},  // 28
    {{0x1, 0x1, 0xB, 0x10, 0x8, 0x2, 0xFF}, Same(6), Same(6), Same(6)},  // 29
    {{0x1, 0x1, 0x1, 0x1, 0xFF, 0x1, 0xFF}, Same(1), Same(1), Same(1)},  // 30
    {{0x1, 0x1, 0x1, 0x4, 0xFF, 0x1, 0xFF}, Same(1), Same(1), Same(1)},  // 31
    {{0x1, 0x1, 0x1, 0x2, 0xFF, 0x1, 0xFF}, Same(1), Same(1), Same(1)},  // 32
    {{0x1, 0x1, 0x1, 0x8, 0xFF, 0x1, 0xFF}, Same(1), Same(1), Same(1)},  // 33
    {{0x1, 0x1, 0x1, 0x20, 0xFF, 0x1, 0xFF}, Same(1), Same(1), Same(1)},  // 34
    {{0x1, 0x1, 0x1, 0x10, 0xFF, 0x1, 0xFF}, Same(1), Same(1), Same(1)},  // 35
    {{0x1, 0x1, 0x4, 0x1, 0xD, 0xFF, 0xFF}, Same(2), Same(2), Same(2)},  // 36
    {{0x1, 0x1, 0x4, 0x4, 0xD, 0xFF, 0xFF}, Same(2), Same(2), Same(2)},  // 37
    {{0x1, 0x1, 0x4, 0x2, 0xD, 0xFF, 0xFF}, Same(2), Same(2), Same(2)},  // 38
    {{0x1, 0x1, 0x4, 0x8, 0xD, 0xFF, 0xFF}, Same(2), Same(2), Same(2)},  // 39
    {{0x1, 0x1, 0x4, 0x20, 0xD, 0xFF, 0xFF}, Same(2), Same(2), Same(2)},  // 40
    {{0x1, 0x1, 0x4, 0x10, 0xC, 0xFF, 0xFF}, Same(2), Same(2), Same(2)},  // 41
    {{0x1, 0x1, 0x4, 0x1, 0x2, 0xFF, 0xFF}, Same(11), Same(11), Same(11)},  // 42
    {{0x1, 0x1, 0x4, 0x4, 0x2, 0xFF, 0xFF}, Same(11), Same(11), Same(11)},  // 43
    {{0x1, 0x1, 0x4, 0x2, 0x2, 0xFF, 0xFF}, Same(11), Same(11), Same(11)},  // 44
    {{0x1, 0x1, 0x4, 0x8, 0x2, 0xFF, 0xFF}, Same(11), Same(11), Same(11)},  // 45
    {{0x1, 0x1, 0x4, 0x20, 0x2, 0xFF, 0xFF}, Same(11), Same(11), Same(11)},  // 46
    {{0x1, 0x1, 0x4, 0x10, 0x3, 0xFF, 0xFF}, Same(11), Same(11), Same(11)},  // 47
    {{0x2, 0x1, 0xB, 0xFF, 0x5, 0x2, 0xFF}, Same(5), Same(4), Same(5)},  // 48
    {{0x2, 0x1, 0xB, 0xFF, 0x2, 0x2, 0xFF}, Same(3), Same(4), Same(3)},  // 49
    {{0x2, 0x1, 0xB, 0xFF, 0x8, 0x2, 0xFF}, Same(6), Same(6), Same(6)},  // 50
    {{0x2, 0x1, 0x1, 0xFF, 0xFF, 0x1, 0xFF}, Same(1), Same(1), Same(1)},  // 51
    {{0x2, 0x1, 0x4, 0xFF, 0xD, 0xFF, 0xFF}, Same(2), Same(2), Same(2)},  // 52
    {{0x2, 0x1, 0x4, 0xFF, 0x2, 0xFF, 0xFF}, Same(11), Same(11), Same(11)},  // 53
    {{0x4, 0x1, 0xB, 0xFF, 0x5, 0x2, 0xFF}, Same(5), Same(4), Same(5)},  // 54
    {{0x4, 0x1, 0xB, 0xFF, 0x2, 0x2, 0xFF}, Same(3), Same(4), Same(3)},  // 55
    {{0x4, 0x1, 0xB, 0xFF, 0x8, 0x2, 0xFF}, Same(6), Same(6), Same(6)},  // 56
    {{0x4, 0x1, 0x1, 0xFF, 0xFF, 0x1, 0xFF}, Same(1), Same(1), Same(1)},  // 57
    {{0x4, 0x1, 0x4, 0xFF, 0xD, 0xFF, 0xFF}, Same(2), Same(2), Same(2)},  // 58
    {{0x4, 0x1, 0x4, 0xFF, 0x2, 0xFF, 0xFF}, Same(11), Same(11), Same(11)},  // 59
    {{0x8, 0x1, 0xB, 0xFF, 0x5, 0x2, 0xFF}, Same(5), Same(4), Same(5)},  // 60
    {{0x8, 0x1, 0xB, 0xFF, 0x2, 0x2, 0xFF}, Same(3), Same(4), Same(3)},  // 61
    {{0x8, 0x1, 0xB, 0xFF, 0x8, 0x2, 0xFF}, Same(6), Same(6), Same(6)},  // 62
    {{0x8, 0x1, 0x1, 0xFF, 0xFF, 0x1, 0xFF}, Same(1), Same(1), Same(1)},  // 63
    {{0x8, 0x1, 0x4, 0xFF, 0xD, 0xFF, 0xFF}, Same(2), Same(2), Same(2)},  // 64
    {{0x8, 0x1, 0x4, 0xFF, 0x2, 0xFF, 0xFF}, Same(11), Same(11), Same(11)},  // 65
    {{0xFF, 0x4, 0xB, 0xFF, 0x5, 0x2, 0xFF}, Same(5), Same(4), Same(5)},  // 66
    {{0xFF, 0x4, 0xB, 0xFF, 0x2, 0x2, 0xFF}, Same(3), Same(4), Same(3)},  // 67
    {{0xFF, 0x4, 0xB, 0xFF, 0x8, 0x2, 0xFF}, Same(6), Same(6), Same(6)},  // 68
    {{0xFF, 0x4, 0x1, 0xFF, 0xFF, 0x1, 0xFF}, Same(1), Same(1), Same(1)},  // 69
    {{0xFF, 0x4, 0x4, 0xFF, 0xD, 0xFF, 0xFF}, Same(2), Same(2), Same(2)},  // 70
    {{0xFF, 0x4, 0x4, 0xFF, 0x2, 0xFF, 0xFF}, Same(11), Same(11), Same(11)},  // 71
}};

// Joins masks and numbers by position, so the list must follow the member order of ScreenRuleRow
// exactly; a member added there has to be added here too.
constexpr ScreenRuleRow MakeScreenRow(const ScreenMasks& m, const Screens& n) {
  return {m.a, m.c, m.q, m.t, m.s, m.g, m.h, n.text, n.graphics, n.images};
}

// Column is chosen at compile time, for example &SharedScreenRow::kmvLaser. Another table with the
// same masks needs only a new member in SharedScreenRow and its numbers in each row.
template <Screens SharedScreenRow::*Column>
constexpr std::array<ScreenRuleRow, 71> SharedScreenTable() {
  std::array<ScreenRuleRow, 71> rows{};
  for (size_t i = 0; i < rows.size(); ++i)
    rows[i] = MakeScreenRow(kSharedScreenRows[i].masks, kSharedScreenRows[i].*Column);
  return rows;
}

// "PINTLE": the "HarrowV2" rows, with the gray rows 1 to 3 for halftone
// only, and gray standard-quality jobs without halftone or guarantee given
// screen 1 after row 4.
inline constexpr size_t kPintleHalftoneRows = 3;
// Counted from 0, so the added row is the fifth of the finished table, between shared rows 4 and
// 5.
inline constexpr size_t kPintleAddedRow = 4;  // index of the added row
// Reads as adjustment 0x1, Gray, Standard quality, any image type and screen, guarantee Off,
// halftone Off. These jobs no longer meet rows 1 to 3 once those ask for halftone On, and get
// screen 1 here.
inline constexpr ScreenRuleRow kPintleAdded = {0x1, 0x2, 0x1, kJclRuleAny, kJclRuleAny, 0x2, 0x2, 1, 1, 1};

// Copies the base with two running indexes: i counts base rows, out counts written rows. Base rows
// 0 to 3 keep their index, the added row takes 4, and base rows 4 to 70 move to 5 to 71, which
// fills all 72 places.
constexpr std::array<ScreenRuleRow, 72> PintleScreenTable() {
  const std::array<ScreenRuleRow, 71> base = SharedScreenTable<&SharedScreenRow::harrowV2>();
  std::array<ScreenRuleRow, 72> rows{};
  size_t out = 0;
  for (size_t i = 0; i < base.size(); ++i) {
    // Up to this point out equals i, so the constant serves both as the base row to insert before
    // and as the index in the result. The insertion must come before the copy of base[i], or the
    // new row would land one place later.
    if (i == kPintleAddedRow) rows[out++] = kPintleAdded;
    rows[out] = base[i];
    // Has to follow the copy, which would otherwise put the base's 0xFF back. Only h changes; the
    // numbers stay those of harrowV2.
    if (i < kPintleHalftoneRows) rows[out].h = 0x1;
    ++out;
  }
  return rows;
}

// Colour processing: TCPR, GCPR, ICPR, then TUCR, GUCR, IUCR.
struct ColorNumbers {
  // In each row of both columns the last three either repeat the first three or are all 0, and a 0
  // writes no line.
  int32_t tcpr, gcpr, icpr, tucr, gucr, iucr;
};
// Screen and halftone have no mask here, so they cannot influence the colour numbers.
struct ColorMasks {
  uint16_t a, c, q, t, g;
};
struct SharedColorRow {
  ColorMasks masks;
  // The columns differ only in the rows with g 0x2. There pintle has the numbers that standard
  // keeps for guaranteed jobs: row 1 has 3, 3, 4 in pintle, as row 7 has in both.
  ColorNumbers standard, pintle;
};
// No row has the Gray bit (0x2) in c, so a gray job gets no colour-processing lines. Example for
// standard: adjustment 0x1, Auto colour, Standard quality, Photo and guarantee Off meet row 3 and
// give 22 on all six lines; with guarantee On the job meets row 9 and gives 1 on the first three
// lines and no others.
inline constexpr std::array<SharedColorRow, kColorProcessingRuleRows> kSharedColorRows = {{
    {{0x1, 0x1, 0xB, 0x1, 0x2}, {24, 24, 25, 24, 24, 25}, {3, 3, 4, 3, 3, 4}},  // 1
    {{0x1, 0x1, 0xB, 0x4, 0x2}, {26, 26, 27, 26, 26, 27}, {5, 5, 6, 5, 5, 6}},  // 2
    {{0x1, 0x1, 0xB, 0x2, 0x2}, {22, 22, 22, 22, 22, 22}, {1, 1, 1, 1, 1, 1}},  // 3
    {{0x1, 0x1, 0xB, 0x8, 0x2}, {23, 23, 23, 23, 23, 23}, {2, 2, 2, 2, 2, 2}},  // 4
    {{0x1, 0x1, 0xB, 0x20, 0x2}, {32, 32, 32, 32, 32, 32}, {11, 11, 11, 11, 11, 11}},  // 5
    {{0x1, 0x1, 0xB, 0x10, 0x2}, {36, 36, 36, 36, 36, 36}, {13, 13, 13, 13, 13, 13}},  // 6
    {{0x1, 0x1, 0x1, 0x1, 0x1}, {3, 3, 4, 0, 0, 0}, {3, 3, 4, 0, 0, 0}},  // 7
    {{0x1, 0x1, 0x1, 0x4, 0x1}, {5, 5, 6, 0, 0, 0}, {5, 5, 6, 0, 0, 0}},  // 8
    {{0x1, 0x1, 0x1, 0x2, 0x1}, {1, 1, 1, 0, 0, 0}, {1, 1, 1, 0, 0, 0}},  // 9
    {{0x1, 0x1, 0x1, 0x8, 0x1}, {2, 2, 2, 0, 0, 0}, {2, 2, 2, 0, 0, 0}},  // 10
    {{0x1, 0x1, 0x1, 0x20, 0x1}, {11, 11, 11, 0, 0, 0}, {11, 11, 11, 0, 0, 0}},  // 11
    {{0x1, 0x1, 0x1, 0x10, 0x1}, {13, 13, 13, 0, 0, 0}, {13, 13, 13, 0, 0, 0}},  // 12
    {{0x1, 0x1, 0x4, 0x1, 0xFF}, {3, 3, 4, 0, 0, 0}, {3, 3, 4, 0, 0, 0}},  // 13
    {{0x1, 0x1, 0x4, 0x4, 0xFF}, {5, 5, 6, 0, 0, 0}, {5, 5, 6, 0, 0, 0}},  // 14
    {{0x1, 0x1, 0x4, 0x2, 0xFF}, {1, 1, 1, 0, 0, 0}, {1, 1, 1, 0, 0, 0}},  // 15
    {{0x1, 0x1, 0x4, 0x8, 0xFF}, {2, 2, 2, 0, 0, 0}, {2, 2, 2, 0, 0, 0}},  // 16
    {{0x1, 0x1, 0x4, 0x20, 0xFF}, {11, 11, 11, 0, 0, 0}, {11, 11, 11, 0, 0, 0}},  // 17
    {{0x1, 0x1, 0x4, 0x10, 0xFF}, {13, 13, 13, 0, 0, 0}, {13, 13, 13, 0, 0, 0}},  // 18
    {{0x2, 0x1, 0x3, 0xFF, 0x2}, {29, 29, 22, 29, 29, 22}, {8, 8, 1, 8, 8, 1}},  // 19
    {{0x2, 0x1, 0x1, 0xFF, 0x1}, {8, 8, 1, 0, 0, 0}, {8, 8, 1, 0, 0, 0}},  // 20
    {{0x2, 0x1, 0x4, 0xFF, 0xFF}, {8, 8, 1, 0, 0, 0}, {8, 8, 1, 0, 0, 0}},  // 21
    {{0x4, 0x1, 0x3, 0xFF, 0x2}, {29, 29, 22, 29, 29, 22}, {8, 8, 1, 8, 8, 1}},  // 22
    {{0x4, 0x1, 0x1, 0xFF, 0x1}, {8, 8, 1, 0, 0, 0}, {8, 8, 1, 0, 0, 0}},  // 23
    {{0x4, 0x1, 0x4, 0xFF, 0xFF}, {8, 8, 1, 0, 0, 0}, {8, 8, 1, 0, 0, 0}},  // 24
    {{0x8, 0x1, 0x3, 0xFF, 0x2}, {28, 28, 28, 28, 28, 28}, {7, 7, 7, 7, 7, 7}},  // 25
    {{0x8, 0x1, 0x1, 0xFF, 0x1}, {7, 7, 7, 0, 0, 0}, {7, 7, 7, 0, 0, 0}},  // 26
    {{0x8, 0x1, 0x4, 0xFF, 0xFF}, {7, 7, 7, 0, 0, 0}, {7, 7, 7, 0, 0, 0}},  // 27
    {{0xFF, 0x4, 0x3, 0xFF, 0x2}, {28, 28, 28, 28, 28, 28}, {7, 7, 7, 7, 7, 7}},  // 28
    {{0xFF, 0x4, 0x1, 0xFF, 0x1}, {7, 7, 7, 0, 0, 0}, {7, 7, 7, 0, 0, 0}},  // 29
    {{0xFF, 0x4, 0x4, 0xFF, 0xFF}, {7, 7, 7, 0, 0, 0}, {7, 7, 7, 0, 0, 0}},  // 30
}};

// The length comes from the same constant that bounds the search. FindColorProcessingRule takes no
// count, so a table of any other length must not be handed to it.
template <ColorNumbers SharedColorRow::*Column>
constexpr std::array<ColorProcessingRuleRow, kColorProcessingRuleRows> SharedColorTable() {
  std::array<ColorProcessingRuleRow, kColorProcessingRuleRows> rows{};
  for (size_t i = 0; i < rows.size(); ++i) {
    const ColorMasks& m = kSharedColorRows[i].masks;
    const ColorNumbers& n = kSharedColorRows[i].*Column;
    // Five masks, then six numbers, all by position in the order of ColorProcessingRuleRow.
    rows[i] = {m.a, m.c, m.q, m.t, m.g, n.tcpr, n.gcpr, n.icpr, n.tucr, n.gucr, n.iucr};
  }
  return rows;
}

// Resolution: dots per inch, bits per pixel, raster mode, quality mode.
struct ResolutionNumbers {
  // The two modes are codes that become words when written: raster mode 1 is RASTER, 2 KMVFAST, 4
  // KMVQUALITY; quality mode 0 writes no line.
  int32_t resolution, bitsPerPixel, rasterMode, qualityMode;
};
// Quality comes first here, unlike in the screen and colour masks, so mask lists cannot be copied
// between the tables.
struct ResolutionMasks {
  uint16_t q, c, h, g;
};
// The "Harrow" and "KMV" tables end after row 8; half speed (row 9) is
// only for "PINTLE" and "HarrowV2".
struct SharedResolutionRow {
  ResolutionMasks masks;
  // Only pintle tells halftone On from Off for gray jobs: its row 5 has 1 bit per pixel where row
  // 3 has 8. The other columns repeat rows 3 and 4 in rows 5 and 6.
  ResolutionNumbers harrow, kmv, pintle, harrowV2;
};
// In c, 0x5 takes Auto and the dual colours, 0x2 Gray. Row 5 in pintle covers gray Standard jobs
// with guarantee and halftone Off, the kind that kPintleAdded serves among the screens. Example
// for kmv: Auto colour, Standard quality and guarantee Off meet row 1 and give 300 dpi, 8 bits and
// KMVFAST; HighQuality meets row 7 and gives KMVQUALITY instead.
inline constexpr std::array<SharedResolutionRow, 8> kSharedResolutionRows = {{
    {{0x1, 0x5, 0xFF, 0x2}, {600, 8, 1, 0}, {300, 8, 2, 0}, {600, 8, 1, 1}, {600, 8, 1, 1}},  // 1
    {{0x1, 0x5, 0xFF, 0x1}, {600, 1, 1, 0}, {600, 1, 1, 0}, {600, 1, 1, 1}, {600, 1, 1, 1}},  // 2
    {{0x1, 0x2, 0x1, 0x2}, {600, 8, 1, 0}, {300, 8, 2, 0}, {600, 8, 1, 1}, {600, 8, 1, 1}},  // 3
    {{0x1, 0x2, 0x1, 0x1}, {600, 1, 1, 0}, {600, 1, 1, 0}, {600, 1, 1, 1}, {600, 1, 1, 1}},  // 4
    {{0x1, 0x2, 0x2, 0x2}, {600, 8, 1, 0}, {300, 8, 2, 0}, {600, 1, 1, 1}, {600, 8, 1, 1}},  // 5
    {{0x1, 0x2, 0x2, 0x1}, {600, 1, 1, 0}, {600, 1, 1, 0}, {600, 1, 1, 1}, {600, 1, 1, 1}},  // 6
    {{0x2, 0xFF, 0xFF, 0xFF}, {600, 8, 1, 0}, {300, 8, 4, 0}, {600, 8, 1, 1}, {600, 8, 1, 1}},  // 7
    {{0x4, 0xFF, 0xFF, 0xFF}, {1200, 1, 1, 0}, {1200, 1, 1, 0}, {1200, 1, 1, 1}, {1200, 1, 1, 1}},  // 8
}};
struct HalfSpeedResolutionRow {
  ResolutionMasks masks;
  ResolutionNumbers pintle, harrowV2;
};
// Quality mode 2 is written as HIGHQUALITY, the one place in these tables where that word is
// chosen.
inline constexpr HalfSpeedResolutionRow kHalfSpeedResolutionRow =
    {{0x8, 0xFF, 0xFF, 0xFF}, {600, 8, 1, 2}, {600, 8, 1, 2}};

// By position again, in the order q, c, h, g and then the four numbers of ResolutionRuleRow.
constexpr ResolutionRuleRow MakeResolutionRow(const ResolutionMasks& m, const ResolutionNumbers& n) {
  return {m.q, m.c, m.h, m.g, n.resolution, n.bitsPerPixel, n.rasterMode, n.qualityMode};
}

template <ResolutionNumbers SharedResolutionRow::*Column>
constexpr std::array<ResolutionRuleRow, 8> SharedResolutionTable() {
  std::array<ResolutionRuleRow, 8> rows{};
  for (size_t i = 0; i < rows.size(); ++i)
    rows[i] = MakeResolutionRow(kSharedResolutionRows[i].masks, kSharedResolutionRows[i].*Column);
  return rows;
}

// The two columns belong to different row types, so they are passed separately; both must name the
// same imager, which the compiler cannot check.
template <ResolutionNumbers SharedResolutionRow::*Column, ResolutionNumbers HalfSpeedResolutionRow::*HalfSpeed>
constexpr std::array<ResolutionRuleRow, 9> HalfSpeedResolutionTable() {
  std::array<ResolutionRuleRow, 9> rows{};
  const std::array<ResolutionRuleRow, 8> shared = SharedResolutionTable<Column>();
  for (size_t i = 0; i < shared.size(); ++i) rows[i] = shared[i];
  // Index 8 follows the eight shared rows. Its quality mask 0x8 shares no bit with their 0x1, 0x2
  // and 0x4, so the added row cannot take a job from them or lose one to them.
  rows[8] = MakeResolutionRow(kHalfSpeedResolutionRow.masks, kHalfSpeedResolutionRow.*HalfSpeed);
  return rows;
}

}  // namespace jcl_rules

// Inline constexpr objects live as long as the program, so the spans handed out over them never
// dangle.
inline constexpr std::array<ScreenRuleRow, 71> ScreenRules_Harrow =
    jcl_rules::SharedScreenTable<&jcl_rules::SharedScreenRow::harrow>();
inline constexpr std::array<ScreenRuleRow, 71> ScreenRules_KMVLaser =
    jcl_rules::SharedScreenTable<&jcl_rules::SharedScreenRow::kmvLaser>();
inline constexpr std::array<ScreenRuleRow, 71> ScreenRules_HarrowV2 =
    jcl_rules::SharedScreenTable<&jcl_rules::SharedScreenRow::harrowV2>();
// One row longer than its siblings; callers take the length from the span and must not assume 71.
inline constexpr std::array<ScreenRuleRow, 72> ScreenRules_PINTLE = jcl_rules::PintleScreenTable();
// Gray jobs with adjustment 0x1 only; guarantee and halftone do not matter. At Standard quality,
// Fineness gives 2 and Gradation 1, while Auto and Standard screens have no row and so write
// nothing. At HighResolution, Fineness gives 11 and the other screens 2.
inline constexpr std::array<ScreenRuleRow, 4> ScreenRules_Mono = {{
    {0x1, 0x2, 0xB, 0xFF, 0x2, 0xFF, 0xFF, 2, 2, 2},
    {0x1, 0x2, 0xB, 0xFF, 0x8, 0xFF, 0xFF, 1, 1, 1},
    {0x1, 0x2, 0x4, 0xFF, 0xD, 0xFF, 0xFF, 2, 2, 2},
    {0x1, 0x2, 0x4, 0xFF, 0x2, 0xFF, 0xFF, 11, 11, 11},
}};

inline constexpr std::array<ColorProcessingRuleRow, kColorProcessingRuleRows> ColorProcessingRules_Standard =
    jcl_rules::SharedColorTable<&jcl_rules::SharedColorRow::standard>();
inline constexpr std::array<ColorProcessingRuleRow, kColorProcessingRuleRows> ColorProcessingRules_PINTLE =
    jcl_rules::SharedColorTable<&jcl_rules::SharedColorRow::pintle>();

inline constexpr std::array<ResolutionRuleRow, 8> ResolutionRules_Harrow =
    jcl_rules::SharedResolutionTable<&jcl_rules::SharedResolutionRow::harrow>();
inline constexpr std::array<ResolutionRuleRow, 8> ResolutionRules_KMV =
    jcl_rules::SharedResolutionTable<&jcl_rules::SharedResolutionRow::kmv>();
// Row 5 gives 1 bit per pixel in this table and 8 in ResolutionRules_HarrowV2; the rest is equal.
inline constexpr std::array<ResolutionRuleRow, 9> ResolutionRules_PINTLE =
    jcl_rules::HalfSpeedResolutionTable<&jcl_rules::SharedResolutionRow::pintle,
                                        &jcl_rules::HalfSpeedResolutionRow::pintle>();
inline constexpr std::array<ResolutionRuleRow, 9> ResolutionRules_HarrowV2 =
    jcl_rules::HalfSpeedResolutionTable<&jcl_rules::SharedResolutionRow::harrowV2,
                                        &jcl_rules::HalfSpeedResolutionRow::harrowV2>();
// 1 bit per pixel throughout: Standard quality takes gray jobs at 600 dpi, HighResolution any
// named colour at 1200. HighQuality and HalfSpeed have no row, and quality mode 0 leaves out DDQM.
inline constexpr std::array<ResolutionRuleRow, 5> ResolutionRules_Mono = {{
    {0x1, 0x2, 0x1, 0x2, 600, 1, 1, 0},
    {0x1, 0x2, 0x1, 0x1, 600, 1, 1, 0},
    {0x1, 0x2, 0x2, 0x2, 600, 1, 1, 0},
    {0x1, 0x2, 0x2, 0x1, 600, 1, 1, 0},
    {0x4, 0xFF, 0xFF, 0xFF, 1200, 1, 1, 0},
}};

// Row counts: the device expects these tables as they stand.
static_assert(ScreenRules_Harrow.size() == 71 && ScreenRules_KMVLaser.size() == 71 &&
              ScreenRules_HarrowV2.size() == 71);
static_assert(ScreenRules_PINTLE.size() == 72 && ScreenRules_Mono.size() == 4);
// 30 is written out, so changing kColorProcessingRuleRows alone stops the build here.
static_assert(ColorProcessingRules_Standard.size() == 30 && ColorProcessingRules_PINTLE.size() == 30);
static_assert(ResolutionRules_Harrow.size() == 8 && ResolutionRules_KMV.size() == 8);
static_assert(ResolutionRules_PINTLE.size() == 9 && ResolutionRules_HarrowV2.size() == 9);
static_assert(ResolutionRules_Mono.size() == 5);
// The "PINTLE" changes stand where they belong.
static_assert(ScreenRules_PINTLE[jcl_rules::kPintleAddedRow].h == 0x2 &&
              ScreenRules_PINTLE[jcl_rules::kPintleAddedRow].tscr == 1);
// The first row asks for halftone On, the fourth is untouched, and the sixth equals the fifth of
// the base, which shows the shift by one after the added row.
static_assert(ScreenRules_PINTLE[0].h == 0x1 && ScreenRules_PINTLE[3].h == kJclRuleAny &&
              ScreenRules_PINTLE[5].s == ScreenRules_HarrowV2[4].s);

}  // namespace Otpf
