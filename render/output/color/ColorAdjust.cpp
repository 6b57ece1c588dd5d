#include "render/output/color/ColorAdjust.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "render/output/color/IccModel.h"

namespace Otrender {
namespace {

int32_t Fixed(double v) { return static_cast<int32_t>(v * 65536); }

int LimitSetting(int v) { return v < -99 ? -100 : v >= 100 ? 100 : v; }

// The two-colour tables, by one rule. Every grid colour has a lightness
// L = 30 red + 59 green + 11 blue (grid units, 0..1600) and a chroma
// C = max - min (0..16). Its neutral tone is the gray of its lightness;
// its accent tone is, in set 0, the variant's accent shaded by lightness
// (darker than the accent's own primary: towards black; lighter: towards
// white), and in set 1 the saturated accent itself. The output mixes the
// two by chroma: grays stay gray, black black, white white, and a
// saturated corner is its accent tone. Each value is rounded half up from
// the exact fraction.
struct DualAccent {
  int lightness;       // of the variant's own primary or secondary corner
  int shade[3];        // set 0: the accent at its own lightness
  int saturated[3];    // set 1: where saturated colours go
};
constexpr DualAccent kDualAccents[6] = {
    {30 * 16, {255, 32, 77}, {255, 1, 11}},    // red
    {59 * 16, {0, 150, 70}, {0, 160, 60}},     // green
    {11 * 16, {30, 60, 200}, {0, 40, 220}},    // blue
    {70 * 16, {0, 160, 220}, {0, 170, 235}},   // cyan
    {41 * 16, {230, 0, 140}, {235, 0, 135}},   // magenta
    {89 * 16, {255, 220, 0}, {255, 230, 0}},   // yellow
};
constexpr int64_t kMostLightness = 1600;

BYTE RoundHalfUp(int64_t numerator, int64_t denominator) {
  return static_cast<BYTE>(std::clamp<int64_t>((2 * numerator + denominator) / (2 * denominator), 0, 255));
}

// The selector's variant: 2 blue, 3 green, 4 cyan, 5 magenta, 6 yellow, else red.
int VariantOfSelector(int32_t selector) {
  switch (selector) {
    case 2: return 2;
    case 3: return 1;
    case 4: return 3;
    case 5: return 4;
    case 6: return 5;
    default: return 0;
  }
}

}  // namespace

BYTE ClrDualColorByte(int variant, int set, int red, int green, int blue, int channel) {
  const DualAccent& accent = kDualAccents[std::clamp(variant, 0, 5)];
  const int64_t l = 30 * red + 59 * green + 11 * blue;
  const int64_t c = std::max({red, green, blue}) - std::min({red, green, blue});
  if (set == 1) {
    // (255 L / 1600) (16 - C) / 16 + A C / 16
    return RoundHalfUp(255 * l * (16 - c) + kMostLightness * accent.saturated[channel] * c, kMostLightness * 16);
  }
  const int64_t a = accent.shade[channel];
  const int64_t la = accent.lightness;
  if (l <= la) {
    // tone = A L / La
    return RoundHalfUp(255 * l * la * (16 - c) + a * l * kMostLightness * c, kMostLightness * la * 16);
  }
  // tone = A + (255 - A)(L - La) / (1600 - La)
  const int64_t rest = kMostLightness - la;
  return RoundHalfUp(255 * l * rest * (16 - c) + kMostLightness * (a * rest + (255 - a) * (l - la)) * c,
                     kMostLightness * rest * 16);
}

int ClrBuildToneCurve(ColorAdjustMatrix* matrix, int brightness, int saturation, int contrast) {
  if (!matrix) return -1;
  const int b = LimitSetting(brightness), s = LimitSetting(saturation), c = LimitSetting(contrast);
  const double sat = s < 0 ? 1 + s * 0.005 : 1 + s * 0.01;
  const double con = 1 + c * 0.003;
  const double offset = b * 0.5 + (1 - con) * 255;
  const double m[9] = {0.7 * sat + 0.3 * con, 0.59 * (con - sat),     0.11 * (con - sat),
                       0.3 * (con - sat),     0.41 * sat + 0.59 * con, 0.11 * (con - sat),
                       0.3 * (con - sat),     0.59 * (con - sat),     0.89 * sat + 0.11 * con};
  for (int i = 0; i < 9; ++i) matrix->entry[i] = Fixed(m[i]);
  for (int32_t& o : matrix->offset) o = Fixed(offset);
  return 0;
}

int ClrBuildLinearTone(GrayTone* tone, int brightness, int contrast) {
  if (!tone) return -1;
  const int b = LimitSetting(brightness), c = LimitSetting(contrast);
  const double con = 1 + c * 0.003;
  tone->slope = Fixed(con);
  tone->offset = Fixed(b * 0.5 + (1 - con) * 255);
  return 0;
}

void ClrApplyLinearTone(const ColorAdjustMatrix* matrix, const BYTE* source, BYTE* output, size_t pixelCount) {
  if (!matrix) {
    if (source != output) std::memmove(output, source, pixelCount * 3);
    return;
  }
  for (size_t p = 0; p < pixelCount; ++p) {
    const BYTE* in = source + p * 3;
    const int64_t rgb[3] = {int64_t{in[2]} * 257, int64_t{in[1]} * 257, int64_t{in[0]} * 257};
    int64_t out[3];
    for (int ch = 0; ch < 3; ++ch) {
      const int32_t* row = matrix->entry + ch * 3;
      const int64_t sum = int64_t{row[0] >> 2} * rgb[0] + int64_t{row[1] >> 2} * rgb[1] + int64_t{row[2] >> 2} * rgb[2];
      out[ch] = std::clamp<int64_t>((sum >> 22) + (matrix->offset[ch] >> 16), 0, 255);
    }
    BYTE* o = output + p * 3;
    o[0] = static_cast<BYTE>(out[2]);
    o[1] = static_cast<BYTE>(out[1]);
    o[2] = static_cast<BYTE>(out[0]);
  }
}

BYTE ClrApplyGrayTone(const GrayTone& tone, BYTE gray) {
  const int64_t v = ((int64_t{gray} * 257 * (tone.slope >> 2)) >> 22) + (tone.offset >> 16);
  return static_cast<BYTE>(std::clamp<int64_t>(v, 0, 255));
}

int ClrBuildGrayTable(DualColorTable* table, int32_t selector, int32_t saturation) {
  if (!table) return -1;
  ClrFreeGrayTable(table);
  table->handle = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, kDualColorEntries * sizeof(uint16_t));
  if (!table->handle) return -8;
  table->entries = static_cast<uint16_t*>(GlobalLock(table->handle));
  if (!table->entries) {
    GlobalFree(table->handle);
    table->handle = nullptr;
    return -8;
  }
  table->variant = VariantOfSelector(selector);
  table->set = saturation == 1 ? 1 : 0;
  uint16_t* e = table->entries;
  for (int r = 0; r < 17; ++r)
    for (int g = 0; g < 17; ++g)
      for (int b = 0; b < 17; ++b)
        for (int ch = 0; ch < 3; ++ch) *e++ = static_cast<uint16_t>(ClrDualColorByte(table->variant, table->set, r, g, b, ch) * 257);
  return 0;
}

