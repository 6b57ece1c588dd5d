// Printers and drivers of the spooler: handles, GetPrinter/SetPrinter,
// EnumPrinters and the driver records.

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstddef>
#include <unordered_map>

#include "pal/base/ansidevmode.h"
#include "pal/base/ansitext.h"
#include "pal/base/immortal.h"
#include "pal/base/machine.h"
#include "pal/base/regstore.h"
#include "pal/winspool/spooler_internal.h"
#include "pal/kernel32/sysinfo.h"
#include <winreg.h>
#include <winddiui.h>
#include "pal/printcore/printcore.h"
#include "pal/base/wstring.h"

namespace pal::spl {

namespace {

class HandleTable {
 public:
  HANDLE Add(std::shared_ptr<PrinterHandle> handle) {
    std::lock_guard lock(m_lock);
    m_next += 4;
    m_handles.emplace(m_next, std::move(handle));
    return reinterpret_cast<HANDLE>(m_next);
  }

  std::shared_ptr<PrinterHandle> Find(HANDLE handle) {
    std::lock_guard lock(m_lock);
    const auto it = m_handles.find(reinterpret_cast<uintptr_t>(handle));
    return it == m_handles.end() ? nullptr : it->second;
  }

  void MarkDeleted(int64_t printerId) {
    std::lock_guard lock(m_lock);
    for (auto& [key, handle] : m_handles)
      if (!handle->server && handle->printerId == printerId) handle->deleted = true;
  }

  std::shared_ptr<PrinterHandle> Remove(HANDLE handle) {
    std::lock_guard lock(m_lock);
    const auto it = m_handles.find(reinterpret_cast<uintptr_t>(handle));
    if (it == m_handles.end()) return nullptr;
    auto found = std::move(it->second);
    m_handles.erase(it);
    return found;
  }

