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
#include "pf/constraint/CstDMM.h"
#include "pf/constraint/CstSyntax.h"
#include "pf/constraint/Target.h"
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
  const std::vector<std::string> pseudo = {Otpf::kOutputPaperSizeNotSame};
  for (const std::string& statement : statements) {
    std::vector<std::string> parts;
    ASSERT_TRUE(Otpf::SplitStatement(statement, parts)) << statement;
    ASSERT_GE(parts.size(), 3u) << statement;
    ASSERT_LE(parts.size(), 4u) << statement;
    std::string feature;
    std::string expression;
    Otpf::SplitTrigger(parts[0], feature, expression);
    EXPECT_TRUE(m_view.HasFeature(feature) || feature == Otpf::kOutputPaperSizeNotSame) << statement;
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
      {"PageLayout&Booklet", "Normal", false, {}},
      {"JobType.LIST(SecurePrint,SamplePrint,SaveToMailBox,DelayedPrint)", "DelayedPrint", true, {}},
      {"Finisher.!LIST(CFinisherBooklet,DFinisherFold,SBFinisher)", "Light", true, {}},
      {"Finisher.!LIST(CFinisherBooklet,DFinisherFold,SBFinisher)", "SBFinisher", false, {}},
  };
  for (const Case& c : cases) {
    const auto trigger = Trigger(c.trigger, c.overlay);
    EXPECT_EQ(trigger->Matches(c.option), c.matches) << c.trigger << " ? " << c.option;
  }

  // "&" reads the layout before the change under test.
  m_model.options["PageLayout"] = "Booklet";
  EXPECT_TRUE(Trigger("PageLayout&Booklet", {{"PageLayout", "Normal"}})->Matches("Normal"));
  // "$" tests the length of the text.
  const auto userId = Trigger("SecurePrintUserID$<1");
  EXPECT_TRUE(userId->MatchesText(""));
  EXPECT_FALSE(userId->MatchesText("u1"));
}

TEST_F(SampleConstraintsTest, TheDimoutPolicyOfTheFamilyIsNotAllow) {
  Load("otlp3200.dxd");
  EXPECT_TRUE(Otpf::IsDimoutNotAllowPolicy(m_view));
}

}  // namespace
