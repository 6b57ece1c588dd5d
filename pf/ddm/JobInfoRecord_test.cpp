/*
 * Checks the job-information record at three levels: single items through the setters and getters,
 * the stream through Serialize and ReadSerialized, and whole records through Build against a
 * sample printer. The stream tests round-trip a filled record or make streams by hand whose heads
 * agree or disagree with their items. The Build tests spool a job, feed feature values through a
 * fake device model manager and read the items and the account block back. User name, host name
 * and code page come from outside the record, so they have to be set before the record that uses
 * them is filled.
 */
#include "pf/ddm/JobInfoRecord.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "pal/base/machine.h"
#include <winreg.h>
#include <winspool.h>
#include "pf/common/LocalAddress.h"
#include "pf/common/PrinterInfo.h"
#include "pf/common/Scramble.h"
#include "pf/common/TextHelpers.h"
#include "pf/ddm/DdmEscapeTestSupport.h"
#include "pf/description/DXDAccess.h"
#include "pf/description/DXDSingleton.h"
#include "pf/description/DeviceDescription.h"
#include "testdata/jobowner/JobOwnerFake.h"
#include "tests/support/MachineRoot.h"
#include "tests/support/ModelDoubles.h"
#include "tests/support/SamplePrinter.h"

namespace {

using Otpf::CJobInfoRecord;
using Otpf::JobAccountBlock;

std::vector<BYTE> Serialized(const CJobInfoRecord& record) {
  std::vector<BYTE> bytes(record.GetSerializedSize());
  EXPECT_EQ(record.Serialize(bytes.data(), static_cast<DWORD>(bytes.size())), bytes.size());
  return bytes;
}

// Copies instead of casting, because items follow texts of any length and may start unaligned,
// such as at 34 after the six bytes of "alice". The caller must keep at + 4 within the vector.
UINT32 U32(const std::vector<BYTE>& bytes, size_t at) {
  UINT32 value = 0;
  std::memcpy(&value, bytes.data() + at, 4);
  return value;
}

void PutU32(std::vector<BYTE>& bytes, UINT32 value) {
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<BYTE>(value >> (8 * i)));
}

// A stream from items {id, type, bytes}; the head counts them.
struct StreamItem {
  UINT32 id;
  UINT32 type;
  std::vector<BYTE> data;
};
// Nothing is checked against the item table, so a caller can pass an id, type or length the record
// must skip while the head still agrees with the body. That agreement gets such a stream past the
// whole-stream checks.
std::vector<BYTE> Stream(const std::vector<StreamItem>& items) {
  std::vector<BYTE> body;
  for (const StreamItem& item : items) {
    PutU32(body, item.id);
    PutU32(body, item.type);
    PutU32(body, static_cast<UINT32>(item.data.size()));
    body.insert(body.end(), item.data.begin(), item.data.end());
  }
  std::vector<BYTE> stream;
  PutU32(stream, Otpf::kJobInfoMagic);
  PutU32(stream, Otpf::kJobInfoVersion);
  PutU32(stream, static_cast<UINT32>(items.size()));
  PutU32(stream, static_cast<UINT32>(body.size()));
  stream.insert(stream.end(), body.begin(), body.end());
  return stream;
}

// One whole item and the first 8 bytes of a second one's header.
std::vector<BYTE> CutHeader() {
  std::vector<BYTE> stream = Stream({{3, 4, {'x', 0}}});
  PutU32(stream, 5);
  PutU32(stream, 4);
  // The head is patched to claim two items and 14 + 8 = 22 bytes, which matches the real length,
  // so the short second header is the only thing left to refuse.
  const UINT32 count = 2;
  const UINT32 bytes = static_cast<UINT32>(stream.size() - 16);
  std::memcpy(stream.data() + 8, &count, 4);
  std::memcpy(stream.data() + 12, &bytes, 4);
  return stream;
}

using escapetest::Text;

// ASSERT returns from this helper at the first difference in presence or size, so memcmp runs only
// with a length both records share; the calling test goes on. An absent item has size 0 and
// compares equal whatever its slot holds.
void ExpectSameItems(const CJobInfoRecord& a, const CJobInfoRecord& b) {
  for (const Otpf::JobInfoItemRow& row : Otpf::kJobInfoItems) {
    SCOPED_TRACE(row.id);
    ASSERT_EQ(a.IsItemPresent(row.id), b.IsItemPresent(row.id));
    ASSERT_EQ(a.GetItemSize(row.id), b.GetItemSize(row.id));
    EXPECT_EQ(std::memcmp(a.GetItemData(row.id), b.GetItemData(row.id), a.GetItemSize(row.id)), 0);
  }
}

