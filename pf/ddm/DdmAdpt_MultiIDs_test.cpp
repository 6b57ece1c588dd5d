/*
 * Drives the seven table adapters through a model double whose current options, recorded writes
 * and devmode images the tests set and inspect directly. A long table of cases covers setting; the
 * later tests cover reading, value lists, foreign ids, the item that splits the multiple folds,
 * and writes into a given devmode. Calls go either to an adapter itself or through the list, which
 * finds the adapter by id. A null devmode of size 0 stands for the current settings in the
 * double's options.
 */
#include "pf/ddm/DdmAdpt_MultiIDs.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "pf/ddm/DdmAdapterList.h"
#include "pf/ddm/DdmTestSupport.h"

namespace {

using namespace Otpf;

// The seven table features with every option the adapters name.
void AddTableFeatures(ddmtest::ItemModelDouble& model) {
  // The first option listed is the one later tests find selected at the start: "Off" and
  // "Foreground" are expected there without having been set.
  model.AddFeature("OffsetStacking", {"None", "OffsetPerJob", "OffsetPerSet", "OffsetPerPage", "OffsetPerCollate"});
  model.AddFeature("WatermarkOptions", {"Foreground", "Transparency", "Background"});
  model.AddFeature("AccountingSystem", {"None", "Standard", "UseTool"});
  model.AddFeature("FoldingType", {"Off", "BiFoldSingleInside", "BiFoldSingleOutside", "BiFoldMutiple",
                                   "BiFoldAndStapleMultiple", "CTriFoldSingleInside", "CTriFoldSingleOutside",
                                   "ZTriFoldSingleInside", "ZTriFoldSingleOutside"});
  model.AddFeature("ProfileInputImage", {"None", "Monitor", "FileName"});
  model.AddFeature("SeparatorOptions", {"None", "Blank", "Printed"});
  model.AddFeature("CenterMargin", {"Off", "On", "Auto"});
}

// The seven adapters registered in a list that the double reads other
// items through, as the manager serves them.
struct TableFixture {
  TableFixture() {
    AddTableFeatures(model);
    // Needed by the rules that look at a second item: 0x1DA depends on 0x14B, and 0x1C0 and 0x1C2
    // depend on each other.
    model.items = &list;
    list.Register(std::make_unique<CDdmAdpt_OffsetCatch>(&model));
    list.Register(std::make_unique<CDdmAdpt_WatermarkOptions>(&model));
    list.Register(std::make_unique<CDdmAdpt_EnableWKT>(&model));
    list.Register(std::make_unique<CDdmAdpt_FoldingType>(&model));
    list.Register(std::make_unique<CDdmAdpt_ProfileInputImage>(&model));
    list.Register(std::make_unique<CDdmAdpt_SeparatorOptions>(&model));
    list.Register(std::make_unique<CDdmAdpt_CenterMargin>(&model));
  }
  // Declared before the list, so it is built first and destroyed last; the adapters in the list
  // are given its address.
  ddmtest::ItemModelDouble model;
  CDdmAdapterList list;
};

// The option afterwards cannot show whether an adapter left the setting alone or wrote the same
// option again, so a case states the write separately. S_OK with no write is an ignored or already
// fulfilled request.
struct RuleCase {
  const char* feature;
  const char* current;
  WORD id;
  LONG value;
  HRESULT result;
  const char* after;  // the option afterwards
  bool written;       // whether the feature was written
};

// Setting one item of a pair: current option, id, value -> result and the
// option written.
constexpr RuleCase kRules[] = {
    // Offset: per page or per copy only while no offset per job or set.
    {"OffsetStacking", "OffsetPerJob", 0x1DA, 1, S_OK, "OffsetPerJob", false},
    {"OffsetStacking", "None", 0x1DA, 1, S_OK, "OffsetPerPage", true},
    {"OffsetStacking", "None", 0x1DA, 2, S_OK, "OffsetPerCollate", true},
    {"OffsetStacking", "OffsetPerPage", 0x1DA, 0, S_OK, "None", true},
    {"OffsetStacking", "None", 0x1DA, 7, S_OK, "None", false},
    {"OffsetStacking", "OffsetPerPage", 0x14B, 1, S_OK, "OffsetPerJob", true},
    {"OffsetStacking", "None", 0x14B, 2, S_OK, "OffsetPerSet", true},
    {"OffsetStacking", "OffsetPerSet", 0x14B, 0, S_OK, "None", true},
    {"OffsetStacking", "OffsetPerSet", 0x14B, 3, S_OK, "OffsetPerSet", false},
    {"OffsetStacking", "None", 0x507, 1, S_OK, "None", false},
    // Watermark.
    {"WatermarkOptions", "Transparency", 0x507, 0, S_OK, "Foreground", true},
    {"WatermarkOptions", "Foreground", 0x507, 0, S_OK, "Foreground", false},
    {"WatermarkOptions", "Foreground", 0x507, 1, S_OK, "Transparency", true},
    {"WatermarkOptions", "Foreground", 0x53A, 1, S_OK, "Background", true},
    {"WatermarkOptions", "Foreground", 0x507, 9, E_FAIL, "Foreground", false},
    {"WatermarkOptions", "Foreground", 0x1C0, 1, E_FAIL, "Foreground", false},
    // Accounting.
    {"AccountingSystem", "UseTool", 0x1453, 1, S_OK, "UseTool", false},
    {"AccountingSystem", "None", 0x1453, 1, S_OK, "Standard", true},
    {"AccountingSystem", "UseTool", 0x1453, 0, S_OK, "None", true},
    {"AccountingSystem", "UseTool", 0x1442, 0, S_OK, "Standard", true},
    {"AccountingSystem", "Standard", 0x1442, 0, S_OK, "Standard", false},
    {"AccountingSystem", "None", 0x1442, 1, S_OK, "UseTool", true},
    {"AccountingSystem", "None", 0x1453, 2, E_FAIL, "None", false},
    {"AccountingSystem", "None", 0x1442, -1, E_FAIL, "None", false},
    {"AccountingSystem", "None", 0x507, 0, E_FAIL, "None", false},
    // Folding: the side read from 0x1C2 picks the inside or outside row.
    {"FoldingType", "ZTriFoldSingleOutside", 0x1C0, 3, S_OK, "CTriFoldSingleOutside", true},
    {"FoldingType", "ZTriFoldSingleInside", 0x1C0, 4, S_OK, "BiFoldSingleInside", true},
    {"FoldingType", "CTriFoldSingleInside", 0x1C0, 0, S_OK, "Off", true},
    {"FoldingType", "Off", 0x1C0, 2, S_OK, "ZTriFoldSingleInside", true},
    {"FoldingType", "Off", 0x1C2, 1, S_OK, "Off", false},
    {"FoldingType", "BiFoldMutiple", 0x1C2, 1, S_OK, "BiFoldMutiple", false},
    {"FoldingType", "CTriFoldSingleInside", 0x1C2, 1, S_OK, "CTriFoldSingleOutside", true},
    {"FoldingType", "BiFoldSingleOutside", 0x1C2, 0, S_OK, "BiFoldSingleInside", true},
    {"FoldingType", "BiFoldSingleOutside", 0x1C2, 2, E_FAIL, "BiFoldSingleOutside", false},
    {"FoldingType", "Off", 0x1C0, 1, E_FAIL, "Off", false},
    {"FoldingType", "Off", 0x1C0, 6, E_FAIL, "Off", false},
    {"FoldingType", "Off", 0x507, 1, S_OK, "Off", false},
    // Profile.
    {"ProfileInputImage", "None", 0x518, 1, S_OK, "FileName", true},
    {"ProfileInputImage", "None", 0x519, 1, S_OK, "Monitor", true},
    {"ProfileInputImage", "None", 0x518, 0, S_OK, "None", false},
    {"ProfileInputImage", "FileName", 0x518, 0, S_OK, "None", true},
    {"ProfileInputImage", "FileName", 0x519, 1, S_OK, "Monitor", true},
    {"ProfileInputImage", "FileName", 0x519, 0, S_OK, "FileName", false},
    {"ProfileInputImage", "Monitor", 0x518, 0, S_OK, "None", true},
    {"ProfileInputImage", "Monitor", 0x519, 0, S_OK, "FileName", true},
    {"ProfileInputImage", "Monitor", 0x519, 1, S_OK, "Monitor", false},
    // Separators: the first row with the value in the item's column.
    {"SeparatorOptions", "Printed", 0x521, 1, S_OK, "Printed", false},
    {"SeparatorOptions", "Printed", 0x1B9, 0, S_OK, "None", true},
    {"SeparatorOptions", "None", 0x521, 1, S_OK, "Blank", true},
    {"SeparatorOptions", "Blank", 0x1B9, 1, S_OK, "Printed", true},
    {"SeparatorOptions", "Blank", 0x521, 5, E_FAIL, "Blank", false},
    // Centring: on with any nonzero value.
    {"CenterMargin", "Auto", 0x50B, 1, S_OK, "Auto", false},
    {"CenterMargin", "Auto", 0x50B, 0, S_OK, "Off", true},
    {"CenterMargin", "On", 0x50C, 1, S_OK, "Auto", true},
    {"CenterMargin", "On", 0x50B, 4, S_OK, "On", false},
    {"CenterMargin", "Off", 0x50B, 4, E_FAIL, "Off", false},
};

// Runs each case from its own starting option. For "Printed" with 0x1B9 set to 0, the item reads
// 1, so the adapter goes on to the table, whose first row with 0 in that column is "None", not
// "Blank"; the case therefore expects "None" and a write.
TEST(DdmTableAdapterTest, SettingRules) {
  for (const RuleCase& rule : kRules) {
    SCOPED_TRACE(std::string(rule.feature) + " " + rule.current + " id " + std::to_string(rule.id) + " value " +
                 std::to_string(rule.value));
    // A new fixture for each case keeps options and writes of one case out of the next.
    TableFixture fixture;
    fixture.model.options[rule.feature] = rule.current;
    // The adapter itself: an id outside its table reaches it only this way.
    const std::map<std::string, WORD> firstIds = {
        {"OffsetStacking", 0x14B},    {"WatermarkOptions", 0x507}, {"AccountingSystem", 0x1453},
        {"FoldingType", 0x1C0},       {"ProfileInputImage", 0x518}, {"SeparatorOptions", 0x521},
        {"CenterMargin", 0x50B}};
    CDdmAdapter* adapter = fixture.list.Find(firstIds.at(rule.feature));
    // Ends the whole test, not just this case, since the pointer is used right below.
    ASSERT_NE(adapter, nullptr);
    // From here on only the call under test can add a write, so an empty record proves that it
    // wrote nothing.
    fixture.model.writes.clear();
    EXPECT_EQ(adapter->SetValue(nullptr, 0, rule.id, rule.value), rule.result);
    EXPECT_EQ(fixture.model.options[rule.feature], rule.after);
    EXPECT_EQ(!fixture.model.writes.empty(), rule.written);
  }
}

// "Foreground" reads 0 for 0x53A, so the request for 1 is a real change and gets as far as the
// availability check. That check has to turn it into S_OK without a write; the table alone would
// select "Background".
TEST(DdmTableAdapterTest, WatermarkBackgroundOnlyWhenTheOptionExists) {
  TableFixture fixture;
  fixture.model.optionLists["WatermarkOptions"] = {"Foreground", "Transparency"};
  EXPECT_EQ(fixture.list.SetDdmValue(nullptr, 0, 0x53A, 1), S_OK);
  EXPECT_EQ(fixture.model.options["WatermarkOptions"], "Foreground");
  EXPECT_TRUE(fixture.model.writes.empty());
}

// Item 0x1D1 as a description would define it: 2 is fold and staple.
constexpr DdmTableFeature kFoldKindFeature{"MultipleFoldKind", {0x1D1, 0, 0}};
constexpr DdmTableRow kFoldKindRows[] = {{"Plain", {1, 0, 0}}, {"Stapled", {2, 0, 0}}};
// Adds no rule of its own; the inherited table read gives 1 for "Plain" and 2 for "Stapled", which
// is all the folding adapter asks of 0x1D1.
struct MultipleFoldKind : CDdmAdpt_MultiIDs {
  explicit MultipleFoldKind(IDeviceModelMgr* manager) : CDdmAdpt_MultiIDs(manager, kFoldKindFeature, kFoldKindRows) {}
};

TEST(DdmTableAdapterTest, FoldingMultipleFollowsTheDescriptionItem) {
  TableFixture fixture;
  // 0x1D1 is the description's: without it the multiple fold cannot be set.
  EXPECT_EQ(fixture.list.SetDdmValue(nullptr, 0, 0x1C0, 5), E_FAIL);
  // The kind is read before anything is written, so the failure leaves the fold as it was.
  EXPECT_EQ(fixture.model.options["FoldingType"], "Off");

  fixture.model.AddFeature("MultipleFoldKind", {"Plain", "Stapled"});
  // The double already points to this list, so the folding adapter's next read of 0x1D1 reaches
  // the new adapter. "Plain" reads 1, which is not the staple kind, and so gives "BiFoldMutiple".
  fixture.list.Register(std::make_unique<MultipleFoldKind>(&fixture.model));
  EXPECT_EQ(fixture.list.SetDdmValue(nullptr, 0, 0x1C0, 5), S_OK);
  EXPECT_EQ(fixture.model.options["FoldingType"], "BiFoldMutiple");
  fixture.model.options["MultipleFoldKind"] = "Stapled";
  EXPECT_EQ(fixture.list.SetDdmValue(nullptr, 0, 0x1C0, 5), S_OK);
  EXPECT_EQ(fixture.model.options["FoldingType"], "BiFoldAndStapleMultiple");
  // Both multiple folds read as 5 on the side of the inside.
  LONG value = -1;
  EXPECT_EQ(fixture.list.GetDdmValue(nullptr, 0, 0x1C0, &value), S_OK);
  EXPECT_EQ(value, 5);
  // The variable still holds 5 from the read above, so the 0 below must come from this call.
  EXPECT_EQ(fixture.list.GetDdmValue(nullptr, 0, 0x1C2, &value), S_OK);
  EXPECT_EQ(value, 0);
}

// Options are set directly in the double, so the reads are tested apart from the setting rules.
TEST(DdmTableAdapterTest, ReadsFollowTheFirstRowOfTheOption) {
  TableFixture fixture;
  struct Read {
    const char* feature;
    const char* option;
    WORD id;
    LONG value;
  };
  const Read reads[] = {
      {"OffsetStacking", "OffsetPerCollate", 0x14B, 0}, {"OffsetStacking", "OffsetPerCollate", 0x1DA, 2},
      {"AccountingSystem", "UseTool", 0x1453, 1},       {"AccountingSystem", "UseTool", 0x1442, 1},
      {"FoldingType", "CTriFoldSingleOutside", 0x1C0, 3}, {"FoldingType", "CTriFoldSingleOutside", 0x1C2, 1},
      {"CenterMargin", "On", 0x50C, 0},                 {"ProfileInputImage", "Monitor", 0x519, 1},
  };
  for (const Read& read : reads) {
    fixture.model.options[read.feature] = read.option;
    // No table row holds -1, so a read that left the variable alone would be noticed.
    LONG value = -1;
    EXPECT_EQ(fixture.list.GetDdmValue(nullptr, 0, read.id, &value), S_OK) << read.option;
    EXPECT_EQ(value, read.value) << read.option;
  }
  // An option that no row names, or a feature that cannot be read.
  fixture.model.options["CenterMargin"] = "Sideways";
  // Shared by the failing calls below; the last check shows that none of them stored anything in
  // it.
  LONG value = -1;
  EXPECT_EQ(fixture.list.GetDdmValue(nullptr, 0, 0x50B, &value), E_FAIL);
  // Now the feature itself has no option to read. The set fails as well, because
  // CDdmAdpt_CenterMargin reads the current value before it decides.
  fixture.model.options.erase("CenterMargin");
  EXPECT_EQ(fixture.list.GetDdmValue(nullptr, 0, 0x50B, &value), E_FAIL);
  EXPECT_EQ(fixture.list.SetDdmValue(nullptr, 0, 0x50B, 1), E_FAIL);
  EXPECT_EQ(value, -1);
}

TEST(DdmTableAdapterTest, ValueListsAndForeignIds) {
  TableFixture fixture;
  // The 99 shows that the list's function, unlike the adapter's, starts from an empty result: it
  // is gone below, and so are the folds when the sides are asked for.
  std::vector<LONG> values{99};
  EXPECT_TRUE(fixture.list.GetDdmValueList(0x1C0, values));
  EXPECT_EQ(values, (std::vector<LONG>{0, 4, 5, 3, 2}));
  EXPECT_TRUE(fixture.list.GetDdmValueList(0x1C2, values));
  EXPECT_EQ(values, (std::vector<LONG>{0, 1}));

  // The adapter itself appends only what the list lacks, and knows only its
  // own ids.
  CDdmAdapter* folding = fixture.list.Find(0x1C0);
  // 4 is already there and is not repeated, while 7 stays although no row has it. The new values
  // follow in the order of their first rows.
  std::vector<LONG> partial{4, 7};
  EXPECT_TRUE(folding->GetValueList(0x1C0, partial));
  EXPECT_EQ(partial, (std::vector<LONG>{4, 7, 0, 5, 3, 2}));
  std::vector<LONG> full{0, 1};
  EXPECT_FALSE(folding->GetValueList(0x1C2, full));
  // False has two causes here: the list above lacked nothing, and this id has no column in the
  // folding table.
  EXPECT_FALSE(folding->GetValueList(0x507, full));
  LONG value = -1;
  EXPECT_EQ(folding->GetValue(nullptr, 0, 0x507, &value), E_FAIL);
  // Both adapters first read the item's current value, and that read fails for an id outside their
  // table.
  EXPECT_EQ(fixture.list.Find(0x521)->SetValue(nullptr, 0, 0x1C0, 1), E_FAIL);
  EXPECT_EQ(fixture.list.Find(0x50B)->SetValue(nullptr, 0, 0x1C0, 1), E_FAIL);

  std::vector<WORD> ids;
  // The unused third id of the table must not turn up as an id of the adapter.
  folding->GetIds(ids);
  EXPECT_EQ(ids, (std::vector<WORD>{0x1C0, 0x1C2}));
  EXPECT_TRUE(folding->HandlesId(0x1C2));
  EXPECT_FALSE(folding->HandlesId(0));
  DWORD storageClass = 7;
  // The same 4 that the table adapters' constructor passes to CDdmAdapter.
  EXPECT_EQ(folding->GetValueKind(0x1C0, &storageClass), 4u);
  EXPECT_EQ(storageClass, kDdmStoredNumber);
}

TEST(DdmTableAdapterTest, WritesGoToTheGivenDevmode) {
  TableFixture fixture;
  DEVMODEW image{};
  // The two places are set to give opposite answers: "OffsetPerJob" would block a per-page offset,
  // while "None" allows it. The write can succeed only if the rule looks at the image, and the
  // current settings must come out unchanged.
  fixture.model.options["OffsetStacking"] = "OffsetPerJob";
  fixture.model.Image(&image)["OffsetStacking"] = "None";
  // The per-page rule reads item 0x14B from the same image, not from the
  // current settings.
  EXPECT_EQ(fixture.list.SetDdmValue(&image, sizeof image, 0x1DA, 1), S_OK);
  EXPECT_EQ(fixture.model.Image(&image)["OffsetStacking"], "OffsetPerPage");
  EXPECT_EQ(fixture.model.options["OffsetStacking"], "OffsetPerJob");
  // A refused write is the answer.
  fixture.model.refused.insert("OffsetStacking");
  // 2 is a listed value of 0x14B and needs no look at another item, so the failure can come only
  // from the refused write, whose result the adapter passes on.
  EXPECT_EQ(fixture.list.SetDdmValue(&image, sizeof image, 0x14B, 2), E_FAIL);
}

}  // namespace
