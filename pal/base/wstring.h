#pragma once
// Wide-string functions over WCHAR (UTF-16), as the product calls them: the
// lstr* family, char16_t counterparts of the C library's wcs* functions (the
// C library's take wchar_t, which is 32 bits here), the wide printf family
// and the strsafe string functions.

#include <cstdarg>

#include <wintypes.h>

// lstr* ------------------------------------------------------------------------
// NULL arguments are answered as Windows answers them (0 length, NULL result,
// a NULL string sorting before any other), never by a crash.
int lstrlenW(LPCWSTR lpString);
int lstrlenA(LPCSTR lpString);
LPWSTR lstrcpyW(LPWSTR lpString1, LPCWSTR lpString2);
// Copies at most iMaxLength - 1 characters and always terminates.
LPWSTR lstrcpynW(LPWSTR lpString1, LPCWSTR lpString2, int iMaxLength);
LPWSTR lstrcatW(LPWSTR lpString1, LPCWSTR lpString2);
// Word-sort order as Windows gives it for letters: strings that differ only
// in case sort lower case first ("a" < "A" < "b"). Results are -1, 0 or 1.
int lstrcmpW(LPCWSTR lpString1, LPCWSTR lpString2);
int lstrcmpiW(LPCWSTR lpString1, LPCWSTR lpString2);

// Character case (the Unicode simple case mapping of the BMP) ----------------
WCHAR WchToUpper(WCHAR ch);
WCHAR WchToLower(WCHAR ch);
// White space as the C library's wide functions see it in the "C" locale.
bool WchIsSpace(WCHAR ch);

// wcs* counterparts -----------------------------------------------------------
size_t WcsLen(LPCWSTR s);
size_t WcsNLen(LPCWSTR s, size_t maxCount);
// Ordinal comparisons by UTF-16 unit; the I forms compare lower-cased units
// (as _wcsicmp does). Results are negative, 0 or positive.
int WcsCmp(LPCWSTR a, LPCWSTR b);
int WcsNCmp(LPCWSTR a, LPCWSTR b, size_t count);
int WcsICmp(LPCWSTR a, LPCWSTR b);
int WcsNICmp(LPCWSTR a, LPCWSTR b, size_t count);
const WCHAR* WcsChr(const WCHAR* s, WCHAR ch);
WCHAR* WcsChr(WCHAR* s, WCHAR ch);
const WCHAR* WcsRChr(const WCHAR* s, WCHAR ch);
WCHAR* WcsRChr(WCHAR* s, WCHAR ch);
const WCHAR* WcsStr(const WCHAR* s, const WCHAR* find);
WCHAR* WcsStr(WCHAR* s, const WCHAR* find);
// In-place case change of a zero-terminated string; returns s.
WCHAR* WcsUpr(WCHAR* s);
WCHAR* WcsLwr(WCHAR* s);

// Bounded copies with the results of wcscpy_s, wcsncpy_s and wcscat_s: 0,
// EINVAL (null argument or no room at all) or ERANGE (too long; dest is left
// empty). WcsNCpyS with count WCS_TRUNCATE copies what fits and answers
// STRUNCATE when it had to cut.
constexpr size_t WCS_TRUNCATE = static_cast<size_t>(-1);
constexpr int STRUNCATE = 80;
int WcsCpyS(WCHAR* dest, size_t destCount, const WCHAR* src);
int WcsNCpyS(WCHAR* dest, size_t destCount, const WCHAR* src, size_t count);
int WcsCatS(WCHAR* dest, size_t destCount, const WCHAR* src);

// Number parsing with the rules of wcstol/wcstoul/wcstoll/wcstoull: leading
// white space, an optional sign, base 0 (prefix decides: "0x" hexadecimal,
// "0" octal, else decimal) or 2 to 36; end (optional) gets the first unread
// character, or s when nothing was read. WcsToL and WcsToUL work in 32 bits
// as Windows' long does; results saturate and errno becomes ERANGE on
// overflow; a negative text read by the unsigned forms wraps as wcstoul does.
LONG WcsToL(LPCWSTR s, WCHAR** end, int base);
ULONG WcsToUL(LPCWSTR s, WCHAR** end, int base);
LONGLONG WcsToLL(LPCWSTR s, WCHAR** end, int base);
ULONGLONG WcsToULL(LPCWSTR s, WCHAR** end, int base);

// Wide formatting ----------------------------------------------------------------
// A printf over a WCHAR format with the Windows wide-function meanings:
// %s, %ls, %ws: WCHAR* text; %S, %hs: char* text in the ANSI code page;
// %c: WCHAR; %C, %hc: char; %d %i %u %x %X %o with h, hh, l (32 bits, as
// Windows' long), ll, I64, I32, z, I, j, t; %p (pointer-wide upper-case
// hexadecimal without prefix); %e %f %g %a and their capitals; flags
// "-", "0", "+", " ", "#"; width and precision, "*" included; %%.
// A NULL string prints "(null)"; %n is never written through.
WString FormatW(LPCWSTR fmt, ...);
WString VFormatW(LPCWSTR fmt, va_list args);

// Formats into lpOut, at most 1,024 characters with the terminator, as
// Windows' wsprintfW does; returns the characters stored without it.
int wsprintfW(LPWSTR lpOut, LPCWSTR fmt, ...);
int wvsprintfW(LPWSTR lpOut, LPCWSTR fmt, va_list args);

// strsafe ---------------------------------------------------------------------------
constexpr size_t STRSAFE_MAX_CCH = 2147483647;
constexpr HRESULT STRSAFE_E_INVALID_PARAMETER = static_cast<HRESULT>(0x80070057u);
constexpr HRESULT STRSAFE_E_END_OF_FILE = static_cast<HRESULT>(0x80070026u);

// Each writer keeps dest terminated: on STRSAFE_E_INSUFFICIENT_BUFFER it
// holds the text cut to cchDest - 1 characters. STRSAFE_E_INVALID_PARAMETER
// for a null dest, cchDest 0 or above STRSAFE_MAX_CCH (and, for StringCchCatW,
// a dest not terminated within cchDest). A NULL source counts as "".
HRESULT StringCchPrintfW(LPWSTR pszDest, size_t cchDest, LPCWSTR pszFormat, ...);
HRESULT StringCchVPrintfW(LPWSTR pszDest, size_t cchDest, LPCWSTR pszFormat, va_list argList);
HRESULT StringCchCopyW(LPWSTR pszDest, size_t cchDest, LPCWSTR pszSrc);
HRESULT StringCchCopyNW(LPWSTR pszDest, size_t cchDest, LPCWSTR pszSrc, size_t cchToCopy);
HRESULT StringCchCatW(LPWSTR pszDest, size_t cchDest, LPCWSTR pszSrc);
// S_OK and the length without the terminator; STRSAFE_E_INVALID_PARAMETER
// (length 0) when psz is null, cchMax is above STRSAFE_MAX_CCH or no
// terminator lies within cchMax characters.
HRESULT StringCchLengthW(LPCWSTR psz, size_t cchMax, size_t* pcchLength);
