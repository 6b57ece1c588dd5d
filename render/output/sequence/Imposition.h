#pragma once
// Where a logical page lands on a sheet side: the job's layout settings,
// the orientation code of the pages, the cell grid of N-up sheets, the
// booklet arithmetic and the placement matrices. Pure computation; nothing
// here writes to the stream.

#include <cstdint>

#include "render/output/sequence/SeqRecords.h"

namespace Otrender {

class DeviceRecords;
class EngineProperties;
class JobRecords;

// A placement matrix (a, b, c, d, tx, ty): (x, y) goes to
// (a x + c y + tx, b x + d y + ty).
struct ImpMatrix {
  float m[6] = {1, 0, 0, 1, 0, 0};
};
// a x b applies a first, then b.
ImpMatrix ImpMultiply(const ImpMatrix& a, const ImpMatrix& b);
ImpMatrix ImpTranslate(float x, float y);
ImpMatrix ImpScale(float x, float y);

// Fills the layout from the properties, with the device's capabilities and
// feature ranges; -1 for a value outside its list or a zoom or scale outside
// its range.
int SeqReadLayoutSettings(PageLayout& layout, EngineProperties& engine, DeviceRecords& device,
                          const JobSettings& settings);

// The orientation code 1 to 4 (0 for a combination not listed); `code` is
// left as it is where the rule says so.
void SeqOrientationCode(const JobSettings& settings, const PageLayout& layout, int32_t& code, bool jobBegin);

// The cell order code of the layout (0 to 7).
int ImpCellOrderCode(const PageLayout& layout);
// Column and row of cell n for an order code.
void ImpCellPosition(int code, uint16_t columns, uint16_t rows, uint32_t n, uint32_t& column, uint32_t& row);
// The alignment code after the back-face mirror.
int ImpMirrorAlignment(int alignment, const PageLayout& layout, int side);

// A length in 1/254 inch as dots on the given axis (0 horizontal); a
// resolution of 0 gives 0.
float ImpUnitsToDots(const PageLayout& layout, float value, int axis);

// The page and printable rectangles of the logical page in dots, exchanged
// for a landscape page.
struct ImpLayoutParams {
  float width = 0, height = 0;
  float left = 0, top = 0, right = 0, bottom = 0;
};
ImpLayoutParams ImpReadLayoutParams(const PageLayout& layout);

// The placement matrix of cell 0..31 on side 0 or 1, in points; -1 for a
// cell or side out of range, and for a page, cell or sheet without printable
// extent (its scale would be infinite).
int ImpBuildMatrix(const PageState& state, ImpMatrix& out, const PageLayout& layout, uint32_t cell, int side);
int ImpCurrentPageMatrix(JobRecords& engine, ImpMatrix& out);
// The whole sheet side as one page in the given orientation (tile marks).
int ImpFrameMatrix(JobRecords& engine, ImpMatrix& out, int32_t orientation);
// 1 when the logical page is placed rotated, else 0 (1 without an engine).
int ImpEffectiveOrientation(JobRecords* engine);

// The matrix of a page moved by a paper offset (x, y in dots) on the
// current side of sheet, placed as one page in orientation 0 or 1.
int ImpPlaceLogicalPage(JobRecords& engine, ImpMatrix& out, int32_t x, int32_t y, int32_t orientation);

// The half-sheet fit of a paper at one resolution: its printable area
// turned and halved, as a page of the paper's shape sees it at scale `fit`.
// The half's rectangle starts at (x, y) in page dots; the page's size
// (with the paper's margins) fills the half; gutter and creep (1/254 inch)
// come off the half's end at the fold and off the page's width. -1 for a
// paper without printable extent.
struct ImpHalfSheet {
  float left = 0, top = 0, right = 0, bottom = 0;
  float width = 0, height = 0;
  float fit = 0;
};
int ImpFitHalfSheet(uint16_t resolution, const PaperGeometry& paper, float x, float y, float gutter, float creep,
                    ImpHalfSheet& out);

// The alignment code of a page under booklet imposition: the sheets of odd
// number turn codes 0..3; any code outside 0..4 centres.
int ImpBookletAlignment(int alignment, const PageLayout& layout, const PageState& state);

// Booklet placement: the page in the left (half 0) or right (half 1) half
// of the sheet side seen unfolded, turned onto the sheet by the working
// layout's quarter turn. The fold keeps the gutter and the creep margin
// free; `creep` (dots) moves the page towards the fold.
int ImpBookletHalfMatrix(const PageLayout& layout, int half, int alignment, float creep, ImpMatrix& out);
// The page of half 0 or 1 of the sheet `step` of a signature whose middle
// sheet is `middle`: creep grows by the creep size per sheet from the
// middle.
int ImpBookletCellMatrix(const PageState& state, const PageLayout& layout, int half, int middle, int step,
                         ImpMatrix& out);

// Booklets: signatures over `pages` pages of `sheetsPer` sheets each; with
// `ranges` (first, last pairs, one per signature) they are filled too.
int ImpBookletSignatureCount(int pages, bool reverse, int sheetsPer, int (*ranges)[2]);
int ImpBookletSideCount(int first, int last, bool separateFirstSheet);
int ImpBookletPageIndex(int first, int last, int side, int binding, int half, int order, bool separateFirstSheet);

}  // namespace Otrender
