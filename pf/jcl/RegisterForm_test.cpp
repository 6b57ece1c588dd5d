#include "pf/jcl/RegisterForm.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "pal/base/machine.h"
#include "pal/winspool/spoolerinstall.h"
#include <winspool.h>
#include "pf/common/DocMon.h"
#include "pf/common/Scramble.h"
#include "pf/description/DXDSingleton.h"
#include "pf/jcl/DocMonJobRecord.h"
#include "pf/jcl/JclMaker.h"
#include "pf/manager/DataMgrImpl.h"
#include "testdata/docmon/DocMonFake.h"
#include "tests/support/MachineRoot.h"
#include "tests/support/PrintTimeDoubles.h"
#include "tests/support/SampleDescriptionManager.h"
#include "tests/support/SamplePrinter.h"
#include "tests/support/ScopedEnv.h"

namespace Otpf {
namespace {

constexpr WCHAR kPrinter[] = W("Form Printer");

// A file that cannot be opened gives an empty string, not an error.
std::string ReadHostFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string Fixture(const std::string& name) { return ReadHostFile(ottest::SourceDir() + "/testdata/forms/" + name); }

// A data manager whose printer information cannot be read.
class NoPrinterDataMgr : public CDataMgr {
 public:
  // The command opens its printer through the model manager, so the job still prints; just the
  // printer and port items of the record go through this handle.
  HANDLE GetPrinter() override { return nullptr; }
};

class RegisterFormTest : public ottest::MachineRootTest {
 protected:
  void SetUp() override {
    ASSERT_EQ(ottest::InstallSamplePrinter(kPrinter, ottest::kSampleDriver), ERROR_SUCCESS);
    // The handle must stay open for the whole test, since the manager keeps a plain copy of it and
    // Jobs reads the queue through it.
    m_printer = std::make_unique<ottest::ScopedPrinter>(kPrinter, PRINTER_ACCESS_USE);
    CDeviceDescription_PlugIn* description = CDXDSingleton::GetInstance()->GetDescription(m_printer->Get());
    ASSERT_NE(description, nullptr);
    m_manager = std::make_unique<ottest::SampleDescriptionManager>(description);
    m_manager->printer = m_printer->Get();
    m_data.SetDeviceModelMgr(m_manager.get());
  }
  // Takes away the modules that a test registered in the process, so that a fake installed by one
  // test does not answer in the next.
  void TearDown() override { pal::UnregisterAllInProcessModules(); }

  // Places a form file in the machine root; its Windows path.
  WString Place(const std::string& bytes, const WString& path = W("C:\\forms\\LOGO.prn")) {
    // The command sees the Windows path, while the file is written at the matching host path. A
    // file placed there earlier is overwritten.
    const std::string host = pal::MapPath(path.c_str());
    std::filesystem::create_directories(std::filesystem::path(host).parent_path());
    std::ofstream(host, std::ios::binary) << bytes;
    return path;
  }

  // The printer's jobs, as (id, document name).
  std::vector<std::pair<DWORD, WString>> Jobs() {
    DWORD needed = 0;
    DWORD count = 0;
    // Asks for the size alone; the call after it reads the jobs.
    EnumJobsW(m_printer->Get(), 0, 100, 1, nullptr, 0, &needed, &count);
    // One entry more than needed, so that the buffer is not empty when the queue is.
    std::vector<BYTE> buffer(needed + sizeof(JOB_INFO_1W));
    EXPECT_TRUE(EnumJobsW(m_printer->Get(), 0, 100, 1, buffer.data(), static_cast<DWORD>(buffer.size()), &needed,
                          &count));
    std::vector<std::pair<DWORD, WString>> jobs;
    const auto* info = reinterpret_cast<const JOB_INFO_1W*>(buffer.data());
    for (DWORD i = 0; i < count; ++i) jobs.emplace_back(info[i].JobId, info[i].pDocument ? info[i].pDocument : W(""));
    return jobs;
  }

