// The constraint handler over small fixture descriptions and a model double:
// what a selection sets off (forced arrays first, AND inside an array),
// feature and option states, the unconditional hide rules, the one-path
// solution search, and the decorator.

#include "pf/constraint/CstHandler.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "pf/constraint/ConstraintAction.h"
#include "pf/constraint/ConstraintTestSupport.h"
#include "pf/constraint/ConstraintsArray.h"
#include "pf/constraint/CstStateInfo.h"
#include "pf/constraint/FinalSolutionsInfo.h"
#include "pf/constraint/WhyCstInfo.h"
#include "pf/manager/ConstraintHandlerEntry.h"
#include "pf/manager/DataMgrImpl.h"
#include "pf/model/CstActionCode.h"
#include "pf/model/CstDMM.h"

namespace {

using Otpf::CCstHandler;
using Otpf::CWhyCstInfo;
using Entries = std::vector<std::tuple<std::string, std::string, DWORD>>;
using Pairs = std::vector<std::pair<std::string, std::string>>;

// Features shared by the fixtures; the first option is the current one.
constexpr char kFeatures[] = R"(
*Feature: Duplex
{
    *DefaultOption: On
    *FactoryDefault: None
    *Option: On
    *Option: None
}
*Feature: Staple
{
    *DefaultOption: None
    *Option: None
    *Option: Corner
    *Option: Dual
}
*Feature: Finisher
{
    *DefaultOption: None
    *Option: None
    *Option: A
}
*Feature: PaperType
{
    *DefaultOption: Plain
    *Option: Plain
    *Option: Labels
}
*Feature: PaperSize
{
    *DefaultOption: A4
    *Option: A4
    *Option: A3
}
*Feature: UserID
{
    *DefaultOption: ""
}
)";

// Flattens the why entries into tuples so that EXPECT_EQ can compare them whole. List order is
// kept, so an expectation pins the order in which entries were recorded as well as their name,
// value and code.
Entries ToEntries(const CWhyCstInfo::EntryList& list) {
  Entries entries;
  for (const Otpf::WhyCstEntry& entry : list) entries.emplace_back(entry.name, entry.value, entry.code);
  return entries;
}

// Keeps the order of the solution list, which the search tests rely on: a pair standing in another
// position fails the comparison.
Pairs ToPairs(const Otpf::CFinalSolutionsInfo& solutions) {
  Pairs pairs;
  for (const Otpf::FeatureOptionPair& pair : solutions.GetList()) pairs.emplace_back(pair.feature, pair.option);
  return pairs;
}

// The handler is given raw pointers to the description and the model double, so both must outlive
// it. They are members of the base class while m_handler is a member here, and derived members are
// destroyed first, so the handler goes before what it points to.
class CstHandlerTest : public csttest::ConstraintTest {
 protected:
  // Loads the features and the arrays into a fresh handler over the double.
  void Load(const std::string& arrays, const std::vector<std::string>& globals = {}) {
    // The order of the steps matters: the description is parsed first, the model is filled from
    // it, and only then is a handler made over both. The arrays are appended to kFeatures, so a
    // test can name those features without declaring them.
    Use(csttest::LoadDescriptionText(std::string(kFeatures) + arrays));
    // Starts from an empty double, because a test may call Load several times and write options in
    // between. The assignment is in place, so the address of m_model stays the same.
    m_model = ottest::FakeDeviceModelMgr();
    csttest::FillFromDescription(m_model, m_description.get(), globals);
    m_handler = CCstHandler::Create(m_description.get(), &m_model);
    // ASSERT_NE returns from the function it stands in, which is why Load has to return void.
    ASSERT_NE(m_handler, nullptr);
  }

  // Runs one selection and returns the shared record m_why. Each call resets and refills that
  // record, so a reference kept from an earlier Check shows the latest result. The empty overlay
  // is asserted here for each caller: the option being tried lives in the view's overlay, and the
  // resetting variant must leave none of it behind.
  CWhyCstInfo& Check(const std::string& feature, const std::string& option) {
    m_why.Reset();
    m_handler->CheckSelectionAndReset(0, 0, feature, option, m_why);
    EXPECT_TRUE(m_handler->GetDeviceModelView()->GetOverlay().empty());
    return m_why;
  }

  std::unique_ptr<CCstHandler> m_handler;
  CWhyCstInfo m_why;
};

// With the default Duplex.On the NORMAL line holds, and choosing Staple.Corner is refused with
// Staple.None as the target. Once Duplex is None the first line fails and takes the refusal with
// it.
constexpr char kStapleNeedsOneSided[] = R"(
*ConstraintsArray: CA_Staple
{
    *Constraint: LIST(Duplex.On, NORMAL, NONE)
    *Constraint: LIST(Staple.Corner, NOTALLOW, Staple.None, WARNING_1)
}
)";

TEST_F(CstHandlerTest, ARefusalHoldsOnlyWhileTheOtherConditionsOfItsArrayHold) {
  Load(kStapleNeedsOneSided);
  const CWhyCstInfo& why = Check("Staple", "Corner");
  EXPECT_EQ(why.GetActionCode(), Otpf::CST_NOTALLOW);
  EXPECT_EQ(why.GetText(), "WARNING_1");
  // The condition that held is recorded as a cause with code 0, while the target below carries the
  // code of the refusal, 6.
  EXPECT_EQ(ToEntries(why.GetCauses()), (Entries{{"Duplex", "On", 0}}));
  EXPECT_EQ(ToEntries(why.GetTargets()), (Entries{{"Staple", "None", 6}}));

  EXPECT_EQ(Check("Staple", "Dual").GetActionCode(), 0u) << "another option does not set it off";
  EXPECT_EQ(Check("Duplex", "On").GetActionCode(), 0u) << "a NORMAL constraint never fires";
  // Changes the model behind the handler without a new Load. The next check must read the current
  // option, find that Duplex.On no longer holds, and record neither a code nor a cause.
  m_model.options["Duplex"] = "None";
  EXPECT_EQ(Check("Staple", "Corner").GetActionCode(), 0u);
  EXPECT_TRUE(m_why.GetCauses().empty());
}

