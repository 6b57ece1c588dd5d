#include "pal/base/sysdb.h"

#include "pal/base/clock.h"

#include <fcntl.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "pal/base/hostfile.h"
#include "pal/base/immortal.h"
#include "pal/base/machine.h"
#include "pal/base/regstore.h"
#include <winerror.h>
#include "pal/base/utf.h"
#include "pal/base/wstring.h"

namespace pal {

namespace {

// A writer waits this long for another process's transaction before giving
// up; the notice is given once a wait has lasted a second.
constexpr std::chrono::milliseconds kDefaultWaitLimit{20000};
constexpr std::chrono::milliseconds kWaitNoticeAfter{1000};

std::atomic<std::chrono::milliseconds::rep> g_waitLimitMs{kDefaultWaitLimit.count()};
std::atomic<DatabaseWaitNotice> g_waitNotice{nullptr};

// The fault hook (see kKillAfterCommitsVariable), after a commit that moved
// the change count.
void CountCommitForFaultHook() {
  static const long long limit = [] {
    const char* text = std::getenv(kKillAfterCommitsVariable);
    return text != nullptr ? std::atoll(text) : 0LL;
  }();
  static std::atomic<long long> commits{0};
  if (limit > 0 && ++commits == limit) ::raise(SIGKILL);
}

// The schema below; a database that carries it is only opened.
constexpr int kSchemaVersion = 3;

// In the root's bookkeeping folder, which no Windows path reaches.
constexpr const char* kDatabaseFolder = ".pal";
constexpr const char* kDatabaseFile = "system.db";
constexpr const char* kChangesFile = "changes";
constexpr const char* kCheckedFile = "checked";

// Schema version 1. The registry: keys (a tree under two hive roots, 1 the
// machine and 2 the current user) and their values, in the order they were
// first set. The spooler: drivers, printers and jobs; printer data lives in
// the registry under the printer's key. The forms that users and drivers
// added, in the order they were added (the built-in forms are not stored).
constexpr const char* kSchema = R"SQL(
CREATE TABLE IF NOT EXISTS reg_key(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  parent INTEGER REFERENCES reg_key(id) ON DELETE CASCADE,
  name BLOB NOT NULL,
  fold BLOB NOT NULL,
  class BLOB NOT NULL DEFAULT x'',
  mtime INTEGER NOT NULL,
  UNIQUE(parent, fold));
CREATE TABLE IF NOT EXISTS reg_value(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  key INTEGER NOT NULL REFERENCES reg_key(id) ON DELETE CASCADE,
  name BLOB NOT NULL,
  fold BLOB NOT NULL,
  type INTEGER NOT NULL,
  data BLOB NOT NULL,
  UNIQUE(key, fold));
CREATE TABLE IF NOT EXISTS spl_driver(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  fold BLOB NOT NULL UNIQUE,
  name BLOB NOT NULL,
  environment BLOB NOT NULL,
  version INTEGER NOT NULL,
  driver_path BLOB NOT NULL,
  data_file BLOB NOT NULL,
  config_file BLOB NOT NULL,
  help_file BLOB NOT NULL,
  dependent_files BLOB NOT NULL,
  monitor BLOB NOT NULL,
  datatype BLOB NOT NULL);
CREATE TABLE IF NOT EXISTS spl_printer(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  fold BLOB NOT NULL UNIQUE,
  name BLOB NOT NULL,
  share BLOB NOT NULL,
  port BLOB NOT NULL,
  driver BLOB NOT NULL,
  comment BLOB NOT NULL,
  location BLOB NOT NULL,
  sepfile BLOB NOT NULL,
  processor BLOB NOT NULL,
  datatype BLOB NOT NULL,
  parameters BLOB NOT NULL,
  attributes INTEGER NOT NULL,
  priority INTEGER NOT NULL,
  default_priority INTEGER NOT NULL,
  start_time INTEGER NOT NULL,
  until_time INTEGER NOT NULL,
  status INTEGER NOT NULL,
  devmode BLOB);
CREATE TABLE IF NOT EXISTS spl_job(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  printer INTEGER NOT NULL REFERENCES spl_printer(id) ON DELETE CASCADE,
  queue_order INTEGER NOT NULL,
  document BLOB NOT NULL,
  datatype BLOB NOT NULL,
  output_file BLOB NOT NULL,
  user_name BLOB NOT NULL,
  machine BLOB NOT NULL,
  notify BLOB NOT NULL,
  processor BLOB NOT NULL,
  parameters BLOB NOT NULL,
  driver BLOB NOT NULL,
  devmode BLOB,
  status INTEGER NOT NULL,
  priority INTEGER NOT NULL,
  start_time INTEGER NOT NULL,
  until_time INTEGER NOT NULL,
  total_pages INTEGER NOT NULL,
  pages_printed INTEGER NOT NULL,
  size INTEGER NOT NULL,
  submitted INTEGER NOT NULL,
  file TEXT NOT NULL,
  status_text BLOB NOT NULL DEFAULT x'');
CREATE INDEX IF NOT EXISTS spl_job_printer ON spl_job(printer, queue_order);
CREATE TABLE IF NOT EXISTS spl_form(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  fold BLOB NOT NULL UNIQUE,
  name BLOB NOT NULL,
  flags INTEGER NOT NULL,
  cx INTEGER NOT NULL,
  cy INTEGER NOT NULL,
  left_edge INTEGER NOT NULL,
  top_edge INTEGER NOT NULL,
  right_edge INTEGER NOT NULL,
  bottom_edge INTEGER NOT NULL);
PRAGMA user_version=3;
)SQL";

const BYTE kEmpty[1] = {0};

// The current root's database. Never torn down, so that a call made while
// the process exits still finds it.
struct CurrentDb {
  std::mutex lock;
  std::shared_ptr<SysDb> db;
};

CurrentDb& CurrentState() {
  static detail::Immortal<CurrentDb> current;
  return current.Get();
}

// At exit the connection is not closed (see CurrentDb), so its log is moved
// into the database file here: the file alone is then a whole copy.
void CheckpointAtExit() {
  auto& current = CurrentState();
  std::unique_lock<std::mutex> lock(current.lock, std::try_to_lock);
  if (lock.owns_lock() && current.db) current.db->Checkpoint();
}

// The databases that a call of this process found damaged. Kept apart from
// their connections: a connection that could not open its file has none.
struct DamagedDatabases {
  std::mutex lock;
  std::vector<std::string> paths;
};

DamagedDatabases& Damaged() {
  static detail::Immortal<DamagedDatabases> damaged;
  return damaged.Get();
}

// Throws the error of a database, first noting a file that SQLite found
// damaged: whatever its callers made of the failure (a missing value, a
// default), the front ends report the damage instead.
[[noreturn]] void ThrowFor(const std::string& path, int code, const std::string& what) {
  if ((code & 0xff) == SQLITE_CORRUPT || (code & 0xff) == SQLITE_NOTADB) {
    auto& damaged = Damaged();
    std::lock_guard<std::mutex> lock(damaged.lock);
    if (std::find(damaged.paths.begin(), damaged.paths.end(), path) == damaged.paths.end())
      damaged.paths.push_back(path);
  }
  throw DbError(code, what);
}

}  // namespace

