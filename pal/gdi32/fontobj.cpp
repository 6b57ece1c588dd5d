// The engine's font and string objects as a printer driver sees them: the
// font's metrics and transform, its glyphs as bits or paths from the glyph
// source that realised it, the string's glyph positions in batches, and the
// glyph sets a driver builds over a code page. Objects the engine did not
// make answer as failures instead of being read.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include <winddi.h>
#include <windows.h>

namespace {

// A font with the buffers its glyphs are handed out in. Pointers returned by FONTOBJ_cGetGlyphs
// lead into these, so the next call on the same font invalidates them.
struct EngineFont {
  FONTOBJ obj{};  // first, so that the object's address is the font's
  std::vector<BYTE> ifi;
  XFORMOBJ* xform = nullptr;
  pal::GlyphSource* source = nullptr;
  std::vector<BYTE> bits;  // the last GLYPHBITS handed out
  PATHOBJ* path = nullptr;  // the last outline handed out
  GLYPHDATA data{};
  // Guards the glyph buffers while FONTOBJ_cGetGlyphs fills them.
  std::mutex lock;
};

// As with the font, obj must stay first for the cast in AsString. The field next is the index of
// the first glyph not yet handed out.
struct EngineString {
  STROBJ obj{};
  std::vector<GLYPHPOS> glyphs;
  std::vector<WCHAR> text;
  ULONG batch = 0;
  size_t next = 0;
};

struct FontState {
  std::mutex lock;
  std::set<const void*> fonts, strings;
};

FontState& Fonts() {
  static auto* state = new FontState;
  return *state;
}

// Compares addresses only, so a foreign or deleted object is turned down without being read. The
// table argument picks fonts or strings.
bool Known(std::set<const void*> FontState::*table, const void* object) {
  if (object == nullptr) return false;
  FontState& state = Fonts();
  std::lock_guard guard(state.lock);
  return (state.*table).count(object) != 0;
}

EngineFont* AsFont(FONTOBJ* pfo) {
  return Known(&FontState::fonts, pfo) ? reinterpret_cast<EngineFont*>(pfo) : nullptr;
}

EngineString* AsString(STROBJ* pstro) {
  return Known(&FontState::strings, pstro) ? reinterpret_cast<EngineString*>(pstro) : nullptr;
}

}  // namespace

XFORMOBJ* FONTOBJ_pxoGetXform(FONTOBJ* pfo) {
  EngineFont* font = AsFont(pfo);
  // The font keeps ownership; the transform is freed in DeleteFontObj.
  return font != nullptr ? font->xform : nullptr;
}

BOOL XFORMOBJ_bApplyXform(XFORMOBJ* pxo, ULONG iMode, ULONG cPoints, PVOID pvIn, PVOID pvOut) {
  XFORML x{};
  if (pvIn == nullptr || pvOut == nullptr || XFORMOBJ_iGetXform(pxo, &x) == DDI_ERROR) return FALSE;
  double m11 = x.eM11, m12 = x.eM12, m21 = x.eM21, m22 = x.eM22, dx = x.eDx, dy = x.eDy;
  if (iMode == XF_INV_LTOL || iMode == XF_INV_FXTOL) {
    const double det = m11 * m22 - m12 * m21;
    // Such a transform flattens the plane and has no inverse.
    if (det == 0) return FALSE;
    const double i11 = m22 / det, i12 = -m12 / det, i21 = -m21 / det, i22 = m11 / det;
    // Moves the offset through the inverse too: for x' = 2x + 10 the inverse scale is 0.5 and the
    // offset -5.
    const double idx = -(dx * i11 + dy * i21), idy = -(dx * i12 + dy * i22);
    m11 = i11, m12 = i12, m21 = i21, m22 = i22, dx = idx, dy = idy;
  } else if (iMode != XF_LTOL && iMode != XF_LTOFX) {
    return FALSE;
  }
  // Fixed-point coordinates count sixteenths, so they are divided by 16 on the way in and
  // multiplied by 16 on the way out.
  const double inScale = iMode == XF_INV_FXTOL ? 1.0 / 16 : 1.0;
  const double outScale = iMode == XF_LTOFX ? 16.0 : 1.0;
  const auto* in = static_cast<const POINTL*>(pvIn);
  auto* out = static_cast<POINTL*>(pvOut);
  for (ULONG i = 0; i < cPoints; ++i) {
    // Both coordinates are read before the result is stored, so input and output may be the same
    // array.
    const double px = in[i].x * inScale, py = in[i].y * inScale;
    const double ox = (px * m11 + py * m21 + dx) * outScale, oy = (px * m12 + py * m22 + dy) * outScale;
    out[i] = POINTL{static_cast<LONG>(std::lround(ox)), static_cast<LONG>(std::lround(oy))};
  }
  return TRUE;
}

IFIMETRICS* FONTOBJ_pifi(FONTOBJ* pfo) {
  EngineFont* font = AsFont(pfo);
  // A font without a full metrics block answers null, so a driver never reads past its end.
  if (font == nullptr || font->ifi.size() < sizeof(IFIMETRICS)) return nullptr;
  return reinterpret_cast<IFIMETRICS*>(font->ifi.data());
}

