/*
 * Sends each macro evaluation to a replaceable evaluator held for the whole process, or to
 * EvaluateConstraintMacro while none is set.
 */
#include "pf/model/ConstraintMacroEntry.h"

#include <utility>

#include "pf/model/Target.h"

namespace Otpf {
namespace {

ConstraintMacroEvaluator& Evaluator() {
  // Created on first use, so it is ready even for a caller that runs during static initialisation.
  static ConstraintMacroEvaluator evaluator;
  return evaluator;
}

}  // namespace

bool EvaluateMacroEntry(CDeviceDescription_PlugIn* description, IDeviceModelMgr* manager,
                        const std::string& expression, const std::string& feature, std::list<std::string>& options) {
  // This refers to the live slot, not a copy, so an evaluator must not replace itself while it
  // runs.
  const ConstraintMacroEvaluator& evaluator = Evaluator();
  if (evaluator) return evaluator(description, manager, expression, feature, options);
  return EvaluateConstraintMacro(description, manager, expression, feature, options);
}

ConstraintMacroEvaluator SetConstraintMacroEvaluator(ConstraintMacroEvaluator evaluator) {
  return std::exchange(Evaluator(), std::move(evaluator));
}

}  // namespace Otpf
