#pragma once
// The object behind an NDQHANDLE: the bound option and device-status
// objects, the discovery front end, the three communities and the SNMPv3
// parameter holder. One thread uses a context at a time.

#include "mgmt/ndq/NDQDevCommOption.h"
#include "mgmt/ndq/NDQDeviceStatus.h"
#include "mgmt/ndq/NDQFindDevice.h"
#include "mgmt/ndq/NDQPluginUSM.h"
#include "mgmt/ndq/PmcAnswerCache.h"

class CNDQContext {
 public:
  CNDQContext() = default;
  virtual ~CNDQContext();
  CNDQContext(const CNDQContext&) = delete;
  CNDQContext& operator=(const CNDQContext&) = delete;

  CNDQVorkan3Option* m_pOption = nullptr;
  CNDQFindDevice* m_pFindDevice = nullptr;
  char m_szFindCommunity[256] = {};
  char m_szGetCommunity[256] = {};
  char m_szWriteCommunity[256] = {};
  CNDQDeviceStatus* m_pDeviceStatus = nullptr;
  CNDQPluginUSM* m_pPluginUSM = nullptr;
  // The snapshot of the bound device ("CmdSetSnapshot"); off by default.
  CPmcAnswerCache m_answers;
};
