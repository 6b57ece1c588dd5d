// Layouts of the scopes, the feature data caches and the carry-over of values
// across layouts.

#include "pf/devmode/Preservation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "pf/common/LoadEvent.h"
#include "pf/common/PrinterData.h"
#include "pf/common/Scramble.h"
#include "pf/common/TextHelpers.h"
#include "pf/description/DXDSingleton.h"
#include "pf/description/DeviceDescription.h"
#include "pf/description/FeatureDataCache.h"
#include "pf/devmode/PreservationStores.h"
#include "tests/support/ValueStoreFixture.h"

namespace Otpf {
namespace {

// Counts the layouts it builds.
class CountingPreservation : public CPreservation_Devmode {
 public:
  using CPreservation_Devmode::CPreservation_Devmode;
  // Open calls this when it cannot use the cached layout, so the counter tells the two paths
  // apart: 0 means the cache was taken, 1 that the description was read. The work itself is left
  // to the base class.
  bool BuildLayout(CDeviceDescription_PlugIn* description, const char* keyword, const char* featureType,
                   const char* featureProperty, std::vector<FeatureSlotDescriptor>& descriptors) override {
    ++builds;
    return CPreservation_Devmode::BuildLayout(description, keyword, featureType, featureProperty, descriptors);
  }
  int builds = 0;
};

// One expected descriptor, with the feature's name in place of its node number. A slot takes count
// times elementSize bytes: dmChar has 8 of 1 byte at 17, so the next slot begins at 25. In
// typeByte the low bits are the type code, and the secrets add 0x40: 0x4A is the string type 0x0A
// with that bit.
struct Slot {
  const char* name;
  WORD offset;
  WORD count;
  BYTE elementSize;
  BYTE typeByte;
  BYTE defaultPos;
  BYTE orderPos;
};

class ScopeLayoutTest : public ottest::ValueStorePrinterTest {
 protected:
  // The names are pointers into the description's own text, not copies, so the rows are good for
  // as long as the description is.
  std::vector<Slot> Layout(const CPreservation& scope) const {
    std::vector<Slot> slots;
    for (const FeatureSlotDescriptor& d : scope.GetLayout()) {
      slots.push_back(Slot{m_description->GetValueAt(d.featureNode), d.offset, d.count, d.elementSize, d.typeByte,
                           d.defaultPos, d.orderPos});
    }
    return slots;
  }

  // Copies the names into strings so that lists compare by text; comparing the raw pointers would
  // compare addresses.
  static std::vector<std::string> Names(const std::vector<Slot>& slots) {
    std::vector<std::string> names;
    for (const Slot& s : slots) names.emplace_back(s.name);
    return names;
  }

  void ExpectLayout(const CPreservation& scope, const std::vector<Slot>& expected) const {
    const std::vector<Slot> actual = Layout(scope);
    // Names are compared first and as whole lists. That stops a wrong length before the loop
    // indexes `actual`, and it shows a missing or misplaced feature by name instead of as a run of
    // wrong offsets. A failure returns from this helper alone.
    ASSERT_EQ(Names(actual), Names(expected));
    for (size_t i = 0; i < expected.size(); ++i) {
      SCOPED_TRACE(expected[i].name);
      EXPECT_EQ(actual[i].offset, expected[i].offset);
      EXPECT_EQ(actual[i].count, expected[i].count);
      EXPECT_EQ(actual[i].elementSize, expected[i].elementSize);
      EXPECT_EQ(actual[i].typeByte, expected[i].typeByte);
      EXPECT_EQ(actual[i].defaultPos, expected[i].defaultPos);
      EXPECT_EQ(actual[i].orderPos, expected[i].orderPos);
    }
  }

  // Open compares this recorded stamp with the description's to decide whether a cached layout is
  // current. Opening with cache writing on does not stand in for it: the tests record the stamp
  // themselves after the layout is written.
  void SetCacheId(DWORD stamp) { ASSERT_TRUE(WritePrinterDataDword(Printer(), nullptr, W("FeatureDataCache_ID"), stamp)); }

