#pragma once
// The discovery front end of an API context: it keeps the caller's
// sysObjectID filters and discovery community, runs one discovery request
// (a GET of sysObjectID.0 to the caller's destination), keeps the answers of
// supported models in a found list and hands them out one at a time.

#include <cstdint>
#include <vector>

#include "mgmt/ndq/NDQSupportedModel.h"
#include "mgmt/common/PmcNetworkAddress.h"

class INDQPluginUSM;
class IPmcFindDeviceSnmp;

class CNDQFindDevice {
 public:
  static constexpr int kMaxFilters = 50;

  struct Entry {
    char sysObjectID[64];
    char modelName[64];
    char address[64];
  };

  CNDQFindDevice();
  virtual ~CNDQFindDevice();
  CNDQFindDevice(const CNDQFindDevice&) = delete;
  CNDQFindDevice& operator=(const CNDQFindDevice&) = delete;

  void set_community(const char* community);
  // Takes the first free slot; a filter beyond the 50th is dropped.
  void add_filter(const char* filter);
  void clear_filters();
  void reset_position();
  // Buffers of 64 characters; true when an entry was copied.
  bool get_device_next(char* address, char* modelName, uint8_t* flag, char* sysObjectID);

  int init_request(IPmcNetworkAddress::EProtocol protocol, const char* destination, const INDQPluginUSM* usm,
                   uint32_t timeout, uint32_t retries, uint32_t maxMessageSize);
  int find_devices(const NDQSupportedModel* modelTable, int32_t* count);

  bool has_found_list() const { return m_hasFoundList; }

 private:
  bool passes_filters(const char* sysObjectID) const;

  IPmcFindDeviceSnmp* m_pFindDeviceSnmp = nullptr;
  // Newest first: entries are put in front as answers are examined.
  std::vector<Entry> m_found;
  bool m_hasFoundList = false;
  int32_t m_cursor = 0;
  char m_filters[kMaxFilters][64];
  const NDQSupportedModel* m_modelTable = nullptr;
  char m_community[256];
};
