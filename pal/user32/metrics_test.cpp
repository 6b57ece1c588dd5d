// System metrics, and DrawTextW's measures: those of the font the context
// draws with, line by line.

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

namespace {

// Checks both accepted structure sizes, then the requests that must fail, and last a known and an
// unknown index of GetSystemMetrics.
TEST(SystemMetrics, NonClientMetricsNeedTheirSizeTwice) {
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof(metrics);
  ASSERT_TRUE(SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0));
  EXPECT_EQ(metrics.lfMenuFont.lfHeight, -12);
  EXPECT_EQ(std::u16string(metrics.lfMenuFont.lfFaceName), u"Segoe UI");
  EXPECT_EQ(metrics.cbSize, sizeof(metrics));

  // The older form without the padded border is answered up to its size.
  NONCLIENTMETRICSW old{};
  old.cbSize = sizeof(old) - sizeof(int);
  // A marker just past the declared size: it must still be 77 after the call, which shows that the
  // answer stopped at cbSize.
  old.iPaddedBorderWidth = 77;
  ASSERT_TRUE(SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, old.cbSize, &old, 0));
  EXPECT_EQ(old.iPaddedBorderWidth, 77);
  EXPECT_EQ(old.lfMenuFont.lfHeight, -12);

  struct Case {
    UINT action;
    UINT cbSize;
    UINT uiParam;
  };
  // One fault per case: a size that fits neither layout, a uiParam that differs from cbSize, and
  // an action that is not supported.
  for (const Case& c : {Case{SPI_GETNONCLIENTMETRICS, 100, 100}, Case{SPI_GETNONCLIENTMETRICS, sizeof(metrics), 0},
                        Case{0x1234, sizeof(metrics), sizeof(metrics)}}) {
    NONCLIENTMETRICSW bad{};
    bad.cbSize = c.cbSize;
    // Reset on each round, so that an error left by the previous case cannot satisfy the check.
    SetLastError(0);
    EXPECT_FALSE(SystemParametersInfoW(c.action, c.uiParam, &bad, 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  }
  EXPECT_FALSE(SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), nullptr, 0));
  EXPECT_EQ(GetSystemMetrics(SM_CXMENUCHECK), 15);
  EXPECT_EQ(GetSystemMetrics(12345), 0);
}

// Compares DrawTextW's measures with GetTextExtentPoint32W and GetTextMetricsW on the same
// context, so no pixel widths are written down here.
TEST(SystemMetrics, DrawTextMeasuresInTheFontItDrawsWith) {
  HDC dc = GetDC(nullptr);
  ASSERT_NE(dc, nullptr);
  struct Case {
    LONG fontHeight;  // 0: no font selected
    const WCHAR* text;
    UINT format;
    const WCHAR* widest;  // the widest line
    LONG lines;
  };
  // A line feed starts a second line unless DT_SINGLELINE is given; then the whole string, line
  // feed included, is measured as one. Empty text still counts as one line high.
  const Case cases[] = {
      {0, u"abc", DT_CALCRECT, u"abc", 1},          {-12, u" ", DT_CALCRECT | DT_SINGLELINE, u" ", 1},
      {-20, u"abcd", DT_CALCRECT, u"abcd", 1},      {-12, u"ab\ncdef", DT_CALCRECT, u"cdef", 2},
      {-12, u"WW\nii", DT_CALCRECT, u"WW", 2},     {-12, u"ab\ncdef", DT_CALCRECT | DT_SINGLELINE, u"ab\ncdef", 1},
      {-12, u"", DT_CALCRECT, u"", 1},
  };
  for (const Case& c : cases) {
    HFONT font = nullptr;
    HGDIOBJ old = nullptr;
    if (c.fontHeight != 0) {
      LOGFONTW logFont{};
      logFont.lfHeight = c.fontHeight;
      font = CreateFontIndirectW(&logFont);
      old = SelectObject(dc, font);
    }
    TEXTMETRICW metrics{};
    ASSERT_TRUE(GetTextMetricsW(dc, &metrics));
    SIZE widest{};
    ASSERT_TRUE(GetTextExtentPoint32W(dc, c.widest, static_cast<int>(std::char_traits<WCHAR>::length(c.widest)), &widest));
    // The face's own advances, not one fixed width: two capitals W are
    // wider than the line is high.
    if (c.widest[0] == u'W') {
      EXPECT_GT(widest.cx, metrics.tmHeight);
    }
    // The rectangle starts empty and away from the origin, so the checks can tell a grown right
    // and bottom edge from a moved left one.
    RECT rect{10, 20, 10, 20};
    EXPECT_EQ(DrawTextW(dc, c.text, -1, &rect, c.format), c.lines * metrics.tmHeight);
    EXPECT_EQ(rect.right - rect.left, widest.cx);
    EXPECT_EQ(rect.bottom - rect.top, c.lines * metrics.tmHeight);
    EXPECT_EQ(rect.left, 10);
    if (font != nullptr) {
      // The former font goes back first, because GDI does not delete a font properly while a
      // context has it selected.
      SelectObject(dc, old);
      DeleteObject(font);
    }
  }
  // Without DT_CALCRECT the rectangle stays.
  TEXTMETRICW metrics{};
  ASSERT_TRUE(GetTextMetricsW(dc, &metrics));
  RECT rect{0, 0, 5, 5};
  // The line height is returned even when the text is drawn rather than measured.
  EXPECT_EQ(DrawTextW(dc, u"abc", 3, &rect, 0), metrics.tmHeight);
  EXPECT_EQ(rect.right, 5);
  ReleaseDC(nullptr, dc);
  SetLastError(0);
  // The context has been released by now, so measuring on it must fail with 0 and set the last
  // error.
  EXPECT_EQ(DrawTextW(dc, u"abc", 3, &rect, DT_CALCRECT), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

}  // namespace
