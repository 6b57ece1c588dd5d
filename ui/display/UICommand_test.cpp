// The open-dialog commands: the sample printer's job-type dialog under the
// scripted user (OK, Cancel, a refused OK), checked through the model; the
// follow-ups, the nested sheet's start page and the callers' choice over
// small doubles.

#include "ui/display/UICommand.h"

#include <gtest/gtest.h>

#include <debugapi.h>
#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "pal/user32/scripteduser.h"
#include "pf/common/TextHelpers.h"
#include "pf/model/DataQueries.h"
#include "tests/support/ModelDoubles.h"
#include "ui/display/DisplayServices.h"
#include "ui/display/DisplayTestSupport.h"
#include "ui/display/DspCreator.h"

namespace {

// A control whose input is never acceptable: the dialog's OK is refused.
class UICmdRefusingCtrl : public Otpf::CCtrlBase {
 public:
  UICmdRefusingCtrl(Otui::CSystemUIInfo* info, Otpf::IDataMgr* dataMgr, HWND dialog, std::string name)
      : Otpf::CCtrlBase(info, dataMgr, dialog, std::move(name), 0) {}
  // Succeeds without making a window, so the dialog can still be built and the refusal comes from
  // Validate alone.
  bool Create(Otpf::CToolTip*) override { return true; }
  bool Validate() override { return false; }
};

// Runs each test against an open sample sheet. The tests change settings through Data(), mostly
// hand OpenSecurePrint a scene that acts while the dialog is open, and then check what is left in
// the model.
class UICommandSampleTest : public ottest::SampleSheetTest {
 protected:
  void SetUp() override {
    ottest::SampleSheetTest::SetUp();
    OpenSampleSheet();
    m_info = SheetInfo();
    pal::SetScriptedUser(&m_user);
  }
  // Empty display services drop a control factory that a test installed, so it does not reach the
  // next test. The scripted user is unhooked here because m_user is a member of the fixture and
  // the registered pointer would outlive it.
  void TearDown() override {
    Otpf::SetDisplayServices({});
    pal::SetScriptedUser(nullptr);
    CloseSampleSheet();
    ottest::SampleSheetTest::TearDown();
  }
  Otpf::IDataMgr& Data() { return m_object->DataMgr(); }
  std::string Option(const char* feature) {
    std::string option;
    Data().GetOptionString(feature, option);
    return option;
  }
  WString Wide(const char* feature) {
    WString text;
    GetOptionWide(Data(), feature, text);
    return text;
  }
  // The job-type dialog through the control's choice of command; `scene`
  // acts in it as the user would.
  INT64 OpenSecurePrint(const std::function<void(pal::ScriptedUser&, HWND)>& scene) {
    std::unique_ptr<Otpf::CDspDlg> dialog =
        Otpf::CDspCreator().CreateDialog(m_info, &Data(), true, "DLG_D002_SecurePrint");
    EXPECT_NE(dialog, nullptr);
    // The scene is registered first because the command below returns only after the dialog has
    // closed; registered later, nobody would be there to press a button.
    m_user.OnDialog(WString(), scene);
    return Otpf::RunControlDialogCommand(dialog.get(), &Data(), "DLG_D002_SecurePrint", nullptr);
  }
  // The features whose option differs between two snapshots.
  static std::vector<std::string> Changed(const Otpf::OptionSnapshot& before, const Otpf::OptionSnapshot& after) {
    std::vector<std::string> changed;
    // Walks `after` only: with before {Copies=1, Duplex=None} and after {Copies=3, Duplex=None,
    // PageLayout=Booklet} it returns Copies and PageLayout, while a feature that exists only in
    // `before` is not reported.
    for (const auto& [feature, option] : after) {
      const auto it = before.find(feature);
      if (it == before.end() || it->second != option) changed.push_back(feature);
    }
    return changed;
  }