std::string DamagedDatabasePath() {
  auto& damaged = Damaged();
  {
    // Asking makes no root (MachineRoot would) when nothing was found.
    std::lock_guard<std::mutex> lock(damaged.lock);
    if (damaged.paths.empty()) return {};
  }
  const std::string path = MachineDatabasePath();
  std::lock_guard<std::mutex> lock(damaged.lock);
  return std::find(damaged.paths.begin(), damaged.paths.end(), path) != damaged.paths.end() ? path : std::string();
}

DbError::DbError(int sqliteCode, const std::string& what) : std::runtime_error(what), m_code(sqliteCode) {}

DWORD DbError::Win32Code() const {
  switch (m_code & 0xff) {
    case SQLITE_FULL:
      return ERROR_DISK_FULL;
    case SQLITE_NOMEM:
      return ERROR_NOT_ENOUGH_MEMORY;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return ERROR_BUSY;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
      return ERROR_REGISTRY_CORRUPT;
    case SQLITE_READONLY:
      return ERROR_WRITE_PROTECT;
    default:
      return ERROR_REGISTRY_IO_FAILED;
  }
}

std::string FoldName(WStringView name) {
  std::string out;
  AppendFold(out, name);
  return out;
}

void AppendFold(std::string& out, WStringView name) {
  const size_t start = out.size();
  out.resize(start + name.size() * 2);
  char* at = out.data() + start;
  for (WCHAR ch : name) {
    // Names are mostly ASCII: their upper case needs no table.
    const WCHAR up = ch < 0x80 ? (ch >= u'a' && ch <= u'z' ? static_cast<WCHAR>(ch - 32) : ch) : WchToUpper(ch);
    *at++ = static_cast<char>(up >> 8);
    *at++ = static_cast<char>(up & 0xff);
  }
}