 private:
  std::mutex m_lock;
  std::unordered_map<uintptr_t, std::shared_ptr<PrinterHandle>> m_handles;
  // Printer handles are apart from key handles and never reused.
  uintptr_t m_next = 0x40000000;
};

HandleTable& Handles() {
  static detail::Immortal<HandleTable> table;
  return table.Get();
}

constexpr const char* kPrinterColumns =
    "id, name, share, port, driver, comment, location, sepfile, processor, datatype, parameters, attributes, "
    "priority, default_priority, start_time, until_time, status, devmode";

void ReadPrinter(const DbStmt& st, PrinterRec& out) {
  out.id = st.Int(0);
  out.name = st.WStr(1);
  out.shareName = st.WStr(2);
  out.portName = st.WStr(3);
  out.driverName = st.WStr(4);
  out.comment = st.WStr(5);
  out.location = st.WStr(6);
  out.sepFile = st.WStr(7);
  out.printProcessor = st.WStr(8);
  out.datatype = st.WStr(9);
  out.parameters = st.WStr(10);
  out.attributes = static_cast<DWORD>(st.Int(11));
  out.priority = static_cast<DWORD>(st.Int(12));
  out.defaultPriority = static_cast<DWORD>(st.Int(13));
  out.startTime = static_cast<DWORD>(st.Int(14));
  out.untilTime = static_cast<DWORD>(st.Int(15));
  out.status = static_cast<DWORD>(st.Int(16));
  out.devmode = st.Blob(17);
}

std::vector<WString> SplitMultiString(const std::vector<BYTE>& data) {
  std::vector<WString> out;
  WString current;
  for (size_t i = 0; i + 1 < data.size(); i += 2) {
    const WCHAR ch = static_cast<WCHAR>(data[i] | (data[i + 1] << 8));
    if (ch) {
      current += ch;
    } else {
      if (current.empty()) break;
      out.push_back(std::move(current));
      current.clear();
    }
  }
  if (!current.empty()) out.push_back(std::move(current));
  return out;
}

// The description of level 1: "name,driver,location".
WString Description(const PrinterRec& printer) {
  return printer.name + W(",") + printer.driverName + W(",") + printer.location;
}

// The devmode that level 2 gives: the user's own default, else the printer's.
std::vector<BYTE> EffectiveDevmode(SysDb& db, const PrinterRec& printer) {
  std::vector<BYTE> user = UserDevmode(db, printer.name);
  return user.empty() ? printer.devmode : user;
}

struct PrinterView {
  PrinterRec rec;
  std::vector<BYTE> devmode;  // per level: 2 effective, 8 global, 9 the user's
  DWORD jobs = 0;
};

bool IsPrinterLevel(DWORD level) {
  constexpr DWORD kLevels[] = {1, 2, 4, 5, 8, 9};
  return std::find(std::begin(kLevels), std::end(kLevels), level) != std::end(kLevels);
}

BOOL PackPrinters(const std::vector<PrinterView>& printers, DWORD level, LPBYTE buffer, DWORD cbBuf,
                  LPDWORD pcbNeeded, LPDWORD pcReturned) {
  const size_t n = printers.size();
  switch (level) {
    case 1:
      return PackInto<PRINTER_INFO_1W>(
          n,
          [&](Packer& p, PRINTER_INFO_1W& out, size_t i) {
            const PrinterRec& r = printers[i].rec;
            out.Flags = PRINTER_ENUM_ICON8;
            out.pDescription = p.String(Description(r));
            out.pName = p.String(r.name);
            out.pComment = p.String(r.comment);
          },
          buffer, cbBuf, pcbNeeded, pcReturned);
    case 2:
      return PackInto<PRINTER_INFO_2W>(
          n,
          [&](Packer& p, PRINTER_INFO_2W& out, size_t i) {
            const PrinterRec& r = printers[i].rec;
            out.pDevMode = p.Devmode(printers[i].devmode);
            out.pServerName = nullptr;  // a local printer
            out.pPrinterName = p.String(r.name);
            out.pShareName = p.String(r.shareName);
            out.pPortName = p.String(r.portName);
            out.pDriverName = p.String(r.driverName);
            out.pComment = p.String(r.comment);
            out.pLocation = p.String(r.location);
            out.pSepFile = p.String(r.sepFile);
            out.pPrintProcessor = p.String(r.printProcessor);
            out.pDatatype = p.String(r.datatype);
            out.pParameters = p.String(r.parameters);
            out.pSecurityDescriptor = nullptr;
            out.Attributes = r.attributes;
            out.Priority = r.priority;
            out.DefaultPriority = r.defaultPriority;
            out.StartTime = r.startTime;
            out.UntilTime = r.untilTime;
            out.Status = r.status;
            out.cJobs = printers[i].jobs;
            out.AveragePPM = 0;
          },
          buffer, cbBuf, pcbNeeded, pcReturned);
    case 4:
      return PackInto<PRINTER_INFO_4W>(
          n,
          [&](Packer& p, PRINTER_INFO_4W& out, size_t i) {
            out.pPrinterName = p.String(printers[i].rec.name);
            out.pServerName = nullptr;
            out.Attributes = printers[i].rec.attributes;
          },
          buffer, cbBuf, pcbNeeded, pcReturned);
    case 5:
      return PackInto<PRINTER_INFO_5W>(
          n,
          [&](Packer& p, PRINTER_INFO_5W& out, size_t i) {
            out.pPrinterName = p.String(printers[i].rec.name);
            out.pPortName = p.String(printers[i].rec.portName);
            out.Attributes = printers[i].rec.attributes;
            // Windows' defaults for a local printer, in milliseconds.
            out.DeviceNotSelectedTimeout = 15000;
            out.TransmissionRetryTimeout = 45000;
          },
          buffer, cbBuf, pcbNeeded, pcReturned);
    case 8:
      return PackInto<PRINTER_INFO_8W>(
          n, [&](Packer& p, PRINTER_INFO_8W& out, size_t i) { out.pDevMode = p.Devmode(printers[i].devmode); },
          buffer, cbBuf, pcbNeeded, pcReturned);
    case 9:
      return PackInto<PRINTER_INFO_9W>(
          n, [&](Packer& p, PRINTER_INFO_9W& out, size_t i) { out.pDevMode = p.Devmode(printers[i].devmode); },
          buffer, cbBuf, pcbNeeded, pcReturned);
    default:
      SetLastError(ERROR_INVALID_LEVEL);
      return FALSE;
  }
}

bool ViewOf(SysDb& db, int64_t id, DWORD level, PrinterView& out) {
  if (!LoadPrinter(db, id, out.rec)) return false;
  if (level == 2) {
    out.devmode = EffectiveDevmode(db, out.rec);
    out.jobs = JobCount(db, id);
  } else if (level == 8) {
    out.devmode = out.rec.devmode;
  } else if (level == 9) {
    out.devmode = UserDevmode(db, out.rec.name);
  }
  return true;
}

// Access rights as the spooler grants them: the generic rights map onto the
// printer's (or the server's), MAXIMUM_ALLOWED onto all that the user may
// have. A plain user may use printers and list them, nothing more: asking
// for more fails with ERROR_ACCESS_DENIED (answered as 0).
DWORD GrantedAccess(DWORD desired, bool server) {
  if (desired == 0) return server ? SERVER_ACCESS_ENUMERATE : PRINTER_ACCESS_USE;
  const bool admin = pal::CurrentUserIsAdministrator();
  DWORD access = desired & ~(GENERIC_READ | GENERIC_WRITE | GENERIC_EXECUTE | GENERIC_ALL | MAXIMUM_ALLOWED);
  if (desired & GENERIC_READ) access |= server ? SERVER_READ : PRINTER_READ;
  if (desired & GENERIC_WRITE) access |= server ? SERVER_WRITE : PRINTER_WRITE;
  if (desired & GENERIC_EXECUTE) access |= server ? SERVER_EXECUTE : PRINTER_EXECUTE;
  if (desired & GENERIC_ALL) access |= server ? SERVER_ALL_ACCESS : PRINTER_ALL_ACCESS;
  if (admin) {
    if (desired & MAXIMUM_ALLOWED) access |= server ? SERVER_ALL_ACCESS : PRINTER_ALL_ACCESS;
    return access;
  }
  const DWORD allowed = server ? SERVER_READ | SERVER_EXECUTE : PRINTER_READ | PRINTER_EXECUTE;
  if (access & ~allowed) return 0;
  if (desired & MAXIMUM_ALLOWED) access |= allowed;
  return access;
}

BOOL OpenPrinterCommon(LPCWSTR name, LPHANDLE phPrinter, const WCHAR* datatype, const std::vector<BYTE>& devmode,
                       DWORD desiredAccess) {
  if (!phPrinter) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *phPrinter = nullptr;
  if (datatype && !IsKnownDatatype(datatype)) {
    SetLastError(ERROR_INVALID_DATATYPE);
    return FALSE;
  }
  auto handle = std::make_shared<PrinterHandle>();
  handle->db = SysDb::Current();
  handle->server = !name || !*name;
  handle->access = GrantedAccess(desiredAccess, handle->server);
  if (handle->access == 0) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (datatype) handle->datatype = datatype;
  handle->devmode = devmode;
  if (!handle->server) {
    DbTxn txn(*handle->db, DbTxn::Read);
    handle->printerId = FindPrinter(*handle->db, name);
    if (!handle->printerId) {
      SetLastError(ERROR_INVALID_PRINTER_NAME);
      return FALSE;
    }
    PrinterRec rec;
    LoadPrinter(*handle->db, handle->printerId, rec);
    handle->printerName = rec.name;
  }
  *phPrinter = Handles().Add(std::move(handle));
  return TRUE;
}

// The environment argument of the driver calls: null is this machine's.
DWORD CheckEnvironment(LPCWSTR environment) {
  if (!environment || !*environment) return ERROR_SUCCESS;
  constexpr const WCHAR* kOthers[] = {W("Windows NT x86"), W("Windows IA64"), W("Windows ARM64"),
                                      W("Windows 4.0")};
  const std::string fold = FoldName(environment);
  if (fold == FoldName(kEnvironment)) return ERROR_SUCCESS;
  for (const WCHAR* other : kOthers)
    if (fold == FoldName(other)) return ERROR_UNKNOWN_PRINTER_DRIVER;
  return ERROR_INVALID_ENVIRONMENT;
}

// The driver folder of an environment, as GetPrinterDriverDirectory names it:
// the folder above the version folder of this machine's drivers, or its
// sibling for another environment.
WString DriverFolderPath(LPCWSTR environment) {
  struct Folder {
    const WCHAR* environment;
    const WCHAR* folder;
  };
  constexpr Folder kFolders[] = {{W("Windows NT x86"), W("W32X86")},
                                 {W("Windows IA64"), W("IA64")},
                                 {W("Windows ARM64"), W("ARM64")},
                                 {W("Windows 4.0"), W("WIN40")}};
  WString dir = DriverDirectory();
  dir = dir.substr(0, dir.rfind(u'\\'));  // ...\x64
  if (!environment) return dir;
  for (const Folder& f : kFolders) {
    if (FoldName(environment) == FoldName(f.environment)) return dir.substr(0, dir.rfind(u'\\') + 1) + f.folder;
  }
  return dir;
}

}  // namespace

// Records ---------------------------------------------------------------------------

int64_t FindPrinter(SysDb& db, WStringView name) {
  // Every OpenPrinter looks its printer up by name: kept as the records are
  // (a missing printer too, as 0).
  const std::string fold = FoldName(name);
  const std::string kept = "printer id " + fold;
  if (const auto record = db.CachedRecord(kept)) return *std::static_pointer_cast<const int64_t>(record);
  DbStmt st(db, "SELECT id FROM spl_printer WHERE fold = ?1");
  st.BindBlob(1, fold.data(), fold.size());
  const int64_t id = st.Step() ? st.Int(0) : 0;
  db.KeepRecord(kept, std::make_shared<const int64_t>(id));
  return id;
}

std::shared_ptr<const PrinterRec> KeptPrinter(SysDb& db, int64_t id) {
  // Kept while the database is unchanged: a driver reads its printer for
  // nearly every call it makes.
  const std::string kept = "printer " + std::to_string(id);
  if (const auto record = db.CachedRecord(kept)) return std::static_pointer_cast<const PrinterRec>(record);
  const std::string sql = std::string("SELECT ") + kPrinterColumns + " FROM spl_printer WHERE id = ?1";
  DbStmt st(db, sql.c_str());
  if (!st.Bind(1, id).Step()) return nullptr;
  auto rec = std::make_shared<PrinterRec>();
  ReadPrinter(st, *rec);
  db.KeepRecord(kept, rec);
  return rec;
}

bool LoadPrinter(SysDb& db, int64_t id, PrinterRec& out) {
  const auto rec = KeptPrinter(db, id);
  if (rec) out = *rec;
  return rec != nullptr;
}

std::vector<int64_t> PrinterIds(SysDb& db) {
  std::vector<int64_t> ids;
  DbStmt st(db, "SELECT id FROM spl_printer ORDER BY fold");
  while (st.Step()) ids.push_back(st.Int(0));
  return ids;
}

bool LoadDriver(SysDb& db, WStringView name, DriverRec& out) {
  const auto rec = KeptDriver(db, name);
  if (rec) out = *rec;
  return rec != nullptr;
}

std::shared_ptr<const DriverRec> KeptDriver(SysDb& db, WStringView name) {
  const std::string kept = "driver " + FoldName(name);
  if (const auto record = db.CachedRecord(kept)) return std::static_pointer_cast<const DriverRec>(record);
  DbStmt st(db,
            "SELECT id, name, environment, version, driver_path, data_file, config_file, help_file, "
            "dependent_files, monitor, datatype FROM spl_driver WHERE fold = ?1");
  if (!st.BindFold(1, name).Step()) return nullptr;
  auto rec = std::make_shared<DriverRec>();
  DriverRec& out = *rec;
  out.id = st.Int(0);
  out.name = st.WStr(1);
  out.environment = st.WStr(2);
  out.version = static_cast<DWORD>(st.Int(3));
  out.driverPath = st.WStr(4);
  out.dataFile = st.WStr(5);
  out.configFile = st.WStr(6);
  out.helpFile = st.WStr(7);
  out.dependentFiles = SplitMultiString(st.Blob(8));
  out.monitorName = st.WStr(9);
  out.defaultDataType = st.WStr(10);
  db.KeepRecord(kept, rec);
  return rec;
}

DWORD JobCount(SysDb& db, int64_t printerId) {
  const std::string kept = "jobs " + std::to_string(printerId);
  if (const auto record = db.CachedRecord(kept)) return *std::static_pointer_cast<const DWORD>(record);
  DbStmt st(db, "SELECT count(*) FROM spl_job WHERE printer = ?1");
  const DWORD count = st.Bind(1, printerId).Step() ? static_cast<DWORD>(st.Int(0)) : 0;
  db.KeepRecord(kept, std::make_shared<const DWORD>(count));
  return count;
}

int64_t PrinterKey(SysDb& db, WStringView printerName, bool create) {
  reg::Path path;
  reg::SplitPath(kPrintersKey, path);
  path.emplace_back(printerName);
  if (create) return reg::CreatePath(db, reg::kMachineRoot, path, {}, nullptr);
  return reg::Resolve(db, reg::kMachineRoot, path);
}

std::vector<BYTE> UserDevmode(SysDb& db, WStringView printerName) {
  reg::Path path;
  reg::SplitPath(kPerUserDevmodeKey, path);
  const int64_t key = reg::Resolve(db, db.UserRoot(), path);
  const auto value = key ? reg::GetValue(db, key, printerName) : nullptr;
  if (!value || value->type != REG_BINARY) return {};
  const auto* devmode = reinterpret_cast<const DEVMODEW*>(value->data.data());
  return CopyDevmode(value->data.empty() ? nullptr : devmode, value->data.size());
}

void SetUserDevmode(SysDb& db, WStringView printerName, const std::vector<BYTE>& devmode) {
  reg::Path path;
  reg::SplitPath(kPerUserDevmodeKey, path);
  if (devmode.empty()) {
    const int64_t key = reg::Resolve(db, db.UserRoot(), path);
    if (key) reg::DeleteValue(db, key, printerName);
    return;
  }
  const int64_t key = reg::CreatePath(db, db.UserRoot(), path, {}, nullptr);
  reg::SetValue(db, key, printerName, REG_BINARY, devmode.data(), devmode.size());
}

std::vector<BYTE> CopyDevmode(const DEVMODEW* devmode, size_t available) {
  constexpr size_t kMinimum = offsetof(DEVMODEW, dmFields) + sizeof(DWORD);
  if (!devmode || available < kMinimum) return {};
  const size_t size = devmode->dmSize;
  const size_t total = size + devmode->dmDriverExtra;
  if (size < kMinimum || size > sizeof(DEVMODEW) || total > available) return {};
  const auto* bytes = reinterpret_cast<const BYTE*>(devmode);
  return std::vector<BYTE>(bytes, bytes + total);
}

WString MachineName() {
  char host[256] = {};
  if (::gethostname(host, sizeof(host) - 1) != 0 || !host[0]) std::strcpy(host, "localhost");
  // The NetBIOS form Windows shows: the first label, upper case, 15 characters.
  std::string name(host);
  name = name.substr(0, name.find('.')).substr(0, 15);
  WString out = W("\\\\");
  for (char c : name) out += WchToUpper(static_cast<WCHAR>(static_cast<unsigned char>(c)));
  return out;
}

SYSTEMTIME SystemTimeOf(int64_t ticks) {
  const auto value = static_cast<uint64_t>(ticks);
  const FILETIME ft{static_cast<DWORD>(value), static_cast<DWORD>(value >> 32)};
  SYSTEMTIME st{};
  FileTimeToSystemTime(&ft, &st);
  return st;
}

bool IsKnownDatatype(WStringView datatype) {
  constexpr const WCHAR* kDatatypes[] = {W("RAW"),          W("RAW [FF appended]"), W("RAW [FF auto]"),
                                         W("TEXT"),         W("NT EMF 1.003"),      W("NT EMF 1.006"),
                                         W("NT EMF 1.007"), W("NT EMF 1.008"),      W("XPS2GDI")};
  const std::string fold = FoldName(datatype);
  return std::any_of(std::begin(kDatatypes), std::end(kDatatypes),
                     [&](const WCHAR* known) { return FoldName(known) == fold; });
}

std::shared_ptr<PrinterHandle> FindHandle(HANDLE handle) { return Handles().Find(handle); }

void MarkPrinterDeleted(int64_t printerId) { Handles().MarkDeleted(printerId); }

std::shared_ptr<PrinterHandle> PrinterOf(HANDLE handle) {
  auto found = Handles().Find(handle);
  if (!found || found->server || found->deleted) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return found;
}

}  // namespace pal::spl

