// Code pages and character conversion. UTF-8 is converted here; every other
// code page goes through iconv under the name "CP<n>" (or the name in
// kIconvNames). Single-byte code pages are read into a table once, so they
// need no descriptor after that (the default ANSI code page's table is built
// in, see nlstables.h); descriptors of the others are kept per thread, as an
// iconv_t must not be shared between threads.

#include <winnls.h>

#include <iconv.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <charconv>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "pal/base/immortal.h"
#include "pal/base/machine.h"
#include "pal/base/stagedfile.h"
#include <winbase.h>
#include "pal/base/wstring.h"
#include "pal/kernel32/nlstables.h"

static_assert(std::endian::native == std::endian::little, "WCHAR text is exchanged with iconv as UTF-16LE");

namespace {

constexpr UINT kDefaultAnsiCodePage = 1252;
constexpr UINT kMacCodePage = 10000;
constexpr char kSettingsFile[] = "nls.ini";  // in the machine root: "ACP=<code page>"
constexpr char kWideName[] = "UTF-16LE";
constexpr WCHAR kReplacementChar = 0xFFFD;

// The OEM code page that Windows installs with each ANSI code page.
struct CodePagePair {
  UINT ansi;
  UINT oem;
};
constexpr CodePagePair kOemForAnsi[] = {
    {874, 874},   {932, 932},   {936, 936},   {949, 949},   {950, 950},   {1250, 852},   {1251, 866},  {1252, 437},
    {1253, 737},  {1254, 857},  {1255, 862},  {1256, 720},  {1257, 775},  {1258, 1258},  {65001, 65001},
};
constexpr UINT kFallbackOemCodePage = 437;

struct LeadByteRange {
  BYTE first;
  BYTE last;
};
struct DbcsCodePage {
  UINT codePage;
  size_t rangeCount;
  std::array<LeadByteRange, 3> ranges;
};
constexpr DbcsCodePage kDbcsCodePages[] = {
    {932, 2, {{{0x81, 0x9F}, {0xE0, 0xFC}}}},
    {936, 1, {{{0x81, 0xFE}}}},
    {949, 1, {{{0x81, 0xFE}}}},
    {950, 1, {{{0x81, 0xFE}}}},
    {1361, 3, {{{0x84, 0xD3}, {0xD8, 0xDE}, {0xE0, 0xF9}}}},
};

// Code pages whose iconv name is not "CP<n>".
struct IconvName {
  UINT codePage;
  const char* name;
};
constexpr IconvName kIconvNames[] = {
    {10000, "MACINTOSH"},    {10007, "MAC-CYRILLIC"}, {20127, "ANSI_X3.4-1968"}, {20866, "KOI8-R"},
    {21866, "KOI8-U"},       {20932, "EUC-JP"},       {51932, "EUC-JP"},         {51936, "EUC-CN"},
    {51949, "EUC-KR"},       {50220, "ISO-2022-JP"},  {50222, "ISO-2022-JP"},  {54936, "GB18030"},        {65000, "UTF-7"},
    {28591, "ISO-8859-1"},   {28592, "ISO-8859-2"},   {28593, "ISO-8859-3"},     {28594, "ISO-8859-4"},
    {28595, "ISO-8859-5"},   {28596, "ISO-8859-6"},   {28597, "ISO-8859-7"},     {28598, "ISO-8859-8"},
    {28599, "ISO-8859-9"},   {28603, "ISO-8859-13"},  {28605, "ISO-8859-15"},
};

// Code pages that write half-width katakana (U+FF61-U+FF9F) as the 7-bit
// bytes of JIS X 0201 between SO and SI, and the rest as iconv's name does.
constexpr UINT kShiftOutKanaCodePages[] = {50222};
constexpr char kShiftOut = 0x0E;
constexpr char kShiftIn = 0x0F;
constexpr WCHAR kFirstHalfWidthKana = 0xFF61;
constexpr WCHAR kLastHalfWidthKana = 0xFF9F;
constexpr BYTE kFirstKanaByte = 0x21;  // U+FF61 shifted out

// UTF-16 and UTF-32 are code pages of managed code only; the byte
// conversions refuse them, as Windows does.
constexpr UINT kWideOnlyCodePages[] = {1200, 1201, 12000, 12001};

// Code pages that take no conversion flags at all, and those that take only
// the invalid-character flag.
constexpr UINT kNoFlagCodePages[] = {42,    50220, 50221, 50222, 50225, 50227, 50229, 52936, 57002, 57003,
                                     57004, 57005, 57006, 57007, 57008, 57009, 57010, 57011, CP_UTF7};
constexpr UINT kStrictOnlyCodePages[] = {CP_UTF8, 54936};

// Characters that stand for what cannot be converted, where they are not
// "?" (the code page's own default Unicode character).
struct UnicodeDefault {
  UINT codePage;
  WCHAR ch;
};
constexpr UnicodeDefault kUnicodeDefaults[] = {{932, 0x30FB}};

template <typename T, size_t N>
bool Contains(const T (&table)[N], UINT value) {
  return std::find(std::begin(table), std::end(table), value) != std::end(table);
}

const DbcsCodePage* FindDbcs(UINT codePage) {
  for (const DbcsCodePage& d : kDbcsCodePages)
    if (d.codePage == codePage) return &d;
  return nullptr;
}

bool IsLeadByteOf(const DbcsCodePage* dbcs, BYTE b) {
  if (!dbcs) return false;
  for (size_t i = 0; i < dbcs->rangeCount; ++i)
    if (b >= dbcs->ranges[i].first && b <= dbcs->ranges[i].last) return true;
  return false;
}

bool IsHighSurrogate(WCHAR c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(WCHAR c) { return c >= 0xDC00 && c <= 0xDFFF; }

// A character of a single-byte code page and the byte that encodes it.
struct WideToByte {
  WCHAR wide;
  BYTE byte;
};

// A code page other than UTF-8, ready for conversion.
struct CodePageInfo {
  UINT id = 0;
  std::string iconvName;
  const DbcsCodePage* dbcs = nullptr;
  bool singleByte = false;
  bool shiftOutKana = false;
  std::array<int32_t, 256> toWide{};  // single-byte pages: -1 where the byte has no character
  std::vector<WideToByte> fromWide;  // single-byte pages: by character, the first byte of each
  std::string defaultChar = "?";
  WCHAR unicodeDefault = u'?';
};

class IconvHandle {
 public:
  IconvHandle(const char* to, const char* from) : m_cd(iconv_open(to, from)) {}
  ~IconvHandle() {
    if (valid()) iconv_close(m_cd);
  }
  IconvHandle(const IconvHandle&) = delete;
  IconvHandle& operator=(const IconvHandle&) = delete;
  bool valid() const { return m_cd != reinterpret_cast<iconv_t>(-1); }
  iconv_t get() const { return m_cd; }

 private:
  iconv_t m_cd;
};

// Descriptors of this thread, by code page and direction.
class IconvCache {
 public:
  IconvCache() = default;
  IconvCache(const IconvCache&) = delete;
  IconvCache& operator=(const IconvCache&) = delete;

  iconv_t Get(const CodePageInfo& cp, bool toWide) {
    uint64_t key = (static_cast<uint64_t>(cp.id) << 1) | (toWide ? 1 : 0);
    auto it = m_handles.find(key);
    if (it != m_handles.end()) return it->second->get();
    auto handle = toWide ? std::make_unique<IconvHandle>(kWideName, cp.iconvName.c_str())
                         : std::make_unique<IconvHandle>(cp.iconvName.c_str(), kWideName);
    if (!handle->valid()) return reinterpret_cast<iconv_t>(-1);
    iconv_t cd = handle->get();
    m_handles.emplace(key, std::move(handle));
    return cd;
  }

 private:
  std::unordered_map<uint64_t, std::unique_ptr<IconvHandle>> m_handles;
};

thread_local IconvCache t_iconv;

enum class RunResult { Ok, Invalid, Failed };

// Runs cd over the whole input into out. Where cd cannot convert, the shift
// state is closed and onBad(next, left, out) appends a stand-in and answers
// how many input bytes to skip, or 0 to stop with Invalid.
template <typename OnBad>
RunResult RunIconv(iconv_t cd, const char* in, size_t inLen, std::string& out, OnBad onBad) {
  char buf[1024];
  auto flush = [&] {
    char* outp = buf;
    size_t outLeft = sizeof buf;
    iconv(cd, nullptr, nullptr, &outp, &outLeft);
    out.append(buf, static_cast<size_t>(outp - buf));
  };
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  char* inp = const_cast<char*>(in);
  size_t inLeft = inLen;
  while (inLeft > 0) {
    char* outp = buf;
    size_t outLeft = sizeof buf;
    size_t r = iconv(cd, &inp, &inLeft, &outp, &outLeft);
    int err = errno;
    out.append(buf, static_cast<size_t>(outp - buf));
    if (r != static_cast<size_t>(-1) || err == E2BIG) continue;
    if (err != EILSEQ && err != EINVAL) return RunResult::Failed;
    flush();
    size_t skip = std::min(onBad(inp, inLeft, out), inLeft);
    if (skip == 0) return RunResult::Invalid;
    inp += skip;
    inLeft -= skip;
  }
  flush();
  return RunResult::Ok;
}

std::string IconvNameOf(UINT id) {
  for (const IconvName& n : kIconvNames)
    if (n.codePage == id) return n.name;
  return "CP" + std::to_string(id);
}

// Windows' single-byte ANSI tables give the unused bytes of the C1 range
// (0x81 in 1252, for one) their C1 code points; iconv leaves them undefined.
bool KeepsC1Bytes(UINT id) { return id == 874 || (id >= 1250 && id <= 1258); }

void ReadSingleByteTable(CodePageInfo& cp, iconv_t dec) {
  cp.singleByte = !cp.dbcs;
  for (int b = 0; b < 256 && cp.singleByte; ++b) {
    iconv(dec, nullptr, nullptr, nullptr, nullptr);
    char in = static_cast<char>(b);
    char* inp = &in;
    size_t inLeft = 1;
    WCHAR out[4];
    char* outp = reinterpret_cast<char*>(out);
    size_t outLeft = sizeof out;
    size_t r = iconv(dec, &inp, &inLeft, &outp, &outLeft);
    if (r == static_cast<size_t>(-1)) {
      if (errno != EILSEQ) cp.singleByte = false;  // a byte that waits for more: not single-byte
      cp.toWide[static_cast<size_t>(b)] = -1;
      continue;
    }
    iconv(dec, nullptr, nullptr, &outp, &outLeft);
    if (sizeof out - outLeft != sizeof(WCHAR)) {
      cp.singleByte = false;
      continue;
    }
    cp.toWide[static_cast<size_t>(b)] = out[0];
  }
}

// Completes a single-byte table read into toWide: the C1 rule, and the way
// back from characters to bytes.
void FinishSingleByteTable(CodePageInfo& cp) {
  if (KeepsC1Bytes(cp.id)) {
    for (int b = 0x80; b <= 0x9F; ++b)
      if (cp.toWide[static_cast<size_t>(b)] < 0) cp.toWide[static_cast<size_t>(b)] = b;
  }
  cp.fromWide.reserve(cp.toWide.size());
  for (int b = 0; b < 256; ++b) {
    int32_t w = cp.toWide[static_cast<size_t>(b)];
    if (w >= 0) cp.fromWide.push_back({static_cast<WCHAR>(w), static_cast<BYTE>(b)});
  }
  // By character, then byte: the first byte of a character that two bytes
  // encode is the one kept.
  std::sort(cp.fromWide.begin(), cp.fromWide.end(), [](const WideToByte& a, const WideToByte& b) {
    return a.wide != b.wide ? a.wide < b.wide : a.byte < b.byte;
  });
  auto equal = [](const WideToByte& a, const WideToByte& b) { return a.wide == b.wide; };
  cp.fromWide.erase(std::unique(cp.fromWide.begin(), cp.fromWide.end(), equal), cp.fromWide.end());
}

const WideToByte* FindByte(const CodePageInfo& cp, WCHAR wide) {
  auto it = std::lower_bound(cp.fromWide.begin(), cp.fromWide.end(), wide,
                             [](const WideToByte& e, WCHAR w) { return e.wide < w; });
  return it != cp.fromWide.end() && it->wide == wide ? &*it : nullptr;
}

// A built-in table: ASCII below 0x80.
void BuildSingleByteTable(CodePageInfo& cp, const std::array<char16_t, 128>& high) {
  cp.singleByte = true;
  for (size_t b = 0; b < 0x80; ++b) cp.toWide[b] = static_cast<int32_t>(b);
  for (size_t b = 0; b < high.size(); ++b)
    cp.toWide[0x80 + b] = high[b] == pal::nls::kNoCharacter ? -1 : static_cast<int32_t>(high[b]);
}

// The symbol code page: control bytes as themselves, every other byte as
// the private-use character U+F000 plus the byte, where symbol fonts keep
// their glyphs. Text in the Latin range (U+0020-U+00FF) converts to the same
// byte as well, as applications hand symbol fonts plain characters.
void BuildSymbolTable(CodePageInfo& cp) {
  cp.singleByte = true;
  for (int b = 0; b < 256; ++b) cp.toWide[static_cast<size_t>(b)] = b < 0x20 ? b : 0xF000 + b;
  FinishSingleByteTable(cp);
  for (int b = 0x20; b < 256; ++b) cp.fromWide.push_back({static_cast<WCHAR>(b), static_cast<BYTE>(b)});
  std::sort(cp.fromWide.begin(), cp.fromWide.end(),
            [](const WideToByte& a, const WideToByte& b) { return a.wide < b.wide; });
}

std::unique_ptr<CodePageInfo> MakeCodePage(UINT id) {
  if (id <= CP_THREAD_ACP || id == CP_UTF8 || Contains(kWideOnlyCodePages, id)) return nullptr;
  auto cp = std::make_unique<CodePageInfo>();
  cp->id = id;
  cp->iconvName = IconvNameOf(id);
  cp->dbcs = FindDbcs(id);
  cp->shiftOutKana = Contains(kShiftOutKanaCodePages, id);
  for (const UnicodeDefault& d : kUnicodeDefaults)
    if (d.codePage == id) cp->unicodeDefault = d.ch;
  if (id == CP_SYMBOL) {
    BuildSymbolTable(*cp);
    return cp;
  }
  if (const auto* high = pal::nls::BuiltInHighHalf(id)) {
    BuildSingleByteTable(*cp, *high);
    FinishSingleByteTable(*cp);
    return cp;  // ASCII-based: its default character is "?"
  }
  IconvHandle dec(kWideName, cp->iconvName.c_str());
  IconvHandle enc(cp->iconvName.c_str(), kWideName);
  if (!dec.valid() || !enc.valid()) return nullptr;
  ReadSingleByteTable(*cp, dec.get());
  if (cp->singleByte) FinishSingleByteTable(*cp);
  std::string question;
  const char16_t q = u'?';
  auto refuse = [](const char*, size_t, std::string&) -> size_t { return 0; };
  if (RunIconv(enc.get(), reinterpret_cast<const char*>(&q), sizeof q, question, refuse) == RunResult::Ok &&
      !question.empty())
    cp->defaultChar = question;
  return cp;
}

// The code page by its real number (pseudo code pages resolved), null when
// the machine has no such code page. Made once per process.
const CodePageInfo* FindCodePage(UINT id) {
  struct Pages {
    std::mutex lock;
    std::unordered_map<UINT, std::unique_ptr<CodePageInfo>> byId;
  };
  static pal::detail::Immortal<Pages> immortal;
  Pages& state = immortal.Get();
  std::lock_guard<std::mutex> guard(state.lock);
  auto& pages = state.byId;
  auto it = pages.find(id);
  if (it == pages.end()) it = pages.emplace(id, MakeCodePage(id)).first;
  return it->second.get();
}

UINT ResolveCodePage(UINT codePage) {
  switch (codePage) {
    case CP_ACP:
    case CP_THREAD_ACP: return GetACP();
    case CP_OEMCP: return GetOEMCP();
    case CP_MACCP: return kMacCodePage;
    default: return codePage;
  }
}

bool IsKnownCodePage(UINT id) { return id == CP_UTF8 || FindCodePage(id) != nullptr; }

// UTF-8 --------------------------------------------------------------------------------

// Well-formed UTF-8: for each lead byte range, the number of trail bytes and
// the range of the first trail byte (the later ones are 0x80-0xBF).
struct Utf8Lead {
  BYTE first;
  BYTE last;
  int trailCount;
  BYTE secondLow;
  BYTE secondHigh;
};
constexpr Utf8Lead kUtf8Leads[] = {
    {0xC2, 0xDF, 1, 0x80, 0xBF}, {0xE0, 0xE0, 2, 0xA0, 0xBF}, {0xE1, 0xEC, 2, 0x80, 0xBF},
    {0xED, 0xED, 2, 0x80, 0x9F}, {0xEE, 0xEF, 2, 0x80, 0xBF}, {0xF0, 0xF0, 3, 0x90, 0xBF},
    {0xF1, 0xF3, 3, 0x80, 0xBF}, {0xF4, 0xF4, 3, 0x80, 0x8F},
};

void AppendCodePoint(WString& out, uint32_t cp) {
  if (cp < 0x10000) {
    out.push_back(static_cast<WCHAR>(cp));
  } else {
    cp -= 0x10000;
    out.push_back(static_cast<WCHAR>(0xD800 + (cp >> 10)));
    out.push_back(static_cast<WCHAR>(0xDC00 + (cp & 0x3FF)));
  }
}

// Each ill-formed part (the longest start of a well-formed sequence, or one
// byte) becomes one U+FFFD, the replacement that Windows makes.
DWORD DecodeUtf8(const char* s, size_t n, bool strict, WString& out) {
  size_t i = 0;
  while (i < n) {
    auto b = static_cast<BYTE>(s[i]);
    if (b < 0x80) {
      out.push_back(b);
      ++i;
      continue;
    }
    const Utf8Lead* lead = nullptr;
    for (const Utf8Lead& l : kUtf8Leads)
      if (b >= l.first && b <= l.last) lead = &l;
    size_t j = i + 1;
    bool ok = lead != nullptr;
    uint32_t cp = lead ? (b & (0x7Fu >> (lead->trailCount + 1))) : 0;
    for (int k = 0; ok && k < lead->trailCount; ++k, ++j) {
      BYTE low = k == 0 ? lead->secondLow : 0x80;
      BYTE high = k == 0 ? lead->secondHigh : 0xBF;
      if (j >= n || static_cast<BYTE>(s[j]) < low || static_cast<BYTE>(s[j]) > high) {
        ok = false;
        break;
      }
      cp = (cp << 6) | (static_cast<BYTE>(s[j]) & 0x3Fu);
    }
    if (!ok) {
      if (strict) return ERROR_NO_UNICODE_TRANSLATION;
      out.push_back(kReplacementChar);
    } else {
      AppendCodePoint(out, cp);
    }
    i = j;
  }
  return ERROR_SUCCESS;
}

// Unpaired surrogates become U+FFFD.
DWORD EncodeUtf8(const WCHAR* s, size_t n, bool strict, std::string& out) {
  for (size_t i = 0; i < n; ++i) {
    uint32_t c = s[i];
    if (IsHighSurrogate(s[i]) && i + 1 < n && IsLowSurrogate(s[i + 1])) {
      c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00u);
      ++i;
    } else if (IsHighSurrogate(s[i]) || IsLowSurrogate(s[i])) {
      if (strict) return ERROR_NO_UNICODE_TRANSLATION;
      c = kReplacementChar;
    }
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (c >> 18)));
      out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return ERROR_SUCCESS;
}

