#pragma once
// The private escapes of the user-interface plug-in, offered every escape
// before the engine's: the job data by escape, the queries of the document
// events, the job-information file of a no-output job. And the reader of
// the job-information file that a job's data may come in instead.

#include <prcomoem.h>
#include <winddi.h>
#include <windows.h>
#include "pf/ddm/JobDataEscapes.h"

namespace Otpf {
class IDeviceModelMgr;
}

namespace Otrender {

class DocumentInfoBase;

inline constexpr ULONG kEscSettings = 0x4F545056;       // "OTPV"
inline constexpr ULONG kEscSettingsTag = 0x4F545053;    // "OTPS"
using Otpf::QMFESC_DOCSTART;
using Otpf::QMFESC_HEADERFOOTER;
using Otpf::QMFESC_JOBDATA;
using Otpf::QMFESC_JOBINFOFILE;
using Otpf::QMFESC_QUERY;

// Made on the stack for each escape; it holds no data.
class CEscapeBase {
 public:
  virtual ~CEscapeBase() = default;
  // The answer of a private escape; 0 for any other code (the engine's
  // escapes come next).
  virtual ULONG Dispatch(SURFOBJ* pso, ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut);
  virtual ULONG QueryEscSupport(ULONG cjIn, const void* in);
  virtual ULONG OnSettingsEscape(SURFOBJ* pso, ULONG cjIn, const void* in);
  virtual ULONG OnStreamEscape(SURFOBJ* pso, ULONG cjIn, const void* in, ULONG cjOut, void* out);
  virtual ULONG OnQueryEscape(SURFOBJ* pso, ULONG cjIn, const void* in, ULONG cjOut, void* out);
  virtual ULONG OnFlagEscape(SURFOBJ* pso, ULONG cjIn, const void* in);
  virtual ULONG OnFileEscape(SURFOBJ* pso, ULONG cjIn, const void* in);
  virtual ULONG OnHeaderFooterEscape() { return 0; }
  virtual bool IsCodeInList(ULONG code, const ULONG* list);
};

// Finds, reads and deletes the job-information file of a job.
class CEscapeStreamData {
 public:
  virtual ~CEscapeStreamData() = default;
  virtual bool ProcessJobInfoFile(DEVOBJ* device, DWORD jobId, SURFOBJ* surface);
  // The file's full name in the user's temporary folder; false when the
  // job or the folder cannot be had.
  virtual bool GetJobInfoFileName(HANDLE printer, DWORD jobId, WString& name);
  // The file's length, 0 when there is no file to read, -1 when it could
  // not be read whole. A file that was opened is deleted, read whole or not.
  virtual LONG ReadJobInfoFile(Otpf::IDeviceModelMgr* manager, DocumentInfoBase* info, const WString& name,
                               SURFOBJ* surface);
};

// The name a job-information file may have: as the job's name is made,
// hexadecimal digits and ".fif", nothing that leads elsewhere.
bool IsJobInfoFileName(const WCHAR* name, size_t length);

}  // namespace Otrender
