/*
 * Rebuilds an ANSI devmode as UTF-16 by converting its two names and copying the fields between
 * and after them, then the driver's extra bytes.
 */
#include "pal/base/ansidevmode.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "pal/base/ansitext.h"

namespace pal::ansi {

std::vector<BYTE> DevmodeToWide(const DEVMODEA& a) {
  constexpr size_t kNameA = offsetof(DEVMODEA, dmSpecVersion);
  constexpr size_t kFormA = offsetof(DEVMODEA, dmFormName);
  constexpr size_t kTailA = offsetof(DEVMODEA, dmLogPixels);
  const size_t size = a.dmSize;
  if (size < offsetof(DEVMODEA, dmFields) + sizeof(DWORD) || size > sizeof(DEVMODEA)) return {};
  const auto* bytes = reinterpret_cast<const BYTE*>(&a);
  auto convertName = [](const BYTE* text, WCHAR* out) {
    const size_t len = strnlen(reinterpret_cast<const char*>(text), CCHDEVICENAME);
    const WString wide = ToWide(reinterpret_cast<const char*>(text), len);
    // Copies at most CCHDEVICENAME - 1 units into a zeroed field, so the name stays terminated.
    std::memcpy(out, wide.data(), std::min<size_t>(wide.size(), CCHDEVICENAME - 1) * sizeof(WCHAR));
  };
  DEVMODEW w{};
  convertName(a.dmDeviceName, w.dmDeviceName);
  std::memcpy(&w.dmSpecVersion, bytes + kNameA, std::min(size, kFormA) - kNameA);
  if (size >= kTailA) convertName(a.dmFormName, w.dmFormName);
  if (size > kTailA) std::memcpy(&w.dmLogPixels, bytes + kTailA, size - kTailA);
  // Each converted name grows by CCHDEVICENAME bytes. A size ending inside the form name is cut
  // back to where that name starts.
  const size_t sizeW = size >= kTailA ? size + 2 * CCHDEVICENAME : std::min(size, kFormA) + CCHDEVICENAME;
  w.dmSize = static_cast<WORD>(sizeW);
  std::vector<BYTE> out(sizeW + a.dmDriverExtra);
  std::memcpy(out.data(), &w, sizeW);
  // The extra bytes start at dmSize, so the caller's block must hold dmSize + dmDriverExtra bytes.
  std::memcpy(out.data() + sizeW, bytes + size, a.dmDriverExtra);
  return out;
}

}  // namespace pal::ansi
