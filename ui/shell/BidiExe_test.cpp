// The status program: its command line through the shell recorder, its
// settings under "Printer Bidi", and a description that names none.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "pal/shell32/shellrecorder.h"
#include "pf/devmode/PrinterUserKey.h"
#include "ui/shell/BidiExe.h"
#include "pal/printcore/printcore.h"
#include "ui/shell/OemUITestSupport.h"
#include "ui/shell/PropSheet.h"
#include <winspool.h>

namespace {

// The MultiOffice 4500 of a family copy whose description names a status
// program; its model opened by a plug-in object's document sheet.
class BidiExeTest : public ottest::OemUIPrinterTest {
 protected:
  void SetUp() override {
    namespace fs = std::filesystem;
    m_folder = m_root.Path() + "/bidi-family";
    // The tests add keywords to the description, so they work on a copy and leave the shared
    // sample family as it is.
    fs::copy(ottest::SampleFamilyFolder(), m_folder, fs::copy_options::recursive);
    // Opened for appending, with a newline first so that the new keywords start on a line of their
    // own whatever the file ended with.
    std::ofstream(m_folder + "/otmf4500.dxd", std::ios::app)
        << "\n*BidiEXE: \"otstatus.exe\"\n*BidiDAT: \"otstatus.dat\"\n*DeviceDLL: \"otdevice.dll\"\n";
    pal::ClearRecordedShellExecutes();
  }
  void TearDown() override {
    // A test that stopped before the object was made has nothing to destroy. Otherwise the sheet
    // gets its destroy reason first, while the object and the block it refers to are still alive.
    if (m_object != nullptr) {
      SendReason(PROPSHEETUI_REASON_DESTROY);
      m_object->Release();
    }
    pal::ClearRecordedShellExecutes();
  }
  // Takes the plug-in through its opening steps in order: printer, devmode, parameter block,
  // helper, then the init reason. Call it once per test, as m_object holds a single object and
  // TearDown releases only that one. Without `namesProgram` the printer is installed with an empty
  // folder name instead of the extended copy.
  HANDLE Open(const WString& name, bool namesProgram) {
    EXPECT_EQ(ottest::InstallSamplePrinter(name, ottest::kSampleDriver, namesProgram ? m_folder : std::string()),
              ERROR_SUCCESS);
    m_printers.push_back(std::make_unique<ottest::ScopedPrinter>(name));
    HANDLE printer = m_printers.back()->Get();
    m_name = name;
    // The call without an output buffer only asks for the size in bytes; a negative answer, an
    // error, becomes an empty buffer.
    const LONG size = DocumentPropertiesW(nullptr, printer, nullptr, nullptr, nullptr, 0);
    m_devmode.assign(static_cast<size_t>(size > 0 ? size : 0), 0);
    DocumentPropertiesW(nullptr, printer, nullptr, reinterpret_cast<DEVMODEW*>(m_devmode.data()), nullptr,
                        DM_OUT_BUFFER);
    // The block points into m_name and m_devmode, so neither may be resized or reassigned while
    // the object is in use.
    m_block = OEMUIPSPARAM{sizeof(OEMUIPSPARAM), &m_uiObject, printer, m_name.data(), nullptr, nullptr,
                           reinterpret_cast<DEVMODEW*>(m_devmode.data()), PlugInPart(), nullptr, 0, nullptr};
    m_object = ottest::MakeOemUI();
    void* helper = nullptr;
    pal::printcore::CreateRequestCoreHelper(printer, m_block.pPublicDM, m_devmode.size(), IID_IUnknown, &helper,
                                            nullptr);
    if (helper != nullptr) {
      m_object->PublishDriverInterface(static_cast<IUnknown*>(helper));
      static_cast<IUnknown*>(helper)->Release();
    }
    EXPECT_EQ(SendReason(PROPSHEETUI_REASON_INIT), S_OK);
    return printer;
  }
  // Finds the plug-in's part of the private devmode data by its leading DWORD, which must equal
  // the bytes left up to the end. With dmSize 220 and dmDriverExtra 1000 the end is 1220, so a
  // part at 1100 is found when its DWORD holds 120. The first match wins; null when there is none.
  BYTE* PlugInPart() {
    const auto* dm = reinterpret_cast<const DEVMODEW*>(m_devmode.data());
    const size_t end = static_cast<size_t>(dm->dmSize) + dm->dmDriverExtra;
    for (size_t at = dm->dmSize; at + 8 <= end; at += 2) {
      DWORD size = 0;
      // Copied rather than read through a pointer, as the scan moves by 2 bytes and a DWORD may be
      // unaligned there.
      std::memcpy(&size, m_devmode.data() + at, 4);
      if (size == end - at) return m_devmode.data() + at;
    }
    return nullptr;
  }
  HRESULT SendReason(WORD reason) {
    PROPSHEETUI_INFO info{sizeof(PROPSHEETUI_INFO), PROPSHEETUI_INFO_VERSION, PSUIINFO_UNICODE, reason,
                          reinterpret_cast<HANDLE>(0x2000), &BidiExeTest::NoPages,
                          reinterpret_cast<LPARAM>(&m_block), 0, 0};
    return m_object->DocumentPropertySheets(&info, 0);
  }
  // Stands in for the property sheet host's callback: it answers 1 to every request and creates no
  // page.
  static LONG_PTR CALLBACK NoPages(HANDLE, UINT, LPARAM, LPARAM) { return 1; }
  static WString UserString(HANDLE printer, const WCHAR* value) {
    WString text;
    return Otpf::ReadPrinterUserString(printer, Otui::kBidiSubKey, value, text) ? text : WString(W("<none>"));
  }

