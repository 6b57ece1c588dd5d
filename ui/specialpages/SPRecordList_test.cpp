#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pf/common/TextHelpers.h"
#include "tests/support/SpecialPagesEncoder.h"
#include "ui/common/SystemUIInfo.h"
#include "ui/specialpages/SPStore.h"
#include "ui/specialpages/SPTestSupport.h"
#include "ui/specialpages/SP_ListViewDisplayInfo.h"

namespace {

using ottest::MakeCover;
using ottest::MakeException;
using ottest::MakeInsert;
using ottest::SpecialPagePaper;

std::string Hex(const BYTE* bytes, size_t size) { return Otpf::BytesToHex(bytes, static_cast<UINT32>(size)); }

class SPRecordListTest : public ::testing::Test {
 protected:
  // The written value: its meaningful bytes as hex, the rest checked zero.
  std::string Written(size_t meaningful) {
    unsigned size = 0;
    const BYTE* bytes = m_list.WriteRecords(&size);
    EXPECT_NE(bytes, nullptr);
    EXPECT_EQ(size, Otpf::kSpecialPagesValueSize);
    if (bytes == nullptr || size != Otpf::kSpecialPagesValueSize) return {};
    for (size_t i = meaningful; i < size; ++i)
      if (bytes[i] != 0) {
        ADD_FAILURE() << "byte " << i << " is not zero";
        break;
      }
    return Hex(bytes, meaningful);
  }
  bool Load(const std::vector<BYTE>& value) { return m_list.LoadRecords(&m_data, value.data(), value.size()); }

