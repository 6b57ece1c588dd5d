// The special-pages rules on the sample MultiOffice 6500 as a user meets
// them: settings made with `otprint set`, the printing preferences opened
// in this process, a special page stored and the special-pages tab left
// (its hook), OK pressed; the job header `otprint header` shows follows.

#include <gtest/gtest.h>

#include <compstui.h>
#include <winspool.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "pf/common/TextHelpers.h"
#include "pf/constraint/CstStateInfo.h"
#include "pf/model/CstActionCode.h"
#include "pf/model/DataQueries.h"
#include "tests/support/Program.h"
#include "ui/display/DisplayServices.h"
#include "ui/display/DisplayTestSupport.h"
#include "ui/shell/Services.h"
#include "ui/specialpages/SPStore.h"
#include "ui/specialpages/SPTestSupport.h"

namespace {

namespace fs = std::filesystem;

constexpr char kCoilFlag[] = "SP_CNST_PaperType_LimitationWhen_CoilPunch_And_OutputOptionIsAuto";
constexpr char kFaceUp[] = "@PJL SET JOBATTR=\"@FACE=UP\"";
constexpr char kFaceOff[] = "@PJL SET JOBATTR=\"@FACE=OFF\"";

class SPRulesSheetTest : public ottest::SampleSheetTest {
 protected:
  void SetUp() override {
    ottest::SampleSheetTest::SetUp();
    Otui::RegisterDisplayServices();
    m_host = fs::path(m_root.Path()) / "host";
    fs::create_directories(m_host);
  }
  void TearDown() override {
    Otpf::SetDisplayServices({});
    ottest::SampleSheetTest::TearDown();
  }

  // A sample printer with a two-hole punch unit, the device of the job.
  HANDLE InstallOffice(const WCHAR* name, const char* quoted) {
    HANDLE printer = Install(name, ottest::kSampleA3Driver);
    const auto unit = Otprint(std::string("set --scope printer --printer ") + quoted + " HolePunchingSettings=2_Holes");
    EXPECT_EQ(unit.status, 0) << unit.out << unit.err;
    return printer;
  }

  ottest::ProgramResult Otprint(const std::string& args) const {
    return ottest::RunOtprint(args, m_root.Path(), (m_host / "stderr.txt").string());
  }
  std::string Header(const char* printer) const {
    const auto header = Otprint(std::string("header --printer ") + printer);
    EXPECT_EQ(header.status, 0) << header.err;
    return header.out;
  }
  // The flag in the user's settings, as describe --json shows it.
  std::string UserFlag(const char* printer, const std::string& flag) const {
    const auto described = Otprint(std::string("describe --json --printer ") + printer);
    EXPECT_EQ(described.status, 0) << described.err;
    const size_t at = described.out.find("{\"name\": \"" + flag + "\"");
    if (at == std::string::npos) return "(not described)";
    const std::string user = "\"user\": \"";
    const size_t value = described.out.find(user, at);
    if (value == std::string::npos) return "(no user value)";
    return described.out.substr(value + user.size(), described.out.find('"', value + user.size()) - value - user.size());
  }

  // Opens the preferences of "Office", stores the job list the test makes
  // from the one stored, leaves the special-pages tab and presses OK; the
  // list's bytes as stored.
  std::vector<BYTE> ChangeSpecialPages(void (*change)(Otpf::CSP_ListViewDisplayInfo&)) {
    ottest::OemUIRef object;
    ottest::OemUISheetDouble core(m_printer, W("Office"), DM_USER_DEFAULT);
    EXPECT_EQ(core.Send(object.get(), PROPSHEETUI_REASON_INIT), S_OK);
    Otpf::IDataMgr& data = object->DataMgr();
    Otui::CSystemUIInfo* info = &object->Sheet()->Context();
    Otpf::CSP_ListViewDisplayInfo* list = Otpf::GetJobSpecialPagesList(info);
    list->LoadFromSummary(&data);
    change(*list);
    unsigned size = 0;
    const BYTE* bytes = list->WriteRecords(&size);
    EXPECT_NE(bytes, nullptr);
    std::vector<BYTE> stored(bytes, bytes + size);
    EXPECT_EQ(data.SetBinaryValue("SpecialPagesSummary", stored.data(), size), S_OK);
    const Otpf::DisplayServices services = Otpf::GetDisplayServices();
    EXPECT_TRUE(services.evaluateSpecialPages);
    if (services.evaluateSpecialPages) services.evaluateSpecialPages(data, info);
    data.GetOptionString(kCoilFlag, m_sheetCoilFlag);
    SETRESULT_INFO ok{sizeof(SETRESULT_INFO), 0, nullptr, CPSUI_OK};
    EXPECT_EQ(core.Send(object.get(), PROPSHEETUI_REASON_SET_RESULT, reinterpret_cast<LPARAM>(&ok)), S_OK);
    core.Send(object.get(), PROPSHEETUI_REASON_DESTROY);
    // The printers folder keeps the sheet's devmode as the user's settings.
    PRINTER_INFO_9W preferences{reinterpret_cast<DEVMODEW*>(core.devmode.data())};
    EXPECT_TRUE(SetPrinterW(m_printer, 9, reinterpret_cast<LPBYTE>(&preferences), 0));
    return stored;
  }

