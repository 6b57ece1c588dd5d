// An application printing on the sample printers: the stand-in core raises
// the document events as Windows does, the user-interface plug-in takes the
// ones it asked for and hands the rendering plug-in the job's data, by
// escape, or, in the print host, through the job-information file or the
// auxiliary job. The renderer's document information is read back.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <debugapi.h>
#include "pal/base/machine.h"
#include "pal/base/utf.h"
#include "pal/gdi32/printerdc.h"
#include "pal/printcore/printcore.h"
#include "pal/winspool/spoolerinstall.h"
#include "pf/common/LocaleHelpers.h"
#include "render/plugin/DocumentInfo.h"
#include "tests/support/MachineRoot.h"
#include "tests/support/RendererView.h"
#include "tests/support/SamplePrinter.h"
#include "tools/otprint/Settings.h"
#include <windows.h>
#include <winddiui.h>
#include <winspool.h>

namespace {

// Drives one printer context per scenario and checks the hand-over of job data from both ends. The
// sending end is seen in the observed events and the plug-in's debug line, the receiving end in
// the renderer's document information and in the .fif files on disk. The process command line and
// the printer's attributes select the route, so each test sets them before it creates the context.
// Data sent by escape is there when StartDocW returns; data sent through a file is read only at
// StartPage, so those tests look at the renderer after it.
constexpr WCHAR kPrintHostLine[] = W("\"C:\\Windows\\System32\\splwow64.exe\" 8");
constexpr WCHAR kLaserOffice[] = W("OT LaserOffice 3200");

// One call of the observer. The defaulted equality lets a whole sequence be compared at once, so
// order and the sent flag both count.
struct SeenEvent {
  int event;
  bool sent;
  bool operator==(const SeenEvent&) const = default;
};

class DocumentEvents : public ottest::MachineRootTest {
 protected:
  void SetUp() override {
    ottest::MachineRootTest::SetUp();
    // The debug output outlives a test; without this JobDataReport could find a line from an
    // earlier one.
    pal::ClearDebugOutput();
    pal::gdi::SetDocumentEventObserver(
        [this](HDC, int event, bool sent, int) { m_seen.push_back({event, sent}); });
  }
  void TearDown() override {
    // The observer captures this fixture, so it has to go before the fixture does.
    pal::gdi::SetDocumentEventObserver(nullptr);
    // The command line belongs to the process: left set, it would make later tests run as the
    // print host.
    pal::SetCommandLine(W(""));
    ottest::MachineRootTest::TearDown();
  }

  // The renderer's document information of the context's current device.
  static const Otrender::DocumentInfoBase* RendererDocument(HDC hdc) { return ottest::RendererOf(hdc).Document(); }

  // The plug-in's report of what it sent: the last "job data" line.
  static std::string JobDataReport() {
    // Each match overwrites the one before, so the last wins. Without a match the result is empty,
    // and the tests' searches in it fail.
    std::string report;
    for (const WString& line : pal::DebugOutput()) {
      const std::string text = pal::utf::ToUtf8(line);
      // Searching backwards from position 0 can match only at the start, so this is a prefix test.
      if (text.rfind("otui: job data", 0) == 0) report = text;
    }
    return report;
  }

  // The job-information files in the user's temporary folder.
  static std::vector<std::string> JobInfoFiles() {
    WString folder;
    std::vector<std::string> files;
    if (!Otpf::HasUserEnvironment(folder)) return files;
    const std::filesystem::path host(pal::MapPath(folder.c_str()));
    // The iterator throws on a folder that does not exist; a missing folder counts as no files.
    if (!std::filesystem::exists(host)) return files;
    for (const auto& entry : std::filesystem::directory_iterator(host))
      if (entry.path().extension() == ".fif") files.push_back(entry.path().filename().string());
    return files;
  }

