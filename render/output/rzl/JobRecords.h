#pragma once
// The job's records in the engine context: the stream and writer its bytes
// leave through, the settings, layout and page state sequencing keeps, and
// the state the drawing and raster paths hold for the page.

#include <windows.h>

#include <cstdint>
#include <vector>

namespace Otrender {

struct OutStream;
struct RzlWriter;
struct JobSettings;
struct PageLayout;
struct PageState;
struct CompressorSlots;
struct ClipCache;
struct RasterJob;

// The job-level fields of the engine context that job sequencing keeps.
struct SeqJobFields {
  uint8_t jobFlags = 0;  // ORed with 0x90 into EA
  int32_t headerSheetCount = 0;
  // The blank pages of one copy that are sheets of their own (a blank front
  // cover, an inserted sheet, the back cover): the job summary's estimate
  // counts them with the sheets of the pages. Cleared when a job begins.
  uint32_t blankSheets = 0;
  // The built-in font-substitution rules the job's text output reads: the
  // table chosen by the device's font capabilities and its row count.
  int32_t fontSubTable = 0;  // 0 the 15-row table, 1 the 7-row table
  int32_t fontSubRows = 0;
  // The document-monitor client of the job, set when the document starts;
  // released once, by the monitor's run or the job's release.
  void* docMonClient = nullptr;
  // Copies of the job-information record's two security-marking data
  // blocks (empty when the record has none) and the two values of the job
  // data kept with them; wiped when the job is released.
  std::vector<BYTE> securityBlocks[2];
  uint32_t securityValues[2] = {};
  // The security-marking route's temporary file, empty when none.
  WString securityFile;
  // The first of the job's steps that failed (a name of static storage),
  // kept for the message that a failed job leaves; null while none has.
  const char* failedStep = nullptr;
};

// The page's distinct colours (the colour-content check fills it).
struct ColorCensus {
  int32_t active = 0;
  uint16_t count = 0;
  uint16_t limit = 0;
  int32_t mode = 0;
  uint32_t colors[16] = {};

  // Not counting, nothing found: every slot 0xFFFFFF.
  void Reset();
};

class JobRecords {
 public:
  virtual ~JobRecords() = default;

  virtual OutStream* Stream() = 0;
  virtual RzlWriter* Writer() = 0;
  virtual JobSettings& Settings() = 0;
  virtual PageLayout& Layout() = 0;
  virtual PageState& State() = 0;
  virtual SeqJobFields& Job() = 0;
  virtual bool JobBegun() = 0;  // the page state's job-begun flag
  virtual void ClearPageStoreState() = 0;
  virtual ColorCensus& Census() = 0;
  virtual uint32_t JobPdlVersion() = 0;  // the job settings' PDL version
  // The engine's failure flag.
  virtual bool EngineFailed() = 0;

  // The page's clip cache (vector/PathOutput.h).
  virtual ClipCache& Clip() = 0;
  // The raster path: the job's binding of the outside compression module,
  // and its job state (raster/RasterBlit.h: the image work file, the page's
  // deferred images, the transposition buffer), null until the job's output
  // opens it.
  virtual CompressorSlots& Compressors() = 0;
  virtual RasterJob* Raster() { return nullptr; }
};

// A job's steps run whatever the steps before them gave (a job whose page
// failed still ends and closes its output) and their results are joined,
// so the result alone cannot say which step failed: the first one that
// does is kept in the job's fields for the job's message. Answers `rc`.
inline int SeqStep(JobRecords& engine, const char* step, int rc) {
  SeqJobFields& job = engine.Job();
  if (rc != 0 && job.failedStep == nullptr) job.failedStep = step;
  return rc;
}

}  // namespace Otrender