void ClrFreeGrayTable(DualColorTable* table) {
  if (!table || !table->handle) return;
  GlobalUnlock(table->handle);
  GlobalFree(table->handle);
  table->handle = nullptr;
  table->entries = nullptr;
}

void ClrApplyCurves(const uint16_t* entries, const BYTE* source, BYTE* output, size_t pixelCount) {
  if (!entries) {
    if (source != output) std::memmove(output, source, pixelCount * 3);
    return;
  }
  for (size_t p = 0; p < pixelCount; ++p) {
    const BYTE* in = source + p * 3;
    const uint32_t c = in[2] * 257u, d = in[1] * 257u, e = in[0] * 257u;
    const size_t ci = c >> 12, di = d >> 12, ei = e >> 12;
    auto at = [](size_t i, size_t j, size_t k) { return ((i * 17 + j) * 17 + k) * 3; };
    const size_t corners[8] = {at(ci, di, ei),         at(ci + 1, di, ei),         at(ci, di + 1, ei),
                               at(ci + 1, di + 1, ei), at(ci, di, ei + 1),         at(ci + 1, di, ei + 1),
                               at(ci, di + 1, ei + 1), at(ci + 1, di + 1, ei + 1)};
    BYTE out[3];
    for (int ch = 0; ch < 3; ++ch) {
      int64_t v[8];
      for (int k = 0; k < 8; ++k) v[k] = entries[corners[k] + ch];
      const int64_t result = std::clamp<int64_t>(IccTetrahedral(v, c & 0xFFF, d & 0xFFF, e & 0xFFF) >> 16, 0, 4095);
      out[ch] = static_cast<BYTE>(std::min<int64_t>((result + 8) >> 4, 255));
    }
    BYTE* o = output + p * 3;
    o[0] = out[2];
    o[1] = out[1];
    o[2] = out[0];
  }
}

}  // namespace Otrender
