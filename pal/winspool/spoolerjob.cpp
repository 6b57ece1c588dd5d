// Print jobs: the job records in the machine's database and the raw job data
// in one file per job in the spool folder (named after the job id, as
// Windows names its spool files), kept after the job has printed so that the
// output can be read.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <set>

#include "pal/base/hostfile.h"
#include "pal/base/machine.h"
#include "pal/base/stagedfile.h"
#include "pal/kernel32/sysinfo.h"
#include "pal/winspool/spooler_internal.h"
#include "pal/winspool/spoolerinstall.h"

namespace pal::spl {

namespace {

constexpr const char* kJobColumns =
    "j.id, j.printer, p.name, j.document, j.datatype, j.output_file, j.user_name, j.machine, j.notify, j.processor, "
    "j.parameters, j.driver, j.devmode, j.status, j.priority, j.start_time, j.until_time, j.total_pages, "
    "j.pages_printed, j.size, j.submitted, j.file, j.status_text, "
    "(SELECT count(*) FROM spl_job o WHERE o.printer = j.printer AND "
    "(o.queue_order < j.queue_order OR (o.queue_order = j.queue_order AND o.id < j.id))) + 1";

void ReadJob(const DbStmt& st, JobRec& out) {
  out.id = st.Int(0);
  out.printerId = st.Int(1);
  out.printerName = st.WStr(2);
  out.document = st.WStr(3);
  out.datatype = st.WStr(4);
  out.outputFile = st.WStr(5);
  out.userName = st.WStr(6);
  out.machineName = st.WStr(7);
  out.notifyName = st.WStr(8);
  out.printProcessor = st.WStr(9);
  out.parameters = st.WStr(10);
  out.driverName = st.WStr(11);
  out.devmode = st.Blob(12);
  out.status = static_cast<DWORD>(st.Int(13));
  out.priority = static_cast<DWORD>(st.Int(14));
  out.startTime = static_cast<DWORD>(st.Int(15));
  out.untilTime = static_cast<DWORD>(st.Int(16));
  out.totalPages = static_cast<DWORD>(st.Int(17));
  out.pagesPrinted = static_cast<DWORD>(st.Int(18));
  out.size = static_cast<uint64_t>(st.Int(19));
  out.submitted = st.Int(20);
  out.file = st.Text(21);
  out.statusText = st.WStr(22);
  out.position = static_cast<DWORD>(st.Int(23));
}

// The job of the printer; false when the printer has no such job.
bool LoadJob(SysDb& db, int64_t printerId, DWORD jobId, JobRec& out) {
  const std::string sql = std::string("SELECT ") + kJobColumns +
                          " FROM spl_job j JOIN spl_printer p ON p.id = j.printer WHERE j.id = ?1 AND j.printer = ?2";
  DbStmt st(db, sql.c_str());
  if (!st.Bind(1, jobId).Bind(2, printerId).Step()) return false;
  ReadJob(st, out);
  return true;
}

std::vector<JobRec> LoadJobs(SysDb& db, int64_t printerId) {
  const std::string sql = std::string("SELECT ") + kJobColumns +
                          " FROM spl_job j JOIN spl_printer p ON p.id = j.printer WHERE j.printer = ?1 "
                          "ORDER BY j.queue_order, j.id";
  DbStmt st(db, sql.c_str());
  st.Bind(1, printerId);
  std::vector<JobRec> jobs;
  while (st.Step()) {
    jobs.emplace_back();
    ReadJob(st, jobs.back());
  }
  return jobs;
}

std::string SpoolFolder() {
  const std::string folder = MapPath(kSpoolFolder);
  // The jobs hold whole documents: only the machine's owner reads them.
  if (!folder.empty()) MakeFolders(folder, 0700);
  return folder;
}

// Takes the job out of the queue with its file.
void DeleteJob(SysDb& db, const JobRec& job) {
  DbStmt st(db, "DELETE FROM spl_job WHERE id = ?1");
  st.Bind(1, job.id).Run();
  RemoveJobFile(job.file);
}

// A spooling job's writer holds a lock on the whole of its file (one of the
// open file, so that a second handle of the same process sees it too) from
// before the job is in the queue until the job no longer reads as spooling;
// the lock goes with the process however it ends.
bool LockJobFile(int fd) {
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  return ::fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

// Whether some process still writes the job's file: false when the file is
// missing or nobody holds its lock.
bool JobFileHasWriter(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct flock probe {};
  probe.l_type = F_WRLCK;
  probe.l_whence = SEEK_SET;
  const bool held = ::fcntl(fd, F_OFD_GETLK, &probe) != 0 || probe.l_type != F_UNLCK;
  ::close(fd);
  return held;
}

// As a spooler does when it starts: the jobs whose writer is gone without
// ending the document (a killed program) are deleted with their files, so
// that a half-written job neither waits in the queue for ever nor is sent.
// Once per process and spool folder; a database that cannot be written now
// is swept by a later process.
void SweepAbandonedJobs(SysDb& db) {
  static std::mutex sweptLock;
  static std::set<std::string> swept;
  const std::string folder = SpoolFolder();
  if (folder.empty()) return;
  {
    std::lock_guard guard(sweptLock);
    if (!swept.insert(folder).second) return;
  }
  try {
    DbTxn txn(db, DbTxn::Write);
    std::vector<std::pair<int64_t, std::string>> abandoned;
    {
      DbStmt st(db, "SELECT id, file FROM spl_job WHERE (status & ?1) != 0");
      st.Bind(1, JOB_STATUS_SPOOLING);
      while (st.Step())
        if (!JobFileHasWriter(folder + "/" + st.Text(1))) abandoned.emplace_back(st.Int(0), st.Text(1));
    }
    for (const auto& [id, file] : abandoned) {
      DbStmt st(db, "DELETE FROM spl_job WHERE id = ?1");
      st.Bind(1, id).Run();
    }
    txn.Commit();
    for (const auto& [id, file] : abandoned) RemoveJobFile(file);
  } catch (const DbError&) {
  }
}

void Reorder(SysDb& db, int64_t printerId, DWORD jobId, DWORD position) {
  std::vector<int64_t> order;
  {
    DbStmt st(db, "SELECT id FROM spl_job WHERE printer = ?1 ORDER BY queue_order, id");
    st.Bind(1, printerId);
    while (st.Step()) order.push_back(st.Int(0));
  }
  std::erase(order, static_cast<int64_t>(jobId));
  const size_t at = std::min<size_t>(position - 1, order.size());
  order.insert(order.begin() + static_cast<std::ptrdiff_t>(at), jobId);
  for (size_t i = 0; i < order.size(); ++i) {
    DbStmt st(db, "UPDATE spl_job SET queue_order = ?2 WHERE id = ?1");
    st.Bind(1, order[i]).Bind(2, static_cast<int64_t>(i)).Run();
  }
}

BOOL PackJobs(const std::vector<JobRec>& jobs, DWORD level, LPBYTE buffer, DWORD cbBuf, LPDWORD pcbNeeded,
              LPDWORD pcReturned) {
  if (level == 1) {
    return PackInto<JOB_INFO_1W>(
        jobs.size(),
        [&](Packer& p, JOB_INFO_1W& out, size_t i) {
          const JobRec& j = jobs[i];
          out.JobId = static_cast<DWORD>(j.id);
          out.pPrinterName = p.String(j.printerName);
          out.pMachineName = p.String(j.machineName);
          out.pUserName = p.String(j.userName);
          out.pDocument = p.String(j.document);
          out.pDatatype = p.String(j.datatype);
          out.pStatus = j.statusText.empty() ? nullptr : p.String(j.statusText);
          out.Status = j.status;
          out.Priority = j.priority;
          out.Position = j.position;
          out.TotalPages = j.totalPages;
          out.PagesPrinted = j.pagesPrinted;
          out.Submitted = SystemTimeOf(j.submitted);
        },
        buffer, cbBuf, pcbNeeded, pcReturned);
  }
  return PackInto<JOB_INFO_2W>(
      jobs.size(),
      [&](Packer& p, JOB_INFO_2W& out, size_t i) {
        const JobRec& j = jobs[i];
        out.JobId = static_cast<DWORD>(j.id);
        out.pDevMode = p.Devmode(j.devmode);
        out.pPrinterName = p.String(j.printerName);
        out.pMachineName = p.String(j.machineName);
        out.pUserName = p.String(j.userName);
        out.pDocument = p.String(j.document);
        out.pNotifyName = p.String(j.notifyName);
        out.pDatatype = p.String(j.datatype);
        out.pPrintProcessor = p.String(j.printProcessor);
        out.pParameters = p.String(j.parameters);
        out.pDriverName = p.String(j.driverName);
        out.pStatus = j.statusText.empty() ? nullptr : p.String(j.statusText);
        out.pSecurityDescriptor = nullptr;
        out.Status = j.status;
        out.Priority = j.priority;
        out.Position = j.position;
        out.StartTime = j.startTime;
        out.UntilTime = j.untilTime;
        out.TotalPages = j.totalPages;
        out.Size = static_cast<DWORD>(std::min<uint64_t>(j.size, 0xFFFFFFFFu));
        out.Submitted = SystemTimeOf(j.submitted);
        out.Time = 0;
        out.PagesPrinted = j.pagesPrinted;
      },
      buffer, cbBuf, pcbNeeded, pcReturned);
}

// The handle with a document in progress, locked; FALSE with
// ERROR_SPL_NO_STARTDOC when there is none.
struct DocumentAccess {
  std::shared_ptr<PrinterHandle> handle;
  std::unique_lock<std::mutex> lock;
};

bool OpenDocument(HANDLE hPrinter, DocumentAccess& out) {
  out.handle = PrinterOf(hPrinter);
  if (!out.handle) return false;
  out.lock = std::unique_lock(out.handle->docLock);
  if (!out.handle->jobId) {
    SetLastError(ERROR_SPL_NO_STARTDOC);
    return false;
  }
  return true;
}

void CloseFile(PrinterHandle& handle) {
  if (handle.fd >= 0) ::close(handle.fd);
  handle.fd = -1;
}

void ResetDocument(PrinterHandle& handle) {
  CloseFile(handle);
  handle.jobId = 0;
  handle.inPage = false;
  handle.pages = 0;
  handle.written = 0;
  handle.filePath.clear();
  handle.outputFile.clear();
}

// Brings the job record up to the handle's progress; false when the job has
// been deleted meanwhile (the document is then dropped).
bool UpdateProgress(PrinterHandle& handle) {
  SysDb& db = *handle.db;
  DbTxn txn(db, DbTxn::Write);
  DbStmt st(db, "UPDATE spl_job SET total_pages = ?2, size = ?3 WHERE id = ?1");
  st.Bind(1, handle.jobId).Bind(2, handle.pages).Bind(3, static_cast<int64_t>(handle.written)).Run();
  if (db.Changes() == 0) {
    ::unlink(handle.filePath.c_str());
    ResetDocument(handle);
    SetLastError(ERROR_PRINT_CANCELLED);
    return false;
  }
  txn.Commit();
  return true;
}

DWORD WriteAll(int fd, const BYTE* data, size_t size, size_t& written) {
  written = 0;
  while (written < size) {
    const ssize_t n = ::write(fd, data + written, size - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno == ENOSPC || errno == EDQUOT ? ERROR_DISK_FULL : ERROR_WRITE_FAULT;
    }
    written += static_cast<size_t>(n);
  }
  return ERROR_SUCCESS;
}

// A job printed to a file: the job's data lands in the file it names.
bool CopyToOutput(const std::string& from, const WString& outputFile) {
  const std::string target = MapPath(outputFile.c_str());
  if (target.empty()) return false;
  // Replaced, never written through a link at its name; the job's owner's alone.
  StagedFile output(target, 0600);
  return output.CopyFrom(from) && output.Commit();
}

}  // namespace

void RemoveJobFile(const std::string& file) {
  if (file.empty()) return;
  const std::string folder = SpoolFolder();
  if (!folder.empty()) ::unlink((folder + "/" + file).c_str());
}

BOOL FinishDocument(PrinterHandle& handle) {
  // The file stays open, and so locked as written, until the job no longer
  // reads as spooling: another process's sweep must not take a job that is
  // just ending for an abandoned one.
  if (!UpdateProgress(handle)) return FALSE;
  DWORD status = JOB_STATUS_PRINTED;
  if (!handle.outputFile.empty() && !CopyToOutput(handle.filePath, handle.outputFile)) status |= JOB_STATUS_ERROR;
  SysDb& db = *handle.db;
  DbTxn txn(db, DbTxn::Write);
  DbStmt st(db, "UPDATE spl_job SET status = (status & ?2) | ?3, pages_printed = total_pages WHERE id = ?1");
  st.Bind(1, handle.jobId).Bind(2, JOB_STATUS_PAUSED | JOB_STATUS_RETAINED).Bind(3, status).Run();
  txn.Commit();
  ResetDocument(handle);
  return TRUE;
}

}  // namespace pal::spl

using namespace pal::spl;
using pal::DbStmt;
using pal::DbTxn;
using pal::FoldName;
using pal::NowFileTime;
using pal::SysDb;
using pal::UserName;

namespace pal {

std::string SpoolFolderPath() { return SpoolFolder(); }

std::string JobFilePath(DWORD jobId) {
  try {
    auto db = SysDb::Current();
    std::string file;
    {
      DbTxn txn(*db, DbTxn::Read);
      DbStmt st(*db, "SELECT file FROM spl_job WHERE id = ?1");
      if (!st.Bind(1, jobId).Step()) return {};
      file = st.Text(0);
    }
    const std::string folder = SpoolFolder();
    return folder.empty() || file.empty() ? std::string() : folder + "/" + file;
  } catch (const std::exception& error) {
    OutputCaughtException("winspool: a job's file", error);
    return {};
  } catch (...) {
    return {};
  }
}

}  // namespace pal

BOOL GetJobW(HANDLE hPrinter, DWORD JobId, DWORD Level, LPBYTE pJob, DWORD cbBuf, LPDWORD pcbNeeded) {
  return Guarded([&]() -> BOOL {
    auto handle = PrinterOf(hPrinter);
    if (!handle) return FALSE;
    SweepAbandonedJobs(*handle->db);
    if (!pcbNeeded) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    if (Level != 1 && Level != 2) {
      SetLastError(ERROR_INVALID_LEVEL);
      return FALSE;
    }
    std::vector<JobRec> jobs(1);
    {
      DbTxn txn(*handle->db, DbTxn::Read);
      if (!LoadJob(*handle->db, handle->printerId, JobId, jobs[0])) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
      }
    }
    return PackJobs(jobs, Level, pJob, cbBuf, pcbNeeded, nullptr);
  });
}

