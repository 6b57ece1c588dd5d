/*
 * Hands out device context handles and answers questions about the device behind them. One table
 * under a mutex maps each live handle to its kind, and creation, release and kind checks go
 * through it, so a handle is released just by the call that fits its kind. GetDeviceCaps chooses
 * its answers by that kind: the process-wide DPI with a fixed screen size, or the printer's
 * GDIINFO. Drawing state lives elsewhere under the same handle and is dropped once the handle has
 * left the table.
 */
#include "pal/gdi32/devicecontext.h"

#include "pal/gdi32/devicecontext_internal.h"
#include "pal/gdi32/drawing_internal.h"
#include "pal/gdi32/printerdc.h"
#include "pal/gdi32/raster.h"

#include <atomic>
#include <mutex>
#include <unordered_map>

#include <winbase.h>

namespace {

enum class DcKind { display, memory, printer };

struct DcTable {
  std::mutex lock;
  std::unordered_map<ULONG_PTR, DcKind> live;
  ULONG_PTR next = 0x10;  // never reused, so a stale handle stays invalid
};

DcTable& Table() {
  static DcTable* table = new DcTable;  // outlives static destructors that may release DCs
  return *table;
}

std::atomic<int> g_dpiX{96};
std::atomic<int> g_dpiY{96};

constexpr int kScreenWidth = 1920;
constexpr int kScreenHeight = 1080;

HDC Make(DcKind kind) {
  DcTable& table = Table();
  std::lock_guard guard(table.lock);
  const ULONG_PTR value = table.next;
  table.next += 4;
  table.live.emplace(value, kind);
  return reinterpret_cast<HDC>(value);
}

// Looks up, checks the kind and erases under one lock, so when two threads release the same handle
// one of them gets false.
bool Release(HDC hdc, DcKind kind) {
  DcTable& table = Table();
  std::lock_guard guard(table.lock);
  const auto it = table.live.find(reinterpret_cast<ULONG_PTR>(hdc));
  if (it == table.live.end() || it->second != kind) return false;
  table.live.erase(it);
  return true;
}

bool IsLive(HDC hdc) {
  DcTable& table = Table();
  std::lock_guard guard(table.lock);
  return table.live.count(reinterpret_cast<ULONG_PTR>(hdc)) != 0;
}

bool IsKind(HDC hdc, DcKind kind) {
  DcTable& table = Table();
  std::lock_guard guard(table.lock);
  const auto it = table.live.find(reinterpret_cast<ULONG_PTR>(hdc));
  return it != table.live.end() && it->second == kind;
}

}  // namespace

namespace pal::gdi {

bool IsLiveDc(HDC hdc) { return IsLive(hdc); }

bool RecordsDrawing(HDC hdc) { return IsKind(hdc, DcKind::display) || IsKind(hdc, DcKind::memory); }

bool IsDisplayDc(HDC hdc) { return IsKind(hdc, DcKind::display); }

HDC NewPrinterDcHandle() { return Make(DcKind::printer); }

bool ReleasePrinterDcHandle(HDC hdc) { return Release(hdc, DcKind::printer); }

}  // namespace pal::gdi

int ExtEscape(HDC hdc, int iEscape, int cjInput, LPCSTR lpInData, int cjOutput, LPSTR lpOutData) {
  int answer = 0;
  // False means the handle names no printer context; the check below then tells live display and
  // memory contexts from stale handles.
  if (pal::gdi::PrinterDcEscape(hdc, iEscape, cjInput, lpInData, cjOutput, lpOutData, answer)) return answer;
  if (!IsLive(hdc)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return -1;
  }
  return 0;  // display and memory contexts implement no escape
}

HDC GetDC(HWND hWnd) {
  HDC hdc = Make(DcKind::display);
  if (hWnd != nullptr) {
    if (const std::shared_ptr<pal::gdi::DcState> state = pal::gdi::StateOf(hdc)) state->window = hWnd;
  }
  return hdc;
}

