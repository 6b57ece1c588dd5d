/*
 * Translates numeric finishing items into option strings and back: a get reads the current options
 * and looks up a code, a set looks up a code and writes options. The adapters share those options,
 * so a write through one item shows in reads of another; "PunchHoleInMenu" alone serves four of
 * them. Some also go through another adapter's item: the edge adapters ask the mixed-size items
 * before looking at a position, and coil punching asks the tab paper item. The margin edge works
 * on description items instead of options. Methods refuse an id that is not the adapter's own.
 */
#include "pf/ddm/DdmAdpt_Finishing.h"

#include <algorithm>
#include <array>
#include <string>

#include "pf/ddm/DdmCodeTable.h"

namespace Otpf {

namespace {

// The seven ids down to the margin edge are the ones the adapters register under; three of them
// (0x550, 0x156, 0x157) are also read or written by a neighbouring adapter through ReadItem and
// WriteItem.
constexpr WORD kPunchHoles = 0x1BD;
constexpr WORD kTabCoilPunch = 0x550;
constexpr WORD kMixStaple = 0x156;
constexpr WORD kMixPunch = 0x157;
constexpr WORD kPunchEdge = 0x158;
constexpr WORD kStapleEdge = 0x146;
constexpr WORD kMarginEdge = 0x145;
// Description items behind the margin edge.
constexpr WORD kOrientationItem = 0x7;
constexpr WORD kBindingMarginItem = 0x10B;
constexpr WORD kDuplexItem = 0x127;

constexpr char kPunchFeature[] = "PunchHoleInMenu";
constexpr char kStapleFeature[] = "StapleInMenu";
// Only read here: it decides whether the mixed-size items report anything but 0.
constexpr char kMixSizeFeature[] = "EnableMixSizePrint";

// Neither mixed-size code is in kStapleCodes, so a setter has to test for them before it calls
// FindStapleCode, which would return null.
constexpr LONG kMixedOneStaple = 1542;  // 0x0606
constexpr LONG kMixedTwoStaples = 1799;  // 0x0707

// Reading is many to one: "None" shares 0 with two holes, and both coil options share 3. The
// difference is visible through items 0x158 (0 for "None") and 0x550 (1 for tab coil).
constexpr DdmOptionValue kHolesRead[] = {
    {"None", 0}, {"2Hole", 0}, {"4Hole", 1}, {"3Hole", 2}, {"CoilPunch", 3}, {"CoilPunchTab", 3},
};
// Writing needs one option per code, so "None" is left out and code 3 is handled apart, where item
// 0x550 picks between the two coil options.
constexpr DdmOptionValue kHolesWrite[] = {{"2Hole", 0}, {"4Hole", 1}, {"3Hole", 2}};
constexpr LONG kCoilHoles = 3;

// One staple-edge code: the "StapleInMenu" option and the position feature
// and option it stands for.
struct StapleCode {
  LONG code;
  const char* menu;
  // Not implied by the menu's name: the four-staple rows use "2Staple" as well.
  const char* positionFeature;
  const char* position;
};
// Codes are unique, and so is each pair of menu and position, which lets the table be searched
// both ways. A four-staple code is the two-staple code of the same position plus 0x0808: 771
// (0x0303) becomes 2827 (0x0B0B).
constexpr StapleCode kStapleCodes[] = {
    {774, "Staple1", "1Staple", "P_TL_L_TL"},  {259, "Staple1", "1Staple", "P_TL_L_TR"},
    {515, "Staple1", "1Staple", "P_BL_L_TL"},  {260, "Staple1", "1Staple", "P_TR_L_BR"},
    {516, "Staple1", "1Staple", "P_BR_L_BL"},  {771, "Staple2", "2Staple", "P_L_L_T"},
    {257, "Staple2", "2Staple", "P_T_L_R"},    {514, "Staple2", "2Staple", "P_B_L_L"},
    {1028, "Staple2", "2Staple", "P_R_L_B"},   {2827, "Staple4", "2Staple", "P_L_L_T"},
    {2313, "Staple4", "2Staple", "P_T_L_R"},   {2570, "Staple4", "2Staple", "P_B_L_L"},
    {3084, "Staple4", "2Staple", "P_R_L_B"},
};
// The code of a stapling whose position option is none of the table's.
constexpr DdmOptionValue kStapleOtherPosition[] = {{"Staple1", 516}, {"Staple2", 1028}, {"Staple4", 3084}};

// Evaluated at compile time, so a mistyped two- or four-staple code stops the build. 771 is 0x0303
// and passes; a single staple such as 774 (0x0306) is exempt because its bytes differ by design of
// the code.
constexpr bool StapleCodesMatchTheirBytes() {
  for (const StapleCode& c : kStapleCodes) {
    const std::string_view menu = c.menu;
    // Two and four staples lie along one edge: both bytes name it.
    if (menu != "Staple1" && (c.code >> 8) != (c.code & 0xFF)) return false;
  }
  return true;
}
static_assert(StapleCodesMatchTheirBytes());

// Returns a pointer into the constant table, or null for a code without a row, which includes 0
// and the two mixed-size codes.
const StapleCode* FindStapleCode(LONG code) {
  const auto it = std::find_if(std::begin(kStapleCodes), std::end(kStapleCodes),
                               [&](const StapleCode& c) { return c.code == code; });
  return it != std::end(kStapleCodes) ? &*it : nullptr;
}

// The position alone is ambiguous: "P_L_L_T" means 771 under "Staple2" and 2827 under "Staple4",
// so the menu has to match too.
const StapleCode* FindStaplePosition(std::string_view menu, std::string_view position) {
  const auto it = std::find_if(std::begin(kStapleCodes), std::end(kStapleCodes),
                               [&](const StapleCode& c) { return menu == c.menu && position == c.position; });
  return it != std::end(kStapleCodes) ? &*it : nullptr;
}

// The punch edge follows the two-staple position.
constexpr char kPunchEdgeMenu[] = "Staple2";

// The order is the order callers receive. The mixed-size codes are missing because GetValueList
// adds them last, after the optional four-staple codes.
constexpr LONG kStapleEdgeList[] = {0, 774, 259, 260, 516, 515, 257, 514, 771, 1028};
constexpr LONG kFourStapleEdgeList[] = {2313, 2570, 2827, 3084};
constexpr LONG kPunchEdgeList[] = {0, 257, 514, 771, 1028, kMixedOneStaple};

// Item 0x10B's code -> the margin edge.
constexpr LONG kMarginEdgeOfCode[] = {0, 3, 4, 3, 2, 1, 1, 4, 2};

// The margin rule rows: orientation (item 7), duplex class (item 0x127),
// the code for the new edge 1 to 4.
struct MarginRule {
  LONG orientation;
  std::array<LONG, 4> duplexClass;  // 0 pads
  // Indexed by edge minus 1, as edge 0 has no entry.
  std::array<LONG, 4> codes;
};
// The two classes have no value in common, so at most one rule matches a pair of orientation and
// duplex value.
constexpr std::array<LONG, 4> kDuplexClassA{1, 4, 9, 16};
constexpr std::array<LONG, 4> kDuplexClassB{2, 8, 32, 0};
// Changing the orientation swaps the code sets of the two classes. For example, orientation 1 with
// duplex 4 falls in class A and edge 2 gives code 8; orientation 2 with duplex 8 falls in class B
// and edge 2 gives 8 as well.
constexpr MarginRule kMarginRules[] = {
    {1, kDuplexClassA, {6, 8, 1, 2}},
    {1, kDuplexClassB, {5, 4, 3, 7}},
    {2, kDuplexClassA, {5, 4, 3, 7}},
    {2, kDuplexClassB, {6, 8, 1, 2}},
};

// Every code a rule writes reads back as the edge it was written for.
constexpr bool MarginRulesReadBack() {
  for (const MarginRule& rule : kMarginRules) {
    for (size_t edge = 0; edge < rule.codes.size(); ++edge) {
      // A rule code beyond the end of kMarginEdgeOfCode also stops the build, since a constant
      // expression may not index outside an array.
      if (kMarginEdgeOfCode[rule.codes[edge]] != static_cast<LONG>(edge) + 1) return false;
    }
  }
  return true;
}
static_assert(MarginRulesReadBack());

// Adds to the end and clears nothing, so lists can be built from several parts.
void Append(std::vector<LONG>& values, std::span<const LONG> list) { values.insert(values.end(), list.begin(), list.end()); }

}  // namespace

// ---------------------------------------------------------------------------------------------

CDdmAdpt_PunchHoleSetting::CDdmAdpt_PunchHoleSetting(IDeviceModelMgr* manager)
    : CDdmSingleItemAdapter(manager, kDdmPickOne, 4, kPunchHoles) {}

// The result is stored only after the option was found in kHolesRead; on failure the caller's
// variable keeps its old value.
HRESULT CDdmAdpt_PunchHoleSetting::GetValue(const DEVMODEW* devmode, DWORD size, WORD id, LONG* value) {
  std::string option;
  if (id != Id() || value == nullptr || FAILED(ReadOption(devmode, size, kPunchFeature, option))) return E_FAIL;
  const DdmOptionValue* entry = FindDdmOption(kHolesRead, option);
  if (entry == nullptr) return E_FAIL;
  *value = entry->value;
  return S_OK;
}

HRESULT CDdmAdpt_PunchHoleSetting::SetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG value) {
  if (id != Id()) return E_FAIL;
  const char* option = nullptr;
  if (const DdmOptionValue* entry = FindDdmValue(kHolesWrite, value)) {
    option = entry->option;
  } else if (value == kCoilHoles) {
    // Code 3 does not say which coil option is meant, so the current state of item 0x550 decides.
    // With "CoilPunchTab" selected the item reads 1 and the tab option is kept; with "2Hole" it
    // reads 0 and "CoilPunch" is chosen.
    LONG tab = 0;
    if (FAILED(ReadItem(devmode, size, kTabCoilPunch, &tab))) return E_FAIL;
    option = tab != 0 ? "CoilPunchTab" : "CoilPunch";
  } else {
    return E_FAIL;
  }
  WriteOption(devmode, size, kPunchFeature, option);
  return S_OK;
}

