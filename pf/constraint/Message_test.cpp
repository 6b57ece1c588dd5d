// The message box builder: paragraphs formatted with their own inserts and
// joined as written, texts loaded by id, and the two boxes it shows through
// the stand-in (answers scripted, boxes recorded).

#include <gtest/gtest.h>

#include <shlwapi.h>
#include <windows.h>
#include "pf/constraint/Message.h"
#include "pf/constraint/MessageTestSupport.h"
#include "tests/support/MachineRoot.h"

namespace {

using Otpf::CMessage;

constexpr WCHAR kMessageModules[] = W("one.dll,two.dll");

// The recorded boxes are reached through free functions, not through the fixture, so they are
// reset before and after each test. Without that, the box counts below would include boxes of an
// earlier test.
class MessageTest : public ottest::MachineRootTest {
 protected:
  void SetUp() override {
    msgtest::ResetBoxes();
    // Id 11 takes two inserts and id 12 is nothing but line feeds. The tests use 999 as an id that
    // is not here, so keep it free.
    m_data.strings = {{10, W("Caption")}, {11, W("Hello %1, %2.")}, {12, W("\n\n")}};
  }
  void TearDown() override { msgtest::ResetBoxes(); }

  msgtest::MessageDataMgr m_data;
};

TEST_F(MessageTest, ParagraphsAreFormattedWithTheirOwnInsertsAndJoinedAsWritten) {
  struct Case {
    const char* what;
    std::vector<Otpf::MessagePart> parts;
    // The whole text expected from all parts of the row, in the order they are added.
    WString joined;
  };
  const Case cases[] = {
      {"no inserts: markers and escapes stay", {{W("100%1 %% %n"), {}}}, W("100%1 %% %n")},
      {"one insert", {{W("value %1."), {W("A4")}}}, W("value A4.")},
      {"inserts by number, in any order", {{W("%2-%1"), {W("a"), W("b")}}}, W("b-a")},
      {"inserts are plain texts", {{W("[%1]"), {W("%2 %%")}}}, W("[%2 %%]")},
      {"no separator", {{W("a"), {}}, {W("b"), {}}}, W("ab")},
      {"two line feeds end the line and add an empty one", {{W("a"), {}}, {W("\n\n"), {}}, {W("b"), {}}},
       W("a\n\nb")},
      {"line breaks of a formatted text stay", {{W("%1\nnext"), {W("x")}}}, W("x\nnext")},
      // More inserts than arguments: the missing ones show empty instead of
      // reading past the arguments.
      {"missing inserts are empty", {{W("%1|%2|%12"), {W("x")}}}, W("x||")},
      {"a text the formatter refuses adds nothing", {{W("a%1!*d!"), {W("x")}}, {W("b"), {}}}, W("b")},
      {"an empty text with inserts adds nothing", {{W(""), {W("x")}}, {W("b"), {}}}, W("b")},
  };
  for (const Case& c : cases) {
    // Each row needs a message of its own: AddText appends, so a shared one would carry the
    // paragraphs of earlier rows into this result.
    CMessage message(&m_data, kMessageModules, nullptr, MB_OK);
    for (const auto& part : c.parts) message.AddText(part.text, part.arguments);
    EXPECT_EQ(message.BuildText(), c.joined) << c.what;
  }
}

TEST_F(MessageTest, ShowUsesTheStyleCaptionAndJoinedText) {
  CMessage message(&m_data, kMessageModules, nullptr, MB_YESNO | MB_ICONINFORMATION);
  EXPECT_TRUE(message.LoadCaption(10));
  message.AddTextById(11, {W("you"), W("there")});
  message.AddTextById(12, {});
  // Scripts one answer, which the first Show uses up; the second Show below gets IDYES without a
  // script.
  pal::ScriptMessageBoxAnswer(IDNO);
  EXPECT_EQ(message.Show(), IDNO);
  const auto boxes = msgtest::Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, W("Caption"));
  // Id 11 becomes "Hello you, there." from its two inserts, then the two line feeds of id 12
  // follow with nothing put between.
  EXPECT_EQ(boxes[0].text, W("Hello you, there.\n\n"));
  // MB_YESNO (4) plus MB_ICONINFORMATION (64): the style reaches the box unchanged.
  EXPECT_EQ(boxes[0].type, 68u);
  EXPECT_FALSE(boxes[0].withCheckBox);
  // Texts come from the list the message was made with.
  for (const WString& list : m_data.loadedLists) EXPECT_EQ(list, kMessageModules);
  // Nothing clears the paragraphs: a second show shows the same text.
  EXPECT_EQ(message.Show(), IDYES);
  EXPECT_EQ(msgtest::Boxes().back().text, W("Hello you, there.\n\n"));
}

