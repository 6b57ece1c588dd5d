#pragma once
// Finishing items: punching, stapling and the binding margin's edge. The
// edge codes put the edge in the high byte and the position in the low one
// (0x0101 top, 0x0202 bottom, 0x0303 left, 0x0404 right; single staples and
// the mixed-size codes between); the binding margin lives in a description
// item whose codes depend on the orientation and the duplex class.

#include "pf/ddm/DdmAdapter.h"

namespace Otpf {

// 0x1BD: the holes (0 two, 1 four, 2 three, 3 coil).
class CDdmAdpt_PunchHoleSetting : public CDdmSingleItemAdapter {
 public:
  explicit CDdmAdpt_PunchHoleSetting(IDeviceModelMgr* manager);
  HRESULT GetValue(const DEVMODEW* devmode, DWORD size, WORD id, LONG* value) override;
  HRESULT SetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG value) override;
  bool GetValueList(WORD id, std::vector<LONG>& values) override;
};

// 0x550: coil punching on tab paper.
class CDdmAdpt_UseTabCoatPaper : public CDdmSingleItemAdapter {
 public:
  explicit CDdmAdpt_UseTabCoatPaper(IDeviceModelMgr* manager);
  HRESULT GetValue(const DEVMODEW* devmode, DWORD size, WORD id, LONG* value) override;
  HRESULT SetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG value) override;
  bool GetValueList(WORD id, std::vector<LONG>& values) override;
};

// 0x156: stapling of mixed-size output (0 off, 1 one staple, 2 two).
class CDdmAdpt_MixStaple : public CDdmSingleItemAdapter {
 public:
  explicit CDdmAdpt_MixStaple(IDeviceModelMgr* manager);
  HRESULT GetValue(const DEVMODEW* devmode, DWORD size, WORD id, LONG* value) override;
  HRESULT SetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG value) override;
  bool GetValueList(WORD id, std::vector<LONG>& values) override;
};

// 0x157: punching of mixed-size output; read only (a write succeeds
// without effect).
class CDdmAdpt_MixPunch : public CDdmSingleItemAdapter {
 public:
  explicit CDdmAdpt_MixPunch(IDeviceModelMgr* manager);
  HRESULT GetValue(const DEVMODEW* devmode, DWORD size, WORD id, LONG* value) override;
  HRESULT SetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG value) override;
  bool GetValueList(WORD id, std::vector<LONG>& values) override;
};

// 0x158: the punch edge.
class CDdmAdpt_PunchEdge : public CDdmSingleItemAdapter {
 public:
  explicit CDdmAdpt_PunchEdge(IDeviceModelMgr* manager);
  HRESULT GetValue(const DEVMODEW* devmode, DWORD size, WORD id, LONG* value) override;
  HRESULT SetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG value) override;
  bool GetValueList(WORD id, std::vector<LONG>& values) override;
};

// 0x146: the staple edge and position.
class CDdmAdpt_StapleEdge : public CDdmSingleItemAdapter {
 public:
  explicit CDdmAdpt_StapleEdge(IDeviceModelMgr* manager);
  HRESULT GetValue(const DEVMODEW* devmode, DWORD size, WORD id, LONG* value) override;
  HRESULT SetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG value) override;
  // The four-staple codes only where "StapleInMenu" offers "Staple4".
  bool GetValueList(WORD id, std::vector<LONG>& values) override;
};

// 0x145: the binding margin's edge (1 to 4), kept in item 0x10B.
class CDdmAdpt_MarginEdge : public CDdmSingleItemAdapter {
 public:
  explicit CDdmAdpt_MarginEdge(IDeviceModelMgr* manager);
  HRESULT GetValue(const DEVMODEW* devmode, DWORD size, WORD id, LONG* value) override;
  HRESULT SetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG value) override;
  bool GetValueList(WORD id, std::vector<LONG>& values) override;
};

}  // namespace Otpf
