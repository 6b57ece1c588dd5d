// The file dialogs of the stand-in, item-based and classic, answered by the
// scripted user: what a pick gives, what the options refuse, what a cancel
// leaves, and the shell items they hand out.

#include <gtest/gtest.h>

#include "pal/base/utf.h"
#include "pal/shell32/filedialogs.h"
#include "pal/user32/scripteduser.h"
#include <commdlg.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>
#include <windows.h>
#include "tests/support/MachineRoot.h"

namespace filedialogtest {

// Leaves an empty file at the path, emptying one that is already there; the folder above it must
// exist. The ASSERT ends only this helper, not its caller.
void MakeFile(const WString& path) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  CloseHandle(file);
}

WString FileSystemPath(IShellItem* item) {
  LPWSTR path = nullptr;
  if (FAILED(item->GetDisplayName(SIGDN_FILESYSPATH, &path))) return W("<none>");
  WString text(path);
  CoTaskMemFree(path);
  return text;
}

class FileDialogTest : public ottest::MachineRootTest {
 protected:
  void SetUp() override {
    ottest::MachineRootTest::SetUp();
    // S_OK is asked for exactly: S_FALSE would mean that COM was already initialised on this
    // thread, left over from something before this test.
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
    m_previous = pal::SetScriptedUser(&m_user);
    pal::ClearRecordedFileDialogs();
    // Success also means that the folder was new, since an existing one gives
    // ERROR_ALREADY_EXISTS.
    ASSERT_EQ(SHCreateDirectoryExW(nullptr, W("C:\\Data\\Forms"), nullptr), ERROR_SUCCESS);
    MakeFile(W("C:\\Data\\Forms\\a4.frm"));
  }
  void TearDown() override {
    // The registered user is a member of this fixture, so the earlier one is put back before the
    // fixture is destroyed.
    pal::SetScriptedUser(m_previous);
    CoUninitialize();
    ottest::MachineRootTest::TearDown();
  }
  // Gives a dialog with one reference that the caller must release, or null when creation fails.
  // EXPECT stands here because gtest's ASSERT macros need a void function, so a test has to check
  // for null itself.
  IFileDialog* Make(REFCLSID clsid) {
    IFileDialog* dialog = nullptr;
    EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IFileDialog, reinterpret_cast<void**>(&dialog)),
              S_OK);
    return dialog;
  }
  void OpenIn(IFileDialog* dialog, LPCWSTR folder) {
    IShellItem* item = nullptr;
    ASSERT_EQ(SHCreateItemFromParsingName(folder, nullptr, IID_IShellItem, reinterpret_cast<void**>(&item)), S_OK);
    EXPECT_EQ(dialog->SetFolder(item), S_OK);
    item->Release();
  }
  // The picked path of an item dialog, or "<cancel>".
  WString Pick(IFileDialog* dialog) {
    // Any result but S_OK counts as a cancel, so a failing Show reads the same in the tables as a
    // person who gave up.
    if (dialog->Show(nullptr) != S_OK) return W("<cancel>");
    IShellItem* result = nullptr;
    if (dialog->GetResult(&result) != S_OK) return W("<no result>");
    WString path = FileSystemPath(result);
    result->Release();
    return path;
  }

  pal::ScriptedUser m_user;
  pal::ScriptedUser* m_previous = nullptr;
};

TEST_F(FileDialogTest, ShellItemsFromParsingNames) {
  struct Case {
    const char16_t* name;
    HRESULT hr;
    const char16_t* fileSystemPath;
  };
  // An absolute name must exist, a relative or empty one is an invalid argument, and a "::{...}"
  // name gives an item that has no file-system path.
  const Case cases[] = {
      {u"C:\\Data\\Forms", S_OK, u"C:\\Data\\Forms"},
      {u"C:\\Data\\Forms\\a4.frm", S_OK, u"C:\\Data\\Forms\\a4.frm"},
      {u"C:\\Data\\Missing", HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), nullptr},
      {u"Data\\Forms", E_INVALIDARG, nullptr},
      {u"", E_INVALIDARG, nullptr},
      {u"::{20D04FE0-3AEA-1069-A2D8-08002B30309D}", S_OK, u"<none>"},
  };
  for (const Case& c : cases) {
    IShellItem* item = nullptr;
    EXPECT_EQ(SHCreateItemFromParsingName(c.name, nullptr, IID_IShellItem, reinterpret_cast<void**>(&item)), c.hr)
        << pal::utf::ToUtf8(c.name);
    // Failed rows leave the item null, so their null fileSystemPath is never compared.
    if (item == nullptr) continue;
    EXPECT_EQ(FileSystemPath(item), c.fileSystemPath);
    item->Release();
  }
  IUnknown* unknown = nullptr;
  EXPECT_EQ(SHCreateItemFromParsingName(W("C:\\Data"), nullptr, IID_IFileDialog, reinterpret_cast<void**>(&unknown)),
            E_NOINTERFACE);
  EXPECT_EQ(unknown, nullptr);
}

