/*
 * Drives staged writing against real files: each test makes old files, planted names or sources in
 * a temporary folder, runs the write, copy or commit, then checks both the target and what else is
 * left in the folder. The fixture gives every test a new folder, but two counters in the staging
 * code last for the whole process: the serial in staging names, and the bytes counted while the
 * write limit is set. Expected names and limits therefore have to hold whichever tests ran earlier
 * in the process.
 */
#include "pal/base/stagedfile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <winerror.h>
#include "tests/support/ScopedEnv.h"

namespace {

namespace fs = std::filesystem;

class StagedFileTest : public ::testing::Test {
 protected:
  StagedFileTest() {
    std::string pattern = (fs::temp_directory_path() / "otstage-XXXXXX").string();
    // mkdtemp fills in the X's in place, so the pattern has to be a writable string, and it holds
    // the real folder name afterwards.
    if (mkdtemp(pattern.data()) != nullptr) m_dir = pattern;
  }
  ~StagedFileTest() override {
    std::error_code ec;
    // The error_code overload reports failure without throwing a filesystem_error out of the
    // destructor.
    fs::remove_all(m_dir, ec);
  }
  std::string Path(const std::string& name) const { return m_dir + "/" + name; }
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // Names in the folder other than the given ones.
  int Others(const std::string& keep) const {
    int count = 0;
    for (const auto& entry : fs::directory_iterator(m_dir)) count += entry.path().filename() != keep ? 1 : 0;
    return count;
  }

