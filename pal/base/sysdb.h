#pragma once
// The machine's database (internal to otpal): one SQLite file in the machine
// root that holds the registry and the spooler's state, so that a write is
// atomic and every process of the machine sees it. Each process keeps one
// connection per root, in WAL mode with a busy timeout, so readers never wait
// for a writer and two writers take turns. One connection is shared by the
// process's threads under its own re-entrant lock, which DbTxn holds. Only
// the stand-in writes the database: its commits move the root's change count
// (see ChangeCount), by which every process knows what it read is current.
//
// Wide strings are stored as blobs of UTF-16 code units (little-endian), so
// any name survives unchanged; lookups go through a folded form (upper case,
// big-endian units) whose byte order is the order of the upper-cased names.

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "pal/base/machine.h"
#include <wintypes.h>

struct sqlite3;
struct sqlite3_stmt;

namespace pal {

class DbError : public std::runtime_error {
 public:
  DbError(int sqliteCode, const std::string& what);
  int SqliteCode() const { return m_code; }
  // The Win32 error code a caller reports for this failure.
  DWORD Win32Code() const;

 private:
  int m_code;
};

// The folded form of a name, for lookups that ignore case.
std::string FoldName(WStringView name);
// Appends the folded form of a name.
void AppendFold(std::string& out, WStringView name);

class SysDb;

struct SysDbCached {
  sqlite3_stmt* stmt = nullptr;
  bool busy = false;
};

// A prepared statement from the connection's cache, reset when it goes out
// of scope. Use it only while a DbTxn of the same connection is alive.
class DbStmt {
 public:
  DbStmt(SysDb& db, const char* sql);
  ~DbStmt();
  DbStmt(const DbStmt&) = delete;
  DbStmt& operator=(const DbStmt&) = delete;

  DbStmt& Bind(int index, int64_t value);
  DbStmt& Bind(int index, WStringView value);  // UTF-16 blob
  DbStmt& BindBlob(int index, const void* data, size_t size);
  DbStmt& BindFold(int index, WStringView name);
  DbStmt& BindText(int index, std::string_view utf8);
  DbStmt& BindNull(int index);

  // Steps once: true when a row is ready.
  bool Step();
  // Steps to the end (for statements without rows).
  void Run();

  bool IsNull(int column) const;
  int64_t Int(int column) const;
  WString WStr(int column) const;
  std::vector<BYTE> Blob(int column) const;
  std::string Text(int column) const;

 private:
  SysDb& m_db;
  sqlite3_stmt* m_stmt = nullptr;
  SysDbCached* m_entry = nullptr;
};

// Fault hook for tests: when OT_FAULT_KILL_AFTER_COMMITS holds a count N,
// the process kills itself (SIGKILL, as kill -9 does) right after its N-th
// commit that moved the change count (see ChangeCount), so a test can end a
// writer between any two of its commits.
inline constexpr char kKillAfterCommitsVariable[] = "OT_FAULT_KILL_AFTER_COMMITS";

// Holds the connection's lock for its life and runs a transaction: a write
// transaction takes the database's write lock at once (so it waits its turn
// instead of failing half-way). Rolled back unless committed. A nested DbTxn
// joins the outer one; only the outermost commits. A read transaction begins
// in SQLite only when its first statement runs: one that the kept keys and
// records answer whole never reaches the database.
class DbTxn {
 public:
  enum Kind { Read, Write };
  DbTxn(SysDb& db, Kind kind);
  ~DbTxn();
  DbTxn(const DbTxn&) = delete;
  DbTxn& operator=(const DbTxn&) = delete;
  void Commit();

 private:
  SysDb& m_db;
  std::unique_lock<std::recursive_mutex> m_lock;
  Kind m_kind;
  bool m_outer = false;
  bool m_done = false;
};

// The change count of a machine root, in a small file beside its database
// that every process maps: each commit of the stand-in moves it, so a reader
// that finds it where it was knows that nothing was committed in between
// without asking SQLite. Two counts: "begun", set by a writer (holding the
// database's write lock) just before its COMMIT to a value never used
// before, and "ended", raised to that value once COMMIT has returned. The
// order matters: a count moved only after the commit could be read by a
// reader whose snapshot starts before the commit lands, and one moved only
// before it would let a reader that took its snapshot in between keep what
// it read for good. While the two differ a commit may be under way (or its
// writer died before ending it, until the next writer sets them equal
// again), and readers ask SQLite as they would without the file.
class ChangeCount {
 public:
  // Maps the file (made when missing); Usable() is false when it cannot be
  // made or mapped, and then every reader asks SQLite.
  explicit ChangeCount(const std::string& path);
  ~ChangeCount();
  ChangeCount(const ChangeCount&) = delete;
  ChangeCount& operator=(const ChangeCount&) = delete;

