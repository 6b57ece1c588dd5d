#include "render/output/rzl/PrinterMemPool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "render/output/rzl/RzlWriter.h"
#include "tests/support/OutputEngineDouble.h"

namespace {

using namespace Otrender;

uint64_t Allocate(PrinterMemPool* pool, int16_t glyph, uint32_t size) {
  uint64_t address = ~uint64_t{0};
  EXPECT_EQ(PmemAlloc(pool, &address, glyph, 1, 1, size), kPmemOk);
  return address;
}

TEST(PrinterMemPool, SizesAndFirstAddresses) {
  std::unique_ptr<PrinterMemPool> pool;
  ASSERT_EQ(PmemCreate(pool, 1000), kPmemOk);
  EXPECT_EQ(pool->size, 960u);
  uint64_t address = 0;
  EXPECT_EQ(PmemFind(1, 1, 1, &address, 960, 0, pool.get()), kPmemNoRoom);
  EXPECT_EQ(PmemFind(1, 1, 1, &address, 960, 1, pool.get()), kPmemNoRoom);
  // One byte takes a whole unit, at the top end of the free block.
  EXPECT_EQ(PmemFind(1, 1, 1, &address, 1, 0, pool.get()), kPmemOk);
  EXPECT_EQ(address, 960u - 64);
  EXPECT_EQ(Allocate(pool.get(), 1, 1), 960u - 64);
  EXPECT_EQ(Allocate(pool.get(), 2, 64), 960u - 128);
  ASSERT_EQ(pool->blocks.size(), 3u);
  EXPECT_EQ(pool->blocks.front().size, 960u - 128);
  EXPECT_EQ(PmemLookup(pool.get(), 1, 1, 1, &address), kPmemOk);
  EXPECT_EQ(address, 960u - 64);
  EXPECT_EQ(pool->blocks.back().glyphKey, 1);  // a hit becomes the most recent
  EXPECT_EQ(PmemLookup(pool.get(), 3, 1, 1, &address), kPmemNoRoom);
  EXPECT_EQ(PmemLookup(pool.get(), 0, 0, 0, &address), kPmemNoRoom);  // free blocks are nobody's
  EXPECT_EQ(PmemDestroy(pool), kPmemOk);
  EXPECT_EQ(PmemDestroy(pool), kPmemNoRoom);
}

TEST(PrinterMemPool, WithoutABlockLargeEnoughTheLeastRecentGrowsByItsNeighbours) {
  std::unique_ptr<PrinterMemPool> pool;
  ASSERT_EQ(PmemCreate(pool, 256), kPmemOk);
  EXPECT_EQ(Allocate(pool.get(), 1, 64), 192u);
  EXPECT_EQ(Allocate(pool.get(), 2, 64), 128u);
  EXPECT_EQ(Allocate(pool.get(), 3, 64), 64u);
  uint64_t address = 99;
  EXPECT_EQ(PmemFind(4, 1, 1, &address, 128, 0, pool.get()), kPmemOk);
  EXPECT_EQ(address, 0u);
  EXPECT_EQ(Allocate(pool.get(), 4, 128), 0u);
  EXPECT_EQ(PmemLookup(pool.get(), 3, 1, 1, &address), kPmemNoRoom);  // its block was taken
  EXPECT_EQ(PmemLookup(pool.get(), 1, 1, 1, &address), kPmemOk);
  EXPECT_EQ(address, 192u);
  EXPECT_EQ(pool->blocks.size(), 3u);
}

TEST(PrinterMemPool, TheWriterFindsAndResetsItsGlyphMemory) {
  ottest::OutputEngineDouble engine;
  engine.properties[1343] = 0;
  auto writer = RzlCreateWriter(engine, engine, 4096);
  ASSERT_NE(writer, nullptr);
  EXPECT_EQ(RzlFindGlyphMemory(writer.get(), 5, 1, 1, 100, 0), 4096 - 128);
  EXPECT_EQ(RzlFindGlyphMemory(writer.get(), 5, 1, 1, 100, 1), 4096 - 128);
  EXPECT_EQ(RzlFindGlyphMemory(writer.get(), 5, 1, 1, 4096, 1), -1);
  ASSERT_EQ(RzlResetState(writer.get()), 0);  // a page start recreates the pool
  uint64_t address = 0;
  EXPECT_EQ(PmemLookup(writer->pool.get(), 5, 1, 1, &address), kPmemNoRoom);
  // With an add-in value the writer has no pool.
  engine.properties[1343] = 2;
  auto addin = RzlCreateWriter(engine, engine, 4096);
  ASSERT_NE(addin, nullptr);
  EXPECT_EQ(addin->poolPresent, 0);
  EXPECT_EQ(RzlFindGlyphMemory(addin.get(), 5, 1, 1, 100, 0), -1);
}

// The pool against a plain model: every allocation lands at its dry run's
// address, the blocks cover the pool without overlap, and a glyph is found
// at its address until a later allocation takes any of its bytes.
TEST(PrinterMemPool, RandomUseAgreesWithAPlainModel) {
  const char* env = std::getenv("OT_STRESS_ROUNDS");
  const int rounds = env ? std::max(1, std::atoi(env)) : 20;
  for (int round = 0; round < rounds; ++round) {
    std::mt19937 random(static_cast<unsigned>(round * 7919 + 13));
    const uint32_t requested = 256 + random() % 8192;
    std::unique_ptr<PrinterMemPool> pool;
    ASSERT_EQ(PmemCreate(pool, requested), kPmemOk);
    ASSERT_EQ(pool->size, requested / 64 * 64);
    struct Held {
      uint64_t address;
      uint64_t size;
    };
    std::map<int16_t, Held> model;  // glyphs that keep their bytes
    int16_t nextGlyph = 1;
    for (int step = 0; step < 300; ++step) {
      SCOPED_TRACE(testing::Message() << "round " << round << " step " << step);
      const unsigned op = random() % 10;
      if (op < 6) {
        const uint32_t size = 1 + random() % (pool->size / 3 + 1);
        uint64_t dry = 0;
        const int dryResult = PmemFind(0, 0, 0, &dry, size, 0, pool.get());
        const int16_t glyph = nextGlyph++;
        uint64_t address = 0;
        const int result = PmemFind(glyph, 2, 3, &address, size, 1, pool.get());
        ASSERT_EQ(result, dryResult);
        if (result != kPmemOk) continue;
        ASSERT_EQ(address, dry);
        const uint64_t need = (size + 63) / 64 * 64;
        for (auto it = model.begin(); it != model.end();) {
          const bool overlaps = it->second.address < address + need && address < it->second.address + it->second.size;
          it = overlaps ? model.erase(it) : std::next(it);
        }
        model[glyph] = Held{address, need};
      } else if (op < 9 && !model.empty()) {
        auto it = model.begin();
        std::advance(it, random() % model.size());
        uint64_t address = 0;
        // An allocation may also have freed a glyph's block without taking
        // its bytes: a miss is allowed, a wrong address is not.
        if (PmemLookup(pool.get(), it->first, 2, 3, &address) == kPmemOk) {
          ASSERT_EQ(address, it->second.address);
        } else {
          model.erase(it);
        }
      } else {
        ASSERT_EQ(PmemDestroy(pool), kPmemOk);
        ASSERT_EQ(PmemCreate(pool, requested), kPmemOk);
        model.clear();
      }
      // The blocks tile the pool.
      std::vector<std::pair<uint64_t, uint32_t>> tiles;
      for (const PmemBlock& b : pool->blocks) {
        ASSERT_EQ(b.size % 64, 0u);
        ASSERT_GT(b.size, 0u);
        tiles.emplace_back(b.address, b.size);
      }
      std::sort(tiles.begin(), tiles.end());
      uint64_t at = 0;
      for (const auto& [address, size] : tiles) {
        ASSERT_EQ(address, at);
        at += size;
      }
      ASSERT_EQ(at, pool->size);
      // The most recent allocation is always found.
      if (!model.empty()) {
        const auto& newest = *model.rbegin();
        uint64_t address = 0;
        if (newest.first == nextGlyph - 1) {
          ASSERT_EQ(PmemLookup(pool.get(), newest.first, 2, 3, &address), kPmemOk);
          ASSERT_EQ(address, newest.second.address);
        }
      }
    }
  }
}

}  // namespace
