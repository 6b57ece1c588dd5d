// Targets over a small model double and a small description: which options
// an expression matches and which it stands for, with hypothetical settings
// in the view's overlay.

#include "pf/model/Target.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "pf/constraint/ConstraintTestSupport.h"
#include "pf/description/DXDAccess.h"
#include "pf/model/CstDMM.h"
#include "pf/model/MacroSwitchMap.h"

namespace {

using Otpf::CTarget;
using Otpf::OptionList;
using csttest::Overlay;

// Each test builds targets over a description and a model and compares their answers with expected
// ones, mostly in tables. m_model holds the real settings; an overlay given with a row holds
// hypothetical ones, and the rows check which of the two a keyword, mark or macro reads. The
// macros set up situations such as a subject the model does not know or a call that comes back to
// itself. TargetTest works on this text and hand-filled options, TargetFixtureTest on description
// files. GoogleTest makes a new fixture object for each test, so a test may change m_model without
// touching the others.
constexpr char kMacros[] = R"(
*Policy: Strict
*ConstraintMacro: CM_Small
{
    *Return: LIST(A4,B5)
}
*ConstraintMacro: CM_ByStaple
{
    *Switch: Staple
    {
        *Case: None
        {
            *Return: LIST(A3)
        }
        *Case: !None
        {
            *Switch: PaperSize
            {
                *Case: LIST(A3,B5)
                {
                    *Return: B5
                }
            }
            *Return: A4
        }
    }
    *Return: LIST(Letter)
}
*ConstraintMacro: CM_Unknown
{
    *Switch: NoSuchFeature
    {
        *Case: E_FAIL
        {
            *Return: LIST(B5)
        }
    }
    *Return: LIST(A3)
}
*ConstraintMacro: CM_KeepOnly
{
    *Switch: Staple
    {
        *Case: *None
        {
            *Return: A3
        }
    }
    *Return: Letter
}
*ConstraintMacro: CM_NoResult
{
    *Switch: Staple
    {
        *Case: Corner
        {
            *Return: A3
        }
    }
}
*Macro: M_Plain
{
    *Return: A3+Letter
}
*ConstraintMacro: CM_Global
{
    *Switch: $Policy
    {
        *Case: Strict
        {
            *Return: A4
        }
    }
    *Return: A3
}
*ConstraintMacro: CM_Nested
{
    *Return: "LIST(A4,A3,B5)-@CM_Small"
}
*ConstraintMacro: CM_Self
{
    *Return: A4+@CM_Self
}
*ConstraintMacro: CM_Ping
{
    *Return: A3+@CM_Pong
}
*ConstraintMacro: CM_Pong
{
    *Switch: Staple
    {
        *Case: @CM_Ping
        {
            *Return: B5
        }
    }
    *Return: @CM_Ping
}
)";

