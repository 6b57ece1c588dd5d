/*
 * Checks the watermark code in three settings: the record conversion against a model held in maps,
 * the predefined list against a data manager double, and the user's store against registry keys
 * below a sample driver's base key. The time-stamp tests replace the process-wide clock, the
 * environment and the time zone, and their fixture puts them back. The store tests often write or
 * read registry values directly, so that the store's layout is checked apart from its own methods.
 * The last tests cover the sharing of lists per description and the limit on user watermarks.
 */
#include "pf/ddm/Watermark.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <windows.h>
#include <winreg.h>
#include "pf/common/CurrentUserRegAccess.h"
#include "pf/common/TextHelpers.h"
#include "pf/description/AttributeCache.h"
#include "pf/description/DXDSingleton.h"
#include "pf/manager/DataMgrImpl.h"
#include "pf/model/ModelQueries.h"
#include "tests/support/FixedClock.h"
#include "tests/support/MachineRoot.h"
#include "tests/support/ModelDoubles.h"
#include "tests/support/SampleManager.h"
#include "tests/support/ScopedEnv.h"

namespace {

using Otpf::CWatermarkInfo;
using Otpf::WatermarkRecord;

// The "wm" features as texts, with the writes recorded in order.
class WatermarkModel : public ottest::FakeDeviceModelMgr {
 public:
  // A set of values that Load accepts whole, so a test needs to change only the item it is about.
  // The two texts stand in a map of their own because they are read as wide text.
  WatermarkModel() {
    options = {{"wmType", "Text"},        {"wmTimeFormat", "Date"}, {"wmColor", "255"},
               {"wmAngle", "45"},         {"wmScale", "100"},       {"wmDensity", "80"},
               {"wmPosition", "RightTop"}, {"wmHorizontal", "-20"}, {"wmVertical", "30"},
               {"wmBorder", "Circle"},    {"wmRepeatOnWholePage", "Off"}};
    wideOptions = {{"wmText", W("SECRET")}, {"wmBitmap", W("C:\\logo.bmp")}};
  }
  // Follows the size protocol that Load relies on: the room goes in, the value's length comes out.
  // A value shorter than the room is copied alone and leaves the rest of the buffer as the caller
  // made it.
  HRESULT GetBinaryValue(const char* feature, BYTE* buffer, DWORD* size) override {
    const auto it = binaries.find(feature);
    if (it == binaries.end()) return E_FAIL;
    // Too little room reports the length needed and copies nothing, so a 93-byte font fails
    // against Load's 92 bytes.
    if (*size < it->second.size()) {
      *size = static_cast<DWORD>(it->second.size());
      return E_FAIL;
    }
    std::memcpy(buffer, it->second.data(), it->second.size());
    *size = static_cast<DWORD>(it->second.size());
    return S_OK;
  }
  HRESULT SetBinaryValue(const char* feature, const BYTE* data, DWORD size) override {
    // This call does not look at `refused`; a test that needs a failing font write must override
    // it.
    writes.push_back(feature);
    binaries[feature].assign(data, data + size);
    return S_OK;
  }
  // Every option is written as text; a wide text is read back from it.
  HRESULT SetOption(const char* feature, const char* option, DWORD*) override {
    // Noted before the refusal below, so `writes` lists the attempts, not the successes.
    writes.push_back(feature);
    if (refused.count(feature) != 0) return E_FAIL;
    options[feature] = option;
    // Without this the wide text from the constructor would still stand beside the newly written
    // option.
    wideOptions.erase(feature);
    return S_OK;
  }

