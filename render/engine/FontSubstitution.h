#pragma once
// Which resident font prints a TrueType font: the user's substitution table
// (pairs of a TrueType face and a device face, double-zero ended), else a
// score of every device font against the TrueType font by character set,
// groups of equivalent faces, pitch and family, italic and weight. Also the
// glyph helpers of the text output: the font matrix, glyph download sizes,
// glyph outlines and the point size of a font.

#include <winddi.h>
#include <windows.h>

#include <cstdint>
#include <vector>

#include "render/engine/DeviceFonts.h"

namespace Otrender {

// Answers of the lookup and the selection.
inline constexpr int kFontSubNone = 1;
inline constexpr int kFontSubFound = 2;
inline constexpr int kFontSubNoMemory = 3;
inline constexpr int kFontSubNoMetrics = 4;
inline constexpr int kFontSubFailed = 5;

// The face-rule tables: 0 the 15-group table, 1 the 7-group one.
inline constexpr int kFaceRules15 = 0;
inline constexpr int kFaceRules7 = 1;
size_t FontSubGroupCount(int table);
// Face `face` of group `group`, or null past either's end.
const char16_t* FontSubGroupFace(int table, size_t group, size_t face);

// The printer data's table: with no buffer the size from "FontSubTableSize"
// (1 when it is not 0); with a buffer "FontSubTable", read into whole
// characters, with two zero characters after what was read.
int PrnGetFontSubTable(HANDLE printer, BYTE* buffer, DWORD* size);
// The buffer a value of `size` bytes needs: the value in whole characters
// and the two zero characters after it.
DWORD FontSubTableCapacity(DWORD size);
// The context's table in global memory (the caller frees it): the printer
// data's, else the one the device data's font records give; null without.
HGLOBAL FontSubLoadTable(EnginePdev* context);
// The pairs the device data's font records give: each record's TrueType
// faces paired with its own face.
HGLOBAL FontSubBuildDefaultTable(EnginePdev* context);
// The device face paired with a TrueType face, or null.
const WCHAR* FontSubLookup(const WCHAR* table, const WCHAR* ttFace);

// The full names of the installed TrueType faces, each once, as a
// double-zero-ended list in global memory (the caller frees it); null when
// memory runs out.
HGLOBAL FontSubEnumInstalledFonts();
// Whether `face` is one of the names of such a list.
bool FontSubIsInstalledFace(const WCHAR* installed, const WCHAR* face);

// The TrueType font as the substitution reads it.
struct FontSubQuery {
  const WCHAR* face = nullptr;    // the face asked for
  const IFIMETRICS* ifi = nullptr;  // its metrics (family name, set, pitch, weight, style)
  FLONG simulations = 0;          // FO_SIM_* of the font object
};

// Table lookup alone and the full selection; `index` gets the chosen device
// font's position (from 0) among `fonts`.
int FontSubFindDeviceFont(const WCHAR* table, const FontSubQuery& query, DWORD count,
                          const FontNameRecord* const* fonts, DWORD* index);
int FontSubSelectDeviceFont(const WCHAR* table, int faceRules, const FontSubQuery& query, DWORD count,
                            const FontNameRecord* const* fonts, DWORD* index);

// The glyph helpers.
struct GlyphTotals {
  uint32_t bytes = 0;
  uint32_t operations = 0;
  uint32_t points = 0;
};
// u * M11, u * M12, -u * M21, -u * M22, 0, 0 of the font's transform and
// units per em; 0 without metrics or transform.
int GlyphGetFontMatrix(float out[6], FONTOBJ* font);
// The em height in points at the y resolution; 0 without metrics.
int GlyphGetPointSize(FONTOBJ* font, int yResolution, int* points);
int GlyphSizeBitmap(FONTOBJ* font, HGLYPH glyph, GlyphTotals* totals);
// `smallPoints`: the outline's points go as 16-bit values.
int GlyphSizeOutline(FONTOBJ* font, HGLYPH glyph, bool smallPoints, GlyphTotals* totals);
// The outline as operation bytes (1 move, 2 line, 4 Bézier, 5 close, 6 end)
// and 28.4 points; with `boldPrefix` it starts with 1, 5, 1, 5 and the points
// (left, top of the bounds) and (0, 0).
// The same from a path's pieces; 0 for a Bézier piece whose points are no
// whole number of curves.
int GlyphOutlineFromPieces(const PATHDATA* pieces, size_t count, std::vector<BYTE>& operations,
                           std::vector<POINTFIX>& points);
int GlyphGetOutline(FONTOBJ* font, HGLYPH glyph, bool boldPrefix, std::vector<BYTE>& operations,
                    std::vector<POINTFIX>& points);

}  // namespace Otrender
