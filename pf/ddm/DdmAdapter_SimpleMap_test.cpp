/*
 * Runs the description-defined items end to end: a description text is parsed, CDdmFeature builds
 * the item table from it, and one CDdmAdapter_SimpleMap serves that table through a
 * CDdmAdapterList. Most tests call the list and then look into the model double, where options,
 * binary values and devmode images can be inspected. Load builds the chain in a fixed order and
 * has to run again to change the "PDLKind" the table works with. The last tests leave the list out
 * and check the record sizes and the font record conversions directly.
 */
#include "pf/ddm/DdmAdapter_SimpleMap.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "pf/ddm/DdmAdapterList.h"
#include "pf/ddm/DdmFeature.h"
#include "pf/ddm/DdmTestSupport.h"
#include "tests/support/MachineRoot.h"

namespace {

using namespace Otpf;

// One item of each input type, an item without "*InputType:", one whose
// id another feature repeats, one of the PostScript exclusion, one too
// large to read, one of an unknown type and one mapped to 0.
constexpr char kItems[] = R"(
*Feature: Stapling
{
    *DdmMap: 0x1A0
    *InputType: PickOne
    *DefaultOption: Off
    *Option: Off
    {
        *DdmMap: 0
    }
    *Option: Corner
    {
        *DdmMap: 0x10
    }
    *Option: Unnumbered
    {
    }
    *Option: CornerAgain
    {
        *DdmMap: 16
    }
}
*Feature: Copies
{
    *DdmMap: 430
    *InputType: Integer
    *DataType: WORD
    *MinValue: 1
    *MaxValue: 999
    *DefaultOption: 1
}
*Feature: Banner
{
    *DdmMap: 0x1A2
    *InputType: Text
    *DataType: STR(16)
    *DefaultOption: Hello
}
*Feature: HeaderFont
{
    *DdmMap: 0x1A3
    *InputType: Logfont
    *DataType: BYTE(92)
}
*Feature: Finisher
{
    *DdmMap: 0x1A4
    *DefaultOption: Light
    *Option: Light
    {
        *DdmMap: 1
    }
    *Option: Saddle
    {
        *DdmMap: 2
    }
}
*Feature: FinisherAgain
{
    *DdmMap: 0x1A4
    *Option: Other
    {
        *DdmMap: 7
    }
}
*Feature: HostAddress
{
    *DdmMap: 0x2012
    *InputType: Text
    *DataType: STR(20)
    *DefaultOption: Here
}
*Feature: Serial
{
    *DdmMap: 0x1A5
    *InputType: Integer
    *DataType: DOUBLE
    *DefaultOption: 12
}
*Feature: Gauge
{
    *DdmMap: 0x1A6
    *InputType: Slider
}
*Feature: Nothing
{
    *DdmMap: 0
    *DefaultOption: A
    *Option: A
    {
    }
}
*Feature: Plain
{
    *DefaultOption: A
    *Option: A
    {
    }
}
)";

class DdmDescriptionItemTest : public ottest::MachineRootTest {
 protected:
  void SetUp() override { Load("RZL"); }
  void Load(const char* pdlKind) {
    m_description = ddmtest::LoadDescriptionText(kItems);
    model.UseDescription(m_description.get());
    // Set before the table is made, because the table takes the kind at that moment and ignores
    // later changes.
    model.options["PDLKind"] = pdlKind;
    items = std::make_unique<CDdmFeature>(&model);
    list = std::make_unique<CDdmAdapterList>();
    // The adapter keeps a plain pointer to the table, while the list takes ownership of the
    // adapter.
    list->Register(std::make_unique<CDdmAdapter_SimpleMap>(&model, items.get()));
    model.items = list.get();
  }

  ddmtest::ItemModelDouble model;
  std::unique_ptr<CDdmFeature> items;
  // Declared after the table, so at the end of a test it is destroyed first and its adapter does
  // not outlive the table it points to.
  std::unique_ptr<CDdmAdapterList> list;

 private:
  std::unique_ptr<CDeviceDescription_PlugIn> m_description;
};

