#pragma once
// Locales: the user's and the system's default locale, the user's settings
// that override a locale's values, and the user-interface languages.
//
// They are settings of the machine root, kept where Windows keeps them:
// HKEY_CURRENT_USER "Control Panel\International" ("Locale" as eight hex
// digits, and the user's overrides "iCountry", "iMeasure", "iDate",
// "sDecimal", "iPaperSize", ...), HKEY_CURRENT_USER "Control Panel\Desktop"
// ("PreferredUILanguages", a list of language names) and HKEY_LOCAL_MACHINE
// "SYSTEM\CurrentControlSet\Control\Nls\Language" ("Default" and
// "InstallLanguage", four hex digits). A fresh machine is English (United
// States), 0x0409, throughout.

#include <vector>

#include <winerror.h>
#include <wintypes.h>

using LCTYPE = DWORD;
using PZZWSTR = WCHAR*;
using PCZZWSTR = const WCHAR*;

constexpr LCID LOCALE_NEUTRAL = 0x0000;
constexpr LCID LOCALE_INVARIANT = 0x007F;
constexpr LCID LOCALE_USER_DEFAULT = 0x0400;
constexpr LCID LOCALE_SYSTEM_DEFAULT = 0x0800;
constexpr LCID LOCALE_CUSTOM_DEFAULT = 0x0C00;
constexpr LCID LOCALE_CUSTOM_UNSPECIFIED = 0x1000;
constexpr LCID LOCALE_CUSTOM_UI_DEFAULT = 0x1400;

constexpr LCTYPE LOCALE_NOUSEROVERRIDE = 0x80000000u;
constexpr LCTYPE LOCALE_USE_CP_ACP = 0x40000000;
constexpr LCTYPE LOCALE_RETURN_NUMBER = 0x20000000;

constexpr LCTYPE LOCALE_ILANGUAGE = 0x00000001;
constexpr LCTYPE LOCALE_SLOCALIZEDDISPLAYNAME = 0x00000002;
constexpr LCTYPE LOCALE_SABBREVLANGNAME = 0x00000003;
constexpr LCTYPE LOCALE_SNATIVELANGNAME = 0x00000004;
constexpr LCTYPE LOCALE_ICOUNTRY = 0x00000005;
constexpr LCTYPE LOCALE_SLOCALIZEDCOUNTRYNAME = 0x00000006;
constexpr LCTYPE LOCALE_SABBREVCTRYNAME = 0x00000007;
constexpr LCTYPE LOCALE_SNATIVECOUNTRYNAME = 0x00000008;
constexpr LCTYPE LOCALE_IDEFAULTLANGUAGE = 0x00000009;
constexpr LCTYPE LOCALE_IDEFAULTCOUNTRY = 0x0000000A;
constexpr LCTYPE LOCALE_IDEFAULTCODEPAGE = 0x0000000B;
constexpr LCTYPE LOCALE_SLIST = 0x0000000C;
constexpr LCTYPE LOCALE_IMEASURE = 0x0000000D;
constexpr LCTYPE LOCALE_SDECIMAL = 0x0000000E;
constexpr LCTYPE LOCALE_STHOUSAND = 0x0000000F;
constexpr LCTYPE LOCALE_SDATE = 0x0000001D;
constexpr LCTYPE LOCALE_STIME = 0x0000001E;
constexpr LCTYPE LOCALE_SSHORTDATE = 0x0000001F;
constexpr LCTYPE LOCALE_SLONGDATE = 0x00000020;
constexpr LCTYPE LOCALE_IDATE = 0x00000021;
constexpr LCTYPE LOCALE_ILDATE = 0x00000022;
constexpr LCTYPE LOCALE_ITIME = 0x00000023;
constexpr LCTYPE LOCALE_SISO639LANGNAME = 0x00000059;
constexpr LCTYPE LOCALE_SISO3166CTRYNAME = 0x0000005A;
constexpr LCTYPE LOCALE_SNAME = 0x0000005C;
constexpr LCTYPE LOCALE_SENGLISHLANGUAGENAME = 0x00001001;
constexpr LCTYPE LOCALE_SENGLISHCOUNTRYNAME = 0x00001002;
constexpr LCTYPE LOCALE_IDEFAULTANSICODEPAGE = 0x00001004;
constexpr LCTYPE LOCALE_IPAPERSIZE = 0x0000100A;
constexpr LCTYPE LOCALE_SENGLANGUAGE = LOCALE_SENGLISHLANGUAGENAME;
constexpr LCTYPE LOCALE_SENGCOUNTRY = LOCALE_SENGLISHCOUNTRYNAME;
constexpr LCTYPE LOCALE_SLANGUAGE = LOCALE_SLOCALIZEDDISPLAYNAME;
constexpr LCTYPE LOCALE_SCOUNTRY = LOCALE_SLOCALIZEDCOUNTRYNAME;

