// Runs the otprint program as a user does, several at once on one machine
// root: installs beside describes, installs killed mid-way or failing on a
// full disk, a store that cannot be used, and changes of one printer's
// settings at once or killed mid-way.
//
// The rounds are few so the suite stays fast (see StressRounds).

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "pal/base/machine.h"
#include "pal/base/stagedfile.h"
#include "pal/base/sysdb.h"
#include "tests/support/MachineRoot.h"
#include "tests/support/Program.h"
#include "tests/support/SamplePrinter.h"
#include "tests/support/StressRounds.h"

namespace {

namespace fs = std::filesystem;

// One run of otprint, its output in files.
class Process : public ottest::BackgroundProgram {
 public:
  Process(const std::string& folder, const std::vector<std::string>& args, const std::vector<std::string>& env = {})
      : BackgroundProgram(ottest::BinaryDir() + "/bin/otprint", args, NextBase(folder), env) {}

 private:
  static std::string NextBase(const std::string& folder) {
    static int serial = 0;
    return folder + "/run" + std::to_string(++serial);
  }
};

class InstallTest : public ottest::MachineRootTest {
 protected:
  void SetUp() override {
    m_work = m_root.Path() + "/work";
    fs::create_directories(m_work);
    // Two copies of the package whose driver files differ in their bytes but
    // not in the description they give, so installing either over the other
    // replaces files that printers are reading.
    for (const char* copy : {"pkgA", "pkgB"}) {
      fs::copy(ottest::SampleFamilyFolder(), m_work + "/" + copy, fs::copy_options::recursive);
    }
    for (const char* file : {"otmf4500.dxd", "otbase.dxdi", "otfonts.dxds"}) {
      std::ofstream(m_work + "/pkgB/" + file, std::ios::app) << "\n\n";
    }
    ASSERT_EQ(Otprint({"install", "--driver", Package("A"), "--name", "Kept"}), 0) << m_lastErr;
    ASSERT_EQ(Otprint({"describe", "--printer", "Kept"}), 0) << m_lastErr;
    m_expected = WithoutHostPaths(m_lastOut);
    ASSERT_NE(m_expected.find("features"), std::string::npos) << m_expected;
  }

  std::string Package(const std::string& which) const { return m_work + "/pkg" + which; }

  int Otprint(const std::vector<std::string>& args, const std::vector<std::string>& env = {}) {
    Process run(m_work, args, env);
    const int code = run.Wait();
    m_lastOut = run.Out();
    m_lastErr = run.Err();
    return code;
  }

  // The description as described, without the stamp of its sources and the
  // line that names where its files are on this machine (both differ between
  // two roots).
  static std::string WithoutHostPaths(const std::string& text) {
    std::string kept;
    size_t start = 0;
    while (start < text.size()) {
      const size_t end = std::min(text.find('\n', start), text.size() - 1) + 1;
      std::string line = text.substr(start, end - start);
      if (const size_t stamp = line.find(" (stamp "); stamp != std::string::npos)
        line.erase(stamp, line.find(')', stamp) + 1 - stamp);
      if (line.rfind("Files ", 0) != 0) kept += line;
      start = end;
    }
    return kept;
  }

  void ExpectKeptDescribesExactly() {
    ASSERT_EQ(Otprint({"describe", "--printer", "Kept"}), 0) << m_lastErr;
    EXPECT_EQ(WithoutHostPaths(m_lastOut), m_expected);
  }