// Other code pages -----------------------------------------------------------------------

DWORD DecodeIconv(const CodePageInfo& cp, const char* s, size_t n, bool strict, WString& out) {
  iconv_t cd = t_iconv.Get(cp, true);
  if (cd == reinterpret_cast<iconv_t>(-1)) return ERROR_NOT_ENOUGH_MEMORY;
  std::string bytes;
  size_t defaults = 0;
  RunResult r = RunIconv(cd, s, n, bytes, [&](const char* at, size_t left, std::string& o) -> size_t {
    if (strict) return 0;
    o.append(reinterpret_cast<const char*>(&cp.unicodeDefault), sizeof(WCHAR));
    ++defaults;
    // A lead byte with a byte that may trail it is one unknown character.
    bool pair = left >= 2 && IsLeadByteOf(cp.dbcs, static_cast<BYTE>(at[0])) && static_cast<BYTE>(at[1]) >= 0x40;
    return pair ? 2 : 1;
  });
  if (r == RunResult::Invalid) return ERROR_NO_UNICODE_TRANSLATION;
  if (r == RunResult::Failed) return ERROR_INVALID_PARAMETER;
  size_t start = out.size();
  out.resize(start + bytes.size() / sizeof(WCHAR));
  std::memcpy(out.data() + start, bytes.data(), bytes.size() / sizeof(WCHAR) * sizeof(WCHAR));
  return ERROR_SUCCESS;
}

