/*
 * Picks the device font that stands in for a TrueType face, and sizes glyphs or turns them into
 * outline operations. The substitution table, read from printer data or else built from the DDD
 * records, is one block of zero-terminated name pairs (TrueType, then device) closed by an empty
 * name. FontSubSelectDeviceFont consults that table first and otherwise scores the device fonts by
 * character set, name and pitch; both routes end in StyleScore and FirstHighest. The glyph
 * functions are separate from this: they ask GDI through a FONTOBJ, and the two sizing functions
 * add to running totals that must stay within 24 bits.
 */
#include "render/engine/FontSubstitution.h"

#include <winspool.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

#include "render/ddd/DddRecord.h"

namespace Otrender {
namespace {

using Face = const char16_t*;

// The record's list of the TrueType faces it stands for.
constexpr int kFontTrueTypeFaces = 2;

// Groups of equivalent faces; the 7-group table is groups 0, 2, 4, 6, 8, 9
// and 10 of these.
const std::vector<std::vector<Face>> kFaceGroups = {
    {u"OT リョービ 本明朝-L", u"平成明朝", u"ＭＳ 明朝"},
    {u"OT リョービ P本明朝-L", u"ＭＳ Ｐ明朝"},
    {u"@OT リョービ 本明朝-L", u"@平成明朝", u"@ＭＳ 明朝"},
    {u"@OT リョービ P本明朝-L", u"@ＭＳ Ｐ明朝"},
    {u"OT リョービ ゴシック-B", u"平成角ゴシック", u"ＭＳ ゴシック"},
    {u"OT リョービ Pゴシック-B", u"ＭＳ Ｐゴシック"},
    {u"@OT リョービ ゴシック-B", u"@平成角ゴシック", u"@ＭＳ ゴシック"},
    {u"@OT リョービ Pゴシック-B", u"@ＭＳ Ｐゴシック"},
    {u"Arial", u"CS Triumvirate", u"Helv", u"Helvetica", u"Swiss"},
    {u"Courier New", u"CS Courier", u"Courier"},
    {u"Times New Roman", u"CS Times Roman", u"Tms Rmn", u"Times Roman", u"TimesRoman", u"Times", u"TmsRmn",
     u"Varitimes", u"Dutch", u"TimesNewRomanPS"},
    {u"Bookman Old Style", u"ITC Bookman", u"Bookman"},
    {u"Century", u"Classic"},
    {u"Century Schoolbook", u"NewCenturySchlbk", u"NewCenturySchoolBook", u"New Century SchoolBook",
     u"CenturySchoolBook"},
    {u"Book Antiqua", u"Modern", u"Bookman Antiqua", u"Zapf Calligraphic", u"ZapfCalligraphic", u"Paratino"},
};
// Positions in kFaceGroups, so inserting or moving a row there shifts what the 7-group table
// means.
constexpr size_t kSevenGroups[] = {0, 2, 4, 6, 8, 9, 10};

// The families whose Swiss TrueType faces a Roman (R) or Modern (M) device
// face prints well.
constexpr Face kListR[] = {u"Century", u"Century Gothic", u"Colonna MT", u"Footlight MT Light", u"Garamond"};
constexpr Face kListM[] = {u"Arial", u"Arial Black", u"Arial Narrow", u"Arial Rounded MT Bold", u"Kino MT"};

// A null pointer reads as an empty name, which lets callers test both cases with empty(). The
// length comes from the closing zero, and the view owns nothing: it is valid only while the text
// behind it lives.
std::u16string_view View(const WCHAR* text) {
  return text != nullptr ? std::u16string_view(reinterpret_cast<const char16_t*>(text)) : std::u16string_view();
}

// Folds only ASCII a to z; full-width letters and every other character must match exactly.
char16_t Fold(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 0x20) : c; }

bool EqualNoCase(std::u16string_view a, std::u16string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](char16_t x, char16_t y) { return Fold(x) == Fold(y); });
}

// The shorter name equals the start of the other, without regard to case.
bool PrefixMatch(std::u16string_view a, std::u16string_view b) {
  // "Courier" matches "Courier New" with n = 7. An empty name gives n = 0 and matches everything,
  // so callers have to deal with empty names themselves.
  const size_t n = std::min(a.size(), b.size());
  return EqualNoCase(a.substr(0, n), b.substr(0, n));
}

