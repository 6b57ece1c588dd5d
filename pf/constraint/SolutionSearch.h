#pragma once
// The entry of the final-solution search: the changes that make choosing an
// option consistent, as the constraint handler finds them, and, on a
// customised driver, cut back to what the administrator's locks allow.

#include <string>
#include <vector>

#include <windows.h>
#include "pf/constraint/FinalSolutionsInfo.h"

namespace Otpf {

class ICstHandler;

// The handler's solution search for choosing the option; the two caller
// values pass through unread. True when a solution was found that, on a
// customised driver, keeps every locked feature at its locked option.
bool SearchFinalSolutions(ICstHandler* handler, ULONG_PTR callerValue, DWORD callerCode, const std::string& feature,
                          const std::string& option, CFinalSolutionsInfo& solutions);

// The rules of a customised driver over a found solution. False when locked
// features block it: the no-solution flag is set (with the alternate
// warning when a blocking feature is an installable option) and, for a
// paper size, the solution may hold a fallback size instead, flagged.
bool ApplyCustomizeSolutionRules(ICstHandler* handler, ULONG_PTR callerValue, DWORD callerCode,
                                 const std::string& feature, CFinalSolutionsInfo& solutions);
// Removes from `pairs` every pair that changes a locked feature to another
// option than its locked one and lists that feature in `locked`.
void RemoveLockedSolutions(ICstHandler* handler, CFinalSolutionsInfo::PairList& pairs,
                           std::vector<std::string>& locked);
// True when the pairs, laid over the settings, are each feasible and leave
// every locked feature feasible at its option without asking to change a
// listed feature to another option. The view's overlay ends empty.
bool CheckSolutionWithLockedFeatures(ICstHandler* handler, ULONG_PTR callerValue, DWORD callerCode,
                                     const std::vector<std::string>& locked, const CFinalSolutionsInfo::PairList& pairs);
// The option is selectable and so is every target that choosing it asks for.
bool IsSelectionFeasible(ICstHandler* handler, ULONG_PTR callerValue, DWORD callerCode, const std::string& feature,
                         const std::string& option, bool clear);
// The first state the handler (decorators included) gives the option
// decides; an option without a state is selectable.
bool IsOptionSelectable(ICstHandler* handler, ULONG_PTR callerValue, DWORD callerCode, const std::string& feature,
                        const std::string& option);
// The paper size to fall back on when the current one is no longer
// feasible: the default when it is feasible, else the first feasible one.
// False when the current size is feasible or none is found.
bool ResolvePaperSizeSolution(ICstHandler* handler, std::string& paperSize);
bool FindFeasiblePaperSize(ICstHandler* handler, std::string& paperSize);

}  // namespace Otpf
