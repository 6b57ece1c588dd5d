#pragma once
// What `otprint describe` shows of a loaded description: its features with
// their options and defaults, as text or JSON.

#include <ostream>
#include <string>
#include <vector>

#include "pf/description/DeviceDescription.h"
#include "tools/otprint/DescribeLayout.h"

namespace otprint {

struct OptionInfo {
  std::string name;
  std::string displayName;
};

struct FeatureInfo {
  std::string name;
  std::string displayName;
  std::string inputType;  // "PickOne", "Integer", "Text" or "Action"
  std::string defaultOption;
  std::string minValue;  // integer features
  std::string maxValue;
  std::vector<OptionInfo> options;
};

struct DescriptionInfo {
  std::string printer;
  std::string driver;
  std::string model;
  std::string modelId;
  std::string directory;
  DWORD stamp = 0;
  std::vector<FeatureInfo> features;
  std::vector<LayoutSheet> layout;  // the tabs, dialogs and controls of both sheets
};

// The features of the description, in description order.
std::vector<FeatureInfo> CollectFeatures(Otpf::CDeviceDescription_PlugIn* description);

void WriteText(std::ostream& out, const DescriptionInfo& info);
void WriteJson(std::ostream& out, const DescriptionInfo& info);

}  // namespace otprint
