// The machine's database is shared by every process of the machine root: a
// second process (testdata/palpeer) sees this one's registry, printer data
// and jobs, and writes of both processes at once all land.

#include <fcntl.h>
#include <sys/stat.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "pal/base/machine.h"
#include "pal/winspool/spoolerinstall.h"
#include "pal/base/stagedfile.h"
#include "pal/base/regstore.h"
#include "pal/base/sysdb.h"
#include <windows.h>
#include <winspool.h>
#include "tests/support/MachineRoot.h"
#include "tests/support/PalPeer.h"

namespace {

namespace fs = std::filesystem;

constexpr const WCHAR* kPrinter = W("Shared Printer");

using Peer = ottest::PalPeer;

std::string PeerPath() { return ottest::PalPeerPath(); }

std::string RunPeer(const std::vector<std::string>& args, int expectedExit = 0) {
  return ottest::RunPalPeer(args, expectedExit);
}

// The shared printer on a driver of three small files, made in the root.
pal::PrinterSetup SharedSetup(const std::string& root) {
  const std::string package = root + "/package";
  fs::create_directories(package);
  for (const char* name : {"drv.dll", "ui.dll", "data.dxd"}) std::ofstream(package + "/" + name) << name;
  pal::PrinterSetup setup;
  setup.name = kPrinter;
  setup.driver.name = W("Shared Driver");
  setup.driver.sourceFolder = package;
  setup.driver.driverFile = W("drv.dll");
  setup.driver.configFile = W("ui.dll");
  setup.driver.dataFile = W("data.dxd");
  return setup;
}

class SharedMachineTest : public ottest::MachineRootTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fs::exists(PeerPath())) << PeerPath();
    ASSERT_EQ(pal::InstallPrinter(SharedSetup(m_root.Path())), ERROR_SUCCESS);
    WString name = kPrinter;
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(name.data(), &m_printer, &defaults));
  }

  void TearDown() override { ClosePrinter(m_printer); }

  HANDLE m_printer = nullptr;
};

TEST_F(SharedMachineTest, AnotherProcessSeesRegistryWrites) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, W("Software\\Shared"), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                            nullptr),
            ERROR_SUCCESS);
  const WString text = W("caf\u00e9 \u4e2d");
  ASSERT_EQ(RegSetValueExW(key, W("Greeting"), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                           static_cast<DWORD>((text.size() + 1) * 2)),
            ERROR_SUCCESS);
  const DWORD number = 4711;
  ASSERT_EQ(RegSetValueExW(key, W("Number"), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), 4), ERROR_SUCCESS);
  EXPECT_EQ(RunPeer({"reg-get", "HKCU", "Software\\Shared", "Greeting"}), "caf\xc3\xa9 \xe4\xb8\xad");
  EXPECT_EQ(RunPeer({"reg-get", "HKCU", "Software\\Shared", "Number"}), "4711");
  EXPECT_EQ(RunPeer({"reg-get", "HKCU", "Software\\Shared", "Missing"}, 1), "error 2");

  // And this process sees the peer's.
  RunPeer({"reg-set", "HKCU", "Software\\Shared\\FromPeer", "Answer", "forty-two"});
  HKEY peerKey = nullptr;
  ASSERT_EQ(RegOpenKeyExW(key, W("FromPeer"), 0, KEY_READ, &peerKey), ERROR_SUCCESS);
  WCHAR answer[32];
  DWORD size = sizeof(answer);
  ASSERT_EQ(RegQueryValueExW(peerKey, W("Answer"), nullptr, nullptr, reinterpret_cast<LPBYTE>(answer), &size),
            ERROR_SUCCESS);
  EXPECT_EQ(WString(answer), W("forty-two"));
  RegCloseKey(peerKey);
  RegCloseKey(key);
}

