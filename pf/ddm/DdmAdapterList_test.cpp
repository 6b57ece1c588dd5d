/*
 * Checks how registered adapters share and serve item ids, what the base adapter answers by
 * itself, and which adapters CDdmItems makes for a given "PDLKind". TaggedAdapter answers reads
 * with its own tag, so a value read through the list tells which adapter was asked. The factory
 * tests set up a model double first, then call CreateAdapters, then look at the ids in the
 * resulting list. The options have to be in the double before CreateAdapters runs, because the set
 * of adapters depends on them.
 */
#include "pf/ddm/DdmAdapterList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "pf/ddm/DdmAdapter.h"
#include "pf/ddm/DdmAdapterFactory.h"
#include "pf/ddm/DdmFeature.h"
#include "pf/ddm/DdmTestSupport.h"
#include "tests/support/MachineRoot.h"

namespace {

using namespace Otpf;

// An adapter with fixed ids that answers every value read with its tag and
// records its destruction.
class TaggedAdapter : public CDdmAdapter {
 public:
  // The base gets a null manager, which works here because none of the overrides below asks for
  // one.
  TaggedAdapter(std::vector<WORD> ids, LONG tag, std::vector<LONG>* destroyed = nullptr)
      : CDdmAdapter(nullptr, kDdmInteger, 4), m_ids(std::move(ids)), m_tag(tag), m_destroyed(destroyed) {}
  ~TaggedAdapter() override {
    // The vector belongs to the test and must outlive the adapter, since this write happens during
    // destruction.
    if (m_destroyed != nullptr) m_destroyed->push_back(m_tag);
  }
  void GetIds(std::vector<WORD>& ids) override { ids.insert(ids.end(), m_ids.begin(), m_ids.end()); }
  HRESULT GetValue(const DEVMODEW*, DWORD, WORD, LONG* value) override {
    *value = m_tag;
    return S_OK;
  }
  bool GetValueList(WORD, std::vector<LONG>& values) override {
    values.push_back(m_tag);
    return true;
  }

