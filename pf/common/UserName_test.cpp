/*
 * Sets the machine's user name to one with a space and then to one of UNLEN characters, the
 * Windows limit, and expects both back whole in place of the variable's old text.
 */
#include "pf/common/UserName.h"

#include <gtest/gtest.h>

#include <windows.h>
#include "tests/support/MachineRoot.h"

namespace {

class UserNameTest : public ottest::MachineRootTest {};

TEST_F(UserNameTest, AnswersTheLogonNameOfTheMachine) {
  ASSERT_TRUE(pal::SetUserNameSetting(W("Ada Lovelace")));
  WString name = W("before");
  ASSERT_TRUE(Otpf::GetCurrentUserName(name));
  EXPECT_EQ(name, W("Ada Lovelace"));

  const WString longest(UNLEN, u'u');
  ASSERT_TRUE(pal::SetUserNameSetting(longest.c_str()));
  ASSERT_TRUE(Otpf::GetCurrentUserName(name));
  EXPECT_EQ(name, longest);
}

}  // namespace
