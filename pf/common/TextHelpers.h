#pragma once
// Text, number and hex helpers of the framework: conversions between wide
// (UTF-16) and narrow text, binary values as hex text, strict number
// parsing and small cleanups of user-interface texts. None keeps state or
// throws; failures show in the result.

#include <cstring>
#include <string>
#include <string_view>

#include <windows.h>

namespace Otpf {

// Whether two texts, either of which may be null, are the same.
inline bool Is(const char* a, const char* b) { return a != nullptr && b != nullptr && std::strcmp(a, b) == 0; }

// Whether a text is one of a list of names.
template <class Names>
bool IsOneOf(const std::string& text, const Names& names) {
  for (const char* name : names)
    if (text == name) return true;
  return false;
}

// Conversions ----------------------------------------------------------------------
// Each stops at the first zero character of its input and gives an empty
// result when the system conversion fails. Characters that a code page
// lacks become its default character; ill-formed UTF-8 becomes U+FFFD.

// Converts zero-terminated text; *out receives a new zero-terminated buffer
// that the caller frees with delete[]. Returns the characters written,
// terminator included, or 0 (and *out null) on failure.
int MultiByteToWideAlloc(const char* text, UINT codePage, WCHAR** out);
WString MultiByteToWide(const std::string& text, UINT codePage);
std::string WideToMultiByte(const WString& text, UINT codePage);
WString Utf8ToWide(const std::string& text);
std::string WideToUtf8(const WString& text);
WString AnsiToWide(const std::string& text);
std::string WideToAnsi(const WString& text);
std::string Utf8ToAnsi(const std::string& text);
std::string AnsiToUtf8(const std::string& text);

// Cuts to at most `units` UTF-16 units, before a whole character: a
// surrogate pair is never split.
void CutToWholeCharacters(WString& text, size_t units);
// Cuts to at most `bytes` bytes of UTF-8, before a whole character: a
// sequence is never split.
void CutToWholeCharacters(std::string& text, size_t bytes);
// Whether the text is well-formed UTF-8 (no overlong forms, no surrogates,
// nothing past U+10FFFF).
bool IsWellFormedUtf8(std::string_view text);

// Hex forms ---------------------------------------------------------------------------
// Written in lower case, read in either case.

// Four digits per UTF-16 unit, most significant first.
WString WideToHex(const WString& text);
// One unit per four digits; empty when the length is not a multiple of 4;
// a group with a non-digit ends the result before that group.
WString HexToWide(const WString& hex);
// Two digits per byte.
std::string BytesToHex(const BYTE* bytes, UINT32 count);
// Two characters per byte (one for the last when the length is odd). Each
// piece must start with a hex digit; a second character that is a digit
// joins it, a sign or white space refuses it, any other character ends it.
// S_OK with *count set to the bytes written; E_FAIL for a refused piece
// (nothing written, *count untouched); E_OUTOFMEMORY with *count set to the
// bytes needed when buffer is null or *count is too small; E_INVALIDARG
// when count is null.
HRESULT HexToBytes(const std::string& hex, BYTE* buffer, DWORD* count);

// Numbers ---------------------------------------------------------------------------------
// On false the out value is untouched.

// Digits only; null or empty text reads as 0; false on overflow.
bool ParseDecimalUInt(const char* text, UINT32* value);
// Digits with an optional leading "-" ("-" alone reads as 0); null reads as 0;
// false outside the 32-bit signed range.
bool ParseDecimalInt(const char* text, INT32* value);
// At most 8 hex digits; empty text reads as 0.
bool ParseHexUInt(const char* text, UINT32* value);
// "0x"/"0X" and at least one more character: hexadecimal; otherwise decimal.
bool ParseNumberUInt(const char* text, UINT32* value);
// Lenient: leading blanks and a sign, then base 16 after "0x"/"0X" (at the
// very start of the text) or base 10, up to the first unfit character; 0 when
// nothing reads, 4294967295 on overflow; a minus negates modulo 2^32.
UINT32 ParseNumberString(const std::string& text);
std::string IntToString(INT32 value);

// Texts --------------------------------------------------------------------------------------

std::string ToUpperAscii(const std::string& text);
// Drops accelerator marks: "(&X)" groups, and single "&"s ("&&" leaves "&").
WString RemoveMnemonics(const WString& text);
// Drops line feeds; carriage returns stay.
WString RemoveNewlines(const WString& text);
// Cuts at the first "%s", then at the first line feed, then after the last
// blank, so that a label can be named inside a message.
WString StripMessageTail(const WString& text);
// True when the text holds "gsm", "g/m2" or "g/㎡" (case-sensitive).
bool ContainsPaperWeightUnit(const WString& text);
// Letters and digits stay, a blank becomes "+", every other byte "%XX".
std::string UrlEncodeForm(const std::string& text);
// True for an e-mail address a job header can carry as it is: no control
// character and no quote.
bool IsPlainEmailAddress(const WString& address);
// True for an http or https address of a host, with nothing in it that a
// command line or the shell would read (blanks, quotes, control characters).
bool IsWebAddress(const WString& address);
// Tenths of a millimetre to points (1/72 inch), rounded as the device expects.
LONG TenthMmToPoints(LONG tenthMm);

}  // namespace Otpf