bool CDdmAdpt_PunchHoleSetting::GetValueList(WORD id, std::vector<LONG>& values) {
  if (id != Id()) return false;
  Append(values, std::array<LONG, 3>{0, 2, 1});
  return true;
}

CDdmAdpt_UseTabCoatPaper::CDdmAdpt_UseTabCoatPaper(IDeviceModelMgr* manager)
    : CDdmSingleItemAdapter(manager, kDdmInteger, 4, kTabCoilPunch) {}

// Any readable option other than "CoilPunchTab" gives 0, "None" included; only an unreadable
// feature fails.
HRESULT CDdmAdpt_UseTabCoatPaper::GetValue(const DEVMODEW* devmode, DWORD size, WORD id, LONG* value) {
  std::string option;
  if (id != Id() || value == nullptr || FAILED(ReadOption(devmode, size, kPunchFeature, option))) return E_FAIL;
  *value = option == "CoilPunchTab" ? 1 : 0;
  return S_OK;
}

HRESULT CDdmAdpt_UseTabCoatPaper::SetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG value) {
  if (id != Id()) return E_FAIL;
  // Turning it on replaces whatever punching was selected. Every value other than 1 is handled as
  // off below.
  if (value == 1) return WriteOption(devmode, size, kPunchFeature, "CoilPunchTab");
  // Off turns tab coil punching into plain coil punching; other punching
  // stays.
  LONG current = 0;
  if (FAILED(GetValue(devmode, size, id, &current))) return E_FAIL;
  return current == 1 ? WriteOption(devmode, size, kPunchFeature, "CoilPunch") : S_OK;
}

