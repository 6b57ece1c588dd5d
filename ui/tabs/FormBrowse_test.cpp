// The background-form and form-overlay dialogs of the sample printer as the
// user works in them: the browse buttons open the form-file dialog even
// from an empty folder box, take the name before the last dot, refuse a
// name the form cannot hold and ask again; the name boxes are checked when
// the dialog closes and give back their last good text.

#include "ui/tabs/FormBrowse.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <shlobj.h>
#include <shobjidl.h>
#include "pal/shell32/filedialogs.h"
#include "pf/model/DataQueries.h"
#include "ui/tabs/TabsTestSupport.h"

namespace formbrowsetest {

constexpr int kFormFolderBox = 6441;
constexpr int kFormBrowse = 6442;
constexpr int kFormNameBox = 6444;
constexpr int kOverlayFolderBox = 6451;
constexpr int kOverlayBrowse = 6452;
constexpr int kOverlayNameBox = 6454;

const WCHAR kFolder[] = W("C:\\Data\\Forms\\");

class FormBrowseDialogTest : public ottest::SampleDialogTest {
 protected:
  void SetUp() override {
    SampleDialogTest::SetUp();
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
    ASSERT_EQ(SHCreateDirectoryExW(nullptr, W("C:\\Data\\Forms"), nullptr), ERROR_SUCCESS);
    for (const WCHAR* name : {W("Invoice.2024.frm"), W("LOGO.prn"), W("NOEXT")}) {
      HANDLE file = CreateFileW((WString(kFolder) + name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
      ASSERT_NE(file, INVALID_HANDLE_VALUE);
      CloseHandle(file);
    }
    pal::ClearRecordedFileDialogs();
  }
  void TearDown() override {
    CoUninitialize();
    SampleDialogTest::TearDown();
  }
  size_t Count(const char* caption) {
    const std::vector<std::string> captions = Captions();
    return static_cast<size_t>(std::count(captions.begin(), captions.end(), caption));
  }
};

// Each dialog opens with its folder box holding the focus; the box is
// empty (a printer before its first initialisation), which it refuses when
// the focus leaves it for anything but its browse button.
TEST_F(FormBrowseDialogTest, BrowseFillsTheFolderAndTheNameBeforeTheLastDot) {
  struct Row {
    const char* dialog;
    int browse;
    int folderBox;
    int nameBox;
    const char* feature;
    std::vector<const WCHAR*> picks;  // in order; the first that passes is taken
    DWORD mustExist;                  // the options the (item) file dialog gets
    const WCHAR* name;                // null: cancelled, nothing stored
    size_t refusals;                  // message 48 shown
  };
  const Row rows[] = {
      // A background form is made from a file that need not exist yet.
      {"DLG_D047_CreateBackgroundForm", kFormBrowse, kFormFolderBox, kFormNameBox, "FormName", {W("LOGO.prn")},
       FOS_PATHMUSTEXIST, W("LOGO"), 0},
      {"DLG_D047_CreateBackgroundForm", kFormBrowse, kFormFolderBox, kFormNameBox, "FormName", {W("NEWFORM.prn")},
       FOS_PATHMUSTEXIST, W("NEWFORM"), 0},
      // Eight characters at most: refused, and the dialog comes again.
      {"DLG_D047_CreateBackgroundForm", kFormBrowse, kFormFolderBox, kFormNameBox, "FormName",
       {W("Invoice.2024.frm"), W("NOEXT")}, FOS_PATHMUSTEXIST, W("NOEXT"), 1},
      {"DLG_D053_FormOverlay", kOverlayBrowse, kOverlayFolderBox, kOverlayNameBox, "FormOverlayName",
       {W("Invoice.2024.frm")}, FOS_PATHMUSTEXIST | FOS_FILEMUSTEXIST, W("Invoice.2024"), 0},
      // An overlay is a file that exists: a missing one is not taken.
      {"DLG_D053_FormOverlay", kOverlayBrowse, kOverlayFolderBox, kOverlayNameBox, "FormOverlayName",
       {W("MISSING.prn")}, FOS_PATHMUSTEXIST | FOS_FILEMUSTEXIST, nullptr, 0},
      {"DLG_D053_FormOverlay", kOverlayBrowse, kOverlayFolderBox, kOverlayNameBox, "FormOverlayName", {},
       FOS_PATHMUSTEXIST | FOS_FILEMUSTEXIST, nullptr, 0},
  };
  OpenSampleSheet();
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.dialog) + " " +
                 (row.picks.empty() ? std::string("nothing picked") : pal::utf::ToUtf8(WStringView(row.picks[0]))));
    ASSERT_EQ(SetOptionWide(Data(), "FormFolder", W("")), S_OK);
    ASSERT_EQ(SetOptionWide(Data(), row.feature, W("BEFORE")), S_OK);
    pal::ClearMessageBoxLog();
    pal::ClearRecordedFileDialogs();
    for (const WCHAR* pick : row.picks) m_user.ChooseFile(WString(kFolder) + pick);
    OpenDialog(row.dialog, [&](pal::ScriptedUser& user, HWND root) {
      HWND folderBox = GetDlgItem(root, row.folderBox);
      EXPECT_EQ(GetFocus(), folderBox);
      ASSERT_TRUE(user.Click(GetDlgItem(root, row.browse)));
      // What the next update shows.
      EXPECT_EQ(TextOf(folderBox), row.name != nullptr ? WString(kFolder) : WString());
      EXPECT_EQ(TextOf(GetDlgItem(root, row.nameBox)), row.name != nullptr ? WString(row.name) : WString(W("BEFORE")));
      user.PressCancel(root);
    });
    const std::vector<pal::FileDialogShown> shown = pal::RecordedFileDialogs();
    ASSERT_EQ(shown.size(), row.refusals + 1);
    EXPECT_EQ(shown[0].options & (FOS_PATHMUSTEXIST | FOS_FILEMUSTEXIST), row.mustExist);
    EXPECT_EQ(shown[0].title, W("Choose a form file"));
    ASSERT_EQ(shown[0].filters.size(), 1u);
    EXPECT_EQ(shown[0].filters[0], std::make_pair(WString(W("Print files (*.prn)")), WString(W("*.prn"))));
    EXPECT_EQ(Count("Name too long"), row.refusals);
    EXPECT_EQ(Count("Forms folder"), 0u);
    // Cancel puts back what the dialog changed; the choice itself was
    // stored when it was made (checked above through the boxes).
    EXPECT_EQ(Wide(row.feature), W("BEFORE"));
    EXPECT_TRUE(Wide("FormFolder").empty());
  }
}