  ottest::FakeDeviceModelMgr m_manager;
  ottest::SpecialPagesDataMgr m_data{&m_manager};
  Otpf::CSP_ListViewDisplayInfo m_list;
};

TEST_F(SPRecordListTest, AnEmptyListWritesItsCountTheEndByteAndZeros) {
  m_list.LoadValueMaps(&m_data);
  EXPECT_EQ(Written(5), "0000000000");
  // Those bytes empty a list that held others, without a selection.
  m_list.PlaceElement(MakeInsert(3));
  unsigned size = 0;
  const BYTE* bytes = m_list.WriteRecords(&size);
  ASSERT_NE(bytes, nullptr);
  const std::vector<BYTE> one(bytes, bytes + size);
  Otpf::CSP_ListViewDisplayInfo other;
  m_data.summary = one;
  ASSERT_TRUE(other.LoadFromSummary(&m_data));
  ASSERT_EQ(other.GetElements().size(), 1u);
  other.SetChanged(false);
  m_data.summary.assign(8283, 0);
  ASSERT_TRUE(other.LoadFromSummary(&m_data));
  EXPECT_TRUE(other.GetElements().empty());
  EXPECT_TRUE(other.IsChanged());
  EXPECT_TRUE(other.HasNoSelection());
}

// Hex of the records by hand: a front cover on A3 printed on both sides, two
// inserts after page 3 and the range 5-9, all on white plain paper (A4 for
// the pages), 297 x 210 mm custom size.
constexpr char kFourRecords[] =
    "04000000"                              // four elements
    "010e01" "0800" "0100" "03" "00" "01" "9a0b" "3408"  // front cover
    "031100" "0900" "0100" "00" "01" "0100" "0300" "9a0b" "3408"  // insert after 3
    "031100" "0900" "0100" "00" "01" "0100" "0300" "9a0b" "3408"  // and another
    "0410" "0900" "0100" "ff" "01" "0500" "0900" "9a0b" "3408"  // pages 5-9
    "00";

TEST_F(SPRecordListTest, CoverInsertsAndARangeWriteTheirRecordsInListOrder) {
  SpecialPagePaper a3;
  a3.size = "A3";
  m_list.LoadValueMaps(&m_data);
  m_list.PlaceElement(MakeCover(Otpf::kSPFrontCover, "FrontOnly", a3, "Both"));
  m_list.PlaceElement(MakeInsert(3));
  m_list.PlaceElement(MakeInsert(3));
  m_list.PlaceElement(MakeException(5, 9));
  const size_t meaningful = 4 + 14 + 17 + 17 + 16 + 1;
  EXPECT_EQ(Written(meaningful), kFourRecords);

  // Read back, the same elements in the same order, the first one selected
  // when loaded from the settings.
  unsigned size = 0;
  const BYTE* bytes = m_list.WriteRecords(&size);
  m_data.summary.assign(bytes, bytes + size);
  Otpf::CSP_ListViewDisplayInfo read;
  EXPECT_TRUE(read.LoadFromSummary(&m_data));
  EXPECT_EQ(read.GetDecodedRecordCount(), 4);
  ASSERT_EQ(read.GetElements().size(), 4u);
  auto want = m_list.GetElements().begin();
  for (const auto& element : read.GetElements()) EXPECT_FALSE(element->IsDifferentFrom((want++)->get()));
  EXPECT_TRUE(read.GetElements().front()->IsSelected());
  EXPECT_EQ(m_manager.options["CoverOptions"], "FrontOnly");
  EXPECT_TRUE(read.IsChanged());
}

TEST_F(SPRecordListTest, TheSameBytesAgainRebuildNothingAndKeepTheUndo) {
  std::vector<BYTE> value(Otpf::kSpecialPagesValueSize, 0);
  DWORD count = static_cast<DWORD>(value.size());
  ASSERT_EQ(Otpf::HexToBytes(kFourRecords, value.data(), &count), S_OK);
  ASSERT_TRUE(Load(value));
  m_list.SaveUndoSnapshot();
  m_list.GetElements().back()->SetItemState(Otpf::kSPItemSelected);
  EXPECT_FALSE(Load(value));
  EXPECT_EQ(m_list.GetUndoList().size(), 4u);
  EXPECT_TRUE(m_list.GetElements().back()->IsSelected());
  // A shorter value is another value, even with the same records.
  EXPECT_TRUE(Load(std::vector<BYTE>(value.begin(), value.begin() + 4 + 14 + 17 + 17 + 16 + 1)));
  EXPECT_EQ(m_list.GetElements().size(), 4u);
  EXPECT_TRUE(m_list.GetUndoList().empty());
  // Another value rebuilds.
  m_list.SaveUndoSnapshot();
  value[7] = 9;  // the cover on A4
  EXPECT_TRUE(Load(value));
  EXPECT_TRUE(m_list.GetUndoList().empty());
  EXPECT_EQ(m_list.GetElements().front()->GetPaperSize(), "A4");
}

TEST_F(SPRecordListTest, MalformedAndOversizedValuesLoadAsAnEmptyList) {
  Otpf::SpecialPageEntry insert;
  insert.type = Otpf::kSpecialPageInsert;
  insert.value1 = 1;
  insert.value2 = 3;
  const std::vector<BYTE> good = ottest::SpecialPagesEncoder().Add(insert).Value();
  std::vector<BYTE> oversized = good;
  oversized.resize(Otpf::kSpecialPagesValueSize + 1, 0);
  std::vector<BYTE> wrongLength = good;
  wrongLength[5] = 3;  // the insert's length byte below its fields
  struct Case {
    const char* what;
    std::vector<BYTE> value;
  } cases[] = {
      {"a record of type 7", ottest::SpecialPagesEncoder().Add(insert).Raw({7, 14}).Raw(std::vector<BYTE>(12, 0)).Value()},
      {"a cut record", std::vector<BYTE>(good.begin(), good.end() - 5)},
      {"a wrong length byte", wrongLength},
      {"one byte longer than a record list", oversized},
      {"far longer", std::vector<BYTE>(100000, 3)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Otpf::CSP_ListViewDisplayInfo list;
    ASSERT_TRUE(list.LoadRecords(&m_data, good.data(), good.size()));
    ASSERT_EQ(list.GetElements().size(), 1u);
    EXPECT_TRUE(list.LoadRecords(&m_data, c.value.data(), c.value.size()));
    EXPECT_TRUE(list.GetElements().empty());
    EXPECT_EQ(list.GetDecodedRecordCount(), 0);
    // What the list writes then is its own 8,283 bytes.
    unsigned size = 0;
    ASSERT_NE(list.WriteRecords(&size), nullptr);
    EXPECT_EQ(size, Otpf::kSpecialPagesValueSize);
  }
  // From the settings: a stored value longer than a record list is not read
  // into the list's bytes.
  m_data.summary.assign(9000, 1);
  EXPECT_TRUE(m_list.LoadFromSummary(&m_data));
  EXPECT_TRUE(m_list.GetElements().empty());
  EXPECT_TRUE(m_list.HasRecordBuffer());
}

// The later option takes the number; the earlier one, left without a
// number, cannot be stored as itself and is not added.
TEST_F(SPRecordListTest, TwoOptionsWithOneNumberReadBackAsTheLaterOne) {
  for (const char* feature : {"SPPaperColor", "SPPaperColor2nd"})
    m_manager.optionAttributes[{feature, "Blue", "*Value:"}] = {"1"};  // White's number
  m_list.LoadValueMaps(&m_data);
  EXPECT_EQ(Otpf::CSP_ListViewDisplayInfo::FindByteValue(m_list.GetValueMaps().paperColor, "Blue"), 1);
  SpecialPagePaper blue;
  blue.color = "Blue";
  m_list.PlaceElement(MakeInsert(2, blue));
  unsigned size = 0;
  const BYTE* bytes = m_list.WriteRecords(&size);
  ASSERT_NE(bytes, nullptr);
  EXPECT_EQ(bytes[4 + 5], 1);
  const std::vector<BYTE> one(bytes, bytes + size);
  bytes = nullptr;
  Otpf::CSP_ListViewDisplayInfo read;
  ASSERT_TRUE(read.LoadRecords(&m_data, one.data(), one.size()));
  ASSERT_EQ(read.GetElements().size(), 1u);
  EXPECT_EQ(read.GetElements().front()->GetPaperColor(), "Blue");
  EXPECT_FALSE(m_list.IsWritable(*MakeInsert(2))) << "white paper would be stored as blue";
  EXPECT_TRUE(m_list.IsWritable(*MakeInsert(2, blue)));
}

TEST_F(SPRecordListTest, NumbersAndKeywordsMapBothWays) {
  m_list.LoadValueMaps(&m_data);
  const Otpf::SPValueMaps& maps = m_list.GetValueMaps();
  bool found = true;
  EXPECT_EQ(Otpf::CSP_ListViewDisplayInfo::FindShortValue(maps.paperSize, "A3"), 8);
  EXPECT_EQ(Otpf::CSP_ListViewDisplayInfo::FindShortValue(maps.paperSize, "B5", &found), 0);
  EXPECT_FALSE(found);
  EXPECT_EQ(Otpf::CSP_ListViewDisplayInfo::GetShortValueOption(maps.paperSize, 9), "A4");
  EXPECT_EQ(Otpf::CSP_ListViewDisplayInfo::GetShortValueOption(maps.paperSize, 77), "");
  EXPECT_EQ(Otpf::CSP_ListViewDisplayInfo::GetByteValueOption(maps.exceptionDuplex, 255), "None");
  EXPECT_EQ(Otpf::CSP_ListViewDisplayInfo::FindByteValue(maps.units, "Inches"), 2);
}

TEST_F(SPRecordListTest, AListTheValueCannotHoldIsNotWritten) {
  m_list.LoadValueMaps(&m_data);
  m_list.PlaceElement(MakeInsert(1));
  unsigned size = 0;
  // 487 inserts need 4 + 487 x 17 + 1 bytes, more than the value holds.
  for (int i = 0; i < 486; ++i) m_list.PlaceElement(MakeInsert(2));
  EXPECT_EQ(m_list.WriteRecords(&size), nullptr);
  EXPECT_EQ(size, 0u);
  m_list.GetElements().pop_back();
  // 486 fit.
  const BYTE* bytes = m_list.WriteRecords(&size);
  ASSERT_NE(bytes, nullptr);
  EXPECT_EQ(bytes[0] | (bytes[1] << 8), 486);
}

// Each sheet has its own store, and each store its own lists by key.
TEST(SPStoreTest, ListsAreTheSheetsAndTheKeys) {
  Otui::CSystemUIInfo first(nullptr, nullptr, nullptr, Otui::kSheetKindDocument);
  Otui::CSystemUIInfo second(nullptr, nullptr, nullptr, Otui::kSheetKindDocument);
  Otpf::CSpecialPagesStore* store = Otpf::GetSpecialPagesStore(&first);
  ASSERT_NE(store, nullptr);
  EXPECT_EQ(Otpf::GetSpecialPagesStore(&first), store);
  const int jobKey = Otpf::kSPJobListKey;
  const int savedKey = Otpf::kSPSavedSettingsListKey;
  Otpf::CSP_ListViewDisplayInfo* job = Otpf::FindOrCreateSpecialPagesList(store, &jobKey);
  Otpf::CSP_ListViewDisplayInfo* saved = Otpf::FindOrCreateSpecialPagesList(store, &savedKey);
  Otpf::CSP_ListViewDisplayInfo* otherJob = Otpf::GetJobSpecialPagesList(&second);
  ASSERT_NE(job, nullptr);
  EXPECT_EQ(Otpf::GetJobSpecialPagesList(&first), job);
  EXPECT_NE(saved, job);
  EXPECT_NE(otherJob, job);
  EXPECT_EQ(job->GetConstraintMgr(), first.spConstraints.get()) << "the sheet's constraint manager";

  // Loading a saved setting into key 1 leaves the sheet's list alone, and
  // one sheet's list the other's.
  ottest::FakeDeviceModelMgr manager;
  ottest::SpecialPagesDataMgr data(&manager);
  job->LoadValueMaps(&data);
  job->PlaceElement(MakeInsert(4));
  const std::vector<BYTE> value = ottest::SpecialPagesEncoder().Value();
  ASSERT_TRUE(saved->LoadRecords(&data, value.data(), value.size()));
  EXPECT_EQ(job->GetElements().size(), 1u);
  EXPECT_TRUE(otherJob->GetElements().empty());
  EXPECT_EQ(Otpf::GetSpecialPagesStore(nullptr), nullptr);
  EXPECT_EQ(Otpf::FindOrCreateSpecialPagesList(store, nullptr), nullptr);
}

}  // namespace
