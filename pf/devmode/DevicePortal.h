#pragma once
// The job-accounting values of the driver-settings scope. They are kept in
// two printer-data values of their own, which the print path reads:
// "OEMJobAccountMode" (REG_DWORD, 1 when "AccountMode" is "User") and
// "OEMJobAccountInfo" (REG_MULTI_SZ: "Flags=" with the bits of the flag
// features, then "key=value" for each entry feature present). The values
// pass through as the scope stores them, so encrypted ones stay scrambled.

#include <map>

#include <windows.h>

namespace Otpf {

class CDevicePortal {
 public:
  virtual ~CDevicePortal() = default;

  // True when the name is an accounting name with a value.
  virtual bool GetValue(const WString& name, WString& value) const;
  // True when the name is an accounting name (the value is then kept).
  virtual bool SetValue(const WString& name, const WString& value);
  virtual void WriteAccountInfo(HANDLE printer);
  virtual void ReadAccountInfo(HANDLE printer);

  static bool IsAccountingName(const WString& name);

 private:
  std::map<WString, WString> m_values;
};

}  // namespace Otpf
