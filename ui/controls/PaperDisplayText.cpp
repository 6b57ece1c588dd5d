/*
 * Turns the option values stored for a tray into the words shown for its paper: size, feed
 * direction, type and colour. The getters clear the output, read the value through ReadPaperValue
 * and then look up a name or format the numbers of a custom size. RemoveBracketedPart shortens
 * size and type names, taking its two bracket characters from a description string.
 * CollectSharedTrayPaperNames builds the list that GetPaperSizeDisplayText searches to decide
 * between short and full name, so it has to run before that list is passed on. Nothing is kept
 * between calls.
 */
#include "ui/controls/PaperDisplayText.h"

#include <cstdio>
#include <cstdlib>
#include <list>
#include <map>
#include <set>

#include "pf/common/TextHelpers.h"
#include "pf/constraint/CstStateInfo.h"
#include "pf/description/FinishingDecisions.h"
#include "pf/model/DataMgr.h"
#include "ui/controls/CtrlBase.h"

namespace Otpf {
namespace {

constexpr UINT kLongEdgeFirstString = 35089;
constexpr UINT kShortEdgeFirstString = 35090;
constexpr UINT kPaperSizeBracketsString = 35091;
constexpr UINT kPaperTypeBracketsString = 35092;
constexpr DWORD kHiddenActionCode = 10;

// Also serves as the null check for the getters, which use dataMgr afterwards without testing it
// again.
bool ReadPaperValue(IDataMgr* dataMgr, const std::string& feature, std::string& value) {
  return dataMgr != nullptr && SUCCEEDED(dataMgr->GetOptionString(feature, value)) && !value.empty();
}

bool ContainsTrayPaperWeightUnit(const WString& text) {
  for (const WCHAR* unit : {W("gsm"), W("g/m2"), W("g/\u33A1")})
    if (text.find(unit) != WString::npos) return true;
  return false;
}

// A wide attribute of a "PaperSize" option, ended at its first zero.
bool PaperSizeBaseName(IDataMgr* dataMgr, const std::string& option, WString& name) {
  DWORD type = 0;
  const BYTE* data = nullptr;
  DWORD size = 0;
  if (FAILED(dataMgr->GetOptionAttribute("PaperSize", option.c_str(), "DisplayNameBase", &type, &data, &size)) ||
      data == nullptr)
    return false;
  const auto* text = reinterpret_cast<const WCHAR*>(data);
  // Copying by byte count puts a terminator behind the data, so the length search on the next line
  // ends even if the attribute holds no zero. An odd last byte is dropped by the division.
  WString read(text, size / sizeof(WCHAR));
  read.resize(std::char_traits<WCHAR>::length(read.c_str()));
  name = read;
  return true;
}

// w and l of "*Size:w,l", in micrometres.
bool ParseCustomSize(const std::string& value, long& width, long& length) {
  const size_t colon = value.find(':');
  const size_t comma = value.find(',');
  if (colon == std::string::npos || comma == std::string::npos || comma < colon) return false;
  width = std::strtol(value.c_str() + colon + 1, nullptr, 10);
  length = std::strtol(value.c_str() + comma + 1, nullptr, 10);
  return true;
}

bool NamedOptionText(const std::string& feature, const std::string& value, WString& text, IDataMgr* dataMgr) {
  // A value starting with "Custom" that has no custom name falls through to the ordinary display
  // name. The name "unknown" counts as a failure, so it is never shown as a paper.
  if (value.rfind("Custom", 0) == 0 && GetCustomOptionName(dataMgr, value, text)) return true;
  if (!dataMgr->GetOptionDisplayNameString(feature, value, text) || text == W("unknown")) {
    text.clear();
    return false;
  }
  return true;
}

}  // namespace

bool GetPaperSizeDisplayText(const std::string& feature, WString& text, IDataMgr* dataMgr,
                             const WString& sharedNames) {
  text.clear();
  std::string value;
  if (!ReadPaperValue(dataMgr, feature, value)) return false;
  if (value.rfind("*Size:", 0) != 0) {
    WString full;
    if (!PaperSizeBaseName(dataMgr, value, full) || full == W("unknown")) return false;
    WString shortName = full;
    RemoveBracketedPart(shortName, kPaperSizeBracketsString, dataMgr, 0);
    // The bars on both sides make this a match of whole names: "A4" is not found in "|A4 Extra|".
    text = sharedNames.find(W("|") + shortName + W("|")) != WString::npos ? full : shortName;
    return !text.empty();
  }
  long width = 0;
  long length = 0;
  if (!ParseCustomSize(value, width, length)) return false;
  std::vector<std::string> units;
  if (FAILED(dataMgr->GetFeatureAttributeValues("Units", "DefaultOption", units)) || units.empty()) return false;
  char buffer[64] = {};
  if (units.front() == "Inches") {
    // Micrometres become thousandths of an inch, cut and not rounded; one decimal is shown. 215900
    // gives 8500 and so 8.5, while 210000 gives 8267 and so 8.2.
    const long w = width * 10 / 254;
    const long l = length * 10 / 254;
    std::snprintf(buffer, sizeof buffer, "%ld.%ldx%ld.%ld\"", w / 1000, (w - w / 1000 * 1000) / 100, l / 1000,
                  (l - l / 1000 * 1000) / 100);
  } else {
    std::snprintf(buffer, sizeof buffer, "%ldx%ldmm", width / 1000, length / 1000);
  }
  text = Utf8ToWide(buffer);
  return true;
}

bool GetFeedDirectionText(const std::string& feature, WString& text, IDataMgr* dataMgr) {
  text.clear();
  std::string value;
  if (!ReadPaperValue(dataMgr, feature, value)) return false;
  std::string order;
  // A failed read counts as not "FB", so "LEF" then gives the long-edge string.
  const bool frontBack = SUCCEEDED(dataMgr->GetOptionString("pfsst_FeedDirection", order)) && order == "FB";
  UINT id = 0;
  if (value == "LEF") id = frontBack ? kShortEdgeFirstString : kLongEdgeFirstString;
  if (value == "SEF") id = frontBack ? kLongEdgeFirstString : kShortEdgeFirstString;
  if (id == 0 || !dataMgr->LoadDescriptionString(id, text)) {
    text.clear();
    return false;
  }
  return !text.empty();
}

bool GetPaperTypeDisplayText(const std::string& feature, WString& text, IDataMgr* dataMgr) {
  text.clear();
  std::string value;
  if (!ReadPaperValue(dataMgr, feature, value) || !NamedOptionText("PaperType", value, text, dataMgr)) return false;
  // Mode 1 spares brackets that hold no weight. With "()" as the bracket string, "Plain (80 gsm)"
  // becomes "Plain" and "Plain (Recycled)" stays.
  RemoveBracketedPart(text, kPaperTypeBracketsString, dataMgr, 1);
  return true;
}

bool GetPaperColorDisplayText(const std::string& feature, WString& text, IDataMgr* dataMgr) {
  text.clear();
  std::string value;
  return ReadPaperValue(dataMgr, feature, value) && NamedOptionText("PaperColor", value, text, dataMgr);
}

void RemoveBracketedPart(WString& text, UINT number, IDataMgr* dataMgr, int mode) {
  WString brackets;
  if (dataMgr == nullptr || !dataMgr->LoadDescriptionString(number, brackets) || brackets.size() < 2) return;
  // The last bracket of either kind is taken, so earlier brackets in the name survive. In "A) (B"
  // the opening one lies behind the closing one, and the text is left alone.
  const size_t open = text.rfind(brackets[0]);
  const size_t close = text.rfind(brackets[1]);
  if (open == WString::npos || close == WString::npos || open >= close) return;
  if (mode == 1 && !ContainsTrayPaperWeightUnit(text.substr(open + 1, close - open - 1))) return;
  WString before = text.substr(0, open);
  if (!before.empty() && before.back() == u' ') before.pop_back();
  text = before + text.substr(close + 1);
}

void CollectSharedTrayPaperNames(WString& text, IDataMgr* dataMgr) {
  text.clear();
  std::list<std::string> options;
  if (dataMgr == nullptr || FAILED(dataMgr->GetOptionNameList("InputBin", options, 0))) return;
  std::set<std::string> hidden;
  CCstOptionsInfo states;
  if (dataMgr->CollectOptionStates(0, 0, "InputBin", states))
    for (const CstOptionEntry& entry : states.GetList())
      if (entry.code == kHiddenActionCode) hidden.insert(entry.option);
  std::map<WString, int> counts;
  DWORD tray = 1;
  for (const std::string& option : options) {
    // Skipped options do not advance the tray number, but "Bypass" does, although its paper is not
    // read. For Auto, Bypass, a first tray, a hidden tray and another tray, the two visible trays
    // get the numbers 2 and 3 before mapping.
    if (option == "Auto" || option == "Auto_Type_Color" || hidden.count(option) != 0) continue;
    if (option != "Bypass") {
      const std::string feature = "PaperSize_Tray" + std::to_string(MapTrayIndexForComposition(dataMgr, tray));
      std::string value;
      WString name;
      // Custom sizes stay out of the count because their text is made from numbers and never
      // compared with the shared names.
      if (SUCCEEDED(dataMgr->GetOptionString(feature, value)) && value.rfind("*Size:", 0) != 0 &&
          dataMgr->GetOptionDisplayNameString("PaperSize", value, name) && name != W("unknown")) {
        RemoveBracketedPart(name, kPaperSizeBracketsString, dataMgr, 0);
        ++counts[name];
      }
    }
    ++tray;
  }
  for (const auto& [name, count] : counts)
    if (count > 1) text += W("|") + name + W("|");
}

}  // namespace Otpf
