// The edit dialog's list of saved settings over the sample MultiOffice
// 4500's store: "Previous" and "2-sided booklet" are the driver's.

#include "ui/settings/FavoriteDataCache.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "pf/common/TextHelpers.h"
#include "pf/manager/DataMgrImpl.h"
#include "pf/model/DataQueries.h"
#include "ui/display/DisplayTestSupport.h"

namespace {

// The sheet's data manager with the features the sheet keeps about the
// saved setting last applied.
class SelectionDataMgr : public Otpf::CDataMgr {
 public:
  // The handlers are shared with the sheet's manager, which is kept by reference and must outlive
  // this object.
  explicit SelectionDataMgr(Otpf::IDataMgr& real) : m_real(real) {
    SetDeviceModelMgr(real.GetDeviceModelMgr());
    SetLayoutHandler(real.GetLayoutHandler());
    SetConstraintHandler(real.GetConstraintHandler());
    SetResourceHandler(real.GetResourceHandler());
  }
  HANDLE GetPrinter() override { return m_real.GetPrinter(); }
  // Answers from the map only for names already in it; other features take the base class's path
  // through the shared handlers.
  HRESULT GetOptionString(const std::string& feature, std::string& option) override {
    const auto it = current.find(feature);
    if (it == current.end()) return CDataMgr::GetOptionString(feature, option);
    option = Otpf::WideToUtf8(it->second);
    return S_OK;
  }
  HRESULT SetOption(const char* feature, const char* option, DWORD* result) override {
    // The null tests come first because the lookup builds a string from the feature name, which
    // must not be null.
    if (feature == nullptr || option == nullptr || current.count(feature) == 0)
      return CDataMgr::SetOption(feature, option, result);
    current[feature] = Otpf::Utf8ToWide(option);
    return S_OK;
  }
  // The keys present here decide which features are intercepted. The starting values describe a
  // changed sheet with no setting selected, so a new cache starts at index 0.
  std::map<std::string, WString> current = {{"IsFavoriteChanged", W("True")}, {"FavoriteCurrentSelName", W("")}};