// A process that ends leaves its writes in the database file and an empty
// log, so the next one has no log to read back or copy again; a reader of
// another process holding the log is not waited for.
TEST_F(SharedMachineTest, AnEndingProcessEmptiesTheLogUnlessAnotherReadsIt) {
  const std::string database = pal::MachineDatabasePath();
  const std::string log = database + "-wal";
  RunPeer({"reg-set", "HKCU", "Software\\Logged", "First", "one"});
  ASSERT_TRUE(fs::exists(log));
  EXPECT_EQ(fs::file_size(log), 0u);

  // A read transaction of another connection (SQLite locks per connection,
  // so one in this process stands for another process).
  sqlite3* reader = nullptr;
  ASSERT_EQ(sqlite3_open(database.c_str(), &reader), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(reader, "BEGIN; SELECT count(*) FROM reg_key;", nullptr, nullptr, nullptr), SQLITE_OK);
  const auto start = std::chrono::steady_clock::now();
  RunPeer({"reg-set", "HKCU", "Software\\Logged", "Second", "two"});
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  EXPECT_GT(fs::file_size(log), 0u);
  ASSERT_EQ(sqlite3_exec(reader, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(reader);

  EXPECT_EQ(RunPeer({"reg-get", "HKCU", "Software\\Logged", "First"}), "one");
  EXPECT_EQ(RunPeer({"reg-get", "HKCU", "Software\\Logged", "Second"}), "two");
  EXPECT_EQ(fs::file_size(log), 0u);
}

TEST_F(SharedMachineTest, AnotherProcessSeesPrinterDataWrites) {
  const WString id = W("Shared Driver:0f0e0d0c-0b0a-0908-0706-050403020100");
  ASSERT_EQ(SetPrinterDataExW(m_printer, W("PrinterDriverData"), W("PRNID"), REG_SZ,
                              reinterpret_cast<LPBYTE>(const_cast<WCHAR*>(id.c_str())),
                              static_cast<DWORD>((id.size() + 1) * 2)),
            ERROR_SUCCESS);
  EXPECT_EQ(RunPeer({"pd-get", "Shared Printer", "PrinterDriverData", "PRNID"}),
            "Shared Driver:0f0e0d0c-0b0a-0908-0706-050403020100");

  RunPeer({"pd-set", "Shared Printer", "PrinterDriverData\\Settings", "Mode", "duplex"});
  DWORD type = 0, needed = 0;
  WCHAR text[32];
  ASSERT_EQ(GetPrinterDataExW(m_printer, W("PrinterDriverData\\Settings"), W("Mode"), &type,
                              reinterpret_cast<LPBYTE>(text), sizeof(text), &needed),
            ERROR_SUCCESS);
  EXPECT_EQ(type, REG_SZ);
  EXPECT_EQ(WString(text), W("duplex"));

  // The peer's raw job lands in the spool folder, with a record this process reads.
  const std::string jobId = RunPeer({"job", "Shared Printer", "from the peer"});
  ASSERT_FALSE(jobId.empty());
  const DWORD job = static_cast<DWORD>(std::stoul(jobId));
  std::ifstream in(pal::JobFilePath(job), std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), "from the peer");
  std::vector<BYTE> info(512);
  ASSERT_TRUE(GetJobW(m_printer, job, 1, info.data(), static_cast<DWORD>(info.size()), &needed));
  EXPECT_EQ(WString(reinterpret_cast<const JOB_INFO_1W*>(info.data())->pDocument), W("peer job"));
}

TEST_F(SharedMachineTest, ADatabaseOfTheSecondSchemaGainsTheJobsStatusTexts) {
  // The database as the second schema made it: jobs without status texts.
  sqlite3* older = nullptr;
  ASSERT_EQ(sqlite3_open(pal::MachineDatabasePath().c_str(), &older), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(older, "ALTER TABLE spl_job DROP COLUMN status_text; PRAGMA user_version=2;", nullptr,
                         nullptr, nullptr),
            SQLITE_OK)
      << sqlite3_errmsg(older);
  sqlite3_close(older);
  // The next process to open it brings it up to date, and jobs read.
  const std::string jobId = RunPeer({"job", "Shared Printer", "after the upgrade"});
  ASSERT_FALSE(jobId.empty());
  DWORD needed = 0;
  std::vector<BYTE> info(512);
  ASSERT_TRUE(GetJobW(m_printer, static_cast<DWORD>(std::stoul(jobId)), 1, info.data(),
                      static_cast<DWORD>(info.size()), &needed))
      << GetLastError();
  EXPECT_EQ(reinterpret_cast<const JOB_INFO_1W*>(info.data())->pStatus, nullptr);
}

TEST_F(SharedMachineTest, AnotherProcessSeesTheFormsDatabase) {
  RunPeer({"form-add", "Shared Printer", "Peer Label", "90000", "40000"});
  WString name = W("PEER LABEL");
  DWORD needed = 0;
  std::vector<BYTE> buffer(256);
  ASSERT_TRUE(GetFormW(m_printer, name.data(), 1, buffer.data(), static_cast<DWORD>(buffer.size()), &needed))
      << GetLastError();
  EXPECT_EQ(reinterpret_cast<const FORM_INFO_1W*>(buffer.data())->Size.cx, 90000);

  WString mine = W("Own Label");
  FORM_INFO_1W form{FORM_PRINTER, mine.data(), {50000, 30000}, {0, 0, 50000, 30000}};
  ASSERT_TRUE(AddFormW(m_printer, 1, reinterpret_cast<LPBYTE>(&form)));
  EXPECT_EQ(RunPeer({"form-get", "Shared Printer", "own label"}), "50000x30000 2");
  EXPECT_EQ(RunPeer({"form-add", "Shared Printer", "own LABEL", "1000", "1000"}, 1), "error 80");
  EXPECT_EQ(RunPeer({"form-get", "Shared Printer", "No Such Form"}, 1), "error 1902");
}

TEST_F(SharedMachineTest, WritesOfTwoProcessesAtOnceAllLand) {
  constexpr int kCount = 150;
  Peer peer({"pd-fill", "Shared Printer", "PrinterDriverData\\Load", "peer", std::to_string(kCount)});
  for (int i = 0; i < kCount; ++i) {
    DWORD value = static_cast<DWORD>(i);
    const std::string name = "self" + std::to_string(i);
    const WString wide(name.begin(), name.end());
    ASSERT_EQ(SetPrinterDataExW(m_printer, W("PrinterDriverData\\Load"), wide.c_str(), REG_DWORD,
                                reinterpret_cast<LPBYTE>(&value), 4),
              ERROR_SUCCESS);
  }
  ASSERT_EQ(peer.Wait(), 0);
  DWORD needed = 0, count = 0;
  ASSERT_EQ(EnumPrinterDataExW(m_printer, W("PrinterDriverData\\Load"), nullptr, 0, &needed, &count),
            ERROR_MORE_DATA);
  std::vector<BYTE> buffer(needed);
  ASSERT_EQ(EnumPrinterDataExW(m_printer, W("PrinterDriverData\\Load"), buffer.data(), needed, &needed, &count),
            ERROR_SUCCESS);
  EXPECT_EQ(count, 2u * kCount);
}

TEST_F(SharedMachineTest, IniWritesOfTwoProcessesAtOnceAllLand) {
  constexpr int kCount = 60;
  const WString file = W("C:\\Users\\shared.ini");
  Peer peer({"ini-fill", "C:\\Users\\shared.ini", "Keys", "peer", std::to_string(kCount)});
  for (int i = 0; i < kCount; ++i) {
    const std::string name = "self" + std::to_string(i);
    const WString wide(name.begin(), name.end());
    ASSERT_TRUE(WritePrivateProfileStringW(W("Keys"), wide.c_str(), W("x"), file.c_str()));
  }
  ASSERT_EQ(peer.Wait(), 0);
  std::vector<WCHAR> names(64 * 1024);
  const DWORD length = GetPrivateProfileStringW(W("Keys"), nullptr, W(""), names.data(),
                                                static_cast<DWORD>(names.size()), file.c_str());
  int count = 0;
  for (DWORD i = 0; i < length; ++i) count += names[i] == 0 ? 1 : 0;
  EXPECT_EQ(count, 2 * kCount);
  DWORD value = 0;
  EXPECT_TRUE(GetPrivateProfileStructW(W("Keys"), W("peer1"), &value, sizeof value, file.c_str()));
  EXPECT_EQ(value, 1u);
}

TEST(SystemDatabase, ACorruptDatabaseFailsCallsCleanlyAndIsNoted) {
  {
    // A whole database is not noted as damaged.
    ottest::ScopedMachineRoot whole;
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, W("Software\\X"), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                              nullptr),
              ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_EQ(pal::DamagedDatabasePath(), "");
  }
  ottest::ScopedMachineRoot root;
  fs::create_directories(root.Path() + "/.pal");
  std::ofstream(root.Path() + "/.pal/system.db", std::ios::binary) << std::string(4096, 'x');
  HKEY key = nullptr;
  EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, W("Software\\X"), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                            nullptr),
            ERROR_REGISTRY_CORRUPT);
  EXPECT_EQ(key, nullptr);
  WString name = kPrinter;
  HANDLE printer = nullptr;
  EXPECT_FALSE(OpenPrinterW(name.data(), &printer, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_REGISTRY_CORRUPT);
  pal::PrinterSetup setup;
  setup.name = kPrinter;
  setup.driver.name = W("d");
  EXPECT_EQ(pal::InstallPrinter(setup), ERROR_REGISTRY_CORRUPT);
  // Whatever the callers made of the failures, the front ends learn of it.
  EXPECT_EQ(pal::DamagedDatabasePath(), root.Path() + "/.pal/system.db");
}

