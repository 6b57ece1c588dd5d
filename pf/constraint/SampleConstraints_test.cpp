// The sample family's constraints and macros over a model double filled from
// each model's description: every statement reads, its triggers match what
// they say, and the macros evaluate for the current and for hypothetical
// settings.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "pf/constraint/ConstraintTestSupport.h"
#include "pf/constraint/CstHandler.h"
#include "pf/constraint/CstStateInfo.h"
#include "pf/constraint/FinalSolutionsInfo.h"
#include "pf/constraint/WhyCstInfo.h"
#include "pf/description/DXDSingleton.h"
#include "pf/model/CstActionCode.h"
#include "pf/model/CstDMM.h"
#include "pf/model/CstSyntax.h"
#include "pf/model/Target.h"
#include "tests/support/SamplePrinter.h"
#include "pf/description/DXDAccess.h"

namespace {

using Otpf::CTarget;
using Otpf::OptionList;
using csttest::Overlay;

class SampleConstraintsTest : public csttest::ConstraintTest {
 protected:
  void Load(const std::string& file) {
    Use(csttest::LoadSourceFile("samples", file));
    csttest::FillFromDescription(m_model, m_description.get(), {"*DimoutNotAllowPolicy:", "*SBFinisherType:"});
    // What the paper-size feature adds to the description: the output sizes,
    // the form groups and the envelope form types.
    std::vector<std::string>& output = m_model.optionLists["OutputPaperSize"];
    for (const std::string& size : m_model.optionLists["PaperSize"]) {
      output.push_back(size);
      const auto it = m_model.optionAttributes.find({"PaperSize", size, "PaperDimension"});
      if (it != m_model.optionAttributes.end()) {
        m_model.optionAttributes[{"OutputPaperSize", size, "PaperDimension"}] = it->second;
      }
    }
    m_model.selections[{"PaperSize", 10}] = m_model.optionLists["PaperSize"];
    m_model.selections[{"PaperSize", 28}] = {"OTL_1"};
    m_model.optionAttributes[{"PaperSize", "Env10", "FormPaperType"}] = {"1"};
    m_model.optionAttributes[{"PaperSize", "EnvDL", "FormPaperType"}] = {"2"};
  }

  std::vector<std::string> Statements() {
    std::vector<std::string> statements;
    for (const char* keyword : {"*ConstraintsArray:", "*ForcedConstraintsArray:"}) {
      std::vector<Otpf::DxdNodeRef> arrays;
      m_access->EnumNodes(nullptr, keyword, arrays);
      for (const Otpf::DxdNodeRef& array : arrays) m_access->GetValues(&array, "*Constraint:", statements, false);
    }
    return statements;
  }

  // The trigger target of the sample's statement whose trigger is written so.
  std::unique_ptr<CTarget> Trigger(const std::string& trigger, const Overlay& overlay = {}) {
    bool found = false;
    for (const std::string& statement : Statements()) {
      std::vector<std::string> parts;
      found = found || (Otpf::SplitStatement(statement, parts) && parts.front() == trigger);
    }
    EXPECT_TRUE(found) << "the sample has no constraint triggered by " << trigger;
    std::string feature;
    std::string expression;
    Otpf::SplitTrigger(trigger, feature, expression);
    if (feature == Otpf::kOutputPaperSizeNotSame) feature = "OutputPaperSize";
    return Make(feature, expression, overlay);
  }