TEST_F(DdmDescriptionItemTest, ItemTable) {
  // The leading 1 shows that ids are appended. In the expected list 430 stands after 0x1A5 because
  // it equals 0x1AE. 0x1A4 appears once although two features name it, and "Plain" adds nothing
  // because it has no number of its own.
  std::vector<WORD> ids{1};
  list->GetDdmIds(ids);
  // Ascending, the exclusion only under "PS", the unknown type left out, 0
  // listed but never served.
  EXPECT_EQ(ids, (std::vector<WORD>{1, 0, 0x1A0, 0x1A2, 0x1A3, 0x1A4, 0x1A5, 430, 0x2012}));
  LONG value = -1;
  EXPECT_EQ(list->GetDdmValue(nullptr, 0, 0, &value), E_FAIL);
  EXPECT_EQ(list->GetDdmValue(nullptr, 0, 0x1A6, &value), E_FAIL);

  struct Info {
    WORD id;
    const char* feature;
    LONG kind;
    DWORD bytes;
  };
  // A pick-one item always counts 4 bytes, while the others follow their data type: WORD is 2,
  // STR(16) is 32 at two bytes a character, BYTE(92) is 92 and DOUBLE is 8.
  const Info infos[] = {{0x1A0, "Stapling", kDdmPickOne, 4}, {430, "Copies", kDdmInteger, 2},
                        {0x1A2, "Banner", kDdmText, 32},     {0x1A3, "HeaderFont", kDdmLogfont, 92},
                        {0x1A4, "Finisher", kDdmPickOne, 4}, {0x1A5, "Serial", kDdmInteger, 8}};
  for (const Info& info : infos) {
    std::string feature;
    LONG kind = -1;
    DWORD bytes = 0;
    ASSERT_TRUE(items->GetValueInfo(info.id, feature, &kind, &bytes)) << info.id;
    EXPECT_EQ(feature, info.feature);
    EXPECT_EQ(kind, info.kind) << info.feature;
    EXPECT_EQ(bytes, info.bytes) << info.feature;
  }
  std::vector<WORD> texts;
  // Naming a kind narrows the list to that kind, still in ascending order.
  items->GetIds(texts, kDdmText);
  EXPECT_EQ(texts, (std::vector<WORD>{0x1A2, 0x2012}));

  // Builds a new table and list, since the exclusion of 0x2012 is decided when the table is made.
  Load("PS");
  ids.clear();
  list->GetDdmIds(ids);
  EXPECT_EQ(std::count(ids.begin(), ids.end(), 0x2012), 0);
  // "PDLKind" counts as read when the table was made.
  model.options["PDLKind"] = "RZL";
  ids.clear();
  list->GetDdmIds(ids);
  EXPECT_EQ(std::count(ids.begin(), ids.end(), 0x2012), 0);
}

TEST_F(DdmDescriptionItemTest, KindsAndSizes) {
  struct Kind {
    WORD id;
    DWORD size;
    DWORD storageClass;
  };
  // The 32 bytes of STR(16) are reported as 16 characters, and the 92-byte font item as the 60
  // bytes of a narrow record.
  for (const Kind& kind : {Kind{0x1A0, 4, kDdmStoredNumber}, Kind{430, 4, kDdmStoredNumber},
                           Kind{0x1A2, 16, kDdmStoredText}, Kind{0x1A3, 60, kDdmStoredRecord}}) {
    DWORD storageClass = 9;
    EXPECT_EQ(list->GetDdmValueKind(kind.id, &storageClass), kind.size) << kind.id;
    EXPECT_EQ(storageClass, kind.storageClass) << kind.id;
    // The storage class is optional; the size comes back without it.
    EXPECT_EQ(list->GetDdmValueKind(kind.id, nullptr), kind.size);
  }
  // Preset to 9 to show that an id without an adapter returns 0 and writes nothing.
  DWORD untouched = 9;
  EXPECT_EQ(list->GetDdmValueKind(0x1A6, &untouched), 0u);
  EXPECT_EQ(untouched, 9u);
}

