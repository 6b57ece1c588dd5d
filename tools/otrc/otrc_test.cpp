// Runs the otrc program as the build does.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "pal/kernel32/resfile.h"
#include "tests/support/MachineRoot.h"

namespace {

namespace fs = std::filesystem;

// Drives the built otrc binary through the shell and checks what a build sees of it: exit status,
// error text, and the files left in the folder. Each test writes its scripts into the fixture's
// own "rc" folder, runs otrc on them with Run, then reads the results back from the same folder.
// The error output lands there too, in stderr.txt, so it counts among the files of the folder.
class OtrcTest : public ottest::MachineRootTest {
 protected:
  OtrcTest() : m_dir(fs::path(m_root.Path()) / "rc") { fs::create_directories(m_dir); }

  std::string Host(const std::string& name) const { return (m_dir / name).string(); }
  void Write(const std::string& name, const std::string& text) const {
    // The temporary stream closes at the end of the statement, so the text is on disk before otrc
    // starts.
    std::ofstream(Host(name), std::ios::binary) << text;
  }
  // A file that is missing reads as an empty string, not as a failure.
  std::string Read(const std::string& name) const {
    std::ifstream in(Host(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  // Runs otrc; answers its exit status, its error output in `err`.
  int Run(const std::string& args, std::string& err, const std::string& environment = {}) const {
    // `environment` stands before the program, so its NAME=VALUE holds for this one run. Each run
    // overwrites stderr.txt.
    const std::string command =
        environment + " " + ottest::BinaryDir() + "/bin/otrc " + args + " 2>'" + Host("stderr.txt") + "'";
    const int status = std::system(command.c_str());
    err = Read("stderr.txt");
    // -1 for an abnormal end, which matches neither of otrc's failure codes: 1 for a failed
    // compile or write, 2 for wrong usage.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  fs::path m_dir;
};

TEST_F(OtrcTest, WritesTheModuleAndItsDependencies) {
  fs::create_directories(m_dir / "inc");
  Write("inc/ids.h", "#define IDS_HELLO 5\n");
  Write("main.rc", "#include \"ids.h\"\nSTRINGTABLE BEGIN IDS_HELLO \"hello\" END\n");
  std::string err;
  // ids.h lies in inc, not beside main.rc, so the include is found only through -I.
  ASSERT_EQ(Run("-I '" + Host("inc") + "' -D UNUSED=1 --depfile '" + Host("main.d") + "' -o '" + Host("main.dll") +
                    "' '" + Host("main.rc") + "'",
                err),
            0)
      << err;
  const std::string module = Read("main.dll");
  const auto view = pal::res::ResFileView::Open(std::span(reinterpret_cast<const BYTE*>(module.data()), module.size()));
  ASSERT_TRUE(view);
  ASSERT_EQ(view->Count(), 1u);
  // Type 6 is RT_STRING; string 5 falls in the first block of sixteen, hence a single entry.
  EXPECT_EQ(view->TypeOf(view->Entry(0)), pal::res::ResKey::Id(6));
  const std::string depfile = Read("main.d");
  // Compares unescaped, so the folder's path must hold no blank, "#" or "$".
  EXPECT_EQ(depfile.rfind(Host("main.dll") + ":", 0), 0u) << depfile;
  EXPECT_NE(depfile.find("ids.h"), std::string::npos) << depfile;
  EXPECT_FALSE(fs::exists(Host("main.dll.tmp")));
}

TEST_F(OtrcTest, AMalformedScriptFailsWithItsLineAndWritesNothing) {
  Write("bad.rc", "STRINGTABLE\nBEGIN\n  1 \"one\"\n  two \"2\"\nEND\n");
  std::string err;
  EXPECT_EQ(Run("-o '" + Host("bad.dll") + "' '" + Host("bad.rc") + "'", err), 1);
  EXPECT_NE(err.find("bad.rc(4): error: 'two' is not defined"), std::string::npos) << err;
  EXPECT_FALSE(fs::exists(Host("bad.dll")));
  EXPECT_EQ(Run("'" + Host("bad.rc") + "'", err), 2) << "no output named";
  EXPECT_NE(err.find("usage: otrc"), std::string::npos);
}

TEST_F(OtrcTest, AFullDiskOrAFolderLeavesTheOldModuleAndNothingElse) {
  Write("main.rc", "STRINGTABLE BEGIN 1 \"hello, a text longer than the limit\" END\n");
  std::string err;
  ASSERT_EQ(Run("-o '" + Host("main.dll") + "' '" + Host("main.rc") + "'", err), 0) << err;
  const std::string before = Read("main.dll");
  // Another text, so that a replaced module would differ from `before`.
  Write("main.rc", "STRINGTABLE BEGIN 1 \"changed, and again longer than the limit\" END\n");
  EXPECT_EQ(Run("-o '" + Host("main.dll") + "' '" + Host("main.rc") + "'", err, "OT_FAULT_WRITE_LIMIT=16"), 1);
  EXPECT_NE(err.find("not enough space on the disk"), std::string::npos) << err;
  EXPECT_EQ(Read("main.dll"), before);
  fs::create_directories(m_dir / "folder.rc");
  EXPECT_EQ(Run("-o '" + Host("main.dll") + "' '" + Host("folder.rc") + "'", err), 1);
  EXPECT_NE(err.find("is a folder, not a script"), std::string::npos) << err;
  EXPECT_EQ(Read("main.dll"), before);
  // Nor over a FIFO, which is not opened either.
  ASSERT_EQ(::mkfifo(Host("fifo.dll").c_str(), 0644), 0);
  // The script is valid here, so the failure comes from the output path.
  EXPECT_EQ(Run("-o '" + Host("fifo.dll") + "' '" + Host("main.rc") + "'", err), 1);
  EXPECT_NE(err.find(Host("fifo.dll") + " is a FIFO"), std::string::npos) << err;
  EXPECT_TRUE(fs::is_fifo(m_dir / "fifo.dll"));
  fs::remove(m_dir / "fifo.dll");
  // Only what was there before: no staging file is left.
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(m_dir)) names.push_back(entry.path().filename().string());
  // Directory iteration has no fixed order.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"folder.rc", "main.dll", "main.rc", "stderr.txt"}));
}

}  // namespace
