#include "pf/devmode/DriverCustomizeInfo.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include <windows.h>
#include <winspool.h>
#include "pf/common/PrinterData.h"
#include "tests/support/MachineRoot.h"
#include "tests/support/ModelDoubles.h"
#include "tests/support/SamplePrinter.h"

namespace {

using Otpf::CDriverCustomizeInfo;
using Otpf::IsOptionAllowedByCustomization;

constexpr WCHAR kValue[] = W("CustomizedDriver");

TEST(DriverCustomizeInfoTest, TheKindComesFromTheDescription) {
  struct Case {
    std::map<std::string, std::string> globals;
    DWORD kind;
  };
  const Case cases[] = {
      {{}, 0},
      {{{"*PDCTID:", "OT-1234"}}, 1},
      {{{"*PDCTID:", "OT-1234"}, {"*CustomizedDriver:", "True"}}, 1},  // the tool id wins
      {{{"*PDCTID:", ""}, {"*CustomizedDriver:", "True"}}, 2},
      {{{"*CustomizedDriver:", "True"}}, 2},
      {{{"*CustomizedDriver:", "true"}}, 0},  // exactly "True"
      {{{"*CustomizedDriver:", "False"}}, 0},
  };
  for (const Case& c : cases) {
    ottest::FakeDeviceModelMgr manager;
    manager.attributes.globals = c.globals;
    ottest::FakeLiteAccess lite;
    lite.attributes.globals = c.globals;
    CDriverCustomizeInfo throughManager(&manager, nullptr, nullptr);
    CDriverCustomizeInfo throughLite(nullptr, &lite, nullptr);
    for (CDriverCustomizeInfo* info : {&throughManager, &throughLite}) {
      bool known = false;
      EXPECT_EQ(info->IsCustomized(&known), c.kind != 0) << c.kind;
      EXPECT_TRUE(known);
      EXPECT_EQ(info->GetKind(), c.kind);
    }
  }
}

TEST(DriverCustomizeInfoTest, TheManagerIsAskedBeforeTheLightAccessAndOnlyOnce) {
  ottest::FakeDeviceModelMgr manager;
  manager.attributes.globals = {{"*CustomizedDriver:", "True"}};
  ottest::FakeLiteAccess lite;
  lite.attributes.globals = {{"*PDCTID:", "OT-1234"}};
  CDriverCustomizeInfo info(&manager, &lite, nullptr);
  EXPECT_TRUE(info.IsCustomized());
  EXPECT_TRUE(info.IsCustomized());
  EXPECT_EQ(info.GetKind(), CDriverCustomizeInfo::kCustomizedBuild);
  EXPECT_EQ(manager.globalReads, (std::vector<std::string>{"*PDCTID:", "*CustomizedDriver:"}));
  EXPECT_TRUE(lite.globalReads.empty());

  std::string text;
  EXPECT_EQ(CDriverCustomizeInfo(nullptr, nullptr, nullptr).GetDescriptionValue("*PDCTID:", text), E_FAIL);
}

class DriverCustomizePrinterTest : public ottest::MachineRootTest {
 protected:
  void SetUp() override { ASSERT_EQ(ottest::InstallSamplePrinter(W("MF")), ERROR_SUCCESS); }
};

TEST_F(DriverCustomizePrinterTest, WithoutADescriptionTheSavedKindIsRead) {
  const ottest::ScopedPrinter printer(W("MF"));

  // Nothing saved yet: the kind cannot be obtained.
  CDriverCustomizeInfo unsaved(nullptr, nullptr, printer.Get());
  bool known = true;
  EXPECT_FALSE(unsaved.IsCustomized(&known));
  EXPECT_FALSE(known);
  EXPECT_FALSE(unsaved.Save());

  // What the description says goes to the printer data ...
  ottest::FakeDeviceModelMgr manager;
  manager.attributes.globals = {{"*CustomizedDriver:", "True"}};
  ASSERT_TRUE(CDriverCustomizeInfo(&manager, nullptr, printer.Get()).Save());
  DWORD stored = 0;
  ASSERT_TRUE(Otpf::ReadPrinterDataDword(printer.Get(), nullptr, kValue, stored));
  EXPECT_EQ(stored, CDriverCustomizeInfo::kCustomizedBuild);

  // ... where a failed load is tried again, and a fresh object finds it.
  EXPECT_TRUE(unsaved.IsCustomized(&known));
  EXPECT_TRUE(known);
  EXPECT_EQ(unsaved.GetKind(), CDriverCustomizeInfo::kCustomizedBuild);

  ASSERT_TRUE(Otpf::WritePrinterDataDword(printer.Get(), nullptr, kValue, 0));
  CDriverCustomizeInfo plain(nullptr, nullptr, printer.Get());
  EXPECT_FALSE(plain.IsCustomized(&known));
  EXPECT_TRUE(known);
}

TEST_F(DriverCustomizePrinterTest, SavingWithoutTheRightToWriteFails) {
  HANDLE user = nullptr;
  WCHAR name[] = W("MF");
  ASSERT_TRUE(OpenPrinterW(name, &user, nullptr));  // use rights only
  ottest::FakeDeviceModelMgr manager;
  manager.attributes.globals = {{"*PDCTID:", "OT-1"}};
  EXPECT_FALSE(CDriverCustomizeInfo(&manager, nullptr, user).Save());
  ClosePrinter(user);

  const ottest::ScopedPrinter printer(W("MF"));
  DWORD stored = 0;
  EXPECT_FALSE(Otpf::ReadPrinterDataDword(printer.Get(), nullptr, kValue, stored));
}

// A customised driver whose Duplex is locked to DuplexLongEdge (currently
// set) and whose Staple has a customised default but no lock.
class OptionAllowedTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_manager.attributes.globals = {{"*CustomizedDriver:", "True"}};
    m_manager.attributes.features = {
        {{"Duplex", "*CustomizeFlag:"}, {"NotChange"}},
        {{"Duplex", "DefaultOption"}, {"DuplexLongEdge"}},
        {{"Staple", "*CustomizeFlag:"}, {"DefaultOption"}},
        {{"Staple", "DefaultOption"}, {"Off"}},
    };
    m_manager.options = {{"Duplex", "DuplexLongEdge"}, {"Staple", "Off"}, {"Punch", "Off"}};
  }

  bool Allowed(const std::string& feature, const std::string& option) {
    return IsOptionAllowedByCustomization(&m_dataMgr, feature, option);
  }

  ottest::FakeDeviceModelMgr m_manager;
  ottest::FakeDataMgr m_dataMgr{&m_manager};
};