// A value's overflow page overwritten in place reads as other bytes without
// an error: the first open of a process finds the damage. A database found
// whole is not read through again while nobody writes it, and is once
// anybody has.
TEST(SystemDatabase, APageDamagedInPlaceIsFoundAtTheNextOpen) {
  ottest::ScopedMachineRoot root;
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, W("Software\\X"), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                            nullptr),
            ERROR_SUCCESS);
  const std::vector<BYTE> big(20000, 0x5A);
  ASSERT_EQ(RegSetValueExW(key, W("Big"), 0, REG_BINARY, big.data(), static_cast<DWORD>(big.size())), ERROR_SUCCESS);
  RegCloseKey(key);
  pal::SysDb::Current()->Checkpoint();
  const std::string database = root.Path() + "/.pal/system.db";
  const std::string stamp = root.Path() + "/.pal/checked";
  fs::remove(stamp);
  // A file written this very moment is not stamped: a write in the same
  // step of the file system's clock would not show.
  { pal::SysDb justWritten(root.Path()); }
  EXPECT_FALSE(fs::exists(stamp));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  { pal::SysDb checked(root.Path()); }
  ASSERT_TRUE(fs::exists(stamp));
  { pal::SysDb again(root.Path()); }

  // The value was written last: the file's last page is its last overflow
  // page.
  const auto size = static_cast<std::streamoff>(fs::file_size(database));
  {
    std::fstream file(database, std::ios::binary | std::ios::in | std::ios::out);
    file.seekp(size - 4096);
    const std::string noise(4096, '\x7f');
    file.write(noise.data(), static_cast<std::streamsize>(noise.size()));
  }
  try {
    pal::SysDb damaged(root.Path());
    ADD_FAILURE() << "the damaged page was not found";
  } catch (const pal::DbError& e) {
    EXPECT_EQ(e.SqliteCode() & 0xff, SQLITE_CORRUPT) << e.what();
    EXPECT_EQ(e.Win32Code(), static_cast<DWORD>(ERROR_REGISTRY_CORRUPT));
  }
}