bool InList(std::u16string_view name, const Face* list, size_t count) {
  return std::any_of(list, list + count, [&](Face face) { return EqualNoCase(name, face); });
}

// ANSI, default, symbol and OEM count as one Western class; any other character set stands for
// itself.
bool IsWestern(BYTE charSet) { return charSet == 0 || charSet == 1 || charSet == 2 || charSet == 255; }

// dpwszFamilyName is a byte offset from the start of the metrics, not a pointer, and zero means
// that there is no name.
std::u16string_view FamilyOf(const IFIMETRICS* ifi) {
  if (ifi == nullptr || ifi->dpwszFamilyName == 0) return {};
  return View(reinterpret_cast<const WCHAR*>(reinterpret_cast<const BYTE*>(ifi) + ifi->dpwszFamilyName));
}

// Per-font scores, 8-bit as the selection counts them.
struct Scores {
  // One score per device font, at the same index as in the caller's fonts array.
  std::vector<uint8_t> value;
  uint8_t High() const { return value.empty() ? 0 : *std::max_element(value.begin(), value.end()); }
};

// Breaks ties among the fonts that share the highest score; the others keep their score and cannot
// win any more. Matching slant adds 57, an upright device font for an italic request 45, an italic
// one for an upright request nothing. For weight 700 asked and 400 offered, the font gets 30 for
// not being heavier and 10 - 3 = 7 for closeness; with the weights swapped it gets only the 7.
void StyleScore(Scores& scores, const FontSubQuery& query, DWORD count, const FontNameRecord* const* fonts) {
  const uint8_t high = scores.High();
  // The request is italic when GDI simulates the slant as well as when the face itself is italic.
  const bool italic = (query.simulations & FO_SIM_ITALIC) != 0 || (query.ifi->fsSelection & FM_SEL_ITALIC) != 0;
  const int weight = query.ifi->usWinWeight;
  for (DWORD i = 0; i < count; ++i) {
    if (scores.value[i] != high) continue;
    const bool deviceItalic = fonts[i]->italic != 0;
    int bonus = italic == deviceItalic ? 57 : italic ? 45 : 0;
    if (weight >= fonts[i]->weight) bonus += 30;
    const int difference = std::abs(weight - static_cast<int>(fonts[i]->weight)) / 100;
    scores.value[i] = static_cast<uint8_t>(scores.value[i] + bonus + 10 - difference);
  }
}

// On equal scores the lowest index wins, so the order of the fonts array matters. Callers have
// ruled out an empty array.
int FirstHighest(const Scores& scores, DWORD* index) {
  const uint8_t high = scores.High();
  *index = static_cast<DWORD>(std::find(scores.value.begin(), scores.value.end(), high) - scores.value.begin());
  return kFontSubFound;
}

}  // namespace

size_t FontSubGroupCount(int table) { return table == kFaceRules7 ? std::size(kSevenGroups) : kFaceGroups.size(); }

// Null past the last group or face is what ends the callers' loops, which count faces until they
// meet it.
const char16_t* FontSubGroupFace(int table, size_t group, size_t face) {
  if (group >= FontSubGroupCount(table)) return nullptr;
  const std::vector<Face>& faces = kFaceGroups[table == kFaceRules7 ? kSevenGroups[group] : group];
  return face < faces.size() ? faces[face] : nullptr;
}

// Compares whole names with regard to case and returns a pointer into the table, valid as long as
// its block. In "A", "B", "" the walk goes from A to B, then to the empty name, and stops. The two
// zero characters at the end are needed: if the table breaks off inside a TrueType name, the first
// closes that name and the second reads as its missing device face.
const WCHAR* FontSubLookup(const WCHAR* table, const WCHAR* ttFace) {
  if (table == nullptr || ttFace == nullptr) return nullptr;
  const std::u16string_view wanted = View(ttFace);
  for (const WCHAR* pair = table; *pair != 0;) {
    const std::u16string_view trueType = View(pair);
    const WCHAR* device = pair + trueType.size() + 1;
    const std::u16string_view deviceFace = View(device);
    if (deviceFace.empty()) return nullptr;  // a pair without its device face ends the table
    if (trueType == wanted) return device;
    pair = device + deviceFace.size() + 1;
  }
  return nullptr;
}

