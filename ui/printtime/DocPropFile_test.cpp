/*
 * Tests the life of hand-off files against a sample printer, a real window and the user's
 * registry. The fixture installs the printer, builds a CDocPropFile for it and opens the window
 * that will own the files. Tests then change one condition at a time, such as the file's age, its
 * owner, its path or its record, run RemoveStaleFiles and look at both the file and the record.
 * The name form is tested apart, without the fixture.
 */
#include "ui/printtime/DocPropFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include <winreg.h>
#include <winuser.h>
#include "pal/base/machine.h"
#include "tests/support/MachineRoot.h"
#include "tests/support/SamplePrinter.h"

namespace {

using Otui::CDocPropFile;

class DocPropFiles : public ottest::MachineRootTest {
 protected:
  void SetUp() override {
    ASSERT_EQ(ottest::InstallSamplePrinter(W("Sheet")), ERROR_SUCCESS);
    m_printer = std::make_unique<ottest::ScopedPrinter>(W("Sheet"), PRINTER_ACCESS_USE);
    m_files = std::make_unique<CDocPropFile>(m_printer->Get());
    ASSERT_FALSE(m_files->KeyPath().empty());
    // The instance handle given here is what RegisterFile records, so a test can later change it
    // to pose as another program.
    m_window = CreateWindowExW(0, W("Static"), W("sheet"), WS_OVERLAPPED, 0, 0, 100, 100, nullptr, nullptr,
                               reinterpret_cast<HINSTANCE>(0x4000), nullptr);
    ASSERT_NE(m_window, nullptr);
  }
  void TearDown() override {
    // Some tests destroy the window themselves to make the owner go away.
    if (IsWindow(m_window)) DestroyWindow(m_window);
  }

  // Moves the file's last write this many days into the past.
  static void Age(const WString& path, double days) {
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    // File times count units of 100 ns, 1e7 to the second. The two halves are joined first so that
    // the subtraction borrows correctly from the high word.
    ULONGLONG time = (ULONGLONG{now.dwHighDateTime} << 32 | now.dwLowDateTime) -
                     static_cast<ULONGLONG>(days * 24 * 3600 * 1e7);
    const FILETIME then{static_cast<DWORD>(time), static_cast<DWORD>(time >> 32)};
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(SetFileTime(file, nullptr, nullptr, &then));
    CloseHandle(file);
  }
  static bool Exists(const WString& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }
  // Queries the registry directly: IsRegistered would go through LoadEntries, which itself removes
  // records of missing files and so could hide what RemoveStaleFiles left behind.
  bool Recorded(const WString& path) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, m_files->KeyPath().c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    const bool found = RegQueryValueExW(key, path.c_str(), nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
    RegCloseKey(key);
    return found;
  }
  // A record made by hand, as anyone who writes the user's registry could.
  void Record(const WString& path) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, m_files->KeyPath().c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &key, nullptr),
              ERROR_SUCCESS);
    // Reads back as window 0x999999 with instance 0. All 16 bytes are needed, since LoadEntries
    // passes over values of another length.
    const BYTE gone[16] = {0x99, 0x99, 0x99};
    ASSERT_EQ(RegSetValueExW(key, path.c_str(), 0, REG_BINARY, gone, sizeof gone), ERROR_SUCCESS);
    RegCloseKey(key);
  }

  HWND m_window = nullptr;
  std::unique_ptr<ottest::ScopedPrinter> m_printer;
  std::unique_ptr<CDocPropFile> m_files;
};

TEST_F(DocPropFiles, AFileStaysWhileItsOwnerLivesAndGoesFiveDaysAfter) {
  const WString path = m_files->CreateTempFile(m_window);
  ASSERT_FALSE(path.empty());
  EXPECT_TRUE(Otui::IsDocPropFileName(path.substr(path.rfind(u'\\') + 1)));
  EXPECT_TRUE(Exists(path));
  EXPECT_TRUE(m_files->IsRegistered(path));

  // The owner is open: however old, the file stays.
  Age(path, 400);
  m_files->RemoveStaleFiles();
  EXPECT_TRUE(Exists(path));

  DestroyWindow(m_window);
  // 4.5 days are about 905 steps of the high word, below the limit of 1000; the 5.5 days further
  // down are about 1106 and exceed it.
  Age(path, 4.5);
  m_files->RemoveStaleFiles();
  EXPECT_TRUE(Exists(path));
  EXPECT_TRUE(Recorded(path));
  Age(path, 5.5);
  m_files->RemoveStaleFiles();
  EXPECT_FALSE(Exists(path));
  EXPECT_FALSE(Recorded(path));
}

