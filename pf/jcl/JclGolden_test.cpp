// The job header against golden files: testdata/jcl/<case>.case holds a
// case's settings and the steps it runs, <case>.pjl the expected bytes.
//
// Case lines (a value runs to the end of its line; \r \n \t \" \\ \xNN and
// \uNNNN escapes are read in values):
//   option FEATURE OPTION               the feature's current option
//   disabled FEATURE                    the constraints disable the feature
//   attribute FEATURE[.OPTION] KEYWORD VALUE   one more attribute value
//   item ID TEXT                        a text item of the job record
//   number ID N                         a number item (item 26: the account item flags)
//   account OFFSET TEXT                 a text of the account block at its byte offset
//   account-flags N                     the account block's flags word
//   record-utf8                         the record holds UTF-8 texts
//   acp N                               the machine's ANSI code page
//   clock EPOCH TZ                      the local time the header reads
//   macro EXPRESSION [OPTION...]        a constraint macro resolving to the options
//   subset-count N                      the subset count the rendering plug-in gives
//   steps all | STEP...                 the header's steps, by number or name
//                                       (a name stands for its rows on every path)
//   trailer                             the trailer instead of the header
//   write PRIMITIVE ARGS                a primitive in the PDL kind's frame:
//     job-attribute TOKEN VALUE, job-attribute-text TEXT, job-name TEXT

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <winnls.h>
#include "pf/common/TextHelpers.h"
#include "pf/ddm/JobInfoRecord.h"
#include "pf/jcl/JclMaker.h"
#include "tests/support/FixedClock.h"
#include "tests/support/GoldenFiles.h"
#include "tests/support/MachineRoot.h"
#include "tests/support/ModelDoubles.h"
#include "tests/support/ScopedEnv.h"

namespace {

namespace fs = std::filesystem;

using ottest::FixedClock;
using ottest::g_now;

std::string Unescape(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 >= text.size()) {
      out += text[i];
      continue;
    }
    const char c = text[++i];
    switch (c) {
      case 'r': out += '\r'; break;
      case 'n': out += '\n'; break;
      case 't': out += '\t'; break;
      case 'x':
        out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
        i += 2;
        break;
      case 'u': {
        const WString unit(1, static_cast<WCHAR>(std::stoi(text.substr(i + 1, 4), nullptr, 16)));
        out += Otpf::WideToUtf8(unit);
        i += 4;
        break;
      }
      default: out += c; break;
    }
  }
  return out;
}

// Runs the primitives a case lists.
class PrimitiveEmitter : public Otpf::CJclEmitter {
 public:
  PrimitiveEmitter(Otpf::IDeviceModelMgr* manager, Otpf::CJobInfoRecord* record,
                   const std::vector<std::vector<std::string>>& calls)
      : CJclEmitter(manager, record), m_calls(calls) {}

 protected:
  void Write(std::string& out) override {
    for (const auto& call : m_calls) {
      if (call[0] == "job-attribute")
        WriteJobAttribute(out, call[1], call.size() > 2 ? call[2] : "");
      else if (call[0] == "job-attribute-text")
        WriteJobAttributeText(out, call.size() > 1 ? call[1] : "");
      else if (call[0] == "job-name")
        WriteJobName(out, Otpf::Utf8ToWide(call.size() > 1 ? call[1] : ""));
      else
        ADD_FAILURE() << "unknown primitive " << call[0];
    }
  }

 private:
  const std::vector<std::vector<std::string>>& m_calls;
};

struct GoldenCase {
  ottest::FakeDeviceModelMgr manager;
  std::vector<std::pair<int, std::string>> items;
  std::vector<std::pair<int, long long>> numbers;
  std::vector<std::pair<size_t, std::string>> accountTexts;
  UINT32 accountFlags = 0;
  bool account = false;
  std::vector<std::string> stepNames;
  bool recordUtf8 = false;
  UINT acp = 1252;
  std::string tz = "UTC0";
  bool allSteps = true;
  std::vector<int> steps;
  bool trailer = false;
  std::vector<std::vector<std::string>> writes;
  std::map<std::string, std::vector<std::string>> macros;
  bool hasSubsetCount = false;
  int subsetCount = 0;
};

// The rest of a line after `words` blank-separated words.
std::string RestAfter(const std::string& line, int words) {
  size_t pos = 0;
  for (int i = 0; i < words; ++i) {
    pos = line.find(' ', pos);
    if (pos == std::string::npos) return {};
    ++pos;
  }
  return line.substr(pos);
}