bool CDdmAdpt_UseTabCoatPaper::GetValueList(WORD id, std::vector<LONG>& values) {
  if (id != Id()) return false;
  Append(values, std::array<LONG, 2>{0, 1});
  return true;
}

CDdmAdpt_MixStaple::CDdmAdpt_MixStaple(IDeviceModelMgr* manager)
    : CDdmSingleItemAdapter(manager, kDdmPickOne, 4, kMixStaple) {}

// Does not fail for an unreadable option: the 0 stored first stands unless mixed sizes are on and
// the staple menu can be read. Options other than "Staple1" and "Off" count as two staples, so
// "Staple4" gives 2.
HRESULT CDdmAdpt_MixStaple::GetValue(const DEVMODEW* devmode, DWORD size, WORD id, LONG* value) {
  if (id != Id() || value == nullptr) return E_FAIL;
  *value = 0;
  std::string mixed;
  std::string staple;
  if (SUCCEEDED(ReadOption(devmode, size, kMixSizeFeature, mixed)) && mixed == "True" &&
      SUCCEEDED(ReadOption(devmode, size, kStapleFeature, staple))) {
    *value = staple == "Staple1" ? 1 : staple == "Off" ? 0 : 2;
  }
  return S_OK;
}

HRESULT CDdmAdpt_MixStaple::SetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG value) {
  if (id != Id()) return E_FAIL;
  // Changes the staple menu only and leaves "EnableMixSizePrint" as it is, so a 1 or 2 written
  // here reads back as 0 while mixed sizes are off.
  WriteOption(devmode, size, kStapleFeature, value == 1 ? "Staple1" : value == 2 ? "Staple2" : "Off");
  return S_OK;
}

