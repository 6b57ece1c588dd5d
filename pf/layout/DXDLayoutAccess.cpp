/*
 * Finds the children of a node that the layout keyword table names, as nodes, as nodes with their
 * rows, or as names. Each enumeration has two paths: for a CDeviceDescription_PlugIn_bin the
 * children are fetched once and compared with the rows in memory, otherwise the access is asked
 * once per qualifying row. Results are appended, so what the caller's container holds is kept.
 */
#include "pf/layout/DXDLayoutAccess.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace Otpf {
namespace {

// Level 2 accepts only level 2 rows, or levels 2 and 3 with deeper. Level 1 with deeper would
// visit "*Menu:" and "*Tree:" twice, since each has a row at both levels.
bool RowQualifies(const LayoutKeyword& row, INT32 level, bool deeper) {
  return row.level == level || (deeper && row.level > level);
}

}  // namespace

DWORD CDXDLayoutAccess::EnumLayoutNodes(const DxdNodeRef* parent, INT32 level, std::list<DxdNodeRef>& nodes,
                                        bool deeper) {
  std::vector<RowNode> found;
  const DWORD count = EnumLayoutRowNodes(parent, level, found, deeper);
  for (const RowNode& item : found) nodes.push_back(item.node);
  return count;
}

DWORD CDXDLayoutAccess::EnumLayoutRowNodes(const DxdNodeRef* parent, INT32 level, std::vector<RowNode>& nodes,
                                           bool deeper) {
  if (auto* image = dynamic_cast<CDeviceDescription_PlugIn_bin*>(GetDescription())) {
    // The children walked once for all rows; a value given twice under a
    // keyword stands for its first node, as a look-up by value finds it.
    std::vector<CDeviceDescription_PlugIn_bin::Child> children;
    image->GetChildren(parent, children);
    DWORD count = 0;
    if (children.empty()) return count;
    std::vector<DxdNodeRef> found;  // the row's children
    for (const LayoutKeyword& row : LayoutKeywordTable) {
      if (!RowQualifies(row, level, deeper)) continue;
      // The vector is reused from row to row; without clearing, earlier nodes would be appended
      // again under the wrong row.
      found.clear();
      for (const auto& child : children)
        if (std::strcmp(child.keyword, row.keyword) == 0) found.push_back(DxdNodeRef{nullptr, child.index});
      // Duplicates are dropped within one row only, so the same name under two keywords stays as
      // two nodes. The count is taken afterwards.
      image->KeepFirstOfEachValue(found);
      // The row pointer refers to the static table itself, so it stays valid after the call.
      for (const DxdNodeRef& node : found) nodes.push_back(RowNode{&row, node});
      count += static_cast<DWORD>(found.size());
    }
    return count;
  }
  DWORD count = 0;
  for (const LayoutKeyword& row : LayoutKeywordTable) {
    if (!RowQualifies(row, level, deeper)) continue;
    std::vector<DxdNodeRef> found;
    count += EnumNodes(parent, row.keyword, found);
    for (const DxdNodeRef& node : found) nodes.push_back(RowNode{&row, node});
  }
  return count;
}

bool CDXDLayoutAccess::EnumLayoutNames(const DxdNodeRef* parent, INT32 level, std::list<std::string>& names,
                                       bool deeper, bool documentOrder) {
  if (auto* image = dynamic_cast<CDeviceDescription_PlugIn_bin*>(GetDescription())) {
    std::vector<CDeviceDescription_PlugIn_bin::Child> children;
    image->GetChildren(parent, children);
    // These pointers are only borrowed for the comparison; names receives its own string copies.
    std::vector<const char*> byTable;
    for (const LayoutKeyword& row : LayoutKeywordTable) {
      if (!RowQualifies(row, level, deeper)) continue;
      for (const auto& child : children)
        if (std::strcmp(child.keyword, row.keyword) == 0) byTable.push_back(child.value);
    }
    if (!documentOrder) {
      names.insert(names.end(), byTable.begin(), byTable.end());
      return true;
    }
    // Every statement's value (keywords start with "*") that a row names.
    for (const auto& child : children) {
      if (child.keyword[0] != '*') continue;
      for (const char* value : byTable) {
        if (std::strcmp(value, child.value) != 0) continue;
        names.emplace_back(child.value);
        // Stops at the first match so that a statement is listed once. If two keywords both name
        // "A", byTable holds it twice, yet the two statements give two names, not four.
        break;
      }
    }
    return true;
  }
  std::list<std::string> byTable;
  for (const LayoutKeyword& row : LayoutKeywordTable)
    if (RowQualifies(row, level, deeper)) GetValuesToList(parent, row.keyword, byTable, false);
  if (!documentOrder) {
    // Moves the list nodes over without copying the strings.
    names.splice(names.end(), byTable);
    return true;
  }
  std::list<std::string> all;
  GetValuesToList(parent, "*", all, true);
  for (const std::string& value : all)
    if (std::find(byTable.begin(), byTable.end(), value) != byTable.end()) names.push_back(value);
  return true;
}

}  // namespace Otpf