TEST_F(DdmDescriptionItemTest, PickOneItems) {
  LONG value = -1;
  // Nothing has been written yet, so the default option "Off" is read and its number 0 comes back.
  EXPECT_EQ(list->GetDdmValue(nullptr, 0, 0x1A0, &value), S_OK);
  EXPECT_EQ(value, 0);
  // Hexadecimal and decimal numbers; the first option of a number wins.
  EXPECT_EQ(list->SetDdmValue(nullptr, 0, 0x1A0, 16), S_OK);
  EXPECT_EQ(model.options["Stapling"], "Corner");
  EXPECT_EQ(list->GetDdmValue(nullptr, 0, 0x1A0, &value), S_OK);
  EXPECT_EQ(value, 16);
  // No option carries 3, so the call fails and "Corner" stays selected.
  EXPECT_EQ(list->SetDdmValue(nullptr, 0, 0x1A0, 3), E_FAIL);
  EXPECT_EQ(model.options["Stapling"], "Corner");
  // An option without a number reads as a failure, the value untouched.
  model.options["Stapling"] = "Unnumbered";
  value = -1;
  EXPECT_EQ(list->GetDdmValue(nullptr, 0, 0x1A0, &value), E_FAIL);
  EXPECT_EQ(value, -1);

  // The 42 must disappear, since the list is emptied first. 16 comes back twice because both
  // "Corner" and "CornerAgain" carry it, and "Unnumbered" contributes nothing.
  std::vector<LONG> values{42};
  EXPECT_TRUE(list->GetDdmValueList(0x1A0, values));
  EXPECT_EQ(values, (std::vector<LONG>{0, 16, 16}));
  // A feature without "*InputType:" is a PickOne item; the second feature
  // of an id is not.
  EXPECT_EQ(list->SetDdmValue(nullptr, 0, 0x1A4, 2), S_OK);
  EXPECT_EQ(model.options["Finisher"], "Saddle");
  // 7 is a number of "FinisherAgain", the second feature with this id. The id belongs to
  // "Finisher" alone, so the number is unknown and nothing is written.
  EXPECT_EQ(list->SetDdmValue(nullptr, 0, 0x1A4, 7), E_FAIL);
  EXPECT_EQ(std::count(model.writes.begin(), model.writes.end(), "FinisherAgain=Other"), 0);
}

TEST_F(DdmDescriptionItemTest, IntegerItems) {
  LONG value = -1;
  EXPECT_EQ(list->GetDdmValue(nullptr, 0, 430, &value), S_OK);
  EXPECT_EQ(value, 1);
  // Neither the range 1 to 999 nor the unsigned WORD type is enforced on a write; the number is
  // kept as decimal text and reads back unchanged.
  EXPECT_EQ(list->SetDdmValue(nullptr, 0, 430, -25), S_OK);
  EXPECT_EQ(model.options["Copies"], "-25");
  EXPECT_EQ(list->GetDdmValue(nullptr, 0, 430, &value), S_OK);
  EXPECT_EQ(value, -25);
  // For an integer item the list holds the two ends of its range, not each possible value, and it
  // replaces what the vector held.
  std::vector<LONG> values{5, 6, 7};
  EXPECT_TRUE(list->GetDdmValueList(430, values));
  EXPECT_EQ(values, (std::vector<LONG>{1, 999}));

  // More than 4 bytes: set, never read.
  EXPECT_EQ(list->SetDdmValue(nullptr, 0, 0x1A5, 77), S_OK);
  // The write goes through although the 8-byte item cannot be read back as a number, so the text
  // in the model is checked instead.
  EXPECT_EQ(model.options["Serial"], "77");
  value = -1;
  EXPECT_EQ(list->GetDdmValue(nullptr, 0, 0x1A5, &value), E_FAIL);
  EXPECT_EQ(value, -1);
  EXPECT_FALSE(list->GetDdmValueList(0x1A5, values));  // no range
  EXPECT_TRUE(values.empty());
}

