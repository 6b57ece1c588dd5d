#include "pf/manager/UiDeviceModel.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/MachineRoot.h"
#include "tests/support/SamplePrinter.h"

namespace Otpf {
namespace {

// A device model that does not open tells the person why: a description
// whose sources do not parse gives the parser's message with its file.
TEST(UiDeviceModelTest, AModelThatDoesNotOpenCarriesTheDescriptionsMessage) {
  if (MakeUiDeviceModelMgr() == nullptr) GTEST_SKIP() << "this build has no device model manager";
  namespace fs = std::filesystem;
  struct Case {
    const char* name;
    const char* appended;  // to the layout source; null: the family as shipped
    const char* message;   // the parser's, expected in the error; null: no error
  };
  const Case cases[] = {
      {"as shipped", nullptr, nullptr},
      {"a brace too many", "}\n", ": too many close braces"},
      {"a block never closed", "*Extra: {\n", ": lack of close brace"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ottest::ScopedMachineRoot root;
    const std::string folder = root.Path() + "/package-copy";
    fs::copy(ottest::SampleFamilyFolder(), folder, fs::copy_options::recursive);
    if (c.appended != nullptr) std::ofstream(folder + "/otlayout.dxdt", std::ios::app) << c.appended;
    ASSERT_EQ(ottest::InstallSamplePrinter(W("P"), ottest::kSampleDriver, folder), ERROR_SUCCESS);
    ottest::ScopedPrinter printer(W("P"));
    CUiDeviceModel model;
    std::string error;
    const HRESULT opened = model.Open(printer.Get(), nullptr, nullptr, nullptr, &error);
    if (c.message == nullptr) {
      EXPECT_EQ(opened, S_OK) << error;
      EXPECT_EQ(error, "");
      continue;
    }
    EXPECT_EQ(opened, E_FAIL);
    EXPECT_EQ(error.rfind("the printer's device description does not load: ", 0), 0u) << error;
    EXPECT_NE(error.find("otlayout.dxdt:"), std::string::npos) << error;
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
  }
}

}  // namespace
}  // namespace Otpf