// Takes texts up to 2047 characters, so the 3000-character item 22 that Fill writes cannot be read
// through it.
WString Wide(const CJobInfoRecord& record, DWORD id) {
  WCHAR buffer[2048] = {};
  EXPECT_TRUE(record.GetItemWide(id, buffer, sizeof(buffer))) << id;
  return buffer;
}

// Gives each test a known user and host. Records must be constructed after SetUp, since a fresh
// record already holds both names as items 3 and 5.
class JobInfoRecordTest : public ottest::MachineRootTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pal::SetUserNameSetting(W("alice")));
    ASSERT_TRUE(pal::SetHostNameSetting(W("office-pc")));
  }
};

TEST_F(JobInfoRecordTest, FreshRecordSerialisesItsUserHostAndAccountBlock) {
  CJobInfoRecord record;
  ASSERT_TRUE(record.IsUsable());
  EXPECT_STREQ(record.GetItemString(3), "alice");
  EXPECT_STREQ(record.GetItemString(5), "OFFICE-PC");
  const std::vector<BYTE> bytes = Serialized(record);
  // Each item has 12 header bytes before its data. The second item therefore starts at 16 + 12 + 6
  // = 34 and the third at 34 + 12 + 10 = 56, which puts the account block's bytes at 68.
  ASSERT_EQ(bytes.size(), 16u + (12 + 6) + (12 + 10) + (12 + 2092));
  EXPECT_EQ(std::vector<BYTE>(bytes.begin(), bytes.begin() + 4), (std::vector<BYTE>{0x49, 0x4A, 0x74, 0x4F}));
  EXPECT_EQ(U32(bytes, 4), 2u);
  EXPECT_EQ(U32(bytes, 8), 3u);
  EXPECT_EQ(U32(bytes, 12), bytes.size() - 16);
  EXPECT_EQ(U32(bytes, 16), 3u);
  EXPECT_EQ(U32(bytes, 20), 4u);
  EXPECT_EQ(U32(bytes, 24), 6u) << "a text carries its length and terminator";
  EXPECT_EQ(U32(bytes, 34), 5u);
  EXPECT_EQ(U32(bytes, 56), 16u);
  EXPECT_EQ(U32(bytes, 64), 2092u);
  EXPECT_EQ(std::vector<BYTE>(bytes.begin() + 68, bytes.end()), std::vector<BYTE>(2092, 0));
  std::vector<BYTE> small(bytes.size() - 1);
  EXPECT_EQ(record.Serialize(small.data(), static_cast<DWORD>(small.size())), 0u);
}

TEST_F(JobInfoRecordTest, SettersKeepTheItemOnFailure) {
  CJobInfoRecord record;
  ASSERT_TRUE(record.SetItemString(11, "Bin 1"));
  // At 321 characters this needs 322 bytes with its terminator, one more than the slot of item 11.
  const std::string tooLong(321, 'x');
  struct Case {
    const char* what;
    bool ok;
  } cases[] = {
      {"a text longer than its slot", record.SetItemString(11, tooLong.c_str())},
      {"a wide text longer than its slot", record.SetItemWide(11, Otpf::Utf8ToWide(tooLong).c_str())},
      {"a text into a number item", record.SetItemString(8, "1")},
      {"a wide text into the block", record.SetItemWide(16, W("x"))},
      {"null bytes", record.SetItemBytes(11, nullptr, 0)},
      {"bytes longer than the slot", record.SetItemBytes(11, tooLong.c_str(), 322)},
      {"a text without terminator", record.SetItemBytes(11, "abc", 3)},
      {"item 0", record.SetItemString(0, "x")},
      {"item 34", record.SetItemString(34, "x")},
  };
  // The setters already ran, in order, while the array was initialised, so the check after this
  // loop shows that none of the nine attempts touched item 11.
  for (const Case& c : cases) EXPECT_FALSE(c.ok) << c.what;
  EXPECT_STREQ(record.GetItemString(11), "Bin 1");
  EXPECT_TRUE(record.SetItemString(11, std::string(320, 'y').c_str())) << "exactly the slot";
  EXPECT_EQ(record.GetItemSize(11), 321u);
  EXPECT_TRUE(record.SetItemString(11, "z"));
  EXPECT_EQ(record.GetItemSize(11), 2u) << "the rest of the slot is cleared";
  EXPECT_STREQ(record.GetItemString(12), "") << "absent";
  EXPECT_EQ(record.GetItemSize(12), 0u);
  const WORD nup = 4;
  EXPECT_TRUE(record.SetItemBytes(8, &nup, 2));
  EXPECT_EQ(record.GetItemSize(8), 2u);
}

