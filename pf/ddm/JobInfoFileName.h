#pragma once
// The name of a job's job-information file. The user-interface plug-in
// writes the file while the job spools and the rendering plug-in reads it
// when the job starts; neither tells the other the name: both derive it from
// the spooler's record of the job (submission time, user and machine name),
// so the derivation below is shared exactly.

#include <cstddef>

#include <windows.h>
#include <winspool.h>

namespace Otpf {

// The job's identity, as hashed into the name (little-endian, UTF-16LE
// names padded with zero characters).
#pragma pack(push, 1)
struct JobInfoFileIdentity {
  WORD year;
  BYTE month;
  BYTE day;
  BYTE hour;
  BYTE minute;
  BYTE second;
  WORD milliseconds;
  WCHAR userName[21];     // at most the last 20 characters
  WCHAR machineName[16];  // at most the first 15 characters
};
#pragma pack(pop)
static_assert(sizeof(JobInfoFileIdentity) == 83);
static_assert(offsetof(JobInfoFileIdentity, milliseconds) == 7 && offsetof(JobInfoFileIdentity, userName) == 9 &&
              offsetof(JobInfoFileIdentity, machineName) == 51);


class CJobInfoFileName {
 public:
  // 166 hexadecimal digits and ".fif".
  static constexpr size_t kNameLength = 170;

  CJobInfoFileName() = default;
  virtual ~CJobInfoFileName() = default;

  // The name: two upper-case hexadecimal digits per identity byte, then
  // ".fif". E_FAIL before SetFromJob, the name left as it was.
  virtual HRESULT Format(WString& name);
  // Takes the identity from the spooler's level-1 record of the job. 0.
  virtual HRESULT SetFromJob(const JOB_INFO_1W& job);

 private:
  JobInfoFileIdentity m_identity{};
  BYTE m_valid = 0;
};

// Both plug-ins' way to the name: reads the job (level 1) of the printer and
// formats its name; E_FAIL when the job cannot be read.
HRESULT GetJobInfoFileName(HANDLE printer, DWORD jobId, WString& name);

}  // namespace Otpf