using namespace pal::spl;
using pal::DbStmt;
using pal::DbTxn;
using pal::SysDb;

BOOL OpenPrinterW(LPWSTR pPrinterName, LPHANDLE phPrinter, LPPRINTER_DEFAULTSW pDefault) {
  return Guarded([&]() -> BOOL {
    std::vector<BYTE> devmode;
    if (pDefault && pDefault->pDevMode) {
      devmode = CopyDevmode(pDefault->pDevMode);
      if (devmode.empty()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
      }
    }
    return OpenPrinterCommon(pPrinterName, phPrinter, pDefault ? pDefault->pDatatype : nullptr, devmode,
                             pDefault ? pDefault->DesiredAccess : 0);
  });
}

BOOL OpenPrinterA(LPSTR pPrinterName, LPHANDLE phPrinter, LPPRINTER_DEFAULTSA pDefault) {
  return Guarded([&]() -> BOOL {
    const WString name = pal::ansi::ToWide(pPrinterName);
    WString datatype;
    std::vector<BYTE> devmode;
    if (pDefault && pDefault->pDatatype) datatype = pal::ansi::ToWide(pDefault->pDatatype);
    if (pDefault && pDefault->pDevMode) {
      devmode = pal::ansi::DevmodeToWide(*pDefault->pDevMode);
      if (devmode.empty()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
      }
    }
    return OpenPrinterCommon(pPrinterName ? name.c_str() : nullptr, phPrinter,
                             pDefault && pDefault->pDatatype ? datatype.c_str() : nullptr, devmode,
                             pDefault ? pDefault->DesiredAccess : 0);
  });
}

