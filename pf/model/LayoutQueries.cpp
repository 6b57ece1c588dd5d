/*
 * Wraps two data-manager lookups so that a std::exception becomes a plain return value; anything
 * else thrown still reaches the caller.
 */
#include "pf/model/LayoutQueries.h"

#include <stdexcept>

#include "pf/model/DataMgr.h"

namespace Otpf {

INT32 QueryLayoutType(IDataMgr* dataMgr, const std::string& name) {
  try {
    return dataMgr->GetLayoutTypeID(name);
  } catch (const std::exception&) {
    return -1;
  }
}

std::string QueryLayoutFeature(IDataMgr* dataMgr, const std::string& name) {
  std::string feature;
  try {
    // Clearing here keeps text left by an unsuccessful lookup out of the answer.
    if (!dataMgr->GetFeature(name, feature)) feature.clear();
  } catch (const std::exception&) {
    feature.clear();
  }
  return feature;
}

}  // namespace Otpf
