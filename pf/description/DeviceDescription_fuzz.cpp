// Queries over any image that the reader accepts: a cache file is outside
// input, and every query of the framework must walk it safely.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pf/description/DXDAccess.h"
#include "pf/description/DeviceDescription.h"
#include "pf/description/DxdImage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 256 * 1024) return 0;
  auto image = std::make_unique<Otpf::DxdImage>(data, size);
  if (image->IsEmpty()) return 0;
  const DWORD nodes = image->GetNodeCount();
  Otpf::CDeviceDescription_PlugIn_bin description(std::move(image));
  Otpf::CDXDAccess access(&description);

  std::vector<Otpf::DxdNodeRef> features;
  access.EnumNodes(nullptr, "*Feature:", features);
  // Bounded, so that a large image stays within the time of one input.
  for (DWORD i = 0; i < nodes && i < 4096; ++i) {
    const Otpf::DxdNodeRef node{nullptr, i};
    const std::string value = description.GetNodeValue(&node);
    Otpf::DxdValueArray values = nullptr;
    DWORD count = 0;
    description.GetValueArray(&node, &values, &count, "*", true);
    for (DWORD n = 0; n < count; ++n) {
      Otpf::DxdNodeRef found;
      description.FindNodeByValue(&node, &found, "*Option:", values[n]);
      description.FindNodeByValue(&node, &found, "*Feature:", values[n]);
    }
    std::vector<Otpf::DxdNodeRef> children;
    access.EnumNodes(&node, "*Option:", children);
    const char* text = nullptr;
    description.GetKeywordValue(&node, &text, nullptr, "*Name:", 0);
    Otpf::DxdNodeRef child;
    description.GetFirstChild(&node, &child);
    std::vector<std::string> items;
    description.SplitList(value.c_str(), items);
    WString modules;
    UINT32 id = 0;
    Otpf::GetResourceDllName(&description, value, modules, id);
  }
  return 0;
}
