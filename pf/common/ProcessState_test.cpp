#include "pf/common/ProcessState.h"

#include <gtest/gtest.h>

#include <string>

namespace Otpf {
namespace {

std::string g_processStateReleases;

void ReleaseProcessStateA() { g_processStateReleases += "A"; }
void ReleaseProcessStateB() { g_processStateReleases += "B"; }
// Made again while it is released, as state that a release uses is.
void ReleaseProcessStateAgain() {
  g_processStateReleases += "C";
  RegisterProcessStateRelease(&ReleaseProcessStateA);
}

TEST(ProcessState, ReleasesEachPieceOnceLastMadeFirstAndTakesItAgainAfter) {
  ReleaseProcessState();  // whatever earlier tests made
  g_processStateReleases.clear();
  RegisterProcessStateRelease(&ReleaseProcessStateA);
  RegisterProcessStateRelease(&ReleaseProcessStateB);
  RegisterProcessStateRelease(&ReleaseProcessStateA);
  RegisterProcessStateRelease(nullptr);
  ReleaseProcessState();
  EXPECT_EQ(g_processStateReleases, "BA");
  ReleaseProcessState();
  EXPECT_EQ(g_processStateReleases, "BA");

  RegisterProcessStateRelease(&ReleaseProcessStateAgain);
  ReleaseProcessState();
  EXPECT_EQ(g_processStateReleases, "BAC");
  ReleaseProcessState();
  EXPECT_EQ(g_processStateReleases, "BACA");
}

}  // namespace
}  // namespace Otpf
