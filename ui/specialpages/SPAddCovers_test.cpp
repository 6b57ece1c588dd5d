// The add-covers dialog's loading from the list, its OK and Cancel, the
// covers combo box's turn to "Both", and the custom-size dialogs' turn to
// portrait, on the special-pages doubles.

#include "ui/specialpages/SPAddCovers.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "pf/constraint/FinalSolutionsInfo.h"
#include "pf/constraint/WhyCstInfo.h"
#include "pf/model/CstActionCode.h"
#include "pf/model/DataQueries.h"
#include "ui/common/SystemUIInfo.h"
#include "ui/specialpages/SPSpecifyPaperSize.h"
#include "ui/specialpages/SPStore.h"
#include "ui/specialpages/SPTestSupport.h"

namespace {

using ottest::MakeCover;
using ottest::MakeInsert;
using ottest::SpecialPagePaper;

// The engine's answer to a plain choice: the choice itself.
class EchoingDataMgr : public ottest::SpecialPagesDataMgr {
 public:
  using SpecialPagesDataMgr::SpecialPagesDataMgr;
  // Loading a cover goes through this search, so echoing the choice makes each load write exactly
  // the feature and option it asked for, with no side effects from constraints to allow for.
  bool SearchFinalSolutions(ULONG_PTR, DWORD, const std::string& feature, const std::string& option,
                            Otpf::CFinalSolutionsInfo& out) override {
    out.SetSolution(feature, option);
    return true;
  }
};

// Gives each test a sheet with its own job list and a data manager over a fake device model. Tests
// write settings straight into m_manager.options or m_data.numbers, run a dialog or handler, and
// read the outcome back through Option, Number and List.
class SPAddCoversTest : public ottest::ControlsTest {
 protected:
  // The base class is set up first. The features are then added to the fake model by name, so that
  // the dialogs find them in the description.
  void SetUp() override {
    ottest::ControlsTest::SetUp();
    m_info.permission = true;
    // The covers' features of the MultiOffice 6500 that the dialogs write.
    for (const char* feature :
         {"CoverOptions", "CoverPrintingOptions", "CoverPrintingOptions2nd", "SPPaperSize", "SPPaperSize2nd",
          "SPPaperType", "SPPaperType2nd", "SPPaperColor", "SPPaperColor2nd", "SPTray8Inserter",
          "SPTray8Inserter2nd", "SPCustomPageWidth", "SPCustomPageLength", "SPCustomPageWidth2nd",
          "SPCustomPageLength2nd", "Units", "PaperSize", "CustomPageWidth", "CustomPageLength",
          "IsOpenAddCoversDialog"})
      m_manager.features.push_back(feature);
  }
  void TearDown() override {
    // The log is reached through free functions and not held by the fixture, so messages would
    // otherwise carry over into later tests.
    pal::ClearMessageBoxLog();
    ottest::ControlsTest::TearDown();
  }
  Otpf::CSP_ListViewDisplayInfo* List() { return Otpf::GetJobSpecialPagesList(&m_info); }
  // Looks in the fake's map directly. A feature never written reads "-", which keeps it apart from
  // one that was set to an empty string.
  std::string Option(const std::string& feature) {
    const auto it = m_manager.options.find(feature);
    return it != m_manager.options.end() ? it->second : "-";
  }
  // Starts from -1, a size that no case expects, so a value that was not read cannot pass as a
  // right one.
  LONG Number(const std::string& feature) {
    LONG value = -1;
    GetOptionInt(m_data, feature, value);
    return value;
  }

