/*
 * Keeps track of which device font prints in place of each TrueType font and supplies both lists
 * to choose from. Create picks the Unidrv or PostScript kind and runs its Init, which gathers
 * installed fonts into sorted lists without duplicates. The Unidrv kind holds the pairs in memory
 * under display names; SaveTable and LoadTable translate them to and from the renderer's names
 * through BuildFontNameMap. The PostScript kind holds no pairs and passes each query or change to
 * the data manager. In both, the "no substitution" text is offered as a choice and, when set,
 * removes a substitution.
 */
#include "ui/printtime/FontSubstitute.h"

#include <algorithm>
#include <cstring>
#include <string>

#include <winspool.h>
#include "pf/common/PrinterData.h"
#include "pf/common/TextHelpers.h"
#include "pf/ddm/FontSubTable.h"
#include "pf/model/DataMgr.h"
#include "pf/model/DataQueries.h"

namespace Otui {
namespace {

constexpr WCHAR kTableValue[] = W("FontSubTable");
constexpr WCHAR kTableSizeValue[] = W("FontSubTableSize");
constexpr DWORD kPsOpenTypeFlag = 0x20000;

WString FaceOf(const WCHAR* text, size_t units) {
  size_t length = 0;
  while (length < units && text[length] != 0) ++length;
  return WString(text, length);
}

// Carries the state of the nested enumeration: the family callback needs the device context to
// start the inner one, and both append to a vector the caller owns.
struct FaceWalk {
  HDC dc = nullptr;
  std::vector<WString>* names = nullptr;
};

// The full name of every TrueType face of one family.
int CALLBACK CollectTrueTypeFace(const LOGFONTW* font, const TEXTMETRICW*, DWORD type, LPARAM param) {
  if ((type & TRUETYPE_FONTTYPE) != 0) {
    // EnumFontFamilies hands out an ENUMLOGFONT whose first member is the LOGFONT, so the cast
    // reaches the full name, such as "Arial Bold" where the family is "Arial".
    const auto* full = reinterpret_cast<const ENUMLOGFONTW*>(font);
    reinterpret_cast<FaceWalk*>(param)->names->push_back(FaceOf(full->elfFullName, std::size(full->elfFullName)));
  }
  return 1;
}

// Each TrueType family, then its faces.
int CALLBACK CollectTrueTypeFamilyFaces(const LOGFONTW* font, const TEXTMETRICW*, DWORD type, LPARAM param) {
  if ((type & TRUETYPE_FONTTYPE) == 0) return 1;
  auto* walk = reinterpret_cast<FaceWalk*>(param);
  const WString family = FaceOf(font->lfFaceName, std::size(font->lfFaceName));
  // Naming a family yields its separate styles, while the outer call with a null name yields one
  // face per family.
  EnumFontFamiliesW(walk->dc, family.c_str(), &CollectTrueTypeFace, param);
  return 1;
}

int CALLBACK CollectTrueTypeFamily(const LOGFONTW* font, const TEXTMETRICW*, DWORD type, LPARAM param) {
  if ((type & TRUETYPE_FONTTYPE) != 0)
    reinterpret_cast<std::vector<WString>*>(param)->push_back(FaceOf(font->lfFaceName, std::size(font->lfFaceName)));
  return 1;
}

int CALLBACK CollectDeviceFamily(const LOGFONTW* font, const TEXTMETRICW* metrics, DWORD type, LPARAM param) {
  const auto* newMetrics = reinterpret_cast<const NEWTEXTMETRICW*>(metrics);
  if ((type & DEVICE_FONTTYPE) != 0 && (type & TRUETYPE_FONTTYPE) == 0 &&
      (newMetrics->ntmFlags & kPsOpenTypeFlag) == 0) {
    const auto* full = reinterpret_cast<const ENUMLOGFONTW*>(font);
    reinterpret_cast<std::vector<WString>*>(param)->push_back(FaceOf(full->elfFullName, std::size(full->elfFullName)));
  }
  return 1;
}

// A device font's "DisplayName" (wide) or "*XFMName:" (UTF-8) attribute.
bool ReadDeviceFontText(Otpf::IDataMgr& dataMgr, const std::string& font, const char* attribute, bool wide,
                        WString& text) {
  DWORD type = 0;
  const BYTE* data = nullptr;
  DWORD size = 0;
  if (FAILED(dataMgr.GetDeviceFontAttribute(font.c_str(), attribute, &type, &data, &size)) || data == nullptr)
    return false;
  if (wide) {
    text = FaceOf(reinterpret_cast<const WCHAR*>(data), size / sizeof(WCHAR));
    return true;
  }
  std::string narrow(reinterpret_cast<const char*>(data), size);
  // The string's own terminator bounds strlen even when the attribute has none; "Arial" with its
  // null shrinks from 6 bytes to 5.
  narrow.resize(std::strlen(narrow.c_str()));
  text = Otpf::Utf8ToWide(narrow);
  return true;
}

}  // namespace

std::unique_ptr<Otpf::CFontSubstitute> CFontSubstitute::Create(Otpf::IDataMgr& dataMgr, HANDLE printer) {
  std::string plugin;
  std::unique_ptr<CFontSubstitute> table;
  if (SUCCEEDED(dataMgr.GetOptionString("PluginType", plugin)) && plugin == "PScript")
    table = std::make_unique<CFontSubstitutePS>(dataMgr, printer);
  else
    table = std::make_unique<CFontSubstituteUni>(dataMgr, printer);
  // Init is virtual and a base constructor could not reach the derived one, so it runs after
  // construction, when the PostScript kind has also tried to open its printer context.
  table->Init();
  return table;
}

CFontSubstitute::CFontSubstitute(Otpf::IDataMgr& dataMgr, HANDLE printer)
    : m_dataMgr(dataMgr), m_printer(printer), m_screen(GetDC(GetDesktopWindow())) {}

CFontSubstitute::~CFontSubstitute() {
  if (m_screen != nullptr) ReleaseDC(GetDesktopWindow(), m_screen);
}

void CFontSubstitute::SortUnique(std::vector<WString>& names) {
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
}

void CFontSubstitute::Init() { SortUnique(m_trueTypeFonts); }

HRESULT CFontSubstitute::GetTrueTypeFonts(std::list<WString>& names) {
  if (m_trueTypeFonts.empty()) return E_FAIL;
  names.insert(names.end(), m_trueTypeFonts.begin(), m_trueTypeFonts.end());
  return S_OK;
}

bool CFontSubstitute::GetNoSubstituteName(WString& name) {
  return GetFeatureDisplayNameString(m_dataMgr, "DontSubstiture", name);
}

// Unidrv ------------------------------------------------------------------------

void CFontSubstituteUni::Init() {
  if (m_screen != nullptr) {
    FaceWalk walk{m_screen, &m_trueTypeFonts};
    EnumFontFamiliesW(m_screen, nullptr, &CollectTrueTypeFamilyFaces, reinterpret_cast<LPARAM>(&walk));
  }
  SortUnique(m_trueTypeFonts);
}

HRESULT CFontSubstituteUni::GetDeviceFontChoices(std::list<WString>& names) {
  names.clear();
  WString none;
  if (!GetNoSubstituteName(none)) none.clear();
  // The entry goes in even when its text is empty, so the device fonts start at the second place.
  names.push_back(none);
  std::vector<std::string> fonts;
  if (FAILED(m_dataMgr.GetDeviceFontNames(fonts))) return E_FAIL;
  for (const std::string& font : fonts) {
    WString display;
    if (!ReadDeviceFontText(m_dataMgr, font, "DisplayName", true, display)) return E_FAIL;
    names.push_back(display);
  }
  return S_OK;
}

// S_OK with a device means a pair exists; S_FALSE means there is none and device gets the "no
// substitution" text. When that text cannot be read, device stays as the caller had it, so it
// needs a value beforehand.
HRESULT CFontSubstituteUni::GetSubstitution(const WString& trueType, WString& device) {
  const auto it = m_table.find(trueType);
  if (it != m_table.end()) {
    device = it->second;
    return S_OK;
  }
  WString none;
  if (!GetNoSubstituteName(none)) return S_OK;
  device = none;
  return S_FALSE;
}

HRESULT CFontSubstituteUni::SetSubstitution(const WString& trueType, const WString& device) {
  WString none;
  const bool haveNone = GetNoSubstituteName(none);
  // Absence from the table is how "no substitution" is stored, so that choice erases the pair
  // instead of keeping its text as a font name.
  if (haveNone && device == none)
    m_table.erase(trueType);
  else
    m_table[trueType] = device;
  return S_OK;
}

HRESULT CFontSubstituteUni::BuildFontNameMap(std::map<WString, WString>& map, bool byXfmName) {
  map.clear();
  std::vector<std::string> fonts;
  if (FAILED(m_dataMgr.GetDeviceFontNames(fonts))) return E_FAIL;
  for (const std::string& font : fonts) {
    WString display;
    if (!ReadDeviceFontText(m_dataMgr, font, "DisplayName", true, display)) return E_FAIL;
    WString xfm;
    // A missing "*XFMName:" skips the font, whereas a missing display name ends the build with the
    // map partly filled. Of two fonts with the same key, the later one wins.
    if (!ReadDeviceFontText(m_dataMgr, font, "*XFMName:", false, xfm)) continue;
    if (byXfmName)
      map[xfm] = display;
    else
      map[display] = xfm;
  }
  return S_OK;
}

void CFontSubstituteUni::SaveTable() {
  std::map<WString, WString> byDisplay;
  BuildFontNameMap(byDisplay, false);
  Otpf::FontSubPairs pairs;
  for (const auto& [trueType, display] : m_table) {
    // Swaps the display name for the renderer's: Times paired with "OT Sans" is saved as Times
    // with "Arial" when that is the font's "*XFMName:".
    const auto it = byDisplay.find(display);
    // The renderer knows a device font only by its "*XFMName:" name: a pair
    // without one would name a font it has not.
    if (it == byDisplay.end() || it->second.empty()) continue;
    pairs.emplace_back(trueType, it->second);
  }
  const std::vector<BYTE> bytes = Otpf::SerializeFontSubTable(pairs);
  // The two values go together: the renderer reads the table into a buffer
  // of the size's bytes.
  Otpf::WritePrinterDataBinary(m_printer, nullptr, kTableValue, bytes);
  Otpf::WritePrinterDataDword(m_printer, nullptr, kTableSizeValue, static_cast<DWORD>(bytes.size()));
}

void CFontSubstituteUni::LoadTable() {
  std::vector<BYTE> bytes;
  if (!Otpf::ReadPrinterDataBinary(m_printer, nullptr, kTableValue, bytes)) return;
  std::map<WString, WString> byXfm;
  BuildFontNameMap(byXfm, true);
  for (auto& [trueType, device] : Otpf::ParseFontSubTable(bytes)) {
    const auto it = byXfm.find(device);
    // emplace keeps a pair already in the table over the stored one. A stored name that matches no
    // device font leaves the TrueType font with an empty device name.
    m_table.emplace(trueType, it != byXfm.end() ? it->second : WString());
  }
}

void CFontSubstituteUni::SetDefaultTable() {
  std::list<WString> installed;
  GetTrueTypeFonts(installed);
  std::vector<std::string> fonts;
  m_dataMgr.GetDeviceFontNames(fonts);
  m_table.clear();
  for (const std::string& font : fonts) {
    std::vector<WString> substitutes;
    if (FAILED(m_dataMgr.GetDeviceFontSubstNames(font, substitutes))) continue;
    WString display;
    if (!ReadDeviceFontText(m_dataMgr, font, "DisplayName", true, display)) continue;
    // Names have to match exactly; when two device fonts suggest the same TrueType font, the later
    // one takes it.
    for (const WString& trueType : substitutes)
      if (std::find(installed.begin(), installed.end(), trueType) != installed.end()) m_table[trueType] = display;
  }
  // With no match nothing is written: the table in memory is empty, but SaveTable does not touch
  // the printer's data.
  if (!m_table.empty()) SaveTable();
}

void CFontSubstituteUni::GetTable(Otpf::FontSubstitutionTable& table) {
  if (&table == &m_table) return;
  table = m_table;
}

void CFontSubstituteUni::SetTable(Otpf::FontSubstitutionTable& table) {
  if (&table != &m_table) m_table = table;
  table.clear();
}

// PostScript core -------------------------------------------------------------------

CFontSubstitutePS::CFontSubstitutePS(Otpf::IDataMgr& dataMgr, HANDLE printer) : CFontSubstitute(dataMgr, printer) {
  DWORD needed = 0;
  // The first call passes no buffer and serves to learn the size. Without a usable answer m_info
  // stays null and Init enumerates no device fonts.
  GetPrinterW(printer, 4, nullptr, 0, &needed);
  if (needed < sizeof(PRINTER_INFO_4W)) return;
  std::vector<BYTE> info(needed);
  if (!GetPrinterW(printer, 4, info.data(), needed, &needed)) return;
  const LPWSTR name = reinterpret_cast<const PRINTER_INFO_4W*>(info.data())->pPrinterName;
  // pPrinterName points into the info buffer, which has to live until this call. An information
  // context is enough to list fonts without drawing.
  if (name != nullptr) m_info = CreateICW(nullptr, name, nullptr, nullptr);
}

CFontSubstitutePS::~CFontSubstitutePS() {
  if (m_info != nullptr) DeleteDC(m_info);
}

void CFontSubstitutePS::Init() {
  if (m_screen != nullptr)
    EnumFontFamiliesW(m_screen, nullptr, &CollectTrueTypeFamily, reinterpret_cast<LPARAM>(&m_trueTypeFonts));
  SortUnique(m_trueTypeFonts);
  if (m_info != nullptr)
    EnumFontFamiliesW(m_info, nullptr, &CollectDeviceFamily, reinterpret_cast<LPARAM>(&m_deviceFonts));
  SortUnique(m_deviceFonts);
}

HRESULT CFontSubstitutePS::GetDeviceFontChoices(std::list<WString>& names) {
  names.clear();
  WString none;
  if (!GetNoSubstituteName(none)) none.clear();
  names.push_back(none);
  names.insert(names.end(), m_deviceFonts.begin(), m_deviceFonts.end());
  return S_OK;
}

HRESULT CFontSubstitutePS::GetSubstitution(const WString& trueType, WString& device) {
  device.clear();
  WString substitute;
  const HRESULT result = m_dataMgr.GetFontSubstitution(trueType.c_str(), substitute);
  if (FAILED(result)) return result;
  device = substitute;
  // Any success code of the core becomes S_OK; after a failure device is empty, as it was cleared
  // first.
  return S_OK;
}

HRESULT CFontSubstitutePS::SetSubstitution(const WString& trueType, const WString& device) {
  WString none;
  const bool haveNone = GetNoSubstituteName(none);
  // An empty name and the "no substitution" text both go to the core as null.
  if (!device.empty() && !(haveNone && device == none))
    return m_dataMgr.SetFontSubstitution(trueType.c_str(), device.c_str());
  return m_dataMgr.SetFontSubstitution(trueType.c_str(), nullptr);
}

void CFontSubstitutePS::SaveTable() {
  // The core keeps the table; setting a printer property again has the core
  // commit its settings, the table with them.
  std::vector<std::string> features;
  if (FAILED(GetFeatureNameVector(m_dataMgr, features))) return;
  for (const std::string& feature : features) {
    std::vector<std::string> keywords;
    // Takes the first feature of type 2 that has a "*PPDKeywordMap:" value, sets its current
    // option again unchanged and stops, even when that option cannot be read.
    if (GetFeatureTypeString(m_dataMgr, feature) != 2 ||
        FAILED(m_dataMgr.GetFeatureAttributeValues(feature, "*PPDKeywordMap:", keywords)) || keywords.empty())
      continue;
    std::string option;
    if (SUCCEEDED(m_dataMgr.GetOptionString(feature, option))) m_dataMgr.SetOptionString(feature, option);
    return;
  }
}

}  // namespace Otui