  static void Sql(const std::string& root, const std::string& sql, int64_t* answer = nullptr) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((root + "/.pal/system.db").c_str(), &db), SQLITE_OK);
    sqlite3_stmt* stmt = nullptr;
    if (answer != nullptr) {
      ASSERT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
      ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW) << sqlite3_errmsg(db);
      *answer = sqlite3_column_int64(stmt, 0);
      sqlite3_finalize(stmt);
    } else {
      ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    }
    sqlite3_close(db);
  }

  // A copy of the machine root (the database file alone is whole after
  // every run), with free pages in its database when asked, and the files of
  // its log (which a reader of a root it cannot write needs) when asked.
  std::string CopyRoot(const std::string& name, bool withFreePages, bool withLog = false) {
    const std::string copy = m_work + "/" + name;
    fs::create_directories(copy);
    for (const auto& entry : fs::directory_iterator(m_root.Path())) {
      if (entry.path().filename() == "work") continue;
      fs::copy(entry.path(), copy + "/" + entry.path().filename().string(),
               fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    }
    if (!withLog) {
      for (const char* file : {"/.pal/system.db-wal", "/.pal/system.db-shm"}) fs::remove(copy + file);
    }
    if (withFreePages) {
      Sql(copy,
          "PRAGMA journal_mode=DELETE; CREATE TABLE pad(x); "
          "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 40) "
          "INSERT INTO pad SELECT zeroblob(3000) FROM n; DROP TABLE pad; PRAGMA journal_mode=WAL;");
    }
    return copy;
  }

  std::vector<std::string> StagingFiles() const {
    std::vector<std::string> names;
    const std::string drivers = pal::MapPath(pal::DriverDirectory().c_str());
    for (const auto& entry : fs::directory_iterator(drivers)) {
      const std::string name = entry.path().filename().string();
      if (name.rfind(pal::StagedFile::kPrefix, 0) == 0) names.push_back(name);
    }
    return names;
  }

  std::string m_work;
  std::string m_expected;
  std::string m_lastOut;
  std::string m_lastErr;
};

TEST_F(InstallTest, DescribesBesideInstallsAreExact) {
  const int rounds = ottest::StressRounds(3);
  int installed = 0;
  for (int round = 0; round < rounds; ++round) {
    std::vector<std::unique_ptr<Process>> installs;
    std::vector<std::unique_ptr<Process>> describes;
    for (int i = 0; i < 2; ++i) {
      const std::string name = "P" + std::to_string(++installed);
      installs.push_back(std::make_unique<Process>(
          m_work, std::vector<std::string>{"install", "--driver", Package(installed % 2 ? "B" : "A"), "--name", name}));
    }
    for (int i = 0; i < 8; ++i)
      describes.push_back(std::make_unique<Process>(m_work, std::vector<std::string>{"describe", "--printer", "Kept"}));
    for (auto& run : installs) EXPECT_EQ(run->Wait(), 0) << run->Err();
    for (auto& run : describes) {
      SCOPED_TRACE("round " + std::to_string(round));
      ASSERT_EQ(run->Wait(), 0) << run->Err();
      EXPECT_EQ(WithoutHostPaths(run->Out()), m_expected);
    }
  }
  EXPECT_TRUE(StagingFiles().empty());
}

TEST_F(InstallTest, AnInstallKilledAtAnyMomentLeavesThePrintersAsTheyWere) {
  // How long an install takes here, to kill within it.
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(Otprint({"install", "--driver", Package("B"), "--name", "Timed"}), 0) << m_lastErr;
  const auto span = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
  std::mt19937 random(12345);
  std::uniform_int_distribution<long> moment(0, span.count());
  const int rounds = ottest::StressRounds(6);
  for (int round = 0; round < rounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    Process install(m_work,
                    {"install", "--driver", Package(round % 2 ? "B" : "A"), "--name", "K" + std::to_string(round)});
    std::this_thread::sleep_for(std::chrono::microseconds(moment(random)));
    install.Kill();
    install.Wait();
    ExpectKeptDescribesExactly();
  }
  // The next install clears what the killed ones left.
  ASSERT_EQ(Otprint({"install", "--driver", Package("A"), "--name", "After"}), 0) << m_lastErr;
  EXPECT_TRUE(StagingFiles().empty());
  ExpectKeptDescribesExactly();
}

TEST_F(InstallTest, AnInstallOnAFullDiskFailsAndChangesNothing) {
  EXPECT_EQ(Otprint({"install", "--driver", Package("B"), "--name", "Full"}, {"OT_FAULT_WRITE_LIMIT=2000"}), 1);
  EXPECT_NE(m_lastErr.find("not enough space on the disk"), std::string::npos) << m_lastErr;
  EXPECT_NE(m_lastErr.find("error 112"), std::string::npos) << m_lastErr;
  EXPECT_TRUE(StagingFiles().empty());
  ExpectKeptDescribesExactly();
  EXPECT_EQ(Otprint({"describe", "--printer", "Full"}), 1);
  EXPECT_NE(m_lastErr.find("there is no printer"), std::string::npos) << m_lastErr;
}

