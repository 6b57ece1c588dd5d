#pragma once
// The constraint states that `otprint describe` shows for the current
// settings, as a property sheet shows them: a feature or an option that is
// not allowed, dimmed ("DIMOUT") or hidden ("HIDE").

#include <string>

#include <windows.h>
#include "pf/description/DeviceDescription.h"
#include "pf/model/DeviceModelMgr.h"
#include "tools/otprint/Describe.h"

namespace otprint {

// The mark of an action code: "not allowed" (NOTALLOW), "DIMOUT", "HIDE";
// empty for the codes that leave a choice selectable.
std::string ConstraintMark(DWORD code);

// Fills the constraint marks of the listed features and their options from
// the description's constraints over the manager's current settings; false
// when no constraint handler can be made (nothing is marked then).
bool AddConstraintStates(Otpf::CDeviceDescription_PlugIn* description, Otpf::IDeviceModelMgr& manager,
                         DescriptionInfo& info);

}  // namespace otprint