// One check per row: the arrays, the settings that differ from the
// defaults, the selection, and what the why record must hold.
struct CheckCase {
  // Shown by SCOPED_TRACE when a row fails, as the rows share one set of assertions.
  const char* name;
  // Appended to kFeatures by Load. A line with a colon, such as Finisher:A, fires when that option
  // is chosen but is no condition for the other lines of its array: Staple.Corner is refused there
  // although Finisher is None.
  const char* arrays;
  // Written to the model after Load, so they replace the defaults. UserID set to "bob" has length
  // 3, so the condition UserID$<1 fails and the HIDE does not fire; with the default empty text it
  // does.
  Pairs settings;
  const char* feature;
  const char* option;
  // The strongest code among the arrays that fired, for example CHANGE (2) over SILENTCHANGE (1).
  // It is 0 when nothing fired, but also when only a MARKED constraint did, whose targets and text
  // are recorded all the same.
  DWORD code;
  // Compared in order and collected from each array that fired, with the code of the constraint
  // that named the target. Duplex.DEFAULT becomes None, its *FactoryDefault, not its
  // *DefaultOption On. Finisher has no *FactoryDefault, and its DEFAULT adds no entry of its own.
  Entries targets;
  // The text does not follow the strongest code: when A gives CHANGE with T_A and B gives
  // SILENTCHANGE with T_B, the record holds CHANGE and T_B.
  const char* text;
};

// The rows are independent, as Load rebuilds the description, model and handler for each. The two
// forced rows belong together: in the first the forced array fires and the NOTALLOW of the normal
// array is not looked at, in the second the forced array is about Plain, gives nothing for Labels,
// and the normal array decides.
const CheckCase kCheckCases[] = {
    {"ForcedArraysDecideAlone",
     "*ForcedConstraintsArray: F\n{\n*Constraint: LIST(PaperType.Labels, SILENTCHANGE, Duplex.None)\n}\n"
     "*ConstraintsArray: N\n{\n*Constraint: LIST(PaperType.Labels, NOTALLOW, NONE, WARNING_2)\n}\n",
     {}, "PaperType", "Labels", Otpf::CST_SILENTCHANGE, {{"Duplex", "None", 1}}, ""},
    {"NormalArraysWhenForcedGiveNothing",
     "*ForcedConstraintsArray: F\n{\n*Constraint: LIST(PaperType.Plain, SILENTCHANGE, Duplex.None)\n}\n"
     "*ConstraintsArray: N\n{\n*Constraint: LIST(PaperType.Labels, NOTALLOW, NONE, WARNING_2)\n}\n",
     {}, "PaperType", "Labels", Otpf::CST_NOTALLOW, {}, "WARNING_2"},
    {"StrongestCodeOfSeveralArrays",
     "*ConstraintsArray: A\n{\n*Constraint: LIST(Staple.!None, CHANGE, Finisher.A, T_A)\n}\n"
     "*ConstraintsArray: B\n{\n*Constraint: LIST(Staple.Corner, SILENTCHANGE, Duplex.None, T_B)\n}\n",
     {}, "Staple", "Corner", Otpf::CST_CHANGE, {{"Finisher", "A", 2}, {"Duplex", "None", 1}}, "T_B"},
    {"MarkedRecordsButKeepsTheCode",
     "*ConstraintsArray: M\n{\n*Constraint: LIST(Staple.Corner, MARKED, Finisher.A, T_M)\n}\n",
     {}, "Staple", "Corner", 0, {{"Finisher", "A", 5}}, "T_M"},
    {"PassiveTriggerFiresOnItsOwnOption",
     "*ConstraintsArray: P\n{\n*Constraint: LIST(Finisher:A, SILENTCHANGE, Staple.Corner)\n"
     "*Constraint: LIST(Staple.Corner, NOTALLOW, NONE)\n}\n",
     {{"Staple", "Corner"}}, "Finisher", "A", Otpf::CST_SILENTCHANGE, {{"Staple", "Corner", 1}}, ""},
    {"PassiveTriggerIsNoCondition",
     "*ConstraintsArray: P\n{\n*Constraint: LIST(Finisher:A, SILENTCHANGE, Staple.Corner)\n"
     "*Constraint: LIST(Staple.Corner, NOTALLOW, NONE)\n}\n",
     {}, "Staple", "Corner", Otpf::CST_NOTALLOW, {}, ""},
    {"ConditionOnAMissingFeatureIsIgnored",
     "*ConstraintsArray: X\n{\n*Constraint: LIST(NoSuchFeature.On, NORMAL, NONE)\n"
     "*Constraint: LIST(Staple.Corner, DIMOUT, NONE)\n}\n",
     {}, "Staple", "Corner", Otpf::CST_DIMOUT, {}, ""},
    {"TextLengthCondition",
     "*ConstraintsArray: L\n{\n*Constraint: LIST(UserID$<1, NORMAL, NONE)\n"
     "*Constraint: LIST(PaperType.Labels, HIDE, NONE)\n}\n",
     {}, "PaperType", "Labels", Otpf::CST_HIDE, {}, ""},
    {"TextLengthConditionNotMet",
     "*ConstraintsArray: L\n{\n*Constraint: LIST(UserID$<1, NORMAL, NONE)\n"
     "*Constraint: LIST(PaperType.Labels, HIDE, NONE)\n}\n",
     {{"UserID", "bob"}}, "PaperType", "Labels", 0, {}, ""},
    {"ShortStatementIsSkipped",
     "*ConstraintsArray: S\n{\n*Constraint: LIST(Staple.Corner, NOTALLOW)\n}\n"
     "*ConstraintsArray: T\n{\n*Constraint: LIST(Staple.Corner, CHANGE, Duplex.None)\n}\n",
     {}, "Staple", "Corner", Otpf::CST_CHANGE, {{"Duplex", "None", 2}}, ""},
    {"TargetOptionsResolvedAtLoadAndWhenFiring",
     "*ConstraintsArray: R\n{\n*Constraint: LIST(Staple.Corner, SILENTCHANGE, "
     "LIST(Duplex.DEFAULT,Finisher.DEFAULT,PaperType.CURRENT,Finisher.CURRENT_PAPERSIZE,PaperSize.CURRENT_PAPERSIZE))\n}\n",
     {{"PaperSize", "A3"}}, "Staple", "Corner", Otpf::CST_SILENTCHANGE,
     {{"Duplex", "None", 1}, {"PaperType", "Plain", 1}, {"Finisher", "A3", 1}, {"PaperSize", "A3", 1}}, ""},
    {"DimoutNotAllowWithoutPolicyDims",
     "*ConstraintsArray: D\n{\n*Constraint: LIST(Staple.Corner, DIMOUTNOTALLOW, NONE)\n}\n",
     {}, "Staple", "Corner", Otpf::CST_DIMOUT, {}, ""},
    {"LowerCaseKeywordIsNormal",
     "*ConstraintsArray: K\n{\n*Constraint: LIST(Staple.Corner, notallow, NONE)\n}\n",
     {}, "Staple", "Corner", 0, {}, ""},
};