  std::string m_dir;
};

TEST_F(StagedFileTest, TheTargetChangesOnlyOnCommit) {
  std::ofstream(Path("a.dxd")) << "old";
  {
    pal::StagedFile file(Path("a.dxd"));
    ASSERT_TRUE(file.Write("new contents", 12));
    ASSERT_TRUE(file.Finish());
    EXPECT_EQ(Read(Path("a.dxd")), "old");
    ASSERT_TRUE(file.Commit());
  }
  EXPECT_EQ(Read(Path("a.dxd")), "new contents");
  EXPECT_EQ(Others("a.dxd"), 0);
  {
    // Given up: the staging file goes, the target stays.
    pal::StagedFile file(Path("a.dxd"));
    // Files under /proc report size 0, so the kernel copy loop has nothing to do and the contents
    // arrive through the buffered read loop.
    ASSERT_TRUE(file.CopyFrom("/proc/self/cmdline"));
    ASSERT_TRUE(file.Finish());
  }
  EXPECT_EQ(Read(Path("a.dxd")), "new contents");
  EXPECT_EQ(Others("a.dxd"), 0);
}

TEST_F(StagedFileTest, AFullDiskLeavesTheOldFileAndNoStagingFile) {
  std::ofstream(Path("a.dxd")) << "old";
  ottest::ScopedEnv writeLimit(pal::kWriteLimitVariable, "4");
  DWORD error = 0;
  // The 16 bytes exceed the limit of 4 whatever was counted before, so Write fails before any byte
  // reaches the staging file.
  EXPECT_FALSE(pal::ReplaceFileContents(Path("a.dxd"), "longer than four", 16, error));
  EXPECT_EQ(error, ERROR_DISK_FULL);
  EXPECT_EQ(Read(Path("a.dxd")), "old");
  EXPECT_EQ(Others("a.dxd"), 0);
  writeLimit.Set(nullptr);
  // A missing source fails the copy the same way.
  pal::StagedFile file(Path("b.dxd"));
  EXPECT_FALSE(file.CopyFrom(Path("missing")));
  EXPECT_EQ(file.Error(), ERROR_FILE_NOT_FOUND);
  // The first error sticks: Commit goes through Finish and Open, which refuse once an error is
  // set, so nothing is renamed.
  EXPECT_FALSE(file.Commit());
  EXPECT_FALSE(fs::exists(Path("b.dxd")));
}

TEST_F(StagedFileTest, ALargeFileIsCopiedWholeAndAFullDiskStopsIt) {
  // Larger than the pieces the kernel is asked to copy at a time, and not a
  // multiple of them.
  std::string large(9 * 1024 * 1024 + 17, '\0');
  // The i / 4096 term makes neighbouring 4096-byte blocks differ: byte 0 of block 0 is 0, byte 0
  // of block 1 is 1 (28673 mod 256).
  for (size_t i = 0; i < large.size(); ++i) large[i] = static_cast<char>(i * 7 + i / 4096);
  std::ofstream(Path("big.so"), std::ios::binary) << large;
  {
    pal::StagedFile file(Path("copy.so"));
    ASSERT_TRUE(file.CopyFrom(Path("big.so")));
    ASSERT_TRUE(file.Commit());
  }
  EXPECT_TRUE(Read(Path("copy.so")) == large);
  // The first 4194304-byte piece fits under this limit; counting a second brings the total to at
  // least 8388608, so the copy stops partway rather than at its start.
  const ottest::ScopedEnv writeLimit(pal::kWriteLimitVariable, "5000000");
  pal::StagedFile file(Path("full.so"));
  EXPECT_FALSE(file.CopyFrom(Path("big.so")));
  EXPECT_EQ(file.Error(), ERROR_DISK_FULL);
  EXPECT_FALSE(file.Commit());
  EXPECT_FALSE(fs::exists(Path("full.so")));
}

TEST_F(StagedFileTest, NamesHeldByPlantedLinksAndFilesArePassedOver) {
  // Another account that can write the folder plants, at every staging name
  // this process could take next, a link to a file of the victim's or a file
  // of its own; the umask would let everyone read what is made.
  std::ofstream(Path("victim")) << "precious";
  // More names than the 64 attempts Open makes, so counting up through them would end in
  // ERROR_FILE_EXISTS. After the first clash the serial is shifted left by 32 bits, giving at
  // least 4294967296, far beyond the planted 0 to 299.
  constexpr int kPlanted = 300;
  for (int n = 0; n < kPlanted; ++n) {
    const std::string stage =
        Path(std::string(pal::StagedFile::kPrefix) + std::to_string(getpid()) + "." + std::to_string(n) + ".out");
    if (n % 2 == 0) {
      fs::create_symlink(Path("victim"), stage);
    } else {
      std::ofstream(stage) << "planted";
    }
  }
  // With no umask to strip bits, the 0600 checked below must come from the mode passed in.
  const mode_t mask = ::umask(0);
  DWORD error = 0;
  const bool written = pal::ReplaceFileContents(Path("out"), "job and passcode", 16, error, 0600);
  ::umask(mask);
  ASSERT_TRUE(written) << error;
  EXPECT_EQ(Read(Path("out")), "job and passcode");
  struct stat st {};
  // lstat doesn't follow links, so a link left at the target's name would fail the regular file
  // check.
  ASSERT_EQ(::lstat(Path("out").c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_EQ(Read(Path("victim")), "precious");
  int planted = 0;
  for (const auto& entry : fs::directory_iterator(m_dir)) {
    const std::string name = entry.path().filename().string();
    if (name == "out" || name == "victim") continue;
    ++planted;
    if (!entry.is_symlink()) {
      EXPECT_EQ(Read(entry.path().string()), "planted") << name;
    }
  }
  // An equal count shows that no planted name was removed and that no staging file of the writer's
  // own remains.
  EXPECT_EQ(planted, kPlanted);
}

TEST_F(StagedFileTest, AStagingFileSwappedBeforeTheCommitIsNotRenamed) {
  pal::StagedFile file(Path("out"));
  ASSERT_TRUE(file.Write("mine", 4));
  ASSERT_TRUE(file.Finish());
  // The only staging file in the folder is this one's: replace it.
  std::string stage;
  for (const auto& entry : fs::directory_iterator(m_dir)) stage = entry.path().string();
  ASSERT_FALSE(stage.empty());
  std::ofstream(Path("theirs")) << "theirs";
  // Both files exist at this moment, so their inode numbers differ; Commit compares the inode at
  // the name with the one recorded when the staging file was opened.
  fs::rename(Path("theirs"), stage);
  EXPECT_FALSE(file.Commit());
  EXPECT_EQ(file.Error(), ERROR_ACCESS_DENIED);
  EXPECT_FALSE(fs::exists(Path("out")));
}

TEST_F(StagedFileTest, SameContentsAndAbandonedStagingFiles) {
  std::ofstream(Path("a")) << "same";
  std::ofstream(Path("b")) << "same";
  // Same length as the others, so the size check passes and the bytes themselves must be compared.
  std::ofstream(Path("c")) << "sane";
  EXPECT_TRUE(pal::SameFileContents(Path("a"), Path("b")));
  EXPECT_FALSE(pal::SameFileContents(Path("a"), Path("c")));
  EXPECT_FALSE(pal::SameFileContents(Path("a"), Path("missing")));
  // A folder can be opened for reading, but it is turned down for not being a regular file.
  EXPECT_FALSE(pal::SameFileContents(Path("a"), m_dir));

  // A dead writer's file goes; a live one's (this process) stays.
  const pid_t child = fork();
  // _exit skips the exit handlers and stdio flushing that the child inherited from the test
  // process.
  if (child == 0) _exit(0);
  ASSERT_GT(child, 0);
  // The child must be reaped first: until then its pid still answers kill(pid, 0), and its file
  // would count as a live writer's.
  waitpid(child, nullptr, 0);
  const std::string dead = Path(std::string(pal::StagedFile::kPrefix) + std::to_string(child) + ".0.a");
  const std::string live = Path(std::string(pal::StagedFile::kPrefix) + std::to_string(getpid()) + ".0.a");
  std::ofstream(dead) << "x";
  std::ofstream(live) << "x";
  pal::RemoveAbandonedStagingFiles(m_dir);
  EXPECT_FALSE(fs::exists(dead));
  EXPECT_TRUE(fs::exists(live));
}

}  // namespace
