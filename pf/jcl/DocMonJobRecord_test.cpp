/*
 * Drives CDocMonJobRecord against a fake client and compares the two stored blocks with bytes put
 * together by hand from offsets. Begin connects and fills the blocks, Execute hands them over, and
 * Reset or the destructor releases the client, which the tests follow through DocMonUseCount.
 * OT_FAKE_TDM_ environment variables steer the fake, and tdmapi-dataex.bin holds what it received.
 * Clock and time zone are fixed, because an entry carries the current time and a delay computed in
 * local time.
 */
#include "pf/jcl/DocMonJobRecord.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <algorithm>
#include <string>
#include <vector>

#include "pf/common/TextHelpers.h"
#include "pf/ddm/JobInfoRecord.h"
#include "pf/jcl/JclEmitter.h"
#include "testdata/docmon/DocMonFake.h"
#include "tests/support/FixedClock.h"
#include "tests/support/MachineRoot.h"
#include "tests/support/ModelDoubles.h"
#include "tests/support/ScopedEnv.h"

namespace Otpf {
namespace {

using ottest::FixedClock;
using ottest::g_now;

constexpr time_t k0900 = 1773133200;  // 2026-03-10 09:00:00 UTC
constexpr time_t k0800 = 1773129600;  // 2026-03-10 08:00:00 UTC

// What the client should receive, built field by field from the layout.
struct ExpectedJob {
  std::string port = "IP_10.0.0.7";
  std::string printer = "Office Printer";
  std::string user = "alice";
  UINT32 kind = 0;
  UINT32 time = static_cast<UINT32>(k0900);
  std::string jobId = "JOB-0017";
  std::string document = "report.doc";
  std::string fax1, fax2;
  UINT32 staple = 1;
  INT32 delay = 0;
  std::string document2 = "report.doc";

  // The head takes bytes 0 to 607 and the entry the next 812, so entry offsets count from b = 608.
  // Whatever is not put stays zero, so stray bytes in a gap such as entry bytes 668 to 731 fail
  // the comparison.
  std::vector<BYTE> Bytes() const {
    std::vector<BYTE> out(608 + 812, 0);
    Put32(out, 0, 608);
    Put32(out, 4, 1);
    Put32(out, 8, 3);
    Put32(out, 12, 11);
    PutText(out, 16, port, 260);
    PutText(out, 276, printer, 256);
    PutText(out, 532, user, 64);
    const size_t b = 608;
    Put32(out, b + 0, 812);
    Put32(out, b + 4, kind);
    Put32(out, b + 8, time);
    PutText(out, b + 12, port, 260);
    PutText(out, b + 272, jobId, 64);
    PutText(out, b + 336, document, 260);
    PutText(out, b + 596, fax1, 32);
    PutText(out, b + 628, fax2, 32);
    Put32(out, b + 660, staple);
    Put32(out, b + 664, static_cast<UINT32>(delay));
    PutText(out, b + 732, document2, 80);
    return out;
  }
  // Writes the low byte first whatever the host's order: 608 (0x260) becomes 60 02 00 00.
  static void Put32(std::vector<BYTE>& out, size_t offset, UINT32 value) {
    for (int i = 0; i < 4; ++i) out[offset + i] = static_cast<BYTE>(value >> (8 * i));
  }
  // Adds no terminator: a shorter text ends at the zeros already there, and one that fills the
  // field has none.
  static void PutText(std::vector<BYTE>& out, size_t offset, const std::string& text, size_t field) {
    std::memcpy(out.data() + offset, text.data(), std::min(text.size(), field));
  }
};

class DocMonJobRecordTest : public ottest::MachineRootTest {
 protected:
  void SetUp() override {
    g_now = k0900;
    SetJclClock(&FixedClock);
    ASSERT_TRUE(ottest::InstallDocMonFake());
    m_record.SetItemString(kJobItemPort, "IP_10.0.0.7");
    m_record.SetItemString(kJobItemPrinter, "Office Printer");
    m_record.SetItemString(kJobItemUser, "alice");
    m_record.SetItemString(kJobItemDocument, "report.doc");
    // The destination item feeds the 80-byte field at the end of the entry, separately from the
    // 260-byte one that the document item fills.
    m_record.SetItemString(kJobItemDestination, "report.doc");
  }
  void TearDown() override {
    SetJclClock(nullptr);
    pal::UnregisterAllInProcessModules();
  }

