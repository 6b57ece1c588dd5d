/*
 * Turns a GDI path with its clip, line attributes and brushes into RZL operators. PathStrokeFill
 * drives the work in a fixed order: page start and pending images, clip, classification,
 * attributes, and last the shape as an ellipse, a rectangle or a general path. The clip in force
 * lives in the engine's ClipCache; PathApplyClip compares each new clip with it and leaves path
 * clips to PathSetClipPath, which keeps a copy for the next comparison. Two result conventions
 * meet here: the Rzl writer calls answer 0 for success, while most functions of this code answer
 * 1.
 */
#include "render/output/vector/PathOutput.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "pf/ddm/PropertyIds.h"
#include "render/output/rzl/OutputEngine.h"
#include "render/output/rzl/RzlWriter.h"
#include "render/output/sequence/Imposition.h"
#include "render/output/vector/Brush.h"

namespace Otrender {

// WriteRecord passes GDI points to the writer through a cast instead of converting them, which
// holds only while both point types have the same layout.
static_assert(sizeof(POINTFIX) == sizeof(RzlFixPoint) && offsetof(RzlFixPoint, y) == offsetof(POINTFIX, y));

namespace {

using Otpf::kPropDashUnit;
using Otpf::kPropResolutionX;

constexpr uint16_t kOpClipReset = RzlOp('A', 'R');
constexpr uint16_t kOpClipPath = RzlOp('A', 'C');
// A run must hold whole curves of three points each, and 21845 * 3 is exactly 65535.
constexpr uint32_t kBezierSegmentsPerRun = 21845;  // 65,535 points
constexpr uint32_t kPolylinePointsPerRun = 65535;

bool Strokes(uint8_t mode) { return mode == kPaintStroke || mode == kPaintStrokeFill; }

// Shared edges count as inside, so a rectangle contains itself.
bool Contains(const RECTL& outer, const RECTL& inner) {
  return outer.left <= inner.left && outer.top <= inner.top && outer.right >= inner.right &&
         outer.bottom >= inner.bottom;
}

bool SameRect(const RECTL& a, const RECTL& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

RECTFX FixBounds(PATHOBJ* path) {
  RECTFX bounds{};
  PATHOBJ_vGetBounds(path, &bounds);
  return bounds;
}

// The path's first record, and whether it is the only one.
bool FirstRecord(PATHOBJ* path, PATHDATA& record, bool& only) {
  // Cleared first, so that a path that yields nothing fails the test below. PATHOBJ_bEnum answers
  // whether more records follow; false on the first call means this one is the only one.
  record = PATHDATA{0, 0, nullptr};
  PATHOBJ_vEnumStart(path);
  only = !PATHOBJ_bEnum(path, &record);
  return record.count != 0 && record.pptfx != nullptr;
}

// Requires exactly four points in one record; a rectangle that repeats its first point as a fifth
// is treated as a general path.
bool IsSingleAxisRect(PATHOBJ* path, PATHDATA& record) {
  bool only = false;
  return FirstRecord(path, record, only) && only && record.count == 4 && PathIsAxisRect(record);
}

bool HasDashStyle(const LINEATTRS* line) { return line && line->cstyle != 0 && line->pstyle != nullptr; }

bool IsIdentity(XFORMOBJ* xform) {
  if (!xform) return true;
  XFORML matrix{};
  return XFORMOBJ_iGetXform(xform, &matrix) == GX_IDENTITY;
}

// Hands each record of a GDI path that holds points to `visit`, in
// enumeration order, until it answers false; false then.
template <class Visit>
bool EachRecord(PATHOBJ* path, Visit visit) {
  PATHOBJ_vEnumStart(path);
  PATHDATA record{};
  BOOL more = TRUE;
  while (more) {
    // The last record arrives together with a false answer, so it has to be visited before the
    // loop condition is tested again.
    more = PATHOBJ_bEnum(path, &record);
    if (record.count != 0 && !visit(record)) return false;
  }
  return true;
}

// The clip reset; a state that knows no clip follows whether or not it went
// out, since the callers that do not check it go on regardless.
bool ResetClip(ClipCache& cache, RzlWriter* writer) {
  cache.state = kClipNone;
  return RzlWriteOperator(writer, kOpClipReset) == 0;
}

// Writes one record as move, line or curve operators; 1 on success. An empty record is a success
// that writes nothing, but a record with points and no pointer fails.
int WriteRecord(RzlWriter* writer, const PATHDATA& record) {
  uint32_t n = record.count;
  if (n == 0) return 1;
  if (!record.pptfx) return 0;
  const auto* points = reinterpret_cast<const RzlFixPoint*>(record.pptfx);
  const bool begins = (record.flags & PD_BEGINSUBPATH) != 0;
  // After the starting point the rest must be whole curves: 7 points that begin a figure are a
  // move and two curves, while 7 that continue one are refused. The check comes before the
  // record's first operator.
  if ((record.flags & PD_BEZIERS) && (n - (begins ? 1 : 0)) % 3 != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (begins) {
    if (RzlMoveTo(writer, points[0]) != 0) return 0;
    ++points;
    --n;
  }
  if (record.flags & PD_BEZIERS) {
    while (n > 0) {
      // The remaining count stays a multiple of 3, so the loop ends exactly at zero: 21846 curves
      // go out as 21845 and then 1.
      const uint32_t segments = std::min(n / 3, kBezierSegmentsPerRun);
      if (RzlPolyBezier(writer, segments, points) != 0) return 0;
      points += segments * 3;
      n -= segments * 3;
    }
  } else {
    // Each run continues from the last point of the one before.
    while (n > 0) {
      const uint32_t run = std::min(n, kPolylinePointsPerRun);
      if (RzlPolyLine(writer, run, points) != 0) return 0;
      points += run;
      n -= run;
    }
  }
  // Both flags are needed for the closing operator; a record that has only one of them leaves the
  // figure as it is.
  if ((record.flags & (PD_ENDSUBPATH | PD_CLOSEFIGURE)) == (PD_ENDSUBPATH | PD_CLOSEFIGURE) &&
      RzlWriteOperator(writer, RzlOp('B', 'C')) != 0)
    return 0;
  return 1;
}

// Whole pixels of the cosmetic dash unit: property 467 when it is 1..24,
// else 24, at 600 dpi.
int32_t CosmeticDashUnit(EngineProperties& engine) {
  uint32_t unit = engine.PropNumber(kPropDashUnit, 1);
  if (unit < 1 || unit > 24) unit = 24;
  const uint32_t resolution = engine.PropNumber(kPropResolutionX, 2) & 0xFFFF;
  // The division drops the fraction: a unit of 24 at 1200 dpi gives 48 pixels, and 5 at 300 dpi
  // gives 2.
  return static_cast<int32_t>(unit * resolution / 600);
}

// Answers like the writer, 0 for success, unlike SetLineAttributes, which calls it. Geometric
// lines keep their dash lengths as floats; cosmetic ones are computed in integers. A line without
// a style gets an empty dash list.
int SetDash(EngineProperties& engine, RzlWriter* writer, const LINEATTRS& line) {
  const bool geometric = (line.fl & LA_GEOMETRIC) != 0;
  const bool alternate = !geometric && (line.fl & LA_ALTERNATE);
  if (!alternate && !HasDashStyle(&line)) return RzlSetDash(writer, 1, 0.0f, 0, nullptr);
  const bool startGap = (line.fl & LA_STARTGAP) != 0;
  if (geometric) {
    std::vector<float> values(line.cstyle);
    for (ULONG i = 0; i < line.cstyle; ++i) values[i] = line.pstyle[i].e;
    float offset = line.elStyleState.e;
    // A pattern that starts with a gap is turned by one entry and entered past it. Lengths {3, 5}
    // with offset 0 become {5, 3} with offset 5, so the line starts at the 3, which now sits in a
    // gap's place. The offset must be taken before the rotation moves the last entry.
    if (startGap) {
      offset += values.back();
      std::rotate(values.rbegin(), values.rbegin() + 1, values.rend());
    }
    return RzlSetDash(writer, 6, offset, static_cast<uint32_t>(values.size()), values.data());
  }
  // An alternate line is one pixel on and one off whatever the dash unit says.
  const int64_t unit = alternate ? 1 : CosmeticDashUnit(engine);
  std::vector<int32_t> values;
  if (alternate) values = {1, 1};
  else
    for (ULONG i = 0; i < line.cstyle; ++i) {
      // Multiplied in 64 bits, so that a length too large for the writer's 32 bits is refused
      // instead of wrapping.
      const int64_t scaled = int64_t{line.pstyle[i].l} * unit;
      if (scaled < INT32_MIN || scaled > INT32_MAX) return -1;
      values.push_back(static_cast<int32_t>(scaled));
    }
  int64_t offset = line.elStyleState.l;
  // The same turn as for geometric lines: an alternate line that starts with a gap keeps {1, 1}
  // and only moves its offset by 1.
  if (startGap) {
    offset += values.back();
    std::rotate(values.rbegin(), values.rbegin() + 1, values.rend());
  }
  if (offset < INT32_MIN || offset > INT32_MAX) return -1;
  return RzlSetDashInt(writer, 6, static_cast<int32_t>(offset), static_cast<uint32_t>(values.size()), values.data());
}

// LA_GEOMETRIC decides which half of the width's union is valid: a float for geometric lines, an
// integer for cosmetic ones. Join, cap and miter limit are sent for geometric lines only, with a
// miter limit below 1 raised to 1.
int SetLineAttributes(EngineProperties& engine, RzlWriter* writer, const LINEATTRS& line) {
  if (line.fl & LA_GEOMETRIC) {
    const uint8_t join = line.iJoin == JOIN_ROUND ? 2 : line.iJoin == JOIN_BEVEL ? 3 : 1;
    const uint8_t cap = line.iEndCap == ENDCAP_ROUND ? 2 : line.iEndCap == ENDCAP_SQUARE ? 3 : 1;
    if (RzlSetLineJoin(writer, join) != 0 || RzlSetLineCap(writer, cap) != 0 ||
        RzlSetMiterLimit(writer, std::max(1.0f, line.eMiterLimit)) != 0 ||
        RzlSetLineWidth(writer, line.elWidth.e) != 0)
      return 0;
  } else if (RzlSetLineWidth(writer, static_cast<float>(line.elWidth.l)) != 0) {
    return 0;
  }
  return SetDash(engine, writer, line) == 0 ? 1 : 0;
}

// Sends the state the shape will be painted with, so it has to run before any path operator. The
// line attributes, which a stroke cannot do without, go first, then the pen, then the fill brush
// and its rule. The fill options are checked only for modes that fill; a pure stroke ignores them.
int SetAttributes(OutputEngine& engine, uint8_t mode, const LINEATTRS* line, BRUSHOBJ* strokeBrush,
                  BRUSHOBJ* fillBrush, POINTL* origin, MIX mix, FLONG fillOptions) {
  RzlWriter* writer = engine.Writer();
  if (Strokes(mode) && (!line || !SetLineAttributes(engine, writer, *line))) return 0;
  const uint16_t rop = PathMixToRop(mix);
  if (Strokes(mode) && !BrushSelect(engine, kBrushPen, origin, strokeBrush, &rop)) return 0;
  if (mode == kPaintFill || mode == kPaintStrokeFill) {
    if (!BrushSelect(engine, kBrushFill, origin, fillBrush, &rop)) return 0;
    if (fillOptions != FP_ALTERNATEMODE && fillOptions != FP_WINDINGMODE) return 0;
    if (RzlSetFillRule(writer, fillOptions == FP_ALTERNATEMODE ? 1 : 2) != 0) return 0;
  }
  return 1;
}

int SetupClip(OutputEngine& engine, PATHOBJ* path, CLIPOBJ* clip, uint8_t mode) {
  const RECTFX fx = FixBounds(path);
  // Path coordinates are sixteenths of a pixel. Left and top round down, right and bottom go to
  // the next whole pixel beyond: 160 and 165 both give 11. The result never understates the path,
  // which matters because a clip that holds these bounds is dropped.
  const RECTL bounds{fx.xLeft >> 4, fx.yTop >> 4, (fx.xRight + 16) >> 4, (fx.yBottom + 16) >> 4};
  if (engine.JobIsStampDrawing()) {
    const StampWords stamp = engine.Stamp();
    // With header and footer drawing on, the offset word alone decides; otherwise the drawing flag
    // and a nonzero area do. When the stamp owns the clip, neither the clip nor its cache is
    // touched.
    const bool stampOwnsClip = stamp.headerDrawing ? stamp.offset == 0 : stamp.drawing && stamp.area != 0;
    if (stampOwnsClip) return 1;
    // No bounds are passed here, so a rectangular clip is sent even when it holds the whole path.
    return PathApplyClip(engine, clip, nullptr, nullptr);
  }
  // The rectangle shortcut cuts a filled rectangle to its clip itself.
  const CLIPOBJ* applied = mode == kPaintFill && PathFitsClipRect(path, clip, bounds) ? nullptr : clip;
  return PathApplyClip(engine, applied, &bounds, nullptr);
}

// Converts sixteenths to pixels and derives centre and radii: edges at 160 and 480 are pixels 10
// and 30, so the radius is 10 and the centre 20. Bounds without width or height have no radius and
// go out as a rectangle, still in sixteenths.
int WriteEllipseOrRect(RzlWriter* writer, uint8_t mode, const RECTFX& b) {
  const float rx = (static_cast<float>(b.xRight) * 0.0625f - static_cast<float>(b.xLeft) * 0.0625f) * 0.5f;
  const float ry = (static_cast<float>(b.yBottom) * 0.0625f - static_cast<float>(b.yTop) * 0.0625f) * 0.5f;
  if (RzlSetPaintMode(writer, mode) != 0) return 0;
  if (rx > 0 && ry > 0)
    return RzlEncodeEllipse(writer->stream, rx + static_cast<float>(b.xLeft) * 0.0625f,
                            ry + static_cast<float>(b.yTop) * 0.0625f, rx, ry) == 0;
  return RzlRectangleFix(writer, RECTL{b.xLeft, b.yTop, b.xRight, b.yBottom}) == 0;
}

int TryRectangle(RzlWriter* writer, PATHOBJ* path, const CLIPOBJ* clip, uint8_t mode) {
  const RECTFX fx = FixBounds(path);
  // Gives the same pixels as SetupClip, as (x >> 4) + 1 equals (x + 16) >> 4. The two must agree:
  // SetupClip drops the clip exactly where this function is expected to cut the rectangle itself.
  const RECTL pixels{fx.xLeft >> 4, fx.yTop >> 4, (fx.xRight >> 4) + 1, (fx.yBottom >> 4) + 1};
  PATHDATA record{};
  if (!IsSingleAxisRect(path, record)) return 0;
  // Points 1 and 3 are opposite corners whichever way the figure runs, so min and max put the
  // edges in order.
  const POINTFIX a = record.pptfx[1];
  const POINTFIX b = record.pptfx[3];
  RECTL rect{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
  if (rect.left == rect.right && rect.top == rect.bottom) {
    rect.right += 1;  // a point: 1/16 pixel
    rect.bottom += 1;
  }
  if (mode == kPaintFill && PathFitsClipRect(path, clip, pixels)) {
    const RECT own{rect.left, rect.top, rect.right, rect.bottom};
    // The clip is in whole pixels and the path in sixteenths: a clip edge at 50 cuts at 800.
    const RECT cut{clip->rclBounds.left * 16, clip->rclBounds.top * 16, clip->rclBounds.right * 16,
                   clip->rclBounds.bottom * 16};
    RECT inside{};
    IntersectRect(&inside, &own, &cut);
    rect = RECTL{inside.left, inside.top, inside.right, inside.bottom};
  }
  if (RzlSetPaintMode(writer, mode) != 0) return 0;
  return RzlRectangleFix(writer, rect) == 0;
}

// Writes the figures first and paints them afterwards, which lets the page matrix change in
// between without moving the path. Only strokes by a geometric line need that; a pure fill returns
// early.
int WriteGeneral(OutputEngine& engine, PATHOBJ* path, XFORMOBJ* xform, const LINEATTRS* line, uint8_t mode) {
  RzlWriter* writer = engine.Writer();
  if (!PathWrite(writer, path, nullptr, 0)) return 0;
  if (mode == kPaintFill)
    return RzlSetPaintMode(writer, kPaintFill) == 0 && RzlWriteOperator(writer, RzlOp('B', 'D')) == 0;
  // A geometric line's width and dash are measured in its transform's
  // units while the path keeps its device coordinates.
  XFORML x{};
  // A cosmetic line or a missing transform counts as identity, and then the page matrix is left
  // alone.
  const ULONG kind = line && (line->fl & LA_GEOMETRIC) && xform ? XFORMOBJ_iGetXform(xform, &x) : GX_IDENTITY;
  const bool transformed = kind != GX_IDENTITY && kind != DDI_ERROR && writer->state;
  ImpMatrix kept;
  if (transformed) {
    // Copied out before the matrix changes, so that the very same values can be put back after
    // painting.
    std::memcpy(kept.m, writer->state->pageMatrix, sizeof kept.m);
    ImpMatrix own;
    // A pure scale takes only the two diagonal factors and zeroes the rest; the other kinds use
    // all six values.
    if (kind == GX_SCALE) own.m[0] = x.eM11, own.m[1] = 0, own.m[2] = 0, own.m[3] = x.eM22, own.m[4] = 0, own.m[5] = 0;
    else own.m[0] = x.eM11, own.m[1] = x.eM12, own.m[2] = x.eM21, own.m[3] = x.eM22, own.m[4] = x.eDx, own.m[5] = x.eDy;
    engine.PageSetPageMatrix(ImpMultiply(own, kept).m);
  }
  int rc = RzlSetPaintMode(writer, mode) == 0 && RzlWriteOperator(writer, RzlOp('B', 'D')) == 0;
  // The matrix is put back even when painting failed, since later drawing depends on it. If that
  // fails, the whole call does.
  if (transformed && engine.PageSetPageMatrix(kept.m) != 0) rc = 0;
  return rc;
}

}  // namespace

// The unknown state makes the next PathApplyClip send a reset before it compares anything, and
// assigning an empty block frees the kept copy.
void ClipCacheReset(ClipCache& cache) {
  cache.state = kClipUnknown;
  cache.kept = RECTL{};
  cache.path = PathRecordBlock{};
}

uint16_t PathMixToRop(MIX mix) {
  // Binary mixes run from 1 to 16 and are looked up by their low four bits, so 16 lands on entry
  // 0. A mix of 0x0D0D looks up entry 13 for both bytes.
  return static_cast<uint16_t>(kMixToTernary[mix & 0xF] | kMixToTernary[(mix >> 8) & 0xF] << 8);
}

// Expects the first side to be horizontal: (0,0) (10,0) (10,5) (0,5) passes, while the same
// corners starting down the left side do not and take the general path. More than four points pass
// too, with only the first four compared, so IsSingleAxisRect checks the count itself.
int PathIsAxisRect(const PATHDATA& r) {
  if ((r.flags & PD_BEZIERS) || !(r.flags & PD_CLOSEFIGURE) || r.count < 4 || !r.pptfx) return 0;
  const POINTFIX* p = r.pptfx;
  return p[1].y == p[0].y && p[2].x == p[1].x && p[3].y == p[2].y && p[0].x == p[3].x;
}

// Picks the cheapest operator that still gives the right outline. A filled ellipse always
// qualifies; a stroked one only with a cosmetic line and no dash style.
int PathClassify(PATHOBJ* path, const LINEATTRS* line, XFORMOBJ* xform, uint8_t mode) {
  const bool ellipse = (path->fl & PO_ELLIPSE) != 0;
  const bool geometric = line && (line->fl & LA_GEOMETRIC);
  if (mode == kPaintFill) {
    if (ellipse) return kPathEllipse;
  } else if (ellipse && !HasDashStyle(line) && !geometric) {
    return kPathEllipse;
  }
  PATHDATA record{};
  if (!IsSingleAxisRect(path, record)) return kPathGeneral;
  // A dashed outline, or a geometric line under a real transform, must go through WriteGeneral,
  // the only place that applies the line's transform.
  if (Strokes(mode) && (HasDashStyle(line) || (geometric && !IsIdentity(xform)))) return kPathGeneral;
  return kPathRectangle;
}

// Answers 1 when a rectangular clip does not hold the bounds and the path, if given, is a single
// axis rectangle; that is the case TryRectangle cuts by hand. A clip that holds the bounds gives
// 0, since there is nothing to cut.
int PathFitsClipRect(PATHOBJ* path, const CLIPOBJ* clip, const RECTL& bounds) {
  if (!clip || clip->iDComplexity != DC_RECT || Contains(clip->rclBounds, bounds)) return 0;
  PATHDATA record{};
  return !path || IsSingleAxisRect(path, record) ? 1 : 0;
}

int PathApplyClip(JobRecords& engine, const CLIPOBJ* clip, const RECTL* bounds, const StoredClipPath* stored) {
  ClipCache& cache = engine.Clip();
  RzlWriter* writer = engine.Writer();
  // Nothing in the cache can be trusted in the unknown state, so the reset comes before any
  // comparison.
  if (cache.state == kClipUnknown && !ResetClip(cache, writer)) return 0;
  if (!clip) return cache.state == kClipNone || ResetClip(cache, writer) ? 1 : 0;
  switch (clip->iDComplexity) {
    case DC_TRIVIAL:
      if (cache.state != kClipNone) ResetClip(cache, writer);
      return 1;
    case DC_RECT: {
      RECTL rect = clip->rclBounds;
      // The clip cannot affect a path that lies wholly inside it, so no clip at all serves as well
      // and spares the operator.
      if (bounds && Contains(rect, *bounds)) return cache.state == kClipNone || ResetClip(cache, writer) ? 1 : 0;
      if (cache.state == kClipRect && SameRect(rect, cache.kept)) return 1;
      // A rectangle inside the one in force narrows it without a reset.
      if (cache.state == kClipRect && !Contains(cache.kept, rect)) ResetClip(cache, writer);
      else if (cache.state == kClipPath && !ResetClip(cache, writer)) return 0;
      // Reversed edges are put in order before sending, and the ordered rectangle is the one
      // remembered.
      if (rect.left > rect.right) std::swap(rect.left, rect.right);
      if (rect.top > rect.bottom) std::swap(rect.top, rect.bottom);
      if (RzlSetClipRect(writer, rect.left, rect.top, rect.right, rect.bottom) != 0) return 0;
      // Recorded only once the operator has gone out, so a failed send never looks like a clip in
      // force.
      cache.state = kClipRect;
      cache.kept = rect;
      return 1;
    }
    case DC_COMPLEX: {
      // The path object obtained here belongs to this call and is deleted below on every outcome;
      // a stored path is only borrowed.
      PATHOBJ* source = stored ? nullptr : CLIPOBJ_ppoGetPath(const_cast<CLIPOBJ*>(clip));
      if (!stored && !source) return 0;
      int rc = 0;
      int written = 0;
      // On 1 nothing is sent, on 2 the path is written from the kept copy, and on 3, where memory
      // for a copy ran out, straight from its source.
      switch (PathSetClipPath(engine, source, stored)) {
        case 1:
          rc = 1;
          break;
        case 2:
          // The reset also marks the cache as clipless, so if the write then fails, the new copy
          // is not mistaken for the clip in force.
          if (cache.state == kClipNone || ResetClip(cache, writer))
            written = PathWrite(writer, nullptr, cache.path.Records(), cache.path.count);
          break;
        case 3:
          if (cache.state != kClipNone) ResetClip(cache, writer);
          written = stored ? PathWrite(writer, nullptr, stored->records, stored->count)
                           : PathWrite(writer, source, nullptr, 0);
          break;
        default:
          break;
      }
      if (written && RzlSetPaintMode(writer, kPaintFill) == 0 && RzlWriteOperator(writer, kOpClipPath) == 0) {
        // Set after a write without a copy as well; the kept block is then empty, so the next path
        // clip never matches it and is sent again.
        cache.state = kClipPath;
        rc = 1;
      }
      if (source) EngDeletePath(source);
      return rc;
    }
    default:
      return 0;
  }
}

// Gives the bytes a self-contained copy needs, record headers plus points: in a 64-bit build two
// records of four points take 2 * 16 + 8 * 8 = 96. The sum is kept in 64 bits; a null or empty
// path, or a size beyond 32 bits, gives 0 and leaves the count at 0.
int32_t PathCountPoints(PATHOBJ* path, int32_t& count) {
  count = 0;
  if (!path) return 0;
  int64_t records = 0;
  int64_t points = 0;
  EachRecord(path, [&](const PATHDATA& record) {
    ++records;
    points += record.count;
    return true;
  });
  const int64_t size = records * int64_t{sizeof(PATHDATA)} + points * int64_t{sizeof(POINTFIX)};
  if (records == 0 || size > INT32_MAX) return 0;
  count = static_cast<int32_t>(records);
  return static_cast<int32_t>(size);
}

// Fills a block laid out as all headers first and then all points, each header pointing into the
// block. Size and count must come from PathCountPoints for the same path, because the points start
// right behind that many headers.
int PathCollect(BYTE* destination, PATHOBJ* path, int32_t size, int32_t count) {
  if (!destination || !path || size <= 0 || count <= 0) return 0;
  auto* records = reinterpret_cast<PATHDATA*>(destination);
  BYTE* points = destination + size_t(count) * sizeof(PATHDATA);
  BYTE* const end = destination + size;
  int32_t n = 0;
  const bool whole = EachRecord(path, [&](const PATHDATA& record) {
    const size_t bytes = size_t{record.count} * sizeof(POINTFIX);
    if (n == count || !record.pptfx || bytes > size_t(end - points)) return false;  // the path changed since it was counted
    std::memcpy(points, record.pptfx, bytes);
    records[n++] = PATHDATA{record.flags, record.count, reinterpret_cast<POINTFIX*>(points)};
    points += bytes;
    return true;
  });
  // Fewer records than counted fail too, since the headers left over would be unfilled.
  return whole && n == count ? 1 : 0;
}

void PathCopyRecords(BYTE* destination, const PATHDATA* source, int32_t count, int32_t size) {
  if (!destination || !source || size <= 0) return;
  std::memcpy(destination, source, static_cast<size_t>(size));
  const auto* from = reinterpret_cast<const BYTE*>(source);
  auto* records = reinterpret_cast<PATHDATA*>(destination);
  for (int32_t i = 0; i < count; ++i) {
    const auto at = reinterpret_cast<const BYTE*>(source[i].pptfx);
    // The copied pointers still lead into the source block, so each is moved by its distance from
    // the start: points at byte 32 there are at byte 32 here. A pointer from outside the block
    // becomes null, which WriteRecord refuses if the record has points.
    records[i].pptfx = at >= from && at < from + size ? reinterpret_cast<POINTFIX*>(destination + (at - from)) : nullptr;
  }
}

// Answers 0 for equal and 1 for different. The pointers differ between any two copies, so the
// flags and counts are compared first and then only the bytes behind the headers. Both blocks must
// have the given count and size.
int PathSameClip(const PATHDATA* a, const PATHDATA* b, int32_t count, int32_t size) {
  for (int32_t i = 0; i < count; ++i)
    if (a[i].flags != b[i].flags || a[i].count != b[i].count) return 1;
  const size_t head = size_t(count) * sizeof(PATHDATA);
  return std::memcmp(reinterpret_cast<const BYTE*>(a) + head, reinterpret_cast<const BYTE*>(b) + head,
                     static_cast<size_t>(size) - head) != 0;
}

int PathSetClipPath(JobRecords& engine, PATHOBJ* path, const StoredClipPath* stored) {
  ClipCache& cache = engine.Clip();
  PathRecordBlock& kept = cache.path;
  // Drops the old copy before allocating, so a failure leaves an empty block rather than a stale
  // one.
  const auto keepNew = [&kept](int32_t size, int32_t count) {
    kept = PathRecordBlock{};
    kept.bytes.reset(new (std::nothrow) BYTE[static_cast<size_t>(size)]());
    if (!kept.bytes) return false;
    kept.size = size;
    kept.count = count;
    return true;
  };
  // The kept copy counts only while a path clip is in force; after a rectangle or a reset the
  // block may still be there, but the device no longer clips to it.
  const auto sameShape = [&](int32_t size, int32_t count) {
    return cache.state == kClipPath && kept.bytes && kept.size == size && kept.count == count;
  };
  if (stored) {
    // The size must at least cover the headers, because PathSameClip subtracts them from it.
    if (!stored->records || stored->count <= 0 || stored->size < stored->count * int32_t{sizeof(PATHDATA)}) return 0;
    if (sameShape(stored->size, stored->count) &&
        PathSameClip(stored->records, kept.Records(), stored->count, stored->size) == 0)
      return 1;
    if (!keepNew(stored->size, stored->count)) return 3;
    PathCopyRecords(kept.bytes.get(), stored->records, stored->count, stored->size);
    return 2;
  }
  int32_t count = 0;
  const int32_t size = PathCountPoints(path, count);
  if (size == 0) return 0;
  if (sameShape(size, count)) {
    // Collected into a separate block, since the kept one is still needed for the comparison.
    std::unique_ptr<BYTE[]> collected(new (std::nothrow) BYTE[static_cast<size_t>(size)]());
    if (!collected) {
      kept = PathRecordBlock{};
      return 3;
    }
    if (!PathCollect(collected.get(), path, size, count)) return 0;
    const auto* records = reinterpret_cast<const PATHDATA*>(collected.get());
    if (PathSameClip(records, kept.Records(), count, size) == 0) return 1;
    // The temporary block goes away on return, so the pointers must be redirected into the kept
    // block, not just copied. The kept block is reused because its size is the same.
    PathCopyRecords(kept.bytes.get(), records, count, size);
    return 2;
  }
  if (!keepNew(size, count)) return 3;
  if (!PathCollect(kept.bytes.get(), path, size, count)) {
    // A half-filled copy is thrown away, so that no later clip is compared with it.
    kept = PathRecordBlock{};
    return 0;
  }
  return 2;
}

// Sends the path start and then each record; the path object wins if both sources are given. It
// stops at the first failure, and what was already written stays in the stream, so callers must
// not paint after a 0.
int PathWrite(RzlWriter* writer, PATHOBJ* path, const PATHDATA* records, int32_t count) {
  if (!writer || (!path && (!records || count <= 0))) return 0;
  if (RzlWriteOperator(writer, RzlOp('B', 'A')) != 0) return 0;
  if (!path) {
    for (int32_t i = 0; i < count; ++i)
      if (!WriteRecord(writer, records[i])) return 0;
    return 1;
  }
  return EachRecord(path, [writer](const PATHDATA& record) { return WriteRecord(writer, record) != 0; }) ? 1 : 0;
}

int PathStrokeFill(OutputEngine* engine, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* xform, BRUSHOBJ* strokeBrush,
                   LINEATTRS* line, BRUSHOBJ* fillBrush, POINTL* brushOrigin, MIX mix, FLONG fillOptions,
                   uint8_t paintMode) {
  if (!engine || engine->EngineFailed()) return -1;
  if (engine->JobEnsurePageStarted() < 0) return -1;
  // The path lands above the page's deferred images.
  if (engine->RasFlushPendingImages(1) != 0) return -1;
  // Checked only after the page start and the image flush, so a call refused here may already have
  // sent output.
  if (!path || !engine->Writer() || paintMode < kPaintStroke || paintMode > kPaintStrokeFill) return 0;
  if (Strokes(paintMode) && !line) return 0;
  if (!SetupClip(*engine, path, clip, paintMode)) return 0;
  const int kind = PathClassify(path, line, xform, paintMode);
  LINEATTRS rounded{};
  const LINEATTRS* attributes = line;
  PATHDATA record{};
  // A stroked rectangle whose opposite corners coincide has shrunk to a point. It gets round
  // joins, set in a copy so that the caller's line attributes stay as they were.
  if (kind == kPathRectangle && Strokes(paintMode) && IsSingleAxisRect(path, record) &&
      record.pptfx[1].x == record.pptfx[3].x && record.pptfx[1].y == record.pptfx[3].y) {
    rounded = *line;
    rounded.iJoin = JOIN_ROUND;
    attributes = &rounded;
  }
  // Comes after classification because that decides whether the adjusted attributes are used, and
  // before the shape because the device paints with the state it has by then.
  if (!SetAttributes(*engine, paintMode, attributes, strokeBrush, fillBrush, brushOrigin, mix, fillOptions)) return 0;
  switch (kind) {
    case kPathEllipse: return WriteEllipseOrRect(engine->Writer(), paintMode, FixBounds(path));
    case kPathRectangle: return TryRectangle(engine->Writer(), path, clip, paintMode);
    default: return WriteGeneral(*engine, path, xform, line, paintMode);
  }
}

}  // namespace Otrender
