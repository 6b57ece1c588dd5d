/*
 * Runs the accounting steps against a fake settings manager and a job record, and compares the
 * exact PJL text they write. A test fills the manager's options and the record's items first, then
 * runs one step through RunStep or asks an emitter its accounting questions. The last test goes
 * further: it writes whole headers through CJclMaker with logging on, then searches both the
 * header and the log file. There a secret has to show up in its scrambled form in the header and
 * in no form in the log.
 */
#include "pf/jcl/JclAccount.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "pal/base/machine.h"
#include "pf/common/Scramble.h"
#include "pf/common/TextHelpers.h"
#include "pf/jcl/JclMaker.h"
#include "pf/ps/common/DebugLog.h"
#include "tests/support/MachineRoot.h"
#include "tests/support/ModelDoubles.h"

namespace {

class JclAccountTest : public ottest::MachineRootTest {
 protected:
  // The threshold and the base name are set through free functions, not on an object of the
  // fixture, so they would outlast the test that changed them and later tests would go on logging
  // under its name.
  void TearDown() override {
    Otps::SetDebugLogThreshold(0);
    Otps::SetDebugLogBaseName(W(""));
  }
  // The file name has to match the base name the test sets. A file that does not open gives an
  // empty text, not an error, so a caller needs one positive search before it can conclude
  // anything from a failed one.
  static std::string LogFile() {
    WCHAR temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    std::ifstream in(pal::MapPath((WString(temp) + W("jclsecrets.log")).c_str()), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
};

template <size_t N>
void SetField(WCHAR (&field)[N], const char16_t* text) {
  // The whole field is cleared first, so a short text is followed by zeros to the end. A text of N
  // units or more fills the field and leaves no terminator.
  std::memset(field, 0, sizeof(field));
  for (size_t i = 0; i < N && text[i]; ++i) field[i] = text[i];
}

// Writes one step's lines.
template <class Emitter>
std::string RunStep(ottest::FakeDeviceModelMgr& manager, Otpf::CJobInfoRecord* record) {
  // A new emitter for each call reads the block and the settings afresh. The RZL kind gives a bare
  // LF, which is why the expected lines end in \n and not \r\n.
  Emitter emitter(&manager, record);
  std::string out;
  emitter.Make(out, Otpf::kJclSyntaxPjl, Otpf::kJclPdlRzl);
  return out;
}

TEST_F(JclAccountTest, AbsentBlockReadsAsFlagsZeroAndEmptyTexts) {
  Otpf::CAccountBlockCopy copy;
  // The block starts full of non-zero bytes, so the comparison proves that Load clears it even
  // when it returns false. Left as they were, these bytes would be taken for flags and names.
  std::memset(&copy.block, 0x41, sizeof(copy.block));
  EXPECT_FALSE(copy.Load(nullptr));
  const Otpf::JobAccountBlock zero{};
  EXPECT_EQ(std::memcmp(&copy.block, &zero, sizeof(zero)), 0);

  ottest::FakeDeviceModelMgr manager;
  manager.options["AccountingSystem"] = "Standard";
  manager.options["AccountIDSelection"] = "UseAll";
  EXPECT_EQ(RunStep<Otpf::EmitAccountData>(manager, nullptr), "@PJL SET JOBATTR=\"@JOAD=\"\n");
  EXPECT_EQ(RunStep<Otpf::EmitDepartmentId>(manager, nullptr), "@PJL SET JOBATTR=\"@DAID=\"\n");
  EXPECT_EQ(RunStep<Otpf::EmitBillingId>(manager, nullptr), "") << "no billing id, no ACID or ACEP";
}

TEST_F(JclAccountTest, FieldsAreReadWithinTheirSize) {
  // A department id that fills its field without a terminator stops at the
  // field's end, not in the second id text after it.
  Otpf::CJobInfoRecord record;
  Otpf::CAccountBlockCopy copy;
  // All units of the field are set, so it holds no terminator. The 33 letters expected below are
  // the full field.
  for (WCHAR& unit : copy.block.accountId) unit = u'D';
  SetField(copy.block.domainId, u"after");
  ASSERT_TRUE(record.SetItemBytes(Otpf::kJobItemAccount, &copy.block, sizeof(copy.block)));
  ottest::FakeDeviceModelMgr manager;
  manager.options["AccountingSystem"] = "Standard";
  // This selection keeps billing ids out of use; with them DAID would be written empty and the
  // test would not see the field at all.
  manager.options["AccountIDSelection"] = "AccountID";
  EXPECT_EQ(RunStep<Otpf::EmitDepartmentId>(manager, &record),
            "@PJL SET JOBATTR=\"@DAID=" + std::string(33, 'D') + "\"\n");
}

TEST_F(JclAccountTest, AccountTestsReadTheirSettings) {
  ottest::FakeDeviceModelMgr manager;
  Otpf::CJobInfoRecord record;
  // One emitter serves the whole test while the options change under it, so the answers must come
  // from a look-up at each call and not from values kept at construction.
  Otpf::EmitAccountData emitter(&manager, &record);
  EXPECT_FALSE(emitter.IsAccountingOn()) << "unreadable";
  manager.options["AccountingSystem"] = "None";
  EXPECT_FALSE(emitter.IsAccountingOn());
  manager.options["AccountingSystem"] = "Standard";
  EXPECT_TRUE(emitter.IsAccountingOn());
  for (const char* selection : {"BillingID", "UseAll"}) {
    manager.options["AccountIDSelection"] = selection;
    EXPECT_TRUE(emitter.IsBillingIdInUse()) << selection;
  }
  manager.options["AccountIDSelection"] = "AccountID";
  EXPECT_FALSE(emitter.IsBillingIdInUse());
  manager.options["AccountIDSelection"] = "UseAll";
  // UseAll alone would turn billing ids on; UseTool as the accounting system overrules it.
  manager.options["AccountingSystem"] = "UseTool";
  EXPECT_FALSE(emitter.IsBillingIdInUse());
  // The record has no account item, so the flags word reads as zero and bit 2 is clear.
  EXPECT_FALSE(emitter.UseSecondAccountFields());
}

TEST_F(JclAccountTest, SecretsStayOutOfTheDebugLog) {
  Otps::SetDebugLogBaseName(W("jclsecrets"));
  Otps::SetDebugLogThreshold(Otps::kLogInfo);

  const std::string passcode = "Pc-7741-secret";
  const char16_t* const ownerPassword = u"T3duZXJQYXNz";   // scrambled forms, as the record holds them
  const char16_t* const billingPassword = u"QmxuqKjfK2Vxe5K=";
  ottest::FakeDeviceModelMgr manager;
  manager.options["PDLKind"] = "RZL";
  manager.options["AccountingSystem"] = "Standard";
  manager.options["AccountIDSelection"] = "UseAll";
  manager.options["MailboxPassword"] = "Mbx-pass-99";
  manager.options["MailboxNumber"] = "7";
  manager.optionAttributes[{"PJLInfo", "JOAU", "*MaxLength:"}] = {"32"};

  Otpf::CJobInfoRecord record;
  record.SetItemString(Otpf::kJobItemJobType, "SecurePrint");
  record.SetItemString(Otpf::kJobItemSecurePasscode, passcode.c_str());
  // Texts that cannot stand in a line make the builder log what it left out.
  record.SetItemString(Otpf::kJclItemAccountPassword, "Ex\"plicit-pw");
  // ReadExplicitItem gives no text for an item whose bit is clear, so the password set above
  // counts only with this word in the record.
  const WORD flags = 0x2;  // item 28
  record.SetItemBytes(Otpf::kJobItemEscapeFlags, &flags, sizeof(flags));
  Otpf::CAccountBlockCopy copy;
  copy.block.flags = Otpf::kAccountOwnerEntered;
  SetField(copy.block.jobOwnerName, u"alice");
  SetField(copy.block.jobOwnerPassword, ownerPassword);
  SetField(copy.block.billingId, u"B\"-1");
  SetField(copy.block.billingIdPassword, billingPassword);
  ASSERT_TRUE(record.SetItemBytes(Otpf::kJobItemAccount, &copy.block, sizeof(copy.block)));

  std::string header;
  Otpf::CJclMaker maker(&manager, &record);
  // The three headers share one string, and the checks below look for lines of the secure and
  // mailbox jobs after the fax job has been written.
  ASSERT_TRUE(maker.WriteJobHeader(header));
  record.SetItemString(Otpf::kJobItemJobType, "SaveToMailBox");
  ASSERT_TRUE(maker.WriteJobHeader(header));
  // A fax line against the rule is counted, not shown.
  record.SetItemString(Otpf::kJobItemJobType, "Fax");
  // One line of each kind: the SET line has to reach the header, while the EOJ line is dropped and
  // makes up the count of 1 looked for in the log.
  record.SetItemString(Otpf::kJobItemFaxText, "@PJL SET FAXTO=1\n@PJL EOJ fax-777-secret\n");
  ASSERT_TRUE(maker.WriteJobHeader(header));

  // The expected forms are computed with the library's own function, so the test checks where the
  // secrets go and not the scrambling itself.
  const std::string scrambledPasscode = Otpf::EncodeScrambledText(passcode);
  const std::string scrambledMailbox = Otpf::EncodeScrambledText("Mbx-pass-99");
  EXPECT_NE(header.find("HOLDENCRYPTKEY=\"" + scrambledPasscode + "\""), std::string::npos) << header;
  EXPECT_NE(header.find("BOXENCRYPTKEY=\"" + scrambledMailbox + "\""), std::string::npos) << header;
  // The billing password is already scrambled in the record and has to arrive unchanged, not
  // scrambled a second time.
  EXPECT_NE(header.find("@ACEP=QmxuqKjfK2Vxe5K="), std::string::npos) << header;
  EXPECT_EQ(header.find(passcode), std::string::npos) << "a passcode only travels scrambled";
  EXPECT_EQ(header.find("Mbx-pass-99"), std::string::npos) << "a mailbox password only travels scrambled";

  const std::string log = LogFile();
  // This also proves that the log was written and found; the searches for secrets below would pass
  // on an empty text.
  EXPECT_NE(log.find("1 fax line(s) left out"), std::string::npos) << log;
  EXPECT_NE(header.find("@PJL SET FAXTO=1\n"), std::string::npos) << header;
  // Plain and scrambled forms are both searched. The fragment "plicit" catches a log line that
  // escaped the quote or cut the text there, which a search for the whole password would miss.
  for (const std::string& secret :
       {passcode, scrambledPasscode, std::string("Mbx-pass-99"), scrambledMailbox, std::string("Ex\"plicit-pw"),
        std::string("plicit"), std::string("fax-777"), Otpf::WideToUtf8(ownerPassword), Otpf::WideToUtf8(billingPassword)})
    EXPECT_EQ(log.find(secret), std::string::npos) << secret << " in\n" << log;
}

}  // namespace
