#pragma once
// Internal to otpal: the spooler's records in the machine's database, its
// printer handles, and the packing of Get/Enum results into the caller's
// buffer.

#include <atomic>
#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "pal/base/sysdb.h"
#include <debugapi.h>
#include <winbase.h>
#include <winspool.h>
#include <wintypes.h>

namespace pal::spl {

// Where the spooler keeps things, as Windows paths and registry paths.
inline constexpr const WCHAR* kEnvironment = W("Windows x64");
inline constexpr const WCHAR* kPrintProcessor = W("winprint");
inline constexpr const WCHAR* kDriverDataKey = W("PrinterDriverData");
inline constexpr const WCHAR* kPrintersKey = W("SYSTEM\\CurrentControlSet\\Control\\Print\\Printers");
inline constexpr const WCHAR* kPerUserDevmodeKey = W("Printers\\DevModePerUser");
inline constexpr const WCHAR* kSpoolFolder = W("C:\\Windows\\System32\\spool\\PRINTERS");
constexpr DWORD kDriverVersion = 3;

struct DriverRec {
  int64_t id = 0;
  WString name;
  WString environment;
  DWORD version = kDriverVersion;
  WString driverPath;  // full Windows paths
  WString dataFile;
  WString configFile;
  WString helpFile;
  std::vector<WString> dependentFiles;
  WString monitorName;
  WString defaultDataType;
};

struct PrinterRec {
  int64_t id = 0;
  WString name;
  WString shareName;
  WString portName;
  WString driverName;
  WString comment;
  WString location;
  WString sepFile;
  WString printProcessor;
  WString datatype;
  WString parameters;
  DWORD attributes = 0;
  DWORD priority = 0;
  DWORD defaultPriority = 0;
  DWORD startTime = 0;
  DWORD untilTime = 0;
  DWORD status = 0;
  std::vector<BYTE> devmode;  // the global default
};

struct JobRec {
  int64_t id = 0;
  int64_t printerId = 0;
  WString printerName;
  WString document;
  WString datatype;
  WString outputFile;
  WString userName;
  WString machineName;
  WString notifyName;
  WString printProcessor;
  WString parameters;
  WString driverName;
  std::vector<BYTE> devmode;
  DWORD status = 0;
  DWORD priority = DEF_PRIORITY;
  DWORD position = 0;
  DWORD startTime = 0;
  DWORD untilTime = 0;
  DWORD totalPages = 0;
  DWORD pagesPrinted = 0;
  uint64_t size = 0;
  int64_t submitted = 0;  // FILETIME ticks, UTC
  std::string file;       // name in the spool folder
  WString statusText;     // what the job's driver or monitor says of it; empty: none
};

// Records (inside the caller's DbTxn).
int64_t FindPrinter(SysDb& db, WStringView name);
bool LoadPrinter(SysDb& db, int64_t id, PrinterRec& out);
std::vector<int64_t> PrinterIds(SysDb& db);
bool LoadDriver(SysDb& db, WStringView name, DriverRec& out);
// The records as the database keeps them while it is unchanged, without a
// copy; null when there is none.
std::shared_ptr<const PrinterRec> KeptPrinter(SysDb& db, int64_t id);
std::shared_ptr<const DriverRec> KeptDriver(SysDb& db, WStringView name);
DWORD JobCount(SysDb& db, int64_t printerId);
// The printer's key in the registry store (HKLM\...\Printers\<name>).
int64_t PrinterKey(SysDb& db, WStringView printerName, bool create);
// The current user's own default devmode of the printer (empty when none).
std::vector<BYTE> UserDevmode(SysDb& db, WStringView printerName);
void SetUserDevmode(SysDb& db, WStringView printerName, const std::vector<BYTE>& devmode);

// A devmode as the spooler takes it: at least the fields up to dmFields, at
// most the public part, and the caller's size covering dmSize + dmDriverExtra
// (when the size is known). Empty when it is not valid.
std::vector<BYTE> CopyDevmode(const DEVMODEW* devmode, size_t available = SIZE_MAX);

// The datatypes that the print processor takes ("RAW", "NT EMF 1.008", ...).
bool IsKnownDatatype(WStringView datatype);

// The machine name as jobs carry it ("\\HOST").
WString MachineName();

// Printer handles ----------------------------------------------------------------
struct PrinterHandle {
  std::shared_ptr<SysDb> db;
  bool server = false;
  int64_t printerId = 0;
  WString printerName;
  DWORD access = 0;
  // Set when the printer is deleted: the handle then answers nothing but
  // ClosePrinter.
  std::atomic<bool> deleted{false};
  WString datatype;            // from PRINTER_DEFAULTS
  std::vector<BYTE> devmode;   // from PRINTER_DEFAULTS

