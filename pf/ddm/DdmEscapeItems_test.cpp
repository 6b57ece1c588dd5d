#include "pf/ddm/DdmEscapeItems.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "pf/ddm/DdmAdapter.h"
#include "pf/ddm/DdmEscapeInterface.h"
#include "tests/support/ModelDoubles.h"

namespace {

using namespace Otpf;

// Items as numbers in a map; every write is recorded in order.
class ItemRecorder : public ottest::FakeDeviceModelMgr, public Otpf::CNoDeviceDataItems {
 public:
  IDeviceDataItems& GetDeviceDataItems() override { return *this; }
  HRESULT GetDdmValue(const DEVMODEW*, DWORD, WORD id, LONG* value) override {
    const auto it = values.find(id);
    if (it == values.end()) return E_FAIL;
    *value = it->second;
    return S_OK;
  }
  HRESULT SetDdmValue(DEVMODEW*, DWORD, WORD id, LONG value) override {
    if (refuse.count({id, value}) != 0) return E_INVALIDARG;
    writes.emplace_back(id, value);
    values[id] = value;
    return S_OK;
  }
  HRESULT SetDdmStringA(DEVMODEW*, DWORD, WORD id, const char* text, DWORD length) override {
    texts[id] = std::string(text, strnlen(text, length));
    return S_OK;
  }
  HRESULT GetDdmStringA(const DEVMODEW*, DWORD, WORD id, char* buffer, DWORD* length) override {
    const std::string& text = texts[id];
    if (*length <= text.size()) return E_FAIL;
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return S_OK;
  }
  void GetDdmIds(std::vector<WORD>& ids) override {
    for (const auto& [id, value] : values) ids.push_back(id);
    for (const auto& [id, text] : texts) ids.push_back(id);
  }
  DWORD GetDdmValueKind(WORD id, DWORD* storageClass) override {
    if (texts.count(id) != 0) {
      *storageClass = kDdmStoredText;
      return 8;
    }
    *storageClass = kDdmStoredNumber;
    return 4;
  }

  std::map<WORD, LONG> values;
  std::map<WORD, std::string> texts;
  std::vector<std::pair<WORD, LONG>> writes;
  std::set<std::pair<WORD, LONG>> refuse;  // values the item does not take
};

struct Entry {
  WORD number;
  WORD kind;
  std::vector<BYTE> value;
};

std::vector<BYTE> Block(const std::vector<Entry>& entries) {
  DWORD dataBytes = 0;
  for (const Entry& e : entries) dataBytes += static_cast<DWORD>(e.value.size());
  std::vector<BYTE> block(8 + 12 * entries.size() + dataBytes, 0);
  const WORD count = static_cast<WORD>(entries.size());
  std::memcpy(block.data(), &count, 2);
  std::memcpy(block.data() + 4, &dataBytes, 4);
  DWORD offset = 0;
  for (size_t i = 0; i < entries.size(); ++i) {
    BYTE* at = block.data() + 8 + 12 * i;
    const DWORD size = static_cast<DWORD>(entries[i].value.size());
    std::memcpy(at, &entries[i].number, 2);
    std::memcpy(at + 2, &entries[i].kind, 2);
    std::memcpy(at + 4, &size, 4);
    std::memcpy(at + 8, &offset, 4);
    std::memcpy(block.data() + 8 + 12 * entries.size() + offset, entries[i].value.data(), size);
    offset += size;
  }
  return block;
}
std::vector<BYTE> Number(LONG value) {
  std::vector<BYTE> bytes(4);
  std::memcpy(bytes.data(), &value, 4);
  return bytes;
}

class EscapeItemsTest : public ::testing::Test {
 protected:
  LONG Set(const std::vector<Entry>& entries, bool psCore = false) {
    const std::vector<BYTE> block = Block(entries);
    return SetItems(Target(), block.data(), static_cast<DWORD>(block.size()), psCore);
  }
  DdmItemTarget Target() { return {&model, reinterpret_cast<DEVMODEW*>(m_devmode), sizeof m_devmode}; }

