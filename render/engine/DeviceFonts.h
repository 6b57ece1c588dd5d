#pragma once
// The device's resident fonts: the table the engine builds at enable from the
// device data's font records (type 11), one entry per font with the
// IFIMETRICS GDI learns it by, its widths, kerning pairs and a glyph reader
// over the record's width tables, and the answers of the font queries.
// Results are 1 for success and 0 for failure unless said.

#include <winddi.h>
#include <windows.h>

#include <cstdint>

#include "render/base/EnginePdev.h"

namespace Otrender {

// Font data of a type-11 record: offsets of its fields, and the base from
// which its 32-bit table offsets count.
inline constexpr DWORD kFontDataOffsetBase = 6;
inline constexpr DWORD kFontDataHeaderSize = 87;
inline constexpr DWORD kFontMetricsSize = 52;

// Reads widths from a font record's tables, every read bounded by the data.
struct FontGlyphReader {
  const BYTE* data = nullptr;
  DWORD length = 0;
  BYTE first = 0, last = 0;
  DWORD widths = 0;  // the direct table's position in the data; 0: none
  DWORD ranges = 0;  // the range table's first entry; 0: none
  WORD rangeCount = 0;
  DWORD sorted = 0;  // the sorted table's first entry; 0: none
  WORD sortedCount = 0;
  DWORD extraValue = 0;  // the further table, read but not used for widths
  WORD extraWord = 0;
};

// The head of a font entry; the rest of the block follows it.
struct FontEntry {
  DWORD size;
  DWORD version;  // 0x10000
  DWORD ifiOffset;
  DWORD kernCount;
  DWORD kernOffset;  // 0: no pairs
  DWORD recordLength;
  DWORD recordOffset;
  DWORD fontId;
  BYTE metrics[kFontMetricsSize];
  WORD widths[256];
  DWORD readerValid;
  FontGlyphReader reader;
};

// What the substitution and the default font read of a device font.
struct FontNameRecord {
  WCHAR face[33];
  BYTE pitchAndFamily;  // IFIMETRICS's: the family, 1 fixed or 2 variable pitch
  BYTE charSet;
  WORD weight;
  WORD italic;
  DWORD attribute;
  WORD recordId;
};

struct DeviceFontTable {
  DWORD count = 0;
  FontEntry** entries = nullptr;
  FontNameRecord** names = nullptr;
  WORD* notInstalledIds = nullptr;  // zero-ended; made when first asked for
  WORD* allIds = nullptr;           // zero-ended
  // The Shift-JIS glyph set of this printer's fonts, from its own string
  // module (another model's may differ); made on first use, freed with the
  // table.
  FD_GLYPHSET* shiftJisSet = nullptr;
};

// Builds and frees the context's table; 0 (no device fonts) is no error.
int FontLoadDeviceFonts(EnginePdev* context);
void FontFreeDeviceFonts(EnginePdev* context);
// The entry of font `number` (from 1), or null.
FontEntry* FontGetEntry(EnginePdev* context, ULONG number);
const FontNameRecord* FontGetName(EnginePdev* context, ULONG number);
IFIMETRICS* FontEntryIfi(FontEntry* entry);

// An entry built in `heap` from a record's font data; null when the data
// does not hold what the entry reads.
FontEntry* FontBuildEntry(HANDLE heap, const BYTE* data, DWORD length, FontNameRecord* name);
int FontInitGlyphReader(const BYTE* data, FontGlyphReader* reader, DWORD length);
// The width of a code, or 0xFFFF when no table holds it.
WORD FontGetCharWidth(const FontGlyphReader* reader, DWORD code);

// A bounded view of a font record's tables: a read past the record's end
// answers 0 and marks the view invalid.
struct FontTableReader {
  const BYTE* data = nullptr;
  DWORD length = 0;
  DWORD base = 0;  // where reads count from, in the data
  DWORD valid = 1;
};
WORD FontReadWord(FontTableReader* reader, DWORD offset);
// The width of `code` in a width table at the reader's base: 8-byte ranges
// {first code, last code, 32-bit position of the range's widths in the
// data}, ended by an empty range or the data's end. Moves the base to the
// range's widths (a width past the data's end reads 0 and marks the view
// invalid); -1 when no range holds the code.
LONG FontFindWidthEntry(FontTableReader* reader, DWORD code);

// The device-font ids: those whose face is not installed on the system and
// all of them, each zero-ended, in `heap`; a record named as its
// predecessor only joins the second list.
int FontListDeviceFontIds(EnginePdev* context, WORD** notInstalled, DWORD* notInstalledCount, WORD** all,
                          DWORD* allCount);
// The table's zero-ended list of the ids whose face is not installed on
// the system, made on the first call (the installed faces are enumerated
// then); null without a table or memory.
const WORD* FontNotInstalledIds(EnginePdev* context);
// A zero-filled heap copy of the font data of record `id`.
int FontCopyDeviceFontRecord(EnginePdev* context, WORD id, BYTE** block, DWORD* size);

// The process-wide glyph sets: the single-byte one made on first use, the
// Shift-JIS one copied from the resource-string module's resource 6, type 260.
FD_GLYPHSET* FontComputeGlyphSet();
FD_GLYPHSET* FontGetGlyphSet(EnginePdev* context, ULONG number);
// A Shift-JIS glyph set resource copied into storage of its own size, its
// runs checked inside it; null when they point outside.
FD_GLYPHSET* FontCopyGlyphSetResource(const BYTE* resource, ULONG size);
void FontFreeGlyphSets();

LONG FontQueryFontData(EnginePdev* context, FONTOBJ* font, ULONG mode, HGLYPH glyph, GLYPHDATA* data, PVOID buffer,
                       ULONG size);
BOOL FontQueryAdvanceWidths(EnginePdev* context, FONTOBJ* font, ULONG mode, HGLYPH* glyphs, PVOID widths,
                            ULONG count);
// The default font of DEVINFO: property 384's font, else the first one.
int FontFillDefaultLogFont(EnginePdev* context, DEVINFO* info);

// The code page of a character set (0: the ANSI code page).
UINT FontCodePageOfCharSet(BYTE charSet);
// The length of a vector, rounded up to the next whole number.
uint32_t UtilIntHypot(int64_t x, int64_t y);

}  // namespace Otrender