  // The raw document in progress on this handle.
  std::mutex docLock;
  DWORD jobId = 0;
  int fd = -1;
  bool inPage = false;
  DWORD pages = 0;
  uint64_t written = 0;
  DWORD writes = 0;  // WritePrinter calls taken, for tests
  // Whether the test faults file was there when last looked for, and the
  // process's fault count then (see WriteFaultsPossible).
  bool faultFileSeen = true;
  uint64_t faultGeneration = ~uint64_t{0};
  std::string filePath;
  WString outputFile;
};

std::shared_ptr<PrinterHandle> FindHandle(HANDLE handle);
// Marks every handle of the printer in this process as deleted.
void MarkPrinterDeleted(int64_t printerId);
// The handle of a printer (not the print server), with ERROR_INVALID_HANDLE
// set as the last error when there is none.
std::shared_ptr<PrinterHandle> PrinterOf(HANDLE handle);

// Takes the pending test failure of the call on the printer, if one is set
// (see SetSpoolerFault).
bool TakeSpoolerFault(const WString& printerName, const char* call, DWORD& error);
// Whether a test failure may be pending for the document's writes: the
// faults file is looked for once per document and again after this process
// sets a failure, not at every write.
bool WriteFaultsPossible(PrinterHandle& handle);

// Removes a job's file (its name in the spool folder) when there is one.
void RemoveJobFile(const std::string& file);

// Ends the handle's document as EndDocPrinter does (the handle's docLock held).
BOOL FinishDocument(PrinterHandle& handle);

// Runs an exported call: database and memory failures become the last error
// and a FALSE (or 0) result, never an exception.
template <class F>
auto Guarded(F&& body) noexcept -> decltype(body()) {
  try {
    return body();
  } catch (const DbError& e) {
    SetLastError(e.Win32Code());
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  } catch (const std::exception& error) {
    OutputCaughtException("winspool: a spooler call", error);
    SetLastError(ERROR_GEN_FAILURE);
  } catch (...) {
    SetLastError(ERROR_GEN_FAILURE);
  }
  return {};
}

// The same for the calls that answer an error code.
template <class F>
DWORD GuardedStatus(F&& body) noexcept {
  try {
    return body();
  } catch (const DbError& e) {
    return e.Win32Code();
  } catch (const std::bad_alloc&) {
    return ERROR_NOT_ENOUGH_MEMORY;
  } catch (const std::exception& error) {
    OutputCaughtException("winspool: a spooler call", error);
    return ERROR_GEN_FAILURE;
  } catch (...) {
    return ERROR_GEN_FAILURE;
  }
}

// Packing ------------------------------------------------------------------------
// Strings and blobs go at the end of the caller's buffer, each at an 8-byte
// boundary, below one another; the structures fill the buffer's start. A
// measuring packer only adds up what a filling one would take.
class Packer {
 public:
  static Packer Measure(size_t fixedBytes) { return Packer(nullptr, fixedBytes); }
  static Packer Fill(BYTE* buffer, size_t size) { return Packer(buffer + size, 0); }

  LPWSTR String(WStringView text) {
    WCHAR* out = static_cast<WCHAR*>(Place((text.size() + 1) * sizeof(WCHAR)));
    if (out) {
      std::memcpy(out, text.data(), text.size() * sizeof(WCHAR));
      out[text.size()] = 0;
    }
    return out;
  }

  // Texts each with its zero, then one more zero.
  LPWSTR MultiString(const std::vector<WString>& texts) {
    size_t units = 1;
    for (const auto& text : texts) units += text.size() + 1;
    WCHAR* out = static_cast<WCHAR*>(Place(units * sizeof(WCHAR)));
    if (out) {
      WCHAR* p = out;
      for (const auto& text : texts) {
        std::memcpy(p, text.data(), text.size() * sizeof(WCHAR));
        p += text.size();
        *p++ = 0;
      }
      *p = 0;
    }
    return out;
  }

  // Null for no bytes.
  BYTE* Bytes(const void* data, size_t size) {
    if (!size) return nullptr;
    BYTE* out = static_cast<BYTE*>(Place(size));
    if (out) std::memcpy(out, data, size);
    return out;
  }

  LPDEVMODEW Devmode(const std::vector<BYTE>& devmode) {
    return reinterpret_cast<LPDEVMODEW>(Bytes(devmode.data(), devmode.size()));
  }

  size_t Needed() const { return m_needed; }

 private:
  Packer(BYTE* end, size_t fixedBytes) : m_cursor(end), m_needed(fixedBytes) {}

  void* Place(size_t size) {
    constexpr size_t kAlign = 8;
    // The first item may lose up to 7 bytes to the alignment of the buffer's end.
    if (!m_placed) m_needed += kAlign - 1;
    m_placed = true;
    m_needed += (size + kAlign - 1) & ~(kAlign - 1);
    if (!m_cursor) return nullptr;
    const auto at = (reinterpret_cast<uintptr_t>(m_cursor) - size) & ~static_cast<uintptr_t>(kAlign - 1);
    m_cursor = reinterpret_cast<BYTE*>(at);
    return m_cursor;
  }

  BYTE* m_cursor;
  size_t m_needed;
  bool m_placed = false;
};

// The Get/Enum protocol for `count` structures of type T that `fill`
// (Packer&, T&, index) completes: the needed size in *pcbNeeded, and the
// structures with their data in the buffer when it is large enough, else
// FALSE with `shortError` as the last error.
template <class T, class FillFn>
BOOL PackInto(size_t count, FillFn&& fill, LPBYTE buffer, DWORD cbBuf, LPDWORD pcbNeeded, LPDWORD pcReturned,
              DWORD shortError = ERROR_INSUFFICIENT_BUFFER) {
  if (pcReturned) *pcReturned = 0;
  Packer measure = Packer::Measure(count * sizeof(T));
  for (size_t i = 0; i < count; ++i) {
    T scratch{};
    fill(measure, scratch, i);
  }
  if (measure.Needed() > 0xFFFFFFFFu) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  *pcbNeeded = static_cast<DWORD>(measure.Needed());
  if (!buffer && cbBuf) {
    SetLastError(ERROR_INVALID_USER_BUFFER);
    return FALSE;
  }
  if (cbBuf < measure.Needed()) {
    SetLastError(shortError);
    return FALSE;
  }
  Packer packer = Packer::Fill(buffer, cbBuf);
  T* items = reinterpret_cast<T*>(buffer);
  for (size_t i = 0; i < count; ++i) {
    items[i] = T{};
    fill(packer, items[i], i);
  }
  if (pcReturned) *pcReturned = static_cast<DWORD>(count);
  return TRUE;
}

// Time -------------------------------------------------------------------------------
SYSTEMTIME SystemTimeOf(int64_t fileTimeTicks);

}  // namespace pal::spl
