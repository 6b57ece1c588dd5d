#pragma once
// UTF-8 <-> UTF-16 conversion inside the stand-in (host paths are UTF-8,
// Win32 text is UTF-16). Ill-formed input never fails: each maximal ill-formed
// subpart becomes one U+FFFD, as the Unicode standard recommends, and the
// caller can ask whether that happened.

#include <string>
#include <string_view>

#include <wintypes.h>

namespace pal::utf {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes the code point at `pos` and advances `pos` past it. An ill-formed
// sequence yields U+FFFD and sets *invalid (when given). `pos` must be below
// text.size().
char32_t DecodeUtf8(std::string_view text, size_t& pos, bool* invalid = nullptr);
// The same for UTF-16: an unpaired surrogate yields U+FFFD.
char32_t DecodeUtf16(WStringView text, size_t& pos, bool* invalid = nullptr);

// Appends one code point; a surrogate or a value above U+10FFFF is written as
// U+FFFD.
void AppendUtf8(std::string& out, char32_t codePoint);
void AppendUtf16(WString& out, char32_t codePoint);

std::string ToUtf8(WStringView text, bool* invalid = nullptr);
WString ToUtf16(std::string_view text, bool* invalid = nullptr);

// Zero-terminated forms; a null pointer converts as "".
std::string ToUtf8(LPCWSTR text);
WString ToUtf16(const char* text);

}  // namespace pal::utf