class TargetTest : public csttest::ConstraintTest {
 protected:
  void SetUp() override {
    Use(csttest::LoadDescriptionText(kMacros));
    // The first option given to AddFeature becomes the real setting, so PaperSize starts as A4,
    // OutputPaperSize as SameAsPaperSize, Size3 as A4 and Staple as None. The rows below rely on
    // that order: another option at the front changes what CURRENT, "&" and the macro switches
    // give.
    m_model.AddFeature("PaperSize", {"A4", "A3", "B5", "Letter", "Env10", "Odd", "SpecifySize"});
    m_model.AddFeature("OutputPaperSize", {"SameAsPaperSize", "A4", "A3", "B5"});
    // A short list keeps negated results easy to write: !A4 is A3 and B5. No factory default is
    // given, so DEFAULT adds nothing here.
    m_model.AddFeature("Size3", {"A4", "A3", "B5"});
    m_model.AddFeature("Staple", {"None", "Corner", "Dual"});
    m_model.AddFeature("Copies", {});
    m_model.options["Copies"] = "1";
    m_model.AddFeature("Name", {});
    m_model.options["Name"] = "abc";
    // Both defaults differ from the real settings (Dual against None, Letter against A4), so a
    // mix-up of DEFAULT and CURRENT shows.
    m_model.attributes.features[{"Staple", "*FactoryDefault:"}] = {"Dual"};
    m_model.attributes.features[{"PaperSize", "*FactoryDefault:"}] = {"Letter"};
    m_model.attributes.globals["*Policy:"] = "Strict";
    // Dimensions (short and long edge in any order); Zero and NoDim are not
    // listed but can be asked about.
    const std::map<std::string, std::vector<std::string>> dimensions = {
        {"A4", {"2100", "2970"}},   {"A3", {"2970", "4200"}},    {"B5", {"1820", "2570"}},
        {"Letter", {"2794", "2159"}}, {"Env10", {"1048", "2413"}}, {"Odd", {"2099", "2970"}},
        {"Zero", {"0", "1000"}},    {"Bad", {"21x", "2970"}},
    };
    // Both features get the same sizes. SpecifySize has none, so the "^" rows do not yield it.
    // Expanding a "^" target for OutputPaperSize walks the PaperSize options: Letter, Env10 and
    // Odd come out although OutputPaperSize does not list them.
    for (const auto& [option, values] : dimensions) {
      m_model.optionAttributes[{"PaperSize", option, "PaperDimension"}] = values;
      m_model.optionAttributes[{"OutputPaperSize", option, "PaperDimension"}] = values;
    }
    // The opening keywords choose from this selection by FormPaperType: ENDOPENING_PAPERSIZE
    // yields options of type 1, SIDEOPENING_PAPERSIZE those of type 2. SpecifySize is held back
    // unless it is the current paper size or already in the list, and then comes last.
    // USER_PAPERSIZE expands to the other selection, below.
    m_model.selections[{"PaperSize", 10}] = {"A4", "A3", "Env10", "Letter", "SpecifySize"};
    m_model.selections[{"PaperSize", 28}] = {"User1", "User2"};
    // The type may be written in decimal or in hexadecimal with either case of the x. A4 with "0"
    // and A3 with "one" belong to neither opening keyword.
    m_model.optionAttributes[{"PaperSize", "Env10", "FormPaperType"}] = {"1"};
    m_model.optionAttributes[{"PaperSize", "SpecifySize", "FormPaperType"}] = {"0x1"};
    m_model.optionAttributes[{"PaperSize", "Letter", "FormPaperType"}] = {"0X2"};
    m_model.optionAttributes[{"PaperSize", "A4", "FormPaperType"}] = {"0"};
    m_model.optionAttributes[{"PaperSize", "A3", "FormPaperType"}] = {"one"};
  }
};

// The front of an expression is taken off in a fixed order: operator, type mark, negation, then an
// outer pair of brackets. "-.!A4" loses "-" (operator 1), "." (the kind stays 1) and "!"
// (negated), which leaves A4. In "!.A4" the dot comes after the negation, too late to be a mark,
// and stays in the text.
TEST_F(TargetTest, CreateChoosesTheClassAndParseTheOperatorMarkAndNegation) {
  struct Case {
    const char* text;
    DWORD kind;
    // 0 adds, 1 removes and 2 keeps only the common options; an expression without a sign counts
    // as 0.
    DWORD op;
    bool negated;
    const char* rest;
  };
  const Case cases[] = {
      {"A4", 1, 0, false, "A4"},
      {"-.!A4", 1, 1, true, "A4"},
      {"*:(A4)", 6, 2, false, "A4"},
      {"+&!LIST(A4,A3)", 2, 0, true, "LIST(A4,A3)"},
      {"#>-5", 4, 0, false, ">-5"},
      {"^!RANGE(1,2,3,4)", 5, 0, true, "RANGE(1,2,3,4)"},
      {"$>=3", 3, 0, false, ">=3"},
      {"@CM_Small", 1, 0, false, "@CM_Small"},
      {".!@CM_Small", 1, 0, true, "@CM_Small"},
      {"!(A4+A3)", 1, 0, true, "A4+A3"},
      {"!.A4", 1, 0, true, ".A4"},  // a "!" before the mark negates the keyword ".A4"
  };
  for (const Case& c : cases) {
    const auto target = Make("Size3", c.text);
    EXPECT_EQ(target->GetKind(), c.kind) << c.text;
    EXPECT_EQ(target->GetOperator(), c.op) << c.text;
    EXPECT_EQ(target->IsNegated(), c.negated) << c.text;
    EXPECT_EQ(target->GetText(), c.rest) << c.text;
  }
}

