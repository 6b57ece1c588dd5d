// `otprint forms`: its words and sizes as typed, and a form added, listed
// and deleted through the custom form dialog of the sample MultiOffice 6500.

#include "tools/otprint/Forms.h"

#include <gtest/gtest.h>
#include <winspool.h>

#include <algorithm>
#include <string>
#include <vector>

#include "pal/kernel32/sysinfo.h"
#include "pf/common/CurrentUserRegAccess.h"
#include "pf/common/TextHelpers.h"
#include "tools/otprint/OtprintProgramTestSupport.h"
#include "tools/otprint/Settings.h"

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

// A form's name goes through the name check of every stored name: a
// control character never reaches the store nor the terminal, and a key the
// list cannot read is told about while the forms after it are listed.
TEST_F(FormsProgramTest, NoNameOfAFormIsStoredOrListedWithoutItsCheck) {
  ASSERT_EQ(Run("install").status, 0);
  for (const char* name : {"Esc\x1b[2J", "Bell\x07", "C1\xC2\x85"}) {
    SCOPED_TRACE(otprint::VisibleText(name));
    const auto added = Run("forms add " + ottest::ShellQuote(name) + " --size 100x148mm --answer yes");
    EXPECT_EQ(added.status, 1) << added.out << added.err;
    EXPECT_EQ((added.out + added.err).find_first_of("\x07\x1b"), std::string::npos) << "shown escaped";
    EXPECT_EQ(added.out.find("The settings were saved."), std::string::npos) << added.out;
  }
  const WString store = W("Software\\OT Office\\MultiOffice 4500\\CustomForms\\");
  ASSERT_TRUE(ottest::PlantUserKey(store + Otpf::WideToHex(WString(80, u'q'))));
  ASSERT_TRUE(Otpf::CCurrentUserRegAccess(store + Otpf::WideToHex(W("No size"))).SetDword(W("FormPaperType"), 0));
  ASSERT_EQ(Run("forms add Last --size 100x148mm").status, 0);
  const auto listed = Run("forms list");
  ASSERT_EQ(listed.status, 0) << listed.err;
  EXPECT_EQ(listed.out, "Forms of \"OT MultiOffice 4500\":\n  Last  100.0 x 148.0 mm  yours\n");
  EXPECT_NE(listed.err.find("otprint: 2 forms of yours cannot be read"), std::string::npos) << listed.err;
}

