// The actions of `--do` in windows that open windows: plain dialogs of the
// stand-in, an outer one whose button opens an inner one, played as the
// sheet's dialogs are played; the files "file:" hands to a file dialog and
// takes back from it.

#include "tools/otprint/PropertiesPlay.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "pal/user32/dlgtemplate.h"
#include "tests/support/MachineRoot.h"

namespace {

// The ids tie the templates to the procedures: kNameBox and kInnerButton belong to the outer
// dialog, kCodeBox to the inner one. The labels take 11 and 21, so no id repeats within a dialog.
constexpr int kNameBox = 10;
constexpr int kInnerButton = 100;
constexpr int kCodeBox = 20;

// The caller's items come first and OK and Cancel are appended, so the tab order starts in the
// caller's controls. The dialog functions are handed a pointer into the returned bytes, so the
// vector has to outlive the call that opens the dialog.
std::vector<BYTE> Template(const WCHAR* caption, std::vector<pal::dlg::DialogItem> items) {
  pal::dlg::DialogTemplate dialog;
  dialog.style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
  dialog.cx = 200;
  dialog.cy = 100;
  dialog.title = caption;
  const auto button = [](const WCHAR* text, DWORD id, SHORT x, DWORD style) {
    pal::dlg::DialogItem item;
    item.style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | style;
    item.x = x;
    item.y = 80;
    item.cx = 40;
    item.cy = 14;
    item.id = id;
    item.windowClass = pal::dlg::SzOrOrd::Ordinal(pal::dlg::kClassButton);
    item.title = pal::dlg::SzOrOrd::Text(text);
    return item;
  };
  items.push_back(button(W("OK"), IDOK, 100, BS_DEFPUSHBUTTON));
  items.push_back(button(W("Cancel"), IDCANCEL, 150, BS_PUSHBUTTON));
  dialog.items = std::move(items);
  return pal::dlg::WriteDialogTemplateEx(dialog);
}

// A label and a box given the same y share a row: the label spans x 5 to 55 and the box starts at
// 60. The label is listed just before its box, and the actions address the box by that text, as
// "Code=42" does for the one beside "Code:".
pal::dlg::DialogItem Item(WORD kind, const WCHAR* text, DWORD id, SHORT y, DWORD style = 0) {
  pal::dlg::DialogItem item;
  item.style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | style;
  item.x = kind == pal::dlg::kClassStatic ? 5 : 60;
  item.y = y;
  item.cx = 50;
  item.cy = 14;
  item.id = id;
  item.windowClass = pal::dlg::SzOrOrd::Ordinal(kind);
  item.title = pal::dlg::SzOrOrd::Text(text);
  return item;
}

// What the dialogs kept when they closed.
struct Kept {
  // Input rather than result: the template OuterProc opens when its button is clicked.
  std::vector<BYTE> inner;
  WString name;
  WString code;
  INT_PTR innerResult = 0;
};
// Both dialogs are opened with an init parameter of 0, so the procedures reach the current row's
// Kept through this pointer. It must be set before the outer dialog opens and stay set until that
// has closed.
Kept* g_kept = nullptr;

WString BoxText(HWND dialog, int id) {
  WCHAR text[100] = {};
  GetDlgItemTextW(dialog, id, text, 100);
  return text;
}

// The code is stored only on IDOK, so a cancelled dialog leaves `code` empty whatever was typed.
// The button's id becomes the dialog's result, which OuterProc records.
INT_PTR CALLBACK InnerProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_INITDIALOG) return TRUE;
  if (message != WM_COMMAND || (LOWORD(wParam) != IDOK && LOWORD(wParam) != IDCANCEL)) return FALSE;
  if (LOWORD(wParam) == IDOK) g_kept->code = BoxText(dialog, kCodeBox);
  EndDialog(dialog, LOWORD(wParam));
  return TRUE;
}

INT_PTR CALLBACK OuterProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_INITDIALOG) return TRUE;
  if (message != WM_COMMAND) return FALSE;
  if (LOWORD(wParam) == kInnerButton && HIWORD(wParam) == BN_CLICKED) {
    // This call runs its own message loop and returns only once the inner dialog has ended, so the
    // outer dialog's click is still being handled while the inner one takes its actions.
    g_kept->innerResult = DialogBoxIndirectParamW(
        nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(g_kept->inner.data()), dialog, InnerProc, 0);
    return TRUE;
  }
  if (LOWORD(wParam) != IDOK && LOWORD(wParam) != IDCANCEL) return FALSE;
  if (LOWORD(wParam) == IDOK) g_kept->name = BoxText(dialog, kNameBox);
  EndDialog(dialog, LOWORD(wParam));
  return TRUE;
}

