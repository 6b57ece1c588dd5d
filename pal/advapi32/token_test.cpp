/*
 * Exercises tokens through the public calls: the level a process token reports, impersonation
 * confined to one thread, and the right needed to query. IntegrityOf does the two-step read for
 * the first two. The level and the impersonation outlive a test, so each test that changes them
 * puts them back.
 */
#include <gtest/gtest.h>

#include <thread>

#include <windows.h>

namespace {

// Probes with no buffer for the size, then reads for real and returns the SID's last
// sub-authority, which is the RID. The token needs TOKEN_QUERY.
DWORD IntegrityOf(HANDLE token) {
  DWORD needed = 0;
  EXPECT_FALSE(GetTokenInformation(token, TokenIntegrityLevel, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  std::vector<BYTE> buffer(needed);
  DWORD written = 0;
  EXPECT_TRUE(GetTokenInformation(token, TokenIntegrityLevel, buffer.data(), needed, &written));
  EXPECT_EQ(written, needed);
  auto* label = reinterpret_cast<TOKEN_MANDATORY_LABEL*>(buffer.data());
  EXPECT_TRUE(IsValidSid(label->Label.Sid));
  UCHAR count = *GetSidSubAuthorityCount(label->Label.Sid);
  EXPECT_EQ(count, 1);
  return *GetSidSubAuthority(label->Label.Sid, count - 1u);
}

TEST(Token, ProcessTokenCarriesTheIntegrityLevel) {
  HANDLE token = nullptr;
  ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
  EXPECT_EQ(IntegrityOf(token), SECURITY_MANDATORY_MEDIUM_RID);
  EXPECT_TRUE(CloseHandle(token));

  pal::SetProcessIntegrityLevel(SECURITY_MANDATORY_LOW_RID);
  ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
  EXPECT_EQ(IntegrityOf(token), SECURITY_MANDATORY_LOW_RID);
  EXPECT_TRUE(CloseHandle(token));
  // The level is process-wide, so leaving it low would affect tests that run later.
  pal::SetProcessIntegrityLevel(SECURITY_MANDATORY_MEDIUM_RID);
  // Closed tokens are gone.
  DWORD needed = 0;
  // The variable still holds the closed handle's value, and nothing has been opened since.
  EXPECT_FALSE(GetTokenInformation(token, TokenIntegrityLevel, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST(Token, ThreadTokenOnlyWhileImpersonating) {
  HANDLE token = nullptr;
  SetLastError(0);
  EXPECT_FALSE(OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &token));
  EXPECT_EQ(GetLastError(), ERROR_NO_TOKEN);

  pal::ImpersonateIntegrityLevel(SECURITY_MANDATORY_HIGH_RID);
  ASSERT_TRUE(OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &token));
  EXPECT_EQ(IntegrityOf(token), SECURITY_MANDATORY_HIGH_RID);
  CloseHandle(token);
  // Impersonation belongs to the thread.
  BOOL otherOpened = TRUE;
  // The join makes otherOpened ready to read before the check.
  std::thread([&] {
    HANDLE other = nullptr;
    otherOpened = OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &other);
  }).join();
  EXPECT_FALSE(otherOpened);
  EXPECT_TRUE(RevertToSelf());
  EXPECT_FALSE(OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &token));
}

TEST(Token, QueryNeedsTheRight) {
  HANDLE token = nullptr;
  // TOKEN_DUPLICATE does not include TOKEN_QUERY, so even the size probe is denied.
  ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_DUPLICATE, &token));
  DWORD needed = 0;
  EXPECT_FALSE(GetTokenInformation(token, TokenIntegrityLevel, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  CloseHandle(token);
  EXPECT_FALSE(OpenProcessToken(reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(0x1234)), TOKEN_QUERY, &token));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

}  // namespace
