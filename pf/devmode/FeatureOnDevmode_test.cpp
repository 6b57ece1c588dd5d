/*
 * Stores feature values in a raw byte area and reads them back through slot descriptors that carry
 * type, count and offset. The fixture parses one small description for each of its tests, and
 * Slot() turns a feature name and a type name into the descriptor an entry is built from. The area
 * is passed to each read or write, so a test can inspect the bytes after a write or plant bytes
 * before a read. Plain entries convert by type, while pick-one entries translate between option
 * keywords and indexes. The descriptor's own byte form is tested last, without a description.
 */
#include "pf/devmode/FeatureOnDevmode.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "pf/description/AttributeCache.h"
#include "pf/description/DeviceDescription.h"
#include "pf/description/DxdImage.h"
#include "pf/description/DxdTestSupport.h"
#include "pf/description/DxdTree.h"
#include "tests/support/MachineRoot.h"

namespace Otpf {
namespace {

// In "Pick", options A and C carry no "*Value:" while B and D both carry 5. Numbering starts at 1
// and continues from the last value, so A is 1, B is 5, C is 6, and D collides with B.
constexpr char kDescription[] = R"(*Feature: Value
{
    *Name: "the value"
    *DefaultOption: "dflt"
    *Option: Ignored
}
*Feature: Pick
{
    *InputType: PickOne
    *Option: A
    *Option: B
    {
        *Value: 5
    }
    *Option: C
    *Option: D
    {
        *Value: 5
    }
}
)";

class FeatureOnDevmodeTest : public ottest::MachineRootTest {
 protected:
  void SetUp() override {
    dxdtest::WriteFile(W("C:\\dxd\\values.dxd"), kDescription);
    // The tree is local to SetUp, while the description built from it stays in the fixture for the
    // whole test.
    CDxdTree tree(W("C:\\dxd\\values.dxd"));
    m_description = std::make_unique<CDeviceDescription_PlugIn_bin>(std::make_unique<DxdImage>(tree));
  }

  // A slot of the type at offset 4 of the area, for the feature `name`.
  FeatureSlotDescriptor Slot(const char* type, WORD count, const char* name = "Value", BYTE flags = 0) {
    FeatureSlotDescriptor d;
    DxdNodeRef feature;
    // The checks here are EXPECT and not ASSERT because gtest's fatal assertions need a function
    // returning void. A failed lookup therefore does not stop Slot(), and the type entry is
    // dereferenced below, so pass only type names the table holds.
    EXPECT_EQ(m_description->FindNodeByValue(nullptr, &feature, "*Feature:", name), S_OK);
    d.featureNode = feature.index;
    const FeatureDataTypeInfo* info = FindFeatureDataType(type);
    EXPECT_NE(info, nullptr) << type;
    // One byte carries both the type code and the flag bits, so the flags must not overlap the
    // codes.
    d.typeByte = static_cast<BYTE>(info->code | flags);
    d.elementSize = info->elementSize;
    d.count = count;
    d.offset = 4;
    return d;
  }

