#include "pf/common/PrinterInfo.h"

#include <new>

namespace Otpf {

bool CPrinterInfo::Load() {
  m_buffer.reset();
  DWORD needed = 0;
  GetPrinterW(m_hPrinter, m_level, nullptr, 0, &needed);
  if (needed == 0) return false;
  std::unique_ptr<BYTE[]> buffer(new (std::nothrow) BYTE[needed]);
  if (!buffer || !GetPrinterW(m_hPrinter, m_level, buffer.get(), needed, &needed)) return false;
  m_buffer = std::move(buffer);
  return true;
}

}  // namespace Otpf