  Otui::CSystemUIInfo* m_info = nullptr;
  pal::ScriptedUser m_user;
};

TEST_F(UICommandSampleTest, CancelRestoresEverySettingAlsoWhatTheConstraintsChanged) {
  // With a user ID present the job-type follow-up after Cancel leaves JobType alone, so the
  // comparison at the end sees the restore by itself. Duplex starts at None so that a change
  // brought by Booklet can be seen.
  Data().SetOptionString("JobType", "SecurePrint");
  SetOptionWide(Data(), "SecurePrintUserID", W("alice"));
  Data().SetOptionString("Duplex", "None");
  // Taken before the dialog is created, so whatever the dialog writes by itself while opening
  // counts as a change too.
  const std::unique_ptr<Otpf::OptionSnapshot> before = Data().CreateOptionSnapshot();
  std::vector<std::string> changedInDialog;
  const INT64 result = OpenSecurePrint([&](pal::ScriptedUser& user, HWND root) {
    // The user's choices in the dialog, each through the constraint engine.
    SetOptionWide(Data(), "SecurePrintUserID", W("bob"));
    Data().ApplyConstraintAction("PageLayout", "Booklet", Data().GetConstraintHandler());
    Data().ApplyConstraintAction("Copies", "3", Data().GetConstraintHandler());
    changedInDialog = Changed(*before, *Data().CreateOptionSnapshot());
    user.PressCancel(root);
  });
  EXPECT_EQ(result, IDCANCEL);
  // The dialog changed more than the user touched (its own display name
  // and what the constraints brought along); all of it went back.
  EXPECT_NE(std::find(changedInDialog.begin(), changedInDialog.end(), "Duplex"), changedInDialog.end());
  // The scene writes three features (user ID, PageLayout, Copies) and Duplex comes along without
  // being written here, which makes four; a lower bound leaves room for others that the engine or
  // the dialog changes.
  EXPECT_GE(changedInDialog.size(), 4u);
  EXPECT_EQ(Changed(*before, *Data().CreateOptionSnapshot()), std::vector<std::string>());
  EXPECT_EQ(Wide("SecurePrintUserID"), W("alice"));
  EXPECT_EQ(Option("JobType"), "SecurePrint");  // the user ID is there: the job type stays
}

// The special-pages dialogs change a byte-valued setting: Cancel gives it
// back too.
TEST_F(UICommandSampleTest, CancelRestoresAByteValuedSetting) {
  // Reads in two calls: a null buffer asks for the size, then a buffer of that size takes the
  // bytes. A size of zero skips the second call and gives an empty vector.
  const auto bytes = [this] {
    DWORD size = 0;
    Data().GetBinaryValue("SpecialPagesSummary", nullptr, &size);
    std::vector<BYTE> value(size);
    if (size != 0) Data().GetBinaryValue("SpecialPagesSummary", value.data(), &size);
    return value;
  };
  std::vector<BYTE> before = bytes();
  ASSERT_FALSE(before.empty());
  // More than eight bytes puts back() at index 8 or higher, clear of the indexes 0, 1, 2 and 6
  // written below. ASSERT stops the test here, as writing past the end of a shorter vector would
  // be undefined.
  ASSERT_GT(before.size(), 8u);
  // Bytes past a zero count as much as the first ones.
  before[0] = 3;
  before[1] = 7;
  before[6] = 5;
  before.back() = 2;
  ASSERT_EQ(Data().SetBinaryValue("SpecialPagesSummary", before.data(), static_cast<DWORD>(before.size())), S_OK);
  ASSERT_EQ(bytes(), before);
  const INT64 result = OpenSecurePrint([&](pal::ScriptedUser& user, HWND root) {
    // Byte 0 goes from 3 to 9, byte 6 from 5 to 8 and the last from 2 to 0, so the restore is
    // tried at the start, further in and at the very end.
    std::vector<BYTE> changed = before;
    changed[0] = 9;
    changed[2] = 1;
    changed[6] = 8;
    changed.back() = 0;
    Data().SetBinaryValue("SpecialPagesSummary", changed.data(), static_cast<DWORD>(changed.size()));
    // Checked inside the scene: if the write had failed, the value would equal `before` at the end
    // even without a restore.
    EXPECT_EQ(bytes(), changed);
    user.PressCancel(root);
  });
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_EQ(bytes(), before);
}

TEST_F(UICommandSampleTest, OkKeepsTheChangesAndACancelWithoutUserIdPrintsNormally) {
  Data().SetOptionString("JobType", "SecurePrint");
  EXPECT_EQ(OpenSecurePrint([&](pal::ScriptedUser& user, HWND root) {
              // OK needs a user ID in its box, and then a passcode.
              user.Type(GetDlgItem(root, 2047), W("carol"));
              user.Type(GetDlgItem(root, 2049), W("1234"));
              Data().SetOptionString("Copies", "4");
              user.PressOk(root);
            }),
            IDOK);
  EXPECT_EQ(Wide("SecurePrintUserID"), W("carol"));
  EXPECT_EQ(Option("Copies"), "4");
  EXPECT_EQ(Option("JobType"), "SecurePrint");

  // The user ID goes empty before the dialog: Cancel falls back to normal
  // printing (and the dialog says so).
  SetOptionWide(Data(), "SecurePrintUserID", WString());
  EXPECT_EQ(OpenSecurePrint([&](pal::ScriptedUser& user, HWND root) {
              // Cancel has to restore before it looks at the user ID. The restored ID is empty, so
              // the job type becomes NormalPrint; read before the restore, "dave" would have kept
              // SecurePrint.
              SetOptionWide(Data(), "SecurePrintUserID", W("dave"));
              user.PressCancel(root);
            }),
            IDCANCEL);
  EXPECT_EQ(Wide("SecurePrintUserID"), WString());
  EXPECT_EQ(Option("JobType"), "NormalPrint");
  EXPECT_EQ(Option("Copies"), "4");
}

TEST_F(UICommandSampleTest, ARefusedOkKeepsTheDialogOpenUntilCancelRestores) {
  Otpf::DisplayServices services;
  services.createControl = [](Otui::CSystemUIInfo* info, Otpf::IDataMgr* dataMgr, const std::string& name,
                              HWND dialog, const std::string&, void*) -> std::unique_ptr<Otpf::CCtrlBase> {
    if (name != "EDT_D002_SecurePrintUserID") return nullptr;
    return std::make_unique<UICmdRefusingCtrl>(info, dataMgr, dialog, name);
  };
  // Installed before OpenSecurePrint, which creates and runs the dialog, so the factory is in
  // place whenever the controls are made.
  Otpf::SetDisplayServices(services);
  Data().SetOptionString("Copies", "2");
  bool stillOpen = false;
  EXPECT_EQ(OpenSecurePrint([&](pal::ScriptedUser& user, HWND root) {
              Data().SetOptionString("Copies", "7");
              user.PressOk(root);
              // Looked at right after PressOk, while the refused dialog should still be there. The
              // Cancel that follows is needed to end the modal run.
              stillOpen = IsWindow(root) != FALSE && IsWindowVisible(root) != FALSE;
              user.PressCancel(root);
            }),
            IDCANCEL);
  EXPECT_TRUE(stillOpen);
  EXPECT_EQ(Option("Copies"), "2");
}

TEST_F(UICommandSampleTest, TheCommandsTraceTheirEntryAndTheDialogsAnswer) {
  std::unique_ptr<Otpf::CDspDlg> dialog = Otpf::CDspCreator().CreateDialog(m_info, &Data(), true, "DLG_D002_SecurePrint");
  ASSERT_NE(dialog, nullptr);
  // Cleared after the dialog is created, so that only traces of the command itself are compared.
  pal::ClearDebugOutput();
  m_user.OnDialog(WString(), [](pal::ScriptedUser& user, HWND root) { user.PressCancel(root); });
  EXPECT_EQ(Otpf::CUICmd_OpenDlg(dialog.get(), &Data()).Execute(), IDCANCEL);
  // The whole list is compared, which fixes the order: the backup starts after the open command
  // and before the dialog's answer is traced. One more trace line in this run would fail the test.
  const std::vector<WString> expected = {W("UICommand:CUICmd_OpenDialog::Execute entry.\n"),
                                         W("UICommand:CUICmd_SettingsBackup::Execute entry.\n"),
                                         W("UICommand:m_pDlg->Open() returned IDCANCEL.\n")};
  EXPECT_EQ(pal::DebugOutput(), expected);
}

// Doubles -------------------------------------------------------------------------------------------------

// A display whose modal run is a function of the test.
class UICmdDialogDouble : public Otpf::CDspPropSheet {
 public:
  UICmdDialogDouble(Otpf::IDataMgr* dataMgr, std::function<INT_PTR()> run)
      : Otpf::CDspPropSheet(nullptr, dataMgr, "DLG_Double", true), m_run(std::move(run)) {}
  // The function stands in for the modal loop: what it does to the model happens between backup
  // and restore, and its return value is the dialog's answer. The lambdas passed in capture test
  // locals by reference, so those must outlive the run.
  INT_PTR Open() override { return m_run(); }
  void SetStartPage(const std::string& name) override { startPages.push_back(name); }
  std::vector<std::string> startPages;

