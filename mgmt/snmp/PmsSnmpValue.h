/*
 * Defines the value objects of an SNMP library as one abstract interface, a base class with
 * defaults for most operations, and concrete classes that override what their type can do. The
 * concrete classes form three groups: numbers held in members, byte-based values that share one
 * growable buffer, and values whose type is their whole content. Callers hold an IPmsSnmpValue,
 * learn its type from a visitor or get_type(), and get back to the concrete class through
 * query_interface(). Construction takes two steps: after the constructor, init() gives the
 * fixed-size addresses their bytes and can report failure in its return code, so it has to run
 * before the value is used.
 */
#pragma once
// SNMP values. Every value the library sends or receives (the value of a
// variable binding, an identifier used as a name, a table row index) is an
// object behind IPmsSnmpValue, made by type code with pms_create_value and
// ended with release(). The codec reaches the concrete type through accept()
// and IPmsValueVisitor. Operations a type does not have answer -5 (getters:
// all ones of their width and -5 in the error out).

#include <cstddef>
#include <cstdint>

#include "mgmt/common/PmcMemory.h"

class CPmcByteString;
class IPmsObjectId;
class IPmsValueVisitor;

// Type codes: the BER tags of the SNMP types plus three codes of our own.
enum PmsValueType : int {
  PMS_TYPE_INTEGER = 2,
  PMS_TYPE_OCTET_STRING = 4,
  PMS_TYPE_NULL = 5,
  PMS_TYPE_OBJECT_ID = 6,
  PMS_TYPE_IP_ADDRESS = 0x40,
  PMS_TYPE_COUNTER32 = 0x41,
  PMS_TYPE_GAUGE32 = 0x42,
  PMS_TYPE_TIME_TICKS = 0x43,
  PMS_TYPE_OPAQUE = 0x44,
  PMS_TYPE_COUNTER64 = 0x46,
  PMS_TYPE_IPV6_ADDRESS = 0x48,
  // These three are context-specific tags 0, 1 and 2 of SNMPv2. They stand in a variable binding
  // where a value would be and say why there is none.
  PMS_TYPE_NO_SUCH_OBJECT = 0x80,
  PMS_TYPE_NO_SUCH_INSTANCE = 0x81,
  PMS_TYPE_END_OF_MIB_VIEW = 0x82,
  // Codes above 0xFF cannot collide with a one-byte BER tag, so these address types stay distinct
  // from whatever tag arrives in a message.
  PMS_TYPE_UDP_ADDRESS = 0xFF02,
  PMS_TYPE_IPX_ADDRESS = 0xFF03,
};

// Identifiers for query_interface.
enum : int {
  PMS_IID_VALUE = 0xFF00,                              // the IPmsSnmpValue
  // The cast is needed because the enum's underlying type is int and 0xF000FF00 does not fit one;
  // without it the initializer is a narrowing error. The resulting constants are negative, so
  // compare them as int.
  PMS_IID_VALUE_BASE = static_cast<int>(0xF000FF00u),  // the CPmsSnmpValue
  PMS_IID_OBJECT_ID = 6,                               // an identifier's IPmsObjectId
  // A class identifier is the type code with 0xF0000000 added: type 0x41 gives 0xF0000041, and
  // 0xFF02 gives 0xF000FF02. The exception class breaks the pattern, since its one identifier
  // covers three type codes.
  PMS_CID_INTEGER = static_cast<int>(0xF0000002u),
  PMS_CID_OCTET_STRING = static_cast<int>(0xF0000004u),
  PMS_CID_NULL = static_cast<int>(0xF0000005u),
  PMS_CID_OBJECT_ID = static_cast<int>(0xF0000006u),
  PMS_CID_IP_ADDRESS = static_cast<int>(0xF0000040u),
  PMS_CID_COUNTER32 = static_cast<int>(0xF0000041u),
  PMS_CID_GAUGE32 = static_cast<int>(0xF0000042u),
  PMS_CID_TIME_TICKS = static_cast<int>(0xF0000043u),
  PMS_CID_OPAQUE = static_cast<int>(0xF0000044u),
  PMS_CID_COUNTER64 = static_cast<int>(0xF0000046u),
  PMS_CID_IPV6_ADDRESS = static_cast<int>(0xF0000048u),
  PMS_CID_EXCEPTION = static_cast<int>(0xF000FF01u),
  PMS_CID_UDP_ADDRESS = static_cast<int>(0xF000FF02u),
  PMS_CID_IPX_ADDRESS = static_cast<int>(0xF000FF03u),
};

