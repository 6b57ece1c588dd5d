// The layer rules of the finishing preview and their tables. Each rule
// builds a row index from a few small digits of the settings record (the
// first element a start value, each further digit d of base b turning the
// index i into i * b + d), looks the row up and appends its bitmap and
// place. A digit out of its range makes its rule add nothing and fail.

#include <array>
#include <utility>

#include "ui/tabs/FinishingBitmap.h"

namespace Otpf {
namespace {

// Turns a record of print settings into the list of bitmaps and places that make up the finishing
// preview. Build picks one chain of rules, for perfect binding, plain pages, posters or booklets,
// and adds the status icons only if that chain succeeds. The rules get their digits from small
// helper functions, combine them in an Index and fetch a Row through Lookup, which gives nothing
// for a spoiled index. Layers collect in m_layers in the order of the calls, and the subset rules
// rely on that order to shift just the layers they added. The tables are computed at compile time,
// and each must keep the digit order of the rule that reads it.
struct Row {
  UINT32 id;
  INT32 x;
  INT32 y;
};

struct Point {
  INT32 x;
  INT32 y;
};

// Page images lie at these places on an upright and on a sideways sheet.
constexpr Point kUpright{104, 24};
constexpr Point kSideways{96, 36};

// The sheet is drawn sideways for landscape paper (O 1) with 1, 4, 9 or 16
// pages a sheet, and for portrait paper (O 0) with 2, 8 or more.
constexpr bool IsSideways(int o, int nup) {
  const bool squareGrid = nup == 1 || nup == 4 || nup == 9 || nup == 16;
  return squareGrid ? o == 1 : o == 0;
}

constexpr Point PagePlace(int o, int nup) { return IsSideways(o, nup) ? kSideways : kUpright; }

// Back-side places by (f, sheet sideways, D).
constexpr Point kBackPlaces[8] = {{140, 7}, {107, 7}, {79, 72}, {79, 39}, {87, 88}, {87, 23}, {160, 19}, {95, 19}};
// The flags f and d must be 0 or 1 to stay within the eight places: f 1 on a sideways sheet with d
// 0 is 4 + 2 + 0, the place {160, 19}.
constexpr Point BackPlace(int f, bool sideways, int d) { return kBackPlaces[f * 4 + (sideways ? 2 : 0) + d]; }

// The pages a sheet of the N-up tables' g digit: 2, 4, 8, 16 and the rest.
constexpr int kNupOfG[5] = {2, 4, 8, 16, 32};

template <size_t N>
using Table = std::array<Row, N>;

constexpr Table<2> kPaper{{{23301, 95, 15}, {23302, 87, 27}}};

constexpr Table<4> MakeOneUpPages() {
  Table<4> t{};
  // Rows are (O, R), so the upper bit is O. Row 2 is O 1 with R 0: bitmap 23305 at the sideways
  // place.
  for (int row = 0; row < 4; ++row) {
    const Point p = PagePlace(row >> 1, 1);
    t[row] = Row{static_cast<UINT32>(23303 + row), p.x, p.y};
  }
  return t;
}
constexpr Table<4> kOneUpPages = MakeOneUpPages();

// Tables whose places follow O only: `first` for O 0, `second` for O 1;
// `oShift` is the bit of O in the row.
template <size_t N>
constexpr Table<N> MakeByO(UINT32 base, int oShift, Point first, Point second) {
  Table<N> t{};
  for (size_t row = 0; row < N; ++row) {
    const Point p = ((row >> oShift) & 1) == 0 ? first : second;
    t[row] = Row{static_cast<UINT32>(base + row), p.x, p.y};
  }
  return t;
}
// Rows (O, Q, N, R) with Q of base 2, which puts O at bit 3. The sideways place comes first
// because portrait paper with two pages is drawn sideways.
constexpr Table<16> kTwoUpPages = MakeByO<16>(23307, 3, kSideways, kUpright);
// Here Q has base 4 and takes two bits, so O moves up to bit 4.
constexpr Table<32> kNineUpPages = MakeByO<32>(26181, 4, kUpright, kSideways);
// Rows (O, N, R) without the page order, which kOtherNupOrder supplies as a layer of its own.
constexpr Table<8> kOtherNupPages = MakeByO<8>(23419, 2, kSideways, kUpright);
constexpr Table<32> kOtherNupOrder = MakeByO<32>(23471, 4, kSideways, kUpright);

// (g, O, Q, N, R) with g 0, 1, 2 for 4, 8 and 16 pages, Q of base 4.
constexpr Table<96> MakeGridPages() {
  Table<96> t{};
  constexpr int nups[3] = {4, 8, 16};
  for (int row = 0; row < 96; ++row) {
    // Each g spans 32 rows and O is bit 4 within them. Row 53 is g 1, O 1, Q 1, N 0, R 1: bitmap
    // 23376, upright because eight pages on landscape paper are.
    const Point p = PagePlace((row >> 4) & 1, nups[row / 32]);
    t[row] = Row{static_cast<UINT32>(23323 + row), p.x, p.y};
  }
  return t;
}
constexpr Table<96> kGridPages = MakeGridPages();

// Rows (O, R): with R 1 the mark moves down the page, from y 24 to 101 or from 36 to 89.
constexpr Table<4> kOneUpColourMark{{{23427, 104, 24}, {23428, 104, 101}, {23429, 96, 36}, {23430, 96, 89}}};

// (g, O, N, R) with g 0 to 4 for 2, 4, 8, 16 and more pages and 5 for 9.
// The mark sits at the corner of the first page image; on 2-up sheets it
// moves with the order of the pages.
constexpr Table<48> MakeNupColourMark() {
  Table<48> t{};
  constexpr Row twoUp[8] = {{23431, 96, 36},  {23432, 96, 90},  {23433, 130, 36}, {23434, 96, 36},
                            {23435, 104, 24}, {23436, 104, 58}, {23437, 104, 24}, {23438, 158, 24}};
  constexpr int nups[6] = {2, 4, 8, 16, 32, 9};
  for (int row = 0; row < 48; ++row) {
    // The first eight rows have places of their own, since the mark does not stay at one corner
    // there.
    if (row < 8) {
      t[row] = twoUp[row];
      continue;
    }
    // The bitmaps for nine pages lie in a separate block: row 40 is 26213, while row 39 is still
    // 23431 + 39 = 23470.
    const UINT32 id = row < 40 ? static_cast<UINT32>(23431 + row) : static_cast<UINT32>(26213 + row - 40);
    const Point p = PagePlace((row >> 2) & 1, nups[row / 8]);
    t[row] = Row{id, p.x, p.y};
  }
  return t;
}
constexpr Table<48> kNupColourMark = MakeNupColourMark();

// (f, O, D, R): the 1-up back side.
constexpr Table<16> MakeOneUpBack() {
  Table<16> t{};
  for (int row = 0; row < 16; ++row) {
    const int f = row >> 3;
    const Point p = BackPlace(f, ((row >> 2) & 1) == 1, (row >> 1) & 1);
    // The bitmaps of the two halves are not adjacent: f 0 has 23503 to 23510, f 1 has 23591 to
    // 23598, and those of kNupBack fill the gap between them.
    t[row] = Row{static_cast<UINT32>(row < 8 ? 23503 + row : 23591 + row - 8), p.x, p.y};
  }
  return t;
}
constexpr Table<16> kOneUpBack = MakeOneUpBack();

// (5f + g, O, D, N, R): the N-up back side, g as in kNupOfG.
constexpr Table<160> MakeNupBack() {
  Table<160> t{};
  for (int row = 0; row < 160; ++row) {
    // Sixteen rows belong to each start value 5f + g. Start 7 is f 1 with g 2, eight pages, and
    // covers rows 112 to 127.
    const int start = row / 16;
    const int f = start / 5;
    const int o = (row >> 3) & 1;
    const Point p = BackPlace(f, IsSideways(o, kNupOfG[start % 5]), (row >> 2) & 1);
    t[row] = Row{static_cast<UINT32>(row < 80 ? 23511 + row : 23599 + row - 80), p.x, p.y};
  }
  return t;
}
constexpr Table<160> kNupBack = MakeNupBack();

// (5f + 3, O, D, N, R): the 9-up back side; only the rows of start 3 and 8
// are reached.
constexpr Table<144> MakeNineUpBack() {
  Table<144> t{};
  for (int row = 0; row < 144; ++row) {
    const int start = row / 16;
    // The table is kept this long so that nine pages can use the same 5f + g formula as the other
    // counts. The skipped rows stay zero, and Lookup would not reject them.
    if (start != 3 && start != 8) continue;
    const int f = start == 8 ? 1 : 0;
    const Point p = BackPlace(f, IsSideways((row >> 3) & 1, 9), (row >> 2) & 1);
    // The offsets 48 and 128 are the first rows of starts 3 and 8, so the bitmaps run from 26221
    // to 26236 and on from 26237 to 26252.
    t[row] = Row{static_cast<UINT32>(f == 0 ? 26221 + row - 48 : 26237 + row - 128), p.x, p.y};
  }
  return t;
}
constexpr Table<144> kNineUpBack = MakeNineUpBack();

// Rows (f, O, D, R). A bitmap of 0 means that no mark is to be seen, which is a valid outcome, so
// this table has to be read with OT_ADD_PICTURE_ROW.
constexpr Table<16> kOneUpColourBack{{{23679, 145, 16},
                                      {23680, 145, 93},
                                      {23681, 110, 16},
                                      {23682, 110, 93},
                                      {23429, 88, 78},
                                      {0, 0, 0},
                                      {0, 0, 0},
                                      {23429, 88, 47},
                                      {23427, 96, 94},
                                      {0, 0, 0},
                                      {0, 0, 0},
                                      {23427, 96, 31},
                                      {23679, 165, 28},
                                      {23680, 165, 81},
                                      {23681, 98, 28},
                                      {23682, 98, 81}}};

// The colour mark of the back side, (5f + g, O, D, N, R). The mark is
// drawn where the back side's first page shows; where the back side turns
// the mark out of sight (D 0 with N 1 on the first nine groups of the
// long-edge and short-edge halves) the row has none.
constexpr Table<160> MakeNupColourBack() {
  Table<160> t{};
  constexpr Row twoUpLong[8] = {{23683, 88, 77}, {0, 0, 0},       {23684, 122, 77}, {23685, 88, 77},
                                {0, 0, 0},       {23686, 88, 49}, {23687, 122, 42}, {23688, 88, 42}};
  UINT32 next = 23689;
  // Starts at 2 for the two empty rows already in twoUpLong.
  int empty = 2;
  for (int row = 0; row < 160; ++row) {
    if (row < 8) {
      t[row] = twoUpLong[row];
      continue;
    }
    const int inBlock = row % 8;
    // Rows 1 and 4 of a block of eight are D 0, N 0, R 1 and D 1, N 0, R 0. Two empty rows in each
    // of 18 blocks make 36, so from row 144 on every row has a mark.
    if ((inBlock == 1 || inBlock == 4) && empty < 36) {
      t[row] = Row{0, 0, 0};
      ++empty;
      continue;
    }
    const int start = row / 16;
    const int f = start / 5;
    const Point back = BackPlace(f, IsSideways((row >> 3) & 1, kNupOfG[start % 5]), (row >> 2) & 1);
    // Empty rows use up no bitmap, so the number cannot be derived from the row alone. Counting
    // reaches 23795 at row 148, and row 149 begins again at 23689.
    UINT32 id = next;
    if (row >= 158)
      id = row == 158 ? 23437 : 23438;  // the last two share the front's marks
    else
      next = next == 23795 ? 23689 : next + 1;
    // The mark sits one pixel inside the corner of the back page.
    t[row] = Row{id, back.x + 1, back.y + 1};
  }
  return t;
}
constexpr Table<160> kNupColourBack = MakeNupColourBack();

constexpr Table<144> MakeNineUpColourBack() {
  Table<144> t{};
  UINT32 next = 26253;
  for (int row = 0; row < 144; ++row) {
    const int start = row / 16;
    if (start != 3 && start != 8) continue;
    const int inBlock = row % 8;
    // Left at zero, as the skipped starts are, and without using up a bitmap. Each start therefore
    // takes 12 of them: 23 + 26230 is the first, 26264 the last of start 3, and start 8 follows at
    // 26265.
    if (inBlock == 1 || inBlock == 4) continue;
    const int f = start == 8 ? 1 : 0;
    const Point back = BackPlace(f, IsSideways((row >> 3) & 1, 9), (row >> 2) & 1);
    t[row] = Row{next++, back.x + 1, back.y + 1};
  }
  return t;
}
constexpr Table<144> kNineUpColourBack = MakeNineUpColourBack();

// Rows (f, O, D), where O is taken from the effective orientation.
constexpr Table<8> kBindingEdge{{{23796, 156, 7},
                                 {23797, 95, 7},
                                 {23798, 79, 88},
                                 {23799, 79, 27},
                                 {23800, 87, 104},
                                 {23801, 87, 15},
                                 {23802, 176, 19},
                                 {23803, 87, 19}}};

// Rows s * 2 + E.
constexpr Table<26> kStaples{
    {{23804, 97, 35},   {23805, 89, 43},  {23806, 97, 17},  {23806, 89, 29},  {23807, 111, 17},  {23808, 107, 29},
     {23809, 161, 17},  {23809, 177, 29}, {23810, 164, 35}, {23811, 180, 43}, {23812, 161, 105}, {23812, 177, 93},
     {23813, 111, 108}, {23814, 107, 96}, {23815, 97, 105}, {23815, 89, 93},  {23816, 110, 62},  {23817, 133, 42},
     {23818, 97, 35},   {0, 0, 0},        {0, 0, 0},        {23819, 107, 29}, {23820, 164, 35},  {0, 0, 0},
     {0, 0, 0},         {23821, 107, 96}}};

// Rows (p * 3 + h) * 2 + E.
constexpr Table<24> kPunches{
    {{23822, 98, 50},   {23823, 90, 54},  {23824, 98, 25},   {23825, 90, 37},  {23826, 98, 25},   {23827, 90, 37},
     {23828, 122, 18},  {23829, 122, 30}, {23830, 105, 18},  {23831, 97, 30},  {23832, 105, 18},  {23833, 97, 30},
     {23822, 163, 50},  {23823, 179, 54}, {23824, 163, 25},  {23825, 179, 37}, {23826, 163, 25},  {23827, 179, 37},
     {23828, 122, 107}, {23829, 122, 95}, {23830, 105, 107}, {23831, 97, 95},  {23832, 105, 107}, {23833, 97, 95}}};

// Rows (colour, O, grid, R). The grid has base 4, so O is bit 3 and the colour bit above it
// changes only the bitmap, not the place.
constexpr Table<32> kPosterSheets = MakeByO<32>(23990, 3, {93, 14}, {86, 28});
// Rows (O, grid), placed one pixel right of and below the poster sheet they mark.
constexpr Table<8> kCropMarks = MakeByO<8>(24026, 2, {94, 15}, {87, 29});
constexpr Table<4> kPosterStrips = MakeByO<4>(24022, 1, {93, 14}, {86, 28});

// Rows (S, B). These are the places of the first four booklet sheets with kSubsetOffsets already
// added: {100, 13} moved by {35, 29} is {135, 42}.
constexpr Table<4> kSubsetSheets{{{23834, 135, 42}, {23835, 79, 42}, {23836, 114, 64}, {23837, 114, 3}}};
constexpr Table<4> kSubsetFoldStaple{{{23838, 133, 65}, {23839, 132, 65}, {23840, 138, 62}, {23841, 137, 56}}};
constexpr Table<4> kFoldStaple{{{23838, 98, 36}, {23839, 167, 36}, {23840, 108, 27}, {23841, 108, 91}}};

// Rows (t, S, B): t changes the bitmap by four but not the place.
constexpr Table<8> MakeBookletSheets() {
  constexpr Point places[4] = {{100, 13}, {114, 13}, {85, 29}, {85, 38}};
  Table<8> t{};
  for (int row = 0; row < 8; ++row)
    t[row] = Row{static_cast<UINT32>(23842 + row), places[row % 4].x, places[row % 4].y};
  return t;
}
constexpr Table<8> kBookletSheets = MakeBookletSheets();

// Places of the booklet pages' rows 8 to 31 by (u, K, B).
constexpr Point BookletPagePlace(int row) {
  constexpr Point oddU[4] = {{85, 29}, {85, 38}, {100, 13}, {125, 13}};
  constexpr Point evenU[4] = {{100, 13}, {125, 13}, {85, 29}, {85, 38}};
  const int u = row / 8;
  // R is the lowest bit, so K and B are the two bits above it.
  const int kb = (row >> 1) & 3;
  // The order is swapped for u 2 because BookletNupBit inverts K for two and eight pages but not
  // for four. Both arrays therefore give the same place for the same sheet: sheet 0 with B 0 ends
  // at {100, 13} either way.
  return u == 2 ? evenU[kb] : oddU[kb];
}

constexpr Table<32> MakeBookletPages() {
  constexpr Point plain[4] = {{104, 22}, {139, 22}, {90, 34}, {94, 64}};
  Table<32> t{};
  for (int row = 0; row < 32; ++row) {
    if (row < 8) {
      // With u 0 only the odd rows, R 1, have a picture. Row 7 gives 23850 + 3 = 23853, and row 8
      // carries on with 23854.
      t[row] =
          (row & 1) == 1 ? Row{static_cast<UINT32>(23850 + row / 2), plain[row / 2].x, plain[row / 2].y} : Row{0, 0, 0};
      continue;
    }
    const Point p = BookletPagePlace(row);
    t[row] = Row{static_cast<UINT32>(23854 + row - 8), p.x, p.y};
  }
  return t;
}
constexpr Table<32> kBookletPages = MakeBookletPages();

constexpr Table<32> MakeBookletColourPages() {
  constexpr Point plain[8] = {{104, 22}, {104, 56}, {139, 22}, {139, 56}, {104, 34}, {93, 56}, {94, 64}, {105, 86}};
  Table<32> t{};
  for (int row = 0; row < 32; ++row) {
    // Unlike the plain pages, the colour ones have a picture in each of the first eight rows.
    const Point p = row < 8 ? plain[row] : BookletPagePlace(row);
    t[row] = Row{static_cast<UINT32>(23958 + row), p.x, p.y};
  }
  return t;
}
constexpr Table<32> kBookletColourPages = MakeBookletColourPages();

// (K, B, Q, R): places by (K, B), the pair's bits above `kbShift`.
template <size_t N>
constexpr Table<N> MakeBookletNup(UINT32 base, int kbShift, const Point (&places)[4]) {
  Table<N> t{};
  for (size_t row = 0; row < N; ++row) {
    // Q and R change only the bitmap; kbShift must be the number of bits they take together.
    const Point p = places[(row >> kbShift) & 3];
    t[row] = Row{static_cast<UINT32>(base + row), p.x, p.y};
  }
  return t;
}
constexpr Point kNupBookletSideFirst[4] = {{85, 29}, {85, 58}, {100, 13}, {135, 13}};
constexpr Point kNupBookletUprightFirst[4] = {{100, 13}, {135, 13}, {85, 29}, {85, 58}};
// Two pages have two page orders, so Q and R take 2 bits; the tables for four and eight pages have
// four orders and need 3.
constexpr Table<16> kBookletTwoUp = MakeBookletNup<16>(23878, 2, kNupBookletSideFirst);
constexpr Table<32> kBookletFourUp = MakeBookletNup<32>(23894, 3, kNupBookletUprightFirst);
constexpr Table<32> kBookletEightUp = MakeBookletNup<32>(23926, 3, kNupBookletSideFirst);

// Each pair of rows is one binding position, without and with the cover printing that picks the
// odd row.
constexpr Table<6> kPerfectBinding{
    {{28415, 95, 15}, {28700, 95, 15}, {28416, 97, 15}, {28701, 97, 15}, {28417, 83, 27}, {28702, 83, 27}}};

// The subset copies lie behind the booklet, moved by (S, B).
constexpr Point kSubsetOffsets[4] = {{35, 29}, {-35, 29}, {29, 35}, {29, -35}};

// The covers icon's bitmap of a row (v, s, k, c, b).
constexpr UINT32 CoversIconId(int row) {
  const int b = row % 2;
  const int c = (row / 2) % 3;
  const int k = (row / 6) % 2;
  const int s = (row / 12) % 2;
  const int v = row / 24;
  // Row 0 has nothing to show and so no icon. The other rows with s 0 and k 0 take 24174 to 24190.
  if (s == 0 && k == 0) return row == 0 ? 0 : static_cast<UINT32>(24173 + 6 * v + 2 * c + b);
  // With s or k set, 2s + k is at least 1, so these icons begin at 24185 + 6 = 24191, right after
  // the block above, and end at 24244.
  return static_cast<UINT32>(24185 + 18 * v + 6 * (2 * s + k) + 2 * c + b);
}

// An index under construction; a digit out of its range spoils it.
class Index {
 public:
  // Only a negative start is refused here. A start that is too large is caught by the size check
  // in Lookup.
  explicit Index(int start) : m_value(start), m_ok(start >= 0) {}
  Index& Add(int digit, int base = 2) {
    // A digit as large as its base would carry into the one before it and silently select another
    // row, so the index is marked bad instead. The mark is never taken back by later digits.
    if (digit < 0 || digit >= base) m_ok = false;
    m_value = m_value * base + digit;
    return *this;
  }
  bool Ok() const { return m_ok; }
  int Value() const { return m_value; }

