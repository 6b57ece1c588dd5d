// An application starting a document on the sample printers: the
// user-interface plug-in settles the job type and asks for what is missing
// at STARTDOC (numbered messages, the user-details dialog) before the
// renderer gets the job's record. The renderer's record is read back.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "pal/base/utf.h"
#include "pal/gdi32/printerdc.h"
#include "pal/printcore/printcore.h"
#include "pal/user32/scripteduser.h"
#include "render/plugin/DocumentInfo.h"
#include "render/plugin/OemPDEV.h"
#include "tests/support/MachineRoot.h"
#include "tests/support/SamplePrinter.h"
#include "tools/otprint/Settings.h"
#include <windows.h>
#include <winspool.h>

namespace {

constexpr WCHAR kMultiOffice[] = W("OT MultiOffice 4500");

class PrintTimePrompts : public ottest::MachineRootTest {
 protected:
  void SetUp() override {
    ottest::MachineRootTest::SetUp();
    ASSERT_EQ(ottest::InstallSamplePrinter(kMultiOffice), static_cast<DWORD>(ERROR_SUCCESS));
    pal::ClearMessageBoxLog();
    pal::ClearMessageBoxScript();
  }
  void TearDown() override {
    pal::ClearMessageBoxScript();
    pal::SetScriptedUser(nullptr);
    ottest::MachineRootTest::TearDown();
  }

  static void Set(otprint::SettingsScope scope, const std::vector<otprint::Assignment>& pairs) {
    ottest::ScopedPrinter printer(kMultiOffice, PRINTER_ALL_ACCESS);
    otprint::CSettingsSession session(printer.Get(), scope);
    std::string error;
    ASSERT_TRUE(session.Open(error)) << error;
    ASSERT_TRUE(session.Apply(pairs, error)) << error;
  }

  // Starts a document: the job type the renderer's record carries, or
  // empty when the document did not start (the last error in `error`).
  static std::string StartJob(DWORD* error = nullptr) {
    HDC hdc = CreateDCW(nullptr, kMultiOffice, nullptr, nullptr);
    EXPECT_NE(hdc, nullptr);
    if (hdc == nullptr) return {};
    DOCINFOW doc{sizeof doc, W("doc.png"), nullptr, nullptr, 0};
    std::string jobType;
    SetLastError(0);
    if (StartDocW(hdc, &doc) > 0) {
      EXPECT_GT(StartPage(hdc), 0);
      pal::printcore::CoreDeviceInfo info;
      if (pal::gdi::GetPrinterDcDevice(hdc, info) && info.device != nullptr && info.device->pdevOEM != nullptr) {
        Otrender::DocumentInfoBase* document = static_cast<Otrender::COemPDEVUni*>(info.device->pdevOEM)->GetDocumentInfo();
        if (document != nullptr && document->JobRecordLoaded())
          jobType = document->m_jobRecord.GetItemString(Otpf::kJobItemJobType);
      }
      EXPECT_GT(EndPage(hdc), 0);
      EXPECT_GT(EndDoc(hdc), 0);
      EXPECT_FALSE(jobType.empty()) << "the renderer has no job record";
    } else if (error != nullptr) {
      *error = GetLastError();
    }
    DeleteDC(hdc);
    return jobType;
  }

  static std::vector<std::string> Captions() {
    std::vector<std::string> captions;
    for (const pal::MessageBoxRecord& box : pal::MessageBoxLog()) captions.push_back(pal::utf::ToUtf8(box.caption));
    return captions;
  }
};

TEST_F(PrintTimePrompts, ASecurePrintIsCheckedBeforeItStarts) {
  // The passcode feature takes 4 to 12 characters; the printer asks for 8.
  Set(otprint::SettingsScope::Printer, {{"HardDisk", "True"}, {"MinDigitPasscode", "8"}});
  struct Case {
    const char* name;
    const char* userId;  // null: left as it is
    const char* passcode;
    int answer;  // scripted answer of a question, 0: none expected
    std::string jobType;  // empty: the document does not start
    std::vector<std::string> captions;
  };
  const Case cases[] = {
      // The user ID is checked first: the passcode is not looked at.
      {"no user ID", nullptr, "12345", 0, "", {"User ID missing"}},
      {"complete", "ann", "12345678", 0, "SecurePrint", {}},
      // Shorter than "MinDigitPasscode": the user may print it as a normal
      // print, or not at all.
      {"short passcode accepted", "ann", "12345", IDOK, "NormalPrint", {"Passcode too short"}},
      {"short passcode refused", "ann", "12345", IDCANCEL, "", {"Passcode too short"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<otprint::Assignment> pairs = {{"JobType", "SecurePrint"}, {"SecurePrintPasscode", c.passcode}};
    if (c.userId != nullptr) pairs.emplace_back("SecurePrintUserID", c.userId);
    Set(otprint::SettingsScope::User, pairs);
    pal::ClearMessageBoxLog();
    if (c.answer != 0) pal::ScriptMessageBoxAnswer(c.answer);
    EXPECT_EQ(StartJob(), c.jobType);
    EXPECT_EQ(Captions(), c.captions);
    pal::ClearMessageBoxScript();
  }
}

TEST_F(PrintTimePrompts, AJobTypeTheDeviceCannotTakePrintsAsANormalPrintWithoutAsking) {
  // No hard disk: a secure print without a user ID prints as a normal print.
  Set(otprint::SettingsScope::Printer, {{"HardDisk", "False"}});
  Set(otprint::SettingsScope::User, {{"JobType", "SecurePrint"}});
  EXPECT_EQ(StartJob(), "NormalPrint");
  EXPECT_TRUE(Captions().empty());
}

TEST_F(PrintTimePrompts, TheAccountPromptCancelledStartsNoJob) {
  Set(otprint::SettingsScope::Printer, {{"AccountingSystem", "Standard"}, {"AccountPopup_User", "On"}});
  pal::ScriptedUser user;
  pal::SetScriptedUser(&user);
  std::string caption;
  user.OnDialog(WString(), [&caption](pal::ScriptedUser& person, HWND root) {
    WCHAR text[128] = {};
    GetWindowTextW(root, text, 128);
    caption = pal::utf::ToUtf8(WStringView(text));
    person.PressCancel(root);
  });
  DWORD error = 0;
  EXPECT_EQ(StartJob(&error), "");
  EXPECT_FALSE(caption.empty()) << "no dialog was shown";
  EXPECT_EQ(Captions(), std::vector<std::string>{"Job not started"});
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_PRINT_CANCELLED));
}

}  // namespace