// "All sub-identifiers that follow" as an index count.
inline constexpr unsigned PMS_INDEX_ALL = 0xFFFFFFFFu;

class IPmsSnmpValue {
 public:
  virtual int accept(IPmsValueVisitor* visitor) = 0;
  // The only way for a holder to end a value, as the destructor is not accessible through this
  // interface.
  virtual void release() = 0;
  // The result is a separate object with its own lifetime, which its receiver ends with release().
  virtual IPmsSnmpValue* clone(int* err) const = 0;
  virtual int copy_from(const IPmsSnmpValue* other) = 0;
  virtual void clear() = 0;
  virtual int get_type() const = 0;
  virtual bool equals(const IPmsSnmpValue* other) const = 0;
  virtual IPmsObjectId* get_object_id() = 0;
  // The pointer comes back as void*, so it must be cast to exactly the type the identifier names.
  // The interface is a virtual base: its address can differ from that of the CPmsSnmpValue object,
  // and a static_cast from the interface down to a concrete class does not compile. That makes
  // this call the route to the concrete type.
  virtual void query_interface(int id, void** out) = 0;
  virtual bool is_valid() const = 0;
  // The error out is what tells a failure from a value: all ones is -1 here, which is also a legal
  // INTEGER. Signed and unsigned access are not interchangeable either, as CPmsInteger overrides
  // only the signed pair and CPmsGauge32 only the unsigned pair.
  virtual int32_t get_int32(int* err) const = 0;
  virtual uint32_t get_uint32(int* err) const = 0;
  virtual CPmcByteString* to_string(int* err) const = 0;
  virtual int get_text(CPmcByteString* out) const = 0;
  virtual const uint8_t* get_data(size_t* length, int* err) const = 0;
  virtual CPmcByteString* to_raw_string(int* err) const = 0;
  virtual int get_bytes(CPmcByteString* out) const = 0;
  virtual uint16_t get_port(int* err) const = 0;
  virtual uint32_t get_high32(int* err) const = 0;
  virtual uint32_t get_low32(int* err) const = 0;
  virtual int set_int32(int32_t value) = 0;
  virtual int set_uint32(uint32_t value) = 0;
  virtual int set_text(const char* text) = 0;
  virtual int set_text_from(const CPmcByteString* text) = 0;
  virtual int set_bytes(const void* data, size_t length) = 0;
  virtual int set_bytes_from(const CPmcByteString* bytes) = 0;
  virtual int set_port(uint16_t port) = 0;
  virtual int set_high32(uint32_t value) = 0;
  virtual int set_low32(uint32_t value) = 0;
  // Counted in the type's own units, not in encoded bytes: a number answers 1, a byte-based value
  // its byte count, and null or an exception 0.
  virtual size_t get_size() const = 0;
  // Table index forms; `implied` as the index operations of IPmsObjectId say.
  virtual size_t get_length(int implied) const = 0;
  virtual uint32_t get_element(size_t index, int* err) const = 0;
  virtual int write_to(IPmsObjectId* oid, int implied) const = 0;
  virtual int assign_to(IPmsObjectId* oid, int implied) const = 0;
  virtual int set_from_int_list(const IPmsObjectId* oid, int implied, unsigned count) = 0;

 protected:
  // Protected, so that deleting through an interface pointer does not compile and holders have to
  // use release().
  virtual ~IPmsSnmpValue() = default;
};