TEST_F(FileDialogTest, TheShellModuleServesItsEntryPoints) {
  HMODULE shell = LoadLibraryExW(W("Shell32.dll"), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  ASSERT_NE(shell, nullptr);
  EXPECT_NE(GetProcAddress(shell, "SHCreateItemFromParsingName"), nullptr);
  EXPECT_NE(GetProcAddress(shell, "SHCreateDirectoryExW"), nullptr);
  FreeLibrary(shell);
  HMODULE comdlg = LoadLibraryW(W("Comdlg32.dll"));
  ASSERT_NE(comdlg, nullptr);
  for (const char* name : {"GetOpenFileNameW", "GetSaveFileNameW", "CommDlgExtendedError"})
    EXPECT_NE(GetProcAddress(comdlg, name), nullptr) << name;
  FreeLibrary(comdlg);
}

TEST_F(FileDialogTest, AnOpenDialogTakesThePicksItsOptionsAllow) {
  struct Case {
    std::vector<const char16_t*> picks;
    DWORD extraOptions;
    const char16_t* result;
  };
  // Relative picks are joined to C:\Data\Forms and tidied: "..\Forms\a4.frm" climbs to C:\Data and
  // comes back down. The case typed is kept, as A4.FRM shows. A row with "<cancel>" has run out of
  // picks, since a refused one makes the dialog take the next.
  const Case cases[] = {
      {{u"a4.frm"}, 0, u"C:\\Data\\Forms\\a4.frm"},
      {{u"C:\\Data\\Forms\\A4.FRM"}, 0, u"C:\\Data\\Forms\\A4.FRM"},
      {{u"missing.frm", u"a4.frm"}, 0, u"C:\\Data\\Forms\\a4.frm"},  // must exist: refused, then the next
      {{u"missing.frm"}, 0, u"<cancel>"},
      {{}, 0, u"<cancel>"},
      {{u"::{20D04FE0-3AEA-1069-A2D8-08002B30309D}", u"a4.frm"}, FOS_FORCEFILESYSTEM, u"C:\\Data\\Forms\\a4.frm"},
      {{u"::{20D04FE0-3AEA-1069-A2D8-08002B30309D}"}, 0, u"<none>"},
      {{u"..\\Forms\\a4.frm"}, 0, u"C:\\Data\\Forms\\a4.frm"},
      {{u"C:\\Data\\Forms"}, 0, u"<cancel>"},  // a folder is no file
  };
  for (const Case& c : cases) {
    for (const char16_t* pick : c.picks) m_user.ChooseFile(pick);
    IFileDialog* dialog = Make(CLSID_FileOpenDialog);
    ASSERT_NE(dialog, nullptr);
    OpenIn(dialog, W("C:\\Data\\Forms"));
    FILEOPENDIALOGOPTIONS options = 0;
    dialog->GetOptions(&options);
    EXPECT_EQ(options, FOS_PATHMUSTEXIST | FOS_FILEMUSTEXIST | FOS_NOCHANGEDIR);
    // The extra flags are added to the defaults; passing them alone would drop FOS_FILEMUSTEXIST,
    // on which the missing.frm rows depend.
    dialog->SetOptions(options | c.extraOptions);
    EXPECT_EQ(Pick(dialog), c.result) << pal::utf::ToUtf8(c.result);
    dialog->Release();
    // Refused picks must be used up too, or they would answer the dialog of the next row.
    EXPECT_EQ(m_user.PendingScenes(), 0u);
  }
}

TEST_F(FileDialogTest, AnItemDialogRecordsWhatItShowsAndShowsOnce) {
  IFileOpenDialog* dialog = nullptr;
  ASSERT_EQ(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_IFileOpenDialog,
                             reinterpret_cast<void**>(&dialog)),
            S_OK);
  const COMDLG_FILTERSPEC specs[] = {{W("Forms"), W("*.frm")}, {W("All files"), W("*.*")}};
  EXPECT_EQ(dialog->SetFileTypes(2, specs), S_OK);
  // The file types can be set only once; a second call fails even with the same list.
  EXPECT_EQ(dialog->SetFileTypes(2, specs), E_UNEXPECTED);
  EXPECT_EQ(dialog->SetTitle(W("Import")), S_OK);
  OpenIn(dialog, W("C:\\Data"));
  IShellItem* result = nullptr;
  EXPECT_EQ(dialog->GetResult(&result), E_UNEXPECTED);
  m_user.ChooseFile(W("Forms\\a4.frm"));
  HWND owner = reinterpret_cast<HWND>(0x1234);
  ASSERT_EQ(dialog->Show(owner), S_OK);
  EXPECT_EQ(dialog->Show(owner), E_UNEXPECTED);
  const auto shown = pal::RecordedFileDialogs();
  // The refused second Show must leave no record of its own.
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].kind, "item open");
  EXPECT_EQ(shown[0].owner, owner);
  EXPECT_EQ(shown[0].title, W("Import"));
  EXPECT_EQ(shown[0].folder, W("C:\\Data"));
  ASSERT_EQ(shown[0].filters.size(), 2u);
  EXPECT_EQ(shown[0].filters[1].second, W("*.*"));
  EXPECT_EQ(shown[0].chosen, W("C:\\Data\\Forms\\a4.frm"));
  dialog->Release();
}

