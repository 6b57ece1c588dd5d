// Runs the otdxd program as a user would, on host files.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "pf/description/DxdImage.h"
#include "pf/description/DxdTree.h"
#include "tests/support/MachineRoot.h"
#include "tests/support/Program.h"

namespace {

namespace fs = std::filesystem;

using Result = ottest::ProgramResult;

// Gives each test a host folder of its own inside the machine root. The tests write sources there,
// run the real program on their host paths, and compare its status, output and files.
class OtdxdTest : public ottest::MachineRootTest {
 protected:
  // The machine root belongs to the base class and so exists before m_dir is formed from it. The
  // sub folder is there for the include test.
  OtdxdTest() : m_dir(fs::path(m_root.Path()) / "host") { fs::create_directories(m_dir / "sub"); }

  std::string Host(const std::string& name) const { return (m_dir / name).string(); }

  // The temporary stream is closed at the end of the statement, so the file is complete before a
  // program is started on it. Binary mode keeps the line ends as given.
  void Write(const std::string& name, const std::string& text) const {
    std::ofstream(Host(name), std::ios::binary) << text;
  }
  std::string Read(const std::string& name) const {
    std::ifstream in(Host(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  // Runs otdxd with the arguments (already quoted where needed).
  Result Run(const std::string& args) const {
    // The error text passes through stderr.txt in the test's own folder, so a test that lists the
    // folder will meet that file too.
    return ottest::RunProgram(ottest::BinaryDir() + "/bin/otdxd " + args, Host("stderr.txt"));
  }

  std::string Q(const std::string& name) const { return "'" + Host(name) + "'"; }

  fs::path m_dir;
};

TEST_F(OtdxdTest, CompileWritesTheImageOfTheMergedSources) {
  // The include path mixes both slashes and a step upwards, and the macro M is defined in the
  // including file but used in the included one, where it must become mv.
  Write("main.dxd", "#define M mv\n*INCLUDE: sub/../sub\\inc.dxdi\n*Feature: F {\n*Option: A\n}\n");
  Write("sub/inc.dxdi", "*Inc: M\n");
  Write("more.dxdt", "*Feature: F {\n*Option: B\n}\n");

  const Result compiled = Run("compile " + Q("main.dxd") + " " + Q("more.dxdt") + " -o " + Q("out.dxdb"));
  ASSERT_EQ(compiled.status, 0) << compiled.err;
  EXPECT_EQ(compiled.err, "");

  // The same bytes as the framework builds in-process.
  ottest::ScopedMachineRoot inProcess;
  // The include is written out in place and the second source appended, so equal bytes show that
  // merging files gives the same image as one continuous text.
  const std::string mainText = "#define M mv\n*Inc: M\n*Feature: F {\n*Option: A\n}\n*Feature: F {\n*Option: B\n}\n";
  fs::create_directories(fs::path(inProcess.Path()) / "c");
  std::ofstream(fs::path(inProcess.Path()) / "c" / "all.dxd", std::ios::binary) << mainText;
  Otpf::CDxdTree tree(W("C:\\all.dxd"));
  const std::vector<BYTE> expected = Otpf::DxdImage(tree).GetBytes();
  EXPECT_EQ(Read("out.dxdb"), std::string(expected.begin(), expected.end()));

  // Dumping the image gives the tree of the text sources.
  const Result fromText = Run("dump " + Q("main.dxd") + " " + Q("more.dxdt"));
  const Result fromImage = Run("dump " + Q("out.dxdb"));
  ASSERT_EQ(fromText.status, 0) << fromText.err;
  ASSERT_EQ(fromImage.status, 0) << fromImage.err;
  EXPECT_EQ(fromText.out, "*Inc: mv\n*Feature: F {\n  *Option: A\n  *Option: B\n}\n");
  EXPECT_EQ(fromImage.out, fromText.out);

  // An image is a source like text.
  Write("last.dxd", "*Inc: changed\n");
  // A later source replaces the value of an existing key, and the key keeps its place at the top.
  const Result merged = Run("dump " + Q("out.dxdb") + " " + Q("last.dxd"));
  EXPECT_EQ(merged.out, "*Inc: changed\n*Feature: F {\n  *Option: A\n  *Option: B\n}\n");
}

TEST_F(OtdxdTest, ErrorsPrintTheirMessageAndFail) {
  Write("braces.dxd", "*K: v\n}\n");
  Result r = Run("dump " + Q("braces.dxd"));
  EXPECT_NE(r.status, 0);
  // Syntax errors carry the bare file name and a line. The errors about whole files further down
  // carry a full path, which the program turns from its Z: form back into the host path.
  EXPECT_EQ(r.err, "otdxd: braces.dxd:2: too many close braces\n");
  EXPECT_EQ(r.out, "");

  Write("open.dxd", "*F: x {\n");
  r = Run("compile " + Q("open.dxd") + " -o " + Q("open.dxdb"));
  EXPECT_NE(r.status, 0);
  EXPECT_EQ(r.err, "otdxd: open.dxd:1: lack of close brace\n");
  // The sources are read completely before any output is started, so a parse error creates no
  // image.
  EXPECT_FALSE(fs::exists(Host("open.dxdb")));

  r = Run("dump " + Q("none.dxd"));
  EXPECT_NE(r.status, 0);
  EXPECT_EQ(r.err, "otdxd: " + Host("none.dxd") + " is not found\n");

  Write("inc.dxd", "*INCLUDE: gone.dxdi\n");
  r = Run("dump " + Q("inc.dxd"));
  EXPECT_NE(r.status, 0);
  EXPECT_EQ(r.err, "otdxd: " + Host("gone.dxdi") + " is not found\n");

  Write("self.dxd", "*INCLUDE: self.dxd\n");
  r = Run("dump " + Q("self.dxd"));
  EXPECT_NE(r.status, 0);
  EXPECT_EQ(r.err, "otdxd: " + Host("self.dxd") + " is included recursively\n");

  Write("bad.dxdb", std::string(2, '\0') + std::string(60, 'x'));
  r = Run("dump " + Q("bad.dxdb"));
  EXPECT_NE(r.status, 0);
  EXPECT_EQ(r.err, "otdxd: " + Host("bad.dxdb") + " is not a valid description image\n");
}

TEST_F(OtdxdTest, WrongArgumentsShowUsage) {
  Write("a.dxd", "*K: v\n");
  // The cases are, in order: no command, no file, no output, -o without a name, and an unknown
  // command.
  for (const std::string& args : {std::string(""), std::string("dump"), "compile " + Q("a.dxd"),
                                 "compile " + Q("a.dxd") + " -o", "frobnicate " + Q("a.dxd")}) {
    const Result r = Run(args);
    EXPECT_EQ(r.status, 2) << args;
    EXPECT_NE(r.err.find("usage: otdxd"), std::string::npos) << args;
  }
}

TEST_F(OtdxdTest, AFailedCompileLeavesTheOldImageAndNothingElse) {
  Write("a.dxd", "*ModelName: A\n*Feature: F {\n*Option: X\n}\n");
  ASSERT_EQ(Run("compile " + Q("a.dxd") + " -o " + Q("a.dxdb")).status, 0);
  const std::string before = Read("a.dxdb");
  Write("a.dxd", "*ModelName: Again\n");
  // The variable must stand before the program's name, which Run does not allow, so the shell
  // command is built here. The limit makes the write fail as on a full disk.
  const std::string command = "OT_FAULT_WRITE_LIMIT=8 " + ottest::BinaryDir() + "/bin/otdxd compile " + Q("a.dxd") +
                              " -o " + Q("a.dxdb") + " 2>" + Q("err.txt");
  const int status = std::system(command.c_str());
  // The value from std::system is a wait status, and the exit code has to be taken out of it; -1
  // marks a program that did not exit normally.
  EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 1);
  EXPECT_NE(Read("err.txt").find("not enough space on the disk"), std::string::npos) << Read("err.txt");
  EXPECT_EQ(Read("a.dxdb"), before);
  for (const auto& entry : fs::directory_iterator(m_dir)) {
    EXPECT_EQ(entry.path().filename().string().find(".~stage"), std::string::npos) << entry.path();
  }
}

// -o takes a new file or a file to replace; "-" is the standard output;
// a folder is refused and left as it was.
TEST_F(OtdxdTest, TheImageGoesToAFileOrTheStandardOutputNeverOverAFolder) {
  Write("a.dxd", "*Feature: F {\n*Option: A\n}\n");
  ASSERT_EQ(Run("compile " + Q("a.dxd") + " -o " + Q("a.dxdb")).status, 0);
  const Result out = Run("compile " + Q("a.dxd") + " -o -");
  ASSERT_EQ(out.status, 0) << out.err;
  // Equal bytes also prove that nothing but the image is printed to the standard output.
  EXPECT_EQ(out.out, Read("a.dxdb"));
  fs::create_directories(m_dir / "folder");
  const Result folder = Run("compile " + Q("a.dxd") + " -o " + Q("folder"));
  EXPECT_EQ(folder.status, 1);
  EXPECT_NE(folder.err.find(Host("folder") + " is a folder"), std::string::npos) << folder.err;
  EXPECT_TRUE(fs::is_directory(m_dir / "folder"));
  EXPECT_TRUE(fs::is_empty(m_dir / "folder"));
}

TEST_F(OtdxdTest, DumpIsLinearInDepth) {
  constexpr int kDepth = 20000;
  std::string text;
  for (int i = 0; i < kDepth; ++i) text += "*F: x {\n";
  text += std::string(kDepth, '}') + "\n";
  Write("deep.dxd", text);
  const Result result = Run("dump " + Q("deep.dxd"));
  ASSERT_EQ(result.status, 0) << result.err;
  // The source is 180001 bytes, so the limit is about 7.2 million. Indenting every level by two
  // spaces would take some 400 million for the opening lines alone.
  EXPECT_LT(result.out.size(), text.size() * 40);
}

}  // namespace
