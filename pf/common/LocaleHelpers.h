#pragma once
// Helpers around the current user and process: paper sizes shown in the
// user's units, tests of the user's country, a 16-bit checksum of names, the
// default Winlogon user, tests of the running process, texts cut to a byte
// or unit limit without splitting characters, keyed variants inside one
// resource string, and document names cleaned of application prefixes. None
// keeps state between calls, except a paper-size text maker over one list.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <windows.h>
#include "pf/common/ResourceLookup.h"
#include "pf/common/TextHelpers.h"

namespace Otpf {

// String ids of the paper-size templates in the default string modules:
// metric ("%1 (%2 x %3 mm)"), inch ("%1 (%2 x %3 in)") and a number with one
// decimal ("%1.%2").
constexpr UINT IDS_PAPERSIZE_MM = 50126;
constexpr UINT IDS_PAPERSIZE_INCH = 50127;
constexpr UINT IDS_DECIMAL_TENTHS = 50128;

// A tenths value as text: whole units without a decimal part ("8" for 80),
// otherwise template 50128 with its "." replaced by the decimal separator and
// %1 = the units, %2 = the tenths digit ("8,5" for 85 with ","). When the
// template cannot be loaded or formatted the number is written directly with
// the separator.
WString FormatTenths(IResourceHandler* resources, const WString& modules, const WString& decimal, UINT tenths);

// The paper-size text of a list entry: the name and the size, in millimetres
// when the user's measurement system is metric, else in inches cut to
// tenths. With a resource handler and the string-module list given.
WString FormatPaperSizeText(IResourceHandler* resources, const WString& modules, const WString& name,
                            const WString& decimal, DWORD widthMicrons, DWORD lengthMicrons);
// The same for a printer: its description's directory and default string
// modules give the templates.
WString FormatPaperSizeText(HANDLE printer, const WString& name, const WString& decimal, DWORD widthMicrons,
                            DWORD lengthMicrons);

// FormatPaperSizeText for a list of forms: the measurement system, the
// string modules and their templates are read once, when first needed, for
// every text the object makes. Made for one pass over a list; a change of
// the locale or the modules after that is not seen.
class CPaperSizeTexts {
 public:
  // Over a resource handler the caller keeps alive (or none).
  CPaperSizeTexts(IResourceHandler* resources, WString modules, WString decimal);
  // Over the printer's description, as FormatPaperSizeText(printer, ...).
  CPaperSizeTexts(HANDLE printer, WString decimal);
  ~CPaperSizeTexts();
  CPaperSizeTexts(const CPaperSizeTexts&) = delete;
  CPaperSizeTexts& operator=(const CPaperSizeTexts&) = delete;

  WString Format(const WString& name, DWORD widthMicrons, DWORD lengthMicrons);
  // A length in tenths of a unit, as FormatTenths.
  WString Tenths(UINT tenths);

 private:
  const WString* Template(UINT id);