  // What the form job should have spooled: the header the job's record
  // gives, the body, and the trailer unless the file brings its own.
  std::string ExpectedJob(const CUICmd_RegisterForm& command, const std::string& sent, bool trailer) {
    // The maker takes a record that it may change, so the const is cast away. The record still
    // holds the account data of the finished job, because the command wipes its credentials but
    // not the record.
    CJobInfoRecord& record = const_cast<CJobInfoRecord&>(command.GetJobRecord());
    CJclMaker maker(m_manager.get(), &record);
    std::string job;
    EXPECT_TRUE(maker.WriteJobHeader(job));
    job += sent;
    if (trailer) {
      EXPECT_TRUE(maker.WriteJobTrailer(job));
    }
    return job;
  }

  std::unique_ptr<ottest::ScopedPrinter> m_printer;
  std::unique_ptr<ottest::SampleDescriptionManager> m_manager;
  CDataMgr m_data;
};

// The expected job is rebuilt from the command's own record, so the comparison covers the whole
// spooled file byte by byte. The three files without a summary must send exactly the shared body
// and get a new trailer. The file with one must send everything from its body to its end and get
// none.
TEST_F(RegisterFormTest, EachGoodFixtureIsSpooledUnderANewHeader) {
  const std::string body = Fixture("body.bin");
  const struct {
    const char* file;
    bool trailer;
  } kCases[] = {{"enter-language.prn", true},
                {"printer-language.prn", true},
                {"line-2048.prn", true},
                {"with-summary.prn", false}};
  for (const auto& c : kCases) {
    const std::string bytes = Fixture(c.file);
    std::string sent = body;
    if (!c.trailer) sent = bytes.substr(bytes.find(body));  // the body to the end of the file
    CUICmd_RegisterForm command(&m_data, nullptr, Place(bytes).c_str());
    ASSERT_EQ(command.Execute(), 1) << c.file;
    const auto jobs = Jobs();
    ASSERT_FALSE(jobs.empty()) << c.file;
    // The document is named after the file, without folder and extension: C:\forms\LOGO.prn gives
    // LOGO.
    EXPECT_EQ(jobs.back().second, WString(W("LOGO"))) << c.file;
    const std::string job = ReadHostFile(pal::JobFilePath(jobs.back().first));
    EXPECT_EQ(job, ExpectedJob(command, sent, c.trailer)) << c.file;
    // The new header is the form job's, not the file's own.
    EXPECT_NE(job.find("@PJL ENTER LANGUAGE=RZL\n" + body), std::string::npos) << c.file;
    EXPECT_STREQ(command.GetJobRecord().GetItemString(kJobItemJobType), "Form");
    EXPECT_EQ(job.find("@PL>"), std::string::npos) << c.file;
  }
}

// The monitor is switched on, so the empty call list at the end shows that the file check comes
// before the first contact with the client.
TEST_F(RegisterFormTest, ARejectedFileSpoolsNothingAndReachesNoClient) {
  ASSERT_TRUE(ottest::InstallDocMonFake());
  m_manager->options["UseDocumentMonitor"] = "On";
  for (const char* file : {"line-2049.prn", "long-tail.prn", "zero-in-tail.prn", "no-language.prn"}) {
    CUICmd_RegisterForm command(&m_data, nullptr, Place(Fixture(file)).c_str());
    EXPECT_EQ(command.Execute(), 0) << file;
    EXPECT_TRUE(Jobs().empty()) << file;
  }
  // The path was never placed, so the open fails; Execute goes on and the body search then refuses
  // the file.
  CUICmd_RegisterForm missing(&m_data, nullptr, W("C:\\forms\\missing.prn"));
  EXPECT_EQ(missing.Execute(), 0);
  EXPECT_TRUE(Jobs().empty());
  EXPECT_TRUE(ottest::DocMonFakeCalls().empty());
}

// The fake client stores the blocks it is given one after the other: the first takes 608 bytes,
// the second 812, together 1420. Offsets into the second block are therefore written as 608 plus
// the place inside it.
TEST_F(RegisterFormTest, TheDocumentMonitorHearsOfTheFormJobAndRunsOnce) {
  ASSERT_TRUE(ottest::InstallDocMonFake());
  m_manager->options["UseDocumentMonitor"] = "On";
  CUICmd_RegisterForm command(&m_data, nullptr, Place(Fixture("enter-language.prn")).c_str());
  ASSERT_EQ(command.Execute(), 1);
  const std::string blocks = ottest::ReadRootFile("tdmapi-dataex.bin");
  ASSERT_EQ(blocks.size(), 608u + 812u);
  UINT32 kind = 0;
  // Copied out rather than read through a cast pointer, which would need suitable alignment.
  std::memcpy(&kind, blocks.data() + 608 + 4, sizeof kind);
  EXPECT_EQ(kind, static_cast<UINT32>(kDocMonJobForm));
  // The text ends at its first zero byte, so the rest of the fixed field does not matter.
  EXPECT_EQ(std::string(blocks.data() + 276), "Form Printer");
  EXPECT_EQ(std::string(blocks.data() + 608 + 336), "LOGO");
  const auto calls = ottest::DocMonFakeCalls();
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "TdmExecDocMon"), 1);
  // Both the trial connection and the one of the job must be closed by now.
  EXPECT_EQ(DocMonUseCount(), 0);
  // Item 10 names the client's job.
  EXPECT_STREQ(command.GetJobRecord().GetItemString(kJobItemDocMonName),
               (std::string(63, 'C') + ".JOB-0017").c_str());
}

