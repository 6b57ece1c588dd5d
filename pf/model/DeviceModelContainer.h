#pragma once
// The device models of one device model manager, by model kind: at most one
// of each, made on first demand from the object it wraps and owned until
// DeleteModels or the container's end. Later inputs go to the model that
// exists. The features look their model up here on every call.

#include <map>
#include <memory>

#include <prcomoem.h>
#include <windows.h>
#include "pf/common/CoreKind.h"
#include "pf/model/DeviceModel.h"

namespace Otpf {

class CDeviceDescription_PlugIn;

// Model kinds.
inline constexpr DWORD kModelKindDescription = 0;
inline constexpr DWORD kModelKindCore = 1;
inline constexpr DWORD kModelKindPublic = 2;

class CDeviceModelContainer {
 public:
  CDeviceModelContainer() = default;
  virtual ~CDeviceModelContainer();
  CDeviceModelContainer(const CDeviceModelContainer&) = delete;
  CDeviceModelContainer& operator=(const CDeviceModelContainer&) = delete;

  virtual void DeleteModels();
  // The core model over Unidrv's or the PostScript core's helper, when no
  // core model exists; the Unidrv-core flag follows the model made.
  virtual void CreateGpdModel(IPrintCoreHelperUni* helper);
  virtual void CreatePpdModel(IPrintCoreHelperPS* helper);
  virtual void CreatePublicModel(DEVMODEW* devmode);
  // The model of the kind, or null.
  virtual CDeviceModel* GetModel(DWORD kind);
  // Takes the model (and its ownership) only when the kind holds none; false
  // when the model was not taken and stays the caller's.
  virtual bool SetModel(DWORD kind, CDeviceModel* model);
  // Whether the core model was made over Unidrv's helper.
  virtual bool IsUniCore();
  virtual void AttachPublicDevmode(DEVMODEW* devmode);
  virtual void AttachPrivateDevmode(BYTE* privatePart);
  virtual void AttachPsCoreHelper(IPrintCoreHelperPS* helper);
  virtual void AttachUniCoreHelper(IPrintCoreHelperUni* helper);

 private:
  std::map<DWORD, std::unique_ptr<CDeviceModel>> m_models;
  BYTE m_uniCore = 0;
};

}  // namespace Otpf
