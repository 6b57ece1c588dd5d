#pragma once
// The dispatcher of DeviceCapabilities queries: one answer object per
// capability index, made on the first query of the index, with one
// capability cache for all of them; the refresh that rebuilds the cached
// answers; and the handler that rebuilds them from the printer's default
// settings.

#include <memory>
#include <vector>

#include <windows.h>
#include "pf/ddm/DeviceSettingServices.h"
#include "ui/printtime/DevCaps.h"
#include "ui/printtime/DevCapsCache.h"

namespace Otpf {
class IDeviceModelMgr;
}

namespace Otui {

class CDevCaps_Handler : public Otpf::CDevCaps_Handler {
 public:
  // `stamping`: whether the cache stamps what it writes to printer data.
  CDevCaps_Handler(Otpf::IDeviceModelMgr* manager, bool postScript, HANDLE printer, bool stamping);
  ~CDevCaps_Handler() override;
  CDevCaps_Handler(const CDevCaps_Handler&) = delete;
  CDevCaps_Handler& operator=(const CDevCaps_Handler&) = delete;

  bool GetDeviceCaps(bool modelLoaded, WORD index, PVOID output, LONG* result) override;
  bool RefreshCaps(const WORD* indexes, DWORD count, DWORD target, bool onlyIfChanged) override;
  CDevCaps* FindOrCreateCaps(WORD index) override;
  // Sets the four capability change flags to "Off".
  virtual void ClearChangeFlags();

  CDevCapsCache* GetCache() { return m_cache.get(); }

 protected:
  CDevCaps_Handler(bool postScript, HANDLE printer);
  virtual std::unique_ptr<CDevCaps> CreateCaps(WORD index);

  Otpf::IDeviceModelMgr* m_manager = nullptr;
  std::vector<std::unique_ptr<CDevCaps>> m_caps;
  bool m_postScript;
  HANDLE m_printer;
  std::unique_ptr<CDevCapsCache> m_cache;
};

// Works on the printer's default settings (its stored default devmode, read
// with the printer's stored values) rather than the caller's, with the
// caller's change flags; its cache stamps.
class CDevCaps_HandlerForDevice : public CDevCaps_Handler {
 public:
  CDevCaps_HandlerForDevice(Otpf::IDeviceModelMgr* manager, bool postScript, HANDLE printer);
  ~CDevCaps_HandlerForDevice() override;
  // Off in the printer's settings, which are stored again (the caller's
  // model, whose settings were stored before the refresh, follows), so that
  // the next refresh check finds them off.
  void ClearChangeFlags() override;

 private:
  Otpf::IDeviceModelMgr* m_callerManager;
  std::vector<BYTE> m_devmode;
  std::unique_ptr<Otpf::IDeviceModelMgr> m_ownManager;
};

// The four flags, in the order they are read and cleared.
inline constexpr const char* kCapsChangeFlags[] = {"CapsOtherChanged", "CapsInputBinsChanged", "CapsExtentChanged",
                                                   "CapsPapersChanged"};

// A change flag is on, or the forms database changed since the printer's
// paper answers were stored.
bool IsDevCapsRefreshNeeded(HANDLE printer, Otpf::IDeviceModelMgr* manager);

}  // namespace Otui
