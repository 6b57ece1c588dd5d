#pragma once
// The questions on the data-manager facade that are shapes of its own: the
// number forms of the constraint actions and the option read that takes an
// unreadable option as empty. Each is answered once here over the facade's
// core, so the facade or a double serves only the core and every shape
// follows it. The shapes it shares with the device model manager (wide and
// number forms of options, name vectors, indexes, display names as text)
// are ModelQueries.h's, over IQueryCore; this header brings them along.

#include <string>

#include <windows.h>
#include "pf/model/DataMgr.h"
#include "pf/model/ModelQueries.h"

namespace Otpf {

// --- Options -----------------------------------------------------------------

// The feature's current option; empty when it cannot be read (a feature the
// printer's description lacks, or no manager at all).
std::string OptionOrEmpty(IDataMgr& dataMgr, const std::string& feature);
std::string OptionOrEmpty(IDataMgr* dataMgr, const std::string& feature);

// --- Constraint actions ------------------------------------------------------

// The constraint action for the option written as a decimal number.
bool ExecuteConstraintActionInt(IDataMgr& dataMgr, const std::string& feature, INT32 option, ICstHandler* handler,
                                CCstMessageCreator* creator);
bool ExecuteConstraintActionIntWithMessages(IDataMgr& dataMgr, const std::string& feature, INT32 option,
                                            ICstHandler* handler, HWND ownerWindow);

}  // namespace Otpf
