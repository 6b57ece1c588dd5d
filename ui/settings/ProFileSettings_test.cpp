// The colour-profile page's checks over profile files of the machine root:
// a stored file that went or grew too long is cleared when the page opens,
// a printer profile is refused for the monitor, and every refusal names the
// file in the message of its cause.

#include "ui/settings/ProFileSettings.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>

#include "pal/base/machine.h"
#include "pf/common/TextHelpers.h"
#include "pf/constraint/FinalSolutionsInfo.h"
#include "pf/constraint/WhyCstInfo.h"
#include "pf/ddm/CheckStringCode.h"
#include "pf/model/CstActionCode.h"
#include "tests/support/IccProfileWriter.h"
#include "ui/controls/ControlsTestSupport.h"

namespace profilesettingstest {

// Answers string lookups without a resource module: the text of id 4094 is "[4094] %1", so a box
// shows which message was asked for, and with the file name put in for %1 it reads "[4094]
// printer.icm".
class StringsDataMgr : public ottest::ControlsDataMgr {
 public:
  using ottest::ControlsDataMgr::ControlsDataMgr;
  bool GetResourceDlls(const std::string& kind, WString& list) override {
    list = W("strings.dll");
    return kind == "String";
  }
  bool LoadStringFromList(const WString&, UINT id, WString& text) override {
    text = W("[") + Otpf::Utf8ToWide(std::to_string(id)) + W("] %1");
    return true;
  }
};

class ProFileSettingsTest : public ottest::ControlsTest {
 protected:
  // The message log is emptied last, so a test counts its own boxes and none from before. The 64
  // of "*MaxLength:" leaves room for the stored paths: C:\monitor.icm has 14 characters.
  void SetUp() override {
    ottest::ControlsTest::SetUp();
    m_manager.AddFeature("ProFileSettings", {"ICCFile", "Off"});
    m_manager.AddFeature("ProfileMonitor", {"FileName", "None"});
    m_manager.AddFeature("ProfileInputImage", {"FileName", "Monitor"});
    m_manager.features.push_back("MonitorICCSetting");
    m_manager.features.push_back("InputImageICCSetting");
    m_manager.attributes.features[{"MonitorICCSetting", "*MaxLength:"}] = {"64"};
    m_manager.attributes.features[{"InputImageICCSetting", "*MaxLength:"}] = {"64"};
    // The option a refused monitor file falls back to; the combo box and apply tests expect this
    // "None".
    m_manager.attributes.features[{"ProfileMonitor", "DefaultOption"}] = {"None"};
    // The two files differ only in name and device class, so a refusal of the second comes from
    // its class: "mntr" marks a display profile, "prtr" an output profile.
    m_monitor = Write("monitor.icm", "mntr");
    m_printer = Write("printer.icm", "prtr");
    pal::ClearMessageBoxLog();
  }

  void TearDown() override {
    pal::ClearMessageBoxLog();
    ottest::ControlsTest::TearDown();
  }

