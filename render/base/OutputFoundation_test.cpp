#include "render/base/OutputFoundation.h"

#include <gtest/gtest.h>

#include "tests/support/EngineModelDouble.h"

namespace {

using namespace Otrender;

// Page output's view with the job's fields left out.
class FoundationOnly : public OutputFoundation {
 public:
  using OutputFoundation::OutputFoundation;
  BOOL SpoolWrite(HANDLE, const BYTE*, DWORD, DWORD*) override { return FALSE; }
  HANDLE SpoolOpenRawJob(HANDLE, LPCWSTR) override { return nullptr; }
  BOOL FileMakeTempName(WCHAR*) override { return FALSE; }
  OutStream* Stream() override { return nullptr; }
  HANDLE OwnPrinter() override { return nullptr; }
  LPCWSTR DocumentName() override { return nullptr; }
  bool JobBegun() override { return false; }
  void ClearPageStoreState() override {}
  ColorCensus& Census() override { return m_census; }
  uint32_t JobPdlVersion() override { return 0; }
  uint16_t DefaultScreen() override { return 0; }

 private:
  ColorCensus m_census;
};

TEST(OutputFoundationTest, PageOutputReadsThroughTheStore) {
  ottest::EngineOverDouble engine;
  engine.model->numbers[8205] = 0x01020010;
  engine.model->texts[338] = W("saved");
  engine.model->texts[29300] = W("unlisted");
  FoundationOnly output(engine.context);
  OutputEngine& view = output;
  EXPECT_EQ(view.PropGet(8205, 0, 4), 0x01020010u);
  EXPECT_EQ(view.PropGet(12, 0, 0), 1u);  // the built-in default
  ASSERT_NE(view.PropGetString(338), nullptr);
  EXPECT_EQ(WString(view.PropGetString(338)), W("saved"));
  ASSERT_NE(view.PropGetString(29300), nullptr);
  EXPECT_EQ(WString(view.PropGetString(29300)), W("unlisted"));
  // An unavailable text cannot be read.
  engine.model->numbers[293] = 3;
  EXPECT_EQ(view.PropGetString(1832), nullptr);
  EXPECT_EQ(view.UtilGetResourceModule(), nullptr);
  WString key;
  EXPECT_EQ(view.UtilGetRegistryBaseKey(key), 1);  // the double's PDEV object has no printer
  EXPECT_TRUE(key.empty());
}

}  // namespace