TEST_F(InstallTest, TheDatabaseFileAloneIsAWholeCopy) {
  // A copy of the root without the database's log and shared-memory files.
  const std::string copy = m_work + "/copy";
  fs::create_directories(copy);
  for (const auto& entry : fs::directory_iterator(m_root.Path())) {
    if (entry.path().filename() == "work") continue;
    fs::copy(entry.path(), copy + "/" + entry.path().filename().string(),
             fs::copy_options::recursive | fs::copy_options::copy_symlinks);
  }
  for (const char* file : {"/.pal/system.db-wal", "/.pal/system.db-shm"}) fs::remove(copy + file);
  ASSERT_EQ(Otprint({"describe", "--root", copy, "--printer", "Kept"}), 0) << m_lastErr;
  EXPECT_EQ(WithoutHostPaths(m_lastOut), m_expected);
}

TEST_F(InstallTest, AStoreThatCannotBeUsedIsReportedAsSuch) {
  const std::string database = m_root.Path() + "/.pal/system.db";
  for (const char* file : {"/.pal/system.db-wal", "/.pal/system.db-shm"}) fs::remove(m_root.Path() + file);
  std::ofstream(database, std::ios::binary | std::ios::trunc) << std::string(8192, 'x');
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"describe"}, std::vector<std::string>{"describe", "--printer", "Kept"},
        std::vector<std::string>{"install", "--driver", Package("A"), "--name", "New"}}) {
    EXPECT_EQ(Otprint(args), 1);
    EXPECT_NE(m_lastErr.find("the machine root's database " + database + " is corrupt"), std::string::npos)
        << m_lastErr;
    EXPECT_NE(m_lastErr.find("error 1015"), std::string::npos) << m_lastErr;
    EXPECT_EQ(m_lastErr.find("no printer is installed"), std::string::npos) << m_lastErr;
  }
}

// A database copy with one place damaged.
class DamagedStoreTest : public InstallTest {
 protected:
  void SetUp() override {
    InstallTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_EQ(Otprint({"set", "--printer", "Kept", "TonerSave=On"}), 0) << m_lastErr;
    ASSERT_EQ(Otprint({"describe", "--printer", "Kept"}), 0) << m_lastErr;
    m_described = m_lastOut;
    ASSERT_EQ(Otprint({"header", "--printer", "Kept"}), 0) << m_lastErr;
    m_header = m_lastOut;
  }

  // Writes bytes of no meaning over the database from `offset`.
  static void Damage(const std::string& root, int64_t offset, size_t count) {
    std::mt19937 random(static_cast<unsigned>(offset));
    std::string noise(count, '\0');
    for (char& c : noise) c = static_cast<char>(random());
    std::fstream file(root + "/.pal/system.db", std::ios::binary | std::ios::in | std::ios::out);
    file.seekp(offset);
    file.write(noise.data(), static_cast<std::streamsize>(noise.size()));
  }

  // Either the run answered as on the whole store, or it failed and said
  // that the store is damaged.
  void ExpectRightOrDamageReported(int status, const std::string& database, const std::string& expected,
                                   const char* what) {
    SCOPED_TRACE(what);
    if (status == 0) {
      if (!expected.empty()) {
        EXPECT_EQ(WithoutHostPaths(m_lastOut), WithoutHostPaths(expected));
      }
      return;
    }
    EXPECT_EQ(status, 1);
    EXPECT_NE(m_lastErr.find("the machine root's database " + database + " is corrupt"), std::string::npos)
        << m_lastErr;
    EXPECT_NE(m_lastErr.find("error 1015"), std::string::npos) << m_lastErr;
  }

  std::string m_described;
  std::string m_header;
};