TEST_F(MessageTest, AnIdNoModuleHoldsKeepsTheCaptionAndAddsAnEmptyParagraph) {
  CMessage message(&m_data, kMessageModules, nullptr, MB_OK);
  message.SetCaption(W("Before"));
  EXPECT_FALSE(message.LoadCaption(999));
  EXPECT_EQ(message.GetCaption(), W("Before"));
  // The failed load still adds a paragraph, with empty text and its insert kept. It formats to
  // nothing, so the box shows only "kept".
  message.AddTextById(999, {W("lost")});
  message.AddText(W("kept"), {});
  ASSERT_EQ(message.GetParts().size(), 2u);
  EXPECT_EQ(message.GetParts()[0].text, W(""));
  EXPECT_EQ(message.GetParts()[0].arguments, std::vector<WString>{W("lost")});
  EXPECT_EQ(message.Show(), IDOK);
  ASSERT_EQ(msgtest::Boxes().size(), 1u);
  EXPECT_EQ(msgtest::Boxes()[0].text, W("kept"));
}

TEST_F(MessageTest, TheCheckBoxBoxAddsOneLineFeedAndRemembersATickedAnswer) {
  CMessage message(&m_data, kMessageModules, nullptr, MB_YESNO | MB_ICONINFORMATION);
  message.LoadCaption(10);
  message.AddText(W("Go on?"), {});
  pal::ScriptMessageBoxAnswer(IDYES, true);
  // The first argument differs from the scripted answer, so getting IDYES shows that the result
  // came from the box.
  EXPECT_EQ(message.ShowWithCheck(IDOK, W("printer-1")), IDYES);
  auto boxes = msgtest::Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_TRUE(boxes[0].withCheckBox);
  // The line feed at the end is added for the check box variant only; Show passes the joined text
  // as it is.
  EXPECT_EQ(boxes[0].text, W("Go on?\n"));
  EXPECT_EQ(boxes[0].caption, W("Caption"));
  EXPECT_EQ(boxes[0].registryValue, W("printer-1"));
  EXPECT_EQ(boxes[0].type, 68u);
  // Ticked before: nothing is shown and the answer given then is the answer.
  EXPECT_EQ(message.ShowWithCheck(IDOK, W("printer-1")), IDYES);
  EXPECT_EQ(msgtest::Boxes().size(), 1u);
  // Another value name is asked again.
  EXPECT_EQ(message.ShowWithCheck(IDOK, W("printer-2")), IDYES);
  // The count is what proves the second box: a remembered answer would also have been IDYES.
  EXPECT_EQ(msgtest::Boxes().size(), 2u);
}

TEST_F(MessageTest, WithoutADataManagerNothingLoadsAndTheBoxStillShows) {
  CMessage message(nullptr, kMessageModules, nullptr, MB_OK);
  EXPECT_FALSE(message.LoadCaption(10));
  message.AddTextById(11, {W("x")});
  EXPECT_EQ(message.Show(), IDOK);
  EXPECT_EQ(msgtest::Boxes().size(), 1u);
}

TEST_F(MessageTest, AFailingBoxAnswersZero) {
  // The owner is a made-up handle, which makes the box fail. Show passes on the 0, a value no
  // button has.
  CMessage message(&m_data, kMessageModules, reinterpret_cast<HWND>(0x1234), MB_OK);
  message.AddText(W("x"), {});
  EXPECT_EQ(message.Show(), 0);
}

}  // namespace