int64_t NowFileTime() {
  // 100 ns intervals between 1601-01-01 and 1970-01-01.
  constexpr int64_t kEpochDelta = 116444736000000000LL;
  const auto since1970 = std::chrono::system_clock::now().time_since_epoch();
  return kEpochDelta + std::chrono::duration_cast<std::chrono::nanoseconds>(since1970).count() / 100 + ClockShift();
}

// SysDb ------------------------------------------------------------------------

SysDb::SysDb(const std::string& root)
    : m_root(root), m_path(PathOf(root)) {
  if (root.empty()) throw DbError(SQLITE_CANTOPEN, "no machine root");
  const std::string folder = root + "/" + kDatabaseFolder;
  // Every user's hive and the spooler's jobs are in here: the folder and its
  // files are the machine owner's alone, whatever the umask. SQLite gives
  // the log and shared-memory files the database file's mode.
  if (!MakeFolder(folder, 0700)) throw DbError(SQLITE_CANTOPEN, "cannot make " + folder);
  m_changes = std::make_unique<ChangeCount>(folder + "/" + kChangesFile);
  if (const int made = CreateNewFile(m_path, 0600); made >= 0) ::close(made);
  const int rc = sqlite3_open_v2(m_path.c_str(), &m_db,
                                 SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX |
                                     SQLITE_OPEN_NOFOLLOW,
                                 nullptr);
  if (rc != SQLITE_OK) {
    std::string what = "cannot open " + m_path;
    if (m_db) {
      what += ": ";
      what += sqlite3_errmsg(m_db);
      sqlite3_close_v2(m_db);
      m_db = nullptr;
    }
    ThrowFor(m_path, rc, what);
  }
  try {
    Initialize();
  } catch (const DbError& e) {
    Close();
    ThrowFor(m_path, e.SqliteCode(), m_path + ": " + e.what());
  } catch (...) {
    Close();
    throw;
  }
}

int SysDb::Wait(void* self, int count) {
  auto* db = static_cast<SysDb*>(self);
  const auto now = std::chrono::steady_clock::now();
  if (count == 0) {
    db->m_waitStart = now;
    db->m_waitNoticed = false;
  }
  const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(now - db->m_waitStart);
  if (waited.count() >= g_waitLimitMs.load()) return 0;
  if (waited >= kWaitNoticeAfter && !db->m_waitNoticed) {
    db->m_waitNoticed = true;
    if (const DatabaseWaitNotice notice = g_waitNotice.load()) notice(db->m_path);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(std::min(1 << std::min(count, 5), 25)));
  return 1;
}

