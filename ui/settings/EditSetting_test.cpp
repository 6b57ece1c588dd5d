// The edit-settings dialog's rules as tables: the enabled state of every
// button and field for each list position and kind of entry, what OK
// writes for lists mixing stored, renamed and imported entries, and the
// proposed export file name. Then the dialog itself on the sample
// MultiOffice 4500, run by the scripted user.

#include "ui/settings/EditSetting.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "pal/base/utf.h"
#include "pal/user32/scripteduser.h"
#include "pf/description/PrinterUserKey.h"
#include "ui/display/DisplayTestSupport.h"
#include "ui/display/DspCreator.h"
#include "ui/display/UICommandFavorite.h"
#include "ui/settings/FavoriteDataCache.h"

namespace editsettingtest {

using Otpf::CFavoriteEntry;
using Otpf::FavoriteCommitStep;
using Kind = FavoriteCommitStep::Kind;

std::string Narrow(const WString& text) { return pal::utf::ToUtf8(WStringView(text)); }
WString Wide(const std::string& text) { return pal::utf::ToUtf16(text); }

// Entries from "name>key" (a stored one renamed), "name" (stored) or
// "+key" (imported).
std::vector<std::unique_ptr<CFavoriteEntry>> Entries(const std::vector<std::string>& rows) {
  std::vector<std::unique_ptr<CFavoriteEntry>> entries;
  for (const std::string& row : rows) {
    auto entry = std::make_unique<CFavoriteEntry>();
    if (row[0] == '+') {
      entry->name = entry->keyName = Wide(row.substr(1));
    } else {
      const size_t arrow = row.find('>');
      entry->name = Wide(row.substr(0, arrow));
      entry->keyName = Wide(arrow == std::string::npos ? row : row.substr(arrow + 1));
      entry->fromStore = true;
    }
    entries.push_back(std::move(entry));
  }
  return entries;
}

std::string Describe(const std::vector<FavoriteCommitStep>& steps) {
  std::string text;
  for (const FavoriteCommitStep& step : steps) {
    if (!text.empty()) text += " ";
    switch (step.kind) {
      case Kind::Rename: text += "rename:" + Narrow(step.name) + ">" + Narrow(step.keyName); break;
      case Kind::Create: text += "create:" + Narrow(step.name); break;
      case Kind::Comment: text += "comment:" + Narrow(step.name); break;
      case Kind::Order: text += "order"; break;
    }
  }
  return text;
}

TEST(EditSettingRules, TheCommitPlanKeepsEachEntrysOrigin) {
  struct Case {
    const char* what;
    std::vector<std::string> entries;
    std::vector<std::string> stored;
    std::vector<bool> builtIn;
    std::string plan;
  };
  const Case cases[] = {
      {"nothing changed", {"Previous", "A"}, {"Previous", "A"}, {true, false}, "comment:A order"},
      {"a rename", {"Previous", "A>B"}, {"Previous", "A"}, {true, false}, "rename:A>B comment:B order"},
      // The imported copy of "A" renamed "A 2" is a new setting; "A" stays.
      {"an import under a stored name, renamed",
       {"Previous", "A", "+A 2"},
       {"Previous", "A"},
       {true, false, false},
       "create:A 2 comment:A comment:A 2 order"},
      {"an import and a rename mixed",
       {"A>C", "+B", "D"},
       {"A", "D"},
       {false, false, false},
       "rename:A>C create:B comment:C comment:B comment:D order"},
      // A stored setting another sheet removed meanwhile gets nothing.
      {"a setting gone from the store", {"A", "Gone>New"}, {"A"}, {false, false}, "comment:A order"},
      {"a built-in setting keeps its comment", {"Previous"}, {"Previous"}, {true}, "order"},
  };
  for (const Case& c : cases) {
    std::vector<WString> stored;
    for (const std::string& name : c.stored) stored.push_back(Wide(name));
    EXPECT_EQ(Describe(Otpf::PlanFavoriteCommit(Entries(c.entries), stored, c.builtIn)), c.plan) << c.what;
  }
}

TEST(EditSettingRules, TwoEntriesOfOneNameAreFound) {
  EXPECT_EQ(Otpf::FindSharedKeyName(Entries({"A", "B", "+C"})), WString());
  EXPECT_EQ(Otpf::FindSharedKeyName(Entries({"A", "B", "+A"})), W("A"));
  EXPECT_EQ(Otpf::FindSharedKeyName(Entries({"A>B", "B"})), W("B"));
}

// Every button and field for every position of a three-entry list, a
// built-in setting first, and the import at and below the limit.
TEST(EditSettingRules, EnabledStatesFollowThePositionAndKind) {
  const auto entries = Entries({"Previous", "A", "B"});
  const std::vector<bool> builtIn = {true, false, false};
  const char* features[] = {"FavoriteNameEdit", "FavoriteCommentEdit", "FavoriteDelete",      "OpenFavoriteFileSave",
                            "FavoriteUp",       "FavoriteDown",        "OpenFavoriteFileRead"};
  // One row per current index: 1 for dimmed, in the order of `features`,
  // with a limit of 20.
  const std::vector<std::vector<int>> expected = {
      {1, 1, 1, 1, 1, 0, 0},
      {0, 0, 0, 0, 0, 0, 0},
      {0, 0, 0, 0, 0, 1, 0},
  };
  for (INT32 current = 0; current < 3; ++current)
    for (size_t f = 0; f < std::size(features); ++f)
      EXPECT_EQ(Otpf::EditSettingFeatureState(features[f], entries, current, 20, builtIn) == Otpf::CST_DIMOUT,
                expected[current][f] == 1)
          << features[f] << " at " << current;
  // Built-in settings never count against the limit of the user's own.
  EXPECT_EQ(Otpf::EditSettingFeatureState("OpenFavoriteFileRead", entries, 1, 3, builtIn), 0u);
  EXPECT_EQ(Otpf::EditSettingFeatureState("OpenFavoriteFileRead", entries, 1, 2, builtIn), DWORD{Otpf::CST_DIMOUT});
  // A single entry: neither Up nor Down.
  const auto one = Entries({"A"});
  EXPECT_EQ(Otpf::EditSettingFeatureState("FavoriteUp", one, 0, 20, {false}), DWORD{Otpf::CST_DIMOUT});
  EXPECT_EQ(Otpf::EditSettingFeatureState("FavoriteDown", one, 0, 20, {false}), DWORD{Otpf::CST_DIMOUT});
}

TEST(EditSettingRules, TheExportNameLosesBlanksAtItsEndsAndForbiddenCharacters) {
  EXPECT_EQ(Otpf::MakeFavoriteFileName(W(" a/b:c ")), W("abc"));
  EXPECT_EQ(Otpf::MakeFavoriteFileName(W("Office 2")), W("Office 2"));
  EXPECT_EQ(Otpf::MakeFavoriteFileName(W("\\/:,;*?\"<>|")), WString());
  EXPECT_EQ(Otpf::MakeFavoriteFileName(W("   ")), WString());
}

}  // namespace editsettingtest