// The receiving side of accept(): the value picks the method for its type, so a visitor needs no
// switch over type codes. A new value type needs either a method here, which every visitor must
// then implement, or an inherited accept().
class IPmsValueVisitor {
 public:
  virtual int visit_object_id(IPmsObjectId* value) = 0;
  // Opaque values arrive here too, because CPmsOpaque inherits accept() from CPmsOctetString. A
  // visitor that must tell them apart has to ask get_type(), which answers 0x44 for Opaque and 4
  // for a plain string.
  virtual int visit_octet_string(IPmsSnmpValue* value) = 0;
  virtual int visit_integer(IPmsSnmpValue* value) = 0;
  virtual int visit_null(IPmsSnmpValue* value) = 0;
  virtual int visit_counter32(IPmsSnmpValue* value) = 0;
  virtual int visit_gauge32(IPmsSnmpValue* value) = 0;
  virtual int visit_time_ticks(IPmsSnmpValue* value) = 0;
  virtual int visit_counter64(IPmsSnmpValue* value) = 0;
  virtual int visit_ip_address(IPmsSnmpValue* value) = 0;
  virtual int visit_ipv6_address(IPmsSnmpValue* value) = 0;
  virtual int visit_udp_address(IPmsSnmpValue* value) = 0;
  virtual int visit_ipx_address(IPmsSnmpValue* value) = 0;
  // Called for all three exception types; get_type() tells which one it is.
  virtual int visit_exception(IPmsSnmpValue* value) = 0;

 protected:
  // Protected and not virtual: a visitor belongs to the code that created it and is never deleted
  // through this interface.
  ~IPmsValueVisitor() = default;
};

// The common base: defaults for every operation, the operations alike for
// all types, and the two of each class's own (destructor and init).
class CPmsSnmpValue : public virtual IPmsSnmpValue, public CPmcHeapObject {
 public:
  // Virtual through the interface, so destroying a value by its base also runs the derived
  // destructor. The class stays abstract, because clone, copy_from, clear, get_type and equals
  // have no default and each concrete type must supply or inherit them.
  ~CPmsSnmpValue() override = default;
  // Not part of IPmsSnmpValue, so code that constructs a concrete object must call it before
  // handing out the interface. It cannot move into the constructor, where a virtual call would not
  // reach the derived override.
  virtual int init() { return 0; }

  int accept(IPmsValueVisitor* visitor) override;
  void release() override;
  // Null is the normal answer for a value that is not an identifier, so callers test the result
  // before using it.
  IPmsObjectId* get_object_id() override { return nullptr; }
  // Implemented once for all types. A derived class adds its own identifier by overriding
  // cast_to() and leaves this method alone.
  void query_interface(int id, void** out) override;
  bool is_valid() const override { return true; }
  int32_t get_int32(int* err) const override;
  uint32_t get_uint32(int* err) const override;
  // The forms that take or return a CPmcByteString for text and raw bytes are not overridden by
  // the string and address classes, except get_text. A type supplies get_text, get_data, set_text
  // and set_bytes instead.
  CPmcByteString* to_string(int* err) const override;
  int get_text(CPmcByteString* out) const override;
  const uint8_t* get_data(size_t* length, int* err) const override;
  CPmcByteString* to_raw_string(int* err) const override;
  int get_bytes(CPmcByteString* out) const override;
  uint16_t get_port(int* err) const override;
  uint32_t get_high32(int* err) const override;
  uint32_t get_low32(int* err) const override;
  int set_int32(int32_t value) override;
  int set_uint32(uint32_t value) override;
  int set_text(const char* text) override;
  int set_text_from(const CPmcByteString* text) override;
  int set_bytes(const void* data, size_t length) override;
  int set_bytes_from(const CPmcByteString* bytes) override;
  int set_port(uint16_t port) override;
  int set_high32(uint32_t value) override;
  int set_low32(uint32_t value) override;
  size_t get_size() const override { return 0; }
  // The call to get_size() is virtual, so a type whose index form has one element per unit needs
  // no override. The implied flag makes no difference here.
  size_t get_length(int) const override { return get_size(); }
  uint32_t get_element(size_t index, int* err) const override;
  int write_to(IPmsObjectId* oid, int implied) const override;
  int assign_to(IPmsObjectId* oid, int implied) const override;
  int set_from_int_list(const IPmsObjectId* oid, int implied, unsigned count) override;

 protected:
  // The class-specific answer of query_interface; null for an unknown id.
  virtual void* cast_to(int id);
};

