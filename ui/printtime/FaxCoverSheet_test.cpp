// The fax cover page: its frames in PostScript and PCL XL, the cover data
// read from the fax module's packed record, and the layout of its texts.

#include "ui/printtime/FaxCoverSheet.h"

#include <gtest/gtest.h>

#include "tests/support/TextMeasure.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/ModelDoubles.h"
#include "ui/controls/DFaxHandlerProxy.h"

namespace {

using Otui::FaxCoverData;

// Checks the cover page in stages, without a printer. The frames are compared byte by byte through
// PageOf, which joins a prologue and an end with nothing between them and returns the bytes. The
// packed record is made by the proxy's own packing code and read back, so both sides must agree on
// the format. The layout runs with a recording drawer in place of GDI, which also lets a test
// choose the height of a given text.
std::string PageOf(Otui::IDFaxCoverSheetInjection& injection, const std::string& paper, SIZE size, SIZE dpi,
                   bool* begun = nullptr) {
  Otpf::GrowBuffer* page = nullptr;
  EXPECT_TRUE(Otpf::GrowBuffer_Create(page));
  const bool began = injection.BeginPage(paper, size, dpi, page);
  if (begun != nullptr) *begun = began;
  EXPECT_TRUE(injection.EndPage(page));
  std::string bytes(reinterpret_cast<const char*>(page->data), page->length);
  Otpf::GrowBuffer_Free(page);
  return bytes;
}

TEST(FaxCoverFrame, PostScriptTurnsTheDownwardDeviceUnitsOntoThePage) {
  Otui::CDFaxCoverSheetInjection_PS ps;
  // 210000 by 297000 micrometres round to 595 by 842 points, and 72 / 600 gives the 0.12. The
  // height appears twice, as page size and as the shift that puts the origin at the top.
  EXPECT_EQ(PageOf(ps, "A4", SIZE{210000, 297000}, SIZE{600, 600}),
            "%%DFax Cover Sheet\r\nsave\r\n<</PageSize [595 842]>>setpagedevice\r\n0 842 translate\r\n"
            "1.00 -1.00 scale\r\n0.12 0.12 scale\r\nshowpage\r\nrestore\r\n");
  EXPECT_EQ(PageOf(ps, "Letter", SIZE{215900, 279400}, SIZE{300, 300}),
            "%%DFax Cover Sheet\r\nsave\r\n<</PageSize [612 792]>>setpagedevice\r\n0 792 translate\r\n"
            "1.00 -1.00 scale\r\n0.24 0.24 scale\r\nshowpage\r\nrestore\r\n");
}

TEST(FaxCoverFrame, PclXlBeginsAPortraitPageOnlyOnAPaperItNames) {
  Otui::CDFaxCoverSheetInjection_PCL pcl;
  // Built from numbers because the sequences contain zero bytes, which would end a string literal
  // early.
  const auto bytes = [](std::vector<int> values) { return std::string(values.begin(), values.end()); };
  bool begun = false;
  EXPECT_EQ(PageOf(pcl, "A4", SIZE{210000, 297000}, SIZE{600, 600}, &begun),
            bytes({0xC0, 0x00, 0xF8, 0x28, 0xC0, 0x02, 0xF8, 0x25, 0xC0, 0x01, 0xF8, 0x26, 0x43, 0x61, 0x60, 0x44}));
  EXPECT_TRUE(begun);
  EXPECT_EQ(PageOf(pcl, "Letter", SIZE{215900, 279400}, SIZE{600, 600}, &begun),
            bytes({0xC0, 0x00, 0xF8, 0x28, 0xC0, 0x00, 0xF8, 0x25, 0xC0, 0x01, 0xF8, 0x26, 0x43, 0x61, 0x60, 0x44}));
  EXPECT_TRUE(begun);
  // Another paper begins no page: the caller makes none.
  PageOf(pcl, "Legal", SIZE{215900, 355600}, SIZE{600, 600}, &begun);
  EXPECT_FALSE(begun);
}

// A record as the proxy packs what the module filled.
std::vector<BYTE> Packed(Otpf::FaxRecord record) {
  std::vector<BYTE> block(Otpf::ComputePackedFaxRecordSize(record));
  EXPECT_TRUE(Otpf::PackFaxRecord(record, block.data(), static_cast<DWORD>(block.size())));
  return block;
}

TEST(FaxCoverData, StringsAreReadInTheirOrderWithinTheBlock) {
  // Each name has its own null and one more closes the list, which is the empty name the reader
  // stops at. The nulls are added one by one because a literal would be cut at the first.
  std::u16string list = std::u16string(u"Ann") + u'\0' + u"Bob" + u'\0' + u'\0';
  std::u16string s[8] = {u"", u"Carl", u"Call me", u"Sender 32", u"Sender 40", u"Sender 48", u"Sender 56",
                         u"Sender 64"};
  Otpf::FaxRecord record{};
  record.value = 1;
  record.flags[0] = 1;
  record.flags[1] = 1;
  record.flags[2] = 1;
  record.strings[0] = list.data();
  for (size_t i = 1; i < 8; ++i) record.strings[i] = s[i].data();
  const std::vector<BYTE> block = Packed(record);
  FaxCoverData data;
  ASSERT_TRUE(Otui::ReadFaxCoverData(block.data(), block.size(), data));
  EXPECT_EQ(data.paperKind, 1);
  EXPECT_EQ(data.recipientKind, 1);
  EXPECT_EQ(data.senderShown, 1);
  EXPECT_EQ(data.recipients, (std::vector<WString>{u"Ann", u"Bob"}));
  EXPECT_EQ(data.recipient, u"Carl");
  EXPECT_EQ(data.message, u"Call me");
  // Fields 6 and 5 come last and in that order, so a reader that kept the record's order would
  // fail here.
  const WString printed[5] = {u"Sender 32", u"Sender 40", u"Sender 64", u"Sender 56", u"Sender 48"};
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(data.senders[i], printed[i]) << i;

  // Absent strings are empty; a block cut inside a string is refused.
  record.strings[0] = nullptr;
  // Field 4 is the second sender string. With it gone, the string of field 7 must still be read
  // whole, which shows that an absent field takes no room in the block.
  record.strings[4] = nullptr;
  const std::vector<BYTE> fewer = Packed(record);
  ASSERT_TRUE(Otui::ReadFaxCoverData(fewer.data(), fewer.size(), data));
  EXPECT_TRUE(data.recipients.empty());
  EXPECT_EQ(data.senders[1], u"");
  EXPECT_EQ(data.senders[2], u"Sender 64");
  // One byte short of the fixed part, then half of the last terminator missing, then all of it.
  for (size_t cut : {size_t{71}, fewer.size() - 1, fewer.size() - 2}) {
    EXPECT_FALSE(Otui::ReadFaxCoverData(fewer.data(), cut, data)) << cut;
    // At the first cut the data still holds the message from the successful read above, so an
    // empty one shows that a refused block clears it.
    EXPECT_EQ(data.message, u"") << cut;
  }
}

// The cover texts as they are asked to be drawn, at 96 dpi: lines as high
// as the 16-pixel cover font's cell, the box from 48 to 720, from 144 down.
class CoverLayout : public ::testing::Test {
 protected:
  void SetUp() override {
    LOGFONTW font{};
    // Twelve points at 96 dpi, the height the layout works out for itself from the screen's
    // resolution.
    font.lfHeight = -16;
    const char16_t face[] = u"MS Shell Dlg";
    std::copy(std::begin(face), std::end(face), font.lfFaceName);
    // Measured rather than fixed, since the line height depends on the fonts of the machine; the
    // expected boxes are all written in terms of it.
    a = ottest::MeasureText(font, u" ").cy;
    ASSERT_GT(a, 0);
  }
  struct Drawn {
    WString text;
    RECT box;
    UINT format;
    bool bold;
  };
  bool Lay(const FaxCoverData& fax) {
    drawn.clear();
    Otui::FaxCoverDrawRecord record;
    record.fax = &fax;
    record.screen = std::make_unique<Otpf::GDIInfo>();
    // The record's screen is set explicitly so that the expected pixels do not depend on the
    // default resolution.
    record.screen->m_dpiX = record.screen->m_dpiY = 96;
    return Otui::DrawCoverPageText(record, [this](const WString& text, const RECT& box, UINT format, bool bold) {
      // Recorded before the height is looked up, so a text that then reports 0 still appears in
      // the list.
      drawn.push_back({text, box, format, bold});
      const auto it = heights.find(text);
      // One line unless the test gave this text a height. The lookup is by text, so equal texts
      // share it.
      return it != heights.end() ? it->second : a;
    });
  }
  static FaxCoverData Everything() {
    FaxCoverData fax;
    fax.paperKind = 0;
    fax.recipientKind = 1;
    fax.senderShown = 1;
    fax.recipients = {u"A", u"B"};
    fax.message = u"Hello";
    // Already in printing order, as ReadFaxCoverData would leave them, each named after its offset
    // in the record.
    const WString senders[5] = {u"s32", u"s40", u"s64", u"s56", u"s48"};
    std::copy(std::begin(senders), std::end(senders), fax.senders);
    return fax;
  }
  std::vector<Drawn> drawn;
  std::map<WString, int> heights;
  LONG a = 0;  // one line
};

TEST_F(CoverLayout, SenderRecipientsAndMessageFollowEachOtherDownThePage) {
  ASSERT_TRUE(Lay(Everything()));
  // Without string modules the titles and labels are empty texts.
  struct Expected {
    WString text;
    LONG top, bottom;
    UINT format;
    bool bold;
  };
  // The sender block is a title and five lines plus half a line of space; the recipients are a
  // title and one line plus the same space. With a line of 16 pixels, s is 144 + 96 + 8 = 248 and
  // m is 248 + 32 + 8 = 288. The halves are kept apart because a / 2 rounds down for an odd
  // height.
  const LONG s = 144 + 6 * a + a / 2, m = s + 2 * a + a / 2;  // recipients' and message's titles
  const Expected expected[] = {
      {u"", 144, 144 + a, 0, true},
      {u"s32", 144 + a, 144 + 2 * a, 0, false},
      {u"s40", 144 + 2 * a, 144 + 3 * a, 0, false},
      {u"s64", 144 + 3 * a, 144 + 4 * a, 0, false},
      {u"s56", 144 + 4 * a, 144 + 5 * a, 0, false},
      {u"s48", 144 + 5 * a, 144 + 6 * a, 0, false},
      {u"", s, s + a, 0, true},
      {u"A B", s + a, s + a + 25 * a, DT_WORDBREAK, false},
      {u"", m, m + a, 0, true},
      {u"Hello", m + a, m + a + 15 * a, DT_WORDBREAK, false},
  };
  ASSERT_EQ(drawn.size(), std::size(expected));
  for (size_t i = 0; i < drawn.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(drawn[i].text, expected[i].text);
    EXPECT_EQ(drawn[i].box.left, 48);
    EXPECT_EQ(drawn[i].box.right, 720);
    EXPECT_EQ(drawn[i].box.top, expected[i].top);
    EXPECT_EQ(drawn[i].box.bottom, expected[i].bottom);
    EXPECT_EQ(drawn[i].format, expected[i].format);
    EXPECT_EQ(drawn[i].bold, expected[i].bold);
  }
}

TEST_F(CoverLayout, BlocksWithoutTextAreSkippedAndANothingDrawnEndsTheRest) {
  FaxCoverData fax = Everything();
  fax.senderShown = 0;
  fax.recipientKind = 2;  // one recipient, but none named
  ASSERT_TRUE(Lay(fax));
  // The message's title and the message; it starts at 144 because skipped blocks leave no gap.
  ASSERT_EQ(drawn.size(), 2u);
  EXPECT_EQ(drawn[1].text, u"Hello");
  EXPECT_EQ(drawn[0].box.top, 144);

  // One named recipient: one line, not clipped.
  fax.recipient = u"Carl";
  ASSERT_TRUE(Lay(fax));
  ASSERT_EQ(drawn.size(), 4u);
  EXPECT_EQ(drawn[1].text, u"Carl");
  EXPECT_EQ(drawn[1].box.bottom - drawn[1].box.top, a);
  EXPECT_EQ(drawn[1].format, UINT{DT_WORDBREAK | DT_NOCLIP});

  // A line that draws nothing fails the texts; nothing after it is drawn.
  heights[u"Carl"] = 0;
  EXPECT_FALSE(Lay(fax));
  // The recipient's title and the failing name. The message is not even asked for.
  EXPECT_EQ(drawn.size(), 2u);

  // Nothing to say: nothing drawn.
  EXPECT_TRUE(Lay(FaxCoverData{}));
  EXPECT_TRUE(drawn.empty());
}

TEST_F(CoverLayout, TheMessageStopsAboveTheFootOfItsPaper) {
  FaxCoverData fax = Everything();
  fax.senderShown = 0;
  // The recipients take the page down to 9 inches for the message.
  heights[u"A B"] = 864 - 144 - 2 * a - a / 2;
  // The limits show only if fifteen lines would pass them: from 864 down to 1075 is 211 pixels, so
  // the line must be at least 15 high. Kind 2 has no limit and keeps all fifteen lines.
  for (const auto& [kind, foot] : std::vector<std::pair<BYTE, LONG>>{{1, 1008}, {0, 1075}, {2, 864 + 15 * a}}) {
    fax.paperKind = kind;
    ASSERT_TRUE(Lay(fax));
    ASSERT_EQ(drawn.size(), 4u);
    EXPECT_EQ(drawn[3].box.top, 864) << int{kind};
    EXPECT_EQ(drawn[3].box.bottom, foot) << int{kind};
  }
}

TEST(FaxCoverGeometry, ThePaperOfTheRecordInScreenPixels) {
  ottest::FakeDeviceModelMgr model;
  model.optionAttributes[{"PaperSize", "Letter", "PaperDimension"}] = {"215900", "279400"};
  // In the attribute's own order of bottom, top, right, left; the checks on left and right below
  // depend on the reordering.
  model.optionAttributes[{"PaperSize", "Letter", "ImageableArea"}] = {"275166", "4233", "211666", "4233"};
  FaxCoverData fax;
  fax.paperKind = 1;
  SIZE paper{};
  RECT printable{};
  ASSERT_TRUE(Otui::CFaxCoverSheetJobGenerator::GetPageGeometry(&model, fax, paper, printable));
  // 215900 micrometres are 8.5 inches, and 8.5 * 96 is 816.
  EXPECT_EQ(Otpf::MicronsToPixels(paper.cx, 96), 816);
  EXPECT_EQ(Otpf::MicronsToPixels(paper.cy, 96), 1056);
  EXPECT_EQ(printable.left, 4233);
  EXPECT_EQ(printable.right, 211666);
  EXPECT_EQ(Otui::CFaxCoverSheetJobGenerator::GetPaperName(fax), "Letter");
  fax.paperKind = 0;
  EXPECT_EQ(Otui::CFaxCoverSheetJobGenerator::GetPaperName(fax), "A4");
  // The model holds no entries for A4, so a known name alone is not enough.
  EXPECT_FALSE(Otui::CFaxCoverSheetJobGenerator::GetPageGeometry(&model, fax, paper, printable));
  fax.paperKind = 2;
  EXPECT_EQ(Otui::CFaxCoverSheetJobGenerator::GetPaperName(fax), "");
}

TEST(FaxCoverGenerator, WithoutAModelPrinterOrDevmodeTheResultIsEmpty) {
  Otui::CFaxCoverSheetJobGenerator generator;
  Otpf::GrowBuffer* page = nullptr;
  // The printer handle is a dummy value; it is not used, because the missing data manager ends the
  // call first.
  generator.Generate(page, nullptr, reinterpret_cast<HANDLE>(1), FaxCoverData{}, nullptr);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->length, 0u);
  // The buffer has its room although nothing was written, so it was created before the arguments
  // were checked and the caller must free it.
  EXPECT_EQ(page->capacity, 1024u);
  Otpf::GrowBuffer_Free(page);
}

}  // namespace