 private:
  std::function<INT_PTR()> m_run;
};

// A model of plain options with a snapshot, the constraint engine's answers
// from tables, and a record of what each call did. Its description has the
// features the commands write.
class UICmdDataMgr : public ottest::WritableDataMgr {
 public:
  UICmdDataMgr() : WritableDataMgr(&manager) {
    manager.features = {"JobType",   "PaperSize",        "OutputPaperSize", "IsCustomDlgReadyToClose",
                        "MailNotify", "LaunchWebBrowser", "Other"};
  }
  // Copies the plain options only. Text in manager.wideOptions is outside the snapshot and keeps
  // its value across a restore. Taking a snapshot leaves no log entry.
  std::unique_ptr<Otpf::OptionSnapshot> CreateOptionSnapshot() override {
    return std::make_unique<Otpf::OptionSnapshot>(manager.options);
  }
  // Replaces the whole map, so options that were added after the snapshot vanish too.
  void RestoreOptionSnapshot(const Otpf::OptionSnapshot& snapshot) override {
    log.push_back("restore");
    manager.options = snapshot;
  }
  HRESULT SetOptionString(const std::string& feature, const std::string& option) override {
    log.push_back("set " + feature + "=" + option);
    return WritableDataMgr::SetOptionString(feature, option);
  }
  HRESULT GetOptionAttributeValues(const std::string& feature, const std::string& option, const std::string& attribute,
                                   std::vector<std::string>& values) override {
    return manager.GetOptionAttributeValues(feature, option, attribute, values);
  }
  // Logs the request before deciding, so a refused one is in the log as well. An accepted value
  // goes straight into the map, since SetOptionString would add a second entry, "set", for the
  // same action.
  bool ExecuteConstraintActionWithMessages(const std::string& feature, const std::string& option, Otpf::ICstHandler*,
                                           HWND window) override {
    log.push_back("engine " + feature + "=" + option);
    windows.push_back(window);
    if (refusedByEngine.count(feature) != 0) return false;
    manager.options[feature] = option;
    return true;
  }
  bool SearchFinalSolutions(ULONG_PTR value, DWORD code, const std::string& feature, const std::string& option,
                            Otpf::CFinalSolutionsInfo& out) override {
    log.push_back("solve " + feature + "=" + option);
    return WritableDataMgr::SearchFinalSolutions(value, code, feature, option, out);
  }