  bool Usable() const { return m_counts != nullptr; }
  // The settled count (when no commit is under way); nothing otherwise.
  std::optional<uint64_t> Settled() const;
  // Around a COMMIT of a writer that holds the write lock: Begin answers the
  // count that End publishes.
  uint64_t Begin();
  void End(uint64_t count);

 private:
  uint64_t* m_counts = nullptr;  // begun, ended
};

class SysDb {
 public:
  // The database of the current machine root (OT_SYSROOT), opened (and its
  // schema created) on first use; a new one when the root has changed or its
  // file was replaced. Throws DbError when it cannot be opened.
  static std::shared_ptr<SysDb> Current();

  explicit SysDb(const std::string& root);
  ~SysDb();
  SysDb(const SysDb&) = delete;
  SysDb& operator=(const SysDb&) = delete;

  const std::string& Root() const { return m_root; }
  // Host path of a root's database file.
  static std::string PathOf(const std::string& root);
  // Moves what the write-ahead log holds into the database file, as far as
  // no reader of another process holds it back, and empties the log when
  // nobody is in it.
  void Checkpoint();
  int64_t LastInsertId() const;
  int Changes() const;
  // The root key of the running account's HKEY_CURRENT_USER. The account
  // that owns the machine (its database file) has the hive made with it;
  // any other account running on the root has one of its own, made on its
  // first use, so that no user reads or changes another's settings.
  int64_t UserRoot() const { return m_userRoot; }

  // Registry key ids by (parent, folded name), valid inside a transaction:
  // what earlier transactions found, as long as no connection (another
  // process's, or this one) has committed a change since (known from the
  // change count, else from SQLite's data version). A key found missing is
  // kept as 0; nothing when not kept.
  std::optional<int64_t> CachedKey(int64_t parent, const std::string& fold);
  void KeepKey(int64_t parent, const std::string& fold, int64_t key);
  // Records read inside a transaction (the spooler's printers and drivers),
  // by a name of the reader's, kept as long as the keys are. Null when not
  // kept.
  std::shared_ptr<const void> CachedRecord(const std::string& name);
  void KeepRecord(const std::string& name, std::shared_ptr<const void> record);

 private:
  friend class DbStmt;
  friend class DbTxn;

  void Initialize();
  // Throws DbError (SQLITE_CORRUPT) when a page of the database is damaged.
  void CheckPages();
  int SchemaVersion();
  // SQLite's busy handler: waits a bounded time for another process's lock.
  static int Wait(void* self, int count);
  // Runs the BEGIN that the outer read transaction put off.
  void BeginNow();
  void Close();
  void CheckpointUnlocked();
  void Exec(const char* sql);
  [[noreturn]] void Fail(int code, const char* what) const;
  bool SameFile() const;

  // Finds (or makes) the hive of an account that does not own the machine.
  int64_t AccountHive(unsigned uid);

  sqlite3* m_db = nullptr;
  int64_t m_userRoot = 2;
  std::string m_root;
  std::string m_path;
  uint64_t m_dev = 0;
  uint64_t m_ino = 0;
  std::recursive_mutex m_mutex;
  int m_depth = 0;
  std::chrono::steady_clock::time_point m_waitStart;
  bool m_waitNoticed = false;
  // Statements by their text; elements never move, so a DbStmt may point
  // at its entry.
  std::unordered_map<std::string, SysDbCached> m_cache;
  // The key cache and what it was found under: the database's data version
  // (which another connection's commit changes) and this connection's count
  // of changed rows. Checked once per outer transaction and on every use.
  std::unordered_map<std::string, int64_t> m_keys;
  std::unordered_map<std::string, std::shared_ptr<const void>> m_records;
  int64_t m_keysVersion = -1;
  int64_t m_keysChanges = -1;
  bool m_keysChecked = false;
  int64_t m_changesAtBegin = 0;
  // The outer transaction's BEGIN has not run yet.
  bool m_pending = false;
  // The change count read as the outer transaction began (before its
  // snapshot), and the one under which the kept keys were last found valid.
  std::optional<uint64_t> m_txnCount;
  std::optional<uint64_t> m_keysCount;
  std::unique_ptr<ChangeCount> m_changes;
  void CheckKeys();
  // Checks the kept keys against the snapshot's data version.
  void CheckVersion();
  void ForgetKeys();
  // Bounds what is kept: a process that reads ever new names does not grow
  // without end (whatever is dropped is read again).
  void Bound();
};

// How long a transaction waits for another process's lock (tests shorten it).
void SetDatabaseWaitLimit(std::chrono::milliseconds limit);

// FILETIME of the current time, as a 64-bit count of 100 ns since 1601.
int64_t NowFileTime();

}  // namespace pal
