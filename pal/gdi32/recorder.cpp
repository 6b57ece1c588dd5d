// The recording device contexts: display and memory contexts keep their
// drawing calls, and a window keeps those of its last paint.

#include "pal/gdi32/recorder.h"

#include <map>
#include <mutex>
#include <utility>

#include "pal/base/immortal.h"
#include "pal/gdi32/devicecontext_internal.h"
#include "pal/gdi32/drawing_internal.h"

namespace {

// Keeps drawing calls in two places: a list inside each recording context's DcState, and a
// process-wide map holding one list per window. The setters and FillRect check their arguments,
// then go through Record, which appends to the context's list. KeepPaint copies that list into the
// map under the window, and RecordedCalls and LastPaint hand out copies. The one mutex in the
// store guards the map and the call lists of the contexts alike.
struct PaintStore {
  std::mutex lock;
  std::map<HWND, std::vector<pal::GdiCall>> paints;

  static PaintStore& Get() {
    static pal::detail::Immortal<PaintStore> store;
    return store.Get();
  }
};

}  // namespace

namespace pal::gdi {

void Record(HDC hdc, GdiCall call) {
  if (!RecordsDrawing(hdc)) return;
  const std::shared_ptr<DcState> state = StateOf(hdc);
  if (!state) return;
  PaintStore& store = PaintStore::Get();
  std::lock_guard guard(store.lock);
  state->calls.push_back(std::move(call));
}

void KeepPaint(HWND window, HDC hdc) {
  KeepPaintRaster(window, hdc);
  // The list is copied before the lock is taken below, because RecordedCalls locks the same
  // non-recursive mutex and would deadlock inside it.
  std::vector<GdiCall> calls = RecordedCalls(hdc);
  PaintStore& store = PaintStore::Get();
  std::lock_guard guard(store.lock);
  // Assignment replaces the window's earlier list, so paints do not add up; a context that records
  // nothing leaves an empty list.
  store.paints[window] = std::move(calls);
}

}  // namespace pal::gdi

namespace pal {

std::vector<GdiCall> RecordedCalls(HDC hdc) {
  if (!gdi::RecordsDrawing(hdc)) return {};
  const std::shared_ptr<gdi::DcState> state = gdi::StateOf(hdc);
  if (!state) return {};
  PaintStore& store = PaintStore::Get();
  std::lock_guard guard(store.lock);
  // The copy is made before the guard unlocks, so the caller's list is unaffected by later calls.
  return state->calls;
}

std::vector<GdiCall> LastPaint(HWND window) {
  PaintStore& store = PaintStore::Get();
  std::lock_guard guard(store.lock);
  const auto it = store.paints.find(window);
  return it != store.paints.end() ? it->second : std::vector<GdiCall>{};
}

}  // namespace pal

namespace {

// The member pointer picks which DcState field is swapped. Without a state, `failed` comes back
// and nothing is recorded.
template <class Field>
Field DcExchange(HDC hdc, Field pal::gdi::DcState::*field, Field value, Field failed, const char* name) {
  const std::shared_ptr<pal::gdi::DcState> state = pal::gdi::StateOf(hdc);
  if (!state) return failed;
  const Field old = std::exchange((*state).*field, value);
  pal::gdi::Record(hdc, pal::GdiCall{name, {static_cast<LONG_PTR>(value)}, {}, {}});
  return old;
}

template <class Field>
Field DcRead(HDC hdc, Field pal::gdi::DcState::*field, Field failed) {
  const std::shared_ptr<pal::gdi::DcState> state = pal::gdi::StateOf(hdc);
  return state ? (*state).*field : failed;
}

}  // namespace

int SetBkMode(HDC hdc, int mode) {
  if (mode != TRANSPARENT && mode != OPAQUE) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return DcExchange(hdc, &pal::gdi::DcState::bkMode, mode, 0, "SetBkMode");
}

int GetBkMode(HDC hdc) { return DcRead(hdc, &pal::gdi::DcState::bkMode, 0); }

int SetStretchBltMode(HDC hdc, int mode) {
  if (mode < BLACKONWHITE || mode > HALFTONE) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const int before = DcExchange(hdc, &pal::gdi::DcState::stretchMode, mode, 0, "SetStretchBltMode");
  // Accepted modes start at 1, so a 0 here stands for a handle without a state.
  if (before == 0) SetLastError(ERROR_INVALID_PARAMETER);
  return before;
}

int GetStretchBltMode(HDC hdc) { return DcRead(hdc, &pal::gdi::DcState::stretchMode, 0); }

COLORREF SetBkColor(HDC hdc, COLORREF color) {
  return DcExchange(hdc, &pal::gdi::DcState::bkColor, color, CLR_INVALID, "SetBkColor");
}

COLORREF GetBkColor(HDC hdc) { return DcRead(hdc, &pal::gdi::DcState::bkColor, CLR_INVALID); }

COLORREF GetTextColor(HDC hdc) { return DcRead(hdc, &pal::gdi::DcState::textColor, CLR_INVALID); }

int FillRect(HDC hDC, const RECT* lprc, HBRUSH hbr) {
  if (lprc == nullptr || !pal::gdi::IsLiveDc(hDC)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // A brush value of 1 to 31 is a system colour index plus one.
  const auto value = reinterpret_cast<ULONG_PTR>(hbr);
  // For example, a value of 6 becomes GetSysColorBrush(5), the COLOR_WINDOW brush. This must
  // precede ReadBrush, which needs a real handle; 0 stays null and is refused below.
  if (value >= 1 && value <= 31) hbr = GetSysColorBrush(static_cast<int>(value - 1));
  pal::gdi::BrushInfo brush;
  if (hbr == nullptr || !pal::gdi::ReadBrush(hbr, brush)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  // The recorded handle is the one after the system colour replacement, not the small index the
  // caller passed.
  pal::gdi::Record(hDC, pal::GdiCall{"FillRect",
                                     {reinterpret_cast<LONG_PTR>(hbr), static_cast<LONG_PTR>(brush.color)},
                                     *lprc,
                                     {}});
  if (pal::gdi::RecordsDrawing(hDC)) {
    const bool pattern = (brush.style == BS_PATTERN || brush.style == BS_DIBPATTERNPT) && !brush.patternBits.empty();
    // A pattern brush without bits, or one RasterPatternFill turns down, is filled solid with
    // brush.color instead.
    if (!pattern || !pal::gdi::RasterPatternFill(hDC, *lprc, brush))
      pal::gdi::RasterPatBlt(hDC, *lprc, brush.color, PATCOPY);
  }
  return 1;
}
