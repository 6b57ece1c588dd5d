// The open sequence of a sheet's first page and its rules, over doubles of
// the data manager and the device model.

#include "ui/display/DspBase.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include <winnls.h>
#include <winuser.h>
#include "pal/base/utf.h"
#include "pf/model/ModelQueries.h"
#include "tests/support/MachineRoot.h"
#include "tests/support/ModelDoubles.h"
#include "ui/display/DisplayServices.h"
#include "ui/shell/OemUITestSupport.h"
#include "ui/tabs/PrintMargins.h"

namespace {

// Adds two switches to the device-model double. The event kind decides the paper source and
// header/footer rules, whose tests move it from 2 to 3, and the customised state is what the
// string-feature test turns on to get its message.
class OpenSeqManager : public ottest::FakeDeviceModelMgr {
 public:
  DWORD GetEventKind() override { return eventKind; }
  bool GetCustomizeState() override { return customized; }
  DWORD eventKind = 2;
  bool customized = false;
};

// The facade double: options live in the manager; constraint answers come
// from the tables of the base; strings are "S<id>".
class OpenSeqDataMgr : public ottest::WritableDataMgr {
 public:
  explicit OpenSeqDataMgr(OpenSeqManager* manager) : WritableDataMgr(manager) {}

  // The pair is logged before the base writes it, so `sets` shows every attempt in call order,
  // including repeated writes of the same value.
  HRESULT SetOptionString(const std::string& feature, const std::string& option) override {
    sets.push_back(feature + "=" + option);
    return WritableDataMgr::SetOptionString(feature, option);
  }
  // A search that finds nothing reports that there is no solution.
  bool SearchFinalSolutions(ULONG_PTR value, DWORD code, const std::string& feature, const std::string& option,
                            Otpf::CFinalSolutionsInfo& out) override {
    const bool found = WritableDataMgr::SearchFinalSolutions(value, code, feature, option, out);
    if (!found) out.SetNoSolution(true);
    return found;
  }
  // Causes are looked up under "feature.option". A missing entry still returns true with no cause
  // added, which means "checked, nothing in the way" and not a failed check.
  bool CheckSelectionWithSwitchMap(ULONG_PTR, DWORD, const std::string& feature, const std::string& option,
                                   Otpf::CWhyCstInfo& why) override {
    const auto it = switchChecks.find(feature + "." + option);
    if (it != switchChecks.end())
      for (const std::string& cause : it->second) why.AddCause(cause, "x", 1);
    return true;
  }
  // An unknown macro returns false and leaves `results` as it was. The eco test relies on this for
  // its first call, before it registers the macro.
  bool EvaluateMacro(const std::string& macro, const std::string&, std::vector<std::string>& results) override {
    const auto it = macros.find(macro);
    if (it == macros.end()) return false;
    results = it->second;
    return true;
  }
  // A forced load raises the flag that GetSaveFlag reports, which is how the second page of a
  // sheet learns that the sequence has already run. The recorded kinds show how often it ran and
  // for which UI mode.
  void LoadPreservedValues(HANDLE, DWORD kind, bool force, DWORD) override {
    loads.push_back(kind);
    if (force) saveFlag = true;
  }
  bool GetSaveFlag() override { return saveFlag; }
  bool GetResourceDlls(const std::string&, WString& list) override {
    list = W("otstr");
    return true;
  }
  // The module list is ignored, so the caption of a message box tells which id was asked for: 4127
  // becomes "S4127" whatever GetResourceDlls returned.
  bool LoadStringFromList(const WString&, UINT id, WString& text) override {
    text = W("S") + pal::utf::ToUtf16(std::to_string(id));
    return true;
  }

