// The TPIF ticket against golden files: testdata/tpif/<case>.case holds the
// special pages (written by the test encoder) and the model's mappings,
// <case>.xml the expected ticket (empty: no ticket).
//
// Case lines (a value runs to the end of its line):
//   include FILE                      the lines of another file of the folder
//   feature FEATURE OPTION...         a feature and its options; the first is current
//   option FEATURE OPTION             the feature's current option
//   attribute FEATURE.OPTION KEYWORD VALUE   one more value of an option's keyword
//   front|back|insert|range FIELD=N...       one special-pages record, fields:
//     options size color type printing duplex tray units length width value1 value2
//   raw HEX...                        bytes appended to the value as they stand

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "render/bridge/TpifMaker.h"
#include "tests/support/GoldenFiles.h"
#include "tests/support/MachineRoot.h"
#include "tests/support/ModelDoubles.h"
#include "tests/support/SpecialPagesEncoder.h"

namespace {

namespace fs = std::filesystem;

struct TpifCase {
  ottest::FakeDeviceModelMgr model;
  ottest::SpecialPagesEncoder encoder;
};

bool SetTpifRecordField(Otpf::SpecialPageEntry& e, const std::string& field, unsigned value) {
  const std::map<std::string, WORD*> words = {{"size", &e.paperSize}, {"tray", &e.tray},     {"length", &e.customLength},
                                              {"width", &e.customWidth}, {"value1", &e.value1}, {"value2", &e.value2}};
  const std::map<std::string, BYTE*> bytes = {{"options", &e.options}, {"color", &e.paperColor},
                                              {"type", &e.paperType},   {"printing", &e.printingOptions},
                                              {"duplex", &e.duplex},    {"units", &e.units}};
  if (const auto it = words.find(field); it != words.end()) {
    *it->second = static_cast<WORD>(value);
    return true;
  }
  if (const auto it = bytes.find(field); it != bytes.end()) {
    *it->second = static_cast<BYTE>(value);
    return true;
  }
  return false;
}

bool ReadTpifCase(const fs::path& path, TpifCase& c, int depth = 0) {
  std::ifstream in(path);
  if (!in || depth > 2) {
    ADD_FAILURE() << "cannot read " << path;
    return false;
  }
  const std::map<std::string, BYTE> kinds = {{"front", Otpf::kSpecialPageFrontCover},
                                             {"back", Otpf::kSpecialPageBackCover},
                                             {"insert", Otpf::kSpecialPageInsert},
                                             {"range", Otpf::kSpecialPageException}};
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    std::string verb;
    words >> verb;
    if (verb == "include") {
      std::string file;
      words >> file;
      if (!ReadTpifCase(path.parent_path() / file, c, depth + 1)) return false;
    } else if (verb == "feature") {
      std::string feature;
      words >> feature;
      std::vector<std::string> options;
      for (std::string option; words >> option;) options.push_back(option);
      c.model.AddFeature(feature, options);
    } else if (verb == "option") {
      std::string feature, option;
      words >> feature >> option;
      c.model.options[feature] = option;
    } else if (verb == "attribute") {
      std::string owner, keyword;
      words >> owner >> keyword;
      const size_t dot = owner.find('.');
      std::string value;
      std::getline(words >> std::ws, value);
      c.model.optionAttributes[{owner.substr(0, dot), owner.substr(dot + 1), keyword}].push_back(value);
    } else if (kinds.count(verb) != 0) {
      Otpf::SpecialPageEntry entry;
      entry.type = kinds.at(verb);
      for (std::string pair; words >> pair;) {
        const size_t equals = pair.find('=');
        if (equals == std::string::npos ||
            !SetTpifRecordField(entry, pair.substr(0, equals), std::stoul(pair.substr(equals + 1)))) {
          ADD_FAILURE() << path << ": bad field " << pair;
          return false;
        }
      }
      c.encoder.Add(entry);
    } else if (verb == "raw") {
      std::vector<BYTE> bytes;
      for (std::string hex; words >> hex;) bytes.push_back(static_cast<BYTE>(std::stoul(hex, nullptr, 16)));
      c.encoder.Raw(bytes);
    } else {
      ADD_FAILURE() << path << ": unknown line " << line;
      return false;
    }
  }
  return true;
}

// Control characters shown, so that a line end or a tab out of place shows.
std::string ShowTpifText(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\r')
      out += "<CR>";
    else if (c == '\n')
      out += "<LF>\n";
    else if (c == '\t')
      out += "<TAB>";
    else
      out += c;
  }
  return out;
}

class TpifGoldenTest : public ottest::MachineRootTest {};

TEST_F(TpifGoldenTest, TicketsMatchTheirGoldenFiles) {
  ottest::CheckGoldenFiles(
      fs::path(ottest::SourceDir()) / "testdata" / "tpif", ".xml",
      [](const fs::path& path, std::string& actual) {
        TpifCase c;
        if (!ReadTpifCase(path, c)) return false;
        const std::vector<BYTE> value = c.encoder.Value();
        std::unique_ptr<Otrender::TpifTicket> holder;
        const bool built = Otrender::TpifBuildBookletTicket(holder, &c.model, actual, value.size(), value.data());
        EXPECT_EQ(built, !actual.empty());
        EXPECT_EQ(holder != nullptr && holder->built, built);
        return true;
      },
      ShowTpifText);
}

TEST(TpifMakerTest, ShortOrEmptyValuesAndAMissingModelGiveNoTicket) {
  ottest::FakeDeviceModelMgr model;
  std::unique_ptr<Otrender::TpifTicket> holder;
  std::string text = "keep";
  const BYTE four[4] = {};
  EXPECT_FALSE(Otrender::TpifBuildBookletTicket(holder, &model, text, sizeof four, four));
  const std::vector<BYTE> none = ottest::SpecialPagesEncoder().Value();
  EXPECT_FALSE(Otrender::TpifBuildBookletTicket(holder, &model, text, none.size(), none.data()));
  EXPECT_FALSE(Otrender::TpifBuildBookletTicket(holder, nullptr, text, none.size(), none.data()));
  EXPECT_FALSE(Otrender::TpifBuildBookletTicket(holder, &model, text, 9, nullptr));
  EXPECT_EQ(text, "keep");
  ASSERT_NE(holder, nullptr);
  EXPECT_FALSE(holder->built);
}

TEST(TpifMakerTest, EnabledOnlyByTheOptionOn) {
  struct Case {
    const char* option;
    bool enabled;
  };
  for (const Case& c : {Case{"ON", true}, Case{"On", false}, Case{"OFF", false}, Case{nullptr, false}}) {
    ottest::FakeDeviceModelMgr model;
    if (c.option) model.options["pfsst_TPIF_SpecialPages"] = c.option;
    EXPECT_EQ(Otrender::CTPIFMaker(&model).IsSpecialPagesEnabled(), c.enabled) << (c.option ? c.option : "-");
  }
  EXPECT_FALSE(Otrender::CTPIFMaker(nullptr).IsSpecialPagesEnabled());
  // The trailer slot writes nothing.
  ottest::FakeDeviceModelMgr model;
  Otrender::CTPIFMaker maker(&model);
  std::string text = "x";
  EXPECT_TRUE(maker.WriteJobTrailer(text));
  EXPECT_TRUE(maker.WriteJobHeader(text));  // no value to read
  EXPECT_EQ(text, "x");
}

}  // namespace
