/*
 * Runs the output functions on real files, folders, a FIFO, a socket and links under the test's
 * own folder, then looks at the file system again to see what they did. Accepted targets are
 * checked for exact bytes and permission bits. Refused ones must give a reason and must still be
 * the same object with the same mode and owner. The tests that write files there end with a search
 * for leftover staging files, after successful and failed writes alike. Two tests change the
 * process-wide umask for a moment and put it back.
 */
#include "tools/common/OutputFile.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "pal/base/stagedfile.h"
#include "tests/support/MachineRoot.h"

namespace {

namespace fs = std::filesystem;

class OutputFileTest : public ottest::MachineRootTest {
 protected:
  fs::path Folder() const { return fs::path(m_root.Path()); }
  // Uses lstat, so a link is described itself and not the file it points to. A failed look is
  // reported but does not stop the test: the caller then gets an all-zero struct.
  static struct stat Stat(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info;
  }
  // Gives an empty string for a file that cannot be opened too, so an empty result alone does not
  // show that the file exists.
  static std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  bool Write(const fs::path& path, const std::string& bytes, bool ownerOnly, std::string& error) const {
    return ottools::WriteOutputFile(path.string(), bytes.data(), bytes.size(), ownerOnly, error);
  }
  // Searching backwards from position 0 can match only at the start of the name, so a result of 0
  // means that the name begins with the staging prefix.
  void ExpectNoStagingFiles() const {
    for (const auto& entry : fs::directory_iterator(Folder()))
      EXPECT_NE(entry.path().filename().string().rfind(pal::StagedFile::kPrefix, 0), 0u) << entry.path();
  }
};

TEST_F(OutputFileTest, ANewFileOrOneOfTheUsersIsWrittenWhole) {
  std::string error;
  const fs::path fresh = Folder() / "fresh.pjl";
  // The length is given because the literal holds a zero octet: without it the string would end
  // after "a".
  ASSERT_TRUE(Write(fresh, std::string("a\0b\r\n", 5), true, error)) << error;
  EXPECT_EQ(Stat(fresh).st_mode & 07777, 0600u);
  EXPECT_EQ(Read(fresh), std::string("a\0b\r\n", 5));

  // A file that was open to others is replaced by one that is not.
  const fs::path open = Folder() / "open.pjl";
  // The old text has 24 octets and the new one 3. Writing over it in place without cutting it off
  // would leave "newolder and longer text".
  std::ofstream(open) << "an older and longer text";
  fs::permissions(open, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                            fs::perms::others_read);
  ASSERT_TRUE(Write(open, "new", true, error)) << error;
  EXPECT_EQ(Stat(open).st_mode & 07777, 0600u);
  EXPECT_EQ(Read(open), "new");

  // Other outputs are readable as the user's other files are.
  const mode_t mask = ::umask(022);
  ::umask(mask);
  const fs::path image = Folder() / "image.dxd";
  ASSERT_TRUE(Write(image, "image", false, error)) << error;
  // The umask can be read only by setting it, hence the two calls above. With a mask of 027, for
  // example, the expected mode is 0644 & ~027 = 0640.
  EXPECT_EQ(Stat(image).st_mode & 07777, 0644u & ~mask);

  // A missing parent folder is not created: the write fails and names the path.
  EXPECT_FALSE(Write(Folder() / "missing" / "x.pjl", "new", true, error));
  EXPECT_NE(error.find("missing/x.pjl"), std::string::npos) << error;
  ExpectNoStagingFiles();
}

TEST_F(OutputFileTest, ADashIsTheStandardOutput) {
  std::string error;
  ::testing::internal::CaptureStdout();
  // The result is kept and checked after the capture ends, since a failure message printed earlier
  // would land in the captured text. Size 4 is the three letters and the escape octet, without the
  // closing zero.
  const bool written = ottools::WriteOutputFile("-", "raw\x1B", 4, true, error);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "raw\x1B");
  EXPECT_TRUE(written) << error;
  EXPECT_FALSE(fs::exists("-"));
}