  HANDLE m_printer = nullptr;
  bool m_fromPrinter = false;  // the printer's strings are still to be found
  std::unique_ptr<IResourceHandler> m_owned;
  IResourceHandler* m_resources = nullptr;
  WString m_modules;
  WString m_decimal;
  int m_metric = -1;  // not read yet
  // Templates by id once asked: loaded, or known to be missing.
  std::map<UINT, std::optional<WString>> m_templates;
};

// Where FormatPaperSizeText(printer, ...) gets its strings: a resource
// handler over the directory of the printer's description and the
// description's default "String" module list. The resource-module layer
// installs it; without one (or when it fails or throws) the texts are built
// without templates.
using StringResourceSource =
    std::function<bool(HANDLE printer, std::unique_ptr<IResourceHandler>& handler, WString& modules)>;
void SetStringResourceSource(StringResourceSource source);

// The user's country code (LOCALE_ICOUNTRY of the user default locale): 1-2,
// 50-54, 56-59, 500-592 and 594-599 use Letter paper; 7, 30 and 359 are
// Cyrillic or Greek. A country that cannot be read is neither.
bool IsLetterPaperCountry();
bool IsCyrillicOrGreekCountry();

// CRC over the bytes (polynomial 0x1021, each byte bit-reversed and shifted
// in at the low end, start 0, no final step): "abc" gives 0xB788.
WORD CalcCrc16(const BYTE* bytes, size_t count);

// The first of "%TMP%\", "%TEMP%\", "%windir%\" that the per-user expansion
// (no token) changes; the expansion is the output. False when none does.
bool HasUserEnvironment(WString& folder);

// The file name of the process's program: the first argument of its command
// line after the last "\". IsSplwow64Process: that name is "splwow64" or
// "splwow64.exe", in any case.
bool GetProcessExeName(WString& name);
bool IsSplwow64Process();

// HKEY_LOCAL_MACHINE "SOFTWARE\Microsoft\Windows NT\CurrentVersion\Winlogon\"
// "DefaultUserName", when its size is 1 to 256 bytes.
bool GetWinlogonDefaultUserName(WString& name);

// True when every character is a blank or an ideographic space (U+3000); an
// empty text is blank.
bool IsBlankText(const WString& text);

// Removes last characters (a surrogate pair whole) until the text takes at
// most `limit` bytes in the code page. A code page the system cannot convert with leaves the text alone.
// True when anything was removed.
bool TruncateToByteLength(WString& text, UINT codePage, int limit);

// Cuts the text to `limit` UTF-16 units without leaving half a surrogate
// pair; a variation selector of the supplement (lead unit U+DB40) cut off
// takes its base character along. High surrogates are checked only when
// `checkEnd` is set or the text reaches the limit. True when the text changed.
bool TruncateWideText(WString& text, size_t limit, bool checkEnd);

// The variant of a keyed resource text for `key`: the text is T0, then
// entries CR key CR value; the value of the entry whose key (as UTF-8) equals
// `key`, else T0. An entry with an empty key is a fallback that replaces T0;
// an entry without its second CR ends the search.
WString SelectKeyedText(const std::string& key, const WString& text);

// The document-name prefixes of applications: "*Description:" of each option
// of "ExePrefixInfo", in option order. `Mgr` is the device model manager
// (IDeviceModelMgr) or anything with its GetOptionList,
// GetOptionAttributeValues and GetOptionString.
template <class Mgr>
void GetExePrefixList(Mgr& manager, std::vector<WString>& prefixes);

// With "RemoveAppNamefromDocName" "On", removes from the front of the
// document name the first prefix it begins with (one at most). Nothing
// happens without a manager.
template <class Mgr>
void RemoveAppNameFromDocName(Mgr* manager, WString& documentName);

// A dialog measure at 96 pixels per inch scaled to `logicalPixels` per inch,
// cut toward zero.
int ScaleByDpi(int logicalPixels, int value);
// `value` scaled from 96 to the device's logical pixels per inch on one axis
// (LOGPIXELSX or LOGPIXELSY; any other index means LOGPIXELSY).
int ScaleByDeviceDpi(HDC hdc, int value, int axisIndex);

// --------------------------------------------------------------------------------------

template <class Mgr>
void GetExePrefixList(Mgr& manager, std::vector<WString>& prefixes) {
  const char* const* list = nullptr;
  DWORD count = 0;
  if (manager.GetOptionList("ExePrefixInfo", &list, &count, 0) != S_OK || (count != 0 && list == nullptr)) return;
  // Copied first: the list is the manager's until its next list.
  std::vector<std::string> options;
  for (DWORD i = 0; i < count; ++i)
    if (list[i] != nullptr) options.emplace_back(list[i]);
  for (const std::string& option : options) {
    std::vector<std::string> values;
    if (SUCCEEDED(manager.GetOptionAttributeValues("ExePrefixInfo", option.c_str(), "*Description:", values)) &&
        !values.empty())
      prefixes.push_back(Utf8ToWide(values.front()));
  }
}

template <class Mgr>
void RemoveAppNameFromDocName(Mgr* manager, WString& documentName) {
  if (!manager) return;
  std::string option;
  if (FAILED(manager->GetOptionString("RemoveAppNamefromDocName", option)) || option != "On") return;
  std::vector<WString> prefixes;
  GetExePrefixList(*manager, prefixes);
  for (const WString& prefix : prefixes) {
    if (!prefix.empty() && documentName.compare(0, prefix.size(), prefix) == 0) {
      documentName.erase(0, prefix.size());
      return;
    }
  }
}

}  // namespace Otpf
