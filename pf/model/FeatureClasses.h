#pragma once
// Which class serves a description feature, by its exact name. The table is
// data: a feature class that is not listed yet is served by the plain
// description feature.

#include <memory>

#include <windows.h>
#include "pf/description/DeviceDescription.h"

namespace Otpf {

class CDeviceModelContainer;
class CFeature;
class IDeviceModelMgr;

struct FeatureMakeArgs {
  IDeviceModelMgr* manager;
  CDeviceModelContainer* container;
  const char* name;  // borrowed from the description; outlives the feature
  DxdNodeRef node;   // the feature's "*Feature:" node
  bool uniCore;      // the core model serves Unidrv
};

// The feature object for a description feature: the first row of the
// class table that takes the name, else `CFeature_PlugIn`.
std::unique_ptr<CFeature> MakeDescriptionFeature(const FeatureMakeArgs& args);
// Whether a class of its own may serve the feature (its values computed,
// or kept outside the value store), rather than the plain description
// feature.
bool HasFeatureClass(const char* name);

}  // namespace Otpf
