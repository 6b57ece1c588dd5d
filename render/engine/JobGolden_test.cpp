// Whole jobs against their goldens: each case in testdata/rzl/jobs is a
// settings file (properties, device data, clock, and the pages with their
// drawing) beside the bytes the job must give (.bin). The job settings come
// from the case's properties through the job options' own reader, as at
// every start of document; the engine context's job and page code around
// them are the test double's.
//
// Case lines ("#" starts a comment):
//   property ID VALUE      a 32-bit property (decimal or 0x hex)
//   string ID TEXT         a string property
//   setting NAME VALUE...  a job setting that no property feeds, set after
//                          the options are read (the case says why)
//   capability KEYWORD     a capability of the description that is "True"
//   os-version-fails       the operating system's version cannot be read
//   device-data PATH VERSION OVERLAY
//   tray TRAY MEDIA        a tray record of the device data
//   two-sided-paper        the device's paper record lets the paper print on both sides
//   one-sided TRAY         the tray's paper cannot be printed on both sides
//   page draw [R G B]|empty  a page with a rectangle drawn (in a colour), or with nothing
//   trace TEXT / trace-repeat N CHAR   a trace comment with the elapsed time
//   trace-full N CHAR      the same with the local time and the names
//   port TEXT / document TEXT          the printer's port, the document's name
//   header                 only the job's begin and header

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <functional>
#include <map>
#include <sstream>
#include <string>

#include "pal/base/machine.h"
#include "render/engine/JobOptions.h"
#include "pf/jcl/JclEmitter.h"
#include "render/output/rzl/OutStream.h"
#include "render/output/rzl/RzlWriter.h"
#include "render/output/sequence/JobSequence.h"
#include "render/output/sequence/PaperTray.h"
#include "tests/support/EngineModelDouble.h"
#include "tests/support/FixedClock.h"
#include "tests/support/GoldenFiles.h"
#include "tests/support/MachineRoot.h"
#include "tests/support/OutputEngineDouble.h"
#include "tests/support/ScopedEnv.h"

namespace {

using namespace Otrender;
namespace fs = std::filesystem;

constexpr const WCHAR* kJobCapture = W("C:\\job.bin");

uint32_t JobNumber(const std::string& word) { return static_cast<uint32_t>(std::strtoul(word.c_str(), nullptr, 0)); }

// The job settings a case may set, by name.
bool SetJobSetting(JobSettings& s, const std::string& name, std::istringstream& in) {
  std::string word;
  in >> word;
  const int32_t v = static_cast<int32_t>(JobNumber(word));
  const std::map<std::string, int32_t*> ints = {
      {"colorMode", &s.colorMode},         {"skipEmptyPages", &s.skipEmptyPages}, {"perPageTray", &s.perPageTray},
      {"perPagePaper", &s.perPagePaper},   {"perPageDuplex", &s.perPageDuplex},   {"saveMode", &s.saveMode},
      {"recallMode", &s.recallMode},       {"frontCoverMode", &s.frontCoverMode}, {"reverseOrder", &s.reverseOrder},
      {"renderOption0", &s.renderOption[0]}, {"renderOption1", &s.renderOption[1]}, {"backCover", &s.backCover},
      {"bookletMode", &s.bookletMode},     {"printMode", &s.printMode},
      {"storeWholeDocument", &s.storeWholeDocument}, {"driverCollation", &s.driverCollation},
      {"posterMode", &s.posterMode},       {"posterMarks", &s.posterMarks},       {"bookletKind", &s.bookletKind},
      {"bookletFaceUp", &s.bookletFaceUp}, {"separateFirstSheet", &s.separateFirstSheet},
  };
  if (auto found = ints.find(name); found != ints.end()) {
    *found->second = v;
    return true;
  }
  if (name == "sides") s.sides = static_cast<uint16_t>(v);
  else if (name == "coverTray") s.coverTray = static_cast<uint16_t>(v);
  else if (name == "backCoverTray") s.backCoverTray = static_cast<uint16_t>(v);
  else if (name == "insertTray") s.insertTray = static_cast<uint16_t>(v);
  else if (name == "copies") s.copies = static_cast<uint16_t>(v);
  else if (name == "sheetsPerSignature") s.sheetsPerSignature = static_cast<uint16_t>(v);
  else if (name == "posterColumns") s.posterColumns = static_cast<uint16_t>(v);
  else if (name == "posterRows") s.posterRows = static_cast<uint16_t>(v);
  else if (name == "insertAt") {
    size_t i = 0;
    for (std::string more = word; !more.empty() && i < 20; more.clear(), in >> more)
      s.insertAt[i++] = static_cast<uint16_t>(JobNumber(more));
  } else {
    return false;
  }
  return true;
}

// The output double whose print modes are read by the job options from the
// case's properties; the case's own settings follow.
class ReaderEngine : public ottest::OutputEngineDouble {
 public:
  std::vector<std::function<void(JobSettings&)>> overrides;
  std::vector<std::string> capabilities;

