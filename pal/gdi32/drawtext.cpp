// DrawTextW measures text with fixed metrics: the stand-in draws no pixels
// on a display, and layouts that pad or wrap by measure must come out the
// same on every machine. A printer context measures (DT_CALCRECT) with the
// font it prints with, line by line.

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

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

// The lines of a text as DrawTextW lays them out in its fixed metrics: at
// line feeds (unless single-line) and, with DT_WORDBREAK, at the last space
// that keeps a line within `columns` characters (a longer word keeps its
// own line).
std::vector<std::pair<size_t, size_t>> LayOutLines(LPCWSTR text, size_t count, UINT format, LONG columns) {
  std::vector<std::pair<size_t, size_t>> lines;  // start, length
  const auto addParagraph = [&](size_t start, size_t end) {
    if (end > start && text[end - 1] == u'\r') --end;
    if (!(format & DT_WORDBREAK) || static_cast<LONG>(end - start) <= columns) {
      lines.emplace_back(start, end - start);
      return;
    }
    size_t at = start;
    while (at < end) {
      if (static_cast<LONG>(end - at) <= columns) {
        lines.emplace_back(at, end - at);
        break;
      }
      size_t cut = at + static_cast<size_t>(columns);
      while (cut > at && text[cut] != u' ') --cut;
      if (cut == at) {
        // A word longer than the line: up to the next space.
        cut = at + static_cast<size_t>(columns);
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
    return lines * lineHeight;
  }
  pal::gdi::Record(hdc, pal::GdiCall{"DrawTextW", {static_cast<LONG_PTR>(format)}, *lprc, WString(lpchText, count)});
  const LONG columns = std::max<LONG>(1, (lprc->right - lprc->left) / advance);
  const std::vector<std::pair<size_t, size_t>> laid = LayOutLines(lpchText, count, format, columns);
  // Inside a path bracket each line adds its characters' outlines; a line
  // that starts below the rectangle is clipped away unless DT_NOCLIP.
  std::shared_ptr<pal::gdi::DcState> state = pal::gdi::StateOf(hdc);
  if (state && state->path == pal::gdi::DcState::PathState::Open) {
    LONG top = lprc->top;
    for (const auto& [start, length] : laid) {
      if (!(format & DT_NOCLIP) && top >= lprc->bottom) break;
      if (length != 0 && !TextOutW(hdc, lprc->left, top, lpchText + start, static_cast<int>(length))) return 0;
      top += lineHeight;
    }
  }
  return static_cast<LONG>(laid.size()) * lineHeight;
}
