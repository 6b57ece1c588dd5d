#pragma once
// Text output: one string of the graphics engine as RZL. Characters a
// resident font prints go as text runs in that font; all others as glyphs,
// downloaded once into printer memory and placed by address, or written
// inline when the memory cannot hold them. Around the text: the opaque
// rectangle, underline and strike-out rectangles, the text colour, and the
// emphasis of red text for monochrome output. Results are 1 for success and
// 0 for failure unless said.

#include <winddi.h>
#include <windows.h>

#include <cstdint>

#include "render/engine/DeviceFonts.h"
#include "render/engine/FontSubstitution.h"
#include "render/output/rzl/OutputEngine.h"

namespace Otrender {

// What text output reads of the engine context beside page output's view.
struct TextFonts {
  const DeviceFontTable* table = nullptr;  // the resident fonts, or null
  const WCHAR* subTable = nullptr;         // the substitution table, or null
  int faceRules = kFaceRules15;            // the job's face-rule table
  // The gray mark of black outline text: the outline's least height in
  // pixels, and the point sizes it lies strictly between.
  int graySegment = 50;
  int grayPointMin = 7;
  int grayPointMax = 16;
};

// Glyph kinds of the glyph cache and the measuring calls.
inline constexpr uint8_t kGlyphBitmap = 33;
inline constexpr uint8_t kGlyphOutline = 17;
inline constexpr uint8_t kGlyphOutlineGray = 18;

// The body of DrvTextOut: 1 drawn, 0 failed, -1 without a page to draw on.
int TxtDrawText(OutputEngine& out, const TextFonts& fonts, STROBJ* string, FONTOBJ* font, CLIPOBJ* clip,
                RECTL* extra, RECTL* opaque, BRUSHOBJ* foreground, BRUSHOBJ* opaqueBrush, POINTL* origin, MIX mix);

// The decisions, readable on their own.
int TxtUseOutlineGlyphs(OutputEngine& out, FONTOBJ* font);
int TxtIsSmallForBitmap(OutputEngine& out, FONTOBJ* font);
int TxtIsPageScaled(OutputEngine& out);
int TxtGetPointSize(JobRecords& out, FONTOBJ* font);
// 0 none, 1 horizontal, 2 vertical.
int TxtGetBaselineKind(const STROBJ* string, ULONG count, const GLYPHPOS* positions);
int TxtIsRedText(uint32_t color, const STROBJ* string);
// 1 when the string is drawn inside the call's clip; the stamp layer's
// switches decide whether its text keeps the page's clip.
int TxtClipApplies(OutputEngine& out);
// The selection word of a resident font with its style bits.
uint16_t TxtStyleWord(uint16_t word, int weightClassAdd, bool italic);

}  // namespace Otrender
