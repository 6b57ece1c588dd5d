// Paths, clip objects and transforms of the engine. A path is a list of
// records, each a run of lines or of Beziers; the first record of a figure
// starts with the figure's start point, as GDI hands them to a driver. The
// engine knows every path and clip it made, so a call on anything else
// fails instead of reading a stranger's memory.

#include <algorithm>
#include <mutex>
#include <set>
#include <vector>

#include <winddi.h>
#include <windows.h>

namespace {

struct PathRecord {
  FLONG flags = 0;
  std::vector<POINTFIX> points;
};

struct EnginePath {
  PATHOBJ obj{};  // first, so that the object's address is the path's
  std::vector<PathRecord> records;
  bool figureOpen = false;
  size_t next = 0;
};

struct EngineClip {
  CLIPOBJ obj{};
  std::vector<PathRecord> region;
};

struct EngineXform {
  XFORMOBJ obj{};
  XFORML xform{};
};

struct PathState {
  std::mutex lock;
  std::set<const void*> paths, clips, xforms;
};

PathState& Paths() {
  static auto* state = new PathState;  // paths may be freed by static destructors
  return *state;
}

bool Known(std::set<const void*> PathState::*table, const void* object) {
  if (object == nullptr) return false;
  PathState& state = Paths();
  std::lock_guard guard(state.lock);
  return (state.*table).count(object) != 0;
}

void Remember(std::set<const void*> PathState::*table, const void* object) {
  PathState& state = Paths();
  std::lock_guard guard(state.lock);
  (state.*table).insert(object);
}

bool Forget(std::set<const void*> PathState::*table, const void* object) {
  PathState& state = Paths();
  std::lock_guard guard(state.lock);
  return (state.*table).erase(object) != 0;
}

EnginePath* AsPath(PATHOBJ* ppo) {
  return Known(&PathState::paths, ppo) ? reinterpret_cast<EnginePath*>(ppo) : nullptr;
}

// The record that the figure's next points continue: the last one when it is
// of the same kind and of the open figure, else a new one.
PathRecord* RecordFor(EnginePath& path, bool beziers) {
  if (!path.figureOpen) return nullptr;  // a figure starts with a move
  PathRecord& last = path.records.back();
  const bool lastIsBezier = (last.flags & PD_BEZIERS) != 0;
  // A figure's first record holding only its start point takes either kind.
  if ((last.flags & PD_BEGINSUBPATH) && last.points.size() == 1) {
    if (beziers) last.flags |= PD_BEZIERS;
    return &last;
  }
  if (lastIsBezier == beziers) return &last;
  path.records.push_back(PathRecord{beziers ? PD_BEZIERS : 0, {}});
  return &path.records.back();
}

BOOL AddPoints(PATHOBJ* ppo, const POINTFIX* points, ULONG count, bool beziers) {
  EnginePath* path = AsPath(ppo);
  if (path == nullptr || (count != 0 && points == nullptr) || (beziers && count % 3 != 0)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  PathRecord* record = RecordFor(*path, beziers);
  if (record == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  record->points.insert(record->points.end(), points, points + count);
  path->obj.cCurves += beziers ? count / 3 : count;
  if (beziers) path->obj.fl |= PO_BEZIERS;
  return TRUE;
}

PATHOBJ* NewPath(const std::vector<PathRecord>& records) {
  auto* path = new EnginePath;
  path->records = records;
  for (const PathRecord& record : records)
    if (record.flags & PD_BEZIERS) path->obj.fl |= PO_BEZIERS;
  Remember(&PathState::paths, path);
  return &path->obj;
}

}  // namespace

PATHOBJ* EngCreatePath() { return NewPath({}); }

VOID EngDeletePath(PATHOBJ* ppo) {
  if (ppo != nullptr && Forget(&PathState::paths, ppo)) delete reinterpret_cast<EnginePath*>(ppo);
}

BOOL PATHOBJ_bMoveTo(PATHOBJ* ppo, POINTFIX ptfx) {
  EnginePath* path = AsPath(ppo);
  if (path == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // A move that drew nothing is replaced by the next one.
  if (path->figureOpen && path->records.back().points.size() == 1 && (path->records.back().flags & PD_BEGINSUBPATH))
    path->records.pop_back();
  path->records.push_back(PathRecord{PD_BEGINSUBPATH | PD_RESETSTYLE, {ptfx}});
  path->figureOpen = true;
  return TRUE;
}

BOOL PATHOBJ_bPolyLineTo(PATHOBJ* ppo, POINTFIX* pptfx, ULONG cptfx) { return AddPoints(ppo, pptfx, cptfx, false); }

BOOL PATHOBJ_bPolyBezierTo(PATHOBJ* ppo, POINTFIX* pptfx, ULONG cptfx) { return AddPoints(ppo, pptfx, cptfx, true); }

BOOL PATHOBJ_bCloseFigure(PATHOBJ* ppo) {
  EnginePath* path = AsPath(ppo);
  if (path == nullptr || !path->figureOpen) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  path->records.back().flags |= PD_CLOSEFIGURE | PD_ENDSUBPATH;
  path->figureOpen = false;
  return TRUE;
}

VOID PATHOBJ_vEnumStart(PATHOBJ* ppo) {
  if (EnginePath* path = AsPath(ppo)) path->next = 0;
}

BOOL PATHOBJ_bEnum(PATHOBJ* ppo, PATHDATA* ppd) {
  if (ppd == nullptr) return FALSE;
  *ppd = PATHDATA{0, 0, nullptr};
  EnginePath* path = AsPath(ppo);
  if (path == nullptr || path->next >= path->records.size()) return FALSE;
  const size_t i = path->next++;
  PathRecord& record = path->records[i];
  const bool last = i + 1 == path->records.size();
  const bool figureEnds = last || (path->records[i + 1].flags & PD_BEGINSUBPATH) != 0;
  ppd->flags = record.flags | (figureEnds ? PD_ENDSUBPATH : 0);
  ppd->count = static_cast<ULONG>(record.points.size());
  ppd->pptfx = record.points.data();
  return last ? FALSE : TRUE;
}

VOID PATHOBJ_vGetBounds(PATHOBJ* ppo, RECTFX* prectfx) {
  if (prectfx == nullptr) return;
  *prectfx = RECTFX{0, 0, 0, 0};
  EnginePath* path = AsPath(ppo);
  if (path == nullptr) return;
  bool first = true;
  for (const PathRecord& record : path->records)
    for (const POINTFIX& p : record.points) {
      if (first) *prectfx = RECTFX{p.x, p.y, p.x, p.y};
      first = false;
      prectfx->xLeft = std::min(prectfx->xLeft, p.x);
      prectfx->yTop = std::min(prectfx->yTop, p.y);
      prectfx->xRight = std::max(prectfx->xRight, p.x);
      prectfx->yBottom = std::max(prectfx->yBottom, p.y);
    }
}

CLIPOBJ* EngCreateClip() {
  auto* clip = new EngineClip;
  clip->obj.iDComplexity = DC_TRIVIAL;
  Remember(&PathState::clips, clip);
  return &clip->obj;
}

VOID EngDeleteClip(CLIPOBJ* pco) {
  if (pco != nullptr && Forget(&PathState::clips, pco)) delete reinterpret_cast<EngineClip*>(pco);
}

PATHOBJ* CLIPOBJ_ppoGetPath(CLIPOBJ* pco) {
  if (!Known(&PathState::clips, pco)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return NewPath(reinterpret_cast<EngineClip*>(pco)->region);
}

ULONG XFORMOBJ_iGetXform(XFORMOBJ* pxo, XFORML* pxform) {
  if (pxform == nullptr || !Known(&PathState::xforms, pxo)) return DDI_ERROR;
  const XFORML& x = reinterpret_cast<EngineXform*>(pxo)->xform;
  *pxform = x;
  if (x.eM12 != 0 || x.eM21 != 0) return GX_GENERAL;
  if (x.eM11 != 1 || x.eM22 != 1) return GX_SCALE;
  return x.eDx != 0 || x.eDy != 0 ? GX_OFFSET : GX_IDENTITY;
}

namespace pal {

BOOL SetClipPath(CLIPOBJ* pco, PATHOBJ* ppo) {
  EnginePath* path = AsPath(ppo);
  if (!Known(&PathState::clips, pco) || path == nullptr) return FALSE;
  auto* clip = reinterpret_cast<EngineClip*>(pco);
  clip->region = path->records;
  RECTFX bounds;
  PATHOBJ_vGetBounds(ppo, &bounds);
  clip->obj.rclBounds = RECTL{bounds.xLeft >> 4, bounds.yTop >> 4, (bounds.xRight + 15) >> 4,
                              (bounds.yBottom + 15) >> 4};
  clip->obj.iDComplexity = DC_COMPLEX;
  return TRUE;
}

size_t LivePathCount() {
  PathState& state = Paths();
  std::lock_guard guard(state.lock);
  return state.paths.size();
}

XFORMOBJ* CreateXformObj(const XFORML& xform) {
  auto* object = new EngineXform;
  object->xform = xform;
  Remember(&PathState::xforms, object);
  return &object->obj;
}

VOID DeleteXformObj(XFORMOBJ* pxo) {
  if (pxo != nullptr && Forget(&PathState::xforms, pxo)) delete reinterpret_cast<EngineXform*>(pxo);
}

}  // namespace pal