BOOL EnumJobsW(HANDLE hPrinter, DWORD FirstJob, DWORD NoJobs, DWORD Level, LPBYTE pJob, DWORD cbBuf,
               LPDWORD pcbNeeded, LPDWORD pcReturned) {
  return Guarded([&]() -> BOOL {
    auto handle = PrinterOf(hPrinter);
    if (!handle) return FALSE;
    SweepAbandonedJobs(*handle->db);
    if (!pcbNeeded || !pcReturned) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    *pcReturned = 0;
    if (Level != 1 && Level != 2) {
      SetLastError(ERROR_INVALID_LEVEL);
      return FALSE;
    }
    std::vector<JobRec> jobs;
    {
      DbTxn txn(*handle->db, DbTxn::Read);
      jobs = LoadJobs(*handle->db, handle->printerId);
    }
    if (FirstJob >= jobs.size()) {
      jobs.clear();
    } else {
      jobs.erase(jobs.begin(), jobs.begin() + FirstJob);
      if (jobs.size() > NoJobs) jobs.resize(NoJobs);
    }
    return PackJobs(jobs, Level, pJob, cbBuf, pcbNeeded, pcReturned);
  });
}

BOOL SetJobW(HANDLE hPrinter, DWORD JobId, DWORD Level, LPBYTE pJob, DWORD Command) {
  return Guarded([&]() -> BOOL {
    auto handle = PrinterOf(hPrinter);
    if (!handle) return FALSE;
    // Every job belongs to the machine's one user, so any printer handle of
    // this user may change its jobs.
    if (!(handle->access & (PRINTER_ACCESS_USE | PRINTER_ACCESS_ADMINISTER | JOB_ACCESS_ADMINISTER))) {
      SetLastError(ERROR_ACCESS_DENIED);
      return FALSE;
    }
    if (Level > 2) {
      SetLastError(ERROR_INVALID_LEVEL);
      return FALSE;
    }
    if ((Level != 0 && !pJob) || Command > JOB_CONTROL_RELEASE) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    SysDb& db = *handle->db;
    DbTxn txn(db, DbTxn::Write);
    JobRec job;
    if (!LoadJob(db, handle->printerId, JobId, job)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    // The fields that the level lets a caller change; null texts and a zero
    // position leave theirs as they were.
    LPWSTR document = nullptr;
    LPWSTR datatype = nullptr;
    LPWSTR notify = nullptr;
    LPWSTR processor = nullptr;
    LPWSTR parameters = nullptr;
    LPWSTR status = nullptr;
    DWORD priority = 0;
    DWORD position = 0;
    bool times = false;
    DWORD startTime = 0;
    DWORD untilTime = 0;
    if (Level == 1) {
      const auto* info = reinterpret_cast<const JOB_INFO_1W*>(pJob);
      document = info->pDocument;
      datatype = info->pDatatype;
      status = info->pStatus;
      priority = info->Priority;
      position = info->Position;
    } else if (Level == 2) {
      const auto* info = reinterpret_cast<const JOB_INFO_2W*>(pJob);
      document = info->pDocument;
      datatype = info->pDatatype;
      status = info->pStatus;
      notify = info->pNotifyName;
      processor = info->pPrintProcessor;
      parameters = info->pParameters;
      priority = info->Priority;
      position = info->Position;
      times = true;
      startTime = info->StartTime;
      untilTime = info->UntilTime;
    }
    if (Level != 0 && (priority < MIN_PRIORITY || priority > MAX_PRIORITY)) {
      SetLastError(ERROR_INVALID_PRIORITY);
      return FALSE;
    }
    auto setText = [&](const char* sql, LPWSTR text) {
      if (!text) return;
      DbStmt st(db, sql);
      st.Bind(1, job.id).Bind(2, WStringView(text)).Run();
    };
    if (Level != 0) {
      setText("UPDATE spl_job SET document = ?2 WHERE id = ?1", document);
      setText("UPDATE spl_job SET datatype = ?2 WHERE id = ?1", datatype);
      setText("UPDATE spl_job SET notify = ?2 WHERE id = ?1", notify);
      setText("UPDATE spl_job SET processor = ?2 WHERE id = ?1", processor);
      setText("UPDATE spl_job SET parameters = ?2 WHERE id = ?1", parameters);
      setText("UPDATE spl_job SET status_text = ?2 WHERE id = ?1", status);
      DbStmt st(db, "UPDATE spl_job SET priority = ?2 WHERE id = ?1");
      st.Bind(1, job.id).Bind(2, priority).Run();
      if (times) {
        DbStmt tt(db, "UPDATE spl_job SET start_time = ?2, until_time = ?3 WHERE id = ?1");
        tt.Bind(1, job.id).Bind(2, startTime).Bind(3, untilTime).Run();
      }
      if (position != JOB_POSITION_UNSPECIFIED) Reorder(db, handle->printerId, JobId, position);
    }
    struct StatusChange {
      DWORD command;
      DWORD clear;
      DWORD set;
    };
    constexpr StatusChange kChanges[] = {
        {JOB_CONTROL_PAUSE, 0, JOB_STATUS_PAUSED},
        {JOB_CONTROL_RESUME, JOB_STATUS_PAUSED, 0},
        {JOB_CONTROL_RESTART, JOB_STATUS_PRINTED | JOB_STATUS_COMPLETE, JOB_STATUS_RESTART},
        {JOB_CONTROL_RETAIN, 0, JOB_STATUS_RETAINED},
        {JOB_CONTROL_RELEASE, JOB_STATUS_RETAINED, 0},
        {JOB_CONTROL_LAST_PAGE_EJECTED, 0, JOB_STATUS_COMPLETE},
    };
    if (Command == JOB_CONTROL_CANCEL || Command == JOB_CONTROL_DELETE) {
      DeleteJob(db, job);
    } else {
      for (const StatusChange& change : kChanges) {
        if (change.command != Command) continue;
        DbStmt st(db, "UPDATE spl_job SET status = (status & ~?2) | ?3 WHERE id = ?1");
        st.Bind(1, job.id).Bind(2, change.clear).Bind(3, change.set).Run();
      }
    }
    txn.Commit();
    return TRUE;
  });
}

DWORD StartDocPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pDocInfo) {
  return Guarded([&]() -> DWORD {
    auto handle = PrinterOf(hPrinter);
    if (!handle) return 0;
    if (!(handle->access & PRINTER_ACCESS_USE)) {
      SetLastError(ERROR_ACCESS_DENIED);
      return 0;
    }
    if (Level != 1) {
      SetLastError(ERROR_INVALID_LEVEL);
      return 0;
    }
    if (!pDocInfo) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    const auto* doc = reinterpret_cast<const DOC_INFO_1W*>(pDocInfo);
    std::lock_guard lock(handle->docLock);
    if (handle->jobId) {
      SetLastError(ERROR_INVALID_PRINTER_STATE);
      return 0;
    }
    if (DWORD fault = 0; TakeSpoolerFault(handle->printerName, "StartDocPrinter", fault)) {
      SetLastError(fault);
      return 0;
    }
    const std::string folder = SpoolFolder();
    if (folder.empty()) {
      SetLastError(ERROR_PATH_NOT_FOUND);
      return 0;
    }
    SysDb& db = *handle->db;
    SweepAbandonedJobs(db);
    DWORD jobId = 0;
    std::string file;
    std::string path;
    int fd = -1;
    {
      DbTxn txn(db, DbTxn::Write);
      PrinterRec printer;
      if (!LoadPrinter(db, handle->printerId, printer)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
      }
      WString datatype = doc->pDatatype ? WString(doc->pDatatype) : handle->datatype;
      if (datatype.empty()) datatype = printer.datatype.empty() ? WString(W("RAW")) : printer.datatype;
      if (!IsKnownDatatype(datatype) ||
          ((printer.attributes & PRINTER_ATTRIBUTE_RAW_ONLY) && FoldName(datatype).rfind(FoldName(W("RAW")), 0) != 0)) {
        SetLastError(ERROR_INVALID_DATATYPE);
        return 0;
      }
      std::vector<BYTE> devmode = handle->devmode;
      if (devmode.empty()) devmode = UserDevmode(db, printer.name);
      if (devmode.empty()) devmode = printer.devmode;
      int64_t order = 0;
      {
        DbStmt st(db, "SELECT coalesce(max(queue_order), -1) + 1 FROM spl_job WHERE printer = ?1");
        if (st.Bind(1, printer.id).Step()) order = st.Int(0);
      }
      // The job belongs to the user who spools it, as GetUserNameW names them.
      WCHAR owner[UNLEN + 1] = {};
      DWORD ownerLength = UNLEN + 1;
      const WString user = GetUserNameW(owner, &ownerLength) ? WString(owner) : UserName();
      DbStmt st(db,
                "INSERT INTO spl_job(printer, queue_order, document, datatype, output_file, user_name, machine, "
                "notify, processor, parameters, driver, devmode, status, priority, start_time, until_time, "
                "total_pages, pages_printed, size, submitted, file) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?6, ?8, "
                "x'', ?9, ?10, ?11, ?12, 0, 0, 0, 0, 0, ?13, '')");
      st.Bind(1, printer.id).Bind(2, order);
      st.Bind(3, doc->pDocName ? WStringView(doc->pDocName) : WStringView());
      st.Bind(4, WStringView(datatype));
      st.Bind(5, doc->pOutputFile ? WStringView(doc->pOutputFile) : WStringView());
      st.Bind(6, WStringView(user)).Bind(7, WStringView(MachineName())).Bind(8, WStringView(kPrintProcessor));
      st.Bind(9, WStringView(printer.driverName));
      if (devmode.empty())
        st.BindNull(10);
      else
        st.BindBlob(10, devmode.data(), devmode.size());
      st.Bind(11, JOB_STATUS_SPOOLING).Bind(12, DEF_PRIORITY).Bind(13, NowFileTime()).Run();
      jobId = static_cast<DWORD>(db.LastInsertId());
      char name[32];
      std::snprintf(name, sizeof(name), "%05u.SPL", static_cast<unsigned>(jobId));
      file = name;
      DbStmt named(db, "UPDATE spl_job SET file = ?2 WHERE id = ?1");
      named.Bind(1, jobId).BindText(2, file).Run();
      // The file is made and locked before the job is in the queue, so that
      // no other process's sweep sees the job without its writer.
      path = folder + "/" + file;
      // The id is new, so whatever holds the name is a leftover (or planted):
      // it goes, and the job's file is made new, its owner's alone.
      ::unlink(path.c_str());
      fd = pal::CreateNewFile(path, 0600);
      if (fd < 0 || !LockJobFile(fd)) {
        const DWORD error = errno == ENOSPC ? ERROR_DISK_FULL : ERROR_CANNOT_MAKE;
        if (fd >= 0) ::close(fd);
        ::unlink(path.c_str());
        SetLastError(error);
        return 0;  // the transaction is rolled back
      }
      txn.Commit();
    }
    handle->jobId = jobId;
    handle->writes = 0;
    handle->faultGeneration = ~uint64_t{0};  // looked for again for this document
    handle->fd = fd;
    handle->filePath = path;
    handle->outputFile = doc->pOutputFile ? WString(doc->pOutputFile) : WString();
    return jobId;
  });
}

