// The mixed-size settings dialog's texts: the paired paper and the text
// that tells whether the pages of the pair turn, for the settings the
// dialog shows.

#include "ui/tabs/MixedSizeSettings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "pf/layout/DXDLayoutAccess.h"
#include "ui/controls/ControlPageTestSupport.h"
#include "ui/controls/ControlsTestSupport.h"
#include "ui/tabs/MixedSizeTestSupport.h"
#include "ui/common/MixedSizePair.h"
#include "ui/tabs/TabsTestSupport.h"

namespace mixedsizesettingstest {

constexpr int kTextId = 2200;
constexpr int kTitleId = 2201;

// Both texts share one page with a text window and a title window. They start as "keep" and
// "label", so a window the control failed to write would still show its old words.
class MixedSizeTextTest : public ottest::ControlsTest {
 protected:
  void SetUp() override {
    ottest::ControlsTest::SetUp();
    m_page.Add(W("Static"), 0, kTextId, W("keep"));
    m_page.Add(W("Static"), 0, kTitleId, W("label"));
    m_info.permission = true;
    // The first checks of the page-size test run before any Set and expect A3's name, so they
    // depend on A4, the first option listed, being the current one.
    m_manager.AddFeature("PaperSize", {"A4", "A3", "Tabloid", "Letter", "Legal"});
    m_manager.AddFeature("EnableMixSizePrint", {"True", "False"});
    m_data.displayNames["PaperSize"] = W("Paired size");
    // Only A3 and Letter get display names, the two pairs the tests expect to see by name.
    m_data.displayNames["PaperSize.A3"] = W("A3 (297 x 420 mm)");
    m_data.displayNames["PaperSize.Letter"] = W("Letter");
    m_data.displayNames["MixSizeInfo_A"] = W("A");
    m_data.displayNames["MixSizeInfo_B"] = W("B");
    // The two layout entries differ in the title id: the page-size text has a label of its own,
    // the information text has 0 there and works on the text window alone.
    m_data.layout["TXT_D010_MixPageSize"] = {Otpf::LayoutType_StaticText, "PaperSize", kTextId, kTitleId, ""};
    m_data.layout["TXT_D010_MixSizeInfo"] = {Otpf::LayoutType_StaticText, "EnableMixSizePrint", kTextId, 0, ""};
  }
  void Set(const char* feature, const char* option) { m_manager.options[feature] = option; }
  template <class T>
  std::unique_ptr<T> Open(const std::string& name, int style) {
    // The control is made on the page's window and returned after Create and Init. Tests read the
    // window straight after Open, so the first text must be there without a separate Update.
    auto text = std::make_unique<T>(&m_info, &m_data, m_page.Get(), name, "DLG_D010_MixedSizeSettings", style);
    text->Create(nullptr);
    text->Init();
    return text;
  }

