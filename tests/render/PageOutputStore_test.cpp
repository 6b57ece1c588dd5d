// Page output's property reads over the engine's own property store: a
// property the device model does not answer gives its built-in default,
// which the store hands out only to a read that names its type.

#include <gtest/gtest.h>

#include "render/base/OutputFoundation.h"
#include "render/output/sequence/Imposition.h"
#include "render/output/sequence/JobSequence.h"
#include "tests/support/EngineModelDouble.h"
#include "tests/support/OutputEngineDouble.h"

namespace {

using namespace Otrender;

// The sequencing double with its properties read from a real store.
class PageOutputStoreEngine : public ottest::OutputEngineDouble {
 public:
  explicit PageOutputStoreEngine(EnginePdev& context) : m_store(context) {}
  uint32_t PropGet(uint16_t id, uint32_t type, uint32_t size) override { return m_store.PropGet(id, type, size); }

 private:
  EngineFoundation m_store;
};

TEST(PageOutputStore, TheJobLayoutTakesTheBuiltInDefaults) {
  ottest::EngineOverDouble context;
  PageOutputStoreEngine engine(context.context);
  PageLayout layout;
  ASSERT_EQ(SeqReadLayoutSettings(layout, engine, engine, engine.settings), 0);
  EXPECT_EQ(layout.pagesPerSide, 1);
  EXPECT_EQ(layout.duplexKind, 0);
  EXPECT_EQ(layout.zoomPercent, 100);
  EXPECT_EQ(SeqGetPdlVersion(&engine), 0x01020008u) << "the store's default version";
  // The device model's answer still comes first.
  context.model->numbers[295] = 4;
  ASSERT_EQ(SeqReadLayoutSettings(layout, engine, engine, engine.settings), 0);
  EXPECT_EQ(layout.pagesPerSide, 4);
}

}  // namespace