int ReleaseDC(HWND, HDC hDC) {
  if (!pal::gdi::IsDisplayDc(hDC)) return 0;
  // Must run while the handle is still in the table. The result of Release is checked again
  // because another thread may have released the handle in between.
  pal::gdi::KeepDrawnOutsidePaint(hDC);
  if (!Release(hDC, DcKind::display)) return 0;
  pal::gdi::ForgetState(hDC);
  return 1;
}

HDC CreateCompatibleDC(HDC hdc) {
  // Null is accepted. The new context takes nothing from hdc beyond this check.
  if (hdc && !IsLive(hdc)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return Make(DcKind::memory);
}

BOOL DeleteDC(HDC hdc) {
  // A display context matches neither branch, so it is refused here and stays live until
  // ReleaseDC.
  if (Release(hdc, DcKind::memory)) {
    pal::gdi::ForgetState(hdc);
    return TRUE;
  }
  if (pal::gdi::DeletePrinterDc(hdc)) {
    pal::gdi::ForgetState(hdc);
    return TRUE;
  }
  SetLastError(ERROR_INVALID_HANDLE);
  return FALSE;
}

namespace {

// A printer's capabilities as its rendering plug-in gave them to GDI.
int PrinterDeviceCaps(HDC hdc, int index) {
  pal::printcore::CoreDeviceInfo device;
  if (!pal::gdi::GetPrinterDcDevice(hdc, device)) return 0;
  const GDIINFO& gdi = device.gdi;
  switch (index) {
    case TECHNOLOGY: return static_cast<int>(gdi.ulTechnology);
    case HORZSIZE: return static_cast<int>(gdi.ulHorzSize);
    case VERTSIZE: return static_cast<int>(gdi.ulVertSize);
    case HORZRES: return static_cast<int>(gdi.ulHorzRes);
    case VERTRES: return static_cast<int>(gdi.ulVertRes);
    case BITSPIXEL: return static_cast<int>(gdi.cBitsPixel);
    case PLANES: return static_cast<int>(gdi.cPlanes);
    case NUMCOLORS: return static_cast<int>(gdi.ulNumColors);
    case LOGPIXELSX: return static_cast<int>(gdi.ulLogPixelsX);
    case LOGPIXELSY: return static_cast<int>(gdi.ulLogPixelsY);
    case PHYSICALWIDTH: return gdi.szlPhysSize.cx;
    case PHYSICALHEIGHT: return gdi.szlPhysSize.cy;
    case PHYSICALOFFSETX: return gdi.ptlPhysOffset.x;
    case PHYSICALOFFSETY: return gdi.ptlPhysOffset.y;
    default: return 0;
  }
}

}  // namespace

int GetDeviceCaps(HDC hdc, int index) {
  if (!IsLive(hdc)) return 0;
  if (IsKind(hdc, DcKind::printer)) return PrinterDeviceCaps(hdc, index);
  const int dpiX = g_dpiX.load();
  const int dpiY = g_dpiY.load();
  switch (index) {
    case LOGPIXELSX: return dpiX;
    case LOGPIXELSY: return dpiY;
    case HORZRES: return kScreenWidth;
    case VERTRES: return kScreenHeight;
    // Millimetres at 25.4 to the inch, in integers: 1920 pixels at 96 dpi give 487680 / 960 = 508,
    // and 1080 give 274320 / 960 = 285 with the fraction cut off.
    case HORZSIZE: return kScreenWidth * 254 / (dpiX * 10);
    case VERTSIZE: return kScreenHeight * 254 / (dpiY * 10);
    case BITSPIXEL: return 32;
    case PLANES: return 1;
    default: return 0;
  }
}

namespace pal {

void SetDisplayDpi(int dpiX, int dpiY) {
  // Zero or less falls back to 96, which also keeps GetDeviceCaps from dividing by zero.
  g_dpiX = dpiX > 0 ? dpiX : 96;
  g_dpiY = dpiY > 0 ? dpiY : 96;
}

}  // namespace pal