bool ReadCase(const fs::path& path, GoldenCase& c) {
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    std::string verb;
    words >> verb;
    if (verb == "option") {
      std::string feature, option;
      words >> feature >> option;
      c.manager.options[feature] = option;
    } else if (verb == "disabled") {
      std::string feature;
      words >> feature;
      c.manager.disabledFeatures.insert(feature);
    } else if (verb == "attribute") {
      std::string owner, keyword;
      words >> owner >> keyword;
      // "FEATURE.OPTION" names an option's attribute.
      const size_t dot = owner.find('.');
      if (dot == std::string::npos) {
        c.manager.attributes.features[{owner, keyword}].push_back(Unescape(RestAfter(line, 3)));
      } else {
        c.manager.optionAttributes[{owner.substr(0, dot), owner.substr(dot + 1), keyword}].push_back(
            Unescape(RestAfter(line, 3)));
      }
    } else if (verb == "item") {
      int id = 0;
      words >> id;
      c.items.emplace_back(id, Unescape(RestAfter(line, 2)));
    } else if (verb == "number") {
      int id = 0;
      long long value = 0;
      words >> id >> value;
      c.numbers.emplace_back(id, value);
    } else if (verb == "account") {
      size_t offset = 0;
      words >> offset;
      c.accountTexts.emplace_back(offset, Unescape(RestAfter(line, 2)));
      c.account = true;
    } else if (verb == "account-flags") {
      long long flags = 0;
      words >> flags;
      c.accountFlags = static_cast<UINT32>(flags);
      c.account = true;
    } else if (verb == "record-utf8") {
      c.recordUtf8 = true;
    } else if (verb == "acp") {
      words >> c.acp;
    } else if (verb == "clock") {
      long long epoch = 0;
      words >> epoch >> c.tz;
      g_now = static_cast<time_t>(epoch);
    } else if (verb == "steps") {
      std::string first;
      words >> first;
      c.allSteps = first == "all";
      if (!c.allSteps) {
        for (std::string step = first; !step.empty(); step.clear(), words >> step) {
          if (std::isdigit(static_cast<unsigned char>(step[0])))
            c.steps.push_back(std::stoi(step));
          else
            c.stepNames.push_back(step);
        }
      }
    } else if (verb == "macro") {
      std::string expression;
      words >> expression;
      std::vector<std::string>& options = c.macros[expression];
      for (std::string option; words >> option;) options.push_back(option);
    } else if (verb == "subset-count") {
      words >> c.subsetCount;
      c.hasSubsetCount = true;
    } else if (verb == "trailer") {
      c.trailer = true;
    } else if (verb == "write") {
      std::string primitive;
      words >> primitive;
      std::vector<std::string> call{primitive};
      if (primitive == "job-attribute") {
        std::string token;
        words >> token;
        call.push_back(token);
        call.push_back(Unescape(RestAfter(line, 3)));
      } else {
        call.push_back(Unescape(RestAfter(line, 2)));
      }
      c.writes.push_back(call);
    } else {
      ADD_FAILURE() << path << ": unknown line " << line;
      return false;
    }
  }
  return true;
}

std::string RunCase(GoldenCase& c) {
  EXPECT_TRUE(pal::SetAnsiCodePage(c.acp));
  const ottest::ScopedEnv zone("TZ", c.tz);
  Otpf::SetJclClock(&FixedClock);
  Otpf::CJobInfoRecord record;
  record.SetUtf8(c.recordUtf8);
  for (const auto& [id, text] : c.items) EXPECT_TRUE(record.SetItemWide(id, Otpf::Utf8ToWide(text).c_str())) << id;
  for (const auto& [id, value] : c.numbers) {
    const WORD word = static_cast<WORD>(value);
    EXPECT_TRUE(record.SetItemBytes(id, &word, sizeof(word))) << id;
  }
  if (c.account) {
    std::vector<BYTE> block(sizeof(Otpf::JobAccountBlock), 0);
    std::memcpy(block.data(), &c.accountFlags, sizeof(c.accountFlags));
    for (const auto& [offset, text] : c.accountTexts) {
      const WString wide = Otpf::Utf8ToWide(text);
      EXPECT_LE(offset + wide.size() * 2, block.size()) << offset;
      std::memcpy(block.data() + offset, wide.data(), std::min(wide.size() * 2, block.size() - offset));
    }
    EXPECT_TRUE(record.SetItemBytes(Otpf::kJobItemAccount, block.data(), static_cast<DWORD>(block.size())));
  }
  ottest::MacroTable macroTable;
  for (const auto& [expression, options] : c.macros) macroTable.macros[{expression, ""}] = options;
  std::string out;
  Otpf::CJclMaker maker(&c.manager, &record, c.hasSubsetCount ? &c.subsetCount : nullptr);
  if (!c.writes.empty()) {
    PrimitiveEmitter emitter(&c.manager, &record, c.writes);
    std::string lines;
    emitter.Make(lines, Otpf::kJclSyntaxPjl, maker.GetPdlKind());
    out += lines;
  } else if (c.trailer) {
    EXPECT_TRUE(maker.WriteJobTrailer(out));
  } else {
    for (const std::string& name : c.stepNames)
      EXPECT_TRUE(std::any_of(Otpf::kJclSteps.begin(), Otpf::kJclSteps.end(),
                              [&name](const Otpf::JclStep& step) { return step.name && name == step.name; }))
          << "no step named " << name;
    std::vector<Otpf::JclStep> steps;
    for (const Otpf::JclStep& step : Otpf::kJclSteps)
      if (c.allSteps || std::find(c.steps.begin(), c.steps.end(), step.number) != c.steps.end() ||
          (step.name && std::find(c.stepNames.begin(), c.stepNames.end(), step.name) != c.stepNames.end()))
        steps.push_back(step);
    maker.SetSteps(steps);
    EXPECT_TRUE(maker.WriteJobHeader(out));
  }
  Otpf::SetJclClock(nullptr);
  return out;
}

class JclGoldenTest : public ottest::MachineRootTest {};

TEST_F(JclGoldenTest, HeadersMatchTheirGoldenFiles) {
  ottest::CheckGoldenFiles(
      fs::path(ottest::SourceDir()) / "testdata" / "jcl", ".pjl",
      [](const fs::path& path, std::string& actual) {
        GoldenCase c;
        if (!ReadCase(path, c)) return false;
        actual = RunCase(c);
        return true;
      },
      [](const std::string& bytes) { return Otpf::VisibleJclBytes(bytes); });
}

}  // namespace
