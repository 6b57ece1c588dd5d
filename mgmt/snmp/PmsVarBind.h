#pragma once
// Variable bindings and binding lists: an object identifier with its value,
// and the ordered list of them that a PDU carries. A binding owns its name
// and value; a list owns its bindings. After a response every binding carries
// a status: 0, the SNMP error status of the failing binding, or 100 for the
// bindings that were not the failing one.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "mgmt/common/PmcMemory.h"

class IPmsObjectId;
class IPmsSnmpValue;

// The status of a binding that was not the one an error named.
inline constexpr int32_t PMS_VARBIND_STATUS_NOT_FAILING = 100;

class IPmsVarBind {
 public:
  virtual void release() = 0;
  virtual IPmsVarBind* clone(int* err) const = 0;
  virtual bool equals(const IPmsVarBind* other) const = 0;
  // Takes over name and value; a null value becomes a NULL value. On failure
  // nothing is taken over and the caller still owns both.
  virtual int set(IPmsObjectId* name, IPmsSnmpValue* value) = 0;
  virtual void detach(IPmsObjectId** name, IPmsSnmpValue** value) = 0;
  virtual void set_name(IPmsObjectId* name) = 0;
  virtual void set_value(IPmsSnmpValue* value) = 0;
  virtual IPmsObjectId* get_name() const = 0;
  virtual IPmsSnmpValue* get_value() const = 0;
  virtual int32_t get_status() const = 0;
  virtual void set_status(int32_t status) = 0;

 protected:
  virtual ~IPmsVarBind() = default;
};

class IPmsVarBindList {
 public:
  virtual void release() = 0;
  virtual IPmsVarBindList* clone(int* err) const = 0;
  virtual bool equals(const IPmsVarBindList* other) const = 0;
  virtual size_t count() const = 0;
  // add and add_front take name and value over only when they succeed.
  virtual int add(IPmsObjectId* name, IPmsSnmpValue* value) = 0;
  // append and prepend take the binding over only when they succeed; a
  // binding belongs to one list once.
  virtual int append(IPmsVarBind* binding) = 0;
  virtual int add_front(IPmsObjectId* name, IPmsSnmpValue* value) = 0;
  virtual int prepend(IPmsVarBind* binding) = 0;
  virtual int remove(size_t index, IPmsVarBind** out) = 0;
  // Removes the first binding, handing out (or releasing) its parts; false
  // when the list was empty.
  virtual bool take_front_parts(IPmsObjectId** name, IPmsSnmpValue** value) = 0;
  virtual IPmsVarBind* take_front() = 0;
  virtual IPmsVarBind* get(size_t index) const = 0;
  virtual IPmsVarBindList* clone_range(size_t start, size_t count, int* err) const = 0;
  virtual IPmsVarBindList* split_front(size_t count, int* err) = 0;
  virtual void set_statuses_from_error(int32_t errorStatus, int64_t errorIndex) = 0;
  virtual void set_statuses(int32_t status) = 0;

 protected:
  virtual ~IPmsVarBindList() = default;
};

class CPmsVarBind : public IPmsVarBind, public CPmcHeapObject {
 public:
  CPmsVarBind() = default;
  ~CPmsVarBind() override;
  CPmsVarBind(const CPmsVarBind&) = delete;
  CPmsVarBind& operator=(const CPmsVarBind&) = delete;

  void release() override;
  IPmsVarBind* clone(int* err) const override;
  bool equals(const IPmsVarBind* other) const override;
  int set(IPmsObjectId* name, IPmsSnmpValue* value) override;
  void detach(IPmsObjectId** name, IPmsSnmpValue** value) override;
  void set_name(IPmsObjectId* name) override;
  void set_value(IPmsSnmpValue* value) override;
  IPmsObjectId* get_name() const override { return m_name; }
  IPmsSnmpValue* get_value() const override { return m_value; }
  int32_t get_status() const override { return m_status; }
  void set_status(int32_t status) override { m_status = status; }

 private:
  IPmsObjectId* m_name = nullptr;
  IPmsSnmpValue* m_value = nullptr;
  int32_t m_status = 0;
};

class CPmsVarBindList : public IPmsVarBindList, public CPmcHeapObject {
 public:
  CPmsVarBindList() = default;
  ~CPmsVarBindList() override;
  CPmsVarBindList(const CPmsVarBindList&) = delete;
  CPmsVarBindList& operator=(const CPmsVarBindList&) = delete;

  void release() override;
  IPmsVarBindList* clone(int* err) const override;
  bool equals(const IPmsVarBindList* other) const override;
  size_t count() const override { return m_bindings.size(); }
  int add(IPmsObjectId* name, IPmsSnmpValue* value) override;
  int append(IPmsVarBind* binding) override;
  int add_front(IPmsObjectId* name, IPmsSnmpValue* value) override;
  int prepend(IPmsVarBind* binding) override;
  int remove(size_t index, IPmsVarBind** out) override;
  bool take_front_parts(IPmsObjectId** name, IPmsSnmpValue** value) override;
  IPmsVarBind* take_front() override;
  IPmsVarBind* get(size_t index) const override;
  IPmsVarBindList* clone_range(size_t start, size_t count, int* err) const override;
  IPmsVarBindList* split_front(size_t count, int* err) override;
  void set_statuses_from_error(int32_t errorStatus, int64_t errorIndex) override;
  void set_statuses(int32_t status) override;

 private:
  int insert(size_t position, IPmsVarBind* binding);
  int add_at(size_t position, IPmsObjectId* name, IPmsSnmpValue* value);

  std::vector<IPmsVarBind*> m_bindings;  // owned
};

IPmsVarBind* pms_create_varbind(int* err);
IPmsVarBindList* pms_create_varbind_list(int* err);