std::atomic<int> g_notices{0};
std::string g_noticedPath;

void CountNotice(const std::string& path) {
  g_noticedPath = path;
  ++g_notices;
}

// Another holder of the database's write lock (SQLite locks per connection,
// so one in this process stands for another process).
TEST(SystemDatabase, ALockHeldElsewhereIsWaitedForABoundedTimeWithANotice) {
  ottest::ScopedMachineRoot root;
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, W("Software\\X"), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                            nullptr),
            ERROR_SUCCESS);
  RegCloseKey(key);
  const pal::PrinterSetup setup = SharedSetup(root.Path());

  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(pal::MachineDatabasePath().c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  pal::SetDatabaseWaitLimit(std::chrono::milliseconds(1500));
  pal::SetDatabaseWaitNotice(CountNotice);
  g_notices = 0;

  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(pal::InstallPrinter(setup), ERROR_BUSY);
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_GE(waited, std::chrono::milliseconds(1400));
  EXPECT_LT(waited, std::chrono::seconds(10));
  EXPECT_EQ(g_notices, 1);
  EXPECT_EQ(g_noticedPath, pal::MachineDatabasePath());
  // Nothing of the failed install is left in the driver folder.
  const std::string drivers = pal::MapPath(pal::DriverDirectory().c_str());
  for (const auto& entry : fs::directory_iterator(drivers)) ADD_FAILURE() << entry.path();

  // Once the lock is given up the install goes through.
  ASSERT_EQ(sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(other);
  EXPECT_EQ(pal::InstallPrinter(setup), ERROR_SUCCESS);
  pal::SetDatabaseWaitNotice(nullptr);
  pal::SetDatabaseWaitLimit(std::chrono::seconds(20));
}

}  // namespace

