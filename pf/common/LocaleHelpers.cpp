/*
 * Builds paper-size texts from a printer description's string templates, and answers small
 * questions about locale, process, registry and text for other code. CPaperSizeTexts::Format picks
 * the user's unit, turns microns into tenths, and puts the numbers into templates that Template
 * loads on first use; missing or refused templates give way to built-in wording. The string source
 * is shared by the whole process under g_sourceLock, and must be set before an object made for a
 * printer first needs a template. The remaining functions keep no state between calls.
 */
#include "pf/common/LocaleHelpers.h"

#include <algorithm>
#include <array>
#include <map>
#include <mutex>

#include <winreg.h>

namespace Otpf {
namespace {

// Guards g_stringSource. It is held just long enough to copy or replace the source, not while the
// source runs.
std::mutex g_sourceLock;
StringResourceSource g_stringSource;

// The highest insert number ("%1" to "%99") that a message template names.
// FormatMessageW cannot tell how many arguments an array holds, so a
// template (from a resource module) that names more than the caller has must
// be refused before it is called.
size_t HighestInsert(const WString& pattern) {
  size_t highest = 0;
  for (size_t i = 0; i + 1 < pattern.size(); ++i) {
    if (pattern[i] != u'%') continue;
    size_t number = 0;
    size_t end = i + 1;
    // At most two digits are read, so "%123" counts as insert 12 followed by a plain 3.
    while (end < pattern.size() && end < i + 3 && pattern[end] >= u'0' && pattern[end] <= u'9')
      number = number * 10 + (pattern[end++] - u'0');
    highest = std::max(highest, number);
    // Without a digit, end is i + 1 and the character after the percent sign is skipped. That
    // keeps "%%5" from being taken for insert 5.
    i = end == i + 1 ? i + 1 : end - 1;  // "%%" and "%5" are passed over whole
  }
  return highest;
}

// FormatMessageW with the texts as inserts, from a string, into a new string.
bool FormatInserts(const WString& pattern, const std::vector<WString>& inserts, WString& out) {
  if (HighestInsert(pattern) > inserts.size()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  // These are bare pointers into the strings of inserts, which must stay unchanged until
  // FormatMessageW returns.
  std::vector<DWORD_PTR> args;
  args.reserve(inserts.size());
  for (const WString& insert : inserts) args.push_back(reinterpret_cast<DWORD_PTR>(insert.c_str()));
  LPWSTR buffer = nullptr;
  // With ALLOCATE_BUFFER the buffer argument is really the address of a pointer, hence the cast,
  // and the block must go back through LocalFree. A length of 0 is treated as failure, so an empty
  // result also ends in false.
  DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_ALLOCATE_BUFFER |
                                    FORMAT_MESSAGE_ARGUMENT_ARRAY,
                                pattern.c_str(), 0, 0, reinterpret_cast<LPWSTR>(&buffer), 0,
                                reinterpret_cast<va_list*>(args.data()));
  if (length == 0 || !buffer) {
    if (buffer) LocalFree(buffer);
    return false;
  }
  out.assign(buffer, length);
  LocalFree(buffer);
  return true;
}

WString Decimal(UINT value) { return FormatW(W("%u"), value); }

// Letter-paper countries, as ranges of country codes (55 and 593 are not).
struct CodeRange {
  DWORD first;
  DWORD last;
};
constexpr std::array<CodeRange, 5> kLetterCountries = {{{1, 2}, {50, 54}, {56, 59}, {500, 592}, {594, 599}}};
constexpr std::array<DWORD, 3> kCyrillicOrGreekCountries = {7, 30, 359};

// False when the locale gives no text or the text does not start with a number; WcsToUL then
// leaves end at the start. Callers must not use country in that case.
bool UserCountry(DWORD& country) {
  WCHAR text[16] = {};
  if (GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_ICOUNTRY, text, 16) <= 0) return false;
  WCHAR* end = nullptr;
  country = WcsToUL(text, &end, 10);
  return end != text;
}

// The CRC tables, built at compile time.
constexpr std::array<BYTE, 256> MakeBitReversal() {
  std::array<BYTE, 256> table{};
  for (unsigned i = 0; i < 256; ++i) {
    unsigned reversed = 0;
    for (unsigned bit = 0; bit < 8; ++bit)
      if (i & (1u << bit)) reversed |= 0x80u >> bit;
    table[i] = static_cast<BYTE>(reversed);
  }
  return table;
}

// Each entry is the index in the high byte, shifted out bit by bit with 0x1021. For 1, seven
// shifts take 0x0100 to 0x8000; the eighth gives 0x11021, and the mask leaves 0x1021. Bits above
// 16 may pile up meanwhile, as the test looks at 0x8000 alone.
constexpr std::array<WORD, 256> MakeCrcTable() {
  std::array<WORD, 256> table{};
  for (unsigned i = 0; i < 256; ++i) {
    unsigned crc = i << 8;
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x8000) ? ((crc << 1) ^ 0x1021) : (crc << 1);
    table[i] = static_cast<WORD>(crc & 0xFFFF);
  }
  return table;
}