bool CDdmAdpt_MixStaple::GetValueList(WORD id, std::vector<LONG>& values) {
  if (id != Id()) return false;
  Append(values, std::array<LONG, 3>{0, 1, 2});
  return true;
}

CDdmAdpt_MixPunch::CDdmAdpt_MixPunch(IDeviceModelMgr* manager)
    : CDdmSingleItemAdapter(manager, kDdmPickOne, 4, kMixPunch) {}

// Stricter than the mixed staple item: an unreadable mixed-size option fails, and so does an
// unreadable punch option once mixed sizes are on.
HRESULT CDdmAdpt_MixPunch::GetValue(const DEVMODEW* devmode, DWORD size, WORD id, LONG* value) {
  std::string mixed;
  if (id != Id() || value == nullptr || FAILED(ReadOption(devmode, size, kMixSizeFeature, mixed))) return E_FAIL;
  if (mixed != "True") {
    *value = 0;
    return S_OK;
  }
  std::string punch;
  if (FAILED(ReadOption(devmode, size, kPunchFeature, punch))) return E_FAIL;
  *value = punch == "None" ? 0 : 1;
  return S_OK;
}

HRESULT CDdmAdpt_MixPunch::SetValue(DEVMODEW*, DWORD, WORD id, LONG) { return id == Id() ? S_OK : E_FAIL; }

bool CDdmAdpt_MixPunch::GetValueList(WORD id, std::vector<LONG>& values) {
  if (id != Id()) return false;
  Append(values, std::array<LONG, 2>{0, 1});
  return true;
}

CDdmAdpt_PunchEdge::CDdmAdpt_PunchEdge(IDeviceModelMgr* manager)
    : CDdmSingleItemAdapter(manager, kDdmPickOne, 4, kPunchEdge) {}