// Rounds up to whole characters and adds two for the closing zeros: 5 bytes become 6 + 4 = 10. The
// sum must fit a DWORD, which FontSubLoadTable ensures by limiting the size first.
DWORD FontSubTableCapacity(DWORD size) {
  return (size + sizeof(WCHAR) - 1) / sizeof(WCHAR) * sizeof(WCHAR) + 2 * sizeof(WCHAR);
}

// Works in two steps, like many Win32 calls. With a null buffer it fetches the stated table size
// into *size; with a buffer, *size is the capacity on entry and the number of bytes read on
// return. Either way a failure gives 0 and sets *size to 0.
int PrnGetFontSubTable(HANDLE printer, BYTE* buffer, DWORD* size) {
  if (size == nullptr) return 0;
  DWORD type = 0, needed = 0;
  if (buffer == nullptr) {
    DWORD value = 0;
    const DWORD status = GetPrinterDataW(printer, const_cast<LPWSTR>(W("FontSubTableSize")), &type,
                                         reinterpret_cast<BYTE*>(&value), sizeof value, &needed);
    *size = status == ERROR_SUCCESS && needed == sizeof value ? value : 0;
    return *size != 0 ? 1 : 0;
  }
  // Two whole zero characters stay after what is read, so a table without
  // its end stops there: the value is read into whole characters only (an
  // odd last byte would leave a character straddling the end).
  const DWORD capacity = *size;
  // Without this check the subtraction below would wrap to a huge readable size.
  if (capacity < 2 * sizeof(WCHAR)) {
    *size = 0;
    return 0;
  }
  std::memset(buffer, 0, capacity);
  // A capacity of 10 leaves 6 bytes to read, one of 11 also 6.
  const DWORD readable = (capacity - 2 * sizeof(WCHAR)) & ~DWORD{sizeof(WCHAR) - 1};
  const DWORD status =
      GetPrinterDataW(printer, const_cast<LPWSTR>(W("FontSubTable")), &type, buffer, readable, &needed);
  // A value larger than the stated size fails here with ERROR_MORE_DATA, so a table is not used in
  // part.
  if (status != ERROR_SUCCESS || needed == 0) {
    *size = 0;
    return 0;
  }
  *size = needed;
  return 1;
}

// Returns a block the caller releases with GlobalFree, or null when a record cannot be read, has
// no device name, or memory runs out.
HGLOBAL FontSubBuildDefaultTable(EnginePdev* context) {
  std::u16string pairs;
  // Records count from 1 without a known total: kDddNotFound is the normal end, and the index
  // wrapping to 0 stops the loop after 65535 records.
  for (WORD index = 1; index != 0; ++index) {
    DddRecord* record = nullptr;
    const WORD status = DddReadRecordByIndex(FALSE, context->ddd, context->cdd, 11, index, &record);
    if (status == kDddNotFound) break;
    if (status != kDddOk || record == nullptr) return nullptr;
    const std::u16string_view device = View(record->fields[kDddFontFaceName].text);
    if (device.empty()) {
      DddFreeRecord(&record, 11);
      return nullptr;
    }
    const DddField& faces = record->fields[kFontTrueTypeFaces];
    // One record yields a pair for each TrueType face it lists. When two records list the same
    // face, the earlier one wins, because the lookup stops at the first match.
    for (WORD i = 0; faces.elements != nullptr && i < faces.count; ++i) {
      const std::u16string_view trueType = View(faces.elements[i].text);
      if (trueType.empty()) continue;
      pairs.append(trueType).push_back(0);
      pairs.append(device).push_back(0);
    }
    // Both names have been copied into pairs by now; the views into the record are dead after
    // this.
    DddFreeRecord(&record, 11);
  }
  // With no pairs at all these two zeros are the whole table, a valid one in which every lookup
  // fails.
  pairs.push_back(0);
  pairs.push_back(0);
  // GMEM_FIXED makes the handle the memory address itself, which is why it is used without
  // GlobalLock.
  HGLOBAL block = GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, pairs.size() * sizeof(WCHAR));
  if (block != nullptr) std::memcpy(block, pairs.data(), pairs.size() * sizeof(WCHAR));
  return block;
}

// The printer's own table takes precedence. A missing size, one of 0x100000 bytes or more, or a
// failed read falls back to the table built from the records. The caller owns the block.
HGLOBAL FontSubLoadTable(EnginePdev* context) {
  DWORD size = 0;
  if (PrnGetFontSubTable(context->printer, nullptr, &size) && size < 0x100000) {
    DWORD capacity = FontSubTableCapacity(size);
    HGLOBAL block = GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, capacity);
    if (block != nullptr && PrnGetFontSubTable(context->printer, static_cast<BYTE*>(block), &capacity)) return block;
    if (block != nullptr) GlobalFree(block);
  }
  return FontSubBuildDefaultTable(context);
}

