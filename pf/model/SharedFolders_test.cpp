/*
 * Checks the shared folder paths against the sample printer's description and against a table of
 * strings. The first test runs the whole path from an installed printer to the finished folder
 * name. The second replaces the handler with TableStrings, so that single strings can be left out
 * without changing the description. Expected paths start from the folder the shell itself reports,
 * so no machine path is written into the tests.
 */
#include "pf/model/SharedFolders.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <shlobj.h>

#include "pf/description/DXDSingleton.h"
#include "pf/layout/ResourceHandler.h"
#include "tests/support/MachineRoot.h"
#include "tests/support/SamplePrinter.h"

namespace Otpf {
namespace {

// Expects S_OK, so a shell failure is reported here and not only as a mismatch of paths later.
WString Folder(int csidl) {
  WCHAR buffer[MAX_PATH] = {};
  EXPECT_EQ(SHGetFolderPathW(nullptr, csidl, nullptr, 0, buffer), S_OK);
  return buffer;
}

// Strings from a table instead of the description's modules.
class TableStrings : public CResourceHandler {
 public:
  explicit TableStrings(std::map<UINT, WString> strings) : CResourceHandler(W("")), m_strings(std::move(strings)) {}
  // Ignores the description, which lets a record without one be tested; an id not in the map is
  // reported as not found and leaves the text alone.
  bool LoadString(CDeviceDescription_PlugIn*, UINT id, WString& text) override {
    const auto it = m_strings.find(id);
    if (it == m_strings.end()) return false;
    text = it->second;
    return true;
  }

 private:
  std::map<UINT, WString> m_strings;
};

class SharedFoldersTest : public ottest::MachineRootTest {};

TEST_F(SharedFoldersTest, SharedDataFolderOfTheSampleFamily) {
  ASSERT_EQ(ottest::InstallSamplePrinter(W("P")), ERROR_SUCCESS);
  const ottest::ScopedPrinter printer(W("P"));
  CDXDSingleton singleton;
  CDeviceDescription_PlugIn* description = singleton.GetDescription(printer.Get());
  ASSERT_NE(description, nullptr);
  DescriptionResourceRef record;
  // String 26105 supplies the last part of the path, "Forms"; the part before it comes from string
  // 20836.
  CreateDescriptionResourceHandler(record, description, 26105);
  ASSERT_NE(record.handler, nullptr);
  WString path;
  BuildSharedDataFolderPath(record, path);
  EXPECT_EQ(path, Folder(CSIDL_COMMON_DOCUMENTS) + W("\\OT Office\\Forms"));
  DeleteDescriptionResourceHandler(record);
  // Deleting resets the handler only; the description still belongs to the singleton.
  EXPECT_EQ(record.handler, nullptr);

  WString documents;
  GetMyDocumentsFolder(documents);
  EXPECT_EQ(documents, Folder(CSIDL_PERSONAL));
}

TEST_F(SharedFoldersTest, PartsThatCannotBeFoundAreLeftOutWithTheirSeparator) {
  const WString common = Folder(CSIDL_COMMON_DOCUMENTS);
  struct Case {
    std::map<UINT, WString> strings;
    DWORD id;
    WString expected;
  };
  const Case cases[] = {
      {{{26105, W("Forms")}}, 26105, common + W("\\Forms")},  // no 20836
      {{{20836, W("Family")}, {26105, W("")}}, 26105, common + W("\\Family")},
      {{{20836, W("Family")}}, 0, common + W("\\Family")},
      {{}, 26105, common},
  };
  for (const Case& c : cases) {
    DescriptionResourceRef record;
    // Set directly, because CreateDescriptionResourceHandler would build a real handler, or none
    // for a null description.
    record.handler = std::make_unique<TableStrings>(c.strings);
    record.stringId = c.id;
    WString path;
    BuildSharedDataFolderPath(record, path);
    EXPECT_EQ(path, c.expected);
  }
}

}  // namespace
}  // namespace Otpf
