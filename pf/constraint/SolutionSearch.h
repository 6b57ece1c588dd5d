#pragma once
// The entry of the final-solution search: the changes that make choosing an
// option consistent, as the constraint handler finds them.

#include <string>

#include <windows.h>

namespace Otpf {

class CFinalSolutionsInfo;
class ICstHandler;

// The handler's solution search for choosing the option; the two caller
// values pass through unread. True when a solution was found.
bool SearchFinalSolutions(ICstHandler* handler, ULONG_PTR callerValue, DWORD callerCode, const std::string& feature,
                          const std::string& option, CFinalSolutionsInfo& solutions);

}  // namespace Otpf