class CPmsInteger : public CPmsSnmpValue {
 public:
  int accept(IPmsValueVisitor* visitor) override;
  IPmsSnmpValue* clone(int* err) const override;
  int copy_from(const IPmsSnmpValue* other) override;
  void clear() override { m_value = 0; }
  int get_type() const override { return PMS_TYPE_INTEGER; }
  bool equals(const IPmsSnmpValue* other) const override;
  int32_t get_int32(int* err) const override;
  int set_int32(int32_t value) override;
  int get_text(CPmcByteString* out) const override;
  int set_text(const char* text) override;
  size_t get_size() const override { return 1; }
  size_t get_length(int) const override { return 1; }
  int write_to(IPmsObjectId* oid, int implied) const override;
  int assign_to(IPmsObjectId* oid, int implied) const override;
  int set_from_int_list(const IPmsObjectId* oid, int implied, unsigned count) override;

 protected:
  void* cast_to(int id) override;

 private:
  int32_t m_value = 0;
};

// Also the implementation behind Counter32 and TimeTicks, which inherit its storage, text form,
// comparison, copying and index operations. A change to any of these changes all three types.
class CPmsGauge32 : public CPmsSnmpValue {
 public:
  int accept(IPmsValueVisitor* visitor) override;
  IPmsSnmpValue* clone(int* err) const override;
  int copy_from(const IPmsSnmpValue* other) override;
  void clear() override { m_value = 0; }
  int get_type() const override { return PMS_TYPE_GAUGE32; }
  bool equals(const IPmsSnmpValue* other) const override;
  uint32_t get_uint32(int* err) const override;
  int set_uint32(uint32_t value) override;
  int get_text(CPmcByteString* out) const override;
  int set_text(const char* text) override;
  size_t get_size() const override { return 1; }
  size_t get_length(int) const override { return 1; }
  int write_to(IPmsObjectId* oid, int implied) const override;
  int assign_to(IPmsObjectId* oid, int implied) const override;
  int set_from_int_list(const IPmsObjectId* oid, int implied, unsigned count) override;

 protected:
  void* cast_to(int id) override;

 private:
  // Private, so the derived counter and tick classes reach it only through the inherited methods.
  uint32_t m_value = 0;
};

class CPmsCounter32 : public CPmsGauge32 {
 public:
  int accept(IPmsValueVisitor* visitor) override;
  // Has to be overridden along with get_type(): the inherited clone() belongs to the gauge class
  // and knows nothing of this type.
  IPmsSnmpValue* clone(int* err) const override;
  int get_type() const override { return PMS_TYPE_COUNTER32; }

 protected:
  void* cast_to(int id) override;
};

// SNMP counts these in hundredths of a second, so 360000 is one hour and the 32-bit range wraps
// after about 497 days. The text form is inherited from the gauge and is not a days-and-hours
// format.
class CPmsTimeTicks : public CPmsGauge32 {
 public:
  int accept(IPmsValueVisitor* visitor) override;
  IPmsSnmpValue* clone(int* err) const override;
  int get_type() const override { return PMS_TYPE_TIME_TICKS; }

 protected:
  void* cast_to(int id) override;
};

class CPmsCounter64 : public CPmsSnmpValue {
 public:
  int accept(IPmsValueVisitor* visitor) override;
  IPmsSnmpValue* clone(int* err) const override;
  int copy_from(const IPmsSnmpValue* other) override;
  void clear() override { m_high = m_low = 0; }
  int get_type() const override { return PMS_TYPE_COUNTER64; }
  bool equals(const IPmsSnmpValue* other) const override;
  uint32_t get_uint32(int* err) const override;
  uint32_t get_high32(int* err) const override;
  uint32_t get_low32(int* err) const override;
  int set_uint32(uint32_t value) override;
  int set_high32(uint32_t value) override;
  int set_low32(uint32_t value) override;
  int get_text(CPmcByteString* out) const override;
  int set_text(const char* text) override;
  size_t get_size() const override { return 1; }
  size_t get_length(int) const override { return 1; }

 protected:
  void* cast_to(int id) override;

 private:
  // The upper and lower halves of one 64-bit number, high * 2^32 + low. For example 5000000000 is
  // held as high 1 and low 705032704. A reader needs both halves, as either one alone is
  // ambiguous.
  uint32_t m_high = 0;
  uint32_t m_low = 0;
};

