/*
 * Checks the property store through its public functions: which ids the table lists, what a colour
 * or a monochrome engine reads by default, and how cache, device model, defaults and controlling
 * ids take turns. The engine double's model keeps numbers and texts by id and counts its reads; a
 * value put there replaces the built-in default at the next read, unless a loaded cache row
 * answers first. A test of the cache therefore fills the model, then calls PropLoadCache, then
 * reads. Engines are local to a test or to one case, so no setting carries over.
 */
#include "render/base/PropertyStore.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "tests/support/EngineModelDouble.h"

namespace {

using namespace Otrender;

// The colour kind selects the default image, so this has to run before the reads that should see
// monochrome defaults; an engine left alone reads as colour, for example 300 instead of 600 for id
// 20.
ottest::EngineOverDouble* MonoEngine(ottest::EngineOverDouble& engine) {
  engine.context.colorDeviceKind = kColorDeviceBW;
  return &engine;
}

// The chosen ids sit at the edges of spans and in the gaps between them: 289 and 290 lie inside
// the range 257 to 303 but belong to no span, and 1881 and 8216 lie past the last listed id yet
// still within the bounds of their range.
TEST(PropertyStoreTest, TableRangesHoldExactlyTheirIds) {
  struct Case {
    WORD id;
    bool listed;
    WORD type;  // the type a reader sees
  };
  // The reported type counts where the table stores another: 295 is stored as type 8 and seen as
  // 3, 1284 is stored as 1 and seen as 5. 1335 has no seed and gets type 1 as a flag id.
  const Case cases[] = {
      {1, true, 6},      {14, true, 5},     {25, true, 5},     {26, false, 0},    {257, true, 3},
      {289, false, 0},   {290, false, 0},   {295, true, 3},    {304, true, 9},    {306, true, 10},
      {337, false, 0},   {347, false, 0},   {372, true, 10},   {415, false, 0},   {434, false, 0},
      {483, true, 3},    {1284, true, 5},   {1296, true, 8},   {1322, true, 3},   {1335, true, 1},
      {1377, false, 0},  {1880, true, 3},   {1881, false, 0},  {1829, true, 6},   {2560, true, 1},
      {4160, true, 1},   {4161, false, 0},  {4352, false, 0},  {5122, false, 0},  {5128, false, 0},
      {5209, true, 3},   {5210, false, 0},  {5655, false, 0},  {8205, true, 5},   {8216, false, 0},
      {29244, false, 0}, {29185, false, 0},
  };
  for (const Case& c : cases) {
    PropBuiltin found;
    EXPECT_EQ(PropFindBuiltin(nullptr, c.id, &found), c.listed) << c.id;
    if (c.listed) {
      EXPECT_EQ(found.type, c.type) << c.id;
    }
  }
  // Ids are unique across the table, and each range's entries lie inside it.
  std::set<WORD> seen;
  for (const PropRange& range : kPropIdTable)
    for (const PropDef* def = range.defs; def->id != 0; ++def) {
      EXPECT_TRUE(seen.insert(def->id).second) << def->id;
      EXPECT_TRUE(def->id >= range.low && def->id <= range.high) << def->id;
    }
  // The sum of the span lengths, from 45 ids in the first range to 25 in the last; closing entries
  // are not counted. Listing or dropping an id changes this number.
  EXPECT_EQ(seen.size(), 1158u) << "ids defined by the thirteen ranges";
}

// The engines have no loaded cache and no value set in the model, so the reads fall through to the
// built-in images.
TEST(PropertyStoreTest, DefaultImagesCarryTheListedValues) {
  struct Case {
    WORD id;
    uint64_t color;
    uint64_t mono;
  };
  const Case cases[] = {
      {2, 0x401, 0x401},       {3, 0x5230, 0x5230},        {4, 220, 220},     {5, 1384, 1384},
      {6, 0x0781FF13, 0x0781FF13}, {7, 1, 1},              {8, 9, 9},         {9, 2970, 2970},
      {10, 2100, 2100},        {11, 100, 100},             {12, 1, 1},        {13, 15, 15},
      {15, 2, 1},              {16, 1, 1},                 {17, 3, 3},        {18, 1, 1},
      {20, 300, 600},          {21, 300, 600},             {22, 1, 1},        {25, 0, 0},
      {260, 0x13A0084E, 0x13A0084E}, {261, 0x20086940, 0x20080940}, {262, 267, 267},
      {270, 0, 1},             {271, 264, 1},              {288, 3, 3},       {295, 1, 1},
      {296, 514, 514},         {323, 5, 5},                {350, 200, 300},   {356, 257, 257},
      {384, 9008, 9008},       {385, 95, 95},              {409, 1, 1},       {438, 1, 1},
      {455, 3, 0},             {5126, 516, 516},           {5153, 1, 1},      {8201, 1, 1},
      {8205, 0x01020008, 0x01010904}, {483, 0, 0},          {1880, 0, 0},      {6324, 0, 0},
  };
  for (const Case& c : cases) {
    ottest::EngineOverDouble color;
    ottest::EngineOverDouble mono;
    MonoEngine(mono);
    EXPECT_EQ(PropGet(&color.context, c.id, 0, 0), c.color) << c.id;
    EXPECT_EQ(PropGet(&mono.context, c.id, 0, 0), c.mono) << c.id;
  }
  // The image's print-quality word, which id 14 has no default of.
  const DefaultDevmode& color = PropDefaultDevmode(false);
  const DefaultDevmode& mono = PropDefaultDevmode(true);
  DWORD word = 0;
  // Offset 90 holds the two-byte print quality and, right after it, the two-byte colour setting.
  // Read as one little-endian number, 300 (0x012C) and 2 give 0x0002012C, and 600 (0x0258) with 1
  // gives 0x00010258.
  std::memcpy(&word, reinterpret_cast<const BYTE*>(&color) + 90, 4);
  EXPECT_EQ(word, 0x0002012Cu);
  std::memcpy(&word, reinterpret_cast<const BYTE*>(&mono) + 90, 4);
  EXPECT_EQ(word, 0x00010258u);
  ottest::EngineOverDouble engine;
  EXPECT_EQ(PropGet(&engine.context, 14, 0, 0), 0u);

  // Texts from the images.
  const auto text = [](ottest::EngineOverDouble& e, WORD id) {
    // A text read hands back a pointer inside the number, and size 0 lets the table say that the
    // id is a text; the cast makes sense for text ids alone.
    return WString(reinterpret_cast<const WCHAR*>(PropGet(&e.context, id, 0, 0)));
  };
  ottest::EngineOverDouble monoEngine;
  MonoEngine(monoEngine);
  EXPECT_EQ(text(engine, 19), W("A4"));
  EXPECT_EQ(text(engine, 1829), W("C:\\Orvane Tesselin\\form"));
  EXPECT_EQ(text(engine, 5121), W(""));
  EXPECT_EQ(text(monoEngine, 5121), W("UnknownUser"));
  EXPECT_EQ(text(monoEngine, 5150), W("UnknownUser"));
  EXPECT_FALSE(text(engine, 259).empty());
  EXPECT_EQ(text(engine, 1), text(engine, 259));
}

TEST(PropertyStoreTest, CachedIdsAnswerAtTheirRowOrAtTheCallersWidth) {
  ottest::EngineOverDouble engine;
  engine.model->numbers[455] = 0x34;  // a type-8 row
  // Loading copies the model's current number into the row, so 0x34 has to be in the model first.
  PropLoadCache(&engine.context, TRUE);
  EXPECT_NE(engine.context.stateFlags & kStatePropCacheValid, 0u);
  // The load may itself ask the model; clearing the counter makes the check below count the cached
  // reads alone.
  engine.model->itemReads = 0;

  uint64_t value = 0;
  WORD type = 0;
  DWORD length = 2;
  ASSERT_EQ(PropGetValue(455, &engine.context, &type, &length, &value), kPropOk);
  EXPECT_EQ(type, kPropWord);  // length 2 asks for a word, whatever the row's type
  EXPECT_EQ(length, 2u);
  EXPECT_EQ(value, 0x34u);

  value = 0;
  type = 0;
  length = 0;
  ASSERT_EQ(PropGetValue(455, &engine.context, &type, &length, &value), kPropOk);
  EXPECT_EQ(type, kPropByte);  // the row's own type and width
  EXPECT_EQ(length, 1u);
  EXPECT_EQ(value, 0x34u);
  EXPECT_EQ(engine.model->itemReads, 0) << "a cached read asks the device model";

  // Set in the model: the cached value stands until the next load.
  const DWORD resolution = 1200;
  // 600 enters the row with the load, then 1200 goes to the model alone, so the next read still
  // gives 600 and a second load is needed to see 1200.
  engine.model->numbers[20] = 600;
  PropLoadCache(&engine.context, TRUE);
  EXPECT_EQ(PropSetValue(20, &engine.context, &resolution), kPropOk);
  EXPECT_EQ(engine.model->numbers[20], 1200);
  EXPECT_EQ(PropGet(&engine.context, 20, 0, 0), 600u);
  PropLoadCache(&engine.context, TRUE);
  EXPECT_EQ(PropGet(&engine.context, 20, 0, 0), 1200u);

  // A reset without load leaves every row invalid and the cache not valid.
  PropLoadCache(&engine.context, FALSE);
  EXPECT_EQ(engine.context.stateFlags & kStatePropCacheValid, 0u);
  for (const PropCacheRow& row : engine.context.propCache) EXPECT_EQ(row.valid, 0u) << row.id;
}

// Id 346 has the default 11 in both images, so the 0 on the colour engine comes from id 20: at 300
// it is switched off, at 600 it shows its own value, 11 on the monochrome engine and the model's 7
// at the end.
TEST(PropertyStoreTest, ResolutionSwitchFollowsTheResolutionOfTheColourKind) {
  ottest::EngineOverDouble color;
  ottest::EngineOverDouble mono;
  MonoEngine(mono);
  EXPECT_EQ(PropGet(&mono.context, 20, 0, 0), 600u);
  EXPECT_EQ(PropGet(&mono.context, 346, 0, 0), 11u);
  EXPECT_EQ(PropGet(&color.context, 20, 0, 0), 300u);
  EXPECT_EQ(PropGet(&color.context, 346, 0, 0), 0u);
  // Through the full read as well.
  uint64_t value = 0;
  WORD type = 0;
  DWORD length = 0;
  ASSERT_EQ(PropGetValue(346, &color.context, &type, &length, &value), kPropOk);
  EXPECT_EQ(value, 0u);
  color.model->numbers[20] = 600;
  color.model->numbers[346] = 7;
  EXPECT_EQ(PropGet(&color.context, 346, 0, 0), 7u);
}

// With id 336 at 1 the stored 0x01020018 is hidden behind the fixed 0x01010802. The model's number
// for 8205 stays as it was, which the last read, with 336 at 2, shows.
TEST(PropertyStoreTest, PrintTypeFixesThePdlVersion) {
  ottest::EngineOverDouble engine;
  engine.model->numbers[8205] = 0x01020018;
  EXPECT_EQ(PropGet(&engine.context, 8205, 0, 0), 0x01020018u);
  engine.model->numbers[336] = 1;
  EXPECT_EQ(PropGet(&engine.context, 8205, 0, 0), 0x01010802u);
  EXPECT_EQ(PropGetTyped(&engine.context, 8205, kPropDword), 0x01010802u);
  engine.model->numbers[336] = 2;
  EXPECT_EQ(PropGet(&engine.context, 8205, 0, 0), 0x01020018u);
}

TEST(PropertyStoreTest, AvailabilityRulesZeroTheirIds) {
  struct Case {
    WORD id;
    bool underMono;  // readable while 270 is 1
    bool underIcm3;  // readable while 293 is 3
  };
  const Case cases[] = {
      {273, true, false},  {277, true, false},  {278, false, false}, {281, false, false}, {282, true, false},
      {288, true, false},  {291, false, false}, {392, false, true},  {400, false, true},  {1317, false, true},
      {1303, true, false}, {1304, true, false}, {454, true, true},   {1308, true, true},  {1311, true, true},
      {1318, true, true},  {285, true, false},  {262, true, true},
  };
  for (const Case& c : cases) {
    // One flag moves two controls: true means 270 is 1 and 293 is 2, false means 270 is 0 and 293
    // is 3. Id 278 is therefore unreadable both ways, once because of 270 and once because of 293.
    for (const bool mono : {true, false}) {
      ottest::EngineOverDouble engine;
      // Every id answers 5 from the model; the controls decide.
      engine.model->numbers[c.id] = 5;
      engine.model->numbers[270] = mono ? 1 : 0;
      engine.model->numbers[293] = mono ? 2 : 3;
      const bool readable = mono ? c.underMono : c.underIcm3;
      // 454, 1308, 1311 and 1318 need 270 to be 1.
      const bool needsMono = c.id == 454 || c.id == 1308 || c.id == 1311 || c.id == 1318;
      const bool expected = needsMono ? mono : readable;
      EXPECT_EQ(PropGet(&engine.context, c.id, 0, 0), expected ? 5u : 0u) << c.id << (mono ? " 270=1" : " 293=3");
      uint64_t value = 0;
      WORD type = 0;
      DWORD length = 0;
      // A number that is unavailable is still a successful read of 0, unlike the text below, which
      // fails.
      ASSERT_EQ(PropGetValue(c.id, &engine.context, &type, &length, &value), kPropOk) << c.id;
      EXPECT_EQ(value, expected ? 5u : 0u) << c.id;
    }
  }
  // Texts that are unavailable cannot be read at all.
  ottest::EngineOverDouble engine;
  engine.model->numbers[293] = 3;
  engine.model->texts[1832] = W("profile.icc");
  uint64_t value = 0;
  WORD type = 0;
  DWORD length = 0;
  EXPECT_EQ(PropGetValue(1832, &engine.context, &type, &length, &value), kPropNoValue);
  EXPECT_EQ(PropGet(&engine.context, 1832, 0, 0), 0xFFFFFFFFu);
  EXPECT_EQ(PropGet(&engine.context, 1303, 0, 0), 0u);
  engine.model->numbers[293] = 4;
  EXPECT_EQ(WString(reinterpret_cast<const WCHAR*>(PropGet(&engine.context, 1832, 0, 0))), W("profile.icc"));

  // 1307 wants eight bits in the low byte of 271.
  engine.model->numbers[1307] = 1;
  engine.model->numbers[271] = 0x0108;
  EXPECT_EQ(PropGet(&engine.context, 1307, 0, 0), 1u);
  engine.model->numbers[271] = 0x0104;
  EXPECT_EQ(PropGet(&engine.context, 1307, 0, 0), 0u);
}

TEST(PropertyStoreTest, ZeroRuleAndWidths) {
  // No device model at all.
  EnginePdev bare;
  // These ids lie above the ranges of the table, so the zero rule answers: 10000 for 29244 and
  // 29245, 0 for 29243.
  EXPECT_EQ(PropGet(&bare, 29244, 0, 0), 10000u);
  EXPECT_EQ(PropGet(&bare, 29245, 0, 4), 10000u);
  EXPECT_EQ(PropGet(&bare, 29243, 0, 4), 0u);
  // Id 295 is stored in one byte at offset 379, and the next byte belongs to 296, whose 514 is
  // 0x0202; a two-byte read would give 0x0201.
  EXPECT_EQ(PropGet(&bare, 295, 0, 0), 1u);  // one byte, not the next byte with it
  DWORD one = 1;
  EXPECT_EQ(PropSetValue(20, &bare, &one), kPropNoValue);
  EXPECT_EQ(WString(reinterpret_cast<const WCHAR*>(PropGet(&bare, 297, 0, 0))), W(""));
  // Id 270 reads 1 when nothing else answers it.
  uint64_t value = 0;
  EXPECT_EQ(PropZeroValue(270, kPropByte, 1, &value), kPropOk);
  EXPECT_EQ(value, 1u);
  EXPECT_EQ(PropZeroValue(297, kPropText, 8, &value), kPropNoValue);

  // A model answer is cut to the type's width.
  ottest::EngineOverDouble engine;
  engine.model->numbers[295] = 0x1FF;
  engine.model->numbers[20] = -1;
  engine.model->numbers[455] = 0x1FF;
  EXPECT_EQ(PropGet(&engine.context, 455, 0, 0), 0xFFu);
  EXPECT_EQ(PropGet(&engine.context, 295, 0, 0), 0x1FFu);  // reported as a word
  EXPECT_EQ(PropGet(&engine.context, 20, 0, 0), 0xFFFFu);
  // Records never come from the model or the table.
  value = 0xAAAA;
  WORD type = 0;
  DWORD length = 0;
  ASSERT_EQ(PropGetValue(304, &engine.context, &type, &length, &value), kPropOk);
  EXPECT_EQ(value, 0u);
  // An id the table does not list reads the model only at an explicit width.
  engine.model->numbers[29253] = 77;
  EXPECT_EQ(PropGet(&engine.context, 29253, 0, 0), 0u);
  EXPECT_EQ(PropGet(&engine.context, 29253, kPropDword, 4), 77u);
}

TEST(PropertyStoreTest, TypedReadsRefuseRecordTypes) {
  ottest::EngineOverDouble engine;
  engine.model->numbers[306] = 42;
  engine.model->texts[19] = W("Letter");
  engine.model->itemReads = 0;
  for (const WORD type : {WORD{7}, WORD{9}, WORD{10}, WORD{11}, WORD{0}})
    EXPECT_EQ(PropGetTyped(&engine.context, 306, type), 0u) << type;
  EXPECT_EQ(engine.model->itemReads, 0);
  // The same id read as a number gives 42, so the refusal above depends on the type asked for and
  // not on the id.
  EXPECT_EQ(PropGetTyped(&engine.context, 306, kPropDword), 42u);
  EXPECT_EQ(WString(reinterpret_cast<const WCHAR*>(PropGetTyped(&engine.context, 19, kPropText))), W("Letter"));
  EXPECT_EQ(PropGetTyped(&engine.context, 295, kPropWord), 1u);
}

TEST(PropertyStoreTest, WritesGoToTheModelOnly) {
  ottest::EngineOverDouble engine;
  const DWORD value = 3;
  EXPECT_EQ(PropSetValue(12, &engine.context, &value), kPropOk);
  EXPECT_EQ(engine.model->numbers[12], 3);
  EXPECT_EQ(PropSetValue(29244, &engine.context, &value), kPropNoValue);  // no entry
  EXPECT_EQ(PropSetValue(19, &engine.context, &value), kPropOk);          // a text: accepted, nothing written
  EXPECT_EQ(engine.model->numbers.count(19), 0u);
  engine.model->refuseWrites = true;
  EXPECT_EQ(PropSetValue(12, &engine.context, &value), kPropNoValue);
}

}  // namespace
