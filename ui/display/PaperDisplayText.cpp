/*
 * Turns the paper values that a data manager reports for trays into texts for the person. A
 * display function reads the feature's current value, then either formats it as a custom size or
 * looks up a name for it, from which a bracketed part may be cut. Size names depend on a list of
 * shared names that CollectSharedTrayPaperNames builds, so a caller has to collect that list first
 * and pass it in. Nothing is kept between calls.
 */
#include "ui/display/PaperDisplayText.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <list>
#include <map>
#include <set>
#include <vector>

#include "pf/common/TextHelpers.h"
#include "pf/constraint/CstStateInfo.h"
#include "pf/model/CstActionCode.h"
#include "pf/model/DataMgr.h"
#include "pf/model/DataQueries.h"
#include "pf/model/FinishingDecisions.h"
#include "ui/display/CtrlBase.h"

namespace Otpf {
namespace {

constexpr UINT kLongEdgeFirstString = 35089;
constexpr UINT kShortEdgeFirstString = 35090;
constexpr char kCustomSizePrefix[] = "*Size:";

// A successful read of an empty string counts as no value. The null check here comes first, so
// callers that got true can use dataMgr without testing it again.
bool ReadPaperValue(IDataMgr* dataMgr, const std::string& feature, std::string& value) {
  return dataMgr != nullptr && SUCCEEDED(dataMgr->GetOptionString(feature, value)) && !value.empty();
}

bool IsCustomSizeValue(const std::string& value) { return value.rfind(kCustomSizePrefix, 0) == 0; }

// A wide attribute of a "PaperSize" option, ended at its first zero.
bool PaperSizeBaseName(IDataMgr* dataMgr, const std::string& option, WString& name) {
  DWORD type = 0;
  const BYTE* data = nullptr;
  DWORD size = 0;
  if (FAILED(dataMgr->GetOptionAttribute("PaperSize", option.c_str(), "DisplayNameBase", &type, &data, &size)) ||
      data == nullptr)
    return false;
  const auto* text = reinterpret_cast<const WCHAR*>(data);
  // `size` counts bytes and the string counts characters, so 6 bytes holding "A4" and its zero
  // give 3 characters, which the next line cuts to 2.
  WString read(text, size / sizeof(WCHAR));
  read.resize(std::char_traits<WCHAR>::length(read.c_str()));
  name = read;
  return true;
}

bool CustomSizeText(const std::string& value, WString& text, IDataMgr* dataMgr) {
  long width = 0;
  long length = 0;
  return ParseCustomPaperSize(value, width, length) && FormatCustomPaperSize(width, length, text, dataMgr);
}

}  // namespace

// With the marks "()", "A4 (210x297mm)" becomes "A4" and "A4 (x) R" becomes "A4 R". Only the last
// pair goes, so "X (a) (b)" keeps "(a)". The text comes back unchanged when a mark is missing or
// the last opening one stands behind the last closing one.
WString RemoveBracketedPart(const WString& text, const WString& marks) {
  if (marks.size() < 2) return text;
  const size_t open = text.rfind(marks[0]);
  const size_t close = text.rfind(marks[1]);
  if (open == WString::npos || close == WString::npos || open >= close) return text;
  WString before = text.substr(0, open);
  if (!before.empty() && before.back() == u' ') before.pop_back();
  return before + text.substr(close + 1);
}

// The text stays as it is when the bracket string cannot be loaded or has fewer than two
// characters.
void RemoveBracketedPart(WString& text, UINT number, IDataMgr* dataMgr, int mode) {
  WString brackets;
  if (dataMgr == nullptr || !dataMgr->LoadDescriptionString(number, brackets) || brackets.size() < 2) return;
  if (mode == 1) {
    const size_t open = text.rfind(brackets[0]);
    const size_t close = text.rfind(brackets[1]);
    // The order of the marks is tested before substr, since close - open - 1 would wrap around if
    // they were reversed.
    if (open == WString::npos || close == WString::npos || open >= close ||
        !ContainsPaperWeightUnit(text.substr(open + 1, close - open - 1)))
      return;
  }
  text = RemoveBracketedPart(text, brackets);
}

WString ChooseTraySizeName(const WString& fullName, IDataMgr* dataMgr, const WString& sharedNames) {
  WString shortName = fullName;
  RemoveBracketedPart(shortName, kPaperSizeBracketsString, dataMgr, 0);
  // Two trays whose papers share a short name tell them apart by the full
  // one.
  return sharedNames.find(W("|") + shortName + W("|")) != WString::npos ? fullName : shortName;
}

bool GetTraySizeOptionText(const std::string& sizeFeature, const std::string& option, WString& text,
                           IDataMgr* dataMgr, const WString& sharedNames) {
  text.clear();
  WString full;
  if (dataMgr == nullptr || !GetOptionDisplayNameString(*dataMgr, sizeFeature, option, full) || full == W("unknown"))
    return false;
  text = ChooseTraySizeName(full, dataMgr, sharedNames);
  return true;
}

// strtol stops at the first character that is not a digit, so "*Size:210000,297000" yields 210000
// and 297000. A part without digits reads as 0 and is accepted.
bool ParseCustomPaperSize(const std::string& value, long& width, long& length) {
  const size_t colon = value.find(':');
  const size_t comma = value.find(',');
  if (colon == std::string::npos || comma == std::string::npos || comma < colon) return false;
  width = std::strtol(value.c_str() + colon + 1, nullptr, 10);
  length = std::strtol(value.c_str() + comma + 1, nullptr, 10);
  // The inch text multiplies by ten: a number the device cannot mean is no
  // size rather than an overflow.
  return width > LONG_MIN / 10 && width < LONG_MAX / 10 && length > LONG_MIN / 10 && length < LONG_MAX / 10;
}

bool FormatCustomPaperSize(long width, long length, WString& text, IDataMgr* dataMgr) {
  text.clear();
  std::vector<std::string> units;
  if (dataMgr == nullptr || FAILED(dataMgr->GetFeatureAttributeValues("Units", "DefaultOption", units)) ||
      units.empty())
    return false;
  char buffer[64] = {};
  // A width of 215900 gives 8500 thousandths and prints as 8.5; 210000 gives 8267 and prints as
  // 8.2, cut and not rounded. The multiplication by ten relies on the range that
  // ParseCustomPaperSize enforces.
  if (units.front() == "Inches") {
    // Thousandths of an inch; whole inches and one truncated decimal.
    const long w = width * 10 / 254;
    const long l = length * 10 / 254;
    std::snprintf(buffer, sizeof buffer, "%ld.%ldx%ld.%ld\"", w / 1000, (w - w / 1000 * 1000) / 100, l / 1000,
                  (l - l / 1000 * 1000) / 100);
  } else {
    // Fractions of a millimetre are dropped: 215900 prints as 215.
    std::snprintf(buffer, sizeof buffer, "%ldx%ldmm", width / 1000, length / 1000);
  }
  text = Utf8ToWide(buffer);
  return true;
}

bool GetTrayTypeOptionText(const std::string& typeFeature, const std::string& option, WString& text,
                           IDataMgr* dataMgr, bool* displayName) {
  text.clear();
  if (displayName != nullptr) *displayName = false;
  if (dataMgr == nullptr) return false;
  // A custom type without a name of its own falls through to the ordinary display name. The user's
  // name is returned untouched, with `displayName` left false.
  if (option.rfind("Custom", 0) == 0 && GetCustomOptionName(dataMgr, option, text)) return true;
  if (!GetOptionDisplayNameString(*dataMgr, typeFeature, option, text) || text == W("unknown")) {
    text.clear();
    return false;
  }
  RemoveBracketedPart(text, kPaperTypeBracketsString, dataMgr, 1);
  if (displayName != nullptr) *displayName = true;
  return true;
}

bool GetPaperSizeDisplayText(const std::string& feature, WString& text, IDataMgr* dataMgr,
                             const WString& sharedNames) {
  text.clear();
  std::string value;
  if (!ReadPaperValue(dataMgr, feature, value)) return false;
  // A custom size carries its measures in the value itself, so it is formatted without any option
  // lookup.
  if (IsCustomSizeValue(value)) return CustomSizeText(value, text, dataMgr);
  WString full;
  if (!PaperSizeBaseName(dataMgr, value, full) || full == W("unknown")) return false;
  text = ChooseTraySizeName(full, dataMgr, sharedNames);
  // A name that consists only of its bracketed part is empty after the cut and counts as no text.
  return !text.empty();
}

bool GetFeedDirectionText(const std::string& feature, WString& text, IDataMgr* dataMgr) {
  text.clear();
  std::string value;
  if (!ReadPaperValue(dataMgr, feature, value)) return false;
  std::string order;
  // If the order cannot be read, the normal assignment applies.
  const bool frontBack = SUCCEEDED(dataMgr->GetOptionString("pfsst_FeedDirection", order)) && order == "FB";
  UINT id = 0;
  // LEF gives 35089 normally and 35090 under "FB"; SEF gives the reverse. Any other value leaves
  // the id at 0 and ends in false.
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
  // The tray feature only supplies the value; its name is looked up among the options of
  // "PaperType".
  return ReadPaperValue(dataMgr, feature, value) && GetTrayTypeOptionText("PaperType", value, text, dataMgr);
}

bool GetPaperColorDisplayText(const std::string& feature, WString& text, IDataMgr* dataMgr) {
  text.clear();
  std::string value;
  if (!ReadPaperValue(dataMgr, feature, value)) return false;
  if (value.rfind("Custom", 0) == 0 && GetCustomOptionName(dataMgr, value, text)) return true;
  if (!GetOptionDisplayNameString(*dataMgr, "PaperColor", value, text) || text == W("unknown")) {
    text.clear();
    return false;
  }
  return true;
}

void CollectSharedTrayPaperNames(WString& text, IDataMgr* dataMgr) {
  text.clear();
  std::list<std::string> options;
  if (dataMgr == nullptr || FAILED(GetOptionNameList(*dataMgr, "InputBin", options, 0))) return;
  std::set<std::string> hidden;
  CCstOptionsInfo states;
  // If the states cannot be collected, no tray is treated as hidden.
  if (dataMgr->CollectOptionStates(0, 0, "InputBin", states))
    for (const CstOptionEntry& entry : states.GetList())
      if (entry.code == CST_HIDE) hidden.insert(entry.option);
  std::map<WString, int> counts;
  DWORD tray = 1;
  for (const std::string& option : options) {
    // The automatic and hidden entries are passed over before the counter moves, so they take no
    // tray number.
    if (option == "Auto" || option == "Auto_Type_Color" || hidden.count(option) != 0) continue;
    // Bypass adds no name but still takes a number: for Auto, Tray1, Bypass, Tray2 the counter
    // gives Tray1 1, Bypass 2 and Tray2 3.
    if (option != "Bypass") {
      const std::string feature = "PaperSize_Tray" + std::to_string(MapTrayIndexForComposition(dataMgr, tray));
      std::string value;
      WString name;
      if (SUCCEEDED(dataMgr->GetOptionString(feature, value)) && !IsCustomSizeValue(value) &&
          GetOptionDisplayNameString(*dataMgr, "PaperSize", value, name) && name != W("unknown")) {
        // Names are counted in their short form, the same form ChooseTraySizeName later searches
        // for.
        RemoveBracketedPart(name, kPaperSizeBracketsString, dataMgr, 0);
        ++counts[name];
      }
    }
    ++tray;
  }
  // Each name brings both of its bars, so two shared names give "|A4||A5|" and either can be found
  // on its own.
  for (const auto& [name, count] : counts)
    if (count > 1) text += W("|") + name + W("|");
}

}  // namespace Otpf
