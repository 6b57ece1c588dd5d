/*
 * Tests the special-pages reader, writer and entry list. Values come mostly from a separate test
 * encoder, which can also build malformed ones, so a mistake shared by the product's reader and
 * writer would still show. The three sample builders supply the entries, and one comparison
 * function checks every field of what comes back. The tests cover the round trip, the end entry,
 * long and short length bytes, the limits, the writer's refusals and the release of the list.
 */
#include "pf/ddm/SpecialPages.h"

#include <gtest/gtest.h>

#include "tests/support/SpecialPagesEncoder.h"

namespace {

using Otpf::SpecialPageEntry;
using Otpf::SpecialPageEntryList;

// Passes the vector's exact size, so the reader's bounds checks work against the true end of the
// value.
size_t Decode(SpecialPageEntryList& list, const std::vector<BYTE>& value) {
  return Otpf::DecodeSpecialPagesRecords(list, value.data(), value.size());
}

// Serves both covers, which share one layout. Neighbouring fields hold different values, and
// 0x0123 has two different bytes, so a shifted offset or swapped byte order shows up in the
// comparison.
SpecialPageEntry Cover(BYTE type) {
  SpecialPageEntry e;
  e.type = type;
  e.options = 2;
  e.paperSize = 0x0123;
  e.paperColor = 3;
  e.paperType = 4;
  e.printingOptions = 5;
  e.tray = 6;
  e.units = 1;
  e.customLength = 2970;
  e.customWidth = 2100;
  return e;
}

// Sets no printing options or duplex, which an insert record does not carry; they must come back
// as 0.
SpecialPageEntry Insert() {
  SpecialPageEntry e;
  e.type = Otpf::kSpecialPageInsert;
  e.options = 1;
  e.paperSize = 0x0201;
  e.paperColor = 7;
  e.paperType = 8;
  e.tray = 9;
  e.units = 0;
  e.value1 = 3;
  e.value2 = 0x1234;
  e.customLength = 1000;
  e.customWidth = 1500;
  return e;
}

// Leaves options, printing options and tray at 0, since the record has no place for them.
SpecialPageEntry Exception() {
  SpecialPageEntry e;
  e.type = Otpf::kSpecialPageException;
  e.paperSize = 0x0F0E;
  e.paperColor = 1;
  e.paperType = 2;
  e.duplex = 3;
  e.units = 1;
  e.value1 = 5;
  e.value2 = 9;
  e.customLength = 11;
  e.customWidth = 12;
  return e;
}

// An exception page is the one entry that does not come back as written: its tray was 0 and is
// read as kSpecialPageNoTray.
void ExpectSame(const SpecialPageEntry& got, const SpecialPageEntry& want) {
  EXPECT_EQ(got.type, want.type);
  EXPECT_EQ(got.options, want.options);
  EXPECT_EQ(got.paperSize, want.paperSize);
  EXPECT_EQ(got.paperColor, want.paperColor);
  EXPECT_EQ(got.paperType, want.paperType);
  EXPECT_EQ(got.printingOptions, want.printingOptions);
  EXPECT_EQ(got.duplex, want.duplex);
  EXPECT_EQ(got.tray, want.type == Otpf::kSpecialPageException ? Otpf::kSpecialPageNoTray : want.tray);
  EXPECT_EQ(got.units, want.units);
  EXPECT_EQ(got.customLength, want.customLength);
  EXPECT_EQ(got.customWidth, want.customWidth);
  EXPECT_EQ(got.value1, want.value1);
  EXPECT_EQ(got.value2, want.value2);
}

// Mixes all three layouts, so a wrong size for one record would misplace those after it.
TEST(SpecialPagesTest, EncodedRecordsDecodeBackInOrder) {
  const std::vector<SpecialPageEntry> written = {Cover(Otpf::kSpecialPageFrontCover), Insert(),
                                                 Cover(Otpf::kSpecialPageBackCover), Exception()};
  ottest::SpecialPagesEncoder encoder;
  for (const SpecialPageEntry& e : written) encoder.Add(e);
  SpecialPageEntryList list;
  ASSERT_EQ(Decode(list, encoder.Value()), written.size());
  ASSERT_EQ(list.entries.size(), written.size() + 1) << "the records and an end entry";
  for (size_t i = 0; i < written.size(); ++i) {
    SCOPED_TRACE(i);
    const SpecialPageEntry* e = list.Next();
    ASSERT_NE(e, nullptr);
    ExpectSame(*e, written[i]);
  }
  // The end entry is handed out like a record; only the call after it answers null. A reader can
  // therefore stop at either.
  EXPECT_EQ(list.Next()->type, Otpf::kSpecialPageEnd);
  EXPECT_EQ(list.Next(), nullptr);
}

// A value without records is valid: the count is 0 as on failure, but the list holds one end entry
// instead of being empty.
TEST(SpecialPagesTest, OnlyTheEndMarkerGivesAnEndEntry) {
  SpecialPageEntryList list;
  EXPECT_EQ(Decode(list, ottest::SpecialPagesEncoder().Value()), 0u);
  ASSERT_EQ(list.entries.size(), 1u);
  EXPECT_EQ(list.entries[0].type, Otpf::kSpecialPageEnd);
  EXPECT_EQ(list.cursor, 0u);
}

TEST(SpecialPagesTest, CoverThenExceptionCountsTwoAndTheExceptionHasNoTray) {
  SpecialPageEntryList list;
  EXPECT_EQ(Decode(list, ottest::SpecialPagesEncoder().Add(Cover(1)).Add(Exception()).Value()), 2u);
  EXPECT_EQ(list.entries[1].tray, 0x100);
}

// The insert's fields take 17 bytes, but its length byte says 20. The cover then starts at offset
// 24, and reads correctly only if the walk steps by the length byte.
TEST(SpecialPagesTest, ALongerLengthByteSkipsTheExtraBytes) {
  SpecialPageEntryList list;
  const auto value = ottest::SpecialPagesEncoder().Add(Insert(), 20).Add(Cover(2)).Value();
  ASSERT_EQ(Decode(list, value), 2u);
  ExpectSame(list.entries[0], Insert());
  ExpectSame(list.entries[1], Cover(2));
}

TEST(SpecialPagesTest, MalformedValuesLeaveTheListEmpty) {
  const std::vector<BYTE> cover = ottest::SpecialPagesEncoder().Add(Cover(1)).Unterminated();
  // More inserts or exception pages than a list holds, the limit itself loads.
  const auto many = [](const SpecialPageEntry& entry, size_t count) {
    ottest::SpecialPagesEncoder encoder;
    for (size_t i = 0; i < count; ++i) encoder.Add(entry);
    return encoder.Value();
  };
  // Exactly 250 of a kind must load. The second call reuses the filled list, so it also relies on
  // decoding to clear it first.
  SpecialPageEntryList full;
  EXPECT_EQ(Decode(full, many(Insert(), Otpf::kSpecialPagesMaxInserts)), Otpf::kSpecialPagesMaxInserts);
  EXPECT_EQ(Decode(full, many(Exception(), Otpf::kSpecialPagesMaxExceptions)), Otpf::kSpecialPagesMaxExceptions);
  // Each case targets one check. For instance, {3, 16} with 15 more bytes holds all 17 bytes of an
  // insert, so only the length byte, one too small, can refuse it.
  struct Case {
    const char* what;
    std::vector<BYTE> value;
  } cases[] = {
      {"a record of type 5", ottest::SpecialPagesEncoder().Add(Cover(1)).Raw({5, 14}).Raw(std::vector<BYTE>(12, 0)).Value()},
      {"no end marker", cover},
      {"only the head word", {0, 0, 0, 0}},
      {"shorter than the head", {0, 0}},
      {"a record cut by the value's end", std::vector<BYTE>(cover.begin(), cover.end() - 3)},
      {"a length byte running past the end", ottest::SpecialPagesEncoder().Add(Cover(1), 200).Unterminated()},
      {"a length byte of 0", ottest::SpecialPagesEncoder().Raw({1, 0}).Raw(std::vector<BYTE>(12, 0)).Value()},
      {"a length byte below the record's fields",
       ottest::SpecialPagesEncoder().Raw({3, 16}).Raw(std::vector<BYTE>(15, 0)).Value()},
      {"an insert over the limit", many(Insert(), Otpf::kSpecialPagesMaxInserts + 1)},
      {"an exception page over the limit", many(Exception(), Otpf::kSpecialPagesMaxExceptions + 1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SpecialPageEntryList list;
    // Starts with stale entries and a moved cursor, so the checks below prove that a failure
    // resets both.
    list.entries.resize(3);
    list.cursor = 2;
    EXPECT_EQ(Decode(list, c.value), 0u);
    EXPECT_TRUE(list.entries.empty());
    EXPECT_EQ(list.cursor, 0u);
  }
  SpecialPageEntryList list;
  EXPECT_EQ(Otpf::DecodeSpecialPagesRecords(list, nullptr, 10), 0u);
}

// The product's writer against the test writer, an independent one: the
// same bytes, then zeros up to the whole value.
TEST(SpecialPagesTest, TheWriterWritesWhatTheTestWriterWrites) {
  // The fullest list the reader accepts with one cover of each kind.
  const std::vector<SpecialPageEntry> full = [] {
    std::vector<SpecialPageEntry> entries{Cover(Otpf::kSpecialPageFrontCover)};
    for (int i = 0; i < 250; ++i) entries.push_back(Insert());
    for (int i = 0; i < 250; ++i) entries.push_back(Exception());
    entries.push_back(Cover(Otpf::kSpecialPageBackCover));
    return entries;
  }();
  struct Case {
    const char* what;
    std::vector<SpecialPageEntry> entries;
  } cases[] = {
      {"no records", {}},
      {"one of each type",
       {Cover(Otpf::kSpecialPageFrontCover), Insert(), Exception(), Cover(Otpf::kSpecialPageBackCover)}},
      {"inserts only", {Insert(), Insert(), Insert()}},
      {"two covers, 250 inserts and 250 exceptions", full},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ottest::SpecialPagesEncoder oracle;
    for (const SpecialPageEntry& e : c.entries) oracle.Add(e);
    std::vector<BYTE> want = oracle.Value();
    ASSERT_LE(want.size(), Otpf::kSpecialPagesValueSize);
    EXPECT_EQ(Otpf::SpecialPagesRecordsSize(c.entries), want.size());
    want.resize(Otpf::kSpecialPagesValueSize, 0);
    // Filled with 0xAA so that any byte the writer fails to zero after the end marker differs from
    // the expected value.
    std::vector<BYTE> got(Otpf::kSpecialPagesValueSize, 0xAA);
    ASSERT_TRUE(Otpf::EncodeSpecialPagesRecords(c.entries, got.data(), got.size()));
    EXPECT_EQ(got, want);
  }
  // 4 + 2 * 14 + 250 * 17 + 250 * 16 + 1 = 8283; changing a record size or a limit means changing
  // the constant too.
  EXPECT_EQ(Otpf::SpecialPagesRecordsSize(full), Otpf::kSpecialPagesValueSize) << "the value's size is the limits'";
}

// Two inserts need 4 + 17 + 17 + 1 = 39 bytes: 38 must be refused and 39 accepted, with the end
// marker in the last byte.
TEST(SpecialPagesTest, TheWriterRefusesWhatDoesNotFitOrIsNoRecord) {
  std::vector<SpecialPageEntry> entries{Insert(), Insert()};
  std::vector<BYTE> value(4 + 17 + 17, 0xAA);  // no room for the end marker
  EXPECT_FALSE(Otpf::EncodeSpecialPagesRecords(entries, value.data(), value.size()));
  EXPECT_EQ(value, std::vector<BYTE>(value.size(), 0xAA)) << "nothing is written";
  value.push_back(0xAA);
  EXPECT_TRUE(Otpf::EncodeSpecialPagesRecords(entries, value.data(), value.size()));
  EXPECT_EQ(value.back(), 0);
  // Type 0 is the end entry's, which callers may not pass in; 5 and 7 lie past the last known
  // type.
  for (const BYTE type : {BYTE{0}, BYTE{5}, BYTE{7}}) {
    SpecialPageEntry odd;
    odd.type = type;
    std::vector<BYTE> whole(Otpf::kSpecialPagesValueSize, 0xAA);
    EXPECT_FALSE(Otpf::EncodeSpecialPagesRecords({Insert(), odd}, whole.data(), whole.size())) << int{type};
    EXPECT_EQ(Otpf::SpecialPagesRecordsSize({odd}), 0u);
  }
  // An empty list needs only 5 of the 10 bytes, so the null pointer alone causes the refusal.
  EXPECT_FALSE(Otpf::EncodeSpecialPagesRecords({}, nullptr, 10));
}

// Next moves the cursor off 0 first, so its reset is really tested. The standard makes
// shrink_to_fit only a request; the capacity check relies on the library honouring it.
TEST(SpecialPagesTest, ReleaseEmptiesTheList) {
  SpecialPageEntryList list;
  Decode(list, ottest::SpecialPagesEncoder().Add(Cover(1)).Value());
  list.Next();
  list.Release();
  EXPECT_TRUE(list.entries.empty());
  EXPECT_EQ(list.entries.capacity(), 0u);
  EXPECT_EQ(list.cursor, 0u);
}

}  // namespace
