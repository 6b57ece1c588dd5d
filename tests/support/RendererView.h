#pragma once
// The renderer behind a printer device context, as tests across the
// plug-ins see it: the core's current device of the context, through the
// plug-in's read-only view (render/plugin/RendererView.h).

#include <windows.h>
#include "pal/gdi32/printerdc.h"
#include "pal/printcore/printcore.h"
#include "render/plugin/RendererView.h"

namespace ottest {

// An empty view when the context has no device of the plug-in.
inline Otrender::RendererView RendererOf(HDC hdc) {
  pal::printcore::CoreDeviceInfo info;
  if (!pal::gdi::GetPrinterDcDevice(hdc, info) || info.device == nullptr) return Otrender::RendererView(nullptr);
  return Otrender::RendererView(info.device->pdevOEM);
}

}  // namespace ottest
