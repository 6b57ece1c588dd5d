/*
 * Tests the maker in two ways: with recording or throwing emitters put into a copy of the real
 * step table, and with the real emitters on an installed sample printer. The recording emitters
 * push their step numbers into one global vector, so a test has to empty it before a run and can
 * then compare the exact order. The options come from a fake manager, which a test fills before it
 * builds the maker, because the constructor reads the PDL kind.
 */
#include "pf/jcl/JclMaker.h"

#include <gtest/gtest.h>

#include <new>
#include <string>
#include <utility>
#include <vector>

#include "pf/ddm/JobInfoRecord.h"
#include "pf/description/DXDAccess.h"
#include "pf/description/DXDSingleton.h"
#include "pf/description/DeviceDescription.h"
#include "tests/support/MachineRoot.h"
#include "tests/support/ModelDoubles.h"
#include "tests/support/SamplePrinter.h"

namespace {

using Otpf::CJclMaker;

// Global because the maker creates and drops each emitter itself, which leaves the test no object
// to ask afterwards.
std::vector<int> g_ran;

// Writes nothing and records that its step ran.
template <int N>
class RecordingEmitter : public Otpf::CJclEmitter {
 public:
  using CJclEmitter::CJclEmitter;

 protected:
  void Write(std::string&) override { g_ran.push_back(N); }
};

// Replaces only the factories and keeps the real path masks, which are what the path test checks.
// The fold makes one assignment per index: I = 40 gives step 41 a RecordingEmitter<41>.
template <size_t... I>
std::array<Otpf::JclStep, 106> RecordingSteps(std::index_sequence<I...>) {
  std::array<Otpf::JclStep, 106> steps = Otpf::kJclSteps;
  ((steps[I].create = &Otpf::MakeJclEmitter<RecordingEmitter<static_cast<int>(I) + 1>>), ...);
  return steps;
}

// Both ends are included: Range(6, 31) has 26 numbers.
std::vector<int> Range(int first, int last) {
  std::vector<int> numbers;
  for (int n = first; n <= last; ++n) numbers.push_back(n);
  return numbers;
}

// Keeps the order of the parts and sorts nothing, so the parts must be given in the order the
// steps run.
std::vector<int> Join(std::initializer_list<std::vector<int>> parts) {
  std::vector<int> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// Runs out of memory while writing.
class ExhaustedEmitter : public Otpf::CJclEmitter {
 public:
  using CJclEmitter::CJclEmitter;

 protected:
  void Write(std::string& out) override {
    // Text is written before the throw, so the failing step leaves something behind in its own
    // string.
    out += "partial";
    throw std::bad_alloc();
  }
};

class JclMakerTest : public ottest::MachineRootTest {};

TEST_F(JclMakerTest, RunningOutOfMemoryLeavesTheJobTextAsItWas) {
  ottest::FakeDeviceModelMgr manager;
  manager.options["PDLKind"] = "PCL";
  std::array<Otpf::JclStep, 106> steps = Otpf::kJclSteps;
  // Index 40 is step 41, which the PCL path runs. Steps 1 to 5 and 32 to 40 run before it with
  // their real emitters, so the job text can already have grown when the throw comes.
  steps[40].create = &Otpf::MakeJclEmitter<ExhaustedEmitter>;
  CJclMaker maker(&manager, nullptr);
  maker.SetSteps(steps);
  std::string text = "ticket";
  EXPECT_FALSE(maker.WriteJobHeader(text));
  EXPECT_EQ(text, "ticket");
}

TEST_F(JclMakerTest, EachPathRunsItsSteps) {
  const auto steps = RecordingSteps(std::make_index_sequence<106>());
  struct Case {
    const char* pdl;
    std::vector<int> expected;
  } cases[] = {
      {"PS", Join({{1, 2, 5}, Range(6, 31), Range(102, 106)})},
      {"PCL", Join({Range(1, 5), Range(32, 84), Range(87, 98), Range(102, 106)})},
      {"RZL", Join({{1, 2, 5}, Range(32, 106)})},
      {nullptr, Join({{1, 2, 5}, Range(32, 84), Range(87, 98), Range(102, 106)})},
      {"XPS", Join({{1, 2, 5}, Range(32, 84), Range(87, 98), Range(102, 106)})},
  };
  // A missing "PDLKind" and the unknown word "XPS" expect the same list, as both end on the
  // "other" path.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pdl ? c.pdl : "no PDLKind");
    ottest::FakeDeviceModelMgr manager;
    if (c.pdl) manager.options["PDLKind"] = c.pdl;
    Otpf::CJobInfoRecord record;
    CJclMaker maker(&manager, &record);
    maker.SetSteps(steps);
    // The vector still holds the steps of the case before.
    g_ran.clear();
    std::string text;
    EXPECT_TRUE(maker.WriteJobHeader(text));
    EXPECT_EQ(g_ran, c.expected);
    EXPECT_EQ(manager.featureStateUpdates, 1) << "the constraints are applied first";
  }
}

TEST_F(JclMakerTest, PdlKindFromTheFeature) {
  ottest::FakeDeviceModelMgr manager;
  EXPECT_EQ(CJclMaker(&manager, nullptr).GetPdlKind(), Otpf::kJclPdlUnknown);
  // "rzl" shows that case counts. The loop builds a new maker for each word, as the kind is read
  // in the constructor.
  for (const auto& [option, kind] : std::vector<std::pair<std::string, int>>{
           {"PS", Otpf::kJclPdlPostScript}, {"PCL", Otpf::kJclPdlPclXl}, {"RZL", Otpf::kJclPdlRzl},
           {"rzl", Otpf::kJclPdlUnknown}}) {
    manager.options["PDLKind"] = option;
    EXPECT_EQ(CJclMaker(&manager, nullptr).GetPdlKind(), kind) << option;
  }
  EXPECT_EQ(CJclMaker(nullptr, nullptr).GetPdlKind(), Otpf::kJclPdlUnknown);
}

TEST_F(JclMakerTest, SamplePrinterHeaderAndTrailer) {
  ASSERT_EQ(ottest::InstallSamplePrinter(W("Header Printer")), ERROR_SUCCESS);
  ottest::ScopedPrinter printer(W("Header Printer"));
  Otpf::CDeviceDescription_PlugIn* description = Otpf::CDXDSingleton::GetInstance()->GetDescription(printer.Get());
  ASSERT_NE(description, nullptr);
  // The manager answers the description's defaults of the features the
  // frame reads.
  ottest::FakeDeviceModelMgr manager;
  Otpf::CDXDAccess access(description);
  // Copies each feature's "*DefaultOption:" from the description into the fake manager. A failed
  // lookup ends the test at once, because the expected texts below depend on these values.
  for (const char* feature : {"PDLKind", "pfsst_PJLUTF8", "pfsst_FeatureSet"}) {
    Otpf::DxdNodeRef node{};
    std::string option;
    ASSERT_TRUE(access.FindNodeByValue(nullptr, "*Feature:", feature, &node)) << feature;
    ASSERT_TRUE(access.GetKeywordValue(&node, "*DefaultOption:", 0, option)) << feature;
    manager.options[feature] = option;
  }
  Otpf::CJobInfoRecord record;
  ASSERT_TRUE(record.SetItemString(Otpf::kJobItemUser, "tester"));
  CJclMaker maker(&manager, &record);
  std::string header;
  ASSERT_TRUE(maker.WriteJobHeader(header));
  const std::string start = "\x1B%-12345X@PJL SET STRINGCODESET=UTF8\n";
  // With RZL only the two ends of the header are compared, not the steps between them.
  EXPECT_EQ(header.substr(0, start.size()), start);
  const std::string end = "@PJL ENTER LANGUAGE=RZL\n";
  // Without this check a header shorter than the ending would make the unsigned subtraction below
  // wrap around.
  ASSERT_GE(header.size(), end.size());
  EXPECT_EQ(header.substr(header.size() - end.size()), end);
  std::string trailer;
  ASSERT_TRUE(maker.WriteJobTrailer(trailer));
  EXPECT_EQ(trailer, "\x1B%-12345X@PJL EOJ\n");

  // The same settings with PostScript end every line with CR LF.
  manager.options["PDLKind"] = "PS";
  // The first maker still holds the RZL kind, so PostScript needs a new one.
  CJclMaker postScript(&manager, &record);
  header.clear();
  ASSERT_TRUE(postScript.WriteJobHeader(header));
  // The whole header is compared, so this also checks which steps stay silent: only steps 1, 2, 5,
  // 9, 19, 24, 31 and 106 write here.
  EXPECT_EQ(header,
            "\x1B%-12345X@PJL SET STRINGCODESET=UTF8\r\n@PJL JOB MODE=PRINTER\r\n@PJL SET JOBATTR=\"@NLPP=1\"\r\n"
            // No "OutputColor" in this manager: gray.
            "@PJL SET RENDERMODE=GRAYSCALE\r\n"
            "@PJL SET JOBATTR=\"@LUNA=tester\"\r\n"
            "@PJL COMMENT OTJOBINFO VERSION=1.5.0\r\n@PJL COMMENT OTJOBINFO BEGIN\r\n@PJL COMMENT OTJOBINFO END\r\n"
            "@PJL ENTER LANGUAGE=POSTSCRIPT\r\n");
  trailer.clear();
  ASSERT_TRUE(postScript.WriteJobTrailer(trailer));
  EXPECT_EQ(trailer, "\x1B%-12345X@PJL EOJ\r\n");
}

}  // namespace
