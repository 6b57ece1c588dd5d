/*
 * Turns the device-font records (type 11) of the printer's data files into the metrics, widths and
 * glyph sets that GDI asks a driver for. FontLoadDeviceFonts walks the records, FontBuildEntry
 * packs each readable one into a single heap block, and the context's DeviceFontTable keeps the
 * blocks under font numbers that start at 1. The query functions find an entry through the font
 * object's iFace and scale its notional values with the font's transform. The table lives in the
 * context's heap, while glyph sets come from the engine and are released by FontFreeDeviceFonts
 * and FontFreeGlyphSets.
 */
#include "render/engine/DeviceFonts.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "pf/common/LittleEndian.h"
#include "pf/ddm/PropertyIds.h"
#include "render/base/EngineUtil.h"
#include "render/base/PropertyStore.h"
#include "render/ddd/DddRecord.h"
#include "render/engine/EngineContext.h"
#include "render/engine/FontSubstitution.h"

namespace Otrender {
namespace {

// The faces the device's records may name; the face GDI is given and its
// family are the matched name itself.
constexpr const char16_t* kDeviceFaces[] = {
    u"Arial", u"Arial Bold", u"Arial Bold Italic", u"Arial Italic", u"Century", u"Courier", u"Courier Bold",
    u"Courier Bold Italic", u"Courier Italic", u"ｺﾞｼｯｸ", u"平成角ゴシック", u"平成明朝", u"明朝", u"Symbol",
    u"Times New Roman", u"Times New Roman Bold", u"Times New Roman Bold Italic", u"Times New Roman Italic",
    u"Wingdings", u"@ｺﾞｼｯｸ", u"@平成角ゴシック", u"@平成明朝", u"@明朝"};

constexpr size_t kNameChars = 33;  // 32 characters and the terminator
constexpr DWORD kEntryMinimum = 1088;
constexpr BYTE kShiftJis = 128;

// The Windows double-byte character sets: Shift-JIS, Hangul, GB2312 and Big5. In a font of one of
// these without a width table, a single-byte code is half as wide as the stored maximum.
bool IsDoubleByteSet(BYTE charSet) { return charSet == 128 || charSet == 129 || charSet == 134 || charSet == 136; }

// Fields at an offset into the font data.
WORD Read16(const BYTE* data, DWORD at) { return Otpf::ReadLe16(data + at); }
DWORD Read32(const BYTE* data, DWORD at) { return Otpf::ReadLe32(data + at); }

// The position in the data that the table offset at `field` names, when
// `bytes` from it lie inside the data; 0 otherwise.
DWORD TableAt(const BYTE* data, DWORD length, DWORD field, DWORD bytes) {
  // Stored offsets count from kFontDataOffsetBase, not from the start of the data. The sum is made
  // in 64 bits, so an offset near 0xFFFFFFFF fails the length test instead of wrapping round to a
  // small position.
  const uint64_t at = uint64_t{Read32(data, field)} + kFontDataOffsetBase;
  if (at + bytes > length) return 0;
  return static_cast<DWORD>(at);
}

// A NUL-ended narrow text at a table offset; false when it has no end inside.
bool TextAt(const BYTE* data, DWORD length, DWORD field, const char** text) {
  const DWORD at = TableAt(data, length, field, 1);
  if (at == 0) return false;
  // The search for the terminator stops at the end of the data, so callers may use the result as
  // an ordinary C string.
  if (std::memchr(data + at, 0, length - at) == nullptr) return false;
  *text = reinterpret_cast<const char*>(data + at);
  return true;
}

// Gives 0 when the conversion does not yield exactly one character. Code 0 converts to 0 as well,
// so a caller that must tell the two apart has to look at the code too, as the scan for the first
// and last character does.
WCHAR CodeToWide(UINT codePage, BYTE code) {
  const char narrow = static_cast<char>(code);
  WCHAR wide = 0;
  if (MultiByteToWideChar(codePage, 0, &narrow, 1, &wide, 1) != 1) return 0;
  return wide;
}

// Byte offsets of the parts inside one font entry's block, counted from the start of the block and
// listed in the order they lie there; size is the whole allocation.
struct EntryLayout {
  DWORD ifi, names, sim, kern, record, size;
};

// Rounds up to a multiple of 8: 33 becomes 40 and 40 stays 40.
constexpr DWORD Align8(DWORD value) { return (value + 7) & ~7u; }

// Describes a style GDI may synthesise, as the plain font's values with the changes of that style.
// Bold takes weight 400 to 700 and PANOSE weight 5 to 6 and widens the widths by one unit; italic
// slants the caret; with both flags both sets of changes apply.
FONTDIFF Simulated(const IFIMETRICS& ifi, bool bold, bool italic) {
  FONTDIFF diff{};
  diff.bWeight = ifi.panose.bWeight;
  diff.usWinWeight = ifi.usWinWeight;
  diff.fsSelection = ifi.fsSelection;
  diff.fwdAveCharWidth = ifi.fwdAveCharWidth;
  diff.fwdMaxCharInc = ifi.fwdMaxCharInc;
  diff.ptlCaret = ifi.ptlCaret;
  if (bold) {
    diff.bWeight = static_cast<BYTE>(diff.bWeight + 1);
    diff.usWinWeight = static_cast<USHORT>(diff.usWinWeight + 300);
    diff.fsSelection |= FM_SEL_BOLD;
    diff.fwdAveCharWidth = static_cast<FWORD>(diff.fwdAveCharWidth + 1);
    diff.fwdMaxCharInc = static_cast<FWORD>(diff.fwdMaxCharInc + 1);
  }
  if (italic) {
    diff.fsSelection |= FM_SEL_ITALIC;
    diff.ptlCaret = POINTL{1, 3};
  }
  return diff;
}

// The single-byte set is the same for every printer: one for the process.
FD_GLYPHSET* g_singleByteSet = nullptr;

// The two lists of ids, in the context's heap.
WORD* HeapIds(HANDLE heap, const std::vector<WORD>& ids) {
  // One word more than the ids is allocated and zeroed, so the list ends with 0 and an empty list
  // is still a valid pointer. Null means that the allocation failed.
  auto* list = static_cast<WORD*>(HeapAlloc(heap, HEAP_ZERO_MEMORY, (ids.size() + 1) * sizeof(WORD)));
  if (list != nullptr) std::copy(ids.begin(), ids.end(), list);
  return list;
}

}  // namespace

// Length of a vector, rounded up: (3, 4) gives 5 and (1, 1) gives 2. A vector along one axis
// returns the magnitude of its other coordinate without a square root.
uint32_t UtilIntHypot(int64_t x, int64_t y) {
  const uint64_t ax = static_cast<uint64_t>(x < 0 ? -x : x), ay = static_cast<uint64_t>(y < 0 ? -y : y);
  if (ax == 0) return static_cast<uint32_t>(ay);
  if (ay == 0) return static_cast<uint32_t>(ax);
  const uint64_t large = std::max(ax, ay), small = std::min(ax, ay);
  // Start near the root and step to the smallest whole number at least as
  // long as the vector; squares in 64 bits hold any 32-bit coordinates.
  uint64_t r = static_cast<uint64_t>(std::sqrt(static_cast<double>(large * large + small * small)));
  while (r > large && (r - 1) * (r - 1) >= large * large + small * small) --r;
  while (r * r < large * large + small * small) ++r;
  return static_cast<uint32_t>(r);
}

// Sets without a case of their own, ANSI (0) among them, get the system's default page.
// FontBuildEntry replaces a CP_SYMBOL result by CP_ACP before it converts text.
UINT FontCodePageOfCharSet(BYTE charSet) {
  switch (charSet) {
    case 2:
    case 255:
      return CP_SYMBOL;
    case 128:
      return 932;
    case 129:
      return 949;
    case 134:
      return 936;
    case 136:
      return 950;
    case 161:
      return 1253;
    case 162:
      return 1254;
    case 177:
      return 1255;
    case 178:
      return 1256;
    case 186:
      return 1257;
    case 204:
      return 1251;
    case 222:
      return 874;
    case 238:
      return 1250;
    default:
      return CP_ACP;
  }
}

// Checks the tables of the font data once and keeps their positions, so that FontGetCharWidth can
// read without testing bounds again. A position of 0 means no table. The data is not copied and
// must outlive the reader. A missing argument, a short header or a second header outside the data
// gives -1; a single table that does not fit is dropped and the result is still 0.
int FontInitGlyphReader(const BYTE* data, FontGlyphReader* reader, DWORD length) {
  if (reader == nullptr) return -1;
  *reader = FontGlyphReader{};
  if (data == nullptr || length < kFontDataHeaderSize) return -1;
  reader->data = data;
  reader->length = length;
  reader->first = data[35];
  reader->last = data[36];
  // The table has one word per code from first to last: codes 32 to 255 take 224 * 2 = 448 bytes.
  if (reader->last >= reader->first && Read32(data, 63) != 0)
    reader->widths = TableAt(data, length, 63, (reader->last - reader->first + 1u) * 2u);
  if (Read32(data, 83) == 0) return 0;
  // The second header has a double word at 0 and word offsets at 6, 10 and 14, so the last read
  // ends exactly at its 16 bytes.
  const DWORD tables = TableAt(data, length, 83, 16);
  if (tables == 0) return -1;
  reader->extraValue = Read32(data, tables);
  // Turns a word offset into the position of a table's first entry, just past its count word. The
  // count is accepted only when its entries fit: three ranges of 6 bytes need 2 + 18 = 20 bytes
  // from the table's start.
  auto table = [&](DWORD field, DWORD head, DWORD entrySize, WORD* count) -> DWORD {
    const WORD offset = Read16(data, tables + field);
    if (offset == 0) return 0;
    const uint64_t at = uint64_t{offset} + kFontDataOffsetBase;
    if (at + head > length) return 0;
    const WORD n = Read16(data, static_cast<DWORD>(at));
    if (at + 2 + uint64_t{n} * entrySize > length) return 0;
    *count = n;
    return static_cast<DWORD>(at + 2);
  };
  reader->ranges = table(6, 2, 6, &reader->rangeCount);
  WORD unused = 0;
  // With entry size 0 the count word is ignored and only the 6-byte head is checked. The position
  // returned is already past the first word, so adding 2 reads the third word, the last of the
  // head.
  if (const DWORD extra = table(10, 6, 0, &unused); extra != 0) reader->extraWord = Read16(data, extra + 2);
  reader->sorted = table(14, 2, 4, &reader->sortedCount);
  return 0;
}

// Tries the direct table, then the sorted list, then the ranges, and the first hit decides. 0xFFFF
// means that no table knows the code; GlyphWidth then uses the average width.
WORD FontGetCharWidth(const FontGlyphReader* reader, DWORD code) {
  if (reader == nullptr || reader->data == nullptr) return 0xFFFF;
  const BYTE* data = reader->data;
  if (reader->widths != 0 && code >= reader->first && code <= reader->last)
    return Read16(data, reader->widths + (code - reader->first) * 2);
  if (reader->sorted != 0) {
    size_t low = 0, high = reader->sortedCount;
    while (low < high) {
      const size_t middle = (low + high) / 2;
      // An entry is 4 bytes, the code and then its width. The binary search relies on the entries
      // being in ascending order of code.
      const WORD at = Read16(data, static_cast<DWORD>(reader->sorted + middle * 4));
      if (at == code) return Read16(data, static_cast<DWORD>(reader->sorted + middle * 4 + 2));
      if (at < code) low = middle + 1;
      else high = middle;
    }
  }
  // A range is 6 bytes: first code, last code and the one width shared by the codes between them,
  // both ends included.
  for (WORD i = 0; reader->ranges != 0 && i < reader->rangeCount; ++i) {
    const DWORD at = reader->ranges + i * 6u;
    if (code >= Read16(data, at) && code <= Read16(data, at + 2)) return Read16(data, at + 4);
  }
  return 0xFFFF;
}

// Reads relative to the reader's base. A read past the end returns 0 and clears valid, which is
// not set again here, so a caller can make several reads and test once. The 0 alone proves
// nothing, as a stored word may be 0.
WORD FontReadWord(FontTableReader* reader, DWORD offset) {
  if (reader == nullptr || reader->data == nullptr) return 0;
  const uint64_t at = uint64_t{reader->base} + offset;
  if (at + 2 > reader->length) {
    reader->valid = 0;
    return 0;
  }
  return Read16(reader->data, static_cast<DWORD>(at));
}

// Walks 8-byte entries (first code, last code, position of the widths) from the base to an
// all-zero entry or the end of the data. A match moves the reader's base to the widths, so it must
// be set back before another search. For the range 32 to 126, code 65 reads the word 66 bytes in.
// The result -1 stays distinct from a stored 0xFFFF because words are returned unsigned.
LONG FontFindWidthEntry(FontTableReader* reader, DWORD code) {
  if (reader == nullptr || reader->data == nullptr) return -1;
  for (uint64_t at = reader->base; at + 8 <= reader->length; at += 8) {
    const auto entry = static_cast<DWORD>(at);
    const WORD first = Read16(reader->data, entry), last = Read16(reader->data, entry + 2);
    const DWORD widths = Read32(reader->data, entry + 4);
    if (first == 0 && last == 0 && widths == 0) break;
    if (code < first || code > last) continue;
    reader->base = widths;
    return FontReadWord(reader, (code - first) * 2);
  }
  return -1;
}

// The metrics are part of the entry's own block and must not be freed separately.
IFIMETRICS* FontEntryIfi(FontEntry* entry) {
  return entry != nullptr ? reinterpret_cast<IFIMETRICS*>(reinterpret_cast<BYTE*>(entry) + entry->ifiOffset)
                          : nullptr;
}

// Checks a font record and builds one zeroed heap block with the entry, its IFIMETRICS, names,
// simulations, kerning pairs and a copy of the record. The checks come before the allocation, so a
// refused record returns null with nothing to free. The caller keeps ownership of data and may
// free it afterwards; name is optional and is written only on success.
FontEntry* FontBuildEntry(HANDLE heap, const BYTE* data, DWORD length, FontNameRecord* name) {
  if (data == nullptr || length < kFontDataHeaderSize) return nullptr;
  const char* faceText = nullptr;
  const char* idText = nullptr;
  if (!TextAt(data, length, 45, &faceText) || !TextAt(data, length, 79, &idText)) return nullptr;
  const DWORD metricsAt = TableAt(data, length, 59, kFontMetricsSize);
  if (metricsAt == 0) return nullptr;
  const BYTE first = data[35], last = data[36];
  if (last < first) return nullptr;
  // Offset 0 means that the font has no width table and is fixed pitch. An offset that is set but
  // leads outside the data refuses the record.
  const DWORD widthsAt = Read32(data, 63) != 0 ? TableAt(data, length, 63, (last - first + 1u) * 2u) : 0;
  if (Read32(data, 63) != 0 && widthsAt == 0) return nullptr;
  DWORD kernAt = 0;
  WORD kernPairs = 0;
  // Kerning is optional in the same way. The table is a count word and 4 bytes per pair, so 10
  // pairs need 42 bytes.
  if (Read32(data, 71) != 0) {
    kernAt = TableAt(data, length, 71, 2);
    if (kernAt == 0) return nullptr;
    kernPairs = Read16(data, kernAt);
    if (uint64_t{kernAt} + 2 + uint64_t{kernPairs} * 4 > length) return nullptr;
  }
  char* idEnd = nullptr;
  // The id is hexadecimal text that must be used up to its end and fit in 16 bits without being 0:
  // "1A2" gives 418, while "12G" and an empty text are refused.
  const unsigned long fontId = std::strtoul(idText, &idEnd, 16);
  if (idEnd == idText || *idEnd != 0 || fontId == 0 || fontId > 0xFFFF) return nullptr;

  const BYTE charSet = data[25];
  const BYTE pitchFamily = data[30];
  // A font without a width table has one width for every code.
  const bool fixedPitch = widthsAt == 0 || (pitchFamily & 0x0F) == 0;
  // CP_SYMBOL would move the codes into the private-use area, so the system's ANSI page stands in
  // for it.
  const UINT codePage = FontCodePageOfCharSet(charSet) == CP_SYMBOL ? CP_ACP : FontCodePageOfCharSet(charSet);

  // Parts follow one another, with padding where the next needs 8-byte alignment. The names take
  // two fields of 33 characters, 132 bytes. Kerning gets one pair more than the record has; it
  // stays zero and ends the list for GDI.
  EntryLayout layout{};
  layout.ifi = Align8(sizeof(FontEntry));
  layout.names = layout.ifi + sizeof(IFIMETRICS);
  layout.sim = Align8(layout.names + 2 * kNameChars * sizeof(WCHAR));
  layout.kern = Align8(layout.sim + sizeof(FONTSIM) + 3 * sizeof(FONTDIFF));
  layout.record = Align8(layout.kern + (kernAt != 0 ? (kernPairs + 1u) * sizeof(FD_KERNINGPAIR) : 0));
  layout.size = std::max(layout.record + length, kEntryMinimum);
  auto* block = static_cast<BYTE*>(HeapAlloc(heap, HEAP_ZERO_MEMORY, layout.size));
  if (block == nullptr) return nullptr;
  auto* entry = reinterpret_cast<FontEntry*>(block);
  entry->size = layout.size;
  entry->version = 0x10000;
  entry->ifiOffset = layout.ifi;
  entry->kernCount = kernPairs;
  entry->kernOffset = kernAt != 0 ? layout.kern : 0;
  entry->recordLength = length;
  entry->recordOffset = layout.record;
  entry->fontId = static_cast<DWORD>(fontId);
  std::memcpy(entry->metrics, data + metricsAt, kFontMetricsSize);
  // Takes a byte offset into the copied metrics, not a word index, and reads the word as signed.
  auto metric = [&](DWORD at) { return static_cast<SHORT>(Read16(entry->metrics, at)); };

  // Widths of the single-byte codes.
  const WORD maxWidth = Read16(data, 33);
  if (widthsAt != 0) {
    // A stored width with its top bit set counts as 0. The code must lie between first and last,
    // because it indexes the table directly.
    auto widthOf = [&](DWORD code) -> WORD {
      const WORD w = Read16(data, widthsAt + (code - first) * 2);
      return (w & 0x8000) != 0 ? 0 : w;
    };
    // The default character is stored as a distance from the first code and is held to the last
    // one: with codes 32 to 126 and a distance of 200, 232 becomes 126. Codes outside the font's
    // range take its width.
    const DWORD defaultCode = std::min<DWORD>(first + data[37], last);
    for (DWORD code = 0; code < 256; ++code)
      entry->widths[code] = code >= first && code <= last ? widthOf(code) : widthOf(defaultCode);
  } else {
    // For a double-byte set the maximum is the width of a full cell: 1000 gives 500 for each
    // single-byte code.
    const WORD width = IsDoubleByteSet(charSet) ? maxWidth / 2 : maxWidth;
    std::fill(std::begin(entry->widths), std::end(entry->widths), width);
  }

  IFIMETRICS& ifi = *reinterpret_cast<IFIMETRICS*>(block + layout.ifi);
  // The face: the device face table's name, or the record's own when the
  // table does not know it.
  WCHAR recordFace[kNameChars] = {};
  // The conversion is offered 32 of the 33 characters, so the zeroed last one ends the name
  // whatever is written.
  MultiByteToWideChar(charSet == kShiftJis ? 932 : 1252, 0, faceText, -1, recordFace, kNameChars - 1);
  const char16_t* matched = nullptr;
  // Comparing one character past the face's length takes in its terminator, so "Arial" does not
  // match a record named "Arial Bold". Upper and lower case must agree as well.
  for (const char16_t* face : kDeviceFaces)
    if (std::char_traits<char16_t>::compare(face, reinterpret_cast<const char16_t*>(recordFace),
                                            std::char_traits<char16_t>::length(face) + 1) == 0)
      matched = face;
  const char16_t* faceName = matched != nullptr ? matched : reinterpret_cast<const char16_t*>(recordFace);
  auto* faceOut = reinterpret_cast<WCHAR*>(block + layout.names);
  auto* familyOut = faceOut + kNameChars;
  for (size_t i = 0; i + 1 < kNameChars && faceName[i] != 0; ++i) faceOut[i] = familyOut[i] = faceName[i];
  // Offsets stored in IFIMETRICS count from that structure, whereas those in the entry count from
  // the block, hence the subtraction.
  const PTRDIFF namesBase = layout.names - layout.ifi;
  ifi.dpwszFaceName = namesBase;
  ifi.dpwszFamilyName = namesBase + static_cast<PTRDIFF>(kNameChars * sizeof(WCHAR));
  // Style and unique name both point at the terminator of the family name, which makes them empty
  // strings without storage of their own.
  const PTRDIFF familyEnd =
      ifi.dpwszFamilyName + static_cast<PTRDIFF>(std::char_traits<char16_t>::length(
                                                     reinterpret_cast<const char16_t*>(familyOut)) * sizeof(WCHAR));
  ifi.dpwszStyleName = familyEnd;
  ifi.dpwszUniqueName = familyEnd;
  ifi.cjIfiExtra = 0;
  ifi.lEmbedId = 0;
  ifi.lCharBias = 0;
  ifi.dpCharSets = 0;
  ifi.jWinCharSet = charSet;
  // The family in the upper four bits is kept and the pitch is rebuilt: 0x32 in a font without a
  // width table becomes 0x31.
  ifi.jWinPitchAndFamily = static_cast<BYTE>((pitchFamily & 0xF0) | (fixedPitch ? FIXED_PITCH : VARIABLE_PITCH));
  const WORD weight = Read16(data, 23);
  ifi.usWinWeight = weight == 0 || weight > 1000 ? 400 : weight;
  ifi.flInfo = 0x82010;
  // A fixed-pitch font of a double-byte set has its own flag. FontQueryFontData reads it back when
  // it works out leading and descender.
  if (fixedPitch) ifi.flInfo |= IsDoubleByteSet(charSet) ? FM_INFO_DBCS_FIXED_PITCH : 0x401000;
  ifi.fsSelection = static_cast<USHORT>((data[21] != 0 ? FM_SEL_UNDERSCORE : 0) | (data[22] != 0 ? FM_SEL_STRIKEOUT : 0));
  ifi.fsType = 2;
  ifi.fwdUnitsPerEm = 1000;
  ifi.fwdLowestPPEm = metric(8);
  const auto ascender = static_cast<SHORT>(Read16(data, 14));
  const auto valueB = static_cast<SHORT>(Read16(data, 16));
  const auto valueC = static_cast<SHORT>(Read16(data, 18));
  // What the ascender leaves of the 1000 units, plus valueB, lies below the baseline: ascender 880
  // and valueB 0 give 120. The Windows descender is kept positive, the Mac and typographic ones
  // negative.
  const auto descender = static_cast<FWORD>(valueB - ascender + 1000);
  const auto lineGap = static_cast<FWORD>(std::max(valueC - valueB, 0));
  ifi.fwdWinAscender = ifi.fwdMacAscender = ifi.fwdTypoAscender = ascender;
  ifi.fwdWinDescender = descender;
  ifi.fwdMacDescender = ifi.fwdTypoDescender = static_cast<FWORD>(-descender);
  ifi.fwdMacLineGap = ifi.fwdTypoLineGap = lineGap;
  FWORD average = static_cast<FWORD>(Read16(data, 31));
  // A stored average of 0 is replaced by the mean over first to last. Adding half the number of
  // codes rounds to the nearest unit: a sum of 1001 over 3 codes gives 334. The divisor is at
  // least 1, as a last code below the first was refused above.
  if (average == 0) {
    uint32_t sum = 0;
    for (DWORD code = first; code <= last; ++code) sum += entry->widths[code];
    average = static_cast<FWORD>((sum + (last - first + 1u) / 2) / (last - first + 1u));
  }
  ifi.fwdAveCharWidth = average;
  ifi.fwdMaxCharInc = static_cast<FWORD>(std::max<int>(static_cast<SHORT>(maxWidth), average));
  ifi.fwdCapHeight = metric(14);
  ifi.fwdXHeight = metric(16);
  ifi.fwdSuperscriptYOffset = metric(24);
  ifi.fwdSubscriptYOffset = metric(26);
  ifi.fwdSuperscriptYSize = metric(28);
  ifi.fwdSubscriptYSize = metric(30);
  ifi.fwdUnderscoreSize = metric(34);
  ifi.fwdUnderscorePosition = static_cast<FWORD>(-(metric(34) / 2));
  const SHORT strikeBase = metric(18);
  // Values above 880 are quartered and others halved: 900 gives 225, but 880 gives 440.
  ifi.fwdStrikeoutPosition = static_cast<FWORD>(strikeBase > 880 ? strikeBase / 4 : strikeBase / 2);
  ifi.fwdStrikeoutSize = metric(46);
  ifi.chFirstChar = first;
  ifi.chLastChar = last;
  // Shift-JIS gets fixed characters: byte 0xA5 is the half-width middle dot, U+FF65, and the range
  // ends at the full-width yen sign, U+FFE5. Other sets derive theirs from code page 1252.
  if (charSet == kShiftJis) {
    ifi.chDefaultChar = 0xA5;
    ifi.chBreakChar = 0x20;
    ifi.wcDefaultChar = 0xFF65;
    ifi.wcBreakChar = 0x0020;
    ifi.wcFirstChar = 0;
    ifi.wcLastChar = 0xFFE5;
  } else {
    ifi.chDefaultChar = static_cast<BYTE>(first + data[37]);
    ifi.chBreakChar = static_cast<BYTE>(first + data[38]);
    ifi.wcDefaultChar = CodeToWide(1252, ifi.chDefaultChar);
    ifi.wcBreakChar = CodeToWide(1252, ifi.chBreakChar);
    // The codes are scanned because code page 1252 is not in Unicode order: the highest character
    // is U+2122, from code 0x99, not that of code 255. A 0 from a code other than 0 is a failed
    // conversion and is passed over.
    WCHAR low = 0xFFFF, high = 0;
    for (int code = 0; code < 256; ++code) {
      const WCHAR wide = CodeToWide(1252, static_cast<BYTE>(code));
      if (code != 0 && wide == 0) continue;
      low = std::min(low, wide);
      high = std::max(high, wide);
    }
    ifi.wcFirstChar = low;
    ifi.wcLastChar = high;
  }
  ifi.ptlBaseline = POINTL{1, 0};
  ifi.ptlAspect = POINTL{static_cast<SHORT>(Read16(data, 12)), static_cast<SHORT>(Read16(data, 10))};
  ifi.lItalicAngle = metric(22);
  ifi.ptlCaret = ifi.lItalicAngle != 0 ? POINTL{1, 2} : POINTL{0, 1};
  // The box has y growing upward, so its top is the ascender and its bottom the negated descender.
  // FontQueryFontData uses top minus bottom as the full height.
  ifi.rclFontBox = RECTL{0, ascender, ifi.fwdMaxCharInc, -descender};
  std::memcpy(ifi.achVendId, "Unkn", 4);
  ifi.cKerningPairs = kernPairs;
  // The family switch comes later and can replace this: a fixed-pitch font of family 0x30 ends
  // with 3.
  if (fixedPitch) ifi.panose.bProportion = 9;
  // The cases are the Windows families modern, swiss, script and decorative. Undefined higher
  // values get 1, PANOSE's "no fit"; roman and unspecified families keep what is already there.
  switch (pitchFamily & 0xF0) {
    case 0x30:
      ifi.panose.bProportion = 3;
      break;
    case 0x20:
      ifi.panose.bSerifStyle = 11;
      break;
    case 0x40:
      ifi.panose.bFamilyType = 3;
      break;
    case 0x50:
      ifi.panose.bFamilyType = 4;
      break;
    default:
      if ((pitchFamily & 0xF0) > 0x50) ifi.panose.bFamilyType = ifi.panose.bSerifStyle = 1;
  }
  // Weight 400 gives 5 and 700 gives 8.
  ifi.panose.bWeight = static_cast<BYTE>(ifi.usWinWeight / 100 + 1);
  // The three simulations follow the names.
  auto* sim = reinterpret_cast<FONTSIM*>(block + layout.sim);
  ifi.dpFontSim = layout.sim - layout.ifi;
  sim->dpBold = sizeof(FONTSIM);
  sim->dpItalic = sizeof(FONTSIM) + sizeof(FONTDIFF);
  sim->dpBoldItalic = sizeof(FONTSIM) + 2 * sizeof(FONTDIFF);
  auto* diffs = reinterpret_cast<FONTDIFF*>(block + layout.sim + sizeof(FONTSIM));
  // Simulated copies weight, widths, selection, caret and PANOSE weight out of ifi, so these calls
  // must stay after the lines that set them.
  diffs[0] = Simulated(ifi, true, false);
  diffs[1] = Simulated(ifi, false, true);
  diffs[2] = Simulated(ifi, true, true);
  // The size GDI is told runs from IFIMETRICS to the end of the third FONTDIFF; kerning pairs and
  // the record copy lie beyond it.
  ifi.cjThis = static_cast<ULONG>(layout.sim - layout.ifi + sizeof(FONTSIM) + 3 * sizeof(FONTDIFF));

  // Kerning pairs through the code page of the character set.
  if (kernAt != 0) {
    const UINT kernPage = charSet == 1 || charSet == 2 ? CP_ACP : codePage;
    auto* pairs = reinterpret_cast<FD_KERNINGPAIR*>(block + layout.kern);
    // A stored pair is two character codes of one byte each and a signed 16-bit amount.
    for (WORD i = 0; i < kernPairs; ++i) {
      const DWORD at = kernAt + 2 + i * 4u;
      pairs[i].wcFirst = CodeToWide(kernPage, data[at]);
      pairs[i].wcSecond = CodeToWide(kernPage, data[at + 1]);
      pairs[i].fwdKern = static_cast<FWORD>(Read16(data, at + 2));
    }
  }
  std::memcpy(block + layout.record, data, length);
  // The reader is set on the block's own copy, because FontLoadDeviceFonts frees the original
  // right after this call. If it cannot be set up the entry is still used, with the average width
  // for its glyphs.
  entry->readerValid = FontInitGlyphReader(block + layout.record, &entry->reader, length) == 0 ? 1 : 0;

  if (name != nullptr) {
    *name = FontNameRecord{};
    std::memcpy(name->face, faceOut, sizeof name->face);
    name->face[32] = 0;
    name->pitchAndFamily = ifi.jWinPitchAndFamily;
    name->charSet = charSet;
    name->weight = ifi.usWinWeight;
    name->italic = ifi.lItalicAngle != 0 ? 1 : 0;
    name->attribute = data[20];
  }
  return entry;
}

// Copies the font data out of its record, so that the record can be freed here. On 1 the caller
// owns the block in the context's heap; on 0 the block is null and the size 0.
int FontCopyDeviceFontRecord(EnginePdev* context, WORD id, BYTE** block, DWORD* size) {
  *block = nullptr;
  *size = 0;
  DddRecord* record = nullptr;
  if (DddFindRecord(TRUE, context->ddd, context->cdd, 11, id, &record) != kDddOk || record == nullptr) return 0;
  const DddField& field = record->fields[kDddFontData];
  int ok = 0;
  if (field.data != nullptr && field.dataSize != 0) {
    *block = static_cast<BYTE*>(HeapAlloc(context->heap, HEAP_ZERO_MEMORY, field.dataSize));
    if (*block != nullptr) {
      std::memcpy(*block, field.data, field.dataSize);
      *size = field.dataSize;
      ok = 1;
    }
  }
  DddFreeRecord(&record, 11);
  return ok;
}

namespace {

// The device-font records' ids, from index 1 upward until a read fails:
// all of them, and, when `installed` is given, those whose face is not
// among its names (a record named as its predecessor is left out of those).
void ReadDeviceFontIds(EnginePdev* context, const WCHAR* const* installed, std::vector<WORD>& missing,
                       std::vector<WORD>& every) {
  WString previous;
  bool havePrevious = false;
  // The test for 0 ends the loop if the 16-bit index wraps after 65535.
  for (WORD index = 1; index != 0; ++index) {
    DddRecord* record = nullptr;
    if (DddReadRecordByIndex(FALSE, context->ddd, context->cdd, 11, index, &record) != kDddOk || record == nullptr)
      break;
    const WORD id = record->id;
    every.push_back(id);
    if (installed != nullptr) {
      const WCHAR* face = record->fields[kDddFontFaceName].text;
      const WString name = face != nullptr ? WString(face) : WString();
      // Only the record just before is compared, so equal names count once only when they are
      // neighbours. For Arial, Arial, Courier, none of them installed, missing gets the first
      // Arial and Courier, and every gets three ids.
      const bool repeated = havePrevious && name == previous;
      previous = name;
      havePrevious = true;
      if (!repeated && !FontSubIsInstalledFace(*installed, name.c_str())) missing.push_back(id);
    }
    DddFreeRecord(&record, 11);
  }
}

}  // namespace

// Both lists belong to the caller. When one allocation fails the result is 0, but the other list
// may be set and still has to be freed.
int FontListDeviceFontIds(EnginePdev* context, WORD** notInstalled, DWORD* notInstalledCount, WORD** all,
                          DWORD* allCount) {
  std::vector<WORD> missing, every;
  HGLOBAL installed = FontSubEnumInstalledFonts();
  const WCHAR* names = static_cast<const WCHAR*>(installed);
  ReadDeviceFontIds(context, &names, missing, every);
  if (installed != nullptr) GlobalFree(installed);
  *notInstalled = HeapIds(context->heap, missing);
  *all = HeapIds(context->heap, every);
  *notInstalledCount = static_cast<DWORD>(missing.size());
  *allCount = static_cast<DWORD>(every.size());
  return *notInstalled != nullptr && *all != nullptr ? 1 : 0;
}

// Makes the list on first request and keeps it in the table, so callers must not free it. It ends
// with 0, which is how its length is known here. A failed attempt stores nothing, and the next
// call tries again.
const WORD* FontNotInstalledIds(EnginePdev* context) {
  if (context == nullptr || context->fonts == nullptr) return nullptr;
  DeviceFontTable& table = *context->fonts;
  if (table.notInstalledIds == nullptr) {
    WORD* missing = nullptr;
    WORD* every = nullptr;
    DWORD missingCount = 0, everyCount = 0;
    if (FontListDeviceFontIds(context, &missing, &missingCount, &every, &everyCount)) table.notInstalledIds = missing;
    else if (missing != nullptr) HeapFree(context->heap, 0, missing);
    if (every != nullptr) HeapFree(context->heap, 0, every);
  }
  return table.notInstalledIds;
}

// Fills the context's table, creating it if needed. Returns 0 when there are no records, none can
// be read or memory runs out. Blocks made before a failure stay in the context's heap and go with
// it.
int FontLoadDeviceFonts(EnginePdev* context) {
  if (context->fonts == nullptr) {
    context->fonts = static_cast<DeviceFontTable*>(HeapAlloc(context->heap, HEAP_ZERO_MEMORY, sizeof(DeviceFontTable)));
    if (context->fonts == nullptr) return 0;
  }
  DeviceFontTable& table = *context->fonts;
  table = DeviceFontTable{};
  // Every record gets an entry whether or not its face is installed on the
  // system, so the installed faces are not enumerated here: that list is
  // made when it is first asked for (FontNotInstalledIds).
  std::vector<WORD> none, ids;
  ReadDeviceFontIds(context, nullptr, none, ids);
  WORD* every = HeapIds(context->heap, ids);
  const DWORD everyCount = static_cast<DWORD>(ids.size());
  if (every == nullptr || everyCount == 0) return 0;
  // Emptying the table sets its count to 0, so FontGetEntry finds nothing after a failed load.
  auto fail = [&] {
    table = DeviceFontTable{};
    return 0;
  };
  table.entries = static_cast<FontEntry**>(HeapAlloc(context->heap, HEAP_ZERO_MEMORY, everyCount * sizeof(void*)));
  table.names =
      static_cast<FontNameRecord**>(HeapAlloc(context->heap, HEAP_ZERO_MEMORY, everyCount * sizeof(void*)));
  if (table.entries == nullptr || table.names == nullptr) return fail();
  // Every record gets its entry and name record; a record whose data the
  // entry cannot read leaves the table, as GDI could not use it.
  DWORD count = 0;
  // Here i runs over the records and count over the entries kept, so a skipped record leaves no
  // gap: if the second of three cannot be read, the third becomes font number 2, while allIds
  // still lists three.
  for (DWORD i = 0; i < everyCount; ++i) {
    BYTE* data = nullptr;
    DWORD size = 0;
    if (!FontCopyDeviceFontRecord(context, every[i], &data, &size)) continue;
    auto* name = static_cast<FontNameRecord*>(HeapAlloc(context->heap, HEAP_ZERO_MEMORY, sizeof(FontNameRecord)));
    if (name == nullptr) return fail();
    FontEntry* entry = FontBuildEntry(context->heap, data, size, name);
    HeapFree(context->heap, 0, data);
    if (entry == nullptr) {
      HeapFree(context->heap, 0, name);
      continue;
    }
    name->recordId = every[i];
    table.entries[count] = entry;
    table.names[count] = name;
    ++count;
  }
  table.count = count;
  table.allIds = every;
  return count != 0 ? 1 : 0;
}

// Must run before the context's heap is destroyed, because the glyph set's pointer is read from
// the table in that heap.
void FontFreeDeviceFonts(EnginePdev* context) {
  // The table lives in the context's heap, which goes whole; its glyph
  // set does not.
  if (context == nullptr || context->fonts == nullptr) return;
  EngFreeMem(context->fonts->shiftJisSet);
  context->fonts->shiftJisSet = nullptr;
  context->fonts = nullptr;
}

// Font numbers start at 1, so number 1 is entries[0]; 0 and numbers above the count give null.
FontEntry* FontGetEntry(EnginePdev* context, ULONG number) {
  if (context == nullptr || context->fonts == nullptr || number == 0 || number > context->fonts->count)
    return nullptr;
  return context->fonts->entries[number - 1];
}

const FontNameRecord* FontGetName(EnginePdev* context, ULONG number) {
  if (FontGetEntry(context, number) == nullptr) return nullptr;
  return context->fonts->names[number - 1];
}

// Computed on first use for 256 codes and shared between contexts, so callers must not free it. A
// failed computation is tried again on the next call.
FD_GLYPHSET* FontComputeGlyphSet() {
  if (g_singleByteSet == nullptr) g_singleByteSet = EngComputeGlyphSet(0, 0, 256);
  return g_singleByteSet;
}

// Makes a writable copy in engine memory, since the run pointers have to be replaced. The caller
// owns the result; a short resource or a run that fails its checks gives null.
FD_GLYPHSET* FontCopyGlyphSetResource(const BYTE* resource, ULONG size) {
  if (resource == nullptr || size < offsetof(FD_GLYPHSET, awcrun)) return nullptr;
  auto* set = static_cast<FD_GLYPHSET*>(EngAllocMem(FL_ZERO_MEMORY, size, 0));
  if (set == nullptr) return nullptr;
  std::memcpy(set, resource, size);
  // The resource's run pointers are offsets from its start; each run's
  // handles must lie inside the copy.
  const uint64_t runsEnd = offsetof(FD_GLYPHSET, awcrun) + uint64_t{set->cRuns} * sizeof(WCRUN);
  bool ok = set->cRuns != 0 && runsEnd <= size;
  ULONG glyphs = 0;
  for (ULONG i = 0; ok && i < set->cRuns; ++i) {
    WCRUN& run = set->awcrun[i];
    const auto offset = reinterpret_cast<uintptr_t>(run.phg);
    // Handles must start after the run list, be aligned and end inside the copy, and characters
    // must not pass U+FFFF: a run from 0xFFF0 may have 16 glyphs, not 17.
    ok = offset >= runsEnd && offset % sizeof(HGLYPH) == 0 &&
         offset + uint64_t{run.cGlyphs} * sizeof(HGLYPH) <= size && run.wcLow + uint32_t{run.cGlyphs} <= 0x10000;
    if (ok) run.phg = reinterpret_cast<HGLYPH*>(reinterpret_cast<BYTE*>(set) + offset);
    glyphs += run.cGlyphs;
  }
  if (!ok) {
    EngFreeMem(set);
    return nullptr;
  }
  // Size and glyph count are set from what was measured here, not taken from the resource.
  set->cjThis = size;
  set->cGlyphsSupported = glyphs;
  return set;
}

// Shift-JIS fonts share one set per context, loaded on first use; fonts of other sets share the
// one of the process. Neither belongs to the caller.
FD_GLYPHSET* FontGetGlyphSet(EnginePdev* context, ULONG number) {
  FontEntry* entry = FontGetEntry(context, number);
  if (entry == nullptr) return nullptr;
  if (FontEntryIfi(entry)->jWinCharSet != kShiftJis) return FontComputeGlyphSet();
  FD_GLYPHSET*& set = context->fonts->shiftJisSet;
  if (set == nullptr) {
    HMODULE module = UtilGetResourceModule(context);
    ULONG size = 0;
    const auto* resource = static_cast<const BYTE*>(EngFindResource(module, 6, 260, &size));
    set = FontCopyGlyphSetResource(resource, size);
  }
  return set;
}

// Call only when no context uses the shared set any longer, since they hold the same pointer.
void FontFreeGlyphSets() {
  EngFreeMem(g_singleByteSet);
  g_singleByteSet = nullptr;
}

namespace {

// The font's transform applied to one notional vector, in 28.4 device units.
bool TransformFix(FONTOBJ* font, LONG x, LONG y, POINTL* out) {
  XFORMOBJ* xform = FONTOBJ_pxoGetXform(font);
  POINTL in{x, y};
  return xform != nullptr && XFORMOBJ_bApplyXform(xform, XF_LTOFX, 1, &in, out) != FALSE;
}

// Width in notional units. A glyph without one, or an entry without a working reader, gets the
// average, so text still advances.
WORD GlyphWidth(FontEntry* entry, HGLYPH glyph) {
  const IFIMETRICS* ifi = FontEntryIfi(entry);
  if (!entry->readerValid) return static_cast<WORD>(ifi->fwdAveCharWidth);
  const WORD width = FontGetCharWidth(&entry->reader, static_cast<DWORD>(glyph & 0xFFFF));
  return width == 0xFFFF ? static_cast<WORD>(ifi->fwdAveCharWidth) : width;
}

FontEntry* EntryOfFont(EnginePdev* context, FONTOBJ* font) {
  return font != nullptr ? FontGetEntry(context, font->iFace) : nullptr;
}

}  // namespace

// Answers for one glyph or for the font's extents. Glyph mode fills data and returns 0, as there
// is no bitmap to hand over; extents mode returns the size needed when buffer is null. Other modes
// give FD_ERROR.
LONG FontQueryFontData(EnginePdev* context, FONTOBJ* font, ULONG mode, HGLYPH glyph, GLYPHDATA* data, PVOID buffer,
                       ULONG size) {
  FontEntry* entry = EntryOfFont(context, font);
  if (entry == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FD_ERROR;
  }
  const IFIMETRICS* ifi = FontEntryIfi(entry);
  if (mode == QFD_GLYPHANDBITMAP) {
    if (data == nullptr) return 0;
    POINTL advance{}, ascent{}, descent{};
    if (!TransformFix(font, GlyphWidth(entry, glyph), 0, &advance) ||
        !TransformFix(font, 0, -ifi->fwdWinAscender, &ascent) || !TransformFix(font, 0, ifi->fwdWinDescender, &descent))
      return FD_ERROR;
    *data = GLYPHDATA{};
    data->hg = glyph;
    const LONG d = static_cast<LONG>(UtilIntHypot(advance.x, advance.y));
    // Adding 8 and clearing the low four bits rounds to whole pixels: 165 becomes 160 and 168
    // becomes 176. FontQueryAdvanceWidths rounds in the same way, so both report equal advances.
    data->fxD = (d + 8) & ~0xF;
    data->fxA = 0;
    data->fxAB = data->fxD;
    data->fxInkTop = -ascent.y;
    data->fxInkBottom = descent.y;
    data->rclInk = RECTL{0, ascent.y >> 4, data->fxD >> 4, descent.y >> 4};
    data->ptqD.x = static_cast<LONGLONG>(data->fxD) << 28;
    return 0;
  }
  if (mode != QFD_MAXEXTENTS) return FD_ERROR;
  if (buffer == nullptr) return sizeof(FD_DEVICEMETRICS);
  if (size < sizeof(FD_DEVICEMETRICS)) return FD_ERROR;
  const LONG em = ifi->fwdUnitsPerEm;
  POINTL base{}, side{};
  if (!TransformFix(font, em, 0, &base) || !TransformFix(font, 0, -em, &side)) return FD_ERROR;
  FD_DEVICEMETRICS m{};
  const double baseLength = std::hypot(base.x, base.y), sideLength = std::hypot(side.x, side.y);
  // A transform that flattens either axis would make the unit vectors below divide by zero.
  if (baseLength == 0 || sideLength == 0) return FD_ERROR;
  m.flRealizedType = 0;
  m.pteBase = POINTE{static_cast<FLOATL>(base.x / baseLength), static_cast<FLOATL>(base.y / baseLength)};
  m.pteSide = POINTE{static_cast<FLOATL>(side.x / sideLength), static_cast<FLOATL>(side.y / sideLength)};
  // Horizontal measures use this scale too. A side vector of 1600 is 100 pixels for an em of 1000,
  // so a unit is 0.1 pixel.
  const double scale = sideLength / 16.0 / em;  // device pixels per notional unit
  const double emPixels = sideLength / 16.0;
  // Held to at least 1 because the next line divides by it. At 600 dots per inch an em of 100
  // pixels is 12 points.
  const int yResolution = std::max<SHORT>(PropGetShort(context, Otpf::kPropResolutionY), 1);
  const double points = emPixels * 72.0 / yResolution;
  const bool fixed = (ifi->jWinPitchAndFamily & 0x3) == FIXED_PITCH;
  const bool dbcsFixed = (ifi->flInfo & FM_INFO_DBCS_FIXED_PITCH) != 0;
  // Height of the font box beyond the em, in pixels: top 880, bottom -220 and em 1000 leave 100
  // units, 10 pixels at 100 pixels per em.
  const double internal =
      std::max(0.0, (ifi->rclFontBox.top - em - ifi->rclFontBox.bottom) * emPixels / em);
  double nominal;
  // The nominal line gap in points depends on two family bits. Roman and decorative take 2, swiss
  // and modern step from 2 to 4 with the size, and the rest take 19.6 percent of the size.
  const BYTE family = ifi->jWinPitchAndFamily & 0xF0;
  if ((family & 0x10) != 0 && (family & 0x20) == 0) nominal = 2;
  else if ((family & 0x20) == 0) nominal = points * 196 / em;
  else nominal = points < 13 ? 2 : points < 14 ? 3 : 4;
  if (fixed || dbcsFixed) {
    // The gap becomes pixels, loses the internal leading and is stored in sixteenths: 2 points at
    // 600 dots per inch are 16.67 pixels, less 10 leaves 6.67, stored as 106.
    m.lNonLinearExtLeading = std::max<LONG>(0, static_cast<LONG>((nominal * yResolution / 72 - internal) * 16));
    m.lNonLinearIntLeading = 0;
  } else {
    m.lNonLinearIntLeading = static_cast<LONG>(internal * 16);
  }
  const auto fix = [&](double units) { return static_cast<LONG>(std::lround(units * scale * 16)); };
  m.lNonLinearMaxCharInc = fix(ifi->fwdMaxCharInc);
  m.lNonLinearAvgCharWidth = fix(ifi->fwdAveCharWidth);
  // Rounds up to whole pixels: 801 sixteenths give 51.
  m.cxMax = static_cast<ULONG>((m.lNonLinearMaxCharInc + 15) >> 4);
  if ((ifi->flInfo & FM_INFO_CONSTANT_WIDTH) != 0) m.lD = m.lNonLinearMaxCharInc;
  m.fxMaxAscender = (fix(ifi->rclFontBox.top) + 8) & ~0xF;
  // For a single-byte fixed-pitch font the bottom cancels out and em minus top remains: with top
  // 880 the descender is 120 whatever the box says.
  double descender = -ifi->rclFontBox.bottom;
  if (fixed && !dbcsFixed)
    descender = std::max(0.0, descender + em + ifi->rclFontBox.bottom - ifi->rclFontBox.top);
  m.fxMaxDescender = (fix(descender) + 8) & ~0xF;
  m.cyMax = static_cast<ULONG>((m.fxMaxAscender + m.fxMaxDescender + 15) >> 4);
  POINTL under{}, strike{}, thick{};
  // Positions change sign like the ascender above: an underline at -25 goes in as 25, on the
  // descender's side of the baseline.
  TransformFix(font, 0, -ifi->fwdUnderscorePosition, &under);
  TransformFix(font, 0, -ifi->fwdStrikeoutPosition, &strike);
  TransformFix(font, 0, ifi->fwdUnderscoreSize, &thick);
  m.ptlUnderline1 = under;
  m.ptlStrikeOut = strike;
  m.ptlULThickness = thick;
  m.ptlSOThickness = thick;
  // Copied only at the end, so the error returns above leave the caller's buffer untouched.
  std::memcpy(buffer, &m, sizeof m);
  return sizeof(FD_DEVICEMETRICS);
}

// Writes one 16-bit width per glyph, in sixteenths of a pixel. Modes 0 and 1 are treated alike,
// and a count of 0 succeeds without looking up the font.
BOOL FontQueryAdvanceWidths(EnginePdev* context, FONTOBJ* font, ULONG mode, HGLYPH* glyphs, PVOID widths,
                            ULONG count) {
  if (font == nullptr || glyphs == nullptr || widths == nullptr || mode > 1) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (count == 0) return TRUE;
  FontEntry* entry = EntryOfFont(context, font);
  POINTL scaled{};
  // One transform of 4096 units serves the whole run; each width is then a product shifted right
  // by 12. At 0.1 pixel per unit the scale is 6554, and a width of 500 gives 800, which is 50
  // pixels.
  if (entry == nullptr || !TransformFix(font, 4096, 0, &scaled)) return FALSE;
  const uint64_t scale = UtilIntHypot(scaled.x, scaled.y);
  auto* out = static_cast<USHORT*>(widths);
  // GDI's glyph handles, one per glyph; the code is in the low 16 bits.
  for (ULONG i = 0; i < count; ++i) {
    const uint64_t width = GlyphWidth(entry, glyphs[i]);
    out[i] = static_cast<USHORT>((((scale * width) >> 12) + 8) & ~uint64_t{0xF});
  }
  return TRUE;
}

// Offers the font whose id equals property 384, or font 1 when none does. Needs a loaded table;
// without fonts it returns 0 and leaves info alone.
int FontFillDefaultLogFont(EnginePdev* context, DEVINFO* info) {
  if (context->fonts == nullptr || context->fonts->count == 0) return 0;
  const DWORD wanted = static_cast<DWORD>(PropGet(context, 384, 3, 2));
  ULONG chosen = 1;
  for (ULONG i = 1; i <= context->fonts->count; ++i)
    if (context->fonts->entries[i - 1]->fontId == wanted) {
      chosen = i;
      break;
    }
  const FontNameRecord* name = context->fonts->names[chosen - 1];
  LOGFONTW& font = info->lfDefaultFont;
  font = LOGFONTW{};
  std::memcpy(font.lfFaceName, name->face, sizeof(font.lfFaceName));
  // LOGFONTW has room for 32 characters, fewer than the name record, so a long name is cut to 31
  // and ended here.
  font.lfFaceName[31] = 0;
  const int64_t resolution = std::max<SHORT>(PropGetShort(context, Otpf::kPropResolutionX), 0);
  const int64_t size = std::max<SHORT>(PropGetShort(context, 385), 0);
  // The size is in tenths of a point, hence 720: size 100 at 600 dots per inch gives -83. A
  // negative height asks GDI for character height, not cell height.
  font.lfHeight = static_cast<LONG>(-(resolution * size / 720));
  font.lfWeight = FW_NORMAL;
  font.lfCharSet = name->charSet;
  font.lfPitchAndFamily = name->pitchAndFamily;
  return 1;
}

}  // namespace Otrender
