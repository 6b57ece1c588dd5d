// The constraint actions run as the data-manager facade runs them: each
// action kind over a small description, with warnings shown and not shown
// and answers scripted, checking what was written and which box was shown;
// the not-allowed action that a decorator's own check decides; and the
// customisation warnings and paper-size fallback of a locked driver.

#include "pf/constraint/ConstraintAction.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "pf/constraint/ConstraintTestSupport.h"
#include "pf/constraint/CstHandler.h"
#include "pf/constraint/CstMessage.h"
#include "pf/constraint/CstMessageCreator.h"
#include "pf/constraint/MessageTestSupport.h"
#include "pf/constraint/SolutionSearch.h"
#include "pf/constraint/WhyCstInfo.h"
#include "pf/manager/DataMgrImpl.h"
#include "pf/model/CstActionCode.h"

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// A small description that gives the action kinds choices to work on. In the arrays of two
// constraints, the NORMAL line names the setting that must hold for the other line to fire: while
// Duplex is None, PageLayout.Booklet fires CHANGE and asks for Duplex.Long. Arrays of one
// constraint fire on the choice alone, as Toner.Save asks for Colour.Mono. PaperType.Film asks for
// Tray.Bypass, which is itself hidden, so its search finds no solution. The order of the PaperSize
// options matters to the fallback test: A5 comes before A6.
constexpr char kDescription[] = R"(
*Feature: WarningDisplaying
{
    *DefaultOption: Show
    *Option: Show
    *Option: NotShow
}
*Feature: Duplex
{
    *DefaultOption: None
    *Option: None
    *Option: Long
}
*Feature: PageLayout
{
    *DefaultOption: None
    *Option: None
    *Option: Booklet
}
*Feature: Finisher
{
    *DefaultOption: None
    *Option: None
    *Option: A
}
*Feature: Staple
{
    *DefaultOption: Off
    *Option: Off
    *Option: Corner
}
*Feature: PaperType
{
    *DefaultOption: Plain
    *Option: Plain
    *Option: Thick
    *Option: Labels
    *Option: Film
}
*Feature: Colour
{
    *DefaultOption: Auto
    *Option: Auto
    *Option: Mono
}
*Feature: Toner
{
    *DefaultOption: Normal
    *Option: Normal
    *Option: Save
}
*Feature: Tray
{
    *DefaultOption: Auto
    *Option: Auto
    *Option: Manual
    *Option: Bypass
}
*Feature: PaperSize
{
    *DefaultOption: A4
    *Option: A5
    *Option: A6
    *Option: A4
    *Option: A3
}
*Feature: Orientation
{
    *DefaultOption: Portrait
    *Option: Portrait
    *Option: Landscape
}
*Feature: MarginShiftPosition
{
    *DefaultOption: Left
    *Option: Left
    *Option: Top
}
*Feature: MultipleUp
{
    *DefaultOption: None
    *Option: None
    *Option: 2Up
}
*Feature: ImageOrder
{
    *DefaultOption: LeftToRight
    *Option: LeftToRight
    *Option: RightToLeft
}
*ConstraintsArray: CA_A3_Mono
{
    *Constraint: LIST(PaperSize.A3, SILENTCHANGE, Colour.Mono)
}
*ConstraintsArray: CA_A5_NeedsMono
{
    *Constraint: LIST(Colour.Auto, NORMAL, NONE)
    *Constraint: LIST(PaperSize.A5, NOTALLOW, NONE)
}
*ConstraintsArray: CA_Landscape_Shift
{
    *Constraint: LIST(Orientation.Landscape, SILENTCHANGE, MarginShiftPosition.Top)
}
*ConstraintsArray: CA_TwoUp_Order
{
    *Constraint: LIST(MultipleUp.2Up, SILENTCHANGE, LIST(ImageOrder.RightToLeft,Toner.Save))
}
*ConstraintsArray: CA_NormalToner_OneUp
{
    *Constraint: LIST(Toner.Normal, SILENTCHANGE, MultipleUp.None)
}
*ConstraintsArray: CA_Booklet_NeedsDuplex
{
    *Constraint: LIST(Duplex.None, NORMAL, NONE)
    *Constraint: LIST(PageLayout.Booklet, CHANGE, Duplex.Long, T_CHANGE)
}
*ConstraintsArray: CA_Staple_NeedsFinisher
{
    *Constraint: LIST(Finisher.None, NORMAL, NONE)
    *Constraint: LIST(Staple.Corner, NOTALLOW, Staple.Off, T_NOTALLOW)
}
*ConstraintsArray: CA_Labels_OneSided
{
    *Constraint: LIST(PaperType.Labels, SELECTIONCHANGE, Duplex.None, T_SELECTIONCHANGE)
}
*ConstraintsArray: CA_Thick_Mono
{
    *Constraint: LIST(PaperType.Thick, SELECTION, Colour.Mono, T_SELECTION)
}
*ConstraintsArray: CA_Film_NoBypass
{
    *Constraint: LIST(PaperType.Film, SELECTIONCHANGE, Tray.Bypass, T_FILM)
}
*ConstraintsArray: CA_Save_Mono
{
    *Constraint: LIST(Toner.Save, SILENTCHANGE, Colour.Mono)
}
*ConstraintsArray: CA_Mono_Marks
{
    *Constraint: LIST(Colour.Mono, MARKED, Toner.Save)
}
*ConstraintsArray: CA_Tray_Manual
{
    *Constraint: LIST(Tray.Manual, DIMOUT, NONE)
}
*ConstraintsArray: CA_Tray_Bypass
{
    *Constraint: LIST(Tray.Bypass, HIDE, NONE)
}
)";