  // Events of every context the test opens, in the order raised, including those not sent.
  std::vector<SeenEvent> m_seen;
};

// The settings pairs of record 0x2001 as (feature, option).
std::vector<std::pair<std::string, std::string>> Pairs(const std::vector<BYTE>& block) {
  // The block is a run of zero-terminated strings, feature and option in turn, ended by an empty
  // feature. "Finisher", "AFinisher" and the closing zero take 20 bytes: the position goes 0, 9,
  // 19, and the empty string at 19 ends the loop with one pair.
  std::vector<std::pair<std::string, std::string>> pairs;
  size_t at = 0;
  auto next = [&](std::string& text) {
    text.clear();
    while (at < block.size() && block[at] != 0) text += static_cast<char>(block[at++]);
    // Steps over the terminator, even when the block ended without one; the position is then one
    // past the size.
    ++at;
    return !text.empty();
  };
  std::string feature, option;
  // A feature cut off by the block's end is dropped: in a block of two letters without a zero the
  // position becomes 3, beyond the size of 2.
  while (next(feature) && at <= block.size()) {
    // The result is ignored because an empty option is still a pair; only an empty feature ends
    // the list.
    next(option);
    pairs.emplace_back(feature, option);
  }
  return pairs;
}

TEST_F(DocumentEvents, ThePlugInTakesItsEventsAndTheRendererTheJobRecordByEscape) {
  ASSERT_EQ(ottest::InstallSamplePrinter(kLaserOffice, kLaserOffice), ERROR_SUCCESS);
  HDC hdc = CreateDCW(nullptr, kLaserOffice, nullptr, nullptr);
  ASSERT_NE(hdc, nullptr);
  DOCINFOW doc{sizeof doc, W("photo.png"), nullptr, nullptr, 0};
  const int job = StartDocW(hdc, &doc);
  ASSERT_GT(job, 0);
  ASSERT_GT(StartPage(hdc), 0);

  const Otrender::DocumentInfoBase* info = RendererDocument(hdc);
  ASSERT_NE(info, nullptr);
  EXPECT_TRUE(info->JobRecordLoaded());
  DWORD jobId = 0;
  ASSERT_NE(info->m_jobRecord.GetItemData(1), nullptr);
  // Copied rather than cast, as the item is raw bytes whose alignment is not known.
  std::memcpy(&jobId, info->m_jobRecord.GetItemData(1), sizeof jobId);
  EXPECT_EQ(jobId, static_cast<DWORD>(job));
  // User and host depend on the machine running the test, so they are only required to be present.
  EXPECT_STRNE(info->m_jobRecord.GetItemString(Otpf::kJobItemUser), "");
  EXPECT_STRNE(info->m_jobRecord.GetItemString(Otpf::kJobItemHost), "");
  EXPECT_STREQ(info->m_jobRecord.GetItemString(Otpf::kJobItemJobType), "NormalPrint");
  EXPECT_STREQ(info->m_jobRecord.GetItemString(Otpf::kJobItemDocument), "photo.png");
  const std::string report = JobDataReport();
  EXPECT_NE(report.find("0x1002"), std::string::npos) << report;
  // Ties the two ends together: the size the plug-in reports sending must be the size the renderer
  // kept.
  EXPECT_NE(report.find("0x2001 (" + std::to_string(info->m_settingsCopy.size()) + " bytes)"), std::string::npos)
      << report;
  EXPECT_NE(report.find("sent by escape"), std::string::npos) << report;

  ASSERT_GT(EndPage(hdc), 0);
  ASSERT_GT(EndDoc(hdc), 0);
  // Deleted before the comparison, because DELETEDC is the last event expected.
  ASSERT_TRUE(DeleteDC(hdc));

  // Windows' order; the Unidrv core's plug-in asks for neither CREATEDCPOST
  // nor STARTPAGE nor ENDDOCPOST, and no escape while no outside program
  // waits for one.
  const std::vector<SeenEvent> expected = {
      {DOCUMENTEVENT_CREATEDCPRE, true}, {DOCUMENTEVENT_CREATEDCPOST, false}, {DOCUMENTEVENT_STARTDOC, true},
      {DOCUMENTEVENT_STARTDOCPOST, true}, {DOCUMENTEVENT_STARTPAGE, false},  {DOCUMENTEVENT_ENDPAGE, true},
      {DOCUMENTEVENT_ENDDOC, true},       {DOCUMENTEVENT_ENDDOCPOST, false}, {DOCUMENTEVENT_DELETEDC, true},
  };
  // Escapes are taken out so that their number and place do not matter to the comparison; the loop
  // after it checks that none was sent.
  std::vector<SeenEvent> withoutEscapes;
  for (const SeenEvent& seen : m_seen)
    if (seen.event != DOCUMENTEVENT_ESCAPE) withoutEscapes.push_back(seen);
  EXPECT_EQ(withoutEscapes, expected);
  for (const SeenEvent& seen : m_seen) {
    if (seen.event == DOCUMENTEVENT_ESCAPE) {
      EXPECT_FALSE(seen.sent);
    }
  }
}

TEST_F(DocumentEvents, TheSettingsPairsCarryThePrintersDeviceOptions) {
  ASSERT_EQ(ottest::InstallSamplePrinter(W("Finishing")), ERROR_SUCCESS);
  {
    // The session uses this handle, so it is declared second and destroyed first. Both are gone
    // before the context is created.
    ottest::ScopedPrinter printer(W("Finishing"), PRINTER_ALL_ACCESS);
    otprint::CSettingsSession session(printer.Get(), otprint::SettingsScope::Printer);
    std::string error;
    ASSERT_TRUE(session.Open(error) && session.OpenConstraints(error)) << error;
    std::vector<otprint::SettingChange> changes;
    ASSERT_TRUE(session.Choose({"Finisher", "AFinisher"}, changes));
    // The choice must be saved to the printer here, since the context below is created without a
    // devmode and can learn of it only from there.
    ASSERT_TRUE(session.Save(false, error)) << error;
  }
  HDC hdc = CreateDCW(nullptr, W("Finishing"), nullptr, nullptr);
  ASSERT_NE(hdc, nullptr);
  DOCINFOW doc{sizeof doc, W("pairs"), nullptr, nullptr, 0};
  ASSERT_GT(StartDocW(hdc, &doc), 0);
  const Otrender::DocumentInfoBase* info = RendererDocument(hdc);
  ASSERT_NE(info, nullptr);
  const auto pairs = Pairs(info->m_settingsCopy);
  EXPECT_NE(std::find(pairs.begin(), pairs.end(), std::pair<std::string, std::string>("Finisher", "AFinisher")),
            pairs.end());
  // Only device options and plug-in-only values travel: no job setting.
  for (const auto& [feature, option] : pairs) EXPECT_NE(feature, "PaperSize");
  EXPECT_GT(AbortDoc(hdc), 0);
  ASSERT_TRUE(DeleteDC(hdc));
}

TEST_F(DocumentEvents, InThePrintHostTheDataGoesThroughTheJobInformationFile) {
  ASSERT_EQ(ottest::InstallSamplePrinter(kLaserOffice, kLaserOffice), ERROR_SUCCESS);
  // The only difference in setup from the escape test: this line alone moves the data to the file.
  pal::SetCommandLine(kPrintHostLine);
  HDC hdc = CreateDCW(nullptr, kLaserOffice, nullptr, nullptr);
  ASSERT_NE(hdc, nullptr);
  DOCINFOW doc{sizeof doc, W("hosted"), nullptr, nullptr, 0};
  const int job = StartDocW(hdc, &doc);
  ASSERT_GT(job, 0);
  EXPECT_NE(JobDataReport().find("through the job-information file"), std::string::npos) << JobDataReport();
  // The file exists only between StartDocW and the first page, so it is counted here and again
  // after StartPage.
  EXPECT_EQ(JobInfoFiles().size(), 1u);
  // The spooler's device starts the document and reads the file.
  ASSERT_GT(StartPage(hdc), 0);
  const Otrender::DocumentInfoBase* info = RendererDocument(hdc);
  ASSERT_NE(info, nullptr);
  EXPECT_TRUE(info->JobRecordLoaded());
  EXPECT_TRUE(info->m_jobInfoFileRefusal.empty()) << pal::utf::ToUtf8(info->m_jobInfoFileRefusal);
  EXPECT_STREQ(info->m_jobRecord.GetItemString(Otpf::kJobItemDocument), "hosted");
  EXPECT_FALSE(info->m_settingsCopy.empty());
  EXPECT_TRUE(JobInfoFiles().empty());
  ASSERT_GT(EndPage(hdc), 0);
  ASSERT_GT(EndDoc(hdc), 0);
  ASSERT_TRUE(DeleteDC(hdc));
  EXPECT_TRUE(JobInfoFiles().empty());
}

TEST_F(DocumentEvents, ASharedNetworkPrinterThatDespoolsGetsTheDataThroughTheAuxiliaryJob) {
  ASSERT_EQ(ottest::InstallSamplePrinter(kLaserOffice, kLaserOffice), ERROR_SUCCESS);
  // Together with the despooling value below, this is what separates this case from the previous
  // test, which has the same command line.
  ASSERT_EQ(pal::SetPrinterAttributesForTest(
                kLaserOffice, PRINTER_ATTRIBUTE_LOCAL | PRINTER_ATTRIBUTE_SHARED | PRINTER_ATTRIBUTE_NETWORK),
            static_cast<DWORD>(ERROR_SUCCESS));
  {
    ottest::ScopedPrinter printer(kLaserOffice, PRINTER_ALL_ACCESS);
    DWORD despool = 1;
    // SetPrinterDataW takes a pointer to non-const text, hence a string variable rather than a
    // literal.
    WString name(W("EMFDespoolingSetting"));
    ASSERT_EQ(SetPrinterDataW(printer.Get(), name.data(), REG_DWORD, reinterpret_cast<LPBYTE>(&despool),
                              sizeof despool),
              static_cast<DWORD>(ERROR_SUCCESS));
  }
  pal::SetCommandLine(kPrintHostLine);
  HDC hdc = CreateDCW(nullptr, kLaserOffice, nullptr, nullptr);
  ASSERT_NE(hdc, nullptr);
  DOCINFOW doc{sizeof doc, W("shared"), nullptr, nullptr, 0};
  const int job = StartDocW(hdc, &doc);
  ASSERT_GT(job, 0);
  EXPECT_NE(JobDataReport().find("through the auxiliary job"), std::string::npos) << JobDataReport();
  // The auxiliary job's renderer wrote the file; the plug-in wrote none.
  EXPECT_EQ(JobInfoFiles().size(), 1u);
  ASSERT_GT(StartPage(hdc), 0);
  const Otrender::DocumentInfoBase* info = RendererDocument(hdc);
  ASSERT_NE(info, nullptr);
  EXPECT_TRUE(info->JobRecordLoaded());
  EXPECT_STREQ(info->m_jobRecord.GetItemString(Otpf::kJobItemDocument), "shared");
  ASSERT_GT(EndPage(hdc), 0);
  ASSERT_GT(EndDoc(hdc), 0);
  ASSERT_TRUE(DeleteDC(hdc));
  EXPECT_TRUE(JobInfoFiles().empty());
}

TEST_F(DocumentEvents, NoJobInformationFileOutlivesAnAbortedOrAbandonedDocument) {
  ASSERT_EQ(ottest::InstallSamplePrinter(kLaserOffice, kLaserOffice), ERROR_SUCCESS);
  pal::SetCommandLine(kPrintHostLine);
  // Both endings run on one printer, so the second pass also shows that the first left nothing:
  // its count must again be 1.
  for (const bool abort : {true, false}) {
    SCOPED_TRACE(abort ? "aborted" : "context deleted with the document open");
    HDC hdc = CreateDCW(nullptr, kLaserOffice, nullptr, nullptr);
    ASSERT_NE(hdc, nullptr);
    DOCINFOW doc{sizeof doc, W("dropped"), nullptr, nullptr, 0};
    ASSERT_GT(StartDocW(hdc, &doc), 0);
    EXPECT_EQ(JobInfoFiles().size(), 1u);
    if (abort) {
      EXPECT_GT(AbortDoc(hdc), 0);
      // The next document of the context takes the place of the dropped one.
      ASSERT_GT(StartDocW(hdc, &doc), 0);
      // A file left by the aborted document would make this 2.
      EXPECT_EQ(JobInfoFiles().size(), 1u);
    }
    // In both passes a document is still open here, so deleting the context has to remove its
    // file.
    ASSERT_TRUE(DeleteDC(hdc));
    EXPECT_TRUE(JobInfoFiles().empty());
  }
}

}  // namespace
