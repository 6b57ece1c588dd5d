// The predefined watermarks of the description.

#include <array>
#include <cstdlib>
#include <cstring>
#include <list>
#include <memory>
#include <string_view>

#include <prcomoem.h>
#include "pf/common/TextHelpers.h"
#include "pf/ddm/Watermark.h"
#include "pf/model/DataMgr.h"
#include "pf/model/DataQueries.h"

namespace Otpf {

namespace {

// Turns the options of one list feature in the printer description into watermarks that can be
// chosen by name, and copies a chosen one into the wm features. The constructor keeps just the
// display names and the option behind each; ApplyToFeatures looks the name up and reads the
// option's attributes afresh through the data manager. Attributes are read as text first and then
// turned into numbers, truth values or flag sets. Where an option lacks an attribute, the
// DefaultOption of the mapped feature stands in, and without one the text is empty, which becomes
// 0 or false.
constexpr const char* kListFeature = "WaterMarkDefaultList";

// Several names may share a value, as FW_NORMAL and FW_REGULAR both give 400, so the table can be
// searched from name to value but not back.
struct NamedConstant {
  std::string_view name;
  LONG value;
};
// The GDI font constants a description may name.
constexpr std::array<NamedConstant, 68> kFontConstants = {{
    {"FW_DONTCARE", 0},          {"FW_THIN", 100},
    {"FW_EXTRALIGHT", 200},      {"FW_ULTRALIGHT", 200},
    {"FW_LIGHT", 300},           {"FW_NORMAL", 400},
    {"FW_REGULAR", 400},         {"FW_MEDIUM", 500},
    {"FW_SEMIBOLD", 600},        {"FW_DEMIBOLD", 600},
    {"FW_BOLD", 700},            {"FW_EXTRABOLD", 800},
    {"FW_ULTRABOLD", 800},       {"FW_HEAVY", 900},
    {"FW_BLACK", 900},           {"ANSI_CHARSET", 0},
    {"BALTIC_CHARSET", 186},     {"CHINESEBIG5_CHARSET", 136},
    {"DEFAULT_CHARSET", 1},      {"EASTEUROPE_CHARSET", 238},
    {"GB2312_CHARSET", 134},     {"GREEK_CHARSET", 161},
    {"HANGUL_CHARSET", 129},     {"MAC_CHARSET", 77},
    {"OEM_CHARSET", 255},        {"RUSSIAN_CHARSET", 204},
    {"SHIFTJIS_CHARSET", 128},   {"SYMBOL_CHARSET", 2},
    {"TURKISH_CHARSET", 162},    {"VIETNAMESE_CHARSET", 163},
    {"JOHAB_CHARSET", 130},      {"ARABIC_CHARSET", 178},
    {"HEBREW_CHARSET", 177},     {"THAI_CHARSET", 222},
    {"OUT_CHARACTER_PRECIS", 2}, {"OUT_DEFAULT_PRECIS", 0},
    {"OUT_DEVICE_PRECIS", 5},    {"OUT_OUTLINE_PRECIS", 8},
    {"OUT_PS_ONLY_PRECIS", 10},  {"OUT_RASTER_PRECIS", 6},
    {"OUT_STRING_PRECIS", 1},    {"OUT_STROKE_PRECIS", 3},
    {"OUT_TT_ONLY_PRECIS", 7},   {"OUT_TT_PRECIS", 4},
    {"CLIP_CHARACTER_PRECIS", 1}, {"CLIP_DEFAULT_PRECIS", 0},
    {"CLIP_DFA_DISABLE", 64},    {"CLIP_EMBEDDED", 128},
    {"CLIP_LH_ANGLES", 16},      {"CLIP_MASK", 15},
    {"CLIP_DFA_OVERRIDE", 64},   {"CLIP_STROKE_PRECIS", 2},
    {"CLIP_TT_ALWAYS", 32},      {"ANTIALIASED_QUALITY", 4},
    {"CLEARTYPE_QUALITY", 5},    {"DEFAULT_QUALITY", 0},
    {"DRAFT_QUALITY", 1},        {"NONANTIALIASED_QUALITY", 3},
    {"PROOF_QUALITY", 2},        {"DEFAULT_PITCH", 0},
    {"FIXED_PITCH", 1},          {"VARIABLE_PITCH", 2},
    {"FF_DECORATIVE", 80},       {"FF_DONTCARE", 0},
    {"FF_MODERN", 48},           {"FF_ROMAN", 16},
    {"FF_SCRIPT", 64},           {"FF_SWISS", 32},
}};

// A predefined watermark that lacks an attribute takes the default of the
// feature it sets; the font attributes have none.
struct KeywordFeature {
  // Compared whole, so the leading star and the closing colon are part of the key.
  std::string_view keyword;
  const char* feature;
};
// The size must match the rows: a larger one still compiles and leaves entries with an empty
// keyword and a null feature.
constexpr std::array<KeywordFeature, 14> kKeywordFeatures = {{
    {"*Name:", "wmName"},
    {"*Type:", "wmType"},
    {"*Text:", "wmText"},
    {"*Bitmap:", "wmBitmap"},
    {"*TimeFormat:", "wmTimeFormat"},
    {"*Color:", "wmColor"},
    {"*Angle:", "wmAngle"},
    {"*Density:", "wmDensity"},
    {"*Scale:", "wmScale"},
    {"*Position:", "wmPosition"},
    {"*Horizontal:", "wmHorizontal"},
    {"*Vertical:", "wmVertical"},
    {"*IsRepeatOnWholePage:", "wmRepeatOnWholePage"},
    {"*Border:", "wmBorder"},
}};

// Null means that the keyword has no feature to fall back on, as with the font attributes; callers
// test for it before they ask for a default. The pointer refers to a string literal and stays
// valid.
const char* MappedFeature(const std::string& keyword) {
  for (const KeywordFeature& entry : kKeywordFeatures) {
    if (entry.keyword == keyword) return entry.feature;
  }
  return nullptr;
}

// The attribute's single text, wide: resource strings come wide, literal
// texts narrow (UTF-8).
bool ReadWideAttribute(IDataMgr& dataMgr, const std::string& option, const std::string& keyword, WString& text) {
  DWORD type = 0;
  const BYTE* data = nullptr;
  DWORD size = 0;
  if (dataMgr.GetOptionAttribute(kListFeature, option.c_str(), keyword.c_str(), &type, &data, &size) != S_OK ||
      data == nullptr) {
    return false;
  }
  if (type == kADT_UNICODE) {
    // The size is in bytes; an odd last byte is dropped by the division.
    const size_t units = size / sizeof(WCHAR);
    WString value(units, 0);
    // Copied rather than cast, because a byte buffer need not be aligned for WCHAR.
    std::memcpy(value.data(), data, units * sizeof(WCHAR));
    // Cuts the text at its first terminator, so that a stored trailing zero does not become part
    // of the string and spoil comparisons of names.
    value.resize(std::char_traits<WCHAR>::length(value.c_str()));
    text = value;
    return true;
  }
  if (type == kADT_ASCII) {
    const auto* narrow = reinterpret_cast<const char*>(data);
    // The length is bounded by the size, since the data need not end in a zero.
    text = Utf8ToWide(std::string(narrow, strnlen(narrow, size)));
    return true;
  }
  return false;
}

}  // namespace

CWaterMarkPreDef::CWaterMarkPreDef(IDataMgr& dataMgr) {
  std::list<std::string> options;
  // On failure both members stay empty: the count is 0 and each name is unknown.
  if (FAILED(GetOptionNameList(dataMgr, kListFeature, options, 0))) return;
  for (const std::string& option : options) {
    WString name;
    // An option without a readable name cannot be offered; the empty name
    // means no watermark.
    if (!ReadWideAttribute(dataMgr, option, "*Name:", name) || name.empty()) continue;
    // When two options carry the same name the first one wins. The name is listed just when the
    // map took it, so the list and the map agree, and the list keeps the order of the options.
    if (m_options.emplace(name, option).second) m_names.push_back(name);
  }
}

std::shared_ptr<CWaterMarkPreDef> CWaterMarkPreDef::ForDescription(IDataMgr& dataMgr) {
  // The cast is unchecked, so this key must stay reserved for this type; the user's watermarks are
  // kept under another key.
  return std::static_pointer_cast<CWaterMarkPreDef>(detail::KeptWithDescription(
      dataMgr, "watermarks predefined", [&dataMgr] { return std::make_shared<CWaterMarkPreDef>(dataMgr); }));
}

bool CWaterMarkPreDef::HasName(const WString& name) { return m_options.count(name) != 0; }

DWORD CWaterMarkPreDef::GetCount() { return static_cast<DWORD>(m_names.size()); }

DWORD CWaterMarkPreDef::GetMaxCount() { return GetCount(); }

std::vector<WString> CWaterMarkPreDef::GetNames() { return m_names; }

// Takes a constant's name or a decimal number: "FW_BOLD" gives 700 and "650" gives 650. The match
// is case-sensitive, and text that is neither gives 0, as does empty text.
LONG CWaterMarkPreDef::NameToValue(const std::string& text) {
  for (const NamedConstant& constant : kFontConstants) {
    if (constant.name == text) return constant.value;
  }
  return static_cast<LONG>(std::strtol(text.c_str(), nullptr, 10));
}

// Joins names or numbers separated by bars: "FIXED_PITCH|FF_MODERN" gives 1 | 48 = 49. Empty text
// gives 0, and leading, trailing or doubled bars add nothing. Blanks are not trimmed, so names
// must touch the bars.
DWORD CWaterMarkPreDef::ParseFlagNames(const std::string& text) {
  DWORD result = 0;
  size_t at = 0;
  while (at < text.size()) {
    if (text[at] == '|') {
      ++at;
      continue;
    }
    // Without a further bar, find returns npos and the minimum makes the text's end the limit.
    const size_t end = std::min(text.find('|', at), text.size());
    result |= static_cast<DWORD>(NameToValue(text.substr(at, end - at)));
    // Leaves the position on the bar, which the next round steps over.
    at = end;
  }
  return result;
}

std::string CWaterMarkPreDef::GetAttributeText(IDataMgr& dataMgr, const std::string& option,
                                               const std::string& keyword) {
  std::vector<std::string> values;
  if (SUCCEEDED(dataMgr.GetOptionAttributeValues(kListFeature, option, keyword, values)) && !values.empty()) {
    // A value that is present but empty is returned as it is; the default is for a missing one.
    return values.front();
  }
  if (const char* feature = MappedFeature(keyword)) {
    // Drops whatever the first query left, so that the test below sees the default's values alone.
    values.clear();
    if (SUCCEEDED(dataMgr.GetFeatureAttributeValues(feature, "DefaultOption", values)) && !values.empty()) {
      return values.front();
    }
  }
  return {};
}

bool CWaterMarkPreDef::GetAttributeBool(IDataMgr& dataMgr, const std::string& option, const std::string& keyword) {
  // Only the exact spelling "True" counts; "true", "1" and a missing attribute are false.
  return GetAttributeText(dataMgr, option, keyword) == "True";
}

WString CWaterMarkPreDef::GetAttributeWide(IDataMgr& dataMgr, const std::string& option,
                                           const std::string& keyword) {
  WString text;
  // Tried before the default because it handles both wide resource strings and narrow literals,
  // which names, texts and font faces may use.
  if (ReadWideAttribute(dataMgr, option, keyword, text)) return text;
  if (const char* feature = MappedFeature(keyword)) {
    std::vector<std::string> values;
    if (SUCCEEDED(dataMgr.GetFeatureAttributeValues(feature, "DefaultOption", values)) && !values.empty()) {
      return Utf8ToWide(values.front());
    }
  }
  return {};
}

LONG CWaterMarkPreDef::GetAttributeInt(IDataMgr& dataMgr, const std::string& option, const std::string& keyword) {
  // Parsing stops at the first character that is no digit, so "45 deg" gives 45 and empty text
  // gives 0.
  return static_cast<LONG>(std::strtol(GetAttributeText(dataMgr, option, keyword).c_str(), nullptr, 10));
}

void CWaterMarkPreDef::ReadLogFont(IDataMgr& dataMgr, const std::string& option, LOGFONTW& font) {
  // Clears the whole record first. The face name copied below brings no terminator and relies on
  // these zeros, and the user's watermarks compare the record byte for byte, so leftovers would
  // look like a change.
  font = LOGFONTW{};
  font.lfHeight = GetAttributeInt(dataMgr, option, "*FontHeight:");
  font.lfWidth = GetAttributeInt(dataMgr, option, "*FontWidth:");
  font.lfEscapement = GetAttributeInt(dataMgr, option, "*FontEscapement:");
  font.lfOrientation = GetAttributeInt(dataMgr, option, "*FontOrientation:");
  font.lfWeight = NameToValue(GetAttributeText(dataMgr, option, "*FontWeight:"));
  font.lfItalic = GetAttributeBool(dataMgr, option, "*FontItalic:") ? 1 : 0;
  font.lfUnderline = GetAttributeBool(dataMgr, option, "*FontUnderline:") ? 1 : 0;
  font.lfStrikeOut = GetAttributeBool(dataMgr, option, "*FontStrikeOut:") ? 1 : 0;
  font.lfCharSet = static_cast<BYTE>(NameToValue(GetAttributeText(dataMgr, option, "*FontCharSet:")));
  font.lfOutPrecision = static_cast<BYTE>(NameToValue(GetAttributeText(dataMgr, option, "*FontOutPrecision:")));
  // Clip precision and pitch with family are combinations of bits, hence the flag parser; the
  // other named members take a single constant.
  font.lfClipPrecision = static_cast<BYTE>(ParseFlagNames(GetAttributeText(dataMgr, option, "*FontClipPrecision:")));
  font.lfQuality = static_cast<BYTE>(NameToValue(GetAttributeText(dataMgr, option, "*FontQuality:")));
  font.lfPitchAndFamily =
      static_cast<BYTE>(ParseFlagNames(GetAttributeText(dataMgr, option, "*FontPitchAndFamily:")));
  // A longer face name is cut to what the member holds, never between the
  // two halves of a surrogate pair.
  const WString face = GetAttributeWide(dataMgr, option, "*FontFaceName:");
  // One unit is left for the terminator: with LF_FACESIZE at 32, a name of 40 units is cut to 31,
  // or to 30 if the 31st is a high surrogate.
  size_t units = std::min<size_t>(face.size(), LF_FACESIZE - 1);
  if (units < face.size() && units > 0 && face[units - 1] >= 0xD800 && face[units - 1] <= 0xDBFF) --units;
  std::memcpy(font.lfFaceName, face.data(), units * sizeof(WCHAR));
}

HRESULT CWaterMarkPreDef::ApplyToFeatures(IDataMgr& dataMgr, const WString& name) {
  const auto found = m_options.find(name);
  // Checked before anything is set, so an unknown name leaves the features as they were. The empty
  // name ends here too, since the constructor never stores it.
  if (found == m_options.end()) return E_FAIL;
  const std::string& option = found->second;
  LOGFONTW font{};
  ReadLogFont(dataMgr, option, font);
  SetOptionWide(dataMgr, "wmName", GetAttributeWide(dataMgr, option, "*Name:"));
  dataMgr.SetOptionString("wmType", GetAttributeText(dataMgr, option, "*Type:"));
  SetOptionWide(dataMgr, "wmText", GetAttributeWide(dataMgr, option, "*Text:"));
  SetOptionWide(dataMgr, "wmBitmap", GetAttributeWide(dataMgr, option, "*Bitmap:"));
  dataMgr.SetOptionString("wmTimeFormat", GetAttributeText(dataMgr, option, "*TimeFormat:"));
  // Stored as the raw record, the same size in which the user's watermarks read this feature back.
  dataMgr.SetBinaryValue("wmLogfont", reinterpret_cast<const BYTE*>(&font), sizeof(font));
  SetOptionInt(dataMgr, "wmColor", GetAttributeInt(dataMgr, option, "*Color:"));
  SetOptionInt(dataMgr, "wmAngle", GetAttributeInt(dataMgr, option, "*Angle:"));
  SetOptionInt(dataMgr, "wmDensity", GetAttributeInt(dataMgr, option, "*Density:"));
  SetOptionInt(dataMgr, "wmScale", GetAttributeInt(dataMgr, option, "*Scale:"));
  dataMgr.SetOptionString("wmPosition", GetAttributeText(dataMgr, option, "*Position:"));
  SetOptionInt(dataMgr, "wmHorizontal", GetAttributeInt(dataMgr, option, "*Horizontal:"));
  SetOptionInt(dataMgr, "wmVertical", GetAttributeInt(dataMgr, option, "*Vertical:"));
  dataMgr.SetOptionString("wmRepeatOnWholePage", GetAttributeText(dataMgr, option, "*IsRepeatOnWholePage:"));
  dataMgr.SetOptionString("wmBorder", GetAttributeText(dataMgr, option, "*Border:"));
  return S_OK;
}

}  // namespace Otpf