TEST_F(DocPropFiles, AWindowHandleTakenByAnotherProgramCountsAsGone) {
  const WString path = m_files->CreateTempFile(m_window);
  ASSERT_FALSE(path.empty());
  Age(path, 6);
  // The window still exists, so only the instance comparison can find the owner gone.
  SetWindowLongPtrW(m_window, GWLP_HINSTANCE, 0x8000);
  m_files->RemoveStaleFiles();
  EXPECT_FALSE(Exists(path));
}

TEST_F(DocPropFiles, ARecordOfAFileThatWentIsRemovedAndOneOutsideTheTemporaryFolderDropped) {
  const WString path = m_files->CreateTempFile(m_window);
  ASSERT_FALSE(path.empty());
  ASSERT_TRUE(DeleteFileW(path.c_str()));
  // The owner is alive and the file new; the record goes because LoadEntries finds no file under
  // its name.
  m_files->RemoveStaleFiles();
  EXPECT_FALSE(Recorded(path));

  // A record naming a file of another folder, or of another name form, is
  // dropped; the file stays, however old and whoever owns it.
  const WString elsewhere = W("C:\\Users\\Public\\ot12.tmp");
  const WString otherName = path.substr(0, path.rfind(u'\\') + 1) + W("notes.txt");
  for (const WString& victim : {elsewhere, otherName}) {
    std::filesystem::create_directories(std::filesystem::path(pal::MapPath(victim.c_str())).parent_path());
    // The file must exist, or LoadEntries would drop the record as missing before the path is ever
    // judged.
    std::ofstream(pal::MapPath(victim.c_str())) << "keep";
    Age(victim, 30);
    Record(victim);
    EXPECT_FALSE(m_files->IsRegistered(victim));
    m_files->RemoveStaleFiles();
    EXPECT_TRUE(Exists(victim));
    EXPECT_FALSE(Recorded(victim));
  }
}

TEST_F(DocPropFiles, AFileReachedThroughALinkIsNeverDeleted) {
  const WString path = m_files->CreateTempFile(m_window);
  ASSERT_FALSE(path.empty());
  DestroyWindow(m_window);
  // The recorded name now leads elsewhere.
  const std::string host = pal::MapPath(path.c_str());
  const std::string target = host + ".target";
  std::ofstream(target) << "keep";
  std::filesystem::remove(host);
  std::filesystem::create_symlink(target, host);
  // No ageing is needed: the path check comes before the owner and age tests, so the record is
  // dropped at once and neither link nor target is touched.
  m_files->RemoveStaleFiles();
  EXPECT_TRUE(std::filesystem::exists(target));
  EXPECT_TRUE(std::filesystem::is_symlink(host));
  EXPECT_FALSE(Recorded(path));
}

TEST_F(DocPropFiles, APrinterWithoutADescriptionMakesNoFile) {
  // With an empty key RegisterFile fails, so CreateTempFile deletes the file it has just made and
  // returns an empty path.
  CDocPropFile none(nullptr);
  EXPECT_TRUE(none.CreateTempFile(m_window).empty());
  none.RemoveStaleFiles();
}

TEST(DocPropFileName, TheHandOffNameForm) {
  for (const WCHAR* good : {W("ot1.TMP"), W("otABCD.tmp"), W("OT0f.Tmp")}) EXPECT_TRUE(Otui::IsDocPropFileName(good));
  // Each name breaks the form in its own way: no digit, five digits, wrong prefix, wrong
  // extension, a letter beyond F, and nothing at all.
  for (const WCHAR* bad : {W("ot.tmp"), W("otABCDE.tmp"), W("ox12.tmp"), W("ot12.txt"), W("ot1G.tmp"), W("")})
    EXPECT_FALSE(Otui::IsDocPropFileName(bad));
}

}  // namespace