namespace {

// The walk over the installed faces: the full names so far, each once. A
// failed allocation stops it.
struct InstalledFaceWalk {
  HDC hdc = nullptr;
  // Families already walked, so that the inner enumeration runs once for each.
  std::vector<std::u16string> families;
  std::vector<std::u16string> names;
  // Size of all names with their closing zeros, kept in step with names because the final block is
  // allocated from it.
  size_t bytes = 0;
  bool failed = false;
};

// Inner callback, for the faces of one family; 1 continues the enumeration and 0 ends it. GDI
// passes an ENUMLOGFONTEXW behind the LOGFONTW pointer, which makes the full name reachable.
int CollectInstalledFaceName(const LOGFONTW* font, const TEXTMETRICW*, DWORD type, LPARAM param) {
  auto& walk = *reinterpret_cast<InstalledFaceWalk*>(param);
  if ((type & TRUETYPE_FONTTYPE) == 0) return 1;
  const std::u16string_view name = View(reinterpret_cast<const ENUMLOGFONTEXW*>(font)->elfFullName);
  if (name.empty() || std::find(walk.names.begin(), walk.names.end(), name) != walk.names.end()) return 1;
  try {
    walk.names.emplace_back(name);
  } catch (const std::bad_alloc&) {
    // The exception must not leave the callback through GDI's frames, so it becomes a flag.
    walk.failed = true;
    return 0;
  }
  walk.bytes += (name.size() + 1) * sizeof(WCHAR);
  return 1;
}

int CollectInstalledFamily(const LOGFONTW* font, const TEXTMETRICW*, DWORD type, LPARAM param) {
  auto& walk = *reinterpret_cast<InstalledFaceWalk*>(param);
  if ((type & TRUETYPE_FONTTYPE) == 0) return 1;
  // The enumeration of all families names a family once for each face.
  const std::u16string_view family = View(font->lfFaceName);
  if (std::find(walk.families.begin(), walk.families.end(), family) != walk.families.end()) return 1;
  try {
    walk.families.emplace_back(family);
  } catch (const std::bad_alloc&) {
    walk.failed = true;
    return 0;
  }
  LOGFONTW faces{};
  std::memcpy(faces.lfFaceName, font->lfFaceName, sizeof faces.lfFaceName);
  faces.lfCharSet = DEFAULT_CHARSET;
  EnumFontFamiliesExW(walk.hdc, &faces, &CollectInstalledFaceName, param, 0);
  // A 0 from the inner callback ends only the inner enumeration; the flag carries the stop to the
  // outer one.
  return walk.failed ? 0 : 1;
}

}  // namespace

// Returns the full names of the installed TrueType faces, each zero-terminated, with an empty name
// after the last. The caller frees the block; null means no device context or no memory.
HGLOBAL FontSubEnumInstalledFonts() {
  InstalledFaceWalk walk;
  HWND desktop = GetDesktopWindow();
  walk.hdc = GetDC(desktop);
  if (walk.hdc == nullptr) return nullptr;
  LOGFONTW all{};
  all.lfCharSet = DEFAULT_CHARSET;
  EnumFontFamiliesExW(walk.hdc, &all, &CollectInstalledFamily, reinterpret_cast<LPARAM>(&walk), 0);
  // The DC has to last until here, since the family callback enumerates on it too.
  ReleaseDC(desktop, walk.hdc);
  // An incomplete list is dropped, as it would report installed faces as missing.
  if (walk.failed) return nullptr;
  HGLOBAL block = GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, walk.bytes + 2);
  if (block == nullptr) return nullptr;
  auto* out = static_cast<WCHAR*>(block);
  for (const std::u16string& name : walk.names) {
    std::memcpy(out, name.c_str(), (name.size() + 1) * sizeof(WCHAR));
    out += name.size() + 1;
  }
  return block;
}