// What is not a regular file of the user's is refused before anything is
// opened (a FIFO without a reader would block an open) and stays as it was.
TEST_F(OutputFileTest, WhatIsNotARegularFileOfTheUsersIsRefusedAndLeftAlone) {
  const fs::path folder = Folder() / "a-folder";
  fs::create_directories(folder);
  const fs::path fifo = Folder() / "a-fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  const fs::path socketPath = Folder() / "a-socket";
  const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(sock, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The address has a small fixed array for the path. The strict comparison leaves room for the
  // closing zero that strcpy adds.
  ASSERT_LT(socketPath.string().size(), sizeof address.sun_path);
  std::strcpy(address.sun_path, socketPath.c_str());
  // It is bind that puts the socket's name into the folder.
  ASSERT_EQ(::bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  const fs::path target = Folder() / "target.txt";
  std::ofstream(target) << "kept";
  const fs::path link = Folder() / "a-link";
  fs::create_symlink(target, link);
  struct Case {
    fs::path path;
    const char* said;
  };
  for (const Case& refused : {Case{folder, "is a folder"}, Case{fifo, "is a FIFO"}, Case{socketPath, "is a socket"},
                              Case{link, "is a link"}}) {
    SCOPED_TRACE(refused.path);
    const struct stat before = Stat(refused.path);
    std::string error;
    EXPECT_FALSE(Write(refused.path, "new", true, error));
    EXPECT_NE(error.find(refused.path.string() + " " + refused.said), std::string::npos) << error;
    // The same inode number shows that the object was not replaced by a new one, and st_mode holds
    // the file type as well as the permissions.
    const struct stat after = Stat(refused.path);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_uid, before.st_uid);
  }
  // A write that followed the link would have changed this file.
  EXPECT_EQ(Read(target), "kept");
  ::close(sock);
  // A device is only looked at here: a write that went wrong would change it.
  EXPECT_NE(ottools::OutputRefusal("/dev/null").find("/dev/null is a device"), std::string::npos);
  // Only root can give a file away. File permissions do not stop root from writing either, so the
  // refusal has to come from the ownership check.
  if (::geteuid() == 0) {
    const fs::path theirs = Folder() / "theirs.pjl";
    std::ofstream(theirs) << "theirs";
    ASSERT_EQ(::chown(theirs.c_str(), 65534, 65534), 0);
    std::string error;
    EXPECT_FALSE(Write(theirs, "new", true, error));
    EXPECT_NE(error.find("belongs to another user"), std::string::npos) << error;
    EXPECT_EQ(Read(theirs), "theirs");
  }
  ExpectNoStagingFiles();
}

}  // namespace

namespace {

// A folder for a set of output files is taken only where nobody else can
// put a file or link in it; a new one is the user's alone.
TEST_F(OutputFileTest, AnOutputFolderIsTheUsersAloneOrRefused) {
  // With no mask in force, the 0700 below must come from the function itself: a mask of 077 would
  // turn even 0777 into 0700.
  const mode_t mask = ::umask(0);
  std::string error;
  const fs::path made = Folder() / "new" / "pages";
  EXPECT_TRUE(ottools::PrepareOutputFolder(made.string(), error)) << error;
  EXPECT_TRUE(S_ISDIR(Stat(made).st_mode));
  EXPECT_EQ(Stat(made).st_mode & 07777, 0700u);
  ::umask(mask);

  struct Case {
    const char* name;
    mode_t mode;  // 0: not a folder made here
    bool taken;
  };
  // In this table the write bit for others (02) decides: 0755 lacks it and is taken, 0733 has it
  // and is refused. 01777 has it too, but the sticky bit makes it acceptable.
  const Case cases[] = {
      {"own", 0755, true},
      {"group", 0775, true},
      {"sticky", 01777, true},
      {"open", 0777, false},
      {"open-x", 0733, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path folder = Folder() / c.name;
    fs::create_directory(folder);
    // Set by chmod because the mode of a newly created folder is cut by the umask.
    ASSERT_EQ(::chmod(folder.c_str(), c.mode), 0);
    error.clear();
    EXPECT_EQ(ottools::PrepareOutputFolder(folder.string(), error), c.taken) << error;
    // The reason names the folder exactly when it is refused; clearing the text first keeps an
    // earlier reason out of this check.
    EXPECT_EQ(error.find(folder.string()) != std::string::npos, !c.taken) << error;
  }
  // A link to a folder, and a file, are not folders to write in.
  fs::create_directory_symlink(Folder() / "own", Folder() / "link");
  // The folder behind the link was accepted above, so only the link itself can be the cause of the
  // refusal.
  EXPECT_FALSE(ottools::PrepareOutputFolder((Folder() / "link").string(), error));
  EXPECT_NE(error.find("is a link"), std::string::npos) << error;
  std::ofstream(Folder() / "file") << "x";
  EXPECT_FALSE(ottools::PrepareOutputFolder((Folder() / "file").string(), error));
  EXPECT_FALSE(ottools::PrepareOutputFolder("", error));
}

}  // namespace
