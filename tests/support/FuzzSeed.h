#pragma once
// A fuzz target's seed made by the product's own code: the test makes the
// bytes and compares them with testdata/fuzz/<target>/<seed>, so a change of
// what the product sends shows as a seed to rewrite. OT_GOLDEN_REWRITE=1
// writes the bytes made instead; the diff of the folder is the review.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <windows.h>
#include "tests/support/MachineRoot.h"

namespace ottest {

inline void CheckFuzzSeed(const std::string& target, const std::string& seed, const std::vector<BYTE>& made) {
  const std::string path = SourceDir() + "/testdata/fuzz/" + target + "/" + seed;
  const char* rewrite = std::getenv("OT_GOLDEN_REWRITE");
  if (rewrite != nullptr && *rewrite == '1') {
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(made.data()), static_cast<std::streamsize>(made.size()));
    return;
  }
  std::ifstream in(path, std::ios::binary);
  ASSERT_TRUE(in) << "no seed " << path;
  const std::vector<BYTE> kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(kept, made) << path << " is not what the product makes now: rewrite it with OT_GOLDEN_REWRITE=1";
}

}  // namespace ottest