namespace {

bool KeyOpens(const WCHAR* path) {
  HKEY key = nullptr;
  const LSTATUS rc = RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, KEY_READ, &key);
  if (rc == ERROR_SUCCESS) RegCloseKey(key);
  return rc == ERROR_SUCCESS;
}

// A write of another connection of the stand-in (standing for another
// process), committed as every writer of the machine commits.
void WriteElsewhere(const char* sql) {
  pal::SysDb other(pal::MachineRoot());
  pal::DbTxn txn(other, pal::DbTxn::Write);
  pal::DbStmt(other, sql).Run();
  txn.Commit();
}

// A write that goes round the stand-in, as a writer does whose commit has
// not been announced yet.
void WriteUnannounced(const char* sql) {
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(pal::MachineDatabasePath().c_str(), &other), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(other, sql, nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(other);
}

// Keys found by earlier calls are not taken on trust: a change by another
// connection (standing for another process) or by this one is seen at once.
TEST(SystemDatabase, KeysFoundBeforeFollowEveryLaterChange) {
  ottest::ScopedMachineRoot root;
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, W("Software\\Kept\\Inner"), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                            &key, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(key);
  ASSERT_TRUE(KeyOpens(W("Software\\Kept\\Inner")));
  ASSERT_TRUE(KeyOpens(W("Software\\Kept\\Inner")));

  WriteElsewhere("DELETE FROM reg_key WHERE id = (SELECT max(id) FROM reg_key)");
  EXPECT_FALSE(KeyOpens(W("Software\\Kept\\Inner")));
  EXPECT_TRUE(KeyOpens(W("Software\\Kept")));

  // This process's own delete, and a key made again under the same name.
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, W("Software\\Kept\\Inner"), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                            &key, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(key);
  ASSERT_TRUE(KeyOpens(W("Software\\Kept\\Inner")));
  ASSERT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, W("Software\\Kept\\Inner")), ERROR_SUCCESS);
  EXPECT_FALSE(KeyOpens(W("Software\\Kept\\Inner")));
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, W("Software\\Kept\\Inner"), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                            &key, nullptr),
            ERROR_SUCCESS);
  const DWORD value = 7;
  ASSERT_EQ(RegSetValueExW(key, W("V"), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value),
            ERROR_SUCCESS);
  RegCloseKey(key);
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, W("Software\\Kept\\Inner"), 0, KEY_READ, &key), ERROR_SUCCESS);
  DWORD read = 0;
  DWORD size = sizeof read;
  EXPECT_EQ(RegQueryValueExW(key, W("V"), nullptr, nullptr, reinterpret_cast<BYTE*>(&read), &size), ERROR_SUCCESS);
  RegCloseKey(key);
  EXPECT_EQ(read, 7u);
}

