// The masks of `otprint header`'s secrets, and its bytes against those of
// the rendering plug-in's job-control bridge.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "pf/jcl/JclText.h"
#include "pf/manager/UiDeviceModel.h"
#include "pf/model/ModelQueries.h"
#include "render/bridge/DeviceModelBridge.h"
#include "render/plugin/OemPDEV.h"
#include "tests/support/MachineRoot.h"
#include "tests/support/SamplePdev.h"
#include "tests/support/SamplePrinter.h"
#include "tests/support/SpecialPagesEncoder.h"
#include "tools/otprint/Header.h"
#include "tools/otprint/Settings.h"

namespace {

// MaskHeaderSecrets works line by line and MaskLine compares prefixes only at a line's start, so
// one text holding each kind of line is enough to test both what is masked and what must pass
// through unchanged.
TEST(HeaderTest, MasksThePasswordValuesOnly) {
  // The lines end in both \r\n and \n, one value is empty, one contains an equals sign, one secret
  // prefix stands in mid-line after COMMENT, and the last line stops without a closing quote or
  // line end.
  const std::string header =
      "\x1B%-12345X@PJL SET STRINGCODESET=UTF8\r\n"
      "@PJL SET JOBATTR=\"@JOEP=c2VjcmV0\"\r\n"
      "@PJL SET JOBATTR=\"@JOEP=\"\r\n"
      "@PJL SET JOBATTR=\"@ACID=acct\"\r\n"
      "@PJL SET JOBATTR=\"@ACEP=YmlsbDE=\"\r\n"
      "@PJL SET HOLDENCRYPTKEY=\"WuAKkA==\"\n"
      "@PJL SET BOXENCRYPTKEY=\"Cb1BiRul\"\n"
      "@PJL SET USERNAME=\"u1\"\n"
      "@PJL COMMENT @PJL SET HOLDENCRYPTKEY=\"x\"\n"
      "@PJL SET HOLDENCRYPTKEY=\"cut";
  // The empty JOEP value stays as it is: its closing quote is found at offset 0, where MaskLine
  // returns the line untouched. For the cut last line no quote or line end is found, so the mask
  // replaces the rest and no quote is added. The mask has eight characters whatever the value's
  // length.
  EXPECT_EQ(otprint::MaskHeaderSecrets(header),
            "\x1B%-12345X@PJL SET STRINGCODESET=UTF8\r\n"
            "@PJL SET JOBATTR=\"@JOEP=********\"\r\n"
            "@PJL SET JOBATTR=\"@JOEP=\"\r\n"
            "@PJL SET JOBATTR=\"@ACID=acct\"\r\n"
            "@PJL SET JOBATTR=\"@ACEP=********\"\r\n"
            "@PJL SET HOLDENCRYPTKEY=\"********\"\n"
            "@PJL SET BOXENCRYPTKEY=\"********\"\n"
            "@PJL SET USERNAME=\"u1\"\n"
            "@PJL COMMENT @PJL SET HOLDENCRYPTKEY=\"x\"\n"
            "@PJL SET HOLDENCRYPTKEY=\"********");
}

// The header of a printer whose device takes special pages as a ticket,
// against the rendering plug-in's job-control bridge over the same devmode.
class HeaderTicketTest : public ottest::MachineRootTest {
 protected:
  void SetUp() override {
    // A skip in SetUp also keeps the test body from running, so no test meets a null m_printer.
    if (Otpf::MakeUiDeviceModelMgr() == nullptr) GTEST_SKIP() << "this build has no device model manager";
    ASSERT_EQ(ottest::InstallSamplePrinter(W("A3"), ottest::kSampleA3Driver), ERROR_SUCCESS);
    m_printer = std::make_unique<ottest::ScopedPrinter>(W("A3"));
  }
  // Stores the special pages in the user's own settings, as the
  // special-pages dialog of the printing preferences does.
  void StoreSpecialPages(const std::vector<BYTE>& value) {
    otprint::CSettingsSession session(m_printer->Get(), otprint::SettingsScope::User);
    std::string error;
    // ASSERT leaves only this method, not the test, which is why the callers wrap it in
    // ASSERT_NO_FATAL_FAILURE.
    ASSERT_TRUE(session.Open(error)) << error;
    ASSERT_EQ(session.Manager().SetBinaryValue("SpecialPagesSummary", value.data(), static_cast<DWORD>(value.size())),
              S_OK);
    ASSERT_TRUE(session.Save(false, error)) << error;
  }
  // Opens a session of its own, so it sees only what was saved before. It returns a value, which
  // rules out ASSERT; after a failure the callers get whatever text there is.
  std::string Header(std::vector<BYTE>* devmode = nullptr) {
    otprint::CSettingsSession session(m_printer->Get(), otprint::SettingsScope::User);
    std::string error;
    std::string header;
    EXPECT_TRUE(session.Open(error)) << error;
    EXPECT_TRUE(otprint::BuildJobHeader(m_printer->Get(), session.Manager(), header, error)) << error;
    if (devmode) *devmode = session.Devmode();
    return header;
  }
  // Held by pointer because the printer can be opened only once SetUp has installed it. As a
  // member of the derived class it is destroyed before the base fixture.
  std::unique_ptr<ottest::ScopedPrinter> m_printer;
};

std::vector<BYTE> HeaderTicketPages() {
  Otpf::SpecialPageEntry cover;
  cover.type = Otpf::kSpecialPageFrontCover;
  cover.printingOptions = 1;  // "Front"
  cover.paperSize = 9;        // A4
  cover.paperColor = 3;       // yellow
  Otpf::SpecialPageEntry insert;
  insert.type = Otpf::kSpecialPageInsert;
  insert.paperSize = 8;  // A3
  insert.value1 = 1;
  // Comes back in the ticket as insert-after-page-number 4.
  insert.value2 = 4;
  return ottest::SpecialPagesEncoder().Add(cover).Add(insert).Value();
}

TEST_F(HeaderTicketTest, TicketStandsAheadOfTheHeaderOnlyWithSpecialPages) {
  // Taken before any special pages are stored, as the baseline for the last check.
  const std::string plain = Header();
  EXPECT_EQ(plain.rfind("\x1B%-12345X", 0), 0u) << Otpf::VisibleJclBytes(plain);
  ASSERT_NO_FATAL_FAILURE(StoreSpecialPages(HeaderTicketPages()));
  const std::string ticketed = Header();
  ASSERT_EQ(ticketed.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<tpif ", 0), 0u) << ticketed;
  // The first two parts come from the cover, the last two from the insert: A3 is 297 mm wide,
  // given as 29700 hundredths of a millimetre.
  for (const char* part : {"<cover-type syntax=\"keyword\">print-front</cover-type>",
                           "<media-color syntax=\"keyword\">yellow</media-color>",
                           "<x-dimension syntax=\"integer\">29700</x-dimension>",
                           "<insert-after-page-number syntax=\"integer\">4</insert-after-page-number>"})
    EXPECT_NE(ticketed.find(part), std::string::npos) << part << "\n" << ticketed;
  const size_t end = ticketed.find("</tpif>");
  ASSERT_NE(end, std::string::npos);
  // 7 is the length of the closing tag. The header must follow it directly and match the baseline
  // byte for byte, so the ticket may neither change the header nor put a separator before it.
  EXPECT_EQ(ticketed.substr(end + 7), plain);
}

TEST_F(HeaderTicketTest, HeaderIsWhatTheJobControlBridgeGivesForTheSameDevmode) {
  const std::vector<BYTE> pages = HeaderTicketPages();
  ASSERT_NO_FATAL_FAILURE(StoreSpecialPages(pages));
  std::vector<BYTE> devmode;
  const std::string shown = Header(&devmode);
  ASSERT_FALSE(devmode.empty());

  // The PDEV object the core enables for a context with that devmode.
  ottest::SamplePdev enabler;
  std::unique_ptr<Otrender::COemPDEVUni> pdev = enabler.Enable(m_printer->Get(), devmode);
  ASSERT_NE(pdev, nullptr);
  // The special pages and the job record, handed over as the user-interface
  // plug-in hands a document's settings and its record over.
  pdev->SetDocumentInfo(std::make_unique<Otrender::DocumentInfoUni>());
  // The pdev owns the document info; this pointer and the manager's must not be used after the
  // reset below.
  Otrender::DocumentInfoBase* job = pdev->GetDocumentInfo();
  Otpf::IDeviceModelMgr* manager = pdev->GetDeviceModelMgr();
  ASSERT_EQ(manager->SetBinaryValue("SpecialPagesSummary", pages.data(), static_cast<DWORD>(pages.size())), S_OK);
  // From here to the document name the steps repeat BuildJobHeader's in the same order, so a
  // difference in the bytes comes from the bridge and not from the record's making.
  manager->ApplyFinalSolutions();
  job->m_jobRecord.SetDeviceModelMgr(manager);
  job->m_jobRecord.SetUtf8(Otpf::IsPjlUtf8OfModel(manager));
  job->m_jobRecord.Build(m_printer->Get());
  job->m_jobRecord.SetItemString(Otpf::kJobItemDocument, otprint::kHeaderDocumentName);
  job->m_flags[1] = 1;
  BYTE* bytes = nullptr;
  DWORD length = 0;
  // The last two arguments match those BuildJobHeader gives AppendJobControl.
  ASSERT_EQ(Otrender::DmBuildJobControl(pdev.get(), &bytes, &length, 1, nullptr), 1);
  const std::string bridged(reinterpret_cast<const char*>(bytes), length);
  // The bytes come back in a malloc buffer that the caller frees, here once they are copied by
  // length.
  std::free(bytes);
  pdev.reset();
  EXPECT_EQ(bridged, shown) << "bridge:\n"
                            << Otpf::VisibleJclBytes(bridged) << "\notprint:\n"
                            << Otpf::VisibleJclBytes(shown);
}

}  // namespace
