// The pieces of `otprint header` that are not the header itself: the masks
// of its secrets and the file that only its owner may read.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/MachineRoot.h"
#include "tools/otprint/Header.h"

namespace {

namespace fs = std::filesystem;

TEST(HeaderTest, MasksThePasswordValuesOnly) {
  const std::string header =
      "\x1B%-12345X@PJL SET STRINGCODESET=UTF8\r\n"
      "@PJL SET JOBATTR=\"@JOEP=c2VjcmV0\"\r\n"
      "@PJL SET JOBATTR=\"@JOEP=\"\r\n"
      "@PJL SET JOBATTR=\"@ACID=acct\"\r\n"
      "@PJL SET JOBATTR=\"@ACEP=YmlsbDE=\"\r\n"
      "@PJL SET HOLDENCRYPTKEY=\"WuAKkA==\"\n"
      "@PJL SET BOXENCRYPTKEY=\"Cb1BiRul\"\n"
      "@PJL SET USERNAME=\"u1\"\n"
      "@PJL COMMENT @PJL SET HOLDENCRYPTKEY=\"x\"\n"
      "@PJL SET HOLDENCRYPTKEY=\"cut";
  EXPECT_EQ(otprint::MaskHeaderSecrets(header),
            "\x1B%-12345X@PJL SET STRINGCODESET=UTF8\r\n"
            "@PJL SET JOBATTR=\"@JOEP=********\"\r\n"
            "@PJL SET JOBATTR=\"@JOEP=\"\r\n"
            "@PJL SET JOBATTR=\"@ACID=acct\"\r\n"
            "@PJL SET JOBATTR=\"@ACEP=********\"\r\n"
            "@PJL SET HOLDENCRYPTKEY=\"********\"\n"
            "@PJL SET BOXENCRYPTKEY=\"********\"\n"
            "@PJL SET USERNAME=\"u1\"\n"
            "@PJL COMMENT @PJL SET HOLDENCRYPTKEY=\"x\"\n"
            "@PJL SET HOLDENCRYPTKEY=\"********");
}

class HeaderFileTest : public ottest::MachineRootTest {
 protected:
  static unsigned Mode(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
  }
  static std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
};

TEST_F(HeaderFileTest, TheFileIsTheOwnersOnly) {
  const fs::path folder(m_root.Path());
  std::string error;
  const fs::path fresh = folder / "fresh.pjl";
  ASSERT_TRUE(otprint::WriteOwnerOnlyFile(fresh.string(), std::string("a\0b\r\n", 5), error)) << error;
  EXPECT_EQ(Mode(fresh), 0600u);
  EXPECT_EQ(Read(fresh), std::string("a\0b\r\n", 5));

  // A file that was open to others is emptied and narrowed before the bytes go in.
  const fs::path open = folder / "open.pjl";
  std::ofstream(open) << "an older and longer text";
  fs::permissions(open, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                            fs::perms::others_read);
  ASSERT_TRUE(otprint::WriteOwnerOnlyFile(open.string(), "new", error)) << error;
  EXPECT_EQ(Mode(open), 0600u);
  EXPECT_EQ(Read(open), "new");

  // A link is not followed: its target stays as it was.
  const fs::path target = folder / "target.txt";
  std::ofstream(target) << "kept";
  const fs::path link = folder / "link.pjl";
  fs::create_symlink(target, link);
  EXPECT_FALSE(otprint::WriteOwnerOnlyFile(link.string(), "new", error));
  EXPECT_NE(error.find(link.string()), std::string::npos) << error;
  EXPECT_EQ(Read(target), "kept");

  EXPECT_FALSE(otprint::WriteOwnerOnlyFile((folder / "missing" / "x.pjl").string(), "new", error));
}

}  // namespace