// Three jobs print here and the monitor runs for none of them. The first two must not even reach
// the client, so the call list is checked before the refused hand-over adds calls of its own.
TEST_F(RegisterFormTest, TheMonitorIsLeftAloneWhereTheDeviceOrSettingSaysSo) {
  ASSERT_TRUE(ottest::InstallDocMonFake());
  // The monitor setting off (the sample's default).
  CUICmd_RegisterForm off(&m_data, nullptr, Place(Fixture("enter-language.prn")).c_str());
  ASSERT_EQ(off.Execute(), 1);
  // A device without document-monitor support.
  m_manager->options["UseDocumentMonitor"] = "On";
  m_manager->attributes.globals["*CapSupport_DOCMON:"] = "true";
  CUICmd_RegisterForm unsupported(&m_data, nullptr, Place(Fixture("enter-language.prn")).c_str());
  ASSERT_EQ(unsupported.Execute(), 1);
  EXPECT_TRUE(ottest::DocMonFakeCalls().empty());
  // A refused hand-over: the job prints, the monitor does not run.
  m_manager->attributes.globals.clear();
  // Stays set to the end of the test and makes the client refuse the job's data.
  const ottest::ScopedEnv setDataFails("OT_FAKE_TDM_SETDATA_FAILS", "1");
  CUICmd_RegisterForm refused(&m_data, nullptr, Place(Fixture("enter-language.prn")).c_str());
  ASSERT_EQ(refused.Execute(), 1);
  const auto calls = ottest::DocMonFakeCalls();
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "TdmExecDocMon"), 0);
  // A refusal must still give the connection back.
  EXPECT_EQ(DocMonUseCount(), 0);
  EXPECT_EQ(Jobs().size(), 3u);
}

