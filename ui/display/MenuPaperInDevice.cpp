#include "ui/display/MenuPaperInDevice.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <list>

#include "pal/base/utf.h"
#include "pf/constraint/CstActionCode.h"
#include "pf/constraint/CstStateInfo.h"
#include "pf/description/FinishingDecisions.h"
#include "ui/display/DisplayServices.h"

namespace Otpf {
namespace {

constexpr UINT kSizeBracketString = 35091;
constexpr UINT kTypeBracketString = 35092;

std::vector<std::string> TrayOptionsWithCode(IDataMgr& dataMgr, const std::string& feature, DWORD code) {
  std::vector<std::string> options;
  CCstOptionsInfo states;
  if (!dataMgr.CollectOptionStates(0, 0, feature, states)) return options;
  for (const CstOptionEntry& entry : states.GetList())
    if (entry.code == code) options.push_back(entry.option);
  return options;
}

// The device's tray numbers in "InputBin" order, adjusted for its tray
// composition: the automatic choices and hidden trays are no trays; the
// bypass tray is counted but holds no reported paper.
std::vector<DWORD> ReportedTrayNumbers(IDataMgr& dataMgr) {
  std::vector<DWORD> trays;
  std::list<std::string> bins;
  if (FAILED(dataMgr.GetOptionNameList("InputBin", bins, 0))) return trays;
  const std::vector<std::string> hidden = TrayOptionsWithCode(dataMgr, "InputBin", CST_HIDE);
  DWORD count = 1;
  for (const std::string& bin : bins) {
    if (bin == "Auto" || bin == "Auto_Type_Color" || std::find(hidden.begin(), hidden.end(), bin) != hidden.end())
      continue;
    if (bin != "Bypass") trays.push_back(MapTrayIndexForComposition(&dataMgr, count));
    ++count;
  }
  return trays;
}

// A whole number of micrometres, in range; the device's text is taken as
// it stands, so anything else (signs, blanks, overflow) is no size.
bool ParseMicrons(const std::string& text, INT32& value) {
  if (text.empty() || text.size() > 9) return false;
  INT64 number = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    number = number * 10 + (c - '0');
  }
  if (number <= 0 || number > kMaxTrayPaperMicrons) return false;
  value = static_cast<INT32>(number);
  return true;
}

bool TrayOptionText(IDataMgr& dataMgr, const std::string& feature, const std::string& option, WString& text) {
  return dataMgr.GetOptionDisplayNameString(feature, option, text) && text != W("unknown");
}

// The size's short name: its display text without the bracketed part.
bool ShortSizeName(IDataMgr& dataMgr, const std::string& feature, const std::string& size, WString& full,
                   WString& shortName) {
  if (!TrayOptionText(dataMgr, feature, size, full)) return false;
  WString marks;
  if (!dataMgr.LoadDescriptionString(kSizeBracketString, marks)) marks.clear();
  shortName = RemoveBracketedPart(full, marks);
  return true;
}

bool NamesPaperWeight(const WString& part) {
  for (const WStringView unit : {WStringView(W("gsm")), WStringView(W("g/m2")), WStringView(W("g/m\u00B2"))})
    if (part.find(unit) != WString::npos) return true;
  return false;
}

WString WidenAscii(const char* text) { return pal::utf::ToUtf16(std::string(text)); }

}  // namespace

WString RemoveBracketedPart(const WString& text, const WString& marks) {
  if (marks.size() < 2) return text;
  const size_t open = text.rfind(marks[0]);
  const size_t close = text.rfind(marks[1]);
  if (open == WString::npos || close == WString::npos || open >= close) return text;
  WString before = text.substr(0, open);
  if (!before.empty() && before.back() == u' ') before.pop_back();
  return before + text.substr(close + 1);
}

WString CollectSharedTrayPaperNames(IDataMgr& dataMgr) {
  std::vector<WString> names;
  for (DWORD tray : ReportedTrayNumbers(dataMgr)) {
    std::string size;
    if (FAILED(dataMgr.GetOptionString("PaperSize_Tray" + std::to_string(tray), size)) || size.empty() ||
        size.front() == '*')
      continue;
    WString full;
    WString shortName;
    if (ShortSizeName(dataMgr, "PaperSize", size, full, shortName)) names.push_back(shortName);
  }
  WString shared;
  for (size_t i = 0; i < names.size(); ++i) {
    const WString entry = W("|") + names[i] + W("|");
    if (shared.find(entry) != WString::npos) continue;
    if (std::count(names.begin(), names.end(), names[i]) > 1) shared += entry;
  }
  return shared;
}

// Building ----------------------------------------------------------------------------------------

void CMenuItems_PaperInDevice::Build() {
  if (!IsBidiCommunicationEnabled(*m_dataMgr)) return;
  SetFeatureNames();
  m_sharedNames = CollectSharedTrayPaperNames(*m_dataMgr);
  m_trays.clear();
  CollectTrayEntries();
  SetUp();
}