WString PrinterComment(HANDLE printer) {
  DWORD needed = 0;
  GetPrinterW(printer, 2, nullptr, 0, &needed);
  std::vector<BYTE> info(needed);
  if (needed == 0 || !GetPrinterW(printer, 2, info.data(), needed, &needed)) return W("(unread)");
  const auto* printerInfo = reinterpret_cast<const PRINTER_INFO_2W*>(info.data());
  return printerInfo->pComment != nullptr ? WString(printerInfo->pComment) : WString();
}

WString DriverDataType(HANDLE printer) {
  DWORD needed = 0;
  GetPrinterDriverW(printer, nullptr, 3, nullptr, 0, &needed);
  std::vector<BYTE> info(needed);
  if (needed == 0 || !GetPrinterDriverW(printer, nullptr, 3, info.data(), needed, &needed)) return W("(unread)");
  const auto* driverInfo = reinterpret_cast<const DRIVER_INFO_3W*>(info.data());
  return driverInfo->pDefaultDataType != nullptr ? WString(driverInfo->pDefaultDataType) : WString();
}

// The printer and driver records that calls read again and again are kept
// only while the database is unchanged: another connection's change is read
// at once.
TEST_F(SharedMachineTest, PrinterAndDriverReadsFollowAnotherConnectionsChange) {
  ASSERT_EQ(PrinterComment(m_printer), W(""));
  ASSERT_EQ(PrinterComment(m_printer), W(""));
  ASSERT_EQ(DriverDataType(m_printer), W("RAW"));
  ASSERT_EQ(DriverDataType(m_printer), W("RAW"));

  // UTF-16 units, as the spooler stores names: "Moved" and "EMF".
  WriteElsewhere("UPDATE spl_printer SET comment = x'4D006F00760065006400'");
  EXPECT_EQ(PrinterComment(m_printer), W("Moved"));
  WriteElsewhere("UPDATE spl_driver SET datatype = x'45004D004600'");
  EXPECT_EQ(DriverDataType(m_printer), W("EMF"));
  EXPECT_EQ(PrinterComment(m_printer), W("Moved"));
}

}  // namespace

namespace {

// The value V of HKCU\Software\Counted, set to 1, read and changed.
class KeptValueTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, W("Software\\Counted"), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &m_key, nullptr),
              ERROR_SUCCESS);
    Set(1);
  }
  void TearDown() override { RegCloseKey(m_key); }

  void Set(DWORD value) {
    ASSERT_EQ(RegSetValueExW(m_key, W("V"), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value),
              ERROR_SUCCESS);
  }
  DWORD Read() {
    DWORD value = 0;
    DWORD size = sizeof value;
    EXPECT_EQ(RegQueryValueExW(m_key, W("V"), nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size),
              ERROR_SUCCESS);
    return value;
  }
  // Reads the value twice (the second time from what was kept), then has
  // another connection change it without moving the change count.
  void ReadThenChangeUnannounced() {
    ASSERT_EQ(Read(), 1u);
    ASSERT_EQ(Read(), 1u);
    WriteUnannounced("UPDATE reg_value SET data = x'02000000' WHERE fold = x'0056'");
  }

  ottest::ScopedMachineRoot m_root;
  HKEY m_key = nullptr;
};

