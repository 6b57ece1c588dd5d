// Per-thread statics: one block per thread, the same offsets in each.

#include "mgmt/common/PmcThreadStatics.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "tests/support/MachineRoot.h"

namespace {

class ThreadStaticsTest : public ottest::MachineRootTest {};

bool AllZero(const void* block, size_t size) {
  const auto* bytes = static_cast<const uint8_t*>(block);
  for (size_t i = 0; i < size; ++i)
    if (bytes[i] != 0) return false;
  return true;
}

TEST_F(ThreadStaticsTest, ReservationsMustEndBeforeTheBlockEnds) {
  CPmcThreadStatics statics;
  ASSERT_TRUE(statics.is_valid());
  EXPECT_EQ(statics.allocate(0x40000), CPmcThreadStatics::kNoOffset);
  // The largest reservation an empty block accepts: it ends at 0x3FFFF, one byte short of the end.
  EXPECT_EQ(statics.allocate(0x3FFFF), 0u) << "nothing was reserved by the refusal";
  EXPECT_EQ(statics.allocate(1), CPmcThreadStatics::kNoOffset) << "ending exactly at the end is refused too";
  // Offsets are counted per manager, so a second one starts at 0 again.
  CPmcThreadStatics other;
  EXPECT_EQ(other.allocate(8), 0u);
  EXPECT_EQ(other.allocate(8), 8u);
}

TEST_F(ThreadStaticsTest, EachThreadHasItsOwnInitialisedCopy) {
  CPmcThreadStatics statics;
  CPmcThreadStaticsRegistry registry;
  // The three reservations take offsets 0, 8 and 16, ending at 80, which is the size the zero
  // checks below use.
  const uint64_t counter = statics.allocate(8);
  const uint64_t pointer = statics.allocate(8);
  const uint64_t plain = statics.allocate(64);
  // Static because the record keeps only a pointer to the value and reads it at every init_thread.
  static const uint64_t kInitial = 0x1122334455667788u;
  CPmcThreadStaticPointer counterRecord(&statics, counter, &kInitial);
  CPmcThreadStaticPointer pointerRecord(&statics, pointer, nullptr);
  ASSERT_EQ(registry.add(&counterRecord), 0);
  ASSERT_EQ(registry.add(&pointerRecord), 0);
  EXPECT_EQ(registry.count(), 2u);
  EXPECT_EQ(registry.add(nullptr), -2);

  registry.init_thread();
  auto* mine = static_cast<uint64_t*>(statics.get(counter));
  ASSERT_NE(mine, nullptr);
  EXPECT_EQ(*mine, kInitial);
  *mine = 7;

  // Starts at a value that neither a zeroed block nor the initial value would give.
  uint64_t seen = 1;
  bool zeroElsewhere = false;
  std::thread other([&] {
    // A new thread's block reads as zero until init_thread puts values in.
    zeroElsewhere = AllZero(statics.get(0), 80);
    registry.init_thread();
    seen = *static_cast<uint64_t*>(statics.get(counter));
    // Has to run on this thread: the manager's destructor frees only the block of the thread that
    // destroys it.
    registry.release_thread(&statics);
  });
  // Joining first makes the thread's writes to the captured variables visible to the checks below.
  other.join();
  EXPECT_TRUE(zeroElsewhere);
  EXPECT_EQ(seen, kInitial);
  EXPECT_EQ(*mine, 7u) << "the other thread has a copy of its own";
  // No record covers this range, so init_thread left it zero.
  EXPECT_TRUE(AllZero(statics.get(plain), 64));

  // After release_thread the next access starts from a fresh zeroed block.
  registry.release_thread(&statics);
  // The counter reads 0 here, not kInitial, because init_thread has not run again. The pointer in
  // mine refers to the freed block and must not be used any more.
  EXPECT_TRUE(AllZero(statics.get(0), 80));
}

TEST_F(ThreadStaticsTest, ProcessWideManagerAndShutdown) {
  CPmcThreadStatics* statics = CPmcThreadStatics::instance();
  ASSERT_NE(statics, nullptr);
  EXPECT_EQ(CPmcThreadStatics::instance(), statics);
  CPmcThreadStaticsRegistry* registry = CPmcThreadStaticsRegistry::instance();
  ASSERT_NE(registry, nullptr);
  const uint64_t offset = statics->allocate(8);
  // Makes a block for this thread, so the shutdown has one to free.
  ASSERT_NE(statics->get(offset), nullptr);
  pmc_thread_statics_shutdown();
  // Made afresh on the next use.
  CPmcThreadStatics* again = CPmcThreadStatics::instance();
  ASSERT_NE(again, nullptr);
  // Offset 0 shows a new manager, since the old one had already given out 8 bytes. Comparing
  // addresses would prove nothing, as the heap may reuse the old one.
  EXPECT_EQ(again->allocate(8), 0u);
}

}  // namespace
