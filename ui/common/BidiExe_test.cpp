// The status program: its command line through the shell recorder, its
// settings under "Printer Bidi", and a description that names none.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "pal/base/utf.h"
#include "pal/shell32/shellrecorder.h"
#include "pf/common/Scramble.h"
#include "pf/description/PrinterUserKey.h"
#include "ui/common/BidiExe.h"
#include "ui/shell/OemUISheetTestSupport.h"
#include "ui/shell/OemUITestSupport.h"
#include "ui/shell/PropSheet.h"
#include <winspool.h>

namespace {

// The MultiOffice 4500 of a family copy whose description names a status
// program; its model opened by a plug-in object's document sheet.
class BidiExeTest : public ottest::OemUIPrinterTest {
 protected:
  // Builds two copies of the sample family, so the tests can change descriptions without touching
  // the original: one gains the data file and module keywords, the other loses its status program.
  void SetUp() override {
    namespace fs = std::filesystem;
    m_folder = m_root.Path() + "/bidi-family";
    fs::copy(ottest::SampleFamilyFolder(), m_folder, fs::copy_options::recursive);
    // The leading line break keeps the new keywords off a last line that may have no end of its
    // own. The temporary stream closes with the statement, so the text is on disk before a printer
    // is installed from the folder.
    std::ofstream(m_folder + "/otmf4500.dxd", std::ios::app)
        << "\n*BidiDAT: \"otstatus.dat\"\n*DeviceDLL: \"otdevice.dll\"\n";
    // A copy whose description names no status program.
    m_plainFolder = m_root.Path() + "/plain-family";
    fs::copy(ottest::SampleFamilyFolder(), m_plainFolder, fs::copy_options::recursive);
    std::ifstream in(m_plainFolder + "/otbase.dxdi", std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Closed before the same file is opened again below and truncated.
    in.close();
    const size_t line = text.find("*BidiEXE:");
    // Without the keyword the erase below would throw for a position past the end.
    ASSERT_NE(line, std::string::npos);
    // Removes the line with its line break: from 100 to a break at 125 that is 126 - 100 = 26
    // characters. If no break follows, the sum wraps to a huge count and erase stops at the end of
    // the text.
    text.erase(line, text.find('\n', line) + 1 - line);
    std::ofstream(m_plainFolder + "/otbase.dxdi", std::ios::binary | std::ios::trunc) << text;
    // The recorder outlives a single test, so it is emptied before and after each one; otherwise
    // the counts below would include calls of other tests.
    pal::ClearRecordedShellExecutes();
  }
  void TearDown() override {
    // The object is null when a test ended before Open made one. The destroy message needs a live
    // object, so it goes out before the reference is released.
    if (m_object != nullptr) {
      m_core->Send(m_object, PROPSHEETUI_REASON_DESTROY);
      m_object->Release();
    }
    pal::ClearRecordedShellExecutes();
  }
  // Installs a printer from one of the two copies and opens a document sheet on it, which gives
  // the tests a data manager through m_object. Only EXPECT is used because ASSERT cannot leave a
  // function that returns a value.
  HANDLE Open(const WString& name, bool namesProgram) {
    EXPECT_EQ(ottest::InstallSamplePrinter(name, ottest::kSampleDriver, namesProgram ? m_folder : m_plainFolder),
              ERROR_SUCCESS);
    // Kept in the fixture so that the returned handle stays open until the test is over.
    m_printers.push_back(std::make_unique<ottest::ScopedPrinter>(name));
    HANDLE printer = m_printers.back()->Get();
    m_core = std::make_unique<ottest::OemUISheetDouble>(printer, name, 0);
    m_object = ottest::MakeOemUI();
    EXPECT_EQ(m_core->Send(m_object, PROPSHEETUI_REASON_INIT), S_OK);
    return printer;
  }
  // The marker tells a value that is missing from one that is stored empty.
  static WString UserString(HANDLE printer, const WCHAR* value) {
    WString text;
    return Otpf::ReadPrinterUserString(printer, Otui::kBidiSubKey, value, text) ? text : WString(W("<none>"));
  }

  std::string m_folder;
  std::string m_plainFolder;
  std::unique_ptr<ottest::OemUISheetDouble> m_core;
  // Holds a reference that TearDown releases; m_core must still exist then, as it sends the
  // destroy message.
  Otui::IOemUI* m_object = nullptr;
};

TEST_F(BidiExeTest, RunStartsTheProgramWithTheQuotedPrinterName) {
  Open(W("Office 1"), true);
  Otui::CBidiExe bidi;
  ASSERT_TRUE(bidi.Prepare(m_object->DataMgr()));
  EXPECT_EQ(bidi.PrinterName(), W("Office 1"));
  // The name "otstatus.exe" has 12 characters; a shorter path would make the start of the
  // substring below wrap round.
  ASSERT_GE(bidi.ProgramPath().size(), 12u);
  EXPECT_EQ(bidi.ProgramPath().substr(bidi.ProgramPath().size() - 12), W("otstatus.exe"));
  // The program is not there: the start fails, as ShellExecuteW says.
  EXPECT_FALSE(bidi.Run(false));
  // An empty file at that path is enough for the next two starts to succeed.
  HANDLE file = CreateFileW(bidi.ProgramPath().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  CloseHandle(file);
  EXPECT_TRUE(bidi.Run(false));
  EXPECT_TRUE(bidi.Run(true));
  const std::vector<pal::ShellExecuteCall> calls = pal::RecordedShellExecutes();
  // The failed start was recorded as well and is calls[0], so the two that worked are calls[1] and
  // calls[2].
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[1].owner, nullptr);
  // The null verb and the null directory given to the shell show up in the record as empty
  // strings.
  EXPECT_EQ(calls[1].verb, WString());
  EXPECT_EQ(calls[1].file, bidi.ProgramPath());
  EXPECT_EQ(calls[1].parameters, W("\"Office 1\""));
  EXPECT_EQ(calls[1].directory, WString());
  EXPECT_EQ(calls[1].show, SW_SHOW);
  EXPECT_EQ(calls[2].parameters, W("\"Office 1\" -u"));
}

TEST_F(BidiExeTest, WithoutAProgramNothingStarts) {
  Open(W("Plain"), false);
  Otui::CBidiExe bidi;
  EXPECT_FALSE(bidi.Prepare(m_object->DataMgr()));
  // Run after a failed Prepare has to return before it reaches the shell, so the record stays
  // empty.
  EXPECT_FALSE(bidi.Run(true));
  EXPECT_TRUE(pal::RecordedShellExecutes().empty());
}

// The status program is named as the description's modules are: a plain
// file name beside the description, never a path that reaches elsewhere.
TEST_F(BidiExeTest, AProgramNamedByAPathIsNeverStarted) {
  struct Case {
    const char* name;
    bool taken;
  };
  // The refused names cover parent, absolute and subfolder paths with both kinds of slash. The
  // last two hold no slash at all: "D:otstatus.exe" means a drive's current folder and ".." the
  // parent, so a search for separators alone would let them through.
  const Case cases[] = {{"otstatus2.exe", true},         {"..\\..\\Windows\\System32\\cmd.exe", false},
                        {"C:\\evil.exe", false},         {"/bin/sh", false},
                        {"sub\\otstatus.exe", false},    {"D:otstatus.exe", false},
                        {"..", false}};
  int n = 0;
  for (const auto& [name, taken] : cases) {
    SCOPED_TRACE(name);
    const std::string folder = m_root.Path() + "/hostile-" + std::to_string(n);
    // Copied from the family without a status program, so the line appended next is the only one
    // that names it.
    std::filesystem::copy(m_plainFolder, folder, std::filesystem::copy_options::recursive);
    std::ofstream(folder + "/otbase.dxdi", std::ios::app) << "\n*BidiEXE: \"" << name << "\"\n";
    // The number is raised only here, after the folder took it, so folder and printer share it:
    // "hostile-0" goes with "Hostile 0".
    const WString printer = W("Hostile ") + pal::utf::ToUtf16(std::to_string(n++));
    ASSERT_EQ(ottest::InstallSamplePrinter(printer, ottest::kSampleDriver, folder), ERROR_SUCCESS);
    m_printers.push_back(std::make_unique<ottest::ScopedPrinter>(printer));
    // The object of the previous round is shut down through the sheet it was opened with, before
    // that sheet is replaced. TearDown does this for the last round.
    if (m_object != nullptr) {
      m_core->Send(m_object, PROPSHEETUI_REASON_DESTROY);
      m_object->Release();
    }
    m_core = std::make_unique<ottest::OemUISheetDouble>(m_printers.back()->Get(), printer, 0);
    m_object = ottest::MakeOemUI();
    ASSERT_EQ(m_core->Send(m_object, PROPSHEETUI_REASON_INIT), S_OK);
    Otui::CBidiExe bidi;
    EXPECT_EQ(bidi.Prepare(m_object->DataMgr()), taken);
    if (taken) {
      EXPECT_EQ(bidi.ProgramPath().substr(bidi.ProgramPath().size() - 13), W("otstatus2.exe"));
    } else {
      EXPECT_FALSE(bidi.Run(false));
    }
  }
  // The accepted name is only prepared and never run, so even that case leaves no call behind.
  EXPECT_TRUE(pal::RecordedShellExecutes().empty());
}

// Put between quotes unchecked, this name would give "Office " -x "" and so pass -x as an argument
// of its own. Prepare accepts the name; the refusal comes from Run.
TEST_F(BidiExeTest, APrinterNameHoldingAQuoteIsRefused) {
  Open(W("Office \" -x \""), true);
  Otui::CBidiExe bidi;
  ASSERT_TRUE(bidi.Prepare(m_object->DataMgr()));
  // The program file is created so that a missing file cannot be the reason for the failure below.
  HANDLE file = CreateFileW(bidi.ProgramPath().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  CloseHandle(file);
  EXPECT_FALSE(bidi.Run(false));
  // A start that fails in the shell is still recorded, so an empty record shows that Run refused
  // earlier.
  EXPECT_TRUE(pal::RecordedShellExecutes().empty());
}

TEST_F(BidiExeTest, SettingsStopAtTheMissingHelpFile) {
  HANDLE printer = Open(W("Office"), true);
  ASSERT_EQ(m_object->DataMgr().SetOptionString("NetworkAddress", "192.0.2.7"), S_OK);
  const Otui::BidiSettingsKey key{printer};
  // The sample driver has no ".chm": four values, then false.
  EXPECT_FALSE(Otui::CBidiExe::WriteSettings(key, m_object->DataMgr()));
  EXPECT_EQ(UserString(printer, W("DeviceAddress")), W("192.0.2.7"));
  // The community name is a credential of the device: at rest it is the
  // scrambler's text, which gives the option back.
  std::string community;
  ASSERT_EQ(m_object->DataMgr().GetOptionString("CommunityName", community), S_OK);
  // An empty name would be found at position 0 of any text, and the search below would say nothing
  // about the scrambling.
  ASSERT_FALSE(community.empty());
  const WString stored = UserString(printer, W("SNMPCNString"));
  EXPECT_EQ(stored.find(pal::utf::ToUtf16(community)), WString::npos);
  EXPECT_EQ(Otpf::DecodeScrambledText(pal::utf::ToUtf8(stored)), community);
  EXPECT_EQ(UserString(printer, W("DataFileName")), W("otstatus.dat"));
  EXPECT_EQ(UserString(printer, W("PellinFileName")), W("otdevice.dll"));
  // The help file entry is where writing stops, so neither it nor the polling interval after it
  // may exist.
  EXPECT_EQ(UserString(printer, W("HelpFileID")), W("<none>"));
  DWORD polling = 0;
  EXPECT_FALSE(Otpf::ReadPrinterUserDword(printer, Otui::kBidiSubKey, W("PollingInterval"), polling));
  // A missing count is raised to 1.
  EXPECT_TRUE(Otui::CBidiExe::IncrementSheetCount(Otui::BidiSettingsKey{printer, W("Printer Bidi Other")}));
  DWORD count = 0;
  EXPECT_TRUE(Otpf::ReadPrinterUserDword(printer, W("Printer Bidi Other"), Otui::kSheetCountValue, count));
  EXPECT_EQ(count, 1u);
}

}  // namespace