void SysDb::Initialize() {
  sqlite3_extended_result_codes(m_db, 1);
  sqlite3_busy_handler(m_db, &SysDb::Wait, this);
  Exec("PRAGMA journal_mode=WAL");
  Exec("PRAGMA synchronous=NORMAL");
  Exec("PRAGMA foreign_keys=ON");
  CheckPages();
  // A database made before needs no write lock: a reader then never waits
  // for a long write of another process just to open it.
  if (SchemaVersion() != kSchemaVersion) {
    DbTxn txn(*this, DbTxn::Write);
    // A database of the second schema gains the jobs' status texts.
    if (SchemaVersion() == 2) Exec("ALTER TABLE spl_job ADD COLUMN status_text BLOB NOT NULL DEFAULT x''");
    Exec(kSchema);
    // The two hive roots and the keys every Windows machine has (made once:
    // an existing key is only opened).
    const int64_t now = NowFileTime();
    DbStmt roots(*this,
                 "INSERT OR IGNORE INTO reg_key(id, parent, name, fold, mtime) VALUES (1, NULL, ?1, ?2, ?5), "
                 "(2, NULL, ?3, ?4, ?5)");
    roots.Bind(1, WStringView(W("MACHINE"))).BindFold(2, W("MACHINE"));
    roots.Bind(3, WStringView(W("USER"))).BindFold(4, W("USER")).Bind(5, now).Run();
    const reg::Path machineKeys[] = {{W("SOFTWARE"), W("Classes")},
                                     {W("SOFTWARE"), W("WOW6432Node")},
                                     {W("SYSTEM")},
                                     {W("SYSTEM"), W("CurrentControlSet"), W("Control"), W("Print"), W("Forms")}};
    for (const reg::Path& path : machineKeys) reg::CreatePath(*this, reg::kMachineRoot, path, {}, nullptr);
    reg::CreatePath(*this, reg::kUserRoot, {W("Software")}, {}, nullptr);
    txn.Commit();
  }
  struct stat st {};
  if (::stat(m_path.c_str(), &st) == 0) {
    m_dev = st.st_dev;
    m_ino = st.st_ino;
    if (st.st_uid != ::geteuid()) m_userRoot = AccountHive(::geteuid());
  }
}

int64_t SysDb::AccountHive(unsigned uid) {
  const WString name = utf::ToUtf16(std::string_view("USER-" + std::to_string(uid)));
  const auto find = [&] {
    DbStmt st(*this, "SELECT id FROM reg_key WHERE parent IS NULL AND fold = ?1");
    st.BindFold(1, name);
    return st.Step() ? st.Int(0) : int64_t{0};
  };
  {
    DbTxn txn(*this, DbTxn::Read);
    if (const int64_t id = find()) return id;
  }
  DbTxn txn(*this, DbTxn::Write);
  int64_t id = find();
  if (id == 0) {
    DbStmt insert(*this, "INSERT INTO reg_key(parent, name, fold, mtime) VALUES (NULL, ?1, ?2, ?3)");
    insert.Bind(1, WStringView(name)).BindFold(2, name).Bind(3, NowFileTime()).Run();
    id = LastInsertId();
    reg::CreatePath(*this, id, {W("Software")}, {}, nullptr);
  }
  txn.Commit();
  return id;
}

SysDb::~SysDb() { Close(); }

namespace {

// What changes whenever anyone writes the database file: its identity,
// size, and modification and status-change times (the latter no process
// can set back). Empty when it cannot be read, and when the file was
// written too recently to tell it from a write still to come: the file
// system keeps times in coarse steps, so a write in the same step as the
// last one would leave them as they are.
std::string DatabaseFileIdentity(const std::string& path) {
  constexpr int64_t kSettledNs = 200'000'000;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return {};
  timespec now {};
  ::clock_gettime(CLOCK_REALTIME, &now);
  const auto ns = [](const timespec& t) { return int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec; };
  if (ns(now) - std::max(ns(st.st_mtim), ns(st.st_ctim)) < kSettledNs) return {};
  return std::to_string(st.st_dev) + " " + std::to_string(st.st_ino) + " " + std::to_string(st.st_size) + " " +
         std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec) + " " +
         std::to_string(st.st_ctim.tv_sec) + "." + std::to_string(st.st_ctim.tv_nsec) + "\n";
}