// Expects the list FontSubEnumInstalledFonts makes and compares with regard to case. An empty face
// is never installed, and a null list holds none.
bool FontSubIsInstalledFace(const WCHAR* installed, const WCHAR* face) {
  if (installed == nullptr || face == nullptr || *face == 0) return false;
  for (const WCHAR* name = installed; *name != 0; name += View(name).size() + 1)
    if (View(name) == View(face)) return true;
  return false;
}

// Answers from the table alone: the fonts with the device name found there get 2, and those whose
// character set fits as well get 16 more. *index is written only for kFontSubFound.
int FontSubFindDeviceFont(const WCHAR* table, const FontSubQuery& query, DWORD count,
                          const FontNameRecord* const* fonts, DWORD* index) {
  if (query.face == nullptr || query.face[0] == 0 || count == 0 || fonts == nullptr) return kFontSubNone;
  if (query.ifi == nullptr) return kFontSubNoMetrics;
  const std::u16string_view device = View(FontSubLookup(table, query.face));
  if (device.empty()) return kFontSubNone;
  Scores scores;
  scores.value.assign(count, 0);
  for (DWORD i = 0; i < count; ++i)
    if (View(fonts[i]->face) == device) scores.value[i] = 2;
  if (scores.High() == 0) return kFontSubNone;
  const uint8_t high = scores.High();
  const BYTE set = query.ifi->jWinCharSet;
  bool gained = false;
  for (DWORD i = 0; i < count; ++i) {
    if (scores.value[i] != high) continue;
    const BYTE deviceSet = fonts[i]->charSet;
    // Western sets are interchangeable here, so 0 fits 255, while a set such as 128 needs exactly
    // 128.
    if ((IsWestern(set) && IsWestern(deviceSet)) || (!IsWestern(set) && !IsWestern(deviceSet) && set == deviceSet)) {
      scores.value[i] = static_cast<uint8_t>(scores.value[i] + 16);
      gained = true;
    }
  }
  // The right name in the wrong character set is no substitute; the caller goes on to the general
  // scoring.
  if (!gained) return kFontSubNone;
  StyleScore(scores, query, count, fonts);
  return FirstHighest(scores, index);
}

// When the table gives no answer, an equal character set adds 16, then the name adds up to 4, then
// pitch and family up to 28 if the names decided little. Past the argument checks, only a device
// font without a name makes this fail; otherwise some font is chosen, however poor the fit.
int FontSubSelectDeviceFont(const WCHAR* table, int faceRules, const FontSubQuery& query, DWORD count,
                            const FontNameRecord* const* fonts, DWORD* index) {
  if (fonts == nullptr || count == 0 || index == nullptr) return kFontSubFailed;
  if (query.ifi == nullptr) return kFontSubNoMetrics;
  const int found = FontSubFindDeviceFont(table, query, count, fonts, index);
  if (found == kFontSubFound) return found;
  Scores scores;
  scores.value.assign(count, 0);
  for (DWORD i = 0; i < count; ++i)
    if (fonts[i]->charSet == query.ifi->jWinCharSet) scores.value[i] = 16;
  const uint8_t before = scores.High();
  const std::u16string_view family = FamilyOf(query.ifi);
  if (!View(query.face).empty()) {
    // The group count stands for "no group"; the loop condition ends the search at the first group
    // that matches.
    size_t group = FontSubGroupCount(faceRules);
    for (size_t g = 0; g < FontSubGroupCount(faceRules) && group == FontSubGroupCount(faceRules); ++g)
      for (size_t f = 0; FontSubGroupFace(faceRules, g, f) != nullptr; ++f)
        if (PrefixMatch(FontSubGroupFace(faceRules, g, f), family)) {
          group = g;
          break;
        }
    // A leading @ marks a vertical face, and vertical and horizontal faces gain name points only
    // from their own kind.
    const bool vertical = !family.empty() && family.front() == u'@';
    for (DWORD i = 0; i < count; ++i) {
      const std::u16string_view name = View(fonts[i]->face);
      if (name.empty()) return kFontSubFailed;
      if (family.empty() || (name.front() == u'@') != vertical) continue;
      bool inGroup = false;
      for (size_t f = 0; group < FontSubGroupCount(faceRules) && FontSubGroupFace(faceRules, group, f); ++f)
        inGroup = inGroup || PrefixMatch(name, FontSubGroupFace(faceRules, group, f));
      // Membership in the group is tested first, so a device face there gets 2 even if its name
      // equals the family; 4 goes to an equal name outside the group.
      scores.value[i] = static_cast<uint8_t>(scores.value[i] + (inGroup ? 2 : EqualNoCase(name, family) ? 4 : 1));
    }
  }
  // True when no name match lifted the best score by at least 2. With before = 16, an unrelated
  // name gives 17 and pitch and family are weighed; a group match gives 18 and they are skipped. A
  // name match in the wrong character set reaches only 4 and does not count.
  if (scores.High() < before + 2) {
    const uint8_t high = scores.High();
    // The low two bits hold the pitch and the high four the family, as in LOGFONT.
    const BYTE pitch = query.ifi->jWinPitchAndFamily & 0x3;
    const BYTE ttFamily = query.ifi->jWinPitchAndFamily & 0xF0;
    for (DWORD i = 0; i < count; ++i) {
      if (scores.value[i] != high) continue;
      const BYTE devicePitch = fonts[i]->pitchAndFamily & 0x3;
      const BYTE deviceFamily = fonts[i]->pitchAndFamily & 0xF0;
      int add = 0;
      if ((devicePitch == VARIABLE_PITCH && pitch == VARIABLE_PITCH) ||
          (devicePitch == FIXED_PITCH && pitch == FIXED_PITCH))
        add += 16;
      if (deviceFamily == ttFamily) add += 8;
      if (ttFamily == FF_SWISS && ((deviceFamily == FF_ROMAN && InList(family, kListR, std::size(kListR))) ||
                                   (deviceFamily == FF_MODERN && InList(family, kListM, std::size(kListM)))))
        add += 4;
      scores.value[i] = static_cast<uint8_t>(scores.value[i] + add);
    }
  }
  StyleScore(scores, query, count, fonts);
  return FirstHighest(scores, index);
}

