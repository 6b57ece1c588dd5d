// The paper utility over a model double: paper codes, the dimension match,
// the default paper, form names and the margins.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/bridge/PaperUtility.h"
#include "tests/support/ModelDoubles.h"

namespace {

using Otrender::CCWPaperUtility;
using Otrender::PaperMargins;

// A model with papers A4 (hex code), A5 (decimal), Odd (not a number),
// Mapped256 and Unmapped, each 1 mm apart in no dimension that matters.
class PaperModel : public ottest::FakeDeviceModelMgr {
 public:
  // Four of the papers share 210000 x 297000, so for that size the order of the option list
  // decides which one a dimension search tries first. SpecifySize gets neither a mapping nor
  // dimensions.
  PaperModel() {
    AddFeature("PaperSize", {"A4", "A5", "Odd", "Mapped256", "Unmapped", "SpecifySize"});
    Map("A4", "0x9", 210000, 297000);
    Map("A5", "11", 148000, 210000);
    // The code text "A4" consists of hexadecimal digits but has no "0x" in front, and the tests
    // expect it to count as no number.
    Map("Odd", "A4", 210000, 297000);
    Map("Mapped256", "256", 210000, 297000);
    Dimension("Unmapped", 210000, 297000);
  }
  // The code is kept as text, so a test can send hexadecimal, decimal and unparsable forms through
  // the parsing under test.
  void Map(const std::string& option, const std::string& code, LONG width, LONG height) {
    optionAttributes[{"PaperSize", option, "*DdmMap:"}] = {code};
    Dimension(option, width, height);
  }
  // Stored as two decimal texts, width first, which is the order GetPaperDimension takes them in.
  void Dimension(const std::string& option, LONG width, LONG height) {
    optionAttributes[{"PaperSize", option, "PaperDimension"}] = {std::to_string(width), std::to_string(height)};
  }
};

// The model gives OutputPaperSize no mapping of its own, so the 11 expected for output A5 can only
// come from the PaperSize mapping.
TEST(PaperUtilityTest, PaperCodesOfTheSelectedAndTheOutputPaper) {
  struct Case {
    const char* paper;   // null: unreadable
    const char* output;  // null: unreadable
    WORD paperCode;
    WORD outputCode;
  };
  const Case cases[] = {
      {"A4", "A5", 9, 11},
      {"SpecifySize", "SpecifySize", 256, 256},
      {"Unmapped", "Unmapped", 256, 256},  // no "*DdmMap:"
      {"Odd", "Odd", 0, 0},                 // not a number
      {"A4", "INITIAL", 9, 267},
      {"A4", "SameAsPaperSize", 9, 267},
      {nullptr, nullptr, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.paper ? c.paper : "(none)");
    PaperModel model;
    // Removes any selection the model may start with, so the null row really finds PaperSize
    // unreadable.
    model.options.erase("PaperSize");
    if (c.paper) model.options["PaperSize"] = c.paper;
    if (c.output) model.options["OutputPaperSize"] = c.output;
    const CCWPaperUtility paper(&model);
    EXPECT_EQ(paper.GetPaperSizeKeyword(), c.paperCode);
    EXPECT_EQ(paper.GetOutputPaperSizeKeyword(), c.outputCode);
  }
}

TEST(PaperUtilityTest, DimensionMatchIsWithinAMillimetreAndSkipsUnrealCodes) {
  struct Case {
    LONG width;
    LONG height;
    WORD code;
  };
  // The third row is the furthest that still matches: 210000 - 209001 and 297999 - 297000 are both
  // 999. The second row fails on its width alone, as its height is exact.
  const Case cases[] = {
      {209990, 297010, 9},   // A4 within a millimetre
      {211000, 297000, 0},   // exactly 1000 apart: no match
      {209001, 297999, 9},
      {148000, 210000, 11},
      {100000, 100000, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    PaperModel model;
    EXPECT_EQ(CCWPaperUtility(&model).GetPaperDimensionKeyword(c.width, c.height), c.code);
  }
  // Options answering "256", no code or no number are passed over for the
  // next paper of that size.
  PaperModel model;
  // A4 stands last, so 9 can come back only if the three papers before it, all of the same size,
  // are each skipped.
  model.optionLists["PaperSize"] = {"Mapped256", "Odd", "Unmapped", "A4"};
  EXPECT_EQ(CCWPaperUtility(&model).GetPaperDimensionKeyword(210000, 297000), 9);
}

TEST(PaperUtilityTest, DefaultPaperReadsItsCodeInDecimalOnly) {
  struct Case {
    const char* defaultOption;  // null: none
    WORD index;
    std::string name;
    bool found;
  };
  const Case cases[] = {
      {"A5", 11, "A5", true},
      {"A4", 77, "Keep", false},  // "0x9" is no decimal number
      {"Unmapped", 77, "Keep", false},
      {nullptr, 77, "Keep", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.defaultOption ? c.defaultOption : "(none)");
    PaperModel model;
    // The default is an attribute of the feature, not of an option. The null row stores none, so
    // the method gives up before it looks at a mapping.
    if (c.defaultOption) model.attributes.features[{"PaperSize", "*DefaultOption:"}] = {c.defaultOption};
    // 77 and "Keep" are marker values: the failing rows expect them back, which shows that neither
    // output was written.
    WORD index = 77;
    std::string name = "Keep";
    EXPECT_EQ(CCWPaperUtility(&model).GetDefaultPaperSize(index, name), c.found);
    EXPECT_EQ(index, c.index);
    EXPECT_EQ(name, c.name);
  }
}

TEST(PaperUtilityTest, FormNameOnlyForFormTypesZeroAndOne) {
  struct Case {
    const char* formType;  // null: none
    const char* formName;  // null: none
    WString expected;
  };
  // The second row holds the UTF-8 bytes C3 BC and expects the one character U+00FC, so it checks
  // the conversion too. The rows with type 2 and with no type do have a name, so their empty
  // result comes from the form type alone.
  const Case cases[] = {
      {"0", "Form A", W("Form A")},      {"1", "Firmenbogen \xC3\xBC", W("Firmenbogen \u00FC")},
      {"2", "Form A", W("")},            {nullptr, "Form A", W("")},
      {"1", nullptr, W("")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.formType ? c.formType : "(none)");
    PaperModel model;
    if (c.formType) model.optionAttributes[{"PaperSize", "A4", "FormType"}] = {c.formType};
    if (c.formName) model.optionAttributes[{"PaperSize", "A4", "FormName"}] = {c.formName};
    EXPECT_EQ(CCWPaperUtility(&model).GetFormName("A4"), c.expected);
  }
}

// Margins: common ones, or those of the entry naming the paper.
class MarginModel : public PaperModel {
 public:
  // Each entry starts as "NotDefined" but with readable edges, so a test activates one just by
  // setting its paper name. The edge values tell their source: entry n holds 10n + 1 to 10n + 4,
  // so entry 4 gives 41 to 44, and the common set gives 6 to 9.
  MarginModel() {
    // Becomes paperIndex. A4's paper code is also 9, but it is read separately, from the mapping.
    options["dmPaperSize"] = "9";
    options["SpecifyMargins"] = "On";
    options["SpecifyMarginsPaperSize"] = "On";
    for (int n = 1; n <= 6; ++n) {
      const std::string entry = "MarginsEntry" + std::to_string(n) + "_";
      options[entry + "PaperSize"] = "NotDefined";
      SetEdges(entry, 10 * n);
    }
    SetEdges("Margins_", 5);
  }
  void SetEdges(const std::string& prefix, int base) {
    options[prefix + "Left"] = std::to_string(base + 1);
    options[prefix + "Right"] = std::to_string(base + 2);
    options[prefix + "Top"] = std::to_string(base + 3);
    options[prefix + "Bottom"] = std::to_string(base + 4);
  }
};

TEST(PaperUtilityTest, MarginsComeFromTheEntryNamingThePaperOrTheCommonOnes) {
  struct Case {
    const char* name;
    // A plain function pointer, so the lambdas in the table must not capture anything; they work
    // only on the model handed to them.
    void (*setUp)(MarginModel&);
    bool read;
    PaperMargins expected;
  };
  // The expected records list index, code, left, right, top and bottom. The rows count on A4 being
  // the selected paper: a matching entry keeps its code 9, while the common margins carry 256.
  const Case cases[] = {
      {"entry 4 names the paper", [](MarginModel& m) { m.options["MarginsEntry4_PaperSize"] = "A4"; }, true,
       {9, 9, 41, 42, 43, 44}},
      {"entry 2 names another paper", [](MarginModel& m) { m.options["MarginsEntry2_PaperSize"] = "A5"; }, true,
       {9, 256, 6, 7, 8, 9}},
      {"per-paper switch off",
       [](MarginModel& m) {
         // Entry 4 names the paper just as in the first row, so only the switch can explain the
         // common edges expected here.
         m.options["MarginsEntry4_PaperSize"] = "A4";
         m.options["SpecifyMarginsPaperSize"] = "Off";
       },
       true, {9, 256, 6, 7, 8, 9}},
      {"one unreadable edge zeroes all", [](MarginModel& m) { m.options.erase("Margins_Top"); }, false,
       {0, 0, 0, 0, 0, 0}},
      {"unreadable entry edge is final",
       [](MarginModel& m) {
         // The common margins are all readable in this row, so the failure shows that they do not
         // stand in for a matched entry.
         m.options["MarginsEntry1_PaperSize"] = "A4";
         m.options.erase("MarginsEntry1_Bottom");
       },
       false, {0, 0, 0, 0, 0, 0}},
      {"no paper index", [](MarginModel& m) { m.options.erase("dmPaperSize"); }, true, {0, 256, 6, 7, 8, 9}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MarginModel model;
    c.setUp(model);
    // Starts with 1 in every field, so the zeros expected by the failing rows must have been
    // written by the reset.
    PaperMargins margins{1, 1, 1, 1, 1, 1};
    EXPECT_EQ(CCWPaperUtility(&model).GetMargins(margins), c.read);
    EXPECT_EQ(margins.paperIndex, c.expected.paperIndex);
    EXPECT_EQ(margins.paperCode, c.expected.paperCode);
    EXPECT_EQ(margins.left, c.expected.left);
    EXPECT_EQ(margins.right, c.expected.right);
    EXPECT_EQ(margins.top, c.expected.top);
    EXPECT_EQ(margins.bottom, c.expected.bottom);
  }
  // Without a readable paper the record stays as it was.
  MarginModel model;
  model.options.erase("PaperSize");
  PaperMargins margins{1, 2, 3, 4, 5, 6};
  // GetMargins returns before it reaches ReadMarginValues, so the reset that an unreadable edge
  // causes does not run here.
  EXPECT_FALSE(CCWPaperUtility(&model).GetMargins(margins));
  EXPECT_EQ(margins.bottom, 6);
}

TEST(PaperUtilityTest, DimensionsAndImageableArea) {
  PaperModel model;
  // 1 x 2 cannot be confused with A5's own 148000 x 210000, so the result shows which feature
  // answered.
  model.optionAttributes[{"OutputPaperSize", "A5", "PaperDimension"}] = {"1", "2"};
  model.optionAttributes[{"PaperSize", "A4", "ImageableArea"}] = {"10", "20", "30", "40"};
  model.optionAttributes[{"PaperSize", "A5", "ImageableArea"}] = {"10", "20", "30"};
  const CCWPaperUtility paper(&model);
  LONG width = -1;
  LONG height = -1;
  EXPECT_TRUE(paper.GetPaperDimension("A4", width, height));
  EXPECT_EQ(width, 210000);
  EXPECT_EQ(height, 297000);
  EXPECT_TRUE(paper.GetOutputPaperDimension("A5", width, height));
  EXPECT_EQ(width, 1);
  EXPECT_EQ(height, 2);
  // No output dimension: the paper's own.
  EXPECT_TRUE(paper.GetOutputPaperDimension("A4", width, height));
  // The call before left 1 in width, so 210000 proves that the fallback wrote it.
  EXPECT_EQ(width, 210000);
  EXPECT_FALSE(paper.GetPaperDimension("Nowhere", width, height));
  LONG area[4] = {-1, -1, -1, -1};
  EXPECT_TRUE(paper.GetImageableArea("A4", area[0], area[1], area[2], area[3]));
  // The arguments went in as out1 to out4, so area[0] holds the list's last number and area[1] its
  // first. Four different numbers make a swapped pair show up.
  EXPECT_EQ(area[0], 40);
  EXPECT_EQ(area[1], 10);
  EXPECT_EQ(area[2], 30);
  EXPECT_EQ(area[3], 20);
  // Three values are too few: nothing is written.
  LONG few[4] = {-1, -1, -1, -1};
  EXPECT_FALSE(paper.GetImageableArea("A5", few[0], few[1], few[2], few[3]));
  EXPECT_EQ(few[0], -1);
}

}  // namespace
