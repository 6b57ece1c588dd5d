#pragma once
// Which DeviceCapabilities queries the user-interface plug-in answers itself
// rather than leaving them to the core driver.

#include <windows.h>

namespace Otpf {

// True when the plug-in answers the DC_ index itself. Some are answered only
// under Unidrv: `postScriptCore` is true when the plug-in serves the
// PostScript core.
bool IsHandledDeviceCapability(WORD index, bool postScriptCore);

}  // namespace Otpf