  ottest::FakeDeviceModelMgr manager;
  std::vector<std::string> log;
  std::vector<HWND> windows;
  std::set<std::string> refusedByEngine;
};

TEST(UICommandTest, WithoutADisplayNothingHappens) {
  UICmdDataMgr data;
  data.manager.options["JobType"] = "SecurePrint";
  EXPECT_EQ(Otpf::CUICmd_OpenDlg(nullptr, &data).Execute(), 0);
  EXPECT_EQ(Otpf::CUICmd_OpenDlg_JobType(nullptr, &data, "DLG_D002_SecurePrint").Execute(), 0);
  EXPECT_EQ(Otpf::CUICmd_OpenPropSheet(nullptr, &data, "Finishing").Execute(), 0);
  // The empty log shows that there was no restore, no write and no engine action; the job type
  // stays although no user ID is set.
  EXPECT_TRUE(data.log.empty());
  EXPECT_EQ(data.manager.options["JobType"], "SecurePrint");
}

TEST(UICommandTest, JobTypeFollowUpByDialog) {
  struct Case {
    const char* dialog;
    const char* feature;  // the input the job type needs; null: none read
    const WCHAR* value;
    bool normal;
  };
  // Each case is cancelled with JobType at SamplePrint beforehand. An empty or unreadable input
  // ends in NormalPrint, while a filled one such as "u1" leaves SamplePrint. The last case, a
  // dialog with no input listed, ends in NormalPrint too.
  const Case cases[] = {
      {"DLG_D002_SecurePrint", "SecurePrintUserID", W(""), true},
      {"DLG_D002_SecurePrint", "SecurePrintUserID", W("u1"), false},
      {"DLG_D003_SamplePrint", "SecurePrintUserID", W(""), true},
      {"DLG_D047_CreateBackgroundForm", "FormName", W("Letterhead"), false},
      {"DLG_D047_CreateBackgroundForm", "FormName", W(""), true},
      {"DLG_D047_CreateBackgroundForm", nullptr, nullptr, true},  // the name cannot be read
      {"DLG_D999_Other", nullptr, nullptr, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.dialog) + " " + (c.feature ? c.feature : "-"));
    UICmdDataMgr data;
    data.manager.options["JobType"] = "SamplePrint";
    if (c.feature != nullptr) data.manager.wideOptions[c.feature] = c.value;
    UICmdDialogDouble dialog(&data, [&] {
      // The dialog leaves SecurePrint behind, so a case that expects SamplePrint passes only if
      // the backup was restored. NormalPrint must be written after that restore, or it would be
      // overwritten.
      data.manager.options["JobType"] = "SecurePrint";
      return IDCANCEL;
    });
    const std::string name = c.dialog;
    EXPECT_EQ(Otpf::CUICmd_OpenDlg_JobType(&dialog, &data, name).Execute(), IDCANCEL);
    EXPECT_EQ(data.manager.options["JobType"], c.normal ? "NormalPrint" : "SamplePrint");
  }
  // OK never runs the follow-up.
  UICmdDataMgr data;
  data.manager.options["JobType"] = "SecurePrint";
  // No user ID is seeded here, so a Cancel would have switched to NormalPrint; OK leaves
  // SecurePrint.
  UICmdDialogDouble dialog(&data, [] { return IDOK; });
  const std::string name = "DLG_D002_SecurePrint";
  EXPECT_EQ(Otpf::CUICmd_OpenDlg_JobType(&dialog, &data, name).Execute(), IDOK);
  EXPECT_EQ(data.manager.options["JobType"], "SecurePrint");
}