 private:
  std::vector<WORD> m_ids;
  LONG m_tag;
  std::vector<LONG>* m_destroyed;
};

TEST(DdmAdapterListTest, TheFirstClaimWinsAndBothAreListed) {
  // Declared outside the inner block so that it still exists when the list goes and the adapters'
  // destructors append to it.
  std::vector<LONG> destroyed;
  {
    CDdmAdapterList list;
    list.Register(std::make_unique<TaggedAdapter>(std::vector<WORD>{0, 0x10, 0x11}, 1, &destroyed));
    list.Register(std::make_unique<TaggedAdapter>(std::vector<WORD>{0x11, 0x12}, 2, &destroyed));
    LONG value = 0;
    // Both adapters claim 0x11 and the one registered first answers, so the value is 1. 0x12
    // belongs to the second adapter alone and gives 2.
    EXPECT_EQ(list.GetDdmValue(nullptr, 0, 0x11, &value), S_OK);
    EXPECT_EQ(value, 1);
    EXPECT_EQ(list.GetDdmValue(nullptr, 0, 0x12, &value), S_OK);
    EXPECT_EQ(value, 2);
    // The first adapter does claim 0, yet the lookup finds nothing for it: id 0 can be listed but
    // not served.
    EXPECT_EQ(list.Find(0), nullptr);
    // The 7 put in beforehand shows that the ids are appended. They come in registration order,
    // with 0 kept and 0x11 listed twice, once for each claim.
    std::vector<WORD> ids{7};
    list.GetDdmIds(ids);
    EXPECT_EQ(ids, (std::vector<WORD>{7, 0, 0x10, 0x11, 0x11, 0x12}));
    EXPECT_EQ(list.Count(), 2u);
  }
  // The list owns its adapters: closing the block destroys each one once, and in the order of
  // registration.
  EXPECT_EQ(destroyed, (std::vector<LONG>{1, 2}));
}

TEST(DdmAdapterListTest, AnIdThatNoAdapterServes) {
  CDdmAdapterList list;
  list.Register(std::make_unique<TaggedAdapter>(std::vector<WORD>{0x10}, 1));
  // A value that no adapter here would give, so the check after the failed read proves the output
  // was left alone.
  LONG value = 5;
  EXPECT_EQ(list.GetDdmValue(nullptr, 0, 0x20, &value), E_FAIL);
  EXPECT_EQ(value, 5);
  EXPECT_EQ(list.SetDdmValue(nullptr, 0, 0x20, 1), E_FAIL);
  EXPECT_EQ(list.SetDdmStringA(nullptr, 0, 0x20, "a", 1), E_FAIL);
  const WCHAR* text = nullptr;
  EXPECT_EQ(list.GetDdmStringCached(nullptr, 0, 0x20, &text), E_FAIL);
  char buffer[8];
  // The length is input and output. For an unserved id it keeps the caller's 8 and is not replaced
  // by a needed size.
  DWORD length = sizeof buffer;
  EXPECT_EQ(list.GetDdmStringA(nullptr, 0, 0x20, buffer, &length), E_FAIL);
  EXPECT_EQ(length, sizeof buffer);
  LOGFONTW wide{};
  LOGFONTA narrow{};
  EXPECT_EQ(list.SetDdmRecordW(0x20, &wide), E_FAIL);
  EXPECT_EQ(list.SetDdmRecordA(0x20, &narrow), E_FAIL);
  EXPECT_EQ(list.GetDdmRecordW(0x20, &wide), E_FAIL);
  EXPECT_EQ(list.GetDdmRecordA(0x20, &narrow), E_FAIL);
  DWORD storageClass = 9;
  EXPECT_EQ(list.GetDdmValueKind(0x20, &storageClass), 0u);
  EXPECT_EQ(storageClass, 9u);
  std::vector<LONG> values{1, 2, 3};
  // The list is emptied even though the call fails, so a caller loses what the vector held before.
  EXPECT_FALSE(list.GetDdmValueList(0x20, values));
  EXPECT_TRUE(values.empty());
  // A served id's list is emptied before the adapter appends.
  values = {1, 2, 3};
  EXPECT_TRUE(list.GetDdmValueList(0x10, values));
  EXPECT_EQ(values, (std::vector<LONG>{1}));
  // The base operations an adapter does not offer.
  EXPECT_EQ(list.SetDdmValue(nullptr, 0, 0x10, 1), E_FAIL);
  EXPECT_EQ(list.GetDdmRecordW(0x10, &wide), E_FAIL);
  EXPECT_EQ(list.GetDdmStringCached(nullptr, 0, 0x10, &text), E_FAIL);
}

TEST(DdmAdapterTest, BaseKindsAndSizes) {
  // The bytes member goes into the constructor. GetValueKind should return size, which counts
  // characters for texts, and GetValueInfo should report infoBytes.
  struct Case {
    LONG kind;
    DWORD bytes;
    DWORD size;
    DWORD storageClass;
    DWORD infoBytes;
  };
  // A pick-one item reports 4 whatever size it was given, here 99. A text of 65 bytes has 32 whole
  // characters and is reported as 64 bytes, so the odd byte is dropped. A font record is 60 even
  // when constructed with 0, and the unknown kind 7 has size 0.
  const Case cases[] = {{kDdmPickOne, 99, 4, 0, 4}, {kDdmInteger, 0, 4, 0, 4},   {kDdmText, 64, 32, 1, 64},
                        {kDdmText, 65, 32, 1, 64},  {kDdmLogfont, 0, 60, 2, 60}, {7, 10, 0, 0, 0}};
  for (const Case& c : cases) {
    // GetIds is the sole override, so the answers checked below come from the base class.
    struct Sized : CDdmAdapter {
      Sized(LONG kind, DWORD bytes) : CDdmAdapter(nullptr, kind, bytes) {}
      void GetIds(std::vector<WORD>&) override {}
    } adapter(c.kind, c.bytes);
    DWORD storageClass = 9;
    EXPECT_EQ(adapter.GetValueKind(1, &storageClass), c.size) << c.kind;
    // For the unknown kind the base still writes storage class 0 over the 9. CDdmAdapter_SimpleMap
    // differs: it leaves the output untouched for an item it does not know.
    EXPECT_EQ(storageClass, c.storageClass) << c.kind;
    // Filled beforehand to show that the base clears the name: it succeeds without having a
    // feature to report.
    std::string feature = "x";
    LONG kind = -1;
    DWORD bytes = 0;
    EXPECT_TRUE(adapter.GetValueInfo(1, feature, &kind, &bytes));
    EXPECT_TRUE(feature.empty());
    EXPECT_EQ(kind, c.kind);
    EXPECT_EQ(bytes, c.infoBytes) << c.kind;
  }
}

TEST(DdmAdapterTest, OptionAvailability) {
  ddmtest::ItemModelDouble model;
  model.AddFeature("WatermarkOptions", {"Foreground", "Background"});
  struct Probe : CDdmAdapter {
    explicit Probe(IDeviceModelMgr* manager) : CDdmAdapter(manager, kDdmPickOne, 4) {}
    void GetIds(std::vector<WORD>&) override {}
  } adapter(&model);
  // Both the feature and the option must exist. An unknown feature counts as not available, just
  // like an unknown option.
  EXPECT_TRUE(adapter.IsOptionAvailable("WatermarkOptions", "Background"));
  EXPECT_FALSE(adapter.IsOptionAvailable("WatermarkOptions", "Transparency"));
  EXPECT_FALSE(adapter.IsOptionAvailable("Unknown", "Background"));
}

// The catalogue over a manager double: which rows exist for which kind.
class DdmFactoryTest : public ottest::MachineRootTest {
 protected:
  // Builds the model and the adapters afresh for one kind and returns a copy of the ids, which
  // outlives both. A null kind leaves "PDLKind" out of the double, which is the unreadable case.
  std::vector<WORD> Ids(const char* pdlKind) {
    ddmtest::ItemModelDouble model;
    if (pdlKind != nullptr) model.options["PDLKind"] = pdlKind;
    model.options["pfsst_ImagerType"] = "Mono";
    CDdmItems items(&model);
    items.CreateAdapters();
    std::vector<WORD> ids;
    items.Adapters().GetDdmIds(ids);
    return ids;
  }
  static bool Has(const std::vector<WORD>& ids, WORD id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); }
};

