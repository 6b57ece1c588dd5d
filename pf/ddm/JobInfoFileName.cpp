/*
 * Derives a file name from a spooled job by packing its submission time, user and machine into a
 * fixed byte record and writing that record as hexadecimal. SetFromJob fills the record and marks
 * it valid, and Format refuses to work until then. GetJobInfoFileName runs both on a job it loads
 * from the spooler.
 */
#include "pf/ddm/JobInfoFileName.h"

#include <algorithm>
#include <cstring>

#include "pf/common/JobInfo.h"

namespace Otpf {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";
constexpr size_t kUserChars = 20;
constexpr size_t kMachineChars = 15;

size_t WideLength(LPCWSTR text) {
  size_t length = 0;
  if (text)
    while (text[length] != 0) ++length;
  return length;
}

}  // namespace

HRESULT CJobInfoFileName::SetFromJob(const JOB_INFO_1W& job) {
  // Clearing first keeps the padding zero, also when the object is used for a second job with
  // shorter names.
  std::memset(&m_identity, 0, sizeof(m_identity));
  const SYSTEMTIME& t = job.Submitted;
  m_identity.year = t.wYear;
  m_identity.month = static_cast<BYTE>(t.wMonth);
  m_identity.day = static_cast<BYTE>(t.wDay);
  m_identity.hour = static_cast<BYTE>(t.wHour);
  m_identity.minute = static_cast<BYTE>(t.wMinute);
  m_identity.second = static_cast<BYTE>(t.wSecond);
  m_identity.milliseconds = t.wMilliseconds;
  // The end of a long user name tells users apart better than its start.
  const size_t userLength = WideLength(job.pUserName);
  // A name of 21 characters starts at index 1, one of 20 or fewer at 0.
  const size_t userStart = userLength > kUserChars ? userLength - kUserChars : 0;
  for (size_t i = userStart; i < userLength; ++i) m_identity.userName[i - userStart] = job.pUserName[i];
  const size_t machineLength = std::min(WideLength(job.pMachineName), kMachineChars);
  for (size_t i = 0; i < machineLength; ++i) m_identity.machineName[i] = job.pMachineName[i];
  m_valid = 1;
  return S_OK;
}

HRESULT CJobInfoFileName::Format(WString& name) {
  if (!m_valid) return E_FAIL;
  name.clear();
  // The record is packed, so its 83 bytes hold no filler that could make two names differ.
  const auto* bytes = reinterpret_cast<const BYTE*>(&m_identity);
  for (size_t i = 0; i < sizeof(m_identity); ++i) {
    name += static_cast<WCHAR>(kHexDigits[bytes[i] >> 4]);
    name += static_cast<WCHAR>(kHexDigits[bytes[i] & 0x0F]);
  }
  name += W(".fif");
  return S_OK;
}

HRESULT GetJobInfoFileName(HANDLE printer, DWORD jobId, WString& name) {
  CJobInfo job(printer, jobId, 1);
  if (!job.Load()) return E_FAIL;
  CJobInfoFileName fileName;
  fileName.SetFromJob(*job.As<JOB_INFO_1W>());
  return fileName.Format(name);
}

}  // namespace Otpf