// The designations of ISO-2022-JP: ESC "(" "B" or "J", ESC "$" "@" or "B".
size_t DesignationLength(const char* s, size_t left) {
  if (left < 3 || s[0] != 0x1B) return 0;
  if (s[1] == '(' && (s[2] == 'B' || s[2] == 'J')) return 3;
  if (s[1] == '$' && (s[2] == '@' || s[2] == 'B')) return 3;
  return 0;
}

// Shifted-out kana between SO and SI; the rest goes to iconv a stretch at a
// time, each stretch opened with the designation in force where it starts,
// as iconv begins every run in ASCII.
DWORD DecodeShiftOutKana(const CodePageInfo& cp, const char* s, size_t n, bool strict, WString& out) {
  std::string designation;
  size_t i = 0;
  while (i < n) {
    if (s[i] == kShiftOut) {
      for (++i; i < n && s[i] != kShiftIn; ++i) {
        const auto b = static_cast<BYTE>(s[i]);
        const bool kana = b >= kFirstKanaByte && b <= kFirstKanaByte + (kLastHalfWidthKana - kFirstHalfWidthKana);
        if (!kana && strict) return ERROR_NO_UNICODE_TRANSLATION;
        out.push_back(kana ? static_cast<WCHAR>(kFirstHalfWidthKana + (b - kFirstKanaByte)) : cp.unicodeDefault);
      }
      if (i < n) ++i;  // SI
      continue;
    }
    std::string stretch = designation;
    const size_t start = i;
    while (i < n && s[i] != kShiftOut) {
      if (const size_t length = DesignationLength(s + i, n - i)) {
        designation.assign(s + i, length);
        i += length;
      } else {
        ++i;
      }
    }
    stretch.append(s + start, i - start);
    if (const DWORD err = DecodeIconv(cp, stretch.data(), stretch.size(), strict, out)) return err;
  }
  return ERROR_SUCCESS;
}