TEST(UICommandTest, CustomPaperSizeReappliesTheRestoredSizeThroughTheEngine) {
  struct Case {
    std::vector<std::string> formType;  // empty: no attribute
    bool engineAccepts;
    std::vector<std::string> log;
  };
  const HWND owner = reinterpret_cast<HWND>(0x1234);
  // The steps that end every case: the ready flag is raised through the engine and lowered again
  // by a plain write, and then the output size is applied once more.
  const std::vector<std::string> tail = {"engine IsCustomDlgReadyToClose=True", "set IsCustomDlgReadyToClose=False",
                                         "engine OutputPaperSize=SameAsPaperSize"};
  const auto with = [&](std::vector<std::string> head) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
  };
  // Without a form type, or with "0", the restored Form1 goes directly to the engine. With "2",
  // "0x1" or "1" the default A4 is written first and Form1 applied after it. When the engine
  // refuses, a plain write puts Form1 in place, so the size is not left at A4.
  const Case cases[] = {
      {{}, true, with({"restore", "engine PaperSize=Form1"})},
      {{"0"}, true, with({"restore", "engine PaperSize=Form1"})},
      {{"2"}, true, with({"restore", "set PaperSize=A4", "engine PaperSize=Form1"})},
      {{"0x1"}, true, with({"restore", "set PaperSize=A4", "engine PaperSize=Form1"})},
      {{"1"}, false, with({"restore", "set PaperSize=A4", "engine PaperSize=Form1", "set PaperSize=Form1"})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.formType.empty() ? "none" : c.formType.front());
    UICmdDataMgr data;
    data.manager.options = {{"PaperSize", "Form1"}, {"OutputPaperSize", "SameAsPaperSize"}};
    data.manager.attributes.features[{"PaperSize", "DefaultOption"}] = {"A4"};
    if (!c.formType.empty()) data.manager.optionAttributes[{"PaperSize", "Form1", "FormPaperType"}] = c.formType;
    if (!c.engineAccepts) data.refusedByEngine.insert("PaperSize");
    UICmdDialogDouble dialog(&data, [&] {
      // Written straight into the map, so the log shows just what the command does. The restore
      // has to come first in it: before the restore, the size to apply again would be Letter.
      data.manager.options["PaperSize"] = "Letter";
      return IDCANCEL;
    });
    EXPECT_EQ(Otpf::RunControlDialogCommand(&dialog, &data, "DLG_D052_CustomForm", owner), IDCANCEL);
    EXPECT_EQ(data.log, c.log);
    EXPECT_EQ(data.manager.options["PaperSize"], "Form1");
    for (HWND window : data.windows) EXPECT_EQ(window, owner);
  }
  // Without a paper size the first steps are skipped; without an output
  // size the last.
  UICmdDataMgr data;
  UICmdDialogDouble dialog(&data, [] { return IDCANCEL; });
  EXPECT_EQ(Otpf::RunControlDialogCommand(&dialog, &data, "DLG_D007_AdvancedPaperSelection", nullptr), IDCANCEL);
  EXPECT_EQ(data.log, std::vector<std::string>({"restore", "engine IsCustomDlgReadyToClose=True",
                                                "set IsCustomDlgReadyToClose=False"}));
}