constexpr std::array<BYTE, 256> kBitReversal = MakeBitReversal();
constexpr std::array<WORD, 256> kCrcTable = MakeCrcTable();
static_assert(kCrcTable[1] == 0x1021 && kCrcTable[2] == 0x2042);
static_assert(kBitReversal[1] == 0x80 && kBitReversal[0x0F] == 0xF0);

bool IsHighSurrogate(WCHAR c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(WCHAR c) { return c >= 0xDC00 && c <= 0xDFFF; }

}  // namespace

namespace {

// A tenths value with the tenths template given (or none).
WString TenthsText(const WString* pattern, const WString& decimal, UINT tenths) {
  const UINT units = tenths / 10;
  const UINT digit = tenths % 10;
  if (pattern != nullptr) {
    WString localised = *pattern;
    size_t dot = localised.find(u'.');
    if (dot != WString::npos) localised.replace(dot, 1, decimal);
    WString text;
    if (FormatInserts(localised, {Decimal(units), Decimal(digit)}, text)) return text;
  }
  return Decimal(units) + decimal + Decimal(digit);
}

// Windows gives "0" for metric. If the call fails, measure stays empty and the answer is false, so
// inches are used.
bool UserMeasureIsMetric() {
  WCHAR measure[2] = {};
  GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_IMEASURE, measure, 2);
  return measure[0] == u'0';
}

// Width and length in tenths of the user's unit.
std::pair<UINT, UINT> SizeInTenths(bool metric, DWORD widthMicrons, DWORD lengthMicrons) {
  // Metric sizes are cut to whole millimetres, so the tenths digit is 0 and Tenths prints no
  // decimals: 210000 microns give 2100, shown as "210".
  if (metric) return {widthMicrons / 1000 * 10, lengthMicrons / 1000 * 10};
  // Rounded to a hundredth of an inch, then cut to a tenth.
  auto inchTenths = [](DWORD microns) {
    // For 297000 microns: 2970 * 1000 / 254 is 11692, plus 5 and divided by 10 is 1169, and the
    // last division gives 116, shown as 11.6. The 64-bit step keeps the product with 1000 from
    // overflowing for large values.
    return static_cast<UINT>(((static_cast<ULONGLONG>(microns) / 100) * 1000 / 254 + 5) / 10 / 10);
  };
  return {inchTenths(widthMicrons), inchTenths(lengthMicrons)};
}

// The inserts are name, width and length, in that order, and templates depend on it. Without one,
// A4 reads "A4 (210 x 297 mm)".
WString PaperSizeText(const WString* pattern, bool metric, const WString& name, const WString& width,
                      const WString& length) {
  WString text;
  if (pattern != nullptr && FormatInserts(*pattern, {name, width, length}, text)) return text;
  // The string modules ship with the driver; without them the text is still
  // readable.
  return name + W(" (") + width + W(" x ") + length + (metric ? W(" mm)") : W(" in)"));
}

// The description's string source for the printer: a handler and its module
// list, or none.
std::unique_ptr<IResourceHandler> StringsOf(HANDLE printer, WString& modules) {
  StringResourceSource source;
  {
    // The source is copied so that it runs outside the lock; a source that itself calls
    // SetStringResourceSource would otherwise block on the mutex.
    std::lock_guard guard(g_sourceLock);
    source = g_stringSource;
  }
  std::unique_ptr<IResourceHandler> handler;
  if (!source) return handler;
  try {
    if (!source(printer, handler, modules)) handler.reset();
  } catch (const std::exception&) {
    // A description that cannot be loaded leaves the text without templates.
    handler.reset();
  }
  return handler;
}

}  // namespace