// What a read found missing, and the values it read, are kept no longer than
// the keys: a value changed, a key made and a value added by another
// connection are all read at once; a write rolled back changes nothing.
TEST_F(KeptValueTest, MissingKeysAndReadValuesFollowAnotherConnectionsChange) {
  const auto other = [&]() -> LSTATUS {
    DWORD value = 0;
    DWORD size = sizeof value;
    return RegQueryValueExW(m_key, W("W"), nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size);
  };
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(Read(), 1u);
    ASSERT_EQ(other(), ERROR_FILE_NOT_FOUND);
    ASSERT_FALSE(KeyOpens(W("Software\\Counted\\Inner")));
  }
  WriteElsewhere("UPDATE reg_value SET data = x'08000000' WHERE fold = x'0056'");
  EXPECT_EQ(Read(), 8u);
  WriteElsewhere(
      "INSERT INTO reg_value(key, name, fold, type, data) SELECT key, x'5700', x'0057', 4, x'09000000' "
      "FROM reg_value WHERE fold = x'0056'");
  EXPECT_EQ(other(), ERROR_SUCCESS);
  WriteElsewhere(
      "INSERT INTO reg_key(parent, name, fold, mtime) SELECT key, x'49006E006E0065007200', "
      "x'0049004E004E00450052', 0 FROM reg_value WHERE fold = x'0056'");
  EXPECT_TRUE(KeyOpens(W("Software\\Counted\\Inner")));
  {
    pal::SysDb connection(pal::MachineRoot());
    pal::DbTxn txn(connection, pal::DbTxn::Write);
    pal::DbStmt(connection, "UPDATE reg_value SET data = x'0A000000' WHERE fold = x'0056'").Run();
  }
  EXPECT_EQ(Read(), 8u);
}

// A key is read whole at the first read of one of its values only while it
// is small; a larger one is read value by value. Either way a missing value
// is missing only until another connection adds it.
TEST_F(KeptValueTest, SmallAndLargeKeysAnswerEveryValue) {
  for (const int count : {3, 70}) {
    SCOPED_TRACE(count);
    HKEY key = nullptr;
    const WString path = W("Software\\Counted\\Size") + WString(count == 3 ? W("Small") : W("Large"));
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    for (DWORD i = 0; i < static_cast<DWORD>(count); ++i) {
      const std::string name = "n" + std::to_string(i);
      ASSERT_EQ(RegSetValueExW(key, WString(name.begin(), name.end()).c_str(), 0, REG_DWORD,
                               reinterpret_cast<const BYTE*>(&i), sizeof i),
                ERROR_SUCCESS);
    }
    const auto read = [&](const WCHAR* name) -> LSTATUS {
      DWORD value = 0;
      DWORD size = sizeof value;
      const LSTATUS rc = RegQueryValueExW(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size);
      return rc == ERROR_SUCCESS ? static_cast<LSTATUS>(value) + 1000 : rc;
    };
    EXPECT_EQ(read(W("n1")), 1001);
    EXPECT_EQ(read(W("N2")), 1002);
    EXPECT_EQ(read(W("absent")), ERROR_FILE_NOT_FOUND);
    // "absent" as UTF-16 units, folded: "ABSENT".
    const std::string insert =
        "INSERT INTO reg_value(key, name, fold, type, data) SELECT key, x'61006200730065006E007400', "
        "x'0041004200530045004E0054', 4, x'2A000000' FROM reg_value WHERE fold = x'004E0031' AND key = "
        "(SELECT max(key) FROM reg_value)";
    WriteElsewhere(insert.c_str());
    EXPECT_EQ(read(W("absent")), 1042);
    RegCloseKey(key);
  }
}