TEST_F(DdmDescriptionItemTest, ItemsOnADevmodeImage) {
  DEVMODEW image{};
  // With a devmode the option goes into that image and the manager's own setting stays "Off".
  // Reads follow the same rule: the image gives 16, a null devmode gives 0.
  EXPECT_EQ(list->SetDdmValue(&image, sizeof image, 0x1A0, 16), S_OK);
  EXPECT_EQ(model.Image(&image)["Stapling"], "Corner");
  EXPECT_EQ(model.options["Stapling"], "Off");
  LONG value = -1;
  EXPECT_EQ(list->GetDdmValue(&image, sizeof image, 0x1A0, &value), S_OK);
  EXPECT_EQ(value, 16);
  EXPECT_EQ(list->GetDdmValue(nullptr, 0, 0x1A0, &value), S_OK);
  EXPECT_EQ(value, 0);
}

TEST_F(DdmDescriptionItemTest, TextItems) {
  // A size query, then the call with the length it gave.
  char buffer[64] = "x";
  // 4 is less than the item's 16 characters, so the first call fails, stores 16 here and leaves
  // the buffer alone. The second call passes that 16 back and succeeds.
  DWORD length = 4;
  EXPECT_EQ(list->GetDdmStringA(nullptr, 0, 0x1A2, buffer, &length), E_FAIL);
  EXPECT_EQ(length, 16u);
  EXPECT_STREQ(buffer, "x");
  EXPECT_EQ(list->GetDdmStringA(nullptr, 0, 0x1A2, buffer, &length), S_OK);
  EXPECT_STREQ(buffer, "Hello");
  // A missing buffer is refused even when the length is large enough.
  EXPECT_EQ(list->GetDdmStringA(nullptr, 0, 0x1A2, nullptr, &length), E_FAIL);

  // Too long for the item, or no text: refused.
  const std::string sixteen(16, 'a');
  // One character over the item's 16. A write does not count a terminator, so sixteen characters
  // are still accepted.
  const std::string seventeen(17, 'a');
  EXPECT_EQ(list->SetDdmStringA(nullptr, 0, 0x1A2, seventeen.c_str(), 17), E_FAIL);
  EXPECT_EQ(list->SetDdmStringA(nullptr, 0, 0x1A2, nullptr, 0), E_FAIL);
  EXPECT_EQ(list->SetDdmStringA(nullptr, 0, 0x1A2, sixteen.c_str(), 16), S_OK);
  EXPECT_EQ(model.options["Banner"], sixteen);
  // A value longer than the buffer is cut, with its terminator.
  length = 16;
  // The stored value has 16 characters but the buffer must also hold the terminator, so 15 of them
  // come back and the call still succeeds.
  EXPECT_EQ(list->GetDdmStringA(nullptr, 0, 0x1A2, buffer, &length), S_OK);
  EXPECT_EQ(std::string(buffer), std::string(15, 'a'));
  // Only the given length of the text counts.
  EXPECT_EQ(list->SetDdmStringA(nullptr, 0, 0x1A2, "abcdef", 3), S_OK);
  EXPECT_EQ(model.options["Banner"], "abc");
  // Text operations need a text item.
  EXPECT_EQ(list->SetDdmStringA(nullptr, 0, 0x1A0, "Off", 3), E_FAIL);
  // Large enough for any text here, so the failure below comes from the kind of the item and not
  // from the buffer.
  length = 64;
  EXPECT_EQ(list->GetDdmStringA(nullptr, 0, 0x1A0, buffer, &length), E_FAIL);
}

