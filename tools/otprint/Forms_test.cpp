// `otprint forms`: its words and sizes as typed, and a form added, listed
// and deleted through the custom form dialog of the sample MultiOffice 6500.

#include "tools/otprint/Forms.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/otprint/OtprintProgramTest.h"

namespace {

TEST(FormsWordsTest, SizesAreTypedInTheUnitTheBoxesShow) {
  struct Row {
    const char* size;
    bool ok;
    const char* width;
    const char* length;
    bool inches;
  };
  const Row rows[] = {
      {"100x148mm", true, "100.0", "148.0", false},
      {"100x148", true, "100.0", "148.0", false},
      {"99.96x148.04mm", true, "100.0", "148.0", false},
      {"8.5x11in", true, "8.50", "11.00", true},
      {"612x792pt", true, "215.9", "279.4", false},
      {"100x", false, "", "", false},
      {"x148", false, "", "", false},
      {"100x148cm", false, "", "", false},
      {"100x148mmm", false, "", "", false},
      {"-100x148", false, "", "", false},
      {"1e3x148", false, "", "", false},
      {"0x148", false, "", "", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.size);
    otprint::FormsRequest request;
    std::string error;
    EXPECT_EQ(otprint::ParseFormSize(row.size, request, error), row.ok) << error;
    if (!row.ok) {
      EXPECT_NE(error.find(row.size), std::string::npos) << error;
      continue;
    }
    EXPECT_EQ(request.width, row.width);
    EXPECT_EQ(request.length, row.length);
    EXPECT_EQ(request.inches, row.inches);
  }
}

TEST(FormsWordsTest, EachVerbTakesItsOwnArguments) {
  struct Row {
    std::vector<std::string> words;
    const char* size;
    bool share;
    bool ok;
  };
  const Row rows[] = {
      {{"list"}, "", false, true},
      {{"list", "x"}, "", false, false},
      {{"list"}, "", true, false},
      {{"add", "Postcard"}, "100x148mm", true, true},
      {{"add", "Postcard"}, "", false, false},
      {{"add"}, "100x148mm", false, false},
      {{"delete", "Postcard"}, "", false, true},
      {{"delete", "Postcard"}, "", true, false},
      {{"delete", "Postcard"}, "100x148", false, false},
      {{"add", "\xff"}, "100x148", false, false},
      {{"rename", "a"}, "", false, false},
      {{}, "", false, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.words.empty() ? "(none)" : row.words.front());
    otprint::FormsRequest request;
    std::string error;
    EXPECT_EQ(otprint::ParseFormsWords(row.words, row.size, row.share, request, error), row.ok) << error;
  }
}

class FormsProgramTest : public ottest::OtprintProgramTest {};

// A user adds a form of their own, finds it listed as theirs and as their
// paper, and deletes it again.
TEST_F(FormsProgramTest, AFormIsAddedListedAndDeletedThroughTheDialog) {
  ASSERT_EQ(Run("forms", "install --model \"OT MultiOffice 6500\"").status, 0);
  const auto added = Run("forms", "forms add Postcard --size 100x148mm");
  ASSERT_EQ(added.status, 0) << added.out << added.err;
  EXPECT_NE(added.out.find("    Form name = Postcard\n    Width = 100.0\n    Length = 148.0\n"), std::string::npos)
      << added.out;
  EXPECT_NE(added.out.find("The settings were saved."), std::string::npos) << added.out;
  EXPECT_EQ(UserValues("forms", {"PaperSize"}), std::vector<std::string>{"OTL_1"});
  const auto listed = Run("forms", "forms list --json");
  EXPECT_NE(listed.out.find("{\"name\": \"Postcard\", \"widthMm\": 100.0, "
                            "\"lengthMm\": 148.0, \"store\": \"yours\", "
                            "\"mayChange\": true}"),
            std::string::npos)
      << listed.out;
  const auto deleted = Run("forms", "forms delete Postcard --answer yes");
  ASSERT_EQ(deleted.status, 0) << deleted.out << deleted.err;
  EXPECT_NE(deleted.out.find("Delete the form Postcard?"), std::string::npos) << deleted.out;
  const auto missing = Run("forms", "forms delete Postcard --answer yes");
  EXPECT_NE(missing.status, 0);
  EXPECT_NE(missing.err.find("lists no form \"Postcard\""), std::string::npos) << missing.err;
}

}  // namespace
