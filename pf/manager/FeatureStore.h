#pragma once
// Where a feature's value is kept between sheets: the value store's scope
// that the description gives it, and whether a sheet's save keeps that
// scope. A setting offered on a sheet must have a store that its OK writes.

#include <string>

#include <windows.h>

namespace Otpf {

class IDeviceModelMgr;

// The value store's scope of the feature (kScopeDevmode .. kScopeCount - 1)
// by its "*OEMDataType:" and filters; kScopeCount for one no store scope
// holds: a core feature or a public field (the devmode keeps those).
DWORD StoreScopeOfFeature(IDeviceModelMgr& manager, const std::string& feature, HANDLE printer);

// Whether saving for the event kind writes the store scope.
bool SaveEventKeepsScope(DWORD eventKind, DWORD scope);

// A switch of the plug-ins: a feature of the description that is neither a
// document nor a printer property ("*Featuretype:" missing).
bool IsInternalFeature(IDeviceModelMgr& manager, const std::string& feature);

}  // namespace Otpf
