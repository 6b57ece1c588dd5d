#include "pf/description/ModelId.h"

#include <string>

#include "pf/common/TextHelpers.h"
#include "pf/description/DXDAccess.h"

namespace Otpf {

WORD GetModelId(CDeviceDescription_PlugIn* description) {
  if (description == nullptr) return 0;
  CDXDAccess access(description);
  DxdNodeRef node;
  std::string value;
  if (!access.FindNode(nullptr, "*ModelID:", 0, &node) || !access.GetValue(&node, value)) return 0;
  return static_cast<WORD>(ParseNumberString(value) & 0xFFF0);
}

}  // namespace Otpf