// Scales the font's transform by the units per em, so that it applies to a glyph one unit high.
// The eM21 and eM22 terms change sign to flip the y axis, and there is no translation. On failure
// out is left untouched.
int GlyphGetFontMatrix(float out[6], FONTOBJ* font) {
  IFIMETRICS* ifi = FONTOBJ_pifi(font);
  XFORML x{};
  if (ifi == nullptr || XFORMOBJ_iGetXform(FONTOBJ_pxoGetXform(font), &x) == DDI_ERROR) return 0;
  const float u = ifi->fwdUnitsPerEm;
  out[0] = u * x.eM11;
  out[1] = u * x.eM12;
  out[2] = -u * x.eM21;
  out[3] = -u * x.eM22;
  out[4] = out[5] = 0;
  return 1;
}

// Sends a vector one em high through the font's transform and takes its length, so rotated text
// gets a size too.
int GlyphGetPointSize(FONTOBJ* font, int yResolution, int* points) {
  IFIMETRICS* ifi = FONTOBJ_pifi(font);
  XFORMOBJ* xform = FONTOBJ_pxoGetXform(font);
  POINTL in{0, ifi != nullptr ? ifi->fwdUnitsPerEm : 0}, out{};
  if (ifi == nullptr || yResolution <= 0 || !XFORMOBJ_bApplyXform(xform, XF_LTOFX, 1, &in, &out)) return 0;
  // XF_LTOFX yields 28.4 fixed point, hence the shift by 4. A length of 1600 is 100 pixels, which
  // at 600 dpi makes 100 * 72 / 600 = 12 points.
  const int pixels = static_cast<int>(UtilIntHypot(out.x, out.y) >> 4);
  *points = MulDiv(pixels, 72, yResolution);
  return 1;
}

int GlyphSizeBitmap(FONTOBJ* font, HGLYPH glyph, GlyphTotals* totals) {
  GLYPHDATA* data = nullptr;
  if (FONTOBJ_cGetGlyphs(font, FO_GLYPHBITS, 1, &glyph, reinterpret_cast<PVOID*>(&data)) != 1 || data == nullptr ||
      data->gdf.pgb == nullptr)
    return 0;
  const SIZEL size = data->gdf.pgb->sizlBitmap;
  // Rows padded to whole bytes, 18 bytes more, rounded up to a multiple of 4: 20 by 30 pixels take
  // 3 * 30 = 90, and (90 + 21) & ~3 = 108.
  const uint64_t bytes = ((uint64_t(size.cx) + 7) / 8 * uint64_t(size.cy) + 21) & ~uint64_t{3};
  // Checked before anything is added, so a refused glyph leaves the totals as they were.
  if (totals->bytes + bytes > 0xFFFFFF) return 0;
  totals->bytes += static_cast<uint32_t>(bytes);
  return 1;
}

