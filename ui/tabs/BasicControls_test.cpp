// The Basic tab's controls on the sample printer: the booklet choices
// offered only where the page layout and the booklet finishing allow them,
// the colour-hue list's icon place, and the paper sizes' custom-size text.

#include "ui/tabs/BasicControls.h"

#include <gtest/gtest.h>

#include <map>

#include "pal/gdi32/devicecontext.h"
#include "pf/model/CstActionCode.h"
#include "pf/model/DataQueries.h"
#include "tests/support/SamplePrinter.h"
#include "pf/constraint/CstStateInfo.h"
#include "ui/controls/ControlPageTestSupport.h"
#include "ui/display/DspInfo.h"
#include "ui/tabs/TabsTestSupport.h"
#include "ui/tabs/ZoomInfo.h"

namespace basiccontrolstest {

// The sheet is opened after the base set-up, so each test starts with the sample's data and sheet
// information ready.
class BasicControlsTest : public ottest::SampleDialogTest {
 protected:
  void SetUp() override {
    ottest::SampleDialogTest::SetUp();
    OpenSampleSheet();
  }
};

// The states the booklet handler asks of the sheet's handler, as a test
// sets them.
class StatedHandler : public Otpf::CCstHandler_Override {
 public:
  using CCstHandler_Override::CCstHandler_Override;
  // A feature the row does not name is normal, so a row lists only what it restricts.
  DWORD GetFeatureState(const std::string& feature) override {
    const auto found = features.find(feature);
    return found != features.end() ? found->second : Otpf::CST_NORMAL;
  }
  // Answers from the map alone and never asks the handler it wraps, so the sample printer's own
  // constraints cannot change a row's result.
  bool CollectOptionStates(ULONG_PTR, DWORD, const std::string& feature, Otpf::CCstOptionsInfo& states) override {
    for (const auto& [key, code] : options)
      if (key.first == feature) states.AddOption(key.second, code, std::string());
    return true;
  }
  std::map<std::string, DWORD> features;
  // The key is the feature and then the option.
  std::map<std::pair<std::string, std::string>, DWORD> options;
};

// Each row restricts one thing and names the choices that must vanish. In "no fold" the page
// layout passes as normal, the finishing feature passes too, and only "Fold" is dimmed, so
// "OnFold" goes while "OnFoldAndStaple" stays.
TEST_F(BasicControlsTest, TheBookletChoicesThatCannotBeHadAreHidden) {
  using Otpf::CST_DIMOUT;
  using Otpf::CST_HIDE;
  using Otpf::CST_NOTALLOW;
  using Otpf::CST_SELECTION;
  struct Row {
    const char* name;
    std::map<std::string, DWORD> features;
    std::map<std::pair<std::string, std::string>, DWORD> options;
    std::vector<std::string> hidden;
  };
  // The vectors are compared in order, so these follow the order in which the handler adds its
  // hidden options.
  const std::vector<std::string> all{"On", "OnFold", "OnFoldAndStaple"};
  const std::vector<std::string> folded{"OnFold", "OnFoldAndStaple"};
  // Dimmed, hidden and not allowed each count as unavailable, while CST_SELECTION, where the user
  // is asked, still counts as a choice that can be made.
  const Row rows[] = {
      {"everything can be chosen", {}, {}, {}},
      {"a page layout that cannot be chosen", {{"PageLayout", CST_DIMOUT}}, {}, all},
      {"no booklet page layout", {}, {{{"PageLayout", "Booklet"}, CST_NOTALLOW}}, all},
      {"a booklet page layout the user is asked about", {}, {{{"PageLayout", "Booklet"}, CST_SELECTION}}, {}},
      {"no booklet finishing", {{"BookletFinishing", CST_HIDE}}, {}, folded},
      {"no fold", {}, {{{"BookletFinishing", "Fold"}, CST_DIMOUT}}, {"OnFold"}},
      {"no fold and staple", {}, {{{"BookletFinishing", "FoldAndStaple"}, CST_NOTALLOW}}, {"OnFoldAndStaple"}},
      // The page layout's other options say nothing of booklets.
      {"no poster", {}, {{{"PageLayout", "Poster"}, CST_NOTALLOW}}, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The stated handler stands between the booklet handler and the real one, so every question
    // about page layout and finishing ends in the row's maps.
    StatedHandler sheet(Data().GetConstraintHandler());
    sheet.features = row.features;
    sheet.options = row.options;
    Otpf::CCstHandler_Booklet booklet(&sheet, &Data());
    Otpf::CCstOptionsInfo states;
    // "Off" goes in as normal to show that it is not hidden even when every booklet choice is.
    states.AddOption("Off", Otpf::CST_NORMAL, std::string());
    ASSERT_TRUE(booklet.CollectOptionStates(0, 0, "Booklet", states));
    std::vector<std::string> hidden;
    for (const Otpf::CstOptionEntry& entry : states.GetList())
      if (entry.code == CST_HIDE) hidden.push_back(entry.option);
    EXPECT_EQ(hidden, row.hidden);
  }
}

TEST_F(BasicControlsTest, TheColourHueIconsSitInAndUpTheTextsWhereTheOtherListsPutThem) {
  // The display's dpi is shared beyond this test, so it is put back at the end. The checks are
  // EXPECT and not ASSERT, so a failed one still reaches that line.
  pal::SetDisplayDpi(144, 144);
  HDC dc = GetDC(nullptr);
  Otpf::CIconicComboBox_DualColorHue hue(SheetInfo(), &Data(), nullptr, "CMB_T013_DualColorHue");
  DRAWITEMSTRUCT item{};
  item.hDC = dc;
  item.rcItem = {10, 20, 200, 60};
  hue.AdvanceIconSpace(item);
  // 13 and -3 pixels at 96 dpi, cut toward zero.
  EXPECT_EQ(item.rcItem.left, 10 + 19);
  // -3 at 144 dpi is -4.5. Cutting toward zero gives -4 and a top of 16; rounding down would give
  // 15.
  EXPECT_EQ(item.rcItem.top, 20 - 4);
  // An item without an icon still moves its text as every iconic list does.
  hue.SetInfo(Otpf::CDspInfo::Create(&Data(), "NoSuchFeature", nullptr));
  // The rectangle starts afresh because the call above moved it.
  item.rcItem = {10, 20, 200, 60};
  hue.DrawItemIcon(item);
  // 24 and 1 are the shifts of the general iconic list at 144 dpi. Had this list's own 19 and -4
  // leaked out of the drawing copy, both numbers would differ.
  EXPECT_EQ(item.rcItem.left, 10 + 24);
  EXPECT_EQ(item.rcItem.top, 20 + 1);
  ReleaseDC(nullptr, dc);
  pal::SetDisplayDpi(96, 96);
}

TEST_F(BasicControlsTest, TheCustomSizeShowsItsWidthAndLengthInWholeMillimetres) {
  // The model holds tenths of a millimetre: 2105 is 210.5 mm and is shown as 210, so the fraction
  // is dropped and not rounded up; 2970 is exactly 297.
  ASSERT_EQ(SetOptionInt(Data(), "CustomPageWidth", 2105), S_OK);
  ASSERT_EQ(SetOptionInt(Data(), "CustomPageLength", 2970), S_OK);
  struct Row {
    const char* option;
    const WCHAR* display;
    const WCHAR* shown;
  };
  // Sizes go in only for "SpecifySize" with a text that holds exactly two "%s" places; the "A4"
  // row shows that another option keeps its text even with a place in it.
  const Row rows[] = {
      {"SpecifySize", W("Custom (%s x %s mm)"), W("Custom (210 x 297 mm)")},
      {"SpecifySize", W("Custom size"), W("Custom size")},
      // A text that is not two sizes is shown as written, never read as a
      // format.
      {"SpecifySize", W("Custom %s"), W("Custom %s")},
      {"SpecifySize", W("%s x %s %d"), W("%s x %s %d")},
      {"A4", W("A4 (%s)"), W("A4 (%s)")},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.option);
    EXPECT_EQ(Otpf::CustomSizeOptionText(Data(), row.option, row.display, "CustomPageWidth", "CustomPageLength"),
              WString(row.shown));
  }
  // A size that cannot be read leaves the text as it is.
  EXPECT_EQ(Otpf::CustomSizeOptionText(Data(), "SpecifySize", W("(%s x %s)"), "NoSuchWidth", "CustomPageLength"),
            WString(W("(%s x %s)")));
  // The sample's own name of the custom size holds no sizes.
  Otpf::CDspInfo_PaperSize sizes(&Data(), nullptr);
  // The options are filled and the value read before the loop asks for keys and texts.
  sizes.UpdateAll("PaperSize");
  sizes.ReadValue();
  // Without this flag the loop would pass in silence if the paper sizes held no "SpecifySize" at
  // all.
  bool found = false;
  for (UINT i = 0; i < sizes.GetOptionCount(); ++i)
    if (sizes.GetOptionKey(i) == "SpecifySize") {
      found = true;
      EXPECT_EQ(sizes.GetOptionText(i), WString(W("Custom size")));
    }
  EXPECT_TRUE(found);
}

// The controls are built from a name and a parent window, so the windows on the test page need the
// ids that belong to those names.
constexpr int kZoomText = 2006;
constexpr int kZoomBox = 2019;

// The zoom box is typed in only where the document's own zoom is not
// replaced by the page layout.
TEST_F(BasicControlsTest, TheZoomBoxIsReadOnlyWhereThePageLayoutSetsTheZoom) {
  struct Row {
    const char* applicationZoom;
    const char* pageLayout;
    const char* multipleUp;
    bool readOnly;
  };
  // The "2Up" rows tell the two reasons for locking apart: with layout "None" it opens the box,
  // while a poster stays locked with or without it. "Booklet" with the zoom off is open too.
  const Row rows[] = {
      {"Off", "None", "2Up", false}, {"Off", "None", "None", true},   {"Off", "Poster", "2Up", true},
      {"Off", "Poster", "None", true}, {"Off", "Booklet", "None", false}, {"On", "None", "None", false},
      {"On", "Poster", "None", false},
  };
  ottest::ControlPage page;
  // The window has to be on the page before Create, which looks for it there.
  HWND box = page.Add(W("Edit"), ES_AUTOHSCROLL, kZoomBox);
  Otpf::CEditBox_ApplicationZoom zoom(SheetInfo(), &Data(), page.Get(), "EDT_T013_SpecifyZoomValue");
  ASSERT_TRUE(zoom.Create(nullptr));
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.applicationZoom) + " " + row.pageLayout + " " + row.multipleUp);
    ASSERT_EQ(Data().SetOptionString("ApplicationZoom", row.applicationZoom), S_OK);
    ASSERT_EQ(Data().SetOptionString("PageLayout", row.pageLayout), S_OK);
    ASSERT_EQ(Data().SetOptionString("MultipleUp", row.multipleUp), S_OK);
    // The options were set straight in the data, so the box has to be refreshed by hand; it
    // ignores both arguments.
    zoom.Refresh(0, false);
    // EM_SETREADONLY shows up as the ES_READONLY style, which makes the lock readable from outside
    // the control.
    EXPECT_EQ((GetWindowLongPtrW(box, GWL_STYLE) & ES_READONLY) != 0, row.readOnly);
  }
}