// Serves one glyph at a time and returns the number delivered, so 0 is failure.
ULONG FONTOBJ_cGetGlyphs(FONTOBJ* pfo, ULONG iMode, ULONG cGlyph, HGLYPH* phg, PVOID* ppvGlyph) {
  EngineFont* font = AsFont(pfo);
  if (font == nullptr || font->source == nullptr || cGlyph != 1 || phg == nullptr || ppvGlyph == nullptr) return 0;
  std::lock_guard guard(font->lock);
  font->data = GLYPHDATA{};
  font->data.hg = *phg;
  if (iMode == FO_GLYPHBITS) {
    POINTL origin{};
    SIZEL size{};
    std::vector<BYTE> rows;
    if (!font->source->Bits(*phg, origin, size, rows) || size.cx < 0 || size.cy < 0) return 0;
    // Rows hold one bit per pixel and are padded to whole bytes: a glyph 10 wide and 3 high needs
    // 2 bytes a row, 6 in all.
    const size_t rowBytes = (static_cast<size_t>(size.cx) + 7) / 8;
    if (rows.size() < rowBytes * static_cast<size_t>(size.cy)) return 0;
    // The bits follow the header in one block; at least one byte is kept for them even when the
    // glyph is blank.
    font->bits.assign(offsetof(GLYPHBITS, aj) + std::max<size_t>(rows.size(), 1), 0);
    auto* bits = reinterpret_cast<GLYPHBITS*>(font->bits.data());
    bits->ptlOrigin = origin;
    bits->sizlBitmap = size;
    std::memcpy(bits->aj, rows.data(), rows.size());
    font->data.gdf.pgb = bits;
    font->data.rclInk = RECTL{origin.x, origin.y, origin.x + size.cx, origin.y + size.cy};
  } else if (iMode == FO_PATHOBJ) {
    // Ends the life of the outline from the previous call. If the source fails below, the new path
    // stays with the font and is freed next time or with the font.
    if (font->path != nullptr) EngDeletePath(font->path);
    font->path = EngCreatePath();
    if (font->path == nullptr) return 0;
    if (!font->source->Outline(*phg, font->path)) return 0;
    font->data.gdf.ppo = font->path;
  } else {
    return 0;
  }
  *ppvGlyph = &font->data;
  return 1;
}

VOID STROBJ_vEnumStart(STROBJ* pstro) {
  if (EngineString* string = AsString(pstro)) string->next = 0;
}

BOOL STROBJ_bEnum(STROBJ* pstro, ULONG* pc, GLYPHPOS** ppgpos) {
  EngineString* string = AsString(pstro);
  if (string == nullptr || pc == nullptr || ppgpos == nullptr) return FALSE;
  // Cannot wrap, because next never passes the number of glyphs.
  const size_t left = string->glyphs.size() - string->next;
  const size_t count = std::min<size_t>(left, string->batch);
  *pc = static_cast<ULONG>(count);
  *ppgpos = count != 0 ? string->glyphs.data() + string->next : nullptr;
  // With 5 glyphs and a batch of 2 the calls give 2, 2 and 1. The last batch arrives together with
  // FALSE, so a driver must use the glyphs before it tests the result.
  string->next += count;
  // TRUE while more batches follow.
  return string->next < string->glyphs.size() ? TRUE : FALSE;
}

PVOID EngAllocMem(ULONG fl, ULONG cj, ULONG) {
  if (cj == 0) return nullptr;
  return (fl & FL_ZERO_MEMORY) != 0 ? calloc(1, cj) : malloc(cj);
}

VOID EngFreeMem(PVOID pv) { free(pv); }