  // The result of the read is dropped, so callers have to judge the bytes they get, as the size
  // check on `written` does before it indexes them.
  std::vector<BYTE> CacheValue(LPCWSTR name) {
    std::vector<BYTE> bytes;
    ReadPrinterDataBinary(Printer(), nullptr, name, bytes);
    return bytes;
  }

};

// The devmode layout of the fixture for the Unidrv core: ordered by
// "*DMOrder:" as bytes ("" first, "10" before "9"), ties in description
// order, packed without gaps. Positions count from the feature's first child.
const std::vector<Slot> kUnidrvDevmode = {
    {"dmNoOrder", 0, 1, 8, 0x04, 2, 0},      {"dmFirst", 8, 1, 0, 0x06, 3, 0},
    {"dmTen", 8, 1, 4, 0x02, 3, 2},          {"dmTieA", 12, 1, 4, 0x03, 3, 2},
    {"dmTieB", 16, 1, 1, 0x05, 3, 2},        {"dmChar", 17, 8, 1, 0x00, 3, 2},
    {"dmPick", 25, 1, 1, 0x87, 4, 3},        {"dmBytes", 26, 3, 1, 0x07, 3, 2},
    {"dmWord", 29, 1, 2, 0x08, 3, 2},        {"dmDword", 31, 1, 4, 0x09, 3, 2},
    {"dmSecret", 35, 16, 2, 0x4A, 4, 2},     {"dmPsCore", 67, 1, 1, 0x07, 4, 2},
    {"dmNoType", 68, 1, 4, 0x09, 2, 1},      {"dmOddCount", 72, 1, 2, 0x0A, 3, 2},
    {"dmNine", 74, 1, 2, 0x01, 3, 2},        {"DocPropFileName", 76, 260, 2, 0x0A, 3, 2},
    {"PrinterPreference", 596, 1, 1, 0x87, 4, 3},
};

TEST_F(ScopeLayoutTest, TheDevmodeScopeIsOrderedByItsOrderTextAndPacked) {
  CPreservation_Devmode unidrv(kCoreKindUnidrv);
  ASSERT_TRUE(unidrv.Open(m_description, Printer(), "OEMDM_MUST", nullptr, nullptr, false));
  // Each offset is the end of the slot before. dmFirst has element size 0 and takes no room, so
  // dmTen starts at 8 as well; dmSecret's 16 characters of 2 bytes run from 35 to 67.
  ExpectLayout(unidrv, kUnidrvDevmode);
  // The last slot starts at 596 and takes one byte. DocPropFileName before it takes 260 times 2,
  // that is 520 bytes from 76.
  EXPECT_EQ(unidrv.GetDataSize(), 597u);

  // The PostScript core holds the other mapped feature.
  CPreservation_Devmode ps(kCoreKindPostScript);
  ASSERT_TRUE(ps.Open(m_description, Printer(), "OEMDM_MUST", nullptr, nullptr, false));
  std::vector<Slot> expected = kUnidrvDevmode;
  // Row 11 is the slot at 67. Both features take one byte, so swapping them leaves each later
  // offset as it was and the rest of the table can be reused.
  expected[11] = {"dmUnidrvCore", 67, 1, 1, 0x87, 5, 3};
  ExpectLayout(ps, expected);

  // The defaults are found through the positions.
  std::vector<BYTE> area(unidrv.GetDataSize());
  ASSERT_TRUE(unidrv.AttachBuffer(area.data(), static_cast<DWORD>(area.size())));
  // The values reach for the edges of their types: 65535 fills an unsigned 16-bit slot, 4000000000
  // does not fit a signed 32-bit one, and -7 needs a signed one. A wrong type code would change
  // the text on the way back.
  const std::map<std::string, std::string> defaults = {
      {"dmNoOrder", "2.250000"}, {"dmTen", "100000"},  {"dmTieA", "1.500000"}, {"dmTieB", "True"},
      {"dmChar", "abc"},         {"dmPick", "Third"},  {"dmBytes", "0a1bff"},  {"dmWord", "65535"},
      {"dmDword", "4000000000"}, {"dmSecret", "none"}, {"dmNoType", "12"},     {"dmNine", "-7"},
      {"PrinterPreference", "False"},
  };
  unidrv.LoadValues(Printer(), kLoadModeNothing, kLoadNone);
  for (const auto& [name, value] : defaults) {
    WString text;
    // The default is looked up in the description, written to the slot and read back. The last
    // comparison thus covers the stored position of the default, the conversion into the slot and
    // the conversion out of it.
    ASSERT_TRUE(unidrv.ReadDefaultText(Utf8ToWide(name), text)) << name;
    std::string narrow;
    ASSERT_EQ(unidrv.SetFeatureText(nullptr, name.c_str(), WideToUtf8(text).c_str()), S_OK) << name;
    ASSERT_EQ(unidrv.GetFeatureText(nullptr, name.c_str(), narrow), S_OK) << name;
    EXPECT_EQ(narrow, value) << name;
  }
}

TEST_F(ScopeLayoutTest, EntriesAreFoundByNameAndTheFirstDescriptorOfANameMakesIt) {
  CPreservation_Devmode source(kCoreKindUnidrv);
  ASSERT_TRUE(source.Open(m_description, Printer(), "OEMDM_MUST", nullptr, nullptr, false));
  // Real descriptors are borrowed from an opened scope because an entry gets its name through the
  // feature node, which has to exist in the description.
  const std::vector<FeatureSlotDescriptor>& all = source.GetLayout();
  ASSERT_GT(all.size(), 8u);
  const auto name = [&](const FeatureSlotDescriptor& d) { return std::string(m_description->GetValueAt(d.featureNode)); };

  // A scope bound to the description with no features of its own.
  CPreservation scope(kCoreKindUnidrv);
  // An unknown scope keyword is no error: Open succeeds with an empty layout. The scope is then
  // bound to the description, which the descriptors added below need to be resolved.
  ASSERT_TRUE(scope.Open(m_description, Printer(), "NO_SUCH_SCOPE", nullptr, nullptr, false));
  ASSERT_TRUE(scope.GetEntries().empty());
  FeatureSlotDescriptor repeated = all[5];
  // The offset is changed so that the loop below can tell which of the two descriptors made the
  // entry. It must find the original offset, not 500.
  repeated.offset = 500;
  const std::vector<FeatureSlotDescriptor> first = {all[5], all[2], repeated, all[0]};
  scope.AddFeatureEntries(first.data(), static_cast<DWORD>(first.size()));
  // Later additions keep what is held and add only new names.
  FeatureSlotDescriptor again = all[2];
  // Across calls the rule is the same: the name is already held, so the offset 400 must be ignored
  // while all[7] joins the end of the layout.
  again.offset = 400;
  const std::vector<FeatureSlotDescriptor> second = {again, all[7]};
  scope.AddFeatureEntries(second.data(), static_cast<DWORD>(second.size()));

  std::vector<std::string> layout;
  for (const FeatureSlotDescriptor& d : scope.GetLayout()) layout.push_back(name(d));
  // Two orders exist side by side. The layout keeps the order of addition, 5, 2, 0, 7, with the
  // repeats left out, while the entries list by name in ascending order.
  EXPECT_EQ(layout, (std::vector<std::string>{name(all[5]), name(all[2]), name(all[0]), name(all[7])}));
  std::vector<std::string> listed;
  for (const auto& [entryName, entry] : scope.GetEntries()) listed.emplace_back(entryName);
  std::vector<std::string> sorted = layout;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(listed, sorted);
  for (const size_t i : {5, 2, 0, 7}) {
    SCOPED_TRACE(name(all[i]));
    const CFeatureOnDevmode* entry = scope.FindEntry(name(all[i]));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->GetOffset(), all[i].offset);
    // Lookup by C string and by std::string must give the very same entry, so pointers are
    // compared and not just the offsets.
    EXPECT_EQ(scope.FindEntry(name(all[i]).c_str()), entry);
  }
  // A null name finds nothing instead of failing. The other misses are a held name with one letter
  // more, in both forms of the call, a feature known to the description but not added here, and
  // the empty name.
  EXPECT_EQ(scope.FindEntry(static_cast<const char*>(nullptr)), nullptr);
  EXPECT_EQ(scope.FindEntry((name(all[5]) + "x").c_str()), nullptr);
  EXPECT_EQ(scope.FindEntry(name(all[1])), nullptr);
  EXPECT_EQ(scope.FindEntry(""), nullptr);
  EXPECT_EQ(scope.FindEntry(name(all[5]) + "x"), nullptr);
}

TEST_F(ScopeLayoutTest, EachScopeHoldsItsOwnFeatures) {
  struct Case {
    const char* keyword;
    const char* featureType;
    const char* featureProperty;
    std::vector<Slot> slots;
  };
  // Offsets start again at 0 in each scope and are packed: ndText takes 32 times 2 bytes, ndNumber
  // follows at 64 with 2, ndSecret at 66 with 32, and SpecialPagesSummary at 98. "EXTERNAL" is
  // divided by feature type, "EXTERNAL_PRINTERDATA" by feature property.
  const Case cases[] = {
      {"OEMDM", nullptr, nullptr,
       {{"ndText", 0, 32, 2, 0x0A, 2, 0}, {"ndNumber", 64, 1, 2, 0x08, 2, 0},
        {"ndSecret", 66, 16, 2, 0x4A, 3, 0}, {"SpecialPagesSummary", 98, 6, 1, 0x07, 2, 0}}},
      {"EXTERNAL", "DOC_PROPERTY", nullptr, {{"uiDoc", 0, 16, 2, 0x0A, 3, 0}, {"MailNotify", 32, 1, 1, 0x87, 3, 0}}},
      {"EXTERNAL", "PRINTER_PROPERTY", nullptr, {{"uiPrn", 0, 16, 2, 0x0A, 3, 0}}},
      {"EXTERNAL", "POPUP", nullptr, {{"uiPop", 0, 1, 1, 0x05, 3, 0}}},
      {"TEMPORARY", nullptr, nullptr, {{"tmpMapped", 0, 1, 1, 0x07, 4, 0}, {"tmpValue", 1, 8, 2, 0x0A, 2, 0}}},
      {"PRINTERDATA", nullptr, nullptr,
       {{"pdValue", 0, 1, 2, 0x08, 2, 0}, {"pdSecret", 2, 8, 2, 0x4A, 3, 0}, {"AccountMode", 18, 1, 1, 0x87, 3, 0},
        {"BillingID_Admin", 19, 16, 2, 0x4A, 3, 0}}},
      {"EXTERNAL_PRINTERDATA", nullptr, "DEVICE_OPTIONS", {{"doValue", 0, 1, 1, 0x07, 2, 0}}},
      {"EXTERNAL_PRINTERDATA", nullptr, "DEVICE_COMMUNICATION", {{"dcValue", 0, 16, 2, 0x4A, 4, 0}}},
      {"NO_SUCH_SCOPE", nullptr, nullptr, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.keyword) + " " + (c.featureType ? c.featureType : "") +
                 (c.featureProperty ? c.featureProperty : ""));
    CPreservation scope(kCoreKindUnidrv);
    ASSERT_TRUE(scope.Open(m_description, Printer(), c.keyword, c.featureType, c.featureProperty, false));
    ExpectLayout(scope, c.slots);
  }
}