// The text beside the paper on the device's own language: the paper's
// name, the output paper's when it differs, and the zoom.
TEST_F(BasicControlsTest, TheZoomTextNamesThePapersAndTheZoom) {
  // The settings are laid over the plain defaults set in the loop, so an empty list means A4 on
  // the same paper with no zoom or layout.
  struct Row {
    std::vector<std::pair<const char*, const char*>> settings;
    const char* text;
  };
  // A page layout or multiple-up replaces the percentage with words, even when the output paper
  // differs as in the last row.
  const Row rows[] = {
      {{}, "A4 (100%)"},
      {{{"OutputPaperSize", "A5"}}, "A4 on A5 (69%)"},
      {{{"ApplicationZoom", "On"}, {"SpecifyZoomValue", "150"}}, "A4 (150%)"},
      {{{"PageLayout", "Booklet"}}, "A4 (zoom set by the page layout)"},
      {{{"MultipleUp", "2Up"}, {"OutputPaperSize", "A5"}}, "A4 on A5 (zoom set by the page layout)"},
  };
  ottest::ControlPage page;
  page.Add(W("Static"), 0, kZoomText);
  Otpf::CStaticText_ZoomInfo_AdvancePaperSelection text(SheetInfo(), &Data(), page.Get(), "TXT_T013_PaperSizeZoomInfo",
                                                         "TAB_T013_Basic");
  ASSERT_TRUE(text.Create(nullptr));
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    // Settings last from one row to the next, so these five are put back first. "SpecifyZoomValue"
    // stays at 150 after its row, which does no harm because the later rows switch
    // "ApplicationZoom" off and show no percentage.
    for (const auto& [feature, option] :
         std::vector<std::pair<const char*, const char*>>{{"PaperSize", "A4"}, {"OutputPaperSize", "SameAsPaperSize"},
                                                           {"ApplicationZoom", "Off"}, {"PageLayout", "None"},
                                                           {"MultipleUp", "None"}})
      ASSERT_EQ(Data().SetOptionString(feature, option), S_OK) << feature;
    for (const auto& [feature, option] : row.settings) ASSERT_EQ(Data().SetOptionString(feature, option), S_OK);
    text.Update();
    EXPECT_EQ(page.Text(kZoomText), row.text);
  }
}