BOOL ClosePrinter(HANDLE hPrinter) {
  return Guarded([&]() -> BOOL {
    auto handle = Handles().Remove(hPrinter);
    if (!handle) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    // A document left open is ended, as the spooler does when its handle closes.
    std::lock_guard lock(handle->docLock);
    if (handle->jobId) FinishDocument(*handle);
    return TRUE;
  });
}

BOOL GetPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pPrinter, DWORD cbBuf, LPDWORD pcbNeeded) {
  return Guarded([&]() -> BOOL {
    auto handle = PrinterOf(hPrinter);
    if (!handle) return FALSE;
    if (!pcbNeeded) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    if (!IsPrinterLevel(Level)) {
      SetLastError(ERROR_INVALID_LEVEL);
      return FALSE;
    }
    std::vector<PrinterView> views(1);
    {
      DbTxn txn(*handle->db, DbTxn::Read);
      if (!ViewOf(*handle->db, handle->printerId, Level, views[0])) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
      }
    }
    return PackPrinters(views, Level, pPrinter, cbBuf, pcbNeeded, nullptr);
  });
}

BOOL SetPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pPrinter, DWORD Command) {
  return Guarded([&]() -> BOOL {
    auto handle = PrinterOf(hPrinter);
    if (!handle) return FALSE;
    SysDb& db = *handle->db;
    const bool admin = handle->access & PRINTER_ACCESS_ADMINISTER;
    if (Level == 0) {
      if (!admin) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
      }
      DbTxn txn(db, DbTxn::Write);
      switch (Command) {
        case PRINTER_CONTROL_PAUSE:
        case PRINTER_CONTROL_RESUME: {
          DbStmt st(db, "UPDATE spl_printer SET status = (status & ~?2) | ?3 WHERE id = ?1");
          st.Bind(1, handle->printerId).Bind(2, PRINTER_STATUS_PAUSED);
          st.Bind(3, Command == PRINTER_CONTROL_PAUSE ? PRINTER_STATUS_PAUSED : 0).Run();
          break;
        }
        case PRINTER_CONTROL_PURGE: {
          DbStmt st(db, "DELETE FROM spl_job WHERE printer = ?1");
          st.Bind(1, handle->printerId).Run();
          break;
        }
        default:
          SetLastError(ERROR_INVALID_PARAMETER);
          return FALSE;
      }
      txn.Commit();
      return TRUE;
    }
    if (Command != 0) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    if (Level != 8 && Level != 9) {
      SetLastError(ERROR_INVALID_LEVEL);
      return FALSE;
    }
    if (!pPrinter) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    // The global default belongs to the administrator; the user's own
    // default needs only the right to use the printer.
    if (Level == 8 && !admin) {
      SetLastError(ERROR_ACCESS_DENIED);
      return FALSE;
    }
    const LPDEVMODEW source = Level == 8 ? reinterpret_cast<PRINTER_INFO_8W*>(pPrinter)->pDevMode
                                         : reinterpret_cast<PRINTER_INFO_9W*>(pPrinter)->pDevMode;
    const std::vector<BYTE> devmode = CopyDevmode(source);
    if (devmode.empty() && (source || Level == 8)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    DbTxn txn(db, DbTxn::Write);
    PrinterRec rec;
    if (!LoadPrinter(db, handle->printerId, rec)) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    if (Level == 8) {
      DbStmt st(db, "UPDATE spl_printer SET devmode = ?2 WHERE id = ?1");
      st.Bind(1, handle->printerId).BindBlob(2, devmode.data(), devmode.size()).Run();
    } else {
      // A null devmode removes the user's own default.
      SetUserDevmode(db, rec.name, devmode);
    }
    txn.Commit();
    return TRUE;
  });
}

