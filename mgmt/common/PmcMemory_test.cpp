/*
 * Checks the block allocator through its public calls: contents survive growth, the allocation
 * limit refuses requests without harming live blocks, and blocks can be freed on a thread that did
 * not make them. The limit is process-wide, so the fixture lifts it after each test to keep a
 * failed one from starving the next.
 */
#include "mgmt/common/PmcMemory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "tests/support/MachineRoot.h"

namespace {

class PmcMemoryTest : public ottest::MachineRootTest {
 protected:
  void TearDown() override { pmc_set_alloc_limit(-1); }
};

class Counted : public CPmcHeapObject {
 public:
  explicit Counted(int value) : m_value(value) {}
  int m_value;
};

}  // namespace

TEST_F(PmcMemoryTest, BlocksKeepTheirContentsWhenTheyGrow) {
  // 496 is the largest size served from the free lists and 497 the first beyond them. Size 1 grows
  // to 10, which still fits its 16 usable bytes, so that block stays in place; 15 grows to 52 and
  // has to move.
  for (size_t size : {1u, 15u, 100u, 496u, 497u, 5000u}) {
    auto* block = static_cast<unsigned char*>(pmc_alloc(size));
    ASSERT_NE(block, nullptr);
    for (size_t i = 0; i < size; ++i) block[i] = static_cast<unsigned char>(i * 13);
    auto* grown = static_cast<unsigned char*>(pmc_realloc(block, size * 3 + 7));
    ASSERT_NE(grown, nullptr);
    for (size_t i = 0; i < size; ++i) ASSERT_EQ(grown[i], static_cast<unsigned char>(i * 13)) << size;
    std::memset(grown, 0xAB, size * 3 + 7);  // all of it is ours
    pmc_free(grown);
  }
  pmc_free(nullptr);
  void* fresh = pmc_realloc(nullptr, 10);
  ASSERT_NE(fresh, nullptr);
  pmc_free(fresh);
}

TEST_F(PmcMemoryTest, TheLimitCountsAllocations) {
  pmc_set_alloc_limit(2);
  void* a = pmc_alloc(8);
  void* b = pmc_alloc(8);
  EXPECT_NE(a, nullptr);
  EXPECT_NE(b, nullptr);
  EXPECT_EQ(pmc_alloc(8), nullptr);
  EXPECT_EQ(pmc_realloc(a, 4000), nullptr);  // the old block stays good
  EXPECT_EQ(pmc_new<Counted>(1), nullptr);
  pmc_set_alloc_limit(-1);
  std::memset(a, 1, 8);
  pmc_free(a);
  pmc_free(b);
  Counted* object = pmc_new<Counted>(7);
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(object->m_value, 7);
  delete object;
}

// Blocks made on one thread may be freed on another, and a thread that ends
// gives back what it kept.
TEST_F(PmcMemoryTest, BlocksCrossThreads) {
  std::vector<void*> blocks;
  std::thread maker([&] {
    for (int i = 0; i < 300; ++i) blocks.push_back(pmc_alloc(static_cast<size_t>(16 + i % 200)));
  });
  maker.join();
  std::thread freer([&] {
    // These frees fill the ending thread's own lists, which its exit then empties.
    for (void* block : blocks) pmc_free(block);
    for (int i = 0; i < 50; ++i) pmc_free(pmc_alloc(40));
  });
  freer.join();
  // Starts at size 0, which pmc_alloc treats as 1.
  for (int i = 0; i < 300; ++i) pmc_free(pmc_alloc(static_cast<size_t>(i)));
}
