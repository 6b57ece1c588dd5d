// What one local account can do to another's printing, tried as an attacker
// with an account of its own would: links and files planted where the
// victim writes, reading the victim's machine root and spool, the
// victim's settings seen from another account on the same root, and a
// document name that carries printer commands. Each attack runs with real
// accounts: the victim's otprint under a spare account (setpriv), the
// attacker's steps in a child process under another. The test needs the
// system's administrator (as CI runs) to make those accounts' processes.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/MachineRoot.h"
#include "tests/support/Program.h"

namespace {

namespace fs = std::filesystem;

// Spare accounts, named by number only (they need no entry in passwd).
constexpr uid_t kVictim = 65534;
constexpr uid_t kAttacker = 65533;
constexpr const char* kPrecious = "the victim's own file";

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// True when every folder above `path` lets any account pass.
bool PassableByAll(fs::path path) {
  for (path = fs::absolute(path); path.has_relative_path(); path = path.parent_path()) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || (st.st_mode & S_IXOTH) == 0) return false;
  }
  return true;
}

class TwoAccountsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (::geteuid() != 0) return;
    const char* tmp = std::getenv("TMPDIR");
    std::string base = tmp != nullptr && *tmp != '\0' && PassableByAll(tmp) ? tmp : "/tmp";
    std::string pattern = base + "/ot-accounts.XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) return;
    s_scratch = pattern;
    ::chmod(s_scratch.c_str(), 0755);
    // The victim's own folder, and a folder every account may write (as a
    // shared group folder or a non-sticky shared folder is).
    fs::create_directory(VictimFolder());
    ::chown(VictimFolder().c_str(), kVictim, kVictim);
    ::chmod(VictimFolder().c_str(), 0700);
    fs::create_directory(SharedFolder());
    ::chmod(SharedFolder().c_str(), 0777);
    s_installed = AsVictim("install").status == 0 && AsVictim("set TonerSave=On SecurePrintPasscode=4711").status == 0;
  }
  static void TearDownTestSuite() {
    std::error_code ignored;
    if (!s_scratch.empty()) fs::remove_all(s_scratch, ignored);
  }
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "running two accounts needs the system's administrator";
    ASSERT_FALSE(s_scratch.empty());
    ASSERT_TRUE(s_installed) << ReadAll(s_scratch + "/stderr.txt");
  }

  static std::string VictimFolder() { return s_scratch + "/victim"; }
  static std::string SharedFolder() { return s_scratch + "/shared"; }
  static std::string Root() { return VictimFolder() + "/root"; }

  // otprint on the victim's root, as `uid` (0: as this process).
  static ottest::ProgramResult Otprint(uid_t uid, const std::string& args) {
    std::string command;
    if (uid != 0) {
      const std::string id = std::to_string(uid);
      command = "setpriv --reuid=" + id + " --regid=" + id + " --clear-groups env HOME=/nonexistent ";
    }
    command += ottest::BinaryDir() + "/bin/otprint " + args + " --root " + ottest::ShellQuote(Root());
    return ottest::RunProgram(command, s_scratch + "/stderr.txt");
  }
  static ottest::ProgramResult AsVictim(const std::string& args) { return Otprint(kVictim, args); }

  // Runs `step` in a child process under the account `uid`; its answer is
  // the child's exit status (-1 when it could not become the account).
  static int AsAccount(uid_t uid, const std::function<int()>& step) {
    const pid_t child = ::fork();
    if (child == 0) {
      if (::setgroups(0, nullptr) != 0 || ::setresgid(uid, uid, uid) != 0 || ::setresuid(uid, uid, uid) != 0)
        ::_exit(255);
      ::_exit(step() & 0xff);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status) == 255 ? -1 : WEXITSTATUS(status);
  }

  // A file of the victim's that a planted link would reach.
  static std::string PreciousFile(const std::string& name) {
    const std::string path = VictimFolder() + "/" + name;
    std::ofstream(path) << kPrecious;
    ::chown(path.c_str(), kVictim, kVictim);
    ::chmod(path.c_str(), 0600);
    return path;
  }

  static std::string PhotoPath() { return ottest::SourceDir() + "/testdata/rzl/images/direct-8x4.png"; }

  static inline std::string s_scratch;
  static inline bool s_installed = false;
};

