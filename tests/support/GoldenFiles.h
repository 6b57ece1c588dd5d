#pragma once
// The walk of a folder of golden files: each <case>.case beside the bytes
// it must give, <case> plus the expected extension. A test reads the case
// and makes its bytes; the walk compares them. OT_GOLDEN_REWRITE=1 writes
// the bytes made back instead, for a change of the format: the diff of the
// folder is then the review.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace ottest {

// `make(case path, bytes out)` answers false for a case it could not read
// (it reports why); `show(bytes)` makes bytes readable in a failure.
template <class Make, class Show>
void CheckGoldenFiles(const std::filesystem::path& folder, const std::string& expectedExtension, Make make,
                      Show show) {
  int cases = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().extension() != ".case") continue;
    SCOPED_TRACE(entry.path().filename().string());
    std::string actual;
    if (!make(entry.path(), actual)) continue;
    std::filesystem::path expectedPath = entry.path();
    expectedPath.replace_extension(expectedExtension);
    std::ifstream in(expectedPath, std::ios::binary);
    const char* rewrite = std::getenv("OT_GOLDEN_REWRITE");
    const bool rewriting = rewrite != nullptr && *rewrite == '1';
    if (!in && !rewriting) {
      ADD_FAILURE() << "no " << expectedPath;
      continue;
    }
    const std::string expected((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (rewriting && actual != expected) {
      in.close();
      std::ofstream(expectedPath, std::ios::binary | std::ios::trunc) << actual;
      continue;
    }
    EXPECT_EQ(actual, expected) << "expected:\n" << show(expected) << "\nactual:\n" << show(actual);
    ++cases;
  }
  EXPECT_GT(cases, 0) << "no cases in " << folder;
}

}  // namespace ottest
