#pragma once
// The print-time services that the framework reaches through its factories
// (font substitution table, capability handlers, the refresh check, the
// document-event dispatcher, the device-configuration query and the
// document-properties hand-off files): the
// module registers them when it is loaded and takes them back when it goes,
// leaving the other factories as they are.

namespace Otui {

void RegisterPrintTimeServices();
void UnregisterPrintTimeServices();

}  // namespace Otui