// The staging file of -o: links to a file of the victim's, and files of the
// attacker's, planted in a folder both write, at every staging name the
// victim's next processes could take. None receives the job header (with
// the passcode) or is overwritten; the output is the victim's alone.
TEST_F(TwoAccountsTest, PlantedStagingNamesReceiveAndOverwriteNothing) {
  const std::string precious = PreciousFile("precious-1");
  long lastPid = 0;
  std::ifstream("/proc/sys/kernel/ns_last_pid") >> lastPid;
  ASSERT_GT(lastPid, 0);
  constexpr long kPids = 3000;
  const std::string shared = SharedFolder();
  ASSERT_EQ(AsAccount(kAttacker,
                      [&] {
                        int failed = 0;
                        for (long pid = lastPid + 1; pid <= lastPid + kPids; ++pid) {
                          const std::string stem = shared + "/.~stage." + std::to_string(pid) + ".";
                          failed |= ::symlink(precious.c_str(), (stem + "0.header.pjl").c_str());
                          const int fd = ::open((stem + "1.header.pjl").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
                          failed |= fd < 0 || ::write(fd, "planted", 7) != 7 || ::fchmod(fd, 0666) != 0;
                          if (fd >= 0) ::close(fd);
                        }
                        return failed != 0 ? 1 : 0;
                      }),
            0);
  const std::string output = shared + "/header.pjl";
  const auto written = AsVictim("header -o " + ottest::ShellQuote(output));
  ASSERT_EQ(written.status, 0) << written.err;

  struct stat st {};
  ASSERT_EQ(::lstat(output.c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_uid, kVictim);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_NE(ReadAll(output).find("@PJL"), std::string::npos);
  EXPECT_EQ(ReadAll(precious), kPrecious);
  size_t links = 0, planted = 0;
  for (const auto& entry : fs::directory_iterator(shared)) {
    const std::string name = entry.path().filename().string();
    if (name == "header.pjl") continue;
    if (entry.is_symlink()) {
      ++links;
    } else {
      ++planted;
      EXPECT_EQ(ReadAll(entry.path().string()), "planted") << name;
    }
  }
  EXPECT_EQ(links, static_cast<size_t>(kPids));
  EXPECT_EQ(planted, static_cast<size_t>(kPids));
}

// After the victim installed, set a passcode and printed to the spooler,
// no file or folder of the machine root (the registry with every hive, the
// spool folder with the job) opens for another account.
TEST_F(TwoAccountsTest, NothingOfTheRootOrTheSpoolOpensForAnotherAccount) {
  const auto printed = AsVictim("print " + ottest::ShellQuote(PhotoPath()));
  ASSERT_EQ(printed.status, 0) << printed.err;
  std::vector<std::string> files;
  std::vector<std::string> folders{Root()};
  bool spooled = false;
  const std::string database = Root() + "/.pal/";
  const std::string spool = Root() + "/c/Windows/System32/spool/PRINTERS/";
  for (const auto& entry : fs::recursive_directory_iterator(Root())) {
    const std::string path = entry.path().string();
    const bool folder = entry.is_directory() && !entry.is_symlink();
    (folder ? folders : files).push_back(path);
    spooled |= entry.path().extension() == ".SPL";
    struct stat st {};
    ASSERT_EQ(::lstat(path.c_str(), &st), 0);
    // Whatever the umask was, no folder of the machine lets others in, and
    // the registry's and the spooler's files are the owner's alone (the
    // driver's files and fonts are public as on Windows, behind them).
    if (folder || path.rfind(database, 0) == 0 || path.rfind(spool, 0) == 0) {
      EXPECT_EQ(st.st_mode & 077, 0u) << path;
    }
  }
  EXPECT_TRUE(spooled);
  EXPECT_TRUE(std::find_if(files.begin(), files.end(), [](const std::string& f) {
                return f.size() > 10 && f.compare(f.size() - 10, 10, "/system.db") == 0;
              }) != files.end());
  const int opened = AsAccount(kAttacker, [&] {
    int count = 0;
    for (const std::string& file : files) {
      const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK);
      if (fd >= 0) ++count, ::close(fd);
    }
    for (const std::string& folder : folders) {
      const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
      if (fd >= 0) ++count, ::close(fd);
    }
    return count;
  });
  EXPECT_EQ(opened, 0);
}

// Another account running on the same root (here the system's
// administrator, who can open the machine's files) has a current-user hive
// of its own: it neither sees nor changes the victim's settings, and the
// victim keeps working on the root afterwards.
TEST_F(TwoAccountsTest, AnotherAccountOnTheRootHasAHiveOfItsOwn) {
  const auto tonerSave = [](const ottest::ProgramResult& described) {
    const size_t line = described.out.find("{\"name\": \"TonerSave\"");
    const size_t user = described.out.find("\"user\": \"", line);
    if (line == std::string::npos || user == std::string::npos) return std::string("<unread>");
    const size_t at = user + 9;
    return described.out.substr(at, described.out.find('"', at) - at);
  };
  EXPECT_EQ(tonerSave(AsVictim("describe --json")), "On");
  const auto other = Otprint(0, "describe --json");
  ASSERT_EQ(other.status, 0) << other.err;
  EXPECT_EQ(tonerSave(other), "Off");
  const auto header = Otprint(0, "header");
  EXPECT_EQ(header.out.find("4711"), std::string::npos) << header.out;
  ASSERT_EQ(Otprint(0, "set TonerSave=Off").status, 0);
  const auto victim = AsVictim("describe --json");
  ASSERT_EQ(victim.status, 0) << victim.err;
  EXPECT_EQ(tonerSave(victim), "On");
}

// A document name carrying a universal exit and PJL of its own (a file
// name, a mail subject) puts neither inside the job: the job holds exactly
// the universal exits of the same document under a plain name.
TEST_F(TwoAccountsTest, NoDocumentNameBringsAUniversalExitIntoTheJob) {
  const std::string plain = VictimFolder() + "/plain.png";
  const std::string hostile = VictimFolder() + "/u\x1B%-12345X@PJL SET INJECTED=1\r\n.png";
  for (const std::string& copy : {plain, hostile}) {
    fs::copy_file(PhotoPath(), copy, fs::copy_options::overwrite_existing);
    ::chown(copy.c_str(), kVictim, kVictim);
  }
  std::string jobs[2];
  for (int i = 0; i < 2; ++i) {
    const std::string job = VictimFolder() + "/job" + std::to_string(i) + ".rzl";
    const auto printed = AsVictim("print -o " + ottest::ShellQuote(job) + " " + ottest::ShellQuote(i ? hostile : plain));
    ASSERT_EQ(printed.status, 0) << printed.err;
    jobs[i] = ReadAll(job);
    ASSERT_FALSE(jobs[i].empty());
  }
  const std::string uel = "\x1B%-12345X";
  EXPECT_GT(Count(jobs[0], uel), 0u);
  EXPECT_EQ(Count(jobs[1], uel), Count(jobs[0], uel));
  EXPECT_EQ(jobs[1].find("INJECTED"), std::string::npos);
}

// A folder for properties --html made first by the attacker (open to all,
// with a link where a page will go) is refused; a new one is the victim's
// alone, and so are its pages.
TEST_F(TwoAccountsTest, PropertyPagesGoOnlyWhereNobodyElseCanWrite) {
  const std::string precious = PreciousFile("precious-2");
  const std::string trap = SharedFolder() + "/sheet";
  ASSERT_EQ(AsAccount(kAttacker,
                      [&] {
                        return ::mkdir(trap.c_str(), 0777) == 0 && ::chmod(trap.c_str(), 0777) == 0 &&
                                       ::symlink(precious.c_str(), (trap + "/tab-1.html").c_str()) == 0
                                   ? 0
                                   : 1;
                      }),
            0);
  const auto refused = AsVictim("properties --html " + ottest::ShellQuote(trap));
  EXPECT_NE(refused.status, 0);
  EXPECT_NE(refused.err.find("belongs to another user"), std::string::npos) << refused.err;
  EXPECT_EQ(ReadAll(precious), kPrecious);

  const std::string own = SharedFolder() + "/own-sheet";
  const auto drawn = AsVictim("properties --html " + ottest::ShellQuote(own));
  ASSERT_EQ(drawn.status, 0) << drawn.err;
  struct stat st {};
  ASSERT_EQ(::lstat(own.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, kVictim);
  EXPECT_EQ(st.st_mode & 07777, 0700u);
  ASSERT_EQ(::lstat((own + "/tab-1.html").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_EQ(AsAccount(kAttacker, [&] { return ::open((own + "/tab-1.html").c_str(), O_RDONLY) >= 0 ? 1 : 0; }), 0);
}

}  // namespace