  // 92 bytes is the size of LOGFONTW; the zero font is a valid value for Load.
  std::map<std::string, std::vector<BYTE>> binaries{{"wmLogfont", std::vector<BYTE>(92, 0)}};
  std::vector<std::string> writes;
  // Features whose SetOption fails, to show how Save goes on after an error.
  std::set<std::string> refused;
};

TEST(WatermarkInfo, LoadsEveryFeatureIntoTheRecord) {
  WatermarkModel model;
  // The lowest byte of the first field, so on a little-endian machine the height is 72.
  model.binaries["wmLogfont"][0] = 72;  // lfHeight
  model.options["wmAngle"] = "70000";    // only the low 16 bits count
  CWatermarkInfo info(model);
  WatermarkRecord record{};
  ASSERT_TRUE(info.GetWatermark(record));
  EXPECT_EQ(record.type, 0);
  EXPECT_EQ(WString(record.text), W("SECRET"));
  EXPECT_EQ(WString(record.bitmapFile), W("C:\\logo.bmp"));
  EXPECT_EQ(record.font.lfHeight, 72);
  EXPECT_EQ(record.color, 255u);
  // 70000 - 65536 = 4464.
  EXPECT_EQ(record.angle, 4464);
  EXPECT_EQ(record.scale, 100);
  EXPECT_EQ(record.density, 80);
  // "RightTop" is the third name of the position table, counted from 0.
  EXPECT_EQ(record.position, 2);
  EXPECT_EQ(record.horizontal, -20);
  EXPECT_EQ(record.vertical, 30);
  EXPECT_EQ(record.border, 1);
  EXPECT_FALSE(record.repeatOnWholePage);
}

// Text and bitmap watermarks both take their text from "wmText"; a time stamp must not even read
// it.
TEST(WatermarkInfo, TypeChoosesWhereTheTextComesFrom) {
  WatermarkModel bitmap;
  bitmap.options["wmType"] = "Bitmap";
  CWatermarkInfo bitmapInfo(bitmap);
  ASSERT_TRUE(bitmapInfo.Load());
  EXPECT_EQ(bitmapInfo.m_record.type, 1);
  // The text is loaded for a bitmap too, so a later change of type or a save does not lose it.
  EXPECT_EQ(WString(bitmapInfo.m_record.text), W("SECRET"));

  WatermarkModel stamp;
  stamp.options["wmType"] = "TimeStamp";
  stamp.options["wmTimeFormat"] = "WeekdayAndDate";
  CWatermarkInfo stampInfo(stamp);
  ASSERT_TRUE(stampInfo.Load());
  EXPECT_EQ(stampInfo.m_record.timeFormat, 4);
  const WString text(stampInfo.m_record.text);
  EXPECT_FALSE(text.empty());
  EXPECT_NE(text, W("SECRET"));
  // Neither clock nor locale is fixed here, so only the shape of the text is checked; the exact
  // texts are compared in the WatermarkTimeStamp tests.
  EXPECT_NE(text.find(u' '), WString::npos);  // weekday, blank, date
  for (const std::string& read : stamp.optionReads) EXPECT_NE(read, "wmText");
}

// Each case spoils one feature of an otherwise loadable model, so the failure can come only from
// the table lookup or comparison for that feature.
TEST(WatermarkInfo, AnUnknownOptionFailsAndLeavesTheCallersRecord) {
  struct Case {
    const char* feature;
    const char* option;
  };
  for (const Case& c : {Case{"wmBorder", "Hexagon"}, Case{"wmType", "Stamp"}, Case{"wmPosition", "Middle"},
                        Case{"wmRepeatOnWholePage", "Yes"}, Case{"wmTimeFormat", "Never"}}) {
    WatermarkModel model;
    // The time format is read for time stamps only; with the default type "Text" the bad format
    // would go unnoticed and the load would succeed.
    model.options["wmType"] = std::string(c.feature) == "wmTimeFormat" ? "TimeStamp" : model.options["wmType"];
    model.options[c.feature] = c.option;
    CWatermarkInfo info(model);
    WatermarkRecord record{};
    // A mark that must survive: the record is copied out only after every feature has loaded,
    // although m_record itself may have changed by then.
    record.angle = 123;
    EXPECT_FALSE(info.GetWatermark(record)) << c.feature;
    EXPECT_EQ(record.angle, 123) << c.feature;
  }
  WatermarkModel longFont;
  // One byte more than LOGFONTW holds; a font too long is refused, not cut.
  longFont.binaries["wmLogfont"].assign(93, 1);
  CWatermarkInfo info(longFont);
  EXPECT_FALSE(info.Load());
}

// The fields hold 65 and 261 units, and one unit of each is the terminator, which leaves 64 and
// 260.
TEST(WatermarkInfo, LongTextsAreCutToTheirFields) {
  WatermarkModel model;
  model.wideOptions["wmText"] = WString(100, u'x');
  model.wideOptions["wmBitmap"] = WString(400, u'y');
  CWatermarkInfo info(model);
  ASSERT_TRUE(info.Load());
  EXPECT_EQ(WString(info.m_record.text).size(), 64u);
  EXPECT_EQ(WString(info.m_record.bitmapFile).size(), 260u);
}

TEST(WatermarkInfo, SaveWritesTheRecordAndGoesOnAfterAFailure) {
  WatermarkModel model;
  // The other spelling of "On": it is read as true here and written back as "On" further down.
  model.options["wmRepeatOnWholePage"] = "True";
  CWatermarkInfo info(model);
  ASSERT_TRUE(info.Load());
  EXPECT_TRUE(info.m_record.repeatOnWholePage);

  WatermarkModel target;
  target.refused = {"wmText"};
  CWatermarkInfo writer(target);
  writer.m_record = info.m_record;
  // The type table has the indices 0 to 2, so 3 is the first number without a name.
  writer.m_record.type = 3;  // no name: not written
  ASSERT_TRUE(writer.Save());
  // "wmType" is absent because it was never tried. "wmText" is present although it was refused,
  // since the double notes the attempt, and the writes after it show that one failure does not
  // stop the rest.
  const std::vector<std::string> expected = {"wmText",     "wmTimeFormat", "wmBitmap", "wmLogfont",   "wmColor",
                                             "wmAngle",    "wmScale",      "wmDensity", "wmPosition", "wmHorizontal",
                                             "wmVertical", "wmBorder",     "wmRepeatOnWholePage"};
  EXPECT_EQ(target.writes, expected);
  EXPECT_EQ(target.options["wmRepeatOnWholePage"], "On");
  EXPECT_EQ(target.options["wmPosition"], "RightTop");
  EXPECT_EQ(target.options["wmHorizontal"], "-20");

  WatermarkModel none;
  // Each feature that goes through SetOption; the font is missing because it takes the binary
  // call, which NoBinary makes fail.
  none.refused = {"wmType", "wmText", "wmTimeFormat", "wmBitmap", "wmColor", "wmAngle", "wmScale", "wmDensity",
                  "wmPosition", "wmHorizontal", "wmVertical", "wmBorder", "wmRepeatOnWholePage"};
  none.binaries.clear();
  struct NoBinary : WatermarkModel {
    HRESULT SetBinaryValue(const char*, const BYTE*, DWORD) override { return E_FAIL; }
  } refusing;
  refusing.refused = none.refused;
  CWatermarkInfo failing(refusing);
  failing.m_record = info.m_record;
  // Save returns false only when not one item could be written.
  EXPECT_FALSE(failing.Save());
}

// Loads one model, saves the record into an emptied second one and compares the two, so a feature
// tied to the wrong field on either side shows as a difference.
TEST(WatermarkInfo, EveryFeatureGoesToItsFieldAndBack) {
  // A time format is read for time stamps only; their text is the time.
  struct Case {
    const char* type;
    const char* timeFormat;
  };
  // For the bitmap the format is never read, so the record keeps 0 and Save writes "DateAndTime";
  // that case must use this very name to compare equal. The time stamp carries a format other than
  // 0, index 4.
  for (const Case& c : {Case{"Bitmap", "DateAndTime"}, Case{"TimeStamp", "WeekdayAndDate"}}) {
    WatermarkModel source;
    source.options["wmType"] = c.type;
    source.options["wmTimeFormat"] = c.timeFormat;
    source.options["wmRepeatOnWholePage"] = "On";
    source.binaries["wmLogfont"][0] = 48;   // lfHeight
    // The face name follows five LONGs and eight single bytes: 5 * 4 + 8 = 28.
    source.binaries["wmLogfont"][28] = 'A';  // the face name's first unit
    CWatermarkInfo reader(source);
    ASSERT_TRUE(reader.Load()) << c.type;
    WatermarkModel target;
    // Emptied, since the defaults of the double would otherwise hide a feature that Save left out.
    target.options.clear();
    target.wideOptions.clear();
    target.binaries.clear();
    CWatermarkInfo writer(target);
    writer.m_record = reader.m_record;
    ASSERT_TRUE(writer.Save());
    // The operator[] makes an empty text for a feature never written, which then fails the
    // comparison.
    for (const auto& [feature, option] : source.options) EXPECT_EQ(target.options[feature], option) << feature;
    EXPECT_EQ(Otpf::Utf8ToWide(target.options["wmBitmap"]), source.wideOptions["wmBitmap"]);
    // The two texts arrive in the target as UTF-8 options. For the time stamp the source's text is
    // not used, so the expected value is the one the reader formatted.
    EXPECT_EQ(Otpf::Utf8ToWide(target.options["wmText"]),
              std::string(c.type) == "Bitmap" ? W("SECRET") : WString(reader.m_record.text));
    EXPECT_EQ(target.binaries["wmLogfont"], source.binaries["wmLogfont"]);
  }
}

TEST(WatermarkInfo, AShortFontFillsTheRecordFromItsStart) {
  WatermarkModel model;
  // Ten bytes cover the height, the width and half of the next field; the weight begins at byte
  // 16, beyond the value.
  model.binaries["wmLogfont"].assign(10, 0);
  model.binaries["wmLogfont"][0] = 20;
  CWatermarkInfo info(model);
  info.m_record.font.lfWeight = 700;  // left from an earlier use
  ASSERT_TRUE(info.Load());
  EXPECT_EQ(info.m_record.font.lfHeight, 20);
  // The zero comes from Load's cleared buffer, which is copied over the font whole, so the 700
  // does not survive.
  EXPECT_EQ(info.m_record.font.lfWeight, 0);
}

// The time zone, the locales and the user's locale as the time-stamp tests
// set them; each put back when it goes.
struct TimeStampEnvironment {
  ottest::ScopedEnv zone{"TZ", "UTC"};
  // The named locale is compiled into the build tree.
  ottest::ScopedEnv locales{"LOCPATH", ottest::BinaryDir() + "/locales"};
  ottest::ScopedEnv lang{"LANG", nullptr};
  // LC_ALL outranks LANG and the single categories, so this one variable decides which locale the
  // empty locale name stands for.
  ottest::ScopedEnv userLocale{"LC_ALL"};
};

// The clock, the time zone and the user's locale (as the environment gives
// it) as a test sets them; each put back afterwards.
class WatermarkTimeStamp : public ::testing::Test {
 protected:
  static constexpr time_t kTuesdayEvening = 1797370210;  // 2026-12-15 21:30:10 UTC

