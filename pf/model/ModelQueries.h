#pragma once
// The questions on the device model that are shapes of the manager's own:
// text, number and wide forms of its options, name vectors of its lists,
// string forms of its attributes and display names, snapshots. Each is
// answered once here over the manager's core; those over IQueryCore serve
// the data-manager facade too. So a manager, the facade or a double serves
// only the core and every shape follows it. Also small questions that the
// job records and the text checks ask: the code page the device speaks and
// whether its job header is written in UTF-8.

#include <list>
#include <memory>
#include <string>
#include <vector>

#include <windows.h>
#include "pf/model/DeviceModelMgr.h"
#include "pf/model/QueryCore.h"

namespace Otpf {

// --- Options -----------------------------------------------------------------

// The feature's current option as wide text; E_FAIL when the feature is
// unknown or its text is not UTF-8 (the output is then left alone).
HRESULT GetOptionWide(IQueryCore& manager, const std::string& feature, WString& option);
// The current option read as a decimal number (an optional sign, then
// digits; clamped to the 32-bit range, 0 without digits); on failure 0 and
// E_FAIL.
HRESULT GetOptionInt(IQueryCore& manager, const std::string& feature, LONG& number);
// S_OK only when the feature answered S_OK; E_FAIL otherwise.
HRESULT SetOptionString(IDeviceModelMgr& manager, const std::string& feature, const std::string& option);
// The feature's own answer, unchanged (a refusal may be a success code);
// E_FAIL for a text that does not convert.
HRESULT SetOptionWide(IQueryCore& manager, const std::string& feature, const WString& option);
HRESULT SetOptionInt(IQueryCore& manager, const std::string& feature, LONG number);
HRESULT SetOptionPair(IQueryCore& manager, const PRINT_FEATURE_OPTION* pair, DWORD* result);
// One pair into a devmode image, conflicts left as they are.
HRESULT SetOptionInDevmode(IDeviceModelMgr& manager, DEVMODEW* devmode, DWORD size, const char* feature,
                           const char* option);

// --- Lists and indexes -------------------------------------------------------

// Append copies of the manager's lists ("vector" and "list" forms never
// empty the container first); E_FAIL when the list cannot be read.
HRESULT GetFeatureNameVector(IQueryCore& manager, std::vector<std::string>& names);
HRESULT GetFeatureNameList(IQueryCore& manager, std::list<std::string>& names);
// True when the manager's feature list reads and names the feature. The list
// is read where the manager keeps it, nothing copied: controls ask this each
// time their state is computed. False for a null name.
bool IsFeatureListed(IQueryCore& manager, const char* feature);
HRESULT GetOptionNameVector(IQueryCore& manager, const std::string& feature, std::vector<std::string>& names,
                            DWORD selection);
HRESULT GetOptionNameList(IQueryCore& manager, const std::string& feature, std::list<std::string>& names,
                          DWORD selection);
// The option's position in the feature's full list, the list's length when
// it is absent; 0 for an unknown feature or a null option.
DWORD GetOptionIndex(IQueryCore& manager, const char* feature, const char* option);
DWORD GetOptionIndexString(IQueryCore& manager, const std::string& feature, const std::string& option);

// --- Types and display names -------------------------------------------------

DWORD GetFeatureTypeString(IQueryCore& manager, const std::string& feature);
DWORD GetInputTypeString(IQueryCore& manager, const std::string& feature);
// False, `text` left alone, when the name does not read.
bool GetFeatureDisplayNameString(IQueryCore& manager, const std::string& feature, WString& text);
bool GetOptionDisplayNameString(IQueryCore& manager, const std::string& feature, const std::string& option,
                                WString& text);

// --- Attributes --------------------------------------------------------------

// An attribute answer as text: narrow text up to its zero, wide text in
// UTF-8, numbers in decimal; empty without data.
std::string AttributeValueText(DWORD type, const BYTE* data, DWORD size);
// A text attribute of the top level, with a constraint macro in it
// resolved. E_INVALIDARG when the attribute is not text.
HRESULT GetGlobalAttributeString(IDeviceModelMgr& manager, const std::string& attribute, std::string& text);
// Appends the device font's attribute as text.
HRESULT GetDeviceFontAttributeString(IQueryCore& manager, const std::string& font, const std::string& attribute,
                                     std::vector<std::string>& values);

// --- Snapshots ---------------------------------------------------------------

// Every listed feature's current option / the options put back where they
// differ (features not in the snapshot are left alone).
std::unique_ptr<OptionSnapshot> CreateOptionSnapshot(IDeviceModelMgr& manager);
void RestoreOptionSnapshot(IDeviceModelMgr& manager, const OptionSnapshot& snapshot);

// --- Job records and text checks ---------------------------------------------

// The "*CodePage:" number of the current "pfsst_FeatureSet" option; the
// system's ANSI code page when the option or its attribute cannot be read
// (or without a manager).
UINT GetDeviceCodePage(IDeviceModelMgr* manager);

// True when a manager is given and "pfsst_PJLUTF8" reads "On".
bool IsPjlUtf8OfModel(IDeviceModelMgr* manager);

// The leading decimal digits of the feature's current option as a number (0
// for an option that starts otherwise). E_FAIL and 0 when the option does
// not read or its digits pass the 32-bit signed range.
HRESULT GetOptionLeadingDigits(IDeviceModelMgr* manager, const std::string& feature, INT32& value);

// A time of day as the delayed print keeps it, hour x 256 + minute: true
// for decimal digits alone whose hour is 0 to 23 and minute 0 to 59.
bool IsTimeOfDayText(const std::string& text);

// True when the description's global keyword "*<name>:" reads exactly
// "True" (case-sensitive); false for any other value, a missing keyword or
// no manager.
bool IsDescriptionKeyTrue(IDeviceModelMgr* manager, const std::string& name);

}  // namespace Otpf
