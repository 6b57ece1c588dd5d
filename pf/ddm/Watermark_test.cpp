#include "pf/ddm/Watermark.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <windows.h>
#include <winreg.h>
#include "pf/common/TextHelpers.h"
#include "pf/description/DXDSingleton.h"
#include "pf/devmode/AttributeCache.h"
#include "pf/devmode/CurrentUserRegAccess.h"
#include "pf/model/DataMgr.h"
#include "tests/support/MachineRoot.h"
#include "tests/support/ModelDoubles.h"
#include "tests/support/SampleManager.h"

namespace {

using Otpf::CWatermarkInfo;
using Otpf::WatermarkRecord;

// The "wm" features as texts, with the writes recorded in order.
class WatermarkModel : public ottest::FakeDeviceModelMgr {
 public:
  WatermarkModel() {
    options = {{"wmType", "Text"},        {"wmTimeFormat", "Date"}, {"wmColor", "255"},
               {"wmAngle", "45"},         {"wmScale", "100"},       {"wmDensity", "80"},
               {"wmPosition", "RightTop"}, {"wmHorizontal", "-20"}, {"wmVertical", "30"},
               {"wmBorder", "Circle"},    {"wmRepeatOnWholePage", "Off"}};
    wideOptions = {{"wmText", W("SECRET")}, {"wmBitmap", W("C:\\logo.bmp")}};
  }
  HRESULT GetBinaryValue(const char* feature, BYTE* buffer, DWORD* size) override {
    const auto it = binaries.find(feature);
    if (it == binaries.end()) return E_FAIL;
    if (*size < it->second.size()) {
      *size = static_cast<DWORD>(it->second.size());
      return E_FAIL;
    }
    std::memcpy(buffer, it->second.data(), it->second.size());
    *size = static_cast<DWORD>(it->second.size());
    return S_OK;
  }
  HRESULT SetBinaryValue(const char* feature, const BYTE* data, DWORD size) override {
    writes.push_back(feature);
    binaries[feature].assign(data, data + size);
    return S_OK;
  }
  HRESULT SetOptionString(const std::string& feature, const std::string& option) override {
    writes.push_back(feature);
    if (refused.count(feature) != 0) return E_FAIL;
    options[feature] = option;
    return S_OK;
  }
  HRESULT SetOptionWide(const std::string& feature, const WString& option) override {
    writes.push_back(feature);
    if (refused.count(feature) != 0) return E_FAIL;
    wideOptions[feature] = option;
    return S_OK;
  }
  HRESULT SetOptionInt(const std::string& feature, LONG number) override {
    writes.push_back(feature);
    if (refused.count(feature) != 0) return E_FAIL;
    options[feature] = std::to_string(number);
    return S_OK;
  }

  std::map<std::string, std::vector<BYTE>> binaries{{"wmLogfont", std::vector<BYTE>(92, 0)}};
  std::vector<std::string> writes;
  std::set<std::string> refused;
};

TEST(WatermarkInfo, LoadsEveryFeatureIntoTheRecord) {
  WatermarkModel model;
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
  EXPECT_EQ(record.angle, 4464);
  EXPECT_EQ(record.scale, 100);
  EXPECT_EQ(record.density, 80);
  EXPECT_EQ(record.position, 2);
  EXPECT_EQ(record.horizontal, -20);
  EXPECT_EQ(record.vertical, 30);
  EXPECT_EQ(record.border, 1);
  EXPECT_FALSE(record.repeatOnWholePage);
}

TEST(WatermarkInfo, TypeChoosesWhereTheTextComesFrom) {
  WatermarkModel bitmap;
  bitmap.options["wmType"] = "Bitmap";
  CWatermarkInfo bitmapInfo(bitmap);
  ASSERT_TRUE(bitmapInfo.Load());
  EXPECT_EQ(bitmapInfo.m_record.type, 1);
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
  EXPECT_NE(text.find(u' '), WString::npos);  // weekday, blank, date
  for (const std::string& read : stamp.wideReads) EXPECT_NE(read, "wmText");
}

TEST(WatermarkInfo, AnUnknownOptionFailsAndLeavesTheCallersRecord) {
  struct Case {
    const char* feature;
    const char* option;
  };
  for (const Case& c : {Case{"wmBorder", "Hexagon"}, Case{"wmType", "Stamp"}, Case{"wmPosition", "Middle"},
                        Case{"wmRepeatOnWholePage", "Yes"}, Case{"wmTimeFormat", "Never"}}) {
    WatermarkModel model;
    model.options["wmType"] = std::string(c.feature) == "wmTimeFormat" ? "TimeStamp" : model.options["wmType"];
    model.options[c.feature] = c.option;
    CWatermarkInfo info(model);
    WatermarkRecord record{};
    record.angle = 123;
    EXPECT_FALSE(info.GetWatermark(record)) << c.feature;
    EXPECT_EQ(record.angle, 123) << c.feature;
  }
  WatermarkModel longFont;
  longFont.binaries["wmLogfont"].assign(93, 1);
  CWatermarkInfo info(longFont);
  EXPECT_FALSE(info.Load());
}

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
  model.options["wmRepeatOnWholePage"] = "True";
  CWatermarkInfo info(model);
  ASSERT_TRUE(info.Load());
  EXPECT_TRUE(info.m_record.repeatOnWholePage);