constexpr int LOCALE_NAME_MAX_LENGTH = 85;

constexpr DWORD MUI_LANGUAGE_ID = 0x4;
constexpr DWORD MUI_LANGUAGE_NAME = 0x8;

// Answers the characters written with the terminator. cchData 0 asks for the
// size. A short buffer fails with ERROR_INSUFFICIENT_BUFFER, an unknown
// LCTYPE with ERROR_INVALID_FLAGS, an unknown locale with
// ERROR_INVALID_PARAMETER. With LOCALE_RETURN_NUMBER a numeric value is
// written as a DWORD and the answer is 2. The user's overrides apply to the
// user's default locale unless LOCALE_NOUSEROVERRIDE is given.
int GetLocaleInfoW(LCID Locale, LCTYPE LCType, LPWSTR lpLCData, int cchData);
int GetLocaleInfoEx(LPCWSTR lpLocaleName, LCTYPE LCType, LPWSTR lpLCData, int cchData);
LCID GetUserDefaultLCID();
LCID GetSystemDefaultLCID();
LANGID GetUserDefaultLangID();
LANGID GetSystemDefaultLangID();
LANGID GetUserDefaultUILanguage();
LANGID GetSystemDefaultUILanguage();
int GetUserDefaultLocaleName(LPWSTR lpLocaleName, int cchLocaleName);
BOOL IsValidLocale(LCID Locale, DWORD dwFlags);
constexpr DWORD LCID_INSTALLED = 0x00000001;
constexpr DWORD LCID_SUPPORTED = 0x00000002;
int LCIDToLocaleName(LCID Locale, LPWSTR lpName, int cchName, DWORD dwFlags);
LCID LocaleNameToLCID(LPCWSTR lpName, DWORD dwFlags);
// The user's preferred UI languages as a list of zero-terminated names
// (MUI_LANGUAGE_NAME, "ja-JP") or four-digit hex ids (MUI_LANGUAGE_ID,
// "0411"), ended by an empty one. A null buffer asks for the size
// (*pcchLanguagesBuffer, with the final zero); a short one fails with
// ERROR_INSUFFICIENT_BUFFER. Without preferences the system's UI language
// is the list.
BOOL GetUserPreferredUILanguages(DWORD dwFlags, PULONG pulNumLanguages, PZZWSTR pwszLanguagesBuffer,
                                 PULONG pcchLanguagesBuffer);

namespace pal {

// Settings of the machine root (see above). SetUserLocale chooses the user's
// locale and clears its overrides; SetUserLocaleValue sets one override
// ("iCountry", "iMeasure", "iDate", "sDecimal", "iPaperSize", by its LCTYPE)
// and an empty text removes it. FALSE for an unknown locale or LCTYPE.
bool SetUserLocale(LCID lcid);
bool SetUserLocaleValue(LCTYPE type, WStringView value);
bool SetSystemLocale(LCID lcid);
// Language names such as "ja-JP", most preferred first.
bool SetPreferredUILanguages(const std::vector<WString>& names);

}  // namespace pal
