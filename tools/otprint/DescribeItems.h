#pragma once
// What `otprint describe --items` shows: the device-data items that the
// printer's device model manager serves, each with its value kind, size and
// current value.

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <prcomoem.h>
#include <windows.h>

namespace Otpf {
class CDeviceDescription_PlugIn;
class CDeviceModelMgrDdm;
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

// A manager with items over the printer's default settings, set up as the
// printer-properties sheet sets it up: the core's default devmode, the
// driver's default private devmode (made from the feature defaults when the
// printer has none yet), the stored values loaded.
class CItemSession {
 public:
  CItemSession();
  ~CItemSession();
  CItemSession(const CItemSession&) = delete;
  CItemSession& operator=(const CItemSession&) = delete;

  // False with the reason.
  bool Open(HANDLE printer, Otpf::CDeviceDescription_PlugIn* description, std::string& error);
  Otpf::IDeviceModelMgr& Manager();

 private:
  IPrintCoreHelperUni* m_uni = nullptr;
  IPrintCoreHelperPS* m_ps = nullptr;
  std::vector<BYTE> m_public;
  std::vector<BYTE> m_private;
  std::unique_ptr<Otpf::CDeviceModelMgrDdm> m_manager;
};

void WriteItemsText(std::ostream& out, const std::vector<ItemInfo>& items);
// A JSON array, indented by `indent` blanks.
void WriteItemsJson(std::ostream& out, const std::vector<ItemInfo>& items, int indent);

}  // namespace otprint