// Texts that show which paragraphs a box was built from.
const std::map<UINT, WString> kTexts = {
    {4011, W("Refused")},   {4012, W("[refused %1=%2]")}, {4013, W("Consent")},       {4014, W("[trigger %1=%2]")},
    {4015, W("[then]")},    {4106, W("(%1=%2)")},         {4127, W("Changed")},       {4128, W("[changed]")},
    {4158, W("No solution")}, {4159, W("[113]")},         {4160, W("Not installed")}, {4161, W("[115]")},
};

// The model double writes what the actions set and can refuse one feature.
class WritingModel : public ottest::FakeDeviceModelMgr {
 public:
  // Logs the attempt before refusing it, so writes also shows pairs that failed, while options
  // changes on success only.
  HRESULT SetOption(const char* feature, const char* option, DWORD*) override {
    writes.emplace_back(feature, option);
    if (feature == refused) return E_FAIL;
    options[feature] = option;
    return S_OK;
  }
  bool GetCustomizeState() override { return customized; }

  Pairs writes;
  std::string refused;
  bool customized = false;
};

// Joins the description, a model that records writes, the handler that checks choices and the
// facade that runs them. Tests read the outcome from m_writing.writes and from the recorded
// message boxes.
class ConstraintActionTest : public csttest::ConstraintTest {
 protected:
  // The description must be loaded before the model is filled from it, and both must stand before
  // the handler is created on them. m_defaults is copied last, as the untouched state that the
  // table tests go back to.
  void SetUp() override {
    msgtest::ResetBoxes();
    Use(csttest::LoadDescriptionText(kDescription));
    csttest::FillFromDescription(m_writing, m_description.get());
    m_handler = Otpf::CCstHandler::Create(m_description.get(), &m_writing);
    ASSERT_NE(m_handler, nullptr);
    m_facade.SetDeviceModelMgr(&m_writing);
    m_texts.strings = kTexts;
    for (const auto& [feature, options] : m_writing.optionLists) {
      // Display names equal the internal names, so a box text can be searched for
      // "PaperType=Labels".
      m_texts.featureNames[feature] = Otpf::Utf8ToWide(feature);
      for (const std::string& option : options) m_texts.optionNames[{feature, option}] = Otpf::Utf8ToWide(option);
    }
    m_defaults = m_writing.options;
  }
  void TearDown() override { msgtest::ResetBoxes(); }

