#include "pf/constraint/SolutionSearch.h"

#include "pf/constraint/CstHandler.h"

namespace Otpf {

bool SearchFinalSolutions(ICstHandler* handler, ULONG_PTR callerValue, DWORD callerCode, const std::string& feature,
                          const std::string& option, CFinalSolutionsInfo& solutions) {
  if (handler == nullptr) return false;
  return handler->FindSolutions(callerValue, callerCode, feature, option, solutions);
}

}  // namespace Otpf