void CMenuItems_PaperInDevice::SetFeatureNames() {
  m_sizeFeature = "PaperSize";
  m_typeFeature = "PaperType";
  m_colourFeature = "PaperColor";
}

void CMenuItems_PaperInDevice::CollectOptionsWithCode(const std::string& feature, std::vector<std::string>& options,
                                                      DWORD code) {
  const std::vector<std::string> found = TrayOptionsWithCode(*m_dataMgr, feature, code);
  options.insert(options.end(), found.begin(), found.end());
}

bool CMenuItems_PaperInDevice::CollectTrayEntries() {
  std::vector<std::string> sizes, types, colours;
  CollectOptionsWithCode(m_sizeFeature, sizes, CST_HIDE);
  CollectOptionsWithCode(m_typeFeature, types, CST_HIDE);
  CollectOptionsWithCode(m_colourFeature, colours, CST_HIDE);
  for (DWORD tray : ReportedTrayNumbers(*m_dataMgr)) {
    CTrayEntry entry;
    if (!ReadTrayEntry(tray, entry) || IsEntryRestricted(entry, sizes, types, colours)) continue;
    const bool known = std::any_of(m_trays.begin(), m_trays.end(),
                                   [&](const CTrayEntry& other) { return other.text == entry.text; });
    if (!known) m_trays.push_back(std::move(entry));
  }
  return true;
}

bool CMenuItems_PaperInDevice::ReadOption(const std::string& feature, std::string& option) {
  return SUCCEEDED(m_dataMgr->GetOptionString(feature, option)) && !option.empty();
}

bool CMenuItems_PaperInDevice::ReadTrayEntry(DWORD tray, CTrayEntry& entry) {
  if (!ReadOption(MakeTrayKey("PaperSize_Tray", tray), entry.size) ||
      !ReadOption(MakeTrayKey("PaperColor_Tray", tray), entry.colour) ||
      !ReadOption(MakeTrayKey("PaperType_Tray", tray), entry.type))
    return false;
  static constexpr char kCustomPrefix[] = "*Size:";
  if (entry.size.rfind(kCustomPrefix, 0) == 0) {
    const size_t colon = entry.size.find(':');
    const size_t comma = entry.size.find(',');
    if (comma == std::string::npos || comma < colon) return false;
    if (!ParseMicrons(entry.size.substr(colon + 1, comma - colon - 1), entry.width) ||
        !ParseMicrons(entry.size.substr(comma + 1), entry.length))
      return false;
    entry.size = "SpecifySize";
  }
  WString text;
  if (MakeSizeText(entry, text)) entry.text = text;
  for (const bool colourPart : {true, false}) {
    WString part;
    if (!(colourPart ? MakeColorText(entry.colour, part) : MakeTypeText(entry.type, part))) continue;
    if (!entry.text.empty()) entry.text += W(", ");
    entry.text += part;
  }
  return entry.size != "*Undefined" && entry.colour != "*Undefined" && entry.type != "*Undefined";
}

bool CMenuItems_PaperInDevice::MakeSizeText(const CTrayEntry& entry, WString& text) {
  if (entry.size == "SpecifySize") {
    std::vector<std::string> units;
    if (FAILED(m_dataMgr->GetFeatureAttributeValues("Units", "DefaultOption", units)) || units.empty()) return false;
    char buffer[65] = {};
    if (units.front() == "Inches") {
      const auto whole = [](INT32 microns) { return static_cast<long>(microns / 25400); };
      const auto tenths = [](INT32 microns) {
        const long thousandths = static_cast<long>(static_cast<INT64>(microns) * 10 / 254);
        return (thousandths - 1000 * static_cast<long>(microns / 25400)) / 100;
      };
      std::snprintf(buffer, sizeof(buffer), "%ld.%ldx%ld.%ld\"", whole(entry.width), tenths(entry.width),
                    whole(entry.length), tenths(entry.length));
    } else {
      std::snprintf(buffer, sizeof(buffer), "%ldx%ldmm", static_cast<long>(entry.width / 1000),
                    static_cast<long>(entry.length / 1000));
    }
    text = WidenAscii(buffer);
    return true;
  }
  WString full;
  WString shortName;
  if (!ShortSizeName(*m_dataMgr, m_sizeFeature, entry.size, full, shortName)) return false;
  // Two trays whose papers share a short name tell them apart by the full
  // one.
  text = m_sharedNames.find(W("|") + shortName + W("|")) != WString::npos ? full : shortName;
  return true;
}

bool CMenuItems_PaperInDevice::MakeTypeText(const std::string& type, WString& text) {
  if (type.rfind("Custom", 0) == 0 && GetCustomOptionName(m_dataMgr, type, text)) return true;
  WString full;
  if (!TrayOptionText(*m_dataMgr, m_typeFeature, type, full)) return false;
  WString marks;
  text = full;
  if (!m_dataMgr->LoadDescriptionString(kTypeBracketString, marks) || marks.size() < 2) return true;
  const size_t open = full.rfind(marks[0]);
  const size_t close = full.rfind(marks[1]);
  if (open != WString::npos && close != WString::npos && open < close &&
      NamesPaperWeight(full.substr(open, close - open + 1)))
    text = RemoveBracketedPart(full, marks);
  return true;
}

