/*
 * Opens common property sheets with CommonPropertySheetUIW under a scripted user, and checks the
 * order in which the callbacks are called and what the function returns. RootCaller adds a page of
 * its own, then NestedCaller, which adds another, then a tree page described by a COMPROPSHEETUI.
 * Both log their reasons in the CpsuiRun that g_cpsuiRun points to, so the fixture sets that
 * pointer before a sheet is opened. On OK the template pages report CPSUI_OK through
 * pfnComPropSheet, and a nested result travels on to the root.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <commctrl.h>
#include <compstui.h>
#include "pal/compstui/treepages.h"
#include "pal/user32/scripteduser.h"
#include <windows.h>
#include "testdata/dialogs/dialogtestids.h"

namespace {

// What the callers of the common sheet heard, in order.
struct CpsuiRun {
  std::vector<std::string> reasons;
  HMODULE module = nullptr;
  bool failInit = false;
  bool addNoPage = false;
  HANDLE rootPage = nullptr;
  HANDLE nestedPage = nullptr;
  HANDLE nestedHandle = nullptr;
  HANDLE treeHandle = nullptr;
  HANDLE lastResultHandle = nullptr;
  // The items and the tab sit here and not in RootCaller's stack frame, because the sheet still
  // points at them after INIT has returned.
  OPTITEM items[2]{};
  DLGPAGE treeTab{};
};

// A page tells the sheet function it applied, as a driver's page does.
struct CpsuiPage {
  PROPSHEETUI_INFO* owner;
  // Points at the field instead of holding the handle, since this struct is filled before the add
  // call has returned one.
  HANDLE* handle;
};

// Serves both template pages. WM_INITDIALOG brings the PROPSHEETPAGEW whose lParam is the
// CpsuiPage; it is kept in DWLP_USER so that a later PSN_APPLY can find the caller to report to.
INT_PTR CALLBACK CpsuiPageProc(HWND page, UINT msg, WPARAM, LPARAM lParam) {
  if (msg == WM_INITDIALOG) {
    SetWindowLongPtrW(page, DWLP_USER, reinterpret_cast<PROPSHEETPAGEW*>(lParam)->lParam);
    return TRUE;
  }
  if (msg == WM_NOTIFY && reinterpret_cast<NMHDR*>(lParam)->code == PSN_APPLY) {
    auto* data = reinterpret_cast<CpsuiPage*>(GetWindowLongPtrW(page, DWLP_USER));
    // The result is filed under the page's handle, which RootCaller or NestedCaller has stored by
    // now. This call sets off the SET_RESULT entries in the log.
    data->owner->pfnComPropSheet(data->owner->hComPropSheet, CPSFUNC_SET_RESULT,
                                 reinterpret_cast<LPARAM>(*data->handle), CPSUI_OK);
    // A dialog procedure answers a notification through DWLP_MSGRESULT; the TRUE only says that an
    // answer is there.
    SetWindowLongPtrW(page, DWLP_MSGRESULT, PSNRET_NOERROR);
    return TRUE;
  }
  return FALSE;
}

CpsuiRun* g_cpsuiRun = nullptr;
// The pages keep the addresses of these two in lParam until they apply, so they cannot be locals
// of the callbacks that fill them.
CpsuiPage g_rootPageData{};
CpsuiPage g_nestedPageData{};

HANDLE AddTemplatePage(PROPSHEETUI_INFO* info, int templateId, CpsuiPage* data) {
  PROPSHEETPAGEW page{};
  page.dwSize = sizeof(page);
  page.hInstance = g_cpsuiRun->module;
  page.pszTemplate = MAKEINTRESOURCEW(templateId);
  page.pfnDlgProc = CpsuiPageProc;
  page.lParam = reinterpret_cast<LPARAM>(data);
  return reinterpret_cast<HANDLE>(
      info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_ADD_PROPSHEETPAGEW, reinterpret_cast<LPARAM>(&page), 0));
}

std::string ReasonName(const char* who, const PROPSHEETUI_INFO& info, LPARAM lParam) {
  static const char* const kNames[] = {"INIT", "GET_INFO_HEADER", "DESTROY", "SET_RESULT"};
  // The table follows the reason values 0 to 3; a higher one is logged as "?" instead of reading
  // past the end.
  std::string name = std::string(who) + ":" + (info.Reason < 4 ? kNames[info.Reason] : "?");
  if (info.Reason == PROPSHEETUI_REASON_DESTROY) name += "(" + std::to_string(lParam) + ")";
  return name;
}

LONG CALLBACK NestedCaller(PPROPSHEETUI_INFO info, LPARAM lParam) {
  CpsuiRun& run = *g_cpsuiRun;
  run.reasons.push_back(ReasonName("nested", *info, lParam));
  switch (info->Reason) {
    case PROPSHEETUI_REASON_INIT:
      EXPECT_EQ(info->lParamInit, 77);
      // The owner is this callback's own info, so the paper page reports to the nested caller and
      // not straight to the root.
      g_nestedPageData = CpsuiPage{info, &run.nestedPage};
      run.nestedPage = AddTemplatePage(info, IDD_PAPER_PAGE, &g_nestedPageData);
      return 1;
    case PROPSHEETUI_REASON_SET_RESULT:
      info->Result = static_cast<ULONG_PTR>(reinterpret_cast<SETRESULT_INFO*>(lParam)->Result);
      return 1;
    default:
      return 1;
  }
}

LONG CALLBACK RootCaller(PPROPSHEETUI_INFO info, LPARAM lParam) {
  CpsuiRun& run = *g_cpsuiRun;
  run.reasons.push_back(ReasonName("root", *info, lParam));
  EXPECT_EQ(info->Version, PROPSHEETUI_INFO_VERSION);
  switch (info->Reason) {
    case PROPSHEETUI_REASON_INIT: {
      if (run.failInit) {
        // The sheet function answers -1 with ERR_CPSUI_GETLASTERROR, so the error is set before
        // returning.
        SetLastError(ERROR_INVALID_DATA);
        return -1;
      }
      if (run.addNoPage) return 1;
      g_rootPageData = CpsuiPage{info, &run.rootPage};
      run.rootPage = AddTemplatePage(info, IDD_LAYOUT_PAGE, &g_rootPageData);
      // NestedCaller runs its INIT inside this call, with 77 as lParamInit. Its page is therefore
      // already part of the count of 3 checked below, and "nested:INIT" comes before
      // "root:GET_INFO_HEADER" in the log.
      run.nestedHandle = reinterpret_cast<HANDLE>(info->pfnComPropSheet(
          info->hComPropSheet, CPSFUNC_ADD_PFNPROPSHEETUIW, reinterpret_cast<LPARAM>(NestedCaller), 77));
      // An option-item tree page, as the tree tabs add theirs.
      run.items[0] = OPTITEM{};
      run.items[0].cbSize = sizeof(OPTITEM);
      run.items[0].pName = const_cast<LPWSTR>(W("Paper"));
      // Copied and then moved to Level 1, so the array holds a parent and its child.
      run.items[1] = run.items[0];
      run.items[1].Level = 1;
      run.treeTab = DLGPAGE{};
      run.treeTab.cbSize = sizeof(DLGPAGE);
      run.treeTab.pTabName = const_cast<LPWSTR>(W("Advanced"));
      run.treeTab.DlgTemplateID = DP_STD_TREEVIEWPAGE;
      COMPROPSHEETUI tree{};
      tree.cbSize = sizeof(tree);
      tree.Flags = CPSUIF_UPDATE_PERMISSION | CPSUIF_ABOUT_CALLBACK;
      tree.pCallerName = const_cast<LPWSTR>(W("Test driver"));
      tree.pOptItem = run.items;
      tree.cOptItem = 2;
      tree.pDlgPage = &run.treeTab;
      tree.cDlgPage = 1;
      run.treeHandle = reinterpret_cast<HANDLE>(
          info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_ADD_PCOMPROPSHEETUIW, reinterpret_cast<LPARAM>(&tree), 0));
      // The tree-view page is a page of the sheet as well.
      EXPECT_EQ(info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_GET_PAGECOUNT, 0, 0), 3);
      return 1;
    }
    case PROPSHEETUI_REASON_GET_INFO_HEADER: {
      auto* header = reinterpret_cast<PROPSHEETUI_INFO_HEADER*>(lParam);
      // The scripted user finds the sheet by this title, so it has to match the one given to
      // OnDialog.
      header->pTitle = const_cast<LPWSTR>(W("Document Properties"));
      return 0;
    }
    case PROPSHEETUI_REASON_SET_RESULT: {
      auto* result = reinterpret_cast<SETRESULT_INFO*>(lParam);
      // Overwritten by each result, so after a run it names the sender of the last one.
      run.lastResultHandle = result->hSetResult;
      info->Result = static_cast<ULONG_PTR>(result->Result);
      return 1;
    }
    default:
      return 1;
  }
}

class CommonPropertySheetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Only the dialog templates are needed, so the module is mapped as data and none of its code
    // runs.
    m_run.module = LoadLibraryExW(W("otdlgtest.dll"), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(m_run.module, nullptr);
    g_cpsuiRun = &m_run;
  }
  void TearDown() override {
    // The user is a local of the test body and is already gone here, so the pointer to it must be
    // dropped.
    pal::SetScriptedUser(nullptr);
    FreeLibrary(m_run.module);
    g_cpsuiRun = nullptr;
  }
  CpsuiRun m_run;
};

TEST_F(CommonPropertySheetTest, CallersAddPagesAndHearTheirResultsInOrder) {
  pal::ScriptedUser user;
  // Tab 1 is the nested caller's paper page. A property sheet creates a page when it is first
  // shown, so opening the tab lets that page take part in the apply.
  user.OnDialog(W("Document Properties"), [](pal::ScriptedUser& person, HWND root) {
    EXPECT_TRUE(person.Check(person.Find(root, IDC_DUPLEX)).done);
    EXPECT_TRUE(person.SelectTab(root, 1).done);
    EXPECT_TRUE(person.PressOk(root).done);
  });
  pal::SetScriptedUser(&user);
  // Neither CPSUI_OK nor CPSUI_CANCEL, so a result that was not written shows up.
  DWORD result = 99;
  EXPECT_EQ(CommonPropertySheetUIW(nullptr, RootCaller, 5, &result), CPSUI_OK);
  EXPECT_EQ(result, static_cast<DWORD>(CPSUI_OK));
  ASSERT_NE(m_run.nestedHandle, nullptr);
  // The layout page (the root's) applies first; the paper page's result
  // reaches its own caller, then the root with the nested caller's handle.
  EXPECT_EQ(m_run.reasons, (std::vector<std::string>{"root:INIT", "nested:INIT", "root:GET_INFO_HEADER",
                                                      "root:SET_RESULT", "nested:SET_RESULT", "root:SET_RESULT",
                                                      "nested:DESTROY(1)", "root:DESTROY(1)"}));
  EXPECT_EQ(m_run.lastResultHandle, m_run.nestedHandle);
  const auto trees = pal::RecordedTreePages();
  ASSERT_EQ(trees.size(), 1u);
  EXPECT_NE(m_run.treeHandle, nullptr);
  EXPECT_EQ(trees[0].callerName, W("Test driver"));
  EXPECT_EQ(trees[0].optItemCount, 2);
  // Compares addresses: the tree page works on the caller's own array, not on a copy.
  EXPECT_EQ(trees[0].optItems, m_run.items);
  EXPECT_EQ(trees[0].tabNames, std::vector<WString>{W("Advanced")});
  EXPECT_EQ(trees[0].templateIds, std::vector<WORD>{DP_STD_TREEVIEWPAGE});
}

TEST_F(CommonPropertySheetTest, CancelFailureAndAnEmptySheet) {
  struct Case {
    const char* name;
    bool failInit;
    bool addNoPage;
    LONG expected;
    std::vector<std::string> reasons;
  };
  // A cancelled sheet sends no SET_RESULT, and DESTROY carries 0. A caller that fails in INIT
  // hears nothing more, not even DESTROY. A sheet without pages still asks for its header before
  // it gives up.
  const std::vector<Case> cases = {
      {"the user cancels", false, false, CPSUI_CANCEL,
       {"root:INIT", "nested:INIT", "root:GET_INFO_HEADER", "nested:DESTROY(0)", "root:DESTROY(0)"}},
      {"the caller cannot start", true, false, ERR_CPSUI_GETLASTERROR, {"root:INIT"}},
      {"no page was added", false, true, ERR_CPSUI_NO_PROPSHEETPAGE,
       {"root:INIT", "root:GET_INFO_HEADER", "root:DESTROY(0)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_run.reasons.clear();
    m_run.failInit = c.failInit;
    m_run.addNoPage = c.addNoPage;
    pal::ScriptedUser user;  // no scene: the sheet gets Cancel
    pal::SetScriptedUser(&user);
    DWORD result = 99;
    EXPECT_EQ(CommonPropertySheetUIW(nullptr, RootCaller, 0, &result), c.expected);
    // The result is written on failure too: the 99 must have become 0 in each case.
    EXPECT_EQ(result, 0u);
    EXPECT_EQ(m_run.reasons, c.reasons);
  }
  EXPECT_EQ(CommonPropertySheetUIW(nullptr, nullptr, 0, nullptr), ERR_CPSUI_GETLASTERROR);
  // A handle that is no sheet's is refused.
  PFNCOMPROPSHEET function = nullptr;
  m_run.reasons.clear();
  m_run.failInit = false;
  m_run.addNoPage = true;
  CommonPropertySheetUIW(nullptr,
                         [](PPROPSHEETUI_INFO info, LPARAM) -> LONG {
                           // A lambda without captures is needed for a plain function pointer, so
                           // the address of `function` comes in through lParamInit. It adds no
                           // page, so the sheet ends without a dialog and leaves the function
                           // pointer behind.
                           if (info->Reason == PROPSHEETUI_REASON_INIT)
                             *reinterpret_cast<PFNCOMPROPSHEET*>(info->lParamInit) = info->pfnComPropSheet;
                           return 1;
                         },
                         reinterpret_cast<LPARAM>(&function), nullptr);
  ASSERT_NE(function, nullptr);
  EXPECT_EQ(function(reinterpret_cast<HANDLE>(0x1234), CPSFUNC_GET_PAGECOUNT, 0, 0), 0);
}

}  // namespace