BOOL EnumPrintersW(DWORD Flags, LPWSTR Name, DWORD Level, LPBYTE pPrinterEnum, DWORD cbBuf, LPDWORD pcbNeeded,
                   LPDWORD pcReturned) {
  return Guarded([&]() -> BOOL {
    if (!pcbNeeded || !pcReturned) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    *pcReturned = 0;
    if (Level != 1 && Level != 2 && Level != 4 && Level != 5) {
      SetLastError(ERROR_INVALID_LEVEL);
      return FALSE;
    }
    // Only this machine's own printers exist; a named server is not there.
    if (Name && *Name) {
      SetLastError(ERROR_INVALID_NAME);
      return FALSE;
    }
    const bool local = Flags & (PRINTER_ENUM_LOCAL | PRINTER_ENUM_NAME | PRINTER_ENUM_DEFAULT);
    std::vector<PrinterView> views;
    if (local) {
      auto db = SysDb::Current();
      DbTxn txn(*db, DbTxn::Read);
      for (int64_t id : PrinterIds(*db)) {
        PrinterView view;
        if (ViewOf(*db, id, Level, view)) views.push_back(std::move(view));
      }
      if (Flags == PRINTER_ENUM_DEFAULT) {
        // The default printer: the one with the default attribute, or none.
        std::erase_if(views, [](const PrinterView& v) { return !(v.rec.attributes & PRINTER_ATTRIBUTE_DEFAULT); });
        if (views.size() > 1) views.resize(1);
      }
    }
    return PackPrinters(views, Level, pPrinterEnum, cbBuf, pcbNeeded, pcReturned);
  });
}