// The prompt has three outcomes: cancelled, confirmed and not due. Only the first stops the job,
// and it does so before a document is started.
TEST_F(RegisterFormTest, StandardAccountingWithTheAccountPromptCancelledSpoolsNothing) {
  ottest::PrintTimeServicesDouble services;
  ottest::ScopedPrintTimeServices installed(&services);
  m_manager->options["AccountingSystem"] = "Standard";
  services.popupRequired = true;
  services.dialogResult = kUserDetailsCancelled;
  CUICmd_RegisterForm command(&m_data, nullptr, Place(Fixture("enter-language.prn")).c_str());
  EXPECT_EQ(command.Execute(), 0);
  EXPECT_EQ(services.popupJobType, "Form");
  EXPECT_EQ(services.dialogs, 1);
  EXPECT_TRUE(Jobs().empty());

  // The services double stays installed, so a changed field steers the next command.
  services.dialogResult = kUserDetailsOk;
  CUICmd_RegisterForm confirmed(&m_data, nullptr, Place(Fixture("enter-language.prn")).c_str());
  EXPECT_EQ(confirmed.Execute(), 1);
  services.popupRequired = false;
  CUICmd_RegisterForm notAsked(&m_data, nullptr, Place(Fixture("enter-language.prn")).c_str());
  EXPECT_EQ(notAsked.Execute(), 1);
  // The cancelled and the confirmed command each showed one dialog; the third was not asked and
  // added none.
  EXPECT_EQ(services.dialogs, 2);
  EXPECT_EQ(Jobs().size(), 2u);
}

// Follows the credentials from the query through the account block of the record into the spooled
// header, and then checks that the command's own copy is gone.
TEST_F(RegisterFormTest, CredentialsFromTheComponentReachTheHeaderAndAreWipedAfterwards) {
  ottest::PrintTimeServicesDouble services;
  ottest::ScopedPrintTimeServices installed(&services);
  m_manager->options["AccountingSystem"] = "UseTool";
  // Without the component nothing is asked.
  CUICmd_RegisterForm without(&m_data, nullptr, Place(Fixture("enter-language.prn")).c_str());
  ASSERT_EQ(without.Execute(), 1);
  // The job prints without account data from the component, because a missing component counts as
  // nothing to ask.
  EXPECT_EQ(services.queries, 0);

  ottest::CredentialComponentFake component;
  // From here on the component counts as available, so the next command takes the query path.
  ASSERT_TRUE(component.Register());
  CUICmd_RegisterForm command(&m_data, nullptr, Place(Fixture("enter-language.prn")).c_str());
  ASSERT_EQ(command.Execute(), 1);
  EXPECT_EQ(services.queries, 1);
  // The command must ask for the scrambled form, since the password is copied into the account
  // block as it arrives.
  EXPECT_TRUE(services.askedScrambled);
  JobAccountBlock block{};
  ASSERT_TRUE(command.GetJobRecord().GetBlockItem(block));
  EXPECT_NE(block.flags & kAccountSuppliedAtPrint, 0u);
  EXPECT_EQ(WString(block.jobOwnerName), WString(W("alice")));
  EXPECT_EQ(WString(block.accountId), WString(W("4711")));
  EXPECT_EQ(WString(block.domainId), WString(W("OFFICE")));
  // The plain password is scrambled here in the same way, to give the text expected in the block
  // and in the header.
  const std::string scrambled = EncodeScrambledText("s3cret");
  EXPECT_EQ(WString(block.jobOwnerPassword), AnsiToWide(scrambled));
  EXPECT_EQ(block.billingId[0], 0);
  EXPECT_EQ(block.billingIdPassword[0], 0);

  const auto jobs = Jobs();
  const std::string job = ReadHostFile(pal::JobFilePath(jobs.back().first));
  EXPECT_NE(job.find("@JOAU=alice\""), std::string::npos);
  EXPECT_NE(job.find("@DAID=4711\""), std::string::npos);
  EXPECT_NE(job.find("@JOEP=" + scrambled + "\""), std::string::npos);
  // The plain password must not appear anywhere in the spooled job.
  EXPECT_EQ(job.find("s3cret"), std::string::npos);
  // The command keeps nothing of them.
  const AccountCredentials& kept = command.GetCredentials();
  const std::vector<BYTE> zeros(sizeof kept, 0);
  // The whole structure is compared, so leftovers behind a terminator would show as well.
  EXPECT_EQ(std::memcmp(&kept, zeros.data(), sizeof kept), 0);
}