TEST_F(DdmFactoryTest, RowsByPdlKind) {
  const WORD always[] = {0x14B, 0x1DA, 0x507, 0x53A, 0x1453, 0x1442, 0x1C0, 0x1C2};
  struct Kind {
    const char* pdlKind;
    bool profile;
    bool separators;
  };
  // For the ids checked here an unreadable kind gets the same rows as "RZL": the profile ids
  // without the separators. "PS" is the reverse, and "PCL" has both groups.
  for (const Kind& kind : {Kind{"RZL", true, false}, Kind{"PS", false, true}, Kind{"PCL", true, true},
                           Kind{nullptr, true, false}}) {
    SCOPED_TRACE(kind.pdlKind != nullptr ? kind.pdlKind : "(unreadable)");
    const std::vector<WORD> ids = Ids(kind.pdlKind);
    for (WORD id : always) EXPECT_TRUE(Has(ids, id)) << id;
    EXPECT_EQ(Has(ids, 0x518), kind.profile);
    EXPECT_EQ(Has(ids, 0x519), kind.profile);
    EXPECT_EQ(Has(ids, 0x521), kind.separators);
    EXPECT_EQ(Has(ids, 0x1B9), kind.separators);
    EXPECT_EQ(Has(ids, 0x50B), kind.separators);
    EXPECT_EQ(Has(ids, 0x50C), kind.separators);
  }
  EXPECT_TRUE(DdmRowApplies(DdmRowCondition::kRzl, "RZL"));
  EXPECT_FALSE(DdmRowApplies(DdmRowCondition::kRzl, "PCL"));
  // An empty kind counts as not being "PS", so such a row applies when the kind is unknown.
  EXPECT_TRUE(DdmRowApplies(DdmRowCondition::kNotPs, ""));
}

