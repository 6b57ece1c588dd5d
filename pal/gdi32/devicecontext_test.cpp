#include "pal/gdi32/devicecontext.h"

#include <gtest/gtest.h>

#include <windows.h>

namespace {

TEST(DeviceContext, AnswersTheDisplayResolution) {
  pal::SetDisplayDpi(144, 120);
  HDC screen = GetDC(nullptr);
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSX), 144);
  EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSY), 120);
  HDC memory = CreateCompatibleDC(screen);
  EXPECT_EQ(GetDeviceCaps(memory, LOGPIXELSY), 120);
  EXPECT_EQ(GetDeviceCaps(memory, 9999), 0);
  EXPECT_TRUE(DeleteDC(memory));
  EXPECT_EQ(ReleaseDC(nullptr, screen), 1);
  pal::SetDisplayDpi(96, 96);
}

TEST(DeviceContext, StaleOrMismatchedHandlesFail) {
  HDC screen = GetDC(nullptr);
  EXPECT_FALSE(DeleteDC(screen));  // a window's DC is released, not deleted
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_EQ(ReleaseDC(nullptr, screen), 1);
  EXPECT_EQ(ReleaseDC(nullptr, screen), 0);
  EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSX), 0);
  EXPECT_EQ(CreateCompatibleDC(screen), nullptr);
  EXPECT_NE(CreateCompatibleDC(nullptr), nullptr);
}

}  // namespace
