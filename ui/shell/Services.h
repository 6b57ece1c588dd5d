#pragma once
// The module's pieces that the display framework reaches through its
// services (ui/display/DisplayServices.h): registered once, where a plug-in
// object is set up, so every sheet the module opens finds them.

namespace Otui {

// Sets the module's display services, leaving the others as they are.
void RegisterDisplayServices();

}  // namespace Otui