// A failed query and a cancelled one end alike: the command answers 0 and the queue stays empty.
// The count of two at the end proves that both commands really asked and did not stop earlier.
TEST_F(RegisterFormTest, AFailedOrCancelledCredentialQuerySpoolsNothing) {
  ottest::PrintTimeServicesDouble services;
  ottest::ScopedPrintTimeServices installed(&services);
  m_manager->options["AccountingSystem"] = "UseTool";
  ottest::CredentialComponentFake component;
  ASSERT_TRUE(component.Register());
  for (const auto answer : {ottest::PrintTimeServicesDouble::Answer::Fail,
                            ottest::PrintTimeServicesDouble::Answer::Cancel}) {
    services.answer = answer;
    CUICmd_RegisterForm command(&m_data, nullptr, Place(Fixture("enter-language.prn")).c_str());
    EXPECT_EQ(command.Execute(), 0);
    EXPECT_TRUE(Jobs().empty());
  }
  EXPECT_EQ(services.queries, 2);
}

// Each pass makes one spooler call fail: while data is written, at the end of the page or at the
// end of the document. In each case the command must answer 0, the abort must remove the job, and
// the monitor's connection must be closed although the normal end was not reached.
TEST_F(RegisterFormTest, ASpoolerFailureAbortsTheJob) {
  ASSERT_TRUE(ottest::InstallDocMonFake());
  m_manager->options["UseDocumentMonitor"] = "On";
  for (const char* call : {"WritePrinter", "EndPagePrinter", "EndDocPrinter"}) {
    ASSERT_TRUE(pal::SetSpoolerFault(kPrinter, call, ERROR_DISK_FULL));
    CUICmd_RegisterForm command(&m_data, nullptr, Place(Fixture("enter-language.prn")).c_str());
    EXPECT_EQ(command.Execute(), 0) << call;
    EXPECT_TRUE(Jobs().empty()) << call;
    EXPECT_EQ(DocMonUseCount(), 0) << call;
  }
  // The client was told of the jobs, but never asked to run its monitor.
  const auto calls = ottest::DocMonFakeCalls();
  // The monitor is started after the document has ended without error, which none of these jobs
  // reaches.
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "TdmExecDocMon"), 0);
}

// With no handle the level 5 information comes back empty, so the port and printer items stay
// absent. The job type, the names and the page count per sheet do not depend on it and must be
// there.
TEST_F(RegisterFormTest, AFormJobStaysAFormJobWithoutThePrintersInformation) {
  NoPrinterDataMgr data;
  data.SetDeviceModelMgr(m_manager.get());
  CUICmd_RegisterForm command(&data, nullptr, Place(Fixture("enter-language.prn")).c_str());
  ASSERT_EQ(command.Execute(), 1);
  const CJobInfoRecord& record = command.GetJobRecord();
  EXPECT_STREQ(record.GetItemString(kJobItemJobType), "Form");
  EXPECT_STREQ(record.GetItemString(kJobItemDocument), "LOGO");
  EXPECT_STREQ(record.GetItemString(kJobItemDestination), "LOGO");
  WORD nup = 0;
  // Checked first, because the copy below needs the item's data to exist.
  ASSERT_TRUE(record.IsItemPresent(kJobItemNup));
  std::memcpy(&nup, record.GetItemData(kJobItemNup), sizeof nup);
  EXPECT_EQ(nup, 1);
  EXPECT_FALSE(record.IsItemPresent(kJobItemPrinter));
  EXPECT_FALSE(record.IsItemPresent(kJobItemPort));
}

TEST_F(RegisterFormTest, ThePrinterMustBeReadable) {
  // Without a handle the level 2 information is empty, and the command stops before it opens a
  // printer.
  m_manager->printer = nullptr;
  CUICmd_RegisterForm command(&m_data, nullptr, Place(Fixture("enter-language.prn")).c_str());
  EXPECT_EQ(command.Execute(), 0);
  // A missing data manager means no model manager, so the command gives up before it looks at the
  // form's body.
  CUICmd_RegisterForm noManager(nullptr, nullptr, Place(Fixture("enter-language.prn")).c_str());
  EXPECT_EQ(noManager.Execute(), 0);
  EXPECT_TRUE(Jobs().empty());
}

}  // namespace
}  // namespace Otpf