  void SetUp() override {
    // The environment comes before tzset, which reads TZ from it.
    m_environment.emplace();
    // Needed because localtime_r, unlike localtime, is not bound to look at TZ by itself.
    tzset();
    // Copied into a string, since a later call of setlocale may overwrite the text the pointer
    // leads to.
    m_processLocale = std::setlocale(LC_ALL, nullptr);
    ottest::g_now = kTuesdayEvening;
    Otpf::SetWatermarkClock(&ottest::FixedClock);
  }
  // The variables go back before tzset runs again, or the test's zone would stay in force. A null
  // clock returns later stamps to the system time.
  void TearDown() override {
    Otpf::SetWatermarkClock(nullptr);
    m_environment.reset();
    tzset();
    std::setlocale(LC_ALL, m_processLocale.c_str());
  }
  // Loads from a fresh model each time, so the stamp has the clock and locale of this moment. The
  // text for a failed load matches no expected stamp, so the failure shows in the caller's
  // comparison.
  static WString Stamp(const char* format) {
    WatermarkModel model;
    model.options["wmType"] = "TimeStamp";
    model.options["wmTimeFormat"] = format;
    CWatermarkInfo info(model);
    if (!info.Load()) return W("(not loaded)");
    EXPECT_EQ(info.m_record.type, 2);
    return WString(info.m_record.text);
  }
  // The user's locale, as the time stamp reads it.
  void UserLocale(const char* name) { m_environment->userLocale.Set(name); }

 private:
  std::optional<TimeStampEnvironment> m_environment;
  std::string m_processLocale;
};

// Covers all eight formats in two locales whose dates differ in order, separators and year length,
// so a name paired with the wrong format or a locale not applied shows up.
TEST_F(WatermarkTimeStamp, EachFormatInTheUsersLocale) {
  struct Case {
    const char* locale;
    const char* format;
    const char* text;
  };
  const Case cases[] = {
      {"C", "DateAndTime", "12/15/26 21:30:10"},
      {"C", "Date", "12/15/26"},
      {"C", "Time", "21:30:10"},
      {"C", "WeekdayDateAndTime", "Tue 12/15/26 21:30:10"},
      {"C", "WeekdayAndDate", "Tue 12/15/26"},
      {"C", "WeekdayDateTimeAndTimeZone", "Tue 12/15/26 21:30:10 UTC"},
      {"C", "DateTimeAndTimeZone", "12/15/26 21:30:10 UTC"},
      {"C", "TimeAndTimeZone", "21:30:10 UTC"},
      {"de_DE.UTF-8", "DateAndTime", "15.12.2026 21:30:10"},
      {"de_DE.UTF-8", "Date", "15.12.2026"},
      {"de_DE.UTF-8", "Time", "21:30:10"},
      {"de_DE.UTF-8", "WeekdayDateAndTime", "Di 15.12.2026 21:30:10"},
      {"de_DE.UTF-8", "WeekdayAndDate", "Di 15.12.2026"},
      {"de_DE.UTF-8", "WeekdayDateTimeAndTimeZone", "Di 15.12.2026 21:30:10 UTC"},
      {"de_DE.UTF-8", "DateTimeAndTimeZone", "15.12.2026 21:30:10 UTC"},
      {"de_DE.UTF-8", "TimeAndTimeZone", "21:30:10 UTC"},
  };
  for (const Case& c : cases) {
    // Takes effect at once because the code under test makes its locale object anew for each
    // stamp.
    UserLocale(c.locale);
    EXPECT_EQ(Stamp(c.format), Otpf::Utf8ToWide(c.text)) << c.locale << " " << c.format;
  }
  // The text is the time of loading.
  UserLocale("C");
  // One minute on: 21:30:10 becomes 21:31:10, which shows that no earlier text is reused.
  ottest::g_now = kTuesdayEvening + 60;
  EXPECT_EQ(Stamp("Time"), W("21:31:10"));
}

TEST_F(WatermarkTimeStamp, LeavesTheProcesssLocaleAsTheHostSetIt) {
  // Starts from a known locale, so that any change made by the stamp can be seen.
  ASSERT_STREQ(std::setlocale(LC_ALL, "C"), "C");
  UserLocale("de_DE.UTF-8");
  ASSERT_EQ(Stamp("WeekdayAndDate"), W("Di 15.12.2026"));
  // With a null name setlocale only asks and changes nothing.
  EXPECT_STREQ(std::setlocale(LC_ALL, nullptr), "C");
  char number[16] = {};
  // Had the stamp set the process's locale to the German one, this would print "0,5".
  std::snprintf(number, sizeof(number), "%.1f", 0.5);
  EXPECT_STREQ(number, "0.5");
  // A user's locale the machine does not know gives the classic forms.
  UserLocale("xx_NOWHERE.UTF-8");
  // Making the unknown locale throws, and the fallback writes month, day and two-digit year.
  EXPECT_EQ(Stamp("Date"), W("12/15/26"));
}

// --- Predefined watermarks --------------------------------------------------------

// The list feature's options with their attributes, through a data manager.
class PredefinedList : public ottest::DataMgrDouble {
 public:
  HRESULT GetOptionList(const char* feature, const char* const** names, DWORD* count, DWORD) override {
    if (std::string(feature) != "WaterMarkDefaultList") return E_FAIL;
    return handedOut.options.List(optionNames, names, count);
  }
  // Answers for single attributes of the list feature; an option without the attribute fails,
  // which is how a test leaves a value undefined.
  HRESULT GetOptionAttribute(const char* feature, const char* option, const char* attribute, DWORD* type,
                             const BYTE** data, DWORD* size) override {
    const auto it = attributes.find({option, attribute});
    if (std::string(feature) != "WaterMarkDefaultList" || it == attributes.end()) return E_FAIL;
    // The caller gets a pointer into this member, so the data holds only until the next call. The
    // size counts the terminator: "Secret" is 7 bytes.
    m_text = it->second;
    *type = kADT_ASCII;
    *data = reinterpret_cast<const BYTE*>(m_text.c_str());
    *size = static_cast<DWORD>(m_text.size() + 1);
    return S_OK;
  }
  // The feature's name is not looked at here, unlike in the call above.
  HRESULT GetOptionAttributeValues(const std::string&, const std::string& option, const std::string& attribute,
                                   std::vector<std::string>& values) override {
    const auto it = attributes.find({option, attribute});
    if (it == attributes.end()) return E_FAIL;
    values.push_back(it->second);
    return S_OK;
  }
  // Only the attribute "DefaultOption" exists, and only for the features a test puts into
  // `defaults`.
  HRESULT GetFeatureAttributeValues(const std::string& feature, const std::string& attribute,
                                    std::vector<std::string>& values) override {
    const auto it = defaults.find(feature);
    if (attribute != "DefaultOption" || it == defaults.end()) return E_FAIL;
    values.push_back(it->second);
    return S_OK;
  }
  HRESULT SetOption(const char* feature, const char* option, DWORD*) override {
    set[feature] = option;
    return S_OK;
  }
  HRESULT SetOptionString(const std::string& feature, const std::string& option) override {
    set[feature] = option;
    return S_OK;
  }
  // The bytes are kept for comparison, while `set` only gets a mark that the feature was written.
  HRESULT SetBinaryValue(const char* feature, const BYTE* data, DWORD size) override {
    font.assign(data, data + size);
    set[feature] = "binary";
    return S_OK;
  }

