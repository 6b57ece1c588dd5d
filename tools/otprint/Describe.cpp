#include "tools/otprint/Describe.h"

#include <cstdio>
#include <iomanip>

#include "pf/description/DXDAccess.h"

namespace otprint {

namespace {

std::string KeywordValue(Otpf::CDXDAccess& access, const Otpf::DxdNodeRef* node, const char* keyword) {
  std::string value;
  access.GetKeywordValue(node, keyword, 0, value);
  return value;
}

bool HasKeyword(Otpf::CDXDAccess& access, const Otpf::DxdNodeRef* node, const char* keyword) {
  Otpf::DxdNodeRef found;
  return access.FindNode(node, keyword, 0, &found);
}

std::string Hex(DWORD value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", value);
  return text;
}

}  // namespace

std::vector<FeatureInfo> CollectFeatures(Otpf::CDeviceDescription_PlugIn* description) {
  Otpf::CDXDAccess access(description);
  std::vector<Otpf::DxdNodeRef> nodes;
  access.EnumNodes(nullptr, "*Feature:", nodes);
  std::vector<FeatureInfo> features;
  for (const Otpf::DxdNodeRef& node : nodes) {
    if (node.index == 0) continue;
    FeatureInfo feature;
    access.GetValue(&node, feature.name);
    feature.displayName = KeywordValue(access, &node, "*Name:");
    feature.inputType = KeywordValue(access, &node, "*InputType:");
    if (feature.inputType.empty()) feature.inputType = HasKeyword(access, &node, "*Action:") ? "Action" : "PickOne";
    feature.minValue = KeywordValue(access, &node, "*MinValue:");
    feature.maxValue = KeywordValue(access, &node, "*MaxValue:");
    std::vector<Otpf::DxdNodeRef> options;
    access.EnumNodes(&node, "*Option:", options);
    for (const Otpf::DxdNodeRef& option : options) {
      OptionInfo info;
      access.GetValue(&option, info.name);
      info.displayName = KeywordValue(access, &option, "*Name:");
      feature.options.push_back(std::move(info));
    }
    feature.defaultOption = KeywordValue(access, &node, "*DefaultOption:");
    if (!HasKeyword(access, &node, "*DefaultOption:") && !feature.options.empty()) {
      feature.defaultOption = feature.options.front().name;
    }
    features.push_back(std::move(feature));
  }
  return features;
}

void WriteText(std::ostream& out, const DescriptionInfo& info) {
  out << "Printer      " << info.printer << "\n";
  out << "Driver       " << info.driver << "\n";
  out << "Model        " << info.model;
  if (!info.modelId.empty()) out << " (model id " << info.modelId << ")";
  out << "\n";
  out << "Description  " << info.directory << " (stamp " << Hex(info.stamp) << ")\n\n";
  out << info.features.size() << " features (name, display name, default, choices):\n";
  for (const FeatureInfo& feature : info.features) {
    out << "  " << std::left << std::setw(34) << feature.name << " " << std::setw(40) << feature.displayName << " "
        << std::setw(18) << (feature.defaultOption.empty() ? "-" : feature.defaultOption) << " ";
    if (feature.inputType == "Integer") {
      out << "integer " << feature.minValue << " to " << feature.maxValue;
    } else if (feature.inputType == "Text") {
      out << "text";
    } else if (feature.inputType == "Action") {
      out << "action";
    } else {
      for (size_t i = 0; i < feature.options.size(); ++i) out << (i == 0 ? "" : ", ") << feature.options[i].name;
    }
    out << "\n";
  }
  WriteLayoutText(out, info.layout);
}

void WriteJson(std::ostream& out, const DescriptionInfo& info) {
  out << "{\n";
  out << "  \"printer\": " << JsonString(info.printer) << ",\n";
  out << "  \"driver\": " << JsonString(info.driver) << ",\n";
  out << "  \"model\": " << JsonString(info.model) << ",\n";
  out << "  \"modelId\": " << JsonString(info.modelId) << ",\n";
  out << "  \"directory\": " << JsonString(info.directory) << ",\n";
  out << "  \"stamp\": " << info.stamp << ",\n";
  out << "  \"features\": [";
  for (size_t f = 0; f < info.features.size(); ++f) {
    const FeatureInfo& feature = info.features[f];
    out << (f == 0 ? "\n" : ",\n") << "    {\"name\": " << JsonString(feature.name)
        << ", \"displayName\": " << JsonString(feature.displayName)
        << ", \"inputType\": " << JsonString(feature.inputType)
        << ", \"default\": " << JsonString(feature.defaultOption);
    if (feature.inputType == "Integer") {
      out << ", \"min\": " << JsonString(feature.minValue) << ", \"max\": " << JsonString(feature.maxValue);
    }
    out << ", \"options\": [";
    for (size_t o = 0; o < feature.options.size(); ++o) {
      out << (o == 0 ? "" : ", ") << "{\"name\": " << JsonString(feature.options[o].name)
          << ", \"displayName\": " << JsonString(feature.options[o].displayName) << "}";
    }
    out << "]}";
  }
  out << "\n  ]";
  if (!info.layout.empty()) {
    out << ",\n";
    WriteLayoutJson(out, info.layout, 2);
  }
  out << "\n}\n";
}

}  // namespace otprint
