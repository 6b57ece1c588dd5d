// The page a core's device prints on: the paper of a devmode's core part
// with its printable area, turned to the orientation, and the capabilities
// GDI learns of it at a resolution.

#include <cmath>
#include <cstdint>
#include <utility>

#include "pal/printcore/core_internal.h"

namespace pal::printcore {

PageGeometry PageOf(const CPrintCore& core, const DEVMODEW& devmode, size_t size) {
  CoreState state;
  core.ReadState(&devmode, size, state, nullptr);
  const std::vector<CoreFeature>& features = core.Features();
  const CCoreDescription* description = core.Description();
  const bool postScript = core.Kind() == CoreKind::PostScript;
  // Without a paper of its own (a custom size), the one the devmode gives,
  // else the description's default, else A4; all printable.
  PageGeometry page{210000, 297000, {0, 0, 210000, 297000}};
  auto take = [&page, postScript](const CoreOption& option) {
    if (!option.hasDimension || option.width <= 0 || option.length <= 0) return false;
    page.width = option.width;
    page.length = option.length;
    page.area = option.hasArea ? option.area : CoreRect{0, 0, option.width, option.length};
    // A PPD measures the imageable area up from the lower left corner.
    if (postScript && option.hasArea)
      page.area = CoreRect{option.area.left, option.length - option.area.top, option.area.right,
                           option.length - option.area.bottom};
    return true;
  };
  const long paper = core.PaperFeature();
  if (paper >= 0) {
    const CoreFeature& feature = features[static_cast<size_t>(paper)];
    const CoreOption& chosen = feature.options[state.selection[static_cast<size_t>(paper)]];
    CoreOption custom;
    constexpr DWORD kOwnSize = DM_PAPERWIDTH | DM_PAPERLENGTH;
    if (postScript && chosen.keyword == "CustomPageSize" && description != nullptr &&
        description->CustomPageGeometry(state.customSize, custom) && take(custom)) {
      // The size the devmode's core part asks.
    } else if (!take(chosen)) {
      if ((devmode.dmFields & kOwnSize) == kOwnSize && devmode.dmPaperWidth > 0 && devmode.dmPaperLength > 0) {
        page.width = devmode.dmPaperWidth * 100;  // tenths of a millimetre
        page.length = devmode.dmPaperLength * 100;
        page.area = {0, 0, page.width, page.length};
      } else {
        take(feature.options[feature.defaultOption]);
      }
    }
  }
  // Landscape turns the page a quarter: counter-clockwise the paper's
  // bottom edge becomes the left one, clockwise (LANDSCAPE_CC270) its top.
  // The PostScript core's own "%Orientation" names the clockwise turn
  // "RotatedLandscape".
  bool landscape = devmode.dmOrientation == DMORIENT_LANDSCAPE;
  bool clockwise = false;
  const long orientation = description == nullptr ? -1
                           : postScript           ? description->FindFeature("%Orientation")
                                                  : description->FindFeature("Orientation");
  if (orientation >= 0) {
    const std::string& option =
        features[static_cast<size_t>(orientation)].options[state.selection[static_cast<size_t>(orientation)]].keyword;
    if (postScript) {
      clockwise = landscape && option == "RotatedLandscape";
    } else {
      landscape = option.starts_with("LANDSCAPE");
      clockwise = option == "LANDSCAPE_CC270";
    }
  }
  if (!landscape) return page;
  const CoreRect a = page.area;
  PageGeometry turned{page.length, page.width, {}, true, clockwise};
  turned.area = clockwise ? CoreRect{a.top, page.width - a.right, a.bottom, page.width - a.left}
                          : CoreRect{page.length - a.bottom, a.left, page.length - a.top, a.right};
  return turned;
}

void FillGdiInfo(const PageGeometry& page, LONG dpiX, LONG dpiY, bool color, GDIINFO& gdi, DEVINFO& devinfo) {
  // The device's axes turn with the page.
  if (page.turned) std::swap(dpiX, dpiY);
  auto pixels = [](LONG microns, LONG dpi) {
    // To the nearest dot: the description's lengths were rounded to
    // micrometres from its own units.
    return static_cast<LONG>((static_cast<int64_t>(microns) * dpi + 12700) / 25400);
  };
  const LONG areaWidth = page.area.right - page.area.left;
  const LONG areaLength = page.area.bottom - page.area.top;
  gdi = GDIINFO{};
  gdi.ulVersion = GDI_DRIVER_VERSION;
  gdi.ulTechnology = DT_RASPRINTER;
  gdi.ulHorzSize = static_cast<ULONG>((areaWidth + 500) / 1000);  // millimetres
  gdi.ulVertSize = static_cast<ULONG>((areaLength + 500) / 1000);
  gdi.ulHorzRes = static_cast<ULONG>(pixels(areaWidth, dpiX));
  gdi.ulVertRes = static_cast<ULONG>(pixels(areaLength, dpiY));
  gdi.cBitsPixel = color ? 24 : 1;
  gdi.cPlanes = 1;
  gdi.ulNumColors = color ? 0xFFFFFF : 2;
  gdi.ulLogPixelsX = static_cast<ULONG>(dpiX);
  gdi.ulLogPixelsY = static_cast<ULONG>(dpiY);
  gdi.ulAspectX = static_cast<ULONG>(dpiY);
  gdi.ulAspectY = static_cast<ULONG>(dpiX);
  gdi.ulAspectXY = static_cast<ULONG>(std::lround(std::hypot(dpiX, dpiY)));
  gdi.ptlPhysOffset = {pixels(page.area.left, dpiX), pixels(page.area.top, dpiY)};
  gdi.szlPhysSize = {pixels(page.width, dpiX), pixels(page.length, dpiY)};
  devinfo = DEVINFO{};
  devinfo.iDitherFormat = BMF_24BPP;
}

// The core's own capabilities of the device before its plug-in adjusts
// them: the page of the devmode's paper at its resolution.
void FillCoreInfo(const CPrintCore& core, const DEVMODEW& devmode, size_t size, GDIINFO& gdi, DEVINFO& devinfo) {
  constexpr LONG kDefaultResolution = 600;
  const LONG dpiX = devmode.dmPrintQuality > 0 ? devmode.dmPrintQuality : kDefaultResolution;
  const LONG dpiY = devmode.dmYResolution > 0 ? devmode.dmYResolution : dpiX;
  FillGdiInfo(PageOf(core, devmode, size), dpiX, dpiY, devmode.dmColor == DMCOLOR_COLOR, gdi, devinfo);
}

}  // namespace pal::printcore