std::string ReadStamp(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return {};
  char buffer[256];
  const ssize_t got = ::read(fd, buffer, sizeof buffer);
  ::close(fd);
  return got > 0 ? std::string(buffer, static_cast<size_t>(got)) : std::string();
}

// Replaced whole, so that a reader finds the old stamp or the new one; a
// root that cannot be written keeps none (and every process checks).
void WriteStamp(const std::string& path, const std::string& stamp) {
  const std::string staged = path + "." + std::to_string(::gettid());
  ::unlink(staged.c_str());  // one a killed writer left
  const int fd = CreateNewFile(staged, 0600);
  if (fd < 0) return;
  const bool written = ::write(fd, stamp.data(), stamp.size()) == static_cast<ssize_t>(stamp.size());
  ::close(fd);
  if (!written || ::rename(staged.c_str(), path.c_str()) != 0) ::unlink(staged.c_str());
}

}  // namespace

void SysDb::CheckPages() {
  // SQLite notices a damaged page only when a statement happens to need what
  // the damage broke, and not always then: a value whose overflow page was
  // overwritten reads as other bytes, which the reader takes for a value of
  // its own, or for none. So the structure of every page (headers, cells,
  // overflow chains, the free list, each page used once) is checked when a
  // process first opens the database. Its cost grows with the file (the
  // store-check benchmark measures it), so a file found whole is stamped,
  // and a process that finds the file as stamped (written by nobody since)
  // need not read it all again. The file's identity is taken before the
  // check: a write during the check leaves a stamp that no longer fits.
  const std::string stampPath = m_root + "/" + kDatabaseFolder + "/" + kCheckedFile;
  const std::string identity = DatabaseFileIdentity(m_path);
  if (!identity.empty() && ReadStamp(stampPath) == identity) return;
  {
    DbTxn txn(*this, DbTxn::Read);
    DbStmt check(*this, "PRAGMA quick_check(1)");
    if (!check.Step()) return;
    const std::string verdict = check.Text(0);
    if (verdict != "ok") ThrowFor(m_path, SQLITE_CORRUPT, "database disk image is malformed (" + verdict + ")");
  }
  if (!identity.empty()) WriteStamp(stampPath, identity);
}

int SysDb::SchemaVersion() {
  DbTxn txn(*this, DbTxn::Read);
  DbStmt st(*this, "PRAGMA user_version");
  return st.Step() ? static_cast<int>(st.Int(0)) : 0;
}

void SysDb::Checkpoint() {
  // At exit another thread may still hold the connection: then it is left.
  std::unique_lock<std::recursive_mutex> lock(m_mutex, std::try_to_lock);
  if (lock.owns_lock()) CheckpointUnlocked();
}

