/*
 * Converts text between UTF-8 and UTF-16, one code point at a time. ToUtf8 and ToUtf16 copy the
 * leading ASCII directly, then loop over the rest: a decoder reads one code point and advances the
 * position, and an appender writes it in the other encoding. Each decoder consumes at least one
 * unit per call, which is what makes those loops end. The invalid flag is set to true but not
 * reset, so it gathers the result of a whole conversion and the caller must clear it beforehand.
 */
#include "pal/base/utf.h"

namespace pal::utf {

namespace {

bool IsSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }
bool IsScalar(char32_t c) { return c <= 0x10FFFF && !IsSurrogate(c); }

// Well-formed UTF-8 by lead byte: how many continuation bytes follow and the
// range the first of them must lie in (the later ones are always 80..BF).
// This range is what rules out overlong forms, surrogates and values above
// U+10FFFF.
struct LeadRule {
  unsigned char first;
  unsigned char last;
  int continuation;
  unsigned char secondLow;
  unsigned char secondHigh;
};

constexpr LeadRule kLeadRules[] = {
    {0xC2, 0xDF, 1, 0x80, 0xBF}, {0xE0, 0xE0, 2, 0xA0, 0xBF}, {0xE1, 0xEC, 2, 0x80, 0xBF},
    {0xED, 0xED, 2, 0x80, 0x9F}, {0xEE, 0xEF, 2, 0x80, 0xBF}, {0xF0, 0xF0, 3, 0x90, 0xBF},
    {0xF1, 0xF3, 3, 0x80, 0xBF}, {0xF4, 0xF4, 3, 0x80, 0x8F},
};

// Null means the byte cannot start a multi-byte sequence: 80..BF, C0, C1 and F5..FF. ASCII has no
// rule either, so DecodeUtf8 returns it before asking.
const LeadRule* RuleFor(unsigned char lead) {
  for (const auto& rule : kLeadRules)
    if (lead >= rule.first && lead <= rule.last) return &rule;
  return nullptr;
}

}  // namespace

char32_t DecodeUtf8(std::string_view text, size_t& pos, bool* invalid) {
  const auto lead = static_cast<unsigned char>(text[pos++]);
  if (lead < 0x80) return lead;
  const LeadRule* rule = RuleFor(lead);
  if (!rule) {
    if (invalid) *invalid = true;
    return kReplacement;
  }
  // The mask keeps the payload bits of the lead: 0x1F, 0x0F or 0x07 for one, two or three
  // continuation bytes. For E2 82 AC the value runs 0x2, 0x82, 0x20AC.
  char32_t value = lead & (0x3F >> rule->continuation);
  for (int i = 0; i < rule->continuation; ++i) {
    const unsigned char low = i == 0 ? rule->secondLow : 0x80;
    const unsigned char high = i == 0 ? rule->secondHigh : 0xBF;
    if (pos >= text.size()) {
      if (invalid) *invalid = true;
      return kReplacement;
    }
    const auto byte = static_cast<unsigned char>(text[pos]);
    if (byte < low || byte > high) {
      // The offending byte starts the next sequence: it is not consumed.
      if (invalid) *invalid = true;
      return kReplacement;
    }
    value = (value << 6) | (byte & 0x3F);
    ++pos;
  }
  return value;
}

char32_t DecodeUtf16(WStringView text, size_t& pos, bool* invalid) {
  const char32_t unit = text[pos++];
  if (!IsSurrogate(unit)) return unit;
  // A surrogate up to DBFF is a high one. If no low one follows, the next unit is left unread and
  // gets decoded on its own.
  if (unit <= 0xDBFF && pos < text.size() && text[pos] >= 0xDC00 && text[pos] <= 0xDFFF) {
    const char32_t low = text[pos++];
    return 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
  }
  if (invalid) *invalid = true;
  return kReplacement;
}

void AppendUtf8(std::string& out, char32_t c) {
  if (!IsScalar(c)) c = kReplacement;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

void AppendUtf16(WString& out, char32_t c) {
  if (!IsScalar(c)) c = kReplacement;
  if (c < 0x10000) {
    out += static_cast<WCHAR>(c);
  } else {
    // Twenty bits remain, ten for each surrogate: U+1F600 leaves 0xF600, which gives D83D and
    // DE00.
    c -= 0x10000;
    out += static_cast<WCHAR>(0xD800 + (c >> 10));
    out += static_cast<WCHAR>(0xDC00 + (c & 0x3FF));
  }
}

std::string ToUtf8(WStringView text, bool* invalid) {
  // Paths and names are mostly ASCII: that part is copied unit by unit.
  size_t ascii = 0;
  while (ascii < text.size() && text[ascii] < 0x80) ++ascii;
  std::string out(ascii, '\0');
  for (size_t i = 0; i < ascii; ++i) out[i] = static_cast<char>(text[i]);
  if (ascii == text.size()) return out;
  // One UTF-16 unit needs at most three bytes, and a surrogate pair needs four for its two units,
  // so the loop stays within this capacity.
  out.reserve(text.size() + (text.size() - ascii) * 2);
  for (size_t pos = ascii; pos < text.size();) AppendUtf8(out, DecodeUtf16(text, pos, invalid));
  return out;
}

WString ToUtf16(std::string_view text, bool* invalid) {
  size_t ascii = 0;
  while (ascii < text.size() && static_cast<unsigned char>(text[ascii]) < 0x80) ++ascii;
  WString out(ascii, u'\0');
  for (size_t i = 0; i < ascii; ++i) out[i] = static_cast<WCHAR>(text[i]);
  if (ascii == text.size()) return out;
  // No UTF-8 byte yields more than one UTF-16 unit, even when each ill-formed byte becomes a
  // replacement, so the byte count is enough.
  out.reserve(text.size());
  for (size_t pos = ascii; pos < text.size();) AppendUtf16(out, DecodeUtf8(text, pos, invalid));
  return out;
}

std::string ToUtf8(LPCWSTR text) { return text ? ToUtf8(WStringView(text)) : std::string(); }

WString ToUtf16(const char* text) { return text ? ToUtf16(std::string_view(text)) : WString(); }

}  // namespace pal::utf