  ottest::FakeDeviceModelMgr m_manager;
  // Declared after m_manager because it is built with that object's address; members are
  // constructed in order of declaration.
  EchoingDataMgr m_data{&m_manager};
  Otui::CSystemUIInfo m_info{nullptr, nullptr, nullptr, Otui::kSheetKindDocument};
};

// The covers the list holds become the dialog's settings; the cover option
// of a pair decides "CoverOptions" only when it is one of the pair's own.
TEST_F(SPAddCoversTest, LoadsTheCoversOfTheList) {
  SpecialPagePaper a3;
  a3.size = "A3";
  a3.units = "Inches";
  a3.width = 2970;
  SpecialPagePaper letter;
  letter.size = "Letter";
  letter.color = "Blue";
  letter.units = "Inches";
  struct LoadCase {
    const char* name;
    const char* frontOption;  // null: no front cover
    const char* backOption;   // null: no back cover
    const char* covers;       // "CoverOptions" afterwards
    const char* firstSize;
    const char* secondSize;
    const char* units;
  };
  // In the third case the front cover carries "FrontOnly" although a back cover is present.
  // "CoverOptions" therefore stays at the "None" set beforehand, yet A3 and Letter are both
  // loaded.
  const LoadCase cases[] = {
      {"both on one paper", "Both", "Both", "Both", "A3", "Letter", "Inches"},
      {"both on different paper", "BothDifferent", "BothDifferent", "BothDifferent", "A3", "Letter", "Inches"},
      {"a pair of another option keeps the covers setting", "FrontOnly", "BackOnly", "None", "A3", "Letter",
       "Inches"},
      {"front only", "FrontOnly", nullptr, "FrontOnly", "A3", "A4", "Inches"},
      {"back only: its units are not loaded", nullptr, "BackOnly", "BackOnly", "A4", "Letter", "Millimeter"},
  };
  for (const LoadCase& c : cases) {
    List()->Reset();
    // The starting values differ from what the covers bring: "A4" and "Millimeter" afterwards mean
    // that the side was not loaded. That is how the back-only case shows its units being left
    // alone.
    m_manager.options["CoverOptions"] = "None";
    m_manager.options["SPPaperSize"] = "A4";
    m_manager.options["SPPaperSize2nd"] = "A4";
    m_manager.options["Units"] = "Millimeter";
    if (c.frontOption != nullptr) List()->PlaceElement(MakeCover(Otpf::kSPFrontCover, c.frontOption, a3));
    // The insert makes sure that only the ends count: with a front cover alone, the last element
    // is this insert and must not be taken for a back cover.
    List()->PlaceElement(MakeInsert(2));
    if (c.backOption != nullptr) List()->PlaceElement(MakeCover(Otpf::kSPBackCover, c.backOption, letter));
    Otpf::CDlgAddCovers dialog(&m_info, &m_data, "DLG_D035_AddCovers", true);
    ASSERT_TRUE(dialog.HasPagesToLoad()) << c.name;
    dialog.LoadFromList();
    EXPECT_EQ(Option("CoverOptions"), c.covers) << c.name;
    EXPECT_EQ(Option("SPPaperSize"), c.firstSize) << c.name;
    EXPECT_EQ(Option("SPPaperSize2nd"), c.secondSize) << c.name;
    EXPECT_EQ(Option("Units"), c.units) << c.name;
    if (c.backOption != nullptr) {
      EXPECT_EQ(Option("SPPaperColor2nd"), "Blue") << c.name;
    }
    // The number arrives as decimal text, since the dialog turns the width into a string before
    // setting it.
    if (c.frontOption != nullptr) {
      EXPECT_EQ(Option("SPCustomPageWidth"), "2970") << c.name;
    }
  }
  // Inserts alone are no covers to load.
  List()->Reset();
  // The one element is both first and last and is neither kind of cover, so both tests of the ends
  // fail.
  List()->PlaceElement(MakeInsert(2));
  Otpf::CDlgAddCovers dialog(&m_info, &m_data, "DLG_D035_AddCovers", true);
  EXPECT_FALSE(dialog.HasPagesToLoad());
}

// Cancel and OK run on the same settings and the same list, one after the other. The list is still
// empty after the Cancel, so the single cover found at the end can only come from the OK.
TEST_F(SPAddCoversTest, OkStoresTheCoversAndCancelLeavesTheList) {
  m_manager.options["CoverOptions"] = "FrontOnly";
  m_manager.options["SPPaperSize"] = "A3";
  m_manager.options["SPPaperType"] = "Plain";
  m_manager.options["SPTray8Inserter"] = "Off";
  m_manager.options["CoverPrintingOptions"] = "Both";
  m_manager.options["Units"] = "Millimeter";
  {
    Otpf::CDlgAddCovers dialog(&m_info, &m_data, "DLG_D035_AddCovers", true);
    // Set by hand because the test does not run OnInitDialog, which normally raises the flag;
    // without it, the later "False" would prove less.
    m_manager.options["IsOpenAddCoversDialog"] = "True";
    dialog.OnCancel(nullptr);
    EXPECT_EQ(Option("IsOpenAddCoversDialog"), "False");
    EXPECT_TRUE(List()->GetElements().empty());
    EXPECT_TRUE(m_data.summary.empty());
  }
  Otpf::CDlgAddCovers dialog(&m_info, &m_data, "DLG_D035_AddCovers", true);
  m_manager.options["IsOpenAddCoversDialog"] = "True";
  dialog.OnOK(nullptr);
  EXPECT_EQ(Option("IsOpenAddCoversDialog"), "False");
  // "FrontOnly" gives one element: no back cover is built, and the list held no inserts.
  ASSERT_EQ(List()->GetElements().size(), 1u);
  EXPECT_EQ(List()->GetElements().front()->GetKind(), Otpf::kSPFrontCover);
  EXPECT_EQ(List()->GetElements().front()->GetPaperSize(), "A3");
  ASSERT_FALSE(m_data.summary.empty());
  // The stored bytes read back as the same cover.
  Otpf::CSP_ListViewDisplayInfo reread;
  // This list belongs to no sheet and starts empty, so what it holds afterwards comes from the
  // stored bytes alone.
  reread.LoadRecords(&m_data, m_data.summary.data(), m_data.summary.size());
  ASSERT_EQ(reread.GetElements().size(), 1u);
  EXPECT_EQ(reread.GetElements().front()->GetPaperSize(), "A3");
}

TEST_F(SPAddCoversTest, TheEditCaptionIsTheDescriptionsString) {
  m_data.descriptionStrings[Otpf::kSPStringEditCovers] = W("Edit Covers");
  Otpf::CDlgAddCovers dialog(&m_info, &m_data, "DLG_D035_AddCovers", true);
  EXPECT_FALSE(dialog.IsEditMode());
  const int edit = Otpf::kSPOperationEdit;
  // The same dialog object changes its answer because IsEditMode looks up the list's pending
  // operation at each call and keeps no copy.
  List()->SetPendingOperation(&edit);
  EXPECT_TRUE(dialog.IsEditMode());
  dialog.SetTitleFromString(Otpf::kSPStringEditCovers);
  EXPECT_EQ(dialog.GetTitle(), W("Edit Covers"));
}

// Turning to "Both" from "FrontOnly" or "BothDifferent" gives the back
// cover the front cover's paper without a message; from "BackOnly" or
// "None" nothing is copied.
TEST_F(SPAddCoversTest, TurningToBothCopiesTheFrontPaperSilently) {
  struct TurnCase {
    const char* from;
    bool copies;
  };
  const TurnCase cases[] = {{"FrontOnly", true}, {"BothDifferent", true}, {"BackOnly", false}, {"None", false}};
  for (const TurnCase& c : cases) {
    // The handler reads the present choice from the data manager, so the starting option has to be
    // in place before either call.
    m_manager.options["CoverOptions"] = c.from;
    m_manager.options["SPPaperSize"] = "A3";
    m_manager.options["SPPaperType"] = "Recycled";
    m_manager.options["SPPaperColor"] = "Blue";
    m_manager.options["SPTray8Inserter"] = "On";
    Otpf::CCstHandler_CoverOptions handler(m_data.GetConstraintHandler(), &m_data);
    Otpf::CWhyCstInfo why;
    // A known code to start from: where no copy is due, finding it unchanged shows that the
    // handler did not silence the message.
    why.SetActionCode(Otpf::CST_SELECTION);
    ASSERT_TRUE(handler.CheckSelectionAndReset(0, 0, "CoverOptions", "Both", why));
    EXPECT_EQ(why.GetActionCode(), c.copies ? static_cast<DWORD>(Otpf::CST_SILENTCHANGE)
                                            : static_cast<DWORD>(Otpf::CST_SELECTION))
        << c.from;
    Otpf::CFinalSolutionsInfo solutions;
    // The call succeeds in all four cases; only the pairs it collects tell whether the front paper
    // is copied.
    ASSERT_TRUE(handler.FindSolutions(0, 0, "CoverOptions", "Both", solutions));
    EXPECT_EQ(solutions.Contains("SPPaperSize2nd", "A3"), c.copies) << c.from;
    EXPECT_EQ(solutions.Contains("SPPaperType2nd", "Recycled"), c.copies) << c.from;
    EXPECT_EQ(solutions.Contains("SPPaperColor2nd", "Blue"), c.copies) << c.from;
    EXPECT_EQ(solutions.Contains("SPTray8Inserter2nd", "On"), c.copies) << c.from;
    // Only a turn to "Both" counts, so "BothDifferent" is refused from every starting option.
    EXPECT_FALSE(handler.IsBothTransition("CoverOptions", "BothDifferent"));
  }
}

// A size wider than long turns to portrait after one message; the special
// pages' first dialog gives the back cover the size only under "Both"; the
// document's dialog always leaves "SpecifySize".
TEST_F(SPAddCoversTest, TheCustomSizeDialogsTurnToPortraitAndFollowBothCovers) {
  struct SizeCase {
    const char* dialog;
    const char* covers;
    LONG width;
    LONG length;
    size_t messages;
    LONG storedWidth;
    LONG storedLength;
    LONG otherWidth;  // the other paper's afterwards (from 1000 x 1500)
    LONG otherLength;
  };
  // In the first case 2970 x 2100 is wider than long, so one message appears and 2100 x 2970 is
  // stored, for the back cover too under "Both". The square 2100 x 2100 is not wider, so it brings
  // no message but is still copied. "BothDifferent" leaves the other paper at 1000 x 1500, and so
  // does the document's dialog even under "Both".
  const SizeCase cases[] = {
      {"DLG_D040_SPSpecifyPaperSize", "Both", 2970, 2100, 1, 2100, 2970, 2100, 2970},
      {"DLG_D040_SPSpecifyPaperSize", "BothDifferent", 2970, 2100, 1, 2100, 2970, 1000, 1500},
      {"DLG_D040_SPSpecifyPaperSize", "Both", 2100, 2100, 0, 2100, 2100, 2100, 2100},
      {"DLG_D040_SPSpecifyPaperSize2nd", "Both", 3000, 2000, 1, 2000, 3000, 2000, 3000},
      {"DLG_D034_SpecifyPaperSize", "Both", 2970, 2100, 1, 2100, 2970, 1000, 1500},
      {"DLG_D034_SpecifyPaperSize", "Both", 1000, 2000, 0, 1000, 2000, 1000, 1500},
  };
  for (const SizeCase& c : cases) {
    const std::string name = c.dialog;
    const bool document = name == "DLG_D034_SpecifyPaperSize";
    const bool second = name == "DLG_D040_SPSpecifyPaperSize2nd";
    const std::string own = document ? "CustomPage" : second ? "SPCustomPage" : "SPCustomPage";
    // The suffix alone separates the two special-pages sets: the second dialog's own width is
    // "SPCustomPageWidth2nd" and its other one "SPCustomPageWidth". For the document's dialog the
    // other paper is the back cover's set.
    const std::string suffix = second ? "2nd" : "";
    const std::string otherSuffix = second ? "" : "2nd";
    m_manager.options["CoverOptions"] = c.covers;
    // Put back to "A4" in each pass, so that "SpecifySize" at the end must have been written by
    // this pass's OK.
    m_manager.options["PaperSize"] = "A4";
    m_data.numbers[own + "Width" + suffix] = c.width;
    m_data.numbers[own + "Length" + suffix] = c.length;
    // 1000 x 1500 matches no size a case stores for its own paper, so an untouched other paper
    // cannot be mistaken for a copied one.
    m_data.numbers["SPCustomPageWidth" + otherSuffix] = 1000;
    m_data.numbers["SPCustomPageLength" + otherSuffix] = 1500;
    // Cleared in each pass, so the count below covers this case's OK alone.
    pal::ClearMessageBoxLog();
    std::unique_ptr<Otpf::CDspDlg> dialog;
    if (document)
      dialog = std::make_unique<Otpf::CDlgSpecifyPaperSize>(&m_info, &m_data, name, true);
    else if (second)
      dialog = std::make_unique<Otpf::CDlgSPSpecifyPaperSize2nd>(&m_info, &m_data, name, true);
    else
      dialog = std::make_unique<Otpf::CDlgSPSpecifyPaperSize>(&m_info, &m_data, name, true);
    // Called through the base class pointer; the override of the dialog made above does the
    // turning and copying, without OnInitDialog having run.
    dialog->OnOK(nullptr);
    EXPECT_EQ(pal::MessageBoxLog().size(), c.messages) << name << " " << c.covers;
    EXPECT_EQ(Number(own + "Width" + suffix), c.storedWidth) << name;
    EXPECT_EQ(Number(own + "Length" + suffix), c.storedLength) << name;
    EXPECT_EQ(Number("SPCustomPageWidth" + otherSuffix), c.otherWidth) << name << " " << c.covers;
    EXPECT_EQ(Number("SPCustomPageLength" + otherSuffix), c.otherLength) << name << " " << c.covers;
    if (document) {
      EXPECT_EQ(Option("PaperSize"), "SpecifySize");
    }
  }
}

}  // namespace
