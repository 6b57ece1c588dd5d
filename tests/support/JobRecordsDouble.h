#pragma once
// A stand-in for the job's records in the engine context: the stream, the
// writer, the settings, layout and page state sequencing keeps, and the
// drawing and raster paths' state, all as fields a test sets. It answers
// its role over a base that has it: the role itself (`JobRecordsDouble<>`),
// or the whole engine context (OutputEngineDouble). It does without the
// test framework, so that fuzz targets take it too.

#include <memory>

#include "render/output/raster/RasterBlit.h"
#include "render/output/raster/RasterCompress.h"
#include "render/output/rzl/JobRecords.h"
#include "render/output/rzl/OutStream.h"
#include "render/output/rzl/RzlWriter.h"
#include "render/output/sequence/SeqRecords.h"
#include "render/output/vector/PathOutput.h"

namespace ottest {

template <class Role = Otrender::JobRecords>
class JobRecordsDouble : public Role {
 public:
  Otrender::OutStream* Stream() override { return stream.get(); }
  Otrender::RzlWriter* Writer() override { return writer.get(); }
  Otrender::JobSettings& Settings() override { return settings; }
  Otrender::PageLayout& Layout() override { return layout; }
  Otrender::PageState& State() override { return state; }
  Otrender::SeqJobFields& Job() override { return job; }
  bool JobBegun() override { return jobBegun; }
  void ClearPageStoreState() override { ++pageStoreClears; }
  Otrender::ColorCensus& Census() override { return census; }
  uint32_t JobPdlVersion() override { return pdlVersion; }
  bool EngineFailed() override { return engineFailed; }
  Otrender::ClipCache& Clip() override { return clipCache; }
  Otrender::CompressorSlots& Compressors() override { return compressors; }
  Otrender::RasterJob* Raster() override { return rasterJob.get(); }

  std::unique_ptr<Otrender::OutStream> stream;
  bool jobBegun = true;
  int pageStoreClears = 0;
  Otrender::ColorCensus census;
  uint32_t pdlVersion = 0x01020018;
  Otrender::JobSettings settings;
  Otrender::PageLayout layout;
  Otrender::PageState state;
  Otrender::SeqJobFields job;
  std::unique_ptr<Otrender::RzlWriter> writer;
  bool engineFailed = false;
  Otrender::ClipCache clipCache;
  // The raster path's compressor binding, and its job state once a test
  // opens it.
  Otrender::CompressorSlots compressors;
  std::unique_ptr<Otrender::RasterJob> rasterJob;
};

}  // namespace ottest
