/*
 * Runs the free query functions against in-memory manager doubles. Each test fills the double's
 * option, attribute or feature maps, asks its question and compares the answer, along with the
 * output argument where there is one. Several outputs start with a recognisable value, so that an
 * output left alone can be told from one that was reset or appended to. Two local doubles each
 * override a single virtual: one records writes and returns a chosen answer, the other makes the
 * feature list unreadable.
 */
#include "pf/model/ModelQueries.h"

#include <gtest/gtest.h>

#include <list>
#include <map>
#include <string>
#include <vector>

#include "tests/support/MachineRoot.h"
#include "tests/support/ModelDoubles.h"

namespace {

class ModelQueriesTest : public ottest::MachineRootTest {};

// Answers every write with `answer` and keeps the text written.
class AnsweringManager : public ottest::FakeDeviceModelMgr {
 public:
  // The text is recorded before the answer is returned, so a refused write still shows in
  // `written`. `option` must not be null, because it is assigned to a std::string. The fake's own
  // options are not changed here, so a later read does not see the write.
  HRESULT SetOption(const char* feature, const char* option, DWORD* result) override {
    written[feature] = option;
    if (result != nullptr) *result = 3;
    return answer;
  }
  HRESULT answer = S_OK;
  std::map<std::string, std::string> written;
};

TEST_F(ModelQueriesTest, NumberFormReadsASignedDecimalAndClamps) {
  ottest::FakeDeviceModelMgr manager;
  // The last two rows lie outside 32 bits and must stop at the limits instead of wrapping. The
  // lower limit is written as a subtraction because a literal carries no sign, and 2147483648
  // alone does not fit a LONG.
  const struct {
    const char* option;
    LONG number;
  } cases[] = {
      {"150", 150},
      {"-20", -20},
      {" 7", 7},
      {"12mm", 12},
      {"Auto", 0},
      {"", 0},
      {"99999999999", 2147483647},
      {"-99999999999", -2147483647 - 1},
  };
  for (const auto& c : cases) {
    manager.options["Zoom"] = c.option;
    // Set to 5 again for each row, so the zeros expected for "Auto" and the empty option prove
    // that the call wrote them.
    LONG number = 5;
    EXPECT_EQ(Otpf::GetOptionInt(manager, "Zoom", number), S_OK) << c.option;
    EXPECT_EQ(number, c.number) << c.option;
  }
  LONG number = 5;
  EXPECT_EQ(Otpf::GetOptionInt(manager, "Unknown", number), E_FAIL);
  EXPECT_EQ(number, 0);
}

TEST_F(ModelQueriesTest, WideFormConvertsAndLeavesTheOutputOnFailure) {
  ottest::FakeDeviceModelMgr manager;
  // The two escaped bytes are the UTF-8 form of one character, so five bytes must become four wide
  // characters. A bytewise widening would give five.
  manager.options["Comment"] = "caf\xc3\xa9";
  WString text = W("kept");
  // The failing read comes first, while the output still holds "kept". The successful read below
  // then replaces that text.
  EXPECT_EQ(Otpf::GetOptionWide(manager, "Unknown", text), E_FAIL);
  EXPECT_EQ(text, W("kept"));
  ASSERT_EQ(Otpf::GetOptionWide(manager, "Comment", text), S_OK);
  EXPECT_EQ(text, WString(u"caf\u00e9"));
}

TEST_F(ModelQueriesTest, WritesKeepOrCollapseTheFeaturesAnswer) {
  AnsweringManager manager;
  // S_FALSE passes a SUCCEEDED check, so it separates the two kinds of write: SetOptionString
  // turns it into E_FAIL, while the number, wide and pair forms hand it through.
  manager.answer = S_FALSE;  // a refusal that is a success code
  EXPECT_EQ(Otpf::SetOptionString(manager, "TonerSave", "On"), E_FAIL);
  EXPECT_EQ(Otpf::SetOptionInt(manager, "Copies", -3), S_FALSE);
  EXPECT_EQ(manager.written["Copies"], "-3");
  EXPECT_EQ(Otpf::SetOptionWide(manager, "Comment", W("x")), S_FALSE);
  EXPECT_EQ(manager.written["Comment"], "x");
  const PRINT_FEATURE_OPTION pair{"Duplex", "NONE"};
  DWORD result = 0;
  EXPECT_EQ(Otpf::SetOptionPair(manager, &pair, &result), S_FALSE);
  // The 3 is the double's fixed result, which shows that the caller's pointer reached SetOption.
  EXPECT_EQ(result, 3u);
  // The double would have answered S_FALSE, so this E_FAIL is the query's own refusal of a null
  // pair.
  EXPECT_EQ(Otpf::SetOptionPair(manager, nullptr, &result), E_FAIL);
  manager.answer = S_OK;
  EXPECT_EQ(Otpf::SetOptionString(manager, "TonerSave", "On"), S_OK);
  EXPECT_EQ(manager.written["TonerSave"], "On");
}

TEST_F(ModelQueriesTest, ListsAppendAndIndexesCountInTheFullList) {
  ottest::FakeDeviceModelMgr manager;
  manager.AddFeature("Duplex", {"NONE", "VERTICAL"});
  manager.AddFeature("Staple", {"Off"});
  std::vector<std::string> names{"kept"};
  EXPECT_EQ(Otpf::GetFeatureNameVector(manager, names), S_OK);
  EXPECT_EQ(names, (std::vector<std::string>{"kept", "Duplex", "Staple"}));
  std::list<std::string> options{"kept"};
  EXPECT_EQ(Otpf::GetOptionNameList(manager, "Duplex", options, 0), S_OK);
  EXPECT_EQ(options, (std::list<std::string>{"kept", "NONE", "VERTICAL"}));
  EXPECT_EQ(Otpf::GetOptionNameList(manager, "Unknown", options, 0), E_FAIL);
  EXPECT_EQ(Otpf::GetOptionIndexString(manager, "Duplex", "VERTICAL"), 1u);
  // Positions count from 0, so VERTICAL is 1 and an absent option gives 2, one past the last. A
  // caller has to compare the index with the list's length before using it. An answer of 0 is
  // ambiguous too: it can mean the first option, an unknown feature or a null option.
  EXPECT_EQ(Otpf::GetOptionIndexString(manager, "Duplex", "BOOK"), 2u);  // the list's length
  EXPECT_EQ(Otpf::GetOptionIndexString(manager, "Unknown", "NONE"), 0u);
  EXPECT_EQ(Otpf::GetOptionIndex(manager, "Duplex", nullptr), 0u);
}

// Its feature list cannot be read.
class UnlistingManager : public ottest::FakeDeviceModelMgr {
 public:
  HRESULT GetFeatureList(const char* const**, DWORD*) override { return E_FAIL; }
};

TEST_F(ModelQueriesTest, FeatureListedOnlyByItsWholeName) {
  ottest::FakeDeviceModelMgr manager;
  manager.AddFeature("Duplex", {"NONE", "VERTICAL"});
  manager.AddFeature("Staple", {"Off"});
  // "Dup" and "DuplexX" differ from a listed name only in length, so a comparison that stops at
  // the end of the shorter text would fail here.
  const struct {
    const char* feature;
    bool listed;
  } cases[] = {
      {"Duplex", true}, {"Staple", true}, {"Dup", false}, {"DuplexX", false},
      {"duplex", false}, {"", false},    {nullptr, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Otpf::IsFeatureListed(manager, c.feature), c.listed) << (c.feature ? c.feature : "(null)");
  ottest::FakeDeviceModelMgr empty;
  EXPECT_FALSE(Otpf::IsFeatureListed(empty, "Duplex"));
  UnlistingManager unlisting;
  // The feature is added all the same, so the false below comes from the failed read and not from
  // an empty list.
  unlisting.AddFeature("Duplex", {"NONE"});
  EXPECT_FALSE(Otpf::IsFeatureListed(unlisting, "Duplex"));
}

TEST_F(ModelQueriesTest, SnapshotRestoresOnlyWhatDiffers) {
  AnsweringManager manager;
  manager.AddFeature("Duplex", {"NONE", "VERTICAL"});
  manager.AddFeature("Staple", {"Off", "On"});
  // AddFeature leaves the first option current. Duplex therefore stands at NONE and differs from
  // the snapshot, while Staple is already Off. Comparing the whole map below proves that Staple
  // was not written a second time.
  const Otpf::OptionSnapshot taken{{"Duplex", "VERTICAL"}, {"Staple", "Off"}};
  Otpf::RestoreOptionSnapshot(manager, taken);
  EXPECT_EQ(manager.written, (std::map<std::string, std::string>{{"Duplex", "VERTICAL"}}));
}

TEST_F(ModelQueriesTest, DeviceCodePageComesFromTheFeatureSet) {
  ottest::FakeDeviceModelMgr manager;
  EXPECT_EQ(Otpf::GetDeviceCodePage(nullptr), GetACP());
  EXPECT_EQ(Otpf::GetDeviceCodePage(&manager), GetACP()) << "no feature set";
  manager.options["pfsst_FeatureSet"] = "WZ";
  EXPECT_EQ(Otpf::GetDeviceCodePage(&manager), GetACP()) << "an option without *CodePage:";
  // The key is feature, option and attribute, and the attribute keeps its leading asterisk and
  // closing colon. A lookup without them would fall back to the system's code page.
  manager.optionAttributes[{"pfsst_FeatureSet", "WZ", "*CodePage:"}] = {"932"};
  EXPECT_EQ(Otpf::GetDeviceCodePage(&manager), 932u);
  manager.optionAttributes[{"pfsst_FeatureSet", "WZ", "*CodePage:"}] = {"x"};
  EXPECT_EQ(Otpf::GetDeviceCodePage(&manager), GetACP()) << "a value that is no number";
}

TEST_F(ModelQueriesTest, PjlUtf8OnlyWhenTheSwitchIsOn) {
  ottest::FakeDeviceModelMgr manager;
  EXPECT_FALSE(Otpf::IsPjlUtf8OfModel(nullptr));
  EXPECT_FALSE(Otpf::IsPjlUtf8OfModel(&manager));
  manager.options["pfsst_PJLUTF8"] = "Off";
  EXPECT_FALSE(Otpf::IsPjlUtf8OfModel(&manager));
  manager.options["pfsst_PJLUTF8"] = "On";
  EXPECT_TRUE(Otpf::IsPjlUtf8OfModel(&manager));
}

TEST_F(ModelQueriesTest, OptionIntReadsLeadingDigits) {
  ottest::FakeDeviceModelMgr manager;
  INT32 value = 7;
  EXPECT_EQ(Otpf::GetOptionLeadingDigits(&manager, "DelayedPrintTime", value), E_FAIL);
  EXPECT_EQ(value, 0);
  // Two rows set this reader apart from GetOptionInt: "-5" gives 0 because a sign is not a digit,
  // and 2147483648 fails where the other form would clamp it.
  const struct {
    const char* option;
    HRESULT result;
    INT32 value;
  } cases[] = {
      {"2078", S_OK, 2078}, {"12mm", S_OK, 12}, {"abc", S_OK, 0},         {"", S_OK, 0},
      {"-5", S_OK, 0},      {"2147483647", S_OK, 2147483647},             {"2147483648", E_FAIL, 0},
  };
  for (const auto& c : cases) {
    manager.options["DelayedPrintTime"] = c.option;
    // `value` is carried over from the row before, so the zero after 12 and the zero after
    // 2147483647 show a real reset.
    EXPECT_EQ(Otpf::GetOptionLeadingDigits(&manager, "DelayedPrintTime", value), c.result) << c.option;
    EXPECT_EQ(value, c.value) << c.option;
  }
  EXPECT_EQ(Otpf::GetOptionLeadingDigits(nullptr, "DelayedPrintTime", value), E_FAIL);
}

// Hour x 256 + minute, as the delayed print's time picker writes it.
TEST_F(ModelQueriesTest, ATimeOfDayHasAnHourOfTheDayAndAMinuteOfTheHour) {
  // 2334 is 9 x 256 + 30, or 9:30, and 5947 is 23 x 256 + 59, the last minute of the day. 316 is
  // 256 + 60, an hour of 1 with a minute of 60. 67840 would pass as 9:00 if it were cut to 16
  // bits. "005947" has the value of an accepted row but six digits, so the length counts as well.
  const struct {
    const char* text;
    bool time;
  } cases[] = {
      {"0", true},     {"2334", true},   {"5947", true},  {"59", true},  {"60", false},   {"316", false},
      {"6144", false}, {"5948", false},  {"", false},     {"-1", false}, {"0x91E", false}, {"23:59", false},
      {"05947", true}, {"005947", false}, {"2334 ", false}, {"67840", false},
  };
  for (const auto& c : cases) EXPECT_EQ(Otpf::IsTimeOfDayText(c.text), c.time) << c.text;
}

TEST_F(ModelQueriesTest, DescriptionKeyIsTrueOnlyForExactlyTrue) {
  ottest::FakeDeviceModelMgr manager;
  EXPECT_FALSE(Otpf::IsDescriptionKeyTrue(nullptr, "CapSupport_DOCMON"));
  EXPECT_FALSE(Otpf::IsDescriptionKeyTrue(&manager, "CapSupport_DOCMON")) << "a key the description lacks";
  for (const char* value : {"true", "TRUE", "True ", "", "1"}) {
    manager.attributes.globals["*CapSupport_DOCMON:"] = value;
    EXPECT_FALSE(Otpf::IsDescriptionKeyTrue(&manager, "CapSupport_DOCMON")) << value;
  }
  manager.attributes.globals["*CapSupport_DOCMON:"] = "True";
  EXPECT_TRUE(Otpf::IsDescriptionKeyTrue(&manager, "CapSupport_DOCMON"));
  // The bare name must reach the manager wrapped in an asterisk and a colon.
  EXPECT_EQ(manager.globalReads.back(), "*CapSupport_DOCMON:");
  EXPECT_FALSE(Otpf::IsDescriptionKeyTrue(&manager, "CapSupport_WKT"));
}

}  // namespace
