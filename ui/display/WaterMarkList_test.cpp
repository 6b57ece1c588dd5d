// The watermark list over the sample family's description and the user's
// registry: the predefined watermarks first, then the user's; selecting,
// saving and deleting through the "wm" features.

#include "ui/display/WaterMarkList.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "pf/common/CurrentUserRegAccess.h"
#include "pf/common/TextHelpers.h"
#include "pf/manager/DataMgrImpl.h"
#include "pf/model/ModelQueries.h"
#include "tests/support/MachineRoot.h"
#include "tests/support/SampleManager.h"

namespace {

class WaterMarkListTest : public ottest::MachineRootTest, protected ottest::SampleManager {
 protected:
  // The base fixture is set up before the manager is opened, and TearDown goes the other way
  // round, closing the manager first. Setting the manager and printer on m_data ties the list to
  // the same model that the tests read and change through Mgr().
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
  WString Wide(const std::string& feature) {
    WString text;
    EXPECT_EQ(Otpf::GetOptionWide(Mgr(), feature, text), S_OK) << feature;
    return text;
  }
  LOGFONTW Font() {
    LOGFONTW font{};
    // The size goes in as the room in the buffer; the zeroed font keeps the later comparisons
    // defined even if the read fails.
    DWORD size = sizeof(font);
    EXPECT_EQ(Mgr().GetBinaryValue("wmLogfont", reinterpret_cast<BYTE*>(&font), &size), S_OK);
    return font;
  }
  // A watermark of the user's, made as the editor makes one.
  void Make(Otpf::CWaterMarkList& list, const WString& name, LONG angle) {
    // Save stores whatever features are current, so the text and angle are set first. They stay in
    // the model afterwards, which is why tests that need a known current watermark call Select
    // after Make.
    ASSERT_EQ(Otpf::SetOptionWide(Mgr(), "wmText", name + W(" text")), S_OK);
    ASSERT_EQ(Otpf::SetOptionInt(Mgr(), "wmAngle", angle), S_OK);
    ASSERT_EQ(list.Save(m_data, name), S_OK);
  }

