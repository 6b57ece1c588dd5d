/*
 * Checks how the machine root is chosen and laid out on disk, and how Windows paths are translated
 * to host paths below it and back. The fixture tests work on the root that m_root holds: Root()
 * gives its path and Host() extends it, so expectations read as short relative paths. Several
 * tests build a small tree with std::filesystem and compare MapPath's answer with the spelling on
 * disk; some also go through GetFileAttributesW or CreateFileW to see that the file functions
 * agree. The default-root test stands outside the fixture because it needs OT_SYSROOT unset.
 */
#include "pal/base/machine.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "pal/base/utf.h"
#include <windows.h>
#include "tests/support/MachineRoot.h"
#include "tests/support/ScopedEnv.h"

namespace {

namespace fs = std::filesystem;

class MachineTest : public ottest::MachineRootTest {
 protected:
  std::string Root() const { return m_root.Path(); }
  // Joins with one slash and does not normalise, so Host("c/a/../b") hands its dots unchanged to
  // UnmapPath.
  std::string Host(const std::string& below) const { return Root() + "/" + below; }
};

TEST_F(MachineTest, RootComesFromTheEnvironmentOnEveryCall) {
  EXPECT_EQ(pal::MachineRoot(), Root());
  {
    // The inner scope switches to another root and its end must bring the first one back; a root
    // cached at first use would fail one of these checks.
    ottest::ScopedMachineRoot other;
    EXPECT_EQ(pal::MachineRoot(), other.Path());
    EXPECT_EQ(pal::MapPath(u"C:\\x"), other.Path() + "/c/x");
  }
  EXPECT_EQ(pal::MachineRoot(), Root());
}

TEST_F(MachineTest, FirstUseLaysOutTheStandardFolders) {
  // Nothing in this test creates a folder itself: the calls into pal alone must have made the ones
  // checked below.
  const std::string root = pal::MachineRoot();
  const std::string user = pal::utf::ToUtf8(WStringView(pal::UserName()));
  for (const std::string& folder : std::vector<std::string>{"c/Windows", "c/Windows/System32", "c/Windows/System32/spool/drivers/x64/3",
                                   "c/Users/" + user + "/AppData/Local/Temp", "c/Users/" + user + "/AppData/Roaming"})
    EXPECT_TRUE(fs::is_directory(root + "/" + folder)) << folder;
  EXPECT_EQ(pal::TempDirectory(), u"C:\\Users\\" + pal::UserName() + u"\\AppData\\Local\\Temp");
  // Maps the reported driver folder to the host, which ties the Windows name to the folder checked
  // above.
  EXPECT_EQ(pal::MapPath(pal::DriverDirectory().c_str()), root + "/c/Windows/System32/spool/drivers/x64/3");
}

// Without OT_SYSROOT the root is the user's own, in the user's data folder
// (never a folder under the shared /tmp).
TEST(MachineRootDefault, IsAPrivatePerUserFolder) {
  ottest::ScopedMachineRoot scratch;  // a private folder for the data folders
  const ottest::ScopedEnv sysroot("OT_SYSROOT", nullptr);

  // The value ends in a slash, yet the expected root has a single one before "otdriver": joining
  // must not double it.
  ottest::ScopedEnv dataHome("XDG_DATA_HOME", scratch.Path() + "/data/");
  ottest::ScopedEnv home("HOME");
  const std::string root = pal::MachineRoot();
  EXPECT_EQ(root, scratch.Path() + "/data/otdriver/root");
  EXPECT_EQ(pal::DefaultMachineRootPath(), root);
  struct stat st{};
  // With lstat a symbolic link at this path would fail the S_ISDIR check instead of being
  // followed.
  EXPECT_EQ(lstat(root.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_uid, geteuid());
  EXPECT_EQ(st.st_mode & 077, 0u);  // nobody else's business

  // A relative XDG_DATA_HOME is ignored, as the XDG base-directory rules say: HOME.
  dataHome.Set("relative");
  home.Set(scratch.Path() + "/home");
  EXPECT_EQ(pal::DefaultMachineRootPath(), scratch.Path() + "/home/.local/share/otdriver/root");
  // With neither variable left to build on, the answer is an empty string, not a made-up folder.
  dataHome.Set(nullptr);
  home.Set(nullptr);
  EXPECT_EQ(pal::DefaultMachineRootPath(), "");
}

TEST_F(MachineTest, MapsWindowsPathsUnderTheRoot) {
  ASSERT_TRUE(SetCurrentDirectoryW(u"C:\\Windows"));
  struct Case {
    const char16_t* windows;
    const char* host;
  };
  const Case cases[] = {
      {u"C:\\Windows\\x.txt", "c/Windows/x.txt"},
      {u"c:/windows/SYSTEM32/New.TXT", "c/Windows/System32/New.TXT"},  // existing parts take the stored case
      {u"\\\\?\\C:\\Windows", "c/Windows"},
      {u"C:\\..\\..\\x", "c/x"},                                    // never above the drive
      {u"C:\\Windows\\..\\..\\..\\Users", "c/Users"},
      {u"C:\\a\\.\\b\\..\\c", "c/a/c"},
      {u"relative.txt", "c/Windows/relative.txt"},                   // the current directory
      {u"..\\up.txt", "c/up.txt"},
      {u"\\rooted.txt", "c/rooted.txt"},
      {u"D:\\data", "d/data"},
      {u"C:\\", "c"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(pal::MapPath(c.windows), Host(c.host)) << testing::PrintToString(std::u16string(c.windows));
}

TEST_F(MachineTest, RefusesPathsWithoutAPlaceInTheMachine) {
  // A refusal is the empty string, which cannot be confused with a mapped path, as those begin
  // with the root.
  for (const char16_t* path : {u"", u"\\\\server\\share\\x", u"\\\\.\\pipe\\x", u"C:\\a|b", u"C:\\what?", u"C:\\a:b"})
    EXPECT_EQ(pal::MapPath(path), "") << testing::PrintToString(std::u16string(path));
  // The cast selects the wide overload; a bare nullptr would fit the LPCSTR one equally well and
  // not compile.
  EXPECT_EQ(pal::MapPath(static_cast<LPCWSTR>(nullptr)), "");
}

TEST_F(MachineTest, MatchesEveryExistingComponentWithoutCase) {
  fs::create_directories(Host("c/Program Files/Maker Ü"));
  // The temporary stream is destroyed at the end of the statement, so the file is closed before
  // the mapping looks for it.
  std::ofstream(Host("c/Program Files/Maker Ü/Setup.INI")) << "x";
  // The folder holds a capital Ü and the request a small one (U+00FC), so folding ASCII letters
  // alone would miss it.
  EXPECT_EQ(pal::MapPath(u"C:\\PROGRAM FILES\\maker \u00FC\\setup.ini"), Host("c/Program Files/Maker Ü/Setup.INI"));
  // Below a missing folder the names stay as given.
  EXPECT_EQ(pal::MapPath(u"C:\\program files\\Missing\\Sub"), Host("c/Program Files/Missing/Sub"));
}

TEST_F(MachineTest, PrefersTheExactSpellingAmongNamesDifferingInCase) {
  fs::create_directories(Host("c/dir"));
  // Both files can exist only on a host file system that tells case apart.
  std::ofstream(Host("c/dir/Name")) << "1";
  std::ofstream(Host("c/dir/NAME")) << "2";
  EXPECT_EQ(pal::MapPath(u"C:\\dir\\NAME"), Host("c/dir/NAME"));
  EXPECT_EQ(pal::MapPath(u"C:\\dir\\Name"), Host("c/dir/Name"));
  // Neither file is spelled "name", so the lower byte wins: "A" (0x41) comes before "a" (0x61),
  // which gives NAME.
  EXPECT_EQ(pal::MapPath(u"C:\\dir\\name"), Host("c/dir/NAME"));  // byte order decides
}

TEST_F(MachineTest, ResolvesThroughLinksAndShadowedNames) {
  fs::create_directories(Host("c/Data/SUB"));
  std::ofstream(Host("c/Data/Sub")) << "a file";  // the exact spelling shadows the folder
  std::ofstream(Host("c/Data/SUB/inner.txt")) << "x";
  fs::create_directories(Host("c/Real/Deep"));
  std::ofstream(Host("c/Real/Deep/File.txt")) << "x";
  fs::create_directory_symlink(Host("c/Real"), Host("c/Linked"));
  // The target is not created, so the link exists while what it points to does not.
  fs::create_symlink(Host("c/nowhere"), Host("c/Data/dangling"));
  struct Case {
    const char16_t* windows;
    const char* host;
    DWORD error;  // of GetFileAttributesW; 0: the file is there
  };
  // "Data\Sub" hits the file exactly, and nothing can lie below a file. "Data\sub" matches neither
  // spelling exactly, so byte order picks the folder SUB ("U" is 0x55, "u" 0x75) and the inner
  // file is found.
  const Case cases[] = {
      {u"C:\\Data\\Sub\\inner.txt", "c/Data/Sub/inner.txt", ERROR_PATH_NOT_FOUND},
      {u"C:\\Data\\sub\\inner.txt", "c/Data/SUB/inner.txt", 0},
      {u"C:\\Data\\SUB\\INNER.TXT", "c/Data/SUB/inner.txt", 0},
      {u"C:\\linked\\deep\\file.TXT", "c/Linked/Deep/File.txt", 0},
      {u"C:\\Linked\\Deep\\File.txt", "c/Linked/Deep/File.txt", 0},
      {u"C:\\Linked\\Deep\\new.txt", "c/Linked/Deep/new.txt", ERROR_FILE_NOT_FOUND},
      {u"C:\\DATA\\Dangling", "c/Data/dangling", ERROR_FILE_NOT_FOUND},
      {u"C:\\Data\\dangling\\below", "c/Data/dangling/below", ERROR_PATH_NOT_FOUND},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::u16string(c.windows)));
    EXPECT_EQ(pal::MapPath(c.windows), Host(c.host));
    // Cleared first, so that an error left by an earlier call cannot pass for this one's.
    SetLastError(0);
    const DWORD attributes = GetFileAttributesW(c.windows);
    EXPECT_EQ(attributes == INVALID_FILE_ATTRIBUTES ? GetLastError() : 0u, c.error);
  }
}

TEST_F(MachineTest, ARootMadeAnewUnderTheSameNameIsLaidOutAgain) {
  // Has the root laid out once, so that a layout remembered by path alone would wrongly count as
  // done for the folder remade below.
  ASSERT_EQ(pal::MachineRoot(), Root());
  ASSERT_TRUE(fs::is_directory(Host("c/Windows")));
  fs::remove_all(Root());
  ASSERT_TRUE(fs::create_directory(Root()));
  // The new root is therefore not empty, and finding something in it must not be taken for a
  // finished layout.
  ASSERT_TRUE(fs::create_directory(Host(".pal")));  // as the database makes it on its own
  // Creating a file does not create its folder, so this succeeds only if C:\Windows has been laid
  // out again by then.
  HANDLE h = CreateFileW(u"C:\\Windows\\x.txt", GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  CloseHandle(h);
  EXPECT_TRUE(fs::is_regular_file(Host("c/Windows/x.txt")));
  EXPECT_TRUE(fs::is_directory(Host("c/Windows/System32/spool/drivers/x64/3")));
  EXPECT_TRUE(fs::is_directory(Host(".pal")));
}

TEST_F(MachineTest, MapsAnsiPaths) {
  EXPECT_EQ(pal::MapPath("C:\\WINDOWS\\a.txt"), Host("c/Windows/a.txt"));
  EXPECT_EQ(pal::MapPath(static_cast<LPCSTR>(nullptr)), "");
}

TEST_F(MachineTest, UnmapsHostPaths) {
  EXPECT_EQ(pal::UnmapPath(Host("c/Windows/System32")), u"C:\\Windows\\System32");
  // Only a drive folder comes back with a closing separator; the trailing slash of "d/x/" is
  // dropped.
  EXPECT_EQ(pal::UnmapPath(Host("c")), u"C:\\");
  EXPECT_EQ(pal::UnmapPath(Host("d/x/")), u"D:\\x");
  EXPECT_EQ(pal::UnmapPath(Host("c/a/../b")), u"C:\\b");
  // Each é is two UTF-8 bytes on the host and one UTF-16 unit in the result.
  EXPECT_EQ(pal::UnmapPath(Host("c/\xC3\xA9t\xC3\xA9")), u"C:\\\u00E9t\u00E9");
  EXPECT_EQ(pal::UnmapPath(Root()), u"");           // the root is no drive
  EXPECT_EQ(pal::UnmapPath(Host(".pal/locks")), u"");  // bookkeeping is not reachable
  EXPECT_EQ(pal::UnmapPath("/usr/lib"), u"");
  EXPECT_EQ(pal::UnmapPath(Root() + "x/c/y"), u"");   // a sibling with the same prefix
}

}  // namespace