  std::vector<std::string> optionNames;
  // The keyword is spelled with its star and colon, as in "*Name:".
  std::map<std::pair<std::string, std::string>, std::string> attributes;  // (option, keyword) -> text
  std::map<std::string, std::string> defaults;                            // feature -> DefaultOption
  // The last option written for each feature; empty as long as nothing was applied.
  std::map<std::string, std::string> set;
  std::vector<BYTE> font;

 private:
  std::string m_text;
};

// Options A and C share the name "Secret". The name must be listed once and stand for A, so
// applying it gives "TOP SECRET" and not "second".
TEST(WaterMarkPreDef, ListsNamesOnceAndAppliesTheFirstDefinition) {
  PredefinedList list;
  list.optionNames = {"A", "B", "C"};
  list.attributes = {{{"A", "*Name:"}, "Secret"},       {{"A", "*Text:"}, "TOP SECRET"},
                     {{"B", "*Name:"}, "Draft"},        {{"C", "*Name:"}, "Secret"},
                     {{"C", "*Text:"}, "second"},       {{"A", "*FontWeight:"}, "FW_BOLD"},
                     {{"A", "*FontPitchAndFamily:"}, "VARIABLE_PITCH|FF_SWISS"},
                     {{"A", "*FontFaceName:"}, "Arial"}, {{"A", "*FontItalic:"}, "True"}};
  list.defaults = {{"wmColor", "255"}, {"wmText", "DEFAULT"}};
  Otpf::CWaterMarkPreDef predefined(list);
  EXPECT_EQ(predefined.GetNames(), (std::vector<WString>{W("Secret"), W("Draft")}));
  EXPECT_EQ(predefined.GetMaxCount(), predefined.GetCount());
  // Names are compared with their case.
  EXPECT_FALSE(predefined.HasName(W("secret")));
  EXPECT_EQ(predefined.ApplyToFeatures(list, W("secret")), E_FAIL);
  // An unknown name must fail before the first feature is written.
  EXPECT_TRUE(list.set.empty());

  ASSERT_EQ(predefined.ApplyToFeatures(list, W("Secret")), S_OK);
  EXPECT_EQ(list.set["wmName"], "Secret");
  EXPECT_EQ(list.set["wmText"], "TOP SECRET");
  // Option A has no colour attribute, so the value comes from the default of the feature itself.
  EXPECT_EQ(list.set["wmColor"], "255");  // from the feature's default
  ASSERT_EQ(list.font.size(), sizeof(LOGFONTW));
  LOGFONTW font{};
  std::memcpy(&font, list.font.data(), sizeof(font));
  EXPECT_EQ(font.lfWeight, 700);
  // VARIABLE_PITCH is 2 and FF_SWISS is 32, together 34.
  EXPECT_EQ(font.lfPitchAndFamily, 34);
  EXPECT_EQ(font.lfItalic, 1);
  EXPECT_EQ(WString(font.lfFaceName), W("Arial"));

  // "Draft" names neither a text nor a font: the text falls back to the feature's default and the
  // font to zeros, with nothing left of the bold Arial applied before.
  ASSERT_EQ(predefined.ApplyToFeatures(list, W("Draft")), S_OK);
  EXPECT_EQ(list.set["wmText"], "DEFAULT");
  std::memcpy(&font, list.font.data(), sizeof(font));
  EXPECT_EQ(font.lfWeight, 0);
  EXPECT_EQ(font.lfFaceName[0], 0);
}

TEST(WaterMarkPreDef, ConstantNamesAndFlags) {
  PredefinedList list;
  Otpf::CWaterMarkPreDef predefined(list);
  EXPECT_EQ(predefined.NameToValue("FW_BOLD"), 700);
  EXPECT_EQ(predefined.NameToValue("650"), 650);
  // A word that is neither a known constant nor a number counts as 0.
  EXPECT_EQ(predefined.NameToValue("Bold"), 0);
  // A number may follow a blank and ends at the first character that is no digit.
  EXPECT_EQ(predefined.NameToValue(" -12x"), -12);
  EXPECT_EQ(predefined.ParseFlagNames("VARIABLE_PITCH|FF_SWISS"), 34u);
  // Empty pieces between the bars add nothing; FIXED_PITCH is 1.
  EXPECT_EQ(predefined.ParseFlagNames("||FIXED_PITCH|"), 1u);
  EXPECT_EQ(predefined.ParseFlagNames(""), 0u);
}

// A face name has room for 31 units and the terminator. A character of two units must fit whole or
// be dropped whole, so that no half of a pair is left at the end.
TEST(WaterMarkPreDef, FaceNamesAreCutWholeAndNamelessOptionsSkipped) {
  struct Case {
    std::string face;
    WString expected;
  };
  // With 30 letters before it the pair would take units 31 and 32 and is dropped; with 29 it takes
  // 30 and 31 and stays.
  const std::string thirty(30, 'f');
  const Case cases[] = {
      {std::string(31, 'f'), WString(31, u'f')},
      {std::string(40, 'f'), WString(31, u'f')},
      // U+1F600 as units 31 and 32: the pair goes whole.
      {thirty + "\xF0\x9F\x98\x80", WString(30, u'f')},
      {std::string(29, 'f') + "\xF0\x9F\x98\x80", WString(29, u'f') + W("\xD83D\xDE00")},
  };
  for (const Case& c : cases) {
    PredefinedList list;
    // "Nameless" has no name attribute and "Empty" has an empty one; neither may appear in the
    // list.
    list.optionNames = {"A", "Nameless", "Empty"};
    list.attributes = {{{"A", "*Name:"}, "Face"}, {{"A", "*FontFaceName:"}, c.face}, {{"Empty", "*Name:"}, ""}};
    Otpf::CWaterMarkPreDef predefined(list);
    EXPECT_EQ(predefined.GetNames(), std::vector<WString>{W("Face")});
    LOGFONTW font{};
    // The font is asked for by the option's keyword "A", not by the watermark's name "Face".
    predefined.ReadLogFont(list, "A", font);
    EXPECT_EQ(WString(font.lfFaceName), c.expected) << c.face.size();
  }
}

// --- User watermarks ----------------------------------------------------------------

class WaterMarkUserDefTest : public ottest::MachineRootTest, protected ottest::SampleManager {
 protected:
  // The machine root is set up before the manager is opened, and the data manager comes last
  // because it takes the opened model and printer.
  void SetUp() override {
    ottest::MachineRootTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(OpenManager(ottest::kSampleDriver, false));
    m_data.SetDeviceModelMgr(&Mgr());
    m_data.SetPrinter(Printer());
  }
  // In reverse of the set-up: the manager is closed while the root still stands.
  void TearDown() override {
    CloseManager();
    ottest::MachineRootTest::TearDown();
  }
  // Builds the path from the printer's base key instead of asking the store, so the tests also
  // check where the store puts its entries.
  WString StoreKey() {
    WString key;
    Otpf::GetUserRegistryBaseKey(key, Printer());
    return key + W("\\WaterMark");
  }
  std::vector<BYTE> Font() {
    std::vector<BYTE> font(sizeof(LOGFONTW), 0);
    DWORD size = static_cast<DWORD>(font.size());
    EXPECT_EQ(Mgr().GetBinaryValue("wmLogfont", font.data(), &size), S_OK);
    return font;
  }
  DWORD Order(const WString& hexName) {
    // Starts at 99 so that a value that was not read is not mistaken for order 0.
    DWORD order = 99;
    Otpf::CCurrentUserRegAccess(StoreKey() + W("\\") + hexName).GetDword(W("Order"), order);
    return order;
  }