TEST_F(TargetTest, Matches) {
  struct Case {
    const char* feature;
    const char* text;
    // Ignored by "&" targets: with A4 real and A3 in the overlay, "&A4" matches although A3 is
    // asked about.
    const char* option;
    // False covers two cases that the paired rows tell apart. When the question has an answer,
    // negation turns it round: "#between" has no known comparison and gives false, "#!between"
    // gives true. When a number, bound, dimension or macro cannot be read, both forms give false,
    // as with "#>abc" and "#!>abc".
    bool matches;
    Overlay overlay;
  };
  // Some rows worked through: "#>5+#<3" is two number terms, so 7 passes the first, 1 the second
  // and 4 neither. Env10 has the ratio 2413 / 1048, about 2.30, and passes "^>RATIO(2)"; A4 has
  // 2970 / 2100, about 1.41, and fails. With "?" B5's short edge 1820 counts as 1800, which is
  // below SHORTEDGE(PaperSize)-100, that is 2100 - 100 = 2000; A4's own 2100 is not.
  // "^<WIDTH?((2000+50)*2)" has the bound 4100, while 2000+50*2 gives 2100.
  const Case cases[] = {
      // Options, lists, negation.
      {"Size3", "A4", "A4", true, {}},
      {"Size3", "!A4", "A3", true, {}},
      {"Size3", "!A4", "A4", false, {}},
      {"Size3", ".LIST(A3,B5)", "B5", true, {}},
      {"Size3", ".!LIST(A3,B5)", "B5", false, {}},
      {"Size3", "!.A4", "A4", true, {}},  // not a negation of A4
      {"Size3", ".!A4", "A4", false, {}},
      {"Size3", "a4", "A4", false, {}},
      {"Size3", "DEFAULT", "A4", false, {}},  // Size3 has no factory default
      {"Staple", "DEFAULT", "Dual", true, {}},
      {"Staple", "CURRENT", "None", true, {{"Staple", "Dual"}}},  // CURRENT is the real option
      {"Staple", "CURRENT_PAPERSIZE", "A4", true, {{"PaperSize", "A3"}}},
      {"Staple", "DEFAULT_PAPERSIZE", "Letter", true, {}},
      // An unknown feature never matches, negated or not.
      {"Punch", "!A4", "B5", false, {}},
      // A literal keyword is still itself (pseudo-features such as "Printing"
      // rely on it).
      {"Punch", "A4", "A4", true, {}},
      // Combined expressions.
      {"Size3", ".Letter-Plus", "Letter", true, {}},
      {"Size3", ".Letter-Plus", "Letter-Plus", false, {}},
      {"Size3", ".LIST(Letter-Plus,A4)", "Letter-Plus", true, {}},
      {"Size3", "LIST(A4,A3)-A3", "A3", false, {}},
      {"Size3", "LIST(A4,A3)-A3", "A4", true, {}},
      {"Size3", "LIST(A4,A3)*LIST(A3,B5)", "A3", true, {}},
      {"Size3", "LIST(A4,A3)*LIST(A3,B5)", "A4", false, {}},
      {"Size3", "!(A4+A3)", "B5", true, {}},
      {"Size3", "!(A4+A3)", "A4", false, {}},
      {"Size3", ".!(A4+A3)", "A3", false, {}},
      {"Copies", "#>5+#<3", "7", true, {}},  // the first term keeps its mark
      {"Copies", "#>5+#<3", "1", true, {}},
      {"Copies", "#>5+#<3", "4", false, {}},
      // "&" reads the setting before the change, whatever it is asked.
      {"PaperSize", "&A4", "A3", true, {{"PaperSize", "A3"}}},
      {"PaperSize", "&A3", "A3", false, {{"PaperSize", "A3"}}},
      {"PaperSize", "&!A3", "A3", true, {{"PaperSize", "A3"}}},
      {"Punch", "&!A3", "A3", false, {}},
      // "SameAsPaperSize" stands for the current paper size.
      {"OutputPaperSize", "A4", "SameAsPaperSize", true, {}},
      {"OutputPaperSize", "A4", "SameAsPaperSize", false, {{"PaperSize", "A3"}}},
      {"OutputPaperSize", "LIST(A3,B5)", "SameAsPaperSize", true, {{"PaperSize", "B5"}}},
      // Numbers.
      {"Copies", "#>-5", "0", true, {}},
      {"Copies", "#>-5", "-7", false, {}},
      {"Copies", "#>=2", "2", true, {}},
      {"Copies", "#<2", "2", false, {}},
      {"Copies", "#<=2", "2", true, {}},
      {"Copies", "#RANGE(1,10)", "1", true, {}},
      {"Copies", "#RANGE(1,10)", "10", true, {}},
      {"Copies", "#RANGE(1,10)", "11", false, {}},
      {"Copies", "#!RANGE(1,10)", "11", true, {}},
      {"Copies", "#RANGE(1.5,2.5)", "2", true, {}},
      {"Copies", "#between", "2", false, {}},  // no known form
      {"Copies", "#!between", "2", true, {}},
      // Malformed numbers never match, negated or not.
      {"Copies", "#>abc", "5", false, {}},
      {"Copies", "#!>abc", "5", false, {}},
      {"Copies", "#>", "5", false, {}},
      {"Copies", "#RANGE(1,x)", "1", false, {}},
      {"Copies", "#RANGE(1", "1", false, {}},
      {"Copies", "#>5", "abc", false, {}},
      {"Copies", "#!>5", "abc", false, {}},
      // Paper dimensions: plain form.
      {"PaperSize", "^<(2150,3000)", "A4", true, {}},
      {"PaperSize", "^<(2150,3000)", "Letter", false, {}},
      {"PaperSize", "^<(2200,2800)", "Letter", true, {}},  // 2794 x 2159 read as 2159 x 2794
      {"PaperSize", "^>=(2100,2970)", "A4", true, {}},
      {"PaperSize", "^<=WIDTH(2100)", "A4", true, {}},
      {"PaperSize", "^>WIDTH(2100)", "A4", false, {}},
      {"PaperSize", "^>=LENGTH(4200)", "A3", true, {}},
      {"PaperSize", "^<LENGTH(2500)", "Env10", true, {}},
      {"PaperSize", "^>RATIO(2)", "Env10", true, {}},
      {"PaperSize", "^>RATIO(2)", "A4", false, {}},
      {"PaperSize", "^!>RATIO(2)", "A4", true, {}},
      {"PaperSize", "^RANGE(1000,2000,2100,2970)", "A4", true, {}},
      {"PaperSize", "^RANGE(1000,2000,2099,2970)", "A4", false, {}},
      {"PaperSize", "^!RANGE(1000,2000,2099,2970)", "A4", true, {}},
      // Edge cases of paper: no dimension, no extent, unreadable ones, no
      // known condition, malformed bounds.
      {"PaperSize", "^<(9999,9999)", "NoDim", false, {}},
      {"PaperSize", "^!<(9999,9999)", "NoDim", false, {}},
      {"PaperSize", "^>RATIO(1)", "Zero", false, {}},
      {"PaperSize", "^!>RATIO(1)", "Zero", false, {}},
      {"PaperSize", "^<(9999,9999)", "Bad", false, {}},
      {"PaperSize", "^WIDTH(2100)", "A4", false, {}},
      {"PaperSize", "^!WIDTH(2100)", "A4", true, {}},
      {"PaperSize", "^<(2200)", "A4", false, {}},
      {"PaperSize", "^<WIDTH(x)", "A4", false, {}},
      {"PaperSize", "^!<WIDTH(x)", "A4", false, {}},
      {"PaperSize", "^RANGE(1,2,3)", "A4", false, {}},
      // The expression form: edges cut to hundreds for width, length and
      // range conditions, not for ratios.
      {"PaperSize", "^>=WIDTH?(2000)", "Odd", true, {}},
      {"PaperSize", "^>WIDTH?(2000)", "Odd", false, {}},
      {"PaperSize", "^>WIDTH(2000)", "Odd", true, {}},
      {"PaperSize", "^RANGE?(1000,1000,2000,2900)", "Odd", true, {}},
      {"PaperSize", "^RANGE(1000,1000,2000,2900)", "Odd", false, {}},
      {"PaperSize", "^<=RANGE(1000,1000,2000,2900)", "Odd", false, {}},  // a two-edge condition of four bounds
      {"PaperSize", "^>RATIO?(1.42)", "Odd", false, {}},  // 2970 / 2099, not 2900 / 2000
      {"PaperSize", "^>RATIO?(1.41)", "Odd", true, {}},
      {"PaperSize", "^<WIDTH?(2000+50*2)", "Odd", true, {}},
      {"PaperSize", "^<WIDTH?((2000+50)*2)", "A3", true, {}},
      {"PaperSize", "^<WIDTH?(1/0)", "A4", false, {}},
      {"PaperSize", "^<WIDTH?(2000 apples)", "A4", false, {}},
      // LONGEDGE and SHORTEDGE of the current (hypothetical) paper size.
      {"OutputPaperSize", "^<=LENGTH?(LONGEDGE(PaperSize))", "A4", true, {}},
      {"OutputPaperSize", "^<=LENGTH?(LONGEDGE(PaperSize))", "A3", false, {}},
      {"OutputPaperSize", "^<=LENGTH?(LONGEDGE (PaperSize))", "A3", true, {{"PaperSize", "A3"}}},
      {"OutputPaperSize", "^<WIDTH?(SHORTEDGE(PaperSize)-100)", "B5", true, {}},
      {"OutputPaperSize", "^<WIDTH?(SHORTEDGE(PaperSize)-100)", "A4", false, {}},
      {"OutputPaperSize", "^RANGE?(0,0,SHORTEDGE(PaperSize),LONGEDGE(PaperSize))", "A4", true, {}},
      {"OutputPaperSize", "^RANGE?(0,0,SHORTEDGE(PaperSize),LONGEDGE(PaperSize))", "A3", false, {}},
      {"OutputPaperSize", "^<=LENGTH?(LONGEDGE(Punch))", "A4", false, {}},  // unresolved
      {"OutputPaperSize", "^!<=LENGTH?(LONGEDGE(Punch))", "A4", false, {}},
      {"OutputPaperSize", "^<=LENGTH?(LONGEDGE(PaperSize))", "A4", false, {{"PaperSize", "NoDim"}}},
      // "?" combined with other terms.
      {"PaperSize", "^<WIDTH?(1900)+A3", "A3", true, {}},
      {"PaperSize", "^<WIDTH?(1900)+A3", "B5", true, {}},
      {"PaperSize", "^<WIDTH?(1900)+A3", "A4", false, {}},
      {"PaperSize", "(^<WIDTH?(2200)-A4)", "A4", false, {}},
      {"PaperSize", "(^<WIDTH?(2200)-A4)", "Odd", true, {}},
      // Macros.
      {"Size3", "@CM_Small", "B5", true, {}},
      {"Size3", "@CM_Small", "A3", false, {}},
      {"Size3", "!@CM_Small", "A3", true, {}},
      {"Size3", "@CM_ByStaple", "A3", true, {}},
      {"Size3", "@CM_ByStaple", "A4", true, {{"Staple", "Corner"}}},
      {"Size3", "@CM_ByStaple", "B5", true, {{"Staple", "Dual"}, {"PaperSize", "A3"}}},
      {"Size3", "@CM_Undefined", "A4", false, {}},
      {"Size3", "!@CM_Undefined", "A4", false, {}},
      {"Size3", "@CM_Unknown", "B5", true, {}},
      {"Size3", "@M_Plain", "Letter", true, {}},
      {"Size3", "@CM_Nested", "A3", true, {}},
      {"Size3", "@CM_Nested", "B5", false, {}},
      {"Size3", "@CM_Self", "A4", true, {}},
      {"Size3", "@CM_NoResult", "A3", false, {}},
      {"Size3", "@CM_NoResult", "A3", true, {{"Staple", "Corner"}}},
      {"Size3", "A4+@CM_Small", "B5", true, {}},
  };
  for (const Case& c : cases) {
    // Each row needs a target over its own overlay alone: "A4" against SameAsPaperSize must see
    // the real A4 again after earlier rows set PaperSize to A3.
    const auto target = Make(c.feature, c.text, c.overlay);
    EXPECT_EQ(target->Matches(c.option), c.matches) << c.feature << " " << c.text << " ? " << c.option;
  }
}