  std::string m_folder;
  WString m_name;
  std::vector<BYTE> m_devmode;
  OEMUIOBJ m_uiObject{sizeof(OEMUIOBJ), nullptr};
  OEMUIPSPARAM m_block{};
  Otui::IOemUI* m_object = nullptr;
};

TEST_F(BidiExeTest, RunStartsTheProgramWithTheQuotedPrinterName) {
  Open(W("Office 1"), true);
  Otui::CBidiExe bidi;
  ASSERT_TRUE(bidi.Prepare(m_object->DataMgr()));
  EXPECT_EQ(bidi.PrinterName(), W("Office 1"));
  // "otstatus.exe" has 12 characters; a shorter path would make the subtraction below wrap and
  // substr throw.
  ASSERT_GE(bidi.ProgramPath().size(), 12u);
  EXPECT_EQ(bidi.ProgramPath().substr(bidi.ProgramPath().size() - 12), W("otstatus.exe"));
  // The program is not there: the start fails, as ShellExecuteW says.
  EXPECT_FALSE(bidi.Run(false));
  // An empty file is enough for the start to succeed. The handle is closed before the program is
  // run.
  HANDLE file = CreateFileW(bidi.ProgramPath().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  CloseHandle(file);
  EXPECT_TRUE(bidi.Run(false));
  EXPECT_TRUE(bidi.Run(true));
  const std::vector<pal::ShellExecuteCall> calls = pal::RecordedShellExecutes();
  // The failed start was recorded too, as calls[0], so the two that worked are calls[1] and
  // calls[2].
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[1].owner, nullptr);
  EXPECT_EQ(calls[1].verb, WString());
  EXPECT_EQ(calls[1].file, bidi.ProgramPath());
  EXPECT_EQ(calls[1].parameters, W("\"Office 1\""));
  EXPECT_EQ(calls[1].directory, WString());
  EXPECT_EQ(calls[1].show, SW_SHOW);
  // Run(true) differs from Run(false) by the added -u switch.
  EXPECT_EQ(calls[2].parameters, W("\"Office 1\" -u"));
}

TEST_F(BidiExeTest, WithoutAProgramNothingStarts) {
  Open(W("Plain"), false);
  Otui::CBidiExe bidi;
  EXPECT_FALSE(bidi.Prepare(m_object->DataMgr()));
  EXPECT_FALSE(bidi.Run(true));
  EXPECT_TRUE(pal::RecordedShellExecutes().empty());
}

// Put between quotes, this name would end its own argument early and leave -x standing as a
// separate switch.
TEST_F(BidiExeTest, APrinterNameHoldingAQuoteIsRefused) {
  Open(W("Office \" -x \""), true);
  Otui::CBidiExe bidi;
  ASSERT_TRUE(bidi.Prepare(m_object->DataMgr()));
  // The program file exists here, so a missing file cannot be the reason Run fails.
  HANDLE file = CreateFileW(bidi.ProgramPath().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  CloseHandle(file);
  EXPECT_FALSE(bidi.Run(false));
  // Nothing reaches the shell, unlike the start of a missing program, which is recorded.
  EXPECT_TRUE(pal::RecordedShellExecutes().empty());
}

TEST_F(BidiExeTest, SettingsStopAtTheMissingHelpFile) {
  HANDLE printer = Open(W("Office"), true);
  ASSERT_EQ(m_object->DataMgr().SetOptionString("NetworkAddress", "192.0.2.7"), S_OK);
  const Otui::BidiSettingsKey key{printer};
  // The sample driver has no ".chm": four values, then false.
  EXPECT_FALSE(Otui::CBidiExe::WriteSettings(key, m_object->DataMgr()));
  EXPECT_EQ(UserString(printer, W("DeviceAddress")), W("192.0.2.7"));
  // Only the presence of this value is checked, not its text.
  EXPECT_NE(UserString(printer, W("SNMPCNString")), W("<none>"));
  EXPECT_EQ(UserString(printer, W("DataFileName")), W("otstatus.dat"));
  EXPECT_EQ(UserString(printer, W("PellinFileName")), W("otdevice.dll"));
  EXPECT_EQ(UserString(printer, W("HelpFileID")), W("<none>"));
  DWORD polling = 0;
  // The polling interval is absent as well once the help file has stopped the writing.
  EXPECT_FALSE(Otpf::ReadPrinterUserDword(printer, Otui::kBidiSubKey, W("PollingInterval"), polling));
  // A missing count is raised to 1.
  EXPECT_TRUE(Otui::CBidiExe::IncrementSheetCount(Otui::BidiSettingsKey{printer, W("Printer Bidi Other")}));
  // Nothing was stored under this other key, so the failed read counted as 0 and 0 + 1 was
  // written.
  DWORD count = 0;
  EXPECT_TRUE(Otpf::ReadPrinterUserDword(printer, W("Printer Bidi Other"), Otui::kSheetCountValue, count));
  EXPECT_EQ(count, 1u);
}

}  // namespace
