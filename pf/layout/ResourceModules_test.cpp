// Every test of this program runs on a machine root of its own, and one
// process may run them all: the resource modules the process keeps are freed
// between tests, as unloading the framework frees them, so that no test
// reads another root's modules.

#include <gtest/gtest.h>

#include "pf/layout/ResourceAccess.h"

namespace {

class FreeResourceModules : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override { Otpf::CResourceAccess::FreeAll(); }
};

const bool g_registered = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new FreeResourceModules);
  return true;
}();

}  // namespace