// Order matters as well as content. A LIST gives options as written, negation gives them in the
// feature's own order, and keeping common options follows the left side:
// LIST(A4,A3,B5)*LIST(B5,A4,Letter) is A4, B5. Empty entries and repeats are dropped, so
// LIST(B5,,A4) is B5, A4 and LIST(A4,A4)+A4 is A4 once.
TEST_F(TargetTest, ExpandsInOrder) {
  struct Case {
    const char* feature;
    const char* text;
    OptionList expanded;  // into an empty list by the target's operator
    Overlay overlay;
  };
  // Macro rows worked through: in CM_KeepOnly the case "*None" applies the keep-only operator to
  // an empty list; that leaves nothing, so the case does not hold although Staple is None, and the
  // macro's own Letter is the result. CM_Unknown switches on a feature the model lacks; its value
  // reads as E_FAIL, which the case names, so B5 wins over A3. CM_Ping adds A3 and calls CM_Pong,
  // whose case and return both call CM_Ping again; neither resolves, so A3 alone remains.
  const Case cases[] = {
      {"Size3", "!A4", {"A3", "B5"}, {}},
      {"Size3", "LIST(B5,,A4)", {"B5", "A4"}, {}},
      {"Size3", "*A4", {}, {}},  // keep-only on an empty list
      {"Size3", "-A4", {}, {}},
      {"Size3", "A4+A3-A4", {"A3"}, {}},
      {"Size3", "LIST(A4,A3,B5)*LIST(B5,A4,Letter)", {"A4", "B5"}, {}},
      {"Size3", "LIST(A4,A4)+A4", {"A4"}, {}},
      {"Size3", ".Letter-Plus", {"Letter"}, {}},
      {"Size3", ".LIST(Letter-Plus,A4)", {"Letter-Plus", "A4"}, {}},
      {"Size3", "!(A4+B5)", {"A3"}, {}},
      {"Punch", "!A4", {}, {}},
      {"Staple", "LIST(DEFAULT,CURRENT,DEFAULT_PAPERSIZE,CURRENT_PAPERSIZE,CURRENT_OUTPUTPAPERSIZE)",
       {"Dual", "None", "Letter", "A4", "SameAsPaperSize"}, {{"PaperSize", "A3"}}},
      {"Size3", "LIST(DEFAULT,CURRENT)", {"A4"}, {}},  // Size3 has no factory default
      {"Punch", "LIST(DEFAULT,CURRENT)", {}, {}},
      {"PaperSize", "USER_PAPERSIZE", {"User1", "User2"}, {}},
      {"PaperSize", "ENDOPENING_PAPERSIZE", {"Env10"}, {}},
      {"PaperSize", "ENDOPENING_PAPERSIZE", {"Env10", "SpecifySize"}, {{"PaperSize", "SpecifySize"}}},
      {"PaperSize", "SIDEOPENING_PAPERSIZE", {"Letter"}, {}},
      {"PaperSize", "LIST(SpecifySize,ENDOPENING_PAPERSIZE)", {"Env10", "SpecifySize"}, {}},
      {"OutputPaperSize", "LIST(A3,A4)", {"A3", "A4", "SameAsPaperSize"}, {}},
      {"OutputPaperSize", "LIST(A3,B5)", {"A3", "B5"}, {}},
      {"OutputPaperSize", "!LIST(A3,B5)", {"SameAsPaperSize", "A4"}, {}},
      {"PaperSize", "^<WIDTH(2100)", {"B5", "Env10", "Odd"}, {}},
      {"PaperSize", "^>=WIDTH?(2000)", {"A4", "A3", "Letter", "Odd"}, {}},
      {"OutputPaperSize", "^<=LENGTH?(LONGEDGE(PaperSize))", {"A4", "B5", "Letter", "Env10", "Odd", "SameAsPaperSize"},
       {}},
      {"Size3", "#>5", {}, {}},
      {"Size3", "$>5", {}, {}},
      {"Size3", "&A4", {"A4"}, {}},
      {"Size3", "@CM_Small", {"A4", "B5"}, {}},
      {"Size3", "-@CM_Small", {}, {}},
      {"Size3", "!@CM_Small", {"A3"}, {}},
      {"Size3", "@CM_ByStaple", {"A4"}, {{"Staple", "Dual"}}},
      {"Size3", "@CM_Unknown", {"B5"}, {}},
      {"Size3", "@CM_KeepOnly", {"Letter"}, {}},
      {"Size3", "@M_Plain", {"A3", "Letter"}, {}},
      {"Size3", "@CM_Global", {"A4"}, {}},
      {"Size3", "@CM_Nested", {"A3"}, {}},
      {"Size3", "@CM_Undefined", {}, {}},
      {"Size3", "B5+@CM_Undefined+A4", {"B5", "A4"}, {}},
      // Macros that reach themselves again: the inner call does not resolve.
      {"Size3", "@CM_Self", {"A4"}, {}},
      {"Size3", "@CM_Ping", {"A3"}, {}},
      {"OutputPaperSize", "@CM_Small", {"A4", "B5", "SameAsPaperSize"}, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Expand(c.feature, c.text, c.overlay), c.expanded) << c.feature << " " << c.text;
  }
}

