#pragma once
// A spooler job record: the result of GetJobW at one level. Users set the
// printer handle, job id and level, call Load and read the buffer as the
// JOB_INFO structure of that level.

#include <memory>

#include <windows.h>
#include <winspool.h>

namespace Otpf {

class CJobInfo {
 public:
  CJobInfo() = default;
  CJobInfo(HANDLE printer, DWORD jobId, DWORD level) : m_hPrinter(printer), m_jobId(jobId), m_level(level) {}

  // Frees a held buffer, then reads the record of job m_jobId of m_hPrinter
  // at m_level. True when a buffer is held afterwards.
  bool Load();
  void Free() { m_buffer.reset(); }

  const BYTE* GetBuffer() const { return m_buffer.get(); }
  // The buffer as the level's structure (JOB_INFO_1W for level 1, ...); null
  // when none is held.
  template <class T>
  const T* As() const {
    return reinterpret_cast<const T*>(m_buffer.get());
  }

  HANDLE m_hPrinter = nullptr;
  DWORD m_jobId = 0;
  DWORD m_level = 0;

 private:
  std::unique_ptr<BYTE[]> m_buffer;
};

}  // namespace Otpf
