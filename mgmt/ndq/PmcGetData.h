#pragma once
// Request objects: every SNMP exchange of the library is one short-lived
// object. IPmcGetData serves one device (GET, SET and a GETNEXT table walk);
// IPmcFindDeviceSnmp (PmcFindDeviceSnmp.h) serves discovery. Both build one
// PDU for a community or USM target and hand it to a session dispatcher.
//
// Answers are judged strictly: a GET or SET answered with any non-zero error
// status fails with -7, and a NULL or exception value counts as no value. A
// walk stops at the end of its table, at an error status or exception, when
// the device answers a name that does not sort after the one asked for, and
// after kPmcMaxWalkRows rows; its rows are read by name (PmcWalkRow.h).

#include <cstddef>
#include <cstdint>
#include <memory>

#include "mgmt/ndq/NDQPluginUSM.h"
#include "mgmt/common/PmcNetworkAddress.h"
#include "mgmt/common/PmsPointerList.h"

class IPmsPdu;
class IPmsSnmpTarget;

// The most rows one walk collects; a device that answers more is cut off.
inline constexpr size_t kPmcMaxWalkRows = 10000;

// Maximum message sizes of the transports, used when the caller gives none.
inline constexpr uint32_t kPmcMaxMessageSizeIp = 1400;
inline constexpr uint32_t kPmcMaxMessageSizeIpx = 546;

class IPmcGetData {
 public:
  virtual void release() = 0;
  virtual int set_community(const char* community) = 0;
  virtual int init(const char* address, IPmcNetworkAddress::EProtocol protocol, uint16_t port,
                   int32_t securityModel, const PmcUsmValues& usm, uint32_t timeout, uint32_t retries,
                   uint32_t maxMessageSize) = 0;
  // Adds a binding with no value; `instance` appends the sub-identifier 0.
  virtual int add_oid_string(const char* oid, bool instance) = 0;
  // Adds the binding oid.index = INTEGER value.
  virtual int add_oid_integer(const char* oid, const char* index, int32_t value) = 0;
  virtual int set_data() = 0;
  // Walks the table whose first column is `guide` with the PDU's bindings as
  // its columns; appends one answer PDU per row to `list`.
  virtual int get_data(IPmsPduList* list, const char* guide) = 0;
  // Copies the first value's text into `out`, cut to `width` - 1 characters.
  virtual int get_string(char* out, size_t width) = 0;
  virtual int get_integers(int32_t* out, size_t count) = 0;
  virtual int get_integer(int32_t* out) = 0;
  virtual int get_address_protocol(const char* text, IPmcNetworkAddress::EProtocol* protocol) = 0;

  // The target a prepared request goes to (null before init); for tests.
  virtual IPmsSnmpTarget* get_target() const = 0;
  virtual IPmsPdu* get_pdu() const = 0;

 protected:
  virtual ~IPmcGetData() = default;
};

IPmcGetData* pmc_create_get_data(int* err);

// The request object is released when the holder ends.
struct PmcGetDataReleaser {
  void operator()(IPmcGetData* request) const {
    if (request != nullptr) request->release();
  }
};
using PmcGetDataPtr = std::unique_ptr<IPmcGetData, PmcGetDataReleaser>;
