/*
 * Loads a settings dialog from a resource module and checks its results, notifications, layout,
 * keyboard order and failures. In the modal tests, a scene registered with a scripted user acts on
 * the controls while DialogBoxParamW runs; the dialog procedure records what it hears in a
 * SettingsRun, and the test compares that record once the call has returned. The layout and
 * enumeration tests create the dialog modeless with a zero parameter, so no record is kept. The
 * fixture loads the module before each test and clears the process-wide scripted user afterwards.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "pal/gdi32/devicecontext.h"
#include "pal/user32/scripteduser.h"
#include <windows.h>
#include "testdata/dialogs/dialogtestids.h"

namespace {

// What the settings dialog saw: its notifications in order and, on OK, the
// state of its controls.
struct SettingsRun {
  std::vector<std::pair<int, int>> notifications;  // (control id, code)
  bool duplex = false;
  bool landscape = false;
  WString paper;
  UINT copies = 0;
  // Starts at -1, which is also what LB_GETCURSEL gives when nothing is selected.
  int bin = -1;
  // An input, unlike the other fields: a test sets it before the run to make the procedure leave
  // Cancel unanswered.
  bool ignoreCancel = false;
};

// The record's address travels as the creation parameter and is kept in DWLP_USER. It is null for
// messages that come before WM_INITDIALOG, and stays null for dialogs created with parameter 0.
INT_PTR CALLBACK SettingsDlgProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* run = reinterpret_cast<SettingsRun*>(GetWindowLongPtrW(dlg, DWLP_USER));
  switch (msg) {
    case WM_INITDIALOG: {
      // Stored before the controls are filled, because SetDlgItemInt below already makes the edit
      // send notifications, and the tests expect those in the record.
      SetWindowLongPtrW(dlg, DWLP_USER, lParam);
      for (const WCHAR* paper : {W("Letter"), W("A4"), W("A3")})
        SendDlgItemMessageW(dlg, IDC_PAPER, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(paper));
      // Letter starts selected, so a later A4 in the result can only come from the scripted pick.
      // The list box gets no such default.
      SendDlgItemMessageW(dlg, IDC_PAPER, CB_SETCURSEL, 0, 0);
      for (const WCHAR* bin : {W("Tray 1"), W("Tray 2")})
        SendDlgItemMessageW(dlg, IDC_BINS, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(bin));
      // Checks the third id and clears the others between the first two, so the radio buttons' ids
      // must form one range.
      CheckRadioButton(dlg, IDC_PORTRAIT, IDC_LANDSCAPE, IDC_PORTRAIT);
      SetDlgItemInt(dlg, IDC_COPIES, 1, FALSE);
      // TRUE leaves the initial focus to the dialog manager, which gives it to the first tab stop.
      // The keyboard checks below start from there.
      return TRUE;
    }
    case WM_COMMAND: {
      const int id = LOWORD(wParam);
      // Recorded before the id is examined, so the OK click that closes the dialog is also in the
      // list, as its last entry.
      if (run) run->notifications.emplace_back(id, HIWORD(wParam));
      if (id == IDOK) {
        run->duplex = IsDlgButtonChecked(dlg, IDC_DUPLEX) == BST_CHECKED;
        run->landscape = IsDlgButtonChecked(dlg, IDC_LANDSCAPE) == BST_CHECKED;
        // The controls are read before EndDialog, while their state still belongs to the open
        // dialog. For the drop-down list, the window text is the selected entry.
        WCHAR paper[32] = {};
        GetDlgItemTextW(dlg, IDC_PAPER, paper, 32);
        run->paper = paper;
        // The null pointer means no success flag is wanted, and FALSE reads the text as unsigned.
        run->copies = GetDlgItemInt(dlg, IDC_COPIES, nullptr, FALSE);
        run->bin = static_cast<int>(SendDlgItemMessageW(dlg, IDC_BINS, LB_GETCURSEL, 0, 0));
        EndDialog(dlg, IDOK);
        return TRUE;
      }
      // With ignoreCancel set, the click is still recorded but falls through to FALSE, and the
      // dialog stays open.
      if (id == IDCANCEL && !run->ignoreCancel) {
        EndDialog(dlg, IDCANCEL);
        return TRUE;
      }
      return FALSE;
    }
    default:
      return FALSE;
  }
}

class DialogBoxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Loading as a data file maps the module for its resources without running any of its code.
    m_module = LoadLibraryExW(W("otdlgtest.dll"), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(m_module, nullptr) << "the test dialogs' module is built with the tests";
  }
  void TearDown() override {
    // Tests register the address of a local ScriptedUser, so the registration must not carry over
    // into the next test.
    pal::SetScriptedUser(nullptr);
    if (m_module) FreeLibrary(m_module);
  }
  // Blocks until the dialog ends and returns the value given to EndDialog, or -1 on failure. The
  // procedure writes into the caller's record during the call, so the results are complete on
  // return.
  INT_PTR Run(SettingsRun& run, HWND owner = nullptr) {
    return DialogBoxParamW(m_module, MAKEINTRESOURCEW(IDD_SETTINGS), owner, SettingsDlgProc,
                           reinterpret_cast<LPARAM>(&run));
  }
  // The notifications of one control, in order.
  static std::vector<int> CodesOf(const SettingsRun& run, int id) {
    std::vector<int> codes;
    for (const auto& [control, code] : run.notifications)
      if (control == id) codes.push_back(code);
    return codes;
  }
  HMODULE m_module = nullptr;
};

TEST_F(DialogBoxTest, TheScriptedUserChecksSelectsTypesAndPressesOk) {
  pal::ScriptedUser user;
  pal::UserOutcome outcomes[5];
  // The scene runs inside Run, below. It only stores outcomes by reference; the expectations on
  // them follow after the dialog has closed.
  user.OnDialog(W("Settings"), [&](pal::ScriptedUser& person, HWND root) {
    outcomes[0] = person.Check(person.Find(root, W("Duplex")));
    outcomes[1] = person.Select(person.Find(root, IDC_PAPER), W("A4"));
    outcomes[2] = person.Type(person.Find(root, IDC_COPIES), W("12"));
    outcomes[3] = person.Select(person.Find(root, IDC_BINS), 1);
    outcomes[4] = person.Click(person.Find(root, IDC_LANDSCAPE));
    person.PressOk(root);
  });
  pal::SetScriptedUser(&user);
  SettingsRun run;
  EXPECT_EQ(Run(run), IDOK);
  for (const auto& outcome : outcomes) EXPECT_TRUE(outcome.done) << outcome.reason;
  EXPECT_TRUE(run.duplex);
  EXPECT_TRUE(run.landscape);
  EXPECT_EQ(run.paper, W("A4"));
  // The edit held 1 from WM_INITDIALOG. A result of 12 rather than 112 or 121 shows that typing
  // replaces the old text.
  EXPECT_EQ(run.copies, 12u);
  EXPECT_EQ(run.bin, 1);
  EXPECT_EQ(user.PendingScenes(), 0u);

  // Windows's orders: a drop-down list opens, reports the change as the
  // pick lands, confirms it, then closes; an edit reports each key as an
  // update and a change.
  EXPECT_EQ(CodesOf(run, IDC_PAPER), (std::vector<int>{CBN_SETFOCUS, CBN_DROPDOWN, CBN_SELCHANGE, CBN_SELENDOK,
                                                         CBN_CLOSEUP, CBN_KILLFOCUS}));
  // The first update and change pair comes from SetDlgItemInt during WM_INITDIALOG, hence before
  // the focus. The two later pairs belong to the keys 1 and 2.
  EXPECT_EQ(CodesOf(run, IDC_COPIES), (std::vector<int>{EN_UPDATE, EN_CHANGE, EN_SETFOCUS, EN_UPDATE, EN_CHANGE,
                                                          EN_UPDATE, EN_CHANGE, EN_KILLFOCUS}));
  EXPECT_EQ(CodesOf(run, IDC_BINS), (std::vector<int>{LBN_SETFOCUS, LBN_SELCHANGE, LBN_KILLFOCUS}));
  EXPECT_EQ(CodesOf(run, IDC_DUPLEX), (std::vector<int>{BN_CLICKED}));
  ASSERT_FALSE(run.notifications.empty());
  EXPECT_EQ(run.notifications.back(), std::make_pair(IDOK, static_cast<int>(BN_CLICKED)));
}

// A refused action must leave no trace in the dialog: the outcome says why, no notification is
// sent and the control keeps its state. The scene goes on after each refusal and still closes the
// dialog with OK.
TEST_F(DialogBoxTest, ActionsOnDisabledOrHiddenControlsAreRefusedWithTheReason) {
  pal::ScriptedUser user;
  pal::UserOutcome disabled;
  pal::UserOutcome hidden;
  pal::UserOutcome missing;
  pal::UserOutcome digitsOnly;
  user.OnDialog(W("Settings"), [&](pal::ScriptedUser& person, HWND root) {
    disabled = person.Check(person.Find(root, IDC_STAPLE));
    // Hidden from within the scene, since the control exists only while the dialog is up. Find
    // still returns it, so the refusal comes from Select.
    ShowWindow(person.Find(root, IDC_BINS), SW_HIDE);
    hidden = person.Select(person.Find(root, IDC_BINS), 0);
    missing = person.Select(person.Find(root, IDC_PAPER), W("Tabloid"));
    digitsOnly = person.Type(person.Find(root, IDC_COPIES), W("x7"));
    person.PressOk(root);
  });
  pal::SetScriptedUser(&user);
  SettingsRun run;
  EXPECT_EQ(Run(run), IDOK);
  EXPECT_FALSE(disabled.done);
  EXPECT_NE(disabled.reason.find("disabled"), std::string::npos) << disabled.reason;
  EXPECT_FALSE(hidden.done);
  EXPECT_NE(hidden.reason.find("hidden"), std::string::npos) << hidden.reason;
  EXPECT_FALSE(missing.done);
  EXPECT_TRUE(CodesOf(run, IDC_STAPLE).empty());
  EXPECT_EQ(CodesOf(run, IDC_BINS), std::vector<int>{});
  // The edit takes the digit and refuses the letter, as ES_NUMBER does.
  EXPECT_TRUE(digitsOnly.done);
  // Typing x7 replaces the initial 1 and loses the x, which leaves 7.
  EXPECT_EQ(run.copies, 7u);
  // The refused selection left the list box as it began, with no current entry.
  EXPECT_EQ(run.bin, -1);
}

// A dialog that no scene addresses must still end, or the modal call would block the test run. It
// is sent Cancel, and if it ignores that, the call returns -1.
TEST_F(DialogBoxTest, AnUnaddressedDialogGetsCancel) {
  struct Case {
    const char* name;
    bool withUser;
    bool ignoreCancel;
    INT_PTR expected;
  };
  for (const Case& c : {Case{"scripted user, no scene", true, false, IDCANCEL},
                        Case{"no scripted user", false, false, IDCANCEL},
                        Case{"the dialog ignores Cancel", true, true, -1}}) {
    SCOPED_TRACE(c.name);
    pal::ScriptedUser user;
    // A scene for a different title: it must neither run nor be used up, which is why one scene is
    // still pending afterwards.
    user.OnDialog(W("Another dialog"), [](pal::ScriptedUser&, HWND) {});
    pal::SetScriptedUser(c.withUser ? &user : nullptr);
    SettingsRun run;
    run.ignoreCancel = c.ignoreCancel;
    EXPECT_EQ(Run(run), c.expected);
    if (c.withUser) {
      EXPECT_EQ(user.PendingScenes(), 1u);
      ASSERT_FALSE(user.Log().empty());
      EXPECT_EQ(user.Log().front(), "unaddressed \"Settings\" gets Cancel");
    }
  }
}

TEST_F(DialogBoxTest, TheOwnerIsDisabledWhileTheDialogRunsAndHearsItIdle) {
  // Static because the window procedure below is a lambda converted to a plain function pointer,
  // which cannot capture locals.
  static int idles = 0;
  // Starts as true, so the later expectation of false holds only if the idle handler really ran
  // and found the owner disabled.
  static bool ownerEnabledInside = true;
  // The initializer runs once per process, so the count is reset here in case the test is
  // repeated.
  idles = 0;
  WNDCLASSW wc{};
  wc.lpszClassName = W("DialogTestOwner");
  wc.lpfnWndProc = [](HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) -> LRESULT {
    if (msg == WM_ENTERIDLE && wParam == MSGF_DIALOGBOX) {
      ++idles;
      ownerEnabledInside = IsWindowEnabled(hwnd) != FALSE;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
  };
  RegisterClassW(&wc);
  HWND owner = CreateWindowExW(0, W("DialogTestOwner"), W("Owner"), WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, nullptr,
                               nullptr, nullptr, nullptr);
  ASSERT_NE(owner, nullptr);
  pal::ScriptedUser user;
  user.OnDialog(W("Settings"), [](pal::ScriptedUser& person, HWND root) { person.PressCancel(root); });
  pal::SetScriptedUser(&user);
  SettingsRun run;
  EXPECT_EQ(Run(run, owner), IDCANCEL);
  EXPECT_EQ(idles, 1);
  EXPECT_FALSE(ownerEnabledInside);
  // The modal call must enable the owner again before it returns.
  EXPECT_TRUE(IsWindowEnabled(owner));
  // The window goes first, since a class cannot be unregistered while a window of it exists.
  DestroyWindow(owner);
  UnregisterClassW(W("DialogTestOwner"), nullptr);
}

TEST_F(DialogBoxTest, RectanglesFollowTheTemplateFont) {
  // Modeless, so the call returns at once and the test can measure the dialog without a scripted
  // user.
  HWND dlg = CreateDialogParamW(m_module, MAKEINTRESOURCEW(IDD_SETTINGS), nullptr, SettingsDlgProc, 0);
  ASSERT_NE(dlg, nullptr);
  // "MS Shell Dlg" at 8 points: base units 6 by 13 pixels, as on Windows.
  RECT units{0, 0, 4, 8};
  // Horizontal units are quarters of the base width and vertical ones eighths of the base height,
  // so a 4 by 8 rectangle maps to exactly the base units.
  ASSERT_TRUE(MapDialogRect(dlg, &units));
  EXPECT_EQ(units.right, 6);
  EXPECT_EQ(units.bottom, 13);
  RECT client{};
  GetClientRect(dlg, &client);
  EXPECT_EQ(client.right, 300);   // 200 * 6 / 4
  EXPECT_EQ(client.bottom, 244);  // 150 * 13 / 8, rounded
  RECT dialogRect{};
  RECT okRect{};
  GetWindowRect(dlg, &dialogRect);
  GetWindowRect(GetDlgItem(dlg, IDOK), &okRect);
  // MulDiv rounds to nearest with halves up: 89 * 6 / 4 is 133.5 and gives 134, and 129 * 13 / 8
  // is 209.625 and gives 210.
  EXPECT_EQ(okRect.left - dialogRect.left, MulDiv(89, 6, 4));
  EXPECT_EQ(okRect.top - dialogRect.top, MulDiv(129, 13, 8));
  // The width is the difference of two mapped edges, not a mapped width: 139 units give 209 and 89
  // give 134, leaving 75 pixels.
  EXPECT_EQ(okRect.right - okRect.left, MulDiv(89 + 50, 6, 4) - MulDiv(89, 6, 4));
  // The system font's units without DS_SETFONT.
  EXPECT_EQ(GetDialogBaseUnits(), MAKELONG(8, 16));
  // Keyboard: Tab walks the tab stops in order, skipping the disabled box.
  HWND focus = GetFocus();
  EXPECT_EQ(GetDlgCtrlID(focus), IDC_DUPLEX);
  EXPECT_EQ(GetDlgCtrlID(GetNextDlgTabItem(dlg, focus, FALSE)), IDC_PORTRAIT);
  // TRUE asks for the previous stop. From the first control the walk wraps round to the last one,
  // Cancel.
  EXPECT_EQ(GetDlgCtrlID(GetNextDlgTabItem(dlg, focus, TRUE)), IDCANCEL);
  // Group items are what the arrow keys move between, here from one radio button to the other.
  EXPECT_EQ(GetDlgCtrlID(GetNextDlgGroupItem(dlg, GetDlgItem(dlg, IDC_PORTRAIT), FALSE)), IDC_LANDSCAPE);
  DestroyWindow(dlg);
}

TEST_F(DialogBoxTest, TheTemplateFontFollowsTheDisplayResolutionAndReachesEveryControl) {
  struct Case {
    int dpi;
    int baseX;
    int baseY;
    // Negative, because LOGFONT uses the sign to mark an em height rather than a cell height. 8
    // points are 8 * 96 / 72 = 10.67, so 11 pixels at 96 dpi.
    LONG fontHeight;
  };
  // "MS Shell Dlg" at 8 points: an em of 11 pixels at 96 dpi, 16 at 144.
  for (const Case& c : {Case{96, 6, 13, -11}, Case{144, 9, 19, -16}}) {
    SCOPED_TRACE(c.dpi);
    // Must precede the creation of the dialog, whose font and base units are expected to follow
    // this resolution.
    pal::SetDisplayDpi(c.dpi, c.dpi);
    HWND dlg = CreateDialogParamW(m_module, MAKEINTRESOURCEW(IDD_SETTINGS), nullptr, SettingsDlgProc, 0);
    ASSERT_NE(dlg, nullptr);
    RECT units{0, 0, 4, 8};
    ASSERT_TRUE(MapDialogRect(dlg, &units));
    EXPECT_EQ(units.right, c.baseX);
    EXPECT_EQ(units.bottom, c.baseY);
    HFONT font = reinterpret_cast<HFONT>(SendMessageW(dlg, WM_GETFONT, 0, 0));
    ASSERT_NE(font, nullptr);
    LOGFONTW described{};
    ASSERT_EQ(GetObjectW(font, sizeof(described), &described), static_cast<int>(sizeof(described)));
    EXPECT_EQ(described.lfHeight, c.fontHeight);
    EXPECT_EQ(WString(described.lfFaceName), W("MS Shell Dlg"));
    // The button must report the very handle the dialog holds, not merely an equal font.
    EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageW(GetDlgItem(dlg, IDOK), WM_GETFONT, 0, 0)), font);
    DestroyWindow(dlg);
  }
  // The resolution outlives the test, and other tests here count on the 96 dpi units.
  pal::SetDisplayDpi(96, 96);
}

TEST_F(DialogBoxTest, EnumChildWindowsVisitsEveryDescendantUntilTold) {
  HWND dlg = CreateDialogParamW(m_module, MAKEINTRESOURCEW(IDD_SETTINGS), nullptr, SettingsDlgProc, 0);
  ASSERT_NE(dlg, nullptr);
  // A child of the OK button, hence a grandchild of the dialog, to tell a walk of all descendants
  // from one of direct children.
  HWND inner = CreateWindowExW(0, W("Static"), W("inner"), WS_CHILD, 0, 0, 10, 10, GetDlgItem(dlg, IDOK), nullptr,
                               nullptr, nullptr);
  struct Walk {
    std::vector<HWND> seen;
    size_t stopAfter;
  };
  const auto record = [](HWND window, LPARAM walk) -> BOOL {
    auto* state = reinterpret_cast<Walk*>(walk);
    state->seen.push_back(window);
    // Returning FALSE stops the walk. With stopAfter 2, the first window gives 1 < 2 and goes on,
    // the second gives 2 < 2 and ends it.
    return state->seen.size() < state->stopAfter ? TRUE : FALSE;
  };
  Walk all{{}, 1000};
  EXPECT_TRUE(EnumChildWindows(dlg, record, reinterpret_cast<LPARAM>(&all)));
  std::vector<HWND> children;
  // Walks the direct children only, so the enumeration must find exactly one more window, the
  // inner one.
  for (HWND child = GetWindow(dlg, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT))
    children.push_back(child);
  ASSERT_EQ(all.seen.size(), children.size() + 1);
  // The child of OK comes right after OK.
  const auto ok = std::find(all.seen.begin(), all.seen.end(), GetDlgItem(dlg, IDOK));
  ASSERT_NE(ok, all.seen.end());
  EXPECT_EQ(*(ok + 1), inner);
  Walk two{{}, 2};
  EnumChildWindows(dlg, record, reinterpret_cast<LPARAM>(&two));
  EXPECT_EQ(two.seen.size(), 2u);
  Walk none{{}, 1000};
  // A handle of no window fails without a single callback.
  EXPECT_FALSE(EnumChildWindows(reinterpret_cast<HWND>(0x4321), record, reinterpret_cast<LPARAM>(&none)));
  EXPECT_TRUE(none.seen.empty());
  DestroyWindow(dlg);
}

TEST_F(DialogBoxTest, AMissingOrBrokenTemplateFails) {
  SettingsRun run;
  // Cleared first, so a non-zero code afterwards must come from the failed call.
  SetLastError(0);
  EXPECT_EQ(DialogBoxParamW(m_module, MAKEINTRESOURCEW(999), nullptr, SettingsDlgProc, 0), -1);
  EXPECT_NE(GetLastError(), 0u);
  // The second word is 0 where an extended template has the signature 0xFFFF.
  const BYTE notATemplate[] = {1, 0, 0, 0, 0, 0};
  EXPECT_EQ(DialogBoxIndirectParamW(nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(notATemplate), nullptr,
                                    SettingsDlgProc, 0),
            -1);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

}  // namespace