  OptionList Macro(const std::string& name, const Overlay& overlay = {}) {
    OptionList list;
    const auto target = Make("", "@" + name, overlay);
    EXPECT_TRUE(dynamic_cast<Otpf::CTarget_Macro&>(*target).Evaluate(list)) << name;
    return list;
  }
};

class EveryModel : public SampleConstraintsTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(EveryModel, EveryStatementReadsAndItsFeaturesExist) {
  Load(GetParam());
  const std::vector<std::string> statements = Statements();
  ASSERT_GT(statements.size(), 30u);
  // The open actions hang on a selection of their own, no feature of the
  // model's.
  const std::vector<std::string> pseudo = {Otpf::kOutputPaperSizeNotSame, "DocProp"};
  for (const std::string& statement : statements) {
    std::vector<std::string> parts;
    ASSERT_TRUE(Otpf::SplitStatement(statement, parts)) << statement;
    ASSERT_GE(parts.size(), 3u) << statement;
    ASSERT_LE(parts.size(), 4u) << statement;
    std::string feature;
    std::string expression;
    Otpf::SplitTrigger(parts[0], feature, expression);
    // A condition (NORMAL) may name a feature the model lacks: it is then
    // ignored.
    EXPECT_TRUE(m_view.HasFeature(feature) ||
                std::find(pseudo.begin(), pseudo.end(), feature) != pseudo.end() || parts[1] == "NORMAL")
        << statement;
    bool known = false;
    for (const auto& entry : Otpf::kCstActionKeywords) known = known || parts[1] == entry.keyword;
    EXPECT_TRUE(known || parts[1] == Otpf::kDimoutNotAllowKeyword) << statement;
    if (parts[2] == "NONE") continue;
    // Targets: feature.option items, alone or in LIST(...).
    std::vector<std::string> items;
    m_description->SplitList(parts[2].c_str(), items);
    if (parts[2].find("LIST") == std::string::npos) items = {parts[2]};
    for (const std::string& item : items) {
      if (item.empty() || item == "LIST") continue;
      const size_t dot = item.find('.');
      ASSERT_NE(dot, std::string::npos) << statement;
      EXPECT_TRUE(m_view.HasFeature(item.substr(0, dot))) << statement;
    }
  }
}

TEST_P(EveryModel, EveryMacroResolvesToOptionsOfItsFeature) {
  Load(GetParam());
  std::vector<std::string> names;
  m_access->GetValues(nullptr, "*ConstraintMacro:", names, false);
  ASSERT_GT(names.size(), 3u);
  for (const std::string& name : names) {
    OptionList list;
    ASSERT_TRUE(Otpf::EvaluateConstraintMacro(m_description.get(), &m_model, "@" + name, "", list)) << name;
    // A restriction "CM_<feature>" lists options of that feature.
    const std::string feature = name.substr(3);
    if (!m_view.HasFeature(feature)) continue;
    const std::vector<std::string>& options = m_model.optionLists[feature];
    // A feature kept as text (a paper keyword) has no options of its own.
    if (options.empty()) continue;
    for (const std::string& option : list) {
      EXPECT_NE(std::find(options.begin(), options.end(), option), options.end()) << name << " lists " << option;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Samples, EveryModel, ::testing::Values("otlp3200.dxd", "otmf4500.dxd", "otmf6500.dxd"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           return std::string(info.param).substr(0, 8);
                         });

TEST_F(SampleConstraintsTest, TrayMacrosFollowTheInstalledTrays) {
  Load("otmf4500.dxd");
  EXPECT_EQ(Macro("CM_InputBin"), (OptionList{"Auto", "Tray1", "Tray2", "Bypass"}));
  EXPECT_EQ(Macro("CM_InputBin", {{"HCFTray", "HCF1"}}), (OptionList{"Auto", "Tray1", "Tray2", "HCF", "Bypass"}));
  EXPECT_EQ(Macro("CM_InputBin", {{"TrayComposition", "4Tray"}}),
            (OptionList{"Auto", "Tray1", "Tray2", "Tray3", "Tray4", "Bypass"}));
  EXPECT_EQ(Macro("CM_InputBin", {{"TrayComposition", "4Tray"}, {"HCFTray", "HCF1"}}),
            (OptionList{"Auto", "Tray1", "Tray2", "Tray3", "Tray4", "HCF", "Bypass"}));
  EXPECT_EQ(Macro("CM_InputBin_CannotSelectWhen_HCFTray"), (OptionList{"HCF"}));
  EXPECT_EQ(Macro("CM_InputBin_CannotSelectWhen_HCFTray", {{"HCFTray", "HCF1"}}), OptionList{});
  // The stand-alone evaluation sees the real settings only.
  m_model.options["HCFTray"] = "HCF1";
  OptionList list;
  ASSERT_TRUE(Otpf::EvaluateConstraintMacro(m_description.get(), &m_model, "@CM_InputBin", "InputBin", list));
  EXPECT_EQ(list, (OptionList{"Auto", "Tray1", "Tray2", "HCF", "Bypass"}));
}

TEST_F(SampleConstraintsTest, StaplePositionsSwitchOnTheFinisherAndAGlobalAttribute) {
  Load("otmf6500.dxd");
  EXPECT_EQ(Macro("CM_StapleInMenu"), (OptionList{"Off", "Staple2"}));  // booklet finisher, saddle only
  EXPECT_EQ(Macro("CM_StapleInMenu", {{"Finisher", "CFinisher"}}), (OptionList{"Off", "Staple1", "Staple2"}));
  EXPECT_EQ(Macro("CM_StapleInMenu", {{"Finisher", "None"}}), (OptionList{"Off"}));
  m_model.attributes.globals.erase("*SBFinisherType:");
  EXPECT_EQ(Macro("CM_StapleInMenu"), (OptionList{"Off", "Staple1", "Staple2"}));
}

TEST_F(SampleConstraintsTest, TheSampleStaplePositionsWithoutTheAttribute) {
  Load("otmf4500.dxd");
  EXPECT_EQ(Macro("CM_StapleInMenu"), (OptionList{"Off"}));
  EXPECT_EQ(Macro("CM_StapleInMenu", {{"Finisher", "CFinisherBooklet"}}), (OptionList{"Off", "Staple1", "Staple2"}));
}

TEST_F(SampleConstraintsTest, TriggersOfTheSampleMatchWhatTheySay) {
  Load("otmf4500.dxd");
  struct Case {
    const char* trigger;
    const char* option;
    bool matches;
    Overlay overlay;
  };
  const Case cases[] = {
      {"PaperSize^<WIDTH(120000)", "Env10", true, {}},
      {"PaperSize^<WIDTH(120000)", "EnvDL", true, {}},
      {"PaperSize^<WIDTH(120000)", "A5", false, {}},
      {"PaperSize^>=RATIO(2)", "EnvDL", true, {}},  // 220 / 110
      {"PaperSize^>=RATIO(2)", "Legal", false, {}},
      {"PaperSize^!RANGE(139700,182000,297000,431800)", "Env10", true, {}},
      {"PaperSize^!RANGE(139700,182000,297000,431800)", "Tabloid", false, {}},  // bounds included
      {"PaperSize^!RANGE(139700,182000,297000,431800)", "Statement", false, {}},
      {"PaperSize^!RANGE(139700,182000,297000,431800)", "SpecifySize", false, {}},  // no dimensions
      {"OutputPaperSize_NotSameAsPaperSize^!RANGE?(0,0,SHORTEDGE(PaperSize),LONGEDGE(PaperSize))", "A3", true, {}},
      {"OutputPaperSize_NotSameAsPaperSize^!RANGE?(0,0,SHORTEDGE(PaperSize),LONGEDGE(PaperSize))", "Letter", true,
       {}},
      {"OutputPaperSize_NotSameAsPaperSize^!RANGE?(0,0,SHORTEDGE(PaperSize),LONGEDGE(PaperSize))", "A5", false, {}},
      {"OutputPaperSize_NotSameAsPaperSize^!RANGE?(0,0,SHORTEDGE(PaperSize),LONGEDGE(PaperSize))", "Letter", false,
       {{"PaperSize", "A3"}}},
      {"PaperSize.ENDOPENING_PAPERSIZE", "Env10", true, {}},
      {"PaperSize.ENDOPENING_PAPERSIZE", "EnvDL", false, {}},
      {"PaperSize.SIDEOPENING_PAPERSIZE", "EnvDL", true, {}},
      {"PaperSize.USER_PAPERSIZE", "OTL_1", true, {}},
      {"PaperSize.USER_PAPERSIZE", "A4", false, {}},
      {"Copies#RANGE(1,1)", "1", true, {}},
      {"Copies#RANGE(1,1)", "2", false, {}},
      {"JobType:Fax", "Fax", true, {}},
      {"JobType:Fax", "NormalPrint", false, {}},
      {"PageLayout&Booklet", "None", false, {}},
      {"JobType.LIST(SecurePrint,SamplePrint,SaveToMailBox,DelayedPrint,Form)", "DelayedPrint", true, {}},
      {"Finisher.!LIST(CFinisherBooklet,DFinisherFold,SBFinisher)", "Light", true, {}},
      {"Finisher.!LIST(CFinisherBooklet,DFinisherFold,SBFinisher)", "SBFinisher", false, {}},
  };
  for (const Case& c : cases) {
    const auto trigger = Trigger(c.trigger, c.overlay);
    EXPECT_EQ(trigger->Matches(c.option), c.matches) << c.trigger << " ? " << c.option;
  }

  // "&" reads the layout before the change under test.
  m_model.options["PageLayout"] = "Booklet";
  EXPECT_TRUE(Trigger("PageLayout&Booklet", {{"PageLayout", "None"}})->Matches("None"));
  // "$" tests the length of the text.
  const auto userId = Trigger("SecurePrintUserID$<1");
  EXPECT_TRUE(userId->MatchesText(""));
  EXPECT_FALSE(userId->MatchesText("u1"));
}

TEST_F(SampleConstraintsTest, TheDimoutPolicyOfTheFamilyIsNotAllow) {
  Load("otlp3200.dxd");
  EXPECT_TRUE(Otpf::IsDimoutNotAllowPolicy(m_view));
}

// The constraint handler over the sample family ----------------------------------------------------------

using SolutionPairs = std::vector<std::pair<std::string, std::string>>;

SolutionPairs ToSolutionPairs(const Otpf::CFinalSolutionsInfo& solutions) {
  SolutionPairs pairs;
  for (const Otpf::FeatureOptionPair& pair : solutions.GetList()) pairs.emplace_back(pair.feature, pair.option);
  return pairs;
}

class SampleHandlerTest : public SampleConstraintsTest {
 protected:
  void LoadHandler(const std::string& file) {
    m_model = ottest::FakeDeviceModelMgr();
    Load(file);
    m_handler = Otpf::CCstHandler::Create(m_description.get(), &m_model);
    ASSERT_NE(m_handler, nullptr);
  }

  Otpf::CWhyCstInfo& Check(const std::string& feature, const std::string& option) {
    m_why.Reset();
    m_handler->CheckSelectionAndReset(0, 0, feature, option, m_why);
    EXPECT_TRUE(m_handler->GetDeviceModelView()->GetOverlay().empty());
    return m_why;
  }

  std::unique_ptr<Otpf::CCstHandler> m_handler;
  Otpf::CWhyCstInfo m_why;
};

TEST_F(SampleHandlerTest, FeatureStatesOfTheDefaultsAfterTheUpdate) {
  LoadHandler("otmf4500.dxd");
  const std::vector<std::string> features = {"SecurePrintPasscode", "Collate",        "FrontCoverTray",
                                             "CustomPageWidth",     "DocEventCreateJobType", "Duplex"};
  for (const std::string& feature : features) EXPECT_EQ(m_handler->GetFeatureState(feature), 0u) << feature;
  ASSERT_TRUE(m_handler->UpdateFeatureStates());
  EXPECT_EQ(m_handler->GetFeatureState("SecurePrintPasscode"), Otpf::CST_DIMOUT);
  EXPECT_EQ(m_handler->GetFeatureState("Collate"), Otpf::CST_DIMOUT);  // one copy
  EXPECT_EQ(m_handler->GetFeatureState("FrontCoverTray"), Otpf::CST_DIMOUT);
  EXPECT_EQ(m_handler->GetFeatureState("CustomPageWidth"), Otpf::CST_DIMOUT);
  EXPECT_EQ(m_handler->GetFeatureState("DocEventCreateJobType"), Otpf::CST_HIDE);
  EXPECT_EQ(m_handler->GetFeatureState("Duplex"), 0u);

  m_model.options["JobType"] = "SecurePrint";
  m_model.options["SecurePrintUserID"] = "alice";  // the passcode waits for a user ID
  m_model.options["Copies"] = "2";
  m_handler->UpdateFeatureStates();
  EXPECT_EQ(m_handler->GetFeatureState("SecurePrintPasscode"), 0u);
  EXPECT_EQ(m_handler->GetFeatureState("Collate"), 0u);

  Otpf::CCstFeaturesInfo* hidden = nullptr;
  m_handler->GetHiddenFeatures(hidden);
  ASSERT_EQ(hidden->GetList().size(), 1u);
  EXPECT_EQ(hidden->GetList().front().feature, "DocEventCreateJobType");
}

TEST_F(SampleHandlerTest, StapleOptionsAreNotAllowedWithoutAFinisher) {
  LoadHandler("otmf4500.dxd");
  Otpf::CCstOptionsInfo states;
  m_handler->CollectOptionStates(0, 0, "StapleInMenu", states);
  ASSERT_FALSE(states.GetList().empty());
  for (const Otpf::CstOptionEntry& entry : states.GetList()) {
    EXPECT_NE(entry.option, "Off");
    EXPECT_EQ(entry.code, Otpf::CST_NOTALLOW) << entry.option;
    EXPECT_EQ(entry.text, "WARNING_120") << entry.option;
  }

  const Otpf::CWhyCstInfo& why = Check("StapleInMenu", "Staple1");
  EXPECT_EQ(why.GetActionCode(), Otpf::CST_NOTALLOW);
  // The text is the last one that fired: the move to the finisher tray's.
  EXPECT_EQ(why.GetText(), "");
  bool finisherCause = false;
  for (const Otpf::WhyCstEntry& cause : why.GetCauses()) {
    finisherCause = finisherCause || (cause.name == "Finisher" && cause.value == "None");
  }
  EXPECT_TRUE(finisherCause);
  EXPECT_TRUE(m_handler->IsSelectableAction(Check("StapleInMenu", "Off").GetActionCode()));

  m_model.options["Finisher"] = "AFinisher";
  Otpf::CCstOptionsInfo allowed;
  m_handler->CollectOptionStates(0, 0, "StapleInMenu", allowed);
  for (const Otpf::CstOptionEntry& entry : allowed.GetList()) {
    EXPECT_TRUE(m_handler->IsSelectableAction(entry.code)) << entry.option;
  }
  EXPECT_EQ(Check("StapleInMenu", "Staple1").GetActionCode(), Otpf::CST_SILENTCHANGE);  // to the finisher tray
}

TEST_F(SampleHandlerTest, ChoicesAndTheirSolutions) {
  struct Case {
    const char* model;
    SolutionPairs settings;
    const char* feature;
    const char* option;
    DWORD code;
    bool found;
    SolutionPairs pairs;
  };
  const Case cases[] = {
      // The forced rule decides alone: the one-sided rule of the normal
      // arrays is not reported, but the search still follows it.
      {"otmf4500.dxd", {{"Duplex", "DuplexLongEdge"}}, "PageLayout", "Poster", Otpf::CST_SILENTCHANGE, true,
       {{"Duplex", "None"}, {"PageLayout", "Poster"}}},
      // A finisher changes nothing: each tile prints on a side of its own.
      {"otmf4500.dxd", {{"Finisher", "AFinisher"}, {"Duplex", "DuplexLongEdge"}}, "PageLayout", "Poster",
       Otpf::CST_SILENTCHANGE, true, {{"Duplex", "None"}, {"PageLayout", "Poster"}}},
      // Nor on a model without finishers.
      {"otlp3200.dxd", {{"Duplex", "DuplexLongEdge"}}, "PageLayout", "Poster", Otpf::CST_SILENTCHANGE, true,
       {{"Duplex", "None"}, {"PageLayout", "Poster"}}},
      // A chain: the booklet asks for two-sided printing and one page a
      // side, and turns the booklet switch on with it.
      {"otmf4500.dxd", {{"MultipleUp", "4Up"}}, "PageLayout", "Booklet", Otpf::CST_SILENTCHANGE, true,
       {{"BookletLayout", "On"}, {"Duplex", "DuplexLongEdge"}, {"MultipleUp", "None"}, {"PageLayout", "Booklet"}}},
      // ... and several pages a sheet leave the booklet and its duplex.
      {"otmf4500.dxd", {{"PageLayout", "Booklet"}, {"Duplex", "DuplexLongEdge"}}, "MultipleUp", "2Up",
       Otpf::CST_SILENTCHANGE, true, {{"Duplex", "None"}, {"MultipleUp", "2Up"}, {"PageLayout", "None"}}},
      // Folding and stapling in the middle makes a booklet, which asks
      // further.
      {"otmf6500.dxd", {{"Finisher", "CFinisherBooklet"}}, "FoldingType", "BiFoldAndStapleMultiple",
       Otpf::CST_SILENTCHANGE, true,
       {{"BookletLayout", "On"},
        {"Duplex", "DuplexLongEdge"},
        {"FoldingType", "BiFoldAndStapleMultiple"},
        {"PageLayout", "Booklet"}}},
      // Refused on the path: no folding without a folding finisher.
      {"otmf6500.dxd", {{"Finisher", "None"}}, "FoldingType", "BiFoldAndStapleMultiple", Otpf::CST_NOTALLOW, false,
       {}},
      // MARKED never raises the code.
      {"otmf4500.dxd", {{"HardDisk", "True"}}, "JobType", "SecurePrint", 0, true, {{"JobType", "SecurePrint"}}},
      {"otmf4500.dxd", {{"HardDisk", "False"}}, "JobType", "SecurePrint", Otpf::CST_NOTALLOW, false, {}},
      // Each rule from the other side too. 2-sided printing on an envelope
      // is refused rather than left to the core, which would silently
      // change the paper type.
      {"otlp3200.dxd", {{"PaperType", "Envelope"}}, "Duplex", "DuplexShortEdge", Otpf::CST_NOTALLOW, false, {}},
      {"otmf4500.dxd", {{"PaperType", "Labels"}}, "Duplex", "DuplexLongEdge", Otpf::CST_NOTALLOW, false, {}},
      // Removing the duplex unit leaves 2-sided printing, and the booklet
      // that needs it.
      {"otlp3200.dxd", {{"Duplex", "DuplexLongEdge"}}, "DuplexOption", "False", Otpf::CST_CHANGE, true,
       {{"Duplex", "None"}, {"DuplexOption", "False"}}},
      {"otmf4500.dxd", {{"PageLayout", "Booklet"}, {"Duplex", "DuplexLongEdge"}}, "DuplexOption", "False",
       Otpf::CST_CHANGE, true, {{"Duplex", "None"}, {"DuplexOption", "False"}, {"PageLayout", "None"}}},
      // One-sided printing leaves the booklet, chosen or set off by an
      // envelope size.
      {"otmf4500.dxd", {{"PageLayout", "Booklet"}, {"Duplex", "DuplexLongEdge"}}, "Duplex", "None",
       Otpf::CST_SILENTCHANGE, true, {{"Duplex", "None"}, {"PageLayout", "None"}}},
      {"otmf4500.dxd", {{"PageLayout", "Booklet"}, {"Duplex", "DuplexLongEdge"}}, "PaperSize", "Env10",
       Otpf::CST_SELECTIONCHANGE, true,
       {{"Duplex", "None"}, {"InputBin", "Bypass"}, {"PageLayout", "None"}, {"PaperSize", "Env10"},
        {"PaperType", "Envelope"}}},
      // An envelope size keeps its tray and paper type.
      {"otmf4500.dxd", {{"PaperSize", "Env10"}, {"InputBin", "Bypass"}, {"PaperType", "Envelope"}}, "InputBin",
       "Tray1", Otpf::CST_NOTALLOW, false, {}},
      {"otlp3200.dxd", {{"PaperSize", "EnvDL"}, {"InputBin", "Bypass"}, {"PaperType", "Envelope"}}, "PaperType",
       "Plain", Otpf::CST_NOTALLOW, false, {}},
      // The Unidrv models' envelopes do not feed from trays 1 and 2, from
      // either side; the PostScript model's PPD has no such rule.
      {"otlp3200.dxd", {{"InputBin", "Tray1"}}, "PaperType", "Envelope", Otpf::CST_SELECTIONCHANGE, true,
       {{"InputBin", "Bypass"}, {"PaperType", "Envelope"}}},
      {"otmf6500.dxd", {{"InputBin", "Tray2"}, {"Duplex", "DuplexLongEdge"}}, "PaperType", "Envelope",
       Otpf::CST_SELECTIONCHANGE, true, {{"Duplex", "None"}, {"InputBin", "Bypass"}, {"PaperType", "Envelope"}}},
      {"otmf4500.dxd", {{"InputBin", "Bypass"}, {"PaperType", "Envelope"}}, "InputBin", "Tray2", Otpf::CST_NOTALLOW,
       false, {}},
      {"otmf4500.dxd", {{"InputBin", "Bypass"}, {"PaperType", "Envelope"}}, "InputBin", "Tray3", 0, true,
       {{"InputBin", "Tray3"}}},
      {"otlp3200ps.dxd", {{"InputBin", "Tray1"}}, "PaperType", "Envelope", 0, true, {{"PaperType", "Envelope"}}},
      // The PostScript model's tray 2 only while it is installed, from both
      // sides as its PPD states it.
      {"otlp3200ps.dxd", {{"TrayComposition", "2Tray"}, {"InputBin", "Tray2"}}, "TrayComposition", "1Tray",
       Otpf::CST_CHANGE, true, {{"InputBin", "Auto"}, {"TrayComposition", "1Tray"}}},
      {"otlp3200ps.dxd", {{"TrayComposition", "1Tray"}}, "InputBin", "Tray2", Otpf::CST_NOTALLOW, false, {}},
      {"otlp3200ps.dxd", {{"TrayComposition", "2Tray"}, {"InputBin", "Tray1"}}, "TrayComposition", "1Tray", 0, true,
       {{"TrayComposition", "1Tray"}}},
      // Opened with a setting made while tray 2 or the finisher was there
      // (a saved setting): automatic selection, no stapling and no
      // finisher tray; with them installed, nothing changes.
      {"otlp3200ps.dxd", {{"TrayComposition", "1Tray"}, {"InputBin", "Tray2"}}, "DocProp", "OPEN",
       Otpf::CST_SILENTCHANGE, true, {{"DocProp", "OPEN"}, {"InputBin", "Auto"}}},
      {"otlp3200ps.dxd", {{"TrayComposition", "2Tray"}, {"InputBin", "Tray2"}}, "DocProp", "OPEN", 0, true,
       {{"DocProp", "OPEN"}}},
      {"otmf4500.dxd", {{"StapleInMenu", "Staple1"}, {"OutputBin", "FinisherTray"}}, "DocProp", "OPEN",
       Otpf::CST_SILENTCHANGE, true, {{"DocProp", "OPEN"}, {"OutputBin", "Auto"}, {"StapleInMenu", "Off"}}},
      {"otmf4500.dxd", {{"Finisher", "AFinisher"}, {"StapleInMenu", "Staple1"}, {"OutputBin", "FinisherTray"}},
       "DocProp", "OPEN", 0, true, {{"DocProp", "OPEN"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.model) + " " + c.feature + "." + c.option);
    LoadHandler(c.model);
    for (const auto& [feature, option] : c.settings) m_model.options[feature] = option;
    EXPECT_EQ(Check(c.feature, c.option).GetActionCode(), c.code);
    Otpf::CFinalSolutionsInfo solutions;
    EXPECT_EQ(m_handler->FindSolutions(0, 0, c.feature, c.option, solutions), c.found);
    if (c.found) {
      EXPECT_EQ(ToSolutionPairs(solutions), c.pairs);
    }
    EXPECT_TRUE(m_handler->GetDeviceModelView()->GetOverlay().empty());
  }
}

// The pre-configuration of the MultiOffice 6500 fixes the hard disk: its
// generated arrays take effect when a sheet opens and when printing starts.
TEST_F(SampleHandlerTest, ThePreConfigurationEnforcesItsOptionAtOpenAndAtPrintTime) {
  ASSERT_EQ(ottest::InstallSamplePrinter(W("A3"), ottest::kSampleA3Driver), static_cast<DWORD>(ERROR_SUCCESS));
  ottest::ScopedPrinter printer(W("A3"));
  Otpf::CDeviceDescription_PlugIn* description = Otpf::CDXDSingleton::GetInstance()->GetDescription(printer.Get());
  ASSERT_NE(description, nullptr);
  csttest::FillFromDescription(m_model, description);
  m_model.options["HardDisk"] = "False";
  const auto handler = Otpf::CCstHandler::Create(description, &m_model);

  Otpf::CFinalSolutionsInfo solutions;
  EXPECT_TRUE(handler->FindSolutions(0, 0, "Printing", "START", solutions));
  EXPECT_TRUE(solutions.Contains("HardDisk", "True"));
  Otpf::CWhyCstInfo why;
  handler->CheckSelectionAndReset(0, 0, "AllProp", "OPEN", why);
  EXPECT_EQ(why.GetActionCode(), Otpf::CST_SILENTCHANGE);
  ASSERT_EQ(why.GetTargets().size(), 1u);
  EXPECT_EQ(why.GetTargets().front().name, "HardDisk");
  EXPECT_EQ(why.GetTargets().front().value, "True");
  Otpf::CCstOptionsInfo states;
  handler->CollectOptionStates(0, 0, "HardDisk", states);
  ASSERT_EQ(states.GetList().size(), 1u);
  EXPECT_EQ(states.GetList().front().option, "False");
  EXPECT_EQ(states.GetList().front().code, Otpf::CST_DIMOUT);

  m_model.options["HardDisk"] = "True";
  Otpf::CFinalSolutionsInfo none;
  EXPECT_TRUE(handler->FindSolutions(0, 0, "Printing", "START", none));
  EXPECT_EQ(ToSolutionPairs(none), (SolutionPairs{{"Printing", "START"}})) << "nothing to enforce";
  EXPECT_TRUE(handler->GetDeviceModelView()->GetOverlay().empty());
}

}  // namespace