class CPmsOctetString : public CPmsSnmpValue {
 public:
  ~CPmsOctetString() override;
  int accept(IPmsValueVisitor* visitor) override;
  IPmsSnmpValue* clone(int* err) const override;
  int copy_from(const IPmsSnmpValue* other) override;
  // Only the length is reset; the buffer and its capacity stay for the next content.
  void clear() override { m_length = 0; }
  int get_type() const override { return PMS_TYPE_OCTET_STRING; }
  bool equals(const IPmsSnmpValue* other) const override;
  int get_text(CPmcByteString* out) const override;
  const uint8_t* get_data(size_t* length, int* err) const override;
  int set_text(const char* text) override;
  int set_bytes(const void* data, size_t length) override;
  size_t get_size() const override { return m_length; }
  // The implied flag decides whether a length element precedes the bytes. The string "ab" is
  // 2.97.98 as an index, three elements, but 97.98 when implied, two elements. An empty string is
  // a single 0, or nothing at all when implied.
  size_t get_length(int implied) const override;
  uint32_t get_element(size_t index, int* err) const override;
  int write_to(IPmsObjectId* oid, int implied) const override;
  int assign_to(IPmsObjectId* oid, int implied) const override;
  // An implied string carries no length element, so its end can come only from count, or from the
  // end of the identifier with PMS_INDEX_ALL.
  int set_from_int_list(const IPmsObjectId* oid, int implied, unsigned count) override;

 protected:
  void* cast_to(int id) override;
  // Buffer growth in steps of 128 bytes.
  bool reserve(size_t size);
  size_t push_byte(uint8_t byte);
  void free_buffer();
  // Gives a fixed-size value its zero bytes.
  int init_fixed(size_t size);
  // Zeroes the bytes in place (the fixed-size types keep their size).
  void zero_bytes();
  // Writes the bytes (with the length first unless implied) to an identifier.
  int write_bytes(IPmsObjectId* oid, bool implied) const;
  // Reads `size` index bytes of a fixed-size value starting at element `first`.
  int read_fixed_bytes(const IPmsObjectId* oid, size_t first, size_t size);

  // Belongs to this object alone. Duplicate a value with clone() or copy_from(), because a
  // memberwise copy would leave two objects holding the same pointer.
  uint8_t* m_buffer = nullptr;
  size_t m_length = 0;
  // Bytes allocated, as opposed to m_length, the bytes in use; m_length must never exceed it. With
  // steps of 128, a content of 130 bytes needs a capacity of 256.
  size_t m_capacity = 0;
};

class CPmsOpaque : public CPmsOctetString {
 public:
  IPmsSnmpValue* clone(int* err) const override;
  int get_type() const override { return PMS_TYPE_OPAQUE; }

 protected:
  void* cast_to(int id) override;
};

class CPmsIpAddress : public CPmsOctetString {
 public:
  int init() override { return init_fixed(4); }
  int accept(IPmsValueVisitor* visitor) override;
  IPmsSnmpValue* clone(int* err) const override;
  void clear() override { zero_bytes(); }
  int get_type() const override { return PMS_TYPE_IP_ADDRESS; }
  // Success here does not mean the value is a number: an IPv4 address also fits 32 bits and offers
  // the same accessor as a gauge.
  uint32_t get_uint32(int* err) const override;
  int set_uint32(uint32_t value) override;
  int get_text(CPmcByteString* out) const override;
  int set_text(const char* text) override;
  // Overridden because an octet string takes any length, while the other methods of this class
  // rely on 4 bytes.
  int set_bytes(const void* data, size_t length) override;
  int set_from_int_list(const IPmsObjectId* oid, int implied, unsigned count) override;

 protected:
  void* cast_to(int id) override;
};

class CPmsIpv6Address : public CPmsOctetString {
 public:
  int init() override { return init_fixed(16); }
  int accept(IPmsValueVisitor* visitor) override;
  IPmsSnmpValue* clone(int* err) const override;
  // Keeps the 16 bytes, for the same reason as in the IPv4 class.
  void clear() override { zero_bytes(); }
  int get_type() const override { return PMS_TYPE_IPV6_ADDRESS; }
  int get_text(CPmcByteString* out) const override;
  int set_text(const char* text) override;
  int set_bytes(const void* data, size_t length) override;
  int set_from_int_list(const IPmsObjectId* oid, int implied, unsigned count) override;

