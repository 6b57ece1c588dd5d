// The output-bin decorator: one table of finisher kinds and settings and the
// bin each gives, the finisher state it reads, and the solution it proposes
// (nothing when the bin is already chosen); what a sheet's OK keeps of a
// chosen bin; the manager's final solutions write that bin.

#include "pf/constraint/CstHandler_OutputBin.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "pf/constraint/ConstraintTestSupport.h"
#include "pf/constraint/FinalSolutionsInfo.h"
#include "pf/manager/ConstraintHandlerEntry.h"

namespace {

using BinSettings = std::vector<std::pair<std::string, std::string>>;

// The A finisher's side tray takes the sizes of this macro.
constexpr char kOutputBinDescription[] = R"(
*Feature: OutputBin
{
    *DefaultOption: Auto
    *Option: Auto
}
*ConstraintsArray: CA_FinisherTray_NeedsFinisher
{
    *Constraint: LIST(Finisher.None, NORMAL, NONE)
    *Constraint: LIST(OutputBin.FinisherTray, HIDE, OutputBin.Auto)
}
*ConstraintMacro: CM_PaperSize_All_CanOutput_OutputBin_AFinisher
{
    *Return: LIST(A4,Letter)
}
)";

// Settings every row starts from: nothing finishes, nothing is chosen.
const BinSettings kBase = {
    {"Finisher", "None"},          {"Stacker", "False"},         {"OutputMethod", "None"},
    {"OffsetCatchTray", "False"},  {"OffsetStacking", "None"},   {"StapleInMenu", "Off"},
    {"FoldingType", "Off"},        {"ZFoldHalfSheet", "Off"},    {"EnableMixSizePrint", "False"},
    {"PunchHoleInMenu", "None"},   {"PageLayout", "None"},       {"BookletFinishing", "None"},
    {"InnerOutputTray", "False"},  {"EnablePerfectBinding", "False"}, {"JobType", "Normal"},
    {"Orientation", "Portrait"},   {"MultipleUp", "None"},       {"1Staple", "P_TL_L_TL"},
    {"2Staple", "P_L_L_T"},        {"OutputBin", "Auto"},
};

// One selection to check: the settings are laid over kBase, so a row names only what differs from
// a device where nothing finishes. The names "global" and "sb" are not features; Set stores their
// values as global attributes.
struct BinCase {
  const char* name;
  BinSettings settings;
  // Must differ from the row's current "OutputBin", which is "Auto" from kBase. An equal tray
  // would give no solution and fail the size check.
  const char* bin;
};

