/*
 * Checks device contexts through the public calls: the DPI that display and memory contexts
 * report, the refusal of stale or wrong-kind handles, and the stack of saved drawing attributes.
 * The DPI is shared by the whole process, so the test that changes it sets 96 again at its end.
 */
#include "pal/gdi32/devicecontext.h"

#include <gtest/gtest.h>

#include <windows.h>

namespace {

TEST(DeviceContext, AnswersTheDisplayResolution) {
  // Different values per axis, so that swapped axes would show.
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
  // From here the released handle is used on purpose: it has to stay dead for queries and as a
  // model for a new context.
  EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSX), 0);
  EXPECT_EQ(CreateCompatibleDC(screen), nullptr);
  EXPECT_NE(CreateCompatibleDC(nullptr), nullptr);
}

}  // namespace

namespace {

TEST(DeviceContextState, SaveAndRestoreReturnToTheSavedAttributes) {
  HDC dc = CreateCompatibleDC(nullptr);
  ASSERT_NE(dc, nullptr);
  HPEN pen = CreatePen(PS_SOLID, 3, RGB(1, 2, 3));
  SelectObject(dc, pen);
  SetTextColor(dc, RGB(9, 9, 9));
  const int first = SaveDC(dc);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(SetMapMode(dc, MM_TEXT), MM_TEXT);
  EXPECT_EQ(SetMapMode(dc, 8), 0);  // only MM_TEXT is taken
  // The setters return the former value, so this expects the defaults of a new context.
  EXPECT_EQ(SetTextAlign(dc, TA_BASELINE | TA_CENTER), TA_LEFT | TA_TOP);
  EXPECT_EQ(SetTextAlign(dc, TA_UPDATECP), static_cast<UINT>(GDI_ERROR));
  POINT before{-1, -1};
  EXPECT_TRUE(SetViewportOrgEx(dc, 5, 7, &before));
  EXPECT_EQ(before.x, 0);
  EXPECT_EQ(SetROP2(dc, R2_XORPEN), R2_COPYPEN);
  EXPECT_EQ(SetROP2(dc, 99), 0);
  SelectObject(dc, GetStockObject(HOLLOW_BRUSH));
  SetTextColor(dc, RGB(200, 0, 0));
  EXPECT_EQ(SaveDC(dc), 2);
  SetROP2(dc, R2_BLACK);
  // Back two saves: the first state, and the second save is gone.
  EXPECT_TRUE(RestoreDC(dc, 1));
  EXPECT_EQ(GetTextAlign(dc), TA_LEFT | TA_TOP);
  EXPECT_EQ(GetROP2(dc), R2_COPYPEN);
  EXPECT_EQ(GetTextColor(dc), RGB(9, 9, 9));
  POINT origin{-1, -1};
  EXPECT_TRUE(GetViewportOrgEx(dc, &origin));
  EXPECT_EQ(origin.x, 0);
  EXPECT_TRUE(GetWindowOrgEx(dc, &origin));
  EXPECT_EQ(origin.y, 0);
  // RestoreDC(dc, 1) took save 1 off the stack along with save 2, so a relative restore finds
  // nothing and the next SaveDC counts from 1 again.
  EXPECT_FALSE(RestoreDC(dc, -1));  // nothing saved any more
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(SaveDC(dc), 1);
  EXPECT_TRUE(RestoreDC(dc, -1));
  EXPECT_EQ(SaveDC(nullptr), 0);
  // The pen stays selected through the saves and goes with the context.
  EXPECT_TRUE(DeleteDC(dc));
  EXPECT_TRUE(DeleteObject(pen));
}

}  // namespace
