// The job options over a device model from maps: the settings record for
// property and feature combinations, the private-gate table at the PDL
// versions around each row's minimum, rotations and the two-sided rule.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "render/engine/JobOptions.h"
#include "tests/support/EngineModelDouble.h"

namespace {

using namespace Otrender;

// The model double with current options as well.
class JobOptionsModel : public ottest::EngineModelDouble {
 public:
  // Keyed by feature name; a feature left out of the map is one the driver cannot read.
  std::map<std::string, std::string> options;
  // Returning E_FAIL for an absent feature lets the cases exercise the fallbacks for unreadable
  // features, not just the values.
  HRESULT GetOptionString(const std::string& feature, std::string& option) override {
    const auto found = options.find(feature);
    if (found == options.end()) return E_FAIL;
    option = found->second;
    return S_OK;
  }
};

// Ties a device view, a model and an engine context together for one test. The view is declared
// before the context that points at it, so it is destroyed after it.
struct JobOptionsContext {
  COemPDEVUni pdev{nullptr};
  // Not owned: the device view owns the model, and this pointer lets a test change the model's
  // answers afterwards.
  JobOptionsModel* model = nullptr;
  EnginePdev context;
  JobOptionsContext() {
    auto owned = std::make_unique<JobOptionsModel>();
    // The raw pointer has to be taken before ownership moves to the device view, as the unique
    // pointer is empty after that.
    model = owned.get();
    pdev.SetDeviceModelMgr(std::move(owned));
    pdev.SetDocumentInfo(std::make_unique<DocumentInfoUni>());
    context.pdev = &pdev;
    model->keywords["*RMColorDevice:"] = "COLOR";
  }
  // Writes the same job record item that the print mode is read from; without a call the item
  // stays unset.
  void JobType(const char* type) {
    pdev.GetDocumentInfo()->m_jobRecord.SetItemString(Otpf::kJobItemJobType, type);
  }
};

// One row describes a whole job: what the model answers, the version, and a check of only those
// fields the row is about.
struct SettingsCase {
  const char* name;
  // Pairs of a property number and the value the model gives for it.
  std::vector<std::pair<WORD, LONG>> numbers;
  std::vector<std::pair<const char*, const char*>> options;
  // Each keyword named here is answered with "True"; the others are left unset.
  std::vector<const char*> capabilities;
  // Null leaves the job record without a job type.
  const char* jobType;
  uint32_t version;
  std::function<void(const JobSettings&)> check;
};

// The names of the rows appear in a failure through the trace, so a new row needs a name that
// tells its rule.
TEST(JobOptionsTest, SettingsFollowTheirPropertiesAndFeatures) {
  const SettingsCase cases[] = {
      {"delayed print is mode 5", {}, {}, {}, "DelayedPrint", 0x01010501,
       [](const JobSettings& s) { EXPECT_EQ(s.printMode, 5); }},
      {"mailbox is mode 3", {}, {}, {}, "SaveToMailBox", 0x01010501,
       [](const JobSettings& s) { EXPECT_EQ(s.printMode, 3); }},
      {"an unknown job type is normal", {}, {}, {}, "Fax", 0x01010501,
       [](const JobSettings& s) { EXPECT_EQ(s.printMode, 0); }},
      {"poster 258", {{321, 1}, {296, 258}, {1285, 1}}, {}, {}, nullptr, 0x01010501,
       [](const JobSettings& s) {
         // Code 258 stands for 2 columns by 1 row, and the marks show only because the poster mode
         // survived the table lookup.
         EXPECT_EQ(s.posterMode, 1);
         EXPECT_EQ(s.posterColumns, 2);
         EXPECT_EQ(s.posterRows, 1);
         EXPECT_EQ(s.posterMarks, 1);
       }},
      {"poster 1028", {{321, 1}, {296, 1028}}, {}, {}, nullptr, 0x01010501,
       [](const JobSettings& s) {
         EXPECT_EQ(s.posterMode, 1);
         EXPECT_EQ(s.posterColumns, 4);
         EXPECT_EQ(s.posterRows, 4);
       }},
      {"poster 600 is no poster", {{321, 1}, {296, 600}, {1285, 1}}, {}, {}, nullptr, 0x01010501,
       [](const JobSettings& s) {
         // The layout asks for a poster and the marks are switched on, but the unknown code
         // cancels both.
         EXPECT_EQ(s.posterMode, 0);
         EXPECT_EQ(s.posterMarks, 0);
       }},
      {"mailbox on a box-print device: no booklet, banner or interposer",
       {{321, 2}, {332, 1}, {404, 1}, {405, 1}, {406, 1}},
       {},
       {"*CapSupport_CONST_BOXPRINT:", "*CapSupport_INTERPOSER_BY_PDL:"},
       "SaveToMailBox",
       0x01010501,
       [](const JobSettings& s) {
         // Every property here asks for its feature; the box-print capability together with the
         // job type clears them all.
         EXPECT_EQ(s.bookletMode, 0);
         EXPECT_EQ(s.frontCoverMode, 0);
         EXPECT_EQ(s.backCover, 0);
         EXPECT_EQ(s.insertedSheets, 0);
       }},
      {"the same job elsewhere keeps them", {{321, 2}, {332, 1}, {404, 1}, {405, 1}, {406, 1}, {407, 264}}, {},
       {"*CapSupport_INTERPOSER_BY_PDL:"}, "SaveToMailBox", 0x01010501,
       [](const JobSettings& s) {
         // Only the box-print capability is gone from the row above. Tray 264 is enough to make
         // the front cover mode 2.
         EXPECT_EQ(s.bookletMode, 1);
         EXPECT_EQ(s.frontCoverMode, 2);
         EXPECT_EQ(s.coverTray, 264);
         EXPECT_EQ(s.backCover, 1);
         EXPECT_EQ(s.insertedSheets, 1);
       }},
      {"326 = 774 landscape 2-up", {{326, 774}},
       {{"pfsst_PJLJobInfoCommentExtention", "On"}, {"Orientation", "Landscape"}, {"MultipleUp", "2Up"}}, {}, nullptr,
       0x01010501, [](const JobSettings& s) { EXPECT_EQ(s.stapleCode, 259); }},
      {"326 = 774 landscape 1-up", {{326, 774}},
       {{"pfsst_PJLJobInfoCommentExtention", "On"}, {"Orientation", "Landscape"}, {"MultipleUp", "1Up"}}, {}, nullptr,
       0x01010501, [](const JobSettings& s) { EXPECT_EQ(s.stapleCode, 515); }},
      // The fields page output reads, from their properties.
      {"reverse order stores the whole document", {{1312, 1}}, {}, {}, nullptr, 0x01010501,
       [](const JobSettings& s) {
         EXPECT_EQ(s.reverseOrder, 1);
         EXPECT_EQ(s.storeWholeDocument, 1);
       }},
      {"skip empty pages", {{1334, 1}}, {}, {}, nullptr, 0x01010501,
       [](const JobSettings& s) { EXPECT_EQ(s.skipEmptyPages, 1); }},
      {"save mode defers the header", {{336, 1}}, {}, {}, nullptr, 0x01010501,
       [](const JobSettings& s) {
         EXPECT_EQ(s.saveMode, 1);
         EXPECT_EQ(s.headerDeferred, 1);
       }},
      {"blank front cover from its tray", {{332, 2}, {333, 0x102}}, {}, {}, nullptr, 0x01020000,
       [](const JobSettings& s) {
         // The version is 0x01020000, the lowest at which the ordinary banner may have mode 2.
         EXPECT_EQ(s.frontCoverMode, 2);
         EXPECT_EQ(s.coverTray, 0x102);
       }},
      {"booklet in subsets of a fixed size", {{321, 2}, {446, 2}, {323, 5}}, {}, {}, nullptr, 0x01010501,
       [](const JobSettings& s) {
         // Kind 2 reads its count from property 323, so the 5 shows that the right one of the two
         // count properties was used.
         EXPECT_EQ(s.bookletMode, 1);
         EXPECT_EQ(s.bookletKind, 2);
         EXPECT_EQ(s.sheetsPerSignature, 5);
       }},
      {"separators on: their tray and pages", {{406, 1}, {409, 3}, {1834, 3}, {1835, 7}}, {},
       {"*CapSupport_INTERPOSER_BY_PDL:"}, nullptr, 0x01010501,
       [](const JobSettings& s) {
         // Properties 1834 and 1835 are the first two entries of the table, which is filled only
         // because the inserted sheets are on.
         EXPECT_EQ(s.insertedSheets, 1);
         EXPECT_EQ(s.insertTray, 3);
         EXPECT_EQ(s.insertAt[0], 3);
         EXPECT_EQ(s.insertAt[1], 7);
       }},
      {"separators off leave the page table empty", {{406, 0}, {1834, 3}}, {}, {"*CapSupport_INTERPOSER_BY_PDL:"},
       nullptr, 0x01010501, [](const JobSettings& s) { EXPECT_EQ(s.insertAt[0], 0); }},
      {"326 without the extension stays unread", {{326, 774}}, {{"Orientation", "Landscape"}}, {}, nullptr,
       0x01010501, [](const JobSettings& s) { EXPECT_EQ(s.stapleCode, 0); }},
      {"duplex 0 prints one-sided", {{16, 0}}, {}, {}, nullptr, 0x01010501,
       [](const JobSettings& s) { EXPECT_EQ(s.sides, 1); }},
      {"duplex 3 is two-sided", {{16, 3}}, {}, {}, nullptr, 0x01010501,
       [](const JobSettings& s) { EXPECT_EQ(s.sides, 2); }},
      {"colour mode 3 without near gray is colour", {{270, 3}, {1289, 0}}, {}, {}, nullptr, 0x01010501,
       [](const JobSettings& s) { EXPECT_EQ(s.colorMode, 2); }},
      {"colour mode 3 with near gray decides per page", {{270, 3}, {1289, 1}}, {}, {}, nullptr, 0x01010501,
       [](const JobSettings& s) {
         EXPECT_EQ(s.colorMode, 0);
         EXPECT_EQ(s.nearGray, 1);
       }},
      {"N-up 9 and 3", {{295, 9}}, {}, {}, nullptr, 0x01010501,
       [](const JobSettings& s) {
         // Nine is one of the accepted counts, and several pages on a side switch off the tray
         // choice for each page.
         EXPECT_EQ(s.pagesPerSide, 9);
         EXPECT_EQ(s.perPageTray, 0);
       }},
      {"N-up 3 is 1", {{295, 3}}, {}, {}, nullptr, 0x01010501, [](const JobSettings& s) {
         // Three is not an accepted count, so the job falls back to one page per side and keeps
         // the tray choice for each page.
         EXPECT_EQ(s.pagesPerSide, 1);
         EXPECT_EQ(s.perPageTray, 1);
       }},
      {"render options below 1.1.7.1", {{1293, 1}, {1294, 1}}, {}, {}, nullptr, 0x01010601,
       [](const JobSettings& s) {
         // Both properties are set to 1, which shows that the version alone leads to -1.
         EXPECT_EQ(s.renderOption[0], -1);
         EXPECT_EQ(s.renderOption[1], -1);
       }},
      {"render options from 1.1.7.1", {{1293, 1}, {1294, 0}}, {}, {}, nullptr, 0x01010701,
       [](const JobSettings& s) {
         // At the first version that has the options, 0 and 1 are passed on as they are.
         EXPECT_EQ(s.renderOption[0], 1);
         EXPECT_EQ(s.renderOption[1], 0);
       }},
      {"dual colour", {}, {{"DualColorPrint", "On"}, {"OutputColor", "DualColorCyan"}, {"DualColorMode", "Saturation"}},
       {}, nullptr, 0x01020014,
       [](const JobSettings& s) {
         // 0x01020014 is the first version above the limit of the extended flag.
         EXPECT_EQ(s.dualColor, 4);
         EXPECT_EQ(s.dualColorSaturation, 1);
         EXPECT_EQ(s.dualColorExtended, 1);
       }},
      {"emphasis, transparency, staple and punch menus",
       {},
       {{"UniversalEmphasisPrint", "UnderlineRedText"},
        {"TransparentProcessMethod", "Type3"},
        {"StapleInMenu", "Off"},
        {"PunchHoleInMenu", "2Holes"}},
       {},
       nullptr,
       0x01010501,
       [](const JobSettings& s) {
         // Type3 giving 2 guards the codes that do not follow the type numbers, and "2Holes" shows
         // that any text but "None" turns the punch menu on.
         EXPECT_EQ(s.emphasisPrint, 3);
         EXPECT_EQ(s.transparencyMethod, 2);
         EXPECT_EQ(s.stapleInMenu, 0);
         EXPECT_EQ(s.punchInMenu, 1);
         EXPECT_EQ(s.summarySwitch, 1);
       }},
      {"page items", {{1296, 1}, {351, 7}, {1298, 1}, {353, 9}, {321, 2}, {295, 1}}, {},
       {"*CapSupport_SWITCH_BOOKLET_HEADERFOOTER:"}, nullptr, 0x01010501,
       [](const JobSettings& s) {
         // Items 0 and 2 have their switches on through 1296 and 1298 and take their values from
         // 351 and 353. Item 1 has no switch set and must read -1 rather than 0.
         EXPECT_EQ(s.pageItems[0], 7);
         EXPECT_EQ(s.pageItems[1], -1);
         EXPECT_EQ(s.pageItems[2], 9);
         EXPECT_EQ(s.pageItemsOn, 1);
         EXPECT_EQ(s.bookletPageItems, 1);
       }},
  };
  for (const SettingsCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row gets a fresh context, so properties and features of one row cannot leak into the
    // next.
    JobOptionsContext j;
    for (const auto& [id, value] : c.numbers) j.model->numbers[id] = value;
    for (const auto& [feature, option] : c.options) j.model->options[feature] = option;
    for (const char* capability : c.capabilities) j.model->keywords[capability] = "True";
    if (c.jobType != nullptr) j.JobType(c.jobType);
    // The record is new for each row as well, since some fields keep their former value when their
    // condition does not hold.
    JobSettings settings;
    // Passing no blocks keeps driver collation off in all these rows; it has a test of its own.
    ASSERT_EQ(JobOptReadPrintModes(&settings, &j.context, c.version, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(settings.pdlVersion, c.version);
    c.check(settings);
  }
}

// Three copies with collation and no lock-out leave the two blocks as the only condition that
// changes between the calls.
TEST(JobOptionsTest, CollationByTheDriverNeedsBothBlocks) {
  JobOptionsContext j;
  j.model->numbers[12] = 3;
  j.model->numbers[18] = 1;
  j.model->numbers[8206] = 0;
  // Only the addresses matter here, as the decision asks no more than whether both pointers are
  // set.
  const int blocks[2] = {};
  JobSettings settings;
  ASSERT_EQ(JobOptReadPrintModes(&settings, &j.context, 0x01010501, &blocks[0], &blocks[1], nullptr), 0);
  EXPECT_EQ(settings.driverCollation, 1);
  EXPECT_EQ(settings.storeWholeDocument, 1);
  EXPECT_EQ(settings.copies, 3);
  // The same record is filled again, so this also shows that the flag is written back to 0 and
  // does not linger.
  ASSERT_EQ(JobOptReadPrintModes(&settings, &j.context, 0x01010501, &blocks[0], nullptr, nullptr), 0);
  EXPECT_EQ(settings.driverCollation, 0);
  EXPECT_EQ(JobOptReadPrintModes(nullptr, &j.context, 0x01010501, nullptr, nullptr, nullptr), -1);
}

// The versions come in pairs on either side of a limit. Function 4354 goes from 0 to 16 between
// 0x01010600 and 0x01010601, and from 16 to 48 between 0x01010700 and 0x01010701.
TEST(JobOptionsTest, PrivateGateRowsApplyFromTheirMinimumVersion) {
  struct Case {
    uint16_t function;
    uint32_t version;
    int answer;
    // Compared with the first data number only, and only when the answer is 0.
    uint32_t data;
  };
  const Case cases[] = {
      {4354, 0x01010500, -1, 0}, {4354, 0x01010501, 0, 0},  {4354, 0x01010600, 0, 0},  {4354, 0x01010601, 0, 16},
      {4354, 0x01010700, 0, 16}, {4354, 0x01010701, 0, 48}, {4354, 0x01020018, 0, 48}, {4354, 0x01020019, -1, 0},
      {4355, 0x01010600, -1, 0}, {4355, 0x01010601, 0, 31}, {4353, 0x01010501, 0, 32655},
      {4356, 0x01010501, 0, 799 & ~0xCu}, {4359, 0x01020018, 0, 0}, {4361, 0x01010501, -1, 0},
      {4368, 0x01010501, 0, 1},  {4374, 0x01020019, -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.function << " at " << std::hex << c.version);
    JobOptionsContext j;
    // The feature set, a page language other than PostScript and the colour device below meet the
    // extra conditions in advance, so that the version and the function decide alone.
    j.model->options["pfsst_FeatureSet"] = "OT";
    j.model->options["PDLKind"] = "RZL";
    j.context.escape.pdlVersion = c.version;
    j.context.escape.colorDevice = 1;
    PrivateGateRow row{};
    // Function 4361 has no row and fails at a valid version, while 4374 has a row and fails
    // because 0x01020019 lies above the highest version.
    ASSERT_EQ(JobOptFindTokenDef(&j.context, c.function, &row), c.answer);
    if (c.answer == 0) {
      EXPECT_EQ(row.function, c.function);
      EXPECT_EQ(row.data[0], c.data);
    }
  }
}

// The version stays at a valid 0x01020000 while the steps build on one another: each changes one
// condition and the earlier changes remain, so their order matters.
TEST(JobOptionsTest, PrivateGateConditionsOfTheirOwn) {
  JobOptionsContext j;
  j.context.escape.pdlVersion = 0x01020000;
  PrivateGateRow row{};
  // The layout keeps its duplex bits with the duplex option.
  j.context.escape.duplexOption = 1;
  // With the duplex option on, all of 799 is kept; the table test above, without the option,
  // expects 787.
  ASSERT_EQ(JobOptFindTokenDef(&j.context, 4356, &row), 0);
  EXPECT_EQ(row.data[0], 799u);
  // Page colour mode needs a colour device whose output colour is free.
  EXPECT_EQ(JobOptFindTokenDef(&j.context, 4355, nullptr), -1);
  j.context.escape.colorDevice = 1;
  EXPECT_EQ(JobOptFindTokenDef(&j.context, 4355, nullptr), 0);
  j.context.outputColorOffered = 1;
  EXPECT_EQ(JobOptFindTokenDef(&j.context, 4355, nullptr), -1);
  // The offered colour is withdrawn first, so that the next refusal can come only from the
  // "NotChange" flag.
  j.context.outputColorOffered = 0;
  j.model->featureKeys[{"OutputColor", "*CustomizeFlag:"}] = "NotChange";
  EXPECT_EQ(JobOptFindTokenDef(&j.context, 4355, nullptr), -1);
  // Owner tokens need the feature set and a page language other than PostScript.
  EXPECT_EQ(JobOptFindTokenDef(&j.context, 4370, nullptr), -1);
  // The page language is still unset at this point, and an unreadable one does not refuse the
  // owner tokens.
  j.model->options["pfsst_FeatureSet"] = "OT";
  EXPECT_EQ(JobOptFindTokenDef(&j.context, 4370, nullptr), 0);
  j.model->options["PDLKind"] = "PS";
  EXPECT_EQ(JobOptFindTokenDef(&j.context, 4370, nullptr), -1);
  // Property 1333 takes the direct image away.
  j.model->numbers[1333] = 1;
  EXPECT_EQ(JobOptFindTokenDef(&j.context, 4354, nullptr), -1);
  // A null context is refused before anything is read from it.
  EXPECT_EQ(JobOptFindTokenDef(nullptr, 4353, nullptr), -1);
}

// Width 3, height 2 and extents 10 by 20 are all different, so a swapped factor or extent shows
// up. The 45 degree row expects the same result as 0.
TEST(JobOptionsTest, RotationsTurnThePageTransform) {
  struct Case {
    int degrees;
    JobTransform expected;
  };
  const Case cases[] = {
      {90, {{0, -2, 3, 0}, {0, 20}, 10, 20}},
      {180, {{-3, 0, 0, -2}, {10, 20}, 10, 20}},
      {270, {{0, 2, -3, 0}, {10, 0}, 10, 20}},
      {0, {{3, 0, 0, 2}, {0, 0}, 10, 20}},
      {45, {{3, 0, 0, 2}, {0, 0}, 10, 20}},
  };
  for (const Case& c : cases) {
    // The nines are filler that must be overwritten; a number the function failed to set would
    // still show as 9.
    JobTransform t{{9, 9, 9, 9}, {9, 9}, 10, 20};
    ASSERT_EQ(JobOptSetRotation(&t, c.degrees, 3, 2), 0);
    // Exact comparison is sound here because the values are small whole numbers, which a float
    // holds without rounding.
    for (int k = 0; k < 4; ++k) EXPECT_EQ(t.matrix[k], c.expected.matrix[k]) << c.degrees << " " << k;
    EXPECT_EQ(t.translation[0], c.expected.translation[0]) << c.degrees;
    EXPECT_EQ(t.translation[1], c.expected.translation[1]) << c.degrees;
  }
  JobTransform t{};
  // A width of zero is refused although the angle is valid.
  EXPECT_EQ(JobOptSetRotation(&t, 90, 0, 2), -1);
  EXPECT_EQ(JobOptSetRotation(nullptr, 90, 3, 2), -1);
}

// No device data is attached, so the tray and paper lookups allow everything and the page size
// range is left to decide.
TEST(JobOptionsTest, TwoSidedRuleOfTraysAndPaperTypes) {
  JobOptionsContext j;
  // Paper type 0 ends the check with yes, so a refusal below can come only from the tray kind.
  j.model->numbers[266] = 0;
  PaperGeometry outside{};
  outside.twoSided = 0;
  PaperGeometry inside{};
  inside.twoSided = 1;
  // Tray kind 0 with paper type 0 is always allowed.
  EXPECT_EQ(JobOptCheckBypassPaperType(&j.context, &outside, 0), 1);
  EXPECT_EQ(JobOptCheckBypassPaperType(&j.context, &outside, 7), 0);
  EXPECT_EQ(JobOptCheckBypassPaperType(&j.context, &inside, 7), 1);
  // Without a page there is no size to object to, so the large tray is allowed.
  EXPECT_EQ(JobOptCheckBypassPaperType(&j.context, nullptr, 7), 1);
  EXPECT_EQ(JobOptCheckBypassPaperType(&j.context, &outside, 4), 0);
  // The bypass paper type is not set in the model, and an unreadable type does not refuse.
  EXPECT_EQ(JobOptCheckBypassPaperType(&j.context, &inside, 4), 1);
  // Without device data every item allows.
  EXPECT_EQ(JobOptItemAllowsDuplex(&j.context, 3, 0x8002), 1);
  // Here a null context refuses, whereas JobOptItemAllowsDuplex answers 1 for it.
  EXPECT_EQ(JobOptCheckBypassPaperType(nullptr, nullptr, 0), 0);
}

}  // namespace
