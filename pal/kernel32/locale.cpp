/*
 * Answers Win32 locale queries from a fixed table, steered by settings in the registry. An LCID or
 * a name is first turned into a table row; AnswerLocaleInfo then takes the row's value, lets a
 * user override replace it when the row is the user's own locale, and writes it out as text or as
 * a number. The settings are read again on each query, with no cache here, so what the setters in
 * namespace pal write is seen by the next call. Those setters check their locale or value type
 * against the same tables before they touch the registry.
 */
#include "pal/kernel32/locale.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <optional>

#include "pal/base/path.h"
#include "pal/base/regstore.h"
#include "pal/base/sysdb.h"
#include <debugapi.h>
#include <winbase.h>
#include <winreg.h>
#include "pal/base/wstring.h"

namespace {

constexpr WCHAR kInternationalKey[] = W("Control Panel\\International");
constexpr WCHAR kDesktopKey[] = W("Control Panel\\Desktop");
// Read and written under HKEY_LOCAL_MACHINE; the two keys above belong to HKEY_CURRENT_USER.
constexpr WCHAR kLanguageKey[] = W("SYSTEM\\CurrentControlSet\\Control\\Nls\\Language");

// One locale's built-in values. The strings are literals, so pointers to rows and to their texts
// stay valid for the whole run.
struct LocaleData {
  // Must be a bare 16-bit language identifier: FindLocale compares it with an LCID whose upper
  // bits have been removed, so a row with sort bits would not be found.
  LCID lcid;
  const char16_t* name;
  const char16_t* englishLanguage;
  const char16_t* englishCountry;
  const char16_t* nativeLanguage;
  const char16_t* nativeCountry;
  const char16_t* iso639;
  const char16_t* iso3166;
  const char16_t* abbrevLanguage;
  const char16_t* abbrevCountry;
  DWORD country;
  DWORD ansiCodePage;
  DWORD oemCodePage;
  DWORD measure;  // 0 metric, 1 U.S.
  DWORD dateOrder;  // 0 M-D-Y, 1 D-M-Y, 2 Y-M-D
  const char16_t* decimal;
  const char16_t* thousand;
  const char16_t* list;
  // The date formats are Windows date pictures, in which text between single quotes is literal, as
  // in d' de 'MMMM.
  const char16_t* shortDate;
  const char16_t* longDate;
  const char16_t* dateSeparator;
  DWORD paperSize;  // 1 Letter, 9 A4
};

// The locales the machine knows; a locale's values as Windows gives them.
constexpr std::array<LocaleData, 20> kLocales = {{
    {0x007F, u"", u"Invariant Language", u"Invariant Country", u"Invariant Language", u"Invariant Country", u"iv",
     u"IV", u"IVL", u"IVC", 1, 1252, 437, 0, 0, u".", u",", u",", u"MM/dd/yyyy", u"dddd, dd MMMM yyyy", u"/", 9},
    {0x0409, u"en-US", u"English", u"United States", u"English", u"United States", u"en", u"US", u"ENU", u"USA", 1,
     1252, 437, 1, 0, u".", u",", u",", u"M/d/yyyy", u"dddd, MMMM d, yyyy", u"/", 1},
    {0x0809, u"en-GB", u"English", u"United Kingdom", u"English", u"United Kingdom", u"en", u"GB", u"ENG", u"GBR",
     44, 1252, 850, 0, 1, u".", u",", u",", u"dd/MM/yyyy", u"dd MMMM yyyy", u"/", 9},
    {0x1009, u"en-CA", u"English", u"Canada", u"English", u"Canada", u"en", u"CA", u"ENC", u"CAN", 2, 1252, 850, 0,
     2, u".", u",", u",", u"yyyy-MM-dd", u"MMMM d, yyyy", u"-", 1},
    {0x0C0C, u"fr-CA", u"French", u"Canada", u"français", u"Canada", u"fr", u"CA", u"FRC", u"CAN", 2, 1252, 850, 0,
     2, u",", u"\u00A0", u";", u"yyyy-MM-dd", u"d MMMM yyyy", u"-", 1},
    {0x0407, u"de-DE", u"German", u"Germany", u"Deutsch", u"Deutschland", u"de", u"DE", u"DEU", u"DEU", 49, 1252,
     850, 0, 1, u",", u".", u";", u"dd.MM.yyyy", u"dddd, d. MMMM yyyy", u".", 9},
    {0x040C, u"fr-FR", u"French", u"France", u"français", u"France", u"fr", u"FR", u"FRA", u"FRA", 33, 1252, 850, 0,
     1, u",", u"\u00A0", u";", u"dd/MM/yyyy", u"dddd d MMMM yyyy", u"/", 9},
    {0x0410, u"it-IT", u"Italian", u"Italy", u"italiano", u"Italia", u"it", u"IT", u"ITA", u"ITA", 39, 1252, 850, 0,
     1, u",", u".", u";", u"dd/MM/yyyy", u"dddd d MMMM yyyy", u"/", 9},
    {0x0C0A, u"es-ES", u"Spanish", u"Spain", u"español", u"España", u"es", u"ES", u"ESN", u"ESP", 34, 1252, 850, 0,
     1, u",", u".", u";", u"dd/MM/yyyy", u"dddd, d' de 'MMMM' de 'yyyy", u"/", 9},
    {0x080A, u"es-MX", u"Spanish", u"Mexico", u"español", u"México", u"es", u"MX", u"ESM", u"MEX", 52, 1252, 850, 0,
     1, u".", u",", u",", u"dd/MM/yyyy", u"dddd, d' de 'MMMM' de 'yyyy", u"/", 1},
    {0x0416, u"pt-BR", u"Portuguese", u"Brazil", u"português", u"Brasil", u"pt", u"BR", u"PTB", u"BRA", 55, 1252,
     850, 0, 1, u",", u".", u";", u"dd/MM/yyyy", u"dddd, d' de 'MMMM' de 'yyyy", u"/", 9},
    {0x0413, u"nl-NL", u"Dutch", u"Netherlands", u"Nederlands", u"Nederland", u"nl", u"NL", u"NLD", u"NLD", 31,
     1252, 850, 0, 1, u",", u".", u";", u"d-M-yyyy", u"dddd d MMMM yyyy", u"-", 9},
    {0x0415, u"pl-PL", u"Polish", u"Poland", u"polski", u"Polska", u"pl", u"PL", u"PLK", u"POL", 48, 1250, 852, 0, 1,
     u",", u"\u00A0", u";", u"dd.MM.yyyy", u"dddd, d MMMM yyyy", u".", 9},
    {0x0419, u"ru-RU", u"Russian", u"Russia", u"русский", u"Россия", u"ru", u"RU", u"RUS", u"RUS", 7, 1251, 866, 0,
     1, u",", u"\u00A0", u";", u"dd.MM.yyyy", u"d MMMM yyyy 'г.'", u".", 9},
    {0x0408, u"el-GR", u"Greek", u"Greece", u"Ελληνικά", u"Ελλάδα", u"el", u"GR", u"ELL", u"GRC", 30, 1253, 737, 0, 1,
     u",", u".", u";", u"d/M/yyyy", u"dddd, d MMMM yyyy", u"/", 9},
    {0x0402, u"bg-BG", u"Bulgarian", u"Bulgaria", u"български", u"България", u"bg", u"BG", u"BGR", u"BGR", 359, 1251,
     866, 0, 1, u",", u"\u00A0", u";", u"d.M.yyyy 'г.'", u"dd MMMM yyyy 'г.'", u".", 9},
    {0x0411, u"ja-JP", u"Japanese", u"Japan", u"日本語", u"日本", u"ja", u"JP", u"JPN", u"JPN", 81, 932, 932, 0, 2,
     u".", u",", u",", u"yyyy/MM/dd", u"yyyy'年'M'月'd'日'", u"/", 9},
    {0x0804, u"zh-CN", u"Chinese", u"China", u"中文", u"中国", u"zh", u"CN", u"CHS", u"CHN", 86, 936, 936, 0, 2, u".",
     u",", u",", u"yyyy/M/d", u"yyyy'年'M'月'd'日'", u"/", 9},
    {0x0404, u"zh-TW", u"Chinese", u"Taiwan", u"中文", u"台灣", u"zh", u"TW", u"CHT", u"TWN", 886, 950, 950, 0, 2,
     u".", u",", u",", u"yyyy/M/d", u"yyyy'年'M'月'd'日'", u"/", 9},
    {0x0412, u"ko-KR", u"Korean", u"Korea", u"한국어", u"대한민국", u"ko", u"KR", u"KOR", u"KOR", 82, 949, 949, 0, 2,
     u".", u",", u",", u"yyyy-MM-dd", u"yyyy'년' M'월' d'일' dddd", u"-", 9},
}};

// The fallback when a stored locale is missing or unusable. ReadHexLcid returns it without a
// lookup, so its row must stay in kLocales.
constexpr LCID kDefaultLcid = 0x0409;

// Looks at the language part only: 0x00010407 finds the row 0x0407. Placeholders such as
// LOCALE_USER_DEFAULT have no row and give null; ResolveLocale replaces them first.
const LocaleData* FindLocale(LCID lcid) {
  LANGID lang = LANGIDFROMLCID(lcid);
  for (const auto& locale : kLocales)
    if (locale.lcid == lang) return &locale;
  return nullptr;
}

// Ignores case but needs the whole name: EN-us finds en-US, while en alone finds nothing.
const LocaleData* FindLocaleByName(WStringView name) {
  for (const auto& locale : kLocales)
    if (pal::path::EqualNoCase(locale.name, name)) return &locale;
  return nullptr;
}

// The user overrides that Windows keeps under "Control Panel\International".
struct OverrideName {
  LCTYPE type;
  const char16_t* value;
};
// The value types that a user may change. AnswerLocaleInfo consults the registry for these alone,
// SetUserLocaleValue refuses others, and SetUserLocale deletes each of them, so an entry added
// here takes part in all three.
constexpr std::array<OverrideName, 13> kOverrides = {{
    {LOCALE_ICOUNTRY, u"iCountry"},
    {LOCALE_IMEASURE, u"iMeasure"},
    {LOCALE_IDATE, u"iDate"},
    {LOCALE_ILDATE, u"iLDate"},
    {LOCALE_SDECIMAL, u"sDecimal"},
    {LOCALE_STHOUSAND, u"sThousand"},
    {LOCALE_SLIST, u"sList"},
    {LOCALE_SSHORTDATE, u"sShortDate"},
    {LOCALE_SLONGDATE, u"sLongDate"},
    {LOCALE_SDATE, u"sDate"},
    {LOCALE_STIME, u"sTime"},
    {LOCALE_ITIME, u"iTime"},
    {LOCALE_IPAPERSIZE, u"iPaperSize"},
}};

// Null also serves as the answer that this type cannot be overridden.
const char16_t* OverrideValueName(LCTYPE type) {
  for (const auto& entry : kOverrides)
    if (entry.type == type) return entry.value;
  return nullptr;
}

// A string value of HKEY_CURRENT_USER or HKEY_LOCAL_MACHINE, as
// RegOpenKeyExW and RegQueryValueExW give it, read in one transaction: the
// settings are read on every locale call.
std::optional<WString> ReadString(HKEY root, LPCWSTR keyPath, LPCWSTR valueName) {
  try {
    pal::reg::Path path;
    if (!pal::reg::SplitPath(keyPath, path)) return std::nullopt;
    const std::shared_ptr<pal::SysDb> db = pal::SysDb::Current();
    std::shared_ptr<const pal::reg::Value> value;
    {
      // The transaction covers only the lookup. The shared pointer declared outside keeps the
      // value usable after the block ends.
      pal::DbTxn txn(*db, pal::DbTxn::Read);
      const int64_t key =
          pal::reg::Resolve(*db, root == HKEY_CURRENT_USER ? db->UserRoot() : pal::reg::kMachineRoot, path);
      // A key of 0 means that the path was not found; value then stays null and the next line
      // leaves.
      if (key) value = pal::reg::GetValue(*db, key, valueName != nullptr ? WStringView(valueName) : WStringView());
      if (!value) return std::nullopt;
    }
    if (value->type != REG_SZ && value->type != REG_EXPAND_SZ && value->type != REG_MULTI_SZ) return std::nullopt;
    // The stored size is in bytes; the division drops an odd last byte, so 7 bytes give 3
    // characters.
    WString text(value->data.size() / sizeof(WCHAR), u'\0');
    if (!text.empty()) std::memcpy(text.data(), value->data.data(), text.size() * sizeof(WCHAR));
    return text;
  } catch (const std::exception& error) {
    // A failing store is reported and then treated like an absent setting, so a locale query still
    // gets its default instead of an exception.
    pal::OutputCaughtException("kernel32: a locale setting", error);
    return std::nullopt;
  } catch (...) {
    return std::nullopt;
  }
}

// Cuts at the first zero, so a stored 0409 with its terminator has size 4, not 5. AnswerLocaleInfo
// derives buffer sizes from this length, so a leftover terminator would be counted twice.
std::optional<WString> ReadText(HKEY root, LPCWSTR keyPath, LPCWSTR valueName) {
  auto raw = ReadString(root, keyPath, valueName);
  if (raw) raw->resize(WcsNLen(raw->c_str(), raw->size()));
  return raw;
}

// Creates the key when it is missing. True means that both the key and the value were accepted.
bool WriteString(HKEY root, LPCWSTR keyPath, LPCWSTR valueName, DWORD type, const WString& data) {
  HKEY key = nullptr;
  if (RegCreateKeyExW(root, keyPath, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) != ERROR_SUCCESS)
    return false;
  // The byte count includes the terminator that c_str() supplies: 0409 is stored as (4 + 1) * 2 =
  // 10 bytes.
  bool ok = RegSetValueExW(key, valueName, 0, type, reinterpret_cast<const BYTE*>(data.c_str()),
                           static_cast<DWORD>((data.size() + 1) * sizeof(WCHAR))) == ERROR_SUCCESS;
  RegCloseKey(key);
  return ok;
}

// The result has a row in kLocales whatever the registry holds. The upper bits of a stored value
// survive, because FindLocale ignores them; callers that need a language identifier strip them.
LCID ReadHexLcid(HKEY root, LPCWSTR keyPath, LPCWSTR valueName) {
  auto text = ReadText(root, keyPath, valueName);
  if (!text || text->empty()) return kDefaultLcid;
  WCHAR* end = nullptr;
  ULONG value = WcsToUL(text->c_str(), &end, 16);
  // The whole text must be hexadecimal: 00000407 gives 0x0407, while 0407x stops at the x and
  // falls back to the default.
  if (!end || *end != 0 || !FindLocale(value)) return kDefaultLcid;
  return value;
}

LCID UserLcid() { return ReadHexLcid(HKEY_CURRENT_USER, kInternationalKey, W("Locale")); }
LCID SystemLcid() { return ReadHexLcid(HKEY_LOCAL_MACHINE, kLanguageKey, W("Default")); }
// Comes from a value separate from SystemLcid's, so the two can differ; SetSystemLocale writes
// both alike.
LANGID SystemUiLanguage() {
  return LANGIDFROMLCID(ReadHexLcid(HKEY_LOCAL_MACHINE, kLanguageKey, W("InstallLanguage")));
}

// The user's preferred UI languages (known ones only), else the system's.
std::vector<const LocaleData*> PreferredUiLocales() {
  std::vector<const LocaleData*> locales;
  // ReadString, not ReadText, which would cut the list after its first name.
  if (auto list = ReadString(HKEY_CURRENT_USER, kDesktopKey, W("PreferredUILanguages"))) {
    size_t pos = 0;
    while (pos < list->size()) {
      size_t end = list->find(u'\0', pos);
      // A last name without a terminator runs to the end of the data.
      if (end == WString::npos) end = list->size();
      // An empty name is the closing zero of the list. With de-DE and fr-FR stored, the names
      // start at 0 and 6, and position 12 holds the zero that ends the loop.
      if (end == pos) break;
      if (const LocaleData* locale = FindLocaleByName(WStringView(*list).substr(pos, end - pos)))
        locales.push_back(locale);
      pos = end + 1;
    }
  }
  // Reached when the setting is absent, empty or names only unknown locales. The system language
  // always has a row, so the result holds at least one entry.
  if (locales.empty()) {
    if (const LocaleData* locale = FindLocale(SystemUiLanguage())) locales.push_back(locale);
  }
  return locales;
}

// Which LCTYPEs are numbers (and in which base their text is written).
struct NumericType {
  // The base must match how LocaleValue writes the type: LOCALE_ILANGUAGE for German is the text
  // 0407, which is 1031 in base 16 but would become 407 in base 10.
  LCTYPE type;
  int base;
};
// LOCALE_RETURN_NUMBER is refused for a type that is not listed here.
constexpr std::array<NumericType, 11> kNumericTypes = {{
    {LOCALE_ILANGUAGE, 16},
    {LOCALE_IDEFAULTLANGUAGE, 16},
    {LOCALE_ICOUNTRY, 10},
    {LOCALE_IDEFAULTCOUNTRY, 10},
    {LOCALE_IDEFAULTCODEPAGE, 10},
    {LOCALE_IDEFAULTANSICODEPAGE, 10},
    {LOCALE_IMEASURE, 10},
    {LOCALE_IDATE, 10},
    {LOCALE_ILDATE, 10},
    {LOCALE_ITIME, 10},
    {LOCALE_IPAPERSIZE, 10},
}};

// The built-in answer, before any override. Numbers are written as text too, so that overrides,
// which are stored as text, can replace them in the same form. An unknown type gives nullopt,
// which the caller reports as ERROR_INVALID_FLAGS.
std::optional<WString> LocaleValue(const LocaleData& locale, LCTYPE type) {
  switch (type) {
    case LOCALE_ILANGUAGE:
    case LOCALE_IDEFAULTLANGUAGE: return FormatW(u"%04x", locale.lcid);
    case LOCALE_SLOCALIZEDDISPLAYNAME:
      // The invariant locale shows its language alone; others add the country, as in German
      // (Germany).
      return locale.lcid == LOCALE_INVARIANT ? WString(locale.englishLanguage)
                                             : FormatW(u"%s (%s)", locale.englishLanguage, locale.englishCountry);
    case LOCALE_SABBREVLANGNAME: return WString(locale.abbrevLanguage);
    case LOCALE_SNATIVELANGNAME: return WString(locale.nativeLanguage);
    case LOCALE_ICOUNTRY:
    case LOCALE_IDEFAULTCOUNTRY: return FormatW(u"%u", locale.country);
    case LOCALE_SLOCALIZEDCOUNTRYNAME:
    case LOCALE_SENGLISHCOUNTRYNAME: return WString(locale.englishCountry);
    case LOCALE_SABBREVCTRYNAME: return WString(locale.abbrevCountry);
    case LOCALE_SNATIVECOUNTRYNAME: return WString(locale.nativeCountry);
    case LOCALE_IDEFAULTCODEPAGE: return FormatW(u"%u", locale.oemCodePage);
    case LOCALE_IDEFAULTANSICODEPAGE: return FormatW(u"%u", locale.ansiCodePage);
    case LOCALE_SLIST: return WString(locale.list);
    case LOCALE_IMEASURE: return FormatW(u"%u", locale.measure);
    case LOCALE_SDECIMAL: return WString(locale.decimal);
    case LOCALE_STHOUSAND: return WString(locale.thousand);
    case LOCALE_SDATE: return WString(locale.dateSeparator);
    // The table has no time separator: each locale gets the colon unless the user overrides it.
    case LOCALE_STIME: return WString(u":");
    case LOCALE_SSHORTDATE: return WString(locale.shortDate);
    case LOCALE_SLONGDATE: return WString(locale.longDate);
    case LOCALE_IDATE:
    case LOCALE_ILDATE: return FormatW(u"%u", locale.dateOrder);
    // 0 is the 12-hour clock and 1 the 24-hour clock; en-US is the one locale that gets 0.
    case LOCALE_ITIME: return WString(locale.lcid == 0x0409 ? u"0" : u"1");
    case LOCALE_SISO639LANGNAME: return WString(locale.iso639);
    case LOCALE_SISO3166CTRYNAME: return WString(locale.iso3166);
    case LOCALE_SNAME: return WString(locale.name);
    case LOCALE_SENGLISHLANGUAGENAME: return WString(locale.englishLanguage);
    case LOCALE_IPAPERSIZE: return FormatW(u"%u", locale.paperSize);
    default: return std::nullopt;
  }
}

// Replaces the default placeholders by the configured locale, then finds its row; null means an
// unknown locale. isUserDefault decides later whether overrides apply.
const LocaleData* ResolveLocale(LCID lcid, bool& isUserDefault) {
  LCID user = UserLcid();
  LANGID lang = LANGIDFROMLCID(lcid);
  if (lang == LOCALE_USER_DEFAULT || lang == LOCALE_NEUTRAL || lang == LOCALE_CUSTOM_DEFAULT) lcid = user;
  else if (lang == LOCALE_SYSTEM_DEFAULT) lcid = SystemLcid();
  // Compares the outcome, not the way it was asked for: with a German user, LOCALE_USER_DEFAULT, a
  // plain 0x0407 and a system default of 0x0407 all count as the user's locale. Sort bits make no
  // difference.
  isUserDefault = LANGIDFROMLCID(lcid) == LANGIDFROMLCID(user);
  return FindLocale(lcid);
}

// Shared by the LCID and the name queries. The result counts characters including the terminator,
// and 0 means failure with the reason in the last error. The order matters: table value, then
// override, then conversion, so a number also reflects the user's setting.
int AnswerLocaleInfo(const LocaleData* locale, bool userDefault, LCTYPE LCType, LPWSTR lpLCData, int cchData) {
  // Both callers pass a failed lookup straight on, so an unknown locale is reported here.
  if (!locale) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // A size of 0 asks for the needed length, and only then may the buffer be null.
  if (cchData < 0 || (cchData > 0 && !lpLCData)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const bool asNumber = (LCType & LOCALE_RETURN_NUMBER) != 0;
  const bool noOverride = (LCType & LOCALE_NOUSEROVERRIDE) != 0;
  // The modifier bits must go before the type is compared with the tables. LOCALE_USE_CP_ACP is
  // accepted and has no further effect here.
  const LCTYPE type = LCType & ~(LOCALE_NOUSEROVERRIDE | LOCALE_USE_CP_ACP | LOCALE_RETURN_NUMBER);
  // Looked up even if an override will replace it, because this is also the check that the type is
  // known.
  std::optional<WString> value = LocaleValue(*locale, type);
  if (!value) {
    SetLastError(ERROR_INVALID_FLAGS);
    return 0;
  }
  if (userDefault && !noOverride) {
    if (const char16_t* name = OverrideValueName(type)) {
      auto override = ReadText(HKEY_CURRENT_USER, kInternationalKey, reinterpret_cast<LPCWSTR>(name));
      // An empty override does not count, and the table value stays.
      if (override && !override->empty()) value = std::move(override);
    }
  }
  if (asNumber) {
    auto numeric = std::find_if(kNumericTypes.begin(), kNumericTypes.end(),
                                [type](const NumericType& entry) { return entry.type == type; });
    if (numeric == kNumericTypes.end()) {
      SetLastError(ERROR_INVALID_FLAGS);
      return 0;
    }
    // The size is given in characters even for a number: a 4-byte DWORD takes 2 of them.
    constexpr int kNeeded = sizeof(DWORD) / sizeof(WCHAR);
    if (cchData == 0) return kNeeded;
    if (cchData < kNeeded) {
      SetLastError(ERROR_INSUFFICIENT_BUFFER);
      return 0;
    }
    DWORD number = WcsToUL(value->c_str(), nullptr, numeric->base);
    // Copied as bytes because a character buffer need not be aligned for a DWORD.
    std::memcpy(lpLCData, &number, sizeof(number));
    return kNeeded;
  }
  // The en-US short date M/d/yyyy has 8 characters, so 9 are needed; a buffer of 8 is refused
  // without being written.
  int needed = static_cast<int>(value->size()) + 1;
  if (cchData == 0) return needed;
  if (cchData < needed) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::copy(value->begin(), value->end(), lpLCData);
  lpLCData[value->size()] = 0;
  return needed;
}

}  // namespace

int GetLocaleInfoW(LCID Locale, LCTYPE LCType, LPWSTR lpLCData, int cchData) {
  bool userDefault = false;
  const LocaleData* locale = ResolveLocale(Locale, userDefault);
  return AnswerLocaleInfo(locale, userDefault, LCType, lpLCData, cchData);
}

int GetLocaleInfoEx(LPCWSTR lpLocaleName, LCTYPE LCType, LPWSTR lpLCData, int cchData) {
  // A null name stands for the user's default locale.
  if (!lpLocaleName) return GetLocaleInfoW(LOCALE_USER_DEFAULT, LCType, lpLCData, cchData);
  // This reserved name has no row, so it must be caught before the table lookup. The comparison is
  // case-sensitive.
  if (WcsCmp(lpLocaleName, W("!x-sys-default-locale")) == 0)
    return GetLocaleInfoW(LOCALE_SYSTEM_DEFAULT, LCType, lpLCData, cchData);
  const LocaleData* locale = FindLocaleByName(lpLocaleName);
  // Makes a query by name honour overrides just as one by LCID does. The null check comes first
  // because the name may be unknown; AnswerLocaleInfo then reports that.
  bool userDefault = locale && locale->lcid == LANGIDFROMLCID(UserLcid());
  return AnswerLocaleInfo(locale, userDefault, LCType, lpLCData, cchData);
}

LCID GetUserDefaultLCID() { return UserLcid(); }
LCID GetSystemDefaultLCID() { return SystemLcid(); }
// The stored LCID may carry sort bits; the language identifier is its low 16 bits.
LANGID GetUserDefaultLangID() { return LANGIDFROMLCID(UserLcid()); }
LANGID GetSystemDefaultLangID() { return LANGIDFROMLCID(SystemLcid()); }
LANGID GetSystemDefaultUILanguage() { return SystemUiLanguage(); }

// The most preferred known language, which may differ from the language of the user's locale: the
// two come from different registry keys.
LANGID GetUserDefaultUILanguage() {
  auto locales = PreferredUiLocales();
  return locales.empty() ? SystemUiLanguage() : static_cast<LANGID>(locales.front()->lcid);
}

int GetUserDefaultLocaleName(LPWSTR lpLocaleName, int cchLocaleName) {
  return LCIDToLocaleName(UserLcid(), lpLocaleName, cchLocaleName, 0);
}

BOOL IsValidLocale(LCID Locale, DWORD dwFlags) {
  (void)dwFlags;
  return FindLocale(Locale) ? TRUE : FALSE;
}

// Default placeholders are resolved first, so the answer is a real locale's name in the table's
// spelling. Sizes include the terminator: en-US needs 6.
int LCIDToLocaleName(LCID Locale, LPWSTR lpName, int cchName, DWORD dwFlags) {
  (void)dwFlags;
  bool userDefault = false;
  const LocaleData* locale = ResolveLocale(Locale, userDefault);
  if (!locale || cchName < 0 || (cchName > 0 && !lpName)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  WString name(locale->name);
  int needed = static_cast<int>(name.size()) + 1;
  if (cchName == 0) return needed;
  if (cchName < needed) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::copy(name.begin(), name.end(), lpName);
  lpName[name.size()] = 0;
  return needed;
}

LCID LocaleNameToLCID(LPCWSTR lpName, DWORD dwFlags) {
  (void)dwFlags;
  // As in GetLocaleInfoEx, null means the user's default.
  if (!lpName) return UserLcid();
  const LocaleData* locale = FindLocaleByName(lpName);
  if (!locale) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return locale->lcid;
}

// Hands out the preferred languages as a list of zero-terminated strings closed by one more zero.
// Without a form flag it gives names; both form flags together, or any other flag, are refused.
BOOL GetUserPreferredUILanguages(DWORD dwFlags, PULONG pulNumLanguages, PZZWSTR pwszLanguagesBuffer,
                                 PULONG pcchLanguagesBuffer) {
  const DWORD form = dwFlags & (MUI_LANGUAGE_ID | MUI_LANGUAGE_NAME);
  if (!pulNumLanguages || !pcchLanguagesBuffer || form == (MUI_LANGUAGE_ID | MUI_LANGUAGE_NAME) ||
      (dwFlags & ~(MUI_LANGUAGE_ID | MUI_LANGUAGE_NAME)) != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  WString list;
  ULONG count = 0;
  for (const LocaleData* locale : PreferredUiLocales()) {
    // Identifiers are four upper-case hexadecimal digits without a prefix, such as 040C.
    list += form == MUI_LANGUAGE_ID ? FormatW(u"%04X", locale->lcid) : WString(locale->name);
    list.push_back(u'\0');
    ++count;
  }
  // The closing zero counts towards the size: de-DE and fr-FR need 6 + 6 + 1 = 13 characters.
  list.push_back(u'\0');
  const ULONG needed = static_cast<ULONG>(list.size());
  // A null buffer is a size query, so the incoming length is not looked at.
  if (!pwszLanguagesBuffer) {
    *pcchLanguagesBuffer = needed;
    *pulNumLanguages = count;
    return TRUE;
  }
  // The needed size is reported so that the caller can retry; the language count is left
  // untouched.
  if (*pcchLanguagesBuffer < needed) {
    *pcchLanguagesBuffer = needed;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::copy(list.begin(), list.end(), pwszLanguagesBuffer);
  *pcchLanguagesBuffer = needed;
  *pulNumLanguages = count;
  return TRUE;
}

namespace pal {

// Switches the user to another known locale and drops the overrides, which would otherwise carry
// over: a decimal comma set under German would still apply after a change to en-US.
bool SetUserLocale(LCID lcid) {
  if (!FindLocale(lcid)) return false;
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, kInternationalKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                      nullptr) != ERROR_SUCCESS)
    return false;
  // The results are ignored because most overrides are normally absent.
  for (const auto& entry : kOverrides) RegDeleteValueW(key, reinterpret_cast<LPCWSTR>(entry.value));
  RegCloseKey(key);
  // Eight digits with the sort bits removed, so 0x00010407 is stored as 00000407.
  return WriteString(HKEY_CURRENT_USER, kInternationalKey, W("Locale"), REG_SZ,
                     FormatW(u"%08X", LANGIDFROMLCID(lcid)));
}

// Sets one override, or removes it when the value is empty so that the table value shows again. A
// type outside kOverrides is refused.
bool SetUserLocaleValue(LCTYPE type, WStringView value) {
  const char16_t* name = OverrideValueName(type);
  if (!name) return false;
  if (value.empty()) {
    HKEY key = nullptr;
    // Without the key there is no override to remove, so this counts as success.
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kInternationalKey, 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS) return true;
    RegDeleteValueW(key, reinterpret_cast<LPCWSTR>(name));
    RegCloseKey(key);
    return true;
  }
  return WriteString(HKEY_CURRENT_USER, kInternationalKey, reinterpret_cast<LPCWSTR>(name), REG_SZ,
                     WString(value));
}

// Sets the system locale and the system UI language together. If the first write fails, the second
// is not tried.
bool SetSystemLocale(LCID lcid) {
  if (!FindLocale(lcid)) return false;
  WString text = FormatW(u"%04X", LANGIDFROMLCID(lcid));
  return WriteString(HKEY_LOCAL_MACHINE, kLanguageKey, W("Default"), REG_SZ, text) &&
         WriteString(HKEY_LOCAL_MACHINE, kLanguageKey, W("InstallLanguage"), REG_SZ, text);
}

// The names are all checked before the registry is opened, so one unknown name leaves the stored
// list as it was. An empty vector stores a lone zero, which PreferredUiLocales reads as no choice
// and answers with the system language.
bool SetPreferredUILanguages(const std::vector<WString>& names) {
  WString list;
  for (const auto& name : names) {
    if (!FindLocaleByName(name)) return false;
    list += name;
    list.push_back(u'\0');
  }
  list.push_back(u'\0');
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, kDesktopKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) !=
      ERROR_SUCCESS)
    return false;
  // The list already holds its zeros, so its size is passed as it is; WriteString would add
  // another terminator.
  bool ok = RegSetValueExW(key, W("PreferredUILanguages"), 0, REG_MULTI_SZ,
                           reinterpret_cast<const BYTE*>(list.data()),
                           static_cast<DWORD>(list.size() * sizeof(WCHAR))) == ERROR_SUCCESS;
  RegCloseKey(key);
  return ok;
}

}  // namespace pal