  // Goes through the facade with a real creator, so boxes can appear; without a handler argument
  // the fixture's plain handler is used.
  bool Run(const std::string& feature, const std::string& option, Otpf::ICstHandler* handler = nullptr) {
    Otpf::CCstMessageCreator creator(&m_texts, W("otstr.dll"), nullptr);
    return m_facade.ExecuteConstraintAction(feature, option, handler != nullptr ? handler : m_handler.get(),
                                            &creator);
  }

  // The captions tell the message kinds apart, because kTexts gives each its own: Refused,
  // Consent, Changed, No solution, Not installed.
  std::vector<WString> Captions() const {
    std::vector<WString> captions;
    for (const pal::MessageBoxRecord& box : msgtest::Boxes()) captions.push_back(box.caption);
    return captions;
  }

  WritingModel m_writing;
  std::map<std::string, std::string> m_defaults;
  std::unique_ptr<Otpf::CCstHandler> m_handler;
  Otpf::CDataMgr m_facade;
  msgtest::MessageDataMgr m_texts;
};

// One choice per row: the settings before, whether warnings are shown, the
// scripted answer (0: none), what the action answers, what it writes and
// the captions of the boxes shown.
struct ActionCase {
  const char* name;
  Pairs settings;
  bool warnings;
  int answer;
  const char* feature;
  const char* option;
  bool result;
  // The attempted writes in order; a solution's changes come before the choice itself.
  Pairs writes;
  std::vector<WString> captions;
};

// In the PaperType.Labels rows Duplex starts at Long, so that the target Duplex.None is a real
// change: IDYES writes Duplex=None and then PaperType=Labels, IDNO writes nothing. The Labels row
// without warnings scripts IDNO, so a box shown by mistake would refuse the choice and fail the
// row. In the Thick row the selection message agrees without a box, so both pairs are written with
// no caption. The two Tray rows are refused with no box, while Staple.Corner is not allowed and
// shows one even with warnings off.
const ActionCase kActionCases[] = {
    {"NormalWritesDirectly", {}, true, 0, "Duplex", "Long", true, {{"Duplex", "Long"}}, {}},
    {"MarkedOnlyIsNormal", {}, true, 0, "Colour", "Mono", true, {{"Colour", "Mono"}}, {}},
    {"SilentChangeWritesTheSolution", {}, true, 0, "Toner", "Save", true, {{"Colour", "Mono"}, {"Toner", "Save"}}, {}},
    {"ChangeInforms", {}, true, 0, "PageLayout", "Booklet", true, {{"Duplex", "Long"}, {"PageLayout", "Booklet"}},
     {W("Changed")}},
    {"ChangeWithoutWarningsIsSilent", {}, false, 0, "PageLayout", "Booklet", true,
     {{"Duplex", "Long"}, {"PageLayout", "Booklet"}}, {}},
    {"SelectionChangeAsksAndApplies", {{"Duplex", "Long"}}, true, IDYES, "PaperType", "Labels", true,
     {{"Duplex", "None"}, {"PaperType", "Labels"}}, {W("Consent")}},
    {"SelectionChangeRefusedChangesNothing", {{"Duplex", "Long"}}, true, IDNO, "PaperType", "Labels", false, {},
     {W("Consent")}},
    {"SelectionChangeWithoutWarningsDoesNotAsk", {{"Duplex", "Long"}}, false, IDNO, "PaperType", "Labels", true,
     {{"Duplex", "None"}, {"PaperType", "Labels"}}, {}},
    {"SelectionChangeWithoutSolutionShowsNothing", {}, true, IDYES, "PaperType", "Film", false, {}, {}},
    {"SelectionAppliesWithTheBaseConsent", {}, false, 0, "PaperType", "Thick", true,
     {{"Colour", "Mono"}, {"PaperType", "Thick"}}, {}},
    {"NotAllowShowsItsCauses", {}, true, 0, "Staple", "Corner", false, {}, {W("Refused")}},
    {"NotAllowWithoutWarningsStillShows", {}, false, 0, "Staple", "Corner", false, {}, {W("Refused")}},
    {"DimoutRefusesSilently", {}, true, 0, "Tray", "Manual", false, {}, {}},
    {"HideRefusesSilently", {}, true, 0, "Tray", "Bypass", false, {}, {}},
};