TEST_F(CstHandlerTest, CheckTable) {
  for (const CheckCase& c : kCheckCases) {
    SCOPED_TRACE(c.name);
    Load(c.arrays);
    // The settings go into the model, not into the overlay, so the check has to read them through
    // its view and Check can still demand an empty overlay.
    for (const auto& [feature, option] : c.settings) m_model.options[feature] = option;
    const CWhyCstInfo& why = Check(c.feature, c.option);
    EXPECT_EQ(why.GetActionCode(), c.code);
    EXPECT_EQ(ToEntries(why.GetTargets()), c.targets);
    EXPECT_EQ(why.GetText(), c.text);
  }
}

// The same array gives DIMOUT in the table above, where no policy is set. The policy line alone
// turns the result into NOTALLOW.
TEST_F(CstHandlerTest, DimoutNotAllowFollowsThePolicy) {
  const char* arrays = "*ConstraintsArray: D\n{\n*Constraint: LIST(Staple.Corner, DIMOUTNOTALLOW, NONE)\n}\n";
  // Put together by hand instead of through Load, because the policy line stands before the
  // features here and Load begins its text with kFeatures.
  Use(csttest::LoadDescriptionText(std::string("*DimoutNotAllowPolicy: NOTALLOW\n") + kFeatures + arrays));
  // The policy is a global entry and not a feature, so its key is named for the double to be
  // filled with it.
  csttest::FillFromDescription(m_model, m_description.get(), {"*DimoutNotAllowPolicy:"});
  m_handler = CCstHandler::Create(m_description.get(), &m_model);
  EXPECT_EQ(Check("Staple", "Corner").GetActionCode(), Otpf::CST_NOTALLOW);
}

TEST_F(CstHandlerTest, ATriedFeatureTheModelLacksLeavesNoEntryBehind) {
  Load("*ConstraintsArray: X\n{\n*Constraint: LIST(NoSuchFeature.On, NORMAL, NONE)\n"
       "*Constraint: LIST(Staple.Corner, DIMOUT, NONE)\n}\n");
  CWhyCstInfo why;
  // With false the overlay is kept after the check, so a leftover would be visible. If
  // NoSuchFeature stayed there as an entry, the condition NoSuchFeature.On would count as present
  // and unmet, and the second check would give 0 instead of DIMOUT.
  m_handler->CheckSelection(0, 0, "NoSuchFeature", "Off", why, false);
  EXPECT_EQ(m_handler->GetDeviceModelView()->GetOverlay().count("NoSuchFeature"), 0u);
  // Still ignored as a condition in the same overlay.
  m_handler->CheckSelection(0, 0, "Staple", "Corner", why, false);
  EXPECT_EQ(why.GetActionCode(), Otpf::CST_DIMOUT);
  EXPECT_EQ(m_handler->GetDeviceModelView()->GetOverlay().at("Staple"), "None") << "the restored option stays";
}

// Follows one macro through a check and through direct evaluation. Finisher is None, so no *Case
// matches and the final *Return gives Dual; Staple.@CM_ByFinisher then means Staple.Dual.
TEST_F(CstHandlerTest, SwitchValuesOfTheMacrosMet) {
  Load(R"(
*ConstraintMacro: CM_ByFinisher
{
    *Switch: Finisher
    {
        *Case: A
        {
            *Return: LIST(Corner,Dual)
        }
    }
    *Return: Dual
}
*ConstraintsArray: W
{
    *Constraint: LIST(Staple.@CM_ByFinisher, NOTALLOW, NONE)
}
)");
  CWhyCstInfo why;
  m_handler->CheckSelectionWithSwitchMap(0, 0, "Staple", "Dual", why);
  EXPECT_EQ(why.GetActionCode(), Otpf::CST_NOTALLOW);
  // The record names the feature the macro switched on, the option it had at that moment, and the
  // code of the action, 6 for the refusal.
  EXPECT_EQ(ToEntries(why.GetSwitchValues()), (Entries{{"Finisher", "None", 6}}));
  EXPECT_TRUE(m_handler->GetDeviceModelView()->GetOverlay().empty());
  // The view must not keep pointing to the switch map once the check is over; the values needed
  // later are already in the why record.
  EXPECT_EQ(m_handler->GetDeviceModelView()->GetSwitchMap(), nullptr);

  std::vector<std::string> values;
  EXPECT_TRUE(m_handler->EvaluateMacro("@CM_ByFinisher", "", values));
  EXPECT_EQ(values, (std::vector<std::string>{"Dual"}));
  // The overlay takes precedence over the model. The model still says None, but the macro now sees
  // A, enters the *Case and returns both options of the LIST.
  m_handler->GetDeviceModelView()->SetOverlayOption("Finisher", "A");
  // Emptied first, so that the expectation below holds only what the second evaluation gives and
  // not Dual from the first.
  values.clear();
  EXPECT_TRUE(m_handler->EvaluateMacro("@CM_ByFinisher", "", values)) << "hypothetical settings count";
  EXPECT_EQ(values, (std::vector<std::string>{"Corner", "Dual"}));
  // The leading @ is what marks a macro call. A bare name fails even though a macro of that name
  // is defined, and so does a call of an undefined one.
  EXPECT_FALSE(m_handler->EvaluateMacro("CM_ByFinisher", "", values)) << "no macro call";
  EXPECT_FALSE(m_handler->EvaluateMacro("@CM_Undefined", "", values));
}

