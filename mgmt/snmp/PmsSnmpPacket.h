/*
 * Callers get a packet from pms_create_packet, work through the abstract interface and end it with
 * release(). Ownership of the two parts moves in with the set methods and out with the take
 * methods, while the get methods only lend a pointer.
 */
#pragma once
// A packet joins a PDU to the target it goes to or came from; the codec turns
// a packet into one datagram and back.

#include "mgmt/common/PmcMemory.h"

class IPmsPdu;
class IPmsSnmpTarget;

class IPmsSnmpPacket {
 public:
  virtual void release() = 0;
  virtual IPmsSnmpPacket* clone(int* err) const = 0;
  virtual bool equals(const IPmsSnmpPacket* other) const = 0;
  virtual void set_target(IPmsSnmpTarget* target) = 0;
  virtual void set_pdu(IPmsPdu* pdu) = 0;
  virtual IPmsSnmpTarget* take_target() = 0;
  virtual IPmsPdu* take_pdu() = 0;
  virtual IPmsSnmpTarget* get_target() const = 0;
  virtual IPmsPdu* get_pdu() const = 0;

 protected:
  // Protected, so outside code cannot delete through the interface and has to call release().
  virtual ~IPmsSnmpPacket() = default;
};

class CPmsSnmpPacket : public IPmsSnmpPacket, public CPmcHeapObject {
 public:
  CPmsSnmpPacket() = default;
  ~CPmsSnmpPacket() override;
  CPmsSnmpPacket(const CPmsSnmpPacket&) = delete;
  CPmsSnmpPacket& operator=(const CPmsSnmpPacket&) = delete;

  void release() override;
  IPmsSnmpPacket* clone(int* err) const override;
  bool equals(const IPmsSnmpPacket* other) const override;
  void set_target(IPmsSnmpTarget* target) override;
  void set_pdu(IPmsPdu* pdu) override;
  IPmsSnmpTarget* take_target() override;
  IPmsPdu* take_pdu() override;
  // Null when no target is set; otherwise valid only until the target is replaced or the packet
  // released.
  IPmsSnmpTarget* get_target() const override { return m_target; }
  IPmsPdu* get_pdu() const override { return m_pdu; }

 private:
  IPmsPdu* m_pdu = nullptr;
  IPmsSnmpTarget* m_target = nullptr;
};

IPmsSnmpPacket* pms_create_packet(int* err);
