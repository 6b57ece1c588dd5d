// DrawTextW lays text out in the metrics of the font it draws with: the
// realised face's advances and cell (GetTextExtentPoint32W and
// GetTextMetricsW), on a printer context and a screen context alike, so that
// what is measured is what a path bracket or the device receives.

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

#include <winbase.h>
#include <windows.h>
#include "pal/gdi32/drawing_internal.h"

namespace {

LONG Width(HDC hdc, LPCWSTR text, size_t length, bool& ok) {
  SIZE extent{};
  if (length != 0 && !GetTextExtentPoint32W(hdc, text, static_cast<int>(length), &extent)) ok = false;
  return extent.cx;
}

// The lines of a text as DrawTextW lays them out: at line feeds (unless
// single-line) and, with DT_WORDBREAK, at the last space that keeps a line
// within `room` pixels (a longer word keeps its own line).
std::vector<std::pair<size_t, size_t>> LayOutLines(HDC hdc, LPCWSTR text, size_t count, UINT format, LONG room,
                                                   bool& ok) {
  std::vector<std::pair<size_t, size_t>> lines;  // start, length
  const auto addParagraph = [&](size_t start, size_t end) {
    if (end > start && text[end - 1] == u'\r') --end;
    if (!(format & DT_WORDBREAK) || Width(hdc, text + start, end - start, ok) <= room) {
      lines.emplace_back(start, end - start);
      return;
    }
    size_t at = start;
    while (at < end && ok) {
      if (Width(hdc, text + at, end - at, ok) <= room) {
        lines.emplace_back(at, end - at);
        break;
      }
      // The last space whose text before it still fits.
      size_t cut = at;
      for (size_t i = at + 1; i < end; ++i)
        if (text[i] == u' ' && Width(hdc, text + at, i - at, ok) <= room) cut = i;
      if (cut == at) {
        // A word longer than the line: up to the next space.
        cut = at + 1;
        while (cut < end && text[cut] != u' ') ++cut;
      }
      lines.emplace_back(at, cut - at);
      at = cut;
      while (at < end && text[at] == u' ') ++at;
    }
  };
  size_t start = 0;
  for (size_t i = 0; i < count; ++i)
    if (text[i] == u'\n' && !(format & DT_SINGLELINE)) {
      addParagraph(start, i);
      start = i + 1;
    }
  addParagraph(start, count);
  return lines;
}

}  // namespace

int DrawTextW(HDC hdc, LPCWSTR lpchText, int cchText, LPRECT lprc, UINT format) {
  if (!pal::gdi::IsLiveDc(hdc) || lprc == nullptr || (lpchText == nullptr && cchText != 0)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  size_t count = cchText < 0 ? std::char_traits<WCHAR>::length(lpchText) : static_cast<size_t>(cchText);
  TEXTMETRICW metrics{};
  if (!GetTextMetricsW(hdc, &metrics)) return 0;
  const LONG lineHeight = metrics.tmHeight + ((format & DT_EXTERNALLEADING) != 0 ? metrics.tmExternalLeading : 0);
  bool ok = true;
  const LONG room = (format & DT_CALCRECT) != 0 && (format & DT_WORDBREAK) != 0 && lprc->right <= lprc->left
                        ? 0x7FFFFFFF
                        : lprc->right - lprc->left;
  const std::vector<std::pair<size_t, size_t>> laid = LayOutLines(hdc, lpchText, count, format, room, ok);
  if (!ok) return 0;
  const LONG height = static_cast<LONG>(laid.size()) * lineHeight;
  if (format & DT_CALCRECT) {
    LONG widest = 0;
    for (const auto& [start, length] : laid) widest = std::max(widest, Width(hdc, lpchText + start, length, ok));
    if (!ok) return 0;
    lprc->right = lprc->left + widest;
    lprc->bottom = lprc->top + height;
    return height;
  }
  pal::gdi::Record(hdc, pal::GdiCall{"DrawTextW", {static_cast<LONG_PTR>(format)}, *lprc, WString(lpchText, count)});
  // Inside a path bracket each line adds its characters' outlines, placed
  // as the format aligns it; a line that starts below the rectangle is
  // clipped away unless DT_NOCLIP.
  std::shared_ptr<pal::gdi::DcState> state = pal::gdi::StateOf(hdc);
  if (state && state->path == pal::gdi::DcState::PathState::Open) {
    LONG top = lprc->top;
    if ((format & DT_SINGLELINE) != 0 && (format & DT_VCENTER) != 0)
      top = lprc->top + (lprc->bottom - lprc->top - lineHeight) / 2;
    else if ((format & DT_SINGLELINE) != 0 && (format & DT_BOTTOM) != 0)
      top = lprc->bottom - lineHeight;
    for (const auto& [start, length] : laid) {
      if (!(format & DT_NOCLIP) && top >= lprc->bottom) break;
      if (length != 0) {
        const LONG width = Width(hdc, lpchText + start, length, ok);
        LONG left = lprc->left;
        if (format & DT_CENTER) left += (lprc->right - lprc->left - width) / 2;
        else if (format & DT_RIGHT) left = lprc->right - width;
        if (!ok || !TextOutW(hdc, left, top, lpchText + start, static_cast<int>(length))) return 0;
      }
      top += lineHeight;
    }
  }
  return height;
}
