#pragma once
// The rule tables of job and page sequencing, kept as data.

#include <cstdint>

namespace Otrender {

// PDL versions: the low three bytes are major, minor and patch.
constexpr uint32_t kPdlLowest = 0x01010501;
constexpr uint32_t kPdlHighest = 0x01020018;
constexpr uint32_t kPdlRenderFlags = 0x01010701;  // at least: FF and AI are written
constexpr uint32_t kPdlRecallName = 0x01010901;   // above: EH in recall mode
constexpr uint32_t kPdlSheetBreak = 0x01010902;   // above: a sheet ends with FC
constexpr uint32_t kPdlCollateBreak = 0x01010903; // at least: collated copies split by FC
constexpr uint32_t kPdlBlankMark = 0x01020000;    // at least: a blank page is FE 17

constexpr uint8_t kBlankPageAttribute = 17;
constexpr uint16_t kBypassTray = 7;
constexpr uint16_t kDefaultScreen = 200;
constexpr uint16_t kCustomPaperId = 256;
constexpr uint16_t kPerPagePaperId = 267;
constexpr uint8_t kCustomPaperCode = 'Q';

// Pages per side and their grid; 2, 8 and 32 turn the sheet.
struct NupGrid {
  uint16_t pages;
  uint16_t columns;
  uint16_t rows;
  bool rotated;
};
constexpr NupGrid kNupGrids[] = {
    {1, 1, 1, false}, {2, 1, 2, true}, {4, 2, 2, false}, {8, 2, 4, true},
    {9, 3, 3, false}, {16, 4, 4, false}, {32, 4, 8, true},
};

// Cell order codes: whether cells run down the columns first, and whether
// columns count from the right and rows from the bottom.
struct CellOrder {
  bool columnsFirst;
  bool fromRight;
  bool fromBottom;
};
constexpr CellOrder kCellOrders[8] = {
    {false, false, false}, {true, false, false}, {false, true, false}, {true, true, false},
    {false, false, true},  {true, false, true},  {false, true, true},  {true, true, true},
};

// N-up order 0..6 to the cell order code for more than two pages per side,
// on a portrait and on a landscape sheet.
constexpr int kNupOrderCodePortrait[7] = {0, 0, 0, 4, 5, 6, 7};
constexpr int kNupOrderCodeLandscape[7] = {0, 0, 0, 1, 0, 5, 4};

// Alignment in the cell: the share (dx, dy) of the free space on a portrait
// and on a landscape sheet; code 4 centres (half of the 2 share).
struct CellAlignment {
  int8_t dx, dy;
};
constexpr CellAlignment kAlignPortrait[5] = {{0, 0}, {1, 0}, {1, -1}, {0, -1}, {1, -1}};
constexpr CellAlignment kAlignLandscape[5] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}, {1, 1}};

// Booklet sheets of odd number turn the alignment code 0..3 of their pages,
// on a landscape and on a portrait sheet; any other code centres.
constexpr int kBookletOddAlignLandscape[4] = {3, 2, 1, 0};
constexpr int kBookletOddAlignPortrait[4] = {1, 0, 3, 2};
constexpr int kAlignCentred = 4;

// The creep size by paper weight (property 480): the property that holds it
// and the description's feature that limits it.
struct CreepSource {
  uint16_t property;
  const char* feature;
};
constexpr CreepSource kCreepSources[3] = {
    {4370, "NormalPaperCreepSize"}, {4371, "ThickPaperCreepSize"}, {481, "CreepSize"}};
constexpr const char* kCreepMarginFeature = "CreepMarginSize";

// A mailbox job on a device that prints mailboxes as boxes has no binding.
constexpr uint32_t kCapBoxPrint = 0xFFFF002A;

// Orientation codes by orientation 0 and 1.
constexpr int32_t kOrientationCode[2] = {1, 3};
constexpr int32_t kBookletOrientationCode[2][2] = {{3, 2}, {4, 1}};  // [binding - 1][orientation]

// Feed-code words and the feed direction they give; 0x0606 depends on the paper.
struct FeedWord {
  uint16_t word;
  int direction;
};
constexpr FeedWord kFeedWords[] = {{0x0101, 1}, {0x0202, 1}, {0x0303, 2}, {0x0404, 2}};
constexpr uint16_t kFeedWordByPaper = 0x0606;
constexpr uint16_t kFeedAlongPapers[] = {9, 13, 258, 283, 1};   // direction 2
constexpr uint16_t kFeedAcrossPapers[] = {8, 12, 257, 282, 3};  // direction 1

// Property 267 to the binding edge (index is the property value, -1 fails).
constexpr int kBindingEdge[9] = {0, 1, 2, 1, 4, 3, 3, 2, 4};
// Property 16 to the duplex kind (index is the property value, -1 fails).
constexpr int kDuplexKind[4] = {-1, 0, 2, 1};

// The page colour setting of an escape (0..9) to the page colour mode.
constexpr int32_t kEscapeColorMode[10] = {0, 1, 2, 3, 0, 0, 0, 0, 0, 0};

}  // namespace Otrender