TEST_F(FileDialogTest, ASaveDialogAddsItsDefaultExtension) {
  struct Case {
    const char16_t* pick;
    const char16_t* extension;
    const char16_t* result;
  };
  // The extension goes only to a name without one: "export" becomes export.fav, "export.txt"
  // stays, and an empty default adds not even a dot. None of these files exists, so a save dialog
  // must not insist on that. "a<b" holds a character that file names may not have.
  const Case cases[] = {
      {u"export", u"fav", u"C:\\Data\\Forms\\export.fav"},
      {u"export.txt", u"fav", u"C:\\Data\\Forms\\export.txt"},
      {u"export", u"", u"C:\\Data\\Forms\\export"},
      {u"C:\\Nowhere\\export", u"fav", u"<cancel>"},  // the path must exist
      {u"a<b", u"fav", u"<cancel>"},
  };
  for (const Case& c : cases) {
    m_user.ChooseFile(c.pick);
    IFileDialog* dialog = Make(CLSID_FileSaveDialog);
    ASSERT_NE(dialog, nullptr);
    IFileSaveDialog* save = nullptr;
    EXPECT_EQ(dialog->QueryInterface(IID_IFileSaveDialog, reinterpret_cast<void**>(&save)), S_OK);
    save->Release();
    OpenIn(dialog, W("C:\\Data\\Forms"));
    dialog->SetDefaultExtension(c.extension);
    EXPECT_EQ(Pick(dialog), c.result) << pal::utf::ToUtf8(c.pick);
    dialog->Release();
  }
}

TEST_F(FileDialogTest, WithoutAScriptedUserADialogIsCancelled) {
  pal::SetScriptedUser(nullptr);
  IFileDialog* dialog = Make(CLSID_FileOpenDialog);
  EXPECT_EQ(dialog->Show(nullptr), HRESULT_FROM_WIN32(ERROR_CANCELLED));
  dialog->Release();
  WCHAR file[MAX_PATH] = {};
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof(ofn);
  ofn.lpstrFile = file;
  ofn.nMaxFile = MAX_PATH;
  EXPECT_FALSE(GetOpenFileNameW(&ofn));
  // FALSE with error 0 is how a cancel is told from a failure.
  EXPECT_EQ(CommDlgExtendedError(), 0u);
}

class ClassicDialogTest : public FileDialogTest {
 protected:
  // Builds a complete block whose pointers lead into the fixture's buffers, so the results appear
  // in m_file and m_title. Tests then change single fields of it.
  OPENFILENAMEW Block(DWORD flags) {
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof(ofn);
    ofn.lpstrFile = m_file;
    ofn.nMaxFile = MAX_PATH;
    ofn.lpstrFileTitle = m_title;
    ofn.nMaxFileTitle = MAX_PATH;
    ofn.lpstrInitialDir = W("C:\\Data\\Forms");
    // Name and pattern alternate, each ended by a null; the literal's own terminator adds the
    // second null that ends the list.
    ofn.lpstrFilter = W("Forms\0*.frm\0All files\0*.*\0");
    ofn.Flags = flags;
    return ofn;
  }
  // Zeroed because the dialog reads this buffer too: its text on entry is the proposed file name.
  WCHAR m_file[MAX_PATH] = {};
  WCHAR m_title[MAX_PATH] = {};
};

