#pragma once
// Posters: one page enlarged over a grid of sheets, replayed once per tile
// with the tile's part of the enlarged page, and the dashed marks that help
// to cut and join the sheets.

#include <cstdint>

#include "render/output/sequence/Imposition.h"
#include "render/output/sequence/SeqRecords.h"

namespace Otrender {

class OutputEngine;
class JobRecords;

struct PosterGrid {
  ImpMatrix poster;  // the page on the whole poster, in points
  float tileWidth = 0, tileHeight = 0;  // points
  uint16_t columns = 1, rows = 1;
  int32_t rowMajor = 1;
  int16_t firstColumn = 0, lastColumn = 0;
  int16_t firstRow = 0, lastRow = 0;
  int16_t columnStep = 1, rowStep = 1;
};

// The grid of the page whose layout `copy` holds (read back with it); -1
// when the poster matrix is not a quarter turn of the axes or the walk is
// out of the grid.
int SeqPosterGrid(const PageState& state, PageLayout copy, PosterGrid& grid);
int SeqPosterCheckGrid(PosterGrid& grid);
// The matrix of tile `tile`; -1 (and all zero) outside the grid.
int SeqPosterTileMatrix(const PosterGrid& grid, int tile, ImpMatrix& out);
int SeqReplayPosterTiles(OutputEngine& engine, uint16_t page);
int SeqReplayPosterTile(OutputEngine& engine, const PosterGrid& grid, uint16_t page, int tile);

// Tile marks, drawn into the page before it ends: twelve lines in dots, a
// horizontal and a vertical one at each corner and one centred on each
// edge, and the line widths in dots.
struct PosterMarks {
  int32_t lines[12][4] = {};  // x1, y1, x2, y2
  float widthX = 0, widthY = 0;
};
int SeqPosterMarkLines(const PageLayout& layout, PosterMarks& marks);
int SeqWritePosterMarks(OutputEngine& engine);
int SeqDrawPosterMarks(OutputEngine& engine);
int SeqSetMarkLineStyle(OutputEngine& engine, float widthX, float widthY);
int SeqDrawMarkLine(JobRecords& engine, int32_t x1, int32_t y1, int32_t x2, int32_t y2);

}  // namespace Otrender
