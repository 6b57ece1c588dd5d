#pragma once
// The print-time data manager: the document-event object's device model
// with a resource handler and a layout handler of the job's description,
// for one round of prompts or checks; the numbered messages and dialogs
// get it, the description's "String" modules and the owner window (the
// thread's active window, taken once).

#include <memory>

#include <windows.h>
#include "pf/manager/DataMgrImpl.h"

namespace Otpf {
class CCstHandler;
class CDeviceDescription_PlugIn;
class CLayoutHandler;
class CResourceHandler;
class IDeviceModelMgr;
}  // namespace Otpf

namespace Otui {

class CPrintTimeData {
 public:
  CPrintTimeData(Otpf::IDeviceModelMgr* model, Otpf::CDeviceDescription_PlugIn* description);
  ~CPrintTimeData();
  CPrintTimeData(const CPrintTimeData&) = delete;
  CPrintTimeData& operator=(const CPrintTimeData&) = delete;

  Otpf::IDataMgr& Data() { return m_data; }
  const WString& Modules() const { return m_modules; }
  HWND Owner() const { return m_owner; }
  // Adds a constraint handler for the model (the user-details dialog
  // needs one); false when none can be made.
  bool UseConstraintHandler();

 private:
  Otpf::CDataMgr m_data;
  Otpf::CDeviceDescription_PlugIn* m_description;
  std::unique_ptr<Otpf::CResourceHandler> m_resources;
  std::unique_ptr<Otpf::CLayoutHandler> m_layout;
  std::unique_ptr<Otpf::CCstHandler> m_constraints;
  WString m_modules;
  HWND m_owner;
};

}  // namespace Otui
