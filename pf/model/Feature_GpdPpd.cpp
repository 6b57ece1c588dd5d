/*
 * Gives core-only features a type taken from the core's group attribute, and one fixed input type.
 */
#include "pf/model/Feature_GpdPpd.h"

#include <cstring>

#include "pf/model/DeviceModelContainer.h"

namespace Otpf {

CFeature_GpdPpd::CFeature_GpdPpd(IDeviceModelMgr* owner, CDeviceModelContainer* container, const char* name)
    : CFeature(owner, container, name, kModelKindCore, 0) {}

DWORD CFeature_GpdPpd::GetFeatureType() {
  const BYTE* data = nullptr;
  // A failed read or null data counts as an ordinary document property.
  if (GetAttributeValue("OpenGroupType", &data) == S_OK && data != nullptr &&
      std::strcmp(reinterpret_cast<const char*>(data), "InstallableOptions") == 0)
    return 2;
  return 1;
}

DWORD CFeature_GpdPpd::GetInputType() { return 6; }

}  // namespace Otpf
