#pragma once
// The one entry through which the features and the manager expand a
// constraint macro ("@CM_..."): the constraint engine's stand-alone
// evaluation by default. Tests replace it with a double answering from a
// table, so that a feature can be checked without a description that
// defines the macro.

#include <functional>
#include <list>
#include <string>

namespace Otpf {

class CDeviceDescription_PlugIn;
class IDeviceModelMgr;

// (description, manager, macro expression, feature context or "", options
// out) -> true with the macro's options appended; false, the list unchanged,
// when the expression does not resolve.
using ConstraintMacroEvaluator = std::function<bool(CDeviceDescription_PlugIn*, IDeviceModelMgr*, const std::string&,
                                                    const std::string&, std::list<std::string>&)>;

bool EvaluateMacroEntry(CDeviceDescription_PlugIn* description, IDeviceModelMgr* manager,
                        const std::string& expression, const std::string& feature, std::list<std::string>& options);

// Replaces the evaluator (an empty one restores the engine's) and returns the
// one it replaced. Process-wide on purpose: only tests replace it, before
// any feature asks.
ConstraintMacroEvaluator SetConstraintMacroEvaluator(ConstraintMacroEvaluator evaluator);

}  // namespace Otpf
