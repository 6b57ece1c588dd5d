/*
 * Tests which source answers a message box, which boxes are refused, and what the log keeps. Each
 * test shows boxes through MessageBoxW or MessageBoxA and then compares the returned button with
 * the log. Log and script are shared by the process, so the fixture empties both before each test;
 * a presenter is not reset there, and the test that sets one removes it itself.
 */
#include <gtest/gtest.h>

#include <windows.h>
#include "tests/support/MachineRoot.h"

namespace {

class MessageBoxTest : public ottest::MachineRootTest {
 protected:
  // Leftover script entries would answer this test's boxes, and leftover records would upset the
  // log sizes it expects.
  void SetUp() override {
    pal::ClearMessageBoxLog();
    pal::ClearMessageBoxScript();
  }
};

TEST_F(MessageBoxTest, DefaultButtonAnswersUnlessScripted) {
  struct Case {
    UINT type;
    int answer;
  };
  const Case cases[] = {
      {MB_OK, IDOK},
      {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
      {MB_YESNO | MB_ICONQUESTION, IDYES},
      {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
      {MB_YESNO | MB_DEFBUTTON4, IDYES},  // no fourth button: the first
  };
  for (const auto& c : cases) EXPECT_EQ(MessageBoxW(nullptr, W("t"), W("c"), c.type), c.answer) << c.type;

  pal::ScriptMessageBoxAnswer(IDNO);
  EXPECT_EQ(MessageBoxW(nullptr, W("Sure?"), W("Question"), MB_YESNO), IDNO);
  // The one scripted answer was used up by the box before, so the same box now gets its default
  // button.
  EXPECT_EQ(MessageBoxW(nullptr, W("Sure?"), W("Question"), MB_YESNO), IDYES);

  auto log = pal::MessageBoxLog();
  // Five boxes from the table and two questions, which puts the scripted one at index 5.
  ASSERT_EQ(log.size(), 7u);
  EXPECT_EQ(log[5].text, W("Sure?"));
  EXPECT_EQ(log[5].caption, W("Question"));
  EXPECT_EQ(log[5].type, MB_YESNO);
  EXPECT_EQ(log[5].answer, IDNO);
  EXPECT_FALSE(log[5].ansi);
}

TEST_F(MessageBoxTest, BadOwnerOrStyleFails) {
  SetLastError(0);
  EXPECT_EQ(MessageBoxW(reinterpret_cast<HWND>(static_cast<ULONG_PTR>(0x123450)), W("t"), W("c"), MB_OK), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
  SetLastError(0);
  // The low four bits give 9, beyond the seven button sets, which end at index 6.
  EXPECT_EQ(MessageBoxW(nullptr, W("t"), W("c"), 0x9), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_TRUE(pal::MessageBoxLog().empty());
}

TEST_F(MessageBoxTest, AnsiBoxReadsTheAnsiCodePage) {
  // "\x8C\x78" is a Shift-JIS character; in code page 1252 it is two others.
  EXPECT_EQ(MessageBoxA(nullptr, "caf\xE9", "\x8C\x78", MB_OK), IDOK);
  auto log = pal::MessageBoxLog();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_TRUE(log[0].ansi);
  EXPECT_EQ(log[0].text, W("café"));
  // Byte 0x8C is U+0152 in code page 1252 and 0x78 is a plain x, so two characters must come out.
  EXPECT_EQ(log[0].caption, W("\u0152x"));
}

TEST_F(MessageBoxTest, APresenterSeesEachBoxAndAnswersBeforeTheScript) {
  std::vector<pal::MessageBoxRecord> seen;
  int answer = IDNO;
  const pal::MessageBoxPresenter previous =
      pal::SetMessageBoxPresenter([&](const pal::MessageBoxRecord& box, bool& checked) {
        seen.push_back(box);
        checked = true;
        return answer;
      });
  EXPECT_FALSE(previous);
  // Queued but not used yet: the presenter answers the next box, and this entry must survive it.
  pal::ScriptMessageBoxAnswer(IDCANCEL);
  EXPECT_EQ(MessageBoxW(nullptr, W("Change it?"), W("Driver"), MB_YESNO | MB_ICONINFORMATION), IDNO);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].caption, W("Driver"));
  EXPECT_EQ(seen[0].text, W("Change it?"));
  EXPECT_EQ(seen[0].type, static_cast<UINT>(MB_YESNO | MB_ICONINFORMATION));
  EXPECT_FALSE(seen[0].withCheckBox);
  auto log = pal::MessageBoxLog();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].answer, IDNO);
  // The presenter did set checked, but the record has no check box, so the tick is dropped.
  EXPECT_FALSE(log[0].checked) << "a box without a check box is never ticked";

  // A presenter that only watches (0) leaves the box to the script, which
  // kept its answer, then to the default button.
  answer = 0;
  EXPECT_EQ(MessageBoxW(nullptr, W("t"), W("c"), MB_OKCANCEL), IDCANCEL);
  // The queued IDCANCEL went to the box before, so this one falls to the first button.
  EXPECT_EQ(MessageBoxW(nullptr, W("t"), W("c"), MB_OKCANCEL), IDOK);
  EXPECT_EQ(seen.size(), 3u);

  // A bad owner fails before the presenter is asked.
  EXPECT_EQ(MessageBoxW(reinterpret_cast<HWND>(static_cast<ULONG_PTR>(0x123450)), W("t"), W("c"), MB_OK), 0);
  EXPECT_EQ(seen.size(), 3u);

  // Removed, the default button answers again.
  pal::SetMessageBoxPresenter({});
  EXPECT_EQ(MessageBoxW(nullptr, W("t"), W("c"), MB_YESNO), IDYES);
  EXPECT_EQ(seen.size(), 3u);
}

}  // namespace