// A commit under way, or one whose writer died before ending it, shows as
// two different counts: until a later writer sets them equal, every read
// asks SQLite.
TEST_F(KeptValueTest, ACommitNotEndedIsReadAtOnce) {
  const std::string counts = m_root.Path() + "/.pal/changes";
  const int fd = ::open(counts.c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  uint64_t ended = 0;
  ASSERT_EQ(::pread(fd, &ended, sizeof ended, 8), 8);
  const uint64_t begun = ended + 1;
  ASSERT_EQ(::pwrite(fd, &begun, sizeof begun, 0), 8);
  ::close(fd);
  ReadThenChangeUnannounced();
  EXPECT_EQ(Read(), 2u);
  // The next writer puts the counts right, and is seen.
  WriteElsewhere("UPDATE reg_value SET data = x'03000000' WHERE fold = x'0056'");
  EXPECT_EQ(Read(), 3u);
  Set(4);
  EXPECT_EQ(Read(), 4u);
}

// Without the change count file (it cannot be made) every read asks SQLite.
class WithoutChangeCountTest : public KeptValueTest {
 protected:
  void SetUp() override {
    fs::create_directories(m_root.Path() + "/.pal/changes");
    KeptValueTest::SetUp();
  }
};

TEST_F(WithoutChangeCountTest, EveryChangeIsReadAtOnce) {
  ReadThenChangeUnannounced();
  EXPECT_EQ(Read(), 2u);
}

}  // namespace

namespace {

// Every user's hive and the spooler's jobs are in the machine's files: they
// and their folders are the owner's alone, whatever the umask.
TEST(SystemDatabase, TheMachinesFilesAreItsOwnersAloneWhateverTheUmask) {
  const mode_t mask = ::umask(0);
  {
    ottest::ScopedMachineRoot root;
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, W("Software\\Secret"), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &key, nullptr),
              ERROR_SUCCESS);
    const DWORD value = 42;
    EXPECT_EQ(RegSetValueExW(key, W("Passcode"), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value),
              ERROR_SUCCESS);
    RegCloseKey(key);
    // The log and shared-memory files are there while the connection is.
    for (const char* file : {"system.db", "system.db-wal", "system.db-shm", "changes"}) {
      struct stat st {};
      ASSERT_EQ(::stat((root.Path() + "/.pal/" + file).c_str(), &st), 0) << file;
      EXPECT_EQ(st.st_mode & 07777, 0600u) << file;
    }
    for (const auto& entry : fs::recursive_directory_iterator(root.Path())) {
      struct stat st {};
      ASSERT_EQ(::lstat(entry.path().c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 077, 0u) << entry.path();
    }
  }
  ::umask(mask);
}

// An account that does not own the machine (here the owner is made another
// account, and the system's administrator opens the database) has a hive of
// its own: it neither reads nor changes the owner's.
TEST(SystemDatabase, AnotherAccountOnTheRootHasAHiveOfItsOwn) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs to give the database to another account";
  ottest::ScopedMachineRoot root;
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, W("Software\\Owner"), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                            nullptr),
            ERROR_SUCCESS);
  RegCloseKey(key);
  const std::string file = root.Path() + "/.pal/system.db";
  ASSERT_EQ(::chown(file.c_str(), 65534, 65534), 0);
  int64_t hive = 0;
  {
    pal::SysDb other(root.Path());
    hive = other.UserRoot();
    EXPECT_NE(hive, pal::reg::kUserRoot);
    pal::DbTxn txn(other, pal::DbTxn::Write);
    EXPECT_EQ(pal::reg::Resolve(other, hive, pal::reg::Path{W("Software"), W("Owner")}), 0);
    EXPECT_NE(pal::reg::Resolve(other, hive, pal::reg::Path{W("Software")}), 0);
    pal::reg::CreatePath(other, hive, {W("Software"), W("Administrator")}, {}, nullptr);
    txn.Commit();
  }
  {
    // The same account finds its hive again.
    pal::SysDb again(root.Path());
    EXPECT_EQ(again.UserRoot(), hive);
  }
  ASSERT_EQ(::chown(file.c_str(), 0, 0), 0);
  pal::SysDb owner(root.Path());
  EXPECT_EQ(owner.UserRoot(), pal::reg::kUserRoot);
  pal::DbTxn txn(owner, pal::DbTxn::Read);
  EXPECT_NE(pal::reg::Resolve(owner, owner.UserRoot(), pal::reg::Path{W("Software"), W("Owner")}), 0);
  EXPECT_EQ(pal::reg::Resolve(owner, owner.UserRoot(), pal::reg::Path{W("Software"), W("Administrator")}), 0);
}

}  // namespace
