#pragma once
// The document information of one job: what the user-interface plug-in sent
// for it (by private escape or job-information file) and the job's progress
// flags. Owned by the job's PDEV object and handed to the new one when the
// core resets the device context.

#include <vector>

#include <winddi.h>
#include <windows.h>
#include "pf/ddm/JobInfoRecord.h"
#include "render/bridge/PdevView.h"

namespace Otpf {
class IDeviceModelMgr;
}

namespace Otrender {

// The job-data block: a header, then records {kind, length, data padded to
// four bytes}, ended by a record of kind 0xFFFFFFFF.
namespace JobData {
inline constexpr DWORD kSignature = 0xFFFFFFFE;
inline constexpr DWORD kHeaderMinimum = 12;
inline constexpr DWORD kVersionMinimum = 0x10000;
inline constexpr DWORD kBlockMinimum = 16;
inline constexpr DWORD kEnd = 0xFFFFFFFF;
inline constexpr DWORD kJobRecord = 0x1002;
inline constexpr DWORD kSettings = 0x2001;
inline constexpr DWORD kFirstBuffer = 0x2003;
inline constexpr DWORD kHeaderFooter = 0x2004;
inline constexpr DWORD kThirdBuffer = 0x2005;
inline constexpr DWORD kFourthBuffer = 0x2006;
inline constexpr DWORD kValues = 0x2007;
inline constexpr DWORD kStatus = 0x2008;
inline constexpr DWORD kJobOwner = 0x2009;
}  // namespace JobData

// The job record, its values and progress flags are the part the engine
// reads (render/bridge/PdevView.h).
class DocumentInfoBase : public JobDocument {
 public:
  DocumentInfoBase() = default;
  // Wipes the pending escape's bytes (they may carry accounting data).
  virtual ~DocumentInfoBase();
  DocumentInfoBase(const DocumentInfoBase&) = delete;
  DocumentInfoBase& operator=(const DocumentInfoBase&) = delete;

  // Applies the records of a job-data block: the block's length, or -1 for
  // a block that is refused or has a failing record (the records before
  // the failure stay applied). Every record stays inside the block.
  virtual int ParseJobData(Otpf::IDeviceModelMgr* manager, DWORD length, const BYTE* block, SURFOBJ* surface);
  // Applies the feature and option pairs and keeps them as the settings copy.
  virtual bool ApplySetting(Otpf::IDeviceModelMgr* manager, DWORD length, const BYTE* pairs);
  // Hands the 768-byte header and footer block to the engine; true when taken.
  virtual bool SendHeaderFooter(SURFOBJ* surface, DWORD length, const BYTE* block);

  // An escape the job data left for the engine (record 0x2008): sent with
  // the job-data escape's answer.
  bool m_pendingPresent = false;
  std::vector<BYTE> m_pendingData;
  DWORD m_pendingCode = 0;

  // The settings received for the job: feature and option texts in pairs,
  // each zero-terminated.
  std::vector<BYTE> m_settingsCopy;

  // Why the job's job-information file was refused (the job went on
  // without its data, or with the records before a bad one); empty when it
  // was applied or there was none.
  WString m_jobInfoFileRefusal;

 private:
  // One record; false fails the block.
  bool ApplyRecord(Otpf::IDeviceModelMgr* manager, DWORD kind, DWORD length, const BYTE* data, SURFOBJ* surface);
};

class DocumentInfoUni : public DocumentInfoBase {
 public:
  bool SendHeaderFooter(SURFOBJ* surface, DWORD length, const BYTE* block) override;
};

}  // namespace Otrender
