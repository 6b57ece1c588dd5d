#include "pf/layout/DXDLayoutAccess.h"

#include <algorithm>

namespace Otpf {
namespace {

bool RowQualifies(const LayoutKeyword& row, INT32 level, bool deeper) {
  return row.level == level || (deeper && row.level > level);
}

}  // namespace

DWORD CDXDLayoutAccess::EnumLayoutNodes(const DxdNodeRef* parent, INT32 level, std::list<DxdNodeRef>& nodes,
                                        bool deeper) {
  DWORD count = 0;
  for (const LayoutKeyword& row : LayoutKeywordTable)
    if (RowQualifies(row, level, deeper)) count += EnumNodesToList(parent, row.keyword, nodes);
  return count;
}

bool CDXDLayoutAccess::EnumLayoutNames(const DxdNodeRef* parent, INT32 level, std::list<std::string>& names,
                                       bool deeper, bool documentOrder) {
  std::list<std::string> byTable;
  for (const LayoutKeyword& row : LayoutKeywordTable)
    if (RowQualifies(row, level, deeper)) GetValuesToList(parent, row.keyword, byTable, false);
  if (!documentOrder) {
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
