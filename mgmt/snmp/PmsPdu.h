#pragma once
// The PDU: type, header fields and the binding list of one SNMP operation. A
// response is decoded into the very PDU that carried the request, so a request
// PDU turns into its response.

#include <cstdint>

#include "mgmt/common/PmcMemory.h"

class IPmsObjectId;
class IPmsSnmpValue;
class IPmsVarBind;
class IPmsVarBindList;

// PDU type codes; the wire tag is 0xA0 plus the code.
enum PmsPduType : int32_t {
  PMS_PDU_UNSET = -1,
  PMS_PDU_GET = 0,
  PMS_PDU_GET_NEXT = 1,
  PMS_PDU_RESPONSE = 2,
  PMS_PDU_SET = 3,
  PMS_PDU_TRAP = 4,
  PMS_PDU_GET_BULK = 5,
  PMS_PDU_INFORM = 6,
  PMS_PDU_REPORT = 8,
};

class IPmsPdu {
 public:
  virtual void release() = 0;
  virtual void clear() = 0;
  virtual IPmsPdu* clone(int* err) const = 0;
  virtual int copy_from(const IPmsPdu* other) = 0;
  virtual int copy_header(const IPmsPdu* other) = 0;
  virtual bool equals(const IPmsPdu* other) const = 0;
  virtual int32_t get_type() const = 0;
  virtual void set_type(int32_t type) = 0;
  virtual IPmsVarBindList* get_varbind_list() const = 0;
  virtual void set_varbind_list(IPmsVarBindList* list) = 0;
  virtual IPmsVarBindList* take_varbind_list() = 0;
  virtual int add_varbind(IPmsObjectId* name, IPmsSnmpValue* value) = 0;
  virtual int append_varbind(IPmsVarBind* binding) = 0;
  virtual int add_varbind_front(IPmsObjectId* name, IPmsSnmpValue* value) = 0;
  virtual int prepend_varbind(IPmsVarBind* binding) = 0;
  // false (and nothing handed out) when there is no binding.
  virtual bool take_front_varbind_parts(IPmsObjectId** name, IPmsSnmpValue** value) = 0;
  virtual IPmsVarBind* take_front_varbind() = 0;
  virtual int32_t get_request_id() const = 0;
  virtual int32_t get_error_status() const = 0;
  virtual int64_t get_error_index() const = 0;
  virtual void set_request_id(int32_t id) = 0;
  virtual void set_error_status(int32_t status) = 0;
  virtual void set_error_index(int64_t index) = 0;
  virtual IPmsSnmpValue* get_timestamp() const = 0;
  virtual IPmsObjectId* get_trap_oid() const = 0;
  virtual IPmsSnmpValue* take_timestamp() = 0;
  virtual IPmsObjectId* take_trap_oid() = 0;
  // Take the value over on success only (-2 for a value of the wrong type).
  virtual int set_timestamp(IPmsSnmpValue* value) = 0;
  virtual int set_trap_oid(IPmsSnmpValue* value) = 0;

 protected:
  virtual ~IPmsPdu() = default;
};

class CPmsPdu : public IPmsPdu, public CPmcHeapObject {
 public:
  CPmsPdu() = default;
  ~CPmsPdu() override;
  CPmsPdu(const CPmsPdu&) = delete;
  CPmsPdu& operator=(const CPmsPdu&) = delete;

  void release() override;
  void clear() override;
  IPmsPdu* clone(int* err) const override;
  int copy_from(const IPmsPdu* other) override;
  int copy_header(const IPmsPdu* other) override;
  bool equals(const IPmsPdu* other) const override;
  int32_t get_type() const override { return m_type; }
  void set_type(int32_t type) override { m_type = type; }
  IPmsVarBindList* get_varbind_list() const override { return m_list; }
  void set_varbind_list(IPmsVarBindList* list) override;
  IPmsVarBindList* take_varbind_list() override;
  int add_varbind(IPmsObjectId* name, IPmsSnmpValue* value) override;
  int append_varbind(IPmsVarBind* binding) override;
  int add_varbind_front(IPmsObjectId* name, IPmsSnmpValue* value) override;
  int prepend_varbind(IPmsVarBind* binding) override;
  bool take_front_varbind_parts(IPmsObjectId** name, IPmsSnmpValue** value) override;
  IPmsVarBind* take_front_varbind() override;
  int32_t get_request_id() const override { return m_requestId; }
  int32_t get_error_status() const override { return m_errorStatus; }
  int64_t get_error_index() const override { return m_errorIndex; }
  void set_request_id(int32_t id) override { m_requestId = id; }
  void set_error_status(int32_t status) override { m_errorStatus = status; }
  void set_error_index(int64_t index) override { m_errorIndex = index; }
  IPmsSnmpValue* get_timestamp() const override { return m_timestamp; }
  IPmsObjectId* get_trap_oid() const override { return m_trapOid; }
  IPmsSnmpValue* take_timestamp() override;
  IPmsObjectId* take_trap_oid() override;
  int set_timestamp(IPmsSnmpValue* value) override;
  int set_trap_oid(IPmsSnmpValue* value) override;

 private:
  int ensure_list();

  int32_t m_type = PMS_PDU_UNSET;
  IPmsVarBindList* m_list = nullptr;
  int32_t m_requestId = 0;
  int32_t m_errorStatus = 0;
  int64_t m_errorIndex = 0;
  IPmsSnmpValue* m_timestamp = nullptr;  // a TimeTicks value
  IPmsObjectId* m_trapOid = nullptr;
};

IPmsPdu* pms_create_pdu(int* err);

// Releases the PDU a holder points to, when there is one.
void pms_release_pdu(IPmsPdu** pdu);