TEST_F(DdmDescriptionItemTest, CachedTextsStayValid) {
  const WCHAR* first = nullptr;
  ASSERT_EQ(list->GetDdmStringCached(nullptr, 0, 0x1A2, &first), S_OK);
  EXPECT_EQ(WString(first), W("Hello"));
  const WCHAR* again = nullptr;
  ASSERT_EQ(list->GetDdmStringCached(nullptr, 0, 0x1A2, &again), S_OK);
  // An unchanged text gives the same pointer again, so repeated reads need no new copy.
  EXPECT_EQ(again, first);
  model.options["Banner"] = "Goodbye";
  const WCHAR* other = nullptr;
  ASSERT_EQ(list->GetDdmStringCached(nullptr, 0, 0x1A2, &other), S_OK);
  EXPECT_EQ(WString(other), W("Goodbye"));
  // The new text gets its own storage and the old pointer still reads "Hello". Callers can
  // therefore keep a pointer across later reads and changes.
  EXPECT_NE(other, first);
  EXPECT_EQ(WString(first), W("Hello"));
  // A failed read leaves the pointer alone.
  model.options.erase("Banner");
  const WCHAR* untouched = W("kept");
  // With the option gone from the double the read itself fails, unlike the call below, which is
  // refused because 0x1A0 is not a text item.
  EXPECT_EQ(list->GetDdmStringCached(nullptr, 0, 0x1A2, &untouched), E_FAIL);
  EXPECT_EQ(WString(untouched), W("kept"));
  EXPECT_EQ(list->GetDdmStringCached(nullptr, 0, 0x1A0, &untouched), E_FAIL);
}

// The face name has a character outside ASCII so that the conversions have something to do.
// Zeroing the record first supplies the terminator, which the copy does not write.
LOGFONTW SampleFont() {
  LOGFONTW font{};
  font.lfHeight = -13;
  font.lfWeight = 700;
  font.lfItalic = 1;
  font.lfCharSet = 128;
  font.lfPitchAndFamily = 0x31;
  std::u16string face = u"Caf\u00e9 Sans";
  std::copy(face.begin(), face.end(), font.lfFaceName);
  return font;
}

TEST_F(DdmDescriptionItemTest, FontRecordsInBothForms) {
  const LOGFONTW wide = SampleFont();
  ASSERT_EQ(list->SetDdmRecordW(0x1A3, &wide), S_OK);
  // 92 bytes are the whole wide record: 28 bytes of numbers and 32 characters of two bytes.
  EXPECT_EQ(model.binary["HeaderFont"].size(), 92u);
  LOGFONTA narrow;
  // Filled with a pattern so that any byte the read fails to write would show up in the checks.
  std::memset(&narrow, 0x55, sizeof narrow);
  ASSERT_EQ(list->GetDdmRecordA(0x1A3, &narrow), S_OK);
  EXPECT_EQ(narrow.lfHeight, -13);
  EXPECT_EQ(narrow.lfWeight, 700);
  EXPECT_EQ(narrow.lfCharSet, 128);
  EXPECT_EQ(narrow.lfPitchAndFamily, 0x31);
  // Compared after converting back, because the narrow bytes of the accented letter depend on the
  // system's code page.
  EXPECT_EQ(AnsiToWide(narrow.lfFaceName), WString(u"Caf\u00e9 Sans"));
  EXPECT_EQ(narrow.lfFaceName[LF_FACESIZE - 1], 0);

  // Narrow in, wide out: the face name converted, the rest zero.
  LOGFONTA narrowIn{};
  narrowIn.lfHeight = 20;
  narrowIn.lfUnderline = 1;
  const std::string face = WideToAnsi(u"M\u00fcller");
  // Copies at most 31 characters, so the last element keeps the zero from the initialisation and
  // the name stays terminated.
  std::strncpy(narrowIn.lfFaceName, face.c_str(), LF_FACESIZE - 1);
  ASSERT_EQ(list->SetDdmRecordA(0x1A3, &narrowIn), S_OK);
  // Starts out full of other values: the weight of 700 must turn into 0, which proves that the
  // whole record is replaced.
  LOGFONTW wideOut = SampleFont();
  ASSERT_EQ(list->GetDdmRecordW(0x1A3, &wideOut), S_OK);
  EXPECT_EQ(wideOut.lfHeight, 20);
  EXPECT_EQ(wideOut.lfUnderline, 1);
  EXPECT_EQ(wideOut.lfWeight, 0);
  EXPECT_EQ(WString(wideOut.lfFaceName), WString(u"M\u00fcller"));
  // The name has 6 characters with its terminator at index 6, so the unused part begins at 7.
  for (size_t i = 7; i < LF_FACESIZE; ++i) EXPECT_EQ(wideOut.lfFaceName[i], 0);

  // Records need a record item.
  EXPECT_EQ(list->SetDdmRecordW(0x1A2, &wide), E_FAIL);
  EXPECT_EQ(list->GetDdmRecordA(0x1A0, &narrow), E_FAIL);
  // A null record is refused even though the item is a font item.
  EXPECT_EQ(list->SetDdmRecordW(0x1A3, nullptr), E_FAIL);
}

