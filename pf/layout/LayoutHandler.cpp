#include "pf/layout/LayoutHandler.h"

#include <stdexcept>

namespace Otpf {
namespace {

struct Sheet {
  const char* name;
  INT32 kind;
};
constexpr Sheet kSheets[] = {{"DOCPROP", 1}, {"DEVPROP", 2}};

constexpr char kRootName[] = "Root";

}  // namespace

CLayoutHandler::~CLayoutHandler() = default;

bool CLayoutHandler::Initialize(CDeviceDescription_PlugIn* description, ICurrentOptions* modelManager) {
  // The description never changes while the handler lives: the index is
  // built once.
  if (m_access) return true;
  if (description == nullptr) return false;
  auto access = std::make_unique<CDXDLayoutAccess>(description);
  m_root = std::make_unique<CRootInterpreter>(access.get(), modelManager);
  m_dialogs = std::make_unique<CDlgInterpreter>(access.get(), modelManager);
  m_controls = std::make_unique<CCtrlInterpreter>(access.get(), modelManager);
  m_access = std::move(access);
  IndexLayoutItems();
  IndexHierarchy();
  return true;
}

size_t CLayoutHandler::AddLayoutItems(CLayoutInfo* parent, INT32 level, WorkList& work) {
  // One walk of the parent's children for all the level's keywords.
  std::vector<CDXDLayoutAccess::RowNode> nodes;
  m_access->EnumLayoutRowNodes(parent ? &parent->GetNode() : nullptr, level, nodes, false);
  for (const CDXDLayoutAccess::RowNode& item : nodes) {
    std::string name;
    m_access->GetValue(&item.node, name);
    work.push_back(std::make_unique<CLayoutInfo>(item.node, parent, item.row, std::move(name)));
  }
  return nodes.size();
}

void CLayoutHandler::IndexLayoutItems() {
  if (!m_index.empty()) return;
  WorkList work;
  AddLayoutItems(nullptr, 1, work);
  // The lists grow while they are walked: items nested in items of the same
  // level are found too. Children always follow their parent.
  for (size_t i = 0; i < work.size(); ++i) AddLayoutItems(work[i].get(), 2, work);
  for (size_t i = 0; i < work.size(); ++i) AddLayoutItems(work[i].get(), 3, work);

  // The first item of a name wins. A discarded item takes the items nested
  // in it along, so no indexed item names a parent that is gone.
  std::set<const CLayoutInfo*> discarded;
  for (auto& item : work) {
    const CLayoutInfo* parent = item->GetParent();
    if ((parent != nullptr && discarded.count(parent) != 0) || m_index.count(item->GetName()) != 0) {
      discarded.insert(item.get());
      continue;
    }
    const std::string name = item->GetName();
    m_index.emplace(name, std::move(item));
  }
}

void CLayoutHandler::IndexHierarchy() {
  if (!m_hierarchy.empty()) return;
  for (const Sheet& sheet : kSheets) {
    DxdNodeRef hierarchy;
    if (!m_access->FindNodeByValue(nullptr, "*LayoutHierarchy:", sheet.name, &hierarchy)) continue;
    IndexHierarchyItems(hierarchy, sheet.kind, kRootName);
  }
}

size_t CLayoutHandler::IndexHierarchyItems(const DxdNodeRef& node, INT32 kind, const std::string& parentName) {
  // Depth first, each item before the items nested in it, with an explicit
  // stack: a hierarchy nests as deep as its description does.
  struct Frame {
    std::vector<DxdNodeRef> children;
    size_t next = 0;
    std::string parentName;
  };
  auto frameOf = [this](const DxdNodeRef& parent, std::string name) {
    std::list<DxdNodeRef> children;
    m_access->EnumLayoutNodes(&parent, 1, children, false);
    return Frame{{children.begin(), children.end()}, 0, std::move(name)};
  };
  size_t added = 0;
  std::vector<Frame> stack;
  stack.push_back(frameOf(node, parentName));
  while (!stack.empty()) {
    Frame& frame = stack.back();
    if (frame.next == frame.children.size()) {
      stack.pop_back();
      continue;
    }
    const DxdNodeRef child = frame.children[frame.next++];
    std::string name;
    m_access->GetValue(&child, name);
    m_children[frame.parentName].push_back(m_hierarchy.size());
    m_hierarchy.push_back(LayoutHierarchyEntry{name, frame.parentName, kind});
    ++added;
    stack.push_back(frameOf(child, std::move(name)));
  }
  return added;
}

const CLayoutInfo* CLayoutHandler::FindItem(const std::string& name) const {
  const auto found = m_index.find(name);
  return found == m_index.end() ? nullptr : found->second.get();
}

std::pair<CDXDInterpreter*, const CLayoutInfo*> CLayoutHandler::GetInterpreter(const std::string& name) {
  const CLayoutInfo* item = FindItem(name);
  if (item == nullptr) throw std::invalid_argument("CLayoutHandler::GetInterpreter()");
  for (CDXDInterpreter* interpreter :
       {static_cast<CDXDInterpreter*>(m_root.get()), static_cast<CDXDInterpreter*>(m_dialogs.get()),
        static_cast<CDXDInterpreter*>(m_controls.get())}) {
    if (interpreter->CanInterpret(item)) return {interpreter, item};
  }
  throw std::runtime_error("CLayoutHandler::GetInterpreter()");
}

bool CLayoutHandler::EnumResourceDlls(std::list<std::string>& names) {
  return m_root && m_root->EnumResourceDlls(names);
}

bool CLayoutHandler::GetDefaultResourceDll(const std::string& kind, WString& list) {
  return m_root && m_root->GetDefaultResourceDll(kind, list);
}

bool CLayoutHandler::EnumTopLevels(const std::string& sheet, std::list<std::string>& names) {
  return m_root && m_root->EnumTopLevels(sheet, names);
}

bool CLayoutHandler::EnumTabs(const std::string& sheet, std::list<std::string>& names) {
  return m_root && m_root->EnumTabs(sheet, names);
}

bool CLayoutHandler::FindLayouts(const std::string& name, std::list<std::string>& names, bool sortUnique) {
  CollectLayouts(name, names);
  if (sortUnique) {
    names.sort();
    names.unique();
  }
  return true;
}

bool CLayoutHandler::CollectLayouts(const std::string& name, std::list<std::string>& names) {
  // Collected apart, so that an error leaves the caller's list as it was.
  std::list<std::string> found;
  CollectBelow(name, found);
  names.splice(names.end(), found);
  return true;
}

void CLayoutHandler::CollectBelow(const std::string& name, std::list<std::string>& names) {
  // Depth first with an explicit stack. `path` holds the names from `name`
  // down to the item being walked: an item nested, at any depth, inside an
  // item of its own name (also across the two sheets) would lead round for
  // ever.
  struct Frame {
    const std::vector<size_t>* children;
    size_t next;
    const std::string* owner;
  };
  auto childrenOf = [this](const std::string& parent) -> const std::vector<size_t>* {
    const auto found = m_children.find(parent);
    return found == m_children.end() ? nullptr : &found->second;
  };
  std::set<std::string> path{name};
  std::vector<Frame> stack{{childrenOf(name), 0, nullptr}};
  while (!stack.empty()) {
    Frame& frame = stack.back();
    if (frame.children == nullptr || frame.next == frame.children->size()) {
      if (frame.owner != nullptr) path.erase(*frame.owner);
      stack.pop_back();
      continue;
    }
    const LayoutHierarchyEntry& entry = m_hierarchy[(*frame.children)[frame.next++]];
    if (!path.insert(entry.name).second) throw std::invalid_argument("CLayoutHandler::CollectLayouts()");
    names.push_back(entry.name);
    stack.push_back({childrenOf(entry.name), 0, &entry.name});
  }
}

bool CLayoutHandler::EnumLayout(const std::string& name, std::list<std::string>& names, bool documentOrder) {
  const auto [interpreter, item] = GetInterpreter(name);
  return interpreter->EnumLayout(item, names, documentOrder);
}

bool CLayoutHandler::GetResource(const std::string& name, const std::string& kind, WString& module, UINT32& id) {
  const auto [interpreter, item] = GetInterpreter(name);
  return interpreter->GetResource(item, kind, module, id);
}

bool CLayoutHandler::GetFeature(const std::string& name, std::string& feature) {
  const auto [interpreter, item] = GetInterpreter(name);
  return interpreter->GetFeature(item, feature);
}

bool CLayoutHandler::GetFeatures(const std::string& name, std::vector<std::string>& features) {
  const auto [interpreter, item] = GetInterpreter(name);
  return interpreter->GetFeatures(item, features);
}

INT32 CLayoutHandler::GetLayoutTypeID(const std::string& name) {
  const CLayoutInfo* item = FindItem(name);
  if (item == nullptr) throw std::invalid_argument("CLayoutHandler::GetLayoutTypeID()");
  return item->GetKeywordRow()->typeId;
}

std::string CLayoutHandler::GetLayoutAttrID(const std::string& keyword, const std::string& name) {
  const auto [interpreter, item] = GetInterpreter(name);
  return interpreter->GetAttribute(keyword, item);
}

INT32 CLayoutHandler::GetLayoutLevel(const std::string& name) {
  const auto [interpreter, item] = GetInterpreter(name);
  return interpreter->GetLayoutLevel(item);
}

}  // namespace Otpf
