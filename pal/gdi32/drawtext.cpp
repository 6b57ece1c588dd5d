// DrawTextW measures text with fixed metrics: the stand-in draws no pixels
// on a display, and layouts that pad or wrap by measure must come out the
// same on every machine.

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
