#pragma once
// The one question the layout asks of the settings: the option a feature
// has now, which picks the case of a "*Switch:" block. The device model
// manager answers it; the layout stage, below the model, names only this.

#include <string>

#include <windows.h>

namespace Otpf {

class ICurrentOptions {
 public:
  virtual ~ICurrentOptions() = default;
  // The feature's current option; on failure the empty text and E_FAIL.
  virtual HRESULT GetOptionString(const std::string& feature, std::string& option) = 0;
};

}  // namespace Otpf