BOOL GetPrinterDriverW(HANDLE hPrinter, LPWSTR pEnvironment, DWORD Level, LPBYTE pDriverInfo, DWORD cbBuf,
                       LPDWORD pcbNeeded) {
  return Guarded([&]() -> BOOL {
    auto handle = PrinterOf(hPrinter);
    if (!handle) return FALSE;
    if (!pcbNeeded) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    if (Level < 1 || Level > 3) {
      SetLastError(ERROR_INVALID_LEVEL);
      return FALSE;
    }
    if (const DWORD rc = CheckEnvironment(pEnvironment); rc != ERROR_SUCCESS) {
      SetLastError(rc);
      return FALSE;
    }
    std::shared_ptr<const DriverRec> kept;
    {
      DbTxn txn(*handle->db, DbTxn::Read);
      const auto printer = KeptPrinter(*handle->db, handle->printerId);
      if (!printer) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
      }
      kept = KeptDriver(*handle->db, printer->driverName);
      if (!kept) {
        SetLastError(ERROR_UNKNOWN_PRINTER_DRIVER);
        return FALSE;
      }
    }
    const DriverRec& driver = *kept;
    switch (Level) {
      case 1:
        return PackInto<DRIVER_INFO_1W>(
            1, [&](Packer& p, DRIVER_INFO_1W& out, size_t) { out.pName = p.String(driver.name); }, pDriverInfo, cbBuf,
            pcbNeeded, nullptr);
      case 2:
        return PackInto<DRIVER_INFO_2W>(
            1,
            [&](Packer& p, DRIVER_INFO_2W& out, size_t) {
              out.cVersion = driver.version;
              out.pName = p.String(driver.name);
              out.pEnvironment = p.String(driver.environment);
              out.pDriverPath = p.String(driver.driverPath);
              out.pDataFile = p.String(driver.dataFile);
              out.pConfigFile = p.String(driver.configFile);
            },
            pDriverInfo, cbBuf, pcbNeeded, nullptr);
      default:
        return PackInto<DRIVER_INFO_3W>(
            1,
            [&](Packer& p, DRIVER_INFO_3W& out, size_t) {
              out.cVersion = driver.version;
              out.pName = p.String(driver.name);
              out.pEnvironment = p.String(driver.environment);
              out.pDriverPath = p.String(driver.driverPath);
              out.pDataFile = p.String(driver.dataFile);
              out.pConfigFile = p.String(driver.configFile);
              out.pHelpFile = p.String(driver.helpFile);
              out.pDependentFiles = p.MultiString(driver.dependentFiles);
              out.pMonitorName = p.String(driver.monitorName);
              out.pDefaultDataType = p.String(driver.defaultDataType);
            },
            pDriverInfo, cbBuf, pcbNeeded, nullptr);
    }
  });
}

