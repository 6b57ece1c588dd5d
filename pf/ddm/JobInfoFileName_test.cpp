/*
 * Pins the exact text of the name, since programs that derive it separately must agree on every
 * digit. The first tests build job records in memory and compare parts of the hexadecimal text
 * with expected fields. The last one spools a real job on a sample printer and reads it through
 * two handles.
 */
#include "pf/ddm/JobInfoFileName.h"

#include <gtest/gtest.h>

#include <winspool.h>
#include "pf/common/TextHelpers.h"
#include "tests/support/MachineRoot.h"
#include "tests/support/SamplePrinter.h"

namespace {

JOB_INFO_1W Job(const WCHAR* user, const WCHAR* machine, WORD milliseconds = 0x0A0B) {
  JOB_INFO_1W job{};
  job.pUserName = const_cast<LPWSTR>(user);
  job.pMachineName = const_cast<LPWSTR>(machine);
  // SYSTEMTIME puts the day of the week between month and day, so the 0 is the weekday and 31 the
  // day. The weekday does not enter the name.
  job.Submitted = SYSTEMTIME{2026, 12, 0, 31, 23, 59, 58, milliseconds};
  return job;
}

WString NameOf(const JOB_INFO_1W& job) {
  Otpf::CJobInfoFileName name;
  EXPECT_EQ(name.SetFromJob(job), S_OK);
  WString text;
  EXPECT_EQ(name.Format(text), S_OK);
  return text;
}

// Hex of UTF-16LE characters padded with zero characters to `chars`.
std::string HexField(const std::string& ascii, size_t chars) {
  std::string hex;
  static const char digits[] = "0123456789ABCDEF";
  for (size_t i = 0; i < chars; ++i) {
    const unsigned char c = i < ascii.size() ? static_cast<unsigned char>(ascii[i]) : 0;
    hex += digits[c >> 4];
    hex += digits[c & 15];
    // The high byte of an ASCII character is zero and comes second in UTF-16LE; the helper
    // therefore suits ASCII names alone.
    hex += "00";
  }
  return hex;
}

TEST(JobInfoFileNameTest, NameIsTheHexOfTheJobsIdentity) {
  const WString name = NameOf(Job(W("alice"), W("HOST1")));
  ASSERT_EQ(name.size(), Otpf::CJobInfoFileName::kNameLength);
  // Year 2026 = 0x07EA little-endian, then month, day, hour, minute, second,
  // and the milliseconds 0x0A0B little-endian.
  const std::string expected = "EA070C1F173B3A0B0A" + HexField("alice", 21) + HexField("HOST1", 16) + ".fif";
  EXPECT_EQ(name, Otpf::Utf8ToWide(expected));
}

TEST(JobInfoFileNameTest, NamesAreCutAsTheIdentityDemands) {
  struct Case {
    const WCHAR* user;
    const WCHAR* machine;
    std::string userField;
    std::string machineField;
  } cases[] = {
      {W("abcdefghijklmnopqrstu"), W("M"), "bcdefghijklmnopqrstu", "M"},  // 21 characters: the last 20
      {W("abcdefghijklmnopqrst"), W("M"), "abcdefghijklmnopqrst", "M"},   // 20: all
      {W("u"), W("MACHINE-NAME-0123"), "u", "MACHINE-NAME-01"},            // 17: the first 15
      {W("u"), W("MACHINE-NAME-01"), "u", "MACHINE-NAME-01"},
      {nullptr, nullptr, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.userField);
    const std::string name = Otpf::WideToUtf8(NameOf(Job(c.user, c.machine)));
    // Two digits stand for one byte: the user name begins at byte 9, digit 18, and its 21
    // characters take 42 bytes, 84 digits.
    EXPECT_EQ(name.substr(18, 84), HexField(c.userField, 21));
    // The machine name begins at byte 51, digit 102, and its 16 characters take 32 bytes, 64
    // digits.
    EXPECT_EQ(name.substr(102, 64), HexField(c.machineField, 16));
  }
}

TEST(JobInfoFileNameTest, MillisecondsTellJobsApart) {
  EXPECT_NE(NameOf(Job(W("u"), W("M"), 1)), NameOf(Job(W("u"), W("M"), 2)));
  const std::string name = Otpf::WideToUtf8(NameOf(Job(W("u"), W("M"), 0xFFA0)));
  // The milliseconds sit at byte 7, hence digit 14.
  EXPECT_EQ(name.substr(14, 4), "A0FF") << "bytes 0xA0 and 0xFF";
}

TEST(JobInfoFileNameTest, FormatBeforeSetFromJobFails) {
  Otpf::CJobInfoFileName name;
  WString text = W("kept");
  EXPECT_EQ(name.Format(text), E_FAIL);
  EXPECT_EQ(text, W("kept"));
}

class JobInfoFileNameJobTest : public ottest::MachineRootTest {};

TEST_F(JobInfoFileNameJobTest, BothPlugInsDeriveTheSameNameFromTheSpooledJob) {
  ASSERT_EQ(ottest::InstallSamplePrinter(W("Name Printer")), ERROR_SUCCESS);
  ottest::ScopedPrinter ui(W("Name Printer"), PRINTER_ACCESS_USE);
  ottest::ScopedPrinter render(W("Name Printer"), PRINTER_ACCESS_USE);
  DOC_INFO_1W doc{const_cast<LPWSTR>(W("Report")), nullptr, const_cast<LPWSTR>(W("RAW"))};
  // The job has to exist in the spooler while its record is read, so the document is ended after
  // the last query.
  const DWORD jobId = StartDocPrinterW(ui.Get(), 1, reinterpret_cast<LPBYTE>(&doc));
  ASSERT_NE(jobId, 0u);
  WString first;
  WString second;
  ASSERT_EQ(Otpf::GetJobInfoFileName(ui.Get(), jobId, first), S_OK);
  ASSERT_EQ(Otpf::GetJobInfoFileName(render.Get(), jobId, second), S_OK);
  EXPECT_EQ(first.size(), 170u);
  EXPECT_EQ(first, second);
  WString none = W("kept");
  // No job has this number, so loading fails before the name is touched.
  EXPECT_EQ(Otpf::GetJobInfoFileName(ui.Get(), jobId + 100, none), E_FAIL);
  EXPECT_EQ(none, W("kept"));
  EndDocPrinter(ui.Get());
}

}  // namespace