// Maps single-byte codes to characters and groups them into runs of consecutive characters, with
// each code serving as its glyph handle. The caller frees the set with EngFreeMem.
FD_GLYPHSET* EngComputeGlyphSet(INT nCodePage, INT nFirstChar, INT cChars) {
  if (cChars <= 0 || nFirstChar < 0 || nFirstChar + cChars > 256) return nullptr;
  const UINT codePage = nCodePage == 0 ? GetACP() : static_cast<UINT>(nCodePage);
  // Each code's character; codes without one have no glyph.
  std::vector<std::pair<WCHAR, HGLYPH>> chars;
  for (INT i = 0; i < cChars; ++i) {
    const char code = static_cast<char>(nFirstChar + i);
    WCHAR wide = 0;
    // The flag makes a code with no character fail instead of turning into a substitute.
    if (MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, &code, 1, &wide, 1) != 1) continue;
    chars.emplace_back(wide, static_cast<HGLYPH>(nFirstChar + i));
  }
  // Sorts by character and then by code, so when two codes share a character the lower code is
  // kept.
  std::sort(chars.begin(), chars.end());
  chars.erase(std::unique(chars.begin(), chars.end(),
                          [](const auto& a, const auto& b) { return a.first == b.first; }),
              chars.end());
  ULONG runs = 0;
  // Characters 0x41, 0x42 and 0x44 make two runs. The fill loop below must use the same test, or
  // it would write past the runs counted here.
  for (size_t i = 0; i < chars.size(); ++i)
    if (i == 0 || chars[i].first != chars[i - 1].first + 1) ++runs;
  // Header, runs and handles share one block, so a single free releases them all.
  const size_t head = offsetof(FD_GLYPHSET, awcrun) + std::max<ULONG>(runs, 1) * sizeof(WCRUN);
  const size_t size = head + chars.size() * sizeof(HGLYPH);
  auto* set = static_cast<FD_GLYPHSET*>(EngAllocMem(FL_ZERO_MEMORY, static_cast<ULONG>(size), 0));
  if (set == nullptr) return nullptr;
  set->cjThis = static_cast<ULONG>(size);
  set->flAccel = GS_8BIT_HANDLES;
  set->cGlyphsSupported = static_cast<ULONG>(chars.size());
  set->cRuns = runs;
  auto* handles = reinterpret_cast<HGLYPH*>(reinterpret_cast<BYTE*>(set) + head);
  // Starts one before the first run; the loop steps forward before it writes.
  WCRUN* run = set->awcrun - 1;
  for (size_t i = 0; i < chars.size(); ++i) {
    if (i == 0 || chars[i].first != chars[i - 1].first + 1) {
      ++run;
      run->wcLow = chars[i].first;
      run->phg = handles + i;
    }
    ++run->cGlyphs;
    handles[i] = chars[i].second;
  }
  return set;
}

PVOID EngFindResource(HANDLE h, int iName, int iType, PULONG pulSize) {
  // Cleared first, so a failed search reports a size of 0.
  if (pulSize != nullptr) *pulSize = 0;
  auto* module = static_cast<HMODULE>(h);
  HRSRC info = FindResourceW(module, MAKEINTRESOURCEW(iName), MAKEINTRESOURCEW(iType));
  if (info == nullptr) return nullptr;
  HGLOBAL loaded = LoadResource(module, info);
  PVOID data = loaded != nullptr ? LockResource(loaded) : nullptr;
  if (data != nullptr && pulSize != nullptr) *pulSize = SizeofResource(module, info);
  return data;
}

namespace pal {

FONTOBJ* CreateFontObj(const FONTOBJ& fields, const IFIMETRICS* ifi, ULONG ifiSize, const XFORML& xform,
                       GlyphSource* source) {
  auto* font = new EngineFont;
  font->obj = fields;
  if (ifi != nullptr) {
    const auto* bytes = reinterpret_cast<const BYTE*>(ifi);
    // A smaller ifiSize is raised to the full structure, so ifi must point to at least that many
    // bytes.
    font->ifi.assign(bytes, bytes + std::max<ULONG>(ifiSize, sizeof(IFIMETRICS)));
  }
  font->xform = CreateXformObj(xform);
  // Not owned: the glyph source must outlive the font.
  font->source = source;
  FontState& state = Fonts();
  std::lock_guard guard(state.lock);
  state.fonts.insert(font);
  return &font->obj;
}

VOID DeleteFontObj(FONTOBJ* pfo) {
  EngineFont* font = AsFont(pfo);
  if (font == nullptr) return;
  {
    FontState& state = Fonts();
    std::lock_guard guard(state.lock);
    // Removed from the set before anything is freed, so later lookups no longer find the font.
    state.fonts.erase(font);
  }
  if (font->path != nullptr) EngDeletePath(font->path);
  DeleteXformObj(font->xform);
  delete font;
}

STROBJ* CreateStrObj(const std::vector<GLYPHPOS>& glyphs, const std::vector<WCHAR>& text, FLONG flAccel,
                     ULONG ulCharInc, const RECTL& background, bool positionsKnown, ULONG batch) {
  auto* string = new EngineString;
  string->glyphs = glyphs;
  string->text = text;
  string->text.push_back(0);
  // A batch of 0 would never advance, and STROBJ_bEnum would answer TRUE for ever.
  string->batch = std::max<ULONG>(batch, 1);
  string->obj.cGlyphs = static_cast<ULONG>(glyphs.size());
  string->obj.flAccel = flAccel;
  string->obj.ulCharInc = ulCharInc;
  string->obj.rclBkGround = background;
  // A null pgp tells the driver to fetch the positions through STROBJ_bEnum.
  string->obj.pgp = positionsKnown ? string->glyphs.data() : nullptr;
  // Taken after the terminator is added, since growing the text could move it.
  string->obj.pwszOrg = string->text.data();
  FontState& state = Fonts();
  std::lock_guard guard(state.lock);
  state.strings.insert(string);
  return &string->obj;
}

VOID DeleteStrObj(STROBJ* pstro) {
  EngineString* string = AsString(pstro);
  if (string == nullptr) return;
  {
    FontState& state = Fonts();
    std::lock_guard guard(state.lock);
    state.strings.erase(string);
  }
  delete string;
}

}  // namespace pal
