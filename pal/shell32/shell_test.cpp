/*
 * Checks known folders, directory creation and the check-box message box through the file system
 * and registry calls that product code would use. Several message box tests call twice with the
 * same value name and then count the log, because the returned answer alone often cannot tell a
 * shown box from a remembered one. The log and the script outlive a test, so the fixture empties
 * both first. Each value name belongs to one test, which keeps the remembered answers apart.
 */
#include <vector>

#include <gtest/gtest.h>

#include "pal/base/machine.h"
#include <shlobj.h>
#include <shlwapi.h>
#include <windows.h>
#include "tests/support/MachineRoot.h"

namespace {

class ShellTest : public ottest::MachineRootTest {
 protected:
  void SetUp() override {
    pal::ClearMessageBoxLog();
    pal::ClearMessageBoxScript();
  }
};

TEST_F(ShellTest, KnownFoldersExist) {
  WCHAR path[MAX_PATH];
  ASSERT_EQ(SHGetFolderPathW(nullptr, CSIDL_PERSONAL, nullptr, 0, path), S_OK);
  EXPECT_EQ(WString(path), pal::UserProfileDirectory() + W("\\Documents"));
  DWORD attributes = GetFileAttributesW(path);
  ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
  EXPECT_TRUE(attributes & FILE_ATTRIBUTE_DIRECTORY);
  ASSERT_EQ(SHGetFolderPathW(nullptr, CSIDL_COMMON_DOCUMENTS, nullptr, 0, path), S_OK);
  EXPECT_EQ(WString(path), W("C:\\Users\\Public\\Documents"));
  ASSERT_EQ(SHGetFolderPathW(nullptr, CSIDL_WINDOWS, nullptr, 0, path), S_OK);
  EXPECT_EQ(WString(path), pal::WindowsDirectory());
  // FolderPath has no case for this id, and it carries no flag bits to strip, so the call fails
  // before it touches a folder.
  EXPECT_EQ(SHGetFolderPathW(nullptr, 0x00FE, nullptr, 0, path), E_INVALIDARG);
}

TEST_F(ShellTest, CreateDirectoryWithEveryLevel) {
  EXPECT_EQ(SHCreateDirectoryExW(nullptr, W("C:\\DEBUG_LOG\\WIN2000"), nullptr), ERROR_SUCCESS);
  // Asked in lower case: the file system must match names without regard to case.
  DWORD attributes = GetFileAttributesW(W("C:\\debug_log\\win2000"));
  ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
  EXPECT_TRUE(attributes & FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_EQ(SHCreateDirectoryExW(nullptr, W("C:\\DEBUG_LOG\\WIN2000"), nullptr), ERROR_ALREADY_EXISTS);
  EXPECT_EQ(SHCreateDirectoryExW(nullptr, W("relative\\dir"), nullptr), ERROR_BAD_PATHNAME);

  HANDLE file = CreateFileW(W("C:\\DEBUG_LOG\\afile"), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  CloseHandle(file);
  EXPECT_EQ(SHCreateDirectoryExW(nullptr, W("C:\\DEBUG_LOG\\afile"), nullptr), ERROR_FILE_EXISTS);
  // The parent is a file, so the attempt fails in CreateDirectoryW. That call's own code is passed
  // through, and the test asks only that it is not success.
  EXPECT_NE(SHCreateDirectoryExW(nullptr, W("C:\\DEBUG_LOG\\afile\\below"), nullptr), ERROR_SUCCESS);
}

TEST_F(ShellTest, CheckBoxAnswerIsRemembered) {
  pal::ScriptMessageBoxAnswer(IDOK, true);
  EXPECT_EQ(SHMessageBoxCheckW(nullptr, W("Conflict\n"), W("Driver"), MB_OKCANCEL, IDOK, W("Msg_12")), IDOK);
  // Ticked: the next call answers the answer given, without a box.
  EXPECT_EQ(SHMessageBoxCheckW(nullptr, W("Conflict\n"), W("Driver"), MB_OKCANCEL, IDCANCEL, W("Msg_12")), IDOK);
  auto log = pal::MessageBoxLog();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_TRUE(log[0].withCheckBox);
  EXPECT_EQ(log[0].registryValue, W("Msg_12"));
  // Cancelled with the box ticked: nothing is remembered.
  pal::ScriptMessageBoxAnswer(IDCANCEL, true);
  EXPECT_EQ(SHMessageBoxCheckW(nullptr, W("t"), W("c"), MB_OKCANCEL, IDOK, W("Msg_13")), IDCANCEL);
  // IDOK is also the default passed in, so the return does not show where it came from. The count
  // below does: one box for Msg_12 and two for Msg_13 make 3.
  EXPECT_EQ(SHMessageBoxCheckW(nullptr, W("t"), W("c"), MB_OKCANCEL, IDOK, W("Msg_13")), IDOK);
  EXPECT_EQ(pal::MessageBoxLog().size(), 3u);
}

// A No given with the box ticked stays a No, whatever default later callers
// pass; a value that names no answer gives the caller's default.
TEST_F(ShellTest, ATickedNoNeverBecomesYes) {
  pal::ScriptMessageBoxAnswer(IDNO, true);
  EXPECT_EQ(SHMessageBoxCheckW(nullptr, W("Keep?"), W("Driver"), MB_YESNO, IDYES, W("Msg_31")), IDNO);
  EXPECT_EQ(SHMessageBoxCheckW(nullptr, W("Keep?"), W("Driver"), MB_YESNO, IDYES, W("Msg_31")), IDNO);
  EXPECT_EQ(SHMessageBoxCheckW(nullptr, W("Keep?"), W("Driver"), MB_YESNO, 1, W("Msg_31")), IDNO);
  EXPECT_EQ(pal::MessageBoxLog().size(), 1u);
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER,
                            W("Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\DontShowMeThisDialogAgain"), 0,
                            nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  constexpr WCHAR kNo[] = W("NO");
  // sizeof counts the null as well, so the value is a whole string of 3 characters.
  ASSERT_EQ(RegSetValueExW(key, W("Msg_32"), 0, REG_SZ, reinterpret_cast<const BYTE*>(kNo), sizeof(kNo)),
            ERROR_SUCCESS);
  RegCloseKey(key);
  // 'N' is no digit, so the number stays 0 and the caller's default comes back without a box; the
  // log still holds just the one for Msg_31.
  EXPECT_EQ(SHMessageBoxCheckW(nullptr, W("t"), W("c"), MB_YESNO, IDNO, W("Msg_32")), IDNO);
  EXPECT_EQ(pal::MessageBoxLog().size(), 1u);
}

using CheckBoxFn = int(HWND, LPCWSTR, LPCWSTR, UINT, int, LPCWSTR);

TEST_F(ShellTest, ShlwapiExportsTheCheckBoxByOrdinalOnly) {
  WCHAR folder[MAX_PATH] = {};
  const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
  ASSERT_GT(length, 0u);
  const WString path = WString(folder, length) + W("\\shlwapi.dll");
  HMODULE shell = LoadLibraryW(path.c_str());
  ASSERT_NE(shell, nullptr);
  EXPECT_EQ(GetProcAddress(shell, "SHMessageBoxCheckW"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
  EXPECT_EQ(GetProcAddress(shell, ""), nullptr);
  // The module has a single export, so 191 must be matched as an ordinal and not as a position;
  // its neighbour finds nothing.
  EXPECT_EQ(GetProcAddress(shell, MAKEINTRESOURCEA(190)), nullptr);
  // The lookup yields an address without a signature, so CheckBoxFn has to match the declaration
  // of SHMessageBoxCheckW.
  auto* show = pal::ProcCast<CheckBoxFn*>(GetProcAddress(shell, MAKEINTRESOURCEA(191)));
  ASSERT_NE(show, nullptr);
  pal::ScriptMessageBoxAnswer(IDYES);
  EXPECT_EQ(show(nullptr, W("t\n"), W("c"), MB_YESNO, IDYES, W("Msg_14")), IDYES);
  ASSERT_EQ(pal::MessageBoxLog().size(), 1u);
  EXPECT_TRUE(pal::MessageBoxLog()[0].withCheckBox);
  EXPECT_TRUE(FreeLibrary(shell));
  // Outside the system folder the name is no system module.
  EXPECT_EQ(LoadLibraryW(W("C:\\elsewhere\\shlwapi.dll")), nullptr);
}

TEST_F(ShellTest, APresenterTicksTheCheckBox) {
  std::vector<pal::MessageBoxRecord> seen;
  // The lambda captures seen by reference and stays installed until it is replaced, so it must be
  // removed before seen goes out of scope. Only EXPECTs stand in between, and they do not leave
  // the test early.
  pal::SetMessageBoxPresenter([&](const pal::MessageBoxRecord& box, bool& checked) {
    seen.push_back(box);
    checked = true;
    return IDOK;
  });
  EXPECT_EQ(SHMessageBoxCheckW(nullptr, W("Conflict"), W("Driver"), MB_OKCANCEL, IDCANCEL, W("Msg_21")), IDOK);
  // Remembered: the next call answers what was answered, without a box.
  EXPECT_EQ(SHMessageBoxCheckW(nullptr, W("Conflict"), W("Driver"), MB_OKCANCEL, IDCANCEL, W("Msg_21")), IDOK);
  pal::SetMessageBoxPresenter({});
  // One box for two calls: the second was answered from the registry and never reached the
  // presenter.
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_TRUE(seen[0].withCheckBox);
  EXPECT_EQ(seen[0].registryValue, W("Msg_21"));
  const auto log = pal::MessageBoxLog();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_TRUE(log[0].checked);
}

}  // namespace