  // Returns the path as the driver sees it, while the bytes go where the machine root maps C:\. A
  // second call with the same name replaces the file, which the apply test relies on. The stream
  // is a temporary, closed at the end of its statement, so the file is complete on return.
  WString Write(const char* name, const char* deviceClass) {
    ottest::IccProfileWriter writer;
    writer.deviceClass = deviceClass;
    const ottest::IccProfileWriter::Bytes bytes = writer.Build();
    std::ofstream(pal::MapPath("C:\\") + "/" + name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return Otpf::Utf8ToWide(std::string("C:\\") + name);
  }

  // Copies the boxes in the order shown and leaves the log as it is, so repeated calls give the
  // same list. The caption stands in front, which is why the tests search for a text instead of
  // comparing whole strings.
  std::vector<WString> Messages() {
    std::vector<WString> texts;
    for (const pal::MessageBoxRecord& box : pal::MessageBoxLog()) texts.push_back(box.caption + W(" ") + box.text);
    return texts;
  }

  // Declared before m_data, which takes its address: members are built in this order and destroyed
  // in reverse.
  ottest::FakeDeviceModelMgr m_manager;
  StringsDataMgr m_data{&m_manager};
  WString m_monitor;
  WString m_printer;
};

TEST_F(ProFileSettingsTest, APairIsCheckedOnlyForAStoredFile) {
  WString path;
  m_manager.wideOptions["MonitorICCSetting"] = m_monitor;
  EXPECT_EQ(Otpf::CheckProfilePair(m_data, Otpf::kMonitorProfile, false, path), 0);
  m_manager.wideOptions["MonitorICCSetting"] = m_printer;
  EXPECT_EQ(Otpf::CheckProfilePair(m_data, Otpf::kMonitorProfile, false, path), Otpf::kIccNotRgbDisplay);
  EXPECT_EQ(path, m_printer);
  // With "None" selected the printer profile is left alone, until the third argument is true,
  // which has the stored file checked all the same. An empty path gives 0 even then.
  m_manager.options["ProfileMonitor"] = "None";
  EXPECT_EQ(Otpf::CheckProfilePair(m_data, Otpf::kMonitorProfile, false, path), 0);
  EXPECT_EQ(Otpf::CheckProfilePair(m_data, Otpf::kMonitorProfile, true, path), Otpf::kIccNotRgbDisplay);
  m_manager.wideOptions["MonitorICCSetting"] = WString();
  EXPECT_EQ(Otpf::CheckProfilePair(m_data, Otpf::kMonitorProfile, true, path), 0);
}

// The message of each cause, naming the file; a path without a folder says
// nothing.
TEST_F(ProFileSettingsTest, TheMessageNamesTheFileByItsCause) {
  // The cause is passed in, so none of these files has to exist for its message to be shown.
  Otpf::ShowProfileError(m_data, nullptr, W("C:\\gone\\old.icm"), Otpf::kIccCannotOpen);
  Otpf::ShowProfileError(m_data, nullptr, W("C:\\long.icm"), Otpf::kIccBadPath);
  Otpf::ShowProfileError(m_data, nullptr, W("C:\\text.txt"), Otpf::kIccUnknownSignature);
  Otpf::ShowProfileError(m_data, nullptr, W("nofolder.icm"), Otpf::kIccCannotOpen);
  const std::vector<WString> texts = {W("[4088] old.icm"), W("[4092] long.icm"), W("[4094] text.txt")};
  const std::vector<WString> shown = Messages();
  ASSERT_EQ(shown.size(), 3u);
  for (size_t i = 0; i < 3; ++i) EXPECT_NE(shown[i].find(texts[i]), WString::npos) << Otpf::WideToUtf8(shown[i]);
}

// Choosing "FileName" for the monitor while its stored file is a printer
// profile clears the path and puts the selection back to its default.
TEST_F(ProFileSettingsTest, TheComboBoxCheckRefusesAnUnusableFile) {
  // The selection is still "None" here: "FileName" reaches the handler as the proposed option.
  m_manager.options["ProfileMonitor"] = "None";
  m_manager.wideOptions["MonitorICCSetting"] = m_printer;
  Otpf::CCstHandler_ProFile_ComboBox handler(&m_data.handlerTable, &m_data, nullptr);
  Otpf::CWhyCstInfo why;
  EXPECT_TRUE(handler.CheckSelectionAndReset(0, 0, "ProfileMonitor", "FileName", why));
  EXPECT_EQ(why.GetActionCode(), Otpf::CST_SILENTCHANGE);
  Otpf::CFinalSolutionsInfo solutions;
  ASSERT_TRUE(handler.FindSolutions(0, 0, "ProfileMonitor", "FileName", solutions));
  EXPECT_TRUE(solutions.Contains("ProfileMonitor", "None"));
  EXPECT_TRUE(m_manager.wideOptions["MonitorICCSetting"].empty());
  // One box after both calls, so the refusal is reported once. Message 4094 serves this cause as
  // well as kIccUnknownSignature.
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_NE(Messages()[0].find(W("[4094] printer.icm")), WString::npos) << Otpf::WideToUtf8(Messages()[0]);

  // A usable file, or another option, sets nothing off.
  m_manager.wideOptions["MonitorICCSetting"] = m_monitor;
  Otpf::CWhyCstInfo fine;
  handler.CheckSelectionAndReset(0, 0, "ProfileMonitor", "FileName", fine);
  EXPECT_EQ(fine.GetActionCode(), Otpf::CST_NORMAL);
  Otpf::CWhyCstInfo other;
  // The printer profile goes back in, to show that choosing "None" sets nothing off even with a
  // bad file stored.
  m_manager.wideOptions["MonitorICCSetting"] = m_printer;
  handler.CheckSelectionAndReset(0, 0, "ProfileMonitor", "None", other);
  EXPECT_EQ(other.GetActionCode(), Otpf::CST_NORMAL);
}

// The file gone.icm is never written. Its path is cleared while the good monitor path survives, so
// the two files are judged separately and one message appears.
TEST_F(ProFileSettingsTest, SwitchingProfilesOnChecksBothStoredFiles) {
  m_manager.options["ProFileSettings"] = "Off";
  m_manager.wideOptions["MonitorICCSetting"] = m_monitor;
  m_manager.wideOptions["InputImageICCSetting"] = W("C:\\gone.icm");
  Otpf::CCstHandler_ProFile_RadioButtons handler(&m_data.handlerTable, &m_data, nullptr);
  Otpf::CWhyCstInfo why;
  handler.CheckSelectionAndReset(0, 0, "ProFileSettings", "ICCFile", why);
  EXPECT_EQ(why.GetActionCode(), Otpf::CST_SILENTCHANGE);
  Otpf::CFinalSolutionsInfo solutions;
  ASSERT_TRUE(handler.FindSolutions(0, 0, "ProFileSettings", "ICCFile", solutions));
  EXPECT_EQ(m_manager.wideOptions["MonitorICCSetting"], m_monitor);
  EXPECT_TRUE(m_manager.wideOptions["InputImageICCSetting"].empty());
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_NE(Messages()[0].find(W("[4088] gone.icm")), WString::npos);
}

// A stored file replaced since it was chosen is checked again when the page
// applies: a printer profile now at the monitor's path is not used, the page
// says why and stays.
TEST_F(ProFileSettingsTest, ApplyingChecksTheStoredFilesAgain) {
  m_manager.wideOptions["MonitorICCSetting"] = m_monitor;
  m_manager.wideOptions["InputImageICCSetting"] = W("");
  Otui::CSystemUIInfo info{nullptr, nullptr, nullptr, Otui::kSheetKindDocument};
  Otpf::CDlgProFileSettings page(&info, &m_data, "CTAB_C002_ProFileSettings", true);
  // "#32770" is the system's dialog class, whose windows have the DWLP_MSGRESULT slot where
  // OnApply leaves its answer for the property sheet.
  HWND window = CreateWindowExW(0, W("#32770"), W("page"), WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  page.AttachWnd(window);
  // Same path, other contents: the stored option does not change, so only a fresh look at the file
  // can find the printer profile.
  Write("monitor.icm", "prtr");
  EXPECT_EQ(page.OnApply(nullptr), 2);
  EXPECT_EQ(GetWindowLongPtrW(window, DWLP_MSGRESULT), PSNRET_INVALID);
  EXPECT_TRUE(m_manager.wideOptions["MonitorICCSetting"].empty());
  EXPECT_EQ(m_manager.options["ProfileMonitor"], "None");
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_NE(Messages()[0].find(W("[4094] monitor.icm")), WString::npos) << Otpf::WideToUtf8(Messages()[0]);
  DestroyWindow(window);
}

}  // namespace profilesettingstest