// The checks run from general to specific: no punching gives 0, mixed-size punching gives 1542,
// and only then does the position count. A failed read in the first two steps just moves on to the
// next; the position read has to succeed.
HRESULT CDdmAdpt_PunchEdge::GetValue(const DEVMODEW* devmode, DWORD size, WORD id, LONG* value) {
  if (id != Id() || value == nullptr) return E_FAIL;
  std::string punch;
  if (SUCCEEDED(ReadOption(devmode, size, kPunchFeature, punch)) && punch == "None") {
    *value = 0;
    return S_OK;
  }
  LONG mixed = 0;
  if (SUCCEEDED(ReadItem(devmode, size, kMixPunch, &mixed)) && mixed == 1) {
    *value = kMixedOneStaple;
    return S_OK;
  }
  std::string position;
  if (FAILED(ReadOption(devmode, size, "2Staple", position))) return E_FAIL;
  const StapleCode* code = FindStaplePosition(kPunchEdgeMenu, position);
  if (code == nullptr) return E_FAIL;
  *value = code->code;
  return S_OK;
}

HRESULT CDdmAdpt_PunchEdge::SetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG value) {
  if (id != Id()) return E_FAIL;
  // Code 0 switches the punching itself off; the edge codes below select a position and do not
  // touch "PunchHoleInMenu".
  if (value == 0) return WriteOption(devmode, size, kPunchFeature, "None");
  if (value == kMixedOneStaple) return WriteItem(devmode, size, kMixPunch, 1);
  const StapleCode* code = FindStapleCode(value);
  // Single and four-staple codes are in the table too, but they are no punch edges: 259 and 2313
  // fail here, 514 passes and selects "P_B_L_L".
  if (code == nullptr || std::string_view(code->menu) != kPunchEdgeMenu) return E_FAIL;
  return WriteOption(devmode, size, code->positionFeature, code->position);
}

bool CDdmAdpt_PunchEdge::GetValueList(WORD id, std::vector<LONG>& values) {
  if (id != Id()) return false;
  Append(values, kPunchEdgeList);
  return true;
}

CDdmAdpt_StapleEdge::CDdmAdpt_StapleEdge(IDeviceModelMgr* manager)
    : CDdmSingleItemAdapter(manager, kDdmPickOne, 4, kStapleEdge) {}

HRESULT CDdmAdpt_StapleEdge::GetValue(const DEVMODEW* devmode, DWORD size, WORD id, LONG* value) {
  if (id != Id() || value == nullptr) return E_FAIL;
  *value = 0;
  LONG mixed = 0;
  // Mixed-size stapling takes precedence over the position, which is then not read: "Staple4" with
  // mixed sizes on gives 2 from item 0x156 and so 1799.
  if (SUCCEEDED(ReadItem(devmode, size, kMixStaple, &mixed)) && (mixed == 1 || mixed == 2)) {
    *value = mixed == 1 ? kMixedOneStaple : kMixedTwoStaples;
    return S_OK;
  }
  std::string menu;
  if (FAILED(ReadOption(devmode, size, kStapleFeature, menu))) return S_OK;
  // This table doubles as the list of menus that staple at all, so a new stapling menu needs a row
  // here to be reported.
  const DdmOptionValue* other = FindDdmOption(kStapleOtherPosition, menu);
  if (other == nullptr) return S_OK;  // "Off" and any option without staples
  std::string position;
  // By now 0 is already stored, so a caller sees E_FAIL together with 0 when the position is
  // unreadable.
  if (FAILED(ReadOption(devmode, size, menu == "Staple1" ? "1Staple" : "2Staple", position))) return E_FAIL;
  const StapleCode* code = FindStaplePosition(menu, position);
  *value = code != nullptr ? code->code : other->value;
  return S_OK;
}

