#pragma once
// What `otprint describe --items` shows: the device-data items that the
// printer's device model manager serves, each with its value kind, size and
// current value.

#include <ostream>
#include <string>
#include <vector>

#include <windows.h>
#include "pf/manager/UiDeviceModel.h"

namespace Otpf {
class IDeviceModelMgr;
}  // namespace Otpf

namespace otprint {

struct ItemInfo {
  WORD id = 0;
  std::string kind;  // "number", "text" or "font"
  DWORD size = 0;    // 4 for numbers, characters for texts, 60 for fonts
  bool readable = false;
  std::string value;          // a number, a text, or "FACE, height H"
  std::vector<LONG> choices;  // a number's list (a range: minimum, maximum)
};

// Every id the manager serves, once each, in the manager's order; values of
// the current settings. The manager's adapters must have been made.
std::vector<ItemInfo> CollectItems(Otpf::IDeviceModelMgr& manager);

// Makes the managers that serve the items, for the settings session of the
// printer's default settings: their adapters are made as the preserved
// values load.
Otpf::DeviceModelMgrFactory ItemManagerFactory();

void WriteItemsText(std::ostream& out, const std::vector<ItemInfo>& items);
// A JSON array, indented by `indent` blanks.
void WriteItemsJson(std::ostream& out, const std::vector<ItemInfo>& items, int indent);

}  // namespace otprint
