#include "pf/common/DeviceCapability.h"

namespace Otpf {

namespace {

enum class Handled { Always, UnidrvOnly };

struct HandledCapability {
  WORD index;  // the DC_ code of DeviceCapabilities
  Handled when;
};

// The PostScript core answers the geometry, bin, resolution, font and colour
// queries from its own description; the paper, duplex, collate and staple
// answers depend on the plug-in's features under both cores.
constexpr HandledCapability kHandledCapabilities[] = {
    {2, Handled::Always},       // DC_PAPERS
    {3, Handled::Always},       // DC_PAPERSIZE
    {4, Handled::UnidrvOnly},   // DC_MINEXTENT
    {5, Handled::UnidrvOnly},   // DC_MAXEXTENT
    {6, Handled::UnidrvOnly},   // DC_BINS
    {7, Handled::Always},       // DC_DUPLEX
    {12, Handled::UnidrvOnly},  // DC_BINNAMES
    {13, Handled::UnidrvOnly},  // DC_ENUMRESOLUTIONS
    {15, Handled::UnidrvOnly},  // DC_TRUETYPE
    {16, Handled::Always},      // DC_PAPERNAMES
    {17, Handled::UnidrvOnly},  // DC_ORIENTATION
    {22, Handled::Always},      // DC_COLLATE
    {30, Handled::Always},      // DC_STAPLE
    {32, Handled::UnidrvOnly},  // DC_COLORDEVICE
    {33, Handled::UnidrvOnly},  // DC_NUP
};

}  // namespace

bool IsHandledDeviceCapability(WORD index, bool postScriptCore) {
  for (const HandledCapability& capability : kHandledCapabilities) {
    if (capability.index == index) return capability.when == Handled::Always || !postScriptCore;
  }
  return false;
}

}  // namespace Otpf