BOOL GetPrinterDriverDirectoryW(LPWSTR pName, LPWSTR pEnvironment, DWORD Level, LPBYTE pDriverDirectory, DWORD cbBuf,
                                LPDWORD pcbNeeded) {
  return Guarded([&]() -> BOOL {
    if (!pcbNeeded) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    if (pName && *pName) {
      SetLastError(ERROR_INVALID_NAME);
      return FALSE;
    }
    if (Level != 1) {
      SetLastError(ERROR_INVALID_LEVEL);
      return FALSE;
    }
    if (const DWORD rc = CheckEnvironment(pEnvironment); rc == ERROR_INVALID_ENVIRONMENT) {
      SetLastError(rc);
      return FALSE;
    }
    const WString folder = DriverFolderPath(pEnvironment);
    const auto needed = static_cast<DWORD>((folder.size() + 1) * sizeof(WCHAR));
    *pcbNeeded = needed;
    if (!pDriverDirectory && cbBuf) {
      SetLastError(ERROR_INVALID_USER_BUFFER);
      return FALSE;
    }
    if (cbBuf < needed) {
      SetLastError(ERROR_INSUFFICIENT_BUFFER);
      return FALSE;
    }
    std::memcpy(pDriverDirectory, folder.c_str(), needed);
    return TRUE;
  });
}

