#include "ui/display/DisplayServices.h"

#include <mutex>

#include "pf/common/ProcessEnvironment.h"

namespace Otpf {
namespace {

std::mutex& DisplayServicesLock() {
  static std::mutex lock;
  return lock;
}

DisplayServices& RegisteredDisplayServices() {
  static DisplayServices services;
  return services;
}

}  // namespace

void SetDisplayServices(const DisplayServices& services) {
  const std::lock_guard<std::mutex> hold(DisplayServicesLock());
  RegisteredDisplayServices() = services;
}

DisplayServices GetDisplayServices() {
  const std::lock_guard<std::mutex> hold(DisplayServicesLock());
  return RegisteredDisplayServices();
}

int GetMinPasscodeDigits(IDataMgr& dataMgr) {
  std::string digits;
  if (FAILED(dataMgr.GetOptionString("MinDigitPasscode", digits)) || digits.size() != 1 || digits[0] < '0' ||
      digits[0] > '9')
    return 0;
  return digits[0] - '0';
}

bool IsBidiCommunicationEnabled(IDataMgr& dataMgr) {
  if (IsIEProtectedModeProcess()) return false;
  for (const char* feature : {"GetTrayInfomation", "BiDirectionalCommunication"}) {
    std::string option;
    if (SUCCEEDED(dataMgr.GetOptionString(feature, option))) return option == "On";
  }
  return false;
}

}  // namespace Otpf
