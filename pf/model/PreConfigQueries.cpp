/*
 * Answers whether an option listed in the pre-configuration's default or enforced table is also
 * the feature's current one; both public functions only choose the table and share one comparison.
 */
#include "pf/model/PreConfigQueries.h"

#include <map>

#include "pf/description/PreConfigInfo.h"
#include "pf/model/DataMgr.h"

namespace Otpf {

namespace {

// True when the table holds the option for the feature and the feature
// currently holds it too.
bool IsTableValueCurrent(const std::map<std::string, std::string>& table, const std::string& feature,
                         const std::string& option, IDataMgr* dataMgr) {
  if (dataMgr == nullptr) return false;
  std::string current;
  if (FAILED(dataMgr->GetOptionString(feature, current))) return false;
  const auto it = table.find(feature);
  // Both comparisons are needed: the table may name another option than the one asked about, and
  // the user's current choice may differ from the table. A feature absent from the table gives
  // false.
  return it != table.end() && it->second == option && current == option;
}

}  // namespace

bool IsPreConfigDefaultCurrent(const CPreConfigInfo& info, const std::string& feature, const std::string& option,
                               IDataMgr* dataMgr) {
  return IsTableValueCurrent(info.GetDefaultTable(), feature, option, dataMgr);
}

bool IsPreConfigEnforcedCurrent(const CPreConfigInfo& info, const std::string& feature, const std::string& option,
                                IDataMgr* dataMgr) {
  return IsTableValueCurrent(info.GetEnforcedTable(), feature, option, dataMgr);
}

}  // namespace Otpf