  std::unique_ptr<CDeviceDescription_PlugIn_bin> m_description;
};

// A non-zero filler, so that a stray zero terminator or padding byte written outside the slot
// shows up.
constexpr BYTE kGuard = 0xEE;

// Each row writes a text and checks the verdict, the text read back and the stored bytes. Integers
// wider than the slot are cut to its low bits: 40000 in a SHORT reads as 40000 - 65536 = -25536,
// and 300 in a BYTE as 300 - 256 = 44. Texts keep room for a terminator, so CHAR(8) holds seven
// bytes of "abcdefghij". A BYTE slot with a count above 1 takes hex digits instead of a decimal
// number.
TEST_F(FeatureOnDevmodeTest, ValuesRoundTripThroughEveryType) {
  struct Case {
    const char* type;
    WORD count;
    const char* set;
    bool accepted;
    const char* read;                // text read back when accepted
    std::vector<BYTE> bytes;         // the slot's bytes afterwards (when given)
  };
  const Case cases[] = {
      {"CHAR", 8, "abcdefghij", true, "abcdefg", {'a', 'b', 'c', 'd', 'e', 'f', 'g', 0}},
      {"CHAR", 8, "ab", true, "ab", {'a', 'b', 0, 0, 0, 0, 0, 0}},
      {"SHORT", 1, "-12", true, "-12", {0xF4, 0xFF}},
      {"SHORT", 1, "40000", true, "-25536", {0x40, 0x9C}},
      {"SHORT", 1, "12x", false, nullptr, {}},
      {"LONG", 1, "-100000", true, "-100000", {0x60, 0x79, 0xFE, 0xFF}},
      {"LONG", 1, "99999999999", false, nullptr, {}},
      {"FLOAT", 1, "1.5", true, "1.500000", {0x00, 0x00, 0xC0, 0x3F}},
      {"FLOAT", 1, "nonsense", true, "0.000000", {0, 0, 0, 0}},
      {"DOUBLE", 1, "2.25", true, "2.250000", {0, 0, 0, 0, 0, 0, 0x02, 0x40}},
      {"BOOL", 1, "false", true, "True", {1}},
      {"BOOL", 1, "False", true, "False", {0}},
      {"BIT", 1, "1", false, nullptr, {}},
      {"BYTE", 1, "200", true, "200", {200}},
      {"BYTE", 1, "300", true, "44", {44}},
      {"BYTE", 3, "0a1bff", true, "0a1bff", {0x0A, 0x1B, 0xFF}},
      {"BYTE", 3, "0A1B", true, "0a1b00", {0x0A, 0x1B, 0x00}},
      {"BYTE", 3, "gg", false, nullptr, {}},
      {"BYTE", 3, "0102030405", false, nullptr, {}},
      {"WORD", 1, "70000", true, "4464", {0x70, 0x11}},
      {"WORD", 1, "-1", false, nullptr, {}},
      {"DWORD", 1, "4000000000", true, "4000000000", {0x00, 0x28, 0x6B, 0xEE}},
      {"STR", 4, "h\xc3\xa9llo", true, "h\xc3\xa9l", {'h', 0, 0xE9, 0, 'l', 0, 0, 0}},
      {"STR", 4, "", true, "", {0, 0, 0, 0, 0, 0, 0, 0}},
      // Cut before a whole character: no half of a surrogate pair, no part
      // of a UTF-8 sequence.
      {"STR", 4, "ab\xf0\x9f\x98\x80", true, "ab", {'a', 0, 'b', 0, 0, 0, 0, 0}},
      {"STR", 4, "a\xf0\x9f\x98\x80z", true, "a\xf0\x9f\x98\x80", {'a', 0, 0x3D, 0xD8, 0x00, 0xDE, 0, 0}},
      {"CHAR", 4, "a\xe2\x82\xac", true, "a", {'a', 0, 0, 0}},
      {"CHAR", 4, "a\xc3\xa9\xc3\xa9", true, "a\xc3\xa9", {'a', 0xC3, 0xA9, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type) + "(" + std::to_string(c.count) + ") <- " + c.set);
    CFeatureOnDevmode_any entry(Slot(c.type, c.count), m_description.get());
    // Four guard bytes, the slot, four guard bytes. The leading four match the slot's offset of 4;
    // for CHAR(8) the area is 4 + 8 + 4 = 16 bytes.
    std::vector<BYTE> area(4 + entry.GetSize() + 4, kGuard);
    ASSERT_EQ(entry.SetValueText(area.data(), c.set), c.accepted);
    if (!c.accepted) {
      // Nothing written.
      EXPECT_EQ(area, std::vector<BYTE>(area.size(), kGuard));
      continue;
    }
    const char* text = nullptr;
    ASSERT_TRUE(entry.GetValueText(area.data(), &text));
    EXPECT_STREQ(text, c.read);
    // Starts non-empty to show that the read replaces the string and does not append to it.
    std::string copy = "earlier";
    ASSERT_TRUE(entry.ReadValueText(area.data(), copy));
    EXPECT_EQ(copy, c.read);
    if (!c.bytes.empty()) {
      EXPECT_EQ(std::vector<BYTE>(area.begin() + 4, area.end() - 4), c.bytes);
    }
    // The bytes around the slot are untouched.
    EXPECT_EQ(std::vector<BYTE>(area.begin(), area.begin() + 4), std::vector<BYTE>(4, kGuard));
    EXPECT_EQ(std::vector<BYTE>(area.end() - 4, area.end()), std::vector<BYTE>(4, kGuard));
  }
}

// The numeric accessors are strict about type, unlike the text ones: a WORD takes neither a signed
// nor a real write, and a SHORT slot with two elements refuses even the signed access that fits
// its type.
TEST_F(FeatureOnDevmodeTest, ScalarAccessServesOnlyItsTypesAndASingleElement) {
  BYTE area[32] = {};
  CFeatureOnDevmode_any word(Slot("WORD", 1), m_description.get());
  CFeatureOnDevmode_any shorts(Slot("SHORT", 2), m_description.get());
  CFeatureOnDevmode_any str(Slot("STR", 4), m_description.get());
  INT32 value = 0;
  DWORD unsignedValue = 0;
  double real = 0;
  EXPECT_FALSE(word.WriteSigned(area, 1));
  EXPECT_FALSE(word.WriteReal(area, 1.0));
  EXPECT_FALSE(word.WriteString(area, u"x", 4));
  EXPECT_FALSE(shorts.WriteSigned(area, 1));
  EXPECT_FALSE(shorts.ReadSigned(area, &value));
  EXPECT_FALSE(str.ReadUnsigned(area, &unsignedValue));
  EXPECT_FALSE(str.ReadReal(area, &real));
  // An unsigned write is cut to the slot's width without failing: 0x12345 keeps its low 16 bits,
  // 0x2345.
  EXPECT_TRUE(word.WriteUnsigned(area, 0x12345));
  EXPECT_TRUE(word.ReadUnsigned(area, &unsignedValue));
  EXPECT_EQ(unsignedValue, 0x2345u);
  // A null area or a zero length answers false.
  EXPECT_FALSE(word.WriteUnsigned(nullptr, 1));
  EXPECT_FALSE(word.WriteRaw(area, "x", 0));
  EXPECT_FALSE(word.ReadRaw(area, &value, 0));
  const char* text = nullptr;
  EXPECT_FALSE(word.GetValueText(nullptr, &text));
  // A failed read must leave the caller's string as it was.
  std::string kept = "kept";
  EXPECT_FALSE(word.ReadValueText(nullptr, kept));
  EXPECT_EQ(kept, "kept");
  EXPECT_FALSE(word.SetValueText(nullptr, "1"));
}

TEST_F(FeatureOnDevmodeTest, PickOneIndexesFollowTheValueEntriesAndTheFirstOptionKeepsARepeat) {
  // The same indexes have to work in a one, two and four byte slot, signed or not.
  for (const char* type : {"BYTE", "SHORT", "DWORD"}) {
    SCOPED_TRACE(type);
    CFeatureOnDevmode_pickOne entry(Slot(type, 1, "Pick", kSlotPickOne), m_description.get());
    std::vector<BYTE> area(16, 0);
    struct Case {
      const char* option;
      INT32 index;
    };
    for (const Case& c : {Case{"A", 1}, Case{"B", 5}, Case{"C", 6}}) {
      ASSERT_TRUE(entry.SetValueText(area.data(), c.option)) << c.option;
      // Looking at the slot's first byte is enough: the indexes are below 256, integers are stored
      // low byte first, and the area started out zeroed.
      EXPECT_EQ(area[4], c.index);
      const char* text = nullptr;
      ASSERT_TRUE(entry.GetValueText(area.data(), &text));
      EXPECT_STREQ(text, c.option);
    }
    // D repeats index 5, which stays B's; unknown and differently cased
    // keywords are refused and leave the slot as it was.
    EXPECT_FALSE(entry.SetValueText(area.data(), "D"));
    EXPECT_FALSE(entry.SetValueText(area.data(), "c"));
    EXPECT_EQ(area[4], 6);
    // Planting the shared index directly shows the reverse lookup, where 5 reads as B, the option
    // that came first.
    area[4] = 5;
    const char* text = nullptr;
    ASSERT_TRUE(entry.GetValueText(area.data(), &text));
    EXPECT_STREQ(text, "B");
    std::string copy;
    ASSERT_TRUE(entry.ReadValueText(area.data(), copy));
    EXPECT_EQ(copy, "B");
    // Index 2 lies in the gap between A (1) and B (5) and belongs to no option, so both reads fail
    // and the copy keeps its text.
    area[4] = 2;
    EXPECT_FALSE(entry.GetValueText(area.data(), &text));
    EXPECT_FALSE(entry.ReadValueText(area.data(), copy));
    EXPECT_EQ(copy, "B");
  }
  // A PickOne slot of a type that holds no index refuses.
  CFeatureOnDevmode_pickOne str(Slot("STR", 4, "Pick", kSlotPickOne), m_description.get());
  BYTE area[16] = {};
  EXPECT_FALSE(str.SetValueText(area, "A"));
}

TEST_F(FeatureOnDevmodeTest, EntriesOfAFeatureShareItsOptionTableWhichOutlivesTheCachedDescription) {
  CFeatureOnDevmode_pickOne first(Slot("BYTE", 1, "Pick", kSlotPickOne), m_description.get());
  BYTE area[16] = {};
  // Index 6 is C, numbered one past B's 5.
  area[4] = 6;
  const char* text = nullptr;
  ASSERT_TRUE(first.GetValueText(area, &text));
  EXPECT_STREQ(text, "C");
  // A second entry of the feature (another scope, another model) finds the
  // same table: the keyword is the same pointer into the description.
  CFeatureOnDevmode_pickOne second(Slot("DWORD", 1, "Pick", kSlotPickOne), m_description.get());
  BYTE other[16] = {};
  ASSERT_TRUE(second.SetValueText(other, "C"));
  const char* again = nullptr;
  ASSERT_TRUE(second.GetValueText(other, &again));
  // Compares the pointers themselves, not the characters; two separately built tables holding
  // equal text would fail here.
  EXPECT_EQ(again, text);
  // Forgetting the description's cached values leaves the entries working.
  CAttributeCache_Singleton::ForgetDescription(m_description.get());
  area[4] = 5;
  ASSERT_TRUE(first.GetValueText(area, &text));
  EXPECT_STREQ(text, "B");
  // An entry built after the cache was cleared must resolve its options again, so this covers
  // rebuilding as well as surviving.
  CFeatureOnDevmode_pickOne third(Slot("BYTE", 1, "Pick", kSlotPickOne), m_description.get());
  ASSERT_TRUE(third.GetValueText(area, &text));
  EXPECT_STREQ(text, "B");
}

TEST_F(FeatureOnDevmodeTest, FlagsStatesAndTheDefaultText) {
  FeatureSlotDescriptor d = Slot("STR", 8, "Value", kSlotEncrypted);
  d.defaultPos = 1;  // "*DefaultOption:" follows "*Name:"
  CFeatureOnDevmode_any entry(d, m_description.get());
  EXPECT_TRUE(entry.IsEncrypted());
  EXPECT_FALSE(entry.IsArray());
  EXPECT_FALSE(entry.IsPickOne());
  std::string text;
  ASSERT_TRUE(entry.GetDefaultText(text));
  EXPECT_EQ(text, "dflt");
  // A default given explicitly takes precedence over the one found in the description.
  entry.SetDefaultText("given");
  ASSERT_TRUE(entry.GetDefaultText(text));
  EXPECT_EQ(text, "given");

  EXPECT_EQ(entry.GetState(), kValueUnread);
  EXPECT_FALSE(entry.IsValid());
  // A fresh entry is unread and not valid. Setting the state makes it valid, and Invalidate()
  // takes it back to unread, not to some third state.
  entry.SetState(kValueSet);
  EXPECT_TRUE(entry.IsValid());
  entry.Invalidate();
  EXPECT_EQ(entry.GetState(), kValueUnread);

  // A BYTE slot of three elements is an array, whereas the STR slot of eight above is not: there
  // the count is the text's length.
  CFeatureOnDevmode_any bytes(Slot("BYTE", 3), m_description.get());
  EXPECT_TRUE(bytes.IsArray());
  // The encrypted flag has no effect on a pick-one entry, even when the type byte carries it.
  CFeatureOnDevmode_pickOne pick(Slot("BYTE", 1, "Pick", kSlotPickOne | kSlotEncrypted), m_description.get());
  EXPECT_FALSE(pick.IsEncrypted());
}

// The twelve bytes are a fixed layout: a four byte node, two byte count and offset, then four
// single bytes. Distinct values in every byte make a swapped or shifted field visible.
TEST(FeatureSlotDescriptor, BytesAreLittleEndianWithoutGaps) {
  FeatureSlotDescriptor d;
  d.featureNode = 0x01020304;
  d.count = 0x0506;
  d.offset = 0x0708;
  d.defaultPos = 9;
  d.orderPos = 10;
  d.elementSize = 11;
  d.typeByte = 0xC2;
  BYTE bytes[12];
  d.ToBytes(bytes);
  const BYTE expected[12] = {4, 3, 2, 1, 6, 5, 8, 7, 9, 10, 11, 0xC2};
  EXPECT_EQ(std::memcmp(bytes, expected, 12), 0);
  const FeatureSlotDescriptor back = FeatureSlotDescriptor::FromBytes(bytes);
  EXPECT_EQ(back.featureNode, d.featureNode);
  EXPECT_EQ(back.offset, d.offset);
  // The type byte 0xC2 holds the code 2 under its two top bits, which DataType() strips.
  EXPECT_EQ(back.DataType(), 2);
  // An STR element is one two-byte UTF-16 unit. BIT is listed with size 0, and type names are
  // matched with their case.
  EXPECT_EQ(FindFeatureDataType("STR")->elementSize, 2);
  EXPECT_EQ(FindFeatureDataType("BIT")->elementSize, 0);
  EXPECT_EQ(FindFeatureDataType("str"), nullptr);
}

}  // namespace
}  // namespace Otpf
