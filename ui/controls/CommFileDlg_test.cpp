// The open and save dialogs through both paths (item dialogs from Windows
// 6.0 on, classic before): a chosen file as folder and name, Cancel as
// false with the outputs untouched, start folders made or replaced, the
// options the item dialog gets, and a current directory that never moves.

#include "ui/controls/CommFileDlg.h"

#include <gtest/gtest.h>

#include <shlobj.h>
#include <windows.h>
#include "pal/base/utf.h"
#include "pal/shell32/filedialogs.h"
#include "pal/user32/scripteduser.h"
#include "pf/common/ProcessEnvironment.h"
#include "pf/model/SharedFolders.h"
#include "tests/support/MachineRoot.h"

namespace commfiledlgtests {
namespace commfiletest {

// Use turns this choice into a reported Windows version; the dialogs themselves then pick the
// path.
enum class Path { Item, Classic };

// Returns void because ASSERT_NE needs that. A failed assertion leaves just this helper, not the
// test that called it.
void MakeFile(const WString& path) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  CloseHandle(file);
}

// The first check is needed because INVALID_FILE_ATTRIBUTES has all bits set, so a missing path
// would otherwise pass as a directory.
bool IsDirectory(const WString& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

WString CurrentDirectory() {
  WCHAR buffer[MAX_PATH] = {};
  GetCurrentDirectoryW(MAX_PATH, buffer);
  return buffer;
}

}  // namespace commfiletest

// Starts each test with C:\Data\Forms\a4.frm on disk, C:\Data as the current directory and m_user
// as the scripted user. TearDown undoes the directory, user and COM steps in reverse order, with
// the base class last.
class CommFileDlgTest : public ottest::MachineRootTest {
 protected:
  void SetUp() override {
    ottest::MachineRootTest::SetUp();
    // Exactly S_OK: S_FALSE would mean that COM was already initialised on this thread.
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
    m_previousUser = pal::SetScriptedUser(&m_user);
    // Read before the last step of SetUp moves the current directory.
    m_previousDirectory = commfiletest::CurrentDirectory();
    // Without this, LastShown could return a dialog from an earlier test.
    pal::ClearRecordedFileDialogs();
    // Makes the missing parent C:\Data too, which the SetCurrentDirectoryW call below needs.
    ASSERT_EQ(SHCreateDirectoryExW(nullptr, W("C:\\Data\\Forms"), nullptr), ERROR_SUCCESS);
    commfiletest::MakeFile(W("C:\\Data\\Forms\\a4.frm"));
    ASSERT_TRUE(SetCurrentDirectoryW(W("C:\\Data")));
  }
  void TearDown() override {
    // The current directory belongs to the whole process, so it would outlast the fixture.
    SetCurrentDirectoryW(m_previousDirectory.c_str());
    pal::SetScriptedUser(m_previousUser);
    CoUninitialize();
    Otpf::ResetVersionCache();
    ottest::MachineRootTest::TearDown();
  }
  // Version 10.0 is above the 6.0 limit and selects the item dialogs; 5.1 is below it and selects
  // the classic ones.
  void Use(commfiletest::Path path) {
    if (path == commfiletest::Path::Item) {
      ASSERT_TRUE(pal::SetWindowsVersion(10, 0, 19045));
    } else {
      ASSERT_TRUE(pal::SetWindowsVersion(5, 1, 2600));
    }
    // Must follow the version change, or Show could still act on the version cached before it.
    Otpf::ResetVersionCache();
  }
  // With nothing recorded it gives an empty record, because back() on an empty list is undefined;
  // the caller's expectations then fail normally.
  pal::FileDialogShown LastShown() {
    const auto shown = pal::RecordedFileDialogs();
    return shown.empty() ? pal::FileDialogShown{} : shown.back();
  }