TEST_F(DdmFactoryTest, TheItemAdaptersFollowTheirConditions) {
  const WORD always[] = {0x6,   0x13,  0x1BD, 0x14,   0x15,  0xE,   0xA,   0x9,    0x102,  0x3,
                         0x101, 0x200C, 0x701, 0x103, 0x12A, 0x12D, 0x156, 0x157,  0x742,  0x1441,
                         0x2011, 0x2015, 0x1411, 0x1C3, 0x1C4, 0x550, 0x1,   0x2,    0x158,  0x146,
                         0x145, 0x528, 0x720F, 0x11F, 0x120, 0x188, 0x193, 0x740, 0x7260, 0x725D, 0x7273};
  const WORD notPs[] = {0x1421, 0x1406, 0x14E, 0x150, 0x111, 0x181, 0x167, 0x556, 0x108};
  struct Kind {
    const char* pdlKind;
    bool notPs;
    bool negative;
    bool icm;
  };
  // The negative item 0x721F belongs to "PS" and the colour item 0x125 to "RZL". "PCL" has
  // neither, so not being "PS" is not enough to get 0x125.
  for (const Kind& kind : {Kind{"RZL", true, false, true}, Kind{"PS", false, true, false}, Kind{"PCL", true, false, false}}) {
    SCOPED_TRACE(kind.pdlKind);
    const std::vector<WORD> ids = Ids(kind.pdlKind);
    for (WORD id : always) EXPECT_TRUE(Has(ids, id)) << std::hex << id;
    for (WORD id : notPs) EXPECT_EQ(Has(ids, id), kind.notPs) << std::hex << id;
    EXPECT_EQ(Has(ids, 0x721F), kind.negative);
    EXPECT_EQ(Has(ids, 0x125), kind.icm);
    // One output size adapter for each language; the security-marking
    // handler's own paper adapters are never made here.
    EXPECT_EQ(std::count(ids.begin(), ids.end(), 0x106), 1);
  }
}

TEST_F(DdmFactoryTest, AdaptersAreMadeOnceAndTheDescriptionWins) {
  // The double receives a plain pointer to this description, so the owner is declared first and is
  // destroyed after the items that use it.
  auto description = ddmtest::LoadDescriptionText(R"(
*Feature: PDLKind
{
    *DefaultOption: RZL
    *Option: RZL
    {
    }
}
*Feature: MyOffset
{
    *DdmMap: 0x14B
    *DefaultOption: Plain
    *Option: Plain
    {
        *DdmMap: 40
    }
}
)");
  ddmtest::ItemModelDouble model;
  model.UseDescription(description.get());
  model.AddFeature("OffsetStacking", {"OffsetPerJob"});
  CDdmItems items(&model);
  // The double gets the address of the list while it is still empty. CreateAdapters fills that
  // same list, so the pointer need not be set again.
  model.items = &items.Adapters();
  EXPECT_FALSE(items.AdaptersMade());
  items.CreateAdapters();
  ASSERT_TRUE(items.AdaptersMade());
  const size_t count = items.Adapters().Count();
  CDdmFeature* table = items.ItemTable();
  // A second call must change nothing. CDdmAdapter_SimpleMap keeps the table as a plain pointer,
  // so the table has to stay the same object for as long as its adapter is registered.
  items.CreateAdapters();
  EXPECT_EQ(items.Adapters().Count(), count);
  EXPECT_EQ(items.ItemTable(), table);

  LONG value = 0;
  // The default option "Plain" carries the number 40, so reading 40 shows that the description's
  // adapter was asked before the built-in one. The count of 2 below shows that the built-in one is
  // still registered behind it.
  EXPECT_EQ(items.Adapters().GetDdmValue(nullptr, 0, 0x14B, &value), S_OK);
  EXPECT_EQ(value, 40);
  std::vector<WORD> ids;
  items.Adapters().GetDdmIds(ids);
  EXPECT_EQ(std::count(ids.begin(), ids.end(), 0x14B), 2);
  // The table adapter still serves the other item of its pair.
  EXPECT_EQ(items.Adapters().GetDdmValue(nullptr, 0, 0x1DA, &value), S_OK);
  EXPECT_EQ(value, 0);
}

TEST_F(DdmFactoryTest, NoDescriptionMakesTheBuiltInAdaptersOnly) {
  ddmtest::ItemModelDouble model;
  CDdmItems items(&model);
  items.CreateAdapters();
  EXPECT_TRUE(items.AdaptersMade());
  // With no description to claim 0x14B, the adapter found here is a built-in one.
  EXPECT_NE(items.Adapters().Find(0x14B), nullptr);
  const auto catalogue = GetDdmCatalogue();
  EXPECT_EQ(catalogue.front().number, 1);
}

}  // namespace