  Otpf::CDataMgr m_data;
};

// Follows the store from empty to three entries and back. Names come back in the order of saving,
// not by alphabet: "three" stays behind "two".
TEST_F(WaterMarkUserDefTest, SavesUnderTheHexNameInOrderAndClosesGapsOnDelete) {
  Otpf::CWaterMarkUserDef store(m_data);
  std::vector<WString> names;
  EXPECT_EQ(store.GetNames(names), S_OK);
  EXPECT_TRUE(names.empty());
  EXPECT_EQ(store.GetCount(), 0u);
  // Deleting everything from a store without entries is a success.
  EXPECT_EQ(store.DeleteAll(), S_OK);

  for (const WCHAR* name : {W("abc"), W("two"), W("three")}) ASSERT_EQ(store.Save(m_data, name), S_OK);
  // The subkey's name is the watermark's name in hex, four digits a unit: a, b and c are 0061,
  // 0062 and 0063.
  EXPECT_EQ(Order(W("006100620063")), 0u);
  ASSERT_EQ(store.GetNames(names), S_OK);
  EXPECT_EQ(names, (std::vector<WString>{W("abc"), W("two"), W("three")}));
  ASSERT_EQ(store.Save(m_data, W("two")), S_OK);  // an existing name keeps its place
  EXPECT_EQ(store.GetCount(), 3u);

  ASSERT_EQ(store.Delete(W("abc")), S_OK);
  ASSERT_EQ(store.GetNames(names), S_OK);
  EXPECT_EQ(names, (std::vector<WString>{W("two"), W("three")}));
  // The name is gone by now, and deleting an absent watermark fails.
  EXPECT_EQ(store.Delete(W("abc")), E_FAIL);
  EXPECT_EQ(store.DeleteAll(), S_OK);
  EXPECT_EQ(store.GetCount(), 0u);
}

TEST_F(WaterMarkUserDefTest, LoadSetsTheFeaturesAndIsModifiedSeesAChange) {
  Otpf::CWaterMarkUserDef store(m_data);
  Set("wmType", "Text");
  ASSERT_EQ(Otpf::SetOptionWide(Mgr(), "wmText", W("MINE")), S_OK);
  ASSERT_EQ(Otpf::SetOptionInt(Mgr(), "wmAngle", 30), S_OK);
  Set("wmBorder", "Square");
  ASSERT_EQ(store.Save(m_data, W("Mine")), S_OK);

  // The features are changed after the save, so the values checked below can only come from the
  // stored copy.
  ASSERT_EQ(Otpf::SetOptionWide(Mgr(), "wmText", W("other")), S_OK);
  ASSERT_EQ(Otpf::SetOptionInt(Mgr(), "wmAngle", 0), S_OK);
  Set("wmBorder", "Off");
  // A failed load comes first; the successful one after it shows the store is still usable.
  EXPECT_EQ(store.Load(m_data, W("Absent")), E_FAIL);
  ASSERT_EQ(store.Load(m_data, W("Mine")), S_OK);
  WString text;
  ASSERT_EQ(Otpf::GetOptionWide(Mgr(), "wmText", text), S_OK);
  EXPECT_EQ(text, W("MINE"));
  EXPECT_EQ(Current("wmAngle"), "30");
  EXPECT_EQ(Current("wmBorder"), "Square");
  // Load also sets "wmName", which holds the name of the loaded watermark.
  ASSERT_EQ(Otpf::GetOptionWide(Mgr(), "wmName", text), S_OK);
  EXPECT_EQ(text, W("Mine"));
  EXPECT_FALSE(store.IsModified(m_data));
  ASSERT_EQ(Otpf::SetOptionInt(Mgr(), "wmAngle", 31), S_OK);
  EXPECT_TRUE(store.IsModified(m_data));
  // With `revert` set the stored values go back into the features: the angle returns from 31 to
  // 30.
  EXPECT_EQ(store.SaveOrRevert(m_data, true), S_OK);
  EXPECT_EQ(Current("wmAngle"), "30");
}

TEST_F(WaterMarkUserDefTest, TheSlotsOfWatermarkBoundNewNames) {
  Otpf::CWaterMarkUserDef store(m_data);
  std::list<std::string> slots;
  ASSERT_EQ(Otpf::GetOptionNameList(Mgr(), "Watermark", slots, 0), S_OK);
  const DWORD limit = store.GetMaxCount(m_data);
  // One slot stands for no watermark and cannot hold a user's own.
  ASSERT_EQ(limit, slots.size() - 1);
  for (DWORD i = 0; i < limit; ++i) ASSERT_EQ(store.Save(m_data, W("w") + Otpf::Utf8ToWide(std::to_string(i))), S_OK);
  // The store is full, so a new name is refused, while the next line saves over an existing name,
  // which needs no further slot.
  EXPECT_EQ(store.Save(m_data, W("one more")), E_FAIL);
  EXPECT_EQ(store.Save(m_data, W("w0")), S_OK);
  EXPECT_EQ(store.GetCount(), limit);
  EXPECT_EQ(store.Save(m_data, WString(64, u'n')), E_FAIL);  // too long for its key
}


// Gives the subkey name for a watermark, four lower-case digits a unit with the highest first,
// worked out apart from the store so that the tests can reach an entry directly.
WString HexOf(const WString& name) {
  static constexpr char kDigits[] = "0123456789abcdef";
  WString hex;
  for (const WCHAR unit : name)
    for (int shift = 12; shift >= 0; shift -= 4) hex.push_back(static_cast<WCHAR>(kDigits[(unit >> shift) & 0xF]));
  return hex;
}

// Lays out entries that Save itself would not leave behind. None may be lost or listed twice, and
// the next save must give the listed ones the orders 0 to n-1.
TEST_F(WaterMarkUserDefTest, EveryStoredEntryIsListedOnceAndTheNextSaveNumbersThem) {
  struct Stored {
    const char* subKey;  // as the key holds it
    std::optional<DWORD> order;
  };
  // In the first case b has order 0 while a and c share 1, so the key's own order puts a before c.
  // An entry without an order is listed like one of order 0. The orders 7 and 0xFFFFFFFF have no
  // place among three entries and follow b. "zz61" is not hex and "006" is not a whole unit, so
  // only a remains.
  struct Case {
    const char* what;
    std::vector<Stored> stored;
    std::vector<WString> listed;
  };
  // The key lists its subkeys by name: 0061 "a" before 0062 "b" before 0063 "c".
  const Case cases[] = {
      {"a repeated order", {{"0061", 1}, {"0062", 0}, {"0063", 1}}, {W("b"), W("a"), W("c")}},
      {"a missing order", {{"0061", std::nullopt}, {"0062", 0}}, {W("a"), W("b")}},
      {"orders past the end", {{"0061", 7}, {"0062", 0}, {"0063", 0xFFFFFFFF}}, {W("b"), W("a"), W("c")}},
      {"no watermark's key", {{"zz61", 0}, {"006", 1}, {"0061", 2}}, {W("a")}},
  };
  for (const Case& c : cases) {
    Otpf::CWaterMarkUserDef store(m_data);
    // The cases share one registry key, so each must begin with an empty store.
    ASSERT_EQ(store.DeleteAll(), S_OK);
    for (const Stored& entry : c.stored) {
      Otpf::CCurrentUserRegAccess key(StoreKey() + W("\\") + Otpf::Utf8ToWide(entry.subKey));
      ASSERT_TRUE(key.SetString(W("wmType"), W("Text")));
      // A case without an order leaves the value out altogether, which is not the same as storing
      // 0.
      if (entry.order) {
        ASSERT_TRUE(key.SetDword(W("Order"), *entry.order));
      }
    }
    std::vector<WString> names;
    ASSERT_EQ(store.GetNames(names), S_OK) << c.what;
    EXPECT_EQ(names, c.listed) << c.what;
    EXPECT_TRUE(store.HasName(c.listed.back())) << c.what;
    EXPECT_FALSE(store.HasName(WString())) << c.what;
    // Saving a name that exists already adds no entry, yet it renumbers the rest: in the last case
    // the order of a goes from 2 to 0.
    ASSERT_EQ(store.Save(m_data, c.listed.front()), S_OK) << c.what;
    for (DWORD i = 0; i < c.listed.size(); ++i) EXPECT_EQ(Order(HexOf(c.listed[i])), i) << c.what;
    ASSERT_EQ(store.GetNames(names), S_OK);
    EXPECT_EQ(names, c.listed) << c.what;
  }
}

TEST_F(WaterMarkUserDefTest, NamesFitTheirKey) {
  Otpf::CWaterMarkUserDef store(m_data);
  // A registry key name holds at most 255 characters. At four digits a unit, 63 units need 252,
  // while 64 would need 256.
  const WString longest(63, u'n');
  ASSERT_EQ(store.Save(m_data, longest), S_OK);
  EXPECT_EQ(store.Save(m_data, WString(64, u'n')), E_FAIL);
  EXPECT_EQ(store.Save(m_data, WString()), E_FAIL);
  std::vector<WString> names;
  ASSERT_EQ(store.GetNames(names), S_OK);
  // The longest name must come back unshortened, and the two refused saves must have left no
  // entry.
  EXPECT_EQ(names, std::vector<WString>{longest});
  EXPECT_EQ(store.GetCount(), 1u);
}

TEST_F(WaterMarkUserDefTest, AStoredFontIsTakenUpToItsRecord) {
  LOGFONTW stored{};
  stored.lfHeight = 36;
  stored.lfWeight = 700;
  // Three units, so the terminator is copied with the two letters.
  std::memcpy(stored.lfFaceName, W("Dx"), 3 * sizeof(WCHAR));
  struct Case {
    DWORD size;
    bool taken;
  };
  // With 91 bytes only the last byte of the face name is missing. It is zero in `stored`, so the
  // font filled up with zeros equals the whole one.
  for (const Case& c : {Case{91, true}, Case{92, true}, Case{100, false}}) {
    Otpf::CWaterMarkUserDef store(m_data);
    ASSERT_EQ(store.Save(m_data, W("Font")), S_OK);
    std::vector<BYTE> bytes(c.size, 0);
    std::memcpy(bytes.data(), &stored, std::min<size_t>(c.size, sizeof(stored)));
    // Writes the font straight into the entry, since Save would store only a font of the regular
    // size.
    ASSERT_TRUE(Otpf::CCurrentUserRegAccess(StoreKey() + W("\\") + HexOf(W("Font")))
                    .SetBinary(W("wmLogfont"), bytes.data(), c.size));
    const std::vector<BYTE> before = Font();
    // The load succeeds even when the font is too long; that one value is passed over and the
    // feature keeps its font.
    ASSERT_EQ(store.Load(m_data, W("Font")), S_OK) << c.size;
    const std::vector<BYTE> now = Font();
    if (c.taken) {
      EXPECT_EQ(std::memcmp(now.data(), &stored, sizeof(stored)), 0) << c.size;
    } else {
      EXPECT_EQ(now, before) << c.size;
    }
    // Right after a load the watermark reads as its stored copy, unless the
    // copy's font could not be taken.
    EXPECT_EQ(store.IsModified(m_data), !c.taken) << c.size;
  }
}

// A user store whose value writes fail from the named value on.
class FailingWrites : public Otpf::CWaterMarkUserDef {
 public:
  using Otpf::CWaterMarkUserDef::CWaterMarkUserDef;
  // Gives the store an entry whose writes can be made to fail. The entry copies `failFrom` when it
  // is made, so a change made by the test counts from the next entry on.
  std::unique_ptr<Otpf::CCurrentUserRegAccess> EntryAccess(const WString& name) override {
    return std::make_unique<Entry>(GetKeyPath() + W("\\") + HexOf(name), failFrom);
  }
  WString failFrom;

