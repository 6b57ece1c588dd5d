// What applications are told about every sample printer, as `otprint caps`
// shows it: one name for each bin, none empty and none twice; the standard
// papers at their standard sizes; the printer's resolutions; and staples
// and bins that follow an installable option changed at printer scope,
// both ways and back.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/Program.h"
#include "tools/otprint/OtprintProgramTestSupport.h"

namespace {

constexpr const char* kSamples[] = {"OT MultiOffice 4500", "OT LaserOffice 3200", "OT MultiOffice 6500",
                                    "OT LaserOffice 3200 PS", "OT LaserOffice 3200 Site"};

class CapsSamplesTest : public ottest::OtprintProgramTest {
 protected:
  void SetUp() override {
    ottest::OtprintProgramTest::SetUp();
    if (IsSkipped()) return;
    for (const char* model : kSamples)
      ASSERT_EQ(Run(std::string("install --model ") + Q(model) + " --name " + Q(model)).status, 0) << model;
  }
  static std::string Q(const std::string& text) { return ottest::ShellQuote(text); }

  // The dots of each "Resolution" option of the printer, in the sheet's
  // order, as "600x600": what its keyword says ("DPI600", "DPI1200x600").
  std::vector<std::string> Resolutions(const std::string& printer) const {
    const std::string line = FeatureLine(Run("describe --json --printer " + Q(printer)).out, "Resolution");
    std::vector<std::string> dots;
    const std::string key = "{\"name\": \"DPI";
    for (size_t at = line.find(key); at != std::string::npos; at = line.find(key, at + 1)) {
      const size_t start = at + key.size();
      const std::string keyword = line.substr(start, line.find('"', start) - start);
      dots.push_back(keyword.find('x') == std::string::npos ? keyword + "x" + keyword : keyword);
    }
    EXPECT_FALSE(dots.empty()) << line;
    return dots;
  }

  // Each capability's entries as `otprint caps` lists them: numbers, sizes
  // ("2100x2970") or names (unquoted).
  std::map<std::string, std::vector<std::string>> Caps(const std::string& printer, const std::string& which) const {
    const ottest::ProgramResult run = Run("caps --printer " + Q(printer) + " " + which);
    EXPECT_EQ(run.status, 0) << run.err;
    std::map<std::string, std::vector<std::string>> answers;
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);) {
      const size_t equals = line.find(" = ");
      if (equals == std::string::npos) continue;
      std::vector<std::string>& entries = answers[line.substr(0, equals)];
      const size_t colon = line.find(": ", equals);
      if (colon == std::string::npos) {
        entries.push_back(line.substr(equals + 3, line.find(' ', equals + 3) - equals - 3));
        continue;
      }
      std::string list = line.substr(colon + 2, line.rfind(" (") - colon - 2);
      if (!list.empty() && list.front() == '"') {
        for (size_t at = 0; at < list.size();) {
          const size_t close = list.find("\", ", at + 1);
          const size_t end = close == std::string::npos ? list.size() - 1 : close;
          entries.push_back(list.substr(at + 1, end - at - 1));
          at = close == std::string::npos ? list.size() : close + 3;
        }
      } else {
        std::istringstream items(list);
        for (std::string item; std::getline(items, item, ',');) entries.push_back(item.substr(item.front() == ' '));
      }
    }
    return answers;
  }
};

TEST_F(CapsSamplesTest, EverySamplesBinsPapersAndResolutionsAreWhatAnApplicationExpects) {
  // DMPAPER numbers and their standard sizes in tenths of a millimetre.
  const std::map<std::string, std::string> standard = {
      {"8", "2970x4200"}, {"9", "2100x2970"}, {"11", "1480x2100"}, {"1", "2159x2794"}};
  for (const char* model : kSamples) {
    SCOPED_TRACE(model);
    auto caps = Caps(model, "DC_BINS DC_BINNAMES DC_PAPERS DC_PAPERSIZE DC_PAPERNAMES DC_ENUMRESOLUTIONS");
    const std::vector<std::string>& bins = caps["DC_BINS"];
    const std::vector<std::string>& names = caps["DC_BINNAMES"];
    EXPECT_FALSE(bins.empty());
    EXPECT_EQ(names.size(), bins.size());
    EXPECT_EQ(std::count(names.begin(), names.end(), std::string()), 0) << "a bin without a name";
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size()) << "a name twice";
    EXPECT_EQ(std::set<std::string>(bins.begin(), bins.end()).size(), bins.size()) << "a bin twice";

    const std::vector<std::string>& papers = caps["DC_PAPERS"];
    ASSERT_EQ(caps["DC_PAPERSIZE"].size(), papers.size());
    ASSERT_EQ(caps["DC_PAPERNAMES"].size(), papers.size());
    for (const auto& [number, size] : standard) {
      const auto at = std::find(papers.begin(), papers.end(), number);
      ASSERT_NE(at, papers.end()) << "paper " << number;
      EXPECT_EQ(caps["DC_PAPERSIZE"][at - papers.begin()], size) << "paper " << number;
    }
    // The custom size at most once, as the system's user-defined paper, and
    // no second custom paper under the core's number for it.
    EXPECT_LE(std::count(papers.begin(), papers.end(), "256"), 1);
    EXPECT_EQ(std::count(papers.begin(), papers.end(), "32767"), 0);
    EXPECT_EQ(caps["DC_ENUMRESOLUTIONS"], Resolutions(model));
  }
}

// An installable option changed at printer scope is what the next
// application is told, without a sheet in between, whichever way it goes.
TEST_F(CapsSamplesTest, StaplesAndBinsFollowTheInstallableOptionsBothWaysAndBack) {
  struct Case {
    const char* model;
    const char* feature;
    const char* without;
    const char* with;
    const char* capability;
    const char* shows;  // in the answer with the option, not without it
  } const cases[] = {
      {"OT MultiOffice 4500", "Finisher", "None", "AFinisher", "DC_STAPLE", "1"},
      {"OT MultiOffice 6500", "Finisher", "None", "CFinisherBooklet", "DC_STAPLE", "1"},
      {"OT MultiOffice 6500", "TrayComposition", "1Tray", "4Tray", "DC_BINNAMES", "Tray 4"},
      {"OT LaserOffice 3200", "TrayComposition", "1Tray", "2Tray", "DC_BINNAMES", "Tray 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.model) + " " + c.feature);
    for (const char* option : {c.with, c.without, c.with, c.without}) {
      const ottest::ProgramResult set = Run("set --printer " + Q(c.model) + " --scope printer " + c.feature + "=" +
                                            option);
      ASSERT_EQ(set.status, 0) << set.err;
      const std::vector<std::string> answer = Caps(c.model, c.capability)[c.capability];
      const bool shown = std::find(answer.begin(), answer.end(), c.shows) != answer.end();
      EXPECT_EQ(shown, option == c.with) << option;
    }
  }
}

}  // namespace