// Many rows combine settings to pin down which one wins. "MailBoxAFinisher" also sets "FaceUp",
// which alone would give SideTray, yet the mail box tray is expected. "CPunched" starts from
// CenterTrayALT through the global attribute, then punching without offset moves it to TopTray.
// "DPerfectBinding" is stapled too, but the binding rule returns before staples are looked at.
// "DCoilPunch" and "DPunched" differ only in the kind of punch and end in different trays. A
// change in the order of the rules should show up here.
const BinCase kBinCases[] = {
    // Output methods.
    {"FaceUpWhateverTheFinisher", {{"OutputMethod", "FaceUp"}, {"Finisher", "CFinisher"}}, "SideTray"},
    {"LargeStack", {{"OutputMethod", "LargeStack"}}, "FinisherTray"},
    {"MailBin7", {{"OutputMethod", "MailBin7"}}, "MainBin7"},
    {"MailBin10", {{"OutputMethod", "MailBin10"}}, "MainBin10"},
    {"HCStack", {{"OutputMethod", "HCStack"}}, "HCSTray"},
    {"FaceDownInnerTray", {{"OutputMethod", "FaceDown"}, {"InnerOutputTray", "True"}}, "CenterTrayUpper"},
    {"FaceDownWithFinisher", {{"OutputMethod", "FaceDown"}, {"InnerOutputTray", "True"}, {"Finisher", "Light"}},
     "CenterTray"},
    {"TopWithFinisher", {{"OutputMethod", "Top"}, {"Finisher", "Light"}}, "TopTray"},
    {"TopWithoutFinisher", {{"OutputMethod", "Top"}}, "CenterTray"},
    {"UnlistedMethodLeavesTheBin", {{"OutputMethod", "Normal"}, {"Finisher", "BFinisher"}}, "CenterTray"},
    // Mail box jobs.
    {"MailBoxAFinisher", {{"JobType", "SaveToMailBox"}, {"Finisher", "AFinisher"}, {"OutputMethod", "FaceUp"}},
     "FinisherTray"},
    {"MailBoxCFinisher", {{"JobType", "SaveToMailBox"}, {"Finisher", "C3Finisher"}}, "CenterTrayALT"},
    {"MailBoxLight", {{"JobType", "SaveToMailBox"}, {"Finisher", "Light"}}, "CenterTray"},
    // No finisher.
    {"StackerHighCapacity", {{"Stacker", "True"}}, "HCSTopTray"},
    {"StackerPerfectBinding", {{"Stacker", "True"}, {"EnablePerfectBinding", "True"}}, "PerfectBindingTray"},
    {"InnerTrayLower", {{"InnerOutputTray", "True"}}, "CenterTrayLower"},
    {"NothingAtAll", {}, "CenterTray"},
    // Light finisher.
    {"LightPlain", {{"Finisher", "Light"}}, "CenterTray"},
    {"LightStapled", {{"Finisher", "Light"}, {"StapleInMenu", "Staple1"}}, "FinisherTray"},
    {"LightOffsetWithCatchTray", {{"Finisher", "Light"}, {"OffsetStacking", "On"}, {"OffsetCatchTray", "True"}},
     "CenterTray"},
    {"LightOffset", {{"Finisher", "Light"}, {"OffsetStacking", "On"}}, "FinisherTray"},
    // B finisher.
    {"BPlain", {{"Finisher", "BFinisher"}}, "CenterTrayALT"},
    {"BOffset", {{"Finisher", "BFinisher"}, {"OffsetStacking", "On"}}, "FinisherTray"},
    // C finishers.
    {"CPlain", {{"Finisher", "CFinisher"}}, "TopTray"},
    {"CCenterDefault", {{"Finisher", "CFinisher"}, {"global", "True"}}, "CenterTrayALT"},
    {"CCornerStaple", {{"Finisher", "CFinisher"}, {"StapleInMenu", "Staple1"}}, "FinisherTray"},
    {"CFoldAndStaple", {{"Finisher", "CFinisherBooklet"}, {"FoldingType", "BiFoldAndStapleMultiple"}},
     "BookletTray"},
    {"CPosterFoldAndStaple",
     {{"Finisher", "CFinisherBooklet"}, {"PageLayout", "Poster"}, {"BookletFinishing", "FoldAndStaple"}},
     "BookletTray"},
    {"CTriFold", {{"Finisher", "CFinisherBooklet"}, {"FoldingType", "CTriFoldSingleInside"}}, "FoldTray"},
    {"CPunchedOffset", {{"Finisher", "CFinisher"}, {"PunchHoleInMenu", "2Holes"}, {"OffsetStacking", "On"}},
     "FinisherTray"},
    {"CPunched", {{"Finisher", "CFinisher"}, {"PunchHoleInMenu", "2Holes"}, {"global", "True"}}, "TopTray"},
    {"C3HalfSheetOffset",
     {{"Finisher", "C3Finisher"}, {"ZFoldHalfSheet", "On"}, {"OffsetStacking", "On"}, {"global", "True"}},
     "FinisherTray"},
    {"CHalfSheetOffsetNotC3",
     {{"Finisher", "CFinisher"}, {"ZFoldHalfSheet", "On"}, {"OffsetStacking", "On"}, {"global", "True"}},
     "CenterTrayALT"},
    // D finishers.
    {"DStackerClear", {{"Finisher", "DFinisher"}}, "TopTray"},
    {"DStacker", {{"Finisher", "DFinisher"}, {"Stacker", "True"}}, "HCSTopTray"},
    {"DStackerOffset", {{"Finisher", "DFinisher"}, {"Stacker", "True"}, {"OffsetStacking", "On"}}, "FinisherTray"},
    {"DPunched", {{"Finisher", "DFinisher"}, {"Stacker", "True"}, {"PunchHoleInMenu", "2Holes"}}, "TopTray"},
    {"DCoilPunch", {{"Finisher", "DFinisher"}, {"Stacker", "True"}, {"PunchHoleInMenu", "CoilPunch"}},
     "HCSTopTray"},
    {"DInterposer",
     {{"Finisher", "DFinisherFold"}, {"Stacker", "True"}, {"AddBackCover", "On"}, {"BackCoverTray", "Interposer"}},
     "TopTray"},
    {"DSeparatorTray8", {{"Finisher", "DFinisher"}, {"Stacker", "True"}, {"Separators", "Tray8"}}, "TopTray"},
    {"DPerfectBinding", {{"Finisher", "DFinisher"}, {"EnablePerfectBinding", "True"}, {"StapleInMenu", "Staple1"}},
     "PerfectBindingTray"},
    {"DBiFold", {{"Finisher", "DFinisherFold"}, {"FoldingType", "BiFoldSingleInside"}}, "BookletTray"},
    // Saddle-binding finisher.
    {"SBPlain", {{"Finisher", "SBFinisher"}}, "CenterTrayALT"},
    {"SBPunched", {{"Finisher", "SBFinisher"}, {"PunchHoleInMenu", "2Holes"}}, "FinisherTray"},
    {"SBOffsetForOffset",
     {{"Finisher", "SBFinisher"}, {"OffsetStacking", "On"}, {"OffsetCatchTray", "True"}, {"sb", "USEFOROFFSET"}},
     "FinisherTray"},
    {"SBOffsetCatchTray", {{"Finisher", "SBFinisher"}, {"OffsetStacking", "On"}, {"OffsetCatchTray", "True"}},
     "CenterTrayALT"},
    // A finisher.
    {"ANoSideTray", {{"Finisher", "AFinisher"}, {"SideOutputTray", "False"}}, "FinisherTray"},
    {"APclFitsSideTray", {{"Finisher", "AFinisher"}, {"PDLKind", "PCL"}, {"PaperSize", "A3"}}, "SideTray"},
    {"APclFits", {{"Finisher", "AFinisher"}, {"PDLKind", "PCL"}, {"PaperSize", "A4"}}, "FinisherTray"},
    {"APclOutputSize",
     {{"Finisher", "AFinisher"}, {"PDLKind", "PCL"}, {"FitToNewPage", "On"}, {"PaperSize", "A4"},
      {"OutputPaperSize", "A3"}},
     "SideTray"},
    {"ARzlSameSize",
     {{"Finisher", "AFinisher"}, {"PDLKind", "RZL"}, {"OutputPaperSize", "SameAsPaperSize"}, {"PaperSize", "Letter"}},
     "FinisherTray"},
    {"AOtherLanguage", {{"Finisher", "AFinisher"}, {"PDLKind", "PS"}, {"PaperSize", "A3"}}, "FinisherTray"},
    // Finishers the rules do not know.
    {"UnknownFinisher", {{"Finisher", "ZFinisher"}, {"StapleInMenu", "Staple1"}}, "CenterTray"},
};

