#pragma once
// Small questions on the device model that the job records and the text
// checks ask: the code page the device speaks and whether its job header is
// written in UTF-8.

#include <string>

#include <windows.h>

namespace Otpf {

class IDeviceModelMgr;

// The "*CodePage:" number of the current "pfsst_FeatureSet" option; the
// system's ANSI code page when the option or its attribute cannot be read
// (or without a manager).
UINT GetDeviceCodePage(IDeviceModelMgr* manager);

// True when a manager is given and "pfsst_PJLUTF8" reads "On".
bool IsPjlUtf8OfModel(IDeviceModelMgr* manager);

// The leading decimal digits of the feature's current option as a number (0
// for an option that starts otherwise). E_FAIL and 0 when the option does
// not read or its digits pass the 32-bit signed range.
HRESULT GetOptionInt(IDeviceModelMgr* manager, const std::string& feature, INT32& value);

// A time of day as the delayed print keeps it, hour x 256 + minute: true
// for decimal digits alone whose hour is 0 to 23 and minute 0 to 59.
bool IsTimeOfDayText(const std::string& text);

// True when the description's global keyword "*<name>:" reads exactly
// "True" (case-sensitive); false for any other value, a missing keyword or
// no manager.
bool IsDescriptionKeyTrue(IDeviceModelMgr* manager, const std::string& name);

}  // namespace Otpf