TEST_F(DamagedStoreTest, EveryVerbAnswersRightOrReportsTheDamage) {
  struct Place {
    const char* name;
    const char* pageOf;  // SQL giving the damaged page; null for the file header
    bool freePages;
  };
  const Place places[] = {
      {"header", nullptr, false},
      {"keys", "SELECT rootpage FROM sqlite_master WHERE name = 'reg_key'", false},
      {"values", "SELECT rootpage FROM sqlite_master WHERE name = 'reg_value'", false},
      {"printers", "SELECT rootpage FROM sqlite_master WHERE name = 'spl_printer'", false},
      {"free list", "PRAGMA freelist_count", true},
  };
  for (const Place& place : places) {
    SCOPED_TRACE(place.name);
    const std::string root = CopyRoot("damaged" + std::to_string(&place - places), place.freePages);
    const std::string database = root + "/.pal/system.db";
    int64_t pageSize = 0;
    Sql(root, "PRAGMA page_size", &pageSize);
    if (place.pageOf == nullptr) {
      Damage(root, 0, 100);
    } else if (place.freePages) {
      int64_t free = 0;
      Sql(root, "PRAGMA freelist_count", &free);
      ASSERT_GT(free, 0);
      // The first trunk page of the free list, as the file's header names it.
      std::ifstream in(database, std::ios::binary);
      unsigned char number[4] = {};
      in.seekg(32);
      in.read(reinterpret_cast<char*>(number), 4);
      const int64_t trunk = (int64_t{number[0]} << 24) | (number[1] << 16) | (number[2] << 8) | number[3];
      ASSERT_GT(trunk, 1);
      Damage(root, (trunk - 1) * pageSize, static_cast<size_t>(pageSize));
    } else {
      int64_t page = 0;
      Sql(root, place.pageOf, &page);
      ASSERT_GT(page, 1);
      Damage(root, (page - 1) * pageSize, static_cast<size_t>(pageSize));
    }
    const int described = Otprint({"describe", "--root", root, "--printer", "Kept"});
    ExpectRightOrDamageReported(described, database, m_described, "describe");
    const int header = Otprint({"header", "--root", root, "--printer", "Kept"});
    ExpectRightOrDamageReported(header, database, m_header, "header");
    const int set = Otprint({"set", "--root", root, "--printer", "Kept", "TonerSave=Off"});
    ExpectRightOrDamageReported(set, database, "", "set");
    if (set == 0 && Otprint({"describe", "--root", root, "--printer", "Kept", "--json"}) == 0) {
      const size_t toner = m_lastOut.find("{\"name\": \"TonerSave\"");
      ASSERT_NE(toner, std::string::npos);
      EXPECT_NE(m_lastOut.substr(toner, m_lastOut.find('\n', toner) - toner).find("\"user\": \"Off\""),
                std::string::npos);
    }
    const int installed = Otprint({"install", "--root", root, "--driver", Package("A"), "--name", "New"});
    ExpectRightOrDamageReported(installed, database, "", "install");
    if (installed == 0) {
      ExpectRightOrDamageReported(Otprint({"describe", "--root", root, "--printer", "New"}), database, "",
                                  "describe after install");
    }
  }
}

// Bytes of no meaning over each page of the database in turn (a damaged
// overflow page, for one, reads as a value of other bytes without an
// error): describe either shows the values stored, the user's TonerSave
// among them, or fails and names the damaged store.
TEST_F(DamagedStoreTest, EachPageDamagedInTurnIsFoundOrLeavesTheValues) {
  ASSERT_NE(m_described.find("TonerSave"), std::string::npos);
  const std::string whole = CopyRoot("whole", false);
  int64_t pageSize = 0;
  int64_t pages = 0;
  Sql(whole, "PRAGMA page_size", &pageSize);
  Sql(whole, "PRAGMA page_count", &pages);
  ASSERT_GT(pages, 10);
  for (int64_t page = 1; page <= pages; ++page) {
    SCOPED_TRACE("page " + std::to_string(page));
    const std::string root = m_work + "/page" + std::to_string(page);
    fs::copy(whole, root, fs::copy_options::recursive);
    Damage(root, (page - 1) * pageSize, static_cast<size_t>(pageSize));
    const int described = Otprint({"describe", "--root", root, "--printer", "Kept"});
    ExpectRightOrDamageReported(described, root + "/.pal/system.db", m_described, "describe");
    fs::remove_all(root);
  }
}