// A bare "$" or an unknown comparison accepts text of any length, while a known comparison with a
// bound that is not a number accepts none: "$anything" matches "x", "$>x" does not match "abc".
TEST_F(TargetTest, TextLengthTargets) {
  struct Case {
    const char* text;
    const char* value;
    bool matches;
  };
  const Case cases[] = {
      {"$>3", "abcd", true},   {"$>3", "abc", false},  {"$>=3", "abc", true}, {"$<3", "abc", false},
      {"$<=3", "abc", true},   {"$!>3", "abcd", true},  // negation has no effect
      {"$!>3", "abc", false},  {"$", "", true},        {"$anything", "x", true},
      {"$<=2", "\xC3\xA4\xC3\xB6", true},  // two characters in four bytes
      {"$>x", "abc", false},   {"$>", "abc", false},
  };
  for (const Case& c : cases) {
    const auto target = Make("Name", c.text);
    EXPECT_EQ(target->MatchesText(c.value), c.matches) << c.text << " ? " << c.value;
    EXPECT_FALSE(target->Matches(c.value)) << c.text;
  }
  EXPECT_FALSE(Make("Size3", "A4")->MatchesText("A4"));
}

TEST_F(TargetTest, MacroSwitchesAreRecordedAndAnswered) {
  Otpf::CMacroSwitchMap map;
  m_view.SetSwitchMap(&map);
  OptionList list;
  // Staple is Corner, so the "!None" case is entered; its inner switch finds PaperSize at the real
  // A4, which LIST(A3,B5) does not hold, and the case's own return gives A4. Both subjects passed
  // on the way are recorded, even the inner one, where no case held.
  const auto target = Make("Size3", "@CM_ByStaple", {{"Staple", "Corner"}});
  ASSERT_TRUE(dynamic_cast<Otpf::CTarget_Macro&>(*target).Evaluate(list));
  EXPECT_EQ(list, (OptionList{"A4"}));
  EXPECT_EQ(map.GetList(), (Otpf::CMacroSwitchMap::Map{{"PaperSize", "A4"}, {"Staple", "Corner"}}));

  std::string subject;
  std::string value;
  // Answers with the outer switch; the inner PaperSize is not reported.
  EXPECT_TRUE(target->GetSwitchValue(subject, value));
  EXPECT_EQ(subject, "Staple");
  EXPECT_EQ(value, "Corner");
  // A combined expression passes the question on to its macro term, and a global subject keeps its
  // "$".
  EXPECT_TRUE(Make("Size3", "A4+@CM_Global")->GetSwitchValue(subject, value));
  EXPECT_EQ(subject, "$Policy");
  EXPECT_EQ(value, "Strict");
  // A subject that the model does not know still counts as a switch; its value is E_FAIL.
  EXPECT_TRUE(Make("Size3", "@CM_Unknown")->GetSwitchValue(subject, value));
  EXPECT_EQ(value, "E_FAIL");
  EXPECT_FALSE(Make("Size3", "@CM_Small")->GetSwitchValue(subject, value));
  EXPECT_FALSE(Make("Size3", "A4")->GetSwitchValue(subject, value));
  // The view belongs to the fixture and outlives the local map, so the pointer is taken back
  // first.
  m_view.SetSwitchMap(nullptr);
}