// A one-time object, so its templates are loaded again on each call. Code that formats many sizes
// does better to keep one CPaperSizeTexts.
WString FormatTenths(IResourceHandler* resources, const WString& modules, const WString& decimal, UINT tenths) {
  return CPaperSizeTexts(resources, modules, decimal).Tenths(tenths);
}

WString FormatPaperSizeText(IResourceHandler* resources, const WString& modules, const WString& name,
                            const WString& decimal, DWORD widthMicrons, DWORD lengthMicrons) {
  return CPaperSizeTexts(resources, modules, decimal).Format(name, widthMicrons, lengthMicrons);
}

WString FormatPaperSizeText(HANDLE printer, const WString& name, const WString& decimal, DWORD widthMicrons,
                            DWORD lengthMicrons) {
  return CPaperSizeTexts(printer, decimal).Format(name, widthMicrons, lengthMicrons);
}

// The resources pointer is kept and used on later calls, so the handler must outlive this object.
CPaperSizeTexts::CPaperSizeTexts(IResourceHandler* resources, WString modules, WString decimal)
    : m_resources(resources), m_modules(std::move(modules)), m_decimal(std::move(decimal)) {}

// Nothing is loaded here. The printer handle is used at the first Template call and has to be
// valid until then.
CPaperSizeTexts::CPaperSizeTexts(HANDLE printer, WString decimal)
    : m_printer(printer), m_fromPrinter(true), m_decimal(std::move(decimal)) {}

CPaperSizeTexts::~CPaperSizeTexts() = default;

// Returns the template for id, or null when there is no handler or no such string. The pointer
// leads into m_templates, so it must not outlive this object.
const WString* CPaperSizeTexts::Template(UINT id) {
  if (m_fromPrinter) {
    // Cleared before loading, so a printer without usable strings is asked once and not again for
    // each text.
    m_fromPrinter = false;
    m_owned = StringsOf(m_printer, m_modules);
    m_resources = m_owned.get();
  }
  if (m_resources == nullptr) return nullptr;
  auto found = m_templates.find(id);
  if (found == m_templates.end()) {
    WString text;
    std::optional<WString> loaded;
    // A missing string is stored too, as an empty optional, which spares a second search for the
    // same id.
    if (m_resources->LoadStringFromList(m_modules, id, text)) loaded = std::move(text);
    found = m_templates.emplace(id, std::move(loaded)).first;
  }
  return found->second ? &*found->second : nullptr;
}

// Whole values skip the template and the decimal sign: 80 gives "8", while 85 goes on as 8 and 5.
WString CPaperSizeTexts::Tenths(UINT tenths) {
  if (tenths % 10 == 0) return Decimal(tenths / 10);
  return TenthsText(Template(IDS_DECIMAL_TENTHS), m_decimal, tenths);
}

WString CPaperSizeTexts::Format(const WString& name, DWORD widthMicrons, DWORD lengthMicrons) {
  // A negative m_metric means the locale has not been asked yet. The answer is then kept, so a
  // later change of the user's setting does not reach this object.
  if (m_metric < 0) m_metric = UserMeasureIsMetric() ? 1 : 0;
  const bool metric = m_metric == 1;
  const auto [widthTenths, lengthTenths] = SizeInTenths(metric, widthMicrons, lengthMicrons);
  const WString width = Tenths(widthTenths);
  const WString length = Tenths(lengthTenths);
  return PaperSizeText(Template(metric ? IDS_PAPERSIZE_MM : IDS_PAPERSIZE_INCH), metric, name, width, length);
}

// Affects objects that have not loaded their strings yet; those that have keep their handler. An
// empty source means no templates.
void SetStringResourceSource(StringResourceSource source) {
  std::lock_guard guard(g_sourceLock);
  g_stringSource = std::move(source);
}

bool IsLetterPaperCountry() {
  DWORD country = 0;
  if (!UserCountry(country)) return false;
  for (const CodeRange& range : kLetterCountries)
    if (country >= range.first && country <= range.last) return true;
  return false;
}

bool IsCyrillicOrGreekCountry() {
  DWORD country = 0;
  if (!UserCountry(country)) return false;
  for (DWORD code : kCyrillicOrGreekCountries)
    if (country == code) return true;
  return false;
}

