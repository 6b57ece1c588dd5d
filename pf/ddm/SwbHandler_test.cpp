/*
 * Checks the id translation directly and the handler through a fake marking module that logs its
 * calls, so that exact call sequences can be compared as well as results. Environment switches
 * steer the fake: which ids it asks for, what it answers and which call fails. A handler test
 * opens a sample printer's manager, sets the switches, runs a handler and then looks at the
 * answer, the stored block, the "Sealwright" option, the log or the load count. The last fixture
 * needs no fake; it compares the adapter list built for marking with the manager's own.
 */
#include "pf/ddm/SwbHandler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <tuple>
#include <typeinfo>

#include <debugapi.h>
#include "pal/base/machine.h"
#include "pf/common/TextHelpers.h"
#include "pf/ddm/DdmAdapter.h"
#include "pf/ddm/DdmAdapterFactory.h"
#include "pf/ddm/DdmAdpt_Devmode.h"
#include "pf/ddm/DdmFeature.h"
#include "pf/devmode/SwbInfo.h"
#include "pf/model/ModelQueries.h"
#include "testdata/sealwright/SwbFake.h"
#include "tests/support/MachineRoot.h"
#include "tests/support/ModelDoubles.h"
#include "tests/support/SampleManager.h"
#include "tests/support/ScopedEnv.h"

