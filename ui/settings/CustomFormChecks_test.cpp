// The add and share checks of the custom form dialog over stores of chosen
// fullness and access, and the dimming of Delete and the size boxes.

#include "ui/settings/CustomFormChecks.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "pf/constraint/CstMessageCatalogue.h"
#include "pf/constraint/FinalSolutionsInfo.h"
#include "pf/constraint/WhyCstInfo.h"
#include "pf/model/CstActionCode.h"
#include "ui/controls/ControlsTestSupport.h"

namespace customformcheckstest {

// A forms front whose figures and forms the test sets.
class TableForms : public Otpf::CForm {
 public:
  size_t CountLocalForms() override { return local; }
  size_t CountCommonForms() override { return common; }
  DWORD GetMaxLocalForms(Otpf::IDataMgr*) override { return maxLocal; }
  DWORD GetMaxCommonForms(Otpf::IDataMgr*) override { return maxCommon; }
  DWORD CanAccessFormDatabase() override { return access; }
  // The first form with the key wins. A miss returns false and leaves the record as the caller
  // passed it.
  bool FindFormByKey(const std::string& key, Otpf::PaperFormRecord& record) override {
    for (const Otpf::PaperFormRecord& form : forms)
      if (form.key == key) {
        record = form;
        return true;
      }
    return false;
  }
  bool CanModifyForm(const Otpf::PaperFormRecord& record, DWORD level) override {
    // Kind 2 may be changed at every level, any other kind only at level 3 and only without flags
    // 2. So OTC_1 (1, 0) passes at 3 but not at 2, and OTC_2 (1, 2) fails even at 3.
    return record.kind == 2 || (level == 3 && record.flags != 2);
  }

  // By default both stores are empty with room for five forms and the access is 3, so a test sets
  // only the figure it is about.
  size_t local = 0;
  size_t common = 0;
  DWORD maxLocal = 5;
  DWORD maxCommon = 5;
  DWORD access = 3;
  std::vector<Otpf::PaperFormRecord> forms;
};

// Sets only what the tests tell forms apart by; the other fields of the record keep their
// defaults.
Otpf::PaperFormRecord Form(const char* key, DWORD kind, DWORD flags) {
  Otpf::PaperFormRecord record;
  record.key = key;
  record.kind = kind;
  record.flags = flags;
  return record;
}

// Gives each test its own manager, data and forms front. The handlers take pointers to them, so a
// test can change a figure or option after building a handler and ask again.
class CustomFormChecksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_manager.AddFeature("AddCustomForm", {"Off", "On"});
    m_manager.AddFeature("ShareCustomForm", {"On", "Off"});
    m_manager.AddFeature("CustomFormListView", {"None"});
    // This value is reached through a function and lives outside the fixture, so a test that
    // leaves it at "Off" would otherwise pass that on to the next one.
    Otpf::DefaultShareValue() = "On";
  }

  // Must stay ahead of m_data, whose initialiser takes its address: members are built in this
  // order and destroyed in reverse, so the manager outlives the data.
  ottest::FakeDeviceModelMgr m_manager;
  ottest::ControlsDataMgr m_data{&m_manager};
  TableForms m_forms;
};

