/*
 * Frees the objects a context owns; only method calls need null checks.
 */
#include "mgmt/ndq/NDQContext.h"

CNDQContext::~CNDQContext() {
  if (m_pOption != nullptr) m_pOption->destroy();
  delete m_pFindDevice;
  delete m_pDeviceStatus;
  if (m_pPluginUSM != nullptr) m_pPluginUSM->release();
}
