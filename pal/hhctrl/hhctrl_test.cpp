/*
 * Checks the built-in help module in two ways: through an export looked up by name, as a program
 * that loads it would, and by direct calls that ask for an open help window. The record of calls
 * is shared by both tests, so each clears it before and after.
 */
#include <gtest/gtest.h>

#include "pal/hhctrl/helprecorder.h"
#include <htmlhelp.h>
#include <libloaderapi.h>

namespace {

TEST(HtmlHelpRecorderTest, TheBuiltInModuleRecordsEachCallAndShowsNothing) {
  pal::ClearRecordedHtmlHelp();
  HMODULE module = LoadLibraryW(W("hhctrl.ocx"));
  ASSERT_NE(module, nullptr);
  using HtmlHelpFn = HWND (*)(HWND, LPCWSTR, UINT, DWORD_PTR);
  auto help = pal::ProcCast<HtmlHelpFn>(GetProcAddress(module, "HtmlHelpW"));
  ASSERT_NE(help, nullptr);
  // The handle is just a number to compare; no such window is created.
  HWND caller = reinterpret_cast<HWND>(0x1234);
  EXPECT_EQ(help(caller, W("C:\\driver\\help.chm::/paper.htm"), HH_DISPLAY_TOPIC, 0), caller);
  EXPECT_EQ(help(caller, W("C:\\driver\\help.chm"), HH_HELP_CONTEXT, 11250), caller);
  EXPECT_EQ(help(nullptr, nullptr, HH_CLOSE_ALL, 0), nullptr);
  const std::vector<pal::HtmlHelpCall> calls = pal::RecordedHtmlHelp();
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].file, W("C:\\driver\\help.chm::/paper.htm"));
  EXPECT_EQ(calls[1].command, HH_HELP_CONTEXT);
  EXPECT_EQ(calls[1].data, 11250u);
  EXPECT_EQ(calls[2].command, HH_CLOSE_ALL);
  FreeLibrary(module);
  pal::ClearRecordedHtmlHelp();
}

}  // namespace

TEST(HtmlHelpRecorderTest, AnOpenHelpWindowIsFoundByItsFileUntilAllAreClosed) {
  pal::ClearRecordedHtmlHelp();
  HWND caller = reinterpret_cast<HWND>(0x44);
  EXPECT_EQ(HtmlHelpW(nullptr, W("C:\\help\\ot.chm>main"), HH_GET_WIN_HANDLE, 0), nullptr);
  HtmlHelpW(caller, W("C:\\help\\OT.CHM::/basic.htm"), HH_DISPLAY_TOPIC, 0);
  // Both names reduce to c:\help\ot.chm once the topic or window part is cut off and the letters
  // are lowered, so the earlier display call is found.
  EXPECT_EQ(HtmlHelpW(nullptr, W("c:\\help\\ot.chm>main"), HH_GET_WIN_HANDLE, 0), caller);
  EXPECT_EQ(HtmlHelpW(nullptr, W("c:\\help\\other.chm>main"), HH_GET_WIN_HANDLE, 0), nullptr);
  HtmlHelpW(nullptr, nullptr, HH_CLOSE_ALL, 0);
  // The search runs from the newest call back and stops at HH_CLOSE_ALL before it reaches the
  // display call.
  EXPECT_EQ(HtmlHelpW(nullptr, W("c:\\help\\ot.chm>main"), HH_GET_WIN_HANDLE, 0), nullptr);
  pal::ClearRecordedHtmlHelp();
}