// Gives each test a settings model, a description and a real constraint handler over both. The
// tests put their own decorator around that handler, so the macro and the constraint array of the
// description are evaluated for real.
class OutputBinTest : public csttest::ConstraintTest {
 protected:
  void SetUp() override {
    // The description has to be in place before Create, which loads the constraint arrays from it
    // and returns null without one.
    Use(csttest::LoadDescriptionText(kOutputBinDescription));
    for (const char* feature : {"PaperSize", "OutputPaperSize"}) {
      m_model.features.push_back(feature);
      // "A3" is offered as an option but is not in the macro's list, which makes it the size that
      // sends an A finisher job to SideTray; "A4" and "Letter" give FinisherTray.
      m_model.optionLists[feature] = {"A4", "A3", "Letter"};
    }
    m_handler = Otpf::CCstHandler::Create(m_description.get(), &m_model);
    // A fatal failure in SetUp keeps the test body from running, so the tests can use the handler
    // without checking it.
    ASSERT_NE(m_handler, nullptr);
  }

  // Replaces the whole model state with kBase plus the given settings.
  void Set(const BinSettings& settings) {
    // Options and global attributes are both emptied first; otherwise a "global" or "sb" value of
    // one row would still steer the rows after it.
    m_model.options.clear();
    m_model.attributes.globals.clear();
    // kBase goes first, so that a later value for the same feature overwrites it. A row with
    // "Finisher" set to "Light" therefore replaces the "None" of kBase.
    for (const BinSettings* list : {&kBase, &settings}) {
      for (const auto& [feature, option] : *list) {
        if (feature == "global") {
          // Stands for the device attribute that makes the center tray the default for the C
          // finishers. Rows without "global" leave it unset and expect TopTray for a plain C
          // finisher.
          m_model.attributes.globals["*CapSupport_CFIN_DEFAULTOUTBIN_CENTER:"] = option;
        } else if (feature == "sb") {
          m_model.attributes.globals["*SBFinisherType:"] = option;
        } else {
          m_model.options[feature] = option;
        }
      }
    }
  }

