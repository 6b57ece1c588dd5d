// The watermark and form page's own helpers: the form name a file gives,
// the path of a picked file, and the OK button of the form-file dialog on
// both kinds of dialog.

#include "ui/tabs/WatermarkForm.h"

#include <gtest/gtest.h>

#include "pal/shell32/filedialogs.h"
#include "pf/common/ProcessEnvironment.h"
#include "ui/tabs/TabsTestSupport.h"

namespace watermarkformtest {

TEST(FormNameOfFile, EverythingBeforeTheLastDotOrTheWholeName) {
  const struct {
    const WCHAR* file;
    const WCHAR* name;
  } cases[] = {{W("Invoice.2024.frm"), W("Invoice.2024")}, {W("LOGO.prn"), W("LOGO")}, {W("LOGO"), W("LOGO")},
               {W(".prn"), W("")}};
  for (const auto& c : cases) EXPECT_EQ(Otpf::FormNameOfFile(c.file), WString(c.name));
}

TEST(JoinFolderAndName, ExactlyOneSeparatorBetweenThem) {
  const struct {
    const WCHAR* folder;
    const WCHAR* name;
    const WCHAR* path;
  } cases[] = {{W("C:\\Forms\\"), W("a.prn"), W("C:\\Forms\\a.prn")},
               {W("C:\\Forms"), W("a.prn"), W("C:\\Forms\\a.prn")},
               {W("C:\\Forms\\\\"), W("\\a.prn"), W("C:\\Forms\\a.prn")},
               {W(""), W("a.prn"), W("a.prn")}};
  for (const auto& c : cases) EXPECT_EQ(Otpf::JoinFolderAndName(c.folder, c.name), WString(c.path));
}

class SubmitFormDialogTest : public ottest::SampleDialogTest {
 protected:
  void TearDown() override {
    Otpf::ResetVersionCache();
    SampleDialogTest::TearDown();
  }
};

// The OK button reads string 23083 on the item dialog and on the classic
// dialog alike, and keeps the system's text without a description.
TEST_F(SubmitFormDialogTest, TheOkButtonReadsTheRegisterTextOnBothKinds) {
  OpenSampleSheet();
  ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
  for (const bool item : {true, false}) {
    SCOPED_TRACE(item ? "item" : "classic");
    ASSERT_TRUE(item ? pal::SetWindowsVersion(10, 0, 19045) : pal::SetWindowsVersion(5, 1, 2600));
    Otpf::ResetVersionCache();
    for (Otpf::IDataMgr* dataMgr : {&Data(), static_cast<Otpf::IDataMgr*>(nullptr)}) {
      pal::ClearRecordedFileDialogs();
      Otpf::CCommOpenFileDlg_SubmitForm dialog(nullptr, dataMgr);
      WString folder;
      WString name;
      EXPECT_FALSE(dialog.Show(folder, name));  // no file picked: cancelled
      const std::vector<pal::FileDialogShown> shown = pal::RecordedFileDialogs();
      ASSERT_EQ(shown.size(), 1u);
      EXPECT_EQ(shown[0].kind, item ? "item open" : "classic open");
      EXPECT_EQ(shown[0].okLabel, dataMgr != nullptr ? WString(W("Register")) : WString());
    }
  }
  CoUninitialize();
}

}  // namespace watermarkformtest
