/*
 * Reads spooler records into an owned buffer and opens printers as self-closing handles;
 * ReopenPrinter joins the two, taking the name from a level 4 record.
 */
#include "pf/common/PrinterInfo.h"

#include <new>

namespace Otpf {

bool CPrinterInfo::Load() {
  m_buffer.reset();
  DWORD needed = 0;
  // Called without a buffer only to learn the size; zero means there is no record to read.
  GetPrinterW(m_hPrinter, m_level, nullptr, 0, &needed);
  if (needed == 0) return false;
  std::unique_ptr<BYTE[]> buffer(new (std::nothrow) BYTE[needed]);
  if (!buffer || !GetPrinterW(m_hPrinter, m_level, buffer.get(), needed, &needed)) return false;
  m_buffer = std::move(buffer);
  return true;
}

void COwnedPrinter::Reset(HANDLE handle) {
  if (m_handle != nullptr) ClosePrinter(m_handle);
  m_handle = handle;
}

COwnedPrinter OpenPrinterByName(LPCWSTR name, DWORD access) {
  if (name == nullptr) return {};
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, access};
  COwnedPrinter printer;
  if (!OpenPrinterW(const_cast<LPWSTR>(name), printer.Address(), &defaults)) printer.Release();
  return printer;
}

COwnedPrinter ReopenPrinter(HANDLE printer, DWORD access) {
  CPrinterInfo info(printer, 4);
  if (!info.Load()) return {};
  // The name points into info's buffer, so info has to live until the open is done.
  return OpenPrinterByName(info.As<PRINTER_INFO_4W>()->pPrinterName, access);
}

bool IsRawOnlyPrinter(HANDLE printer) {
  CPrinterInfo info(printer, 2);
  if (!info.Load()) return false;
  return (info.As<PRINTER_INFO_2W>()->Attributes & PRINTER_ATTRIBUTE_RAW_ONLY) != 0;
}

}  // namespace Otpf