// A constraint on a bare feature name gives a feature state, one with an option gives option
// states. Finisher is the pivot: while it is None, Staple is dimmed and its options other than
// None are refused. With Finisher.A those conditions lapse, PaperType becomes hidden, and the
// CHANGE of Dual and the forced SILENTCHANGE of Corner come to light.
constexpr char kStates[] = R"(
*ConstraintsArray: CA_StapleState
{
    *Constraint: LIST(Finisher.None, NORMAL, NONE)
    *Constraint: LIST(Staple, DIMOUT, NONE)
}
*ConstraintsArray: CA_StapleOptions
{
    *Constraint: LIST(Finisher.None, NORMAL, NONE)
    *Constraint: LIST(Staple.!None, NOTALLOW, Staple.None, WARNING_1)
}
*ConstraintsArray: CA_Mark
{
    *Constraint: LIST(PaperType.Labels, MARKED, NONE, T_M)
}
*ConstraintsArray: CA_Change
{
    *Constraint: LIST(Staple.Dual, CHANGE, Finisher.A, T_C)
}
*ForcedConstraintsArray: F_Show
{
    *Constraint: LIST(Staple, SHOW, NONE)
}
*ForcedConstraintsArray: F_Hide
{
    *Constraint: LIST(Duplex, HIDE, NONE)
}
*ForcedConstraintsArray: F_Change
{
    *Constraint: LIST(Staple.Corner, SILENTCHANGE, Duplex.None, T_F)
}
*ConstraintsArray: CA_HideAlways
{
    *Constraint: LIST(UserID, HIDE, NONE)
}
*ConstraintsArray: CA_HideWithTrigger
{
    *Constraint: LIST(PaperType, HIDE, NONE)
    *Constraint: LIST(Finisher.A, NORMAL, NONE)
}
)";

using States = std::vector<std::pair<std::string, DWORD>>;

// Keeps the order of the list, so the expectations also pin the order in which the arrays were
// evaluated.
States ToStates(const Otpf::CCstFeaturesInfo& info) {
  States states;
  for (const Otpf::CstFeatureEntry& entry : info.GetList()) states.emplace_back(entry.feature, entry.code);
  return states;
}

TEST_F(CstHandlerTest, FeatureStatesAreCachedAtUpdate) {
  Load(kStates);
  // A state is 0 until the first update: GetFeatureState reads the cache and does not evaluate the
  // arrays itself.
  for (const char* feature : {"Staple", "Duplex", "UserID"}) EXPECT_EQ(m_handler->GetFeatureState(feature), 0u);
  ASSERT_TRUE(m_handler->UpdateFeatureStates());
  // The forced SHOW replaces the normal DIMOUT: both are states.
  EXPECT_EQ(m_handler->GetFeatureState("Staple"), Otpf::CST_SHOW);
  EXPECT_EQ(m_handler->GetFeatureState("Duplex"), Otpf::CST_HIDE);
  EXPECT_EQ(m_handler->GetFeatureState("UserID"), Otpf::CST_HIDE);
  EXPECT_EQ(m_handler->GetFeatureState("PaperType"), 0u) << "the hide rule with a condition does not hold";
  EXPECT_EQ(m_handler->GetFeatureState("Finisher"), 0u);

  // Meets the condition of CA_HideWithTrigger. The answer must stay 0 until UpdateFeatureStates is
  // called again, so a caller that changes an option has to update before it asks for states.
  m_model.options["Finisher"] = "A";
  EXPECT_EQ(m_handler->GetFeatureState("PaperType"), 0u) << "cached until the next update";
  m_handler->UpdateFeatureStates();
  EXPECT_EQ(m_handler->GetFeatureState("PaperType"), Otpf::CST_HIDE);

  Otpf::CCstFeaturesInfo states;
  m_handler->CollectFeatureStates(0, 0, states);
  // The normal arrays come first (UserID, PaperType), then the forced ones (Staple, Duplex).
  // Staple appears with the forced SHOW, 7, only: its DIMOUT needed Finisher.None, which no longer
  // holds.
  EXPECT_EQ(ToStates(states), (States{{"UserID", 10}, {"PaperType", 10}, {"Staple", 7}, {"Duplex", 10}}));
}

// Each option of the feature is tried in turn and listed only if something fires for it, so None
// does not appear. Dual shows that a later, weaker code does not displace a refusal either:
// CA_Change would give it CHANGE with T_C, yet 6 and WARNING_1 remain.
TEST_F(CstHandlerTest, OptionStatesCarryCodeAndText) {
  Load(kStates);
  Otpf::CCstOptionsInfo states;
  m_handler->CollectOptionStates(0, 0, "Staple", states);
  std::vector<std::tuple<std::string, DWORD, std::string>> entries;
  for (const Otpf::CstOptionEntry& entry : states.GetList()) entries.emplace_back(entry.option, entry.code, entry.text);
  // The refusal holds while no finisher is there; the forced change of
  // Corner never displaces its refusal.
  EXPECT_EQ(entries, (std::vector<std::tuple<std::string, DWORD, std::string>>{
                         {"Corner", 6, "WARNING_1"}, {"Dual", 6, "WARNING_1"}}));

  Otpf::CCstOptionsInfo paper;
  m_handler->CollectOptionStates(0, 0, "PaperType", paper);
  ASSERT_EQ(paper.GetList().size(), 1u);
  // As an option state MARKED is reported with its own code, whereas in a check of a selection it
  // leaves the action code at 0.
  EXPECT_EQ(paper.GetList().front().code, Otpf::CST_MARKED);

  m_model.options["Finisher"] = "A";
  Otpf::CCstOptionsInfo allowed;
  m_handler->CollectOptionStates(0, 0, "Staple", allowed);
  std::vector<std::pair<std::string, DWORD>> codes;
  for (const Otpf::CstOptionEntry& entry : allowed.GetList()) codes.emplace_back(entry.option, entry.code);
  // With the refusals gone, Dual gets CHANGE from a normal array and Corner SILENTCHANGE from a
  // forced one. Normal arrays are evaluated first, so Dual precedes Corner although the feature
  // lists Corner first.
  EXPECT_EQ(codes, (std::vector<std::pair<std::string, DWORD>>{{"Dual", 2}, {"Corner", 1}}));
}