namespace {

using namespace Otpf;

// Many pairs sit at the first or last id of a run, where an offset wrong by one would show. 0x0587
// and 0x0615 belong to separate runs yet give the neighbours 0x184B and 0x184C.
TEST(SwbItemIdMapTest, TranslatesByTheRunsOfTheFirstRangeThatHoldsTheId) {
  struct Case {
    WORD module;
    WORD ddm;
  };
  const Case cases[] = {
      {0x0001, 0x0001}, {0x0019, 0x0019}, {0x0101, 0x0101}, {0x0121, 0x0728}, {0x0122, 0x0729},
      {0x012F, 0x012F}, {0x0151, 0x0725}, {0x015B, 0x0727}, {0x017A, 0x0726}, {0x019F, 0x072A},
      {0x01B2, 0x073D}, {0x1001, 0x01C0}, {0x1008, 0x01C7}, {0x1009, 0x01CA}, {0x1021, 0x01E2},
      {0x01C1, 0x0501}, {0x01CF, 0x1021}, {0x0200, 0x0543}, {0x03D8, 0x055B}, {0x03DC, 0x055F},
      {0x0201, 0x0701}, {0x0239, 0x0756}, {0x023B, 0x0758}, {0x0242, 0x075F}, {0x0A00, 0x0A00},
      {0x0301, 0x1001}, {0x0320, 0x1020}, {0x0337, 0x1110}, {0x0340, 0x1031}, {0x03A0, 0x1220},
      {0x0402, 0x0535}, {0x040D, 0x01C8}, {0x041F, 0x01C9}, {0x0426, 0x110C}, {0x045F, 0x145F},
      {0x0501, 0x2009}, {0x053D, 0x1801}, {0x0587, 0x184B}, {0x0615, 0x184C}, {0x067D, 0x18B4},
      {0x068A, 0x2017}, {0x9001, 0x7202}, {0x9004, 0x7205}, {0x9005, 0x7201}, {0x9006, 0x7206},
      {0x900A, 0x720A}, {0x2001, 0x720B}, {0x2018, 0x7225}, {0x2056, 0x727E}, {0x2501, 0x7211},
      {0x251E, 0x727A},
      // Inside a range but in none of its runs.
      {0x03D5, 0}, {0x03DB, 0}, {0x023A, 0}, {0x0502, 0}, {0x05A0, 0}, {0x05FF, 0}, {0x2057, 0}, {0x2500, 0},
      // Outside every range.
      {0x0000, 0}, {0x001A, 0}, {0x0100, 0}, {0x0243, 0}, {0x0341, 0}, {0x0700, 0}, {0x0A01, 0}, {0x1022, 0},
      {0x251F, 0}, {0x7201, 0}, {0x9000, 0}, {0x900B, 0}, {0xFFFF, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(SwbItemIdMap(c.module), c.ddm) << std::hex << c.module;
}

// The sample family's printers with the fake marking module, its call log
// and its load count.
class SwbHandlerTest : public ottest::MachineRootTest, protected ottest::SampleManager {
 protected:
  // Empties both logs first, so that the entries a test counts later are its own.
  void SetUp() override {
    pal::ClearDebugOutput();
    pal::ClearMessageBoxLog();
  }
  void TearDown() override { CloseManager(); }

  // Installs the fake and lists the driver for it.
  void InstallModule(const char* driver = "OT MultiOffice 4500") {
    ASSERT_TRUE(ottest::InstallSwbFake());
    ASSERT_TRUE(ottest::SetSwbPrinters("TYPE_1", std::string("\"") + driver + "\""));
  }
  // The fake's switches, each back as it was when the test ends.
  void Switch(const char* name, const char* value) {
    auto found = m_switches.find(name);
    // One ScopedEnv per name, made on first use and kept until the fixture is destroyed; later
    // calls only set a new value through it. A null value takes the switch away between the rounds
    // of a loop.
    if (found == m_switches.end()) found = m_switches.try_emplace(name, name).first;
    found->second.Set(value);
  }
  void Switch(const char* name, const std::string& value) { Switch(name, value.c_str()); }
  static void ClearCalls() { std::remove((pal::MachineRoot() + "/otswb-calls.log").c_str()); }
  // 0 after an operation shows that releasing the handle has also unloaded the module.
  static int Loads() { return ottest::SwbFakeLoads(); }
  std::vector<BYTE> StoredBlock() { return Mgr().GetSwbInfo()->GetData(); }
  // Each operation answers its failure, leaving the outputs untouched.
  void ExpectEveryOperationFails() {
    CSwbHandler handler(Printer(), &Mgr());
    EXPECT_EQ(handler.PushSettings(nullptr), 2);
    EXPECT_EQ(handler.SubmitSwbInfo(nullptr), -1);
    // No case expects -7 as a count, so an output that still holds it was not written.
    int outputs = -7;
    EXPECT_FALSE(handler.CompareSwbInfo({}, {}, &outputs));
    EXPECT_EQ(outputs, -7);
  }

 private:
  std::map<std::string, ottest::ScopedEnv> m_switches;
};

TEST_F(SwbHandlerTest, EnabledOnlyWithTheAttributeTheModuleAndTheListing) {
  ASSERT_NO_FATAL_FAILURE(OpenManager(ottest::kSampleDriver, false));
  {
    CSwbHandler handler(Printer(), &Mgr());
    EXPECT_FALSE(handler.IsEnabled());  // no module
  }
  ASSERT_TRUE(ottest::InstallSwbFake());
  ASSERT_TRUE(ottest::SetSwbPrinters("TYPE_1", "\"OT MultiOffice 6500\""));
  {
    CSwbHandler handler(Printer(), &Mgr());
    EXPECT_FALSE(handler.IsEnabled());  // another driver listed
    // IsDriverListed stores the name before it asks for the listing, so a refusal still leaves it
    // readable.
    EXPECT_EQ(handler.DriverName(), "OT MultiOffice 4500");
  }
  ASSERT_TRUE(ottest::SetSwbPrinters("TYPE_2", "\"OT MultiOffice 4500\""));
  {
    CSwbHandler handler(Printer(), &Mgr());
    EXPECT_TRUE(handler.IsEnabled());
  }
  // The 3200's description does not enable the interaction: the listing is
  // not even read.
  ASSERT_TRUE(ottest::SetSwbPrinters("TYPE_3", "\"OT LaserOffice 3200\""));
  ASSERT_NO_FATAL_FAILURE(OpenManager(ottest::kSampleMonoDriver, false));
  {
    CSwbHandler handler(Printer(), &Mgr());
    EXPECT_FALSE(handler.IsEnabled());
    // The empty name shows that the check stopped at the attribute, because IsDriverListed would
    // have filled it.
    EXPECT_EQ(handler.DriverName(), "");
  }
  // Enabling never loads the module.
  EXPECT_TRUE(ottest::SwbFakeCalls().empty());
  EXPECT_EQ(Loads(), 0);
}

// The fake model manager supplies only the attribute, while module and listing are in place
// throughout, so the value alone decides each row.
TEST_F(SwbHandlerTest, OnlyTheExactValueTrueEnables) {
  ASSERT_NO_FATAL_FAILURE(OpenManager(ottest::kSampleDriver, false));
  ASSERT_NO_FATAL_FAILURE(InstallModule());
  const struct {
    const char* value;  // null: no attribute
    bool enabled;
  } cases[] = {{nullptr, false}, {"TRUE", false}, {"True ", false}, {"False", false}, {"", false}, {"True", true}};
  for (const auto& c : cases) {
    ottest::FakeDeviceModelMgr model;
    if (c.value != nullptr) model.attributes.globals["*CapSupport_ENABLE_SWB_INTERACTION:"] = c.value;
    CSwbHandler handler(Printer(), &model);
    EXPECT_EQ(handler.IsEnabled(), c.enabled) << (c.value ? c.value : "(none)");
    // The driver's listing is consulted only once the description agrees.
    EXPECT_EQ(handler.DriverName().empty(), !c.enabled);
  }
}

TEST_F(SwbHandlerTest, ConfirmedDialogStoresItsBlockAndSetsTheSwitch) {
  ASSERT_NO_FATAL_FAILURE(OpenManager(ottest::kSampleDriver, false));
  ASSERT_NO_FATAL_FAILURE(InstallModule());
  ASSERT_EQ(Current("Sealwright"), "Off");
  ASSERT_TRUE(StoredBlock().empty());
  // Item 7 is a number and item 1 a text, so the log must show 7=1 for portrait and 1=0 for the
  // value that is not read.
  Switch("OT_FAKE_SWB_IDS", "0x0007,0x0001");
  {
    CSwbHandler handler(Printer(), &Mgr());
    EXPECT_EQ(handler.PushSettings(nullptr), 1);
    EXPECT_EQ(handler.PrinterName(), "P1");
  }
  EXPECT_EQ(Current("Sealwright"), "On");
  EXPECT_EQ(StoredBlock(), std::vector<BYTE>(16, 'S'));
  // The language of the string module (string 8308) goes to the module; no
  // block was stored, so none is passed.
  const std::vector<std::string> expected = {"CreateHandle P1|OT MultiOffice 4500|QUILX|1033",
                                             "GetNumOfIDs",
                                             "GetIDList",
                                             "SetDriverSettings 7=1 1=0",
                                             "SetSWBSettings -1 -1",
                                             "GetSizeOfSettings",
                                             "DisplayUI none 16",
                                             "ReleaseHandle"};
  // In the SetSWBSettings line -1 stands for a null block. Comparing the whole list also fixes the
  // order of the calls, with ReleaseHandle last.
  EXPECT_EQ(ottest::SwbFakeCalls(), expected);
  EXPECT_EQ(Loads(), 0);

  // The next dialog starts from the stored block and may turn marking off.
  ClearCalls();
  Switch("OT_FAKE_SWB_UI_ENABLED", "0");
  // 84 is the character code of 'T', the byte the stored block must consist of afterwards.
  Switch("OT_FAKE_SWB_UI_FILL", "84");
  // Differs from the 16 bytes now stored: the old block goes in with 16, the dialog gets a buffer
  // of 20, and the stored block ends up with 20.
  Switch("OT_FAKE_SWB_SETTINGS_SIZE", "20");
  Set("Orientation", "Landscape");
  CSwbHandler handler(Printer(), &Mgr());
  EXPECT_EQ(handler.PushSettings(nullptr), 1);
  EXPECT_EQ(Current("Sealwright"), "Off");
  EXPECT_EQ(StoredBlock(), std::vector<BYTE>(20, 'T'));
  const auto calls = ottest::SwbFakeCalls();
  ASSERT_EQ(calls.size(), 8u);
  // The values are read anew for this handler, so the change to landscape shows as 7=2.
  EXPECT_EQ(calls[3], "SetDriverSettings 7=2 1=0");
  EXPECT_EQ(calls[4], "SetSWBSettings 16 -1");
  EXPECT_EQ(calls[6], "DisplayUI none 20");
  EXPECT_EQ(Loads(), 0);
}

TEST_F(SwbHandlerTest, AnUnconfirmedDialogChangesNothing) {
  ASSERT_NO_FATAL_FAILURE(OpenManager(ottest::kSampleDriver, false));
  ASSERT_NO_FATAL_FAILURE(InstallModule());
  // The switch and the block start at values the dialog would change: it reports marking as off
  // and writes other bytes, so an answer stored by mistake would show.
  Set("Sealwright", "On");
  Mgr().GetSwbInfo()->SetData(std::vector<BYTE>(16, 'A'));
  for (const auto& [name, value, result] : {std::tuple{"OT_FAKE_SWB_UI_ANSWER", "2", 2},
                                            std::tuple{"OT_FAKE_SWB_UI_ANSWER", "0", 0},
                                            std::tuple{"OT_FAKE_SWB_UI_FAILS", "1", -1}}) {
    SCOPED_TRACE(std::string(name) + "=" + value);
    Switch("OT_FAKE_SWB_UI_ENABLED", "0");
    Switch(name, value);
    CSwbHandler handler(Printer(), &Mgr());
    EXPECT_EQ(handler.PushSettings(nullptr), result);
    EXPECT_EQ(Current("Sealwright"), "On");
    EXPECT_EQ(StoredBlock(), std::vector<BYTE>(16, 'A'));
    EXPECT_EQ(Loads(), 0);
    // The next row may use another switch, so this one must not stay set.
    Switch(name, nullptr);
  }
}

TEST_F(SwbHandlerTest, RecordsCarryTheValuesOfTheTranslatedItems) {
  ASSERT_NO_FATAL_FAILURE(OpenManager(ottest::kSampleDriver, false));
  ASSERT_NO_FATAL_FAILURE(InstallModule());
  Set("Orientation", "Landscape");
  // The manager's own items, to read what the module must receive.
  CDdmFeature table(&Mgr());
  CDdmAdapterList items;
  BuildAdapters(&Mgr(), &table, items);
  // Expected values come from the manager's own list, a separate path over the same settings. The
  // -1 stays if a read writes nothing, and the failure message names the id in hex.
  auto itemValue = [&](WORD ddm) {
    LONG value = -1;
    EXPECT_EQ(items.GetDdmValue(nullptr, 0, ddm, &value), S_OK) << std::hex << ddm;
    return value;
  };
  LONG paperForSwb = -1;
  // Asked directly, because the list built above is the manager's own, while the module gets item
  // 0x0008 from the marking list's class.
  ASSERT_EQ(CDdmAdpt_PaperSizeForSWB(&Mgr()).GetValue(nullptr, 0, 0x0008, &paperForSwb), S_OK);
  std::string modelId;
  ASSERT_EQ(Otpf::GetGlobalAttributeString(Mgr(), "*ModelID:", modelId), S_OK);

  struct Record {
    WORD module;
    LONG value;
  };
  // The ids are translated on the way: 0x0411 is 3 past 0x040E and gives 0x140E + 3 = 0x1411, and
  // 0x0226 is 1 past 0x0225 and gives 0x0740.
  const Record records[] = {
      {0x0406, itemValue(0x1406)},  // translated ids
      {0x0411, static_cast<LONG>(ParseNumberString(modelId))},
      {0x0226, itemValue(0x0740)},
      {0x0007, 2},             // the orientation, landscape
      {0x0008, paperForSwb},   // the marking list's own paper size
      {0x0001, 0},             // a text item (the device name) is not read
      {0x9005, 0},             // the password items are texts too
      {0x9001, 0},
      {0x7777, 0},             // outside the table
      {0x0101, 0},             // its read fails: 0, and the records after it still read
      {0x0421, itemValue(0x1421)},
  };
  std::string ids;
  std::string line = "SetDriverSettings";
  for (const Record& record : records) {
    // Ids are written in decimal for the switch and for the log line alike: 0x0406 appears as
    // 1030.
    ids += (ids.empty() ? "" : ",") + std::to_string(record.module);
    line += " " + std::to_string(record.module) + "=" + std::to_string(record.value);
  }
  Switch("OT_FAKE_SWB_IDS", ids);
  // Ties the model id to the item it is expected from, so that the record for 0x0411 does not rest
  // on the attribute alone.
  ASSERT_EQ(itemValue(0x1411), static_cast<LONG>(ParseNumberString(modelId)));

  CSwbHandler handler(Printer(), &Mgr());
  EXPECT_EQ(handler.PushSettings(nullptr), 1);
  const auto calls = ottest::SwbFakeCalls();
  ASSERT_GE(calls.size(), 4u);
  EXPECT_EQ(calls[3], line);
  // The debug line names the device-data item.
  std::vector<WString> failures;
  // Other debug lines may be present, so only those starting with the handler's message are kept.
  // Just one is expected, since the skipped texts and the unknown 0x7777 report nothing.
  for (const WString& text : pal::DebugOutput())
    if (text.rfind(W("Fail to access"), 0) == 0) failures.push_back(text);
  const std::vector<WString> expectedFailures = {W("Fail to access iQMF Devmode from SWB. a_wFuncID = 0101\n")};
  EXPECT_EQ(failures, expectedFailures);

  // A second exchange on the same handler makes its records again over the
  // same adapters.
  ClearCalls();
  Set("Orientation", "Portrait");
  Mgr().GetSwbInfo()->SetData(std::vector<BYTE>(4, 1));
  // The records are filled before the stored block is looked at and stay in the handler, so the
  // lines below can read them.
  EXPECT_EQ(handler.SubmitSwbInfo(nullptr), 1);
  ASSERT_EQ(handler.DriverSettings().size(), std::size(records));
  EXPECT_EQ(handler.DriverSettings()[3].value, 1);
  // FillDriverSettings writes sizeof(SwbDriverSetting) into this field, so the check pins the
  // record at 12 bytes.
  EXPECT_EQ(handler.DriverSettings()[3].size, 12u);
  EXPECT_EQ(handler.DriverSettings()[10].value, records[10].value);
  EXPECT_EQ(Loads(), 0);
}

TEST_F(SwbHandlerTest, ConflictCheckAnswersOneWithoutABlockAndTheModulesAnswerWithOne) {
  ASSERT_NO_FATAL_FAILURE(OpenManager(ottest::kSampleA3Driver, false));
  ASSERT_NO_FATAL_FAILURE(InstallModule("OT MultiOffice 6500"));
  Switch("OT_FAKE_SWB_IDS", "0x0007");
  // Set to report a conflict although no block is stored yet: the answer 1 below therefore comes
  // from the handler and not from the module.
  Switch("OT_FAKE_SWB_CONFLICT", "0");
  {
    CSwbHandler handler(Printer(), &Mgr());
    EXPECT_EQ(handler.SubmitSwbInfo(nullptr), 1);
  }
  std::vector<std::string> expected = {"CreateHandle P1|OT MultiOffice 6500|QUILX|1033", "GetNumOfIDs", "GetIDList",
                                       "ReleaseHandle"};
  // No block stored: nothing to check. The handler names its driver without
  // an enablement check before.
  EXPECT_EQ(ottest::SwbFakeCalls(), expected);

  Mgr().GetSwbInfo()->SetData(std::vector<BYTE>(12, 7));
  // WS_POPUP comes without WS_VISIBLE, so nothing appears on screen; the window only gives the
  // check a real handle, which the log shows as "window".
  HWND window = CreateWindowExW(0, W("#32770"), W("Sheet"), WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  for (const auto& [answer, result] : {std::pair{"0", 0}, std::pair{"1", 1}, std::pair{"-1", -1}}) {
    ClearCalls();
    Switch("OT_FAKE_SWB_CONFLICT", answer);
    CSwbHandler handler(Printer(), &Mgr());
    EXPECT_EQ(handler.SubmitSwbInfo(window), result) << answer;
    // The records go with the check, not through the driver-settings call.
    expected = {"CreateHandle P1|OT MultiOffice 6500|QUILX|1033", "GetNumOfIDs", "GetIDList",
                "CheckConflict 12 window 7=1", "ReleaseHandle"};
    EXPECT_EQ(ottest::SwbFakeCalls(), expected);
    EXPECT_EQ(Loads(), 0);
  }
  // The failing check warned the user in the window.
  EXPECT_EQ(pal::MessageBoxLog().size(), 1u);
  DestroyWindow(window);
}

// Neither GetNumOfIDs nor SetDriverSettings is among the expected calls, since comparing blocks
// reads no driver records. In the log a block appears as its length, or as -1 when it is empty and
// passed as null.
TEST_F(SwbHandlerTest, OutputCountOfTwoBlocks) {
  ASSERT_NO_FATAL_FAILURE(OpenManager(ottest::kSampleDriver, false));
  ASSERT_NO_FATAL_FAILURE(InstallModule());
  const std::vector<BYTE> block(16, 3);
  const struct {
    std::vector<BYTE> first;
    std::vector<BYTE> second;
    int outputs;
    const char* call;
  } cases[] = {{{}, {}, 1, "SetSWBSettings -1 -1"},
               {block, {}, 2, "SetSWBSettings 16 -1"},
               {block, std::vector<BYTE>(5, 1), 3, "SetSWBSettings 16 5"}};
  for (const auto& c : cases) {
    ClearCalls();
    CSwbHandler handler(Printer(), &Mgr());
    int outputs = -7;
    EXPECT_TRUE(handler.CompareSwbInfo(c.first, c.second, &outputs));
    EXPECT_EQ(outputs, c.outputs);
    const std::vector<std::string> expected = {"CreateHandle P1|OT MultiOffice 4500|QUILX|1033", c.call,
                                               "GetNumOfOutputs", "ReleaseHandle"};
    EXPECT_EQ(ottest::SwbFakeCalls(), expected);
    EXPECT_EQ(Loads(), 0);
  }
  for (const char* failure : {"OT_FAKE_SWB_SET_BLOCKS_FAILS", "OT_FAKE_SWB_OUTPUTS_FAILS"}) {
    Switch(failure, "1");
    CSwbHandler handler(Printer(), &Mgr());
    int outputs = -7;
    EXPECT_FALSE(handler.CompareSwbInfo(block, block, &outputs)) << failure;
    EXPECT_EQ(outputs, -7);
    EXPECT_EQ(Loads(), 0);
    Switch(failure, nullptr);
  }
}

TEST_F(SwbHandlerTest, PageLanguagesOtherThanRzlAndPclFailBeforeTheModule) {
  ASSERT_NO_FATAL_FAILURE(InstallModule("OT LaserOffice 3200"));
  // PCL is the module's "PCLXL".
  ASSERT_NO_FATAL_FAILURE(OpenManager(ottest::kSampleMonoDriver, false));
  {
    CSwbHandler handler(Printer(), &Mgr());
    int outputs = 0;
    EXPECT_TRUE(handler.CompareSwbInfo({}, {}, &outputs));
  }
  ASSERT_FALSE(ottest::SwbFakeCalls().empty());
  EXPECT_EQ(ottest::SwbFakeCalls().front(), "CreateHandle P1|OT LaserOffice 3200|PCLXL|1033");

  ClearCalls();
  // The module stays installed while the manager moves to a PostScript printer, so the failures
  // below come from the page language.
  ASSERT_NO_FATAL_FAILURE(OpenManager(ottest::kSamplePsDriver, true));
  ASSERT_EQ(Current("PDLKind"), "PS");
  Mgr().GetSwbInfo()->SetData(std::vector<BYTE>(16, 1));
  ExpectEveryOperationFails();
  // The empty log shows that OpenModule returned before it asked for a handle.
  EXPECT_TRUE(ottest::SwbFakeCalls().empty());
  EXPECT_EQ(Loads(), 0);
}

TEST_F(SwbHandlerTest, FailuresOfTheModuleReleaseItAndFailTheOperation) {
  ASSERT_NO_FATAL_FAILURE(OpenManager(ottest::kSampleDriver, false));
  ASSERT_NO_FATAL_FAILURE(InstallModule());
  Mgr().GetSwbInfo()->SetData(std::vector<BYTE>(16, 'A'));
  // In the last four rows SubmitSwbInfo still answers 0, the switched conflict answer, because it
  // makes none of the calls that fail there: setting the driver records, setting the blocks and
  // asking for the size.
  const struct {
    const char* name;
    const char* value;
    int push;
    int submit;
    const char* notCalled;  // a call the failure must prevent
  } cases[] = {
      {"OT_FAKE_SWB_CREATE_FAILS", "1", 2, -1, "GetNumOfIDs"},
      {"OT_FAKE_SWB_IDLIST_FAILS", "1", 2, -1, "SetDriverSettings"},
      // More records than module ids, or none where some are listed.
      {"OT_FAKE_SWB_COUNT", "65537", 2, -1, "GetIDList"},
      {"OT_FAKE_SWB_COUNT", "-1", 2, -1, "SetDriverSettings"},
      {"OT_FAKE_SWB_COUNT", "-3", 2, -1, "SetDriverSettings"},
      {"OT_FAKE_SWB_SET_DRIVER_FAILS", "1", 2, 0, "SetSWBSettings"},
      {"OT_FAKE_SWB_SET_BLOCKS_FAILS", "1", 2, 0, "GetSizeOfSettings"},
      {"OT_FAKE_SWB_SETTINGS_SIZE", "-1", 2, 0, "DisplayUI"},
      {"OT_FAKE_SWB_SETTINGS_SIZE", "-16", 2, 0, "DisplayUI"},
  };
  // 0 differs from the -1 of a failed operation and from the 1 for a missing block, so the submit
  // column can tell them apart.
  Switch("OT_FAKE_SWB_CONFLICT", "0");
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + "=" + c.value);
    Switch(c.name, c.value);
    ClearCalls();
    {
      CSwbHandler handler(Printer(), &Mgr());
      EXPECT_EQ(handler.PushSettings(nullptr), c.push);
      EXPECT_EQ(handler.SubmitSwbInfo(nullptr), c.submit);
    }
    const auto calls = ottest::SwbFakeCalls();
    ASSERT_FALSE(calls.empty());
    // Each logged CreateHandle needs its ReleaseHandle. With the create failure both operations
    // log the attempt but get no handle, so two fewer releases are due.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "ReleaseHandle"),
              std::count_if(calls.begin(), calls.end(), [](const std::string& call) {
                return call.rfind("CreateHandle", 0) == 0;
              }) - (std::string(c.name) == "OT_FAKE_SWB_CREATE_FAILS" ? 2 : 0));
    // rfind at position 0 is a prefix test; a result other than 0 means that the call does not
    // begin with the forbidden name.
    for (const std::string& call : calls) EXPECT_NE(call.rfind(c.notCalled, 0), 0u) << call;
    EXPECT_EQ(Loads(), 0);
    EXPECT_EQ(Current("Sealwright"), "Off");
    EXPECT_EQ(StoredBlock(), std::vector<BYTE>(16, 'A'));
    Switch(c.name, nullptr);
  }
}

// The page language is a served one here, so the failure comes from the missing module handle and
// not from an earlier exit.
TEST_F(SwbHandlerTest, WithoutTheModuleEveryOperationFails) {
  ASSERT_NO_FATAL_FAILURE(OpenManager(ottest::kSampleDriver, false));
  ExpectEveryOperationFails();
}

// The marking list against the manager's own, on each page language.
class SwbAdapterListTest : public ottest::MachineRootTest, protected ottest::SampleManager {
 protected:
  void TearDown() override { CloseManager(); }
};

TEST_F(SwbAdapterListTest, TheCatalogueUnderTheSameConditionsAfterItsOwnPaperSizes) {
  const struct {
    const WCHAR* driver;
    bool postScript;
  } models[] = {{ottest::kSampleDriver, false}, {ottest::kSampleMonoDriver, false}, {ottest::kSamplePsDriver, true}};
  for (const auto& model : models) {
    SCOPED_TRACE(WideToUtf8(model.driver));
    ASSERT_NO_FATAL_FAILURE(OpenManager(model.driver, model.postScript));
    CDdmFeature ownTable(&Mgr());
    CDdmAdapterList own;
    BuildAdapters(&Mgr(), &ownTable, own);
    CDdmFeature swbTable(&Mgr());
    CDdmAdapterList swb;
    BuildSwbAdapters(&Mgr(), &swbTable, swb);

    const bool ps = Current("PDLKind") == "PS";
    // Two adapters more, and the output paper size's row only off PostScript.
    EXPECT_EQ(swb.Count(), own.Count() + (ps ? 2 : 1));
    ASSERT_NE(swb.Find(0x0008), nullptr);
    ASSERT_NE(swb.Find(0x0106), nullptr);
    // typeid of a dereferenced pointer gives the object's actual class and throws on null, hence
    // the ASSERT_NE lines first.
    EXPECT_EQ(typeid(*swb.Find(0x0008)), typeid(CDdmAdpt_PaperSizeForSWB));
    EXPECT_EQ(typeid(*swb.Find(0x0106)), typeid(CDdmAdpt_OutputPaperSizeForSWB));

    std::vector<WORD> ids;
    own.GetDdmIds(ids);
    for (WORD id : ids) {
      if (id == 0x0008 || id == 0x0106) continue;
      CDdmAdapter* expected = own.Find(id);
      CDdmAdapter* actual = swb.Find(id);
      // Where the manager's list serves an id with this class, the marking list must have no
      // adapter for it at all.
      if (typeid(*expected) == typeid(CDdmAdpt_OutputPaperSize)) {
        EXPECT_EQ(actual, nullptr) << std::hex << id;
        continue;
      }
      ASSERT_NE(actual, nullptr) << std::hex << id;
      EXPECT_EQ(typeid(*actual), typeid(*expected)) << std::hex << id;
    }
  }
}

}  // namespace