TEST_F(TargetTest, AGlobalSubjectThatCannotBeReadLeadsToTheMacrosOwnReturn) {
  // The description text still says Strict. The result follows this entry instead, so the subject
  // is read from the model.
  m_model.attributes.globals["*Policy:"] = "Lenient";
  OptionList list;
  ASSERT_TRUE(Otpf::EvaluateConstraintMacro(m_description.get(), &m_model, "@CM_Global", "Size3", list));
  EXPECT_EQ(list, (OptionList{"A3"}));
  m_model.attributes.globals.erase("*Policy:");
  list.clear();
  ASSERT_TRUE(Otpf::EvaluateConstraintMacro(m_description.get(), &m_model, "@CM_Global", "Size3", list));
  EXPECT_EQ(list, (OptionList{"A3"}));
}

TEST_F(TargetTest, EvaluateConstraintMacroAnswersMacroCallsOnly) {
  // The entry shows two things: a macro's options are added behind what the list holds, and a
  // failed call leaves the list as it was.
  OptionList list{"kept"};
  EXPECT_TRUE(Otpf::EvaluateConstraintMacro(m_description.get(), &m_model, "@CM_Small", "", list));
  EXPECT_EQ(list, (OptionList{"kept", "A4", "B5"}));
  list = {"kept"};
  EXPECT_FALSE(Otpf::EvaluateConstraintMacro(m_description.get(), &m_model, "@CM_Undefined", "", list));
  EXPECT_FALSE(Otpf::EvaluateConstraintMacro(m_description.get(), &m_model, "A4", "", list));
  // A macro inside a combined expression is refused: the text as a whole has to be a macro call.
  EXPECT_FALSE(Otpf::EvaluateConstraintMacro(m_description.get(), &m_model, "A4+@CM_Small", "", list));
  EXPECT_FALSE(Otpf::EvaluateConstraintMacro(nullptr, &m_model, "@CM_Small", "", list));
  EXPECT_FALSE(Otpf::EvaluateConstraintMacro(m_description.get(), nullptr, "@CM_Small", "", list));
  EXPECT_EQ(list, (OptionList{"kept"}));
  // Only real settings count.
  m_model.options["Staple"] = "Corner";
  list.clear();
  // Corner now comes from the model itself, so the case "!None" is entered as with an overlay, and
  // the real PaperSize A4 leads to its return A4.
  EXPECT_TRUE(Otpf::EvaluateConstraintMacro(m_description.get(), &m_model, "@CM_ByStaple", "Size3", list));
  EXPECT_EQ(list, (OptionList{"A4"}));
}