  // Registered by address in SetUp, so TearDown puts the previous user back before this member is
  // destroyed.
  pal::ScriptedUser m_user;
  pal::ScriptedUser* m_previousUser = nullptr;
  WString m_previousDirectory;
};

TEST_F(CommFileDlgTest, AChosenFileGivesFolderAndNameOnBothPaths) {
  for (commfiletest::Path path : {commfiletest::Path::Item, commfiletest::Path::Classic}) {
    SCOPED_TRACE(path == commfiletest::Path::Item ? "item" : "classic");
    Use(path);
    // A bare name is taken in the dialog's start folder, not in the current directory C:\Data,
    // which has no such file.
    m_user.ChooseFile(W("a4.frm"));
    Otpf::CCommOpenFileDlg dialog(nullptr, nullptr);
    dialog.SetTitle(W("Import form"));
    dialog.SetFolder(W("C:\\Data\\Forms"));
    dialog.SetFlags(0x1804);
    dialog.AddFilter(W("Forms"), W("*.frm"));
    WString folder;
    WString name;
    // ASSERT, because the outputs are filled only when Show returns true.
    ASSERT_TRUE(dialog.Show(folder, name));
    EXPECT_EQ(folder, W("C:\\Data\\Forms\\"));
    EXPECT_EQ(name, W("a4.frm"));
    const pal::FileDialogShown shown = LastShown();
    EXPECT_EQ(shown.kind, path == commfiletest::Path::Item ? "item open" : "classic open");
    EXPECT_EQ(shown.title, W("Import form"));
    EXPECT_EQ(shown.folder, W("C:\\Data\\Forms"));
    ASSERT_EQ(shown.filters.size(), 1u);
    EXPECT_EQ(shown.filters[0].second, W("*.frm"));
    // The current directory stays; the object keeps the folder for next time.
    EXPECT_EQ(commfiletest::CurrentDirectory(), W("C:\\Data"));
    EXPECT_EQ(dialog.GetFolder(), W("C:\\Data\\Forms\\"));

    // The name has no extension and no such file exists: the default extension turns "export" into
    // "export.fav", and a save dialog accepts a new file.
    m_user.ChooseFile(W("export"));
    Otpf::CCommSaveFileDlg save(nullptr, nullptr);
    save.SetFolder(W("C:\\Data\\Forms"));
    save.SetFlags(0x802);
    save.SetFileName(W("settings.fav"));
    save.SetDefaultExtension(W("fav"));
    ASSERT_TRUE(save.Show(folder, name));
    EXPECT_EQ(folder, W("C:\\Data\\Forms\\"));
    EXPECT_EQ(name, W("export.fav"));
    // The record holds the name the dialog offered at the start, not the one the user chose.
    EXPECT_EQ(LastShown().fileName, W("settings.fav"));
    EXPECT_EQ(commfiletest::CurrentDirectory(), W("C:\\Data"));
  }
}

TEST_F(CommFileDlgTest, CancelGivesFalseAndLeavesTheOutputs) {
  for (commfiletest::Path path : {commfiletest::Path::Item, commfiletest::Path::Classic}) {
    SCOPED_TRACE(path == commfiletest::Path::Item ? "item" : "classic");
    Use(path);
    // Non-empty start values show up clearing as well as overwriting. The three Show calls share
    // them, so one check at the end covers all three.
    WString folder = W("before");
    WString name = W("name");
    Otpf::CCommOpenFileDlg open(nullptr, nullptr);
    open.SetFolder(W("C:\\Data\\Forms"));
    open.SetFlags(0x1804);
    // No file has been chosen for the scripted user, which counts as Cancel.
    EXPECT_FALSE(open.Show(folder, name));
    m_user.ChooseFile(W("missing.frm"));  // refused: the file must exist
    EXPECT_FALSE(open.Show(folder, name));
    Otpf::CCommSaveFileDlg save(nullptr, nullptr);
    save.SetFolder(W("C:\\Data\\Forms"));
    // The refused missing.frm must not be left over as an answer here, since a save dialog would
    // accept a file that does not exist.
    EXPECT_FALSE(save.Show(folder, name));
    EXPECT_EQ(folder, W("before"));
    EXPECT_EQ(name, W("name"));
  }
}

// An item without a file path cannot be split into folder and name, so Show has to answer as it
// does for Cancel.
TEST_F(CommFileDlgTest, AnItemOutsideTheFileSystemIsNeverAnswered) {
  Use(commfiletest::Path::Item);
  m_user.ChooseFile(W("::{20D04FE0-3AEA-1069-A2D8-08002B30309D}"));
  Otpf::CCommOpenFileDlg dialog(nullptr, nullptr);
  dialog.SetFolder(W("C:\\Data\\Forms"));
  WString folder = W("before");
  WString name;
  EXPECT_FALSE(dialog.Show(folder, name));
  EXPECT_EQ(folder, W("before"));
  // No flags were set on this dialog, so the option must come from the dialog code itself.
  EXPECT_NE(LastShown().options & FOS_FORCEFILESYSTEM, 0u);
}

TEST_F(CommFileDlgTest, ClassicFlagsMapToItemOptionsOneByOne) {
  struct Case {
    DWORD flags;
    FILEOPENDIALOGOPTIONS options;
  };
  constexpr FILEOPENDIALOGOPTIONS kAlways = FOS_FORCEFILESYSTEM | FOS_NOCHANGEDIR;
  // 0x1804 is 0x1000 + 0x800 + 0x4: the first two carry over and 0x4 is dropped. Copying flags
  // unchanged would also break the third row, because OFN_ENABLEHOOK has the value 0x20, which is
  // FOS_PICKFOLDERS in the item dialog's set.
  const Case cases[] = {
      // Hidden read-only box: no item option (its value would ask for strict file types).
      {0x1804, FOS_FILEMUSTEXIST | FOS_PATHMUSTEXIST | kAlways},
      {0x802, FOS_OVERWRITEPROMPT | FOS_PATHMUSTEXIST | kAlways},
      {OFN_ENABLEHOOK | OFN_EXPLORER | OFN_NONETWORKBUTTON, kAlways},
      {OFN_ALLOWMULTISELECT | OFN_DONTADDTORECENT, FOS_ALLOWMULTISELECT | FOS_DONTADDTORECENT | kAlways},
      {0, kAlways},
  };
  for (const Case& c : cases) EXPECT_EQ(Otpf::ItemDialogOptions(c.flags), c.options) << std::hex << c.flags;

  // The table calls the mapping directly; this part checks that a dialog really shown receives the
  // mapped value.
  Use(commfiletest::Path::Item);
  m_user.ChooseFile(W("a4.frm"));
  Otpf::CCommOpenFileDlg dialog(nullptr, nullptr);
  dialog.SetFolder(W("C:\\Data\\Forms"));
  dialog.SetFlags(0x1804);
  WString folder;
  WString name;
  ASSERT_TRUE(dialog.Show(folder, name));
  EXPECT_EQ(LastShown().options, FOS_FILEMUSTEXIST | FOS_PATHMUSTEXIST | kAlways);
}

TEST_F(CommFileDlgTest, TheOpenDialogPreparesItsStartFolder) {
  struct Case {
    const char16_t* path;
    bool createFolders;
    bool result;
    const char16_t* after;  // null: the documents folder
    const char16_t* made;   // a folder that must exist afterwards
  };
  // The order of the rows matters: the third makes C:\Data\New\Sub, which the second needs to be
  // missing. The third also shows that false does not mean failure: the folder was made and the
  // path kept, but it did not exist at the time of the call.
  const Case cases[] = {
      {u"C:\\Data\\Forms", false, true, u"C:\\Data\\Forms", nullptr},
      {u"C:\\Data\\New\\Sub", false, false, u"C:\\Data", nullptr},
      {u"C:\\Data\\New\\Sub", true, false, u"C:\\Data\\New\\Sub", u"C:\\Data\\New\\Sub"},
      {u"C:\\Data\\Forms\\a4.frm\\Sub", true, false, nullptr, nullptr},  // a file in the way
  };
  WString documents;
  Otpf::GetMyDocumentsFolder(documents);
  for (const Case& c : cases) {
    // A new dialog for each row, because createFolders is fixed at construction.
    Otpf::CCommOpenFileDlg dialog(nullptr, nullptr, c.createFolders);
    WString path = c.path;
    EXPECT_EQ(dialog.PrepareFolder(path), c.result) << pal::utf::ToUtf8(c.path);
    EXPECT_EQ(path, c.after != nullptr ? WString(c.after) : documents) << pal::utf::ToUtf8(c.path);
    if (c.made != nullptr) {
      EXPECT_TRUE(commfiletest::IsDirectory(c.made));
    }
  }
  // The failed attempt must leave nothing below the file.
  EXPECT_FALSE(commfiletest::IsDirectory(W("C:\\Data\\Forms\\a4.frm\\Sub")));
}

TEST_F(CommFileDlgTest, TheSaveDialogAlwaysMakesItsFolder) {
  WString documents;
  Otpf::GetMyDocumentsFolder(documents);
  Otpf::CCommSaveFileDlg dialog(nullptr, nullptr);
  WString path = W("C:\\Export\\Settings");
  EXPECT_TRUE(dialog.PrepareFolder(path));
  EXPECT_EQ(path, W("C:\\Export\\Settings"));
  EXPECT_TRUE(commfiletest::IsDirectory(W("C:\\Export\\Settings")));
  // A folder cannot be made below a file, so the path is replaced. The result is still true, where
  // the open dialog returns false.
  for (const char16_t* unusable : {u"C:\\Data\\Forms\\a4.frm\\Sub", u""}) {
    path = unusable;
    EXPECT_TRUE(dialog.PrepareFolder(path));
    EXPECT_EQ(path, documents);
  }
}

// SetFolder is not called, so the documents folder has to come from the dialog's own preparation
// of its start folder.
TEST_F(CommFileDlgTest, ASaveDialogWithoutAFolderOpensInTheDocumentsFolder) {
  WString documents;
  Otpf::GetMyDocumentsFolder(documents);
  for (commfiletest::Path path : {commfiletest::Path::Item, commfiletest::Path::Classic}) {
    Use(path);
    Otpf::CCommSaveFileDlg dialog(nullptr, nullptr);
    // A full path keeps the answer independent of the start folder, which is what this test
    // checks.
    m_user.ChooseFile(W("C:\\Data\\Forms\\export.fav"));
    WString folder;
    WString name;
    ASSERT_TRUE(dialog.Show(folder, name));
    EXPECT_EQ(LastShown().folder, documents);
    EXPECT_EQ(name, W("export.fav"));
  }
}

TEST_F(CommFileDlgTest, ARelativeStartFolderOpensBelowTheCurrentDirectory) {
  Use(commfiletest::Path::Item);
  ASSERT_EQ(SHCreateDirectoryExW(nullptr, W("C:\\Data\\Forms\\Local"), nullptr), ERROR_SUCCESS);
  struct Case {
    const char16_t* folder;
    const char16_t* opened;
  };
  const Case cases[] = {
      {u"Forms\\\\Local", u"C:\\Data\\Forms\\Local"},
      {u"Forms//\\Local", u"C:\\Data\\Forms\\Local"},
      {u"/", u"C:\\Data\\"},
  };
  for (const Case& c : cases) {
    // The open dialog makes no folder, so its relative start exists already.
    Otpf::CCommOpenFileDlg dialog(nullptr, nullptr, false);
    dialog.SetFolder(c.folder);
    m_user.ChooseFile(W("C:\\Data\\Forms\\a4.frm"));
    WString folder;
    WString name;
    ASSERT_TRUE(dialog.Show(folder, name)) << pal::utf::ToUtf8(c.folder);
    EXPECT_EQ(LastShown().folder, c.opened) << pal::utf::ToUtf8(c.folder);
  }
}

TEST_F(CommFileDlgTest, TheClassicFilterListHoldsEveryFilter) {
  Use(commfiletest::Path::Classic);
  Otpf::CCommOpenFileDlg dialog(nullptr, nullptr);
  dialog.SetFolder(W("C:\\Data\\Forms"));
  // Far more than the 260 characters of the dialog's other buffers.
  for (int i = 0; i < 20; ++i) {
    // The number makes each filter distinct, so the last one can be recognised. With their nulls,
    // ten filters take 46 characters each and ten take 48, which with the final null makes 941.
    const WString number = pal::utf::ToUtf16(std::to_string(i));
    dialog.AddFilter(W("Description of the file type number ") + number, W("*.type") + number);
  }
  m_user.ChooseFile(W("a4.frm"));
  WString folder;
  WString name;
  ASSERT_TRUE(dialog.Show(folder, name));
  const pal::FileDialogShown shown = LastShown();
  // ASSERT guards the index 19 below.
  ASSERT_EQ(shown.filters.size(), 20u);
  EXPECT_EQ(shown.filters[19].second, W("*.type19"));
  // SetFlags was not called, so the dialog adds this flag itself. On the classic path the recorded
  // options are OFN_ values, not FOS_ ones.
  EXPECT_EQ(shown.options & OFN_NOCHANGEDIR, OFN_NOCHANGEDIR);
}

}  // namespace commfiledlgtests