  int JobOptReadPrintModes(uint32_t version) override {
    ottest::EngineOverDouble model;
    for (const auto& [id, value] : properties) model.model->numbers[id] = static_cast<LONG>(value);
    for (const auto& [id, text] : strings) model.model->texts[id] = text;
    for (const std::string& keyword : capabilities) model.model->keywords[keyword] = "True";
    settings = JobSettings{};
    const int rc =
        Otrender::JobOptReadPrintModes(&settings, &model.context, version, &layout, &state, nullptr);
    for (const auto& apply : overrides) apply(settings);
    return rc;
  }
};

// Runs a case; false (with a failure) for a line it does not know.
bool RunJobCase(const fs::path& file, std::string& bytes) {
  ottest::ScopedMachineRoot root;
  CreateDirectoryW(W("C:\\"), nullptr);
  ottest::g_now = 1765000000;  // a fixed local time for the trace
  Otpf::SetJclClock(ottest::FixedClock);
  const ottest::ScopedEnv zone("TZ", "UTC");
  ReaderEngine engine;
  engine.UsePlainJobProperties();
  engine.properties[270] = 1;  // monochrome unless the case says otherwise
  engine.device.deviceData = {"C:\\drivers\\OTDEV.DDD", 0x00010203, 0x00000004};
  engine.stream = OutCreateStream(engine, engine);
  OutOpenFile(engine.stream.get(), kJobCapture);
  bool opened = false;
  std::ifstream in(file);
  int lineNumber = 0;
  bool ok = true;
  for (std::string line; std::getline(in, line);) {
    ++lineNumber;
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    std::string verb;
    words >> verb;
    // Everything before the first page configures the job; the output is
    // opened as the first page or the header comes.
    if (!opened && (verb == "page" || verb == "header" || verb.rfind("trace", 0) == 0)) {
      engine.device.defaultScreen = SeqGetDefaultScreen(&engine);
      EXPECT_EQ(engine.JobOpenOutput(), 0);
      opened = true;
    }
    std::string a, b, c;
    if (verb == "property") {
      words >> a >> b;
      engine.properties[static_cast<uint16_t>(JobNumber(a))] = JobNumber(b);
    } else if (verb == "string") {
      words >> a;
      std::getline(words, b);
      if (!b.empty() && b[0] == ' ') b.erase(0, 1);
      engine.strings[static_cast<uint16_t>(JobNumber(a))] = WString(b.begin(), b.end());
    } else if (verb == "setting") {
      words >> a;
      std::string rest;
      std::getline(words, rest);
      JobSettings probe;
      std::istringstream check(rest);
      if (!SetJobSetting(probe, a, check)) ok = false;
      engine.overrides.push_back([a, rest](JobSettings& s) {
        std::istringstream again(rest);
        SetJobSetting(s, a, again);
      });
    } else if (verb == "capability") {
      words >> a;
      engine.capabilities.push_back(a);
    } else if (verb == "os-version-fails") {
      engine.osVersionKnown = false;
    } else if (verb == "device-data") {
      words >> a >> b >> c;
      engine.device.deviceData = {a, JobNumber(b), JobNumber(c)};
    } else if (verb == "tray") {
      words >> a >> b;
      SeqTrayRecord record;
      record.isTray = true;
      record.media = static_cast<uint8_t>(JobNumber(b));
      engine.device.trays[static_cast<uint16_t>(JobNumber(a))] = record;
    } else if (verb == "two-sided-paper") {
      engine.device.havePaperRecord = true;
      engine.device.paperRecord.duplex = 1;
    } else if (verb == "one-sided") {
      words >> a;
      engine.device.oneSidedTrays.insert(static_cast<uint16_t>(JobNumber(a)));
    } else if (verb == "page") {
      words >> a;
      if (a == "draw") {
        EXPECT_EQ(engine.JobEnsurePageStarted(), 0) << "line " << lineNumber;
        // An optional colour, red green blue; the device takes it blue first.
        if (words >> b) {
          std::string g, r;
          words >> g >> r;
          const BYTE colour[3] = {static_cast<BYTE>(JobNumber(r)), static_cast<BYTE>(JobNumber(g)),
                                  static_cast<BYTE>(JobNumber(b))};
          EXPECT_EQ(RzlSetColor(engine.writer.get(), 2, 4, colour), 0);
          // What the colour test will decide: a page drawn in colour, in
          // automatic colour mode, prints in colour.
          if (engine.settings.colorMode == 0 && !(b == g && g == r)) engine.state.pageColorMode = 2;
        }
        EXPECT_EQ(RzlRectangle(engine.writer.get(), RECTL{300, 300, 4500, 6500}), 0);
      } else if (a != "empty") {
        ok = false;
      }
      EXPECT_EQ(engine.DrvSendPage(), 0) << "line " << lineNumber;
    } else if (verb == "trace") {
      std::getline(words, a);
      EXPECT_EQ(SeqTrace(engine, engine, a.c_str() + (a.empty() ? 0 : 1), kTraceElapsed), 0);
    } else if (verb == "trace-repeat") {
      words >> a >> b;
      const std::string text(JobNumber(a), b.empty() ? 'x' : b[0]);
      EXPECT_EQ(SeqTrace(engine, engine, text.c_str(), kTraceElapsed), 0);
    } else if (verb == "trace-full") {
      words >> a >> b;
      const std::string text(JobNumber(a), b.empty() ? 'x' : b[0]);
      EXPECT_EQ(SeqTrace(engine, engine, text.c_str(), kTraceElapsed | kTraceEnvironment), 0);
    } else if (verb == "port" || verb == "document") {
      words >> a;
      (verb == "port" ? engine.port : engine.document) = WString(a.begin(), a.end());
    } else if (verb == "header") {
      engine.state.flags |= kSeqJobBegun;
      EXPECT_EQ(SeqBeginJob(engine), 0);
      EXPECT_EQ(SeqWriteJobHeader(engine), 0);
    } else {
      ok = false;
    }
    if (!ok) {
      ADD_FAILURE() << file.filename() << " line " << lineNumber << ": " << line;
      return false;
    }
  }
  if (!opened) {
    engine.device.defaultScreen = SeqGetDefaultScreen(&engine);
    EXPECT_EQ(engine.JobOpenOutput(), 0);
  }
  EXPECT_EQ(engine.JobEndDoc(), 0);
  OutClose(engine.stream.get());
  std::ifstream captured(pal::MapPath(kJobCapture), std::ios::binary);
  bytes.assign(std::istreambuf_iterator<char>(captured), std::istreambuf_iterator<char>());
  Otpf::SetJclClock(nullptr);
  return true;
}

std::string JobHex(const std::string& bytes) {
  std::ostringstream out;
  for (size_t i = 0; i < bytes.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(bytes[i]);
    out << (i % 32 == 0 ? (i ? "\n" : "") : " ") << std::hex << std::uppercase << std::setw(2) << std::setfill('0')
        << static_cast<unsigned>(c);
  }
  return out.str();
}

TEST(JobGoldens, EveryJobGivesItsBytes) {
  ottest::CheckGoldenFiles(fs::path(ottest::SourceDir()) / "testdata" / "rzl" / "jobs", ".bin", RunJobCase, JobHex);
}

}  // namespace