// Counts the loads of the unconditional hide rules.
class CountingHandler : public CCstHandler {
 public:
  explicit CountingHandler(Otpf::CDeviceDescription_PlugIn* description) : CCstHandler(description) {}
  // Counts and then delegates, so the handler behaves as usual. This works because the base class
  // calls the loader through its virtual method.
  bool LoadUnconditionalHideArrays() override {
    ++hideLoads;
    return CCstHandler::LoadUnconditionalHideArrays();
  }
  int hideLoads = 0;
};

TEST_F(CstHandlerTest, UnconditionalHideRulesAreFoundOnceAndCached) {
  Load(kStates);
  // Built directly because Create returns a plain CCstHandler. The constructor takes only the
  // description, so Init has to follow to bind the model before the first query.
  CountingHandler handler(m_description.get());
  handler.Init(&m_model);
  Otpf::CCstFeaturesInfo* hidden = nullptr;
  ASSERT_TRUE(handler.GetHiddenFeatures(hidden));
  ASSERT_NE(hidden, nullptr);
  EXPECT_EQ(ToStates(*hidden), (States{{"UserID", 10}})) << "the hide rule with a condition is no such rule";

  m_model.options["Finisher"] = "A";
  Otpf::CCstFeaturesInfo* again = nullptr;
  handler.GetHiddenFeatures(again);
  // The same pointer comes back: the list belongs to the handler, and the caller neither frees nor
  // fills it.
  EXPECT_EQ(again, hidden);
  // Finisher.A now hides PaperType as well, but only under a condition, so the cached list stays
  // right without being loaded again.
  EXPECT_EQ(ToStates(*again), (States{{"UserID", 10}}));
  EXPECT_EQ(handler.hideLoads, 1);
}