// A browsed form is kept by OK, and the next browse starts in its folder.
TEST_F(FormBrowseDialogTest, OkKeepsTheBrowsedFormAndTheNextBrowseStartsThere) {
  OpenSampleSheet();
  ASSERT_EQ(SetOptionWide(Data(), "FormFolder", W("C:\\Data")), S_OK);
  m_user.ChooseFile(WString(kFolder) + W("LOGO.prn"));
  EXPECT_EQ(OpenDialog("DLG_D047_CreateBackgroundForm",
                       [&](pal::ScriptedUser& user, HWND root) {
                         ASSERT_TRUE(user.Click(GetDlgItem(root, kFormBrowse)));
                         user.PressOk(root);
                       }),
            IDOK);
  EXPECT_EQ(Wide("FormFolder"), kFolder);
  EXPECT_EQ(Wide("FormName"), W("LOGO"));
  // Only the forms folder has it.
  m_user.ChooseFile(W("NOEXT"));
  EXPECT_EQ(OpenDialog("DLG_D053_FormOverlay",
                       [&](pal::ScriptedUser& user, HWND root) {
                         ASSERT_TRUE(user.Click(GetDlgItem(root, kOverlayBrowse)));
                         user.PressOk(root);
                       }),
            IDOK);
  const std::vector<pal::FileDialogShown> shown = pal::RecordedFileDialogs();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].folder, W("C:\\Data"));
  // The name alone is found in the folder the dialog starts in.
  EXPECT_EQ(shown[1].folder, kFolder);
  EXPECT_EQ(Wide("FormOverlayName"), W("NOEXT"));
}