TEST_F(JobInfoRecordTest, TextsFollowTheRecordsEncoding) {
  CJobInfoRecord ansi;
  ASSERT_TRUE(ansi.SetItemWide(17, W("caf\u00e9")));
  EXPECT_STREQ(ansi.GetItemString(17), "caf\xe9");
  EXPECT_EQ(Wide(ansi, 17), W("caf\u00e9"));
  WCHAR small[4];
  EXPECT_FALSE(ansi.GetItemWide(17, small, sizeof(small))) << "needs 2 x (length + 1) bytes";

  CJobInfoRecord utf8;
  utf8.SetUtf8(true);
  ASSERT_TRUE(utf8.SetItemWide(17, W("caf\u00e9")));
  EXPECT_STREQ(utf8.GetItemString(17), "caf\xc3\xa9");
  EXPECT_EQ(Wide(utf8, 17), W("caf\u00e9"));
  // Each 0xE9 byte becomes two bytes in the UTF-8 slot, so three bytes in give five out.
  ASSERT_TRUE(utf8.SetItemString(18, "\xe9t\xe9")) << "ANSI text is converted";
  EXPECT_STREQ(utf8.GetItemString(18), "\xc3\xa9t\xc3\xa9");
  WCHAR exact[5];
  EXPECT_TRUE(utf8.GetItemWide(17, exact, sizeof(exact)));
  EXPECT_FALSE(utf8.GetItemWide(17, exact, 8));
  // A UTF-8 slot takes four bytes per character: 256 three-byte characters fit.
  EXPECT_TRUE(utf8.SetItemWide(18, WString(85, u'\u65e5').c_str()));
  // 85 characters of three bytes take 255 + 1 = 256 of the slot's 257 bytes; 86 would need 259.
  EXPECT_FALSE(utf8.SetItemWide(18, WString(86, u'\u65e5').c_str()));
}

// A record with items of every type, by the encoding.
void Fill(CJobInfoRecord& record) {
  // The encoding must be chosen before this call, because SetItemWide converts each text as it
  // stores it.
  const DWORD jobId = 77;
  record.SetItemBytes(1, &jobId, 4);
  record.SetItemWide(2, W("Quarterly report \u00e9"));
  record.SetItemWide(4, W("Office Printer"));
  record.SetItemWide(7, W("IP_10.0.0.5"));
  const WORD nup = 4;
  record.SetItemBytes(8, &nup, 2);
  record.SetItemWide(17, W("SecurePrint"));
  record.SetItemWide(22, WString(3000, u'f').c_str());
  const WORD flags = 0x41;
  record.SetItemBytes(26, &flags, 2);
  record.SetItemWide(33, W("Escape document"));
  JobAccountBlock block{};
  block.flags = Otpf::kAccountPopupOn;
  std::copy_n(u"owner", 5, block.jobOwnerName);
  std::copy_n(u"pop", 3, block.popupBillingIdPassword);
  record.SetItemBytes(16, &block, sizeof(block));
}

TEST_F(JobInfoRecordTest, SerialisedRecordsParseBackEqualInBothEncodings) {
  for (bool utf8 : {false, true}) {
    SCOPED_TRACE(utf8 ? "UTF-8" : "ANSI");
    CJobInfoRecord sent;
    sent.SetUtf8(utf8);
    Fill(sent);
    const std::vector<BYTE> bytes = Serialized(sent);
    // Fill sets ten items, 16 among them, and the user and host of a fresh record bring the count
    // to twelve.
    EXPECT_EQ(U32(bytes, 8), 12u);
    CJobInfoRecord received;
    // The stream does not carry the encoding, so the receiver has to be given the sender's; in
    // ANSI mode the two UTF-8 bytes of the accented letter would widen to two characters.
    received.SetUtf8(utf8);
    ASSERT_TRUE(received.ReadSerialized(bytes.data(), bytes.size()));
    ExpectSameItems(sent, received);
    EXPECT_EQ(Wide(received, 2), W("Quarterly report \u00e9"));
    EXPECT_EQ(Serialized(received), bytes);
  }
}