  // Owned here and only borrowed by the decorators. As a member of the derived class it is
  // destroyed before the inherited model and description it was created from.
  std::unique_ptr<Otpf::CCstHandler> m_handler;
};

TEST_F(OutputBinTest, FinisherAndSettingsSelectTheBin) {
  // One decorator serves all rows because it caches nothing: each search reads the settings from
  // the model again.
  Otpf::CCstHandler_OutputBin decorator(m_handler.get(), &m_model);
  for (const BinCase& c : kBinCases) {
    // Puts the row's name into a failure message, which would otherwise point at the same line for
    // every row.
    SCOPED_TRACE(c.name);
    Set(c.settings);
    Otpf::CFinalSolutionsInfo solutions;
    // The feature and option may be empty, since this search works only from the current settings.
    EXPECT_TRUE(decorator.FindSolutions(0, 0, "", "", solutions));
    // Guards the front() calls below against an empty list. Being fatal, it also ends the loop, so
    // later rows are not checked after such a failure.
    ASSERT_EQ(solutions.GetList().size(), 1u);
    EXPECT_EQ(solutions.GetList().front().feature, "OutputBin");
    EXPECT_EQ(solutions.GetList().front().option, c.bin);
  }
}

TEST_F(OutputBinTest, TheStateReadFromTheSettings) {
  Otpf::CCstHandler_OutputBin decorator(m_handler.get(), &m_model);
  // "2Staple" is given again because kBase has another position for it. The separator pair is the
  // third way to put the interposer in use and needs both of its settings.
  Set({{"Finisher", "C3Finisher"}, {"OutputMethod", "MailBin3"}, {"StapleInMenu", "Staple2"},
       {"2Staple", "P_T_L_R"}, {"PunchHoleInMenu", "CoilPunchTab"}, {"FoldingType", "ZTriFoldSingleOutside"},
       {"PageLayout", "Poster"}, {"InsertSeparators", "On"}, {"SeparatorTray", "Interposer"}});
  Otpf::FinisherState state;
  decorator.ReadFinisherState(state);
  EXPECT_EQ(state.finisherKind, 16);
  // "MailBin3" has code 5, as the mail bin codes start at 3.
  EXPECT_EQ(state.outputMethod, 5);
  EXPECT_EQ(state.stapleCode, 3);
  EXPECT_EQ(state.punchCode, 2);
  EXPECT_EQ(state.foldMode, 2);
  EXPECT_EQ(state.pageLayout, 2);
  // "CoilPunchTab" sets two fields at once: the punch code above and this flag, which lets a D
  // finisher keep using the stacker.
  EXPECT_EQ(state.coilPunch, 1);
  EXPECT_TRUE(state.interposer);
  // kBase supplies "False" for the stacker and "None" for offset stacking, the only texts that
  // turn these two flags off.
  EXPECT_FALSE(state.stacker);
  EXPECT_FALSE(state.offsetStacking);

  // BinSettings the model lacks hold no value: "unless" tests hold, others not.
  m_model.options.clear();
  // ReadFinisherState assigns every field, so the values below come from the empty model and not
  // from the defaults of the struct; offsetStacking, for one, defaults to false but is read as
  // true.
  Otpf::FinisherState bare;
  decorator.ReadFinisherState(bare);
  EXPECT_EQ(bare.finisherKind, 15);
  // Not 0, which would mean that no method is chosen and would let the finisher rules run.
  EXPECT_EQ(bare.outputMethod, Otpf::CCstHandler_OutputBin::kOtherOutputMethod);
  EXPECT_TRUE(bare.stacker);
  EXPECT_TRUE(bare.offsetStacking);
  // An empty layout is neither "None" nor "Poster", so it falls into the remaining case.
  EXPECT_EQ(bare.pageLayout, 1);
  EXPECT_EQ(bare.stapleCode, 0);
  EXPECT_FALSE(bare.interposer);
}

