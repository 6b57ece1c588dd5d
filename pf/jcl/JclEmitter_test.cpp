/*
 * Checks the emitter's line primitives, code set handling and look-ups directly, through a class
 * whose own step writes nothing. Make is called just to set the terminator and to empty the
 * output; the tests then call the primitives, which append to a string of the test's own. Settings
 * come from a fake manager and job items from a record, both held by the fixture. An emitter fixes
 * its UTF-8 flag when it is constructed, so that option has to be set before the emitter is made.
 */
#include "pf/jcl/JclEmitter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "pf/ddm/JobInfoRecord.h"
#include "tests/support/MachineRoot.h"
#include "tests/support/ModelDoubles.h"

namespace {

// An emitter whose step writes nothing: the tests call its primitives.
class BareEmitter : public Otpf::CJclEmitter {
 public:
  using CJclEmitter::CJclEmitter;

 protected:
  void Write(std::string&) override {}
};

class JclEmitterTest : public ottest::MachineRootTest {
 protected:
  // Sets the option before construction for that reason. Make runs for its side effect, the LF
  // terminator of the default kind, and its empty output is dropped. The emitter points into the
  // fixture and must not outlive it.
  std::unique_ptr<BareEmitter> Emitter(bool utf8, int pdlKind = Otpf::kJclPdlPclXl) {
    m_manager.options["pfsst_PJLUTF8"] = utf8 ? "On" : "Off";
    auto emitter = std::make_unique<BareEmitter>(&m_manager, &m_record);
    std::string out;
    emitter->Make(out, Otpf::kJclSyntaxPjl, pdlKind);
    return emitter;
  }
  ottest::FakeDeviceModelMgr m_manager;
  Otpf::CJobInfoRecord m_record;
};

TEST_F(JclEmitterTest, PrimitivesWriteWholeLines) {
  BareEmitter ps(&m_manager, &m_record);
  std::string out;
  ps.Make(out, Otpf::kJclSyntaxPjl);
  EXPECT_EQ(ps.GetTerminator(), "\r\n") << "PostScript until a PDL kind is given";
  m_manager.options["pfsst_PJLUTF8"] = "On";
  // A second emitter is needed: the first was built before the UTF-8 option was switched on and
  // would not notice it.
  BareEmitter emitter(&m_manager, &m_record);
  emitter.Make(out, Otpf::kJclSyntaxPjl, Otpf::kJclPdlRzl);
  EXPECT_TRUE(emitter.WriteSetVariable(out, "RESOLUTION", "600", false));
  EXPECT_TRUE(emitter.WriteSetVariable(out, "USERNAME", "alice", true));
  EXPECT_TRUE(emitter.WriteJobAttribute(out, "JOAU", ""));
  // The empty attribute text is the one call that writes nothing, so eight calls give the seven
  // lines below, in call order.
  EXPECT_FALSE(emitter.WriteJobAttributeText(out, ""));
  EXPECT_TRUE(emitter.WriteJobAttributeText(out, "@CNAM=HOST"));
  EXPECT_TRUE(emitter.WriteJobAttributeWide(out, "ACNA", W("r\u00e9sum\u00e9")));
  EXPECT_TRUE(emitter.WriteJobName(out, W("\u65e5\u672c")));
  EXPECT_TRUE(emitter.WriteComment(out, "DNAME=x"));
  EXPECT_EQ(out,
            "@PJL SET RESOLUTION=600\n"
            "@PJL SET USERNAME=\"alice\"\n"
            "@PJL SET JOBATTR=\"@JOAU=\"\n"
            "@PJL SET JOBATTR=\"@CNAM=HOST\"\n"
            "@PJL SET JOBATTR=\"@ACNA=r\xc3\xa9sum\xc3\xa9\"\n"
            "@PJL SET JOBNAME=\"\xe6\x97\xa5\xe6\x9c\xac\"\n"
            "@PJL COMMENT DNAME=x\n");
}

TEST_F(JclEmitterTest, ValuesThatWouldEndTheirLineAreLeftOut) {
  auto emitter = Emitter(true);
  std::string out;
  // A quote closes a quoted value, CR LF ends the line, and the escape sequence leaves PJL
  // altogether. DEL and tab are refused as well.
  for (const char* value : {"a\"b", "a\r\nb", "\x1b%-12345X", "x\x7f", "a\tb"}) {
    EXPECT_FALSE(emitter->WriteSetVariable(out, "USERNAME", value, true)) << value;
    EXPECT_FALSE(emitter->WriteJobAttribute(out, "JOAU", value)) << value;
    EXPECT_FALSE(emitter->WriteJobAttributeText(out, std::string("@JOAU=") + value)) << value;
    EXPECT_FALSE(emitter->WriteComment(out, std::string("DNAME=") + value)) << value;
  }
  EXPECT_FALSE(emitter->WriteSetVariable(out, "STRINGCODESET", "UTF8 X", false)) << "a blank ends an unquoted value";
  EXPECT_FALSE(emitter->WriteSetVariable(out, "A=B", "1", false));
  EXPECT_FALSE(emitter->WriteJobAttribute(out, "", "1"));
  // Written as it stands, this name would close its quotes and put a command of its own on the
  // next line.
  EXPECT_FALSE(emitter->WriteJobName(out, W("Report \"final\"\r\n@PJL ENTER LANGUAGE=PCL")));
  // If the conversion stopped at the leading zero unit, the value would come out empty and an
  // empty JOAU line would be written. The refusal shows that the whole length is converted and
  // checked.
  EXPECT_FALSE(emitter->WriteJobAttributeWide(out, "JOAU", WString(1, u'\0') + W("x")));
  EXPECT_EQ(out, "");
}

TEST_F(JclEmitterTest, WideValuesAreWrittenInTheDeclaredCodeSet) {
  m_manager.options["pfsst_FeatureSet"] = "WZ";
  m_manager.optionAttributes[{"pfsst_FeatureSet", "WZ", "*CodePage:"}] = {"932"};
  // The ANSI code page differs from the device's, so the 932 expected below can only come from the
  // device.
  ASSERT_TRUE(pal::SetAnsiCodePage(1252));
  auto emitter = Emitter(false);
  EXPECT_EQ(emitter->GetCodeSet(), 932u);
  std::string out;
  EXPECT_TRUE(emitter->WriteJobName(out, W("\u65e5\u672c")));
  // Each character takes two bytes in code page 932. The last byte, 0x7B, is also the ASCII brace,
  // and must not get the name refused.
  EXPECT_EQ(out, "@PJL SET JOBNAME=\"\x93\xfa\x96\x7b\"\n");
  out.clear();
  // U+FF02 (a full-width quote) has no best fit to a quote.
  EXPECT_TRUE(emitter->WriteJobAttributeWide(out, "JOAU", W("\uff02")));
  // 24 is the length of the fixed part, from "@PJL " to "JOAU=". The two quotes counted next are
  // the pair around the attribute.
  EXPECT_EQ(out.substr(0, 24), "@PJL SET JOBATTR=\"@JOAU=");
  EXPECT_EQ(std::count(out.begin(), out.end(), '"'), 2) << "its double-byte form holds no quote";
  m_manager.optionAttributes[{"pfsst_FeatureSet", "WZ", "*CodePage:"}] = {"1252"};
  auto western = Emitter(false);
  out.clear();
  EXPECT_TRUE(western->WriteJobAttributeWide(out, "JOAU", W("\uff02")));
  // Code page 1252 lacks the character, and the default choice, kReplace, puts "?" in its place.
  // With kLeaveOut the line would be missing.
  EXPECT_EQ(out, "@PJL SET JOBATTR=\"@JOAU=?\"\n");
}

TEST_F(JclEmitterTest, LookUpsAndRules) {
  auto emitter = Emitter(true);
  struct Kind {
    const char* jobType;
    int kind;
  } kinds[] = {{"NormalPrint", 0}, {"SecurePrint", 1}, {"SamplePrint", 2}, {"DelayedPrint", 3},
               {"Fax", 4},         {"SaveToMailBox", 5}, {"Form", 6},      {"fax", 0}};
  // One emitter serves all rows, so the kind has to be read from the record at each call. The last
  // row, "fax", shows that case counts and that an unknown type is a normal job.
  for (const Kind& k : kinds) {
    m_record.SetItemString(Otpf::kJobItemJobType, k.jobType);
    EXPECT_EQ(emitter->GetJobKind(), k.kind) << k.jobType;
  }
  m_manager.options["Duplex"] = "On";
  EXPECT_TRUE(emitter->IsOption("Duplex", "On"));
  EXPECT_FALSE(emitter->IsOption("Duplex", "on"));
  EXPECT_FALSE(emitter->IsOption("Missing", "On"));
  std::string option;
  EXPECT_TRUE(emitter->GetOptionOrDefault("Duplex", option));
  EXPECT_EQ(option, "On");
  // Staple has no current option, so the first of its default values is taken.
  m_manager.attributes.features[{"Staple", "DefaultOption"}] = {"None", "Other"};
  EXPECT_TRUE(emitter->GetOptionOrDefault("Staple", option));
  EXPECT_EQ(option, "None");
  EXPECT_FALSE(emitter->GetOptionOrDefault("Missing", option));

  WString name = W("abcdefghij");
  WORD reason = 99;
  EXPECT_TRUE(emitter->SetTextMaxLength(Otpf::kJclTextJobName, 4));
  // Key 5 has no row of its own, so there is nothing to change and the call says so.
  EXPECT_FALSE(emitter->SetTextMaxLength(5, 4));
  // A text over the maximum is cut and still accepted: ten characters become four.
  EXPECT_TRUE(emitter->CheckText(Otpf::kJclTextJobName, name, reason));
  EXPECT_EQ(name, W("abcd"));
  WString host = W("");
  EXPECT_FALSE(emitter->CheckText(Otpf::kJclTextHostName, host, reason));
  EXPECT_EQ(reason, Otpf::kJclTextEmpty);
  WString anything = W("x\"y");
  EXPECT_FALSE(emitter->CheckText(42, anything, reason)) << "the end row's rule still refuses a quote";
  WString plain = W("long text without a rule");
  // A key without a row is no reason to refuse a text; the closing row's rule lets this one pass.
  EXPECT_TRUE(emitter->CheckText(42, plain, reason));
}

}  // namespace