TEST_F(JobInfoRecordTest, MalformedStreamsAreRefusedWhole) {
  CJobInfoRecord source;
  Fill(source);
  const std::vector<BYTE> good = Serialized(source);
  // Each case overwrites one 32-bit field of a good stream, so a refusal points to that field
  // alone. Offsets 0, 4, 8 and 12 are magic, version, item count and byte count; 24 is the size of
  // the first item. There 0xFFFFFFF0 tests for overflow: added to the data offset 28 in 32 bits it
  // would wrap to 12 and look small.
  auto changed = [&good](size_t at, UINT32 value) {
    std::vector<BYTE> bytes = good;
    std::memcpy(bytes.data() + at, &value, 4);
    return bytes;
  };
  struct Case {
    const char* what;
    std::vector<BYTE> stream;
  } cases[] = {
      {"another magic", changed(0, 0x4F744A48)},
      {"version 1", changed(4, 1)},
      {"one item more counted", changed(8, U32(good, 8) + 1)},
      {"one item less counted", changed(8, U32(good, 8) - 1)},
      {"declared bytes beyond the stream", changed(12, U32(good, 12) + 1)},
      {"declared bytes ending inside an item", changed(12, U32(good, 12) - 1)},
      {"an item size beyond the declared bytes", changed(24, 0xFFFFFFF0)},
      {"only a part of the head", std::vector<BYTE>(good.begin(), good.begin() + 12)},
      {"an item header cut", CutHeader()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CJobInfoRecord record;
    // The preset text makes the comparison notice a parser that empties the record, or stores the
    // first items, before it finds the fault.
    record.SetItemString(11, "kept");
    const std::vector<BYTE> before = Serialized(record);
    EXPECT_FALSE(record.ReadSerialized(c.stream.data(), c.stream.size()));
    EXPECT_EQ(Serialized(record), before);
  }
  CJobInfoRecord record;
  EXPECT_FALSE(record.ReadSerialized(nullptr, 100));
}

TEST_F(JobInfoRecordTest, SingleBadItemsAreSkipped) {
  const WORD nup = 2;
  // Head and item sizes all agree, so the parser has to step over each bad item by its declared
  // size and still reach the two good ones at the end.
  const std::vector<BYTE> stream = Stream({
      {0, 4, Text("zero")},                       // no item 0
      {40, 4, Text("unknown")},                   // unknown id
      {8, 2, {0x02, 0x00, 0x00, 0x00}},           // a long where the table has a short
      {11, 4, std::vector<BYTE>(322, 'x')},       // longer than its slot
      {12, 4, {'a', 'b', 'c'}},                   // no terminator
      {17, 4, Text("SecurePrint")},
      {9, 1, {BYTE(nup), 0}},
  });
  CJobInfoRecord record;
  // Item 12 is set beforehand to show that the unterminated text does not replace it and that
  // reading a stream does not empty the record first.
  record.SetItemString(12, "kept");
  ASSERT_TRUE(record.ReadSerialized(stream.data(), stream.size()));
  EXPECT_STREQ(record.GetItemString(17), "SecurePrint");
  EXPECT_EQ(record.GetItemSize(9), 2u);
  EXPECT_FALSE(record.IsItemPresent(8));
  EXPECT_FALSE(record.IsItemPresent(11));
  EXPECT_STREQ(record.GetItemString(12), "kept");
}

TEST_F(JobInfoRecordTest, AReceivedAccountBlockHasItsTextsTerminated) {
  std::vector<BYTE> block(sizeof(JobAccountBlock), 0x41);
  const std::vector<BYTE> stream = Stream({{16, 3, block}});
  CJobInfoRecord record;
  ASSERT_TRUE(record.ReadSerialized(stream.data(), stream.size()));
  JobAccountBlock got{};
  ASSERT_TRUE(record.GetBlockItem(got));
  // The received block has no zero anywhere, so a terminator must be forced into the last place of
  // each field: 33 characters leave 32, 65 leave 64 and 179 leave 178. Without it the WString
  // would run on into the next field.
  EXPECT_EQ(WString(got.jobOwnerName).size(), 32u);
  EXPECT_EQ(WString(got.domainId).size(), 64u);
  EXPECT_EQ(WString(got.jobOwnerPassword).size(), 178u);
  EXPECT_EQ(WString(got.popupAccountId).size(), 32u);
  EXPECT_EQ(WString(got.popupBillingIdPassword).size(), 178u);
}

TEST_F(JobInfoRecordTest, EscapeItemsByTheirFlags) {
  CJobInfoRecord record;
  for (DWORD id = 27; id <= 33; ++id) record.SetItemString(id, ("value " + std::to_string(id)).c_str());
  WCHAR buffer[64] = {};
  EXPECT_FALSE(record.TestBlockFlag(28, buffer, sizeof(buffer))) << "no flag word";
  // The bit for an item is 1 << (id - 27): 0x0002 is item 28 and 0x0020 item 32, so 27 and 33 stay
  // invalid though their texts are set.
  const WORD flags = 0x0002 | 0x0020;
  record.SetItemBytes(26, &flags, 2);
  // Item 28 stops being valid when the account values were supplied at print time, while item 32
  // does not depend on that; 26 and 34 lie outside the escape range.
  struct Case {
    DWORD id;
    bool suppliedAtPrint;
    bool valid;
  } cases[] = {
      {27, false, false}, {28, false, true}, {28, true, false}, {32, false, true},
      {32, true, true},   {33, false, false}, {26, false, false}, {34, false, false},
  };
  for (const Case& c : cases) {
    JobAccountBlock block{};
    block.flags = c.suppliedAtPrint ? Otpf::kAccountSuppliedAtPrint : 0;
    record.SetItemBytes(16, &block, sizeof(block));
    buffer[0] = 0;
    EXPECT_EQ(record.TestBlockFlag(c.id, buffer, sizeof(buffer)), c.valid) << c.id << " " << c.suppliedAtPrint;
    if (c.valid) {
      EXPECT_EQ(WString(buffer), Otpf::Utf8ToWide("value " + std::to_string(c.id)));
    }
  }
}

TEST_F(JobInfoRecordTest, AttachmentsAreKeptAndReplaced) {
  CJobInfoRecord record;
  const BYTE data[] = {1, 2, 3};
  ASSERT_TRUE(record.SetAttachment(0, data, 3));
  DWORD size = 0;
  const BYTE* got = record.GetAttachment(0, &size);
  ASSERT_EQ(size, 3u);
  EXPECT_EQ(std::memcmp(got, data, 3), 0);
  // Null with size 0 drops an attachment, whereas null with a size, as in the last check, is
  // refused.
  EXPECT_TRUE(record.SetAttachment(0, nullptr, 0));
  EXPECT_EQ(record.GetAttachment(0, &size), nullptr);
  EXPECT_EQ(size, 0u);
  EXPECT_FALSE(record.SetAttachment(4, data, 3));
  EXPECT_FALSE(record.SetAttachment(1, nullptr, 3));
}

// Builds a record for a job spooled on the sample printer, with the fake
// job-owner module beside the plug-in.
class JobInfoRecordBuildTest : public JobInfoRecordTest {
 protected:
  // The order matters: the names are set, the printer is installed and then opened, and the open
  // printer leads to the description whose directory the plug-in folder needs.
  void SetUp() override {
    JobInfoRecordTest::SetUp();
    ASSERT_EQ(ottest::InstallSamplePrinter(W("Office Printer")), ERROR_SUCCESS);
    m_printer = std::make_unique<ottest::ScopedPrinter>(W("Office Printer"), PRINTER_ACCESS_USE);
    Otpf::CDeviceDescription_PlugIn* description =
        Otpf::CDXDSingleton::GetInstance()->GetDescription(m_printer->Get());
    ASSERT_NE(description, nullptr);
    // The manager answers "*DHDLL:" as the sample family's description gives it.
    std::string dhdll;
    ASSERT_TRUE(Otpf::CDXDAccess(description).GetKeywordValue(nullptr, "*DHDLL:", 0, dhdll));
    m_manager.attributes.globals["*DHDLL:"] = dhdll;
    m_plugIn = std::make_unique<ottest::ScopedPlugInFolder>(description->GetDirectory());
    ASSERT_TRUE(m_plugIn->Ready());
    // AccountMode picks the suffix of the account features, so User selects the _User values.
    // AccountPopup_User switches the _Popup values on, and AccountSpecify limits them to the
    // billing pair.
    m_manager.options = {
        {"RemoveAppNamefromDocName", "On"},
        {"MultipleUp", "4Up"},
        {"AccountMode", "User"},
        {"AccountPopup_User", "On"},
        {"SpecifyJobOwnerName_User", "LoginName"},
        {"JobOwnerName_User", "Alice Owner"},
        {"JobOwnerNamePassword_User", "owner-secret"},
        {"DomainID_User", "CORP"},
        {"AccountID_User", "4711"},
        {"BillingID_User", "B-1"},
        {"BillingIDPassword_User", "billing-secret"},
        {"AccountSpecify", "BillingID"},
        {"BillingID_Popup", "B-POP"},
        {"BillingIDPassword_Popup", "popup-secret"},
        {"JobType", "SecurePrint"},
        {"SecurePrintUserID", "alice-id"},
        {"SecurePrintPasscode", "1234"},
        {"MailNotify", "On"},
        {"EMailAddress", "alice@example.org"},
    };
    // With RemoveAppNamefromDocName On, Build strips this description from the front of the
    // document name, so "Microsoft Word - Quarterly report" becomes "Quarterly report".
    m_manager.optionLists["ExePrefixInfo"] = {"Word"};
    m_manager.optionAttributes[{"ExePrefixInfo", "Word", "*Description:"}] = {"Microsoft Word - "};
  }
  void TearDown() override {
    // TearDown runs before the fixture's members are destroyed, so the printer handle is still
    // open for the document Spool left unfinished.
    if (m_jobId != 0) EndDocPrinter(m_printer->Get());
  }

  // Starts a document without ending it. A test that spools a second job on the same handle must
  // call EndDocPrinter in between; TearDown ends the last one.
  DWORD Spool(const WString& document) {
    DOC_INFO_1W doc{const_cast<LPWSTR>(document.c_str()), nullptr, const_cast<LPWSTR>(W("RAW"))};
    m_jobId = StartDocPrinterW(m_printer->Get(), 1, reinterpret_cast<LPBYTE>(&doc));
    EXPECT_NE(m_jobId, 0u);
    return m_jobId;
  }

  // Build takes the job id from item 1 and the features from the manager, so both are set first;
  // the caller must have chosen the encoding by then. Build returns true in any case, so only the
  // items tell whether a lookup worked.
  void BuildFor(CJobInfoRecord& record, DWORD jobId) {
    record.SetDeviceModelMgr(&m_manager);
    record.SetItemBytes(1, &jobId, 4);
    EXPECT_TRUE(record.Build(m_printer->Get()));
  }

  ottest::FakeDeviceModelMgr m_manager;
  std::unique_ptr<ottest::ScopedPrinter> m_printer;
  std::unique_ptr<ottest::ScopedPlugInFolder> m_plugIn;
  DWORD m_jobId = 0;
};

TEST_F(JobInfoRecordBuildTest, RecordOfASpooledJob) {
  const DWORD jobId = Spool(W("Microsoft Word - Quarterly report"));
  CJobInfoRecord record;
  BuildFor(record, jobId);

  DWORD storedId = 0;
  std::memcpy(&storedId, record.GetItemData(1), 4);
  EXPECT_EQ(storedId, jobId);
  EXPECT_STREQ(record.GetItemString(2), "Quarterly report");
  EXPECT_STREQ(record.GetItemString(3), "alice");
  EXPECT_STREQ(record.GetItemString(5), "OFFICE-PC");
  Otpf::CPrinterInfo info(m_printer->Get(), 5);
  ASSERT_TRUE(info.Load());
  EXPECT_EQ(Wide(record, 4), W("Office Printer"));
  EXPECT_EQ(Wide(record, 7), WString(info.As<PRINTER_INFO_5W>()->pPortName));
  WORD nup = 0;
  std::memcpy(&nup, record.GetItemData(8), 2);
  EXPECT_EQ(nup, 4);
  EXPECT_FALSE(record.IsItemPresent(6)) << "Sealwright is off";
  EXPECT_STREQ(record.GetItemString(12), "Alice Owner");
  EXPECT_STREQ(record.GetItemString(13), "owner-secret");
  EXPECT_STREQ(record.GetItemString(14), "LOGIN:fakeuser");
  EXPECT_STREQ(record.GetItemString(15), "HOSTADDR:192.0.2.7");
  EXPECT_STREQ(record.GetItemString(17), "SecurePrint");
  EXPECT_STREQ(record.GetItemString(18), "alice-id");
  EXPECT_STREQ(record.GetItemString(19), "1234");
  EXPECT_STREQ(record.GetItemString(21), "alice@example.org");
  // Checked while only one Build has run; the loop at the end builds twice more. The 257 in both
  // calls equals the slots of items 14 and 15.
  EXPECT_EQ(ottest::JobOwnerFakeCalls(),
            (std::vector<std::string>{"FromUserHostName 5 1 null 257 ptr", "HostAddress 257 0"}));

  JobAccountBlock block{};
  ASSERT_TRUE(record.GetBlockItem(block));
  EXPECT_EQ(block.flags, Otpf::kAccountPopupOn);
  EXPECT_EQ(WString(block.jobOwnerName), W("Alice Owner"));
  EXPECT_EQ(WString(block.domainId), W("CORP"));
  EXPECT_EQ(WString(block.accountId), W("4711"));
  EXPECT_EQ(WString(block.billingId), W("B-1"));
  EXPECT_EQ(WString(block.popupBillingId), W("B-POP"));
  // The block keeps its passwords scrambled, while item 13 above holds the same owner password as
  // plain text.
  EXPECT_EQ(WString(block.jobOwnerPassword), Otpf::AnsiToWide(Otpf::EncodeScrambledText("owner-secret")));
  EXPECT_EQ(WString(block.billingIdPassword), Otpf::AnsiToWide(Otpf::EncodeScrambledText("billing-secret")));
  EXPECT_EQ(WString(block.popupBillingIdPassword), Otpf::AnsiToWide(Otpf::EncodeScrambledText("popup-secret")));
  EXPECT_EQ(Otpf::DecodeScrambledText(Otpf::WideToAnsi(block.jobOwnerPassword)), "owner-secret");
  EXPECT_EQ(WString(block.popupJobOwnerName), W("")) << "only the billing half of the pop-up";
  // At their offsets in the item's bytes.
  const BYTE* raw = record.GetItemData(16);
  EXPECT_EQ(std::memcmp(raw + 266, block.jobOwnerPassword, 2 * 10), 0);
  EXPECT_EQ(std::memcmp(raw + 1734, block.popupBillingIdPassword, 2 * 10), 0);

  for (bool utf8 : {false, true}) {
    CJobInfoRecord sent;
    sent.SetUtf8(utf8);
    BuildFor(sent, jobId);
    const std::vector<BYTE> bytes = Serialized(sent);
    CJobInfoRecord received;
    received.SetUtf8(utf8);
    ASSERT_TRUE(received.ReadSerialized(bytes.data(), bytes.size()));
    ExpectSameItems(sent, received);
  }
}

TEST_F(JobInfoRecordBuildTest, LongDocumentNamesAreCutWithoutSplittingACharacter) {
  // This code page stores the character used below in two bytes, and it must be set before Build
  // converts the name.
  ASSERT_TRUE(pal::SetAnsiCodePage(932));
  // 259 single bytes, then double-byte characters: byte 260 would be a lead
  // byte whose trail falls beyond the cut.
  const WString name = WString(259, u'a') + WString(10, u'\u65e5');
  const DWORD jobId = Spool(name);
  CJobInfoRecord ansi;
  BuildFor(ansi, jobId);
  // The 259 letters leave one byte of the 260 allowed, too few for the next character, so that
  // character is dropped whole.
  EXPECT_EQ(std::string(ansi.GetItemString(2)), std::string(259, 'a'));

  const WString fits = WString(254, u'a') + WString(3, u'\u65e5');  // 260 bytes and the terminator
  EndDocPrinter(m_printer->Get());
  const DWORD second = Spool(fits);
  CJobInfoRecord whole;
  BuildFor(whole, second);
  EXPECT_EQ(Wide(whole, 2), fits);

  CJobInfoRecord utf8;
  utf8.SetUtf8(true);
  // This is the first job again; its name can still be read although its document was ended.
  BuildFor(utf8, jobId);
  // In UTF-8 mode the cut counts characters: 259 letters and two of the others make 261. They take
  // 265 bytes, and the slot of 4 x 261 + 1 = 1045 bytes would hold 261 characters of any width.
  EXPECT_EQ(Wide(utf8, 2), name.substr(0, 261));
}

TEST_F(JobInfoRecordBuildTest, TheSystemAccountPrintsForTheJobsUser) {
  const DWORD jobId = Spool(W("Report"));  // the spooler names the user who spools it
  // Taken before the user setting changes to "system", so it matches the name recorded when the
  // job was spooled.
  const std::string jobUser = Otpf::WideToUtf8(pal::CurrentUserName());
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, W("SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon"), 0,
                            nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr),
            static_cast<LSTATUS>(ERROR_SUCCESS));
  auto setWinlogon = [key](const WString& name) {
    RegSetValueExW(key, W("DefaultUserName"), 0, REG_SZ, reinterpret_cast<const BYTE*>(name.c_str()),
                   static_cast<DWORD>((name.size() + 1) * sizeof(WCHAR)));
  };
  setWinlogon(W("bob"));
  // With "system" as the current user, Build passes over that name and tries the job's user, then
  // the Winlogon default user, then falls back to "UnknownUser".
  ASSERT_TRUE(pal::SetUserNameSetting(W("system")));
  // The first case has "bob" in Winlogon too, which shows that the job's user takes precedence. An
  // id of jobId + 100 finds no job, so the other cases fall through to the registry.
  struct Case {
    const char* what;
    DWORD job;
    const WCHAR* winlogon;
    std::string user;
  } cases[] = {
      {"the job's user stays", jobId, W("bob"), jobUser},
      {"no job: the Winlogon default user", jobId + 100, W("bob"), "bob"},
      {"no job and a blank Winlogon name", jobId + 100, W("  "), "UnknownUser"},
  };
  for (const Case& c : cases) {
    setWinlogon(c.winlogon);
    CJobInfoRecord record;
    BuildFor(record, c.job);
    EXPECT_EQ(record.GetItemString(3), c.user) << c.what;
  }
  RegCloseKey(key);
  // The job still belongs to the earlier user and the Winlogon name is left blank, so "carol" can
  // only come from the current user.
  ASSERT_TRUE(pal::SetUserNameSetting(W("carol")));
  CJobInfoRecord record;
  BuildFor(record, jobId);
  EXPECT_STREQ(record.GetItemString(3), "carol") << "an ordinary current user wins";
}