// A root that the user cannot write: every verb names it; describe and
// header still answer from what they read, set and install change nothing.
// Its description's cache may be stale: the description is then read from
// its sources with their pre-configuration, which no file can take there.
TEST_F(InstallTest, ARootThatCannotBeWrittenIsNamedByEveryVerb) {
  if (::geteuid() == 0 && std::system("unshare -m true 2>/dev/null") != 0) GTEST_SKIP() << "no mount namespace here";
  for (const bool staleCache : {false, true}) {
    SCOPED_TRACE(staleCache ? "stale cache" : "cache made");
    const std::string root = CopyRoot(staleCache ? "read-only-stale" : "read-only", false, true);
    // Used before it became read-only: its description's cache is made.
    ASSERT_EQ(Otprint({"describe", "--root", root, "--printer", "Kept"}), 0) << m_lastErr;
    if (staleCache) {
      // A source changed since: the cache no longer answers for it.
      bool changed = false;
      for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (entry.is_regular_file() && entry.path().filename() == "otmf4500.dxd") {
          std::ofstream(entry.path(), std::ios::app) << "\n\n";
          changed = true;
        }
      }
      ASSERT_TRUE(changed);
    }
    std::string prefix;
    std::string said;
    if (::geteuid() == 0) {
      // Root writes anything but a read-only file system: each run gets one.
      const std::string quoted = ottest::ShellQuote(root);
      prefix = "unshare -m sh -c 'mount --bind \"$0\" \"$0\" && mount -o remount,ro,bind \"$0\" && exec \"$@\"' " +
               quoted + " ";
      said = "the machine root " + root + " is read-only";
    } else {
      fs::permissions(root, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                      fs::perm_options::remove);
      said = "the machine root " + root + " cannot be written by you";
    }
    const auto run = [&](const std::string& args) {
      return ottest::RunProgram(prefix + ottest::BinaryDir() + "/bin/otprint " + args + " --root " +
                                    ottest::ShellQuote(root),
                                m_work + "/stderr.txt");
    };
    for (const char* reader : {"describe --printer Kept", "header --printer Kept"}) {
      SCOPED_TRACE(reader);
      const auto answered = run(reader);
      EXPECT_EQ(answered.status, 0) << answered.err;
      EXPECT_NE(answered.err.find("warning: " + said), std::string::npos) << answered.err;
      EXPECT_EQ(answered.err.find("is not found"), std::string::npos) << answered.err;
      if (std::string(reader).rfind("describe", 0) == 0) {
        EXPECT_EQ(WithoutHostPaths(answered.out), m_expected);
      }
    }
    for (const std::string& writer : {std::string("set --printer Kept TonerSave=On"),
                                      "install --driver " + ottest::ShellQuote(Package("A")) + " --name New"}) {
      SCOPED_TRACE(writer);
      const auto refused = run(writer);
      EXPECT_EQ(refused.status, 1);
      EXPECT_NE(refused.err.find(said + "; nothing was changed"), std::string::npos) << refused.err;
    }
    fs::permissions(root, fs::perms::owner_write, fs::perm_options::add);
  }
}

// A driver without its plug-in modules installs, and install says what the
// printer lacks; the PostScript core renders its own jobs, so its driver
// needs no DriverPath.
TEST_F(InstallTest, AnInstallSaysWhatPlugInsThePrinterLacks) {
  const std::string settings = "no settings of the driver and no property pages";
  const std::string rendering = "no rendering plug-in";
  struct Case {
    const char* model;
    std::vector<std::string> dropped;  // keys taken out of the model's section
    std::vector<std::string> said;
  };
  const Case cases[] = {
      {"OT MultiOffice 4500", {}, {}},
      {"OT MultiOffice 4500", {"ConfigFile"}, {settings}},
      {"OT MultiOffice 4500", {"DriverPath"}, {rendering}},
      {"OT MultiOffice 4500", {"DriverPath", "ConfigFile"}, {settings, rendering}},
      {"OT LaserOffice 3200 PS", {}, {}},
      {"OT LaserOffice 3200 PS", {"ConfigFile"}, {settings}},
  };
  for (const Case& c : cases) {
    const std::string name = "Case" + std::to_string(&c - cases);
    SCOPED_TRACE(name);
    const std::string package = m_work + "/" + name;
    fs::copy(Package("A"), package, fs::copy_options::recursive);
    std::ifstream in(package + "/package.ini");
    std::string ini, line, section;
    while (std::getline(in, line)) {
      if (!line.empty() && line[0] == '[') section = line;
      bool drop = false;
      for (const std::string& key : c.dropped)
        drop |= section == "[" + std::string(c.model) + "]" && line.rfind(key + "=", 0) == 0;
      if (!drop) ini += line + "\n";
    }
    in.close();
    std::ofstream(package + "/package.ini", std::ios::trunc) << ini;
    ASSERT_EQ(Otprint({"install", "--driver", package, "--model", c.model, "--name", name}), 0) << m_lastErr;
    for (const std::string& lack : {settings, rendering}) {
      const bool expected = std::find(c.said.begin(), c.said.end(), lack) != c.said.end();
      EXPECT_EQ(m_lastErr.find("warning: \"" + name + "\" has " + lack) != std::string::npos, expected)
          << lack << "\n" << m_lastErr;
    }
  }
}