TEST_F(ScopeLayoutTest, TheCacheValueIsWrittenWithTheStampTakenWhileCurrentAndRebuiltWhenNot) {
  const DWORD stamp = m_description->GetStamp();
  std::vector<BYTE> written;
  {
    CountingPreservation scope(kCoreKindUnidrv);
    ASSERT_TRUE(scope.Open(m_description, Printer(), "OEMDM_MUST", nullptr, nullptr, true));
    EXPECT_EQ(scope.builds, 1);
    written = CacheValue(W("FeatureDataCache_Devmode"));
    // The value is an 8-byte head and one 12-byte descriptor per feature: 17 features give 8 + 204
    // = 212 bytes.
    ASSERT_EQ(written.size(), kCacheHeadSize + 12 * kUnidrvDevmode.size());
    // Numbers are little-endian. The byte at 4 carries the form, here 1, and the one at 6 the size
    // of the head, here 8; the damage cases of the next test change just these.
    EXPECT_EQ(std::vector<BYTE>(written.begin(), written.begin() + 8), (std::vector<BYTE>{0, 0, 0, 0, 1, 0, 8, 0}));
    for (size_t i = 0; i < scope.GetLayout().size(); ++i) {
      BYTE bytes[12];
      scope.GetLayout()[i].ToBytes(bytes);
      EXPECT_EQ(std::memcmp(bytes, written.data() + 8 + 12 * i, 12), 0) << i;
    }
  }
  // The owner records the stamp; a second open takes the cached layout. A
  // cache holding the first three slots shows that it is read, not rebuilt.
  SetCacheId(stamp);
  // Cut after three descriptors, 3 times 12 bytes behind the head. The shortened value is still
  // well formed, so it is accepted, and a layout of three names cannot have come from the
  // description, which gives seventeen.
  std::vector<BYTE> shorter(written.begin(), written.begin() + 8 + 36);
  ASSERT_TRUE(WritePrinterDataBinary(Printer(), nullptr, W("FeatureDataCache_Devmode"), shorter));
  {
    CountingPreservation scope(kCoreKindUnidrv);
    ASSERT_TRUE(scope.Open(m_description, Printer(), "OEMDM_MUST", nullptr, nullptr, true));
    EXPECT_EQ(scope.builds, 0);
    EXPECT_EQ(Names(Layout(scope)), (std::vector<std::string>{"dmNoOrder", "dmFirst", "dmTen"}));
    // The data size follows from the slots that were read: dmTen starts at 8 and takes 4 bytes.
    EXPECT_EQ(scope.GetDataSize(), 12u);
  }
  // A changed description (another stamp) rebuilds and rewrites it.
  SetCacheId(stamp + 1);
  {
    CountingPreservation scope(kCoreKindUnidrv);
    ASSERT_TRUE(scope.Open(m_description, Printer(), "OEMDM_MUST", nullptr, nullptr, true));
    EXPECT_EQ(scope.builds, 1);
    ExpectLayout(scope, kUnidrvDevmode);
    EXPECT_EQ(CacheValue(W("FeatureDataCache_Devmode")), written);
  }
  // A head without descriptors is an empty layout.
  SetCacheId(stamp);
  ASSERT_TRUE(WritePrinterDataBinary(Printer(), nullptr, W("FeatureDataCache_Devmode"),
                                     std::vector<BYTE>(written.begin(), written.begin() + 8)));
  CountingPreservation empty(kCoreKindUnidrv);
  ASSERT_TRUE(empty.Open(m_description, Printer(), "OEMDM_MUST", nullptr, nullptr, false));
  // An empty layout from the cache is a valid result, not a sign of a missing cache. If it were
  // taken for one, the layout would be built again and the counter would be 1.
  EXPECT_EQ(empty.builds, 0);
  EXPECT_TRUE(empty.GetLayout().empty());
  EXPECT_EQ(empty.GetDataSize(), 0u);
}