TEST(UICommandTest, EmptyAddressesSwitchTheirFeatureOffWithTheEnginesSolutions) {
  struct Case {
    const char* dialog;
    const char* text;
    const char* feature;
  };
  for (const Case& c : {Case{"DLG_D027_EMailJobConfirmation", "EMailAddress", "MailNotify"},
                        Case{"DLG_D075_EnterURL", "SpecifyURL", "LaunchWebBrowser"}}) {
    SCOPED_TRACE(c.dialog);
    for (const bool found : {true, false}) {
      UICmdDataMgr data;
      data.manager.options = {{c.feature, "On"}, {"Other", "A"}};
      data.manager.wideOptions[c.text] = WString();
      // The key is feature and option joined by a dot, such as "MailNotify.Off". The same solution
      // is listed in both rounds and only the flag differs: with true, MailNotify becomes Off and
      // Other goes from A to B; with false both stay, although the values are there.
      data.solutions[std::string(c.feature) + ".Off"] = {found, {{c.feature, "Off"}, {"Other", "B"}}};
      UICmdDialogDouble dialog(&data, [] { return IDCANCEL; });
      EXPECT_EQ(Otpf::RunTreeTabDialogCommand(&dialog, &data, c.dialog), IDCANCEL);
      EXPECT_EQ(data.manager.options[c.feature], found ? "Off" : "On");
      EXPECT_EQ(data.manager.options["Other"], found ? "B" : "A");
    }
    // With an address, or after OK, nothing is asked.
    UICmdDataMgr data;
    data.manager.wideOptions[c.text] = W("x@example.org");
    UICmdDialogDouble cancelled(&data, [] { return IDCANCEL; });
    Otpf::RunTreeTabDialogCommand(&cancelled, &data, c.dialog);
    data.manager.wideOptions[c.text] = WString();
    UICmdDialogDouble confirmed(&data, [] { return IDOK; });
    Otpf::RunTreeTabDialogCommand(&confirmed, &data, c.dialog);
    // Both runs share one log. The cancelled one, with an address, adds "restore" and asks for no
    // solution; the confirmed one, with an empty address, adds nothing. The single entry is the
    // sum of the two.
    EXPECT_EQ(data.log, std::vector<std::string>({"restore"}));
  }
}

TEST(UICommandTest, ButtonsOpenANestedSheetOnThePageTheirActionNames) {
  struct Case {
    std::vector<std::string> action;  // empty: no attribute
    std::vector<std::string> startPages;
    INT64 result;
  };
  const Case cases[] = {
      {{"OpenDialog", "DLG_Double", "CTAB_Second"}, {"CTAB_Second"}, IDOK},
      {{"OpenDialog", "DLG_Double"}, {}, IDOK},               // two values: the first page
      {{"OpenDialog", "DLG_Double", "A", "B"}, {}, IDOK},     // four: the plain dialog
      {{}, {}, 0},                                            // no action: nothing opens
  };
  for (const Case& c : cases) {
    UICmdDataMgr data;
    if (!c.action.empty()) data.manager.attributes.features[{"Finishing", "*Action:"}] = c.action;
    int opened = 0;
    UICmdDialogDouble sheet(&data, [&] {
      ++opened;
      return IDOK;
    });
    EXPECT_EQ(Otpf::RunButtonDialogCommand(&sheet, &data, "Finishing"), c.result);
    EXPECT_EQ(sheet.startPages, c.startPages);
    // A result of 0 stands for the case without an action, where the sheet must not have run; in
    // the others it runs exactly once.
    EXPECT_EQ(opened, c.result == 0 ? 0 : 1);
  }
}

TEST(UICommandTest, AStandAloneBackupRestoresWithoutConstraintActions) {
  UICmdDataMgr data;
  data.manager.options = {{"Duplex", "On"}, {"Copies", "1"}};
  Otpf::CUICmd_SettingsBackup backup(&data);
  EXPECT_EQ(backup.Execute(), 1);
  data.manager.options["Duplex"] = "Off";
  data.manager.options["Copies"] = "5";
  EXPECT_EQ(backup.Restore(), 1);
  EXPECT_EQ(data.manager.options, (std::map<std::string, std::string>{{"Duplex", "On"}, {"Copies", "1"}}));
  // A single "restore" and no "engine" or "set" entry: the old values return together, without a
  // constraint action that could change one while putting back another.
  EXPECT_EQ(data.log, std::vector<std::string>({"restore"}));
}

}  // namespace
