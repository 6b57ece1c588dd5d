/*
 * Finds the changes that go with choosing an option and, when the device is customised, checks
 * them against the locked features. The handler's own search comes first; the pairs it found are
 * then split into allowed ones and locked features. Depending on the feature, the allowed pairs
 * are accepted alone after a trial in the view's overlay, or the search counts as blocked and a
 * feasible paper size may replace the solution. The trial and the paper-size fallback share one
 * feasibility test, which asks the handler for an option's state and for its targets.
 */
#include "pf/constraint/SolutionSearch.h"

#include <algorithm>

#include "pf/common/FeatureNames.h"
#include "pf/constraint/CstHandler.h"
#include "pf/constraint/CstStateInfo.h"
#include "pf/constraint/WhyCstInfo.h"
#include "pf/model/CstDMM.h"
#include "pf/model/CustomizeInfo.h"
#include "pf/model/DeviceModelMgr.h"

namespace Otpf {

namespace {

IDeviceModelMgr* ManagerOf(ICstHandler* handler) {
  CCstDMM* view = handler != nullptr ? handler->GetDeviceModelView() : nullptr;
  return view != nullptr ? view->GetDeviceModelMgr() : nullptr;
}

bool Contains(const std::vector<std::string>& list, const std::string& item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

}  // namespace

bool SearchFinalSolutions(ICstHandler* handler, ULONG_PTR callerValue, DWORD callerCode, const std::string& feature,
                          const std::string& option, CFinalSolutionsInfo& solutions) {
  if (handler == nullptr) return false;
  // The lock rules need a found solution to work on, so a failed search ends here.
  if (!handler->FindSolutions(callerValue, callerCode, feature, option, solutions)) return false;
  IDeviceModelMgr* manager = ManagerOf(handler);
  // Without a manager or without customising there are no locks to apply, and the handler's
  // solution stands as found.
  if (manager == nullptr || !manager->GetCustomizeState()) return true;
  return ApplyCustomizeSolutionRules(handler, callerValue, callerCode, feature, solutions);
}

// Adds to `locked` without clearing it, and names a feature once even if several of its pairs are
// removed.
void RemoveLockedSolutions(ICstHandler* handler, CFinalSolutionsInfo::PairList& pairs,
                           std::vector<std::string>& locked) {
  CCustomizeInfo customize(ManagerOf(handler));
  for (auto it = pairs.begin(); it != pairs.end();) {
    // A pair that sets a locked feature to its locked option changes nothing and stays in the
    // list.
    if (customize.IsLocked(it->feature) && !customize.IsLockedTo(it->feature, it->option)) {
      if (!Contains(locked, it->feature)) locked.push_back(it->feature);
      // erase returns the next element, so the iterator moves on only in the other branch.
      it = pairs.erase(it);
    } else {
      ++it;
    }
  }
}

bool ApplyCustomizeSolutionRules(ICstHandler* handler, ULONG_PTR callerValue, DWORD callerCode,
                                 const std::string& feature, CFinalSolutionsInfo& solutions) {
  const CFinalSolutionsInfo::PairList& found = solutions.GetList();
  const auto holds = [&found](const char* name) {
    return std::any_of(found.begin(), found.end(), [name](const FeatureOptionPair& pair) { return pair.feature == name; });
  };
  // Turning the page moves the margin shift with it, locked or not.
  if (feature == "Orientation" && holds("MarginShiftPosition")) return true;

  // Works on a copy: the solution stays whole if the locks turn out not to matter, and the
  // remaining pairs survive the Clear() below.
  CFinalSolutionsInfo::PairList working = found;
  std::vector<std::string> locked;
  RemoveLockedSolutions(handler, working, locked);
  if (locked.empty()) return true;

  // Only here may a solution lose pairs and still be accepted: the locked image order is left out
  // if the remaining pairs work without it.
  if (feature == "MultipleUp" && Contains(locked, "ImageOrder") &&
      CheckSolutionWithLockedFeatures(handler, callerValue, callerCode, locked, working)) {
    solutions.Clear();
    for (const FeatureOptionPair& pair : working) solutions.SetSolution(pair.feature, pair.option);
    return true;
  }

  solutions.SetNoSolution(true);
  std::vector<std::string> installable;
  // Without a view the list stays empty, and no alternate warning is set.
  if (CCstDMM* view = handler->GetDeviceModelView())
    view->GetOptionNameVector("InstallableOptionList", installable, 0);
  if (std::any_of(locked.begin(), locked.end(), [&](const std::string& name) { return Contains(installable, name); }))
    solutions.SetAlternateWarning(true);

  if (feature == kPaperSize) {
    std::string fallback;
    if (ResolvePaperSizeSolution(handler, fallback)) {
      solutions.Clear();
      solutions.SetSolution(kPaperSize, fallback);
      solutions.SetPaperSizeFallback(true);
    }
  } else {
    solutions.SetPaperSizeFallback(false);
  }
  // False even when a fallback size was stored, so a caller has to look at the fallback flag to
  // notice it.
  return false;
}

bool CheckSolutionWithLockedFeatures(ICstHandler* handler, ULONG_PTR callerValue, DWORD callerCode,
                                     const std::vector<std::string>& locked,
                                     const CFinalSolutionsInfo::PairList& pairs) {
  CCstDMM* view = handler != nullptr ? handler->GetDeviceModelView() : nullptr;
  if (view == nullptr) return false;
  // Options left over from an earlier trial would otherwise count in this one.
  view->ClearOverlay();
  // All pairs are laid over the settings before the first check, so each is judged with the others
  // already in place.
  for (const FeatureOptionPair& pair : pairs) view->SetOverlayOption(pair.feature, pair.option);
  // The checks sit in a lambda so that each early exit still passes the ClearOverlay() that
  // follows.
  const auto check = [&] {
    for (const FeatureOptionPair& pair : pairs)
      if (!IsSelectionFeasible(handler, callerValue, callerCode, pair.feature, pair.option, false)) return false;
    for (const std::string& feature : locked) {
      std::string current;
      view->GetCurrentOption(feature, current);
      CWhyCstInfo why;
      handler->CheckSelection(callerValue, callerCode, feature, current, why, false);
      // If a locked feature asks for a listed feature at value B while the pairs set it to A, the
      // two cannot hold together. Targets outside the pairs are no conflict here; the feasibility
      // test below judges them.
      for (const WhyCstEntry& target : why.GetTargets()) {
        const bool conflicts = std::any_of(pairs.begin(), pairs.end(), [&](const FeatureOptionPair& pair) {
          return pair.feature == target.name && pair.option != target.value;
        });
        if (conflicts) return false;
      }
      if (!IsSelectionFeasible(handler, callerValue, callerCode, feature, current, false)) return false;
    }
    return true;
  };
  const bool accepted = check();
  view->ClearOverlay();
  return accepted;
}

bool IsOptionSelectable(ICstHandler* handler, ULONG_PTR callerValue, DWORD callerCode, const std::string& feature,
                        const std::string& option) {
  CCstOptionsInfo states;
  // The result is not looked at: when no states come back, the loop finds nothing and the option
  // counts as selectable.
  handler->CollectOptionStates(callerValue, callerCode, feature, states);
  for (const CstOptionEntry& entry : states.GetList())
    if (entry.option == option) return handler->IsSelectableAction(entry.code);
  return true;
}

bool IsSelectionFeasible(ICstHandler* handler, ULONG_PTR callerValue, DWORD callerCode, const std::string& feature,
                         const std::string& option, bool clear) {
  if (handler == nullptr || !IsOptionSelectable(handler, callerValue, callerCode, feature, option)) return false;
  CWhyCstInfo why;
  handler->CheckSelection(callerValue, callerCode, feature, option, why, clear);
  // An option without targets passes, since all_of is true for an empty list. Only direct targets
  // are tested; what they would ask for in turn is not followed.
  return std::all_of(why.GetTargets().begin(), why.GetTargets().end(), [&](const WhyCstEntry& target) {
    return IsOptionSelectable(handler, callerValue, callerCode, target.name, target.value);
  });
}

bool ResolvePaperSizeSolution(ICstHandler* handler, std::string& paperSize) {
  paperSize.clear();
  CCstDMM* view = handler != nullptr ? handler->GetDeviceModelView() : nullptr;
  if (view == nullptr) return false;
  std::string current;
  // A feasible current size needs no fallback, hence false. If the current size cannot be read,
  // the search goes on with the default.
  if (SUCCEEDED(view->GetActualOption(kPaperSize, current)) && IsSelectionFeasible(handler, 0, 0, kPaperSize, current, true))
    return false;
  std::vector<std::string> defaults;
  // Without a default the search stops here, and the other sizes are not tried.
  if (FAILED(view->GetFeatureAttributeValues(kPaperSize, "DefaultOption", defaults)) || defaults.empty()) return false;
  if (IsSelectionFeasible(handler, 0, 0, kPaperSize, defaults.front(), true)) {
    paperSize = defaults.front();
    return true;
  }
  return FindFeasiblePaperSize(handler, paperSize);
}

bool FindFeasiblePaperSize(ICstHandler* handler, std::string& paperSize) {
  paperSize.clear();
  CCstDMM* view = handler != nullptr ? handler->GetDeviceModelView() : nullptr;
  if (view == nullptr) return false;
  std::vector<std::string> sizes;
  view->GetOptionNameVector(kPaperSize, sizes, 0);
  // The list order decides which size wins. If none is feasible, `paperSize` stays empty.
  for (const std::string& size : sizes) {
    if (IsSelectionFeasible(handler, 0, 0, kPaperSize, size, true)) {
      paperSize = size;
      return true;
    }
  }
  return false;
}

}  // namespace Otpf