// The record moves at most its 92 bytes, fewer for a smaller item.
TEST_F(DdmDescriptionItemTest, RecordSizesAreBoundedByTheRecord) {
  constexpr char kSizes[] = R"(
*Feature: BigFont
{
    *DdmMap: 0x1B0
    *InputType: Logfont
    *DataType: BYTE(200)
}
*Feature: SmallFont
{
    *DdmMap: 0x1B1
    *InputType: Logfont
    *DataType: BYTE(40)
}
)";
  auto description = ddmtest::LoadDescriptionText(kSizes);
  ddmtest::ItemModelDouble sized;
  sized.UseDescription(description.get());
  CDdmFeature table(&sized);
  CDdmAdapter_SimpleMap adapter(&sized, &table);
  const LOGFONTW font = SampleFont();
  // The adapter is called directly, without a list. Of an item declared with 200 bytes the write
  // fills 92, because the record has no more to give.
  ASSERT_EQ(adapter.SetRecordW(0x1B0, font), S_OK);
  EXPECT_EQ(sized.binary["BigFont"].size(), 92u);
  ASSERT_EQ(adapter.SetRecordW(0x1B1, font), S_OK);
  EXPECT_EQ(sized.binary["SmallFont"].size(), 40u);

  // Extends the stored value to the declared size with a marker, so the read returns more than a
  // record and the extra 108 bytes must be dropped.
  sized.binary["BigFont"].resize(200, 0xEE);
  LOGFONTW read;
  std::memset(&read, 0x77, sizeof read);
  ASSERT_EQ(adapter.GetRecordW(0x1B0, &read), S_OK);
  EXPECT_EQ(std::memcmp(&read, &font, sizeof font), 0);
  std::memset(&read, 0x77, sizeof read);
  ASSERT_EQ(adapter.GetRecordW(0x1B1, &read), S_OK);
  EXPECT_EQ(std::memcmp(&read, &font, 40), 0);
  // The item supplies 40 bytes and the other 52 of the record must be zero, not the 0x77 filled in
  // before.
  const auto* tail = reinterpret_cast<const BYTE*>(&read) + 40;
  EXPECT_TRUE(std::all_of(tail, tail + 52, [](BYTE b) { return b == 0; }));
  // The sizes the adapter asked the manager for are the items' own, 200 and 40, and not the 92 of
  // the record.
  EXPECT_EQ(sized.binaryReadSizes, (std::vector<DWORD>{200, 40}));
}

TEST(DdmLogfontTest, FaceNamesThatDoNotFitAreCut) {
  LOGFONTW wide{};
  for (size_t i = 0; i < LF_FACESIZE; ++i) wide.lfFaceName[i] = u'\u00e9';  // no terminator
  LOGFONTA narrow;
  LogfontWToA(wide, narrow);
  // A full source field has no terminator, so 31 characters are kept and the last place is given
  // to the zero. A result of 32 would mean an unterminated name.
  EXPECT_EQ(strnlen(narrow.lfFaceName, LF_FACESIZE), static_cast<size_t>(LF_FACESIZE - 1));

  LOGFONTA full{};
  std::memset(full.lfFaceName, 'x', LF_FACESIZE);  // no terminator
  LOGFONTW back;
  LogfontAToW(full, back);
  EXPECT_EQ(WString(back.lfFaceName), WString(LF_FACESIZE - 1, u'x'));
}

}  // namespace
