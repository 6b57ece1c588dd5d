/*
 * Writes small device-data pairs to a test drive, opens them through the store functions and
 * checks result codes, values and store state. A test fills a writer with items, records or a
 * version, writes the files beside each other, then opens them as a pair whose destructor closes
 * both stores. The two stores share one cache of scratch buffers and a string module, so several
 * checks act on one store and look at the other. The later fixture adds an installed sample
 * printer, because string references need the driver's own modules.
 */
#include "render/ddd/DddStore.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include <winspool.h>
#include "pal/base/machine.h"
#include "pal/base/utf.h"
#include "render/ddd/DddRecord.h"
#include "render/ddd/DddWriter.h"
#include "render/plugin/ModuleState.h"
#include "tests/support/MachineRoot.h"
#include "tests/support/SamplePrinter.h"

namespace {

using namespace Otrender;
using Otrender::DddBytes;
using Otrender::DddWriter;

constexpr WCHAR kStoreDddPath[] = W("C:\\Drivers\\model.ddd");

// Both stores of one opened pair, closed at the end of the test.
struct StoreDddPair {
  // Both start zeroed, which is the closed state, so the destructor can run after a refused open.
  DddStore ddd{};
  DddStore cdd{};
  WORD Open(LPCWSTR path = kStoreDddPath) { return DddOpenDeviceData(path, &ddd, &cdd); }
  ~StoreDddPair() {
    // The overlay goes first because it uses the cache that the base store owns. Closing a store
    // that is not open just returns kDddBad, which is ignored here.
    DddCloseStore(&cdd);
    DddCloseStore(&ddd);
  }
};

class DddStoreTest : public ottest::MachineRootTest {
 protected:
  void SetUp() override { std::filesystem::create_directories(pal::MapPath(W("C:\\Drivers"))); }
  // The host path that kStoreDddPath maps to, without its extension; the writer appends the
  // extensions of the two files.
  static std::string Stem() { return pal::MapPath(W("C:\\Drivers")) + "/model"; }
  // Takes ownership of the text and frees it. Null becomes an empty string, so a failed read shows
  // up as a failed comparison instead of a crash.
  static WString Text(WCHAR* text) {
    WString copy = text != nullptr ? WString(text) : WString();
    if (text != nullptr) GlobalFree(text);
    return copy;
  }
};

TEST_F(DddStoreTest, OpensOnlyADddPathWithItsOverlay) {
  DddWriter writer;
  writer.WriteFiles(Stem());
  struct Case {
    const WCHAR* path;
    WORD result;
  };
  const Case cases[] = {
      {W("C:\\Drivers\\model.ddd"), kDddOk},
      {W("C:\\Drivers\\model.DdD"), kDddOk},  // mixed case: the host file is found case-insensitively
      {W("C:\\Drivers\\model.ddx"), kDddBad},
      {W("C:\\Drivers\\model"), kDddBad},
      {W("C:\\Drivers\\missing.ddd"), kDddBad},
  };
  for (const Case& c : cases) {
    // A new pair for each case, so stores opened by one case are closed before the next one opens.
    StoreDddPair pair;
    EXPECT_EQ(pair.Open(c.path), c.result) << pal::utf::ToUtf8(c.path);
    // The two stores open together or not at all; a refused path must not leave one of them open.
    EXPECT_EQ(pair.ddd.open != 0, c.result == kDddOk);
    EXPECT_EQ(pair.cdd.open != 0, c.result == kDddOk);
  }
  // A good pair under the name model.ddx is refused by its name alone.
  writer.WriteFiles(Stem(), ".ddx");
  {
    StoreDddPair refused;
    EXPECT_EQ(refused.Open(W("C:\\Drivers\\model.ddx")), kDddBad);
  }
  StoreDddPair pair;
  ASSERT_EQ(pair.Open(), kDddOk);
  // Version 1.2.345 packed: (1 * 256 + 2) * 65536 + 345, where 258 is 0x0102 and 345 is 0x0159.
  EXPECT_EQ(pair.ddd.version, 0x01020159u);
  EXPECT_EQ(pair.ddd.level, 1280u);
  EXPECT_EQ(pair.ddd.storeType, kDddStoreDeviceData);
  EXPECT_EQ(pair.cdd.base, &pair.ddd);
  EXPECT_EQ(pair.cdd.cache, pair.ddd.cache);
  // The base store carries the overlay's file name, and the file header record below reports the
  // same name.
  EXPECT_EQ(WString(pair.ddd.fileName), W("model.cdd"));
  EXPECT_EQ(DddProcessFormatLevel(), 1280u);
  DddRecord* header = nullptr;
  ASSERT_EQ(DddReadFileHeader(&pair.ddd, &header), kDddOk);
  EXPECT_EQ(WString(header->fields[kDddHeaderDevice].text), W("OT Sample"));
  EXPECT_EQ(WString(header->fields[kDddHeaderTitle].text), W("Sample device data"));
  EXPECT_EQ(WString(header->fields[kDddHeaderFileName].text), W("model.cdd"));
  EXPECT_EQ(header->fields[kDddHeaderVersion].number, 0x01020159u);
  DddFreeRecord(&header, -1);
}

TEST_F(DddStoreTest, ADddWithoutItsOverlayLeavesBothClosed) {
  DddWriter().WriteFiles(Stem());
  // The base file is intact, so the failure comes from the overlay alone and the base must be
  // given up with it, copy and cache included.
  std::filesystem::remove(Stem() + ".cdd");
  StoreDddPair pair;
  EXPECT_EQ(pair.Open(), kDddBad);
  EXPECT_EQ(pair.ddd.open, 0);
  EXPECT_EQ(pair.ddd.copy, nullptr);
  EXPECT_EQ(pair.ddd.cache, nullptr);
  EXPECT_EQ(pair.cdd.open, 0);
}

TEST_F(DddStoreTest, VersionTexts) {
  struct Case {
    const char* text;
    int parses;
    DWORD version;
  };
  // The limits keep packed versions distinct: 1.256 would give 1 * 256 + 256 = 512, the same as
  // 2.0, and build 65536 would carry into the minor number and look like 1.3.0.
  const Case cases[] = {
      {"Ver:1.2.345", 1, 0x01020159},
      {"Rev:255.255.65535", 1, 0xFFFFFFFF},
      {"Ver:256.0.1", 0, 0},
      {"Ver:1.256.1", 0, 0},
      {"Ver:1.2.65536", 0, 0},
      {"Ver 1.2.3", 0, 0},
      {"Ver:1", 0, 0},
      {"Ver:1.2.", 0, 0},
      {"Ver:1_2_3", 1, 0x01020003},  // separators are any one character
  };
  for (const Case& c : cases) {
    DWORD version = 0;
    EXPECT_EQ(DddParseVersion(c.text, 24, &version), c.parses) << c.text;
    if (c.parses) {
      EXPECT_EQ(version, c.version) << c.text;
    }
  }
  // The field is 24 bytes without a terminator of its own.
  char full[24];
  // The literal has 25 characters, so the copy drops the final "3" and no zero follows. The parser
  // has to stop at the length it is given.
  std::memcpy(full, "Version number text:1.2.3", 24);
  DWORD version = 0;
  EXPECT_EQ(DddParseVersion(full, 24, &version), 0);  // ends at "1.2", build missing
  DddWriter writer;
  // The same out-of-range version inside a file refuses the whole open, not just the version.
  writer.version = "Ver:256.0.1";
  writer.WriteFiles(Stem());
  StoreDddPair pair;
  EXPECT_EQ(pair.Open(), kDddBad);
}

TEST_F(DddStoreTest, ItemsAreBoundedByTheirCounts) {
  DddWriter writer;
  // Items 27 and 28 take their count from the file, while item 26 has a fixed count of one 4-byte
  // element. Item 28 is therefore written with a count of zero.
  writer.items[28] = {};
  writer.items[27] = {{0x34, 0x12}, {0x78, 0x56}};
  writer.items[26] = {{1, 2, 3, 4}};
  writer.StringModules({"first.dll", "second.dll"});
  writer.WriteFiles(Stem());
  StoreDddPair pair;
  ASSERT_EQ(pair.Open(), kDddOk);
  // Numbers are stored low byte first: 1, 2, 3, 4 reads as 0x04030201, and 0x78, 0x56 as 0x5678.
  EXPECT_EQ(DddGetItemValue(&pair.ddd, 26, 4, 0), 0x04030201u);
  EXPECT_EQ(DddGetItemValue(&pair.ddd, 27, 2, 1), 0x5678u);
  WORD word = 0;
  // An index at or beyond the count is refused, not read as element 0.
  EXPECT_EQ(DddReadItem(&pair.ddd, 27, 2, 2, &word), kDddBad);
  EXPECT_EQ(DddReadItem(&pair.ddd, 26, 8, 0, &word), kDddBad);  // wider than the element
  // The layout table has rows 0 to 41, so key 42 is the first one without a row.
  EXPECT_EQ(DddReadItem(&pair.ddd, kDddItemEnd, 2, 0, &word), kDddBad);
  WCHAR* text = nullptr;
  EXPECT_EQ(DddGetItemText(&pair.ddd, 28, 0, &text), kDddBad);  // count 0
  EXPECT_EQ(text, nullptr);
  EXPECT_EQ(Text(DddGetString(&pair.ddd, kDddItemStringModules, 1)), W("second.dll"));
  EXPECT_EQ(DddGetItemText(&pair.ddd, kDddItemStringModules, 2, &text), kDddBad);
}

TEST_F(DddStoreTest, LocatesRecordsByIdAndIndex) {
  DddWriter writer;
  writer.Add(17, 7, DddBytes().U16(1).U16(2).U16(3).U16(4));
  // The last argument puts the record's bytes in the overlay. Its row still stands in the base
  // file's table, as row 2 after id 7.
  writer.Add(17, 9, DddBytes().U16(5).U16(6).U16(7).U16(8), true);
  writer.WriteFiles(Stem());
  StoreDddPair pair;
  ASSERT_EQ(pair.Open(), kDddOk);
  struct Case {
    int mode;
    WORD type;
    DWORD key;
    WORD result;
    BYTE location;
  };
  // Index 0 is a bad argument because indexes start at 1, while index 3 is merely past the two
  // rows. Types 1, 2 and 26 have no directory row and answer not found, like an unknown id.
  const Case cases[] = {
      {kDddLocateById, 17, 7, kDddOk, 2},         {kDddLocateById, 17, 9, kDddOk, 1},
      {kDddLocateById, 17, 8, kDddNotFound, 0},   {kDddLocateByIndex, 17, 1, kDddOk, 2},
      {kDddLocateByIndex, 17, 2, kDddOk, 1},      {kDddLocateByIndex, 17, 3, kDddNotFound, 0},
      {kDddLocateByIndex, 17, 0, kDddBad, 0},     {kDddLocateById, 1, 7, kDddNotFound, 0},
      {kDddLocateById, 2, 7, kDddNotFound, 0},    {kDddLocateById, 26, 7, kDddNotFound, 0},
      {kDddLocateById, 10, 7, kDddNotFound, 0},  // an empty table
  };
  for (const Case& c : cases) {
    BYTE location = 0;
    DddStore* holder = nullptr;
    EXPECT_EQ(DddLocateRecord(c.mode, &pair.ddd, &pair.cdd, c.type, c.key, &location, &holder), c.result)
        << c.type << "/" << c.key;
    if (c.result == kDddOk) {
      EXPECT_EQ(location, c.location);
      EXPECT_EQ(holder, c.location == 2 ? &pair.ddd : &pair.cdd);
    }
  }
  // A closed overlay fails the records it holds.
  DddCloseStore(&pair.cdd);
  BYTE location = 0;
  DddStore* holder = nullptr;
  // The row is still found in the open base store; the failure comes from the closed store that
  // holds the record.
  EXPECT_EQ(DddLocateRecord(kDddLocateById, &pair.ddd, &pair.cdd, 17, 9, &location, &holder), kDddBad);
  EXPECT_EQ(DddCloseStore(&pair.cdd), kDddBad);
}

TEST_F(DddStoreTest, PrimitiveReadsStopAtTheEndOfTheCopy) {
  DddWriter().WriteFiles(Stem());
  StoreDddPair pair;
  ASSERT_EQ(pair.Open(), kDddOk);
  DWORD number = 0;
  // Three bytes remain: a 4-byte read fails and leaves the position alone, a 2-byte read then
  // succeeds, and the single byte left is too short for the skip of 2.
  ASSERT_EQ(DddSeek(&pair.ddd, pair.ddd.size - 3), kDddOk);
  EXPECT_EQ(DddRead32(&pair.ddd, &number), kDddBad);
  EXPECT_EQ(pair.ddd.position, pair.ddd.size - 3);
  WORD word = 0;
  EXPECT_EQ(DddRead16(&pair.ddd, &word), kDddOk);
  EXPECT_EQ(DddSkip(&pair.ddd, 2), kDddBad);
  EXPECT_EQ(DddSeek(&pair.ddd, pair.ddd.size + 1), kDddBad);
  WCHAR* text = nullptr;
  ASSERT_EQ(DddSeek(&pair.ddd, pair.ddd.size - 2), kDddOk);
  EXPECT_EQ(DddReadText(&pair.ddd, 3, &text, nullptr), kDddBad);
  DddStore closed{};
  EXPECT_EQ(DddRead16(&closed, &word), kDddBad);
  // Length 0 succeeds without a text on an open store, so this shows that the closed check comes
  // before the length is looked at.
  EXPECT_EQ(DddReadText(&closed, 0, &text, nullptr), kDddBad);
}

TEST_F(DddStoreTest, StoredTextsAndScratchBuffers) {
  DddWriter writer;
  std::vector<uint8_t> unterminated = DddBytes::Stored("Cut");
  // Without its last byte the text has no terminator of its own, so reading must end it at the
  // element's size.
  unterminated.pop_back();
  writer.items[13] = {unterminated};
  // Raw bytes that end in 0 with module number 0: a stored text.
  writer.items[17] = {DddBytes::ReferenceBytes(0, 5, "Plain")};
  writer.WriteFiles(Stem());
  StoreDddPair pair;
  ASSERT_EQ(pair.Open(), kDddOk);
  EXPECT_EQ(Text(DddGetString(&pair.ddd, 13, 0)), W("Cut"));
  EXPECT_EQ(Text(DddGetString(&pair.ddd, 17, 0)), W("Plain"));
  // Four slots at most; a slot given back is lent again.
  BYTE* slots[4] = {};
  // Requests of 10 bytes are raised to the 1024-byte minimum, which the capacity check below
  // confirms.
  for (BYTE*& slot : slots) slot = DddTakeScratch(&pair.ddd, 10);
  for (BYTE* slot : slots) EXPECT_NE(slot, nullptr);
  EXPECT_EQ(DddTakeScratch(&pair.cdd, 10), nullptr);  // the overlay shares them
  EXPECT_EQ(pair.ddd.cache->scratch[0].capacity, kDddScratchMinimum);
  DddGiveScratch(&pair.ddd, slots[1]);
  // Slot 1 is the one free slot and holds 1024 bytes, so it has to grow to 5000. The old pointer
  // in slots[1] is not used again; the new one is given back in its place.
  BYTE* bigger = DddTakeScratch(&pair.ddd, 5000);
  ASSERT_NE(bigger, nullptr);
  EXPECT_EQ(pair.ddd.cache->scratch[1].capacity, 5000);
  for (BYTE* slot : {slots[0], bigger, slots[2], slots[3]}) DddGiveScratch(&pair.ddd, slot);
}

// Texts that refer to strings of the driver's string modules, loaded from
// the plug-in's folder as data.
class DddReferenceTest : public DddStoreTest {
 protected:
  void SetUp() override {
    DddStoreTest::SetUp();
    ASSERT_EQ(ottest::InstallSamplePrinter(W("Ref")), ERROR_SUCCESS);
    HANDLE printer = nullptr;
    ASSERT_TRUE(OpenPrinterW(const_cast<WCHAR*>(W("Ref")), &printer, nullptr));
    DWORD needed = 0;
    // The first call has no buffer and serves to learn the size needed.
    GetPrinterDriverW(printer, nullptr, 2, nullptr, 0, &needed);
    std::vector<BYTE> info(needed);
    ASSERT_TRUE(GetPrinterDriverW(printer, nullptr, 2, info.data(), needed, &needed));
    ClosePrinter(printer);
    // The driver path points into the info buffer, so the module is loaded while that buffer is
    // still alive.
    plugin = LoadLibraryW(reinterpret_cast<const DRIVER_INFO_2W*>(info.data())->pDriverPath);
    ASSERT_NE(plugin, nullptr);
    AttachModule(plugin);
  }
  void TearDown() override {
    // Detached before the library is freed, so the module state does not keep a stale handle. The
    // null check matters because TearDown also runs when SetUp stopped early.
    AttachModule(nullptr);
    if (plugin != nullptr) FreeLibrary(plugin);
  }
  HMODULE plugin = nullptr;
};

TEST_F(DddReferenceTest, ReferencesResolveThroughItem35) {
  DddWriter writer;
  // References number these modules from 1, so number 3 is the ".." name and number 4 the
  // drive-relative one. Each reference also carries a filler text, which is what a reader gets
  // when the reference does not resolve.
  writer.StringModules({"otstr.dll", "otlpstr.dll", "..\\otstr.dll", "C:otstr.dll"});
  writer.items[17] = {DddBytes::ReferenceBytes(1, 30010, "x")};
  writer.items[18] = {DddBytes::ReferenceBytes(1, 65000, "Missing")};  // no such string
  writer.items[19] = {DddBytes::ReferenceBytes(3, 30010, "Parent")};  // "..": never loaded
  writer.items[20] = {DddBytes::ReferenceBytes(4, 30010, "Drive")};
  writer.items[21] = {DddBytes::ReferenceBytes(9, 30010, "Beyond")};  // no element 8
  writer.WriteFiles(Stem());
  StoreDddPair pair;
  ASSERT_EQ(pair.Open(), kDddOk);
  // The result differs from the filler "x", which proves that the string came from the module.
  EXPECT_EQ(Text(DddGetString(&pair.ddd, 17, 0)), W("O&rientation"));
  EXPECT_NE(pair.ddd.cache->stringModule, nullptr);
  EXPECT_TRUE(LDR_IS_RESOURCE(pair.ddd.cache->stringModule));
  EXPECT_EQ(Text(DddGetString(&pair.ddd, 18, 0)).substr(0, 7), W("Missing"));
  EXPECT_EQ(Text(DddGetString(&pair.ddd, 19, 0)), W("Parent"));
  EXPECT_EQ(Text(DddGetString(&pair.ddd, 20, 0)), W("Drive"));
  EXPECT_EQ(Text(DddGetString(&pair.ddd, 21, 0)), W("Beyond"));
  // The overlay resolves through its base's module.
  EXPECT_EQ(Text(DddGetString(&pair.cdd, 17, 0)), W("O&rientation"));
  // A missing string, refused names and a number beyond the list each fall back to their filler
  // without switching references off for the pair.
  EXPECT_EQ(pair.ddd.cache->referencesUsable, 1u);
}

TEST_F(DddReferenceTest, AModuleThatCannotLoadSwitchesReferencesOff) {
  DddWriter writer;
  writer.StringModules({"nosuch.dll"});
  writer.items[17] = {DddBytes::ReferenceBytes(1, 30010, "Kept")};
  writer.WriteFiles(Stem());
  StoreDddPair pair;
  ASSERT_EQ(pair.Open(), kDddOk);
  // The reference's five last bytes are inverted with the rest and cut at
  // the first zero after inverting: the stored filler remains.
  EXPECT_EQ(Text(DddGetString(&pair.ddd, 17, 0)), W("Kept"));
  // Here module number 1 itself failed to load, and that clears the flag in the shared cache, so
  // it holds for the overlay as well.
  EXPECT_EQ(pair.ddd.cache->referencesUsable, 0u);
}

}  // namespace
