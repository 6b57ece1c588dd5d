#pragma once
// The engine's page code that page output calls: the page started on the
// first drawing, logical and physical pages with their placement, the
// replay of pages kept aside, and what a drawing call asks of the page
// (the stamp layer, an image's turn).

#include <windows.h>

#include <cstdint>

namespace Otrender {

struct StampWords;

// The placement matrices a replayed page may take (2 x 3 each). One matrix
// replaces every recorded one. Three (a booklet imposed while drawn) are
// picked by the recorded matrix's flags, the first flag set choosing m[0],
// m[1] or m[2]; a matrix recorded without a flag keeps its own placement.
struct ReplayMatrices {
  float m[3][6] = {};
  int count = 0;
};

class EnginePageControl {
 public:
  virtual ~EnginePageControl() = default;

  virtual int JobEnsurePageStarted() = 0;
  virtual int PageBeginLogicalPage(uint8_t colorKind, uint8_t media, uint8_t paperCode, float width, float height,
                                   int32_t orientation) = 0;
  virtual int PageSetPageMatrix(const float matrix[6]) = 0;
  virtual int PageEndLogicalPage() = 0;
  virtual int PageEndPhysicalPage() = 0;
  // The engine's replay of a stored page: the sheet side of a stored page
  // by the job's colour mode, and a stored page replayed under the record
  // flags (0x01 re-emits its page begin).
  virtual int PageSelectSheetSide(uint16_t page, int32_t colorMode) = 0;
  virtual int PageReplayRecords(uint16_t page, uint32_t flags) = 0;

  // Pages kept aside. One stored page replayed as (part of) a sheet side:
  // the records its flags name are re-emitted (0x01 page begin, 0x02 FB,
  // 0x04 ED, 0x08 page matrix, 0x10 AR); a re-emitted matrix is one of
  // `matrices` (null keeps the recorded one), chosen by the recorded
  // matrix's flags; the side's colour comes from the page and the side's
  // other page (-100 or -1 for none) with the job's colour mode; the page
  // begin takes `mediaCode` (-1 keeps the recorded one). 0 without an open
  // store; -1 before the job begins or when the page is the other page.
  virtual int PageReplaySheet(uint16_t page, uint32_t flags, const ReplayMatrices* matrices, int32_t otherPage,
                              int32_t colorMode, int32_t mediaCode) = 0;
  // The page recorded for its colour decision: ended, replayed at once with
  // its page begin in the colour found, and the store released; -1 when
  // pages are already counted as stored.
  virtual int PageFlushStoredSheet() = 0;

  // Whether the stamp layer is being drawn and its words, and the placement
  // of a turned and scaled image (0, or -1).
  virtual bool JobIsStampDrawing() = 0;
  virtual StampWords Stamp() = 0;
  virtual int JobOptSetRotation(float matrix[6], int degrees, float width, float height) = 0;
};

}  // namespace Otrender
