#pragma once
// Text measured as the platform measures it for drawing: a test states the
// widths and heights it expects through these instead of numbers of its own.

#include <windows.h>

#include <string>

namespace ottest {

// Width and cell height of `text` in the font on a screen context.
inline SIZE MeasureText(const LOGFONTW& logFont, const std::u16string& text) {
  HDC dc = CreateCompatibleDC(nullptr);
  HFONT font = CreateFontIndirectW(&logFont);
  HGDIOBJ old = SelectObject(dc, font);
  SIZE size{};
  TEXTMETRICW metrics{};
  if (!GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size) ||
      !GetTextMetricsW(dc, &metrics))
    size = SIZE{-1, -1};
  else
    size.cy = metrics.tmHeight;
  SelectObject(dc, old);
  DeleteObject(font);
  DeleteDC(dc);
  return size;
}

// The same in the menu font.
inline SIZE MeasureMenuText(const std::u16string& text) {
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof(metrics);
  SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0);
  return MeasureText(metrics.lfMenuFont, text);
}

}  // namespace ottest