TEST_F(ClassicDialogTest, APickFillsPathNameAndOffsets) {
  m_user.ChooseFile(W("a4.frm"));
  OPENFILENAMEW ofn = Block(OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR);
  ASSERT_TRUE(GetOpenFileNameW(&ofn));
  EXPECT_EQ(WString(m_file), W("C:\\Data\\Forms\\a4.frm"));
  EXPECT_EQ(WString(m_title), W("a4.frm"));
  // Both offsets count characters from the start: "C:\Data\Forms\" takes 3 + 5 + 6 = 14, so the
  // name starts at 14, its dot is at 16 and the extension starts at 17.
  EXPECT_EQ(ofn.nFileOffset, 14);
  EXPECT_EQ(ofn.nFileExtension, 17);
  EXPECT_EQ(CommDlgExtendedError(), 0u);
  const auto shown = pal::RecordedFileDialogs();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].kind, "classic open");
  ASSERT_EQ(shown[0].filters.size(), 2u);
  EXPECT_EQ(shown[0].filters[0], std::make_pair(WString(W("Forms")), WString(W("*.frm"))));
}

TEST_F(ClassicDialogTest, WithoutNoChangeDirTheCurrentDirectoryFollowsThePick) {
  WCHAR before[MAX_PATH] = {};
  // The current directory belongs to the process, so it is saved here and put back at the end for
  // later tests.
  GetCurrentDirectoryW(MAX_PATH, before);
  ASSERT_TRUE(SetCurrentDirectoryW(W("C:\\Data")));
  m_user.ChooseFile(W("a4.frm"));
  OPENFILENAMEW ofn = Block(OFN_FILEMUSTEXIST);
  ASSERT_TRUE(GetOpenFileNameW(&ofn));
  WCHAR current[MAX_PATH] = {};
  GetCurrentDirectoryW(MAX_PATH, current);
  EXPECT_EQ(WString(current), W("C:\\Data\\Forms"));
  SetCurrentDirectoryW(before);
}

TEST_F(ClassicDialogTest, BadBlocksAndSmallBuffersFailWithTheirErrors) {
  OPENFILENAMEW ofn = Block(0);
  ofn.lStructSize = 76;
  EXPECT_FALSE(GetOpenFileNameW(&ofn));
  EXPECT_EQ(CommDlgExtendedError(), CDERR_STRUCTSIZE);
  ofn = Block(0);
  ofn.lpstrFile = nullptr;
  EXPECT_FALSE(GetSaveFileNameW(&ofn));
  EXPECT_EQ(CommDlgExtendedError(), CDERR_INITIALIZATION);
  // Only the small-buffer call needs a pick; with none queued it would end as a cancel and give
  // error 0.
  m_user.ChooseFile(W("a4.frm"));
  ofn = Block(0);
  ofn.nMaxFile = 10;
  EXPECT_FALSE(GetOpenFileNameW(&ofn));
  EXPECT_EQ(CommDlgExtendedError(), FNERR_BUFFERTOOSMALL);
  EXPECT_EQ(m_file[0], 21);  // "C:\Data\Forms\a4.frm" and its null
  // A cancel clears the error.
  ofn = Block(0);
  EXPECT_FALSE(GetOpenFileNameW(&ofn));
  EXPECT_EQ(CommDlgExtendedError(), 0u);
}

TEST_F(ClassicDialogTest, ASaveDialogProposesTheNameAndAddsTheExtension) {
  m_user.ChooseFile(W("export"));
  std::u16string proposed = u"settings.fav";
  // No terminator is copied; the zeroed buffer supplies it after the 12 characters.
  std::copy(proposed.begin(), proposed.end(), m_file);
  OPENFILENAMEW ofn = Block(OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR);
  ofn.lpstrDefExt = W("fav");
  ASSERT_TRUE(GetSaveFileNameW(&ofn));
  EXPECT_EQ(WString(m_file), W("C:\\Data\\Forms\\export.fav"));
  const auto shown = pal::RecordedFileDialogs();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].kind, "classic save");
  // By now m_file holds the chosen path, so the record must have taken its own copy of the
  // proposal.
  EXPECT_EQ(shown[0].fileName, W("settings.fav"));
}

}  // namespace filedialogtest