  std::vector<std::string> sets;
  std::vector<DWORD> loads;
  bool saveFlag = false;
  // Keyed by "feature.option", as in "Finisher.F1"; the value lists the features reported as
  // causes.
  std::map<std::string, std::vector<std::string>> switchChecks;
  std::map<std::string, std::vector<std::string>> macros;
};

// Holds the doubles, the sheet info and a hidden page window for the displays under test. A test
// fills the options, attributes and solutions first, then makes a display with Display() and runs
// the whole sequence or a single rule.
class DspBaseOpenTest : public ottest::MachineRootTest {
 protected:
  void SetUp() override {
    ottest::MachineRootTest::SetUp();
    // The message box log lives outside the fixture, so it is cleared before and after each test;
    // otherwise the checks for an empty log would see another test's boxes.
    pal::ClearMessageBoxLog();
    m_manager.options = {{"PDLKind", "RZL"}, {"JobType", "NormalPrint"}, {"Copies", "1"}};
    // The features the opening rules write, as the sheet's description has
    // them.
    m_manager.features = {"JobType", "PaperSize", "OutputPaperSize", "Duplex", "InputBin", "Staple", "Punch",
                          "Sapwellor", "DecimalComma", "IsEnableChangeHF"};
  }
  void TearDown() override {
    // Services installed by a test may capture its local variables by reference, so they are
    // replaced by an empty set before the next test can call them.
    Otpf::SetDisplayServices({});
    pal::ClearMessageBoxLog();
    if (m_window != nullptr) DestroyWindow(m_window);
    ottest::MachineRootTest::TearDown();
  }
  // A display of a sheet of the kind, its page window made.
  std::unique_ptr<Otpf::CDspBase> Display(int kind) {
    // Each call replaces m_info and destroys the previous one, so a display from an earlier call
    // must not be used afterwards. A test that needs two pages of one sheet builds the second by
    // hand on the same m_info.
    m_info = std::make_unique<Otui::CSystemUIInfo>(nullptr, nullptr, nullptr, kind);
    // A document sheet gets UI mode 2, the value the first test expects to see as the load kind;
    // other sheets get 0.
    m_info->uiMode = kind == Otui::kSheetKindDocument ? 2 : 0;
    m_info->permission = true;
    if (m_window == nullptr)
      m_window = CreateWindowExW(0, W("Static"), W("page"), WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    return std::make_unique<Otpf::CDspBase>(m_info.get(), &m_dataMgr, "TAB_T013_Basic", true);
  }
  // Takes the messages off the queue while counting, so a second call sees only what was posted
  // since. Messages of other kinds for this window are dropped.
  int PostedDeferredInits() {
    int count = 0;
    MSG msg;
    while (PeekMessageW(&msg, m_window, 0, 0, PM_REMOVE))
      if (msg.message == WM_APP + 2) ++count;
    return count;
  }
  // A feature without an entry reads as "(none)". Using operator[] on the map would insert an
  // empty option and hide the difference between unset and empty.
  std::string Option(const std::string& feature) {
    const auto it = m_manager.options.find(feature);
    return it != m_manager.options.end() ? it->second : "(none)";
  }
  std::vector<WString> BoxCaptions() {
    std::vector<WString> captions;
    for (const pal::MessageBoxRecord& box : pal::MessageBoxLog()) captions.push_back(box.caption);
    return captions;
  }

  OpenSeqManager m_manager;
  // Takes the address of m_manager, so it has to be declared after it.
  OpenSeqDataMgr m_dataMgr{&m_manager};
  std::unique_ptr<Otui::CSystemUIInfo> m_info;
  HWND m_window = nullptr;
};

TEST_F(DspBaseOpenTest, OnlyTheFirstPageOfASheetRunsTheSequence) {
  auto first = Display(Otui::kSheetKindDocument);
  auto second = std::make_unique<Otpf::CDspBase>(m_info.get(), &m_dataMgr, "TAB_T003_PaperOutput", true);
  first->Open(true, m_window);
  second->Open(true, m_window);
  // Both pages share the data manager. The first Open loads kind 2 and raises the save flag; the
  // second finds the flag and neither loads nor posts, hence one load and one deferred message.
  EXPECT_EQ(m_dataMgr.loads, (std::vector<DWORD>{2}));
  EXPECT_EQ(m_info->window, m_window);
  EXPECT_EQ(PostedDeferredInits(), 1);
  // Without `once` it runs again.
  second->Open(false, m_window);
  EXPECT_EQ(m_dataMgr.loads.size(), 2u);
}

TEST_F(DspBaseOpenTest, DeviceSheetRunsOnlyThePrinterWideOpenActions) {
  m_dataMgr.solutions["AllProp.OPEN"] = {true, {{"Staple", "Off"}}};
  m_dataMgr.solutions["DocProp.OPEN"] = {true, {{"Punch", "Off"}}};
  m_manager.options["HeaderFooterLimit"] = "On";
  auto display = Display(Otui::kSheetKindDevice);
  display->Open(true, m_window);
  EXPECT_EQ(Option("Staple"), "Off");
  // "(none)" proves that the "DocProp" pair was never written on a device sheet, although a
  // solution for it was ready.
  EXPECT_EQ(Option("Punch"), "(none)");
  EXPECT_EQ(PostedDeferredInits(), 0);
  EXPECT_TRUE(display->Children().empty());
  // The header/footer rule and the decimal separator still ran.
  EXPECT_EQ(Option("IsEnableChangeHF"), "True");
  EXPECT_EQ(m_manager.wideOptions[std::string("DecimalComma")], W("."));
}

// The first search yields Staple=Off and Punch=On, and both are set. The second replaces Staple
// with Left in the same record, so the second pass writes Staple=Left and then Punch=On again:
// four writes, with Left as the final value.
TEST_F(DspBaseOpenTest, DocPropPairsReplaceAllPropPairsOfTheSameFeature) {
  m_dataMgr.solutions["AllProp.OPEN"] = {true, {{"Staple", "Off"}, {"Punch", "On"}}};
  m_dataMgr.solutions["DocProp.OPEN"] = {true, {{"Staple", "Left"}}};
  auto display = Display(Otui::kSheetKindDocument);
  display->RunOpenActions();
  // Both searches' pairs are set in list order, the record kept between them.
  const std::vector<std::string> expected{"Staple=Off", "Punch=On", "Staple=Left", "Punch=On"};
  EXPECT_EQ(m_dataMgr.sets, expected);
}

TEST_F(DspBaseOpenTest, JobTypeWithoutItsInputQueuesMessage16) {
  struct Case {
    const char* job;
    const char* copies;
    const char* user;
    const char* pdl;
    bool queued;
  };
  // SamplePrint is queued for a single copy, whatever the user ID. SecurePrint is queued for an
  // empty user ID, but not when PDLKind is "PS". NormalPrint needs neither input.
  for (const Case& c : {Case{"SamplePrint", "1", "me", "RZL", true}, Case{"SamplePrint", "2", "me", "RZL", false},
                        Case{"SecurePrint", "2", "", "RZL", true}, Case{"SecurePrint", "2", "me", "RZL", false},
                        Case{"SecurePrint", "2", "", "PS", false}, Case{"NormalPrint", "1", "", "RZL", false}}) {
    SCOPED_TRACE(std::string(c.job) + " " + c.copies + " '" + c.user + "' " + c.pdl);
    m_manager.options = {{"PDLKind", c.pdl}, {"JobType", c.job}, {"Copies", c.copies}, {"SecurePrintUserID", c.user}};
    // A new display per case, so the children counted below come from this case alone.
    auto display = Display(Otui::kSheetKindDocument);
    display->CheckJobTypeOnOpen();
    EXPECT_EQ(display->Children().size(), c.queued ? 1u : 0u);
    // Queued, not shown; the setting is left to the user.
    EXPECT_TRUE(pal::MessageBoxLog().empty());
    EXPECT_EQ(Option("JobType"), c.job);
    if (c.queued) {
      // The box appears only when the queued child is shown, which proves that the rule itself
      // opens nothing while the page is still being built.
      display->Children().front()->Show();
      ASSERT_EQ(pal::MessageBoxLog().size(), 1u);
      EXPECT_EQ(pal::MessageBoxLog().front().caption, W("S4127"));
      pal::ClearMessageBoxLog();
    }
  }
}

TEST_F(DspBaseOpenTest, ShortSecurePasscodeFallsBackToNormalPrint) {
  struct Case {
    const char* passcode;
    const char* minimum;
    const char* job;
  };
  // The passcode's length is compared with the minimum: 3 characters against 4 falls back, 4
  // against 4 is enough, and an empty passcode meets a minimum of 0. A minimum that is not a
  // number leaves the job type alone.
  for (const Case& c : {Case{"123", "4", "NormalPrint"}, Case{"1234", "4", "SecurePrint"},
                        Case{"", "0", "SecurePrint"}, Case{"12", "x", "SecurePrint"}}) {
    SCOPED_TRACE(c.passcode);
    // The job type is put back to SecurePrint for each case, because a failing passcode changes
    // it.
    m_manager.options = {{"JobType", "SecurePrint"}, {"MinDigitPasscode", c.minimum}};
    m_manager.wideOptions["SecurePrintPasscode"] = pal::utf::ToUtf16(c.passcode);
    auto display = Display(Otui::kSheetKindDocument);
    display->CheckSecurePasscodeOnOpen();
    EXPECT_EQ(Option("JobType"), c.job);
  }
}

TEST_F(DspBaseOpenTest, DecimalSeparatorOfOneCharacterReachesTheModel) {
  struct Case {
    const WCHAR* separator;
    const WCHAR* expected;
  };
  // The marker "unchanged" tells a rule that wrote nothing from one that wrote. Two characters
  // leave it in place. The empty case comes last, so the test also ends with the locale's own
  // separator back.
  for (const Case& c : {Case{W(","), W(",")}, Case{W(",,"), W("unchanged")}, Case{W(""), W(".")}}) {
    m_manager.wideOptions["DecimalComma"] = W("unchanged");
    ASSERT_TRUE(pal::SetUserLocaleValue(LOCALE_SDECIMAL, c.separator));
    auto display = Display(Otui::kSheetKindDocument);
    display->ApplyDecimalSeparator();
    // An empty override gives the locale's own "." back.
    EXPECT_EQ(m_manager.wideOptions["DecimalComma"], WString(c.expected));
  }
}

// A margins reader over a table owned by the test. Entries are numbered from 1, so entry 1 reads
// index 0. Resets are only recorded, which lets the test see exactly which entries were judged to
// fill their paper.
class OpenSeqMargins : public Otpf::CMargins {
 public:
  struct Entry {
    std::string paper;
    LONG left, top, right, bottom;
  };
  explicit OpenSeqMargins(std::vector<Entry>* entries, std::vector<int>* resets) : m_entries(entries), m_resets(resets) {}
  bool GetPaperSize(std::string& paper, int entry) override {
    // Past the end of the table an entry reads as "NotDefined" and the call still succeeds, so a
    // caller may ask for more entries than the test lists.
    if (entry > static_cast<int>(m_entries->size())) {
      paper = "NotDefined";
      return true;
    }
    paper = (*m_entries)[static_cast<size_t>(entry - 1)].paper;
    return true;
  }
  bool GetMargins(int entry, LONG& left, LONG& top, LONG& right, LONG& bottom) override {
    // There is no range check here: the caller must ask only for entries that the table holds.
    const Entry& e = (*m_entries)[static_cast<size_t>(entry - 1)];
    left = e.left;
    top = e.top;
    right = e.right;
    bottom = e.bottom;
    return true;
  }
  void SetDefaultMargins(int entry) override { m_resets->push_back(entry); }