BOOL StartPagePrinter(HANDLE hPrinter) {
  return Guarded([&]() -> BOOL {
    DocumentAccess doc;
    if (!OpenDocument(hPrinter, doc)) return FALSE;
    if (DWORD fault = 0; TakeSpoolerFault(doc.handle->printerName, "StartPagePrinter", fault)) {
      SetLastError(fault);
      return FALSE;
    }
    doc.handle->inPage = true;
    ++doc.handle->pages;
    return UpdateProgress(*doc.handle) ? TRUE : FALSE;
  });
}

BOOL WritePrinter(HANDLE hPrinter, LPVOID pBuf, DWORD cbBuf, LPDWORD pcWritten) {
  return Guarded([&]() -> BOOL {
    if (pcWritten) *pcWritten = 0;
    DocumentAccess doc;
    if (!OpenDocument(hPrinter, doc)) return FALSE;
    if (!pcWritten || (!pBuf && cbBuf)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    if (WriteFaultsPossible(*doc.handle)) {
      if (DWORD fault = 0; TakeSpoolerFault(doc.handle->printerName, "WritePrinter", fault)) {
        SetLastError(fault);
        return FALSE;
      }
      // A short write set by a test: fewer bytes taken, and success all the
      // same, as a port monitor may answer.
      if (DWORD limit = 0; TakeSpoolerFault(doc.handle->printerName, "WritePrinterShort", limit))
        cbBuf = std::min(cbBuf, limit);
    }
    size_t written = 0;
    const DWORD rc = WriteAll(doc.handle->fd, static_cast<const BYTE*>(pBuf), cbBuf, written);
    doc.handle->written += written;
    ++doc.handle->writes;
    *pcWritten = static_cast<DWORD>(written);
    if (rc != ERROR_SUCCESS) {
      SetLastError(rc);
      return FALSE;
    }
    return TRUE;
  });
}

BOOL EndPagePrinter(HANDLE hPrinter) {
  return Guarded([&]() -> BOOL {
    DocumentAccess doc;
    if (!OpenDocument(hPrinter, doc)) return FALSE;
    if (DWORD fault = 0; TakeSpoolerFault(doc.handle->printerName, "EndPagePrinter", fault)) {
      SetLastError(fault);
      return FALSE;
    }
    doc.handle->inPage = false;
    return UpdateProgress(*doc.handle) ? TRUE : FALSE;
  });
}

BOOL EndDocPrinter(HANDLE hPrinter) {
  return Guarded([&]() -> BOOL {
    DocumentAccess doc;
    if (!OpenDocument(hPrinter, doc)) return FALSE;
    if (DWORD fault = 0; TakeSpoolerFault(doc.handle->printerName, "EndDocPrinter", fault)) {
      SetLastError(fault);
      return FALSE;
    }
    return FinishDocument(*doc.handle);
  });
}

BOOL AbortPrinter(HANDLE hPrinter) {
  return Guarded([&]() -> BOOL {
    DocumentAccess doc;
    if (!OpenDocument(hPrinter, doc)) return FALSE;
    PrinterHandle& handle = *doc.handle;
    CloseFile(handle);
    ::unlink(handle.filePath.c_str());
    SysDb& db = *handle.db;
    DbTxn txn(db, DbTxn::Write);
    DbStmt st(db, "DELETE FROM spl_job WHERE id = ?1");
    st.Bind(1, handle.jobId).Run();
    txn.Commit();
    ResetDocument(handle);
    return TRUE;
  });
}

namespace pal {

DWORD SpoolerWriteCount(HANDLE printer) {
  const auto handle = spl::FindHandle(printer);
  if (!handle) return 0;
  std::lock_guard guard(handle->docLock);
  return handle->writes;
}

}  // namespace pal
