// The copies box of the Basic tab under sample print, clicked as a person
// clicks its arrows on the printing preferences of the sample printer: the
// step below two copies is refused with its message and the box keeps its
// number; a step up is taken.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <commctrl.h>
#include <compstui.h>
#include <prsht.h>
#include <winspool.h>
#include "pal/base/utf.h"
#include "pal/printcore/printcore.h"
#include "pal/user32/scripteduser.h"
#include "tests/support/MachineRoot.h"
#include "tests/support/SamplePrinter.h"
#include "ui/shell/OemUITestSupport.h"

namespace {

constexpr int kCopiesBox = 2009;
constexpr int kCopiesArrows = 22009;  // the copies box (2009) + 20000, as every up-down of the samples
constexpr int kJobTypeBox = 2015;

class SheetCopiesTest : public ottest::MachineRootTest {
 protected:
  ottest::OemUIModuleScope m_module;
};

WString TextOf(HWND window) {
  WCHAR text[64] = {};
  GetWindowTextW(window, text, 64);
  return text;
}

TEST_F(SheetCopiesTest, TheArrowsKeepSamplePrintAtTwoCopies) {
  ASSERT_EQ(ottest::InstallSamplePrinter(W("Office"), ottest::kSampleDriver), ERROR_SUCCESS);
  ottest::ScopedPrinter printer(W("Office"), PRINTER_ALL_ACCESS);
  pal::ScriptedUser user;
  pal::ScriptedUser* previous = pal::SetScriptedUser(&user);
  std::vector<std::string> captions;
  pal::MessageBoxPresenter presenter = pal::SetMessageBoxPresenter([&captions](const pal::MessageBoxRecord& box, bool&) {
    captions.push_back(pal::utf::ToUtf8(WStringView(box.caption)));
    return 0;
  });
  bool seen = false;
  user.OnDialog(WString(), [&](pal::ScriptedUser& person, HWND root) {
    seen = true;
    ASSERT_TRUE(person.SelectTab(root, W("Basic")));
    HWND page = PropSheet_GetCurrentPageHwnd(root);
    HWND copies = GetDlgItem(page, kCopiesBox);
    HWND arrows = GetDlgItem(page, kCopiesArrows);
    ASSERT_NE(arrows, nullptr);
    ASSERT_TRUE(person.Type(copies, W("2")));
    ASSERT_TRUE(person.PressTab(copies));
    ASSERT_TRUE(person.Select(GetDlgItem(page, kJobTypeBox), W("Sample print")));
    captions.clear();
    ASSERT_TRUE(person.ClickSpinArrow(arrows, false));
    EXPECT_EQ(captions, std::vector<std::string>{"Setting not available"});
    EXPECT_EQ(TextOf(copies), W("2"));
    captions.clear();
    ASSERT_TRUE(person.ClickSpinArrow(arrows, true));
    EXPECT_TRUE(captions.empty());
    EXPECT_EQ(TextOf(copies), W("3"));
    person.PressCancel(root);
  });
  HWND owner = CreateWindowExW(0, W("Static"), W("Printers"), WS_OVERLAPPED, 0, 0, 100, 100, nullptr, nullptr,
                               nullptr, nullptr);
  pal::printcore::ShowDocumentSheet(owner, printer.Get(), pal::printcore::DocumentSheetCaller::UserPreferences,
                                    nullptr, nullptr);
  DestroyWindow(owner);
  pal::SetMessageBoxPresenter(std::move(presenter));
  pal::SetScriptedUser(previous);
  EXPECT_TRUE(seen);
}

}  // namespace
