// DrawTextW measures text with fixed metrics: the stand-in draws no pixels
// on a display, and layouts that pad or wrap by measure must come out the
// same on every machine. A printer context measures (DT_CALCRECT) with the
// font it prints with, line by line.

#include <algorithm>
#include <cstdlib>

#include <winbase.h>
#include <windows.h>
#include "pal/gdi32/drawing_internal.h"

namespace {

// The height of the context's font in pixels; the menu font's 12 when none
// is selected or it gives no height.
LONG FontHeight(HDC hdc) {
  std::shared_ptr<pal::gdi::DcState> state = pal::gdi::StateOf(hdc);
  LOGFONTW font{};
  if (state && state->font != nullptr && GetObjectW(state->font, sizeof(font), &font) == sizeof(font) &&
      font.lfHeight != 0)
    return std::labs(font.lfHeight);
  return 12;
}

}  // namespace

int DrawTextW(HDC hdc, LPCWSTR lpchText, int cchText, LPRECT lprc, UINT format) {
  if (!pal::gdi::IsLiveDc(hdc) || lprc == nullptr || (lpchText == nullptr && cchText != 0)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  size_t count = cchText < 0 ? std::char_traits<WCHAR>::length(lpchText) : static_cast<size_t>(cchText);
  // A printer context measures with the font it prints with.
  pal::gdi::DeviceTarget target;
  TEXTMETRICW metrics{};
  if ((format & DT_CALCRECT) != 0 && pal::gdi::PrinterDcTarget(hdc, target) && GetTextMetricsW(hdc, &metrics)) {
    LONG widest = 0, lines = 0;
    size_t start = 0;
    for (size_t i = 0; i <= count; ++i) {
      if (i < count && !(lpchText[i] == u'\n' && !(format & DT_SINGLELINE))) continue;
      SIZE extent{};
      size_t end = i;
      if (end > start && lpchText[end - 1] == u'\r') --end;
      if (!GetTextExtentPoint32W(hdc, lpchText + start, static_cast<int>(end - start), &extent)) return 0;
      widest = std::max(widest, extent.cx);
      ++lines;
      start = i + 1;
    }
    lprc->right = lprc->left + widest;
    lprc->bottom = lprc->top + lines * metrics.tmHeight;
    return lines * metrics.tmHeight;
  }
  const LONG height = FontHeight(hdc);
  const LONG advance = std::max<LONG>(1, height / 2);
  const LONG lineHeight = height + height / 3;
  LONG widest = 0;
  LONG lines = 1;
  LONG column = 0;
  for (size_t i = 0; i < count; ++i) {
    if (lpchText[i] == u'\n' && !(format & DT_SINGLELINE)) {
      ++lines;
      column = 0;
      continue;
    }
    if (lpchText[i] == u'\r') continue;
    ++column;
    widest = std::max(widest, column);
  }
  if (format & DT_CALCRECT) {
    lprc->right = lprc->left + widest * advance;
    lprc->bottom = lprc->top + lines * lineHeight;
  } else {
    pal::gdi::Record(hdc, pal::GdiCall{"DrawTextW", {static_cast<LONG_PTR>(format)}, *lprc, WString(lpchText, count)});
  }
  return lines * lineHeight;
}