// The six cases of the stores' room: what a change of add or share sets off.
TEST_F(CustomFormChecksTest, TheAddAndShareChoicesStayWithinTheStores) {
  struct Row {
    const char* what;
    size_t local, common;
    DWORD access;
    const char* add;  // the current values
    const char* share;
    const char* feature;  // the change
    const char* option;
    DWORD code;
    const char* message;
    const char* target;  // "ShareCustomForm=Off" or ""
    const char* defaultShare;
  };
  // Five is the maximum TableForms reports, so 5 means a full store and 0 an empty one. With both
  // full, WARNING_100 refuses the add whatever the share value is, and no switch of sharing is
  // proposed.
  const Row rows[] = {
      {"local store full, share off while adding", 5, 0, 3, "On", "On", "ShareCustomForm", "Off", Otpf::CST_NOTALLOW,
       "WARNING_100", "", "On"},
      {"common store full, add while sharing", 0, 5, 3, "Off", "On", "AddCustomForm", "On", Otpf::CST_SELECTION,
       "WARNING_99", "ShareCustomForm=Off", "Off"},
      {"both full, add", 5, 5, 3, "Off", "Off", "AddCustomForm", "On", Otpf::CST_NOTALLOW, "WARNING_100", "", "On"},
      {"both full, add while sharing", 5, 5, 3, "Off", "On", "AddCustomForm", "On", Otpf::CST_NOTALLOW, "WARNING_100",
       "", "On"},
      {"spooler not writable", 0, 0, 1, "Off", "On", "AddCustomForm", "On", Otpf::CST_SILENTCHANGE, "",
       "ShareCustomForm=Off", "On"},
      {"room in both", 0, 0, 3, "Off", "On", "AddCustomForm", "On", Otpf::CST_NORMAL, "", "", "On"},
      {"common store full, add while local", 0, 5, 3, "Off", "Off", "AddCustomForm", "On", Otpf::CST_NORMAL, "", "",
       "Off"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // A row may leave "Off" behind, as the second one does, so the default is put back before each
    // check.
    Otpf::DefaultShareValue() = "On";
    m_forms.local = row.local;
    m_forms.common = row.common;
    m_forms.access = row.access;
    m_manager.options["AddCustomForm"] = row.add;
    m_manager.options["ShareCustomForm"] = row.share;
    Otpf::CCstHandler_AddCustomForm handler(&m_data.handlerTable, &m_data, &m_forms);
    // A new result for each row keeps the targets of one row out of the next.
    Otpf::CWhyCstInfo why;
    handler.CheckSelectionAndReset(0, 0, row.feature, row.option, why);
    EXPECT_EQ(why.GetActionCode(), row.code);
    EXPECT_EQ(why.GetText(), row.message);
    std::string target;
    // Targets are joined without a separator, so a row matches only if it has exactly the one
    // expected target, or none for "". A second target would run on and fail the comparison.
    for (const auto& entry : why.GetTargets()) target += entry.name + "=" + entry.value;
    EXPECT_EQ(target, row.target);
    EXPECT_EQ(Otpf::DefaultShareValue(), row.defaultShare);
  }
}

// The named warnings come from the dialog's creator; other names from the plain
// one.
TEST_F(CustomFormChecksTest, TheCreatorMakesTheTwoWarnings) {
  Otpf::CCstMessageCreator_AddCustomForm creator(&m_data, WString(), nullptr);
  // The creator hands back a raw pointer that the caller must delete, hence the unique_ptr.
  const std::unique_ptr<Otpf::CCstMessage> ninetyNine(creator.CreateForAction(4, "WARNING_99"));
  const std::unique_ptr<Otpf::CCstMessage> hundred(creator.CreateForAction(6, "WARNING_100"));
  const std::unique_ptr<Otpf::CCstMessage> other(creator.CreateForAction(6, "Something"));
  EXPECT_NE(dynamic_cast<Otpf::CCstMessage_99*>(ninetyNine.get()), nullptr);
  EXPECT_NE(dynamic_cast<Otpf::CCstMessage_100*>(hundred.get()), nullptr);
  // The cast also gives null for a null message, so the check after it is needed to show that a
  // message was made at all.
  EXPECT_EQ(dynamic_cast<Otpf::CCstMessage_100*>(other.get()), nullptr);
  EXPECT_NE(other, nullptr);
}

TEST_F(CustomFormChecksTest, AddingWithTheCommonStoreFullSwitchesSharingOff) {
  m_forms.common = 5;
  m_manager.options["ShareCustomForm"] = "On";
  Otpf::CCstHandler_AddCustomForm handler(&m_data.handlerTable, &m_data, &m_forms);
  Otpf::CFinalSolutionsInfo solutions;
  // The call returns true with and without a conflict; only the contents of the solutions tell the
  // two cases apart.
  ASSERT_TRUE(handler.FindSolutions(0, 0, "AddCustomForm", "On", solutions));
  EXPECT_TRUE(solutions.Contains("ShareCustomForm", "Off"));

  m_forms.common = 0;
  // A second container, since the first still holds the switch to "Off" and would make the next
  // check fail.
  Otpf::CFinalSolutionsInfo none;
  ASSERT_TRUE(handler.FindSolutions(0, 0, "AddCustomForm", "On", none));
  EXPECT_FALSE(none.Contains("ShareCustomForm", "Off"));
}

// Delete and the size boxes by the access (1, 2, 3) and the store of the
// selected form; the share box by access and room.
TEST_F(CustomFormChecksTest, DeleteAndTheSizeBoxesAreDimmedForFormsTheUserMayNotChange) {
  // A form of kind 1 that can be changed at access 3, one of kind 1 locked by flags 2, and one of
  // kind 2 that can be changed at every access.
  m_forms.forms = {Form("OTC_1", 1, 0), Form("OTC_2", 1, 2), Form("OTL_1", 2, 0)};
  struct Row {
    DWORD access;
    const char* selected;
    // In both states 0 leaves the control usable and 9 dims it.
    DWORD deleteState;
    DWORD sizeState;
  };
  // Delete and the size boxes part ways in two rows: OTC_1 at access 2 and OTC_2 at access 3 can
  // be deleted but not resized. CanModifyForm refuses both, which fits the dimmed size boxes.
  // "None" matches no form and leaves both controls usable even at access 1.
  const Row rows[] = {
      {1, "OTC_1", 9, 9}, {1, "OTL_1", 0, 0}, {2, "OTC_1", 0, 9}, {2, "OTC_2", 9, 9},
      {2, "OTL_1", 0, 0}, {3, "OTC_1", 0, 0}, {3, "OTC_2", 0, 9}, {1, "None", 0, 0},
  };
  // Both handlers outlive all the rows while access and selection change beneath them, so they
  // have to read the current values on each call.
  Otpf::CCstHandler_DeleteCustomForm deleteHandler(&m_data.handlerTable, &m_data, &m_forms);
  Otpf::CCstHandler_Decimal_CustomForm sizeHandler(&m_data.handlerTable, &m_data, &m_forms);
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.access) + " " + row.selected);
    m_forms.access = row.access;
    m_manager.options["CustomFormListView"] = row.selected;
    EXPECT_EQ(deleteHandler.GetFeatureState("DeleteCustomForm"), row.deleteState);
    EXPECT_EQ(sizeHandler.GetFeatureState("CustomFormWidth"), row.sizeState);
  }
  // A hidden control stays hidden.
  m_data.handlerTable.featureCodes["DeleteCustomForm"] = 10;
  // The same access and form gave 9 in the first row, so a result of 10 shows that the stored
  // state wins over the dimming.
  m_forms.access = 1;
  m_manager.options["CustomFormListView"] = "OTC_1";
  EXPECT_EQ(deleteHandler.GetFeatureState("DeleteCustomForm"), 10u);
}

TEST_F(CustomFormChecksTest, TheShareBoxIsDimmedWhereSharingCannotBeChosen) {
  Otpf::CCstHandler_ShareCustomForm handler(&m_data.handlerTable, &m_data, &m_forms);
  EXPECT_EQ(handler.GetFeatureState("ShareCustomForm"), 0u);
  m_forms.access = 1;
  EXPECT_EQ(handler.GetFeatureState("ShareCustomForm"), 9u);
  // Access goes back to 3 so that the full common store alone can cause the dimming that follows.
  m_forms.access = 3;
  m_forms.common = 5;
  m_manager.options["AddCustomForm"] = "On";
  EXPECT_EQ(handler.GetFeatureState("ShareCustomForm"), 9u);
  // With adding off, the full common store no longer counts and the box is usable again.
  m_manager.options["AddCustomForm"] = "Off";
  EXPECT_EQ(handler.GetFeatureState("ShareCustomForm"), 0u);
}

}  // namespace customformcheckstest