 private:
  class Entry : public Otpf::CCurrentUserRegAccess {
   public:
    Entry(WString path, WString failFrom) : CCurrentUserRegAccess(std::move(path)), m_failFrom(std::move(failFrom)) {}
    bool SetString(LPCWSTR value, const WString& text) override {
      return Allowed(value) && CCurrentUserRegAccess::SetString(value, text);
    }
    bool SetDword(LPCWSTR value, DWORD number) override {
      return Allowed(value) && CCurrentUserRegAccess::SetDword(value, number);
    }

   private:
    bool Allowed(LPCWSTR value) {
      // Once the named value has been met, the later texts and numbers fail as well, as when a key
      // stops taking writes half-way. An empty name lets everything through.
      m_failing = m_failing || (!m_failFrom.empty() && m_failFrom == value);
      return !m_failing;
    }
    WString m_failFrom;
    bool m_failing = false;
  };
};

// Compares a failed save of a new name, which must leave no key behind, with one over an existing
// name, which must fail too but keep the entry.
TEST_F(WaterMarkUserDefTest, ASaveThatCannotWriteIsAFailure) {
  FailingWrites store(m_data);
  ASSERT_EQ(store.Save(m_data, W("Kept")), S_OK);
  // Chosen so that the save breaks off among the watermark's own values.
  store.failFrom = W("wmText");
  // A new watermark is not left half written.
  EXPECT_EQ(store.Save(m_data, W("New")), E_FAIL);
  EXPECT_FALSE(Otpf::CCurrentUserRegAccess(StoreKey() + W("\\") + HexOf(W("New"))).KeyExists());
  EXPECT_EQ(store.GetCount(), 1u);
  EXPECT_EQ(store.Save(m_data, W("Kept")), E_FAIL);
  // Now a save that fails only at the order: it must not leave the new entry in the list either.
  store.failFrom = W("Order");
  EXPECT_EQ(store.Save(m_data, W("New")), E_FAIL);
  std::vector<WString> names;
  ASSERT_EQ(store.GetNames(names), S_OK);
  EXPECT_EQ(names, std::vector<WString>{W("Kept")});
}

TEST_F(WaterMarkUserDefTest, AFailedDeleteKeepsEveryOrder) {
  Otpf::CWaterMarkUserDef store(m_data);
  for (const WCHAR* name : {W("a"), W("b"), W("c")}) ASSERT_EQ(store.Save(m_data, name), S_OK);
  // A key with a subkey of its own is not deleted.
  ASSERT_TRUE(Otpf::CCurrentUserRegAccess(StoreKey() + W("\\") + HexOf(W("b")) + W("\\child")).SetDword(W("x"), 1));
  // The orders must stay 0, 1 and 2: closing the gap before the key is really gone would give two
  // entries one order.
  EXPECT_EQ(store.Delete(W("b")), E_FAIL);
  EXPECT_EQ(Order(HexOf(W("a"))), 0u);
  EXPECT_EQ(Order(HexOf(W("b"))), 1u);
  EXPECT_EQ(Order(HexOf(W("c"))), 2u);
  // A delete that works closes the gap, so b moves from 1 to 0 and c from 2 to 1.
  ASSERT_EQ(store.Delete(W("a")), S_OK);
  EXPECT_EQ(Order(HexOf(W("b"))), 0u);
  EXPECT_EQ(Order(HexOf(W("c"))), 1u);
}

TEST_F(WaterMarkUserDefTest, ABitmapLoadedUnderPostScriptLeavesTheTransparentLayer) {
  // Opens a second driver in place of the one from SetUp, so the data manager must be given the
  // new model and printer as well.
  ASSERT_NO_FATAL_FAILURE(OpenManager(ottest::kSamplePsDriver, true));
  m_data.SetDeviceModelMgr(&Mgr());
  m_data.SetPrinter(Printer());
  // Makes sure the model really is in PostScript; without it the layer would say nothing about
  // this rule.
  ASSERT_EQ(Current("PDLKind"), "PS");
  Otpf::CWaterMarkUserDef store(m_data);
  Set("wmType", "Bitmap");
  ASSERT_EQ(store.Save(m_data, W("Logo")), S_OK);
  Set("wmType", "Text");
  ASSERT_EQ(store.Save(m_data, W("Words")), S_OK);

  struct Case {
    const char* typeBefore;
    const WCHAR* name;
    const char* layer;
  };
  // Only the change from text to bitmap moves the layer to "Background". When the type was a
  // bitmap before, or the loaded watermark is a text, "Transparency" stays.
  for (const Case& c : {Case{"Text", W("Logo"), "Background"}, Case{"Bitmap", W("Logo"), "Transparency"},
                        Case{"Text", W("Words"), "Transparency"}}) {
    Set("wmType", c.typeBefore);
    // Set again for each case, as the first one changes it.
    Set("WatermarkOptions", "Transparency");
    ASSERT_EQ(store.Load(m_data, c.name), S_OK);
    EXPECT_EQ(Current("WatermarkOptions"), c.layer) << c.typeBefore;
  }
}

// The sample description's own watermarks give their fonts a size.
using WaterMarkPreDefSample = WaterMarkUserDefTest;

// Reads the fonts from the description itself, not from a double. Three of the watermarks give no
// weight other than 0; "Received" is bold at 700.
TEST_F(WaterMarkPreDefSample, TheSampleWatermarksHaveTheirFontsSize) {
  struct Case {
    const char* option;
    LONG height;
    LONG weight;
  };
  Otpf::CWaterMarkPreDef predefined(m_data);
  for (const Case& c : {Case{"Confidential", 72, 0}, Case{"Draft", 96, 0}, Case{"Copy", 120, 0},
                        Case{"Received", 24, 700}}) {
    LOGFONTW font{};
    predefined.ReadLogFont(m_data, c.option, font);
    EXPECT_EQ(font.lfHeight, c.height) << c.option;
    EXPECT_EQ(font.lfWeight, c.weight) << c.option;
  }
}
}  // namespace

