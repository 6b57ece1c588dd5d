#pragma once
// Request sessions: what carries a request to a device and its answer back.
// The v1/v2c session (RequestSession) encodes with the library's own codec
// and talks over a fresh datagram socket per request; the SNMPv3 session
// works through net-snmp. Both take their request ids from one process-wide
// counter.

#include <cstddef>
#include <cstdint>

#include "mgmt/common/PmcMemory.h"
#include "mgmt/common/PmsPointerList.h"

class CPmcByteBuffer;
class DataGramSocket;
class IPmcNetworkAddress;
class IPmsPdu;
class IPmsSnmpPacket;
class IPmsSnmpTarget;

class IPmsRequestSession {
 public:
  virtual void release() = 0;
  // One request; on success the PDU holds the device's answer.
  virtual int send_sync(IPmsPdu* pdu, IPmsSnmpTarget* target) = 0;
  virtual int send_sync(IPmsSnmpPacket* packet) = 0;
  // One request to a broadcast address; every answering source gives one
  // packet of the new list, which the caller owns.
  virtual int send_broad_cast_sync(IPmsSnmpPacket* packet, IPmsSnmpPacketList** out) = 0;
  virtual int send_broad_cast_sync(IPmsPdu* pdu, IPmsSnmpTarget* target, IPmsSnmpPacketList** out) = 0;

 protected:
  virtual ~IPmsRequestSession() = default;
};

// The next request id of the process. The first one is drawn at random, so
// that answers meant for an earlier run of the process (or another program
// on the same port) cannot match; each call then adds one, wrapping from the
// largest value to the most negative.
int32_t pms_next_request_id();

// The SNMP v1/v2c session.
class RequestSession : public IPmsRequestSession, public CPmcHeapObject {
 public:
  RequestSession() = default;
  RequestSession(const RequestSession&) = delete;
  RequestSession& operator=(const RequestSession&) = delete;

  void release() override;
  int send_sync(IPmsPdu* pdu, IPmsSnmpTarget* target) override;
  int send_sync(IPmsSnmpPacket* packet) override;
  int send_broad_cast_sync(IPmsSnmpPacket* packet, IPmsSnmpPacketList** out) override;
  int send_broad_cast_sync(IPmsPdu* pdu, IPmsSnmpTarget* target, IPmsSnmpPacketList** out) override;

  // The size of the block a received datagram is read into; a larger
  // datagram is dropped.
  static constexpr size_t kReceiveBlockSize = 2048;

 private:
  ~RequestSession() override;

  // A socket for a request: the session's own, kept from one request to
  // the next while the protocol and local port stay the same; `fresh`
  // (a broadcast, which switches broadcast on) always makes a new one.
  int prepare_socket(int protocol, uint16_t localPort, bool fresh = false);
  CPmcByteBuffer* encode_request(IPmsPdu* pdu, IPmsSnmpTarget* target, int* err, size_t* bindingsDone);
  int send_encoded(CPmcByteBuffer* buffer, IPmcNetworkAddress* address);
  CPmcByteBuffer* receive_raw(int32_t timeout, IPmcNetworkAddress** source, int* err);
  int decode_response(CPmcByteBuffer* buffer, IPmsPdu* pdu, IPmsSnmpTarget* target);
  int _send_and_receive(IPmsPdu* pdu, IPmsSnmpTarget* target, uint32_t* parts);
  int check_received_raw_packet(IPmsPdu* pdu, IPmsSnmpTarget* target, CPmcByteBuffer* answer);
  IPmsPduList* fragment_pdu(IPmsPdu* pdu, uint32_t parts, int* err);
  int fragment_process(IPmsPdu* pdu, IPmsSnmpTarget* target, uint32_t parts, int depth);
  int merge_fragment_responses(IPmsPduList* parts, IPmsPdu* pdu);
  static bool is_acceptable_source(IPmcNetworkAddress* destination, IPmcNetworkAddress* source);
  int search_new_packet(IPmsSnmpPacketList* list, IPmcNetworkAddress* source, bool* isNew);
  int add_received_packet(IPmsSnmpPacketList* list, CPmcByteBuffer* answer, IPmcNetworkAddress* source,
                          IPmsSnmpTarget* target);

  DataGramSocket* m_socket = nullptr;  // owned
  int m_socketProtocol = 0;
  uint16_t m_socketPort = 0;
  bool m_socketShared = false;  // may serve the next unicast request
};

IPmsRequestSession* pms_create_request_session(int* err);
