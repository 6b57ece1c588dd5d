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

std::vector<BYTE> StoredDevmode(HANDLE printer, DWORD level) {
  if (level != 8 && level != 9) return {};
  DWORD needed = 0;
  GetPrinterW(printer, level, nullptr, 0, &needed);
  if (needed < sizeof(PRINTER_INFO_9W)) return {};
  std::vector<BYTE> info(needed);
  if (!GetPrinterW(printer, level, info.data(), needed, &needed)) return {};
  // Levels 8 and 9 have the same layout: one devmode pointer.
  const DEVMODEW* devmode = reinterpret_cast<const PRINTER_INFO_9W*>(info.data())->pDevMode;
  if (devmode == nullptr || devmode->dmSize > sizeof(DEVMODEW)) return {};
  const auto* bytes = reinterpret_cast<const BYTE*>(devmode);
  const size_t size = static_cast<size_t>(devmode->dmSize) + devmode->dmDriverExtra;
  if (bytes < info.data() || bytes + size > info.data() + info.size()) return {};
  return std::vector<BYTE>(bytes, bytes + size);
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
  return OpenPrinterByName(info.As<PRINTER_INFO_4W>()->pPrinterName, access);
}

bool IsRawOnlyPrinter(HANDLE printer) {
  CPrinterInfo info(printer, 2);
  if (!info.Load()) return false;
  return (info.As<PRINTER_INFO_2W>()->Attributes & PRINTER_ATTRIBUTE_RAW_ONLY) != 0;
}

}  // namespace Otpf
