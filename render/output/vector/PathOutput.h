#pragma once
// Vector drawing as RZL paths: the strokes, fills and clips of the drawing
// interface turn into path operators with their line attributes, the clip
// in force is kept per page so that an unchanged clip is not sent again,
// and a single axis-aligned rectangle or an ellipse takes the device's own
// shape operator instead of a general path.

#include <winddi.h>
#include <windows.h>

#include <cstdint>
#include <memory>

namespace Otrender {

class OutputEngine;
class JobRecords;
struct RzlWriter;

// Paint modes, shared with the paint-mode operator.
constexpr uint8_t kPaintStroke = 1;
constexpr uint8_t kPaintFill = 2;
constexpr uint8_t kPaintStrokeFill = 3;

// Path classes.
constexpr int kPathEllipse = 1;
constexpr int kPathRectangle = 2;
constexpr int kPathGeneral = 3;

// Clip states.
constexpr uint32_t kClipNone = 0;
constexpr uint32_t kClipRect = 1;
constexpr uint32_t kClipPath = 2;
constexpr uint32_t kClipUnknown = 3;

// The stamp layer's words the clip and the brush choice read.
struct StampWords {
  bool headerDrawing = false;  // header and footer drawing is on
  uint32_t offset = 0;         // the job settings' stamp offset word
  bool drawing = false;        // the stamp drawing flag
  uint32_t area = 0;           // the stamp area word
  uint32_t color = 0;          // the stamp colour word
};

// A self-contained copy of a path: its records (PATHDATA, in enumeration
// order) and then all their points, each record pointing into the block.
// The byte size and the record count travel with it.
struct PathRecordBlock {
  std::unique_ptr<BYTE[]> bytes;
  int32_t size = 0;
  int32_t count = 0;
  PATHDATA* Records() const { return reinterpret_cast<PATHDATA*>(bytes.get()); }
};

// The clip of the current page as last sent. The page start sets the
// unknown state and empties the rest (ClipCacheReset).
struct ClipCache {
  uint32_t state = kClipUnknown;
  RECTL kept{};
  PathRecordBlock path;
};
void ClipCacheReset(ClipCache& cache);

// A stored clip's path, as a deferred image keeps it.
struct StoredClipPath {
  const PATHDATA* records = nullptr;
  int32_t size = 0;
  int32_t count = 0;
};

// The body of the stroke and fill hooks: 1 drawn, 0 failed, -1 without an
// engine context, with the engine's failure flag set, or when the page could
// not be started or its deferred images flushed.
int PathStrokeFill(OutputEngine* engine, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* xform, BRUSHOBJ* strokeBrush,
                   LINEATTRS* line, BRUSHOBJ* fillBrush, POINTL* brushOrigin, MIX mix, FLONG fillOptions,
                   uint8_t paintMode);

// Brings the RZL clip in line with the clip object (null: no clip); the
// path's bounds in device pixels let a clip that holds the whole path be
// dropped. 1 when the clip matches, 0 when an operator failed or the clip's
// kind is unknown.
int PathApplyClip(JobRecords& engine, const CLIPOBJ* clip, const RECTL* bounds, const StoredClipPath* stored);

// BA and the path's figures, from a GDI path or a record array. 1 written, 0
// failed (an odd Bezier record sets ERROR_INVALID_PARAMETER).
int PathWrite(RzlWriter* writer, PATHOBJ* path, const PATHDATA* records, int32_t count);

int PathClassify(PATHOBJ* path, const LINEATTRS* line, XFORMOBJ* xform, uint8_t paintMode);
int PathIsAxisRect(const PATHDATA& record);
int PathFitsClipRect(PATHOBJ* path, const CLIPOBJ* clip, const RECTL& bounds);

// 0 failure; 1 the same clip path is already set; 2 the kept copy was
// replaced; 3 no copy could be kept.
int PathSetClipPath(JobRecords& engine, PATHOBJ* path, const StoredClipPath* stored);
int PathSameClip(const PATHDATA* a, const PATHDATA* b, int32_t count, int32_t size);
void PathCopyRecords(BYTE* destination, const PATHDATA* source, int32_t count, int32_t size);
int PathCollect(BYTE* destination, PATHOBJ* path, int32_t size, int32_t count);
int32_t PathCountPoints(PATHOBJ* path, int32_t& count);

// The mix's foreground and background binary mixes as ternary codes: the
// foreground's in the low byte.
uint16_t PathMixToRop(MIX mix);

}  // namespace Otrender