TEST_F(OptionAllowedTest, ANotCustomisedDriverAllowsEverything) {
  m_manager.attributes.globals.clear();
  EXPECT_TRUE(Allowed("Duplex", "None"));
  EXPECT_TRUE(m_dataMgr.asked.empty());
}

TEST_F(OptionAllowedTest, ALockedFeatureTakesOnlyItsCustomisedDefault) {
  EXPECT_FALSE(Allowed("Duplex", "None"));
  EXPECT_TRUE(Allowed("Duplex", "DuplexLongEdge"));  // the current option
  EXPECT_TRUE(Allowed("Staple", "On"));              // a default without a lock

  // A locked feature that is not on its default may go back to it.
  m_manager.options["Duplex"] = "None";
  EXPECT_TRUE(Allowed("Duplex", "DuplexLongEdge"));
  EXPECT_FALSE(Allowed("Duplex", "DuplexShortEdge"));
}

TEST_F(OptionAllowedTest, AForbiddingConflictWithALockedFeatureRefuses) {
  struct Case {
    DWORD code;
    const char* causeOption;  // Duplex's option among the causes
    bool allowed;
  };
  const Case cases[] = {
      {6, "DuplexLongEdge", false},   // NOTALLOW
      {9, "DuplexLongEdge", false},   // DIMOUT
      {10, "DuplexLongEdge", false},  // HIDE
      {2, "DuplexLongEdge", true},    // CHANGE: the solutions decide
      {7, "DuplexLongEdge", true},    // SHOW
      {6, "None", true},              // the lock is not holding the feature there
  };
  for (const Case& c : cases) {
    m_dataMgr.checks["Punch.2Holes"] = {c.code, {{"Punch", "Off"}, {"Duplex", c.causeOption}}};
    EXPECT_EQ(Allowed("Punch", "2Holes"), c.allowed) << c.code << " " << c.causeOption;
  }
  EXPECT_EQ(m_dataMgr.asked.front(), "check Punch.2Holes");
}

TEST_F(OptionAllowedTest, SolutionsMustLeaveLockedFeaturesOnTheirDefaults) {
  // Punching needs Duplex off: that moves the locked feature.
  m_dataMgr.solutions["Punch.2Holes"] = {true, {{"Punch", "2Holes"}, {"Duplex", "None"}}};
  EXPECT_FALSE(Allowed("Punch", "2Holes"));

  // Solutions that keep Duplex on its default, or change unlocked features,
  // are fine; so is one that holds the chosen pair of a locked feature.
  m_dataMgr.solutions["Punch.2Holes"] = {true, {{"Punch", "2Holes"}, {"Duplex", "DuplexLongEdge"}, {"Staple", "On"}}};
  EXPECT_TRUE(Allowed("Punch", "2Holes"));
  m_manager.options["Duplex"] = "None";
  m_dataMgr.solutions["Duplex.DuplexLongEdge"] = {true, {{"Duplex", "DuplexLongEdge"}}};
  EXPECT_TRUE(Allowed("Duplex", "DuplexLongEdge"));

  // The list counts even when the search reports no full solution.
  m_dataMgr.solutions["Punch.3Holes"] = {false, {{"Duplex", "DuplexShortEdge"}}};
  EXPECT_FALSE(Allowed("Punch", "3Holes"));
}

class OptionAllowedPrinterTest : public ottest::MachineRootTest {};

TEST_F(OptionAllowedPrinterTest, WithoutAManagerThePrinterDataDecides) {
  ASSERT_EQ(ottest::InstallSamplePrinter(W("MF")), ERROR_SUCCESS);
  const ottest::ScopedPrinter printer(W("MF"));
  ottest::FakeDataMgr dataMgr(nullptr);
  dataMgr.printer = printer.Get();

  // Unknown customisation: allowed without further questions.
  EXPECT_TRUE(IsOptionAllowedByCustomization(&dataMgr, "Duplex", "None"));
  EXPECT_TRUE(dataMgr.asked.empty());

  // Customised: the constraint answers are consulted.
  ASSERT_TRUE(Otpf::WritePrinterDataDword(printer.Get(), nullptr, kValue, 2));
  EXPECT_TRUE(IsOptionAllowedByCustomization(&dataMgr, "Duplex", "None"));
  EXPECT_EQ(dataMgr.asked, (std::vector<std::string>{"check Duplex.None", "solve Duplex.None"}));
}

}  // namespace