  WatermarkModel target;
  target.refused = {"wmText"};
  CWatermarkInfo writer(target);
  writer.m_record = info.m_record;
  writer.m_record.type = 3;  // no name: not written
  ASSERT_TRUE(writer.Save());
  const std::vector<std::string> expected = {"wmText",     "wmTimeFormat", "wmBitmap", "wmLogfont",   "wmColor",
                                             "wmAngle",    "wmScale",      "wmDensity", "wmPosition", "wmHorizontal",
                                             "wmVertical", "wmBorder",     "wmRepeatOnWholePage"};
  EXPECT_EQ(target.writes, expected);
  EXPECT_EQ(target.options["wmRepeatOnWholePage"], "On");
  EXPECT_EQ(target.options["wmPosition"], "RightTop");
  EXPECT_EQ(target.options["wmHorizontal"], "-20");

  WatermarkModel none;
  none.refused = {"wmType", "wmText", "wmTimeFormat", "wmBitmap", "wmColor", "wmAngle", "wmScale", "wmDensity",
                  "wmPosition", "wmHorizontal", "wmVertical", "wmBorder", "wmRepeatOnWholePage"};
  none.binaries.clear();
  struct NoBinary : WatermarkModel {
    HRESULT SetBinaryValue(const char*, const BYTE*, DWORD) override { return E_FAIL; }
  } refusing;
  refusing.refused = none.refused;
  CWatermarkInfo failing(refusing);
  failing.m_record = info.m_record;
  EXPECT_FALSE(failing.Save());
}

// --- Predefined watermarks --------------------------------------------------------

// The list feature's options with their attributes, through a data manager.
class PredefinedList : public ottest::DataMgrDouble {
 public:
  HRESULT GetOptionNameList(const std::string& feature, std::list<std::string>& names, DWORD) override {
    if (feature != "WaterMarkDefaultList") return E_FAIL;
    names.insert(names.end(), optionNames.begin(), optionNames.end());
    return S_OK;
  }
  HRESULT GetOptionAttribute(const char* feature, const char* option, const char* attribute, DWORD* type,
                             const BYTE** data, DWORD* size) override {
    const auto it = attributes.find({option, attribute});
    if (std::string(feature) != "WaterMarkDefaultList" || it == attributes.end()) return E_FAIL;
    m_text = it->second;
    *type = kADT_ASCII;
    *data = reinterpret_cast<const BYTE*>(m_text.c_str());
    *size = static_cast<DWORD>(m_text.size() + 1);
    return S_OK;
  }
  HRESULT GetOptionAttributeValues(const std::string&, const std::string& option, const std::string& attribute,
                                   std::vector<std::string>& values) override {
    const auto it = attributes.find({option, attribute});
    if (it == attributes.end()) return E_FAIL;
    values.push_back(it->second);
    return S_OK;
  }
  HRESULT GetFeatureAttributeValues(const std::string& feature, const std::string& attribute,
                                    std::vector<std::string>& values) override {
    const auto it = defaults.find(feature);
    if (attribute != "DefaultOption" || it == defaults.end()) return E_FAIL;
    values.push_back(it->second);
    return S_OK;
  }
  HRESULT SetOptionWide(const std::string& feature, const WString& option) override {
    set[feature] = Otpf::WideToUtf8(option);
    return S_OK;
  }
  HRESULT SetOptionString(const std::string& feature, const std::string& option) override {
    set[feature] = option;
    return S_OK;
  }
  HRESULT SetOptionInt(const std::string& feature, LONG value) override {
    set[feature] = std::to_string(value);
    return S_OK;
  }
  HRESULT SetBinaryValue(const char* feature, const BYTE* data, DWORD size) override {
    font.assign(data, data + size);
    set[feature] = "binary";
    return S_OK;
  }

  std::vector<std::string> optionNames;
  std::map<std::pair<std::string, std::string>, std::string> attributes;  // (option, keyword) -> text
  std::map<std::string, std::string> defaults;                            // feature -> DefaultOption
  std::map<std::string, std::string> set;
  std::vector<BYTE> font;

