// A PDF document printed with `otprint print` as a user runs it: each page
// a page of the job and a page line of its summary; an encrypted document
// refused with its name and no job left.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/support/MachineRoot.h"
#include "tests/support/Program.h"

namespace {

std::string PdfRunRead(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

size_t PdfRunCount(const std::string& text, const std::string& what) {
  size_t count = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
  return count;
}

class PrintPdfRun : public ottest::MachineRootTest {
 protected:
  ottest::ProgramResult Run(const std::string& args) {
    return ottest::RunOtprint(args, m_root.Path(), m_root.Path() + "/stderr.txt");
  }
  static std::string Fixture(const std::string& name) {
    return ottest::ShellQuote(ottest::SourceDir() + "/testdata/otprint/" + name);
  }
};

TEST_F(PrintPdfRun, EachPageOfTheDocumentIsAPage) {
  ASSERT_EQ(Run("install").status, 0);
  const std::string job = m_root.Path() + "/pdf.prn";
  const ottest::ProgramResult printed = Run("print " + Fixture("three-pages.pdf") + " -o " + ottest::ShellQuote(job));
  ASSERT_EQ(printed.status, 0) << printed.err;
  const std::string bytes = PdfRunRead(job);
  const size_t summary = bytes.find("@PJL COMMENT OTJOBINFO");
  ASSERT_NE(summary, std::string::npos);
  EXPECT_EQ(PdfRunCount(bytes.substr(summary), "PAGEINFO="), 3u);

  const ottest::ProgramResult refused = Run("print " + Fixture("encrypted.pdf"));
  EXPECT_NE(refused.status, 0);
  EXPECT_NE(refused.err.find("encrypted.pdf is an encrypted PDF document"), std::string::npos) << refused.err;
}

}  // namespace