  ItemRecorder model;
  BYTE m_devmode[256] = {};
};

TEST_F(EscapeItemsTest, BlockRulesOfTheColourAndPaperItems) {
  model.values = {{0x10E, 4}, {0x1103, 512}, {0x2012, 7}, {8, 9}, {11, 1}};
  // Paper first in the block, written once more after everything else.
  ASSERT_EQ(Set({{8, 1, Number(1)}, {11, 1, Number(2)}}), 1);
  EXPECT_EQ(model.writes, (std::vector<std::pair<WORD, LONG>>{{8, 1}, {11, 2}, {8, 1}}));

  // Unidrv: the memory and 0x2012 written only when they change; the
  // PostScript core writes them as given.
  model.writes.clear();
  ASSERT_EQ(Set({{803, 1, Number(512)}, {1428, 1, Number(7)}}), 1);
  EXPECT_TRUE(model.writes.empty());
  ASSERT_EQ(Set({{803, 1, Number(1024)}}), 1);
  ASSERT_EQ(Set({{803, 1, Number(1024)}}, true), 1);
  EXPECT_EQ(model.writes, (std::vector<std::pair<WORD, LONG>>{{0x1103, 1024}, {0x1103, 1024}}));

  // A colour value from 4 to 9 stays only with the colour-mode switch on,
  // which takes its mode from it; otherwise the old value returns.
  struct Case {
    std::vector<Entry> entries;
    std::vector<std::pair<WORD, LONG>> writes;
  };
  const std::vector<Case> cases = {
      {{{270, 1, Number(6)}, {9490, 1, Number(1)}}, {{0x10E, 6}, {29261, 1}, {0x724B, 2}}},
      {{{9490, 1, Number(1)}, {270, 1, Number(9)}}, {{29261, 1}, {0x10E, 9}, {0x724B, 5}}},
      {{{270, 1, Number(6)}}, {{0x10E, 6}, {0x10E, 4}}},
      {{{270, 1, Number(6)}, {9490, 1, Number(0)}}, {{0x10E, 6}, {29261, 0}, {0x10E, 4}}},
      // Not pending: the old value itself, or outside 4 to 9.
      {{{270, 1, Number(4)}, {9490, 1, Number(1)}}, {{0x10E, 4}, {29261, 1}}},
      {{{270, 1, Number(2)}}, {{0x10E, 2}}},
  };
  for (const Case& c : cases) {
    model.values[0x10E] = 4;
    model.writes.clear();
    ASSERT_EQ(Set(c.entries), 1);
    EXPECT_EQ(model.writes, c.writes);
  }
}

TEST_F(EscapeItemsTest, BlockLengthsAreCheckedBeforeAnyWrite) {
  model.values = {{11, 1}, {0x10E, 1}};
  std::vector<BYTE> good = Block({{11, 1, Number(5)}, {11, 1, Number(6)}});
  struct Case {
    const char* what;
    size_t at;
    DWORD value;
  };
  const Case cases[] = {
      {"offset past the data", 8 + 8, 5}, {"size past the data", 8 + 4, 8},
      {"number of 3 bytes", 8 + 4, 3},    {"offset and size wrapping in 32 bits", 8 + 12 + 8, 0xFFFFFFFE},
      {"count beyond the entries", 0, 3}, {"data bytes beyond the block", 4, 9},
  };
  for (const Case& c : cases) {
    std::vector<BYTE> bad = good;
    std::memcpy(bad.data() + c.at, &c.value, c.at == 0 ? 2 : 4);
    model.writes.clear();
    EXPECT_EQ(SetItems(Target(), bad.data(), static_cast<DWORD>(bad.size()), false), -10) << c.what;
    EXPECT_TRUE(model.writes.empty()) << c.what;
  }
  EXPECT_EQ(SetItems(Target(), good.data(), 7, false), -10);
  // A record must be the 60-byte one.
  EXPECT_EQ(Set({{1281, 3, std::vector<BYTE>(59)}}), -10);
  // A text is read only inside its entry, with or without its zero.
  ASSERT_EQ(Set({{1025, 2, {'a', 'b', 'c'}}, {1027, 2, {'x', 0, 'y'}}}), 1);
  EXPECT_EQ(model.texts[5121], "abc");
  EXPECT_EQ(model.texts[5123], "x");
  // Unknown kinds are passed over.
  ASSERT_EQ(Set({{11, 9, Number(7)}}), 1);
  EXPECT_EQ(model.values[11], 1);
}

// A refused value or an item number that names no item does not stop the
// other writes, and the answer says that something was refused.
TEST_F(EscapeItemsTest, ARefusedWriteIsReportedAndTheOthersStillHappen) {
  model.values = {{0x10E, 1}, {3, 1}, {11, 1}};
  model.refuse = {{3, 99}};
  EXPECT_EQ(Set({{3, 1, Number(99)}, {11, 1, Number(5)}}), -4);
  EXPECT_EQ(model.writes, (std::vector<std::pair<WORD, LONG>>{{11, 5}}));
  model.writes.clear();
  EXPECT_EQ(Set({{26, 1, Number(1)}, {1025, 2, {'a', 0}}, {11, 1, Number(6)}}), -4);
  EXPECT_EQ(model.writes, (std::vector<std::pair<WORD, LONG>>{{11, 6}}));
  EXPECT_EQ(model.texts[5121], "a");
  EXPECT_EQ(Set({{3, 1, Number(2)}}), 1);
}

TEST_F(EscapeItemsTest, ReadBlockLeavesScrambledPasswordsOut) {
  model.values = {{11, 3}, {0x742, 1234}, {0x1427, 1}, {0x1441, 2}};
  model.texts = {{5121, "abc"}};
  DWORD size = 0;
  ASSERT_EQ(GetItemsSize(Target(), &size), 1);
  EXPECT_EQ(size, 8u + 12 * 2 + 4 + 8);
  std::vector<BYTE> block(size);
  ASSERT_EQ(GetItems(Target(), block.data(), size), 1);
  EXPECT_EQ(block, Block({{11, 1, Number(3)}, {1025, 2, {'a', 'b', 'c', 0, 0, 0, 0, 0}}}));
  // Still writable from a block.
  ASSERT_EQ(Set({{1063, 1, Number(5)}}), 1);
  EXPECT_EQ(model.values[0x1427], 5);
}

// Margin entries over a model whose orientation and options are plain
// values.
class MarginModel : public ottest::FakeDeviceModelMgr {
 public:
  HRESULT GetOptionFromDevmode(const DEVMODEW*, DWORD, const char* feature, const char** option) override {
    if (std::string(feature) != "Orientation") return E_FAIL;
    *option = orientation.c_str();
    return S_OK;
  }
  HRESULT SetOption(const char* feature, const char* option, DWORD*) override {
    options[feature] = option;
    return S_OK;
  }
  std::string orientation = "Portrait";
};

TEST(DdmMarginEntries, LandscapeTurnsTheMargins) {
  MarginModel model;
  model.optionLists["MarginsEntryList"] = {"MarginsEntry1_PaperSize", "MarginsEntry_OtherSize"};
  model.options = {{"MarginsEntry1_PaperSize", "NotDefined"},
                   {"Margins_Left", "1"},
                   {"Margins_Top", "2"},
                   {"Margins_Right", "3"},
                   {"Margins_Bottom", "4"}};
  BYTE devmode[64] = {};
  const DdmItemTarget target{&model, reinterpret_cast<DEVMODEW*>(devmode), sizeof devmode};
  CDdmMarginEntries entries;
  entries.Load(&model);
  ASSERT_EQ(entries.LoadMarginEntry(target, "0"), 1);
  EXPECT_EQ(entries.Current(), (std::array<SHORT, 4>{1, 2, 3, 4}));
  model.orientation = "Landscape";
  ASSERT_EQ(entries.LoadMarginEntry(target, "0"), 1);
  EXPECT_EQ(entries.Current(), (std::array<SHORT, 4>{4, 1, 2, 3}));
  // Stored back in landscape: the same features get the same values.
  ASSERT_EQ(entries.StoreMarginEntry(target, "0"), 1);
  EXPECT_EQ(model.options["Margins_Left"], "1");
  EXPECT_EQ(model.options["Margins_Bottom"], "4");
  // A failed read leaves the current margins as they were.
  model.options.erase("Margins_Top");
  EXPECT_EQ(entries.LoadMarginEntry(target, "0"), -10);
  EXPECT_EQ(entries.Current(), (std::array<SHORT, 4>{4, 1, 2, 3}));
  // An entry whose paper cannot be read ends the walk.
  model.options.erase("MarginsEntry1_PaperSize");
  EXPECT_EQ(entries.LoadMarginEntry(target, "0"), -10);
}

}  // namespace
