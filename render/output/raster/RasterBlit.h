#pragma once
// The entry of the raster path: every bit-block transfer is sorted by its
// four-operand raster operation into a solid or brush rectangle, a mere
// settling of the deferred images, or an image that is prepared (raster
// operation, brush, clip, cropping, reduction) and handed to the band
// writer. Images whose colours the colour set-up converts as one batch per
// page wait in the page's list, with a copy of their clip, until it flushes.

#include <winddi.h>
#include <windows.h>

#include <cstdint>
#include <memory>

#include "render/output/raster/RasterBands.h"
#include "render/output/raster/RasterCompress.h"
#include "render/output/raster/RasterReduce.h"
#include "render/output/rzl/DrawingRoles.h"
#include "render/output/rzl/RzlWriter.h"
#include "render/output/rzl/WorkFile.h"
#include "render/output/vector/PathOutput.h"

namespace Otrender {

class OutputEngine;
class EngineColorSteps;
class EngineHost;
class EngineProperties;
class JobRecords;

// The clip of a deferred image, to be applied when it is written.
struct PendingClip {
  RECTL target{};
  CLIPOBJ header{};  // iUniq, rclBounds, iDComplexity, iFComplexity, iMode, fjOptions
  PathRecordBlock path;  // DC_COMPLEX only
};

struct PendingImage {
  PendingImage* next = nullptr;
  PendingClip clip;
  RzlImageHeader header;  // as it would have been written; no palette
  HGLOBAL data = nullptr;  // the device-format band, owned by the node
  BYTE* locked = nullptr;  // while the block is locked
  PendingImage* previous = nullptr;
};

// The colour engine's batch of the page's images; the colour set-up keeps
// it, this part never reads it.
struct ImageBatchState {
  uint16_t state = 0;  // 3 while a batch is open
  uint16_t bitsPerPixel = 0;
  int32_t width = 0, height = 0;  // the batch's current size; 0 once forgotten
  int32_t firstWidth = 0, firstHeight = 0;
};

struct PendingImageList {
  ImageBatchState batch;
  int32_t count = 0;
  PendingImage* first = nullptr;
  PendingImage* last = nullptr;
};

// The raster path's part of a job, made when the job's output opens.
struct RasterJob {
  std::unique_ptr<WorkFile> imageWorkFile;  // its rasterMethod: 8, 4 or 1
  std::unique_ptr<PendingImageList> pending;
  std::unique_ptr<TransposeBuffer> transpose;  // only when the job sends images transposed
  BandBlocks bands;
  CodeBuffer codes;
  ~RasterJob();
};

// What a ROP4 asks for.
enum class BlitAction : uint8_t { Image, Black, White, Brush, FlushOnly };
BlitAction RasBlitAction(ROP4 rop4);

// The bit-block transfer of page output. The source rectangle serves only
// for its size. Without an engine context or a page to draw on (outside a
// document, after a failure): ERROR_INVALID_PARAMETER, FALSE. The engine
// context's form serves the hooks; the roles' form is what it reads: the
// properties (for the image reduction) and the drawing roles.
BOOL RasBitBlt(OutputEngine* engine, SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip,
               XLATEOBJ* xlate, RECTL* targetRect, RECTL* sourceRect, POINTL* sourcePoint, POINTL* maskPoint,
               BRUSHOBJ* brush, POINTL* brushOrigin, ROP4 rop4);
BOOL RasBitBlt(EngineProperties& properties, DrawingRoles roles, SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask,
               CLIPOBJ* clip, XLATEOBJ* xlate, RECTL* targetRect, RECTL* sourceRect, POINTL* sourcePoint,
               POINTL* maskPoint, BRUSHOBJ* brush, POINTL* brushOrigin, ROP4 rop4);
// 1 drawn (or nothing left to draw), 0 failed.
int RasDrawImage(EngineProperties& properties, DrawingRoles roles, CLIPOBJ* clip, const SURFOBJ* source,
                 const SURFOBJ* mask, int64_t width, int64_t height, POINTL sourcePoint, POINTL maskPoint,
                 const RECTL& target, const RECTL& normalized, XLATEOBJ* xlate, BRUSHOBJ* brush,
                 const POINTL* brushOrigin, int ropKind, uint32_t rop);
int RasIsBlackWhiteMask(const SURFOBJ* source, POINTL sourcePoint, XLATEOBJ* xlate, const BRUSHOBJ* brush,
                        uint32_t rop3, uint32_t width, uint32_t height);

// 0, -1 (the work file could not be set up) or -2 (no memory); on failure
// both are null. Method code 1 gives the own coder (8), 2 JPEG (4), any
// other none (1).
int RasInitJob(std::unique_ptr<WorkFile>& workFile, EngineHost& engine, std::unique_ptr<PendingImageList>& list,
               uint16_t methodCode, HMODULE module);
// 0 done, -1 failed; the list is empty either way. With batch 1 the colour
// engine's batch goes on, with 0 it ends.
int RasFlushPendingImages(JobRecords& records, EngineColorSteps& colors, int batch);
// 1 all written, 0 failed.
int RasWritePendingImages(JobRecords& engine);
// 0 queued (the node owns the data: the caller's handle and address are
// cleared), -1 failed, -2 no memory for the node.
int RasQueueImage(PendingImageList& list, const CLIPOBJ* clip, const RECTL& target, const RzlImageHeader& header,
                  HGLOBAL* data, BYTE** locked);
int RasCopyClip(const RECTL& target, const CLIPOBJ* clip, PendingClip& out);
// Only the first or the last node can be dropped.
int RasDropPendingImage(PendingImageList& list, PendingImage* node, int freeData);
void RasDropAllPendingImages(PendingImageList& list);
int RasLockPendingData(PendingImage& node, BYTE** data, HGLOBAL* handle);
int RasUnlockPendingData(PendingImage& node, BYTE* data, HGLOBAL handle);

}  // namespace Otrender
