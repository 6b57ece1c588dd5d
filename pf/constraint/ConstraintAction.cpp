/*
 * Carries out a choice according to its action code. Create picks the class; the searching classes
 * first run the solution search into a CFinalSolutionsInfo, then show a message where their kind
 * calls for one, and last write the pairs through the model manager, so a choice the user declines
 * leaves its solution unwritten. A failed search goes through OnSearchFailed, which may still
 * write a paper-size fallback and show a warning. The direct class writes the one option without
 * searching, and the refusing classes write nothing.
 */
#include "pf/constraint/ConstraintAction.h"

#include <new>

#include "pf/constraint/CstHandler.h"
#include "pf/constraint/CstMessage.h"
#include "pf/constraint/CstMessageCreator.h"
#include "pf/constraint/SolutionSearch.h"
#include "pf/constraint/WhyCstInfo.h"
#include "pf/model/CstActionCode.h"
#include "pf/model/DeviceModelMgr.h"
#include "pf/model/FinishingDecisions.h"
#include "pf/model/ModelQueries.h"

namespace Otpf {

namespace {

using MessagePtr = std::unique_ptr<CCstMessage>;

// Null both without a creator and when the creator makes no message. Callers read it differently:
// the informing and refusing actions just skip the box, while the asking ones count a message that
// a creator could not make as a refusal.
MessagePtr MessageForAction(CCstMessageCreator* creator, DWORD code, const CWhyCstInfo& why) {
  return MessagePtr(creator != nullptr ? creator->CreateForAction(code, why.GetText()) : nullptr);
}

}  // namespace

std::unique_ptr<CConstraintAction> CConstraintAction::Create(DWORD code) {
  // The nothrow form gives null when memory is short, so the caller gets an empty pointer and no
  // exception.
  CConstraintAction* action = nullptr;
  switch (code) {
    case CST_NORMAL:
    case CST_MARKED: action = new (std::nothrow) CConstraintAction_Normal(code); break;
    case CST_SILENTCHANGE: action = new (std::nothrow) CConstraintAction_SilentChange(); break;
    case CST_CHANGE: action = new (std::nothrow) CConstraintAction_Change(); break;
    case CST_SELECTIONCHANGE: action = new (std::nothrow) CConstraintAction_SelectionChange(); break;
    case CST_SELECTION: action = new (std::nothrow) CConstraintAction_Selection(); break;
    case CST_NOTALLOW: action = new (std::nothrow) CConstraintAction_NotAllow(); break;
    default: action = new (std::nothrow) CConstraintAction_NoSolution(code); break;
  }
  return std::unique_ptr<CConstraintAction>(action);
}

bool CConstraintAction::Search(ICstHandler* handler, const std::string& feature, const std::string& option,
                               CFinalSolutionsInfo& solutions) {
  return SearchFinalSolutions(handler, 0, 0, feature, option, solutions);
}

// The result of each write is dropped, so true means that the list was gone through, not that the
// model took every pair. Without a manager nothing is written, and that counts as success too.
bool CConstraintAction::ApplySolutions(IDeviceModelMgr* manager, const CFinalSolutionsInfo::PairList& pairs) {
  if (manager == nullptr) return true;
  for (const FeatureOptionPair& pair : pairs) Otpf::SetOptionString(*manager, pair.feature, pair.option);
  return true;
}

void CConstraintAction::OnSearchFailed(IDeviceModelMgr* manager, const CFinalSolutionsInfo& solutions,
                                       CCstMessageCreator* creator) {
  // The fallback is written before the creator is looked at, so a silent resolution gets it too,
  // though the choice itself is still refused.
  if (solutions.IsPaperSizeFallback()) ApplySolutions(manager, solutions.GetList());
  if (!solutions.HasNoSolution() || creator == nullptr) return;
  const MessagePtr warning(creator->CreateByName(solutions.UseAlternateWarning() ? "WARNING_115" : "WARNING_113"));
  if (warning) warning->Show();
}

bool CConstraintAction::ResolveSilently(const std::string& feature, const std::string& option,
                                        IDeviceModelMgr* manager, ICstHandler* handler) {
  CFinalSolutionsInfo solutions;
  if (Search(handler, feature, option, solutions)) return ApplySolutions(manager, solutions.GetList());
  OnSearchFailed(manager, solutions, nullptr);
  return false;
}

// Direct ---------------------------------------------------------------------------------------------------------

bool CConstraintAction_Normal::Execute(const std::string& feature, const std::string& option,
                                       IDeviceModelMgr* manager, CWhyCstInfo&, ICstHandler* handler,
                                       CCstMessageCreator*) {
  return ResolveSilently(feature, option, manager, handler);
}

bool CConstraintAction_Normal::ResolveSilently(const std::string& feature, const std::string& option,
                                               IDeviceModelMgr* manager, ICstHandler*) {
  // Only S_OK counts as written, so another success code such as S_FALSE answers false; a null
  // manager does too, unlike in ApplySolutions.
  return manager != nullptr && Otpf::SetOptionString(*manager, feature, option) == S_OK;
}

// Searching ------------------------------------------------------------------------------------------------------

bool CConstraintAction_SilentChange::Execute(const std::string& feature, const std::string& option,
                                             IDeviceModelMgr* manager, CWhyCstInfo&, ICstHandler* handler,
                                             CCstMessageCreator* creator) {
  CFinalSolutionsInfo solutions;
  if (Search(handler, feature, option, solutions)) return ApplySolutions(manager, solutions.GetList());
  // Unlike ResolveSilently, this passes the creator on, so locked features that block the change
  // are reported even though a found solution is applied without a box.
  OnSearchFailed(manager, solutions, creator);
  return false;
}

bool CConstraintAction_Change::Execute(const std::string& feature, const std::string& option,
                                       IDeviceModelMgr* manager, CWhyCstInfo& why, ICstHandler* handler,
                                       CCstMessageCreator* creator) {
  CFinalSolutionsInfo solutions;
  if (!Search(handler, feature, option, solutions)) {
    OnSearchFailed(manager, solutions, creator);
    return false;
  }
  // Informing only: the answer of the box does not matter.
  if (IsWarningDisplayShown(manager)) {
    // A null message just skips the box; the solution is written either way.
    if (const MessagePtr message = MessageForAction(creator, CST_CHANGE, why))
      message->ShowForSetting(feature, option, SettingListOf(solutions.GetList()));
  }
  return ApplySolutions(manager, solutions.GetList());
}

bool CConstraintAction_SelectionChange::Execute(const std::string& feature, const std::string& option,
                                                IDeviceModelMgr* manager, CWhyCstInfo& why, ICstHandler* handler,
                                                CCstMessageCreator* creator) {
  CFinalSolutionsInfo solutions;
  if (!Search(handler, feature, option, solutions)) {
    OnSearchFailed(manager, solutions, creator);
    // A failed search goes on only with a solution that still makes the
    // choice; otherwise a choice never written would be reported as made.
    if (solutions.HasNoSolution() || !solutions.Contains(feature, option)) return false;
  }
  // With warnings off or without a creator, the solution is applied unasked.
  if (IsWarningDisplayShown(manager) && creator != nullptr) {
    const MessagePtr message = MessageForAction(creator, CST_SELECTIONCHANGE, why);
    // Consent that cannot be asked for counts as refused.
    if (!message) return false;
    const CstSettingList changes = SettingListOf(solutions.GetList());
    // This message kind also takes the causes, so they are passed beside the changes; other kinds
    // get the choice and the changes.
    auto* consent = dynamic_cast<CCstMessage_08*>(message.get());
    const bool agreed = consent != nullptr
                            ? consent->ShowWithArgs(feature, option, SettingListOf(why.GetCauses()), changes)
                            : message->ShowForSetting(feature, option, changes);
    if (!agreed) return false;
  }
  return ApplySolutions(manager, solutions.GetList());
}

bool CConstraintAction_Selection::Execute(const std::string& feature, const std::string& option,
                                          IDeviceModelMgr* manager, CWhyCstInfo& why, ICstHandler* handler,
                                          CCstMessageCreator* creator) {
  CFinalSolutionsInfo solutions;
  if (!Search(handler, feature, option, solutions)) {
    OnSearchFailed(manager, solutions, creator);
    return false;
  }
  // The warning setting is not looked at here: with a creator, the message must exist and agree
  // before anything is written.
  if (creator != nullptr) {
    const MessagePtr message = MessageForAction(creator, CST_SELECTION, why);
    if (!message || !message->ShowForSetting(feature, option, SettingListOf(solutions.GetList()))) return false;
  }
  return ApplySolutions(manager, solutions.GetList());
}

// Refused --------------------------------------------------------------------------------------------------------

bool CConstraintAction_NotAllow::Execute(const std::string& feature, const std::string& option, IDeviceModelMgr*,
                                         CWhyCstInfo& why, ICstHandler*, CCstMessageCreator* creator) {
  // This action runs no search, so the box gets the causes from the check in the place where the
  // other actions pass their changes.
  if (const MessagePtr message = MessageForAction(creator, CST_NOTALLOW, why))
    message->ShowForSetting(feature, option, SettingListOf(why.GetCauses()));
  return false;
}

// Overrides the base version, which would search and could write a solution.
bool CConstraintAction_NotAllow::ResolveSilently(const std::string&, const std::string&, IDeviceModelMgr*,
                                                 ICstHandler*) {
  return false;
}

// The creator is left unused, so the refusal shows no box, unlike that of NotAllow.
bool CConstraintAction_NoSolution::Execute(const std::string&, const std::string&, IDeviceModelMgr*, CWhyCstInfo&,
                                           ICstHandler*, CCstMessageCreator*) {
  return false;
}

bool CConstraintAction_NoSolution::ResolveSilently(const std::string&, const std::string&, IDeviceModelMgr*,
                                                   ICstHandler*) {
  return false;
}

}  // namespace Otpf