// The byte's mirrored bits enter at the low end, after the table look-up, so the results differ
// from CRC routines that mix the byte into the index. The single byte 0x01 gives 0x0080; a
// following zero byte shifts that to 0x8000. The start value is 0, so an empty input gives 0 and
// leading zero bytes change nothing.
WORD CalcCrc16(const BYTE* bytes, size_t count) {
  WORD crc = 0;
  for (size_t i = 0; i < count; ++i) {
    BYTE reversed = kBitReversal[bytes[i]];
    crc = static_cast<WORD>(kCrcTable[crc >> 8] ^ static_cast<WORD>(crc << 8) ^ reversed);
  }
  return crc;
}

// Text that comes back unchanged means the variable is not defined, so the next pattern is tried.
// On false, folder may hold such an unexpanded pattern and should not be used as a path.
bool HasUserEnvironment(WString& folder) {
  static constexpr const WCHAR* kPatterns[] = {W("%TMP%\\"), W("%TEMP%\\"), W("%windir%\\")};
  for (const WCHAR* pattern : kPatterns) {
    WCHAR expanded[MAX_PATH] = {};
    if (!ExpandEnvironmentStringsForUserW(nullptr, pattern, expanded, MAX_PATH)) continue;
    folder = expanded;
    if (WcsCmp(expanded, pattern) != 0) return true;
  }
  return false;
}

bool GetProcessExeName(WString& name) {
  LPWSTR commandLine = GetCommandLineW();
  if (!commandLine) return false;
  int count = 0;
  LPWSTR* args = CommandLineToArgvW(commandLine, &count);
  if (!args) return false;
  bool ok = count > 0;
  if (ok) {
    // The name is copied out before LocalFree, because the argument texts lie in the same block as
    // args. A path without a backslash is taken whole.
    WString first = args[0];
    size_t slash = first.rfind(u'\\');
    name = slash == WString::npos ? first : first.substr(slash + 1);
  }
  LocalFree(args);
  return ok;
}

bool IsSplwow64Process() {
  WString name;
  if (!GetProcessExeName(name)) return false;
  // Both spellings are needed, since the name comes from the command line as typed, with or
  // without its extension.
  return WcsICmp(name.c_str(), W("splwow64")) == 0 || WcsICmp(name.c_str(), W("splwow64.exe")) == 0;
}

bool GetWinlogonDefaultUserName(WString& name) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, W("SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon\\"), 0,
                    KEY_READ, &key) != ERROR_SUCCESS)
    return false;
  bool ok = false;
  DWORD type = 0;
  DWORD size = 0;
  if (RegQueryValueExW(key, W("DefaultUserName"), nullptr, &type, nullptr, &size) == ERROR_SUCCESS && size >= 1 &&
      size <= 256) {
    // Twice the size, so the text is terminated whatever was stored.
    std::vector<BYTE> buffer(static_cast<size_t>(size) * 2, 0);
    // The read is limited to the size measured first. A value that has grown since then makes the
    // query fail, and the function answers false instead of giving half a name.
    DWORD read = size;
    if (RegQueryValueExW(key, W("DefaultUserName"), nullptr, &type, buffer.data(), &read) == ERROR_SUCCESS) {
      const auto* text = reinterpret_cast<const WCHAR*>(buffer.data());
      name.assign(text, WcsNLen(text, buffer.size() / sizeof(WCHAR)));
      ok = true;
    }
  }
  RegCloseKey(key);
  return ok;
}

// Empty text counts as blank. 0x3000 is the ideographic space; tabs and line breaks are not blank
// here.
bool IsBlankText(const WString& text) {
  for (WCHAR c : text)
    if (c != u' ' && c != 0x3000) return false;
  return true;
}

// Measures again after each removal because characters differ in byte length. In UTF-8 with a
// limit of 4, "a", a three-byte character and "b" make 5 bytes, so "b" goes and the rest fits.
// True means that something was removed.
bool TruncateToByteLength(WString& text, UINT codePage, int limit) {
  bool removed = false;
  while (!text.empty()) {
    int bytes = WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                    nullptr);
    // A code page the system cannot convert with gives no length: stop.
    if (bytes <= 0 || bytes <= limit) break;
    // A whole character goes: half a surrogate pair would convert to a
    // stand-in character that may still fit.
    const size_t last = text.size() - 1;
    const bool pair = last > 0 && text[last] >= 0xDC00 && text[last] <= 0xDFFF && text[last - 1] >= 0xD800 &&
                      text[last - 1] <= 0xDBFF;
    text.resize(pair ? last - 1 : last);
    removed = true;
  }
  return removed;
}