  // The manager is declared before the data manager, which is built with its address; members are
  // built in this order and destroyed in reverse.
  ottest::FakeDeviceModelMgr m_manager;
  ottest::MixMacroDataMgr m_data{&m_manager};
  Otui::CSystemUIInfo m_info{nullptr, nullptr, nullptr, Otui::kSheetKindDocument};
  ottest::ControlPage m_page;
};

TEST_F(MixedSizeTextTest, ThePageSizeTextNamesThePairedPaperUnderTheFeaturesLabel) {
  auto text = Open<Otpf::CStaticText_MixPageSize>("TXT_D010_MixPageSize", 3);
  // The control's text window is the label here; the pair's name goes to the other window, as the
  // next two checks show.
  EXPECT_EQ(text->GetTextWnd(), m_page.Item(kTitleId));
  EXPECT_EQ(m_page.Text(kTitleId), "Paired size");
  EXPECT_EQ(m_page.Text(kTextId), "A3 (297 x 420 mm)");
  // Legal stands between two papers that have a pair, so its empty text proves that Letter's name
  // was cleared and A4 proves that the text comes back.
  const std::pair<const char*, const char*> cases[] = {
      {"Tabloid", "Letter"}, {"Legal", ""}, {"A4", "A3 (297 x 420 mm)"}};
  for (const auto& [paper, shown] : cases) {
    Set("PaperSize", paper);
    text->Update();
    EXPECT_EQ(m_page.Text(kTextId), shown) << paper;
  }
}

TEST_F(MixedSizeTextTest, TheInfoTextTellsWhetherThePagesTurn) {
  struct Case {
    std::map<std::string, std::string> settings;
    const char* text;
  };
  const Case cases[] = {
      // Off: A, whatever else.
      {{{"EnableMixSizePrint", "False"}, {"Orientation", "Portrait"}, {"MixPageOrientation", "Landscape"}}, "A"},
      // The second pattern fitting to the orientation follows the rotation only.
      {{{"pfsst_MixSizeSettingPattern", "Second"}, {"FitToOrientation", "On"}, {"ImageRotation", "Off"},
        {"Orientation", "Portrait"}, {"MixPageOrientation", "Landscape"}},
       "A"},
      {{{"pfsst_MixSizeSettingPattern", "Second"}, {"FitToOrientation", "On"}, {"ImageRotation", "Landscape"},
        {"PaperSize", "Legal"}},
       "B"},
      // The small paper.
      {{{"ImageRotation", "Off"}, {"Orientation", "Portrait"}, {"MixPageOrientation", "Landscape"}}, "B"},
      {{{"ImageRotation", "Portrait"}, {"Orientation", "Portrait"}, {"MixPageOrientation", "Landscape"}}, "A"},
      {{{"ImageRotation", "Off"}, {"Orientation", "Portrait"}, {"MixPageOrientation", "Portrait"}}, "A"},
      {{{"ImageRotation", "Landscape"}, {"Orientation", "Landscape"}, {"MixPageOrientation", "Portrait"}}, "B"},
      // The big paper.
      {{{"PaperSize", "A3"}, {"ImageRotation", "All"}, {"Orientation", "Landscape"},
        {"MixPageOrientation", "Portrait"}},
       "B"},
      {{{"PaperSize", "A3"}, {"ImageRotation", "Portrait"}, {"Orientation", "Landscape"},
        {"MixPageOrientation", "Portrait"}},
       "A"},
      {{{"PaperSize", "A3"}, {"ImageRotation", "Landscape"}, {"Orientation", "Portrait"},
        {"MixPageOrientation", "Portrait"}},
       "B"},
      // A paper in neither list.
      {{{"PaperSize", "Legal"}, {"ImageRotation", "Off"}, {"Orientation", "Portrait"},
        {"MixPageOrientation", "Landscape"}},
       "A"},
  };
  for (const Case& c : cases) {
    // The options outlive a case. These two are erased and the next two set to defaults, but
    // ImageRotation, Orientation and MixPageOrientation carry over, so a new case must state each
    // of them that its result depends on.
    m_manager.options.erase("pfsst_MixSizeSettingPattern");
    m_manager.options.erase("FitToOrientation");
    Set("PaperSize", "A4");
    Set("EnableMixSizePrint", "True");
    std::string trace;
    // The case's own settings come after the defaults and override them, such as PaperSize "A3"
    // over "A4". The trace names them when a check fails.
    for (const auto& [feature, option] : c.settings) {
      Set(feature.c_str(), option.c_str());
      trace += feature + "=" + option + " ";
    }
    SCOPED_TRACE(trace);
    // A new control is opened for each case, so its text comes from the settings just made and not
    // from an update of an earlier control.
    auto text = Open<Otpf::CStaticText_MixPageInfo>("TXT_D010_MixSizeInfo", 0);
    EXPECT_EQ(m_page.Text(kTextId), c.text);
  }
}

TEST_F(MixedSizeTextTest, APaperIsInAListOnlyWhenTheListResolves) {
  Set("PaperSize", "A3");
  EXPECT_TRUE(Otpf::IsPaperInMacroList(&m_data, "@CM_PaperSize_Big"));
  EXPECT_FALSE(Otpf::IsPaperInMacroList(&m_data, "@CM_PaperSize_Small"));
  // EvaluateMacro returns false for a name it does not hold, which must read as "not in the list"
  // and not as an error or a match.
  EXPECT_FALSE(Otpf::IsPaperInMacroList(&m_data, "@CM_PaperSize_Unknown"));
  // With no PaperSize stored there is nothing to look up, so even the list that matched A3 above
  // gives false.
  m_manager.options.erase("PaperSize");
  EXPECT_FALSE(Otpf::IsPaperInMacroList(&m_data, "@CM_PaperSize_Big"));
  // One string serves as input and output. The paper must therefore be compared before the result
  // is written, or "Letter" would be lost before its pair is found.
  std::string paper = "Letter";
  EXPECT_TRUE(Otpf::GetMixedSizePairPaper(paper, paper));
  EXPECT_EQ(paper, "Tabloid");
}

// The dialog of the sample MultiOffice 6500 (RZL, four staples).
class MixedSizeDialogTest : public ottest::SampleDialogTest {
 protected:
  // The dialog run with the action the scene ends with; the flag as the
  // scene saw it.
  INT64 Run(const char* name, bool ok, std::string& flagWhileOpen) {
    // The callback runs while the dialog is up, so the flag is read before OK or Cancel can put it
    // back. The caller gets it through the reference and the dialog's result as the return value.
    return OpenDialog(name, [&](pal::ScriptedUser& user, HWND root) {
      flagWhileOpen = Option("IsOpenMixSizeDialog");
      if (ok) user.PressOk(root);
      else user.PressCancel(root);
    });
  }
  static int Count(const std::vector<std::string>& captions, const std::string& caption) {
    return static_cast<int>(std::count(captions.begin(), captions.end(), caption));
  }
};

TEST_F(MixedSizeDialogTest, FourStaplesAreAnnouncedOnceBeforeTheControlsAndChangeNothing) {
  OpenSampleSheet(ottest::kSampleA3Driver);
  // The notice also needs the RZL device, which this sample supplies; the staples are set before
  // the dialog opens because the check is made once, at its start.
  ASSERT_EQ(Data().SetOptionString("StapleInMenu", "Staple4"), S_OK);
  std::string flag;
  EXPECT_EQ(Run("DLG_D010_MixedSizeSettings", true, flag), IDOK);
  EXPECT_EQ(flag, "True");
  // The notice is counted by its caption, so other messages would not disturb this check.
  EXPECT_EQ(Count(Captions(), "Four staples and mixed sizes"), 1);
  // This must stop the test when the log is empty, since front() on an empty container is
  // undefined. The first record is the notice because it is shown before the constraints run.
  ASSERT_FALSE(pal::MessageBoxLog().empty());
  const pal::MessageBoxRecord box = pal::MessageBoxLog().front();
  EXPECT_EQ(box.caption, W("Four staples and mixed sizes"));
  EXPECT_NE(box.text.find(W("Staple")), WString::npos) << pal::utf::ToUtf8(box.text);
  // It tells what mixed sizes need: no word of a change, which is not made.
  EXPECT_EQ(box.text.find(W("changed")), WString::npos) << pal::utf::ToUtf8(box.text);
  // After OK the staples are as they were and only the flag has changed, from "True" while open to
  // "False".
  EXPECT_EQ(Option("StapleInMenu"), "Staple4");
  EXPECT_EQ(Option("IsOpenMixSizeDialog"), "False");
}

TEST_F(MixedSizeDialogTest, TwoStaplesOpenWithoutAMessageAndCancelClosesTheFlag) {
  OpenSampleSheet(ottest::kSampleA3Driver);
  ASSERT_EQ(Data().SetOptionString("StapleInMenu", "Staple2"), S_OK);
  // Both forms of the dialog run on the same sheet, so the second one also shows that the first
  // left the flag ready for another opening.
  for (const char* name : {"DLG_D010_MixedSizeSettings", "DLG_D010_MixedSizeSettings_Second"}) {
    SCOPED_TRACE(name);
    std::string flag;
    EXPECT_EQ(Run(name, false, flag), IDCANCEL);
    EXPECT_EQ(flag, "True");
    EXPECT_EQ(Option("IsOpenMixSizeDialog"), "False");
  }
  // Checked once after the loop, so a message from either dialog would fail it.
  EXPECT_TRUE(Captions().empty());
}

// A dialog that ends other than by OK or Cancel puts the flag back too.
TEST_F(MixedSizeDialogTest, TheFlagGoesBackWhenTheDialogGoesWithoutOkOrCancel) {
  OpenSampleSheet(ottest::kSampleA3Driver);
  {
    std::unique_ptr<Otpf::CDspDlg> dialog =
        Otpf::CDspCreator().CreateDialog(SheetInfo(), &Data(), true, "DLG_D010_MixedSizeSettings");
    ASSERT_NE(dialog, nullptr);
    // The dialog is created but never run, so the flag is set by hand. The end of this block
    // destroys the dialog, and that alone must put the flag back.
    ASSERT_EQ(Data().SetOptionString("IsOpenMixSizeDialog", "True"), S_OK);
  }
  EXPECT_EQ(Option("IsOpenMixSizeDialog"), "False");
}

}  // namespace mixedsizesettingstest