 private:
  std::string m_text;
};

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
  EXPECT_FALSE(predefined.HasName(W("secret")));
  EXPECT_EQ(predefined.ApplyToFeatures(list, W("secret")), E_FAIL);
  EXPECT_TRUE(list.set.empty());

  ASSERT_EQ(predefined.ApplyToFeatures(list, W("Secret")), S_OK);
  EXPECT_EQ(list.set["wmName"], "Secret");
  EXPECT_EQ(list.set["wmText"], "TOP SECRET");
  EXPECT_EQ(list.set["wmColor"], "255");  // from the feature's default
  ASSERT_EQ(list.font.size(), sizeof(LOGFONTW));
  LOGFONTW font{};
  std::memcpy(&font, list.font.data(), sizeof(font));
  EXPECT_EQ(font.lfWeight, 700);
  EXPECT_EQ(font.lfPitchAndFamily, 34);
  EXPECT_EQ(font.lfItalic, 1);
  EXPECT_EQ(WString(font.lfFaceName), W("Arial"));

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
  EXPECT_EQ(predefined.NameToValue("Bold"), 0);
  EXPECT_EQ(predefined.NameToValue(" -12x"), -12);
  EXPECT_EQ(predefined.ParseFlagNames("VARIABLE_PITCH|FF_SWISS"), 34u);
  EXPECT_EQ(predefined.ParseFlagNames("||FIXED_PITCH|"), 1u);
  EXPECT_EQ(predefined.ParseFlagNames(""), 0u);
}

// --- User watermarks ----------------------------------------------------------------

class WaterMarkUserDefTest : public ottest::MachineRootTest, protected ottest::SampleManager {
 protected:
  void SetUp() override {
    ottest::MachineRootTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(OpenManager(ottest::kSampleDriver, false));
    m_data.SetDeviceModelMgr(&Mgr());
    m_data.SetPrinter(Printer());
  }
  void TearDown() override {
    CloseManager();
    ottest::MachineRootTest::TearDown();
  }
  WString StoreKey() {
    WString key;
    Otpf::GetUserRegistryBaseKey(key, Printer());
    return key + W("\\WaterMark");
  }
  DWORD Order(const WString& hexName) {
    DWORD order = 99;
    Otpf::CCurrentUserRegAccess(StoreKey() + W("\\") + hexName).GetDword(W("Order"), order);
    return order;
  }

  Otpf::CDataMgr m_data;
};

TEST_F(WaterMarkUserDefTest, SavesUnderTheHexNameInOrderAndClosesGapsOnDelete) {
  Otpf::CWaterMarkUserDef store(m_data);
  std::vector<WString> names;
  EXPECT_EQ(store.GetNames(names), S_OK);
  EXPECT_TRUE(names.empty());
  EXPECT_EQ(store.GetCount(), 0u);
  EXPECT_EQ(store.DeleteAll(), S_OK);

  for (const WCHAR* name : {W("abc"), W("two"), W("three")}) ASSERT_EQ(store.Save(m_data, name), S_OK);
  EXPECT_EQ(Order(W("006100620063")), 0u);
  ASSERT_EQ(store.GetNames(names), S_OK);
  EXPECT_EQ(names, (std::vector<WString>{W("abc"), W("two"), W("three")}));
  ASSERT_EQ(store.Save(m_data, W("two")), S_OK);  // an existing name keeps its place
  EXPECT_EQ(store.GetCount(), 3u);

  ASSERT_EQ(store.Delete(W("abc")), S_OK);
  ASSERT_EQ(store.GetNames(names), S_OK);
  EXPECT_EQ(names, (std::vector<WString>{W("two"), W("three")}));
  EXPECT_EQ(store.Delete(W("abc")), E_FAIL);
  EXPECT_EQ(store.DeleteAll(), S_OK);
  EXPECT_EQ(store.GetCount(), 0u);
}

