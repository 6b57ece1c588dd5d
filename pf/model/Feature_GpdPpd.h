#pragma once
// A feature that only the core driver's own description (GPD or PPD)
// defines: its values live in the core model.

#include "pf/model/Feature.h"

namespace Otpf {

class CFeature_GpdPpd : public CFeature {
 public:
  CFeature_GpdPpd(IDeviceModelMgr* owner, CDeviceModelContainer* container, const char* name);

  // A printer property in the core's "InstallableOptions" group, else a
  // document property.
  DWORD GetFeatureType() override;
  // Every core feature is pick-one.
  DWORD GetInputType() override;
};

}  // namespace Otpf