namespace {

// The lists belong to the description: two drivers served by one process
// each get their own, and escape threads of several device contexts on one
// description, reaching it first at the same time, share one.
class DescribedList : public PredefinedList {
 public:
  class Manager : public ottest::FakeDeviceModelMgr {
   public:
    Otpf::CDeviceDescription_PlugIn* GetDescriptionAccess() override { return description; }
    Otpf::CDeviceDescription_PlugIn* description = nullptr;
  };
  // One option with one name is enough to tell by GetNames which description a list was made for.
  explicit DescribedList(Otpf::CDeviceDescription_PlugIn* description, const std::string& name) {
    manager.description = description;
    optionNames = {"A"};
    attributes = {{{"A", "*Name:"}, name}};
  }
  Otpf::IDeviceModelMgr* GetDeviceModelMgr() override { return &manager; }
  Manager manager;
};

// Eight threads ask for both lists at once and must all get the same two objects, while a second
// description gets its own.
TEST(WatermarkStores, KeptPerDescriptionAndMadeOnceAcrossThreads) {
  // Only the addresses are used, as keys of what the descriptions keep.
  alignas(8) static char keys[2][8];
  auto* first = reinterpret_cast<Otpf::CDeviceDescription_PlugIn*>(keys[0]);
  auto* second = reinterpret_cast<Otpf::CDeviceDescription_PlugIn*>(keys[1]);
  DescribedList one(first, "One");
  DescribedList other(second, "Other");
  std::vector<std::shared_ptr<Otpf::CWaterMarkPreDef>> predefined(8);
  std::vector<std::shared_ptr<Otpf::CWaterMarkUserDef>> user(8);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < predefined.size(); ++i) {
    // The index is captured by value because the loop goes on changing it. Each thread writes only
    // its own elements, so the vectors need no lock.
    threads.emplace_back([&, i] {
      predefined[i] = Otpf::CWaterMarkPreDef::ForDescription(one);
      user[i] = Otpf::CWaterMarkUserDef::ForDescription(one);
    });
  }
  // The results may be read only after every thread has ended.
  for (std::thread& thread : threads) thread.join();
  for (size_t i = 1; i < predefined.size(); ++i) {
    EXPECT_EQ(predefined[i], predefined[0]);
    EXPECT_EQ(user[i], user[0]);
  }
  EXPECT_EQ(predefined[0]->GetNames(), std::vector<WString>{W("One")});
  const auto otherList = Otpf::CWaterMarkPreDef::ForDescription(other);
  EXPECT_EQ(otherList->GetNames(), std::vector<WString>{W("Other")});
  EXPECT_NE(Otpf::CWaterMarkUserDef::ForDescription(other), user[0]);
  // Asking for another description's list in between must not displace the first one.
  EXPECT_EQ(Otpf::CWaterMarkPreDef::ForDescription(one), predefined[0]);
  // Without a description a list is made for the caller alone.
  PredefinedList loose;
  loose.optionNames = {"A"};
  loose.attributes = {{{"A", "*Name:"}, "Loose"}};
  EXPECT_EQ(Otpf::CWaterMarkPreDef::ForDescription(loose)->GetNames(), std::vector<WString>{W("Loose")});
  // Both lists live until the comparison is done, so the second cannot reuse the address of the
  // first and look equal by chance.
  EXPECT_NE(Otpf::CWaterMarkPreDef::ForDescription(loose), Otpf::CWaterMarkPreDef::ForDescription(loose));
  // Drops what was kept under the two addresses. They are static, so a repeated run in the same
  // process would otherwise find the old lists.
  Otpf::CAttributeCache_Singleton::ForgetDescription(first);
  Otpf::CAttributeCache_Singleton::ForgetDescription(second);
}

}  // namespace

