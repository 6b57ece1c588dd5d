#pragma once
// The data-manager facade: the one object through which plug-in objects,
// displays and controls read and change settings. It forwards to the device
// model manager and the constraint handler it was wired with.
//
// Declared so far: the operations that the framework's lower layers call
// (the pre-configuration and customisation checks). The facade itself
// declares the rest in their order as it grows.

#include <string>

#include <windows.h>

namespace Otpf {

class CFinalSolutionsInfo;
class CWhyCstInfo;
class IDeviceModelMgr;

class IDataMgr {
 public:
  virtual ~IDataMgr() = default;

  // The manager's current option of the feature; on failure the empty text
  // and E_FAIL.
  virtual HRESULT GetOptionString(const std::string& feature, std::string& option) = 0;

  // The manager's global attribute text (GetGlobalAttributeString).
  virtual HRESULT GetGlobalAttributeString(const std::string& attribute, std::string& text) = 0;

  // The manager's printer handle.
  virtual HANDLE GetPrinter() = 0;

  // Tests choosing the option against the constraints and puts the settings
  // back afterwards; the why record gets the strongest action code and the
  // causes. The two caller values pass through to the constraint handler
  // unread (the framework passes 0 and 0).
  virtual bool CheckSelectionAndReset(ULONG_PTR callerValue, DWORD callerCode, const std::string& feature,
                                      const std::string& option, CWhyCstInfo& why) = 0;
  // The (feature, option) changes that make choosing the option consistent;
  // true when a solution was found.
  virtual bool SearchFinalSolutions(ULONG_PTR callerValue, DWORD callerCode, const std::string& feature,
                                    const std::string& option, CFinalSolutionsInfo& solutions) = 0;

  // The device model manager behind the facade (not owned by the caller).
  virtual IDeviceModelMgr* GetDeviceModelMgr() = 0;
};

}  // namespace Otpf