// A name typed into a box: one the box holds is stored when the focus
// leaves; one it does not is never stored. The overlay name waits for OK
// without a word, and OK names it, gives back the last good name and keeps
// the dialog open; the form name, which the device's own page language
// needs, is refused as soon as the focus leaves it.
TEST_F(FormBrowseDialogTest, NamesAreCheckedAndTheLastGoodOneComesBack) {
  struct Row {
    const char* dialog;
    int nameBox;
    const char* feature;
    const WCHAR* typed;
    bool held;
    const char* refusal;    // the caption of the box's refusal
    size_t refusedOnLeave;  // refusals when the focus leaves
    size_t refusedByOk;     // ... and when OK checks the dialog
  };
  const Row rows[] = {
      {"DLG_D053_FormOverlay", kOverlayNameBox, "FormOverlayName", W("LETTERHEAD"), true, "Text too long", 0, 0},
      // Past the box's limit of 31 (put there as an input method may: keys
      // stop at the limit).
      {"DLG_D053_FormOverlay", kOverlayNameBox, "FormOverlayName", W("ABCDEFGHIJKLMNOPQRSTUVWXYZ012345"), false,
       "Text too long", 0, 1},
      {"DLG_D047_CreateBackgroundForm", kFormNameBox, "FormName", W("MEMO"), true, "Text needed", 0, 0},
      {"DLG_D047_CreateBackgroundForm", kFormNameBox, "FormName", W(""), false, "Text needed", 1, 0},
  };
  OpenSampleSheet();
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.dialog) + " \"" + pal::utf::ToUtf8(WStringView(row.typed)) + "\"");
    ASSERT_EQ(SetOptionWide(Data(), "FormFolder", kFolder), S_OK);
    ASSERT_EQ(SetOptionWide(Data(), row.feature, W("GOOD")), S_OK);
    pal::ClearMessageBoxLog();
    const INT64 result = OpenDialog(row.dialog, [&](pal::ScriptedUser& user, HWND root) {
      HWND box = GetDlgItem(root, row.nameBox);
      if (WStringView(row.typed).size() > 31) {
        ASSERT_TRUE(user.Type(box, W("A")));
        SetWindowTextW(box, row.typed);
      } else {
        // Everything selected and typed over; nothing typed is a backspace.
        ASSERT_TRUE(user.Type(box, *row.typed != 0 ? WStringView(row.typed) : WStringView(W("\b"))));
      }
      user.PressTab(box);
      EXPECT_EQ(Wide(row.feature), row.held ? WString(row.typed) : WString(W("GOOD")));
      EXPECT_EQ(Count(row.refusal), row.refusedOnLeave);
      EXPECT_EQ(TextOf(box), row.refusedOnLeave != 0 ? WString(W("GOOD")) : WString(row.typed));
      user.PressOk(root);
      if (user.HasEnded(root)) return;
      EXPECT_EQ(TextOf(box), W("GOOD"));
      EXPECT_EQ(GetFocus(), box);
      user.PressCancel(root);
    });
    EXPECT_EQ(result, row.refusedByOk != 0 ? IDCANCEL : IDOK);
    EXPECT_EQ(Count(row.refusal), row.refusedOnLeave + row.refusedByOk);
    EXPECT_EQ(Wide(row.feature), row.held ? WString(row.typed) : WString(W("GOOD")));
  }
}

}  // namespace formbrowsetest