bool CMenuItems_PaperInDevice::MakeColorText(const std::string& colour, WString& text) {
  return TrayOptionText(*m_dataMgr, m_colourFeature, colour, text);
}

bool CMenuItems_PaperInDevice::ContainsOption(const std::string& option, const std::vector<std::string>& list) {
  return std::find(list.begin(), list.end(), option) != list.end();
}

bool CMenuItems_PaperInDevice::IsEntryRestricted(const CTrayEntry& entry, const std::vector<std::string>& sizes,
                                                 const std::vector<std::string>& types,
                                                 const std::vector<std::string>& colours) {
  return ContainsOption(entry.size, sizes) || ContainsOption(entry.type, types) ||
         ContainsOption(entry.colour, colours);
}

void CMenuItems_PaperInDevice::SetUp() {
  std::vector<std::string> sizes, types, colours;
  CollectOptionsWithCode(m_sizeFeature, sizes, CST_DIMOUT);
  CollectOptionsWithCode(m_typeFeature, types, CST_DIMOUT);
  CollectOptionsWithCode(m_colourFeature, colours, CST_DIMOUT);
  for (const CTrayEntry& entry : m_trays) {
    UINT state = IsEntryRestricted(entry, sizes, types, colours) ? StateToMenuState(kCtrlStateDisabled) : 0;
    if (MatchesTray(entry)) state |= StateToMenuState(kCtrlStateChecked);
    if (!AddItem(kMenuItemMask, MFT_STRING, state, &entry.text)) return;
  }
}

// Matching and choosing ---------------------------------------------------------------------------

bool CMenuItems_PaperInDevice::MatchesTray(const CTrayEntry& entry) {
  std::string size, type, colour;
  if (!ReadOption(m_sizeFeature, size) || !ReadOption(m_typeFeature, type) || !ReadOption(m_colourFeature, colour))
    return false;
  if (size != entry.size || type != entry.type || colour != entry.colour) return false;
  if (size != "SpecifySize") return true;
  LONG width = 0;
  LONG length = 0;
  return SUCCEEDED(m_dataMgr->GetOptionInt("CustomPageWidth", width)) &&
         SUCCEEDED(m_dataMgr->GetOptionInt("CustomPageLength", length)) && width == entry.width / 100 &&
         length == entry.length / 100;
}

bool CMenuItems_PaperInDevice::OnCommand(UINT commandId) {
  if (!InRange(commandId)) return false;
  const UINT index = commandId - m_firstCommandId;
  return index < m_trays.size() && ApplyTray(m_trays[index]);
}

bool CMenuItems_PaperInDevice::ApplyTray(const CTrayEntry& entry) {
  if (entry.size == "SpecifySize") {
    m_dataMgr->SetOptionInt("CustomPageWidth", entry.width / 100);
    m_dataMgr->SetOptionInt("CustomPageLength", entry.length / 100);
  }
  return ApplyOption(m_sizeFeature, entry.size) && ApplyOption(m_typeFeature, entry.type) &&
         ApplyOption(m_colourFeature, entry.colour);
}

bool CMenuItems_PaperInDevice::ApplyOption(const std::string& feature, const std::string& option) {
  return m_dataMgr->ApplyConstraintAction(feature, option, m_dataMgr->GetConstraintHandler());
}

// Special pages -----------------------------------------------------------------------------------

void CMenuItems_SPPaperInDevice::SetFeatureNames() {
  const bool second = GetName() == "MI_SPPaperInDevice2nd";
  m_sizeFeature = second ? "SPPaperSize2nd" : "SPPaperSize";
  m_typeFeature = second ? "SPPaperType2nd" : "SPPaperType";
  m_colourFeature = second ? "SPPaperColor2nd" : "SPPaperColor";
}

bool CMenuItems_SPPaperInDevice::MatchesTray(const CTrayEntry& entry) {
  for (const char* keep : {"SPPaperSizeNoChange", "SPPaperTypeNoChange", "SPPaperColorNoChange"}) {
    std::string value;
    if (SUCCEEDED(m_dataMgr->GetOptionString(keep, value)) && value == "On") return false;
  }
  return CMenuItems_PaperInDevice::MatchesTray(entry);
}

bool CMenuItems_SPPaperInDevice::ApplyTray(const CTrayEntry& entry) {
  for (const char* keep : {"SPPaperSizeNoChange", "SPPaperTypeNoChange", "SPPaperColorNoChange"})
    m_dataMgr->SetOptionString(keep, "Off");
  return CMenuItems_PaperInDevice::ApplyTray(entry);
}

}  // namespace Otpf
