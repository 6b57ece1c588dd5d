/*
 * Checks the core kind's start value and its fall-back rule.
 */
#include "pf/common/CoreKind.h"

#include <gtest/gtest.h>

namespace Otpf {
namespace {

TEST(CoreKind, StartsUnknownAndAnOwnersKindWinsOverTheProcessWideOne) {
  EXPECT_EQ(GetCoreKind(), kCoreKindUnknown);
  SetCoreKind(kCoreKindPostScript);
  EXPECT_EQ(ResolveCoreKind(kCoreKindNotGiven), kCoreKindPostScript);
  EXPECT_EQ(ResolveCoreKind(kCoreKindUnidrv), kCoreKindUnidrv);
  // Puts the load-time value back, which the first check needs if the test is repeated.
  SetCoreKind(kCoreKindUnknown);
}

}  // namespace
}  // namespace Otpf
