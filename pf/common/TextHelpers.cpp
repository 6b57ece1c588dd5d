/*
 * Converts text between code pages, UTF-8, UTF-16, hex and numbers, and trims or checks texts for
 * labels, messages and addresses. Conversions between two narrow encodings go by way of UTF-16,
 * and the string-returning ones give an empty string on failure. The strict number parsers write
 * their result on success alone, while ParseNumberString takes what it can read and does not
 * report errors. No function keeps state between calls.
 */
#include "pf/common/TextHelpers.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>
#include <type_traits>
#include <vector>

namespace Otpf {

namespace {

// The hex forms are written in lowercase, the percent escapes of UrlEncodeForm in uppercase.
constexpr char kLowerHexDigits[] = "0123456789abcdef";
constexpr char kUpperHexDigits[] = "0123456789ABCDEF";

// Value of a hex digit, or -1.
int HexDigit(unsigned ch) {
  // UTF-16 units can be passed as well: a fullwidth digit such as U+FF11 lies outside the three
  // ranges and gives -1.
  if (ch >= '0' && ch <= '9') return static_cast<int>(ch - '0');
  if (ch >= 'a' && ch <= 'f') return static_cast<int>(ch - 'a' + 10);
  if (ch >= 'A' && ch <= 'F') return static_cast<int>(ch - 'A' + 10);
  return -1;
}

// Blank, and tab to carriage return (9 to 13), as in the C locale; the current locale has no
// influence.
bool IsCSpace(char ch) { return ch == ' ' || (ch >= '\t' && ch <= '\r'); }

}  // namespace

// Conversions ----------------------------------------------------------------------------

int MultiByteToWideAlloc(const char* text, UINT codePage, WCHAR** out) {
  if (!out) return 0;
  *out = nullptr;
  if (!text) return 0;
  // A length of -1 makes the terminator part of the count in both calls, so \"ab\" returns 3. The
  // buffer comes from new[] and needs delete[].
  int needed = MultiByteToWideChar(codePage, 0, text, -1, nullptr, 0);
  if (needed <= 0) return 0;
  auto buffer = std::make_unique<WCHAR[]>(static_cast<size_t>(needed));
  int written = MultiByteToWideChar(codePage, 0, text, -1, buffer.get(), needed);
  if (written <= 0) return 0;
  *out = buffer.release();  // the caller's to free
  return written;
}

WString MultiByteToWide(const std::string& text, UINT codePage) {
  // Conversion ends at the first zero, so text behind an embedded zero is lost. An empty text
  // still needs one unit for its terminator and therefore does not count as a failure.
  int needed = MultiByteToWideChar(codePage, 0, text.c_str(), -1, nullptr, 0);
  if (needed <= 0) return {};
  std::vector<WCHAR> buffer(static_cast<size_t>(needed));
  if (MultiByteToWideChar(codePage, 0, text.c_str(), -1, buffer.data(), needed) <= 0) return {};
  return WString(buffer.data());
}

std::string WideToMultiByte(const WString& text, UINT codePage) {
  // With no default character given, the system's own replaces what the code page lacks, and the
  // caller is not told.
  int needed = WideCharToMultiByte(codePage, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
  if (needed <= 0) return {};
  std::vector<char> buffer(static_cast<size_t>(needed));
  if (WideCharToMultiByte(codePage, 0, text.c_str(), -1, buffer.data(), needed, nullptr, nullptr) <= 0) return {};
  return std::string(buffer.data());
}

namespace {

// Length of the text's leading ASCII run up to its first zero, and whether
// that run is all of it up to the zero (or the end): such text converts
// unit for unit between UTF-8 and UTF-16, which most names and values are.
template <class Text>
bool AsciiUpToZero(const Text& text, size_t& length) {
  for (length = 0; length < text.size(); ++length) {
    // Where char is signed, byte 0xE9 would be negative and slip under the 0x80 limit; the
    // unsigned cast prevents that.
    const auto unit = static_cast<std::make_unsigned_t<typename Text::value_type>>(text[length]);
    // Stopping at a zero matches the system conversions, so the short path and the full one cut a
    // text at the same place.
    if (unit == 0) return true;
    if (unit >= 0x80) return false;
  }
  return true;
}

}  // namespace

WString Utf8ToWide(const std::string& text) {
  size_t length = 0;
  if (AsciiUpToZero(text, length)) return WString(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(length));
  return MultiByteToWide(text, CP_UTF8);
}

std::string WideToUtf8(const WString& text) {
  size_t length = 0;
  if (AsciiUpToZero(text, length)) {
    std::string narrow(length, '\0');
    for (size_t i = 0; i < length; ++i) narrow[i] = static_cast<char>(text[i]);
    return narrow;
  }
  return WideToMultiByte(text, CP_UTF8);
}
WString AnsiToWide(const std::string& text) { return MultiByteToWide(text, CP_ACP); }
std::string WideToAnsi(const WString& text) { return WideToMultiByte(text, CP_ACP); }
// Characters missing from the ANSI code page do not survive this route.
std::string Utf8ToAnsi(const std::string& text) { return WideToAnsi(Utf8ToWide(text)); }
std::string AnsiToUtf8(const std::string& text) { return WideToUtf8(AnsiToWide(text)); }

// Cuts to at most the given number of UTF-16 units. If the cut falls inside a surrogate pair, the
// leading half goes too: a letter followed by a pair, cut to 2, leaves just the letter.
void CutToWholeCharacters(WString& text, size_t units) {
  if (text.size() <= units) return;
  text.resize(units);
  if (!text.empty() && text.back() >= 0xD800 && text.back() <= 0xDBFF) text.pop_back();
}

void CutToWholeCharacters(std::string& text, size_t bytes) {
  if (text.size() <= bytes) return;
  // Back over continuation bytes to the start of the first character cut.
  size_t end = bytes;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  // For a, C3, A9 cut to 2 bytes, index 2 holds the continuation byte A9 and index 1 the lead C3,
  // so the end moves back to 1 and the letter remains. If a character starts right at the limit,
  // nothing moves.
  text.resize(end);
}

bool IsWellFormedUtf8(std::string_view text) {
  size_t at = 0;
  while (at < text.size()) {
    const auto lead = static_cast<unsigned char>(text[at]);
    if (lead < 0x80) {
      ++at;
      continue;
    }
    size_t length = 0;
    UINT32 code = 0;
    UINT32 least = 0;
    if ((lead & 0xE0) == 0xC0) {
      // The bound in least is the smallest code point that needs this many bytes; it exposes
      // overlong forms further down.
      length = 2, code = lead & 0x1F, least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      length = 3, code = lead & 0x0F, least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
      length = 4, code = lead & 0x07, least = 0x10000;
    } else {
      // A continuation byte with no lead before it, or a byte from 0xF8 up, cannot start a
      // character.
      return false;
    }
    // Subtracting from the size, where at is known to be smaller, cannot wrap, and it catches a
    // sequence cut off at the end.
    if (text.size() - at < length) return false;
    for (size_t i = 1; i < length; ++i) {
      const auto next = static_cast<unsigned char>(text[at + i]);
      if ((next & 0xC0) != 0x80) return false;
      code = (code << 6) | (next & 0x3F);
    }
    // C0 AF decodes to 0x2F, below 0x80, and is overlong. ED A0 80 gives the surrogate 0xD800, and
    // F4 90 80 80 gives 0x110000, past the last code point.
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    at += length;
  }
  return true;
}

// Hex forms ------------------------------------------------------------------------------------

WString WideToHex(const WString& text) {
  WString hex;
  // Each UTF-16 unit becomes four digits, highest first, so A turns into 0041 and a surrogate pair
  // takes eight.
  hex.reserve(text.size() * 4);
  for (WCHAR unit : text)
    for (int shift = 12; shift >= 0; shift -= 4) hex.push_back(static_cast<WCHAR>(kLowerHexDigits[(unit >> shift) & 0xF]));
  return hex;
}

WString HexToWide(const WString& hex) {
  WString text;
  if (hex.size() % 4 != 0) return text;
  for (size_t i = 0; i < hex.size(); i += 4) {
    unsigned unit = 0;
    for (size_t k = 0; k < 4; ++k) {
      int digit = HexDigit(hex[i + k]);
      // A bad digit ends the decoding but keeps the units already read: 0041zz00 gives A. A length
      // that is not a multiple of four gives an empty text instead.
      if (digit < 0) return text;
      unit = (unit << 4) | static_cast<unsigned>(digit);
    }
    text.push_back(static_cast<WCHAR>(unit));
  }
  return text;
}

std::string BytesToHex(const BYTE* bytes, UINT32 count) {
  std::string hex;
  if (!bytes) return hex;
  // Widening before the multiplication keeps a count of 2^31 or more from wrapping in 32 bits.
  hex.resize(static_cast<size_t>(count) * 2);
  char* out = hex.data();
  for (UINT32 i = 0; i < count; ++i) {
    *out++ = kLowerHexDigits[bytes[i] >> 4];
    *out++ = kLowerHexDigits[bytes[i] & 0xF];
  }
  return hex;
}

// On entry count holds the buffer's capacity; afterwards it holds the bytes written, or the bytes
// needed when the room is too small. Decoding goes to a local vector first, so a failure leaves
// the buffer untouched.
HRESULT HexToBytes(const std::string& hex, BYTE* buffer, DWORD* count) {
  if (!count) return E_INVALIDARG;
  // Rounded up, since an odd last digit makes a byte of its own: abc gives AB and 0C.
  const size_t needed = (hex.size() + 1) / 2;
  if (needed > 0xFFFFFFFFu) return E_OUTOFMEMORY;
  std::vector<BYTE> bytes;
  bytes.reserve(needed);
  for (size_t i = 0; i < hex.size(); i += 2) {
    int high = HexDigit(static_cast<unsigned char>(hex[i]));
    if (high < 0) return E_FAIL;
    BYTE value = static_cast<BYTE>(high);
    if (i + 1 < hex.size()) {
      char second = hex[i + 1];
      // A second character that is no hex digit is passed over and the first digit alone makes the
      // byte, so 4g gives 04. A sign or white space in that place fails.
      if (int low = HexDigit(static_cast<unsigned char>(second)); low >= 0)
        value = static_cast<BYTE>((high << 4) | low);
      else if (second == '+' || second == '-' || IsCSpace(second))
        return E_FAIL;
    }
    bytes.push_back(value);
  }
  // A null buffer is a query for the size, answered with E_OUTOFMEMORY and the needed count. Empty
  // hex text needs no buffer and succeeds with 0.
  if (!buffer && !bytes.empty()) {
    *count = static_cast<DWORD>(needed);
    return E_OUTOFMEMORY;
  }
  if (bytes.size() > *count) {
    *count = static_cast<DWORD>(needed);
    return E_OUTOFMEMORY;
  }
  if (!bytes.empty()) std::memcpy(buffer, bytes.data(), bytes.size());
  *count = static_cast<DWORD>(bytes.size());
  return S_OK;
}

// Numbers ------------------------------------------------------------------------------------------

bool ParseDecimalUInt(const char* text, UINT32* value) {
  if (!value) return false;
  UINT32 result = 0;
  // Null or empty text skips the loop and yields 0 as a success.
  for (const char* p = text; p && *p; ++p) {
    if (*p < '0' || *p > '9') return false;
    UINT32 digit = static_cast<UINT32>(*p - '0');
    // Tested before multiplying, so nothing wraps: after 429496729 a digit 5 still fits and
    // reaches 4294967295, while a 6 lowers the bound to 429496728 and is refused.
    if (result > (0xFFFFFFFFu - digit) / 10) return false;
    result = result * 10 + digit;
  }
  *value = result;
  return true;
}

bool ParseDecimalInt(const char* text, INT32* value) {
  if (!value) return false;
  // A leading plus sign is not accepted; the unsigned parser rejects it like other characters
  // outside 0 to 9.
  if (!text || *text != '-') {
    UINT32 magnitude = 0;
    if (!ParseDecimalUInt(text, &magnitude) || magnitude > 0x7FFFFFFFu) return false;
    *value = static_cast<INT32>(magnitude);
    return true;
  }
  // The magnitude of a negative value reaches 2^31, one more than the positive
  // range holds, so it is gathered unsigned.
  constexpr UINT32 kMaxMagnitude = 0x80000000u;
  UINT32 magnitude = 0;
  for (const char* p = text + 1; *p; ++p) {
    if (*p < '0' || *p > '9') return false;
    UINT32 digit = static_cast<UINT32>(*p - '0');
    // After 214748364 a digit 8 passes and gives 2^31, which becomes INT32_MIN without a negation
    // that would overflow. A digit 9 is refused.
    if (magnitude > (kMaxMagnitude - digit) / 10) return false;
    magnitude = magnitude * 10 + digit;
  }
  *value = magnitude == kMaxMagnitude ? INT32_MIN : -static_cast<INT32>(magnitude);
  return true;
}

bool ParseHexUInt(const char* text, UINT32* value) {
  if (!text || !value) return false;
  UINT32 result = 0;
  size_t length = 0;
  for (const char* p = text; *p; ++p, ++length) {
    int digit = HexDigit(static_cast<unsigned char>(*p));
    // The limit counts digits, not value, so a ninth digit is refused even when the leading ones
    // are zeros.
    if (digit < 0 || length == 8) return false;
    result = (result << 4) | static_cast<UINT32>(digit);
  }
  *value = result;
  return true;
}

bool ParseNumberUInt(const char* text, UINT32* value) {
  if (!value) return false;
  // The prefix needs something after it. A bare 0x goes to the decimal parser, which fails at the
  // x.
  if (text && text[0] == '0' && (text[1] == 'x' || text[1] == 'X') && text[2] != 0) return ParseHexUInt(text + 2, value);
  return ParseDecimalUInt(text, value);
}

UINT32 ParseNumberString(const std::string& text) {
  // The base is chosen from the very first characters, before white space is skipped, so a 0x
  // behind a blank is read in decimal and yields 0.
  const bool hex = text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  const UINT32 base = hex ? 16 : 10;
  const char* p = text.c_str();
  while (IsCSpace(*p)) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  // The prefix is skipped when a hex digit follows. A bare 0x otherwise reads as the digit 0 and
  // stops at the x.
  if (hex && p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && HexDigit(static_cast<unsigned char>(p[2])) >= 0) p += 2;
  UINT32 result = 0;
  bool overflow = false;
  // HexDigit gives 10 to 15 for letters, so the comparison with base is what ends a decimal number
  // at a letter.
  for (int digit; (digit = HexDigit(static_cast<unsigned char>(*p))) >= 0 && static_cast<UINT32>(digit) < base; ++p) {
    if (result > (0xFFFFFFFFu - static_cast<UINT32>(digit)) / base) overflow = true;
    else result = result * base + static_cast<UINT32>(digit);
  }
  // Overflow wins over the sign, giving the largest value either way. Without overflow a minus
  // wraps, so -1 also yields 0xFFFFFFFF.
  if (overflow) return 0xFFFFFFFFu;
  return negative ? 0u - result : result;
}

std::string IntToString(INT32 value) { return std::to_string(value); }

// Texts --------------------------------------------------------------------------------------------

std::string ToUpperAscii(const std::string& text) {
  std::string upper = text;
  // Bytes outside a to z stay as they are, so multi-byte UTF-8 characters pass through intact.
  for (char& ch : upper)
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
  return upper;
}

WString RemoveMnemonics(const WString& text) {
  WString result = text;
  // "(&X)" groups first, as a translated label carries its key in brackets.
  for (size_t pos = 0; (pos = result.find(u"(&", pos)) != WString::npos;) {
    if (pos + 3 < result.size() && result[pos + 3] == u')')
      result.erase(pos, 4);
    else
      ++pos;
  }
  for (size_t pos = 0; (pos = result.find(u'&', pos)) != WString::npos;) {
    // In a doubled ampersand the first is stepped over and the second erased, so \"&File && Edit\"
    // becomes \"File & Edit\". The search then goes on behind the one kept.
    if (pos + 1 < result.size() && result[pos + 1] == u'&') ++pos;
    result.erase(pos, 1);
  }
  return result;
}

WString RemoveNewlines(const WString& text) {
  WString result;
  result.reserve(text.size());
  for (WCHAR ch : text)
    if (ch != u'\n') result.push_back(ch);
  return result;
}

WString StripMessageTail(const WString& text) {
  // When find has no match it returns npos, and substr then keeps the whole text.
  WString result = text.substr(0, text.find(u"%s"));
  result = result.substr(0, result.find(u'\n'));
  // Drops what is left of a word the placeholder was attached to: \"Printer '%s' missing\" is
  // first cut to \"Printer '\" and then to \"Printer \", with the blank kept.
  if (size_t blank = result.rfind(u' '); blank != WString::npos) result.erase(blank + 1);
  return result;
}

bool ContainsPaperWeightUnit(const WString& text) {
  // The units are matched by exact case anywhere in the text; the last one uses the single
  // character for square metres.
  static constexpr std::array<WStringView, 3> kUnits = {u"gsm", u"g/m2", u"g/\u33A1"};
  for (WStringView unit : kUnits)
    if (text.find(unit) != WString::npos) return true;
  return false;
}

namespace {
bool IsControlOrQuote(WCHAR c) { return c < 0x20 || c == 0x7F || c == u'"'; }
}  // namespace

bool IsPlainEmailAddress(const WString& address) {
  // This looks for unwanted characters alone, so an empty address passes and an @ is not required.
  return std::none_of(address.begin(), address.end(), IsControlOrQuote);
}

bool IsWebAddress(const WString& address) {
  // The lowered copy has the same length, so an index found in it is valid in the address as well.
  WString lower(address.size(), 0);
  std::transform(address.begin(), address.end(), lower.begin(),
                 [](WCHAR c) { return c >= u'A' && c <= u'Z' ? static_cast<WCHAR>(c - u'A' + u'a') : c; });
  size_t host = 0;
  for (const WCHAR* scheme : {u"http://", u"https://"}) {
    const WString prefix = scheme;
    // The two prefixes differ at index 4, colon against s, so at most one matches, and host ends
    // as 7, 8 or 0.
    if (lower.compare(0, prefix.size(), prefix) == 0) host = prefix.size();
  }
  if (host == 0 || host >= address.size() || address[host] == u'/') return false;
  return std::none_of(address.begin(), address.end(), [](WCHAR c) {
    return IsControlOrQuote(c) || c == u' ' || c == u'\'' || c == u'<' || c == u'>' || c == u'`' || c == u'\\';
  });
}

std::string UrlEncodeForm(const std::string& text) {
  std::string encoded;
  encoded.reserve(text.size());
  for (char ch : text) {
    auto byte = static_cast<unsigned char>(ch);
    // Punctuation such as the hyphen and the dot is escaped too. Text is taken byte by byte, so
    // the UTF-8 pair C3 A9 becomes %C3%A9.
    bool plain = (byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z');
    if (plain) {
      encoded.push_back(ch);
    } else if (byte == ' ') {
      encoded.push_back('+');
    } else {
      encoded.push_back('%');
      encoded.push_back(kUpperHexDigits[byte >> 4]);
      encoded.push_back(kUpperHexDigits[byte & 0xF]);
    }
  }
  return encoded;
}

LONG TenthMmToPoints(LONG tenthMm) {
  // The sign is set aside so that negative lengths round like positive ones, and 64 bits hold the
  // magnitude of the smallest LONG too.
  int64_t magnitude = tenthMm < 0 ? -static_cast<int64_t>(tenthMm) : tenthMm;
  // The value goes through thousandths of an inch and tenths of a point before rounding. For 2100:
  // 8267, then 5952, then 595 points; for 254, one inch, 1000, 720 and 72.
  int64_t t = magnitude * 1000 / 254;
  t = t * 72 / 100;
  t = (t + 5) / 10;
  return static_cast<LONG>(tenthMm < 0 ? -t : t);
}

}  // namespace Otpf