TEST_F(ConstraintActionTest, EveryActionKind) {
  for (const ActionCase& c : kActionCases) {
    SCOPED_TRACE(c.name);
    // Rows that succeed write into the model, so it goes back to the defaults first and the row's
    // own settings go on top.
    m_writing.options = m_defaults;
    for (const auto& [feature, option] : c.settings) m_writing.options[feature] = option;
    m_writing.options["WarningDisplaying"] = c.warnings ? "Show" : "NotShow";
    m_writing.writes.clear();
    msgtest::ResetBoxes();
    if (c.answer != 0) pal::ScriptMessageBoxAnswer(c.answer);
    EXPECT_EQ(Run(c.feature, c.option), c.result);
    EXPECT_EQ(m_writing.writes, c.writes);
    EXPECT_EQ(Captions(), c.captions);
    // The search tries options as hypothetical settings in the view; leftovers would distort the
    // next check, so none may remain, whether the row succeeded or not.
    EXPECT_TRUE(m_handler->GetDeviceModelView()->GetOverlay().empty());
  }
}

TEST_F(ConstraintActionTest, BoxesNameTheChoiceItsCausesAndItsChanges) {
  m_writing.options["Duplex"] = "Long";
  pal::ScriptMessageBoxAnswer(IDYES);
  ASSERT_TRUE(Run("PaperType", "Labels"));
  auto boxes = msgtest::Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].type, static_cast<UINT>(Otpf::kCstStyleYesNo));
  EXPECT_NE(boxes[0].text.find(W("[trigger PaperType=Labels]")), WString::npos);
  EXPECT_NE(boxes[0].text.find(W("(Duplex=None)")), WString::npos) << "the change is listed";

  msgtest::ResetBoxes();
  EXPECT_FALSE(Run("Staple", "Corner"));
  boxes = msgtest::Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].type, static_cast<UINT>(Otpf::kCstStyleOk));
  EXPECT_NE(boxes[0].text.find(W("[refused Staple=Corner]")), WString::npos);
  EXPECT_NE(boxes[0].text.find(W("(Finisher=None)")), WString::npos) << "the cause is named";

  msgtest::ResetBoxes();
  m_writing.options["Duplex"] = "None";
  EXPECT_TRUE(Run("PageLayout", "Booklet"));
  boxes = msgtest::Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].text.find(W("(Duplex=Long)")), WString::npos);
  // The solution list holds the choice as well, since it is written from there, so the message has
  // to leave it out of its changes.
  EXPECT_EQ(boxes[0].text.find(W("(PageLayout=Booklet)")), WString::npos) << "the choice itself is not a change";
}

TEST_F(ConstraintActionTest, AFailedWriteDoesNotStopTheOtherPairs) {
  // Colour is the first of the two pairs; its E_FAIL must not keep Toner from being written, and
  // the action still answers true.
  m_writing.refused = "Colour";
  EXPECT_TRUE(Run("Toner", "Save"));
  EXPECT_EQ(m_writing.writes, (Pairs{{"Colour", "Mono"}, {"Toner", "Save"}}));
  EXPECT_EQ(m_writing.options["Toner"], "Save");
  // A direct write answers its own result.
  m_writing.refused = "Duplex";
  EXPECT_FALSE(Run("Duplex", "Long"));
}