TEST_F(InstallTest, NamesThatAreNotUtf8AreRefused) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"describe", "--printer", "Kept\xff"},
        std::vector<std::string>{"install", "--driver", Package("A"), "--name", "\xc3("}}) {
    EXPECT_EQ(Otprint(args), 1);
    EXPECT_NE(m_lastErr.find("not valid UTF-8"), std::string::npos) << m_lastErr;
  }
  ExpectKeptDescribesExactly();
}


// Changes of the user's settings by several processes at once.
class ConcurrentSetTest : public InstallTest {
 protected:
  // Features of the user's settings that no constraint ties together.
  const std::vector<std::string> m_features = {"TonerSave",        "HFUserNameToPrint",   "HFUserIDToPrint",
                                               "HFDocNameToPrint", "HFPageNumberToPrint", "HFDateToPrint",
                                               "HFTimeToPrint",    "UseTrueTypeFontReplaceBitmapFont"};

  // The user's current option of each feature, as describe --json gives it.
  std::vector<std::string> UserOptions() { return CurrentOptions(m_features, "user"); }

  // The current option of each feature in a column of describe --json
  // ("user" or "printerDefault").
  std::vector<std::string> CurrentOptions(const std::vector<std::string>& features, const std::string& column) {
    std::vector<std::string> options;
    if (Otprint({"describe", "--printer", "Kept", "--json"}) != 0) {
      ADD_FAILURE() << m_lastErr;
      return options;
    }
    for (const std::string& feature : features) {
      const size_t at = m_lastOut.find("{\"name\": \"" + feature + "\"");
      const std::string key = "\"" + column + "\": \"";
      const size_t value = at == std::string::npos ? at : m_lastOut.find(key, at);
      const size_t line = at == std::string::npos ? at : m_lastOut.find('\n', at);
      options.push_back(value == std::string::npos || value > line
                            ? std::string()
                            : m_lastOut.substr(value + key.size(),
                                               m_lastOut.find('"', value + key.size()) - value - key.size()));
    }
    return options;
  }
};

// Each `otprint set` reads, changes and saves under the lock of the user's
// settings of the printer, so none writes back another's old value.
TEST_F(ConcurrentSetTest, SetsOfDifferentFeaturesAtOnceLoseNothing) {
  std::vector<std::string> expected(m_features.size(), "Off");
  ASSERT_EQ(UserOptions(), expected);
  const int rounds = ottest::StressRounds(2);
  for (int round = 0; round < rounds; ++round) {
    const size_t count = 2 + static_cast<size_t>(round * 6) % 7;  // 2, 8, 7, 6, ...
    const std::string option = round % 2 == 0 ? "On" : "Off";
    SCOPED_TRACE("round " + std::to_string(round) + ": " + std::to_string(count) + " at once");
    std::vector<std::unique_ptr<Process>> runs;
    for (size_t i = 0; i < count; ++i) {
      runs.push_back(std::make_unique<Process>(
          m_work, std::vector<std::string>{"set", "--printer", "Kept", m_features[i] + "=" + option}));
      expected[i] = option;
    }
    for (const auto& run : runs) {
      EXPECT_EQ(run->Wait(), 0) << run->Err();
      EXPECT_NE(run->Out().find(" = " + option), std::string::npos) << run->Out();
    }
    EXPECT_EQ(UserOptions(), expected);
  }
}

// A set killed at any moment leaves all its changes or none, and the lock
// it held is free at once for the next.
TEST_F(ConcurrentSetTest, ASetKilledAtAnyMomentLeavesAllOrNothingAndItsLockFree) {
  std::vector<std::string> words{"set", "--printer", "Kept"};
  for (const std::string& feature : m_features) words.push_back(feature + "=On");
  const auto start = std::chrono::steady_clock::now();
  Process timed(m_work, words);
  ASSERT_EQ(timed.Wait(), 0) << timed.Err();
  const auto span = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
  std::vector<std::string> previous(m_features.size(), "On");
  ASSERT_EQ(UserOptions(), previous);
  std::mt19937 random(4711);
  std::uniform_int_distribution<long> moment(0, span.count());
  const int rounds = ottest::StressRounds(3);
  for (int round = 0; round < rounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const std::string option = previous.front() == "On" ? "Off" : "On";
    std::vector<std::string> change{"set", "--printer", "Kept"};
    for (const std::string& feature : m_features) change.push_back(feature + "=" + option);
    Process set(m_work, change);
    std::this_thread::sleep_for(std::chrono::microseconds(moment(random)));
    set.Kill();
    set.Wait();
    const std::vector<std::string> now = UserOptions();
    const std::vector<std::string> changed(m_features.size(), option);
    EXPECT_TRUE(now == previous || now == changed) << ::testing::PrintToString(now);
    if (now == changed) previous = changed;
  }
  // The lock of a killed holder is free: no wait is told.
  ASSERT_EQ(Otprint({"set", "--printer", "Kept", "TonerSave=On"}), 0) << m_lastErr;
  EXPECT_EQ(m_lastErr.find("waiting"), std::string::npos) << m_lastErr;
}