 private:
  Otpf::IDataMgr& m_real;
};

class FavoriteDataCacheTest : public ottest::SampleSheetTest {
 protected:
  void SetUp() override {
    ottest::SampleSheetTest::SetUp();
    OpenSampleSheet();
    m_data = std::make_unique<SelectionDataMgr>(m_object->DataMgr());
    // Two settings of the user's after the driver's two.
    Otpf::CUICmd_Favorite command(m_data.get());
    // Added in this order, they take indexes 2 and 3 behind the driver's two, which the tests
    // below rely on.
    for (const WCHAR* name : {W("Draft"), W("Letters")}) {
      ASSERT_TRUE(command.AddEntry(name));
      ASSERT_TRUE(command.WriteComment(name, W("mine")));
    }
    // The one value "Draft" holds. It differs from the default "Off", so a read that reached the
    // store can be told from one that fell back.
    ASSERT_TRUE(command.WriteValue(W("Draft"), "TonerSave", W("On")));
  }
  void TearDown() override {
    // Released before the sheet closes, since it refers to the sheet's own data manager.
    m_data.reset();
    CloseSampleSheet();
    ottest::SampleSheetTest::TearDown();
  }
  // Leaves the store flag false, which is what makes the cache treat the entry as read from a
  // file.
  static std::unique_ptr<Otpf::CFavoriteEntry> Imported(const WString& name,
                                                          std::map<std::string, WString> values = {}) {
    auto entry = std::make_unique<Otpf::CFavoriteEntry>();
    entry->name = entry->keyName = name;
    entry->values = std::move(values);
    return entry;
  }
  std::vector<WString> Keys(const Otpf::CFavoriteDataCache& cache) {
    std::vector<WString> keys;
    cache.CollectKeys(keys);
    return keys;
  }
  std::unique_ptr<SelectionDataMgr> m_data;
};

TEST_F(FavoriteDataCacheTest, StartsOnTheSettingLastAppliedAndUnchanged) {
  struct Case {
    const WCHAR* changed;
    const WCHAR* selected;
    INT32 index;
  } const cases[] = {
      {W("False"), W("Letters"), 3},
      {W("True"), W("Letters"), 0},
      {W(""), W("Letters"), 0},
      {W("False"), W("Nobody"), 0},
  };
  for (const Case& c : cases) {
    m_data->current["IsFavoriteChanged"] = c.changed;
    m_data->current["FavoriteCurrentSelName"] = c.selected;
    // Built anew for each case, because the starting index is chosen only in the constructor.
    Otpf::CFavoriteDataCache cache(m_data.get());
    EXPECT_EQ(cache.GetCurrentIndex(), c.index) << Otpf::WideToUtf8(c.changed);
    EXPECT_EQ(Keys(cache), (std::vector<WString>{W("Previous"), W("2-sided booklet"), W("Draft"), W("Letters")}));
  }
}

TEST_F(FavoriteDataCacheTest, AnImportedEntryUnderAKnownNameBecomesCurrent) {
  Otpf::CFavoriteDataCache cache(m_data.get());
  // Neither 0 nor the index of an added entry, so an index left alone can be told from one that
  // was reset or moved.
  cache.SetCurrentIndex(1);
  cache.AddEntry(Imported(W("New")));
  EXPECT_EQ(cache.GetCurrentIndex(), 1);
  cache.AddEntry(Imported(W("Draft")));
  // "New" took index 4, so the second "Draft" sits at 5 and becomes current although the stored
  // one at 2 has the same name.
  EXPECT_EQ(cache.GetCurrentIndex(), 5);
  EXPECT_EQ(cache.IndexOf(W("Draft")), 2) << "the first of that name";
  // An unknown name gives the same 0 as the first entry, which is why the separate membership test
  // is checked as well.
  EXPECT_EQ(cache.IndexOf(W("Unknown")), 0);
  EXPECT_FALSE(cache.Contains(W("Unknown")));
}

TEST_F(FavoriteDataCacheTest, ValuesOfStoredImportedAndExternalFeatures) {
  Otpf::CFavoriteDataCache cache(m_data.get());
  cache.AddEntry(Imported(W("File"), {{"Copies", W("0x10")}, {"Collate", W("-1")}}));
  // "File" was not listed before, so adding it did not make it current and the index has to be set
  // by hand.
  cache.SetCurrentIndex(cache.IndexOf(W("File")));
  struct Case {
    const char* feature;
    UINT32 value;
    bool isDefault;
  } const ints[] = {{"Copies", 16, false}, {"Collate", 4294967295u, false}};
  for (const Case& c : ints) {
    UINT32 value = 0;
    // Starts as the opposite of the expected result, so the check fails if the call leaves it
    // unwritten.
    bool isDefault = true;
    ASSERT_TRUE(cache.GetInt(c.feature, value, isDefault));
    EXPECT_EQ(value, c.value) << c.feature;
    EXPECT_EQ(isDefault, c.isDefault) << c.feature;
  }
  // A feature the file did not name reads as its default, unmarked.
  WString value;
  bool isDefault = false;
  ASSERT_TRUE(cache.GetWide("TonerSave", value, isDefault));
  EXPECT_EQ(value, W("Off"));
  EXPECT_TRUE(isDefault);

  // An external feature the setting does not hold reads as the model's.
  std::list<std::string> features;
  GetFeatureNameList(*m_data, features);
  for (const std::string& feature : features) {
    if (!cache.IsExternalFeature(feature)) continue;
    WString model;
    GetOptionWide(*m_data, feature, model);
    // The current entry is still the imported "File", whose values do not include this feature, so
    // the answer has to come from the model.
    ASSERT_TRUE(cache.GetWide(feature, value, isDefault));
    EXPECT_EQ(value, model) << feature;
    break;
  }

  // A stored entry renamed in the dialog keeps reading the store.
  cache.SetCurrentIndex(cache.IndexOf(W("Draft")));
  // Only the current name changes. The stored name is still "Draft", and the reads below go by
  // that one.
  cache.Current()->keyName = W("Draft renamed");
  ASSERT_TRUE(cache.GetWide("TonerSave", value, isDefault));
  EXPECT_EQ(value, W("On"));
  EXPECT_FALSE(isDefault);
  std::map<std::string, WString> values;
  ASSERT_TRUE(cache.GetValues(values));
  // Only what the setting itself holds is listed; features that read as defaults are left out.
  EXPECT_EQ(values, (std::map<std::string, WString>{{"TonerSave", W("On")}}));

  // The driver's setting gives its option attributes.
  cache.SetCurrentIndex(cache.IndexOf(W("2-sided booklet")));
  // A stored entry's values are added to the map passed in. Without this, the "On" left from
  // "Draft" could satisfy the toner check below.
  values.clear();
  ASSERT_TRUE(cache.GetValues(values));
  EXPECT_EQ(values["Duplex"], W("DuplexLongEdge"));
  EXPECT_EQ(values["TonerSave"], W("On"));
}

TEST_F(FavoriteDataCacheTest, DeletingRemovesTheEntryShownAndOnlyItsOwnStoredSetting) {
  // Selects the setting that is deleted last, so that the change of selection can be seen at the
  // end.
  m_data->current["FavoriteCurrentSelName"] = W("Letters");
  Otpf::CFavoriteDataCache cache(m_data.get());
  Otpf::CUICmd_Favorite command(m_data.get());

  // An imported copy under a stored name goes alone.
  cache.AddEntry(Imported(W("Letters")));
  // The copy is current at 4, while a search by name would give the stored "Letters" at 3.
  // Deletion therefore has to go by index.
  ASSERT_EQ(cache.GetCurrentIndex(), 4);
  EXPECT_TRUE(cache.DeleteCurrent());
  EXPECT_EQ(Keys(cache), (std::vector<WString>{W("Previous"), W("2-sided booklet"), W("Draft"), W("Letters")}));
  EXPECT_TRUE(command.HasEntry(W("Letters")));

  // The driver's own stay.
  cache.SetCurrentIndex(1);
  // Leaving a driver's setting in place also counts as success, so the unchanged list size below
  // is what shows that nothing was removed.
  EXPECT_TRUE(cache.DeleteCurrent());
  EXPECT_EQ(Keys(cache).size(), 4u);

  // The stored one goes from the store too, and the sheet's selection falls
  // back to the driver's default setting.
  cache.SetCurrentIndex(3);
  // Index 3 is the stored "Letters", now the only entry of that name.
  EXPECT_TRUE(cache.DeleteCurrent());
  EXPECT_FALSE(command.HasEntry(W("Letters")));
  // The selection is rewritten because it named the deleted setting. "Previous" also heads the
  // list, hence the index 0 below.
  EXPECT_EQ(m_data->current["FavoriteCurrentSelName"], W("Previous"));
  EXPECT_EQ(cache.GetCurrentIndex(), 0);
  EXPECT_EQ(Keys(cache), (std::vector<WString>{W("Previous"), W("2-sided booklet"), W("Draft")}));
}

}  // namespace