 private:
  int m_value;
  bool m_ok;
};

// Being negative, it spoils any Index it is passed to, so most rules hand on a failed digit
// without testing it.
constexpr int kFail = -1;

}  // namespace

// Digits
// --------------------------------------------------------------------------------------

namespace {

int OrientationBit(UINT16 orientation) { return orientation == 1 ? 0 : orientation == 2 ? 1 : kFail; }

// (digit, base) of the page order.
std::pair<int, int> ImageOrderDigit(const FinishingPictureSettings& s) {
  // The two ranges do not overlap: orders 1 and 2 belong to two pages a sheet, 3 to 6 to the rest.
  // An order from the wrong range fails.
  if (s.nup == 2) return {s.imageOrder == 1 ? 0 : s.imageOrder == 2 ? 1 : kFail, 2};
  return {s.imageOrder >= 3 && s.imageOrder <= 6 ? s.imageOrder - 3 : kFail, 4};
}

// Gives 1 only where the N-up orientation is set and differs from that of the paper; 0 means not
// set.
int NupOrientationBit(const FinishingPictureSettings& s) {
  switch (s.nupOrientation) {
    case 0: return 0;
    case 1: return s.orientation == 2 ? 1 : 0;
    case 2: return s.orientation == 1 ? 1 : 0;
    default: return kFail;
  }
}

// Rotation 0 and 3 fix the bit, while 1 and 2 depend on the orientation and are each other's
// opposite. Rotation 1 gives 1 for landscape and 0 for portrait.
int RotationBit(const FinishingPictureSettings& s) {
  // The orientation in effect: the N-up one where it is set, else the paper's.
  const bool nupSet = s.nup != 1 && s.nupOrientation != 0;
  const bool landscape = nupSet ? s.nupOrientation == 2 : s.orientation != 1;
  switch (s.imageRotation) {
    case 0: return 0;
    case 1: return landscape ? 1 : 0;
    case 2: return landscape ? 0 : 1;
    case 3: return 1;
    default: return kFail;
  }
}

// Tells whether the sheet lies sideways, going by the orientation of the pages, which is the N-up
// one where set and else the paper's. Portrait pages give 1 with 2, 8 or 32 a sheet and 0 with 4,
// 9 or 16; landscape pages give the reverse.
int SheetBit(const FinishingPictureSettings& s) {
  switch (s.nup) {
    case 1: return s.orientation == 1 ? 0 : 1;
    case 2:
    case 8:
    case 32:
      if (s.orientation == 1) return s.nupOrientation == 2 ? 0 : 1;
      return s.nupOrientation == 1 ? 1 : 0;
    case 4:
    case 9:
    case 16:
      if (s.orientation == 1) return s.nupOrientation == 2 ? 1 : 0;
      return s.nupOrientation == 1 ? 0 : 1;
    default: return kFail;
  }
}

// The inverted bit goes with the sideways-first order of the places for two and eight pages, so
// both have to be changed together.
int BookletNupBit(const FinishingPictureSettings& s, bool rzl) {
  const int sheet = SheetBit(s);
  if (sheet == kFail) return kFail;
  return rzl && (s.nup == 2 || s.nup == 8) ? 1 - sheet : sheet;
}

// Says whether staples or punch holes lie on the far side of the sheet. In the near case the
// listed codes are those whose marks the tables put at the right, in the far case those at the
// bottom; staple code 6, the corner between them, counts in both. Other duplex values or
// orientations fail.
int FinishingSideBit(const FinishingPictureSettings& s) {
  const bool near = (s.duplex == 2 && s.effectiveOrientation == 1) || (s.duplex == 3 && s.effectiveOrientation == 2);
  const bool far = (s.duplex == 2 && s.effectiveOrientation == 2) || (s.duplex == 3 && s.effectiveOrientation == 1);
  if (near) {
    const UINT16 c = s.stapleCode;
    return c == 4 || c == 5 || c == 6 || c == 14 || s.punchCode == 3 ? 1 : 0;
  }
  if (far) {
    const UINT16 c = s.stapleCode;
    return c == 6 || c == 7 || c == 8 || c == 15 || s.punchCode == 4 ? 1 : 0;
  }
  return kFail;
}

// g of the page-image tables of 4, 8 and 16 pages.
int GridGroup(UINT16 nup) { return nup == 4 ? 0 : nup == 8 ? 1 : nup == 16 ? 2 : kFail; }
// g of the N-up back-side tables.
int BackGroup(UINT16 nup) {
  switch (nup) {
    case 2: return 0;
    case 4: return 1;
    case 8: return 2;
    case 16: return 3;
    case 32: return 4;
    default: return kFail;
  }
}
// The strip modes 0x0103 and 0x0104 are no grids and fail; RunPosterLayers does not use the digit
// for them.
int PosterGrid(UINT16 mode) {
  switch (mode) {
    case 0x0102: return 0;
    case 0x0202: return 1;
    case 0x0303: return 2;
    case 0x0404: return 3;
    default: return kFail;
  }
}
bool IsBookletNup(UINT16 nup) { return nup == 2 || nup == 4 || nup == 8; }

template <size_t N>
const Row* Lookup(const Table<N>& table, const Index& index) {
  // Checks the value as well as the digits, since the start of an index has no upper limit of its
  // own.
  if (!index.Ok() || index.Value() < 0 || static_cast<size_t>(index.Value()) >= N) return nullptr;
  return &table[static_cast<size_t>(index.Value())];
}

}  // namespace

// The rules
// ------------------------------------------------------------------------------------

#define OT_ADD_ROW(table, index)               \
  do {                                         \
    const Row* row = Lookup((table), (index)); \
    if (row == nullptr) return false;          \
    Add(row->id, row->x, row->y);              \
  } while (false)

// For tables with empty rows: bitmap 0 adds nothing and the rule goes on, while a missing row
// still makes the enclosing rule return false.
#define OT_ADD_PICTURE_ROW(table, index)            \
  do {                                              \
    const Row* row = Lookup((table), (index));      \
    if (row == nullptr) return false;               \
    if (row->id != 0) Add(row->id, row->x, row->y); \
  } while (false)

// Perfect binding takes precedence over the page layout. A layout other than 0, 1 or 2 has no
// chain and fails.
bool CFinishingLayers::Build() {
  bool main = false;
  if (m_s.perfectBinding == 1)
    main = AddPerfectBindingLayer();
  else if (m_s.pageLayout == 0)
    main = RunLayers();
  else if (m_s.pageLayout == 1)
    main = RunPosterLayers();
  else if (m_s.pageLayout == 2)
    main = RunBookletLayers();
  // Layers added before the failure are not removed here, so a false result can come with a partly
  // filled list.
  if (!main) return false;
  // The results of these five icons are ignored: one that cannot be chosen is left out. Only the
  // fold icon decides the result of Build.
  AddOrientationIcon();
  AddCollateIcon();
  AddCoversIcon();
  AddOverlayIcon();
  AddMixedSizeIcon();
  return AddFoldIcon();
}

// A paper, page, duplex or staple rule that fails merely leaves its layer out. The result depends
// on the punch rule alone, and is true when nothing is punched.
bool CFinishingLayers::RunLayers() {
  AddPaperLayer();
  AddPagesLayer();
  if (m_s.monochrome == 0) AddColourMarkLayer();
  // The page images for 32 carry no page order, so it is added separately.
  if (m_s.nup == 32) AddOtherNupOrderLayer();
  if (m_s.duplex != 1) {
    AddDuplexLayer(false);
    if (m_s.monochrome == 0) AddDuplexLayer(true);
    AddDuplexEdgeLayer();
  }
  if (m_s.stapleCode != 0) AddStapleLayer();
  return m_s.punchCode == 0 || AddPunchLayer();
}

bool CFinishingLayers::AddPaperLayer() {
  OT_ADD_ROW(kPaper, Index(OrientationBit(m_s.effectiveOrientation)));
  return true;
}

bool CFinishingLayers::AddPagesLayer() {
  const int o = OrientationBit(m_s.orientation);
  // A failed digit does no harm unless the chosen case uses it: one page a sheet needs neither the
  // page order nor the N-up orientation.
  const auto [q, qBase] = ImageOrderDigit(m_s);
  const int n = NupOrientationBit(m_s);
  const int r = RotationBit(m_s);
  switch (m_s.nup) {
    case 1: OT_ADD_ROW(kOneUpPages, Index(o).Add(r)); return true;
    case 2: OT_ADD_ROW(kTwoUpPages, Index(o).Add(q, qBase).Add(n).Add(r)); return true;
    case 4:
    case 8:
    // Eight pages on landscape paper with image order 4, no N-up orientation and rotation 3 give
    // the digits 1, 1, 1, 0, 1, which is row 53.
    case 16: OT_ADD_ROW(kGridPages, Index(GridGroup(m_s.nup)).Add(o).Add(q, qBase).Add(n).Add(r)); return true;
    case 9: OT_ADD_ROW(kNineUpPages, Index(o).Add(q, qBase).Add(n).Add(r)); return true;
    case 32: OT_ADD_ROW(kOtherNupPages, Index(o).Add(n).Add(r)); return true;
    default: return false;
  }
}

bool CFinishingLayers::AddColourMarkLayer() {
  const int o = OrientationBit(m_s.orientation);
  const int r = RotationBit(m_s);
  if (m_s.nup == 1) {
    OT_ADD_ROW(kOneUpColourMark, Index(o).Add(r));
    return true;
  }
  // Stays at kFail for a count without a group, which spoils the index and makes the rule return
  // false.
  int g = kFail;
  switch (m_s.nup) {
    case 2: g = 0; break;
    case 4: g = 1; break;
    case 8: g = 2; break;
    case 16: g = 3; break;
    case 32: g = 4; break;
    case 9: g = 5; break;
    default: break;
  }
  OT_ADD_ROW(kNupColourMark, Index(g).Add(o).Add(NupOrientationBit(m_s)).Add(r));
  return true;
}

bool CFinishingLayers::AddOtherNupOrderLayer() {
  const auto [q, qBase] = ImageOrderDigit(m_s);
  OT_ADD_ROW(kOtherNupOrder,
             Index(OrientationBit(m_s.orientation)).Add(q, qBase).Add(NupOrientationBit(m_s)).Add(RotationBit(m_s)));
  return true;
}

// Adds the back side or, with colour set, its colour mark. Both use the same index, so the picture
// and its mark must have tables of the same shape.
bool CFinishingLayers::AddDuplexLayer(bool colour) {
  const int f = m_s.duplex == 3 ? 1 : 0;
  const int o = OrientationBit(m_s.orientation);
  const int d = FinishingSideBit(m_s);
  const int n = NupOrientationBit(m_s);
  const int r = RotationBit(m_s);
  if (m_s.nup == 1) {
    const Index index = Index(f).Add(o).Add(d).Add(r);
    if (colour)
      OT_ADD_PICTURE_ROW(kOneUpColourBack, index);
    else
      OT_ADD_ROW(kOneUpBack, index);
    return true;
  }
  if (m_s.nup == 9) {
    // Gives start 3 or 8, the only two groups filled in the tables for nine pages.
    const Index index = Index(5 * f + 3).Add(o).Add(d).Add(n).Add(r);
    if (colour)
      OT_ADD_PICTURE_ROW(kNineUpColourBack, index);
    else
      OT_ADD_ROW(kNineUpBack, index);
    return true;
  }
  const int g = BackGroup(m_s.nup);
  // This has to be tested before the sum: with f 1 a g of -1 would give 4, a valid start that
  // belongs to 32 pages.
  if (g == kFail) return false;
  const Index index = Index(5 * f + g).Add(o).Add(d).Add(n).Add(r);
  if (colour)
    OT_ADD_PICTURE_ROW(kNupColourBack, index);
  else
    OT_ADD_ROW(kNupBack, index);
  return true;
}

// Goes by the effective orientation, as the paper, staples and punch holes do, while the page
// images go by the orientation of the paper setting.
bool CFinishingLayers::AddDuplexEdgeLayer() {
  OT_ADD_ROW(kBindingEdge,
             Index(m_s.duplex == 3 ? 1 : 0).Add(OrientationBit(m_s.effectiveOrientation)).Add(FinishingSideBit(m_s)));
  return true;
}

// Codes 9 and 10 look like 2 and 1; what sets them apart is that AddMixedSizeIcon accepts them.
bool CFinishingLayers::AddStapleLayer() {
  int s = kFail;
  switch (m_s.stapleCode) {
    case 1:
    case 10: s = 0; break;
    case 2:
    case 9: s = 1; break;
    case 3: s = 2; break;
    case 4: s = 3; break;
    case 5: s = 4; break;
    case 6: s = 5; break;
    case 7: s = 6; break;
    case 8: s = 7; break;
    case 11: s = 8; break;
    case 12: s = 9; break;
    case 13: s = 10; break;
    case 14: s = 11; break;
    case 15: s = 12; break;
    default: break;
  }
  // Code 6 on a sideways sheet is s 5, row 11: bitmap 23812 at {177, 93}.
  OT_ADD_ROW(kStaples, Index(s).Add(OrientationBit(m_s.effectiveOrientation)));
  return true;
}

bool CFinishingLayers::AddPunchLayer() {
  int p = kFail;
  switch (m_s.punchCode) {
    case 1:
    case 5: p = 0; break;
    case 2: p = 1; break;
    case 3: p = 2; break;
    case 4: p = 3; break;
    default: break;
  }
  // Punch code 3 with punchHoles 1 on an upright sheet is (2 * 3 + 1) * 2 + 0 = 14: bitmap 23824
  // at {163, 25}. A punchHoles value above 2 fails.
  OT_ADD_ROW(kPunches, Index(p).Add(m_s.punchHoles, 3).Add(OrientationBit(m_s.effectiveOrientation)));
  return true;
}

// Grid modes replace the page layers by one poster picture; strip modes keep the normal layers and
// add a strip to them. A missing row is noted in ok and does not stop the later layers.
bool CFinishingLayers::RunPosterLayers() {
  const bool strip = m_s.posterMode == 0x0103 || m_s.posterMode == 0x0104;
  const int o = OrientationBit(m_s.orientation);
  const int m = PosterGrid(m_s.posterMode);
  bool ok = true;
  if (strip) {
    ok = RunLayers();
  } else {
    // Colour, portrait, mode 0x0303 and no rotation give 1, 0, 2, 0, which is row 20: bitmap 24010
    // at {93, 14}.
    const Row* row = Lookup(kPosterSheets, Index(m_s.monochrome == 0 ? 1 : 0).Add(o).Add(m, 4).Add(RotationBit(m_s)));
    if (row != nullptr)
      Add(row->id, row->x, row->y);
    else
      ok = false;
  }
  if (!strip && m_s.posterCropMarks != 0) {
    const Row* row = Lookup(kCropMarks, Index(o).Add(m, 4));
    if (row != nullptr)
      Add(row->id, row->x, row->y);
    else
      ok = false;
  }
  if (strip) {
    const Row* row = Lookup(kPosterStrips, Index(o).Add(m_s.posterMode == 0x0104 ? 1 : 0));
    if (row != nullptr)
      Add(row->id, row->x, row->y);
    else
      ok = false;
  }
  return ok;
}

// Subset layers come first so that the booklet itself follows them in the list.
bool CFinishingLayers::RunBookletLayers() {
  bool ok = true;
  // The call stands before ok on purpose: with the operands swapped, the first failure would skip
  // the remaining rules.
  ok = AddSubsetSheetLayer() && ok;
  ok = AddSubsetPagesLayer(false) && ok;
  if (m_s.monochrome == 0) ok = AddSubsetPagesLayer(true) && ok;
  ok = AddSubsetFoldStapleLayer() && ok;
  ok = AddBookletSheetLayer() && ok;
  ok = AddBookletPagesLayer(false) && ok;
  if (m_s.monochrome == 0) ok = AddBookletPagesLayer(true) && ok;
  ok = AddBookletNupPagesLayer() && ok;
  ok = AddBookletFoldStapleLayer() && ok;
  return ok;
}

// Here count is the number of layers before the copy was added, so only the newer ones move. With
// S 0 and B 1 a sheet at {114, 13} goes to {79, 42}.
bool CFinishingLayers::MoveBySubsetOffset(size_t count) {
  const Index index = Index(SheetBit(m_s)).Add(m_s.bindEdge);
  if (!index.Ok()) return false;
  const Point offset = kSubsetOffsets[index.Value()];
  for (size_t i = count; i < m_layers.size(); ++i) {
    m_layers[i].x += offset.x;
    m_layers[i].y += offset.y;
  }
  return true;
}

bool CFinishingLayers::AddSubsetSheetLayer() {
  if (m_s.divide == 0) return true;
  // Tested even where no sheet is drawn, so a bad page count or binding edge fails for a divided
  // booklet in either case.
  const Index index = Index(SheetBit(m_s)).Add(m_s.bindEdge);
  if (!index.Ok()) return false;
  if (!m_rzl) return true;
  if (IsBookletNup(m_s.nup)) {
    const size_t count = m_layers.size();
    // If the sheet fails nothing was added, and the short circuit leaves out the move as well.
    return AddBookletSheetLayer() && MoveBySubsetOffset(count);
  }
  OT_ADD_ROW(kSubsetSheets, index);
  return true;
}

// Repeats the booklet's own pages at the subset's place. Where there is nothing to repeat it
// succeeds without adding anything.
bool CFinishingLayers::AddSubsetPagesLayer(bool colour) {
  if (!m_rzl || m_s.divide == 0 || !IsBookletNup(m_s.nup)) return true;
  const size_t count = m_layers.size();
  return AddBookletPagesLayer(colour) && MoveBySubsetOffset(count);
}

// Drawn whatever m_rzl says, unlike the subset's sheets and pages. Its table holds the shifted
// places already, so no move follows.
bool CFinishingLayers::AddSubsetFoldStapleLayer() {
  if (m_s.divide == 0 || m_s.foldAndStaple != 1) return true;
  OT_ADD_ROW(kSubsetFoldStaple, Index(SheetBit(m_s)).Add(m_s.bindEdge));
  return true;
}

bool CFinishingLayers::AddBookletSheetLayer() {
  const int t = m_rzl && IsBookletNup(m_s.nup) ? 1 : 0;
  OT_ADD_ROW(kBookletSheets, Index(t).Add(SheetBit(m_s)).Add(m_s.bindEdge));
  return true;
}

bool CFinishingLayers::AddBookletPagesLayer(bool colour) {
  int u = 0;
  if (m_rzl) u = m_s.nup == 2 ? 1 : m_s.nup == 4 ? 2 : m_s.nup == 8 ? 3 : 0;
  // With m_rzl set, two portrait pages, binding edge 0 and no rotation, the sheet bit 1 is
  // inverted to 0: row 8, bitmap 23854 at {85, 29}.
  const Index index = Index(u).Add(BookletNupBit(m_s, m_rzl)).Add(m_s.bindEdge).Add(RotationBit(m_s));
  if (colour)
    OT_ADD_PICTURE_ROW(kBookletColourPages, index);
  else
    OT_ADD_PICTURE_ROW(kBookletPages, index);
  return true;
}

bool CFinishingLayers::AddBookletNupPagesLayer() {
  if (!m_rzl || !IsBookletNup(m_s.nup)) return true;
  const auto [q, qBase] = ImageOrderDigit(m_s);
  // Four portrait pages with binding edge 1, image order 3 and no rotation give 0, 1, 0, 0, which
  // is row 8: bitmap 23902 at {135, 13}.
  const Index index = Index(BookletNupBit(m_s, m_rzl)).Add(m_s.bindEdge).Add(q, qBase).Add(RotationBit(m_s));
  if (m_s.nup == 2)
    OT_ADD_ROW(kBookletTwoUp, index);
  else if (m_s.nup == 4)
    OT_ADD_ROW(kBookletFourUp, index);
  else
    OT_ADD_ROW(kBookletEightUp, index);
  return true;
}

bool CFinishingLayers::AddBookletFoldStapleLayer() {
  if (m_s.foldAndStaple != 1) return true;
  OT_ADD_ROW(kFoldStaple, Index(SheetBit(m_s)).Add(m_s.bindEdge));
  return true;
}

bool CFinishingLayers::AddPerfectBindingLayer() {
  // The positions are not in table order: 0, 2 and 1 start at rows 0, 2 and 4.
  const int b = m_s.bindingPosition == 0 ? 0 : m_s.bindingPosition == 2 ? 2 : m_s.bindingPosition == 1 ? 4 : kFail;
  if (b == kFail || m_s.coverPrinting > 3) return false;
  // Position 2 with cover printing 3 is row 3, bitmap 28701 at {97, 15}.
  OT_ADD_ROW(kPerfectBinding, Index(b + (m_s.coverPrinting == 1 || m_s.coverPrinting == 3 ? 1 : 0)));
  return true;
}

// Status icons: 32-pixel cells at the picture's left, the tool-tip regions.

bool CFinishingLayers::AddOrientationIcon() {
  const Index index = Index(OrientationBit(m_s.orientation)).Add(m_s.imageRotation, 4);
  if (!index.Ok()) return false;
  Add(static_cast<UINT32>(24157 + index.Value()), 2, 0);
  return true;
}

bool CFinishingLayers::AddCollateIcon() {
  Add(m_s.collate == 0 ? 24165 : 24166, 2, 32);
  return true;
}

bool CFinishingLayers::AddCoversIcon() {
  const int v = m_s.ohpInsert == 0 ? 0 : m_s.ohpPrinted == 0 ? 1 : 2;
  const int c = m_s.frontCover == 0 ? 0 : m_s.printOnFrontCover == 1 ? 1 : 2;
  // Values 0 and 2 both count as no banner; anything above 2 fails and leaves the icon out.
  const int b = m_s.bannerSheet == 1 ? 1 : m_s.bannerSheet <= 2 ? 0 : kFail;
  // The digit order must match the way CoversIconId takes the row apart. Digits 1, 0, 1, 0, 1 give
  // row 31, which becomes icon 24210.
  const Index index = Index(v).Add(m_s.separators).Add(m_s.backCover).Add(c, 3).Add(b);
  if (!index.Ok() || index.Value() >= 72) return false;
  const UINT32 id = CoversIconId(index.Value());
  if (id != 0) Add(id, 2, 64);
  return true;
}

bool CFinishingLayers::AddOverlayIcon() {
  const int index =
      4 * (m_s.headerFooter != 0 ? 1 : 0) + 2 * (m_s.watermark != 0 ? 1 : 0) + (m_s.formOverlay == 1 ? 1 : 0);
  // Index 0 has no icon of its own: 24166 belongs to the collate rule. Watermark and form overlay
  // together are 3, icon 24169.
  if (index != 0) Add(static_cast<UINT32>(24166 + index), 2, 96);
  return true;
}

// Shown only if the mixed sizes meet one of the staple, punch or fold codes listed here; otherwise
// there is nothing to add and the rule succeeds.
bool CFinishingLayers::AddMixedSizeIcon() {
  const bool finished = m_s.stapleCode == 9 || m_s.stapleCode == 10 || m_s.punchCode == 5 || m_s.foldCode == 6;
  if (m_s.mixedSize != 1 || !finished) return true;
  const Index index(OrientationBit(m_s.orientation));
  if (!index.Ok()) return false;
  Add(static_cast<UINT32>(24245 + index.Value()), 36, 0);
  return true;
}

// The meaning of the second digit depends on the fold: zFoldBind for codes 1 and 6,
// foldSingleOutside for 2 to 4, and a fixed 0 for 5. An unknown code or a second digit above 1
// fails, and Build with it.
bool CFinishingLayers::AddFoldIcon() {
  if (m_s.foldCode == 0) return true;
  int a = kFail;
  int extra = 0;
  switch (m_s.foldCode) {
    case 1:
    case 6:
      a = 0;
      extra = m_s.zFoldBind;
      break;
    case 2:
    case 3:
    case 4:
      a = m_s.foldCode - 1;
      extra = m_s.foldSingleOutside;
      break;
    case 5: a = 4; break;
    default: break;
  }
  // Fold code 3 with foldSingleOutside 1 is 2 * 2 + 1 = 5, icon 24252.
  const Index index = Index(a).Add(extra);
  if (!index.Ok()) return false;
  Add(static_cast<UINT32>(24247 + index.Value()), 36, 32);
  return true;
}

#undef OT_ADD_ROW
#undef OT_ADD_PICTURE_ROW

}  // namespace Otpf