DWORD DecodeCodePage(const CodePageInfo& cp, const char* s, size_t n, bool strict, WString& out) {
  if (cp.singleByte) {
    for (size_t i = 0; i < n; ++i) {
      int32_t w = cp.toWide[static_cast<BYTE>(s[i])];
      if (w < 0 && strict) return ERROR_NO_UNICODE_TRANSLATION;
      out.push_back(w < 0 ? cp.unicodeDefault : static_cast<WCHAR>(w));
    }
    return ERROR_SUCCESS;
  }
  if (cp.shiftOutKana) return DecodeShiftOutKana(cp, s, n, strict, out);
  return DecodeIconv(cp, s, n, strict, out);
}

// Characters that the code page lacks become defaultChar (no best-fit
// mapping: the stand-in has no best-fit tables, as if WC_NO_BEST_FIT_CHARS
// were always given); a surrogate pair counts as one character.
DWORD EncodeIconv(const CodePageInfo& cp, const WCHAR* s, size_t n, const std::string& defaultChar, bool& usedDefault,
                  std::string& out);

bool IsHalfWidthKana(WCHAR c) { return c >= kFirstHalfWidthKana && c <= kLastHalfWidthKana; }

// Each run of kana is shifted out and back in; iconv ends every other run in
// ASCII, so the text always ends in ASCII with nothing shifted out.
DWORD EncodeShiftOutKana(const CodePageInfo& cp, const WCHAR* s, size_t n, const std::string& defaultChar,
                         bool& usedDefault, std::string& out) {
  size_t i = 0;
  while (i < n) {
    const size_t start = i;
    const bool kana = IsHalfWidthKana(s[i]);
    while (i < n && IsHalfWidthKana(s[i]) == kana) ++i;
    if (!kana) {
      if (const DWORD err = EncodeIconv(cp, s + start, i - start, defaultChar, usedDefault, out)) return err;
      continue;
    }
    out.push_back(kShiftOut);
    for (size_t k = start; k < i; ++k) out.push_back(static_cast<char>(kFirstKanaByte + (s[k] - kFirstHalfWidthKana)));
    out.push_back(kShiftIn);
  }
  return ERROR_SUCCESS;
}

