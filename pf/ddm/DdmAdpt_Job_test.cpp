/*
 * Tests of the job, text and font adapters against a model double that holds options, attributes
 * and option lists in memory. Most tests build a JobFixture, set options on its model, then read
 * or write items through the adapter list and compare values, result codes and stored options.
 * Reads and writes of single options are driven by tables of cases, with a new fixture for each
 * read case. The stamp name test builds its own list, because it needs a loaded description behind
 * the item.
 */
#include "pf/ddm/DdmAdpt_Job.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "pf/common/Scramble.h"
#include "pf/common/TextHelpers.h"
#include "pf/ddm/DdmAdapterList.h"
#include "pf/ddm/DdmAdapter_SimpleMap.h"
#include "pf/ddm/DdmFeature.h"
#include "pf/ddm/DdmTestSupport.h"

namespace {

using namespace Otpf;

// A model with default options and a list holding the adapters under test, plus stored items that
// play the description's part. The model is declared before the list, so it outlives the adapters
// that point to it.
struct JobFixture {
  JobFixture() {
    model.AddFeature("JobType", {"NormalPrint", "SecurePrint", "SamplePrint", "SaveToMailBox", "DelayedPrint", "Fax", "Form"});
    model.AddFeature("MultipleUp", {"None", "2Up", "4Up"});
    model.AddFeature("ImageOrder", {"Regular_Horz", "Regular_Vert", "Converse_Horz", "Converse_Vert"});
    model.AddFeature("DelayedPrintTime", {"0"});
    model.AddFeature("NetworkAddress", {""});
    model.AddFeature("FontSetupNotAppFontSize", {"10.0"});
    model.AddFeature("HFFontSize", {"10"});
    // The N-up adapter lists its item only if this option can be read, and a kind other than "PS"
    // avoids the additional check of the system.
    model.AddFeature("PDLKind", {"RZL"});
    // Adapters that read other items reach them through the model, so it must point back to this
    // list.
    model.items = &list;
    auto stored = std::make_unique<ddmtest::StoredItems>(std::map<WORD, LONG>{{0x73F, 2}, {0x522, 0}});
    // The adjustment items 0x112 to 0x11D all start at zero, so a test sets just the ones it is
    // about.
    for (WORD id = 0x112; id <= 0x11D; ++id) stored->values[id] = 0;
    // The raw pointer has to be taken before the move below empties the unique_ptr. The list then
    // owns the object, and the pointer is valid as long as the list.
    items = stored.get();
    list.Register(std::move(stored));
    list.Register(std::make_unique<CDdmAdpt_PrintType>(&model));
    list.Register(std::make_unique<CDdmAdpt_NupType>(&model));
    list.Register(std::make_unique<CDdmAdpt_DelayedPrintTime>(&model));
    list.Register(std::make_unique<CDdmAdpt_NetworkAddress>(&model));
    list.Register(std::make_unique<CDdmAdpt_Password>(&model));
    list.Register(std::make_unique<CDdmAdpt_ModelID>(&model));
    list.Register(std::make_unique<CDdmAdpt_DefaultFontSize>(&model));
    list.Register(std::make_unique<CDdmAdpt_HeaderLFHeight>(&model));
    list.Register(std::make_unique<CDdmAdpt_StampColor>(&model));
    list.Register(std::make_unique<CDdmAdpt_AdjustObject>(&model));
    list.Register(std::make_unique<CDdmAdpt_FewColorPrint>(&model));
  }
  LONG Read(WORD id, HRESULT expected = S_OK) {
    // An unlikely start value: getting it back shows that the call left the output alone.
    LONG value = -12345;
    EXPECT_EQ(list.GetDdmValue(nullptr, 0, id, &value), expected) << std::hex << id;
    return value;
  }
  std::string Text(WORD id, HRESULT expected = S_OK) {
    const WCHAR* text = nullptr;
    EXPECT_EQ(list.GetDdmStringCached(nullptr, 0, id, &text), expected) << std::hex << id;
    return text != nullptr ? WideToUtf8(text) : "<none>";
  }
  ddmtest::ItemModelDouble model;
  CDdmAdapterList list;
  ddmtest::StoredItems* items = nullptr;
};

// One read: the option to set, the item to ask and what it must give. Failing rows expect -12345,
// the start value of JobFixture::Read.
struct ValueCase {
  const char* feature;
  const char* option;
  WORD id;
  LONG value;
  HRESULT result;
};

// Each group has its edge cases. "Form" reads 0 as a job type and 1 as a form job. The time 0x0D1E
// is 13 * 256 + 30, and 3333 is 13 * 256 + 5. 2147483648 is one past the largest signed 32-bit
// number. The font sizes show cutting towards zero, and the refusal of numbers whose tenths do not
// fit.
const ValueCase kJobReads[] = {
    {"JobType", "NormalPrint", 0x14E, 0, S_OK},   {"JobType", "SaveToMailBox", 0x14E, 3, S_OK},
    {"JobType", "Fax", 0x14E, 5, S_OK},           {"JobType", "Form", 0x14E, 0, S_OK},
    {"JobType", "Form", 0x150, 1, S_OK},          {"JobType", "DelayedPrint", 0x150, 0, S_OK},
    {"JobType", "Copy", 0x14E, -12345, E_FAIL},   {"JobType", "Copy", 0x150, -12345, E_FAIL},
    {"DelayedPrintTime", "0x0D1E", 0x1C3, 13, S_OK},
    {"DelayedPrintTime", "0x0D1E", 0x1C4, 30, S_OK},
    {"DelayedPrintTime", "3333", 0x1C3, 13, S_OK},
    {"DelayedPrintTime", "3333", 0x1C4, 5, S_OK},
    {"DelayedPrintTime", "4294967296", 0x1C3, -12345, E_FAIL},
    {"DelayedPrintTime", "2147483648", 0x1C4, -12345, E_FAIL},
    {"DelayedPrintTime", "-1", 0x1C4, -12345, E_FAIL},
    {"FontSetupNotAppFontSize", "10.5", 0x181, 105, S_OK},
    {"FontSetupNotAppFontSize", "9.99", 0x181, 99, S_OK},
    {"FontSetupNotAppFontSize", "-2.55", 0x181, -25, S_OK},
    {"FontSetupNotAppFontSize", "1e300", 0x181, -12345, E_FAIL},
    {"FontSetupNotAppFontSize", "214748365", 0x181, -12345, E_FAIL},
    {"FontSetupNotAppFontSize", "nan", 0x181, -12345, E_FAIL},
    {"HFFontSize", "12", 0x167, 12, S_OK},
    {"HFFontSize", "99999999999", 0x167, -12345, E_FAIL},
};

TEST(DdmJobTest, ReadsTranslateTheOptions) {
  for (const ValueCase& c : kJobReads) {
    SCOPED_TRACE(testing::Message() << c.feature << "=" << c.option << " id " << std::hex << c.id);
    // A new fixture for each case, so an option set for one row cannot affect the next.
    JobFixture f;
    f.model.options[c.feature] = c.option;
    EXPECT_EQ(f.Read(c.id, c.result), c.value);
  }
}

// Each row gives the options set beforehand, the item, the value, the expected result, then the
// feature with its expected option and whether a write takes place. Writing 0 to 0x150 succeeds
// without a write. An hour of 0x1FF is cut to 255, giving 255 * 256 + 30 = 65310; a minute of
// 0x13B is cut to 59, giving 13 * 256 + 59 = 3387.
const ddmtest::WriteCase kJobWrites[] = {
    {{}, 0x14E, 1, S_OK, "JobType", "SecurePrint", true},
    {{}, 0x14E, 5, S_OK, "JobType", "Fax", true},
    {{}, 0x14E, 6, E_FAIL, "JobType", "NormalPrint", false},
    {{{"JobType", "Form"}}, 0x150, 0, S_OK, "JobType", "Form", false},
    {{}, 0x150, 1, S_OK, "JobType", "Form", true},
    {{}, 0x150, 2, E_FAIL, "JobType", "NormalPrint", false},
    {{{"MultipleUp", "4Up"}}, 0x108, 5, S_OK, "ImageOrder", "Converse_Horz", true},
    {{{"MultipleUp", "4Up"}}, 0x108, 6, S_OK, "ImageOrder", "Converse_Vert", true},
    {{{"MultipleUp", "2Up"}}, 0x108, 0, S_OK, "ImageOrder", "Regular_Horz", true},
    {{}, 0x108, 7, E_FAIL, "ImageOrder", "Regular_Horz", false},
    {{}, 0x108, -1, E_FAIL, "ImageOrder", "Regular_Horz", false},
    {{{"DelayedPrintTime", "0x0D1E"}}, 0x1C4, 5, S_OK, "DelayedPrintTime", "3333", true},
    {{{"DelayedPrintTime", "0x0D1E"}}, 0x1C3, 8, S_OK, "DelayedPrintTime", "2078", true},
    {{{"DelayedPrintTime", "0x0D1E"}}, 0x1C3, 0x1FF, S_OK, "DelayedPrintTime", "65310", true},
    {{{"DelayedPrintTime", "0x0D1E"}}, 0x1C4, 0x13B, S_OK, "DelayedPrintTime", "3387", true},
    {{{"DelayedPrintTime", "9999999999"}}, 0x1C4, 5, E_FAIL, "DelayedPrintTime", "9999999999", false},
    {{}, 0x181, 95, S_OK, "FontSetupNotAppFontSize", "9.5", true},
    {{}, 0x181, -5, S_OK, "FontSetupNotAppFontSize", "-0.5", true},
    {{}, 0x167, 14, S_OK, "HFFontSize", "14", true},
};

TEST(DdmJobTest, WritesSelectTheOptions) {
  ddmtest::CheckWrites<JobFixture>(kJobWrites);
}

// The same order reads differently by page count: "Converse_Horz" is 5 under "2Up" and 2 under
// "4Up". "None" gives 0 even with an order set.
TEST(DdmJobTest, NupOrderReadsTheOrderOfItsPagesPerSheet) {
  struct NupCase {
    const char* nup;
    const char* order;
    LONG value;
  };
  const NupCase cases[] = {
      {"None", "Converse_Vert", 0}, {"2Up", "Regular_Horz", 3}, {"2Up", "Regular_Vert", 4}, {"2Up", "Converse_Horz", 5},
      {"2Up", "Converse_Vert", 6},  {"4Up", "Converse_Horz", 2}, {"4Up", "Converse_Vert", 1}, {"4Up", "Regular_Vert", 1},
  };
  for (const NupCase& c : cases) {
    JobFixture f;
    f.model.options["MultipleUp"] = c.nup;
    f.model.options["ImageOrder"] = c.order;
    EXPECT_EQ(f.Read(0x108), c.value) << c.nup << " " << c.order;
  }
  JobFixture f;
  // Both options are needed, so the read fails without the order even though "MultipleUp" is still
  // there.
  f.model.options.erase("ImageOrder");
  f.Read(0x108, E_FAIL);
}

// Calls GetIds on an adapter of its own and changes the model between calls, which shows that the
// answer follows the current options and is not fixed at construction.
TEST(DdmJobTest, NupOrderExistsUnderPostScriptOnlyOnTheSystemThatReadsIt) {
  JobFixture f;
  CDdmAdpt_NupType nup(&f.model);
  std::vector<WORD> ids;
  nup.GetIds(ids);
  EXPECT_EQ(ids, (std::vector<WORD>{0x108}));
  f.model.options["PDLKind"] = "PS";
  ids.clear();
  nup.GetIds(ids);
  EXPECT_TRUE(ids.empty());
  f.model.options["OSType"] = "WindowsVista";
  nup.GetIds(ids);
  EXPECT_EQ(ids, (std::vector<WORD>{0x108}));
  // Without "PDLKind" the item disappears, although "OSType" still matches.
  f.model.options.erase("PDLKind");
  ids.clear();
  nup.GetIds(ids);
  EXPECT_TRUE(ids.empty());
}

TEST(DdmJobTest, JobTypeListsTheFaxOnlyWhereOffered) {
  JobFixture f;
  std::vector<LONG> values;
  ASSERT_TRUE(f.list.GetDdmValueList(0x14E, values));
  EXPECT_EQ(values, (std::vector<LONG>{0, 1, 2, 3, 4, 5}));
  // Replaces the offered options by a list without "Fax", so value 5 must vanish while 0 to 4
  // stay, even those whose options are not in the list.
  f.model.optionLists["JobType"] = {"NormalPrint", "SecurePrint"};
  ASSERT_TRUE(f.list.GetDdmValueList(0x14E, values));
  EXPECT_EQ(values, (std::vector<LONG>{0, 1, 2, 3, 4}));
  ASSERT_TRUE(f.list.GetDdmValueList(0x150, values));
  EXPECT_EQ(values, (std::vector<LONG>{0, 1}));
}

// The item of the other family reads as empty with success; a failure is expected only once the
// feature itself is gone.
TEST(DdmJobTest, NetworkAddressesGoToTheItemOfTheirFamily) {
  JobFixture f;
  f.model.options["NetworkAddress"] = "fe80::1";
  EXPECT_EQ(f.Text(0x2011), "");
  EXPECT_EQ(f.Text(0x2015), "fe80::1");
  f.model.options["NetworkAddress"] = "192.0.2.10";
  EXPECT_EQ(f.Text(0x2011), "192.0.2.10");
  EXPECT_EQ(f.Text(0x2015), "");

  // Either item sets the one feature; an empty text changes nothing.
  EXPECT_EQ(f.list.SetDdmStringA(nullptr, 0, 0x2015, "::1", 3), S_OK);
  EXPECT_EQ(f.model.options["NetworkAddress"], "::1");
  EXPECT_EQ(f.list.SetDdmStringA(nullptr, 0, 0x2011, "", 0), S_OK);
  EXPECT_EQ(f.model.options["NetworkAddress"], "::1");
  // 42 characters are the adapter's 84 bytes divided by the two bytes of a wide character.
  EXPECT_EQ(f.list.GetDdmValueKind(0x2011, nullptr), 42u);

  f.model.options.erase("NetworkAddress");
  f.Text(0x2011, E_FAIL);
}

// Covers the size, the read and the write of a password item. The sizes follow from Base64: a
// maximum of 8 needs 4 * 3 + 1 = 13 characters, and 12 needs 4 * 4 + 1 = 17.
TEST(DdmJobTest, PasswordItemsCarryTheScrambledFormSizedByTheMaximumLength) {
  JobFixture f;
  f.model.attributes.features[{"SecurePrintPasscode", "*MaxLength:"}] = {"8"};
  f.model.attributes.features[{"MailboxPassword", "*MaxLength:"}] = {"12"};
  // Starts at a value other than the expected one, so the check below proves that the call filled
  // it in.
  DWORD storage = 9;
  EXPECT_EQ(f.list.GetDdmValueKind(0x1427, &storage), 13u);
  EXPECT_EQ(storage, kDdmStoredText);
  EXPECT_EQ(f.list.GetDdmValueKind(0x742, nullptr), 17u);
  EXPECT_EQ(f.list.GetDdmValueKind(0x1441, nullptr), 0u) << "no *MaxLength:";
  std::string feature;
  LONG kind = -1;
  DWORD bytes = 0;
  ASSERT_TRUE(f.list.Find(0x1427)->GetValueInfo(0x1427, feature, &kind, &bytes));
  EXPECT_EQ(kind, kDdmText);
  EXPECT_EQ(bytes, 26u);
  EXPECT_EQ(feature, "");

  f.model.options["SecurePrintPasscode"] = "4711";
  const std::string scrambled = f.Text(0x1427);
  // The item must not hand out the plain text; decoding it must give the plain text back.
  EXPECT_NE(scrambled, "4711");
  EXPECT_EQ(DecodeScrambledText(scrambled), "4711");

  // The scrambled form written back sets the plain password.
  const std::string other = EncodeScrambledText("s3cret");
  ASSERT_EQ(f.list.SetDdmStringA(nullptr, 0, 0x1427, other.c_str(), static_cast<DWORD>(other.size())), S_OK);
  EXPECT_EQ(f.model.options["SecurePrintPasscode"], "s3cret");
  // A text that does not unscramble leaves the password.
  f.model.writes.clear();
  // Checked in three ways: the call fails, the option keeps its value and no write was recorded.
  EXPECT_EQ(f.list.SetDdmStringA(nullptr, 0, 0x1427, "!", 1), E_FAIL);
  EXPECT_EQ(f.model.options["SecurePrintPasscode"], "s3cret");
  EXPECT_TRUE(f.model.writes.empty());
  // A password feature that cannot be read.
  f.Text(0x1441, E_FAIL);
  EXPECT_STREQ(CDdmAdpt_Password::FeatureOf(0x143E), "BillingIDPassword_User");
  // 0x1430 lies between ids of the table without being one of them, so the lookup has to match
  // exactly.
  EXPECT_EQ(CDdmAdpt_Password::FeatureOf(0x1430), nullptr);
}

TEST(DdmJobTest, ModelIdStampColourAndFewColourPrint) {
  JobFixture f;
  f.model.attributes.globals["*ModelID:"] = "0x7C5";
  EXPECT_EQ(f.Read(0x1411), 0x7C5);
  // The write is accepted although the model id comes from the description and cannot be changed.
  EXPECT_EQ(f.list.SetDdmValue(nullptr, 0, 0x1411, 3), S_OK);
  f.model.attributes.globals.clear();
  f.Read(0x1411, E_FAIL);

  EXPECT_EQ(f.Read(0x12D), 2);
  EXPECT_EQ(f.list.SetDdmValue(nullptr, 0, 0x12D, 3), S_OK);
  // Writing 0x12D must land in the stored item 0x73F, since the colour adapter keeps no value
  // itself.
  EXPECT_EQ(f.items->values[0x73F], 3);
  f.items->unreadable.insert(0x73F);
  f.Read(0x12D, E_FAIL);

  EXPECT_EQ(f.Read(0x1421), 1);
  EXPECT_EQ(f.Read(0x1406), 516);
  f.model.options["PDLKind"] = "PCL";
  EXPECT_EQ(f.Read(0x1421), 0);
  f.model.options.erase("PDLKind");
  // A missing "PDLKind" reads like any kind other than "PCL".
  EXPECT_EQ(f.Read(0x1421), 1);
}

// With perObject 0 only 0x112, 0x116 and 0x11A count, so 0x11A gives 7 and 0x113 gives 0. With 1
// the groups per object count instead: 0x113 and 0x119 give 1 + 4 = 5, and 0x112 gives 0.
TEST(DdmJobTest, ObjectAdjustmentSumsItsGroups) {
  struct AdjustCase {
    LONG perObject;
    std::vector<WORD> set;
    LONG value;
  };
  const AdjustCase cases[] = {
      {0, {}, 0},         {0, {0x11A}, 7},          {0, {0x113}, 0},      {1, {0x11C}, 2},
      {1, {0x113, 0x119}, 5}, {1, {0x112}, 0},      {1, {0x117, 0x118, 0x11D}, 7},
  };
  for (const AdjustCase& c : cases) {
    JobFixture f;
    f.items->values[0x522] = c.perObject;
    for (const WORD id : c.set) f.items->values[id] = 1;
    EXPECT_EQ(f.Read(0x111), c.value) << c.perObject << " " << c.set.size();
  }
  JobFixture f;
  f.items->unreadable.insert(0x522);
  f.Read(0x111, E_FAIL);
  // Replaces the whole set, so 0x522 is readable again and the failure now comes from 0x116, the
  // second item of the group for all objects.
  f.items->unreadable = {0x116};
  f.Read(0x111, E_FAIL);
  // The first nonzero item ends its group: later ones are not needed.
  f.items->values[0x112] = 1;
  EXPECT_EQ(f.Read(0x111), 7);
  EXPECT_EQ(f.list.SetDdmValue(nullptr, 0, 0x111, 2), S_OK);
  // The write to 0x111 reports success, yet none of the stored items was written.
  EXPECT_TRUE(f.items->written.empty());
}

// Follows a text through two adapters: 0x12A asks the model's item list for 0x129, and the simple
// map adapter turns that into the feature "wmStampNames" by the description's "*DdmMap:".
TEST(DdmJobTest, StampNamesViewTheDescriptionsTextItem) {
  const auto description = ddmtest::LoadDescriptionText(R"(
*Feature: wmStampNames
{
    *InputType: Text
    *DataType: STR(32)
    *DdmMap: 0x129
}
)");
  ASSERT_NE(description, nullptr);
  ddmtest::ItemModelDouble model;
  model.UseDescription(description.get());
  model.options["wmStampNames"] = "CONFIDENTIAL";
  CDdmAdapterList list;
  // Without this link the stamp name adapter could not find 0x129, even though both adapters are
  // in the same list.
  model.items = &list;
  CDdmFeature table(&model);
  list.Register(std::make_unique<CDdmAdapter_SimpleMap>(&model, &table));
  list.Register(std::make_unique<CDdmAdpt_StampNameList>(&model));
  const WCHAR* text = nullptr;
  ASSERT_EQ(list.GetDdmStringCached(nullptr, 0, 0x12A, &text), S_OK);
  EXPECT_EQ(WideToUtf8(text), "CONFIDENTIAL");
  ASSERT_EQ(list.SetDdmStringA(nullptr, 0, 0x12A, "DRAFT", 5), S_OK);
  EXPECT_EQ(model.options["wmStampNames"], "DRAFT");
  // Texts past the 32 characters are refused.
  const std::string tooLong(33, 'X');
  // One character more than STR(32) allows. The refusal comes back through the 0x12A adapter, and
  // the earlier text stays.
  EXPECT_EQ(list.SetDdmStringA(nullptr, 0, 0x12A, tooLong.c_str(), 33), E_FAIL);
  EXPECT_EQ(model.options["wmStampNames"], "DRAFT");

  // Without the description's item the read fails and leaves the text.
  CDdmAdapterList bare;
  // Points the model at a list that has no adapter for 0x129, so the inner read has nothing to
  // answer it.
  model.items = &bare;
  bare.Register(std::make_unique<CDdmAdpt_StampNameList>(&model));
  WString kept = W("kept");
  // Calls the adapter directly, because the check is about the caller's own string staying as it
  // was.
  EXPECT_EQ(bare.Find(0x12A)->GetStringValueW(nullptr, 0, 0x12A, kept), E_FAIL);
  EXPECT_EQ(kept, W("kept"));
}

}  // namespace
