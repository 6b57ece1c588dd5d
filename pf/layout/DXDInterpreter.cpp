/*
 * Answers questions about layout items by reading their nodes through the layout access. Two walks
 * carry most of the work: FindWithSwitch asks the model for the current options and follows one
 * block per switch, while CollectWithSwitch takes in the blocks of all options. The derived
 * classes claim items by their table row, and the root one also reads statements looked up without
 * a parent node. Nothing is cached between calls, so they may come in any order.
 */
#include "pf/layout/DXDInterpreter.h"

#include <algorithm>
#include <stdexcept>

#include "pf/common/TextHelpers.h"
#include "pf/layout/ResourceHandler.h"

namespace Otpf {
namespace {

// Resource kinds and the keyword each reads.
struct ResourceKind {
  const char* kind;
  const char* keyword;
};
constexpr ResourceKind kResourceKinds[] = {
    {"Resource", "*Resource:"},       {"Title", "*Title:"},
    {"Name", "*rcNameID:"},           {"SubResource", "*SubResource:"},
    {"FavoriteName", "*FavoriteName:"},
};

constexpr const char* kSheetNames[] = {"DOCPROP", "DEVPROP"};

}  // namespace

std::vector<DxdNodeRef> CDXDInterpreter::Children(const DxdNodeRef& node, const char* keyword) {
  std::vector<DxdNodeRef> children;
  DxdNodeRef child;
  // The first index that finds nothing ends the loop, so a node without the keyword gives an empty
  // vector.
  for (DWORD n = 0; m_access->FindNode(&node, keyword, n, &child); ++n) children.push_back(child);
  return children;
}

bool CDXDInterpreter::EnumLayout(const CLayoutInfo* item, std::list<std::string>& names, bool documentOrder) {
  // Level 2 with the deeper flag takes in the rows of levels 2 and 3. A dialog or page nested here
  // is not listed, as its row is at level 1.
  return m_access->EnumLayoutNames(&item->GetNode(), 2, names, true, documentOrder);
}

bool CDXDInterpreter::GetResource(const CLayoutInfo* item, const std::string& kind, WString& module, UINT32& id) {
  const ResourceKind* found = nullptr;
  for (const ResourceKind& candidate : kResourceKinds)
    if (kind == candidate.kind) found = &candidate;
  // An unknown kind throws before the id is cleared, so the caller's id is then unchanged.
  if (found == nullptr) throw std::invalid_argument("CDXDInterpreter::GetResource");
  id = 0;
  // Direct children only: resource references do not follow switches.
  std::string value;
  if (!m_access->GetKeywordValue(&item->GetNode(), found->keyword, 0, value)) return false;
  return GetResourceDllName(m_access->GetDescription(), value, module, id);
}

bool CDXDInterpreter::GetFeature(const CLayoutInfo* item, std::string& feature) {
  return FindWithSwitch(item->GetNode(), "*Feature:", feature);
}

bool CDXDInterpreter::GetFeatures(const CLayoutInfo* item, std::vector<std::string>& features) {
  CollectWithSwitch(item->GetNode(), "*Feature:", features);
  // Values the caller already had take part too: {"B"} with "A" and "B" found becomes {"A", "B"}.
  // The sort must come first, as unique only drops equal neighbours.
  std::sort(features.begin(), features.end());
  features.erase(std::unique(features.begin(), features.end()), features.end());
  return true;
}

std::string CDXDInterpreter::GetAttribute(const std::string& keyword, const CLayoutInfo* item) {
  std::string value;
  // A missing attribute and one with an empty value look the same to the caller; FindWithSwitch
  // tells them apart by its result.
  if (!FindWithSwitch(item->GetNode(), keyword, value)) return {};
  return value;
}

bool CDXDInterpreter::CanInterpret(const CLayoutInfo* item) {
  (void)item;
  return false;
}

INT32 CDXDInterpreter::GetLayoutLevel(const CLayoutInfo* item) {
  INT32 level = 1;
  // This is nesting depth, not the level of the table row: a level 3 control directly inside a
  // top-level dialog answers 2.
  for (const CLayoutInfo* parent = item->GetParent(); parent != nullptr; parent = parent->GetParent()) ++level;
  return level;
}

bool CDXDInterpreter::SelectSwitchCase(const DxdNodeRef& switchNode, DxdNodeRef& chosen) {
  std::string feature;
  std::string option;
  // Without a model not even the "*Default:" block is chosen, so attributes inside switches are
  // then not found. The feature name must be read before the model is asked about it.
  if (m_model == nullptr || !m_access->GetValue(&switchNode, feature) ||
      FAILED(m_model->GetOptionString(feature, option)))
    return false;
  if (m_access->FindNodeByValue(&switchNode, "*Case:", option, &chosen)) return true;
  return m_access->FindNode(&switchNode, "*Default:", 0, &chosen);
}

bool CDXDInterpreter::FindWithSwitch(const DxdNodeRef& node, const std::string& keyword, std::string& value) {
  // The item's own statement first, then the blocks its switches choose, in
  // description order, each searched the same way before the next: depth
  // first, with an explicit stack, since switches nest as deep as the
  // description does.
  std::vector<DxdNodeRef> pending{node};
  while (!pending.empty()) {
    const DxdNodeRef current = pending.back();
    pending.pop_back();
    // A statement directly in the block wins over those inside its switches, which are then not
    // looked at.
    if (m_access->GetKeywordValue(&current, keyword, 0, value)) return true;
    const std::vector<DxdNodeRef> switches = Children(current, "*Switch:");
    // Pushed in reverse so that the first switch is popped first. With switches A and B the stack
    // holds B, A; whatever A's block pushes lies above B, so all of A is searched before B.
    for (auto it = switches.rbegin(); it != switches.rend(); ++it) {
      DxdNodeRef chosen;
      if (SelectSwitchCase(*it, chosen)) pending.push_back(chosen);
    }
  }
  return false;
}

void CDXDInterpreter::CollectWithSwitch(const DxdNodeRef& node, const std::string& keyword,
                                        std::vector<std::string>& values) {
  // A block with the keyword answers for itself; one without it answers
  // with every case and default of its switches, whatever the current
  // options. Depth first in description order, with an explicit stack.
  std::vector<DxdNodeRef> pending{node};
  while (!pending.empty()) {
    const DxdNodeRef current = pending.back();
    pending.pop_back();
    // The vector may already hold values from the caller or earlier blocks, so growth, not
    // emptiness, shows whether this block has the keyword.
    const size_t before = values.size();
    m_access->GetValues(&current, keyword, values, false);
    if (values.size() != before) continue;
    std::vector<DxdNodeRef> blocks;
    for (const DxdNodeRef& switchNode : Children(current, "*Switch:")) {
      // Within one switch the cases come before the defaults, even where the description writes a
      // default first.
      for (const DxdNodeRef& block : Children(switchNode, "*Case:")) blocks.push_back(block);
      for (const DxdNodeRef& block : Children(switchNode, "*Default:")) blocks.push_back(block);
    }
    // Reversed for the same reason as in FindWithSwitch: blocks a, b, c go on as c, b, a, and a is
    // popped next.
    pending.insert(pending.end(), blocks.rbegin(), blocks.rend());
  }
}

bool CRootInterpreter::CanInterpret(const CLayoutInfo* item) {
  return item->GetKeywordRow()->typeId == LayoutType_Root;
}

bool CRootInterpreter::EnumResourceDlls(std::list<std::string>& names) {
  DxdNodeRef feature;
  if (!m_access->FindNodeByValue(nullptr, "*Feature:", "RESDLL", &feature)) return false;
  for (const DxdNodeRef& option : Children(feature, "*Option:")) {
    std::string modules;
    // An option without a "*Name:" adds nothing and does not end the enumeration.
    if (m_access->GetKeywordValue(&option, "*Name:", 0, modules)) names.push_back(modules);
  }
  names.sort();
  names.unique();
  return true;
}

bool CRootInterpreter::GetDefaultResourceDll(const std::string& kind, WString& list) {
  return Otpf::GetDefaultResourceDll(m_access, kind, list);
}

bool CRootInterpreter::FindHierarchy(const std::string& sheet, const char* operation, DxdNodeRef& hierarchy) {
  // A sheet name outside the list is a caller's error and throws with the caller's name as text; a
  // valid sheet that the description lacks only answers false.
  if (std::find(std::begin(kSheetNames), std::end(kSheetNames), sheet) == std::end(kSheetNames))
    throw std::invalid_argument(operation);
  return m_access->FindNodeByValue(nullptr, "*LayoutHierarchy:", sheet, &hierarchy);
}

bool CRootInterpreter::EnumTopLevels(const std::string& sheet, std::list<std::string>& names) {
  DxdNodeRef hierarchy;
  if (!FindHierarchy(sheet, "CRootInterpreter::EnumTopLevels", hierarchy)) return false;
  std::list<DxdNodeRef> work;
  m_access->EnumLayoutNodes(&hierarchy, 1, work, false);
  // The list grows at its end while it is walked: nested items follow.
  for (const DxdNodeRef& node : work) {
    // Appending during the walk relies on std::list: the end iterator and the reference to the
    // current node stay valid, which a vector would not promise. If A contains B, visiting A
    // appends B, and the same loop then reaches it.
    m_access->EnumLayoutNodes(&node, 1, work, false);
    std::string name;
    if (m_access->GetValue(&node, name)) names.push_back(name);
  }
  names.sort();
  names.unique();
  return true;
}

bool CRootInterpreter::EnumTabs(const std::string& sheet, std::list<std::string>& names) {
  DxdNodeRef hierarchy;
  if (!FindHierarchy(sheet, "CRootInterpreter::EnumTabs", hierarchy)) return false;
  // Not sorted, unlike the names of EnumTopLevels, because the order of the tabs matters here.
  return m_access->GetValuesToList(&hierarchy, "*Tab:", names, false);
}

bool CDlgInterpreter::CanInterpret(const CLayoutInfo* item) {
  // Menus and trees are left out although they also have level 1 rows; CCtrlInterpreter claims
  // them.
  switch (item->GetKeywordRow()->typeId) {
    case LayoutType_Tab:
    case LayoutType_Dialog:
    case LayoutType_PropSheet:
    case LayoutType_PropPage:
      return true;
    default:
      return false;
  }
}

bool CCtrlInterpreter::CanInterpret(const CLayoutInfo* item) {
  const LayoutKeyword* row = item->GetKeywordRow();
  // The type tests are needed for level 1 menus and trees, which the level test misses. With them,
  // each row of the table is claimed by exactly one of the three derived interpreters.
  return row->typeId == LayoutType_Menu || row->typeId == LayoutType_Tree || row->level > 1;
}

}  // namespace Otpf