DWORD EncodeCodePage(const CodePageInfo& cp, const WCHAR* s, size_t n, const std::string& defaultChar, bool& usedDefault,
                     std::string& out) {
  if (cp.shiftOutKana) return EncodeShiftOutKana(cp, s, n, defaultChar, usedDefault, out);
  if (cp.singleByte) {
    for (size_t i = 0; i < n; ++i) {
      if (const WideToByte* e = FindByte(cp, s[i])) {
        out.push_back(static_cast<char>(e->byte));
        continue;
      }
      if (IsHighSurrogate(s[i]) && i + 1 < n && IsLowSurrogate(s[i + 1])) ++i;
      out += defaultChar;
      usedDefault = true;
    }
    return ERROR_SUCCESS;
  }
  return EncodeIconv(cp, s, n, defaultChar, usedDefault, out);
}

DWORD EncodeIconv(const CodePageInfo& cp, const WCHAR* s, size_t n, const std::string& defaultChar, bool& usedDefault,
                  std::string& out) {
  iconv_t cd = t_iconv.Get(cp, false);
  if (cd == reinterpret_cast<iconv_t>(-1)) return ERROR_NOT_ENOUGH_MEMORY;
  RunResult r = RunIconv(cd, reinterpret_cast<const char*>(s), n * sizeof(WCHAR), out,
                         [&](const char* at, size_t left, std::string& o) -> size_t {
                           o += defaultChar;
                           usedDefault = true;
                           WCHAR units[2] = {};
                           std::memcpy(units, at, std::min(left, sizeof units));
                           bool pair = left >= sizeof units && IsHighSurrogate(units[0]) && IsLowSurrogate(units[1]);
                           return pair ? 2 * sizeof(WCHAR) : sizeof(WCHAR);
                         });
  return r == RunResult::Ok ? ERROR_SUCCESS : ERROR_INVALID_PARAMETER;
}