TEST_F(WaterMarkUserDefTest, LoadSetsTheFeaturesAndIsModifiedSeesAChange) {
  Otpf::CWaterMarkUserDef store(m_data);
  Set("wmType", "Text");
  ASSERT_EQ(Mgr().SetOptionWide("wmText", W("MINE")), S_OK);
  ASSERT_EQ(Mgr().SetOptionInt("wmAngle", 30), S_OK);
  Set("wmBorder", "Square");
  ASSERT_EQ(store.Save(m_data, W("Mine")), S_OK);

  ASSERT_EQ(Mgr().SetOptionWide("wmText", W("other")), S_OK);
  ASSERT_EQ(Mgr().SetOptionInt("wmAngle", 0), S_OK);
  Set("wmBorder", "Off");
  EXPECT_EQ(store.Load(m_data, W("Absent")), E_FAIL);
  ASSERT_EQ(store.Load(m_data, W("Mine")), S_OK);
  WString text;
  ASSERT_EQ(Mgr().GetOptionWide("wmText", text), S_OK);
  EXPECT_EQ(text, W("MINE"));
  EXPECT_EQ(Current("wmAngle"), "30");
  EXPECT_EQ(Current("wmBorder"), "Square");
  ASSERT_EQ(Mgr().GetOptionWide("wmName", text), S_OK);
  EXPECT_EQ(text, W("Mine"));
  EXPECT_FALSE(store.IsModified(m_data));
  ASSERT_EQ(Mgr().SetOptionInt("wmAngle", 31), S_OK);
  EXPECT_TRUE(store.IsModified(m_data));
  EXPECT_EQ(store.SaveOrRevert(m_data, true), S_OK);
  EXPECT_EQ(Current("wmAngle"), "30");
}

TEST_F(WaterMarkUserDefTest, TheSlotsOfWatermarkBoundNewNames) {
  Otpf::CWaterMarkUserDef store(m_data);
  std::list<std::string> slots;
  ASSERT_EQ(Mgr().GetOptionNameList("Watermark", slots, 0), S_OK);
  const DWORD limit = store.GetMaxCount(m_data);
  ASSERT_EQ(limit, slots.size() - 1);
  for (DWORD i = 0; i < limit; ++i) ASSERT_EQ(store.Save(m_data, W("w") + Otpf::Utf8ToWide(std::to_string(i))), S_OK);
  EXPECT_EQ(store.Save(m_data, W("one more")), E_FAIL);
  EXPECT_EQ(store.Save(m_data, W("w0")), S_OK);
  EXPECT_EQ(store.GetCount(), limit);
  EXPECT_EQ(store.Save(m_data, WString(64, u'n')), E_FAIL);  // too long for its key
}


TEST_F(WaterMarkUserDefTest, ABitmapLoadedUnderPostScriptLeavesTheTransparentLayer) {
  ASSERT_NO_FATAL_FAILURE(OpenManager(ottest::kSamplePsDriver, true));
  m_data.SetDeviceModelMgr(&Mgr());
  m_data.SetPrinter(Printer());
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
  for (const Case& c : {Case{"Text", W("Logo"), "Background"}, Case{"Bitmap", W("Logo"), "Transparency"},
                        Case{"Text", W("Words"), "Transparency"}}) {
    Set("wmType", c.typeBefore);
    Set("WatermarkOptions", "Transparency");
    ASSERT_EQ(store.Load(m_data, c.name), S_OK);
    EXPECT_EQ(Current("WatermarkOptions"), c.layer) << c.typeBefore;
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
  explicit DescribedList(Otpf::CDeviceDescription_PlugIn* description, const std::string& name) {
    manager.description = description;
    optionNames = {"A"};
    attributes = {{{"A", "*Name:"}, name}};
  }
  Otpf::IDeviceModelMgr* GetDeviceModelMgr() override { return &manager; }
  Manager manager;
};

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
    threads.emplace_back([&, i] {
      predefined[i] = Otpf::CWaterMarkPreDef::ForDescription(one);
      user[i] = Otpf::CWaterMarkUserDef::ForDescription(one);
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (size_t i = 1; i < predefined.size(); ++i) {
    EXPECT_EQ(predefined[i], predefined[0]);
    EXPECT_EQ(user[i], user[0]);
  }
  EXPECT_EQ(predefined[0]->GetNames(), std::vector<WString>{W("One")});
  const auto otherList = Otpf::CWaterMarkPreDef::ForDescription(other);
  EXPECT_EQ(otherList->GetNames(), std::vector<WString>{W("Other")});
  EXPECT_NE(Otpf::CWaterMarkUserDef::ForDescription(other), user[0]);
  EXPECT_EQ(Otpf::CWaterMarkPreDef::ForDescription(one), predefined[0]);
  // Without a description a list is made for the caller alone.
  PredefinedList loose;
  loose.optionNames = {"A"};
  loose.attributes = {{{"A", "*Name:"}, "Loose"}};
  EXPECT_EQ(Otpf::CWaterMarkPreDef::ForDescription(loose)->GetNames(), std::vector<WString>{W("Loose")});
  EXPECT_NE(Otpf::CWaterMarkPreDef::ForDescription(loose), Otpf::CWaterMarkPreDef::ForDescription(loose));
  Otpf::CAttributeCache_Singleton::ForgetDescription(first);
  Otpf::CAttributeCache_Singleton::ForgetDescription(second);
}

}  // namespace