TEST_F(ScopeLayoutTest, ADamagedCacheValueIsNotTrustedAndTheLayoutIsBuiltFromTheDescription) {
  std::vector<BYTE> good;
  {
    CPreservation_Devmode scope(kCoreKindUnidrv);
    ASSERT_TRUE(scope.Open(m_description, Printer(), "OEMDM_MUST", nullptr, nullptr, true));
    good = CacheValue(W("FeatureDataCache_Devmode"));
  }
  // The stamp is current, so when a value below is turned down the reason lies in its bytes and
  // not in its age.
  SetCacheId(m_description->GetStamp());
  // Descriptor i begins at byte 8 + 12 i.
  auto at = [](size_t descriptor, size_t field) { return 8 + 12 * descriptor + field; };
  struct Damage {
    const char* what;
    std::function<void(std::vector<BYTE>&)> apply;
  };
  // Each case breaks one rule and leaves the rest of the value intact. For dmTen, for example,
  // type code 0x0B is one past the highest, 10, and element size 8 contradicts its 4-byte type.
  // The last case is cut to 7 bytes while its head claims 8.
  const Damage damages[] = {
      {"type code above 10", [&](auto& v) { v[at(2, 11)] = 0x0B; }},
      {"element size not the type's", [&](auto& v) { v[at(2, 10)] = 8; }},
      {"slots overlapping", [&](auto& v) { v[at(3, 6)] = 9; }},
      {"slot beyond the data size", [&](auto& v) { v[at(15, 5)] = 0x10; }},
      {"node of no feature", [&](auto& v) { v[at(1, 0)] = static_cast<BYTE>(v[at(1, 0)] + 1); }},
      {"node beyond the description", [&](auto& v) { v[at(1, 3)] = 0x7F; }},
      {"one feature in two slots", [&](auto& v) { std::copy_n(v.begin() + at(0, 0), 4, v.begin() + at(4, 0)); }},
      {"older form", [&](auto& v) { v[4] = 2; }},
      {"head size beyond the value", [&](auto& v) { v.resize(7); v[6] = 8; }},
  };
  for (const Damage& damage : damages) {
    SCOPED_TRACE(damage.what);
    // A fresh copy for each case, so that the damages do not add up and hide which check refused
    // the value.
    std::vector<BYTE> bad = good;
    damage.apply(bad);
    ASSERT_TRUE(WritePrinterDataBinary(Printer(), nullptr, W("FeatureDataCache_Devmode"), bad));
    CountingPreservation scope(kCoreKindUnidrv);
    // Cache writing is off, so the damaged value stays stored until the next case overwrites it.
    // One build and the full layout show that nothing was taken over from it.
    ASSERT_TRUE(scope.Open(m_description, Printer(), "OEMDM_MUST", nullptr, nullptr, false));
    EXPECT_EQ(scope.builds, 1);
    ExpectLayout(scope, kUnidrvDevmode);
  }
}