// The ANSI code page setting ---------------------------------------------------------------

std::string SettingsPath() { return pal::MachineRoot() + "/" + kSettingsFile; }

// The setting as last read, with the file's identity; read again when the
// file (or the machine root) changes.
struct AcpCache {
  std::string path;
  ino_t inode = 0;
  int64_t mtimeNs = -1;
  off_t size = -1;
  UINT acp = kDefaultAnsiCodePage;

  bool Matches(const std::string& p, const struct stat& st) const;
  void Remember(const std::string& p, const struct stat& st, UINT value);
};

int64_t MtimeNs(const struct stat& st) {
  return static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

bool AcpCache::Matches(const std::string& p, const struct stat& st) const {
  return path == p && inode == st.st_ino && mtimeNs == MtimeNs(st) && size == st.st_size;
}

void AcpCache::Remember(const std::string& p, const struct stat& st, UINT value) {
  *this = AcpCache{p, st.st_ino, MtimeNs(st), st.st_size, value};
}

struct AcpState {
  std::mutex lock;
  AcpCache cache;
};

AcpState& TheAcpState() {
  static pal::detail::Immortal<AcpState> state;
  return state.Get();
}

UINT ParseSettings(const std::string& path) {
  UINT acp = kDefaultAnsiCodePage;
  std::ifstream in(path);
  constexpr std::string_view kKey = "ACP=";
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.compare(0, kKey.size(), kKey) != 0) continue;
    UINT value = 0;
    const char* end = line.data() + line.size();
    auto [stop, ec] = std::from_chars(line.data() + kKey.size(), end, value);
    if (ec == std::errc() && stop == end && IsKnownCodePage(value)) acp = value;
  }
  return acp;
}

UINT ReadAnsiCodePage() {
  std::string path = SettingsPath();
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return kDefaultAnsiCodePage;
  AcpState& state = TheAcpState();
  std::lock_guard<std::mutex> guard(state.lock);
  if (!state.cache.Matches(path, st)) state.cache.Remember(path, st, ParseSettings(path));
  return state.cache.acp;
}

// Combining marks that CharNextW keeps with the character before them.
struct CharRange {
  WCHAR first;
  WCHAR last;
};
constexpr CharRange kCombiningMarks[] = {
    {0x0300, 0x036F}, {0x0483, 0x0489}, {0x1AB0, 0x1AFF}, {0x1DC0, 0x1DFF},
    {0x20D0, 0x20FF}, {0x3099, 0x309A}, {0xFE20, 0xFE2F},
};

bool IsCombiningMark(WCHAR c) {
  for (const CharRange& r : kCombiningMarks)
    if (c >= r.first && c <= r.last) return true;
  return false;
}

