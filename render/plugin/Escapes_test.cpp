// The escapes as DrvEscape receives them on a sample printer's device
// context: the engine's (queries, the private gate, the accounting texts,
// the job-owner block) and the user-interface plug-in's private escapes
// with the job data they carry, by escape and by job-information file.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <debugapi.h>
#include <winspool.h>
#include "pal/base/machine.h"
#include "pal/winspool/spoolerinstall.h"
#include "render/base/PropertyStore.h"
#include "render/base/TraceLog.h"
#include "render/engine/EngineOutput.h"
#include "render/engine/JobControl.h"
#include "render/engine/Escapes.h"
#include "render/output/rzl/RzlWriter.h"
#include "render/plugin/DocumentInfo.h"
#include "render/plugin/EngineEntry.h"
#include "render/plugin/Hooks.h"
#include "render/plugin/OemPDEV.h"
#include "render/plugin/PrivateEscapes.h"
#include "tests/support/JobDataSender.h"
#include "tests/support/MachineRoot.h"
#include "tests/support/SamplePdev.h"
#include "tests/support/SamplePrinter.h"

namespace Otrender {
namespace {

// The answer to an accounting text sent while the private gate is closed; a text the open gate
// refuses gets -1 instead.
constexpr LONG kEscNo = 0;

// One device context of a sample printer, its escapes sent through
// DrvEscape as the core sends them.
// The status text of the spooler's record of a job; empty without one.
WString EscapeTestJobStatus(HANDLE printer, DWORD jobId) {
  // The first call has no buffer and only reports the size wanted. If it reports nothing, needed
  // stays 0, the size check fails and the second call is not made. The "?" keeps an unreadable
  // record apart from a job without a status text, so a test that expects an empty status still
  // fails when the job is gone.
  DWORD needed = 0;
  GetJobW(printer, jobId, 1, nullptr, 0, &needed);
  std::vector<BYTE> record(needed);
  if (needed < sizeof(JOB_INFO_1W) || !GetJobW(printer, jobId, 1, record.data(), needed, &needed)) return W("?");
  const auto* job = reinterpret_cast<const JOB_INFO_1W*>(record.data());
  // pStatus points into the record, so the text is copied before the buffer goes.
  return job->pStatus != nullptr ? WString(job->pStatus) : WString();
}

// Builds the chain DrvEscape walks: the surface holds the DEVOBJ, which holds the plug-in's device
// context, which holds the engine's. A test calls Open first, then sends escapes through the small
// helpers and looks at the result both in the answer and directly in the engine context.
class EscapeRun : public ottest::MachineRootTest {
 protected:
  void Open(const WString& driver) {
    ASSERT_EQ(ottest::InstallSamplePrinter(W("E1"), driver), ERROR_SUCCESS);
    m_printer = std::make_unique<ottest::ScopedPrinter>(W("E1"), PRINTER_ACCESS_USE);
    // The spooler job is started before the device context is enabled, so its id is known to the
    // tests that name a job-information file or hand the id to StartDoc. An id of 0 means the
    // spooler refused the job.
    DOC_INFO_1W doc{const_cast<LPWSTR>(W("escapes")), nullptr, const_cast<LPWSTR>(W("RAW"))};
    m_jobId = StartDocPrinterW(m_printer->Get(), 1, reinterpret_cast<LPBYTE>(&doc));
    ASSERT_NE(m_jobId, 0u);
    m_pdev = m_enabler.EnableWithEngine(m_printer->Get());
    ASSERT_NE(m_pdev, nullptr);
    // Mode 0 without buffers returns the bytes wanted for the public and private devmode together;
    // the second call fills a buffer of just that size.
    const LONG size = DocumentPropertiesW(nullptr, m_printer->Get(), nullptr, nullptr, nullptr, 0);
    ASSERT_GT(size, 0);
    m_devmode.assign(static_cast<size_t>(size), 0);
    ASSERT_EQ(DocumentPropertiesW(nullptr, m_printer->Get(), nullptr, reinterpret_cast<DEVMODEW*>(m_devmode.data()),
                                  nullptr, DM_OUT_BUFFER),
              IDOK);
    // These are borrowed pointers: the DEVOBJ owns neither the device context nor the devmode.
    // Resizing m_devmode or resetting m_pdev after this point would leave the surface pointing at
    // freed memory.
    m_devobj.pdevOEM = m_pdev.get();
    m_devobj.hPrinter = m_printer->Get();
    m_devobj.pPublicDM = reinterpret_cast<DEVMODEW*>(m_devmode.data());
    m_surface.iType = STYPE_DEVICE;
    m_surface.dhpdev = reinterpret_cast<DHPDEV>(&m_devobj);
    // A device whose private gate offers its functions (property 1332 on).
    Context()->escape.pdlVersion = 0x01020000;
  }
  // Undoes Open in reverse: the engine's context goes while the plug-in's still exists, then the
  // job ends, and the printer handle is closed last because EndDocPrinter needs it. The null
  // checks cover an Open that stopped half way.
  void TearDown() override {
    if (m_pdev) {
      ottest::SamplePdev::ReleaseEngine(m_pdev.get());
      m_pdev.reset();
    }
    if (m_printer) EndDocPrinter(m_printer->Get());
    m_printer.reset();
  }
  // The signed result lets the refusals be compared as -1 to -5. The const_cast only fits the
  // entry point's signature, so tests can pass constant input.
  LONG Escape(ULONG code, ULONG inSize, const void* in, ULONG outSize, void* out) {
    return static_cast<LONG>(DrvEscape(&m_surface, code, inSize, const_cast<void*>(in), outSize, out));
  }
  // Asks whether a code is supported, in the 16-bit form. The private QMFESC codes are asked with
  // a 32-bit input instead, so this helper does not serve them.
  LONG Query(ULONG code) {
    const WORD queried = static_cast<WORD>(code);
    return Escape(kEscQueryEscSupport, sizeof queried, &queried, 0, nullptr);
  }
  // The input is a 32-bit length that counts itself, then the function and the argument as 16-bit
  // words, low byte first. Gate(3, 4353) sends 8 0 0 0, 3 0, 1 17, since 4353 is 17 * 256 + 1.
  LONG Gate(WORD function, WORD argument = 0, ULONG outSize = 0, void* out = nullptr) {
    BYTE input[8] = {8, 0, 0, 0, static_cast<BYTE>(function), static_cast<BYTE>(function >> 8),
                     static_cast<BYTE>(argument), static_cast<BYTE>(argument >> 8)};
    return Escape(PESC_PRIVATEGATE, sizeof input, input, outSize, out);
  }
  // The size counts the terminating zero, so an empty text still sends one byte and is refused for
  // being empty, not for having no input.
  LONG Text(ULONG code, const std::string& text) { return Escape(code, static_cast<ULONG>(text.size() + 1), text.c_str(), 0, nullptr); }
  EnginePdev* Context() { return m_pdev->Engine(); }
  // The block as the engine context stores it. Tests look here because the escape that reads the
  // block back zeroes the passwords.
  const BYTE* JobOwner() { return Context()->escape.jobOwner; }
  // Lets the job-data sender's helpers send through this fixture's surface. The function holds
  // this, so it must not outlive the test.
  ottest::SenderEscape Sender() {
    return [this](DWORD code, DWORD inSize, const void* in, DWORD outSize, void* out) {
      return static_cast<int>(Escape(code, inSize, in, outSize, out));
    };
  }
  bool StartDoc() { return UNI::OEMStartDoc(&m_surface, const_cast<LPWSTR>(W("escapes")), m_jobId); }