TEST_F(ScopeLayoutTest, ValuesAreCarriedOverFromAnOlderLayoutWhenItsRecordsHold) {
  // An older layout of two features as 32-byte records: ndNumber (WORD) at
  // offset 0, ndSecret (STR(16), encrypted) at 2, and a feature that is gone.
  auto record = [](BYTE type, DWORD size, DWORD count, DWORD offset, bool pickOne, bool encrypt) {
    // The filler shows that the bytes between the fields do not matter. The type is at 12; element
    // size, count and offset are 32-bit little-endian numbers at 16, 20 and 24; the two flags
    // follow at 28 and 29.
    std::vector<BYTE> r(32, 0xCC);
    r[12] = type;
    for (int i = 0; i < 4; ++i) {
      r[16 + i] = static_cast<BYTE>(size >> (8 * i));
      r[20 + i] = static_cast<BYTE>(count >> (8 * i));
      r[24 + i] = static_cast<BYTE>(offset >> (8 * i));
    }
    r[28] = pickOne ? 1 : 0;
    r[29] = encrypt ? 1 : 0;
    return r;
  };
  // The three slots join without gaps: the number takes bytes 0 and 1, the secret 16 times 2 bytes
  // from 2 to 33, and the last feature byte 34. That gives the old data size of 35 expected below.
  std::vector<BYTE> block = record(kDataWord, 2, 1, 0, false, false);
  const std::vector<BYTE> second = record(kDataStr, 2, 16, 2, false, true);
  const std::vector<BYTE> third = record(kDataByte, 1, 1, 34, false, false);
  block.insert(block.end(), second.begin(), second.end());
  block.insert(block.end(), third.begin(), third.end());
  // One scrambled name for each record, in the same order; records carry no name of their own.
  const std::vector<std::string> names = {EncodeScrambledText("ndNumber"), EncodeScrambledText("ndSecret"),
                                          EncodeScrambledText("goneFeature")};

  std::vector<BYTE> oldData(35, 0);
  // 0x3039 is 12345, stored low byte first.
  oldData[0] = 0x39;  // 12345
  oldData[1] = 0x30;
  const char16_t secret[] = u"pw1";
  // Four 16-bit units, the final zero included, go in as plain text. The old area holds the secret
  // in clear although its record says encrypted; the text read out of it below is scrambled.
  std::memcpy(oldData.data() + 2, secret, sizeof secret);

  CPreservation_NonDev scope(kCoreKindUnidrv);
  ASSERT_TRUE(scope.Open(m_description, Printer(), "OEMDM", nullptr, nullptr, false));
  std::vector<BYTE> area(scope.GetDataSize());
  ASSERT_TRUE(scope.AttachBuffer(area.data(), static_cast<DWORD>(area.size())));

  // Damaged blocks and a wrong number of names are refused.
  EXPECT_FALSE(scope.CreateFeatureEntries(m_description, {names[0], names[1]}, block.data(),
                                          static_cast<DWORD>(block.size())));
  std::vector<BYTE> overlapping = block;
  // Byte 24 of the second record is the low byte of its offset. Changing 2 to 1 makes the secret
  // start inside the number's two bytes.
  overlapping[32 + 24] = 1;
  EXPECT_FALSE(scope.CreateFeatureEntries(m_description, names, overlapping.data(),
                                          static_cast<DWORD>(overlapping.size())));
  std::vector<BYTE> wrongSize = block;
  // Byte 16 of the first record is its element size: 4 contradicts the 2-byte type that the record
  // names.
  wrongSize[16] = 4;
  EXPECT_FALSE(scope.CreateFeatureEntries(m_description, names, wrongSize.data(),
                                          static_cast<DWORD>(wrongSize.size())));

  ASSERT_TRUE(scope.CreateFeatureEntries(m_description, names, block.data(), static_cast<DWORD>(block.size())));
  EXPECT_EQ(scope.GetOldDataSize(), 35u);
  std::map<std::string, std::string> texts;
  // One byte less than the layout needs. The number and the secret would fit into 34 bytes, but
  // the block is refused as a whole, and no partial values come out.
  scope.ReadOldValueTexts(oldData.data(), 34, texts);  // shorter than the old data: nothing
  EXPECT_TRUE(texts.empty());
  scope.ReadOldValueTexts(oldData.data(), static_cast<DWORD>(oldData.size()), texts);
  // Three records but two texts: goneFeature has no counterpart in the description and is dropped
  // without failing the others.
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts["ndNumber"], "12345");
  EXPECT_EQ(DecodeScrambledText(texts["ndSecret"]), "pw1");

  scope.ApplyValueTexts(texts);
  // Applying takes the texts out of the map, so a caller that needs them afterwards has to keep a
  // copy.
  EXPECT_TRUE(texts.empty());
  std::string text;
  scope.LoadValues(Printer(), kLoadModeKeep, kLoadNone);
  // The test puts neither value into a store, so what the reads below return can come from nowhere
  // but the area that was just filled.
  scope.SetEntriesState(kValueSet);
  ASSERT_EQ(scope.GetFeatureText(nullptr, "ndNumber", text), S_OK);
  EXPECT_EQ(text, "12345");
  ASSERT_EQ(scope.GetFeatureText(nullptr, "ndSecret", text), S_OK);
  EXPECT_EQ(text, "pw1");
  ASSERT_EQ(scope.GetFeatureText(nullptr, "ndText", text), S_OK);  // not carried: its default
  EXPECT_EQ(text, "plain");
}