BOOL DeletePrinter(HANDLE hPrinter) {
  return Guarded([&]() -> BOOL {
    auto handle = PrinterOf(hPrinter);
    if (!handle) return FALSE;
    if (!(handle->access & DELETE)) {
      SetLastError(ERROR_ACCESS_DENIED);
      return FALSE;
    }
    SysDb& db = *handle->db;
    {
      // The driver hears of it while the printer is still there.
      WString name;
      {
        DbTxn txn(db, DbTxn::Read);
        PrinterRec rec;
        if (LoadPrinter(db, handle->printerId, rec)) name = rec.name;
      }
      if (!name.empty()) pal::printcore::SendPrinterEvent(name.c_str(), PRINTER_EVENT_DELETE, nullptr);
    }
    std::vector<std::string> files;
    {
      DbTxn txn(db, DbTxn::Write);
      PrinterRec rec;
      if (!LoadPrinter(db, handle->printerId, rec)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
      }
      DbStmt jobs(db, "SELECT file FROM spl_job WHERE printer = ?1");
      jobs.Bind(1, handle->printerId);
      while (jobs.Step()) files.push_back(jobs.Text(0));
      if (const int64_t key = PrinterKey(db, rec.name, false)) pal::reg::DeleteKey(db, key);
      SetUserDevmode(db, rec.name, {});
      // The jobs go with the printer's row.
      DbStmt st(db, "DELETE FROM spl_printer WHERE id = ?1");
      st.Bind(1, handle->printerId).Run();
      txn.Commit();
    }
    MarkPrinterDeleted(handle->printerId);
    for (const std::string& file : files) RemoveJobFile(file);
    return TRUE;
  });
}