// An array qualifies when exactly one usable constraint is left, its action is HIDE, and it names
// a feature without an option. A second constraint would act as a condition. In the row with the
// short HIDE statement, that statement is dropped before counting, which leaves the one on Duplex.
TEST_F(CstHandlerTest, UnconditionalHideNeedsOneHideConstraintWithoutExpression) {
  struct Case {
    const char* constraints;
    bool hide;
  };
  const Case cases[] = {
      {"*Constraint: LIST(Staple, HIDE, NONE)\n", true},
      {"*Constraint: LIST(Staple, DIMOUT, NONE)\n", false},
      {"*Constraint: LIST(Staple.Corner, HIDE, NONE)\n", false},
      {"*Constraint: LIST(Staple, HIDE, NONE)\n*Constraint: LIST(Duplex, HIDE, NONE)\n", false},
      // A statement of fewer than three parts is left out.
      {"*Constraint: LIST(Staple, HIDE)\n*Constraint: LIST(Duplex, HIDE, NONE)\n", true},
      {"*Constraint: Staple\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.constraints);
    // Neither features nor a handler are needed: the array is built straight from its node, so
    // only its own classification is tested.
    Use(csttest::LoadDescriptionText(std::string("*ConstraintsArray: A\n{\n") + c.constraints + "}\n"));
    std::vector<Otpf::DxdNodeRef> nodes;
    m_access->EnumNodes(nullptr, "*ConstraintsArray:", nodes);
    ASSERT_EQ(nodes.size(), 1u);
    Otpf::CConstraintsArray array(m_access.get(), &m_view, nodes.front());
    EXPECT_EQ(array.IsUnconditionalHide(), c.hide);
  }
}

// A chain of SILENTCHANGE constraints: choosing F0.On needs F1.On, ... up
// to F<length>.On.
std::string Chain(int length) {
  std::string text;
  // Runs to length inclusive, since a chain of length links joins length + 1 features. A length of
  // 2 gives F0, F1 and F2 with the arrays C0 (F0 to F1) and C1 (F1 to F2).
  for (int i = 0; i <= length; ++i) {
    text += "*Feature: F" + std::to_string(i) + "\n{\n*DefaultOption: Off\n*Option: Off\n*Option: On\n}\n";
  }
  for (int i = 0; i < length; ++i) {
    text += "*ConstraintsArray: C" + std::to_string(i) + "\n{\n*Constraint: LIST(F" + std::to_string(i) +
            ".On, SILENTCHANGE, F" + std::to_string(i + 1) + ".On)\n}\n";
  }
  return text;
}

// Tests both sides of the depth limit. The selection F0.On counts as depth 0, so length 19 ends
// with F19.On at depth 19, while length 20 would need F20.On at depth 20 and the whole search
// fails.
TEST_F(CstHandlerTest, TheSearchFollowsAChainOfTwentyLevels) {
  for (const int length : {19, 20}) {
    SCOPED_TRACE(length);
    Load(Chain(length));
    Otpf::CFinalSolutionsInfo solutions;
    const bool found = m_handler->FindSolutions(0, 0, "F0", "On", solutions);
    // Checked before the branch, because the overlay must be clean after a failed search as well
    // as after a successful one.
    EXPECT_TRUE(m_handler->GetDeviceModelView()->GetOverlay().empty());
    if (length == 19) {
      // Changes at depths 0 to 19.
      EXPECT_TRUE(found);
      EXPECT_EQ(solutions.GetList().size(), 20u);
      EXPECT_TRUE(solutions.Contains("F19", "On"));
    } else {
      EXPECT_FALSE(found) << "a change at depth 20 is not searched";
    }
  }
}

// A pair is added to the solution after the targets it depends on, so Finisher.A precedes
// Staple.Corner. In the cycle, Staple.Dual asks for PaperType.Labels, which asks for Staple.None;
// that contradicts the selection, and the search ends without a solution.
TEST_F(CstHandlerTest, SolutionsOfChangesCyclesAndRefusals) {
  Load(R"(
*ConstraintsArray: C1
{
    *Constraint: LIST(Staple.Corner, SILENTCHANGE, LIST(Finisher.A,Duplex.None))
}
*ConstraintsArray: C2
{
    *Constraint: LIST(Finisher.A, CHANGE, Duplex.None)
}
*ConstraintsArray: Cycle1
{
    *Constraint: LIST(Staple.Dual, SILENTCHANGE, PaperType.Labels)
}
*ConstraintsArray: Cycle2
{
    *Constraint: LIST(PaperType.Labels, SILENTCHANGE, Staple.None)
}
*ConstraintsArray: Refused
{
    *Constraint: LIST(PaperSize.A3, SILENTCHANGE, Staple.Corner)
    *Constraint: LIST(Duplex.On, NORMAL, NONE)
}
*ConstraintsArray: NoDuplexOnA3
{
    *Constraint: LIST(Duplex.On, NORMAL, NONE)
    *Constraint: LIST(Finisher.A, DIMOUT, NONE)
}
*ForcedConstraintsArray: F
{
    *Constraint: LIST(Finisher.A, SILENTCHANGE, PaperType.Plain)
}
)");
  struct Case {
    const char* feature;
    const char* option;
    Pairs settings;
    bool found;
    Pairs pairs;
  };
  // The last two rows differ in what the selection sets off. PaperSize.A3 asks for Staple.Corner,
  // which needs the dimmed Finisher.A, so the failure travels up two levels. PaperSize.A4 sets
  // nothing off and is the current option, yet the selected pair itself is still listed.
  const Case cases[] = {
      // A target that the settings already hold is accepted without a
      // check and is no change of the solution (Duplex).
      {"Staple", "Corner", {{"Duplex", "None"}}, true, {{"Finisher", "A"}, {"Staple", "Corner"}}},
      // The forced pass adds its change of every pair found.
      {"Staple", "Corner", {{"Duplex", "None"}, {"PaperType", "Labels"}}, true,
       {{"Finisher", "A"}, {"Staple", "Corner"}, {"PaperType", "Plain"}}},
      // Two constraints that ask each other for different options.
      {"Staple", "Dual", {}, false, {}},
      // A change on the path is refused: Finisher.A is dimmed while Duplex
      // is On, and the targets are tried in order without backtracking.
      {"Staple", "Corner", {}, false, {}},
      {"PaperSize", "A3", {}, false, {}},
      {"PaperSize", "A4", {}, true, {{"PaperSize", "A4"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.feature) + "." + c.option);
    // Load runs once for all rows, so the two options that rows change are put back here.
    // Otherwise Duplex.None from the first row would persist and lift the DIMOUT on which the
    // later failing rows depend.
    m_model.options["Duplex"] = "On";
    m_model.options["PaperType"] = "Plain";
    for (const auto& [feature, option] : c.settings) m_model.options[feature] = option;
    Otpf::CFinalSolutionsInfo solutions;
    EXPECT_EQ(m_handler->FindSolutions(0, 0, c.feature, c.option, solutions), c.found);
    // The pairs are compared only for a found solution; what the list holds after a failed search
    // is left open.
    if (c.found) {
      EXPECT_EQ(ToPairs(solutions), c.pairs);
    }
    EXPECT_TRUE(m_handler->GetDeviceModelView()->GetOverlay().empty());
  }
}

// The two colon lines fire only when chosen themselves, so Finisher.!A is the condition that
// decides for them. Printing and AllProp are not declared as features; they are selected by name
// merely to set the array off.
TEST_F(CstHandlerTest, PreConfigurationTriggersApplyWhenPrintingStarts) {
  Load(R"(
*ForcedConstraintsArray: PreConfig_Finisher_enforced_A
{
    *Constraint: LIST(Finisher.!A, SILENTCHANGE, Finisher.A)
    *Constraint: LIST(AllProp:OPEN, SILENTCHANGE, Finisher.A)
    *Constraint: LIST(Printing:START, SILENTCHANGE, Finisher.A)
}
*ConstraintsArray: PreConfig_Finisher_dimout_A
{
    *Constraint: LIST(Finisher.!A, DIMOUT, NONE)
}
)");
  Otpf::CFinalSolutionsInfo solutions;
  EXPECT_TRUE(m_handler->FindSolutions(0, 0, "Printing", "START", solutions));
  // Printing.START comes first because no normal array objects to it; Finisher.A follows from the
  // forced pass.
  EXPECT_EQ(ToPairs(solutions), (Pairs{{"Printing", "START"}, {"Finisher", "A"}}));

  const CWhyCstInfo& open = Check("AllProp", "OPEN");
  EXPECT_EQ(open.GetActionCode(), Otpf::CST_SILENTCHANGE);
  EXPECT_EQ(ToEntries(open.GetTargets()), (Entries{{"Finisher", "A", 1}}));

  // Finisher.!A no longer holds, so neither trigger has anything left to change.
  m_model.options["Finisher"] = "A";
  EXPECT_EQ(Check("Printing", "START").GetActionCode(), 0u) << "nothing to enforce";
  Otpf::CCstOptionsInfo states;
  // None is tried in place of the current A. That meets Finisher.!A in both arrays: the normal one
  // gives DIMOUT, the forced one SILENTCHANGE, and DIMOUT remains. Option A matches neither and is
  // not listed.
  m_handler->CollectOptionStates(0, 0, "Finisher", states);
  ASSERT_EQ(states.GetList().size(), 1u);
  EXPECT_EQ(states.GetList().front().option, "None");
  EXPECT_EQ(states.GetList().front().code, Otpf::CST_DIMOUT) << "the forced change never displaces DIMOUT";
}

TEST_F(CstHandlerTest, CheckSelectionWithoutClearKeepsTheOverlayAndRebindClearsIt) {
  Load(kStapleNeedsOneSided);
  CWhyCstInfo why;
  m_handler->CheckSelection(0, 0, "Staple", "Corner", why, false);
  EXPECT_EQ(m_handler->GetDeviceModelView()->GetOverlay().at("Staple"), "None");
  ottest::FakeDeviceModelMgr other;
  // The first option listed is the current one, so None in front is what makes Duplex.On fail in
  // this model.
  other.AddFeature("Duplex", {"None", "On"});
  other.AddFeature("Staple", {"None", "Corner"});
  // Overlay entries describe trials against the old model, so they must not survive the change to
  // another one.
  m_handler->RebindDeviceModel(&other);
  EXPECT_TRUE(m_handler->GetDeviceModelView()->GetOverlay().empty());
  EXPECT_EQ(Check("Staple", "Corner").GetActionCode(), 0u) << "the other model's Duplex is None";
}

TEST(CstHandlerCreate, NeedsADescription) { EXPECT_EQ(CCstHandler::Create(nullptr, nullptr), nullptr); }

TEST_F(CstHandlerTest, TheManagersEntryMakesThisHandler) {
  Load(kStapleNeedsOneSided);
  // The factory returns the interface, and the cast below proves which class stands behind it.
  // Like Create, it gives null for a missing description.
  const std::unique_ptr<Otpf::ICstHandler> handler = Otpf::CreateConstraintHandler(m_description.get(), &m_model);
  ASSERT_NE(dynamic_cast<CCstHandler*>(handler.get()), nullptr);
  CWhyCstInfo why;
  handler->CheckSelectionAndReset(0, 0, "Staple", "Corner", why);
  EXPECT_EQ(why.GetActionCode(), Otpf::CST_NOTALLOW);
  EXPECT_EQ(Otpf::CreateConstraintHandler(nullptr, &m_model), nullptr);
}

// The decorator -------------------------------------------------------------------------------------------

// Records each call with its arguments and answers from fixed values.
class RecordingHandler : public Otpf::ICstHandler {
 public:
  bool CollectFeatureStates(ULONG_PTR r1, DWORD r2, Otpf::CCstFeaturesInfo& states) override {
    calls.push_back("CollectFeatureStates " + Args(r1, r2));
    states.AddFeature("F", 9);
    return true;
  }
  bool GetHiddenFeatures(Otpf::CCstFeaturesInfo*& hidden) override {
    calls.push_back("GetHiddenFeatures");
    hidden = &m_hidden;
    // False together with a set pointer: the decorator has to pass on both the result and the
    // output argument. The mixture of true and false in this class keeps a constant answer from
    // going unnoticed.
    return false;
  }
  bool CollectOptionStates(ULONG_PTR r1, DWORD r2, const std::string& feature,
                           Otpf::CCstOptionsInfo& states) override {
    calls.push_back("CollectOptionStates " + Args(r1, r2) + " " + feature);
    states.AddOption("O", 6, "T");
    return true;
  }
  bool CheckSelection(ULONG_PTR r1, DWORD r2, const std::string& feature, const std::string& option,
                      CWhyCstInfo& why, bool clear) override {
    // The clear flag becomes part of the logged text. CheckSelectionAndReset is not overridden
    // here, so it shows up in the log as a CheckSelection with " clear".
    calls.push_back("CheckSelection " + Args(r1, r2) + " " + feature + "." + option + (clear ? " clear" : ""));
    why.SetActionCode(code);
    return true;
  }
  bool CheckSelectionWithSwitchMap(ULONG_PTR r1, DWORD r2, const std::string& feature, const std::string& option,
                                   CWhyCstInfo&) override {
    calls.push_back("CheckSelectionWithSwitchMap " + Args(r1, r2) + " " + feature + "." + option);
    return false;
  }
  bool FindSolutions(ULONG_PTR r1, DWORD r2, const std::string& feature, const std::string& option,
                     Otpf::CFinalSolutionsInfo& solutions) override {
    calls.push_back("FindSolutions " + Args(r1, r2) + " " + feature + "." + option);
    solutions.SetSolution(feature, option);
    return true;
  }
  bool UpdateFeatureStates() override {
    calls.push_back("UpdateFeatureStates");
    return false;
  }
  DWORD GetFeatureState(const std::string& feature) override {
    calls.push_back("GetFeatureState " + feature);
    return 7;
  }
  bool EvaluateMacro(const std::string& macro, const std::string& feature,
                     std::vector<std::string>& results) override {
    calls.push_back("EvaluateMacro " + macro + " " + feature);
    results.push_back("R");
    return true;
  }
  Otpf::CConstraintAction* CreateAction(const std::string&, const std::string&, CWhyCstInfo&) override {
    // Would appear in the log if the decorator forwarded CreateAction. It does not: it builds the
    // action itself, so the null returned here never reaches the test.
    calls.push_back("CreateAction");
    return nullptr;
  }
  Otpf::CCstDMM* GetDeviceModelView() override {
    calls.push_back("GetDeviceModelView");
    return &view;
  }
  bool IsSelectableAction(DWORD c) override {
    calls.push_back("IsSelectableAction " + std::to_string(c));
    return c == 42;
  }

  static std::string Args(ULONG_PTR r1, DWORD r2) { return std::to_string(r1) + "," + std::to_string(r2); }

  // One string per call in the order received; the decorator test compares the whole list, so an
  // extra, missing or swapped call fails.
  std::vector<std::string> calls;
  DWORD code = 0;
  // A view without a model is enough, as the test compares its address.
  Otpf::CCstDMM view{nullptr};

 private:
  Otpf::CCstFeaturesInfo m_hidden;
};

// Different numbers are passed for the two leading arguments in each call, so swapped or dropped
// arguments would show in the log.
TEST(CstHandlerOverride, ForwardsEveryOperationUnchanged) {
  RecordingHandler wrapped;
  Otpf::CCstHandler_Override decorator(&wrapped);
  EXPECT_EQ(decorator.GetWrappedHandler(), &wrapped);

  Otpf::CCstFeaturesInfo features;
  EXPECT_TRUE(decorator.CollectFeatureStates(7, 8, features));
  EXPECT_EQ(features.GetList().front().code, 9u);
  Otpf::CCstFeaturesInfo* hidden = nullptr;
  EXPECT_FALSE(decorator.GetHiddenFeatures(hidden));
  EXPECT_NE(hidden, nullptr);
  Otpf::CCstOptionsInfo options;
  EXPECT_TRUE(decorator.CollectOptionStates(1, 2, "Staple", options));
  EXPECT_EQ(options.GetList().front().text, "T");
  CWhyCstInfo why;
  EXPECT_TRUE(decorator.CheckSelection(3, 4, "Staple", "Corner", why, false));
  EXPECT_FALSE(decorator.CheckSelectionWithSwitchMap(5, 6, "Duplex", "On", why));
  EXPECT_TRUE(decorator.CheckSelectionAndReset(9, 10, "Duplex", "None", why));
  Otpf::CFinalSolutionsInfo solutions;
  EXPECT_TRUE(decorator.FindSolutions(11, 12, "PaperSize", "A3", solutions));
  EXPECT_TRUE(solutions.Contains("PaperSize", "A3"));
  EXPECT_FALSE(decorator.UpdateFeatureStates());
  EXPECT_EQ(decorator.GetFeatureState("Duplex"), 7u);
  std::vector<std::string> results;
  EXPECT_TRUE(decorator.EvaluateMacro("@CM_X", "Staple", results));
  EXPECT_EQ(results, (std::vector<std::string>{"R"}));
  EXPECT_EQ(decorator.GetDeviceModelView(), &wrapped.view);
  EXPECT_TRUE(decorator.IsSelectableAction(42));
  // CreateAction hands over a raw pointer that the caller owns, hence the unique_ptr.
  const std::unique_ptr<Otpf::CConstraintAction> action(decorator.CreateAction("Staple", "Dual", why));
  EXPECT_NE(action, nullptr);

  // The last entry comes from CreateAction: the decorator checks the selection with 0,0 and
  // clearing, then makes the action from the code in the why record. The lone GetDeviceModelView
  // after FindSolutions is the decorator's own query.
  EXPECT_EQ(wrapped.calls, (std::vector<std::string>{
                               "CollectFeatureStates 7,8",
                               "GetHiddenFeatures",
                               "CollectOptionStates 1,2 Staple",
                               "CheckSelection 3,4 Staple.Corner",
                               "CheckSelectionWithSwitchMap 5,6 Duplex.On",
                               "CheckSelection 9,10 Duplex.None clear",
                               "FindSolutions 11,12 PaperSize.A3",
                               "GetDeviceModelView",  // whether the driver is customised
                               "UpdateFeatureStates",
                               "GetFeatureState Duplex",
                               "EvaluateMacro @CM_X Staple",
                               "GetDeviceModelView",
                               "IsSelectableAction 42",
                               "CheckSelection 0,0 Staple.Dual clear",
                           }));
}

// A user-interface override: refuses Staple.Dual whatever the constraints
// say, and answers Finisher's state itself.
class RefusingOverride : public Otpf::CCstHandler_Override {
 public:
  using CCstHandler_Override::CCstHandler_Override;
  bool CheckSelectionAndReset(ULONG_PTR r1, DWORD r2, const std::string& feature, const std::string& option,
                              CWhyCstInfo& why) override {
    // The wrapped check has to run first, because it writes the action code itself; set earlier,
    // the refusal could be overwritten.
    CCstHandler_Override::CheckSelectionAndReset(r1, r2, feature, option, why);
    if (feature == "Staple" && option == "Dual") why.SetActionCode(Otpf::CST_NOTALLOW);
    return true;
  }
  DWORD GetFeatureState(const std::string& feature) override {
    // Finisher is answered without asking the wrapped handler, so its state is HIDE even before
    // the first update. Other features still come from the wrapped handler's cache.
    return feature == "Finisher" ? Otpf::CST_HIDE : CCstHandler_Override::GetFeatureState(feature);
  }
};

TEST_F(CstHandlerTest, AnOverrideIsWhatTheFacadesCallersSee) {
  Load(kStates);
  // The decorator gets a bare pointer and the fixture keeps ownership, so m_handler must not be
  // replaced while the decorator is in use.
  RefusingOverride decorator(m_handler.get());
  CWhyCstInfo why;
  // CreateAction goes through the virtual CheckSelectionAndReset, so the subclass's code picks the
  // class of the action.
  const std::unique_ptr<Otpf::CConstraintAction> action(decorator.CreateAction("Staple", "Dual", why));
  EXPECT_NE(dynamic_cast<Otpf::CConstraintAction_NotAllow*>(action.get()), nullptr);
  EXPECT_EQ(why.GetActionCode(), Otpf::CST_NOTALLOW) << "the override decides the action's code";

  Otpf::CDataMgr facade;
  facade.SetDeviceModelMgr(&m_model);
  facade.SetConstraintHandler(&decorator);
  CWhyCstInfo viaFacade;
  EXPECT_TRUE(facade.CheckSelectionAndReset(0, 0, "Staple", "Dual", viaFacade));
  EXPECT_EQ(viaFacade.GetActionCode(), Otpf::CST_NOTALLOW);
  EXPECT_EQ(facade.GetFeatureState("Finisher"), Otpf::CST_HIDE);
  // Passes through the facade and the decorator to the handler, whose cache it fills; the HIDE of
  // Duplex below depends on this call.
  EXPECT_TRUE(facade.UpdateFeatureStates());
  EXPECT_EQ(facade.GetFeatureState("Duplex"), Otpf::CST_HIDE);
  std::vector<std::string> values;
  EXPECT_FALSE(facade.EvaluateMacro("@CM_None", "", values));

  // Without the override the facade reaches the handler's own answers.
  facade.SetConstraintHandler(m_handler.get());
  CWhyCstInfo plain;
  facade.CheckSelectionAndReset(0, 0, "Staple", "Dual", plain);
  EXPECT_EQ(plain.GetActionCode(), Otpf::CST_NOTALLOW) << "no finisher: the array refuses too";
  m_model.options["Finisher"] = "A";
  CWhyCstInfo allowed;
  facade.CheckSelectionAndReset(0, 0, "Staple", "Dual", allowed);
  // Finisher.A lifts the refusal of CA_StapleOptions, and the CHANGE of CA_Change is what remains
  // for Staple.Dual.
  EXPECT_EQ(allowed.GetActionCode(), Otpf::CST_CHANGE);
  Otpf::CFinalSolutionsInfo solutions;
  EXPECT_TRUE(facade.SearchFinalSolutions(0, 0, "Staple", "Dual", solutions));
  // The target of that CHANGE, Finisher.A, is already set in the model, so the solution consists
  // of the selection alone.
  EXPECT_EQ(ToPairs(solutions), (Pairs{{"Staple", "Dual"}}));
}

}  // namespace
