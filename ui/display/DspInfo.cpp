/*
 * Holds what a control shows for one printer feature and carries it to and from the settings.
 * Create picks the class from the feature's description; UpdateAll then names the feature, takes
 * its state from the constraint handler and refreshes the option states. ReadValue copies the
 * setting into the object and WriteValue stores it back, while SelectByCtrlIndex and SetNumber
 * handle a user's choice, usually through the constraint rules. Control positions count shown
 * options and m_selIndex counts all of them, so the two must be converted. Most methods return
 * whether something changed, and a failed access often reads as no change.
 */
#include "ui/display/DspInfo.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iterator>
#include <list>
#include <memory>
#include <utility>

#include "pal/base/utf.h"
#include "pf/constraint/CstHandler.h"
#include "pf/constraint/CstStateInfo.h"
#include "pf/ddm/DeviceSettingServices.h"
#include "pf/model/CustomizeInfo.h"
#include "pf/model/DataQueries.h"
#include "pf/model/FinishingDecisions.h"
#include "pf/model/PaperInfo.h"
#include "ui/display/DecimalText.h"

namespace Otpf {
namespace {

// Decimal reading as the description's integer attributes need it: a
// leading sign, then digits up to the first other character; no number
// reads as 0.
int ReadDecimal(const std::string& text) {
  // Numbers too large for an int stop at its limits instead of wrapping: "99999999999" reads as
  // INT_MAX.
  const long value = std::strtol(text.c_str(), nullptr, 10);
  return static_cast<int>(std::clamp<long>(value, INT_MIN, INT_MAX));
}

// An attribute that exists but has no values counts as absent.
bool HasAttributeValue(IDataMgr* dataMgr, const std::string& feature, const char* attribute) {
  std::vector<std::string> values;
  return SUCCEEDED(dataMgr->GetFeatureAttributeValues(feature, attribute, values)) && !values.empty();
}

}  // namespace

// A code not named here keeps the state the control already has, so the caller has to pass the
// current one.
int FeatureStateForAction(DWORD code, int state) {
  switch (code) {
    case CST_NORMAL:
    case CST_SHOW: return kCtrlStateNormal;
    case CST_CHECKED: return kCtrlStateChecked;
    case CST_DIMOUT: return kCtrlStateDisabled;
    case CST_HIDE: return kCtrlStateHidden;
    default: return state;
  }
}

int OptionStateForAction(bool listed, DWORD code, int state, bool warnings, bool locked) {
  // An option no rule mentions goes back to normal whatever it was before; this is how a
  // restriction disappears once its rule stops applying.
  if (!listed) return kCtrlStateNormal;
  switch (code) {
    case CST_SILENTCHANGE: return kCtrlStateSilentChange;
    // With warnings switched off the change still happens, but is shown as a silent one. The same
    // goes for CST_SELECTIONCHANGE, while CST_SELECTION ignores the setting.
    case CST_CHANGE: return warnings ? kCtrlStateChange : kCtrlStateSilentChange;
    case CST_SELECTIONCHANGE: return warnings ? kCtrlStateSelection : kCtrlStateSilentChange;
    case CST_SELECTION: return kCtrlStateSelection;
    case CST_MARKED: return kCtrlStateMarked;
    case CST_NOTALLOW: return kCtrlStateNotAllowed;
    case CST_SHOW: return kCtrlStateNormal;
    case CST_DIMOUT: return kCtrlStateDisabled;
    // The administrator's locked choice stays on the list even when a rule
    // hides it.
    case CST_HIDE: return locked ? state : kCtrlStateHidden;
    default: return state;
  }
}

// The order of the tests decides. A feature with options is a list even if it also has
// "*MaxValue:", and "*MaxLength:" makes that list editable. Without options, "*MaxValue:" means a
// number and wins over "*MaxLength:", which means free text. With none of these the plain class
// shows just the name and state.
std::unique_ptr<CDspInfo> CDspInfo::Create(IDataMgr* dataMgr, const std::string& feature, ICstHandler* model) {
  std::list<std::string> options;
  if (SUCCEEDED(GetOptionNameList(*dataMgr, feature, options, 0)) && !options.empty()) {
    if (HasAttributeValue(dataMgr, feature, "*MaxLength:")) return std::make_unique<CDspInfo_SelectText>(dataMgr, model);
    return std::make_unique<CDspInfo_Select>(dataMgr, model);
  }
  if (HasAttributeValue(dataMgr, feature, "*MaxValue:")) return std::make_unique<CDspInfo_Value>(dataMgr, model);
  if (HasAttributeValue(dataMgr, feature, "*MaxLength:")) return std::make_unique<CDspInfo_Text>(dataMgr, model);
  return std::make_unique<CDspInfo>(dataMgr, model);
}

// A model given to the constructor takes precedence over the data manager's handler. The result
// can still be null, which callers treat as no change.
ICstHandler* CDspInfo::GetModel() const { return m_model != nullptr ? m_model : m_dataMgr->GetConstraintHandler(); }

bool CDspInfo::SetFeature(const std::string& feature) {
  if (feature == m_feature) return false;
  m_feature = feature;
  if (!GetFeatureDisplayNameString(*m_dataMgr, feature, m_valueText)) m_valueText.clear();
  // The old state must not carry over: FeatureStateForAction keeps it for codes it does not know,
  // and it belonged to another feature.
  m_state = kCtrlStateNormal;
  return true;
}

bool CDspInfo::UpdateState() {
  ICstHandler* model = GetModel();
  if (model == nullptr) return false;
  const int state = FeatureStateForAction(model->GetFeatureState(m_feature), m_state);
  return std::exchange(m_state, state) != state;
}

bool CDspInfo::UpdateAll(const std::string& feature) {
  // The feature comes first because both later steps look up m_feature. The results are kept in
  // variables since a chain of || would skip the later updates after the first change.
  const bool featureChanged = SetFeature(feature);
  const bool stateChanged = UpdateState();
  const bool optionsChanged = UpdateOptionStates();
  return featureChanged || stateChanged || optionsChanged;
}

// On failure neither output is touched, so callers set their defaults first. The length is that of
// the attribute's text, not of the number: "0100" gives value 100 and length 4.
bool CDspInfo::ReadIntAttribute(const char* attribute, int& value, int* length) {
  std::vector<std::string> values;
  if (FAILED(m_dataMgr->GetFeatureAttributeValues(m_feature, attribute, values)) || values.empty()) return false;
  value = ReadDecimal(values.front());
  if (length != nullptr) *length = static_cast<int>(values.front().size());
  return true;
}

void CDspInfo::ReadLengthLimits(int& maxLength, int& minLength) {
  maxLength = 0;
  minLength = 0;
  ReadIntAttribute("*MaxLength:", maxLength);
  ReadIntAttribute("*MinLength:", minLength);
}

// Selection ---------------------------------------------------------------------------------------

bool CDspInfo_Select::SetFeature(const std::string& feature) {
  const bool changed = CDspInfo::SetFeature(feature);
  // For an unchanged feature the options are still rebuilt, as they may depend on other settings.
  // Just a readable "NeedOptionUpdate" whose first byte is 0 prevents it; a missing attribute does
  // not.
  if (!changed) {
    DWORD type = 0;
    const BYTE* data = nullptr;
    DWORD size = 0;
    if (SUCCEEDED(m_dataMgr->GetFeatureAttribute(m_feature.c_str(), "NeedOptionUpdate", &type, &data, &size)) &&
        data != nullptr && size >= 1 && data[0] == 0)
      return false;
  }
  const bool reloaded = ReloadOptions();
  return changed || reloaded;
}

// Appends to the list it is given. An option without a display name stays in with an empty text,
// because dropping it would make its key impossible to select.
bool CDspInfo_Select::BuildOptionList(std::vector<CDspOption>& options) {
  std::list<std::string> names;
  if (FAILED(GetOptionNameList(*m_dataMgr, m_feature, names, 0))) return false;
  for (const std::string& name : names) {
    CDspOption option{name, {}, kCtrlStateNormal};
    if (!GetOptionDisplayNameString(*m_dataMgr, m_feature, name, option.text)) option.text.clear();
    options.push_back(std::move(option));
  }
  return true;
}

// States are left out of the comparison, so an equal list keeps its current states. A new list
// starts with normal ones until UpdateOptionStates runs, and m_selIndex is for ReadValue to find
// again.
bool CDspInfo_Select::ReloadOptions() {
  std::vector<CDspOption> fresh;
  if (!BuildOptionList(fresh)) return false;
  const bool same = std::equal(fresh.begin(), fresh.end(), m_options.begin(), m_options.end(),
                               [](const CDspOption& a, const CDspOption& b) { return a.key == b.key && a.text == b.text; });
  if (same) return false;
  m_options = std::move(fresh);
  return true;
}

bool CDspInfo_Select::UpdateOptionStates() {
  ICstHandler* model = GetModel();
  if (model == nullptr) return false;
  CCstOptionsInfo states;
  model->CollectOptionStates(0, 0, m_feature, states);
  IDeviceModelMgr* manager = m_dataMgr->GetDeviceModelMgr();
  const bool warnings = IsWarningDisplayShown(manager);
  CCustomizeInfo customize(manager);
  bool changed = false;
  for (CDspOption& option : m_options) {
    const auto& list = states.GetList();
    const auto entry = std::find_if(list.begin(), list.end(), [&](const CstOptionEntry& e) { return e.option == option.key; });
    const bool listed = entry != list.end();
    const DWORD code = listed ? entry->code : CST_NORMAL;
    // The lock matters just for a hidden option, so the customization is asked in that case alone.
    const bool locked = listed && code == CST_HIDE && customize.IsLockedTo(m_feature, option.key);
    const int state = OptionStateForAction(listed, code, option.state, warnings, locked);
    if (state != option.state) changed = true;
    option.state = state;
  }
  return changed;
}

// A setting that is unreadable or not in the list selects index 0. With keys A, B, C, the value
// "C" gives 2 and "X" gives 0.
bool CDspInfo_Select::ReadValue() {
  std::string current;
  if (FAILED(m_dataMgr->GetOptionString(m_feature, current))) current.clear();
  UINT index = 0;
  for (UINT i = 0; i < m_options.size(); ++i)
    if (m_options[i].key == current) {
      index = i;
      break;
    }
  return std::exchange(m_selIndex, index) != index;
}

// Compares with the stored setting, not with the last value read, so an equal value causes no
// write. If ReadValue fell back to index 0, writing stores the first option's key.
bool CDspInfo_Select::WriteValue() {
  if (m_selIndex >= m_options.size()) return false;
  std::string current;
  if (FAILED(m_dataMgr->GetOptionString(m_feature, current))) current.clear();
  const std::string& key = m_options[m_selIndex].key;
  if (key == current) return false;
  return SUCCEEDED(m_dataMgr->SetOptionString(m_feature, key));
}

bool CDspInfo_Select::SelectByCtrlIndex(CCstMessageCreator* creator, int visibleIndex) {
  const UINT index = VisibleToIndex(visibleIndex);
  // A position that names no shown option (none chosen, or past the list)
  // changes nothing rather than choosing the first option.
  if (index >= m_options.size() || index == m_selIndex) return false;
  // The new index is in place before the constraint action runs, and it stays there even when the
  // action reports false.
  m_selIndex = index;
  return m_dataMgr->ExecuteConstraintAction(m_feature, m_options[index].key, GetModel(), creator);
}

// Returns a reference, so an index past the end needs a member to refer to; a local empty string
// would be gone on return.
const std::string& CDspInfo_Select::GetOptionKey(UINT index) const {
  return index < m_options.size() ? m_options[index].key : m_emptyKey;
}
const WString& CDspInfo_Select::GetOptionText(UINT index) const {
  return index < m_options.size() ? m_options[index].text : m_emptyText;
}

WString CustomSizeOptionText(IDataMgr& dataMgr, const std::string& option, const WString& displayText,
                             const std::string& widthFeature, const std::string& lengthFeature) {
  if (option != "SpecifySize") return displayText;
  LONG width = 0;
  LONG length = 0;
  // Both sizes are needed. If either cannot be read, the text is returned with its placeholders as
  // they are.
  if (FAILED(GetOptionInt(dataMgr, widthFeature, width)) || FAILED(GetOptionInt(dataMgr, lengthFeature, length)))
    return displayText;
  // Tenths of a millimetre, shown in whole millimetres.
  const std::vector<WString> sizes{pal::utf::ToUtf16(std::to_string(width / 10)),
                                   pal::utf::ToUtf16(std::to_string(length / 10))};
  WString text;
  // The division drops the remainder: a width of 2159 appears as "215". When the substitution
  // fails, the original text is used.
  if (!SubstitutePlaceholders(displayText, sizes, 255, text)) return displayText;
  return text;
}

namespace {

// The option's text, a custom size's with its width and length filled in
// (kept in `cache`, which the returned reference may name).
const WString& SizedOptionText(const CDspInfo_Select& info, IDataMgr& dataMgr, UINT index, const char* widthFeature,
                               const char* lengthFeature, WString& cache) {
  // The class is named explicitly because the callers are themselves overrides of GetOptionText; a
  // virtual call would come straight back here and never end.
  const WString& text = info.CDspInfo_Select::GetOptionText(index);
  if (info.GetOptionKey(index) != "SpecifySize") return text;
  cache = CustomSizeOptionText(dataMgr, "SpecifySize", text, widthFeature, lengthFeature);
  return cache;
}

}  // namespace

// For a custom size the returned reference names m_customSizeText, which the next such call
// overwrites. Copy the text if it has to last longer.
const WString& CDspInfo_PaperSize::GetOptionText(UINT index) const {
  return SizedOptionText(*this, *m_dataMgr, index, "CustomPageWidth", "CustomPageLength", m_customSizeText);
}

// Same as for the paper size, but with the width and length features that start with "SP".
const WString& CDspInfo_SPPaper::GetOptionText(UINT index) const {
  return SizedOptionText(*this, *m_dataMgr, index, "SPCustomPageWidth", "SPCustomPageLength", m_customSizeText);
}

const WString& CDspInfo_NoChange::GetOptionText(UINT index) const {
  return SizedOptionText(*this, *m_dataMgr, index, "SPCustomPageWidth", "SPCustomPageLength", m_customSizeText);
}

bool CDspInfo_NoChange::SetFeature(const std::string& feature) {
  // The flag is named before the options are built: the entry stands for it.
  m_noChangeFeature = feature + "NoChange";
  return CDspInfo_Select::SetFeature(feature);
}

bool CDspInfo_NoChange::BuildOptionList(std::vector<CDspOption>& options) {
  std::vector<CDspOption> own;
  if (!CDspInfo_Select::BuildOptionList(own)) return false;
  CDspOption entry{"NoChange", {}, kCtrlStateNormal};
  if (!m_dataMgr->LoadDescriptionString(kNoChangeEntryString, entry.text)) entry.text.clear();
  // The entry has to be at index 0, which ReadValue, WriteValue and SelectByCtrlIndex test for.
  // The feature's own options move up by one: its first option is index 1 here.
  options.push_back(std::move(entry));
  options.insert(options.end(), std::make_move_iterator(own.begin()), std::make_move_iterator(own.end()));
  return true;
}

// A flag that cannot be read counts as not set, so the feature's own value is shown.
bool CDspInfo_NoChange::IsNoChangeOn() const {
  std::string flag;
  return SUCCEEDED(m_dataMgr->GetOptionString(m_noChangeFeature, flag)) && flag == "On";
}

// The flag outranks the value: while it is "On", index 0 is selected no matter what the feature
// itself is set to.
bool CDspInfo_NoChange::ReadValue() {
  if (IsNoChangeOn()) return std::exchange(m_selIndex, 0u) != 0;
  return CDspInfo_Select::ReadValue();
}

bool CDspInfo_NoChange::SelectByCtrlIndex(CCstMessageCreator* creator, int visibleIndex) {
  const UINT index = VisibleToIndex(visibleIndex);
  if (index >= m_options.size() || index == m_selIndex) return false;
  if (index == 0) {
    // The feature keeps its value; the next read selects the entry.
    m_dataMgr->SetOptionString(m_noChangeFeature, "On");
    return true;
  }
  // The flag goes down before the base class runs the constraint action, so whatever the action
  // reads already finds it "Off".
  m_dataMgr->SetOptionString(m_noChangeFeature, "Off");
  return CDspInfo_Select::SelectByCtrlIndex(creator, visibleIndex);
}

bool CDspInfo_NoChange::WriteValue() {
  if (m_selIndex == 0) {
    // "NoChange" is no option of the feature: with the flag up already there
    // is nothing to write.
    if (IsNoChangeOn()) return false;
    return SUCCEEDED(m_dataMgr->SetOptionString(m_noChangeFeature, "On"));
  }
  // Lowering the flag is a change by itself. If the feature already holds the chosen key, the base
  // write returns false, but the setting as a whole is no longer "NoChange".
  const bool lowered = IsNoChangeOn() && SUCCEEDED(m_dataMgr->SetOptionString(m_noChangeFeature, "Off"));
  const bool written = CDspInfo_Select::WriteValue();
  return lowered || written;
}
int CDspInfo_Select::GetOptionState(UINT index) const {
  return index < m_options.size() ? m_options[index].state : kCtrlStateNormal;
}

// Counts the shown options among the first `count`, which turns an option index into a control
// position. With states normal, hidden, normal, index 2 gives position 1. A count beyond the list
// is cut to its size.
UINT CDspInfo_Select::CountVisibleOptions(UINT count) const {
  const auto end = m_options.begin() + std::min<size_t>(count, m_options.size());
  return static_cast<UINT>(
      std::count_if(m_options.begin(), end, [](const CDspOption& o) { return o.state != kCtrlStateHidden; }));
}

// The reverse of CountVisibleOptions: with states normal, hidden, normal, position 1 gives index
// 2. A position that names nothing gives the list's size, so callers must check the result before
// using it.
UINT CDspInfo_Select::VisibleToIndex(int visibleIndex) const {
  const UINT none = static_cast<UINT>(m_options.size());
  if (visibleIndex < 0) return none;
  int seen = 0;
  for (UINT i = 0; i < m_options.size(); ++i) {
    if (m_options[i].state == kCtrlStateHidden) continue;
    if (seen++ == visibleIndex) return i;
  }
  return none;
}

// No match also gives 0, so the caller cannot tell it from a match with the first option.
UINT CDspInfo_Select::FindOptionByText(const WString& text) const {
  for (UINT i = 0; i < m_options.size(); ++i)
    if (m_options[i].text == text) return i;
  return 0;
}

// Searches onward from the selection and wraps round: with four options and index 3 selected it
// tries 0, 1 and 2. If none qualifies, the current index is returned.
UINT CDspInfo_Select::NextSelectableOption() const {
  const size_t count = m_options.size();
  for (size_t step = 1; step < count; ++step) {
    const size_t i = (m_selIndex + step) % count;
    // A range test, so it depends on the numeric order of the state constants. A new state placed
    // between these two would become selectable here.
    if (m_options[i].state >= kCtrlStateNormal && m_options[i].state <= kCtrlStateSelection) return static_cast<UINT>(i);
  }
  return m_selIndex;
}

void CDspInfo_Select::AddOption(const std::string& key, const WString& text, int state) {
  m_options.push_back({key, text, state});
}

void CDspInfo_Select::ClearOptions() {
  if (m_options.empty()) return;
  m_options.clear();
  m_selIndex = 0;
}

// Text ---------------------------------------------------------------------------------------------

bool CDspInfo_Text::ReadValue() {
  WString text;
  // A failed read keeps the last text, unlike in the selection classes, where it moves the index
  // to 0.
  if (FAILED(GetOptionWide(*m_dataMgr, m_feature, text))) return false;
  if (text == m_text) return false;
  m_text = std::move(text);
  return true;
}

// Number -------------------------------------------------------------------------------------------

bool CDspInfo_Value::SetFeature(const std::string& feature) {
  if (!CDspInfo::SetFeature(feature)) return false;
  // Limits of the previous feature must go first, since ReadIntAttribute leaves its outputs alone
  // when an attribute is missing.
  m_maxValue = 0;
  m_minValue = 0;
  m_minLength = 1;
  m_maxLength = 1;
  ReadIntAttribute("*MaxValue:", m_maxValue, &m_maxLength);
  int minLength = 0;
  // The field must hold the longer of the two limits as text. With a maximum of "999" and a
  // minimum of "-1000", m_maxLength is 5, the sign included.
  if (ReadIntAttribute("*MinValue:", m_minValue, &minLength)) m_maxLength = std::max(m_maxLength, minLength);
  return true;
}

bool CDspInfo_Value::ReadValue() {
  LONG number = 0;
  if (FAILED(GetOptionInt(*m_dataMgr, m_feature, number))) return false;
  return std::exchange(m_number, static_cast<int>(number)) != number;
}

bool CDspInfo_Value::WriteValue() {
  LONG current = 0;
  // A current value that cannot be read does not stop the write; just a readable, equal one does.
  if (SUCCEEDED(GetOptionInt(*m_dataMgr, m_feature, current)) && current == m_number) return false;
  return SUCCEEDED(SetOptionInt(*m_dataMgr, m_feature, m_number));
}

bool CDspInfo_Value::SetNumber(CCstMessageCreator* creator, int number) {
  if (number == m_number) return false;
  // The number is stored before the action runs and is not taken back if that reports false. No
  // limits are checked here, so the caller has to keep to them.
  m_number = number;
  return ExecuteConstraintActionInt(*m_dataMgr, m_feature, number, GetModel(), creator);
}

// Separator pages ------------------------------------------------------------------------------------

namespace {

// The size comes from the header's constant, and the names must fill it: a missing one would be a
// null pointer, from which the constructor would build a string. Their order is the order in which
// pages are read and written.
constexpr const char* kSeparatorLocations[kSeparatorLocationCount] = {
    "SeparatorLocation01", "SeparatorLocation02", "SeparatorLocation03", "SeparatorLocation04",
    "SeparatorLocation05", "SeparatorLocation06", "SeparatorLocation07", "SeparatorLocation08",
    "SeparatorLocation09", "SeparatorLocation10", "SeparatorLocation11", "SeparatorLocation12",
    "SeparatorLocation13", "SeparatorLocation14", "SeparatorLocation15", "SeparatorLocation16",
    "SeparatorLocation17", "SeparatorLocation18", "SeparatorLocation19", "SeparatorLocation20"};

constexpr int kFirstSeparatorPage = 2;
constexpr int kLastSeparatorPage = 9999;
// More digits than the last page has can only be out of range; read as a
// number they could wrap back into it.
constexpr size_t kMaxSeparatorPageDigits = 4;

}  // namespace

// Takes page numbers separated by commas and ignores empty places: "3,,0012" gives 3 and 12.
// Numbers are kept in the typed order, duplicates included. Empty text is valid and gives no
// pages. After an error, `pages` may hold the numbers read so far, so use it just when the result
// is kSeparatorLineValid.
int ParseSeparatorLine(const WString& text, std::vector<int>& pages) {
  pages.clear();
  if (text.empty()) return kSeparatorLineValid;
  for (const WCHAR c : text)
    if ((c < u'0' || c > u'9') && c != u',') return kSeparatorLineBadCharacter;
  if (text.find_first_not_of(u',') == WString::npos) return kSeparatorLineCommasOnly;
  size_t start = 0;
  // Using <= lets a trailing comma end in one last empty place, which is skipped. After the last
  // number, start is one past the size and the loop stops.
  while (start <= text.size()) {
    size_t end = text.find(u',', start);
    if (end == WString::npos) end = text.size();
    const size_t length = end - start;
    if (length > 0) {
      size_t first = start;
      // Leading zeros add nothing to a page number.
      while (first + 1 < end && text[first] == u'0') ++first;
      // At least one digit is always left after the zeros, so "000" reads as 0 and fails the range
      // test below.
      if (end - first > kMaxSeparatorPageDigits) return kSeparatorLineOutOfRange;
      int page = 0;
      for (size_t i = first; i < end; ++i) page = page * 10 + (text[i] - u'0');
      if (page < kFirstSeparatorPage || page > kLastSeparatorPage) return kSeparatorLineOutOfRange;
      pages.push_back(page);
    }
    start = end + 1;
  }
  return pages.size() > kSeparatorLocationCount ? kSeparatorLineTooMany : kSeparatorLineValid;
}

// Passes no model, so GetModel uses the data manager's constraint handler.
CDspInfo_SeparatorLocations::CDspInfo_SeparatorLocations(IDataMgr* dataMgr, CCtrlBase* owner)
    : CDspInfo_Text(dataMgr, nullptr), m_locations(std::begin(kSeparatorLocations), std::end(kSeparatorLocations)),
      m_owner(owner) {}

CDspInfo_SeparatorLocations::~CDspInfo_SeparatorLocations() = default;

WString CDspInfo_SeparatorLocations::LineFromModel() {
  std::string line;
  for (const std::string& location : m_locations) {
    LONG page = 0;
    // Zero marks an unused location. Gaps close up in the text: 3, 0, 7 reads as "3,7".
    if (FAILED(GetOptionInt(*m_dataMgr, location, page)) || page == 0) continue;
    if (!line.empty()) line += ',';
    line += std::to_string(page);
  }
  return pal::utf::ToUtf16(line);
}

// Text already present is kept while the model has pages, so a line in the user's own spelling,
// such as "9,3", is not replaced by the stored order. The model's line is taken when the text is
// empty, and a model without pages clears it.
bool CDspInfo_SeparatorLocations::ReadValue() {
  const WString line = LineFromModel();
  if (line.empty()) m_text.clear();
  if (!m_text.empty()) return false;
  m_text = line;
  return true;
}

bool CDspInfo_SeparatorLocations::WriteValue() {
  std::vector<int> pages;
  // Checked before the first write, so an invalid line leaves all locations as they are.
  if (ParseSeparatorLine(m_text, pages) != kSeparatorLineValid) return false;
  std::sort(pages.begin(), pages.end());
  // Each location is written, the unused ones as 0, or pages of a longer earlier line would
  // remain. "9,3" stores 3 and 9 in the first two and clears the others.
  for (size_t i = 0; i < m_locations.size(); ++i)
    SetOptionInt(*m_dataMgr, m_locations[i], i < pages.size() ? pages[i] : 0);
  return true;
}

// Booklet trim ---------------------------------------------------------------------------------------

bool ReadBookletLongEdge(IDataMgr& dataMgr, LONG& edge) {
  std::string trim;
  if (FAILED(dataMgr.GetOptionString("BookletTrim", trim))) return false;
  // With trimming "Off" the edge comes directly from a setting, and no paper is looked up.
  if (trim == "Off") return SUCCEEDED(GetOptionInt(dataMgr, "TrimWidthLongEdgeSize", edge));
  std::string standard;
  std::string paper;
  // Two lookups in a row: the value of "StandardPaperSize" is itself the name of the feature that
  // holds the paper.
  if (FAILED(dataMgr.GetOptionString("StandardPaperSize", standard)) ||
      FAILED(dataMgr.GetOptionString(standard, paper)))
    return false;
  std::unique_ptr<CPaperInfo> info = CPaperInfo::Create(dataMgr.GetDeviceModelMgr(), paper);
  if (!info) return false;
  const LONG longer = std::max(info->GetPaperWidth(), info->GetPaperHeight());
  // A paper without a size has no edge to measure.
  if (longer <= 0) return false;
  // Adding 50 before dividing rounds to the nearest whole: 21590 gives 216, where plain division
  // would give 215.
  edge = (longer + 50) / 100;
  return true;
}

// Converts both ways, as taking a value from half the edge undoes itself: with edge 420, a trim of
// 10 gives a width of 200, and 200 gives 10 again. The halving drops a remainder, so edge 297
// counts as 148. Without an edge the result is 0, which looks like a real width, so a caller that
// stores it must check the edge itself.
INT32 GetBookletTrimWidth(INT32 value, IDataMgr* dataMgr) {
  LONG edge = 0;
  if (dataMgr == nullptr || !ReadBookletLongEdge(*dataMgr, edge)) return 0;
  return edge / 2 - value;
}

bool CDspInfo_TrimWidth::ReadValue() {
  LONG trim = 0;
  if (FAILED(GetOptionInt(*m_dataMgr, m_feature, trim))) return false;
  // The setting holds the trim, but m_number holds the finished width, so every read and write has
  // to convert.
  const int finished = GetBookletTrimWidth(trim, m_dataMgr);
  if (finished == m_number) return false;
  SetNumberRaw(finished);
  return true;
}

bool CDspInfo_TrimWidth::WriteValue() {
  LONG edge = 0;
  // Checked first because the conversion would return 0 for a missing edge, and that would then be
  // stored as a trim.
  if (!ReadBookletLongEdge(*m_dataMgr, edge)) return false;
  LONG trim = 0;
  if (SUCCEEDED(GetOptionInt(*m_dataMgr, m_feature, trim)) && GetBookletTrimWidth(trim, m_dataMgr) == m_number)
    return false;
  return SUCCEEDED(SetOptionInt(*m_dataMgr, m_feature, GetBookletTrimWidth(m_number, m_dataMgr)));
}

// The widest trim leaves the narrowest booklet.
int CDspInfo_TrimWidth::GetMaxValue() const { return GetBookletTrimWidth(m_minValue, m_dataMgr); }
// The limits change places in the conversion. For edge 420 and trims from 0 to 20, the width runs
// from 190 to 210.
int CDspInfo_TrimWidth::GetMinValue() const { return GetBookletTrimWidth(m_maxValue, m_dataMgr); }

// Editable list -------------------------------------------------------------------------------------

bool CDspInfo_SelectText::ReadValue() {
  m_selIndex = GetOptionCount();
  WString text;
  if (FAILED(GetOptionWide(*m_dataMgr, m_feature, text))) return false;
  if (text == m_text) return false;
  m_text = std::move(text);
  m_selIndex = GetOptionCount();
  // An index equal to the option count stands for typed text that matches no option. Of several
  // options with the same text, the first is taken.
  for (UINT i = 0; i < m_options.size(); ++i)
    if (m_options[i].text == m_text) {
      m_selIndex = i;
      break;
    }
  return true;
}

}  // namespace Otpf

