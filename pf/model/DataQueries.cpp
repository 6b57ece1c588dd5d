/*
 * Reduces each question to a single call on the facade and keeps no state of its own, so the
 * facade decides the result. Only a failed option read is changed here, into the empty text.
 */
#include "pf/model/DataQueries.h"

#include <string>

#include "pf/common/TextHelpers.h"

namespace Otpf {

// --- Options ----------------------------------------------------------------

std::string OptionOrEmpty(IDataMgr& dataMgr, const std::string& feature) {
  std::string option;
  // Whatever a failed read left in the text is dropped, so callers need to test only for empty.
  if (FAILED(dataMgr.GetOptionString(feature, option))) option.clear();
  return option;
}

std::string OptionOrEmpty(IDataMgr* dataMgr, const std::string& feature) {
  return dataMgr != nullptr ? OptionOrEmpty(*dataMgr, feature) : std::string();
}

// --- Constraint actions -----------------------------------------------------

bool ExecuteConstraintActionInt(IDataMgr& dataMgr, const std::string& feature, INT32 option, ICstHandler* handler,
                                CCstMessageCreator* creator) {
  // An option of 4 reaches the facade as the text "4".
  return dataMgr.ExecuteConstraintAction(feature, IntToString(option), handler, creator);
}

bool ExecuteConstraintActionIntWithMessages(IDataMgr& dataMgr, const std::string& feature, INT32 option,
                                            ICstHandler* handler, HWND ownerWindow) {
  return dataMgr.ExecuteConstraintActionWithMessages(feature, IntToString(option), handler, ownerWindow);
}

}  // namespace Otpf
