// System metrics of the stand-in's one screen: 96 dpi, the fonts and sizes
// of a standard desktop, the same on every machine.

#include <cstring>

#include <winbase.h>
#include <winuser.h>

namespace {

// The face name is copied with its terminator, since sizeof(kFace) counts it. A negative height
// asks for the height of the characters rather than of the cell: -12 at 96 dpi is 12 * 72 / 96 = 9
// points.
LOGFONTW UiFont(LONG height, LONG weight) {
  LOGFONTW font{};
  font.lfHeight = height;
  font.lfWeight = weight;
  font.lfCharSet = DEFAULT_CHARSET;
  static constexpr WCHAR kFace[] = W("Segoe UI");
  std::memcpy(font.lfFaceName, kFace, sizeof(kFace));
  return font;
}

// The structure without iPaddedBorderWidth, as programs built for older
// systems pass it.
constexpr UINT kOldNonClientMetricsSize = sizeof(NONCLIENTMETRICSW) - sizeof(int);

}  // namespace

BOOL SystemParametersInfoW(UINT uiAction, UINT uiParam, PVOID pvParam, UINT) {
  if (uiAction != SPI_GETNONCLIENTMETRICS || pvParam == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto* metrics = static_cast<NONCLIENTMETRICSW*>(pvParam);
  const UINT size = metrics->cbSize;
  // The caller states the size twice, in cbSize and in uiParam. Both must agree and match one of
  // the two known layouts, because that size decides how many bytes are written back.
  if ((size != sizeof(NONCLIENTMETRICSW) && size != kOldNonClientMetricsSize) || uiParam != size) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  NONCLIENTMETRICSW answer{};
  answer.cbSize = size;
  answer.iBorderWidth = 1;
  answer.iScrollWidth = 17;
  answer.iScrollHeight = 17;
  answer.iCaptionWidth = 36;
  answer.iCaptionHeight = 22;
  answer.lfCaptionFont = UiFont(-12, FW_NORMAL);
  answer.iSmCaptionWidth = 22;
  answer.iSmCaptionHeight = 22;
  answer.lfSmCaptionFont = UiFont(-12, FW_NORMAL);
  answer.iMenuWidth = 19;
  answer.iMenuHeight = 19;
  answer.lfMenuFont = UiFont(-12, FW_NORMAL);
  answer.lfStatusFont = UiFont(-12, FW_NORMAL);
  answer.lfMessageFont = UiFont(-12, FW_NORMAL);
  answer.iPaddedBorderWidth = 4;
  // Copies no more than the caller declared. With the older size the copy ends before
  // iPaddedBorderWidth, so the memory behind the shorter structure is left alone.
  std::memcpy(metrics, &answer, size);
  return TRUE;
}

int GetSystemMetrics(int nIndex) {
  switch (nIndex) {
    case SM_CXSCREEN: return 1920;
    case SM_CYSCREEN: return 1080;
    case SM_CXMENUCHECK:
    case SM_CYMENUCHECK: return 15;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL: return 17;
    case SM_CXICON:
    case SM_CYICON: return 32;
    case SM_CXSMICON:
    case SM_CYSMICON: return 16;
    // An unknown index gives 0 and leaves the last error as it was.
    default: return 0;
  }
}
