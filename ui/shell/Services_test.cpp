/*
 * Checks the functions that RegisterDisplayServices puts into the display services, reaching them
 * through GetDisplayServices as the display framework does. Each test registers them afresh and
 * then calls them with a data manager double and a sheet. Job lists are fetched per sheet, so a
 * second sheet stands beside the first to show that a call changes or reads only the list of the
 * sheet it is given.
 */
#include "ui/shell/Services.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/SpecialPagesEncoder.h"
#include "ui/display/DisplayServices.h"
#include "ui/common/SystemUIInfo.h"
#include "ui/specialpages/SPStore.h"
#include "ui/specialpages/SPTestSupport.h"

namespace {

class ServicesTest : public ::testing::Test {
 protected:
  void SetUp() override { Otui::RegisterDisplayServices(); }
  // The services are set through a free function and outlive the fixture; an empty set keeps this
  // test's functions from reaching the next one.
  void TearDown() override { Otpf::SetDisplayServices({}); }

  ottest::FakeDeviceModelMgr m_manager;
  ottest::SpecialPagesDataMgr m_data{&m_manager};
  Otui::CSystemUIInfo m_sheet{nullptr, nullptr, nullptr, Otui::kSheetKindDocument};
  Otui::CSystemUIInfo m_otherSheet{nullptr, nullptr, nullptr, Otui::kSheetKindDocument};
};

// The reset empties the sheet's own list, loaded from the settings first,
// and hands back the empty record to store; the other sheet's list stays.
TEST_F(ServicesTest, TheResetEmptiesTheSheetsJobList) {
  Otpf::SpecialPageEntry insert;
  insert.type = Otpf::kSpecialPageInsert;
  insert.value1 = 1;
  insert.value2 = 4;
  m_data.summary = ottest::SpecialPagesEncoder().Add(insert).Value();
  Otpf::CSP_ListViewDisplayInfo* other = Otpf::GetJobSpecialPagesList(&m_otherSheet);
  // Both sheets read the same settings, so the other list's entry can only survive the reset if
  // the lists are separate objects.
  other->LoadFromSummary(&m_data);
  ASSERT_EQ(other->GetElements().size(), 1u);

  const Otpf::DisplayServices services = Otpf::GetDisplayServices();
  ASSERT_TRUE(services.resetJobSpecialPages);
  std::vector<BYTE> record;
  EXPECT_TRUE(services.resetJobSpecialPages(m_data, &m_sheet, record));
  ASSERT_EQ(record.size(), Otpf::kSpecialPagesValueSize);
  EXPECT_EQ(record, std::vector<BYTE>(Otpf::kSpecialPagesValueSize, 0));
  Otpf::CSP_ListViewDisplayInfo* list = Otpf::GetJobSpecialPagesList(&m_sheet);
  EXPECT_TRUE(list->GetElements().empty());
  EXPECT_EQ(list->GetLastOperation(), Otpf::kSPOperationDeleteAll);
  EXPECT_EQ(list->GetUndoList().size(), 1u) << "the reset can be undone";
  EXPECT_EQ(other->GetElements().size(), 1u);

  // Nothing left to empty, or no sheet: nothing to store.
  record.clear();
  EXPECT_FALSE(services.resetJobSpecialPages(m_data, &m_sheet, record));
  EXPECT_FALSE(services.resetJobSpecialPages(m_data, nullptr, record));
  EXPECT_TRUE(record.empty());
}

TEST_F(ServicesTest, AnEditOfSeveralKeepsThePageLists) {
  const Otpf::DisplayServices services = Otpf::GetDisplayServices();
  ASSERT_TRUE(services.excludeSpecialPagesFeatures);
  const std::vector<std::string> all = {"SPPaperSize", "InsertPages", "ExceptionPages"};
  std::vector<std::string> features = all;
  services.excludeSpecialPagesFeatures(m_data, &m_sheet, features);
  EXPECT_EQ(features, all) << "no edit open";

  Otpf::CSP_ListViewDisplayInfo* list = Otpf::GetJobSpecialPagesList(&m_sheet);
  // Editing several takes both parts: more than one selected insert, and the pending edit
  // operation set below.
  list->PlaceElement(ottest::MakeInsert(2, {}, 1, "Off", Otpf::kSPItemSelected));
  list->PlaceElement(ottest::MakeInsert(3, {}, 1, "Off", Otpf::kSPItemSelected));
  const int edit = Otpf::kSPOperationEdit;
  list->SetPendingOperation(&edit);
  // The edit is pending on m_sheet's list only, so asking for the other sheet must leave the
  // features complete.
  services.excludeSpecialPagesFeatures(m_data, &m_otherSheet, features);
  EXPECT_EQ(features, all) << "another sheet's edit";
  services.excludeSpecialPagesFeatures(m_data, &m_sheet, features);
  EXPECT_EQ(features, std::vector<std::string>{"SPPaperSize"});
}

}  // namespace