int GlyphSizeOutline(FONTOBJ* font, HGLYPH glyph, bool smallPoints, GlyphTotals* totals) {
  std::vector<BYTE> operations;
  std::vector<POINTFIX> points;
  if (!GlyphGetOutline(font, glyph, false, operations, points)) return 0;
  const uint64_t n = operations.size(), p = points.size();
  // Two operations share a byte, a point takes 4 or 8 bytes, and 8 bytes are added before rounding
  // up to a multiple of 4. Five operations and four small points give 3 + 16 + 11 = 30, cut to 28.
  const uint64_t size = ((n + 1) / 2 + (smallPoints ? 4 : 8) * p + 11) & ~uint64_t{3};
  if (totals->bytes + size > 0xFFFFFF) return 0;
  totals->bytes += static_cast<uint32_t>(size);
  totals->operations += static_cast<uint32_t>(n);
  totals->points += static_cast<uint32_t>(p);
  return 1;
}

// Appends to both vectors without clearing them, which preserves a prefix already there. Operation
// 1 starts a subpath and 2 draws a line, with one point each; 4 is a Bezier curve with three
// points; 5 closes the figure and 6 ends the outline, with none. A return of 0 can leave partial
// output behind.
int GlyphOutlineFromPieces(const PATHDATA* pieces, size_t count, std::vector<BYTE>& operations,
                           std::vector<POINTFIX>& points) {
  for (size_t i = 0; i < count; ++i) {
    const PATHDATA& piece = pieces[i];
    ULONG from = 0;
    if ((piece.flags & PD_BEGINSUBPATH) != 0) {
      // An empty piece has no start point to read, and the count below would wrap.
      if (piece.count == 0) return 0;
      operations.push_back(1);
      points.push_back(piece.pptfx[0]);
      from = 1;
    }
    const ULONG rest = piece.count - from;
    if ((piece.flags & PD_BEZIERS) != 0) {
      if (rest % 3 != 0) return 0;
      for (ULONG k = from; k < piece.count; k += 3) {
        operations.push_back(4);
        points.insert(points.end(), piece.pptfx + k, piece.pptfx + k + 3);
      }
    } else {
      for (ULONG k = from; k < piece.count; ++k) {
        operations.push_back(2);
        points.push_back(piece.pptfx[k]);
      }
    }
    // The close flag has effect only on the piece that ends its subpath.
    if ((piece.flags & PD_ENDSUBPATH) != 0 && (piece.flags & PD_CLOSEFIGURE) != 0) operations.push_back(5);
  }
  operations.push_back(6);
  return 1;
}

// Fetches the glyph as a path and flattens its pieces into operations and points, replacing what
// the vectors held.
int GlyphGetOutline(FONTOBJ* font, HGLYPH glyph, bool boldPrefix, std::vector<BYTE>& operations,
                    std::vector<POINTFIX>& points) {
  operations.clear();
  points.clear();
  GLYPHDATA* data = nullptr;
  if (FONTOBJ_cGetGlyphs(font, FO_PATHOBJ, 1, &glyph, reinterpret_cast<PVOID*>(&data)) != 1 || data == nullptr ||
      data->gdf.ppo == nullptr)
    return 0;
  PATHOBJ* path = data->gdf.ppo;
  if (boldPrefix) {
    RECTFX bounds{};
    PATHOBJ_vGetBounds(path, &bounds);
    // Two closed subpaths of one point each, at the corner of the bounds and at the origin; each 1
    // has its own point, so the operations and points stay in step.
    operations = {1, 5, 1, 5};
    points = {POINTFIX{bounds.xLeft, bounds.yTop}, POINTFIX{0, 0}};
  }
  // The pieces keep pointing into the path while it lives.
  std::vector<PATHDATA> pieces;
  PATHOBJ_vEnumStart(path);
  for (BOOL more = TRUE; more;) {
    PATHDATA piece{};
    // FALSE means that no more pieces follow, yet this call may still have delivered the last one,
    // so the piece is stored before the loop ends.
    more = PATHOBJ_bEnum(path, &piece);
    if (piece.count != 0) pieces.push_back(piece);
  }
  return GlyphOutlineFromPieces(pieces.data(), pieces.size(), operations, points);
}

}  // namespace Otrender