// On a sheet's OK a chosen bin stays unless the finishing needs another or
// the constraints refuse it now.
TEST_F(OutputBinTest, ASheetKeepsTheChosenBinUnlessTheFinishingNeedsAnother) {
  Otpf::CCstHandler_OutputBin decorator(m_handler.get(), &m_model);
  struct Row {
    const char* name;
    BinSettings settings;
    const char* bin;  // the solution; empty: none
  };
  // Light with a staple needs FinisherTray where the plain device gives CenterTray, so the chosen
  // TopTray is replaced; without the staple both give CenterTray and TopTray stays. The A finisher
  // has no "PDLKind" here and gets FinisherTray with or without finishing, so "Auto" stays. The
  // hidden tray row needs no finishing: "Finisher" is "None", the array of the description hides
  // FinisherTray, and the refusal alone brings the change to CenterTray. An empty "OutputBin"
  // stands for a device without that setting and ends the search before any tray is compared.
  const Row rows[] = {
      {"a chosen tray, nothing finishes", {{"Finisher", "Light"}, {"OutputBin", "TopTray"}}, ""},
      {"automatic, nothing finishes", {{"Finisher", "AFinisher"}}, ""},
      {"a chosen tray, stapled", {{"Finisher", "Light"}, {"StapleInMenu", "Staple1"}, {"OutputBin", "TopTray"}},
       "FinisherTray"},
      {"automatic, face up", {{"OutputMethod", "FaceUp"}}, "SideTray"},
      {"a chosen tray, a mail box job",
       {{"Finisher", "C3Finisher"}, {"JobType", "SaveToMailBox"}, {"OutputBin", "TopTray"}},
       "CenterTrayALT"},
      {"the tray the finishing needs",
       {{"Finisher", "Light"}, {"StapleInMenu", "Staple1"}, {"OutputBin", "FinisherTray"}},
       ""},
      {"a tray the constraints hide now", {{"OutputBin", "FinisherTray"}}, "CenterTray"},
      {"a device without an output bin", {{"OutputBin", ""}, {"StapleInMenu", "Staple1"}}, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Set(row.settings);
    Otpf::CFinalSolutionsInfo solutions;
    // True is also expected when nothing is proposed; the result shows only in the list.
    EXPECT_TRUE(decorator.FindRequiredSolutions(solutions));
    if (*row.bin == '\0') {
      EXPECT_TRUE(solutions.GetList().empty());
      continue;
    }
    ASSERT_EQ(solutions.GetList().size(), 1u);
    EXPECT_EQ(solutions.GetList().front().feature, "OutputBin");
    EXPECT_EQ(solutions.GetList().front().option, row.bin);
  }
}

TEST_F(OutputBinTest, AnUnchangedBinGivesAnEmptySolution) {
  Otpf::CCstHandler_OutputBin decorator(m_handler.get(), &m_model);
  // "FaceUp" leads to SideTray, which is already the current tray.
  Set({{"OutputMethod", "FaceUp"}, {"OutputBin", "SideTray"}});
  Otpf::CFinalSolutionsInfo solutions;
  // "Duplex" has no part in the tray rules; passing it shows that the requested change is not read
  // and does not end up in the solution.
  EXPECT_TRUE(decorator.FindSolutions(0, 0, "Duplex", "On", solutions));
  EXPECT_TRUE(solutions.GetList().empty());
  // The manager's entry makes this decorator over its handler.
  const std::unique_ptr<Otpf::ICstHandler> made = Otpf::CreateOutputBinHandler(m_handler.get(), &m_model);
  // The entry returns the general interface, so the cast is what proves that the object is the
  // output-bin decorator.
  auto* outputBin = dynamic_cast<Otpf::CCstHandler_OutputBin*>(made.get());
  ASSERT_NE(outputBin, nullptr);
  // Compares addresses: the decorator must refer to the fixture's handler itself, not to another
  // one made for it.
  EXPECT_EQ(outputBin->GetWrappedHandler(), m_handler.get());
}

}  // namespace