// The sample family's scopes, as the description lays them out.
class SampleLayoutTest : public ottest::MachineRootTest {};

TEST_F(SampleLayoutTest, TheSampleModelsScopesAreLaidOutFromTheirDescriptions) {
  // The printer has to be installed before the handle is opened, and the description is found
  // through that handle.
  ASSERT_EQ(ottest::InstallSamplePrinter(W("MF")), ERROR_SUCCESS);
  const ottest::ScopedPrinter printer(W("MF"));
  CDeviceDescription_PlugIn* description = CDXDSingleton::GetInstance()->GetDescription(printer.Get());
  ASSERT_NE(description, nullptr);
  // Without the two position fields, which the fixture tests cover; here the sizes and places of
  // the real family's slots matter.
  struct Expected {
    const char* name;
    WORD offset;
    WORD count;
    BYTE elementSize;
    BYTE typeByte;
  };
  struct Case {
    const char* keyword;
    const char* featureType;
    const char* featureProperty;
    std::vector<Expected> slots;
  };
  // Packing has no regard for alignment: FormFolder's 16-bit characters begin at 92 + 8283 = 8375
  // and EMailAddress at 1, both odd. Code that treats such a slot as an array of wide characters
  // would read misaligned memory.
  const Case cases[] = {
      {"OEMDM", nullptr, nullptr,
       {{"wmLogfont", 0, 92, 1, 0x07}, {"SpecialPagesSummary", 92, 8283, 1, 0x07}, {"FormFolder", 8375, 260, 2, 0x0A}}},
      {"EXTERNAL", "DOC_PROPERTY", nullptr,
       {{"MailNotify", 0, 1, 1, 0x87}, {"EMailAddress", 1, 64, 2, 0x0A}, {"LaunchWebBrowser", 129, 1, 1, 0x87},
        {"SpecifyURL", 130, 256, 2, 0x0A}}},
      {"EXTERNAL", "POPUP", nullptr, {{"AccountPopupAlways", 0, 1, 1, 0x87}}},
      {"EXTERNAL", "PRINTER_PROPERTY", nullptr,
       {{"SpecifyJobOwnerName_User", 0, 1, 1, 0x87}, {"DisplayPreviousAccountSettings_User", 1, 1, 1, 0x87},
        {"HideJobOwnerName_User", 2, 1, 1, 0x87}, {"HideAccountID_User", 3, 1, 1, 0x87},
        {"JobOwnerName_User", 4, 32, 2, 0x0A}, {"AccountID_User", 68, 32, 2, 0x0A},
        {"BillingID_User", 132, 32, 2, 0x0A}, {"DomainID_User", 196, 32, 2, 0x0A},
        {"SelectAccountingID", 260, 1, 1, 0x87}, {"AccountMode", 261, 1, 1, 0x87},
        {"AccountPopup_Admin", 262, 1, 1, 0x87}, {"AccountPopup_User", 263, 1, 1, 0x87}, {"Units", 264, 1, 1, 0x87},
        {"JobOwnerNamePassword_User", 265, 32, 2, 0x4A}, {"BillingIDPassword_User", 329, 32, 2, 0x4A},
        {"DisplayOversizedPaper", 393, 1, 1, 0x87}}},
      {"EXTERNAL_PRINTERDATA", nullptr, "DEVICE_COMMUNICATION",
       {{"CommunityName", 0, 32, 2, 0x4A}, {"GetTrayInfomation", 64, 1, 1, 0x87},
        {"BiDirectionalCommunication", 65, 1, 1, 0x87}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keyword);
    CPreservation scope(kCoreKindUnidrv);
    ASSERT_TRUE(scope.Open(description, printer.Get(), c.keyword, c.featureType, c.featureProperty, false));
    // Checked with ASSERT because the loop indexes the layout by the expected count.
    ASSERT_EQ(scope.GetLayout().size(), c.slots.size());
    for (size_t i = 0; i < c.slots.size(); ++i) {
      const FeatureSlotDescriptor& d = scope.GetLayout()[i];
      EXPECT_STREQ(description->GetValueAt(d.featureNode), c.slots[i].name);
      EXPECT_EQ(d.offset, c.slots[i].offset);
      EXPECT_EQ(d.count, c.slots[i].count);
      EXPECT_EQ(d.elementSize, c.slots[i].elementSize);
      EXPECT_EQ(d.typeByte, c.slots[i].typeByte);
    }
  }

  // The devmode scope: ascending order texts, packed slots, the features of
  // the other core included.
  for (DWORD core : {kCoreKindUnidrv, kCoreKindPostScript}) {
    SCOPED_TRACE(core);
    CPreservation_Devmode scope(core);
    ASSERT_TRUE(scope.Open(description, printer.Get(), "OEMDM_MUST", nullptr, nullptr, false));
    std::vector<std::string> names;
    std::string previous;
    DWORD total = 0;
    for (const FeatureSlotDescriptor& d : scope.GetLayout()) {
      // The keyword is looked up under the feature's own node; the description comes from the
      // object the call is made on.
      const DxdNodeRef feature{nullptr, d.featureNode};
      const char* order = nullptr;
      DWORD size = 0;
      ASSERT_EQ(description->GetKeywordValue(&feature, &order, &size, "*DMOrder:", 0), S_OK);
      // Equal texts are allowed, as ties keep the description's order. std::string compares chars
      // as unsigned bytes, which is the order the scope sorts by, and the empty start value is not
      // greater than any text.
      EXPECT_LE(previous, std::string(order));
      previous = order;
      // The running total of the slots before must be the offset of this one, which rules out gaps
      // and overlaps alike. After the loop the same total has to equal the data size.
      EXPECT_EQ(d.offset, total);
      total += d.SlotSize();
      names.emplace_back(description->GetValueAt(d.featureNode));
    }
    EXPECT_EQ(scope.GetDataSize(), total);
    // Presence is tested by name, so the sample description may gain features without changing
    // this test.
    auto has = [&](const char* name) { return std::find(names.begin(), names.end(), name) != names.end(); };
    EXPECT_FALSE(has("Orientation"));                            // mapped for both cores
    EXPECT_FALSE(has("Collate"));                                // mapped for both cores
    EXPECT_FALSE(has("Resolution"));                             // mapped for both cores
    EXPECT_TRUE(has("JobType"));
    EXPECT_TRUE(has("DocPropFileName"));
    EXPECT_TRUE(has("PrinterPreference"));
  }
}

}  // namespace
}  // namespace Otpf