TEST(ActionPlayerTest, ADialogInsideADialogTakesTheActionsUntilItCloses) {
  struct Row {
    const char* name;
    std::vector<std::string> actions;
    INT_PTR outer;
    INT_PTR inner;
    const char* failed;  // empty: none
    const WCHAR* code;   // what the inner dialog kept
  };
  // In the first row "Code=42" and the first "ok" go to the inner dialog, and the second "ok"
  // closes the outer. In the third, "Name" exists in the outer dialog but the inner one is on top,
  // so the action fails, the "ok" after it is not played and both dialogs end with IDCANCEL.
  const Row rows[] = {
      {"typed in both, each closed by its OK", {"Name=n1", "Inner...=click", "Code=42", "ok", "ok"}, IDOK, IDOK, "",
       W("42")},
      {"the inner dialog cancelled, the outer goes on", {"Inner...=click", "Code=42", "cancel", "Name=n2", "ok"},
       IDOK, IDCANCEL, "", W("")},
      {"a control the inner dialog lacks", {"Inner...=click", "Name=n3", "ok"}, IDCANCEL, IDCANCEL,
       "no control \"Name\" in the dialog \"Inner\"", W("")},
      {"the inner dialog left open", {"Inner...=click", "Code=7"}, IDCANCEL, IDCANCEL,
       "the actions left the dialog \"Inner\" open", W("")},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Kept kept;
    kept.inner = Template(W("Inner"), {Item(pal::dlg::kClassStatic, W("Code:"), 21, 5),
                                       Item(pal::dlg::kClassEdit, W(""), kCodeBox, 5, ES_PASSWORD)});
    const std::vector<BYTE> outer =
        Template(W("Outer"), {Item(pal::dlg::kClassStatic, W("Name:"), 11, 5), Item(pal::dlg::kClassEdit, W(""), kNameBox, 5),
                              Item(pal::dlg::kClassButton, W("Inner..."), kInnerButton, 30, BS_PUSHBUTTON)});
    g_kept = &kept;
    pal::ScriptedUser user;
    pal::ScriptedUser* previous = pal::SetScriptedUser(&user);
    otprint::PropertiesOutcome outcome;
    std::vector<std::string> shown;
    otprint::ActionPlayer player(row.actions, outcome, shown);
    // Queued before the dialog opens, because DialogBoxIndirectParamW blocks until the outer
    // dialog has closed.
    player.QueueScene(user);
    const INT_PTR result =
        DialogBoxIndirectParamW(nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(outer.data()), nullptr, OuterProc, 0);
    pal::SetScriptedUser(previous);
    g_kept = nullptr;
    EXPECT_TRUE(player.Seen());
    EXPECT_EQ(result, row.outer);
    EXPECT_EQ(kept.innerResult, row.inner);
    EXPECT_EQ(player.Failed(), row.failed);
    EXPECT_EQ(kept.code, WString(row.code));
    // Joined into one string so that a single search also proves the dialog's heading directly
    // follows the click that opened it.
    std::string lines;
    for (const std::string& line : outcome.lines) lines += line + "\n";
    EXPECT_NE(lines.find("  Inner...: clicked\n  Dialog \"Inner\":\n"), std::string::npos) << lines;
    EXPECT_EQ(lines.find("42"), std::string::npos) << lines;  // the code shows by its mask
    // Only the inner dialog has an entry, since the first window counts as the sheet. The
    // assertion also guards the indexing below.
    ASSERT_EQ(outcome.dialogs.size(), 1u);
    EXPECT_EQ(outcome.dialogs[0].caption, "Inner");
    EXPECT_EQ(outcome.dialogs[0].opener, "Inner...=click");
  }
}

class ChosenFileTest : public ottest::MachineRootTest {
 protected:
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  static void WriteWindowsFile(const WString& path, const std::string& bytes) {
    // CREATE_ALWAYS empties an existing file, so "again" written over the longer "exported" leaves
    // no tail behind.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
  }
  std::string HostFolder() const {
    const std::string folder = m_root.Path() + "/host";
    std::filesystem::create_directories(folder);
    return folder;
  }
};

// A file that does not exist yet is one to write: the dialog finds no copy,
// and only what a window writes there comes back.
TEST_F(ChosenFileTest, AFileToWriteComesBackOnlyWhenAWindowWroteIt) {
  // Only the folder is created; the file itself must not exist yet for this case.
  const std::string host = HostFolder() + "/office.qvm";
  WString staged;
  std::string error;
  ASSERT_TRUE(otprint::StageChosenFile(host, staged, error)) << error;
  EXPECT_EQ(GetFileAttributesW(staged.c_str()), INVALID_FILE_ATTRIBUTES);
  // Starts as true so that the false expected below must come from the call.
  bool written = true;
  ASSERT_TRUE(otprint::CopyBackChosenFile(staged, nullptr, host, written, error)) << error;
  EXPECT_FALSE(written);
  EXPECT_FALSE(std::filesystem::exists(host));
  WriteWindowsFile(staged, "exported");
  ASSERT_TRUE(otprint::CopyBackChosenFile(staged, nullptr, host, written, error)) << error;
  EXPECT_TRUE(written);
  EXPECT_EQ(Read(host), "exported");

  // Picked again, it is read: copied in, and back only when changed.
  ASSERT_TRUE(otprint::StageChosenFile(host, staged, error)) << error;
  // Matches what the host file held when it was staged again. The first copy back finds the same
  // bytes and does nothing; after "again" is written they differ and the file is copied.
  const std::string before = "exported";
  ASSERT_TRUE(otprint::CopyBackChosenFile(staged, &before, host, written, error)) << error;
  EXPECT_FALSE(written);
  WriteWindowsFile(staged, "again");
  ASSERT_TRUE(otprint::CopyBackChosenFile(staged, &before, host, written, error)) << error;
  EXPECT_TRUE(written);
  EXPECT_EQ(Read(host), "again");
}

// The host folder exists but its "none" subfolder does not, which separates this refusal from the
// accepted case of a missing file in an existing folder.
TEST_F(ChosenFileTest, AFileInAMissingFolderIsRefused) {
  WString staged;
  std::string error;
  EXPECT_FALSE(otprint::StageChosenFile(HostFolder() + "/none/office.qvm", staged, error));
  EXPECT_NE(error.find("no such folder"), std::string::npos) << error;
}

}  // namespace