namespace Otpf {

// Margins ------------------------------------------------------------------------------------------

CDspInfo_Margins::~CDspInfo_Margins() = default;

// Maps each side to the one that takes its place on a turned page: a name ending in "Top" then
// ends in "Left". Whatever follows the side's word is dropped, so the side has to come last. A
// name without a side is returned unchanged.
std::string CDspInfo_Margins::TurnedSide(const std::string& feature) {
  static constexpr std::pair<const char*, const char*> kTurns[] = {
      {"Bottom", "Right"}, {"Left", "Bottom"}, {"Right", "Top"}, {"Top", "Left"}};
  for (const auto& [side, turned] : kTurns) {
    const size_t at = feature.find(side);
    if (at != std::string::npos) return feature.substr(0, at) + turned;
  }
  return feature;
}

bool CDspInfo_Margins::UpdateAll(const std::string& feature) {
  // Two names are in play: the value and state come from the turned feature, while the label keeps
  // the name asked for. An orientation that cannot be read is handled like landscape.
  m_keptName = feature;
  std::string orientation;
  const bool portrait = SUCCEEDED(m_dataMgr->GetOptionString("Orientation", orientation)) && orientation == "Portrait";
  return CDspInfo::UpdateAll(portrait ? feature : TurnedSide(feature));
}

const WString& CDspInfo_Margins::GetValueText() const {
  // Looked up again when the name changes or the kept text is empty, so a failed lookup is retried
  // on the next call instead of being remembered.
  if (m_textName != m_keptName || m_keptText.empty()) {
    m_textName = m_keptName;
    if (m_keptName.empty() || !GetFeatureDisplayNameString(*m_dataMgr, m_keptName, m_keptText)) m_keptText.clear();
  }
  return m_keptText;
}

// The header and footer font --------------------------------------------------------------------

namespace {
namespace hffont {
constexpr UINT kDefaultFontString = 20540;
}  // namespace hffont
}  // namespace

CDspInfo_HFFont::~CDspInfo_HFFont() = default;

bool CDspInfo_HFFont::SetFeature(const std::string& feature) {
  if (!CDspInfo::SetFeature(feature)) return false;
  // The builder appends, so the old feature's fonts have to go first.
  ClearOptions();
  BuildFontList();
  return true;
}

void CDspInfo_HFFont::BuildFontList() {
  const DeviceSettingServices services = GetDeviceSettingServices();
  if (!services.createFontSubstitute) return;
  std::unique_ptr<CFontSubstitute> table;
  try {
    table = services.createFontSubstitute(*m_dataMgr, m_dataMgr->GetPrinter());
  } catch (const std::exception&) {
    // A table that cannot be made is no error for the caller: the list just stays empty.
    table.reset();
  }
  if (!table) return;
  std::list<WString> names;
  if (FAILED(table->GetDeviceFontChoices(names))) names.clear();
  // The first choice is the one that substitutes nothing: no font.
  if (!names.empty()) names.pop_front();
  std::list<WString> trueType;
  // Device fonts come first, then the TrueType fonts. If one source fails, the list still gets the
  // other's names.
  if (SUCCEEDED(table->GetTrueTypeFonts(trueType))) names.splice(names.end(), trueType);
  // The keys are empty because a font is stored and found by its text; looking up a key here would
  // tell nothing.
  for (const WString& name : names) AddOption(std::string(), name, kCtrlStateNormal);
  // Called for its effect, not its result: a feature without a font gets the default one stored.
  CurrentFont();
}

// Decides the storage for both reading and writing: "Logfont" means a binary LOGFONTW, anything
// else a plain text option.
bool CDspInfo_HFFont::IsFontRecord() {
  std::vector<std::string> values;
  return SUCCEEDED(m_dataMgr->GetFeatureAttributeValues(m_feature, "*InputType:", values)) && !values.empty() &&
         values.front() == "Logfont";
}

bool CDspInfo_HFFont::ReadRecord(LOGFONTW& record) {
  record = LOGFONTW{};
  BYTE bytes[sizeof(LOGFONTW)]{};
  DWORD size = sizeof bytes;
  // A record never stored reads as no bytes: no font yet.
  if (FAILED(m_dataMgr->GetBinaryValue(m_feature.c_str(), bytes, &size)) || size != sizeof bytes) return false;
  std::memcpy(&record, bytes, sizeof record);
  // Stored bytes need not end the name with a zero. Without this, using lfFaceName as a string
  // could read past the array.
  record.lfFaceName[LF_FACESIZE - 1] = 0;
  return true;
}

// For a record, true is returned even if none is stored; the empty font then tells the caller. For
// a text option the result is that of the read.
bool CDspInfo_HFFont::ReadFont(WString& font) {
  font.clear();
  if (!IsFontRecord()) return SUCCEEDED(GetOptionWide(*m_dataMgr, m_feature, font));
  LOGFONTW record{};
  if (ReadRecord(record)) font = record.lfFaceName;
  return true;
}

bool CDspInfo_HFFont::WriteFont(const WString& font) {
  if (!IsFontRecord()) return SUCCEEDED(SetOptionWide(*m_dataMgr, m_feature, font));
  // Only the face changes: what else the record holds stays as it was.
  LOGFONTW record{};
  if (!ReadRecord(record)) record = LOGFONTW{};
  // Clearing the whole array removes the tail of a longer old name and supplies the final zero,
  // which copy does not write. Names longer than LF_FACESIZE - 1 characters are cut.
  std::fill(std::begin(record.lfFaceName), std::end(record.lfFaceName), WCHAR{0});
  font.copy(record.lfFaceName, std::min<size_t>(font.size(), LF_FACESIZE - 1));
  BYTE bytes[sizeof(LOGFONTW)]{};
  std::memcpy(bytes, &record, sizeof record);
  return SUCCEEDED(m_dataMgr->SetBinaryValue(m_feature.c_str(), bytes, sizeof bytes));
}

// Reading can also write: when no font is set and a default name is available, that name is stored
// before it is returned.
WString CDspInfo_HFFont::CurrentFont() {
  WString font;
  if (!ReadFont(font)) font.clear();
  if (font.empty() && m_dataMgr->LoadDescriptionString(hffont::kDefaultFontString, font) && !font.empty())
    WriteFont(font);
  return font;
}

bool CDspInfo_HFFont::ReadValue() {
  WString font;
  // A font that is missing or not in the list selects index 0.
  if (!ReadFont(font)) font.clear();
  UINT index = 0;
  for (UINT i = 0; i < m_options.size(); ++i)
    if (m_options[i].text == font) {
      index = i;
      break;
    }
  return std::exchange(m_selIndex, index) != index;
}

// Writes the font directly: the message creator is unused and no constraint action runs, unlike in
// the base class.
bool CDspInfo_HFFont::SelectByCtrlIndex(CCstMessageCreator*, int visibleIndex) {
  const UINT index = VisibleToIndex(visibleIndex);
  if (index >= m_options.size() || index == m_selIndex) return false;
  m_selIndex = index;
  return WriteFont(m_options[index].text);
}

}  // namespace Otpf