// A set ended (as by kill -9) right after any one of its commits leaves
// every setting it changes old or every one new, in each store that set
// writes: the user's devmode, the printer's default devmode, and the
// printer's own data. The settings change at one commit: sets ended after
// commits 1, 2, 4, ... find the first ended past it and a bisection between
// finds that commit. Each set ended on the way must have left all old or all
// new; the one ended right after the first commit that changes a setting is
// among them, and a change spread over two commits would leave it half done.
TEST_F(ConcurrentSetTest, ASetKilledAfterAnyOfItsCommitsLeavesAllOrNothingInEachStore) {
  struct Store {
    const char* name;
    std::vector<std::string> scope;
    std::vector<std::string> features;
    const char* column;
    const char* options[2];
  };
  const Store stores[] = {
      {"the user's devmode", {}, m_features, "user", {"Off", "On"}},
      {"the printer's devmode", {"--scope", "printer"}, m_features, "printerDefault", {"Off", "On"}},
      {"the printer's data",
       {"--scope", "printer"},
       {"DisplayPreviousAccountSettings_Admin", "HideJobOwnerName_Admin", "HideAccountID_Admin"},
       "printerDefault",
       {"False", "True"}},
  };
  constexpr int kMostCommits = 256;
  for (const Store& store : stores) {
    SCOPED_TRACE(store.name);
    std::vector<std::string> previous(store.features.size(), store.options[0]);
    ASSERT_EQ(CurrentOptions(store.features, store.column), previous);
    // Ends a set that turns every setting the other way after `commits`
    // (never when 0); true when it left them changed.
    const auto changedBySetEndedAfter = [&](int commits) {
      SCOPED_TRACE("ended after commit " + std::to_string(commits));
      const std::string option = previous.front() == store.options[0] ? store.options[1] : store.options[0];
      std::vector<std::string> words{"set", "--printer", "Kept"};
      words.insert(words.end(), store.scope.begin(), store.scope.end());
      for (const std::string& feature : store.features) words.push_back(feature + "=" + option);
      const int status =
          Otprint(words, commits > 0 ? std::vector<std::string>{"OT_FAULT_KILL_AFTER_COMMITS=" + std::to_string(commits)}
                                     : std::vector<std::string>{});
      // A set that needed fewer commits ran to its end.
      EXPECT_TRUE(status == -1 || status == 0) << status << m_lastErr;
      const std::vector<std::string> now = CurrentOptions(store.features, store.column);
      const std::vector<std::string> changed(store.features.size(), option);
      if (status == 0) {
        EXPECT_EQ(now, changed) << m_lastErr;
      }
      EXPECT_TRUE(now == previous || now == changed) << ::testing::PrintToString(now);
      const bool madeIt = now != previous;
      previous = now;
      return madeIt;
    };
    // The store makes what it makes once, so that every set after commits alike.
    ASSERT_TRUE(changedBySetEndedAfter(0));
    int unchangedUpTo = 0;
    int changedFrom = 1;
    while (!changedBySetEndedAfter(changedFrom)) {
      if (HasFailure()) return;
      unchangedUpTo = changedFrom;
      changedFrom *= 2;
      ASSERT_LE(changedFrom, kMostCommits);
    }
    while (changedFrom - unchangedUpTo > 1 && !HasFailure()) {
      const int middle = unchangedUpTo + (changedFrom - unchangedUpTo) / 2;
      (changedBySetEndedAfter(middle) ? changedFrom : unchangedUpTo) = middle;
    }
  }
}

}  // namespace
