/*
 * Checks whole-file reads into both buffer types against real files in a temporary folder that
 * each test makes and removes for itself.
 */
#include "pal/base/hostfile.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

class HostFileTest : public ::testing::Test {
 protected:
  HostFileTest() {
    std::string pattern = (fs::temp_directory_path() / "othostfile-XXXXXX").string();
    // mkdtemp replaces the X characters in the string's own buffer, so the pattern then holds the
    // real path.
    if (mkdtemp(pattern.data()) != nullptr) m_dir = pattern;
  }
  ~HostFileTest() override {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    fs::remove_all(m_dir, ec);
  }
  std::string Write(const std::string& name, const std::string& bytes) const {
    const std::string path = m_dir + "/" + name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  std::string m_dir;
};

TEST_F(HostFileTest, ReadsWholeFilesOfAnySize) {
  // 12305 bytes: three blocks of 4096 and 17 over, so the size is no whole number of blocks.
  std::string big(3 * 4096 + 17, '\0');
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7);
  // The explicit length 3 keeps the zero byte inside the text; without it the string would end at
  // "a".
  for (const std::string& bytes : {std::string(), std::string("a\0b", 3), big}) {
    const std::string path = Write("f", bytes);
    // Both targets start with content, so a read that failed to clear them would show.
    std::string text = "left over";
    ASSERT_TRUE(pal::ReadHostFile(path, text));
    EXPECT_EQ(text, bytes);
    std::vector<BYTE> data(5, 1);
    ASSERT_TRUE(pal::ReadHostFile(path, data));
    EXPECT_EQ(std::string(data.begin(), data.end()), bytes);
  }
}

TEST_F(HostFileTest, ReadsFilesThatTellNoSizeAndFailsOnMissingOnes) {
  // A file of /proc reports no size: it is read to its end all the same.
  std::string status;
  ASSERT_TRUE(pal::ReadHostFile("/proc/self/status", status));
  EXPECT_NE(status.find("Pid:"), std::string::npos);

  std::string text;
  EXPECT_FALSE(pal::ReadHostFile(m_dir + "/missing", text));
  // Opening a folder read-only succeeds on Linux; it is the read that fails.
  EXPECT_FALSE(pal::ReadHostFile(m_dir, text));  // a folder cannot be read
}

}  // namespace
