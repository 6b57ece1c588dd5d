/*
 * Reads a spooler job record in two calls, one for its size and one for its data.
 */
#include "pf/common/JobInfo.h"

#include <new>

namespace Otpf {

bool CJobInfo::Load() {
  m_buffer.reset();
  DWORD needed = 0;
  // With no room offered, this call only reports the size, so its result is ignored.
  GetJobW(m_hPrinter, m_jobId, m_level, nullptr, 0, &needed);
  if (needed == 0) return false;
  std::unique_ptr<BYTE[]> buffer(new (std::nothrow) BYTE[needed]);
  if (!buffer || !GetJobW(m_hPrinter, m_jobId, m_level, buffer.get(), needed, &needed)) return false;
  m_buffer = std::move(buffer);
  return true;
}

}  // namespace Otpf