 protected:
  void* cast_to(int id) override;
};

// An IPv4 address and a UDP port: 4 address bytes, then the port high byte first.
class CPmsUdpAddress : public CPmsIpAddress {
 public:
  int init() override { return init_fixed(6); }
  int accept(IPmsValueVisitor* visitor) override;
  IPmsSnmpValue* clone(int* err) const override;
  int get_type() const override { return PMS_TYPE_UDP_ADDRESS; }
  uint16_t get_port(int* err) const override;
  int set_port(uint16_t port) override;
  int get_text(CPmcByteString* out) const override;
  int set_text(const char* text) override;
  int set_bytes(const void* data, size_t length) override;
  // This, write_to() and set_from_int_list() describe one index form, so a change to one has to be
  // carried into the others.
  size_t get_length(int implied) const override;
  int write_to(IPmsObjectId* oid, int implied) const override;
  int set_from_int_list(const IPmsObjectId* oid, int implied, unsigned count) override;

 protected:
  void* cast_to(int id) override;
};

// An IPX address: network (4), node (6), socket (2, high byte first).
class CPmsIpxAddress : public CPmsOctetString {
 public:
  int init() override { return init_fixed(12); }
  int accept(IPmsValueVisitor* visitor) override;
  IPmsSnmpValue* clone(int* err) const override;
  void clear() override { zero_bytes(); }
  int get_type() const override { return PMS_TYPE_IPX_ADDRESS; }
  // The IPX socket plays the part of the port: the last two bytes, at offsets 10 and 11 after the
  // 4 network and 6 node bytes.
  uint16_t get_port(int* err) const override;
  int set_port(uint16_t port) override;
  int get_text(CPmcByteString* out) const override;
  int set_text(const char* text) override;
  int set_bytes(const void* data, size_t length) override;
  size_t get_length(int implied) const override;
  int write_to(IPmsObjectId* oid, int implied) const override;
  int set_from_int_list(const IPmsObjectId* oid, int implied, unsigned count) override;

 protected:
  void* cast_to(int id) override;
};

// Has no state, so the getters and setters keep the defaults of the base and clear() has nothing
// to do.
class CPmsNull : public CPmsSnmpValue {
 public:
  int accept(IPmsValueVisitor* visitor) override;
  IPmsSnmpValue* clone(int* err) const override;
  int copy_from(const IPmsSnmpValue* other) override;
  void clear() override {}
  int get_type() const override { return PMS_TYPE_NULL; }
  bool equals(const IPmsSnmpValue* other) const override;

 protected:
  void* cast_to(int id) override;
};

// noSuchObject, noSuchInstance and endOfMibView: one class, three types.
class CPmsSnmpException : public CPmsSnmpValue {
 public:
  // The code is stored as given, so the caller must pass one of the three exception types;
  // get_type() repeats whatever was passed.
  explicit CPmsSnmpException(int type) : m_type(type) {}
  int accept(IPmsValueVisitor* visitor) override;
  IPmsSnmpValue* clone(int* err) const override;
  int copy_from(const IPmsSnmpValue* other) override;
  void clear() override {}
  int get_type() const override { return m_type; }
  bool equals(const IPmsSnmpValue* other) const override;

 protected:
  void* cast_to(int id) override;

 private:
  int m_type;
};

IPmsSnmpValue* pms_create_value(int type, int* err);
// The value is a signed int, so an unsigned number above 2147483647 is better stored with
// set_uint32() on a value from pms_create_value.
IPmsSnmpValue* pms_create_value_int(int value, int type, int* err);
IPmsSnmpValue* pms_create_value_from_text(const char* text, int type, int* err);

// Releases the value a holder points to, when there is one.
inline void pms_release_value(IPmsSnmpValue* value) {
  // The pointer is passed by value, so the holder's own variable still has the old address
  // afterwards and must be reset before it is used or released again.
  if (value != nullptr) value->release();
}