  // Begins and executes a record; the blocks as the client stored them.
  std::vector<BYTE> Run() {
    CDocMonJobRecord docmon;
    EXPECT_TRUE(docmon.Begin(&m_record, &m_manager));
    EXPECT_TRUE(docmon.HasClient());
    docmon.Execute();
    EXPECT_TRUE(docmon.IsAccepted());
    docmon.Reset();
    EXPECT_EQ(DocMonUseCount(), 0);
    const std::string dump = ottest::ReadRootFile("tdmapi-dataex.bin");
    std::vector<BYTE> bytes(dump.begin(), dump.end());
    // A wrong size stops here, since the range from 600 to 608 below could run past a shorter
    // dump. The empty result also fails the caller's comparison.
    if (bytes.size() != 608 + 812) {
      ADD_FAILURE() << "the client got " << bytes.size() << " bytes";
      return {};
    }
    // The chain's pointer is an address of this process: present, not compared.
    EXPECT_NE(std::vector<BYTE>(bytes.begin() + 600, bytes.begin() + 608), std::vector<BYTE>(8, 0));
    std::fill(bytes.begin() + 600, bytes.begin() + 608, 0);
    return bytes;
  }

  ottest::ScopedEnv m_zone{"TZ", "UTC"};
  CJobInfoRecord m_record;
  ottest::FakeDeviceModelMgr m_manager;
};

TEST_F(DocMonJobRecordTest, ANormalJobReachesTheClientAsLaidOut) {
  const ottest::ScopedEnv clientId("OT_FAKE_TDM_CLIENT_ID", "CLIENT-9");
  const std::vector<BYTE> bytes = Run();
  EXPECT_EQ(bytes, ExpectedJob{}.Bytes());
  EXPECT_STREQ(m_record.GetItemString(kJobItemDocMonName), "CLIENT-9.JOB-0017");
  const std::vector<std::string> calls = ottest::DocMonFakeCalls();
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.front(), "TdmInitializeDocMon 0");
  EXPECT_EQ(calls.back(), "TdmUnInitializeDocMon");
}

// An unknown type falls back to 0, and the match is case-sensitive: "Form" gives 8 but "form"
// gives 0.
TEST_F(DocMonJobRecordTest, JobKindsByJobType) {
  const struct {
    const char* jobType;
    UINT32 kind;
  } kCases[] = {{"NormalPrint", 0}, {"SecurePrint", 3}, {"SamplePrint", 4}, {"SaveToMailBox", 9},
                {"Form", 8},        {"Other", 0},       {"form", 0}};
  for (const auto& c : kCases) {
    m_record.SetItemString(kJobItemJobType, c.jobType);
    ExpectedJob expected;
    expected.kind = c.kind;
    EXPECT_EQ(Run(), expected.Bytes()) << c.jobType;
  }
}

// The option packs the time as hour * 256 + minute, so 2078 means 08:30. At 09:00 that time has
// passed and the delay runs to tomorrow, 23.5 hours or 84600 seconds; at 08:00 it is 1800 seconds;
// at exactly 08:30 it is 0, not a full day.
TEST_F(DocMonJobRecordTest, ADelayedJobWaitsForTheNextTimeTheClockShowsItsTime) {
  m_record.SetItemString(kJobItemJobType, "DelayedPrint");
  m_manager.options["DelayedPrintTime"] = std::to_string(8 * 256 + 30);
  m_manager.options["StapleInMenu"] = "Off";
  const struct {
    time_t now;
    INT32 delay;
  } kCases[] = {{k0900, 84600}, {k0800, 1800}, {k0800 + 30 * 60, 0}};
  for (const auto& c : kCases) {
    g_now = c.now;
    ExpectedJob expected;
    expected.kind = 5;
    expected.time = static_cast<UINT32>(c.now);
    expected.delay = c.delay;
    // Follows from StapleInMenu being "Off"; the tests that leave the option unset expect 1.
    expected.staple = 0;
    EXPECT_EQ(Run(), expected.Bytes()) << c.now;
  }
}

TEST_F(DocMonJobRecordTest, TomorrowIsTheNextCalendarDayAcrossAClockChange) {
  // Europe/Berlin moves its clocks forward in the night to 2026-03-29: that
  // day has 23 hours, so 08:30 tomorrow is 23.5 hours after 09:00 today.
  if (!std::filesystem::exists("/usr/share/zoneinfo/Europe/Berlin")) GTEST_SKIP() << "no zone data";
  m_zone.Set("Europe/Berlin");
  g_now = 1774684800;  // 2026-03-28 09:00:00 CET
  m_record.SetItemString(kJobItemJobType, "DelayedPrint");
  m_manager.options["DelayedPrintTime"] = std::to_string(8 * 256 + 30);
  ExpectedJob expected;
  expected.kind = 5;
  expected.time = static_cast<UINT32>(g_now);
  // An ordinary day would give 84600 seconds; the missing hour leaves 81000, or 22.5 hours. Adding
  // a fixed 86400 seconds to today's 08:30 would miss this.
  expected.delay = 84600 - 3600;
  EXPECT_EQ(Run(), expected.Bytes());
}

// Kind 6 needs a line that begins with the @DESE attribute, and that line may end the text without
// a line feed. Another attribute name, or a space before the line, leaves kind 1. The two fax
// answers are passed on either way.
TEST_F(DocMonJobRecordTest, FaxJobsByTheirDeseLine) {
  m_record.SetItemString(kJobItemJobType, "Fax");
  m_record.SetItemString(kJobItemFaxAnswer1, "0301234567");
  m_record.SetItemString(kJobItemFaxAnswer2, "Bob");
  const struct {
    const char* text;
    UINT32 kind;
  } kCases[] = {
      {"@PJL SET JOBATTR=\"@FAXN=1\"\n@PJL SET JOBATTR=\"@DESE=1\"\n", 6},
      {"@PJL SET JOBATTR=\"@FAXN=1\"\n@PJL SET JOBATTR=\"@DESE=1\"", 6},
      {"@PJL SET JOBATTR=\"@FAXN=1\"\n", 1},
      {"@PJL SET JOBATTR=\"@FAXN=1\"\n@PJL SET JOBATTR=\"@DESX", 1},
      {" @PJL SET JOBATTR=\"@DESE=1\"", 1},
      {"", 1},
  };
  for (const auto& c : kCases) {
    m_record.SetItemString(kJobItemFaxText, c.text);
    ExpectedJob expected;
    expected.kind = c.kind;
    expected.fax1 = "0301234567";
    expected.fax2 = "Bob";
    EXPECT_EQ(Run(), expected.Bytes()) << c.text;
  }
}

// The 300-byte name is cut to 260 bytes in one field and 80 in the other, while the 260-byte port
// fits exactly. No byte is kept back for a zero, so a reader must bound itself by the field size.
TEST_F(DocMonJobRecordTest, LongTextsFillTheirFieldsWithoutATerminator) {
  const std::string name(300, 'd');
  m_record.SetItemString(kJobItemDocument, name.c_str());
  m_record.SetItemString(kJobItemDestination, name.c_str());
  m_record.SetItemString(kJobItemPort, std::string(260, 'p').c_str());
  ExpectedJob expected;
  expected.document = std::string(260, 'd');
  expected.document2 = std::string(80, 'd');
  expected.port = std::string(260, 'p');
  EXPECT_EQ(Run(), expected.Bytes());
}

TEST_F(DocMonJobRecordTest, UtfEightItemsArriveInTheAnsiCodePage) {
  CJobInfoRecord utf8;
  utf8.SetUtf8(true);
  // "Büro" (B\u00FCro) in the record's UTF-8 form; the client reads Latin-1.
  utf8.SetItemWide(kJobItemPrinter, W("B\u00FCro"));
  utf8.SetItemWide(kJobItemDocument, W("\u00C4nderung"));
  CDocMonJobRecord docmon;
  ASSERT_TRUE(docmon.Begin(&utf8, &m_manager));
  EXPECT_EQ(std::string(docmon.GetHead().textB), WideToAnsi(W("B\u00FCro")));
  EXPECT_EQ(std::string(docmon.GetEntry().textE), WideToAnsi(W("\u00C4nderung")));
  // The literal pins the byte 0xFC itself; the comparisons above would also pass if WideToAnsi
  // converted wrongly.
  EXPECT_EQ(std::string(docmon.GetHead().textB), "B\xFCro");
}

TEST_F(DocMonJobRecordTest, ADoubleByteCharacterIsNeverSplitAtTheFieldEnd) {
  // Cut to a field of 80 bytes in Shift JIS: 79 single bytes, then a
  // double-byte character that no longer fits.
  ASSERT_TRUE(pal::SetAnsiCodePage(932));
  CDocMonJobRecord docmon;
  std::string name(79, 'a');
  name += "\x82\xA0";
  m_record.SetItemString(kJobItemDestination, name.c_str());
  ASSERT_TRUE(docmon.Begin(&m_record, &m_manager));
  // The lead byte 0x82 would land on index 79, the last of the field, with its second byte
  // outside. That place holds zero instead, and the explicit length of 80 makes the comparison
  // include it.
  EXPECT_EQ(std::string(docmon.GetEntry().document, 80), std::string(79, 'a') + '\0');
}

// Each inner scope ends the object's life, so its destructor has to release the client without a
// Reset; the final use count of 0 checks this.
TEST_F(DocMonJobRecordTest, ItemTenTakesBothIdentifiersOnlyWhenThereAreAny) {
  m_record.SetItemString(kJobItemDocMonName, "before");
  ottest::ScopedEnv jobId("OT_FAKE_TDM_JOB_ID", "");
  ottest::ScopedEnv clientId("OT_FAKE_TDM_CLIENT_ID", "");
  {
    CDocMonJobRecord docmon;
    ASSERT_TRUE(docmon.Begin(&m_record, &m_manager));
  }
  // With both identifiers empty the item keeps its old value and does not become a lone dot.
  EXPECT_STREQ(m_record.GetItemString(kJobItemDocMonName), "before");
  // Only one of them: "client." or ".job".
  clientId.Set("C1");
  {
    CDocMonJobRecord docmon;
    ASSERT_TRUE(docmon.Begin(&m_record, &m_manager));
  }
  EXPECT_STREQ(m_record.GetItemString(kJobItemDocMonName), "C1.");
  // The longest identifiers the client can give: 63 each, 127 together.
  jobId.Set(std::string(70, 'j'));
  clientId.Set(std::string(70, 'c'));
  {
    CDocMonJobRecord docmon;
    ASSERT_TRUE(docmon.Begin(&m_record, &m_manager));
  }
  EXPECT_EQ(std::string(m_record.GetItemString(kJobItemDocMonName)),
            std::string(63, 'c') + "." + std::string(63, 'j'));
  EXPECT_EQ(DocMonUseCount(), 0);
}

// A failed Begin must leave nothing behind: no counted use of the client, no change to the
// record's item and a blank head. The same object is then tried again with a different failure.
TEST_F(DocMonJobRecordTest, AFailedBeginHoldsNoClient) {
  m_record.SetItemString(kJobItemDocMonName, "before");
  ottest::ScopedEnv idFails("OT_FAKE_TDM_ID_FAILS", "1");
  CDocMonJobRecord docmon;
  EXPECT_FALSE(docmon.Begin(&m_record, &m_manager));
  EXPECT_FALSE(docmon.HasClient());
  EXPECT_EQ(DocMonUseCount(), 0);
  EXPECT_STREQ(m_record.GetItemString(kJobItemDocMonName), "before");
  EXPECT_EQ(docmon.GetHead().textB[0], 0);

  idFails.Set(nullptr);
  const ottest::ScopedEnv initFails("OT_FAKE_TDM_INIT_FAILS", "1");
  EXPECT_FALSE(docmon.Begin(&m_record, &m_manager));
  EXPECT_EQ(DocMonUseCount(), 0);
}

TEST_F(DocMonJobRecordTest, ARefusedHandOverIsNotAccepted) {
  const ottest::ScopedEnv setDataFails("OT_FAKE_TDM_SETDATA_FAILS", "1");
  CDocMonJobRecord docmon;
  ASSERT_TRUE(docmon.Begin(&m_record, &m_manager));
  docmon.Execute();
  // Begin succeeded, so a refusal shows up in IsAccepted after Execute and not in Begin's result.
  EXPECT_FALSE(docmon.IsAccepted());
  // A second Begin releases the first connection.
  ASSERT_TRUE(docmon.Begin(&m_record, &m_manager));
  EXPECT_EQ(DocMonUseCount(), 1);
  docmon.Reset();
  EXPECT_EQ(DocMonUseCount(), 0);
}

TEST_F(DocMonJobRecordTest, WithoutAClientNothingHappens) {
  ottest::ScopedMachineRoot other;  // a machine without the client
  CDocMonJobRecord docmon;
  EXPECT_FALSE(docmon.Begin(&m_record, &m_manager));
  // Execute has to tolerate an object that holds no client and leave the job unaccepted.
  docmon.Execute();
  EXPECT_FALSE(docmon.IsAccepted());
}

// These are free functions, so no fixture or fake client is needed. The scan matches a prefix: the
// text may stop right after @DESE, but the line must not have other text in front of it.
TEST(DocMonJobKind, TableAndDeseScan) {
  EXPECT_EQ(GetDocMonJobKind("Fax"), kDocMonJobFax);
  EXPECT_EQ(GetDocMonJobKind(""), kDocMonJobNormal);
  EXPECT_TRUE(HasDocMonDeseLine("x\n@PJL SET JOBATTR=\"@DESE"));
  EXPECT_FALSE(HasDocMonDeseLine("x@PJL SET JOBATTR=\"@DESE\n"));
}

}  // namespace
}  // namespace Otpf
