#pragma once
// Stand-in only: what was drawn on a display or memory device context. No
// pixels are made there; each drawing call is kept with its arguments, in
// order, as long as the context lives, and what a window drew between
// BeginPaint and EndPaint stays with the window until it paints again.

#include <string>
#include <vector>

#include <windows.h>

namespace pal {

struct GdiCall {
  std::string name;            // "FillRect", "DrawTextW", "DrawIconEx", "SetTextColor", ...
  std::vector<LONG_PTR> args;  // the numeric arguments in order: handles, colours, positions, flags
  RECT rect{};                 // the rectangle of FillRect and DrawTextW
  WString text;                // the text of DrawTextW
};

// The calls made on a live display or memory context so far; empty for any
// other handle.
std::vector<GdiCall> RecordedCalls(HDC hdc);
// The calls of the window's last paint; empty when it never painted.
std::vector<GdiCall> LastPaint(HWND window);

}  // namespace pal

namespace pal::gdi {

// Keeps a call made on the context when it records (display and memory
// contexts do, printer contexts draw for real).
void Record(HDC hdc, GdiCall call);
// Ends a window's paint: the context's calls become the window's last paint.
void KeepPaint(HWND window, HDC hdc);

}  // namespace pal::gdi
