#pragma once
// The engine's job code that job sequencing calls: the job-control builder
// and the job-information record, the print modes and layout it applies
// when a job begins, the colour set-up, what it frees when the job ends and
// the job summary.

#include <windows.h>

#include <cstdint>
#include <string>

namespace Otpf {
class CJobInfoRecord;
class IDeviceModelMgr;
}  // namespace Otpf

namespace Otrender {

class EngineJobControl {
 public:
  virtual ~EngineJobControl() = default;

  // The job header (header true) or trailer bytes of the job-control
  // builder with the header's sheet count; 0 on success.
  virtual int BuildJobControl(bool header, int sheetCount, std::string& bytes) = 0;
  // The job-information record the device-model bridge keeps, where the
  // job header builder reads it; null without a bridge.
  virtual Otpf::CJobInfoRecord* JobInfoRecord() = 0;
  // True when the record came whole with the job's data: the job begin
  // then keeps it as it is instead of building it again.
  virtual bool JobRecordLoaded() { return false; }
  virtual Otpf::IDeviceModelMgr* DeviceModelMgr() = 0;
  // The two values the job data hands over with the security-marking blocks.
  virtual void JobDataValues(uint32_t values[2]) = 0;
  // Fills the job settings from the PDL version, the device context's
  // settings and the driver data; 0 on success.
  virtual int JobOptReadPrintModes(uint32_t pdlVersion) = 0;
  // Applies the layout record the escapes stored (N-up, order, orientation)
  // to the properties; 0 on success.
  virtual int JobApplyLayoutRecord() = 0;
  // The job's colour set-up with the resource module and the printer, and
  // its release; 0 on success.
  virtual int ClrSetupJob() = 0;
  virtual int ClrRelease() = 0;
  // What the engine keeps for the job outside sequencing, released at the
  // job's end; each frees only what exists. The raster path's work blocks
  // (0 the first one released, 1 the last), its image work file (deleted
  // when open and marked for deletion), the page's pending images and the
  // transposition buffer (-1 when its record holds a size without a
  // block); the writer with its glyph memory pool; the compressor binding;
  // the header and footer blocks; the job summary's list.
  virtual void RasFreeWorkBlock(int block) = 0;
  virtual void RasFreeImageWorkFile() = 0;
  virtual void RasFreePendingImages() = 0;
  virtual int RasFreeTransposeBuffer() = 0;
  virtual void FreeWriter() = 0;
  virtual void CmpReleaseBinding() = 0;
  virtual void FreeHeaderFooterBlocks() = 0;
  virtual void JobInfoFreeList() = 0;
  // The job summary comment, filled for this job; 0 on success.
  virtual int JobSummaryComment(std::string& comment) = 0;
  // Whether an escape named the output file of a stored document, and the
  // save-to-file set-up that names and opens it otherwise.
  virtual bool OutputFileByEscape() = 0;
  virtual int JobMakeOutputFileName() = 0;
};

}  // namespace Otrender