 private:
  std::vector<Entry>* m_entries;
  std::vector<int>* m_resets;
};

// Margins whose sum equals the paper's side count as filling it: 1000 + 1100 = 2100 is reset,
// while 1000 + 1099 = 2099 stays. Entry 2 has the largest margins of all but no paper to compare
// them with, so it is passed over.
TEST_F(DspBaseOpenTest, MarginsThatFillThePaperAreReset) {
  // A4 as the description gives it: 210000 x 297000, so 2100 x 2970 rounded.
  m_manager.optionAttributes[{"PaperSize", "A4", "PaperDimension"}] = {"210000", "297000"};
  std::vector<OpenSeqMargins::Entry> entries{{"A4", 1000, 0, 1100, 0},   // left + right = width
                                             {"NotDefined", 5000, 5000, 5000, 5000},
                                             {"A4", 1000, 0, 1099, 0},   // fits
                                             {"A4", 0, 2000, 0, 970}};   // top + bottom = height
  std::vector<int> resets;
  Otpf::DisplayServices services;
  // The factory refers to this test's local vectors, so it may be called only while the test runs;
  // TearDown removes it.
  services.createMargins = [&](Otpf::IDataMgr&) { return std::make_unique<OpenSeqMargins>(&entries, &resets); };
  Otpf::SetDisplayServices(services);
  auto display = Display(Otui::kSheetKindDocument);
  display->CheckMarginsOnOpen();
  EXPECT_EQ(resets, (std::vector<int>{1, 4}));
  // The PostScript core keeps its own margins.
  resets.clear();
  m_manager.options["PDLKind"] = "PS";
  display->CheckMarginsOnOpen();
  EXPECT_TRUE(resets.empty());
}

// The margins reader the plug-in registers: an entry whose margins fill
// its paper goes back to its defaults in the model; the others stay.
TEST_F(DspBaseOpenTest, TheRegisteredMarginsReaderResetsAnEntryThatFillsItsPaper) {
  m_manager.optionAttributes[{"PaperSize", "A4", "PaperDimension"}] = {"210000", "297000"};
  for (int entry = 1; entry <= 6; ++entry) {
    const std::string base = "MarginsEntry" + std::to_string(entry);
    // Entries 1 and 2 are on A4 and differ by one unit in their right margin; entries 3 to 6 have
    // no paper.
    m_manager.options[base + "_PaperSize"] = entry <= 2 ? "A4" : "NotDefined";
    for (const char* side : {"_Left", "_Right", "_Top", "_Bottom"}) {
      m_manager.features.push_back(base + side);
      m_manager.options[base + side] = "0";
      // The default 42 differs from each starting value, so a side that reads 42 afterwards must
      // have been reset.
      m_manager.attributes.features[{base + side, "DefaultOption"}] = {"42"};
    }
  }
  m_manager.options["MarginsEntry1_Left"] = "1000";
  m_manager.options["MarginsEntry1_Right"] = "1100";  // the width
  m_manager.options["MarginsEntry2_Left"] = "1000";
  m_manager.options["MarginsEntry2_Right"] = "1099";
  Otpf::DisplayServices services;
  Otpf::RegisterMarginsReader(services);
  Otpf::SetDisplayServices(services);
  auto display = Display(Otui::kSheetKindDocument);
  display->CheckMarginsOnOpen();
  EXPECT_EQ(Option("MarginsEntry1_Left"), "42");
  EXPECT_EQ(Option("MarginsEntry1_Right"), "42");
  // Only left and right filled the width, yet the top goes from 0 to 42 too: a reset covers the
  // whole entry, not just the sides at fault.
  EXPECT_EQ(Option("MarginsEntry1_Top"), "42");
  EXPECT_EQ(Option("MarginsEntry2_Left"), "1000");
  EXPECT_EQ(Option("MarginsEntry2_Right"), "1099");
}

TEST_F(DspBaseOpenTest, ApplicationTrayAndEcoSizeRules) {
  auto display = Display(Otui::kSheetKindDocument);
  m_manager.options = {{"PDLKind", "RZL"},
                       {"PaperTraySelectionMethod", "Application"},
                       {"DefaultSource", "FormSource"},
                       {"InputBin", "Tray2"}};
  // With the same options, event kind 2 keeps Tray2 and kind 3 changes it to Auto, so the rule
  // depends on the event kind and not on the tray settings alone.
  m_manager.eventKind = 2;
  display->CheckPaperSourceOnOpen();
  EXPECT_EQ(Option("InputBin"), "Tray2");
  m_manager.eventKind = 3;
  display->CheckPaperSourceOnOpen();
  EXPECT_EQ(Option("InputBin"), "Auto");

  // Eco printing: an output size it cannot print falls back and switches it off.
  m_manager.options = {{"PDLKind", "RZL"}, {"Sapwellor", "On"}, {"OutputPaperSize", "A3"}, {"PaperSize", "Env10"}};
  m_manager.attributes.features[{"OutputPaperSize", "DefaultOption"}] = {"SameAsPaperSize"};
  m_manager.attributes.features[{"PaperSize", "DefaultOption"}] = {"A4"};
  display->CheckEcoOutputSizeOnOpen();  // the macro does not resolve: nothing
  EXPECT_EQ(Option("Sapwellor"), "On");
  // This macro lists the output sizes that are allowed. A3 is not among them, so the output size
  // takes its default and Sapwellor goes off.
  m_dataMgr.macros["@CM_OutputPaperSize_CanSelectPaperSize"] = {"A4", "SameAsPaperSize"};
  display->CheckEcoOutputSizeOnOpen();
  EXPECT_EQ(Option("OutputPaperSize"), "SameAsPaperSize");
  EXPECT_EQ(Option("Sapwellor"), "Off");
  // Same as the paper, on a paper the bypass cannot take: the default paper.
  m_manager.options["Sapwellor"] = "On";
  // This macro works the other way round and lists the papers that are refused. Env10 is on the
  // list, so only the paper size changes and Sapwellor stays on.
  m_dataMgr.macros["@CM_PaperSize_ForcePaperType_CannotSelectBy_BypassPaperType"] = {"Env10"};
  display->CheckEcoOutputSizeOnOpen();
  EXPECT_EQ(Option("PaperSize"), "A4");
  EXPECT_EQ(Option("Sapwellor"), "On");
  // A default that the attribute does not give sets nothing.
  m_manager.options["OutputPaperSize"] = "B5";
  m_manager.attributes.features.erase({"OutputPaperSize", "DefaultOption"});
  display->CheckEcoOutputSizeOnOpen();
  EXPECT_EQ(Option("OutputPaperSize"), "B5");
  EXPECT_EQ(Option("Sapwellor"), "Off");
}

TEST_F(DspBaseOpenTest, LockedDocPropActionOnAPrinterPropertyShowsMessage114Once) {
  // The leading false makes the search report no solution even though it carries pairs. The Staple
  // pair is there to show that none of them is applied.
  m_dataMgr.solutions["DocProp.OPEN"] = {false, {{"Finisher", "None"}, {"Staple", "Off"}}};
  m_manager.attributes.features[{"Finisher", "*CustomizeFlag:"}] = {"NotChange"};
  m_manager.attributes.features[{"Device", "*Featuretype:"}] = {"PRINTER_PROPERTY"};
  m_manager.options["Finisher"] = "F1";
  // SecurePrint needs 4 digits here and no passcode is set, so the passcode rule would change the
  // job type if it ran. That the type survives shows that the sequence stopped before it.
  m_manager.options["JobType"] = "SecurePrint";
  m_manager.options["SecurePrintUserID"] = "me";
  m_manager.options["MinDigitPasscode"] = "4";
  m_dataMgr.switchChecks["Finisher.F1"] = {"Device"};
  Otui::CSystemUIInfo info(nullptr, nullptr, nullptr, Otui::kSheetKindDocument);
  info.permission = true;
  Otpf::CDspBase display(&info, &m_dataMgr, "TAB_T013_Basic", true);
  display.RunOpenActions();
  EXPECT_EQ(BoxCaptions(), (std::vector<WString>{W("S4164")}));
  // The sheet loses its permission as well as showing the box.
  EXPECT_FALSE(info.permission);
  // No "DocProp" pair applied; the passcode rule did not run.
  EXPECT_EQ(m_manager.options["Staple"], "");
  EXPECT_EQ(m_manager.options["JobType"], "SecurePrint");
}

TEST_F(DspBaseOpenTest, ApplicationValuesThatConflictFallBackToTheirDefaults) {
  m_manager.options = {{"PaperSize", "Letter"}, {"Duplex", "On"}, {"InputBin", "Tray1"}};
  m_manager.attributes.features[{"PaperSize", "DefaultOption"}] = {"A4"};
  m_manager.attributes.features[{"Duplex", "DefaultOption"}] = {"On"};
  // InputBin has no default: it is left alone.
  m_dataMgr.checks["PaperSize.Letter"] = {2, {{"InputBin", "Tray1"}}};
  m_dataMgr.solutions["PaperSize.Letter"] = {true, {{"InputBin", "Auto"}}};
  auto display = Display(Otui::kSheetKindDocument);
  display->ApplyStringFeatures();
  EXPECT_EQ(Option("PaperSize"), "A4");
  EXPECT_EQ(Option("InputBin"), "Auto");
  EXPECT_TRUE(pal::MessageBoxLog().empty());
  // A conflict that cannot be solved on a customised model: message 113, once.
  m_manager.customized = true;
  // PaperSize and Duplex now both conflict and neither has a solution. The single caption below
  // shows that the message comes once per run and not once per feature, while both features still
  // go back to their defaults.
  m_manager.options = {{"PaperSize", "Letter"}, {"Duplex", "Off"}};
  m_dataMgr.checks["Duplex.Off"] = {2, {}};
  m_dataMgr.solutions["PaperSize.Letter"] = {false, {}};
  m_dataMgr.solutions["Duplex.Off"] = {false, {}};
  display->ApplyStringFeatures();
  EXPECT_EQ(Option("PaperSize"), "A4");
  EXPECT_EQ(Option("Duplex"), "On");
  EXPECT_EQ(BoxCaptions(), (std::vector<WString>{W("S4158")}));
}

// Uses the fixture that can install a printer, because the access rule needs a printer handle.
class DspBaseHeaderFooterTest : public ottest::OemUIPrinterTest {};

TEST_F(DspBaseHeaderFooterTest, FullPrinterAccessKeepsTheLimitOutsideApplications) {
  HANDLE printer = Install(W("Office"), ottest::kSampleDriver);
  OpenSeqManager manager;
  manager.printer = printer;
  manager.options = {{"PDLKind", "RZL"}, {"HeaderFooterLimit", "On"}};
  manager.features.push_back("IsEnableChangeHF");
  OpenSeqDataMgr dataMgr(&manager);
  Otui::CSystemUIInfo info(nullptr, nullptr, nullptr, Otui::kSheetKindDocument);
  Otpf::CDspBase display(&info, &dataMgr, "TAB_T013_Basic", true);
  manager.eventKind = 2;
  display.CheckHeaderFooterLimit();
  // Looks the key up with count, since operator[] would create it. At kind 2 full access leaves
  // the option unwritten; at kind 3 the same printer gets "True".
  EXPECT_EQ(manager.options.count("IsEnableChangeHF"), 0u);
  manager.eventKind = 3;
  display.CheckHeaderFooterLimit();
  EXPECT_EQ(manager.options["IsEnableChangeHF"], "True");
}

}  // namespace