TEST_F(JobInfoRecordBuildTest, FeatureValuesAndTheirFallbacks) {
  const DWORD jobId = Spool(W("Report"));
  struct Case {
    const char* nup;
    WORD count;
  } nups[] = {{"None", 1}, {"2Up", 2}, {"9Up", 9}, {"16Up", 16}, {"32Up", 32}, {"12Up", 1}, {nullptr, 1}};
  // An unlisted value such as 12Up and an unreadable feature both give 1. The last case leaves
  // MultipleUp erased for the rest of the test.
  for (const Case& c : nups) {
    if (c.nup)
      m_manager.options["MultipleUp"] = c.nup;
    else
      m_manager.options.erase("MultipleUp");
    CJobInfoRecord record;
    BuildFor(record, jobId);
    WORD nup = 0;
    std::memcpy(&nup, record.GetItemData(8), 2);
    EXPECT_EQ(nup, c.count) << (c.nup ? c.nup : "unreadable");
  }

  CJobInfoRecord preset;
  preset.SetItemString(17, "Form");
  BuildFor(preset, jobId);
  EXPECT_STREQ(preset.GetItemString(17), "Form") << "a job type set before Build stays";
  // Each change leads to a result checked below: an unreadable job type gives "NormalPrint",
  // MailNotify Off leaves out item 21, None leaves out item 14 but not 15, and Admin mode reads
  // the _Admin names, so the pop-up setting of the User mode no longer counts.
  m_manager.options.erase("JobType");
  m_manager.options["MailNotify"] = "Off";
  m_manager.options["SpecifyJobOwnerName_User"] = "None";
  m_manager.options["AccountMode"] = "Admin";
  m_manager.options["JobOwnerName_Admin"] = "Admin Owner";
  m_manager.options["Sealwright"] = "On";
  CJobInfoRecord record;
  BuildFor(record, jobId);
  EXPECT_STREQ(record.GetItemString(17), "NormalPrint");
  EXPECT_FALSE(record.IsItemPresent(21));
  EXPECT_FALSE(record.IsItemPresent(14)) << "no job-owner string";
  EXPECT_STREQ(record.GetItemString(15), "HOSTADDR:192.0.2.7");
  EXPECT_STREQ(record.GetItemString(12), "Admin Owner");
  JobAccountBlock block{};
  ASSERT_TRUE(record.GetBlockItem(block));
  EXPECT_EQ(WString(block.jobOwnerName), W("Admin Owner"));
  EXPECT_EQ(block.flags, 0u) << "the admin half has no pop-up";
  char address[41] = {};
  // The expected address depends on the machine: IPv4 is asked first, IPv6 only when that fails,
  // and with neither item 6 must stay absent.
  if (Otpf::GetLocalIPv4Address(address, sizeof(address), nullptr) ||
      Otpf::GetLocalIPv6Address(address, sizeof(address), nullptr)) {
    EXPECT_STREQ(record.GetItemString(6), address);
  } else {
    EXPECT_FALSE(record.IsItemPresent(6));
  }
}

TEST_F(JobInfoRecordBuildTest, WithoutTheHostAddressEntryItem15StaysUnset) {
  // The first folder must be gone before the second is made for the same directory; assigning
  // directly would construct the new one first and destroy the old one after it.
  m_plugIn.reset();
  Otpf::CDeviceDescription_PlugIn* description =
      Otpf::CDXDSingleton::GetInstance()->GetDescription(m_printer->Get());
  // This module still supplies the job-owner string but has no host-address entry, so a failure
  // there must not cost the record item 14.
  m_plugIn = std::make_unique<ottest::ScopedPlugInFolder>(description->GetDirectory(), "libotdhnohost.so");
  const DWORD jobId = Spool(W("Report"));
  CJobInfoRecord record;
  BuildFor(record, jobId);
  EXPECT_STREQ(record.GetItemString(14), "LOGIN:fakeuser");
  EXPECT_FALSE(record.IsItemPresent(15));
}

}  // namespace
