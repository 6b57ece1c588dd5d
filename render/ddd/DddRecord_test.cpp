/*
 * Round-trip tests for the reading of typed device-data records. Each test builds record bodies
 * with a writer, writes them out as a file pair in a mapped driver folder, opens the pair into two
 * stores and reads records back by type and id, by option value or by property id. The fixture
 * holds both stores and closes them after the test, while the tests free the records themselves
 * and do so first, since table rows point into a store's copy. Most bodies are well formed; the
 * last test feeds counts and lengths that run past the copy and expects the whole record to be
 * refused.
 */
#include "render/ddd/DddRecord.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "pal/base/machine.h"
#include "render/ddd/DddWriter.h"
#include "tests/support/MachineRoot.h"

namespace {

using namespace Otrender;
using Otrender::DddBytes;
using Otrender::DddWriter;

// A paper entry (type 10) up to the byte before id D.
DddBytes RecordPaperHead(const std::string& name, uint16_t a, uint16_t c, uint16_t b) {
  // Name, byte, three ids and two fixed numbers make the seven fields expected below level 512.
  // The ids go in file order A, C, B, so record B is the third, which kDddPairB = 2 picks.
  return DddBytes().Text(name).U8(1).U16(a).U16(c).U16(b).U16(11).U16(12);
}

// Name, three numbers, two lists, value and a closing number: eight fields in a full read, with
// the value at index 6. The short read keeps five of them and has the value at index 3.
DddBytes RecordOption(const std::string& name, const DddBytes& value) {
  DddBytes option;
  option.Text(name).U16(1).U16(2).U16(3).List515({4, 5}).List515({}).Raw(value.bytes).U16(0);
  return option;
}

// The option ids go into the first of the three lists. After name, byte and two numbers that is
// field 4, the position of kDddFeatureOptions.
DddBytes RecordFeature(const std::string& name, const std::vector<uint16_t>& options) {
  return DddBytes().Text(name).U8(0).U16(0).U16(0).List515(options).List515({}).List515({}).U16(0).Text("");
}

// Both stores start zeroed, because opening does not clear what a store already holds.
class DddRecordTest : public ottest::MachineRootTest {
 protected:
  void SetUp() override { std::filesystem::create_directories(pal::MapPath(W("C:\\Drivers"))); }
  WORD Open(const DddWriter& writer) {
    // The writer gets the mapped host path without an extension, the opener the Windows path with
    // ".ddd"; both must lead to the same folder. The overlay's path is derived from the second.
    writer.WriteFiles(pal::MapPath(W("C:\\Drivers")) + "/records");
    return DddOpenDeviceData(W("C:\\Drivers\\records.ddd"), &ddd, &cdd);
  }
  // The overlay goes first because it borrows the cache that the first store frees. The level loop
  // also calls this by hand, so it has to bear a second run on zeroed stores.
  void TearDown() override {
    DddCloseStore(&cdd);
    DddCloseStore(&ddd);
  }
  // A writer with size pairs 1 to 4 and a paper entry 100 of the level.
  static DddWriter PaperWriter(uint32_t level) {
    DddWriter writer;
    writer.level = level;
    // Record n holds n * 10 to n * 10 + 3, so each number tells its record and its place: 33 can
    // only be the last word of record 3.
    for (uint16_t id = 1; id <= 4; ++id)
      writer.Add(17, id, DddBytes().U16(id * 10).U16(id * 10 + 1).U16(id * 10 + 2).U16(id * 10 + 3));
    DddBytes paper = RecordPaperHead("A4", 1, 2, 3);
    // These steps must match the reader's: from level 512 a byte and id D follow, from 1280 one
    // more number. That gives 7, 9 and 10 fields.
    if (level >= 512) paper.U8(9).U16(4);
    if (level >= 1280) paper.U16(77);
    // The last argument puts the entry in the overlay while the size pairs stay in the base file,
    // so resolving the ids has to cross from one store to the other.
    writer.Add(10, 100, paper, true);
    return writer;
  }
  DddStore ddd{};
  DddStore cdd{};
};

TEST_F(DddRecordTest, PaperEntriesByLevel) {
  struct Case {
    uint32_t level;
    WORD fields;
    BYTE pairs;
  };
  // 511 and 512 lie on either side of the step that adds two fields and the fourth pair. 1280 adds
  // a number but no pair.
  const Case cases[] = {{511, 7, 3}, {512, 9, 4}, {1280, 10, 4}};
  for (const Case& c : cases) {
    ASSERT_EQ(Open(PaperWriter(c.level)), kDddOk);
    DddRecord* paper = nullptr;
    ASSERT_EQ(DddFindRecord(TRUE, &ddd, &cdd, 10, 100, &paper), kDddOk) << c.level;
    EXPECT_EQ(paper->location, 1);  // from the overlay
    EXPECT_EQ(paper->fieldCount, c.fields);
    EXPECT_EQ(paper->pairCount, c.pairs);
    EXPECT_EQ(WString(paper->fields[kDddPaperName].text), W("A4"));
    if (c.level >= 1280) {
      EXPECT_EQ(paper->fields[9].number, 77u);
    }
    const WORD* first = nullptr;
    const WORD* second = nullptr;
    ASSERT_EQ(DddGetPaperRecords(paper, &first, &second), kDddOk);
    // Record 3 holds 30, 31, 32 and 33; the first two come back through `first`, the last two
    // through `second`.
    EXPECT_EQ(first[0], 30);  // record B is the third id
    EXPECT_EQ(second[1], 33);
    // The wrong type frees nothing but clears the pointer.
    DddRecord* alias = paper;
    // A copy of the pointer takes the failing call, so `paper` still names the record for the real
    // free below.
    EXPECT_EQ(DddFreeRecord(&alias, 11), kDddBad);
    EXPECT_EQ(alias, nullptr);
    EXPECT_EQ(DddFreeRecord(&paper, 10), kDddOk);
    EXPECT_EQ(paper, nullptr);
    // Each round opens a new file pair, so the stores are closed and then zeroed: closing leaves
    // members such as `base` and `level` as they were.
    TearDown();
    ddd = {};
    cdd = {};
  }
}

// A paper entry is only handed out with all the size pairs it names. The entry itself is intact
// here, yet one absent pair fails the read.
TEST_F(DddRecordTest, APaperEntryWhoseSizesAreMissingFails) {
  DddWriter writer = PaperWriter(1280);
  writer.records.erase(writer.records.begin() + 2);  // pair 3 (record B)
  ASSERT_EQ(Open(writer), kDddOk);
  // Starts as a pointer that is not null, so the check after the failed read shows that the read
  // cleared it.
  DddRecord* paper = reinterpret_cast<DddRecord*>(this);
  EXPECT_EQ(DddFindRecord(TRUE, &ddd, &cdd, 10, 100, &paper), kDddNotFound);
  EXPECT_EQ(paper, nullptr);
  const WORD* first = nullptr;
  const WORD* second = nullptr;
  DddRecord* sizes = nullptr;
  // A type-17 record is a size pair and no paper entry, so asking it for paper sizes is refused
  // and gives no pointer.
  ASSERT_EQ(DddFindRecord(FALSE, &ddd, &cdd, 17, 1, &sizes), kDddOk);
  EXPECT_EQ(DddGetPaperRecords(sizes, &first, &second), kDddBad);
  EXPECT_EQ(first, nullptr);
  DddFreeRecord(&sizes, -1);
}

// Reads the same options short and full. The value's field index differs between the two, which
// DddOptionValue has to allow for.
TEST_F(DddRecordTest, OptionValuesShortAndFull) {
  DddWriter writer;
  writer.Add(13, 1, RecordOption("On", DddBytes().BoolValue(true, 3)));
  writer.Add(13, 2, RecordOption("Count", DddBytes().NumberValue(600)));
  writer.Add(13, 3, RecordOption("Name", DddBytes().TextValue("Letter")));
  writer.Add(13, 4, RecordOption("Empty", DddBytes().NoValue(4)));
  writer.Add(13, 5, RecordOption("Word", DddBytes().RawValue(3, {0x34, 0x12})));
  writer.Add(13, 6, RecordOption("Real", DddBytes().RawValue(7, {0, 0, 0xC0, 0x3F})));
  ASSERT_EQ(Open(writer), kDddOk);
  for (BOOL load : {FALSE, TRUE}) {
    DddRecord* option = nullptr;
    ASSERT_EQ(DddFindRecord(load, &ddd, &cdd, 13, 1, &option), kDddOk);
    EXPECT_EQ(option->fieldCount, load ? 8 : 5);
    const DddTypedValue* value = DddOptionValue(option);
    EXPECT_EQ(value->size, 4);  // one byte in the file, reported as 32 bits
    EXPECT_EQ(value->number, 1u);
    // The value reports 4 bytes but takes only one in the file, so this checks that reading went
    // on by the stored length.
    EXPECT_EQ(option->fields[load ? 7 : 4].number, 0u);  // the field after the value
    if (load) {
      EXPECT_EQ(option->fields[4].count, 2);
    }
    DddFreeRecord(&option, -1);
    ASSERT_EQ(DddFindRecord(load, &ddd, &cdd, 13, 4, &option), kDddOk);
    EXPECT_EQ(DddOptionValue(option)->size, 0);
    DddFreeRecord(&option, -1);
  }
}

// The option's type decides how the caller's value is compared, and the caller's size decides
// whether there are enough bytes to compare.
TEST_F(DddRecordTest, OptionsFoundByValue) {
  DddWriter writer;
  writer.Add(13, 1, RecordOption("On", DddBytes().BoolValue(true)));
  writer.Add(13, 2, RecordOption("Count", DddBytes().NumberValue(600)));
  writer.Add(13, 3, RecordOption("Name", DddBytes().TextValue("Letter")));
  writer.Add(13, 4, RecordOption("Word", DddBytes().RawValue(3, {0x34, 0x12})));
  writer.Add(13, 5, RecordOption("Real", DddBytes().RawValue(7, {0, 0, 0xC0, 0x3F})));
  writer.Add(13, 6, RecordOption("Other", DddBytes().RawValue(9, {1, 2})));
  // A search that matches none of the six still has to deal with id 40, and the cases below expect
  // kDddNotFound from it, not an error.
  writer.Add(3, 4200, RecordFeature("Feature", {1, 2, 3, 4, 5, 6, 40}));  // 40: no such row
  writer.Add(4, 274, DddBytes().Text("Shared").U8(0).U16(0).U16(0).List515({}).List515({}).List515({}).U16(0).Text("x"));
  ASSERT_EQ(Open(writer), kDddOk);
  DddRecord* feature = nullptr;
  ASSERT_EQ(DddFindRecord(TRUE, &ddd, &cdd, 3, 4200, &feature), kDddOk);
  const DWORD six = 600, one = 1, missing = 5;
  const DWORD word = 0x1234;  // read as 16 bits; other options read 32
  const float real = 1.5f;
  // A text's end may lie at its size, not at a zero character.
  const WCHAR letterUnended[] = {u'L', u'e', u't', u't', u'e', u'r'};
  const WCHAR* const letter = W("Letter");
  const WCHAR* const longer = W("Letters");
  const WCHAR* const shorter = W("Lett");
  struct Case {
    const void* value;
    DWORD size;
    WORD result;
    const WCHAR* name;
  };
  // Sizes count bytes, two for a character: "Letter" with its zero takes 14, without it 12, and 8
  // ends after "Lett".
  const Case cases[] = {
      {&one, 4, kDddOk, W("On")},
      {&six, 4, kDddOk, W("Count")},
      {letter, 14, kDddOk, W("Name")},
      {letterUnended, sizeof letterUnended, kDddOk, W("Name")},
      {longer, 16, kDddNotFound, nullptr},
      {shorter, 10, kDddNotFound, nullptr},
      {letter, 8, kDddNotFound, nullptr},  // "Lett": the rest lies outside the value
      {&word, 2, kDddOk, W("Word")},
      {&real, 4, kDddOk, W("Real")},
      {&missing, 4, kDddNotFound, nullptr},
      {&six, 2, kDddNotFound, nullptr},  // too short for a number option
  };
  for (const Case& c : cases) {
    WORD type = 0;
    DddRecord* option = nullptr;
    ASSERT_EQ(DddFindOptionByValue(TRUE, &ddd, &cdd, feature, c.value, c.size, &type, &option), c.result);
    // Without a match there is no option to look at or to free.
    if (c.result != kDddOk) continue;
    EXPECT_EQ(type, 13);
    EXPECT_EQ(WString(option->fields[kDddOptionName].text), c.name);
    DddFreeRecord(&option, -1);
  }
  DddFreeRecord(&feature, -1);

  // Property ids through DddGetValue.
  WORD type = 0;
  void* found = nullptr;
  // The feature id alone names a type-3 entry; the value 600 then picks its option "Count", record
  // 2.
  ASSERT_EQ(DddGetValue(TRUE, &ddd, &cdd, 4200, &six, &type, &found), kDddOk);
  EXPECT_EQ(type, 13);
  auto* option = static_cast<DddRecord*>(found);
  EXPECT_EQ(option->id, 2);
  DddFreeRecord(&option, -1);
  // A number whose two halves read as a text without an end: the text
  // option compares only its 4 bytes.
  const DWORD ee = 0x00650065;
  EXPECT_EQ(DddGetValue(TRUE, &ddd, &cdd, 4200, &ee, &type, &found), kDddNotFound);
  // No record 276 was written: this id leads to the type-4 entry 274.
  ASSERT_EQ(DddGetValue(TRUE, &ddd, &cdd, 276, nullptr, &type, &found), kDddOk);
  EXPECT_EQ(type, 4);
  auto* shared = static_cast<DddRecord*>(found);
  EXPECT_EQ(shared->id, 274);
  DddFreeRecord(&shared, -1);
  // Type 1 answers with a plain wide text, so it must go to GlobalFree; DddFreeRecord would take
  // it for a record.
  ASSERT_EQ(DddGetValue(TRUE, &ddd, &cdd, 259, nullptr, &type, &found), kDddOk);
  EXPECT_EQ(type, 1);
  EXPECT_EQ(WString(static_cast<WCHAR*>(found)), W("OT Sample"));
  GlobalFree(found);
  // `found` still holds the pointer just freed, so the null check below shows that a failed call
  // resets it.
  EXPECT_EQ(DddGetValue(TRUE, &ddd, &cdd, 273, nullptr, &type, &found), kDddNotFound);
  EXPECT_EQ(found, nullptr);
}

// For the 0x80xx ids the number is the id of the record wanted, while 4129 is itself the id of a
// type-4 entry and needs no value.
TEST_F(DddRecordTest, PropertyIdsNameTheirRecords) {
  DddWriter writer = PaperWriter(1280);
  // The first number after the name is the id of a size pair: pair 2 holds 20 to 23, hence the 20
  // expected in pairs[0].
  writer.Add(5, 8, DddBytes().Text("Size").U16(2).U16(0).List515({}).List515({}).U8(0).Text(""));
  writer.Add(19, 3, DddBytes().Text("Nineteen").U8(1).Text("Level"));
  writer.Add(4, 4129, DddBytes().Text("Job").U8(0).U16(0).U16(0).List515({}).List515({}).List515({}).U16(0).Text(""));
  ASSERT_EQ(Open(writer), kDddOk);
  struct Case {
    WORD id;
    DWORD number;
    WORD type;
    WORD recordId;
  };
  const Case cases[] = {{0x8001, 100, 10, 100}, {0x8002, 8, 5, 8}, {0x800B, 3, 19, 3}, {4129, 0, 4, 4129}};
  for (const Case& c : cases) {
    WORD type = 0;
    void* found = nullptr;
    // A number of 0 in the table stands for passing no value at all.
    ASSERT_EQ(DddGetValue(FALSE, &ddd, &cdd, c.id, c.number ? &c.number : nullptr, &type, &found), kDddOk) << c.id;
    EXPECT_EQ(type, c.type);
    auto* record = static_cast<DddRecord*>(found);
    EXPECT_EQ(record->id, c.recordId);
    if (c.type == 5) {
      EXPECT_EQ(record->pairs[0].first[0], 20);
    }
    DddFreeRecord(&record, -1);
  }
}

// Each body has to match the reader's field list at level 8192. One field too many or too few
// shifts all that follow, which the checks on late fields would show.
TEST_F(DddRecordTest, EveryOtherTypeAtItsLevels) {
  // The text list gives its count, then both lengths (2 and 3, each with the closing zero), then
  // the texts. An empty list and a sized run of three bytes come before the font data, whose
  // length takes 32 bits.
  const DddBytes font = DddBytes()
                            .Text("Courier")
                            .Text("Mono")
                            .U16(2).U16(2).U16(3).Raw(DddBytes::Stored("a")).Raw(DddBytes::Stored("bc"))
                            .U16(0)
                            .U16(3).Raw({1, 2, 3})
                            .U32(5).Raw({9, 8, 7, 6, 5})
                            .U16(42)
                            .U16(2).NumberValue(7).TextValue("t");
  DddWriter writer;
  writer.level = 8192;
  writer.Add(11, 1, font);
  // 16 bytes of image data less the 14 of the file header leave the 2 bytes checked below.
  writer.Add(12, 1, DddBytes().U8(2).U16(0).U16(0).U16(0).U32(16).Raw(std::vector<uint8_t>(14, 0)).Raw({0xAA, 0xBB}));
  writer.Add(12, 2, DddBytes().U8(3).U16(0).U16(0).U16(0).U32(14).Raw(std::vector<uint8_t>(14, 0)));
  // Two rows of 3 bytes each, six bytes in all; the row size comes before the row count.
  writer.Add(20, 1, DddBytes().U16(0).U8(0).U16(3).U32(0).U16(2).Raw({1, 2, 3, 4, 5, 6}));
  writer.Add(21, 1, DddBytes().Text("Keys").U32(0).U16(2).U16(5).NumberValue(9).U16(6).TextValue("six"));
  // The byte in front of the number gives its width: 1 means 32 bits, as here, and 0 means 16
  // bits, as in the next entry.
  writer.Add(22, 1, DddBytes().U16(0).U16(0).U8(1).U32(0x12345678).U8(0).U16(0).U16(0)
                        .List({DddBytes().Text("e")}).List({DddBytes().NumberValue(3)}));
  writer.Add(22, 2, DddBytes().U16(0).U16(0).U8(0).U16(0x1234).U8(0).U16(0).U16(0).List({}).List({}));
  writer.Add(25, 1, DddBytes().Text("a").Text("b"));
  writer.Add(7, 1, DddBytes().U16(1).U8(2).U16(3).NoValue(4).U16(0).Text("seven")
                       .List({DddBytes().U16(1).U8(2).U16(3).NumberValue(4).U8(5)}).List({}));
  writer.Add(9, 1, DddBytes().List({}).U16(1).U16(2).U16(3));
  writer.Add(15, 1, DddBytes().U16(1).List({}).Text("x").Text("y").U16(2));
  writer.Add(16, 1, DddBytes().List({}).U8(1).U8(2).Block({1, 2, 3}));
  writer.Add(18, 1, DddBytes().Block({4, 5}));
  writer.Add(23, 1, DddBytes().List({}).List({DddBytes().U16(1).U16(2).U16(3)}));
  writer.Add(24, 1, DddBytes().Text("Keys").U32(0).U16(0));
  writer.Add(6, 1, DddBytes().Text("Six").U16(0).U16(0).List515({}).List515({}).U8(1).Text("z"));
  writer.Add(8, 1, DddBytes().U16(1).U8(2).U16(3).NoValue(4).U16(0).Text("").List({}).List({}));
  writer.Add(19, 1, DddBytes().Text("a").U8(1).Text("b"));
  ASSERT_EQ(Open(writer), kDddOk);

  DddRecord* record = nullptr;
  ASSERT_EQ(DddFindRecord(TRUE, &ddd, &cdd, 11, 1, &record), kDddOk);
  EXPECT_EQ(WString(record->fields[kDddFontFaceName].text), W("Courier"));
  EXPECT_EQ(record->fields[2].count, 2);
  EXPECT_EQ(WString(record->fields[2].elements[1].text), W("bc"));
  EXPECT_EQ(record->fields[3].count, 0);
  EXPECT_EQ(record->fields[kDddFontData].dataSize, 5u);
  EXPECT_EQ(record->fields[kDddFontData].data[4], 5);
  EXPECT_EQ(record->fields[5].number, 42u);
  EXPECT_EQ(record->fields[6].count, 2);
  EXPECT_EQ(WString(record->fields[6].elements[1].value.text), W("t"));
  DddFreeRecord(&record, -1);
  // Skipped font data still keeps its field, so the number after it stays at index 5 in both kinds
  // of read.
  ASSERT_EQ(DddFindRecord(FALSE, &ddd, &cdd, 11, 1, &record), kDddOk);
  EXPECT_EQ(record->fields[kDddFontData].data, nullptr);  // skipped without loading
  EXPECT_EQ(record->fields[5].number, 42u);
  DddFreeRecord(&record, -1);

  ASSERT_EQ(DddFindRecord(TRUE, &ddd, &cdd, 12, 1, &record), kDddOk);
  EXPECT_EQ(record->fields[3].dataSize, 2u);  // the bitmap file header dropped
  DddFreeRecord(&record, -1);
  EXPECT_EQ(DddFindRecord(TRUE, &ddd, &cdd, 12, 2, &record), kDddBad);  // kind 3
  // The same entry reads well without loading, so the refusal above belongs to loading the image.
  ASSERT_EQ(DddFindRecord(FALSE, &ddd, &cdd, 12, 2, &record), kDddOk);
  DddFreeRecord(&record, -1);

  ASSERT_EQ(DddFindRecord(TRUE, &ddd, &cdd, 20, 1, &record), kDddOk);
  EXPECT_EQ(record->fields[3].count, 2);
  EXPECT_TRUE(record->fields[3].data > ddd.copy && record->fields[3].data < ddd.copy + ddd.size);  // rows stay in the copy
  EXPECT_EQ(record->fields[3].data[5], 6);
  DddFreeRecord(&record, -1);

  ASSERT_EQ(DddFindRecord(TRUE, &ddd, &cdd, 21, 1, &record), kDddOk);
  EXPECT_EQ(record->fields[1].elements[1].numbers[0], 6u);
  EXPECT_EQ(WString(record->fields[1].elements[1].value.text), W("six"));
  DddFreeRecord(&record, -1);

  ASSERT_EQ(DddFindRecord(TRUE, &ddd, &cdd, 22, 1, &record), kDddOk);
  EXPECT_EQ(record->fields[3].number, 0x12345678u);  // 32 bits after m = 1
  EXPECT_EQ(WString(record->fields[7].elements[0].text), W("e"));
  EXPECT_EQ(record->fields[8].elements[0].value.number, 3u);
  DddFreeRecord(&record, -1);
  ASSERT_EQ(DddFindRecord(TRUE, &ddd, &cdd, 22, 2, &record), kDddOk);
  EXPECT_EQ(record->fields[3].number, 0x1234u);
  DddFreeRecord(&record, -1);

  // For these types only a successful read and the right type number are checked.
  for (WORD type : {25, 7, 9, 15, 16, 18, 23, 24, 6, 8, 19}) {
    ASSERT_EQ(DddFindRecord(TRUE, &ddd, &cdd, type, 1, &record), kDddOk) << type;
    EXPECT_EQ(record->type, type);
    DddFreeRecord(&record, -1);
  }
  // Type 26 lies past the known types. Type 2 lies among them but is refused by the typed read as
  // well.
  EXPECT_EQ(DddReadTypedRecord(TRUE, &ddd, &ddd, &cdd, 26, &record), kDddBad);
  EXPECT_EQ(DddReadTypedRecord(TRUE, &ddd, &ddd, &cdd, 2, &record), kDddBad);
  EXPECT_EQ(DddAllocRecord(&ddd, 26), nullptr);
  // Allocated but never read into: freeing has to cope with a record whose fields are all empty.
  DddRecord* spare = DddAllocRecord(&ddd, 523);
  ASSERT_NE(spare, nullptr);
  DddFreeRecord(&spare, -1);
}

// Both records are in the file, so kDddBad shows a refusal; an absent record would give
// kDddNotFound.
TEST_F(DddRecordTest, TypesRefusedBelowTheirLevel) {
  DddWriter writer;
  writer.level = 511;
  writer.Add(19, 1, DddBytes().Text("a").U8(1));
  writer.Add(25, 1, DddBytes().Text("a").Text("b"));
  ASSERT_EQ(Open(writer), kDddOk);
  DddRecord* record = nullptr;
  EXPECT_EQ(DddFindRecord(TRUE, &ddd, &cdd, 19, 1, &record), kDddBad);
  EXPECT_EQ(DddFindRecord(TRUE, &ddd, &cdd, 25, 1, &record), kDddBad);
  EXPECT_EQ(record, nullptr);
}

TEST_F(DddRecordTest, CountsAndLengthsPastTheCopyFailTheRecord) {
  struct Case {
    const char* what;
    WORD type;
    DddBytes body;
  };
  // Each body claims more than it holds. 0xFFFFFFF0 would wrap if added to a position, 4000 rows
  // of 4000 bytes need 16,000,000 bytes, and an image of 10 bytes is shorter than its 14-byte file
  // header.
  const Case cases[] = {
      {"text length", 18, DddBytes().U16(60000)},
      {"list length", 3, DddBytes().Text("f").U8(0).U16(0).U16(0).U32(0x7FFFFFFF).U16(1).U16(1)},
      {"list count", 3, DddBytes().Text("f").U8(0).U16(0).U16(0).U32(2).U16(60000)},
      {"font data", 11, DddBytes().Text("a").Text("b").U16(0).U16(0).U16(0).U32(0xFFFFFFF0)},
      {"font texts", 11, DddBytes().Text("a").Text("b").U16(40000)},
      {"table rows", 20, DddBytes().U16(0).U8(0).U16(4000).U32(0).U16(4000)},
      {"typed value", 13, DddBytes().Text("o").U16(0).U16(0).U16(0).List515({}).List515({}).RawValue(4, {}).U16(0)},
      {"image header", 12, DddBytes().U8(1).U16(0).U16(0).U16(0).U32(10)},
  };
  DddWriter writer;
  WORD id = 1;
  for (const Case& c : cases) writer.Add(c.type, id++, c.body);
  // A raw value that claims more bytes than follow.
  writer.records[6].body[writer.records[6].body.size() - 4] = 0xFF;
  // The body ends in the value's 2-byte size and a 2-byte number, so the fourth and third bytes
  // from the end raise the size from 0 to 65535.
  writer.records[6].body[writer.records[6].body.size() - 3] = 0xFF;
  ASSERT_EQ(Open(writer), kDddOk);
  // Numbering starts again at 1, so each case meets the record that the first loop added for it.
  id = 1;
  for (const Case& c : cases) {
    DddRecord* record = nullptr;
    EXPECT_EQ(DddFindRecord(TRUE, &ddd, &cdd, c.type, id++, &record), kDddBad) << c.what;
    EXPECT_EQ(record, nullptr) << c.what;
  }
}

}  // namespace
