/*
 * Checks whether texts and bytes may stand in a PJL line, and renders header bytes for reading.
 * CheckTextUtf8 applies its own length rules and then IsAnsiPrintable and IsPjlSafeText;
 * CheckTextAnsi leaves lengths and characters to the job-attribute check and adds IsPjlSafeText.
 * IsPjlSafeValue applies the same limits to bytes already converted to a code page. The functions
 * share constant tables and no changing state.
 */
#include "pf/jcl/JclText.h"

#include <string>

#include "pf/common/LocaleHelpers.h"
#include "pf/ddm/CheckStringCode.h"

namespace Otpf {

namespace {

constexpr UINT kIso2022Jp = 50222;
constexpr BYTE kEscape = 0x1B;
constexpr BYTE kShiftOut = 0x0E;
constexpr BYTE kShiftIn = 0x0F;

bool IsBreakingByte(BYTE b) { return b == '"' || b < 0x20 || b == 0x7F; }

struct CodeSetName {
  UINT codePage;
  const char* name;
};
constexpr CodeSetName kCodeSetNames[] = {
    {874, "CP874"},        {932, "CP932"},        {936, "CP936"},       {949, "CP949"},
    {950, "CP950"},        {1250, "CP1250"},      {1251, "CP1251"},     {1252, "CP1252"},
    {1254, "CP1254"},      {1258, "CP1258"},      {28591, "ISO88591"},  {28592, "ISO88592"},
    {28595, "ISO88595"},   {28599, "ISO88599"},   {50222, "JISX02011976"},
};

}  // namespace

bool IsPjlSafeText(const WString& text) {
  for (WCHAR unit : text)
    if (unit == u'"' || unit < 0x20 || unit == 0x7F) return false;
  return true;
}

bool IsPjlSafeValue(std::string_view bytes, UINT codePage) {
  for (size_t i = 0; i < bytes.size(); ++i) {
    const BYTE b = static_cast<BYTE>(bytes[i]);
    if (!IsBreakingByte(b)) continue;
    if (codePage == kIso2022Jp) {
      if (b == kShiftOut || b == kShiftIn) continue;
      // ESC "(" x or ESC "$" x switches the character set; x is checked too.
      if (b == kEscape && i + 2 < bytes.size() && (bytes[i + 1] == '(' || bytes[i + 1] == '$') &&
          !IsBreakingByte(static_cast<BYTE>(bytes[i + 2]))) {
        // These two bytes and the loop's own step pass the whole three-byte sequence, such as ESC,
        // "(" and "B". A sequence cut off by the end of the value is refused.
        i += 2;
        continue;
      }
    }
    return false;
  }
  return true;
}

bool IsAnsiPrintable(const WString& text) {
  const UINT ansi = GetACP();
  std::string bytes;
  if (!text.empty()) {
    // WideCharToMultiByte fails for UTF-8 when given WC_NO_BEST_FIT_CHARS, so the flag is left out
    // there.
    const DWORD flags = ansi == CP_UTF8 ? 0 : WC_NO_BEST_FIT_CHARS;
    const int size =
        WideCharToMultiByte(ansi, flags, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    if (size > 0) {
      bytes.resize(static_cast<size_t>(size));
      WideCharToMultiByte(ansi, flags, text.data(), static_cast<int>(text.size()), bytes.data(), size, nullptr,
                          nullptr);
    }
  }
  for (size_t i = 0; i < bytes.size(); ++i) {
    const BYTE b = static_cast<BYTE>(bytes[i]);
    // A lead byte and its trail byte are passed as one character. In CP932 the pair 0x83 0x5C
    // would otherwise fail, as 0x83 lies outside both ranges below.
    if (ansi != CP_UTF8 && IsDBCSLeadByteEx(ansi, b)) {
      ++i;
      continue;
    }
    if (!((b >= 0x20 && b <= 0x7E) || b >= 0xA1)) return false;
  }
  return true;
}

bool CheckTextUtf8(WString& text, DWORD flags, WORD minimum, WORD maximum, WORD& reason) {
  reason = kJclTextOk;
  if ((flags & kJclRefuseEmpty) && text.empty()) {
    reason = kJclTextEmpty;
    return false;
  }
  if (flags & kJclRefuseLonger) {
    if (text.size() > maximum) {
      reason = kJclTextTooLong;
      return false;
    }
    return true;
  }
  if (flags & kJclCutToMaximum) {
    // Cutting comes before the character checks, so these see just the text that remains: with a
    // maximum of 64, a control character in unit 65 does not cause a refusal.
    if (text.size() > maximum) TruncateWideText(text, maximum, false);
    if (text.empty()) {
      reason = kJclTextEmpty;
      return false;
    }
  }
  // A character that would end its PJL line is refused like one the device
  // cannot print.
  if (!IsAnsiPrintable(text) || !IsPjlSafeText(text)) {
    reason = kJclTextBadCharacter;
    return false;
  }
  if ((flags & kJclRefuseBlank) && IsBlankText(text)) {
    reason = kJclTextBadCharacter;
    return false;
  }
  if (minimum > 0 && text.size() < minimum) {
    reason = kJclTextTooShort;
    return false;
  }
  return true;
}

bool CheckTextAnsi(WString& text, DWORD flags, WORD minimum, WORD maximum, WORD& reason) {
  int code = 0;
  const bool valid = CheckJobAttributeTextW(text, flags, minimum, maximum, &code) == 1;
  // The code is used only after a refusal and is passed on unchanged, so the check's codes have to
  // match JclTextReason.
  reason = valid ? WORD{kJclTextOk} : static_cast<WORD>(code);
  if (valid && !IsPjlSafeText(text)) {
    reason = kJclTextBadCharacter;
    return false;
  }
  return valid;
}

// The table holds no entry for UTF-8, so 65001 gives null; EmitCodeSet writes that name from its
// own flag.
const char* JclCodeSetName(UINT codePage) {
  for (const CodeSetName& entry : kCodeSetNames)
    if (entry.codePage == codePage) return entry.name;
  return nullptr;
}

std::string VisibleJclBytes(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 8);
  for (const char byte : bytes) {
    // char may be signed; without the cast a byte such as 0x9B would be negative and give a
    // negative index into kHex. As unsigned it splits into the digits 9 and B.
    const auto c = static_cast<unsigned char>(byte);
    if (c == 0x1B) {
      out += "<ESC>";
    } else if (c == '\r') {
      out += "<CR>";
    } else if (c == '\n') {
      out += "<LF>\n";
    } else if (c < 0x20 || c >= 0x7F) {
      static constexpr char kHex[] = "0123456789ABCDEF";
      out += "<0x";
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
      out += '>';
    } else {
      out += byte;
    }
  }
  return out;
}

}  // namespace Otpf