  fs::path m_host;
  std::string m_sheetCoilFlag;  // as the tab left it
};

std::string Hex(const std::vector<BYTE>& bytes) {
  std::string text;
  char digits[3];
  for (BYTE b : bytes) {
    std::snprintf(digits, sizeof digits, "%02X", b);
    text += digits;
  }
  return text;
}

bool Has(const std::string& text, const char* line) { return text.find(line) != std::string::npos; }

// The preferences of "Office" opened in this process, closed at the end.
struct OpenedPreferences {
  explicit OpenedPreferences(HANDLE printer) : core(printer, W("Office"), DM_USER_DEFAULT) {
    opened = core.Send(object.get(), PROPSHEETUI_REASON_INIT) == S_OK;
  }
  ~OpenedPreferences() { core.Send(object.get(), PROPSHEETUI_REASON_DESTROY); }
  ottest::OemUIRef object;
  ottest::OemUISheetDouble core;
  bool opened = false;
};

TEST_F(SPRulesSheetTest, AnInsertOnPlainPaperTurnsTheCoilPunchedJobFaceUp) {
  m_printer = InstallOffice(W("Office"), "Office");
  const std::string choices = "PaperType=Thick1 PunchHoleInMenu=CoilPunch OutputOption=Auto";
  const auto set = Otprint("set --printer Office " + choices);
  ASSERT_EQ(set.status, 0) << set.out << set.err;
  const std::string before = Header("Office");
  EXPECT_TRUE(Has(before, kFaceOff)) << before << "heavyweight paper is not coil-punched face up";

  // One insert on plain paper: plain sheets come out face up when
  // coil-punched, so the whole job does.
  const std::vector<BYTE> withInsert = ChangeSpecialPages([](Otpf::CSP_ListViewDisplayInfo& list) {
    list.PlaceElement(ottest::MakeInsert(2));
  });
  EXPECT_EQ(m_sheetCoilFlag, "True");
  EXPECT_EQ(UserFlag("Office", kCoilFlag), "True");
  const std::string faceUp = Header("Office");
  EXPECT_TRUE(Has(faceUp, kFaceUp)) << faceUp;
  // The printed job carries it too.
  const std::string job = (m_host / "job.prn").string();
  const std::string document = (fs::path(ottest::SourceDir()) / "testdata/otprint/three-pages.pdf").string();
  const auto printed = Otprint("print --printer Office -o " + ottest::ShellQuote(job) + " " + ottest::ShellQuote(document));
  ASSERT_EQ(printed.status, 0) << printed.err;
  std::ifstream in(job, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_TRUE(Has(bytes, kFaceUp));

  // `set` runs no rules: the list alone leaves the header as it was; with
  // the flag the sheet raised, the header is the sheet's.
  InstallOffice(W("Office 2"), "'Office 2'");
  ASSERT_EQ(Otprint("set --printer 'Office 2' " + choices + " SpecialPagesSummary=" + Hex(withInsert)).status, 0);
  EXPECT_TRUE(Has(Header("'Office 2'"), kFaceOff));
  EXPECT_EQ(UserFlag("'Office 2'", kCoilFlag), "False");
  ASSERT_EQ(Otprint(std::string("set --printer 'Office 2' ") + kCoilFlag + "=True").status, 0);
  EXPECT_EQ(Header("'Office 2'"), faceUp);

  // The insert taken away again: the flag goes down with it.
  ChangeSpecialPages([](Otpf::CSP_ListViewDisplayInfo& list) { list.ClearElements(); });
  EXPECT_EQ(m_sheetCoilFlag, "False");
  EXPECT_EQ(UserFlag("Office", kCoilFlag), "False");
  EXPECT_EQ(Header("Office"), before);
}

// On the sheet, the description's constraints act on the flags at once:
// a sheet the punch unit does not take forbids punching, a custom size one
// staple cannot hold forbids one staple; taken away, both are allowed again.
TEST_F(SPRulesSheetTest, TheDescriptionsConstraintsActOnTheFlags) {
  m_printer = InstallOffice(W("Office"), "Office");
  ottest::OemUIRef object;
  ottest::OemUISheetDouble core(m_printer, W("Office"), DM_USER_DEFAULT);
  ASSERT_EQ(core.Send(object.get(), PROPSHEETUI_REASON_INIT), S_OK);
  Otpf::IDataMgr& data = object->DataMgr();
  Otui::CSystemUIInfo* info = &object->Sheet()->Context();
  Otpf::CSP_ListViewDisplayInfo* list = Otpf::GetJobSpecialPagesList(info);
  const auto states = [&](const char* feature) {
    Otpf::CCstOptionsInfo collected;
    data.CollectOptionStates(0, 0, feature, collected);
    std::map<std::string, DWORD> codes;
    for (const Otpf::CstOptionEntry& entry : collected.GetList()) codes[entry.option] = entry.code;
    return codes;
  };
  const auto leaveTab = [&] { Otpf::GetDisplayServices().evaluateSpecialPages(data, info); };

  leaveTab();
  EXPECT_NE(states("PunchHoleInMenu")["CoilPunch"], Otpf::CST_NOTALLOW);
  EXPECT_NE(states("StapleInMenu")["Staple1"], Otpf::CST_NOTALLOW);

  ottest::SpecialPagePaper transparency;
  transparency.type = "Transparency";
  ottest::SpecialPagePaper large;
  large.size = "SpecifySize";
  large.width = 2500;   // 250 mm: wider than one staple takes at this length
  large.length = 4000;  // 400 mm
  list->PlaceElement(ottest::MakeInsert(2, transparency));
  list->PlaceElement(ottest::MakeInsert(3, large));
  leaveTab();
  std::string flag;
  data.GetOptionString("SP_CNST_6644", flag);
  EXPECT_EQ(flag, "True");
  data.GetOptionString("SP_CNST_6663", flag);
  EXPECT_EQ(flag, "True");
  std::map<std::string, DWORD> punch = states("PunchHoleInMenu");
  for (const char* option : {"2Hole", "CoilPunch"}) EXPECT_EQ(punch[option], Otpf::CST_NOTALLOW) << option;
  EXPECT_NE(punch["None"], Otpf::CST_NOTALLOW);
  std::map<std::string, DWORD> staple = states("StapleInMenu");
  EXPECT_EQ(staple["Staple1"], Otpf::CST_NOTALLOW);
  EXPECT_NE(staple["Staple2"], Otpf::CST_NOTALLOW);

  // A custom size inside the range and under the corner both conditions
  // cut out: one staple again.
  list->ClearElements();
  large.width = 2100;
  list->PlaceElement(ottest::MakeInsert(3, large));
  leaveTab();
  EXPECT_NE(states("StapleInMenu")["Staple1"], Otpf::CST_NOTALLOW);
  EXPECT_NE(states("PunchHoleInMenu")["CoilPunch"], Otpf::CST_NOTALLOW);
  core.Send(object.get(), PROPSHEETUI_REASON_DESTROY);
}

// The sample's cover printing is named by the words the rules compare: a
// blank cover (the dialog's default) is held to the sizes the punch unit
// takes, a printed one is not; a cover printed on any side meets the cover
// duplex rule, a blank one does not.
TEST_F(SPRulesSheetTest, ABlankCoverOfTheSampleMeetsTheBlankCoverRules) {
  m_printer = InstallOffice(W("Office"), "Office");
  OpenedPreferences sheet(m_printer);
  ASSERT_TRUE(sheet.opened);
  Otpf::IDataMgr& data = sheet.object->DataMgr();
  Otui::CSystemUIInfo* info = &sheet.object->Sheet()->Context();
  Otpf::CSP_ListViewDisplayInfo* list = Otpf::GetJobSpecialPagesList(info);
  for (const char* feature : {"CoverPrintingOptions", "BackCoverPrintingOptions"}) {
    std::vector<std::string> options;
    GetOptionNameVector(data, feature, options, 0);
    EXPECT_EQ(options, (std::vector<std::string>{"Blank", "Front", "Back", "Both"})) << feature;
  }
  std::string blank;
  ASSERT_EQ(data.GetOptionString("CoverPrintingOptions", blank), S_OK);
  ASSERT_EQ(data.SetOptionString("PunchHoleInMenu", "2Hole"), S_OK);
  // Legal is no size the two holes are punched in, fed long edge first.
  ottest::SpecialPagePaper legal;
  legal.size = "Legal";
  const struct {
    std::string printing;
    const char* punchFlag;
    const char* duplexFlag;
  } cases[] = {
      {blank, "True", "False"}, {"Front", "False", "True"}, {"Back", "False", "True"}, {"Both", "False", "True"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.printing);
    list->ClearElements();
    for (const char* flag : {"SP_CNST_6626_2HOLES", "SP_CNST_6618_OPTION"})
      ASSERT_EQ(data.SetOptionString(flag, "False"), S_OK);
    list->PlaceElement(ottest::MakeCover(1, "FrontOnly", legal, c.printing));
    Otpf::GetDisplayServices().evaluateSpecialPages(data, info);
    std::string flag;
    data.GetOptionString("SP_CNST_6626_2HOLES", flag);
    EXPECT_EQ(flag, c.punchFlag);
    data.GetOptionString("SP_CNST_6618_OPTION", flag);
    EXPECT_EQ(flag, c.duplexFlag);
  }
}

// Punching chosen first, then a cover on paper the punch unit does not
// take: leaving the page tells the user why punching cannot stay, and the
// page stays until the cover changes.
TEST_F(SPRulesSheetTest, LeavingThePageWithACoverThePunchCannotTakeIsRefused) {
  m_printer = InstallOffice(W("Office"), "Office");
  ottest::OemUIRef object;
  ottest::OemUISheetDouble core(m_printer, W("Office"), DM_USER_DEFAULT);
  ASSERT_EQ(core.Send(object.get(), PROPSHEETUI_REASON_INIT), S_OK);
  Otpf::IDataMgr& data = object->DataMgr();
  Otui::CSystemUIInfo* info = &object->Sheet()->Context();
  Otpf::CSP_ListViewDisplayInfo* list = Otpf::GetJobSpecialPagesList(info);
  const Otpf::DisplayServices services = Otpf::GetDisplayServices();
  ASSERT_TRUE(services.checkSpecialPagesConflicts);
  const auto leave = [&] {
    services.evaluateSpecialPages(data, info);
    return services.checkSpecialPagesConflicts(data, nullptr);
  };
  ASSERT_EQ(data.SetOptionString("PunchHoleInMenu", "2Hole"), S_OK);
  pal::ClearMessageBoxLog();
  EXPECT_TRUE(leave()) << "no special pages, nothing refused";

  ottest::SpecialPagePaper heavy;
  heavy.type = "Thick2";
  list->PlaceElement(ottest::MakeCover(1, "FrontOnly", heavy));
  EXPECT_FALSE(leave());
  const std::vector<pal::MessageBoxRecord> boxes = pal::MessageBoxLog();
  ASSERT_EQ(boxes.size(), 1u);
  const std::string text = Otpf::WideToUtf8(boxes.front().text);
  EXPECT_NE(text.find("Punch"), std::string::npos) << text;
  EXPECT_NE(text.find("A cover on paper the punch unit does not take"), std::string::npos) << text;
  std::string punch;
  data.GetOptionString("PunchHoleInMenu", punch);
  EXPECT_EQ(punch, "2Hole") << "the user decides, not the page";

  // The cover on paper the punch unit takes: the page may be left.
  list->ClearElements();
  list->PlaceElement(ottest::MakeCover(1, "FrontOnly"));
  pal::ClearMessageBoxLog();
  EXPECT_TRUE(leave());
  EXPECT_TRUE(pal::MessageBoxLog().empty());
  core.Send(object.get(), PROPSHEETUI_REASON_DESTROY);
}

}  // namespace