HRESULT CDdmAdpt_StapleEdge::SetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG value) {
  if (id != Id()) return E_FAIL;
  if (value == 0) return WriteOption(devmode, size, kStapleFeature, "Off");
  if (value == kMixedOneStaple) return WriteItem(devmode, size, kMixStaple, 1);
  if (value == kMixedTwoStaples) return WriteItem(devmode, size, kMixStaple, 2);
  const StapleCode* code = FindStapleCode(value);
  if (code == nullptr) return E_FAIL;
  // One and two staples need just the menu and the position; four staples also go through the
  // mixed-size item.
  if (std::string_view(code->menu) != "Staple4") {
    WriteOption(devmode, size, kStapleFeature, code->menu);
    return WriteOption(devmode, size, code->positionFeature, code->position);
  }
  // Mixed-size stapling off first: it would turn "StapleInMenu" off after.
  const HRESULT mixed = WriteItem(devmode, size, kMixStaple, 0);
  const HRESULT menu = WriteOption(devmode, size, kStapleFeature, code->menu);
  const HRESULT position = WriteOption(devmode, size, code->positionFeature, code->position);
  // All three writes have been tried by this point. If several failed, the position's result is
  // returned before the menu's, and the menu's before the mixed item's.
  for (const HRESULT hr : {position, menu, mixed}) {
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

bool CDdmAdpt_StapleEdge::GetValueList(WORD id, std::vector<LONG>& values) {
  if (id != Id()) return false;
  Append(values, kStapleEdgeList);
  // Asked on each call, so the list follows the options the model offers at that moment.
  if (IsOptionAvailable(kStapleFeature, "Staple4")) Append(values, kFourStapleEdgeList);
  Append(values, std::array<LONG, 2>{kMixedOneStaple, kMixedTwoStaples});
  return true;
}

CDdmAdpt_MarginEdge::CDdmAdpt_MarginEdge(IDeviceModelMgr* manager)
    : CDdmSingleItemAdapter(manager, kDdmPickOne, 4, kMarginEdge) {}

HRESULT CDdmAdpt_MarginEdge::GetValue(const DEVMODEW* devmode, DWORD size, WORD id, LONG* value) {
  LONG code = 0;
  if (id != Id() || value == nullptr || FAILED(ReadItem(devmode, size, kBindingMarginItem, &code))) return E_FAIL;
  // Item 0x10B is stored elsewhere and may hold any number; this keeps the index within the
  // table's codes 0 to 8.
  if (code < 0 || code >= static_cast<LONG>(std::size(kMarginEdgeOfCode))) return E_FAIL;
  *value = kMarginEdgeOfCode[code];
  return S_OK;
}

HRESULT CDdmAdpt_MarginEdge::SetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG value) {
  if (id != Id() || value < 0 || value > 4) return E_FAIL;
  LONG code = 0;
  // Edge 0 is written as code 0 without reading orientation or duplex, so it works whatever those
  // items hold.
  if (value != 0) {
    // Unreadable items count as portrait and one-sided.
    LONG duplex = 1;
    LONG orientation = 1;
    // The default is set again after a failure, so it holds whatever the failed read left in the
    // variable.
    if (FAILED(ReadItem(devmode, size, kDuplexItem, &duplex))) duplex = 1;
    if (FAILED(ReadItem(devmode, size, kOrientationItem, &orientation))) orientation = 1;
    // Class B is padded with 0, so without the last test a duplex value of 0 would match that
    // padding.
    const auto rule = std::find_if(std::begin(kMarginRules), std::end(kMarginRules), [&](const MarginRule& r) {
      return r.orientation == orientation &&
             std::find(r.duplexClass.begin(), r.duplexClass.end(), duplex) != r.duplexClass.end() && duplex != 0;
    });
    // A duplex value in neither class, such as 3, or an orientation other than 1 and 2 ends here
    // with nothing written.
    if (rule == std::end(kMarginRules)) return E_FAIL;
    code = rule->codes[value - 1];
  }
  return WriteItem(devmode, size, kBindingMarginItem, code);
}

bool CDdmAdpt_MarginEdge::GetValueList(WORD id, std::vector<LONG>& values) {
  if (id != Id()) return false;
  Append(values, std::array<LONG, 5>{0, 1, 2, 3, 4});
  return true;
}

}  // namespace Otpf