namespace {

// The slots of "Watermark" as a description declares them.
class SlotList : public ottest::DataMgrDouble {
 public:
  HRESULT GetOptionList(const char* feature, const char* const** names, DWORD* count, DWORD) override {
    // Two ways to have no slots: the feature is not declared and the call fails, or it is declared
    // with an empty list.
    if (std::string(feature) != "Watermark" || !declared) return E_FAIL;
    return handedOut.options.List(slots, names, count);
  }
  bool declared = true;
  std::vector<std::string> slots;
};

class WatermarkSlots : public ottest::MachineRootTest {};

TEST_F(WatermarkSlots, OneStandsForNoneAndNoneMeansNoUserWatermarks) {
  struct Case {
    bool declared;
    size_t slots;
    DWORD limit;
  };
  // One slot is taken off for none, so 11 slots give 10 and one gives 0. With no slots the limit
  // must stay 0 and not wrap round to the largest DWORD.
  for (const Case& c : {Case{false, 0, 0}, Case{true, 0, 0}, Case{true, 1, 0}, Case{true, 11, 10}}) {
    SlotList list;
    list.declared = c.declared;
    for (size_t i = 0; i < c.slots; ++i) list.slots.push_back("Slot" + std::to_string(i));
    Otpf::CWaterMarkUserDef store(list);
    EXPECT_EQ(store.GetMaxCount(list), c.limit) << c.slots;
  }
}

}  // namespace

// The C library keeps the search path of every locale it makes while
// LOCPATH is set (only the tests set it): not a leak of the code under test.
// The function has two names in the C library, and the sanitiser runtimes
// of g++ and clang each report a different one; the pattern matches both.
extern "C" __attribute__((used)) const char* __lsan_default_suppressions() { return "leak:argz_add_sep\n"; }
