/*
 * Keeps one process-wide set of factories behind a mutex; readers get a copy, so they call the
 * factories after the lock has been released.
 */
#include "pf/ddm/DeviceSettingServices.h"

#include <mutex>

namespace Otpf {

namespace {

std::mutex& ServicesLock() {
  static std::mutex lock;
  return lock;
}

DeviceSettingServices& Registered() {
  static DeviceSettingServices services;
  return services;
}

}  // namespace

void SetDeviceSettingServices(const DeviceSettingServices& services) {
  const std::lock_guard<std::mutex> hold(ServicesLock());
  Registered() = services;
}

DeviceSettingServices GetDeviceSettingServices() {
  const std::lock_guard<std::mutex> hold(ServicesLock());
  return Registered();
}

}  // namespace Otpf
