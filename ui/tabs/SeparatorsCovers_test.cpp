// The separator pages: the page line's parse, the line as the person typed
// it against the pages the model keeps sorted, and the covers and
// separators dialog's checks when the line is left and on OK.

#include "ui/tabs/SeparatorsCovers.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "pf/model/DataQueries.h"
#include "ui/tabs/TabsTestSupport.h"

namespace {

// One line with the code and the pages expected of it; the pages count for valid lines alone.
struct ParseCase {
  const char* line;
  int code;
  std::vector<int> pages;
};

// Repeated pages are kept and empty places between commas skipped, so ",,7,," gives one page,
// while a line of nothing but commas is a fault. Pages run from 2 to 9999, and leading zeros do
// not count against the length: "0009999" is 9999. Twenty pages fit, the twenty-first is one too
// many.
TEST(SeparatorLineTest, ParseTellsEachFaultAndKeepsTheTypedOrder) {
  const std::vector<int> twenty{2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21};
  const ParseCase cases[] = {
      {"", Otpf::kSeparatorLineValid, {}},
      {"12,5,5", Otpf::kSeparatorLineValid, {12, 5, 5}},
      {",,7,,", Otpf::kSeparatorLineValid, {7}},
      {"0009999", Otpf::kSeparatorLineValid, {9999}},
      {"2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21", Otpf::kSeparatorLineValid, twenty},
      {"2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22", Otpf::kSeparatorLineTooMany, {}},
      {",", Otpf::kSeparatorLineCommasOnly, {}},
      {",,,", Otpf::kSeparatorLineCommasOnly, {}},
      {"3, 4", Otpf::kSeparatorLineBadCharacter, {}},
      {"3;4", Otpf::kSeparatorLineBadCharacter, {}},
      {"1", Otpf::kSeparatorLineOutOfRange, {}},
      {"0", Otpf::kSeparatorLineOutOfRange, {}},
      {"10000", Otpf::kSeparatorLineOutOfRange, {}},
      // Twelve digits would wrap in 32 bits into the range (4294967301 is 5).
      {"4294967301", Otpf::kSeparatorLineOutOfRange, {}},
      {"100000000002", Otpf::kSeparatorLineOutOfRange, {}},
  };
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(c.line);
    std::vector<int> pages;
    const int code = Otpf::ParseSeparatorLine(pal::utf::ToUtf16(c.line), pages);
    EXPECT_EQ(code, c.code);
    // What a faulty line leaves in the vector is not part of what is tested.
    if (code == Otpf::kSeparatorLineValid) {
      EXPECT_EQ(pages, c.pages);
    }
  }
}

constexpr int kLineBox = 5900;

// Opens the sample sheet with separators on and compares the twenty stored locations and the
// captions of the messages shown.
class SeparatorsCoversTest : public ottest::SampleDialogTest {
 protected:
  void SetUp() override {
    ottest::SampleDialogTest::SetUp();
    OpenSampleSheet();
    // The separators' pages are typed once separators are inserted.
    ASSERT_EQ(Data().SetOptionString("InsertSeparators", "True"), S_OK);
  }
  // Reads SeparatorLocation01 to SeparatorLocation20 in order. Starting from -1 keeps a slot whose
  // read leaves the variable alone apart from an empty slot, which holds 0.
  std::vector<LONG> Pages() {
    std::vector<LONG> pages;
    for (int i = 1; i <= 20; ++i) {
      char name[32];
      snprintf(name, sizeof name, "SeparatorLocation%02d", i);
      LONG page = -1;
      GetOptionInt(Data(), name, page);
      pages.push_back(page);
    }
    return pages;
  }
  // Pads the expected pages with zeros to the twenty slots: {5, 5, 12} is followed by seventeen
  // zeros.
  static std::vector<LONG> Stored(std::vector<LONG> first) {
    first.resize(20, 0);
    return first;
  }
  // Counts the logged messages whose caption is the string of this id, so a test need not hold the
  // caption's text. The count runs since the log was last cleared.
  size_t MessagesWith(UINT captionId) {
    WString caption;
    EXPECT_TRUE(LoadStringCaption(captionId, caption));
    const std::string wanted = pal::utf::ToUtf8(caption);
    const std::vector<std::string> captions = Captions();
    return static_cast<size_t>(std::count(captions.begin(), captions.end(), wanted));
  }
  bool LoadStringCaption(UINT id, WString& text) {
    WString modules;
    if (!Data().GetResourceDlls("String", modules)) return false;
    return Data().LoadStringFromList(modules, id, text);
  }
  std::string Flag() { return Option("IsOpenSeparatorsCoversDialog"); }
};

