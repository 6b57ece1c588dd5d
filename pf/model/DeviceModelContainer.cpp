/*
 * Holds the models in a map by kind and passes each new devmode or helper to the model already
 * there, so a pointer from GetModel survives later attaches. The first public devmode or core
 * helper attached makes its model; a description model comes in only through SetModel.
 */
#include "pf/model/DeviceModelContainer.h"

#include "pf/model/DeviceModel_GpdPpd.h"
#include "pf/model/DeviceModel_public.h"

namespace Otpf {

CDeviceModelContainer::~CDeviceModelContainer() { m_models.clear(); }

void CDeviceModelContainer::DeleteModels() { m_models.clear(); }

void CDeviceModelContainer::CreateGpdModel(IPrintCoreHelperUni* helper) {
  // Both cores share one kind, so whichever helper comes first decides the model and the flag; a
  // later create changes neither.
  if (m_models.count(kModelKindCore) != 0) return;
  m_models[kModelKindCore] = std::make_unique<CDeviceModel_Gpd>(helper);
  m_uniCore = 1;
}

void CDeviceModelContainer::CreatePpdModel(IPrintCoreHelperPS* helper) {
  if (m_models.count(kModelKindCore) != 0) return;
  m_models[kModelKindCore] = std::make_unique<CDeviceModel_Ppd>(helper);
  m_uniCore = 0;
}

void CDeviceModelContainer::CreatePublicModel(DEVMODEW* devmode) {
  if (m_models.count(kModelKindPublic) != 0) return;
  m_models[kModelKindPublic] = std::make_unique<CDeviceModel_public>(devmode);
}

CDeviceModel* CDeviceModelContainer::GetModel(DWORD kind) {
  const auto it = m_models.find(kind);
  return it != m_models.end() ? it->second.get() : nullptr;
}

bool CDeviceModelContainer::SetModel(DWORD kind, CDeviceModel* model) {
  // Null is refused too, because the creates take an entry in the map to mean that a model exists.
  if (model == nullptr || m_models.count(kind) != 0) return false;
  m_models[kind].reset(model);
  return true;
}

bool CDeviceModelContainer::IsUniCore() { return m_uniCore != 0; }

void CDeviceModelContainer::AttachPublicDevmode(DEVMODEW* devmode) {
  if (CDeviceModel* model = GetModel(kModelKindPublic))
    model->AttachPublicDevmode(devmode);
  else
    CreatePublicModel(devmode);
}

void CDeviceModelContainer::AttachPrivateDevmode(BYTE* privatePart) {
  // Without a description model the part is dropped, not kept for one set later.
  if (CDeviceModel* model = GetModel(kModelKindDescription)) model->AttachPrivateDevmode(privatePart);
}

void CDeviceModelContainer::AttachPsCoreHelper(IPrintCoreHelperPS* helper) {
  if (CDeviceModel* model = GetModel(kModelKindCore))
    model->AttachPsCoreHelper(helper);
  else
    CreatePpdModel(helper);
}

void CDeviceModelContainer::AttachUniCoreHelper(IPrintCoreHelperUni* helper) {
  if (CDeviceModel* model = GetModel(kModelKindCore))
    model->AttachUniCoreHelper(helper);
  else
    CreateGpdModel(helper);
}

}  // namespace Otpf
