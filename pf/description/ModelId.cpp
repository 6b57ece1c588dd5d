/*
 * Reads a description's model id, reduced to its group, and looks ids up in a fixed table.
 */
#include "pf/description/ModelId.h"

#include <algorithm>
#include <iterator>
#include <string>

#include "pf/common/TextHelpers.h"
#include "pf/description/DXDAccess.h"

namespace Otpf {

namespace {

constexpr WORD kModelIdGroup[] = {0x7B0, 0x7C0, 0x7D0, 0x800, 0x810, 0x820, 0x830, 0x840, 0x850, 0x860};

}  // namespace

WORD GetModelId(CDeviceDescription_PlugIn* description) {
  if (description == nullptr) return 0;
  CDXDAccess access(description);
  DxdNodeRef node;
  std::string value;
  // The null parent makes this a top-level search; a *ModelID: inside a feature isn't found and
  // gives 0.
  if (!access.FindNode(nullptr, "*ModelID:", 0, &node) || !access.GetValue(&node, value)) return 0;
  return ModelGroupOf(ParseNumberString(value));
}

bool IsModelIdInGroup(WORD modelId) {
  return std::find(std::begin(kModelIdGroup), std::end(kModelIdGroup), modelId) != std::end(kModelIdGroup);
}

}  // namespace Otpf