  Otpf::CDataMgr m_data;
};

// In the description's order, since the lists are compared element by element.
const std::vector<WString> kPredefined = {W("Confidential"), W("Draft"), W("Copy"), W("Received")};

TEST_F(WaterMarkListTest, PredefinedFirstThenTheUsersInTheirOrder) {
  Otpf::CWaterMarkList list(m_data);
  std::vector<WString> names;
  ASSERT_EQ(list.GetNames(names), S_OK);
  EXPECT_EQ(names, kPredefined);
  EXPECT_EQ(list.GetCount(), 4u);
  EXPECT_EQ(list.GetMaxUserCount(m_data), 10u);
  // The 4 predefined names and the 10 that the user's store takes.
  EXPECT_EQ(list.GetMaxCount(m_data), 14u);

  ASSERT_NO_FATAL_FAILURE(Make(list, W("Mine"), 30));
  ASSERT_NO_FATAL_FAILURE(Make(list, W("mine"), 31));  // another watermark: case counts
  ASSERT_EQ(list.GetNames(names), S_OK);
  std::vector<WString> expected = kPredefined;
  expected.insert(expected.end(), {W("Mine"), W("mine")});
  EXPECT_EQ(names, expected);
  EXPECT_EQ(list.GetCount(), 6u);
  EXPECT_TRUE(list.IsUserDefined(W("mine")));
  // Two spellings are stored by now, yet a third that differs only in case is still unknown.
  EXPECT_FALSE(list.IsUserDefined(W("MINE")));
  EXPECT_TRUE(list.Exists(W("Draft")));
  EXPECT_FALSE(list.Exists(WString()));
}

TEST_F(WaterMarkListTest, SelectingLoadsADefinitionOrLeavesNoWatermark) {
  Otpf::CWaterMarkList list(m_data);
  ASSERT_EQ(list.Select(m_data, W("Draft")), S_OK);
  EXPECT_EQ(Wide("wmName"), W("Draft"));
  EXPECT_EQ(Wide("wmText"), W("DRAFT"));
  EXPECT_EQ(Current("wmAngle"), "45");

  // What the painter gets of it.
  Otpf::WatermarkRecord record{};
  // Read through the same manager, so this shows that Select changed the model itself and not just
  // something inside the list.
  ASSERT_TRUE(Otpf::CWatermarkInfo(Mgr()).GetWatermark(record));
  EXPECT_EQ(WString(record.text), W("DRAFT"));
  EXPECT_EQ(record.angle, 45);

  // Selected straight after "Draft", so the angle must fall from 45 to 0: values of the earlier
  // watermark may not show through.
  ASSERT_EQ(list.Select(m_data, W("Received")), S_OK);
  EXPECT_EQ(Current("wmType"), "TimeStamp");
  EXPECT_EQ(Current("wmTimeFormat"), "WeekdayAndDate");
  EXPECT_EQ(Current("wmPosition"), "RightBottom");
  EXPECT_EQ(Current("wmBorder"), "Square");
  EXPECT_EQ(Current("wmAngle"), "0");
  // The font is held as one binary value, so weight, pitch and face name are checked on the
  // structure read back whole.
  EXPECT_EQ(Font().lfWeight, 700);
  EXPECT_EQ(Font().lfPitchAndFamily, 34);
  EXPECT_EQ(WString(Font().lfFaceName), W("Arial"));

  ASSERT_NO_FATAL_FAILURE(Make(list, W("Mine"), 30));
  ASSERT_EQ(list.Select(m_data, W("Mine")), S_OK);
  EXPECT_EQ(Wide("wmName"), W("Mine"));
  EXPECT_EQ(Wide("wmText"), W("Mine text"));
  EXPECT_EQ(Current("wmAngle"), "30");

  // Neither the empty name nor an unknown one leaves anything of the last
  // watermark in the settings, even though the sample description has no
  // watermark editor whose reset would clear it.
  for (const WString& name : {WString(), WString(W("draft"))}) {
    // Selected again in each pass so that there is something to clear: the angle has to go from 30
    // back to 45 and the text from "Mine text" to empty. "draft" counts as unknown because only
    // "Draft" is predefined.
    ASSERT_EQ(list.Select(m_data, W("Mine")), S_OK);
    EXPECT_EQ(list.Select(m_data, name), name.empty() ? S_OK : E_FAIL);
    EXPECT_EQ(Wide("wmName"), WString());
    EXPECT_EQ(Wide("wmText"), WString());
    EXPECT_EQ(Current("wmAngle"), "45");
    EXPECT_EQ(Current("wmType"), "Text");
    EXPECT_EQ(Current("wmBorder"), "Off");
  }
}

TEST_F(WaterMarkListTest, APredefinedNameComesFirstWhenTheUserHasItToo) {
  Otpf::CWaterMarkList list(m_data);
  ASSERT_NO_FATAL_FAILURE(Make(list, W("Theirs"), 10));
  // A name the description took up after the user had saved it.
  WString key;
  Otpf::GetUserRegistryBaseKey(key, Printer());
  // Save refuses a predefined name, so the entry is written straight into the user's registry.
  Otpf::CCurrentUserRegAccess copy(key + W("\\WaterMark\\00440072006100660074"));  // "Draft"
  ASSERT_TRUE(copy.SetDword(W("Order"), 1));
  ASSERT_TRUE(copy.SetString(W("wmText"), W("mine")));
  // The list was made before the entry was written, so the lookup has to notice registry changes
  // made after construction.
  EXPECT_TRUE(list.IsUserDefined(W("Draft")));
  ASSERT_EQ(list.Select(m_data, W("Draft")), S_OK);
  // Both stores hold the name with different texts, so the text tells which one was loaded:
  // "DRAFT" from the description, "mine" from the user.
  EXPECT_EQ(Wide("wmText"), W("DRAFT"));
}

TEST_F(WaterMarkListTest, OnlyTheUsersOwnAreSavedAndDeleted) {
  Otpf::CWaterMarkList list(m_data);
  EXPECT_EQ(list.Save(m_data, W("Draft")), E_FAIL);
  EXPECT_EQ(list.Save(m_data, WString()), E_FAIL);
  EXPECT_EQ(list.GetCount(), 4u);
  // A current watermark is needed here so that the refused deletions below can be seen to leave it
  // alone.
  ASSERT_EQ(list.Select(m_data, W("Draft")), S_OK);
  EXPECT_EQ(list.Delete(m_data, W("Draft")), E_FAIL);
  EXPECT_EQ(Wide("wmName"), W("Draft"));
  EXPECT_EQ(list.Delete(m_data, WString()), E_FAIL);
  EXPECT_EQ(list.Delete(m_data, W("Absent")), E_FAIL);
  EXPECT_EQ(Wide("wmName"), W("Draft"));

  ASSERT_NO_FATAL_FAILURE(Make(list, W("Mine"), 30));
  ASSERT_EQ(list.Select(m_data, W("Mine")), S_OK);
  // Deleting the current watermark also resets its features: the angle returns from 30 to 45.
  ASSERT_EQ(list.Delete(m_data, W("Mine")), S_OK);
  EXPECT_FALSE(list.IsUserDefined(W("Mine")));
  EXPECT_EQ(Wide("wmName"), WString());
  EXPECT_EQ(Current("wmAngle"), "45");

  // With none of the user's left, deleting them all still clears the
  // current watermark.
  ASSERT_EQ(list.Select(m_data, W("Copy")), S_OK);
  ASSERT_EQ(list.DeleteAllUser(m_data), S_OK);
  EXPECT_EQ(Wide("wmName"), WString());
  EXPECT_EQ(list.GetCount(), 4u);
}

TEST_F(WaterMarkListTest, AChangedUserWatermarkIsStoredOrPutBack) {
  Otpf::CWaterMarkList list(m_data);
  ASSERT_NO_FATAL_FAILURE(Make(list, W("Mine"), 30));
  ASSERT_EQ(list.Select(m_data, W("Mine")), S_OK);
  // The baseline: directly after Select the features equal the stored values.
  EXPECT_FALSE(list.IsCurrentModified(m_data));
  ASSERT_EQ(Otpf::SetOptionInt(Mgr(), "wmAngle", 60), S_OK);
  EXPECT_TRUE(list.IsCurrentModified(m_data));
  // Reverting reads from the store, so the edited 60 gives way to the saved 30.
  ASSERT_EQ(list.ResolveCurrentModified(m_data, true), S_OK);
  EXPECT_EQ(Current("wmAngle"), "30");
  ASSERT_EQ(Otpf::SetOptionInt(Mgr(), "wmAngle", 60), S_OK);
  // This time the 60 is written over the stored 30, and the comparison that follows finds no
  // difference any more.
  ASSERT_EQ(list.ResolveCurrentModified(m_data, false), S_OK);
  EXPECT_FALSE(list.IsCurrentModified(m_data));
  ASSERT_EQ(list.Select(m_data, W("Draft")), S_OK);
  // An edit that would count as a modification if the current watermark were one of the user's.
  ASSERT_EQ(Otpf::SetOptionInt(Mgr(), "wmAngle", 10), S_OK);
  // A predefined watermark is never the user's to store.
  EXPECT_FALSE(list.IsCurrentModified(m_data));
  EXPECT_EQ(list.ResolveCurrentModified(m_data, false), E_FAIL);
}

}  // namespace
