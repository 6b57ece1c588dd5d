#pragma once
// Read-only features that describe the system the driver runs on, so that
// the description can name them in constraints and layout switches:
// "OSType" (the Windows version), "CPUType" (the processor) and
// "PluginType" (the core driver). Every read computes the answer; every
// write fails.

#include "pf/model/Feature.h"

namespace Otpf {

class CFeature_System : public CFeature {
 public:
  CFeature_System(IDeviceModelMgr* owner, CDeviceModelContainer* container, const char* name);

  HRESULT GetOptionAttribute(const char* option, const char* attribute, DWORD* type, const BYTE** data,
                             DWORD* size) override;
  HRESULT GetAttributeRaw(const char* attribute, DWORD* type, const BYTE** data, DWORD* size) override;
  HRESULT GetOptionRaw(const char** option) override;
  HRESULT GetOptionFromDevmodeRaw(const DEVMODEW* devmode, DWORD devmodeSize, const char** option) override = 0;
  HRESULT SetOptionsInDevmodeRaw(DEVMODEW* devmode, DWORD devmodeSize, BOOL resolveConflicts,
                                 const PRINT_FEATURE_OPTION* pairs, DWORD count, DWORD* written,
                                 DWORD* result) override;
  HRESULT SetBinaryValueRaw(const BYTE* data, DWORD size) override;
  HRESULT SetOptionRaw(const char* option, DWORD* result) override;
};

class CFeature_OSType : public CFeature_System {
 public:
  CFeature_OSType(IDeviceModelMgr* owner, CDeviceModelContainer* container);

  HRESULT GetOptionFromDevmodeRaw(const DEVMODEW* devmode, DWORD devmodeSize, const char** option) override;
  HRESULT EnumOptionsRaw(DxdValueArray* names, DWORD* count) override;
};

class CFeature_CPUType : public CFeature_System {
 public:
  CFeature_CPUType(IDeviceModelMgr* owner, CDeviceModelContainer* container);

  // E_FAIL on a processor other than x86 and AMD64.
  HRESULT GetOptionFromDevmodeRaw(const DEVMODEW* devmode, DWORD devmodeSize, const char** option) override;
  HRESULT EnumOptionsRaw(DxdValueArray* names, DWORD* count) override;
};

class CFeature_PluginType : public CFeature_System {
 public:
  CFeature_PluginType(IDeviceModelMgr* owner, CDeviceModelContainer* container);

  // Both cores, never cut by a macro.
  HRESULT GetOptionList(const char* const** names, DWORD* count) override;
  HRESULT GetOptionFromDevmodeRaw(const DEVMODEW* devmode, DWORD devmodeSize, const char** option) override;
};

}  // namespace Otpf
