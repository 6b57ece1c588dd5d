/*
 * Turns the paper loaded in the device's trays into menu items and writes a chosen item's paper
 * back to the feature settings. Build collects the listed trays into m_trays, and SetUp then adds
 * one item per entry in the same order, so a command id less the first id is an index into
 * m_trays. OnCommand relies on that match to pick the entry that ApplyTray writes. The feature
 * names are members, so the special-pages class reuses the same path by pointing them at its own
 * set; they have to be set before trays are collected, matched or applied.
 */
#include "ui/display/MenuPaperInDevice.h"

#include <algorithm>
#include <list>

#include "pal/base/utf.h"
#include "pf/constraint/CstStateInfo.h"
#include "pf/model/CstActionCode.h"
#include "pf/model/DataQueries.h"
#include "pf/model/FinishingDecisions.h"
#include "ui/display/DisplayServices.h"

namespace Otpf {
namespace {

// A state list that does not read gives an empty result, which the callers take as no option with
// that code.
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
  if (FAILED(GetOptionNameList(dataMgr, "InputBin", bins, 0))) return trays;
  const std::vector<std::string> hidden = TrayOptionsWithCode(dataMgr, "InputBin", CST_HIDE);
  DWORD count = 1;
  for (const std::string& bin : bins) {
    // A skipped bin does not advance the count, so the trays after it move down by one. With Auto,
    // Tray1, Bypass, Tray2, a hidden Tray3 and Tray4, the numbers before mapping are 1, 3 and 4. A
    // hidden Bypass is not counted either.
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
  // Nine digits bound the sum at 999,999,999 before the range check is made; longer text is
  // refused even if it only has leading zeros. On failure value keeps what it held.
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

}  // namespace

// Building ----------------------------------------------------------------------------------------

void CMenuItems_PaperInDevice::Build() {
  if (!IsBidiCommunicationEnabled(*m_dataMgr)) return;
  SetFeatureNames();
  // The shared names have to be there before the trays are collected, as MakeSizeText passes them
  // on for option sizes.
  CollectSharedTrayPaperNames(m_sharedNames, m_dataMgr);
  // Entries of an earlier build would otherwise stay in the list and keep out new ones with the
  // same text.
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

// Leaves out trays that do not read, hold undefined paper or use an option hidden by the
// constraints. Dimmed options stay in and are left to SetUp, which shows them disabled.
bool CMenuItems_PaperInDevice::CollectTrayEntries() {
  std::vector<std::string> sizes, types, colours;
  CollectOptionsWithCode(m_sizeFeature, sizes, CST_HIDE);
  CollectOptionsWithCode(m_typeFeature, types, CST_HIDE);
  CollectOptionsWithCode(m_colourFeature, colours, CST_HIDE);
  for (DWORD tray : ReportedTrayNumbers(*m_dataMgr)) {
    CTrayEntry entry;
    if (!ReadTrayEntry(tray, entry) || IsEntryRestricted(entry, sizes, types, colours)) continue;
    // Entries are compared by their shown text, not by option keywords: trays that read the same
    // in the menu give one item, which stands for the first of them.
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
    // In "*Size:215900,279400" the colon is at 5 and the comma at 12, so the width is the 6
    // characters from 6 on and the length all from 13 on. A second comma would fall into the
    // length text, which ParseMicrons then refuses.
    const size_t colon = entry.size.find(':');
    const size_t comma = entry.size.find(',');
    if (comma == std::string::npos || comma < colon) return false;
    if (!ParseMicrons(entry.size.substr(colon + 1, comma - colon - 1), entry.width) ||
        !ParseMicrons(entry.size.substr(comma + 1), entry.length))
      return false;
    // From here on a custom size goes by its option keyword, which the restriction lists,
    // MatchesTray and ApplyTray work with; the dimensions live on in width and length.
    entry.size = "SpecifySize";
  }
  WString text;
  if (MakeSizeText(entry, text)) entry.text = text;
  // Colour comes before type, as in "A4 (210x297mm), White, Plain". A part without text is left
  // out together with its separator and does not by itself drop the tray.
  for (const bool colourPart : {true, false}) {
    WString part;
    if (!(colourPart ? MakeColorText(entry.colour, part) : MakeTypeText(entry.type, part))) continue;
    if (!entry.text.empty()) entry.text += W(", ");
    entry.text += part;
  }
  return entry.size != "*Undefined" && entry.colour != "*Undefined" && entry.type != "*Undefined";
}

bool CMenuItems_PaperInDevice::MakeSizeText(const CTrayEntry& entry, WString& text) {
  if (entry.size == "SpecifySize") return FormatCustomPaperSize(entry.width, entry.length, text, m_dataMgr);
  return GetTraySizeOptionText(m_sizeFeature, entry.size, text, m_dataMgr, m_sharedNames);
}

bool CMenuItems_PaperInDevice::MakeTypeText(const std::string& type, WString& text) {
  return GetTrayTypeOptionText(m_typeFeature, type, text, m_dataMgr);
}

// A display name of "unknown" counts as no text, so the item then shows no colour.
bool CMenuItems_PaperInDevice::MakeColorText(const std::string& colour, WString& text) {
  return GetOptionDisplayNameString(*m_dataMgr, m_colourFeature, colour, text) && text != W("unknown");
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

// The checked state is added to the disabled one, so a dimmed paper that is also the current one
// shows both.
void CMenuItems_PaperInDevice::SetUp() {
  std::vector<std::string> sizes, types, colours;
  CollectOptionsWithCode(m_sizeFeature, sizes, CST_DIMOUT);
  CollectOptionsWithCode(m_typeFeature, types, CST_DIMOUT);
  CollectOptionsWithCode(m_colourFeature, colours, CST_DIMOUT);
  for (const CTrayEntry& entry : m_trays) {
    UINT state = IsEntryRestricted(entry, sizes, types, colours) ? StateToMenuState(kCtrlStateDisabled) : 0;
    if (MatchesTray(entry)) state |= StateToMenuState(kCtrlStateChecked);
    // Stopping at the first failure keeps item positions equal to m_trays positions; skipping one
    // entry would shift the ones after it.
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
  // The settings hold 0.1 mm and the entry micrometres: 215900 / 100 is 2159. ApplyTray divides
  // the same way, so a size it has set matches again even if the division drops a remainder, as
  // with 215950.
  return SUCCEEDED(GetOptionInt(*m_dataMgr, m_widthFeature, width)) &&
         SUCCEEDED(GetOptionInt(*m_dataMgr, m_lengthFeature, length)) && width == entry.width / 100 &&
         length == entry.length / 100;
}

bool CMenuItems_PaperInDevice::OnCommand(UINT commandId) {
  // The range check comes before the subtraction, which is unsigned and would wrap for an id below
  // the first one.
  if (!InRange(commandId)) return false;
  const UINT index = commandId - m_firstCommandId;
  return index < m_trays.size() && ApplyTray(m_trays[index]);
}

bool CMenuItems_PaperInDevice::ApplyTray(const CTrayEntry& entry) {
  if (entry.size == "SpecifySize") {
    SetOptionInt(*m_dataMgr, m_widthFeature, entry.width / 100);
    SetOptionInt(*m_dataMgr, m_lengthFeature, entry.length / 100);
  }
  // Size, type and colour are applied in this order, and the first that does not apply ends the
  // chain with false.
  return ApplyOption(m_sizeFeature, entry.size) && ApplyOption(m_typeFeature, entry.type) &&
         ApplyOption(m_colourFeature, entry.colour);
}

bool CMenuItems_PaperInDevice::ApplyOption(const std::string& feature, const std::string& option) {
  return m_dataMgr->ApplyConstraintAction(feature, option, m_dataMgr->GetConstraintHandler());
}

// Special pages -----------------------------------------------------------------------------------

void CMenuItems_SPPaperInDevice::SetSetNames(bool second) {
  const std::string suffix = second ? "2nd" : "";
  m_sizeFeature = "SPPaperSize" + suffix;
  m_typeFeature = "SPPaperType" + suffix;
  m_colourFeature = "SPPaperColor" + suffix;
  // A tray's custom size is the special page's, never the document's.
  m_widthFeature = "SPCustomPageWidth" + suffix;
  m_lengthFeature = "SPCustomPageLength" + suffix;
}

void CMenuItems_SPPaperInDevice::SetFeatureNames() { SetSetNames(GetName() == "MI_SPPaperInDevice2nd"); }

bool CMenuItems_SPPaperInDevice::MatchesTray(const CTrayEntry& entry) {
  for (const char* keep : {"SPPaperSizeNoChange", "SPPaperTypeNoChange", "SPPaperColorNoChange"}) {
    std::string value;
    // The three switches have no name per set, so one that is "On" unchecks the trays for both
    // sets. One that does not read counts as off.
    if (SUCCEEDED(m_dataMgr->GetOptionString(keep, value)) && value == "On") return false;
  }
  return CMenuItems_PaperInDevice::MatchesTray(entry);
}

bool CMenuItems_SPPaperInDevice::ApplyTray(const CTrayEntry& entry) {
  // A switch left "On" would keep MatchesTray from showing the chosen tray as checked.
  for (const char* keep : {"SPPaperSizeNoChange", "SPPaperTypeNoChange", "SPPaperColorNoChange"})
    m_dataMgr->SetOptionString(keep, "Off");
  const bool second = GetName() == "MI_SPPaperInDevice2nd";
  m_dataMgr->SetOptionString(second ? "SPTray8Inserter2nd" : "SPTray8Inserter", "Off");
  std::string covers;
  if (FAILED(m_dataMgr->GetOptionString("CoverOptions", covers))) return false;
  if (covers != "Both") return CMenuItems_PaperInDevice::ApplyTray(entry);
  // Front and back on the same paper: the tray's paper goes to both sets.
  m_dataMgr->SetOptionString("SPTray8Inserter", "Off");
  m_dataMgr->SetOptionString("SPTray8Inserter2nd", "Off");
  // The base ApplyTray writes to the set the names point at, so they are switched between the two
  // calls and then put back. Without the last step an entry of the first set would go on matching
  // against the second.
  SetSetNames(false);
  CMenuItems_PaperInDevice::ApplyTray(entry);
  SetSetNames(true);
  const bool applied = CMenuItems_PaperInDevice::ApplyTray(entry);
  SetSetNames(second);
  return applied;
}

}  // namespace Otpf