// Tab stores "12,5,5" as 5, 5, 12 while the box keeps the typed order. The second line is shorter,
// so its store must also empty the slots the first one filled.
TEST_F(SeparatorsCoversTest, ALineIsStoredSortedAndStaysAsTyped) {
  const INT64 result = OpenDialog("DLG_D008_SeparatorsCovers", [&](pal::ScriptedUser& user, HWND root) {
    EXPECT_EQ(Flag(), "True");
    HWND line = GetDlgItem(root, kLineBox);
    ASSERT_NE(line, nullptr);
    ASSERT_TRUE(user.Type(line, W("12,5,5")));
    ASSERT_TRUE(user.PressTab(line));
    EXPECT_EQ(Pages(), Stored({5, 5, 12}));
    EXPECT_EQ(TextOf(line), W("12,5,5"));
    // No Tab here: pressing OK straight from the box must store the line as well.
    ASSERT_TRUE(user.Type(line, W(",,7,,")));
    user.PressOk(root);
  });
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(Pages(), Stored({7}));
  EXPECT_EQ(Flag(), "False");
  EXPECT_TRUE(Captions().empty());
}

// Each row first stores 20 and 30 from "30,20", so that the faulty line has stored pages to fall
// back to.
TEST_F(SeparatorsCoversTest, AnInvalidLineShowsItsMessageAndTheStoredPagesAgain) {
  struct Case {
    const char* line;
    UINT caption;
  };
  for (const Case& c : {Case{"1", 4043}, Case{"10000", 4043}, Case{"3, 4", 4043}, Case{",", 4043},
                        Case{"2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22", 4045}}) {
    SCOPED_TRACE(c.line);
    // Clearing for each row lets the count below stand for this row's line alone.
    pal::ClearMessageBoxLog();
    OpenDialog("DLG_D008_SeparatorsCovers", [&](pal::ScriptedUser& user, HWND root) {
      HWND line = GetDlgItem(root, kLineBox);
      ASSERT_TRUE(user.Type(line, W("30,20")));
      ASSERT_TRUE(user.PressTab(line));
      ASSERT_TRUE(user.Type(line, pal::utf::ToUtf16(c.line)));
      ASSERT_TRUE(user.PressTab(line));
      EXPECT_EQ(TextOf(line), W("20,30")) << "the stored pages, sorted";
      EXPECT_EQ(GetFocus(), line);
      // The box now holds "20,30", which parses, so OK can end the dialog and stores the same
      // pages again.
      user.PressOk(root);
    });
    // Exactly one: neither the message box taking the focus nor the later OK may report the fault
    // again.
    EXPECT_EQ(MessagesWith(c.caption), 1u);
    EXPECT_EQ(Pages(), Stored({20, 30}));
  }
}

TEST_F(SeparatorsCoversTest, OkWithSeparatorsOnNeedsALine) {
  ASSERT_EQ(Data().SetOptionString("InsertSeparators", "True"), S_OK);
  bool stayed = false;
  const INT64 result = OpenDialog("DLG_D008_SeparatorsCovers", [&](pal::ScriptedUser& user, HWND root) {
    user.PressOk(root);
    stayed = !user.HasEnded(root);
    EXPECT_EQ(GetFocus(), GetDlgItem(root, kLineBox));
    // A refused OK leaves the dialog running, and OpenDialog would not return without this Cancel.
    if (stayed) user.PressCancel(root);
  });
  EXPECT_TRUE(stayed);
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_EQ(MessagesWith(4043), 1u);

  // With separators off an empty line is no reason to stay.
  pal::ClearMessageBoxLog();
  ASSERT_EQ(Data().SetOptionString("InsertSeparators", "False"), S_OK);
  EXPECT_EQ(OpenDialog("DLG_D008_SeparatorsCovers", [&](pal::ScriptedUser& user, HWND root) { user.PressOk(root); }),
            IDOK);
  EXPECT_TRUE(Captions().empty());
}

// The generic device texts skip their check for the Cancel button; the
// page line does not.
TEST_F(SeparatorsCoversTest, LeavingTheLineForCancelStillChecksIt) {
  const INT64 result = OpenDialog("DLG_D008_SeparatorsCovers", [&](pal::ScriptedUser& user, HWND root) {
    ASSERT_TRUE(user.Type(GetDlgItem(root, kLineBox), W("3, 4")));
    user.PressCancel(root);
    // The check's message and the returned focus can use up the first press, so a second one ends
    // the dialog if it is still open.
    if (!user.HasEnded(root)) user.PressCancel(root);
  });
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_EQ(MessagesWith(4043), 1u);
  // The sheet started with no pages and the faulty line was not written, so all twenty slots are
  // still 0.
  EXPECT_EQ(Pages(), Stored({}));
}

}  // namespace