void SysDb::CheckpointUnlocked() {
  if (!m_db || m_depth != 0) return;
  // The log is also emptied when no other process is in it: otherwise each
  // new process would read the whole log back on its first transaction and
  // copy it into the file again at its exit. Nobody is waited for: a busy
  // log is copied as far as its readers allow and left.
  sqlite3_busy_handler(m_db, nullptr, nullptr);
  sqlite3_wal_checkpoint_v2(m_db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
  sqlite3_busy_handler(m_db, &SysDb::Wait, this);
}

void SysDb::Close() {
  CheckpointUnlocked();
  for (auto& entry : m_cache) sqlite3_finalize(entry.second.stmt);
  m_cache.clear();
  sqlite3_close_v2(m_db);
  m_db = nullptr;
}

std::shared_ptr<SysDb> SysDb::Current() {
  const std::string root = MachineRoot();
  auto& current = CurrentState();
  std::lock_guard<std::mutex> lock(current.lock);
  auto& slot = current.db;
  if (slot && slot->m_root == root && slot->SameFile()) return slot;
  // Handles of the previous root keep their connection alive until closed.
  slot = std::make_shared<SysDb>(root);
  static const bool registered = std::atexit(CheckpointAtExit) == 0;
  (void)registered;
  return slot;
}

std::string SysDb::PathOf(const std::string& root) {
  return root + "/" + kDatabaseFolder + "/" + kDatabaseFile;
}

void SetDatabaseWaitLimit(std::chrono::milliseconds limit) { g_waitLimitMs = limit.count(); }

std::string MachineDatabasePath() { return SysDb::PathOf(MachineRoot()); }

void SetDatabaseWaitNotice(DatabaseWaitNotice notice) { g_waitNotice = notice; }

bool SysDb::SameFile() const {
  struct stat st {};
  return ::stat(m_path.c_str(), &st) == 0 && st.st_dev == m_dev && st.st_ino == m_ino;
}

void SysDb::Exec(const char* sql) {
  char* message = nullptr;
  const int rc = sqlite3_exec(m_db, sql, nullptr, nullptr, &message);
  if (rc != SQLITE_OK) {
    std::string what = message ? message : sqlite3_errstr(rc);
    sqlite3_free(message);
    ThrowFor(m_path, rc, what);
  }
}

void SysDb::Fail(int code, const char* what) const {
  ThrowFor(m_path, code, std::string(what) + ": " + sqlite3_errmsg(m_db));
}

int64_t SysDb::LastInsertId() const { return sqlite3_last_insert_rowid(m_db); }

int SysDb::Changes() const { return sqlite3_changes(m_db); }

// ChangeCount --------------------------------------------------------------------

ChangeCount::ChangeCount(const std::string& path) {
  constexpr size_t kSize = 2 * sizeof(uint64_t);
  int fd = CreateNewFile(path, 0600, O_RDWR);
  if (fd < 0 && errno == EEXIST) fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return;
  struct stat st {};
  // A new file reads as zeros: both counts equal. Two processes that make
  // it at once both only lengthen it.
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
      (static_cast<size_t>(st.st_size) >= kSize || ::ftruncate(fd, kSize) == 0)) {
    void* map = ::mmap(nullptr, kSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (map != MAP_FAILED) m_counts = static_cast<uint64_t*>(map);
  }
  ::close(fd);
}

ChangeCount::~ChangeCount() {
  if (m_counts) ::munmap(m_counts, 2 * sizeof(uint64_t));
}

std::optional<uint64_t> ChangeCount::Settled() const {
  if (!m_counts) return std::nullopt;
  // "ended" first: a commit under way at either load shows as a difference.
  const uint64_t ended = std::atomic_ref<uint64_t>(m_counts[1]).load();
  const uint64_t begun = std::atomic_ref<uint64_t>(m_counts[0]).load();
  if (begun != ended) return std::nullopt;
  return ended;
}

uint64_t ChangeCount::Begin() {
  std::atomic_ref<uint64_t> begun(m_counts[0]);
  // Beyond both counts, so that a writer that died before ending its commit
  // is put right by the next one.
  const uint64_t count = std::max(begun.load(), std::atomic_ref<uint64_t>(m_counts[1]).load()) + 1;
  begun.store(count);
  return count;
}

void ChangeCount::End(uint64_t count) {
  // Two writers may end out of order (the write lock is given up with the
  // COMMIT): "ended" only rises.
  std::atomic_ref<uint64_t> ended(m_counts[1]);
  uint64_t seen = ended.load();
  while (seen < count && !ended.compare_exchange_weak(seen, count)) {
  }
}

// DbTxn --------------------------------------------------------------------------

DbTxn::DbTxn(SysDb& db, Kind kind) : m_db(db), m_lock(db.m_mutex), m_kind(kind) {
  if (m_db.m_depth++ > 0) return;
  m_outer = true;
  m_db.m_keysChecked = false;
  m_db.m_changesAtBegin = sqlite3_total_changes64(m_db.m_db);
  // Read before the snapshot begins: what is kept under this count may have
  // missed no commit that the snapshot holds.
  m_db.m_txnCount = m_db.m_changes ? m_db.m_changes->Settled() : std::nullopt;
  if (kind == Read) {
    m_db.m_pending = true;
    return;
  }
  try {
    // Prepared once per connection, as every statement.
    DbStmt(m_db, "BEGIN IMMEDIATE").Run();
  } catch (...) {
    --m_db.m_depth;
    throw;
  }
}

DbTxn::~DbTxn() {
  --m_db.m_depth;
  if (!m_outer) return;
  // Keys found after a change of this transaction may be rolled back with
  // it: a transaction that changed anything leaves no key behind.
  if (sqlite3_total_changes64(m_db.m_db) != m_db.m_changesAtBegin) m_db.ForgetKeys();
  m_db.m_keysChecked = false;
  const bool begun = !m_db.m_pending;
  m_db.m_pending = false;
  if (m_done || !begun) return;
  try {
    DbStmt(m_db, "ROLLBACK").Run();
  } catch (...) {
    // Ending a transaction that failed: SQLite has rolled it back already.
  }
}

void DbTxn::Commit() {
  if (!m_outer || m_done) return;
  if (m_db.m_pending) {
    // Nothing ran: nothing to commit.
    m_done = true;
    return;
  }
  // Readers of every process learn of the commit from the change count.
  const bool changes = m_kind == Write || sqlite3_total_changes64(m_db.m_db) != m_db.m_changesAtBegin;
  std::optional<uint64_t> count;
  if (changes && m_db.m_changes && m_db.m_changes->Usable()) count = m_db.m_changes->Begin();
  DbStmt(m_db, "COMMIT").Run();
  m_done = true;
  if (count) m_db.m_changes->End(*count);
  if (count) CountCommitForFaultHook();
}

void SysDb::BeginNow() {
  m_pending = false;
  DbStmt(*this, "BEGIN").Run();
  // The kept keys have answered this transaction by the change count: they
  // must still hold in the snapshot that begins now.
  if (m_keysChecked) CheckVersion();
}

void SysDb::CheckKeys() {
  if (!m_keysChecked) {
    m_keysChecked = true;
    // Nothing committed since the kept keys were last found valid: they
    // answer without a transaction in SQLite.
    const bool unchanged = m_pending && m_txnCount && m_keysCount == m_txnCount;
    if (!unchanged) {
      if (m_pending)
        BeginNow();
      else
        CheckVersion();
    }
  }
  const int64_t changes = sqlite3_total_changes64(m_db);
  if (changes != m_keysChanges) {
    ForgetKeys();
    m_keysChanges = changes;
  }
}

void SysDb::CheckVersion() {
  // The snapshot's data version, which any other connection's commit moves.
  DbStmt st(*this, "PRAGMA data_version");
  const int64_t version = st.Step() ? st.Int(0) : -1;
  if (version < 0 || version != m_keysVersion) ForgetKeys();
  m_keysVersion = version;
  m_keysCount = version < 0 ? std::nullopt : m_txnCount;
}

void SysDb::ForgetKeys() {
  m_keys.clear();
  m_records.clear();
}

std::shared_ptr<const void> SysDb::CachedRecord(const std::string& name) {
  if (m_depth == 0) return nullptr;
  CheckKeys();
  const auto it = m_records.find(name);
  return it == m_records.end() ? nullptr : it->second;
}

void SysDb::KeepRecord(const std::string& name, std::shared_ptr<const void> record) {
  if (m_depth == 0 || record == nullptr) return;
  CheckKeys();
  Bound();
  m_records[name] = std::move(record);
}

std::optional<int64_t> SysDb::CachedKey(int64_t parent, const std::string& fold) {
  if (m_depth == 0) return std::nullopt;
  CheckKeys();
  const auto it = m_keys.find(std::string(reinterpret_cast<const char*>(&parent), sizeof parent) + fold);
  if (it == m_keys.end()) return std::nullopt;
  return it->second;
}

void SysDb::KeepKey(int64_t parent, const std::string& fold, int64_t key) {
  if (m_depth == 0) return;
  CheckKeys();
  Bound();
  m_keys[std::string(reinterpret_cast<const char*>(&parent), sizeof parent) + fold] = key;
}

void SysDb::Bound() {
  // Far more than a driver's whole registry and spooler state.
  constexpr size_t kMaxKept = 8192;
  if (m_keys.size() + m_records.size() >= kMaxKept) ForgetKeys();
}

// DbStmt -------------------------------------------------------------------------

DbStmt::DbStmt(SysDb& db, const char* sql) : m_db(db) {
  if (m_db.m_pending) m_db.BeginNow();
  auto& cached = m_db.m_cache[sql];
  if (cached.stmt && !cached.busy) {
    m_stmt = cached.stmt;
    cached.busy = true;
    m_entry = &cached;
    return;
  }
  // When the cached statement is in use further up the stack, this one is a
  // private copy, finalized at the end of its scope.
  const unsigned flags = cached.stmt ? 0 : SQLITE_PREPARE_PERSISTENT;
  const int rc = sqlite3_prepare_v3(m_db.m_db, sql, -1, flags, &m_stmt, nullptr);
  if (rc != SQLITE_OK) m_db.Fail(rc, "prepare");
  if (!cached.stmt) {
    cached.stmt = m_stmt;
    cached.busy = true;
    m_entry = &cached;
  }
}

DbStmt::~DbStmt() {
  if (!m_entry) {
    sqlite3_finalize(m_stmt);
    return;
  }
  sqlite3_reset(m_stmt);
  sqlite3_clear_bindings(m_stmt);
  m_entry->busy = false;
}

DbStmt& DbStmt::Bind(int index, int64_t value) {
  const int rc = sqlite3_bind_int64(m_stmt, index, value);
  if (rc != SQLITE_OK) m_db.Fail(rc, "bind");
  return *this;
}

DbStmt& DbStmt::Bind(int index, WStringView value) { return BindBlob(index, value.data(), value.size() * 2); }

DbStmt& DbStmt::BindBlob(int index, const void* data, size_t size) {
  // An empty blob, never NULL: columns that hold names are NOT NULL.
  const int rc = sqlite3_bind_blob64(m_stmt, index, size ? data : kEmpty, size, SQLITE_TRANSIENT);
  if (rc != SQLITE_OK) m_db.Fail(rc, "bind");
  return *this;
}

DbStmt& DbStmt::BindFold(int index, WStringView name) {
  const std::string fold = FoldName(name);
  return BindBlob(index, fold.data(), fold.size());
}

DbStmt& DbStmt::BindText(int index, std::string_view utf8) {
  const int rc = sqlite3_bind_text64(m_stmt, index, utf8.data(), utf8.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
  if (rc != SQLITE_OK) m_db.Fail(rc, "bind");
  return *this;
}

DbStmt& DbStmt::BindNull(int index) {
  const int rc = sqlite3_bind_null(m_stmt, index);
  if (rc != SQLITE_OK) m_db.Fail(rc, "bind");
  return *this;
}

bool DbStmt::Step() {
  const int rc = sqlite3_step(m_stmt);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  m_db.Fail(rc, "step");
}

void DbStmt::Run() {
  while (Step()) {
  }
}

bool DbStmt::IsNull(int column) const { return sqlite3_column_type(m_stmt, column) == SQLITE_NULL; }

int64_t DbStmt::Int(int column) const { return sqlite3_column_int64(m_stmt, column); }

WString DbStmt::WStr(int column) const {
  const void* data = sqlite3_column_blob(m_stmt, column);
  const size_t bytes = static_cast<size_t>(sqlite3_column_bytes(m_stmt, column));
  WString out(bytes / 2, u'\0');
  if (bytes >= 2) std::memcpy(out.data(), data, out.size() * 2);
  return out;
}

std::vector<BYTE> DbStmt::Blob(int column) const {
  const auto* data = static_cast<const BYTE*>(sqlite3_column_blob(m_stmt, column));
  const size_t bytes = static_cast<size_t>(sqlite3_column_bytes(m_stmt, column));
  return bytes ? std::vector<BYTE>(data, data + bytes) : std::vector<BYTE>();
}

std::string DbStmt::Text(int column) const {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
  return text ? std::string(text, static_cast<size_t>(sqlite3_column_bytes(m_stmt, column))) : std::string();
}

}  // namespace pal