// Cuts to limit UTF-16 units and walks backwards over the kept part to drop surrogates without a
// partner. c is the length still kept and shrinks with each removal, so the result can be shorter
// than limit. A lone high surrogate stays when the text is shorter than limit and checkEnd is
// false; lone low ones go either way.
bool TruncateWideText(WString& text, size_t limit, bool checkEnd) {
  const size_t length = text.size();
  size_t c = std::min(limit, length);
  if (c == 0) return false;
  const bool examineHigh = checkEnd || length >= limit;
  size_t p = c;
  while (p > 0) {
    --p;
    const WCHAR unit = text[p];
    if (IsHighSurrogate(unit)) {
      // A high surrogate in the last kept place is removed even if its partner follows, because
      // that partner lies beyond the cut.
      if (!examineHigh || (p != c - 1 && IsLowSurrogate(text[p + 1]))) continue;
      size_t removed = 1;
      if (unit == 0xDB40 && p >= 1) {
        // A variation selector goes with the character before it.
        removed = (p >= 2 && IsHighSurrogate(text[p - 2]) && IsLowSurrogate(text[p - 1])) ? 3 : 2;
      }
      // With limit 3 and the units A, B, 0xDB40, 0xDD00, p is 2 and removed is 2: B and 0xDB40 go,
      // c becomes 1 and the final resize leaves "A".
      const size_t start = p + 1 - removed;
      text.erase(start, removed);
      c -= removed;
      p = start;
      continue;
    }
    if (IsLowSurrogate(unit)) {
      if (p > 0 && IsHighSurrogate(text[p - 1])) continue;
      text.erase(p, 1);
      --c;
      continue;
    }
  }
  // length is the size at entry, so this is false exactly when nothing was cut or removed.
  if (c >= length) return false;
  text.resize(c);
  return true;
}

// The text is a default followed by key and value entries, all split by carriage returns. With
// "A", "de", "B", an empty key and "C", the key "de" gives "B" and "fr" gives "C", since the first
// entry with an empty key replaces the leading "A". Text without a carriage return is returned
// whole, and a last key without a value is ignored.
WString SelectKeyedText(const std::string& key, const WString& text) {
  size_t cr = text.find(u'\r');
  if (cr == WString::npos) return text;
  WString fallback = text.substr(0, cr);
  bool fallbackFromEntry = false;
  size_t pos = cr + 1;
  // Each pass moves past one whole entry, so the walk always ends.
  while (pos <= text.size()) {
    size_t keyEnd = text.find(u'\r', pos);
    if (keyEnd == WString::npos) break;
    size_t valueEnd = text.find(u'\r', keyEnd + 1);
    if (valueEnd == WString::npos) valueEnd = text.size();
    WString entryKey = text.substr(pos, keyEnd - pos);
    WString value = text.substr(keyEnd + 1, valueEnd - keyEnd - 1);
    if (!entryKey.empty() && WideToUtf8(entryKey) == key) return value;
    if (entryKey.empty() && !fallbackFromEntry) {
      fallback = value;
      fallbackFromEntry = true;
    }
    if (valueEnd >= text.size()) break;
    pos = valueEnd + 1;
  }
  return fallback;
}

// 96 is the unscaled resolution: 144 and 10 give 15. The cast drops the fraction, so 120 and 7
// give 8 from 8.75.
int ScaleByDpi(int logicalPixels, int value) {
  return static_cast<int>(static_cast<double>(logicalPixels) / 96.0 * value);
}

// An index other than the two resolution ones falls back to the vertical axis, so no unrelated
// device value is used as a scale.
int ScaleByDeviceDpi(HDC hdc, int value, int axisIndex) {
  if (axisIndex != LOGPIXELSX && axisIndex != LOGPIXELSY) axisIndex = LOGPIXELSY;
  return ScaleByDpi(GetDeviceCaps(hdc, axisIndex), value);
}

}  // namespace Otpf