TEST_F(TargetTest, DeepNestingEndsWithoutMatching) {
  std::string deep = "A4";
  // Each pass wraps the former text, so A4 ends up innermost, far beyond kMaxTargetNesting (48),
  // with a B5 at each level around it.
  for (int i = 0; i < 2000; ++i) deep = "B5+(" + deep + ")";
  const auto target = Make("Size3", deep);
  EXPECT_TRUE(target->Matches("B5"));
  EXPECT_FALSE(target->Matches("A4"));  // beyond the nesting bound
  // Brackets alone must be bounded too. The "+A3" makes the whole a combined expression, with the
  // 5000 pairs around its first term.
  std::string parens(5000, '(');
  parens += "A4" + std::string(5000, ')');
  EXPECT_FALSE(Make("Size3", parens + "+A3")->Matches("A4"));
}

}  // namespace

namespace {

// Edge descriptions that would spoil the sample family.
class TargetFixtureTest : public csttest::ConstraintTest {
 protected:
  // Has to come first in a test: it sets up the description, fills the model from it, and the
  // tests use both afterwards. Use runs before FillFromDescription, which is handed the new
  // m_description.
  void Load(const std::string& file) {
    Use(csttest::LoadSourceFile("testdata/constraint", file));
    csttest::FillFromDescription(m_model, m_description.get());
  }
};

TEST_F(TargetFixtureTest, MacrosThatReachThemselvesEndAndTheInnerCallDoesNotResolve) {
  Load("macro-cycle.dxd");
  struct Case {
    const char* macro;
    OptionList expanded;
  };
  const Case cases[] = {
      {"@CM_Direct", {}},
      {"@CM_Trays", {"Tray1", "Bypass"}},  // the case naming CM_Trays again holds nothing
      {"@CM_MoreTrays", {"Tray2"}},        // here CM_Trays resolves, to Tray1 alone
      {"@CM_Twice", {}},                   // "*ConstraintMacro:" comes before "*Macro:"
  };
  for (const Case& c : cases) {
    OptionList list;
    // True says that the macro resolved, not that it gives options: CM_Direct returns true with an
    // empty list. The list is new for each row, since results are added to it.
    EXPECT_TRUE(Otpf::EvaluateConstraintMacro(m_description.get(), &m_model, c.macro, "InputBin", list)) << c.macro;
    EXPECT_EQ(list, c.expanded) << c.macro;
    const auto target = CTarget::Create("InputBin", c.macro, m_access.get(), &m_view);
    for (const char* option : {"Tray1", "Tray2", "Bypass"}) {
      // Matching is asked separately from expanding, so each tray is tried and has to agree with
      // the expected list.
      const bool listed = std::find(c.expanded.begin(), c.expanded.end(), option) != c.expanded.end();
      EXPECT_EQ(target->Matches(option), listed) << c.macro << " ? " << option;
    }
  }
}

TEST_F(TargetFixtureTest, KeywordsWithSignsStayWholeOnlyInsideALIST) {
  Load("dash-keywords.dxd");
  std::vector<std::string> statements;
  Otpf::DxdNodeRef array;
  ASSERT_TRUE(m_access->FindNodeByValue(nullptr, "*ConstraintsArray:", "CA_Media", &array));
  m_access->GetValues(&array, "*Constraint:", statements, false);
  ASSERT_EQ(statements.size(), 2u);
  std::vector<std::string> parts;
  std::string feature;
  std::string expression;
  ASSERT_TRUE(Otpf::SplitStatement(statements[0], parts));
  // The first part of a statement is its trigger, which splits into the feature and the expression
  // about it.
  Otpf::SplitTrigger(parts[0], feature, expression);
  EXPECT_EQ(Expand(feature, expression), (OptionList{"Letter"}));  // Letter minus Plus
  ASSERT_TRUE(Otpf::SplitStatement(statements[1], parts));
  Otpf::SplitTrigger(parts[0], feature, expression);
  EXPECT_EQ(Expand(feature, expression), (OptionList{"Letter-Plus", "A4+Heavy"}));
  const auto whole = CTarget::Create(feature, expression, m_access.get(), &m_view);
  EXPECT_TRUE(whole->Matches("A4+Heavy"));
  EXPECT_FALSE(whole->Matches("Plus"));

  // The macro answers by the Media setting: the overlay value Letter on the next line leads to a
  // different result than the real setting.
  EXPECT_EQ(Expand("Media", "@CM_Media"), (OptionList{"Letter-Plus", "A4+Heavy"}));
  EXPECT_EQ(Expand("Media", "@CM_Media", {{"Media", "Letter"}}), (OptionList{"Letter"}));
}

}  // namespace
