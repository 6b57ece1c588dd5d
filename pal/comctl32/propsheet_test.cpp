/*
 * Runs a two-page property sheet modally while a scripted user presses its controls, and checks
 * the return value, the notifications the pages hear and the values they keep. A single dialog
 * procedure serves both pages and writes what happens into a SheetRun, which each page reaches
 * through the PageData carried in its lParam. The same SheetRun holds the answers the pages give,
 * so a scene can make a page refuse and later let it agree. Scenes must be queued before the sheet
 * opens, because PropertySheetW returns only once the sheet has closed.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <commctrl.h>
#include "pal/user32/scripteduser.h"
#include <windows.h>
#include "testdata/dialogs/dialogtestids.h"

namespace {

// What the two test pages heard and kept.
struct SheetRun {
  // Entries read page, colon, notification, such as "Layout:SETACTIVE"; APPLY and RESET also carry
  // the notification's lParam, as in "Layout:APPLY(1)".
  std::vector<std::string> log;
  bool refuseKillActive = false;
  LRESULT applyAnswer = PSNRET_NOERROR;
  bool refuseCancel = false;
  bool duplex = false;
  // Starts outside the trackbar's range of 0 to 50, so a value that was never applied cannot pass
  // for a real one.
  int density = -1;
  WString paper;
  UINT copies = 0;
};

// Travels as the page's lParam and is then kept in DWLP_USER as a bare pointer, so it must outlive
// the sheet.
struct PageData {
  const char* name;
  SheetRun* run;
};

std::string PageNoteName(UINT code) {
  switch (code) {
    case PSN_SETACTIVE: return "SETACTIVE";
    case PSN_KILLACTIVE: return "KILLACTIVE";
    case PSN_APPLY: return "APPLY";
    case PSN_RESET: return "RESET";
    case PSN_QUERYCANCEL: return "QUERYCANCEL";
    default: return "?";
  }
}

// One procedure for both pages: it tells them apart by which controls exist, IDC_PAPER and
// IDC_DENSITY while setting up and IDC_DUPLEX while applying. Until WM_INITDIALOG has stored the
// pointer, data is null, so only later messages may use it.
INT_PTR CALLBACK SheetPageProc(HWND page, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* data = reinterpret_cast<PageData*>(GetWindowLongPtrW(page, DWLP_USER));
  switch (msg) {
    case WM_INITDIALOG: {
      // A property page gets its PROPSHEETPAGEW as the lParam of WM_INITDIALOG, not the caller's
      // value itself, hence the second step through its lParam member.
      data = reinterpret_cast<PageData*>(reinterpret_cast<PROPSHEETPAGEW*>(lParam)->lParam);
      SetWindowLongPtrW(page, DWLP_USER, reinterpret_cast<LONG_PTR>(data));
      data->run->log.push_back(std::string(data->name) + ":INIT");
      if (HWND paper = GetDlgItem(page, IDC_PAPER)) {
        for (const WCHAR* name : {W("Letter"), W("A4")})
          SendMessageW(paper, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
        SendMessageW(paper, CB_SETCURSEL, 0, 0);
        SendDlgItemMessageW(page, IDC_SPIN, UDM_SETRANGE32, 1, 99);
        SendDlgItemMessageW(page, IDC_SPIN, UDM_SETPOS32, 0, 1);
      }
      if (HWND density = GetDlgItem(page, IDC_DENSITY)) SendMessageW(density, TBM_SETRANGE, TRUE, MAKELONG(0, 50));
      return TRUE;
    }
    case WM_COMMAND:
      // Any click, list choice or edit counts as a change, and PropSheet_Changed is what enables
      // the sheet's Apply button.
      if (HIWORD(wParam) == BN_CLICKED || HIWORD(wParam) == CBN_SELCHANGE || HIWORD(wParam) == EN_CHANGE)
        PropSheet_Changed(GetParent(page), page);
      return FALSE;
    case WM_NOTIFY: {
      auto* note = reinterpret_cast<PSHNOTIFY*>(lParam);
      // The page's own controls can send WM_NOTIFY too; only notifications from the sheet, which
      // is the page's parent, belong in the log.
      if (note->hdr.hwndFrom != GetParent(page)) return FALSE;
      SheetRun& run = *data->run;
      std::string entry = std::string(data->name) + ":" + PageNoteName(note->hdr.code);
      if (note->hdr.code == PSN_APPLY || note->hdr.code == PSN_RESET) entry += "(" + std::to_string(note->lParam) + ")";
      run.log.push_back(entry);
      LRESULT answer = 0;
      // TRUE refuses for both PSN_KILLACTIVE and PSN_QUERYCANCEL: the page stays current, or the
      // sheet stays open.
      if (note->hdr.code == PSN_KILLACTIVE) answer = run.refuseKillActive ? TRUE : FALSE;
      if (note->hdr.code == PSN_QUERYCANCEL) answer = run.refuseCancel ? TRUE : FALSE;
      if (note->hdr.code == PSN_APPLY) {
        answer = run.applyAnswer;
        if (GetDlgItem(page, IDC_DUPLEX)) {
          run.duplex = IsDlgButtonChecked(page, IDC_DUPLEX) == BST_CHECKED;
          run.density = static_cast<int>(SendDlgItemMessageW(page, IDC_DENSITY, TBM_GETPOS, 0, 0));
        } else {
          WCHAR paper[16] = {};
          GetDlgItemTextW(page, IDC_PAPER, paper, 16);
          run.paper = paper;
          run.copies = GetDlgItemInt(page, IDC_COPIES, nullptr, FALSE);
        }
      }
      // A dialog procedure's return value only says that the message was handled; the sheet reads
      // the real answer from DWLP_MSGRESULT. It is written for every notification, so an earlier
      // refusal cannot linger.
      SetWindowLongPtrW(page, DWLP_MSGRESULT, answer);
      return TRUE;
    }
    default:
      return FALSE;
  }
}

class PropertySheetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The module is wanted for its dialog templates alone, so it is mapped as data and none of its
    // code runs.
    m_module = LoadLibraryExW(W("otdlgtest.dll"), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(m_module, nullptr);
  }
  void TearDown() override {
    // The scripted user is a local of the test body, so the registered pointer must not carry over
    // into the next test.
    pal::SetScriptedUser(nullptr);
    FreeLibrary(m_module);
  }
  // Shows the Layout and Paper pages and returns PropertySheetW's result. The PageData are members
  // of the fixture, and both point at the caller's run, so the two pages write one common log in
  // the order things happen.
  INT_PTR Run(SheetRun& run, pal::ScriptedUser* user) {
    m_layout = PageData{"Layout", &run};
    m_paper = PageData{"Paper", &run};
    PROPSHEETPAGEW pages[2]{};
    int templates[2] = {IDD_LAYOUT_PAGE, IDD_PAPER_PAGE};
    PageData* data[2] = {&m_layout, &m_paper};
    for (int i = 0; i < 2; ++i) {
      pages[i].dwSize = sizeof(PROPSHEETPAGEW);
      pages[i].hInstance = m_module;
      pages[i].pszTemplate = MAKEINTRESOURCEW(templates[i]);
      pages[i].pfnDlgProc = SheetPageProc;
      pages[i].lParam = reinterpret_cast<LPARAM>(data[i]);
    }
    PROPSHEETHEADERW header{};
    header.dwSize = sizeof(header);
    // Makes the sheet read ppsp, an array of page structures; without this flag the same union is
    // taken as an array of page handles.
    header.dwFlags = PSH_PROPSHEETPAGE;
    header.hInstance = m_module;
    header.pszCaption = W("Printer Settings");
    header.nPages = 2;
    header.ppsp = pages;
    pal::SetScriptedUser(user);
    return PropertySheetW(&header);
  }
  HMODULE m_module = nullptr;
  PageData m_layout{};
  PageData m_paper{};
};

TEST_F(PropertySheetTest, TheScriptedUserFillsBothPagesAndPressesOk) {
  pal::ScriptedUser user;
  bool applyLitAfterCheck = false;
  bool applyDarkBefore = false;
  std::vector<pal::UserOutcome> outcomes;
  // Outcomes are collected inside the scene and checked after the sheet has closed, where a failed
  // step can print its reason.
  user.OnDialog(W("Printer Settings"), [&](pal::ScriptedUser& person, HWND root) {
    applyDarkBefore = !IsWindowEnabled(GetDlgItem(root, ID_APPLY_NOW));
    outcomes.push_back(person.Check(person.Find(root, IDC_DUPLEX)));
    applyLitAfterCheck = IsWindowEnabled(GetDlgItem(root, ID_APPLY_NOW)) != FALSE;
    outcomes.push_back(person.SetTrackbar(person.Find(root, IDC_DENSITY), 30));
    outcomes.push_back(person.SelectTab(root, W("Paper")));
    outcomes.push_back(person.Select(person.Find(root, IDC_PAPER), W("A4")));
    outcomes.push_back(person.Type(person.Find(root, IDC_COPIES), W("3")));
    outcomes.push_back(person.PressOk(root));
  });
  SheetRun run;
  EXPECT_EQ(Run(run, &user), 1);
  for (const auto& outcome : outcomes) EXPECT_TRUE(outcome.done) << outcome.reason;
  EXPECT_TRUE(applyDarkBefore);
  EXPECT_TRUE(applyLitAfterCheck);
  // Pages are made when first shown; OK leaves the current page, then every
  // page made applies, in order, told that the sheet closes.
  EXPECT_EQ(run.log, (std::vector<std::string>{"Layout:INIT", "Layout:SETACTIVE", "Layout:KILLACTIVE", "Paper:INIT",
                                                "Paper:SETACTIVE", "Paper:KILLACTIVE", "Layout:APPLY(1)",
                                                "Paper:APPLY(1)"}));
  EXPECT_TRUE(run.duplex);
  EXPECT_EQ(run.density, 30);
  EXPECT_EQ(run.paper, W("A4"));
  EXPECT_EQ(run.copies, 3u);
}

// Each case pairs a scene with the expected result and log. Cancel gives 0 when nothing was
// applied and 1 once Apply has succeeded. Paper never appears in the logs, because its tab is
// never opened and the page is therefore never made.
TEST_F(PropertySheetTest, CancelApplyAndRefusalsFollowWindowsOrder) {
  struct Case {
    const char* name;
    std::function<void(pal::ScriptedUser&, HWND)> scene;
    INT_PTR expected;
    std::vector<std::string> log;
  };
  const std::vector<Case> cases = {
      {"cancel at once", [](pal::ScriptedUser& p, HWND root) { p.PressCancel(root); }, 0,
       {"Layout:INIT", "Layout:SETACTIVE", "Layout:QUERYCANCEL", "Layout:RESET(0)"}},
      {"apply, then cancel: the changes stay applied",
       [](pal::ScriptedUser& p, HWND root) {
         EXPECT_FALSE(p.PressApply(root).done);  // nothing changed yet: Apply is disabled
         p.Click(p.Find(root, IDC_LANDSCAPE));
         EXPECT_TRUE(p.PressApply(root).done);
         EXPECT_FALSE(IsWindowEnabled(GetDlgItem(root, ID_APPLY_NOW)));
         p.PressCancel(root);
       },
       1,
       {"Layout:INIT", "Layout:SETACTIVE", "Layout:KILLACTIVE", "Layout:APPLY(0)", "Layout:SETACTIVE",
        "Layout:QUERYCANCEL", "Layout:RESET(0)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pal::ScriptedUser user;
    user.OnDialog(W("Printer Settings"), c.scene);
    SheetRun run;
    EXPECT_EQ(Run(run, &user), c.expected);
    EXPECT_EQ(run.log, c.log);
  }
}

// Three scenes wait for the same caption. Each of the first two ends with the sheet still open,
// which lets the next one run; the last lifts the refusals and closes it. PendingScenes being 0 at
// the end proves that all three ran.
TEST_F(PropertySheetTest, APageThatRefusesKeepsTheSheetWhereItIs) {
  pal::ScriptedUser user;
  pal::UserOutcome tab;
  HWND currentBefore = nullptr;
  HWND currentAfter = nullptr;
  SheetRun run;
  user.OnDialog(W("Printer Settings"), [&](pal::ScriptedUser& p, HWND root) {
    run.refuseKillActive = true;
    currentBefore = PropSheet_GetCurrentPageHwnd(root);
    tab = p.SelectTab(root, 1);
    EXPECT_FALSE(PropSheet_SetCurSel(root, nullptr, 1));
    currentAfter = PropSheet_GetCurrentPageHwnd(root);
    p.PressOk(root);  // refused by the page too: the sheet stays
  });
  user.OnDialog(W("Printer Settings"), [&](pal::ScriptedUser& p, HWND root) {
    run.refuseKillActive = false;
    run.applyAnswer = PSNRET_INVALID_NOCHANGEPAGE;
    p.PressOk(root);  // applying fails: the sheet stays
  });
  user.OnDialog(W("Printer Settings"), [&](pal::ScriptedUser& p, HWND root) {
    run.refuseCancel = true;
    p.PressCancel(root);  // the page will not be cancelled either
    run.refuseCancel = false;
    run.applyAnswer = PSNRET_NOERROR;
    EXPECT_TRUE(PropSheet_PressButton(root, PSBTN_OK));
  });
  EXPECT_EQ(Run(run, &user), 1);
  EXPECT_FALSE(tab.done);
  EXPECT_NE(tab.reason.find("kept"), std::string::npos) << tab.reason;
  EXPECT_NE(currentBefore, nullptr);
  EXPECT_EQ(currentBefore, currentAfter);
  EXPECT_EQ(user.PendingScenes(), 0u);
}

TEST_F(PropertySheetTest, PageCallbacksAndBadHeaders) {
  // A lambda turned into a plain callback pointer cannot capture, so the list has to be static; it
  // is cleared in case the test runs more than once in a process.
  static std::vector<UINT> calls;
  calls.clear();
  UINT references = 0;
  PageData data{"Layout", nullptr};
  SheetRun run;
  data.run = &run;
  PROPSHEETPAGEW page{};
  page.dwSize = sizeof(page);
  // The callback, the reference counter and the title are each ignored unless their flag is set.
  page.dwFlags = PSP_USECALLBACK | PSP_USEREFPARENT | PSP_USETITLE;
  page.hInstance = m_module;
  page.pszTemplate = MAKEINTRESOURCEW(IDD_LAYOUT_PAGE);
  page.pszTitle = W("Mine");
  page.pfnDlgProc = SheetPageProc;
  page.lParam = reinterpret_cast<LPARAM>(&data);
  page.pcRefParent = &references;
  page.pfnCallback = [](HWND, UINT msg, PROPSHEETPAGEW*) -> UINT {
    calls.push_back(msg);
    // Nonzero in answer to PSPCB_CREATE lets the page be created.
    return 1;
  };
  HPROPSHEETPAGE handle = CreatePropertySheetPageW(&page);
  ASSERT_NE(handle, nullptr);
  // The count rises when the handle is made, before any sheet exists, and must be back at 0 once
  // the sheet has destroyed the page.
  EXPECT_EQ(references, 1u);
  PROPSHEETHEADERW header{};
  header.dwSize = sizeof(header);
  header.pszCaption = W("One");
  header.nPages = 1;
  header.phpage = &handle;
  pal::ScriptedUser user;
  WString tabText;
  user.OnDialog(W("One"), [&](pal::ScriptedUser& p, HWND root) {
    WCHAR text[16] = {};
    TCITEMW item{TCIF_TEXT, 0, 0, text, 16, 0, 0};
    SendMessageW(PropSheet_GetTabControl(root), TCM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
    tabText = text;
    p.PressOk(root);
  });
  pal::SetScriptedUser(&user);
  EXPECT_EQ(PropertySheetW(&header), 1);
  EXPECT_EQ(tabText, W("Mine"));
  EXPECT_EQ(calls, (std::vector<UINT>{PSPCB_ADDREF, PSPCB_CREATE, PSPCB_RELEASE}));
  EXPECT_EQ(references, 0u);

  PROPSHEETHEADERW bad{};
  EXPECT_EQ(PropertySheetW(&bad), -1);
  bad.dwSize = sizeof(bad);
  EXPECT_EQ(PropertySheetW(&bad), -1);  // no pages
  // The header still has no pages, so -1 alone would look like the case before; the error code
  // shows that the modeless flag is what was turned down.
  bad.dwFlags = PSH_MODELESS;
  EXPECT_EQ(PropertySheetW(&bad), -1);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
}

}  // namespace