// Uses ApplyConstraintAction, which takes no creator. Choices that ask or inform when run with
// messages are written at once here, and refused ones stay refused.
TEST_F(ConstraintActionTest, ResolvingSilentlyNeverAsks) {
  struct Case {
    const char* feature;
    const char* option;
    bool result;
    Pairs writes;
  };
  const Case cases[] = {
      {"PaperType", "Labels", true, {{"Duplex", "None"}, {"PaperType", "Labels"}}},
      {"PageLayout", "Booklet", true, {{"Duplex", "Long"}, {"PageLayout", "Booklet"}}},
      {"Staple", "Corner", false, {}},
      {"Tray", "Bypass", false, {}},
      {"Duplex", "Long", true, {{"Duplex", "Long"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.feature) + "." + c.option);
    m_writing.options = m_defaults;
    // Gives the labels a change to make; Duplex is None by default, which already is what they ask
    // for.
    if (c.feature == std::string("PaperType")) m_writing.options["Duplex"] = "Long";
    m_writing.writes.clear();
    EXPECT_EQ(m_facade.ApplyConstraintAction(c.feature, c.option, m_handler.get()), c.result);
    EXPECT_EQ(m_writing.writes, c.writes);
  }
  // The boxes are not reset between the rows, so this one check covers them all.
  EXPECT_TRUE(msgtest::Boxes().empty());
}

TEST_F(ConstraintActionTest, CreateMakesTheClassOfEachCode) {
  struct Case {
    DWORD code;
    bool normal;
    bool noSolution;
  };
  // 0 and 5 are the direct codes; 7 to 10 and the unknown 42 fall to the default case.
  for (const Case& c : {Case{0, true, false}, Case{5, true, false}, Case{7, false, true}, Case{8, false, true},
                        Case{9, false, true}, Case{10, false, true}, Case{42, false, true}}) {
    const std::unique_ptr<Otpf::CConstraintAction> action = Otpf::CConstraintAction::Create(c.code);
    ASSERT_NE(action, nullptr);
    // The classes for these codes take the code as an argument, whereas the others fix it in their
    // constructors.
    EXPECT_EQ(action->GetCode(), c.code) << "the code is kept";
    EXPECT_EQ(dynamic_cast<Otpf::CConstraintAction_Normal*>(action.get()) != nullptr, c.normal) << c.code;
    EXPECT_EQ(dynamic_cast<Otpf::CConstraintAction_NoSolution*>(action.get()) != nullptr, c.noSolution) << c.code;
  }
  EXPECT_NE(dynamic_cast<Otpf::CConstraintAction_NotAllow*>(Otpf::CConstraintAction::Create(6).get()), nullptr);
  EXPECT_NE(dynamic_cast<Otpf::CConstraintAction_SelectionChange*>(Otpf::CConstraintAction::Create(3).get()),
            nullptr);
  // A no-solution action of any code neither writes nor shows.
  Otpf::CWhyCstInfo why;
  Otpf::CCstMessageCreator creator(&m_texts, W("otstr.dll"), nullptr);
  // Duplex.Long is a choice that the direct action would write, and a creator is at hand, so the
  // silence comes from the class itself.
  EXPECT_FALSE(Otpf::CConstraintAction::Create(8)->Execute("Duplex", "Long", &m_writing, why, m_handler.get(),
                                                           &creator));
  EXPECT_TRUE(m_writing.writes.empty());
  EXPECT_TRUE(msgtest::Boxes().empty());
}

// Raises every check of Duplex.Long to not allowed, whatever the arrays say.
class RefusingDecorator : public Otpf::CCstHandler_Override {
 public:
  using CCstHandler_Override::CCstHandler_Override;
  // Runs the inherited check first, so the record is filled as usual, and then sets the code over
  // it. Setting it afterwards gives the decorator the last word on the code.
  bool CheckSelectionAndReset(ULONG_PTR r1, DWORD r2, const std::string& feature, const std::string& option,
                              Otpf::CWhyCstInfo& why) override {
    CCstHandler_Override::CheckSelectionAndReset(r1, r2, feature, option, why);
    if (feature == "Duplex" && option == "Long") why.SetActionCode(Otpf::CST_NOTALLOW);
    return true;
  }
};

TEST_F(ConstraintActionTest, ADecoratorsOwnCheckDecidesTheAction) {
  RefusingDecorator decorator(m_handler.get());
  Otpf::CWhyCstInfo why;
  // CreateAction has to call the check on the decorator itself. With the wrapped handler's check,
  // Duplex.Long would get the direct action.
  const std::unique_ptr<Otpf::CConstraintAction> action(decorator.CreateAction("Duplex", "Long", why));
  ASSERT_NE(action, nullptr);
  EXPECT_NE(dynamic_cast<Otpf::CConstraintAction_NotAllow*>(action.get()), nullptr);
  EXPECT_EQ(action->GetCode(), static_cast<DWORD>(Otpf::CST_NOTALLOW));

  EXPECT_FALSE(Run("Duplex", "Long", &decorator));
  EXPECT_TRUE(m_writing.writes.empty());
  EXPECT_EQ(Captions(), (std::vector<WString>{W("Refused")}));
  // The plain handler lets the same choice through.
  EXPECT_TRUE(Run("Duplex", "Long"));
}

// A customised driver: Colour is locked to Auto, and the installable option
// "Finisher" is locked to None.
class CustomizedActionTest : public ConstraintActionTest {
 protected:
  // The base set-up comes first, because it fills the model that is customised here.
  void SetUp() override {
    ConstraintActionTest::SetUp();
    m_writing.customized = true;
    Lock("Colour", "Auto");
  }
  // A lock is two attributes: the flag value NotChange, and the default option, which names the
  // option the feature is held at.
  void Lock(const std::string& feature, const std::string& option) {
    m_writing.attributes.features[{feature, "*CustomizeFlag:"}] = {"NotChange"};
    m_writing.attributes.features[{feature, "DefaultOption"}] = {option};
  }
};

// Toner.Save asks for Colour.Mono, but Colour is held at Auto, so the search ends without a
// solution and the plain warning (113) is shown with no write. It comes from OnSearchFailed, which
// does not read the warning setting.
TEST_F(CustomizedActionTest, ALockThatTheSolutionChangesRefusesTheChoiceWithAWarning) {
  for (const bool warnings : {true, false}) {
    SCOPED_TRACE(warnings);
    m_writing.options["WarningDisplaying"] = warnings ? "Show" : "NotShow";
    m_writing.writes.clear();
    msgtest::ResetBoxes();
    EXPECT_FALSE(Run("Toner", "Save")) << "Colour would leave its locked option";
    EXPECT_TRUE(m_writing.writes.empty());
    EXPECT_EQ(Captions(), (std::vector<WString>{W("No solution")})) << "the warning does not depend on the setting";
  }
  // A solution that keeps the lock stands.
  m_writing.writes.clear();
  EXPECT_TRUE(Run("PageLayout", "Booklet"));
  EXPECT_EQ(m_writing.writes, (Pairs{{"Duplex", "Long"}, {"PageLayout", "Booklet"}}));
  // Resolving silently refuses without the warning.
  msgtest::ResetBoxes();
  EXPECT_FALSE(m_facade.ApplyConstraintAction("Toner", "Save", m_handler.get()));
  EXPECT_TRUE(msgtest::Boxes().empty());
}

TEST_F(CustomizedActionTest, AnInstallableOptionLockGivesTheOtherWarning) {
  Lock("Duplex", "None");
  // Listing Duplex here makes its lock one on an installable option, and the search then selects
  // the alternate warning (115) in place of 113.
  m_writing.AddFeature("InstallableOptionList", {"Finisher", "Duplex"});
  EXPECT_FALSE(Run("PageLayout", "Booklet"));
  EXPECT_EQ(Captions(), (std::vector<WString>{W("Not installed")}));
  EXPECT_TRUE(m_writing.writes.empty());
}

TEST_F(CustomizedActionTest, ARefusedPaperSizeFallsBackToAFeasibleOne) {
  // A5 is not allowed while Colour keeps its locked Auto; A3 needs Colour
  // changed.
  struct Case {
    const char* name;
    const char* current;
    const char* defaultSize;
    Pairs writes;
  };
  // A3 is refused in each row, as it asks for Colour.Mono. In the first row the current A5 is not
  // allowed with Auto, so the default A4 is written. In the second the default is A5 too, so the
  // options are tried in the order of the description: A5 fails and A6 is taken. In the third the
  // current A6 is feasible and stays.
  const Case cases[] = {
      {"TheDefaultWhenFeasible", "A5", "A4", {{"PaperSize", "A4"}}},
      {"ElseTheFirstFeasible", "A5", "A5", {{"PaperSize", "A6"}}},
      {"NoneWhileTheCurrentIsFeasible", "A6", "A4", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_writing.options["PaperSize"] = c.current;
    m_writing.attributes.features[{"PaperSize", "DefaultOption"}] = {c.defaultSize};
    m_writing.writes.clear();
    msgtest::ResetBoxes();
    EXPECT_FALSE(Run("PaperSize", "A3"));
    EXPECT_EQ(m_writing.writes, c.writes);
    EXPECT_EQ(Captions(), (std::vector<WString>{W("No solution")}));

    // Run may have written the fallback into the model, and from a feasible size the second search
    // would raise no fallback flag, so the starting size is put back.
    m_writing.options["PaperSize"] = c.current;
    Otpf::CFinalSolutionsInfo solutions;
    EXPECT_FALSE(Otpf::SearchFinalSolutions(m_handler.get(), 0, 0, "PaperSize", "A3", solutions));
    EXPECT_TRUE(solutions.HasNoSolution());
    EXPECT_EQ(solutions.IsPaperSizeFallback(), !c.writes.empty());
  }
  // Another feature's refusal clears the flag.
  Otpf::CFinalSolutionsInfo solutions;
  // Set beforehand, so that the check below shows the search clearing it and not a value that was
  // false from the start.
  solutions.SetPaperSizeFallback(true);
  EXPECT_FALSE(Otpf::SearchFinalSolutions(m_handler.get(), 0, 0, "Toner", "Save", solutions));
  EXPECT_FALSE(solutions.IsPaperSizeFallback());
  EXPECT_FALSE(solutions.UseAlternateWarning());
}

TEST_F(CustomizedActionTest, TheRulesThatLetALockedChangeStand) {
  Lock("MarginShiftPosition", "Left");
  Lock("ImageOrder", "LeftToRight");
  // Turning the page takes the margin shift with it.
  Otpf::CFinalSolutionsInfo turned;
  // Landscape asks for MarginShiftPosition.Top although the shift is locked to Left, and the
  // search still succeeds with Top in its solution.
  EXPECT_TRUE(Otpf::SearchFinalSolutions(m_handler.get(), 0, 0, "Orientation", "Landscape", turned));
  EXPECT_TRUE(turned.Contains("MarginShiftPosition", "Top"));
  // N-up keeps the locked image order and drops only that change.
  Otpf::CFinalSolutionsInfo nup;
  // 2Up asks for ImageOrder.RightToLeft and Toner.Save. The locked image order is dropped from the
  // solution, and Toner.Save, not locked yet, stays.
  EXPECT_TRUE(Otpf::SearchFinalSolutions(m_handler.get(), 0, 0, "MultipleUp", "2Up", nup));
  EXPECT_FALSE(nup.Contains("ImageOrder", "RightToLeft"));
  EXPECT_TRUE(nup.Contains("MultipleUp", "2Up"));
  EXPECT_TRUE(nup.Contains("Toner", "Save"));
  EXPECT_FALSE(nup.HasNoSolution());
  EXPECT_TRUE(m_handler->GetDeviceModelView()->GetOverlay().empty());
  // A locked feature whose own option asks for another N-up refuses it.
  Lock("Toner", "Normal");
  Otpf::CFinalSolutionsInfo blocked;
  // Toner.Normal asks for MultipleUp.None, which contradicts the chosen 2Up, and the lock keeps
  // Toner from leaving Normal.
  EXPECT_FALSE(Otpf::SearchFinalSolutions(m_handler.get(), 0, 0, "MultipleUp", "2Up", blocked));
  EXPECT_TRUE(blocked.HasNoSolution());
  // Without customisation the search is the handler's own.
  m_writing.customized = false;
  Otpf::CFinalSolutionsInfo plain;
  // The lock attributes are still set; with customisation off they no longer hold Colour at Auto.
  EXPECT_TRUE(Otpf::SearchFinalSolutions(m_handler.get(), 0, 0, "Toner", "Save", plain));
  EXPECT_TRUE(plain.Contains("Colour", "Mono"));
}

}  // namespace
