/*
 * Reads through EngineFoundation over an engine double, covering stored values, a built-in
 * default, an unlisted text and the failing reads.
 */
#include "render/base/OutputFoundation.h"

#include <gtest/gtest.h>

#include "tests/support/EngineModelDouble.h"

namespace {

using namespace Otrender;

TEST(OutputFoundationTest, PageOutputReadsThroughTheStore) {
  ottest::EngineOverDouble engine;
  engine.model->numbers[8205] = 0x01020010;
  engine.model->texts[338] = W("saved");
  engine.model->texts[29300] = W("unlisted");
  EngineFoundation view(engine.context);
  EXPECT_EQ(view.PropGet(8205, 0, 4), 0x01020010u);
  EXPECT_EQ(view.PropGet(12, 0, 0), 1u);  // the built-in default
  ASSERT_NE(view.PropGetString(338), nullptr);
  EXPECT_EQ(WString(view.PropGetString(338)), W("saved"));
  ASSERT_NE(view.PropGetString(29300), nullptr);
  EXPECT_EQ(WString(view.PropGetString(29300)), W("unlisted"));
  // An unavailable text cannot be read.
  engine.model->numbers[293] = 3;
  // The store's zero value exists for numbers but not for texts, so a text whose rule does not
  // hold fails and gives null, not an empty text.
  EXPECT_EQ(view.PropGetString(1832), nullptr);
  EXPECT_EQ(view.UtilGetResourceModule(), nullptr);
  WString key;
  EXPECT_EQ(view.UtilGetRegistryBaseKey(key), 1);  // the double's PDEV object has no printer
  EXPECT_TRUE(key.empty());
}

}  // namespace
