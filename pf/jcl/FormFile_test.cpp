/*
 * Writes form files into the machine root, opens them with COtFormFile and checks where LocateBody
 * puts the body. The cases sit on both sides of its two limits, the 2,048-byte header line and the
 * 2,048-byte window at the file's end, and include files that bring their own job summary. The
 * name test needs no print data, since GetFormName works on the path and extension that OpenForm
 * kept.
 */
#include "pf/jcl/FormFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "pal/base/machine.h"
#include "tests/support/MachineRoot.h"

namespace Otpf {
namespace {

// A missing fixture yields an empty string and no error, so callers assert that the result is not
// empty.
std::string ReadFixture(const std::string& name) {
  std::ifstream in(ottest::SourceDir() + "/testdata/forms/" + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class FormFileTest : public ottest::MachineRootTest {
 protected:
  // The bytes as a form file of the machine root; its Windows path.
  WString Place(const std::string& bytes, const WString& name = W("C:\\forms\\form.prn")) {
    const std::string host = pal::MapPath(name.c_str());
    std::filesystem::create_directories(std::filesystem::path(host).parent_path());
    // The stream is a temporary that closes at the end of the statement, so the bytes are written
    // before the form is opened. Opening truncates, so the cases of a loop can reuse one name.
    std::ofstream(host, std::ios::binary) << bytes;
    return name;
  }
};

TEST_F(FormFileTest, TheFixturesLocateAsTheirShapeSays) {
  const std::string body = ReadFixture("body.bin");
  ASSERT_FALSE(body.empty());
  const struct {
    const char* file;
    int kind;  // 0: rejected
  } kCases[] = {
      {"enter-language.prn", kFormBodyEnterLanguage}, {"printer-language.prn", kFormBodyPrinterLanguage},
      {"with-summary.prn", kFormBodyWithSummary},     {"line-2048.prn", kFormBodyEnterLanguage},
      {"line-2049.prn", 0},                            {"long-tail.prn", 0},
      {"zero-in-tail.prn", 0},                         {"no-language.prn", 0},
  };
  for (const auto& c : kCases) {
    const std::string bytes = ReadFixture(c.file);
    ASSERT_FALSE(bytes.empty()) << c.file;
    COtFormFile form;
    ASSERT_TRUE(form.OpenForm(Place(bytes).c_str(), COtFile::modeRead, W(".prn"))) << c.file;
    EXPECT_EQ(form.LocateBody(), c.kind != 0) << c.file;
    EXPECT_EQ(form.GetBodyKind(), c.kind) << c.file;
    if (c.kind == 0) continue;
    EXPECT_EQ(form.GetFileSize(), bytes.size()) << c.file;
    // Cuts out what a job would send: up to the exit sequence for kinds 1 and 2, to the file's end
    // for kind 3.
    const std::string sent = bytes.substr(form.GetBodyStart(), form.GetSendEnd() - form.GetBodyStart());
    if (c.kind == kFormBodyWithSummary) {
      EXPECT_TRUE(sent.starts_with(body) && sent.ends_with("@PJL COMMENT OTJOBINFO END\n@PJL EOJ\n")) << c.file;
      EXPECT_EQ(bytes.substr(form.GetBodyEnd(), 9), "\x1B%-12345X") << c.file;
    } else {
      EXPECT_EQ(sent, body) << c.file;
    }
  }
}

// The string end takes 18 bytes, so 2,030 filler bytes put its escape on the first byte of the
// window and 2,031 put it one byte before. A carriage return is an ordinary character of a line
// until the line is full; then a line feed must follow it.
TEST_F(FormFileTest, LineLimitsAndTheTailWindow) {
  const std::string language = "@PJL ENTER LANGUAGE=RZL\n";
  const std::string end = "\x1B%-12345X@PJL EOJ\n";
  const struct {
    std::string bytes;
    bool located;
  } kCases[] = {
      {std::string(2048, 'a') + "\n" + language + "B" + end, true},
      {std::string(2048, 'a') + "\r\n" + language + "B" + end, true},
      {std::string(2048, 'a') + "\r" + language + "B" + end, false},
      {std::string(2049, 'a') + "\n" + language + "B" + end, false},
      // A language line that is itself the long line.
      {"@PL>" + std::string(2044, 'a') + "\r\nB" + end, true},
      // The exit sequence as the first of the last 2,048 bytes, and one before.
      {language + "B" + end + std::string(2048 - end.size(), 'x'), true},
      {language + "B" + end + std::string(2049 - end.size(), 'x'), false},
      // Only the header's own exit sequence: no body end.
      {"\x1B%-12345X" + language + "B", false},
      // An empty file, and a language line at its very end.
      {"", false},
      {language, false},
      // The exit sequence right after the language line: an empty body.
      {language + end, false},
      {"@PL>\n" + end, false},
      // The same with the file's own summary after it: the body is the
      // summary and trailer, sent to the file's end.
      {language + end + "@PJL COMMENT OTJOBINFO END\n@PJL EOJ\n", true},
  };
  for (size_t i = 0; i < std::size(kCases); ++i) {
    COtFormFile form;
    ASSERT_TRUE(form.OpenForm(Place(kCases[i].bytes).c_str(), COtFile::modeRead, W(".prn")));
    const bool located = form.LocateBody();
    EXPECT_EQ(located, kCases[i].located) << i;
    if (!located) continue;
    EXPECT_LT(form.GetBodyStart(), form.GetSendEnd()) << i;
    EXPECT_LE(form.GetSendEnd(), kCases[i].bytes.size()) << i;
  }
}

// Here the summary text follows the exit sequence directly, so the backward scan sees no line feed
// before it and the file keeps kind 2. The send end is then the escape's offset, 25, which is the
// size of head.
TEST_F(FormFileTest, TheSummaryCountsOnlyAfterALineFeed) {
  const std::string head = "@PJL ENTER LANGUAGE=RZL\nB";
  COtFormFile form;
  ASSERT_TRUE(form.OpenForm(Place(head + "\x1B%-12345X@PJL COMMENT OTJOBINFO END\n").c_str(), 0, W(".prn")));
  ASSERT_TRUE(form.LocateBody());
  EXPECT_EQ(form.GetBodyKind(), kFormBodyEnterLanguage);
  EXPECT_EQ(form.GetSendEnd(), head.size());
}

// A five-character .abcd begins 5 before the end and stays, .ABC stays because the search is
// case-sensitive, and of .abc.abc just the last part goes.
TEST_F(FormFileTest, NamesComeFromThePathWithoutTheExtension) {
  const struct {
    const WCHAR* path;
    const WCHAR* extension;
    const WCHAR* name;
  } kCases[] = {
      {W("C:\\forms\\LOGO.abc"), W(".abc"), W("LOGO")},
      {W("C:\\forms\\LOGO.abc"), W(".prn"), W("LOGO.abc")},
      {W("C:\\forms\\LOGO.abc.abc"), W(".abc"), W("LOGO.abc")},
      {W("C:\\forms\\.abc.x"), W(".abc"), W(".abc.x")},
      {W("C:\\forms\\LOGO.ABC"), W(".abc"), W("LOGO.ABC")},
      {W("C:\\LOGO.abcd"), W(".abcd"), W("LOGO.abcd")},
      {W("C:\\forms\\sub\\a.prn"), W(".prn"), W("a")},
  };
  for (const auto& c : kCases) {
    COtFormFile form;
    ASSERT_TRUE(form.OpenForm(Place("x", c.path).c_str(), COtFile::modeRead, c.extension));
    EXPECT_EQ(form.GetFormName(), WString(c.name));
  }
}

// OpenForm stores the path before it tries to open but the extension after success, so a failed
// call leaves a path without an extension. LocateBody then stops at its IsOpen check.
TEST_F(FormFileTest, AMissingFileOpensNothingAndLocatesNothing) {
  COtFormFile form;
  EXPECT_FALSE(form.OpenForm(W("C:\\forms\\missing.prn"), COtFile::modeRead, W(".prn")));
  EXPECT_TRUE(form.GetExtension().empty());
  EXPECT_EQ(form.GetPath(), WString(W("C:\\forms\\missing.prn")));
  EXPECT_FALSE(form.LocateBody());
}

}  // namespace
}  // namespace Otpf