class BasicControlsOtherLanguageTest : public BasicControlsTest {
 protected:
  void SetUp() override {
    // The base of BasicControlsTest is called directly, because BasicControlsTest's own SetUp
    // would open the default sheet before the mono driver's.
    ottest::SampleDialogTest::SetUp();
    OpenSampleSheet(ottest::kSampleMonoDriver);
  }
};

// Any other language shows the zoom alone.
TEST_F(BasicControlsOtherLanguageTest, TheZoomTextIsTheZoomAlone) {
  // Makes sure the driver really uses another language; otherwise the expected texts below would
  // be the wrong ones.
  ASSERT_NE(Option("PDLKind"), "RZL");
  ottest::ControlPage page;
  page.Add(W("Static"), 0, kZoomText);
  Otpf::CStaticText_ZoomInfo_AdvancePaperSelection text(SheetInfo(), &Data(), page.Get(), "TXT_T013_PaperSizeZoomInfo",
                                                         "TAB_T013_Basic");
  ASSERT_TRUE(text.Create(nullptr));
  text.Update();
  EXPECT_EQ(page.Text(kZoomText), "100%");
  ASSERT_EQ(Data().SetOptionString("PageLayout", "Booklet"), S_OK);
  text.Update();
  // The leading space belongs to the text: it is what parts the words from a paper name, and here
  // there is no name before it.
  EXPECT_EQ(page.Text(kZoomText), " (zoom set by the page layout)");
}

}  // namespace basiccontrolstest
