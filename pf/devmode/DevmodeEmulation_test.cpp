// The devmode-emulation rules read from small ".cfg" fixtures
// (testdata/dme) and applied to devmode fields.

#include "pf/devmode/DevmodeEmulation.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <shlobj.h>
#include "tests/support/MachineRoot.h"

namespace Otpf {
namespace {

constexpr WCHAR kConfigPath[] = W("C:\\Drivers\\dme.cfg");

class DevmodeEmulationTest : public ottest::MachineRootTest {
 protected:
  // The fixture copied into the machine root; its table.
  DevmodeEmulationConfigPtr Load(const std::string& fixture, const std::string& folder = "/testdata/dme/") {
    std::ifstream in(ottest::SourceDir() + folder + fixture, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const std::string bytes = text.str();
    EXPECT_FALSE(bytes.empty()) << fixture;
    SHCreateDirectoryExW(nullptr, W("C:\\Drivers"), nullptr);
    const HANDLE file = CreateFileW(kConfigPath, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    EXPECT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
    return LoadDevmodeEmulationConfig(kConfigPath);
  }
};

// A section's lines as the profile reader hands them out.
DevmodeEmulationConfigPtr Parse(const std::vector<std::string>& lines) {
  WString list;
  for (const std::string& line : lines) {
    for (char c : line) list.push_back(static_cast<WCHAR>(c));
    list.push_back(0);
  }
  list.push_back(0);
  return ParseDevmodeEmulationSection(list.data(), list.size());
}

TEST_F(DevmodeEmulationTest, BuiltInRulesWithoutTheSection) {
  EXPECT_EQ(LoadDevmodeEmulationConfig(nullptr), nullptr);
  EXPECT_EQ(LoadDevmodeEmulationConfig(W("C:\\Drivers\\missing.cfg")), nullptr);

  for (const char* fixture : {"nosection.cfg", "empty.cfg"}) {
    SCOPED_TRACE(fixture);
    const DevmodeEmulationConfigPtr table = Load(fixture);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->present, std::string(fixture) == "empty.cfg" ? 1u : 0u);
    EXPECT_EQ(table->formdbMode, 0);
    ASSERT_EQ(table->fieldCount, kDmeFieldCount);
    struct Expected {
      WORD id;
      SHORT merge, defaultValue, mode, windowsValue;
      size_t items;
    };
    const Expected expected[kDmeFieldCount] = {
        {6, -1, -1, -1, -1, 18}, {18, 1, 0, -1, -1, 2}, {14, 1, 0, 0, -1, 0},
        {13, 1, 0, -1, 0, 20},   {24, 0, 0, -1, 0, 9},  {15, -1, -1, 0, -1, 0},
    };
    for (WORD f = 0; f < kDmeFieldCount; ++f) {
      SCOPED_TRACE(f);
      const DmeFieldEntry& entry = table->fields[f];
      EXPECT_EQ(entry.fieldId, expected[f].id);
      EXPECT_EQ(entry.merge, expected[f].merge);
      EXPECT_EQ(entry.defaultValue, expected[f].defaultValue);
      EXPECT_EQ(entry.mode, expected[f].mode);
      EXPECT_EQ(entry.windowsValue, expected[f].windowsValue);
      EXPECT_EQ(entry.items.size(), expected[f].items);
      EXPECT_FALSE(entry.configured);
    }
    EXPECT_TRUE(GetDmeRemappedBins(table.get()).empty());
    // Every built-in bin and medium maps to itself.
    EXPECT_EQ(MapDmeValue(table->fields[kDmeBin], 261), 261u);
    EXPECT_EQ(MapDmeValue(table->fields[kDmeMedia], 530), 530u);
  }
}

TEST_F(DevmodeEmulationTest, BinAndMediaLinesAppendOrReplaceItems) {
  const DevmodeEmulationConfigPtr appended = Load("appended.cfg");
  ASSERT_NE(appended, nullptr);
  EXPECT_EQ(appended->present, 1u);
  const DmeFieldEntry& bin = appended->fields[kDmeBin];
  EXPECT_TRUE(bin.configured);
  ASSERT_EQ(bin.items.size(), 21u);
  EXPECT_EQ(bin.items.back().deviceValue, 1u);
  EXPECT_EQ(bin.items.back().windowsValue, 14u);
  EXPECT_EQ(bin.items.back().differs, 1);
  EXPECT_EQ(MapDmeValue(bin, 14), 1u);
  EXPECT_EQ(MapDmeValue(bin, 1), 1u);
  EXPECT_EQ(MapDmeValue(bin, 5), 5u);  // unknown, default 0: the value itself
  EXPECT_EQ(GetDmeRemappedBins(appended.get()), (std::vector<std::pair<DWORD, DWORD>>{{1, 14}}));
  EXPECT_FALSE(appended->fields[kDmeMedia].configured);

  // The built-in Windows value pairs, with 8 given to tray 3 instead of 1.
  const DevmodeEmulationConfigPtr pairs = Load("pairs.cfg");
  ASSERT_NE(pairs, nullptr);
  const DmeFieldEntry& pairedBin = pairs->fields[kDmeBin];
  EXPECT_EQ(pairedBin.windowsValue, 1);
  ASSERT_EQ(pairedBin.items.size(), 26u);
  const struct {
    DWORD windowsValue;
    DWORD device;
  } binCases[] = {{5, 4}, {14, 1}, {9, 1}, {8, 2}, {11, 4}, {7, 7}, {3, 3}, {400, 400}};
  for (const auto& c : binCases) EXPECT_EQ(MapDmeValue(pairedBin, c.windowsValue), c.device) << c.windowsValue;
  const auto remapped = GetDmeRemappedBins(pairs.get());
  EXPECT_EQ(remapped.size(), 7u);  // (1,14) (2,8) (1,9) (4,5) (4,6) (4,11) (4,10)
  EXPECT_EQ(remapped[1], (std::pair<DWORD, DWORD>{2, 8}));
  // Media "0x1": the pairs; the OHP line takes over Windows value 3.
  const DmeFieldEntry& media = pairs->fields[kDmeMedia];
  EXPECT_EQ(media.windowsValue, 1);
  ASSERT_EQ(media.items.size(), 9u);
  EXPECT_EQ(MapDmeValue(media, 1), 513u);
  EXPECT_EQ(MapDmeValue(media, 3), 516u);
  EXPECT_EQ(MapDmeValue(media, 2), 515u);
  EXPECT_EQ(MapDmeValue(media, 17), 530u);
}

TEST_F(DevmodeEmulationTest, NumbersAndTheLastLineWin) {
  const DevmodeEmulationConfigPtr table = Load("numbers.cfg");
  ASSERT_NE(table, nullptr);
  SHORT merge = 0;
  ASSERT_TRUE(GetDmeMergeValue(table.get(), kDmeCollate, &merge));
  EXPECT_EQ(merge, 2);  // the later line
  ASSERT_TRUE(GetDmeMergeValue(table.get(), kDmeBin, &merge));
  EXPECT_EQ(merge, 1);  // "0x1"
  ASSERT_TRUE(GetDmeMergeValue(table.get(), kDmeMedia, &merge));
  EXPECT_EQ(merge, 0);  // "1x" does not parse: the default stays
  ASSERT_TRUE(GetDmeMergeValue(table.get(), kDmeResolution, &merge));
  EXPECT_EQ(merge, 0);  // "-1" does not parse, "0" does
  EXPECT_EQ(table->fields[kDmeColor].mode, 2);  // "0X2"
  EXPECT_EQ(table->fields[kDmeBin].defaultValue, 0);  // "0x" alone does not parse
  EXPECT_FALSE(table->fields[kDmeMedia].configured);
  EXPECT_TRUE(table->fields[kDmeColor].configured);
  EXPECT_FALSE(GetDmeMergeValue(table.get(), kDmeFields, &merge));
  EXPECT_FALSE(GetDmeMergeValue(table.get(), kDmeColor, &merge));
  EXPECT_FALSE(GetDmeMergeValue(nullptr, kDmeBin, &merge));

  // The profile reader of the stand-in trims blanks around "="; a line
  // handed out with one after it does not parse.
  const DevmodeEmulationConfigPtr blank = Parse({"bin.merge= 0", "BIN.DEFAULT=3", "media.merge=1 "});
  ASSERT_NE(blank, nullptr);
  EXPECT_EQ(blank->fields[kDmeBin].merge, 1);
  EXPECT_EQ(blank->fields[kDmeBin].defaultValue, 3);  // names compare without regard to case
  EXPECT_EQ(blank->fields[kDmeMedia].merge, 0);
  EXPECT_EQ(MapDmeValue(blank->fields[kDmeBin], 99), 3u);  // a nonzero default stands in
  // Keys a field does not accept are not read.
  const DevmodeEmulationConfigPtr keys = Parse({"color.merge=1", "fields.merge=1", "collate.mode=3", "formdb.mode=257"});
  EXPECT_EQ(keys->fields[kDmeColor].merge, -1);
  EXPECT_EQ(keys->fields[kDmeFields].merge, -1);
  EXPECT_EQ(keys->fields[kDmeCollate].mode, -1);
  EXPECT_EQ(keys->formdbMode, 1);  // its low 8 bits
}

TEST_F(DevmodeEmulationTest, FieldsBitsAndMergeValues) {
  struct Case {
    const char* fixture;
    DWORD fieldsIn;
    LONG collate;
    DWORD fieldsOut;
  };
  constexpr DWORD kMerged = DM_COLLATE | DM_PRINTQUALITY | DM_YRESOLUTION | DM_DEFAULTSOURCE;
  const Case cases[] = {
      // Merge 1 sets collate, resolution and bin; media merge 0 clears its bit.
      {"nomerge.cfg", DM_MEDIATYPE | DM_ORIENTATION, 0, kMerged | DM_ORIENTATION},
      // Collate's merge comes after the "fields" lines and sets the bit again.
      {"fields.cfg", DM_DUPLEX | DM_ORIENTATION, 0, kMerged | DM_ORIENTATION | DM_SCALE},
      {"fields.cfg", DM_COLLATE, 1, kMerged | DM_SCALE},
      // Collate merge 2: set for a collate value that maps to 0, cleared else.
      {"numbers.cfg", 0, 0, DM_COLLATE | DM_DEFAULTSOURCE},
      {"numbers.cfg", DM_COLLATE | DM_PRINTQUALITY, 1, DM_DEFAULTSOURCE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fixture);
    const DevmodeEmulationConfigPtr table = Load(c.fixture);
    ASSERT_NE(table, nullptr);
    DWORD fields = 0;
    ASSERT_TRUE(ApplyDevmodeEmulation(table.get(), c.fieldsIn, c.collate, &fields));
    EXPECT_EQ(fields, c.fieldsOut);
  }
  DWORD fields = 0;
  EXPECT_FALSE(ApplyDevmodeEmulation(nullptr, 0, 0, &fields));
}

TEST_F(DevmodeEmulationTest, TheSampleFamilysRules) {
  const DevmodeEmulationConfigPtr table = Load("otfamily.cfg", "/samples/");
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->present, 1u);
  EXPECT_EQ(GetDmeRemappedBins(table.get()), (std::vector<std::pair<DWORD, DWORD>>{{1, 14}, {4, 5}}));
  EXPECT_EQ(MapDmeValue(table->fields[kDmeMedia], 3), 514u);
  DWORD fields = 0;
  ASSERT_TRUE(ApplyDevmodeEmulation(table.get(), DM_ICMMETHOD | DM_ICMINTENT | DM_ORIENTATION, 1, &fields));
  EXPECT_EQ(fields, DM_ORIENTATION | DM_DEFAULTSOURCE | DM_MEDIATYPE);  // collate 1 under merge 2: cleared
  EXPECT_EQ(table->fields[kDmeResolution].merge, 0);
  EXPECT_EQ(table->fields[kDmeColor].mode, 1);
}

TEST_F(DevmodeEmulationTest, DevmodeValuesMapToDeviceValues) {
  const DevmodeEmulationConfigPtr table = Load("pairs.cfg");
  ASSERT_NE(table, nullptr);
  DEVMODEW devmode{};
  devmode.dmSize = sizeof devmode;
  devmode.dmCollate = 1;
  devmode.dmDefaultSource = 5;
  devmode.dmMediaType = 3;
  ASSERT_TRUE(MapDmeDevmodeValues(table.get(), &devmode));
  EXPECT_EQ(devmode.dmCollate, 1);
  EXPECT_EQ(devmode.dmDefaultSource, 4);
  EXPECT_EQ(devmode.dmMediaType, 516u);
  // A public part that does not reach dmMediaType is left alone.
  devmode.dmSize = offsetof(DEVMODEW, dmMediaType);
  devmode.dmDefaultSource = 5;
  EXPECT_FALSE(MapDmeDevmodeValues(table.get(), &devmode));
  EXPECT_EQ(devmode.dmDefaultSource, 5);
  EXPECT_FALSE(MapDmeDevmodeValues(nullptr, &devmode));
}

}  // namespace
}  // namespace Otpf
