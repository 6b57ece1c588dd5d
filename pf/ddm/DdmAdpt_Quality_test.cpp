/*
 * Checks the quality adapters by reading and writing their items through one CDdmAdapterList over
 * a model double, so that a request runs from the item id through the adapter to a named option.
 * Two tables drive the plain reads and writes; the other tests change the double between calls to
 * reach refused writes, unreadable features and the models with inverted gradation. Each read row
 * builds its own fixture, so options set for one row do not reach the next.
 */
#include "pf/ddm/DdmAdpt_Quality.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "pf/ddm/DdmAdapterList.h"
#include "pf/ddm/DdmTestSupport.h"

namespace {

using namespace Otpf;

// Model double, adapter list and stored items wired together: the model points to the list and the
// adapters were given a pointer to the model. The list is declared after the model, so it and the
// adapters it owns are destroyed first. The failing write rows show that a feature starts at the
// first option given here, for example ProColorTemperature at "6500K", so the order of the options
// matters.
struct QualityFixture {
  QualityFixture() {
    model.AddFeature("TonerSave", {"Off", "On", "Light", "Lighter", "Lightest"});
    model.AddFeature("pfsst_TonerSave", {"On", "Off"});
    model.AddFeature("PDLKind", {"RZL", "PS"});
    model.AddFeature("ProColorTemperature", {"6500K", "5000K", "9300K", "7200K"});
    model.AddFeature("RGBColorTemperature", {"9300K", "5000K", "6500K"});
    model.AddFeature("ProGammaCorrection", {"Standard", "Lightest", "Light", "Dark", "Darkest"});
    model.AddFeature("RGBGammaCorrection", {"Dark", "Standard"});
    model.AddFeature("NegativeImage", {"False", "True"});
    model.AddFeature("pfsst_ImagerType", {"Mono", "Harrow"});
    model.AddFeature("GraphicsMode", {"General", "Expert"});
    model.AddFeature("ImageAdjustmentMode", {"Recommended", "ICMAdjustment", "CMSAdjustment", "ComplementaryColorConversion"});
    for (const char* colour : {"Cyan", "Magenta", "Yellow", "Black"}) {
      for (const char* level : {"Low", "Middle", "High"}) {
        // Twelve features, from LowDensity_Cyan to HighDensity_Black; "0" stands first because it
        // is the starting option.
        model.AddFeature(std::string(level) + "Density_" + colour, {"0", "-3", "-2", "-1", "1", "2", "3"});
      }
    }
    model.AddFeature("wmScale", {"100"});
    model.AddFeature("GradationCorrection", {"Off", "On"});
    model.items = &list;
    // The gradation test drives the inversion through item 0x1411. 0x7E1 lies outside the model
    // group, so the rows of both tables see the plain sense, "On" as 1.
    auto stored = std::make_unique<ddmtest::StoredItems>(std::map<WORD, LONG>{{0x1411, 0x7E1}});
    // Taken before the move: the list owns the object from then on, and this pointer lets a test
    // change a stored value later.
    items = stored.get();
    list.Register(std::move(stored));
    list.Register(std::make_unique<CDdmAdpt_TonerSave>(&model));
    list.Register(std::make_unique<CDdmAdpt_ColorTemperature>(&model));
    list.Register(std::make_unique<CDdmAdpt_GammaCorrection>(&model));
    list.Register(std::make_unique<CDdmAdpt_NegativeImage>(&model));
    list.Register(std::make_unique<CDdmAdpt_ICMMode>(&model));
    list.Register(std::make_unique<CDdmAdpt_FixedQuality>(&model));
    list.Register(std::make_unique<CDdmAdpt_StampScale>(&model));
    list.Register(std::make_unique<CDdmAdpt_GradationEnhance>(&model));
  }
  LONG Read(WORD id, HRESULT expected = S_OK) {
    // A number no item gives, so a caller can tell an untouched value from a real answer such as
    // 0.
    LONG value = -12345;
    EXPECT_EQ(list.GetDdmValue(nullptr, 0, id, &value), expected) << std::hex << id;
    return value;
  }
  std::vector<LONG> List(WORD id) {
    std::vector<LONG> values;
    list.GetDdmValueList(id, values);
    return values;
  }
  ddmtest::ItemModelDouble model;
  CDdmAdapterList list;
  ddmtest::StoredItems* items = nullptr;
};

// The options are set before the read; the value is -12345 where the read must leave the caller's
// number alone, which can go with S_OK as well as with E_FAIL.
struct QualityCase {
  std::map<std::string, std::string> options;
  WORD id;
  LONG value;
  HRESULT result;
};

// Current options -> item value.
const QualityCase kQualityReads[] = {
    {{{"TonerSave", "Off"}}, 0x528, 0, S_OK},
    {{{"TonerSave", "Lightest"}}, 0x528, 1, S_OK},
    {{{"TonerSave", "On"}}, 0x720F, 2, S_OK},
    {{{"TonerSave", "Light"}}, 0x720F, 1, S_OK},
    {{{"TonerSave", "Lightest"}}, 0x720F, 3, S_OK},
    {{{"TonerSave", "Off"}}, 0x720F, 0, S_OK},
    {{{"PDLKind", "RZL"}, {"ProColorTemperature", "9300K"}}, 0x11F, 2, S_OK},
    {{{"PDLKind", "PS"}, {"RGBColorTemperature", "5000K"}}, 0x11F, 0, S_OK},
    {{{"PDLKind", "RZL"}, {"ProColorTemperature", "7200K"}}, 0x11F, -12345, E_FAIL},
    {{{"PDLKind", "PCL"}, {"ProGammaCorrection", "Darkest"}}, 0x120, 4, S_OK},
    {{{"PDLKind", "PS"}, {"RGBGammaCorrection", "Dark"}}, 0x120, 3, S_OK},
    {{{"NegativeImage", "True"}}, 0x721F, 1, S_OK},
    {{{"NegativeImage", "Yes"}}, 0x721F, 0, S_OK},
    {{{"GraphicsMode", "General"}}, 0x125, 2, S_OK},
    {{{"GraphicsMode", "Expert"}, {"ImageAdjustmentMode", "CMSAdjustment"}}, 0x125, 1, S_OK},
    {{{"GraphicsMode", "Expert"}, {"ImageAdjustmentMode", "ComplementaryColorConversion"}}, 0x125, 4, S_OK},
    // Outside the table: success with the value untouched.
    {{{"GraphicsMode", "Expert"}, {"ImageAdjustmentMode", "Recommended"}}, 0x125, -12345, S_OK},
    {{{"GraphicsMode", "Custom"}}, 0x125, -12345, S_OK},
    {{{"GraphicsMode", ""}}, 0x125, -12345, E_FAIL},
    {{{"GraphicsMode", "Expert"}, {"ImageAdjustmentMode", ""}}, 0x125, -12345, E_FAIL},
    {{{"LowDensity_Cyan", "-3"}}, 0x188, 1, S_OK},
    {{{"MiddleDensity_Cyan", "2"}}, 0x189, 32 << 8, S_OK},
    {{{"HighDensity_Black", "3"}}, 0x193, 64 << 16, S_OK},
    {{{"MiddleDensity_Yellow", "0"}}, 0x18F, 8 << 8, S_OK},
    {{{"HighDensity_Magenta", "7"}}, 0x18D, 8 << 16, S_OK},
    {{{"wmScale", "75"}}, 0x740, 750, S_OK},
    {{{"wmScale", "214748365"}}, 0x740, -12345, E_FAIL},
    {{{"GradationCorrection", "On"}}, 0x556, 1, S_OK},
    {{{"GradationCorrection", "Off"}}, 0x556, 0, S_OK},
};

// The density rows show the byte lanes: step "2" is bit 32, and the middle lane shifts it to 32 <<
// 8, while the unknown option "7" reads as the neutral step 8. For wmScale "75" gives 750, and
// 214748365 times ten is 2147483650, just above the largest LONG, so that read fails.
TEST(DdmQualityTest, ReadsTranslateTheOptions) {
  for (const QualityCase& c : kQualityReads) {
    // Prints the id in hex and the option of the alphabetically first feature, so each row needs
    // at least one option.
    SCOPED_TRACE(testing::Message() << std::hex << c.id << " " << c.options.begin()->second);
    QualityFixture f;
    for (const auto& [feature, option] : c.options) f.model.options[feature] = option;
    EXPECT_EQ(f.Read(c.id, c.result), c.value);
  }
}

// Each row names the options before the write, the item and value, then the result and the option
// expected afterwards; the rows ending in false leave that option as it was. A density value must
// be exactly one step bit: 4 selects "-1", but 3 falls back to "0". The scale 755 loses its last
// digit and becomes "75".
const ddmtest::WriteCase kQualityWrites[] = {
    {{{"TonerSave", "Lighter"}}, 0x528, 0, S_OK, "TonerSave", "Off", true},
    {{{"pfsst_TonerSave", "Off"}}, 0x528, 1, S_OK, "TonerSave", "On", true},
    {{{"pfsst_TonerSave", "On"}, {"TonerSave", "Off"}}, 0x528, 1, S_OK, "TonerSave", "Lighter", true},
    {{{"pfsst_TonerSave", "On"}, {"TonerSave", "Lightest"}}, 0x528, 1, S_OK, "TonerSave", "Lightest", false},
    {{{"pfsst_TonerSave", "On"}}, 0x720F, 3, S_OK, "TonerSave", "Lightest", true},
    {{{"pfsst_TonerSave", "On"}, {"TonerSave", "Light"}}, 0x720F, 9, S_OK, "TonerSave", "Off", true},
    {{{"pfsst_TonerSave", "Off"}}, 0x720F, 1, S_OK, "TonerSave", "Off", false},
    {{{"PDLKind", "PS"}}, 0x11F, 1, S_OK, "RGBColorTemperature", "6500K", true},
    {{{"PDLKind", "RZL"}}, 0x11F, 0, S_OK, "ProColorTemperature", "5000K", true},
    {{{"PDLKind", "RZL"}}, 0x11F, 3, E_FAIL, "ProColorTemperature", "6500K", false},
    {{{"PDLKind", "RZL"}}, 0x120, 1, S_OK, "ProGammaCorrection", "Light", true},
    {{{"PDLKind", "PS"}}, 0x120, -1, E_FAIL, "RGBGammaCorrection", "Dark", false},
    {{}, 0x721F, 1, S_OK, "NegativeImage", "True", true},
    {{{"NegativeImage", "True"}}, 0x721F, 7, S_OK, "NegativeImage", "False", true},
    {{}, 0x125, 3, S_OK, "ImageAdjustmentMode", "ICMAdjustment", true},
    {{{"GraphicsMode", "Expert"}}, 0x125, 2, S_OK, "GraphicsMode", "General", true},
    {{{"GraphicsMode", "Expert"}, {"ImageAdjustmentMode", "CMSAdjustment"}}, 0x125, 9, S_OK, "ImageAdjustmentMode",
     "CMSAdjustment", true},
    {{}, 0x189, 8192, S_OK, "MiddleDensity_Cyan", "2", true},
    {{{"MiddleDensity_Cyan", "2"}}, 0x189, 8 << 8, S_OK, "MiddleDensity_Cyan", "0", true},
    {{}, 0x190, 1 << 16, S_OK, "HighDensity_Yellow", "-3", true},
    {{}, 0x191, 4, S_OK, "LowDensity_Black", "-1", true},
    {{}, 0x191, 3, S_OK, "LowDensity_Black", "0", true},
    {{}, 0x740, 755, S_OK, "wmScale", "75", true},
    {{}, 0x556, 1, S_OK, "GradationCorrection", "On", true},
    {{{"GradationCorrection", "On"}}, 0x556, 5, S_OK, "GradationCorrection", "Off", true},
};

TEST(DdmQualityTest, WritesSelectTheOptions) {
  ddmtest::CheckWrites<QualityFixture>(kQualityWrites);
}

// The first refused write cannot show much, because the option is "Off" already; the second starts
// from "On" and proves that S_OK comes back although nothing changed. Reads do report failure once
// the feature is gone.
TEST(DdmQualityTest, TonerSaveAnswersSuccessEvenWhenTheWriteFails) {
  QualityFixture f;
  f.model.refused.insert("TonerSave");
  EXPECT_EQ(f.list.SetDdmValue(nullptr, 0, 0x528, 0), S_OK);
  EXPECT_EQ(f.model.options["TonerSave"], "Off");
  f.model.options["TonerSave"] = "On";
  EXPECT_EQ(f.list.SetDdmValue(nullptr, 0, 0x528, 0), S_OK);
  EXPECT_EQ(f.model.options["TonerSave"], "On");
  f.model.options.erase("TonerSave");
  f.Read(0x528, E_FAIL);
  f.Read(0x720F, E_FAIL);
}

// Without "PDLKind" neither of the two features can be chosen, so reads and writes fail before an
// option is touched. The value lists come from the fixed tables and stay complete.
TEST(DdmQualityTest, AnUnreadableLanguageFailsBothDirections) {
  QualityFixture f;
  f.model.options.erase("PDLKind");
  f.Read(0x11F, E_FAIL);
  f.Read(0x120, E_FAIL);
  EXPECT_EQ(f.list.SetDdmValue(nullptr, 0, 0x11F, 1), E_FAIL);
  EXPECT_EQ(f.list.SetDdmValue(nullptr, 0, 0x120, 1), E_FAIL);
  EXPECT_TRUE(f.model.writes.empty());
  EXPECT_EQ(f.List(0x11F), (std::vector<LONG>{0, 1, 2}));
  EXPECT_EQ(f.List(0x120), (std::vector<LONG>{0, 1, 2, 3, 4}));
}

TEST(DdmQualityTest, AColourImagerHasNoNegativeImageItem) {
  QualityFixture f;
  // A separate adapter, because GetIds is asked directly here, again after each change of the
  // imager type.
  CDdmAdpt_NegativeImage negative(&f.model);
  std::vector<WORD> ids;
  negative.GetIds(ids);
  EXPECT_EQ(ids, (std::vector<WORD>{0x721F}));
  f.model.options["pfsst_ImagerType"] = "Harrow";
  ids.clear();
  negative.GetIds(ids);
  EXPECT_TRUE(ids.empty());
  // An imager type that cannot be read counts like a colour imager: the item is not offered.
  f.model.options.erase("pfsst_ImagerType");
  negative.GetIds(ids);
  EXPECT_TRUE(ids.empty());
  EXPECT_EQ(f.List(0x721F), (std::vector<LONG>{1, 0}));
}

// The ids run by colour and then by range: 0x18D is 5 past 0x188, which is the second colour and
// the third range, HighDensity_Magenta. Its lane starts at bit 16, so its list runs from 65536 to
// 4194304.
TEST(DdmQualityTest, FixedQualityListsTheBitsOfItsLane) {
  QualityFixture f;
  EXPECT_EQ(f.List(0x18B), (std::vector<LONG>{1, 2, 4, 8, 16, 32, 64}));
  EXPECT_EQ(f.List(0x18C), (std::vector<LONG>{256, 512, 1024, 2048, 4096, 8192, 16384}));
  EXPECT_EQ(f.List(0x18D), (std::vector<LONG>{65536, 131072, 262144, 524288, 1048576, 2097152, 4194304}));
  // 0x187 and 0x194 lie just outside the ids of this adapter, so they are put to it directly and
  // not through the list.
  CDdmAdpt_FixedQuality quality(&f.model);
  LONG value = 0;
  EXPECT_EQ(quality.GetValue(nullptr, 0, 0x194, &value), E_FAIL);
  EXPECT_EQ(quality.SetValue(nullptr, 0, 0x187, 8), E_FAIL);
  f.model.options.erase("LowDensity_Cyan");
  f.Read(0x188, E_FAIL);
}

// With 0x7C3 in item 0x1411 the model is in the group and "Off" counts as 1. Reads and writes must
// invert alike, or a value written would read back as its opposite.
TEST(DdmQualityTest, GradationIsInvertedOnTheModelGroup) {
  QualityFixture f;
  f.items->values[0x1411] = 0x7C3;
  f.model.options["GradationCorrection"] = "On";
  EXPECT_EQ(f.Read(0x556), 0);
  f.model.options["GradationCorrection"] = "Off";
  EXPECT_EQ(f.Read(0x556), 1);
  ASSERT_EQ(f.list.SetDdmValue(nullptr, 0, 0x556, 0), S_OK);
  EXPECT_EQ(f.model.options["GradationCorrection"], "On");
  ASSERT_EQ(f.list.SetDdmValue(nullptr, 0, 0x556, 1), S_OK);
  EXPECT_EQ(f.model.options["GradationCorrection"], "Off");
  // 0x7E0 is outside the group.
  f.items->values[0x1411] = 0x7E3;
  // The last write left "Off", which reads 0 again as soon as the stored model leaves the group.
  EXPECT_EQ(f.Read(0x556), 0);
  f.model.options.erase("GradationCorrection");
  f.Read(0x556, E_FAIL);
}

}  // namespace
