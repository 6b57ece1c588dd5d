/*
 * Checks per-thread error codes and the mapping of Win32 codes to HRESULTs.
 */
#include <gtest/gtest.h>

#include <thread>

#include <windows.h>

TEST(LastError, IsKeptPerThread) {
  SetLastError(ERROR_FILE_NOT_FOUND);
  // 1234 matches no code expected here, so reading ERROR_SUCCESS later proves that the other
  // thread stored its own value.
  DWORD seenByOther = 1234;
  std::thread other([&] { seenByOther = GetLastError(); SetLastError(ERROR_ACCESS_DENIED); });
  other.join();
  EXPECT_EQ(seenByOther, ERROR_SUCCESS);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST(Hresult, FromWin32) {
  EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_SUCCESS), S_OK);
  EXPECT_EQ(static_cast<uint32_t>(HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)), 0x80070002u);
  EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_OUTOFMEMORY), E_OUTOFMEMORY);
  EXPECT_TRUE(FAILED(E_FAIL));
  EXPECT_TRUE(SUCCEEDED(S_FALSE));
}
