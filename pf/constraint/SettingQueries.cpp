/*
 * Answers questions about the current settings and applies small batches of changes to them. The
 * paper-number functions translate in both directions by reading one selection of the paper-size
 * list at a time and, where needed, the map value of a size. The option checks build on each
 * other: the current option is read first, then looked up in the constraint states, and the
 * perfect-binding checks repeat this for three features. The group reset walks the layout tree and
 * writes defaults. Nothing is kept between calls, and a null manager gives a fixed answer.
 */
#include "pf/constraint/SettingQueries.h"

#include <cstdlib>
#include <cstring>
#include <list>
#include <string_view>
#include <vector>

#include "pf/common/FeatureNames.h"
#include "pf/common/TextHelpers.h"
#include "pf/constraint/CstStateInfo.h"
#include "pf/model/CstActionCode.h"
#include "pf/model/DataMgr.h"
#include "pf/model/DeviceModelMgr.h"
#include "pf/model/ModelQueries.h"

namespace Otpf {

namespace {

constexpr char kNotDefined[] = "NotDefined";
constexpr char kDdmMap[] = "*DdmMap:";
constexpr char kFeatureSet[] = "pfsst_FeatureSet";

struct DataTypeWord {
  std::string_view word;
  DWORD elementSize;
};
// Tested in this order as prefixes of the text.
constexpr DataTypeWord kDataTypeWords[] = {
    {"BOOL", 1}, {"BYTE", 1}, {"WORD", 2},  {"DWORD", 4},  {"CHAR", 1},
    {"SHORT", 2}, {"LONG", 4}, {"FLOAT", 4}, {"DOUBLE", 8}, {"STR", 2},
};
// Texts longer than this are cut before they are read.
constexpr size_t kDataTypeTextLimit = 63;

struct TrayCommand {
  const char* featureSet;
  const char* command;
};
constexpr TrayCommand kTrayCommands[] = {
    {"OT", "GetTrayInfomation"},
    {"VLD", "GetTrayInfomation"},
    {"WZ", "BiDirectionalCommunication"},
};

// The first "*DdmMap:" value of the option as a number.
bool ReadDdmNumber(IDeviceModelMgr* manager, const std::string& option, UINT32& number) {
  std::vector<std::string> values;
  // A failed read and an empty list both count as "no map", so front() is reached only with a
  // value present.
  if (FAILED(manager->GetOptionAttributeValues(kPaperSize, option, kDdmMap, values)) || values.empty()) return false;
  // Hexadecimal is accepted too, so "0x9" gives 9. A text that is no number still counts as read:
  // "abc" gives 0.
  number = ParseNumberString(values.front());
  return true;
}

bool ReadPaperList(IDeviceModelMgr* manager, DWORD selection, std::vector<std::string>& names) {
  // Callers reuse one vector for list after list; names left from the previous selection would
  // shift the positions the form numbers are built from.
  names.clear();
  return SUCCEEDED(Otpf::GetOptionNameVector(*manager, kPaperSize, names, selection));
}

// Position of the option in the list, or -1.
long PositionOf(const std::vector<std::string>& names, const std::string& option) {
  // The position becomes part of a paper number, so the list order matters; with duplicates the
  // first one counts.
  for (size_t i = 0; i < names.size(); ++i)
    if (names[i] == option) return static_cast<long>(i);
  return -1;
}

}  // namespace

std::string GetPaperSizeDmNumber(IDeviceModelMgr* manager, const std::string& option) {
  // "NotDefined" has to leave here, because further down an option found in no list can end up as
  // 256.
  if (manager == nullptr || option == kNotDefined) return "0";
  std::vector<std::string> names;
  UINT32 number = 0;
  if (!ReadPaperList(manager, kPaperSizeFixedSizes, names)) return "0";
  // A fixed size without a readable map gives "0", not 256; 256 is left to options that are in
  // none of the three lists.
  if (PositionOf(names, option) >= 0) return ReadDdmNumber(manager, option, number) ? std::to_string(number) : "0";
  if (!ReadPaperList(manager, kPaperSizeCommonForms, names)) return "0";
  // The third common form has position 2 and gives 20000 + 2 = 20002.
  if (const long at = PositionOf(names, option); at >= 0) return std::to_string(kCommonFormNumberBase + at);
  if (!ReadPaperList(manager, kPaperSizeLocalForms, names)) return "0";
  if (const long at = PositionOf(names, option); at >= 0) return std::to_string(kLocalFormNumberBase + at);
  return ReadDdmNumber(manager, option, number) ? std::to_string(number) : std::to_string(kUnmappedPaperNumber);
}

std::string GetPaperSizeOptionOfDmNumber(IDeviceModelMgr* manager, const std::string& number) {
  UINT32 n = 0;
  // Zero is refused at once: a fixed size whose map is no number reads as 0 and would otherwise be
  // taken as the match.
  if (manager == nullptr || !ParseDecimalUInt(number.c_str(), &n) || n == 0) return kNotDefined;
  std::vector<std::string> names;
  if (n >= kLocalFormNumberBase) {
    // Common forms start above the local ones, so their base is tested first: 10000 to 19999 are
    // local, 20000 and up common. 20001 - 20000 = 1 picks the second common form.
    const bool common = n >= kCommonFormNumberBase;
    if (!ReadPaperList(manager, common ? kPaperSizeCommonForms : kPaperSizeLocalForms, names)) return kNotDefined;
    const UINT32 at = n - (common ? kCommonFormNumberBase : kLocalFormNumberBase);
    // A position past the end is no failure yet; the fixed sizes are still searched, since one of
    // them may map to such a high number.
    if (at < names.size()) return names[at];
  }
  if (!ReadPaperList(manager, kPaperSizeFixedSizes, names)) return kNotDefined;
  // When two sizes map to the same number, the first in list order is returned. Sizes whose map
  // cannot be read are passed over.
  for (const std::string& option : names) {
    UINT32 mapped = 0;
    if (ReadDdmNumber(manager, option, mapped) && mapped == n) return option;
  }
  return kNotDefined;
}

DWORD GetDataTypeSize(const std::string& dataType) {
  const std::string text = dataType.substr(0, kDataTypeTextLimit);
  DWORD count = 1;
  const size_t open = text.find('(');
  if (open != std::string::npos) {
    const size_t close = text.find(')', open + 1);
    if (close != std::string::npos) {
      const std::string digits = text.substr(open + 1, close - open - 1);
      // strtoul skips leading blanks and stops at the first character that is no digit, so "( 8)"
      // counts 8, while empty brackets count 0 and make the whole size 0.
      count = static_cast<DWORD>(std::strtoul(digits.c_str(), nullptr, 10));
    }
  }
  // No word here is the beginning of another, so each text matches at most one. A new word that
  // extends an existing one must stand before it in the table.
  for (const DataTypeWord& type : kDataTypeWords) {
    if (std::string_view(text).substr(0, type.word.size()) == type.word) return type.elementSize * count;
  }
  return 0;
}

void SetValuesFromPairList(IDeviceModelMgr* manager, DWORD byteCount, const BYTE* block) {
  if (manager == nullptr || block == nullptr) return;
  const auto* text = reinterpret_cast<const char*>(block);
  // A text is only taken when its terminator lies inside the block.
  const auto readText = [&](DWORD at, std::string& out) -> bool {
    // The search covers only the bytes left in the block. `at` must be below byteCount, as the
    // unsigned subtraction would wrap otherwise; both uses below check that first.
    const void* end = std::memchr(text + at, '\0', byteCount - at);
    if (end == nullptr) return false;
    out.assign(text + at, static_cast<const char*>(end));
    return true;
  };
  DWORD offset = 0;
  while (offset < byteCount) {
    std::string name;
    if (!readText(offset, name) || name.empty()) return;
    // The extra 1 steps over the terminator. With "A", "1", "B", "2" the names start at 0 and 4,
    // the values at 2 and 6.
    offset += static_cast<DWORD>(name.size()) + 1;
    std::string value;
    // An empty value is passed on, unlike an empty name. When the value is cut off, its name is
    // dropped, but pairs set earlier stay set.
    if (offset >= byteCount || !readText(offset, value)) return;
    Otpf::SetOptionString(*manager, name, value);
    offset += static_cast<DWORD>(value.size()) + 1;
  }
}

HRESULT GetTrayInfoCommandName(IDataMgr* dataMgr, std::string& name) {
  std::string featureSet;
  if (dataMgr == nullptr || FAILED(dataMgr->GetOptionString(kFeatureSet, featureSet))) return E_FAIL;
  for (const TrayCommand& entry : kTrayCommands) {
    // The left side is a std::string, so the characters are compared, not the pointers, and case
    // counts.
    if (featureSet == entry.featureSet) {
      name = entry.command;
      return S_OK;
    }
  }
  return E_FAIL;
}

bool IsPjlUtf8(IDataMgr* dataMgr) {
  std::string option;
  return dataMgr != nullptr && SUCCEEDED(dataMgr->GetOptionString("pfsst_PJLUTF8", option)) && option == "On";
}

bool IsCurrentOption(IDataMgr* dataMgr, const std::string& feature, const std::string& option) {
  std::string current;
  // Without the success test, a feature that cannot be read could match an empty option.
  return dataMgr != nullptr && SUCCEEDED(dataMgr->GetOptionString(feature, current)) && current == option;
}

bool IsOptionMarked(IDataMgr* dataMgr, const std::string& feature, const std::string& option) {
  if (dataMgr == nullptr) return false;
  CCstOptionsInfo states;
  if (!dataMgr->CollectOptionStates(0, 0, feature, states)) return false;
  // The search goes on past entries of the same option with another code, so one marked entry
  // anywhere is enough.
  for (const CstOptionEntry& entry : states.GetList())
    if (entry.option == option && entry.code == CST_MARKED) return true;
  return false;
}

bool IsCurrentOptionMarked(IDataMgr* dataMgr, const std::string& feature) {
  std::string current;
  if (dataMgr == nullptr || FAILED(dataMgr->GetOptionString(feature, current))) return false;
  return IsOptionMarked(dataMgr, feature, current);
}

bool IsCurrentOptionListed(IDataMgr* dataMgr, const std::string& feature) {
  if (dataMgr == nullptr) return false;
  std::string current;
  // A failed read does not end the check; the lookup goes on with an empty option instead of
  // whatever text the call left behind.
  if (FAILED(dataMgr->GetOptionString(feature, current))) current.clear();
  std::vector<std::string> names;
  GetOptionNameVector(*dataMgr, feature, names, kPaperSizeAllOptions);
  for (const std::string& name : names)
    if (name == current) return true;
  return false;
}

bool ResetGroupToDefaults(IDataMgr* dataMgr, const std::string& element) {
  if (dataMgr == nullptr) return true;
  // Depth first over the layout with an explicit stack: a layout is outside
  // input, so its depth is not left to recursion. Each element's children
  // are handled in list order, each child's features before its own
  // children.
  struct Pending {
    // The children of one layout level that are still to be handled.
    std::list<std::string> children;
  };
  std::vector<Pending> stack;
  std::list<std::string> top;
  if (!dataMgr->EnumLayout(element, top, false)) return true;
  stack.push_back({std::move(top)});
  // Bounds the number of open levels. Elements on the 64th level still get their features reset,
  // but their children are not opened, which also ends a layout that contains itself.
  constexpr size_t kDepthLimit = 64;
  while (!stack.empty()) {
    if (stack.back().children.empty()) {
      stack.pop_back();
      continue;
    }
    // The name is moved into its own string because both pop_front and a push_back that
    // reallocates the stack would leave a reference to it dangling.
    const std::string child = std::move(stack.back().children.front());
    stack.back().children.pop_front();
    std::vector<std::string> features;
    if (dataMgr->GetFeatures(child, features)) {
      for (const std::string& feature : features) {
        std::vector<std::string> defaults;
        // A feature without a default keeps its current option.
        if (SUCCEEDED(dataMgr->GetFeatureAttributeValues(feature, "DefaultOption", defaults)) && !defaults.empty())
          dataMgr->SetOptionString(feature, defaults.front());
      }
    }
    std::list<std::string> grandchildren;
    // The new level goes on top of the stack, so the child's whole subtree is finished before its
    // next sibling is taken.
    if (stack.size() < kDepthLimit && dataMgr->EnumLayout(child, grandchildren, false))
      stack.push_back({std::move(grandchildren)});
  }
  return true;
}

const char* FindMarkedPerfectBindingSize(IDataMgr* dataMgr) {
  for (const char* feature : kPerfectBindingSizes)
    if (IsCurrentOptionMarked(dataMgr, feature)) return feature;
  return nullptr;
}

// Options missing from their list are looked for in all three features before any mark is. A null
// manager counts as unusable.
bool ArePerfectBindingSizesUnusable(IDataMgr* dataMgr) {
  for (const char* feature : kPerfectBindingSizes)
    if (!IsCurrentOptionListed(dataMgr, feature)) return true;
  return FindMarkedPerfectBindingSize(dataMgr) != nullptr;
}

void ResetPerfectBindingTab(IDataMgr* dataMgr) {
  if (dataMgr == nullptr) return;
  std::list<std::string> layouts;
  dataMgr->FindLayouts("TAB_T018_PerfectBinding", layouts, false);
  for (const std::string& name : layouts) ResetGroupToDefaults(dataMgr, name);
}

}  // namespace Otpf