// The dialog keeps forms portrait: a landscape size is stored turned, as a
// person pressing Save again after the dialog turned the boxes stores it,
// and becomes the paper; a portrait one is stored as given.
TEST_F(FormsProgramTest, AFormOfEitherOrientationIsStoredPortrait) {
  ASSERT_EQ(Run("forms", "install").status, 0);
  struct Case {
    const char* name;
    const char* size;
    const char* listed;
  } const cases[] = {
      {"Land", "297x210mm", "\"Land\", \"widthMm\": 210.0, \"lengthMm\": 297.0"},
      {"Port", "100x148mm", "\"Port\", \"widthMm\": 100.0, \"lengthMm\": 148.0"},
      {"Wide", "11x8.5in", "\"Wide\", \"widthMm\": 215.9, \"lengthMm\": 279.4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto added = Run("forms", std::string("forms add ") + c.name + " --size " + c.size + " --answer yes");
    EXPECT_EQ(added.status, 0) << added.out << added.err;
    const auto listed = Run("forms", "forms list --json");
    EXPECT_NE(listed.out.find(c.listed), std::string::npos) << listed.out;
    EXPECT_EQ(UserValues("forms", {"SelectedFormName"}), std::vector<std::string>{c.name});
  }
}

// The administrator shares a form with every user of the printer: it is a
// paper applications are offered. Another, plain user sees it but may not
// change it: Delete and the size boxes are dimmed, and saving a form of its
// name over it is refused. With the shared store full, sharing is refused.
TEST_F(FormsProgramTest, ASharedFormIsSeenByEveryUserAndChangedByTheAdministratorOnly) {
  ASSERT_EQ(Run("install --model \"OT MultiOffice 6500\"").status, 0);
  const auto shared = Run("forms add Flyer --size 150x210mm --share");
  ASSERT_EQ(shared.status, 0) << shared.out << shared.err;
  const auto papers = Run("caps PAPERS PAPERSIZE PAPERNAMES");
  ASSERT_EQ(papers.status, 0) << papers.err;
  // The paper's number, size and name stand at the same place in each answer.
  const auto entries = [&](const std::string& capability) {
    const size_t line = papers.out.find(capability + " = ");
    const size_t colon = papers.out.find(": ", line);
    const size_t source = papers.out.rfind(" (", papers.out.find('\n', line));
    std::vector<std::string> found;
    if (line == std::string::npos || colon == std::string::npos || source == std::string::npos) return found;
    const std::string list = papers.out.substr(colon + 2, source - colon - 2);
    for (size_t from = 0; from <= list.size();) {
      const size_t comma = std::min(list.find(", ", from), list.size());
      found.push_back(list.substr(from, comma - from));
      from = comma + 2;
    }
    return found;
  };
  const std::vector<std::string> names = entries("DC_PAPERNAMES");
  const auto flyer = std::find(names.begin(), names.end(), "\"Flyer\"");
  ASSERT_NE(flyer, names.end()) << papers.out;
  const auto at = static_cast<size_t>(flyer - names.begin());
  EXPECT_EQ(entries("DC_PAPERSIZE").at(at), "1500x2100") << papers.out;
  EXPECT_NE(entries("DC_PAPERS").at(at), "256") << papers.out;

  ASSERT_TRUE(pal::SetPlainUserSetting(TRUE));
  const auto seen = Run("forms list --json");
  EXPECT_NE(seen.out.find("{\"name\": \"Flyer\", \"widthMm\": 150.0, \"lengthMm\": 210.0, "
                          "\"store\": \"common\", \"mayChange\": false}"),
            std::string::npos)
      << seen.out;
  const auto deleted = Run("forms delete Flyer --answer yes");
  EXPECT_NE(deleted.status, 0);
  EXPECT_NE(deleted.err.find("\"Delete\" is disabled"), std::string::npos) << deleted.err;
  // The form chosen in the list, its name typed again and saved.
  const auto saved =
      Run("properties --do \"Paper menu...=&Custom forms...\" "
          "--do \"Stored forms=#1\" --do \"Form name=Flyer\" "
          "--do \"Save=click\" --do cancel --do cancel");
  EXPECT_NE(saved.status, 0);
  EXPECT_NE(saved.out.find("[Form cannot be changed]\n        The form Flyer "
                           "cannot be changed by you."),
            std::string::npos)
      << saved.out;
  EXPECT_NE(saved.out.find("spin box 20464 = 5.91 (disabled)"), std::string::npos) << saved.out;
  EXPECT_NE(saved.out.find("spin box 20466 = 8.27 (disabled)"), std::string::npos) << saved.out;
  EXPECT_NE(saved.out.find("push button 7618 \"&Delete\" (disabled)"), std::string::npos) << saved.out;
  EXPECT_EQ(Run("forms list --json").out, seen.out);
  ASSERT_TRUE(pal::SetPlainUserSetting(FALSE));

  // The shared store filled to its limit by the administrator.
  HANDLE printer = nullptr;
  PRINTER_DEFAULTSW administer{nullptr, nullptr, PRINTER_ACCESS_ADMINISTER};
  ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(W("OT MultiOffice 6500")), &printer, &administer));
  for (int i = 1; i < 128; ++i) {
    WString name = W("Shared ");
    for (const char c : std::to_string(i)) name += static_cast<WCHAR>(c);
    FORM_INFO_1W info{};
    info.Flags = FORM_USER;
    info.pName = name.data();
    info.Size = {100000, 150000};
    info.ImageableArea = {0, 0, 100000, 150000};
    ASSERT_TRUE(AddFormW(printer, 1, reinterpret_cast<BYTE*>(&info)));
  }
  ClosePrinter(printer);
  const auto full = Run("forms add Leaflet --size 100x200mm --share --answer yes");
  EXPECT_NE(full.status, 0);
  EXPECT_NE(full.out.find("[Shared forms full]\n        At most 128 forms can be shared"), std::string::npos)
      << full.out;
  EXPECT_NE(full.err.find("\"Share with every user of the printer\" is disabled"), std::string::npos) << full.err;
  EXPECT_EQ(Run("forms list").out.find("Leaflet"), std::string::npos);
}

}  // namespace