bool IsSingleChar(const void* p) { return (reinterpret_cast<ULONG_PTR>(p) >> 16) == 0; }

}  // namespace

// Conversion -----------------------------------------------------------------------------------

int MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCSTR lpMultiByteStr, int cbMultiByte, LPWSTR lpWideCharStr,
                        int cchWideChar) {
  if (!lpMultiByteStr || cbMultiByte == 0 || cbMultiByte < -1 || cchWideChar < 0 ||
      (cchWideChar > 0 && !lpWideCharStr) ||
      (cchWideChar > 0 && static_cast<const void*>(lpMultiByteStr) == static_cast<const void*>(lpWideCharStr))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  UINT id = ResolveCodePage(CodePage);
  const CodePageInfo* cp = id == CP_UTF8 ? nullptr : FindCodePage(id);
  if (id != CP_UTF8 && !cp) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // MB_COMPOSITE and MB_USEGLYPHCHARS are refused rather than ignored: the
  // stand-in does not decompose characters or show control glyphs.
  DWORD allowed = MB_PRECOMPOSED | MB_ERR_INVALID_CHARS;
  if (Contains(kNoFlagCodePages, id)) allowed = 0;
  if (Contains(kStrictOnlyCodePages, id)) allowed = MB_ERR_INVALID_CHARS;
  if (dwFlags & ~allowed) {
    SetLastError(ERROR_INVALID_FLAGS);
    return 0;
  }
  bool strict = (dwFlags & MB_ERR_INVALID_CHARS) != 0;
  size_t len = cbMultiByte == -1 ? std::strlen(lpMultiByteStr) + 1 : static_cast<size_t>(cbMultiByte);
  WString wide;
  DWORD err = cp ? DecodeCodePage(*cp, lpMultiByteStr, len, strict, wide) : DecodeUtf8(lpMultiByteStr, len, strict, wide);
  if (err != ERROR_SUCCESS) {
    SetLastError(err);
    return 0;
  }
  if (wide.size() > static_cast<size_t>(INT_MAX) ||
      (cchWideChar > 0 && wide.size() > static_cast<size_t>(cchWideChar))) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  if (cchWideChar > 0) std::memcpy(lpWideCharStr, wide.data(), wide.size() * sizeof(WCHAR));
  return static_cast<int>(wide.size());
}

int WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWSTR lpWideCharStr, int cchWideChar, LPSTR lpMultiByteStr,
                        int cbMultiByte, LPCSTR lpDefaultChar, LPBOOL lpUsedDefaultChar) {
  if (!lpWideCharStr || cchWideChar == 0 || cchWideChar < -1 || cbMultiByte < 0 ||
      (cbMultiByte > 0 && !lpMultiByteStr) ||
      (cbMultiByte > 0 && static_cast<const void*>(lpMultiByteStr) == static_cast<const void*>(lpWideCharStr))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  UINT id = ResolveCodePage(CodePage);
  const CodePageInfo* cp = id == CP_UTF8 ? nullptr : FindCodePage(id);
  if (id != CP_UTF8 && !cp) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if ((id == CP_UTF8 || id == CP_UTF7) && (lpDefaultChar || lpUsedDefaultChar)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // WC_COMPOSITECHECK and its companions are refused rather than ignored:
  // the stand-in does not compose characters.
  DWORD allowed = WC_NO_BEST_FIT_CHARS;
  if (Contains(kNoFlagCodePages, id)) allowed = 0;
  if (Contains(kStrictOnlyCodePages, id)) allowed = WC_ERR_INVALID_CHARS;
  if (dwFlags & ~allowed) {
    SetLastError(ERROR_INVALID_FLAGS);
    return 0;
  }
  size_t len = cchWideChar == -1 ? WcsLen(lpWideCharStr) + 1 : static_cast<size_t>(cchWideChar);
  std::string bytes;
  bool usedDefault = false;
  DWORD err;
  if (!cp) {
    err = EncodeUtf8(lpWideCharStr, len, (dwFlags & WC_ERR_INVALID_CHARS) != 0, bytes);
  } else {
    std::string defaultChar = cp->defaultChar;
    if (lpDefaultChar) {
      bool twoBytes = IsLeadByteOf(cp->dbcs, static_cast<BYTE>(lpDefaultChar[0])) && lpDefaultChar[1] != 0;
      defaultChar.assign(lpDefaultChar, twoBytes ? 2 : 1);
    }
    err = EncodeCodePage(*cp, lpWideCharStr, len, defaultChar, usedDefault, bytes);
  }
  if (lpUsedDefaultChar) *lpUsedDefaultChar = usedDefault ? TRUE : FALSE;
  if (err != ERROR_SUCCESS) {
    SetLastError(err);
    return 0;
  }
  if (bytes.size() > static_cast<size_t>(INT_MAX) ||
      (cbMultiByte > 0 && bytes.size() > static_cast<size_t>(cbMultiByte))) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  if (cbMultiByte > 0) std::memcpy(lpMultiByteStr, bytes.data(), bytes.size());
  return static_cast<int>(bytes.size());
}

// Code pages ---------------------------------------------------------------------------------------

UINT GetACP() { return ReadAnsiCodePage(); }

UINT GetOEMCP() {
  UINT acp = GetACP();
  for (const CodePagePair& p : kOemForAnsi)
    if (p.ansi == acp) return p.oem;
  return kFallbackOemCodePage;
}

BOOL GetCPInfo(UINT CodePage, LPCPINFO lpCPInfo) {
  const UINT id = ResolveCodePage(CodePage);
  const CodePageInfo* cp = id == CP_UTF8 ? nullptr : FindCodePage(id);
  if (lpCPInfo == nullptr || (id != CP_UTF8 && cp == nullptr)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  CPINFO info{};
  info.DefaultChar[0] = '?';
  if (cp == nullptr) {
    info.MaxCharSize = 4;
  } else {
    info.MaxCharSize = cp->singleByte ? 1 : 2;
    for (size_t i = 0; i < cp->defaultChar.size() && i < MAX_DEFAULTCHAR; ++i)
      info.DefaultChar[i] = static_cast<BYTE>(cp->defaultChar[i]);
    if (cp->dbcs != nullptr) {
      info.MaxCharSize = 2;
      for (size_t i = 0; i < cp->dbcs->rangeCount && 2 * i + 1 < MAX_LEADBYTES - 2; ++i) {
        info.LeadByte[2 * i] = cp->dbcs->ranges[i].first;
        info.LeadByte[2 * i + 1] = cp->dbcs->ranges[i].last;
      }
    }
  }
  *lpCPInfo = info;
  return TRUE;
}

BOOL IsValidCodePage(UINT CodePage) { return IsKnownCodePage(CodePage) ? TRUE : FALSE; }

BOOL IsDBCSLeadByteEx(UINT CodePage, BYTE TestChar) {
  UINT id = ResolveCodePage(CodePage);
  if (!IsKnownCodePage(id)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return IsLeadByteOf(FindDbcs(id), TestChar) ? TRUE : FALSE;
}

BOOL IsDBCSLeadByte(BYTE TestChar) { return IsLeadByteOf(FindDbcs(GetACP()), TestChar) ? TRUE : FALSE; }

LPSTR CharNextExA(WORD CodePage, LPCSTR lpCurrentChar, DWORD dwFlags) {
  (void)dwFlags;  // reserved
  if (!lpCurrentChar) return nullptr;
  LPSTR p = const_cast<LPSTR>(lpCurrentChar);
  if (*p == 0) return p;
  const DbcsCodePage* dbcs = FindDbcs(ResolveCodePage(CodePage));
  return (IsLeadByteOf(dbcs, static_cast<BYTE>(p[0])) && p[1] != 0) ? p + 2 : p + 1;
}

LPSTR CharNextA(LPCSTR lpsz) { return CharNextExA(CP_ACP, lpsz, 0); }

LPWSTR CharNextW(LPCWSTR lpsz) {
  if (!lpsz) return nullptr;
  LPWSTR p = const_cast<LPWSTR>(lpsz);
  if (*p == 0) return p;
  p += (IsHighSurrogate(p[0]) && IsLowSurrogate(p[1])) ? 2 : 1;
  while (IsCombiningMark(*p)) ++p;
  return p;
}

// A pointer below 0x10000 carries one character in its low word, as the
// Windows functions take it.
LPWSTR CharUpperW(LPWSTR lpsz) {
  if (IsSingleChar(lpsz))
    return reinterpret_cast<LPWSTR>(static_cast<ULONG_PTR>(WchToUpper(static_cast<WCHAR>(reinterpret_cast<ULONG_PTR>(lpsz)))));
  return WcsUpr(lpsz);
}

LPWSTR CharLowerW(LPWSTR lpsz) {
  if (IsSingleChar(lpsz))
    return reinterpret_cast<LPWSTR>(static_cast<ULONG_PTR>(WchToLower(static_cast<WCHAR>(reinterpret_cast<ULONG_PTR>(lpsz)))));
  return WcsLwr(lpsz);
}

namespace pal {

BOOL SetAnsiCodePage(UINT codePage) {
  if (codePage <= CP_THREAD_ACP || codePage == CP_UTF7 || codePage == CP_SYMBOL || !IsKnownCodePage(codePage)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Written beside and renamed, so a reader never sees half a file.
  std::string path = SettingsPath();
  const std::string text = "ACP=" + std::to_string(codePage) + "\n";
  AcpState& state = TheAcpState();
  std::lock_guard<std::mutex> guard(state.lock);
  DWORD error = 0;
  if (!ReplaceFileContents(path, text.data(), text.size(), error, 0600)) {
    SetLastError(error == ERROR_DISK_FULL ? ERROR_WRITE_FAULT : ERROR_ACCESS_DENIED);
    return FALSE;
  }
  // File times are coarse: remember the new file, so that this process
  // never takes it for the one it read before.
  struct stat st {};
  if (stat(path.c_str(), &st) == 0) state.cache.Remember(path, st, codePage);
  return TRUE;
}

}  // namespace pal