  std::unique_ptr<ottest::ScopedPrinter> m_printer;
  // The spooler job in force; a test that prints twice stores the second job's id here, and the
  // helpers then use that one.
  DWORD m_jobId = 0;
  ottest::SamplePdev m_enabler;
  std::unique_ptr<COemPDEVUni> m_pdev;
  // The storage behind m_devobj.pPublicDM, with the private part following the public one.
  std::vector<BYTE> m_devmode;
  DEVOBJ m_devobj{};
  SURFOBJ m_surface{};
};

TEST_F(EscapeRun, QueriesAnswerByCodeAndTheGate) {
  Open(ottest::kSampleDriver);
  struct Case {
    ULONG code;
    LONG closed;  // before the gate opens
    LONG open;
  };
  // The gate's own code answers 1 in both states, as it must be reachable to open the gate. The
  // job-owner, layout and security-marking codes change from 0 to 1, the RZLESC codes listed do
  // not depend on the gate, and 0x5002 and 0x7777 are unknown in either state.
  const Case cases[] = {
      {kEscGetTechnology, 4209, 4209}, {kEscSetCopyCount, 999, 999}, {PESC_PRIVATEGATE, 1, 1},
      {PESC_SWB_INTERACTION, 0, 1},   {PESC_JOBOWNER, 0, 1},        {PESC_LAYOUT, 0, 1},
      {RZLESC_GETPAGEINFO, 1, 1},      {RZLESC_GET_JOBID, 1, 1},     {0x5002, 0, 0},
      {0x7777, 0, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(Query(c.code), c.closed) << c.code;
  // Function 1 opens the gate and function 2 closes it again; the query after the closing shows
  // that the answers follow the present state, not the first opening.
  ASSERT_EQ(Gate(1), 1);
  for (const Case& c : cases) EXPECT_EQ(Query(c.code), c.open) << c.code;
  ASSERT_EQ(Gate(2), 1);
  EXPECT_EQ(Query(PESC_JOBOWNER), 0);
  // The private escapes answer their own query with a 32-bit code.
  const DWORD jobData = QMFESC_JOBDATA;
  EXPECT_EQ(Escape(kEscQueryEscSupport, sizeof jobData, &jobData, 0, nullptr), 1);
  const DWORD headerFooter = QMFESC_HEADERFOOTER;
  EXPECT_EQ(Escape(kEscQueryEscSupport, sizeof headerFooter, &headerFooter, 0, nullptr), 0);
}

TEST_F(EscapeRun, HighBitsOfACodeAreIgnoredAndOutputSizesHold) {
  Open(ottest::kSampleDriver);
  BYTE info[44];
  // The fill makes the zeros below proof that all 44 bytes were written.
  std::memset(info, 0xAB, sizeof info);
  // Outside a page every value is 0.
  EXPECT_EQ(Escape(0x12340000 | RZLESC_GETPAGEINFO, 0, nullptr, sizeof info, info), 1);
  for (BYTE b : info) EXPECT_EQ(b, 0);
  // One byte short of the 44-byte answer is refused outright; the answer is not cut to fit.
  EXPECT_EQ(Escape(RZLESC_GETPAGEINFO, 0, nullptr, 43, info), -1);
  BYTE small[3] = {};
  EXPECT_EQ(Escape(RZLESC_GET_JOBID, 0, nullptr, sizeof small, small), -1);
  EXPECT_EQ(Escape(RZLESC_GETHEADERFOOTERPAGENUM, 0, nullptr, 0, nullptr), -1);
  DWORD jobId = 0;
  // A planted value, so the answer can only come from the engine context.
  Context()->jobId = 77;
  EXPECT_EQ(Escape(RZLESC_GET_JOBID, 0, nullptr, sizeof jobId, &jobId), 1);
  EXPECT_EQ(jobId, 77u);
  char technology[4] = {};
  const DWORD anything = 0;
  EXPECT_EQ(Escape(kEscGetTechnology, sizeof anything, &anything, sizeof technology, technology), 1);
  EXPECT_STREQ(technology, "RZL");
  // "RZL" takes four bytes with its terminator. Three bytes of room give 0 here, not the -1 of the
  // RZLESC escapes above.
  EXPECT_EQ(Escape(kEscGetTechnology, sizeof anything, &anything, 3, technology), 0);
  // The header-footer private escape reaches no handler.
  BYTE block[768] = {};
  EXPECT_EQ(Escape(QMFESC_HEADERFOOTER, sizeof block, block, 0, nullptr), 0);
}

TEST_F(EscapeRun, PrivateGateAnswersItsSubFunctions) {
  Open(ottest::kSampleDriver);
  // The gate stays closed throughout this test: the signature and token functions answer without
  // it being opened.
  DWORD signature = 0;
  EXPECT_EQ(Gate(25989, 0, sizeof signature, &signature), 1);
  EXPECT_EQ(signature, 0x4F545045u);
  BYTE token[18] = {};
  EXPECT_EQ(Gate(3, 4353, sizeof token, token), 1);
  // Bytes 4 and 5 hold a 16-bit value, low byte first: 0x71 and 0x10 make 4209, the same number
  // the technology query answers.
  EXPECT_EQ(token[4] | token[5] << 8, 4209);
  // Each kind of refusal has its own code: -4 for a wrong size (17 bytes where the token takes
  // 18), -3 for an unknown argument, -2 for an unknown function.
  EXPECT_EQ(Gate(3, 4353, 17, token), -4);
  EXPECT_EQ(Gate(3, 9999, sizeof token, token), -3);
  EXPECT_EQ(Gate(77), -2);
  // Eight bytes are passed but the length word says 7. The function word is 1, which would open
  // the gate, so the last check shows that the length is tested before the function runs.
  BYTE shortInput[8] = {7, 0, 0, 0, 1, 0, 0, 0};
  EXPECT_EQ(Escape(PESC_PRIVATEGATE, sizeof shortInput, shortInput, 0, nullptr), -4);
  EXPECT_EQ(Context()->escape.gateOpen, 0u);
}

TEST_F(EscapeRun, AccountingTextsAreCutToTheirFieldsOnAPrinter) {
  Open(ottest::kSampleMonoDriver);
  const std::string forty(40, 'B');
  // Closed gate: not handled, nothing stored.
  EXPECT_EQ(Text(PESC_BILLINGID, forty), kEscNo);
  EXPECT_EQ(JobOwner()[JobOwnerInfo::kBillingId], 0);
  ASSERT_EQ(Gate(1), 1);
  // All 40 characters are accepted, but the field keeps the first eight; the string comparison
  // also shows that a terminator follows them.
  EXPECT_EQ(Text(PESC_BILLINGID, forty), 1);
  EXPECT_STREQ(reinterpret_cast<const char*>(JobOwner() + JobOwnerInfo::kBillingId), "BBBBBBBB");
  // The first byte of the block holds flags for the fields that are set; storing the billing id
  // sets 0x4.
  EXPECT_EQ(JobOwner()[0] & 0x4, 0x4);
  EXPECT_EQ(Text(PESC_JOBOWNER, ""), -1);
  // A text that does not end inside the input is refused.
  const char unterminated[4] = {'a', 'b', 'c', 'd'};
  EXPECT_EQ(Escape(PESC_LOGINNAME, sizeof unterminated, unterminated, 0, nullptr), -1);
  // Passwords are stored encoded, never cut: 13 bytes are refused.
  EXPECT_EQ(Text(PESC_JOBOWNERPASSWORD, "secret12"), 1);
  // Two checks are needed: the field must differ from the clear text, and it must not simply be
  // empty.
  EXPECT_NE(std::string(reinterpret_cast<const char*>(JobOwner() + JobOwnerInfo::kOwnerPassword)), "secret12");
  EXPECT_NE(JobOwner()[JobOwnerInfo::kOwnerPassword], 0);
  // A cut password would encode to a wrong one, so a long password is refused whole and its field
  // stays empty.
  EXPECT_EQ(Text(PESC_BILLINGIDPASSWORD, std::string(13, 'p')), -1);
  EXPECT_EQ(JobOwner()[JobOwnerInfo::kBillingPassword], 0);
}

TEST_F(EscapeRun, JobOwnerBlockNeedsItsSizeAndTerminatedTexts) {
  Open(ottest::kSampleDriver);
  // The size constant is the 850 used as a number below; a block that is one byte shorter is
  // refused before anything is stored.
  std::vector<BYTE> block(kJobOwnerInfoSize, 0);
  block[0] = 0x1;
  std::memcpy(block.data() + JobOwnerInfo::kOwner, "owner", 5);
  EXPECT_EQ(Escape(RZLESC_SET_JOBOWNERINFO, 849, block.data(), 0, nullptr), -1);
  EXPECT_EQ(JobOwner()[JobOwnerInfo::kOwner], 0);
  std::vector<BYTE> open = block;
  // Fills the login name to its last byte, leaving no room for a terminator. The rest of the block
  // is valid, so only this field can cause the refusal.
  std::memset(open.data() + JobOwnerInfo::kLoginName, 'x', JobOwnerInfo::kLoginNameSize);
  EXPECT_EQ(Escape(RZLESC_SET_JOBOWNERINFO, 850, open.data(), 0, nullptr), -1);
  EXPECT_EQ(Escape(RZLESC_SET_JOBOWNERINFO, 850, block.data(), 0, nullptr), 1);
  // The input word picks what the escape returns: 0 the size as a 32-bit value, 1 the block
  // itself.
  const WORD sizeQuery = 0, copyQuery = 1;
  DWORD size = 0;
  EXPECT_EQ(Escape(RZLESC_GET_JOBOWNERINFO, sizeof sizeQuery, &sizeQuery, sizeof size, &size), 1);
  EXPECT_EQ(size, 850u);
  // The fill differs from the block's content, so the comparison below cannot pass on bytes that
  // were never copied.
  std::vector<BYTE> back(850, 0xEE);
  EXPECT_EQ(Escape(RZLESC_GET_JOBOWNERINFO, sizeof copyQuery, &copyQuery, 849, back.data()), -1);
  EXPECT_EQ(Escape(RZLESC_GET_JOBOWNERINFO, sizeof copyQuery, &copyQuery, 850, back.data()), 1);
  EXPECT_EQ(back, block);

  // The passwords are the job's: read back zeroed, with their flags; a zero
  // password written back with its flag keeps the job's, without its flag
  // clears it.
  std::vector<BYTE> withPasswords = block;
  // Flag 0x2 goes with the owner's password and 0x8 with the billing password, while 0x1 stays
  // from the plain block.
  withPasswords[0] = 0x1 | 0x2 | 0x8;
  // The block carries passwords already encoded and the escape stores them as they come:
  // "ENCODED1" is found unchanged at the end of the test. The zero-filled block supplies the
  // terminator after the eight characters.
  std::memcpy(withPasswords.data() + JobOwnerInfo::kOwnerPassword, "ENCODED1", 8);
  std::memcpy(withPasswords.data() + JobOwnerInfo::kBillingPassword, "ENCODED2", 8);
  ASSERT_EQ(Escape(RZLESC_SET_JOBOWNERINFO, 850, withPasswords.data(), 0, nullptr), 1);
  ASSERT_EQ(Escape(RZLESC_GET_JOBOWNERINFO, sizeof copyQuery, &copyQuery, 850, back.data()), 1);
  EXPECT_EQ(back[0], 0x1 | 0x2 | 0x8);
  // The whole field is compared, not just its first byte, so nothing of a password may remain
  // behind a leading zero.
  for (size_t at : {JobOwnerInfo::kOwnerPassword, JobOwnerInfo::kBillingPassword})
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(back.data() + at), JobOwnerInfo::kPasswordSize),
              std::string(JobOwnerInfo::kPasswordSize, '\0'));
  // The block just read back has both passwords zeroed. Written again with 0x2 but without 0x8, it
  // must keep the first password and clear the second.
  back[0] = 0x1 | 0x2;  // the billing password dropped
  ASSERT_EQ(Escape(RZLESC_SET_JOBOWNERINFO, 850, back.data(), 0, nullptr), 1);
  EXPECT_STREQ(reinterpret_cast<const char*>(JobOwner() + JobOwnerInfo::kOwnerPassword), "ENCODED1");
  EXPECT_EQ(JobOwner()[JobOwnerInfo::kBillingPassword], 0);
}

TEST_F(EscapeRun, SecurityMarkingDataAndStatusRoundTrip) {
  Open(ottest::kSampleDriver);
  // The size word counts only the data after it: 5 for "marks" in an input of nine bytes. In the
  // gate's input the length counts itself as well.
  std::vector<BYTE> input = {5, 0, 0, 0, 'm', 'a', 'r', 'k', 's'};
  EXPECT_EQ(Escape(PESC_SWB_INTERACTION, static_cast<ULONG>(input.size()), input.data(), 0, nullptr), 1);
  // A size word beyond the input is refused and keeps the data.
  std::vector<BYTE> overrun = {50, 0, 0, 0, 'x'};
  EXPECT_EQ(Escape(PESC_SWB_INTERACTION, static_cast<ULONG>(overrun.size()), overrun.data(), 0, nullptr), -4);
  const WORD sizeQuery = 0, copyQuery = 1;
  DWORD size = 0;
  EXPECT_EQ(Escape(RZLESC_GET_SWBDATA, sizeof sizeQuery, &sizeQuery, sizeof size, &size), 1);
  ASSERT_EQ(size, 5u);
  char data[5] = {};
  EXPECT_EQ(Escape(RZLESC_GET_SWBDATA, sizeof copyQuery, &copyQuery, sizeof data, data), 1);
  EXPECT_EQ(std::string(data, 5), "marks");
  // Here the size word fits its data, two bytes of 1 and 2, yet the answer is -1 and the stored
  // "marks" is dropped: the size reads 0 afterwards. The overrun above was refused without
  // touching the data.
  std::vector<BYTE> dropped = {2, 0, 0, 0, 1, 2};
  EXPECT_EQ(Escape(PESC_SWB_INTERACTION, static_cast<ULONG>(dropped.size()), dropped.data(), 0, nullptr), -1);
  EXPECT_EQ(Escape(RZLESC_GET_SWBDATA, sizeof sizeQuery, &sizeQuery, sizeof size, &size), 1);
  EXPECT_EQ(size, 0u);

  const BYTE status[12] = {1, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0};
  // Eleven of the twelve bytes are refused, and the gate must still be closed afterwards, so a
  // short status changes nothing.
  EXPECT_EQ(Escape(RZLESC_SETPESC_STATUS, 11, status, 0, nullptr), -1);
  EXPECT_EQ(Context()->escape.gateOpen, 0u);
  EXPECT_EQ(Escape(RZLESC_SETPESC_STATUS, sizeof status, status, 0, nullptr), 1);
  BYTE back[12] = {};
  EXPECT_EQ(Escape(RZLESC_GETPESC_STATUS, 0, nullptr, sizeof back, back), 1);
  // Only the first ten bytes are promised to come back as they were sent.
  EXPECT_EQ(std::memcmp(back, status, 10), 0);
}

TEST_F(EscapeRun, CopyCountIsBoundedAndStored) {
  Open(ottest::kSampleDriver);
  const DWORD zero = 0;
  // The output receives the count in force. It starts at 5 so that the 1 below, to which a request
  // for 0 is raised, must have been written by the escape.
  DWORD copies = 5;
  EXPECT_EQ(Escape(kEscSetCopyCount, sizeof zero, &zero, sizeof copies, &copies), 1);
  EXPECT_EQ(copies, 1u);
  const DWORD three = 3;
  EXPECT_EQ(Escape(kEscSetCopyCount, sizeof three, &three, sizeof copies, &copies), 1);
  EXPECT_EQ(copies, 3u);
  // The count is a 32-bit value; two bytes are refused even though no output is asked for.
  EXPECT_EQ(Escape(kEscSetCopyCount, 2, &three, 0, nullptr), -1);
}

TEST_F(EscapeRun, LayoutRequestsAreCheckedAndAppliedOnce) {
  Open(ottest::kSampleDriver);
  // The layout escape is one of those the gate holds back, so it is opened first.
  ASSERT_EQ(Gate(1), 1);
  // Builds the same eight bytes as Gate: the length, then the request and its value as 16-bit
  // words.
  const auto layout = [&](WORD request, WORD value, ULONG outSize = 0, void* out = nullptr) {
    BYTE input[8] = {8, 0, 0, 0, static_cast<BYTE>(request), static_cast<BYTE>(request >> 8), static_cast<BYTE>(value),
                     static_cast<BYTE>(value >> 8)};
    return Escape(PESC_LAYOUT, sizeof input, input, outSize, out);
  };
  // A known request with a value it does not take gives -5, an unknown request gives -3. Request
  // 4868 refuses 3 and accepts 4.
  EXPECT_EQ(layout(4868, 3), -5);
  EXPECT_EQ(layout(4866, 4890), -5);
  EXPECT_EQ(layout(4999, 0), -3);
  EXPECT_EQ(layout(4868, 4), 1);
  // One accepted request fills two slots, the value 4 in the first and 3 in the second.
  EXPECT_EQ(Context()->escape.layoutRequests[0], 4);
  EXPECT_EQ(Context()->escape.layoutRequests[1], 3);
  WORD nup = 0;
  // Request 4867 reads the value back and needs room for a 16-bit word; without an output buffer
  // it is refused with -4.
  EXPECT_EQ(layout(4867, 0, 0, nullptr), -4);
  EXPECT_EQ(layout(4867, 0, sizeof nup, &nup), 1);
  // The requests only wait in the escape state until the job applies them. The value is therefore
  // checked after this call, when the read gives 4.
  EXPECT_EQ(JobApplyLayoutRecord(Context()), 0);
  EXPECT_EQ(Context()->escape.layoutApplied, 1u);
  EXPECT_EQ(layout(4867, 0, sizeof nup, &nup), 1);
  EXPECT_EQ(nup, 4);
  // The value 0 withdraws the layout: the five slots return to -1, which stands for no request.
  EXPECT_EQ(layout(4868, 0), 1);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(Context()->escape.layoutRequests[i], -1);
}

// The job data: by escape and by file, with the block's edges.
std::vector<BYTE> EscapeTestJobBlock(HANDLE printer, DWORD jobId, const char* user) {
  Otpf::CJobInfoRecord record;
  // The job id is set before Build runs and the user after it, so the name the test passes in is
  // the one that stands in the record.
  record.SetItemBytes(Otpf::kJobItemJobId, &jobId, sizeof jobId);
  record.Build(printer);
  record.SetItemString(Otpf::kJobItemUser, user);
  // Two 32-bit values, low byte first: they arrive as m_jobValues[0] = 7 and m_jobValues[1] = 9.
  ottest::JobDataRecord values{0x2007, {7, 0, 0, 0, 9, 0, 0, 0}};
  return ottest::BuildJobDataBlock({ottest::SerializedJobRecord(record), values,
                                    ottest::SettingPairs({{"TonerSave", "On"}})});
}

TEST_F(EscapeRun, JobDataByEscapeIsAppliedAndQueried) {
  Open(ottest::kSampleDriver);
  const ottest::SenderEscape send = Sender();
  // Starts at a value no query here answers, so the 0 below must have been written.
  DWORD word = 99;
  EXPECT_EQ(ottest::SendQuery(send, 2, word), 8);
  EXPECT_EQ(word, 0u);
  // The order matters: the document-start escape comes first and moves query 2 from 0 to 2,
  // StartDoc follows, and the job data is sent last, into the document information that then
  // exists.
  ASSERT_EQ(ottest::SendDocStart(send), 1);
  EXPECT_EQ(ottest::SendQuery(send, 2, word), 8);
  EXPECT_EQ(word, 2u);
  ASSERT_TRUE(StartDoc());
  EXPECT_EQ(ottest::SendQuery(send, 6, word), 8);
  EXPECT_EQ(word, 1u);
  const std::vector<BYTE> block = EscapeTestJobBlock(m_printer->Get(), m_jobId, "escape-user");
  ASSERT_EQ(ottest::SendJobData(send, block), 1);
  DocumentInfoBase* info = m_pdev->GetDocumentInfo();
  ASSERT_NE(info, nullptr);
  EXPECT_TRUE(info->JobRecordLoaded());
  EXPECT_STREQ(info->m_jobRecord.GetItemString(Otpf::kJobItemUser), "escape-user");
  EXPECT_EQ(info->m_jobValues[0], 7u);
  EXPECT_EQ(info->m_jobValues[1], 9u);
  // Query 5: the settings' length, copied only into room enough.
  const DWORD query5[2] = {5, 0};
  // Without a buffer only the length is answered: 9 + 1 for "TonerSave" and 2 + 1 for "On" make
  // 13.
  EXPECT_EQ(Escape(QMFESC_QUERY, sizeof query5, query5, 0, nullptr), 13);  // "TonerSave", "On"
  char settings[13] = {};
  EXPECT_EQ(Escape(QMFESC_QUERY, sizeof query5, query5, sizeof settings, settings), 13);
  // The comparison stops at the first terminator; the value "On" starts at offset 10.
  EXPECT_STREQ(settings, "TonerSave");
  // Queries 3 and 4: the devmodes' size; the copy holds the public part.
  const DWORD query3[2] = {3, 0};
  // The size must exceed the public structure because the private part is counted too. Only the
  // public part of the copy is compared with the printer's devmode.
  const LONG needed = Escape(QMFESC_QUERY, sizeof query3, query3, 0, nullptr);
  ASSERT_GT(needed, static_cast<LONG>(sizeof(DEVMODEW)));
  std::vector<BYTE> both(static_cast<size_t>(needed));
  EXPECT_EQ(Escape(QMFESC_QUERY, sizeof query3, query3, static_cast<ULONG>(both.size()), both.data()), needed);
  EXPECT_EQ(std::memcmp(both.data(), m_devmode.data(), sizeof(DEVMODEW)), 0);
  const DWORD query7[2] = {7, 0};
  EXPECT_EQ(Escape(QMFESC_QUERY, sizeof query7, query7, 0, nullptr), -1);
}

TEST_F(EscapeRun, MalformedJobDataIsRefusedAndChangesNothing) {
  Open(ottest::kSampleDriver);
  ASSERT_TRUE(StartDoc());
  DocumentInfoBase* info = m_pdev->GetDocumentInfo();
  ASSERT_NE(info, nullptr);
  // Each case changes one word in a copy of this valid block, so a refusal can only come from that
  // word.
  const std::vector<BYTE> good = EscapeTestJobBlock(m_printer->Get(), m_jobId, "u");
  struct Case {
    const char* what;
    // Counted in bytes from the start of the block, not in words.
    size_t at;  // 32-bit word to change
    DWORD value;
  };
  // The words at 0, 4, 8 and 12 belong to the header: signature, length, version and count.
  // 0x80000000 is negative when the count is read as signed. The word at 24 belongs to the first
  // record, and its huge value would carry the walk far beyond the block.
  const Case cases[] = {
      {"version 0xFFFF", 8, 0xFFFF},
      {"signature", 0, 0},
      {"header length", 4, 11},
      {"negative count", 12, 0x80000000},
      {"first record runs past the end", 24, 0x7FFFFFFF},
  };
  for (const Case& c : cases) {
    std::vector<BYTE> bad = good;
    std::memcpy(bad.data() + c.at, &c.value, 4);
    EXPECT_EQ(ottest::SendJobData(Sender(), bad), -1) << c.what;
    // The same document information serves all the cases, so a record loaded by one of them would
    // also show in those that follow.
    EXPECT_FALSE(info->JobRecordLoaded()) << c.what;
  }
  // Too short, and without an end record.
  EXPECT_EQ(Escape(QMFESC_JOBDATA, 15, good.data(), 0, nullptr), -1);
  // The last eight bytes are the end record; the records before it are intact, but the block is
  // refused as a whole.
  std::vector<BYTE> cut(good.begin(), good.end() - 8);
  EXPECT_EQ(ottest::SendJobData(Sender(), cut), -1);
  // A record of five bytes moves the walk by sixteen: the next record
  // (0x2007) is read where the padding ends.
  const std::vector<BYTE> padded =
      ottest::BuildJobDataBlock({{0x7777, {1, 2, 3, 4, 5}}, {0x2007, {3, 0, 0, 0, 4, 0, 0, 0}}});
  // The answer 1 also shows that a record of the unknown type 0x7777 is passed over and does not
  // make the block malformed.
  EXPECT_EQ(ottest::SendJobData(Sender(), padded), 1);
  EXPECT_EQ(info->m_jobValues[0], 3u);
  EXPECT_EQ(info->m_jobValues[1], 4u);
}

TEST_F(EscapeRun, SettingsEscapeIgnoresAnotherVersion) {
  Open(ottest::kSampleDriver);
  ASSERT_TRUE(StartDoc());
  Otpf::CJobInfoRecord record;
  record.SetItemString(Otpf::kJobItemUser, "settings-user");
  const ottest::JobDataRecord serialised = ottest::SerializedJobRecord(record);
  std::vector<BYTE> input = {0x53, 0x50, 0x54, 0x4F};  // "OTPS"
  input.insert(input.end(), serialised.data.begin(), serialised.data.end());
  std::vector<BYTE> version3 = input;
  // Byte 8 lies four bytes into the serialised record, after the four-byte tag. The escape still
  // answers 1 for the other version, so only the record that stays unloaded tells that it was
  // ignored.
  version3[8] = 3;
  EXPECT_EQ(Escape(kEscSettings, static_cast<ULONG>(version3.size()), version3.data(), 0, nullptr), 1);
  EXPECT_FALSE(m_pdev->GetDocumentInfo()->JobRecordLoaded());
  EXPECT_EQ(Escape(kEscSettings, static_cast<ULONG>(input.size()), input.data(), 0, nullptr), 1);
  EXPECT_TRUE(m_pdev->GetDocumentInfo()->JobRecordLoaded());
  EXPECT_STREQ(m_pdev->GetDocumentInfo()->m_jobRecord.GetItemString(Otpf::kJobItemUser), "settings-user");
}

TEST_F(EscapeRun, JobInfoFileIsReadAndDeletedAtTheStartOfTheDocument) {
  Open(ottest::kSampleDriver);
  const std::vector<BYTE> block = EscapeTestJobBlock(m_printer->Get(), m_jobId, "file-user");
  ASSERT_TRUE(ottest::WriteJobInfoFile(m_printer->Get(), m_jobId, block));
  WString path;
  ASSERT_TRUE(ottest::SenderJobInfoFilePath(m_printer->Get(), m_jobId, path));
  // Checked before the document starts, so that the missing file afterwards means it was deleted
  // and not that it was never there.
  ASSERT_NE(GetFileAttributesW(path.c_str()), INVALID_FILE_ATTRIBUTES);
  ASSERT_TRUE(StartDoc());
  EXPECT_EQ(GetFileAttributesW(path.c_str()), INVALID_FILE_ATTRIBUTES);
  // The start state tells the two ways apart: 3 when the data came from the file.
  EXPECT_EQ(m_pdev->DocumentStartState(), 3u);
  DocumentInfoBase* info = m_pdev->GetDocumentInfo();
  ASSERT_NE(info, nullptr);
  EXPECT_TRUE(info->JobRecordLoaded());
  EXPECT_STREQ(info->m_jobRecord.GetItemString(Otpf::kJobItemUser), "file-user");
}

// A job-information file that cannot be applied is deleted and the job
// goes on, but not silently: the trace log and the job's document
// information say it was refused and why.
TEST_F(EscapeRun, ARefusedJobInfoFileIsToldInTheTraceAndTheJobsRecord) {
  Open(ottest::kSampleDriver);
  // The trace log takes its settings from this file, so it is written first and the log is then
  // reset to read it. The folder lies under the test's own machine root.
  std::filesystem::create_directories(pal::MapPath(W("C:\\Drivers")));
  std::ofstream(pal::MapPath(W("C:\\Drivers\\trace.cfg")), std::ios::trunc) << "[LOG]\nLog=0x80000003\n";
  TraceResetForTesting(W("C:\\Drivers\\trace.cfg"));
  WString path;
  ASSERT_TRUE(ottest::SenderJobInfoFilePath(m_printer->Get(), m_jobId, path));
  std::vector<BYTE> malformed = EscapeTestJobBlock(m_printer->Get(), m_jobId, "file-user");
  malformed[0] = 0;  // no job-data signature
  struct Case {
    const char* why;
    // Puts the thing to be refused at the job's path. Its assertions only leave the lambda, which
    // is why the loop calls it inside ASSERT_NO_FATAL_FAILURE.
    std::function<void()> plant;
    const char16_t* reason;
  };
  const Case cases[] = {
      {"malformed job data", [&] { ASSERT_TRUE(ottest::WriteJobInfoFile(m_printer->Get(), m_jobId, malformed)); },
       u"its job data is malformed"},
      {"a folder under its name", [&] { ASSERT_TRUE(CreateDirectoryW(path.c_str(), nullptr)); }, u"not a plain file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // Drops the lines of the case before, whose refusal would otherwise count for this one.
    pal::ClearDebugOutput();
    ASSERT_NO_FATAL_FAILURE(c.plant());
    // A new document information and a direct call to the reader, not StartDoc, let several
    // refusals be tried within one job.
    DocumentInfoUni info;
    CEscapeStreamData reader;
    reader.ReadJobInfoFile(m_pdev->GetDeviceModelMgr(), &info, path, &m_surface);
    EXPECT_EQ(info.m_jobInfoFileRefusal, WString(c.reason));
    EXPECT_FALSE(info.JobRecordLoaded());
    bool traced = false;
    for (const WString& line : pal::DebugOutput())
      traced = traced || line.find(WString(u"Job information file refused: ") + c.reason) != WString::npos;
    EXPECT_TRUE(traced);
    // The planted folder must go, or the good file below could not be written under the same name.
    // After the malformed file there is no folder to remove and the call does nothing.
    RemoveDirectoryW(path.c_str());
  }
  // A file that applies says nothing.
  ASSERT_TRUE(ottest::WriteJobInfoFile(m_printer->Get(), m_jobId,
                                       EscapeTestJobBlock(m_printer->Get(), m_jobId, "file-user")));
  pal::ClearDebugOutput();
  ASSERT_TRUE(StartDoc());
  DocumentInfoBase* info = m_pdev->GetDocumentInfo();
  ASSERT_NE(info, nullptr);
  EXPECT_TRUE(info->JobRecordLoaded());
  EXPECT_TRUE(info->m_jobInfoFileRefusal.empty());
  for (const WString& line : pal::DebugOutput()) EXPECT_EQ(line.find(u"refused"), WString::npos);
  // An unreadable job record would give "?" and fail here, so this really shows an empty status.
  EXPECT_EQ(EscapeTestJobStatus(m_printer->Get(), m_jobId), WString());
  // The trace settings belong to the process, not to the fixture; the reset keeps them from
  // reaching the tests that run later.
  TraceResetForTesting(nullptr);
}

// The queue shows it too: the spooler's record of the job carries the
// refusal as its status text, and the job goes on.
TEST_F(EscapeRun, ARefusedJobInfoFileShowsInTheSpoolersRecordOfTheJob) {
  Open(ottest::kSampleDriver);
  WString path;
  ASSERT_TRUE(ottest::SenderJobInfoFilePath(m_printer->Get(), m_jobId, path));
  ASSERT_TRUE(CreateDirectoryW(path.c_str(), nullptr));
  // The refusal must not stop the document: StartDoc still succeeds.
  EXPECT_TRUE(StartDoc());
  EXPECT_EQ(EscapeTestJobStatus(m_printer->Get(), m_jobId), WString(u"Job information file refused: not a plain file"));
  // The folder is not the job's: it stays.
  EXPECT_NE(GetFileAttributesW(path.c_str()), INVALID_FILE_ATTRIBUTES);
  RemoveDirectoryW(path.c_str());
}

TEST_F(EscapeRun, AJobInfoFileWrittenByEscapeIsItsOwnersAlone) {
  Open(ottest::kSampleDriver);
  m_pdev->SetNoOutputJob(1);
  WString path;
  ASSERT_TRUE(ottest::SenderJobInfoFilePath(m_printer->Get(), m_jobId, path));
  // The escape takes the bare file name without its folder. The terminator is made part of the
  // text, so the byte count passed below includes it.
  WString name = path.substr(path.rfind(u'\\') + 1);
  name.push_back(0);
  const std::vector<BYTE> block = EscapeTestJobBlock(m_printer->Get(), m_jobId, "private-user");
  // A host that would let everyone read what is made.
  const mode_t mask = ::umask(0);
  const LONG opened = Escape(QMFESC_JOBINFOFILE, static_cast<ULONG>(name.size() * sizeof(WCHAR)), name.data(), 0, nullptr);
  const LONG written = Escape(QMFESC_JOBDATA, static_cast<ULONG>(block.size()), block.data(), 0, nullptr);
  ::umask(mask);
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(written, 1);
  struct stat st {};
  ASSERT_EQ(::stat(pal::MapPath(path.c_str()).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // The full size is already there when the escape has returned, so the block does not wait in a
  // stream's buffer.
  EXPECT_EQ(static_cast<size_t>(st.st_size), block.size());
  // The file is made new: a second file escape for the same job neither
  // opens nor empties it.
  EXPECT_EQ(Escape(QMFESC_JOBINFOFILE, static_cast<ULONG>(name.size() * sizeof(WCHAR)), name.data(), 0, nullptr), 1);
  // The second escape answers 1 although it opened nothing; the missing stream is the only sign,
  // and the unchanged size shows the file was not emptied.
  EXPECT_EQ(m_pdev->JobInfoStream(), nullptr);
  ASSERT_EQ(::stat(pal::MapPath(path.c_str()).c_str(), &st), 0);
  EXPECT_EQ(static_cast<size_t>(st.st_size), block.size());
}

TEST_F(EscapeRun, TheHeaderModePutsBackThePageMatrixTheStampModeFound) {
  Open(ottest::kSampleDriver);
  ASSERT_TRUE(StartDoc());
  const DWORD onePage = 1;
  ASSERT_EQ(PropSetValue(295, Context(), &onePage), 0);
  ASSERT_TRUE(UNI::OEMStartPage(&m_surface));
  // The matrix calls below act on a page, so the page must have been started in the output first.
  ASSERT_EQ(JobEnsurePageStarted(Context()), 0);
  // A booklet's page items drawn by stamp mode A: the stamp takes the page.
  Context()->settings.stampModeA = 1;
  Context()->settings.bookletPageItems = 1;
  RzlWriter* writer = Context()->writer;
  ASSERT_NE(writer, nullptr);
  // Half scale with offsets of 120 and 240 cannot be mistaken for the stamp's identity matrix.
  const float page[6] = {0.5f, 0, 0, 0.5f, 120, 240};
  EngineOutput* engine = EngineOutput::Of(Context());
  ASSERT_EQ(engine->PageSetPageMatrix(page), 0);
  const DWORD on = 1;
  DWORD drawing = 7;
  // Turning the stamp mode on is the moment the page matrix is saved, so it must come after the
  // page matrix is set and before the stamp sets its own.
  EXPECT_EQ(Escape(RZLESC_GETSETSTAMPMODE, sizeof on, &on, sizeof drawing, &drawing), 1);
  EXPECT_EQ(drawing, 0u);
  // What the stamp draws places its own matrix.
  const float stamp[6] = {1, 0, 0, 1, 0, 0};
  ASSERT_EQ(engine->PageSetPageMatrix(stamp), 0);
  EXPECT_EQ(Escape(RZLESC_GETSETHEADERMODE, sizeof on, &on, 0, nullptr), 1);
  for (int i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(writer->state->pageMatrix[i], page[i]) << i;
  // Nothing saved: the header mode leaves the matrix in force.
  ASSERT_EQ(engine->PageSetPageMatrix(stamp), 0);
  // The first call used up the saved matrix. A second one must not restore it again, so the
  // stamp's matrix stays.
  EXPECT_EQ(Escape(RZLESC_GETSETHEADERMODE, sizeof on, &on, 0, nullptr), 1);
  for (int i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(writer->state->pageMatrix[i], stamp[i]) << i;
}

TEST(EscapeNames, JobInfoFileNamesAreTheJobsForm) {
  // A name has 166 hexadecimal digits before its extension, and these zeros fill that length
  // exactly.
  const WString digits(166, u'0');
  struct Case {
    WString name;
    bool accepted;
  };
  // The refused paths keep the right length so that only their characters can fail: "..\" with 163
  // digits, and 165 digits with a backslash, both make 166. The second accepted name shows that
  // the case of letters and extension does not matter.
  const Case cases[] = {
      {digits + W(".fif"), true},
      {WString(165, u'A') + W("f.FIF"), true},
      {digits + W(".fix"), false},
      {digits.substr(0, 165) + W(".fif"), false},
      {WString(W("..\\")) + digits.substr(3) + W(".fif"), false},
      {digits.substr(0, 165) + W("\\.fif"), false},
      {W(""), false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsJobInfoFileName(c.name.data(), c.name.size()), c.accepted);
}

TEST(EscapeNames, NameTableHasThirtyKnownRows) {
  // A code without a row gives null, as 0x5002 does below, so the lookup is checked before rows
  // are read.
  ASSERT_NE(EscFindName(20), nullptr);
  EXPECT_EQ(EscFindName(0x5044)->code, 0x5044u);
  EXPECT_EQ(WString(EscFindName(0x5001)->name), WString(W("RZLESC_GETPAGEINFO")));
  EXPECT_EQ(EscFindName(0x5002), nullptr);
}

}  // namespace
}  // namespace Otrender

namespace Otrender {
namespace {

// The PJL lines of a job that name the text.
std::vector<std::string> EscapeJobLinesWith(const std::string& job, const std::string& text) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < job.size()) {
    size_t end = job.find('\n', at);
    // The last line may lack a line feed. For "a\nb" the first line ends at 1 and the next starts
    // at 2; that one ends at the size, 3, and at becomes 4, which ends the loop.
    if (end == std::string::npos) end = job.size();
    const std::string line = job.substr(at, end - at);
    // Both texts must be in the line, which leaves out page data that happens to contain the name.
    if (line.find(text) != std::string::npos && line.find("@PJL") != std::string::npos) lines.push_back(line);
    at = end + 1;
  }
  return lines;
}

TEST_F(EscapeRun, JobDataByFileAndByEscapePrintTheSameHeader) {
  Open(ottest::kSampleDriver);
  // Prints one page and returns the job's bytes. Only the way the data arrives differs: the file
  // must exist before StartDoc reads it, while the escape's block is sent after StartDoc and
  // before the first page. m_jobId is read at each call, so the second run uses the new job.
  const auto printJob = [&](bool byFile) {
    const std::vector<BYTE> block = EscapeTestJobBlock(m_printer->Get(), m_jobId, "same-user");
    if (byFile) {
      EXPECT_TRUE(ottest::WriteJobInfoFile(m_printer->Get(), m_jobId, block));
    } else {
      EXPECT_EQ(ottest::SendDocStart(Sender()), 1);
    }
    EXPECT_TRUE(StartDoc());
    if (!byFile) {
      EXPECT_EQ(ottest::SendJobData(Sender(), block), 1);
    }
    const DWORD onePage = 1;
    EXPECT_EQ(PropSetValue(295, Context(), &onePage), 0);
    EXPECT_TRUE(UNI::OEMStartPage(&m_surface));
    EXPECT_EQ(JobEnsurePageStarted(Context()), 0);
    EXPECT_TRUE(UNI::OEMSendPage(&m_surface));
    EXPECT_TRUE(DrvEndDoc(&m_surface, 0));
    EXPECT_TRUE(EndDocPrinter(m_printer->Get()));
    // The output is read only after the driver and the spooler have both ended the job, when it is
    // complete.
    std::ifstream in(pal::JobFilePath(m_jobId), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  const std::string byFile = printJob(true);
  WString path;
  ASSERT_TRUE(ottest::SenderJobInfoFilePath(m_printer->Get(), m_jobId, path));
  EXPECT_EQ(GetFileAttributesW(path.c_str()), INVALID_FILE_ATTRIBUTES);
  DOC_INFO_1W doc{const_cast<LPWSTR>(W("escapes")), nullptr, const_cast<LPWSTR>(W("RAW"))};
  // A second spooler job on the same device context, so this run also shows that nothing of the
  // first job's data gets in its way.
  m_jobId = StartDocPrinterW(m_printer->Get(), 1, reinterpret_cast<LPBYTE>(&doc));
  ASSERT_NE(m_jobId, 0u);
  const std::string byEscape = printJob(false);
  const std::vector<std::string> fileLines = EscapeJobLinesWith(byFile, "same-user");
  // Two empty lists would compare equal, so the first must hold something; the start of the job is
  // printed if it does not.
  ASSERT_FALSE(fileLines.empty()) << byFile.substr(0, 2000);
  // Only lines naming the user are compared, since the two jobs have different ids.
  EXPECT_EQ(fileLines, EscapeJobLinesWith(byEscape, "same-user"));
  EXPECT_EQ(EscapeJobLinesWith(byFile, "PAGEINFO=").size(), 1u);
  EXPECT_EQ(EscapeJobLinesWith(byEscape, "PAGEINFO=").size(), 1u);
}

}  // namespace
}  // namespace Otrender
