#pragma once
// Object identifiers. CPmsObjectId is the value of type OBJECT IDENTIFIER and
// also implements IPmsObjectId, the operations only identifiers need:
// relations with prefixes, removal and extraction of leading sub-identifiers,
// appending, and the table-index operations.
//
// The identifier's meaning is its dotted decimal text: relations compare the
// texts character by character, and a text that breaks the syntax is kept as
// it was given (is_valid reports it). To keep the codec fast the object also
// holds the sub-identifiers as numbers; each form is made from the other only
// when asked for, and an identifier built from numbers (as the decoder builds
// names) never needs its text at all.

#include <cstddef>
#include <cstdint>

#include "mgmt/common/PmcString.h"
#include "mgmt/snmp/PmsSnmpValue.h"

class IPmsObjectId : public virtual IPmsSnmpValue {
 public:
  IPmsObjectId* clone(int* err) const override = 0;
  // Relation of this identifier to the other text: 0 equal, 1 this is a
  // proper prefix of it, 2 it is a proper prefix of this, 3 this sorts
  // before, 4 after (character order). 0xFFFFFFFF and -2 for a null argument.
  virtual int compare_text(const char* text, int* err) const = 0;
  virtual int compare(const IPmsObjectId* other, int* err) const = 0;
  virtual int remove_prefix_text(const char* prefix) = 0;
  virtual int remove_prefix(const IPmsObjectId* prefix) = 0;
  virtual int append_text(const char* text) = 0;
  virtual int append(uint32_t subid) = 0;
  virtual int append_oid(const IPmsObjectId* other) = 0;
  virtual int append_index_text(const char* text, int type, int implied) = 0;
  virtual int append_index(const IPmsSnmpValue* value, int implied) = 0;
  virtual IPmsObjectId* take_prefix(size_t count, int* err) = 0;
  virtual int take_prefix_into(IPmsObjectId* out, size_t count) = 0;
  virtual uint32_t take_first(int* err) = 0;
  virtual CPmcByteString* take_prefix_text(size_t count, int* err) = 0;
  virtual int take_prefix_text_into(CPmcByteString* out, size_t count) = 0;
  virtual IPmsSnmpValue* take_index_value(int type, int* err, int implied, unsigned count) = 0;
  virtual int take_index(IPmsSnmpValue* value, int implied, unsigned count) = 0;
  virtual int erase(size_t first, size_t count) = 0;
  virtual IPmsSnmpValue* get_index_value(int type, int* err, int implied) const = 0;
  virtual int get_index(IPmsSnmpValue* value, int implied) const = 0;
  virtual int set_from_index(const IPmsSnmpValue* value, int implied) = 0;

  // The sub-identifiers as numbers, for the codec: valid until the identifier
  // changes; null (with -3) when memory is short.
  virtual const uint32_t* get_subids(size_t* count, int* err) const = 0;
  // Replaces the contents by these sub-identifiers; 0 or -3.
  virtual int set_subids(const uint32_t* subids, size_t count) = 0;

 protected:
  ~IPmsObjectId() override = default;
};

class CPmsObjectId : public IPmsObjectId, public CPmsSnmpValue {
 public:
  CPmsObjectId() = default;
  ~CPmsObjectId() override;
  CPmsObjectId(const CPmsObjectId&) = delete;
  CPmsObjectId& operator=(const CPmsObjectId&) = delete;

  // IPmsSnmpValue
  int accept(IPmsValueVisitor* visitor) override;
  IPmsObjectId* clone(int* err) const override;
  int copy_from(const IPmsSnmpValue* other) override;
  void clear() override;
  int get_type() const override { return PMS_TYPE_OBJECT_ID; }
  bool equals(const IPmsSnmpValue* other) const override;
  IPmsObjectId* get_object_id() override { return this; }
  bool is_valid() const override;
  uint32_t get_uint32(int* err) const override;
  int set_uint32(uint32_t value) override;
  int get_text(CPmcByteString* out) const override;
  const uint8_t* get_data(size_t* length, int* err) const override;
  int set_text(const char* text) override;
  int set_bytes(const void* data, size_t length) override;
  size_t get_size() const override;
  size_t get_length(int implied) const override;
  uint32_t get_element(size_t index, int* err) const override;
  int write_to(IPmsObjectId* oid, int implied) const override;
  int assign_to(IPmsObjectId* oid, int implied) const override;
  int set_from_int_list(const IPmsObjectId* oid, int implied, unsigned count) override;

  // IPmsObjectId
  int compare_text(const char* text, int* err) const override;
  int compare(const IPmsObjectId* other, int* err) const override;
  int remove_prefix_text(const char* prefix) override;
  int remove_prefix(const IPmsObjectId* prefix) override;
  int append_text(const char* text) override;
  int append(uint32_t subid) override;
  int append_oid(const IPmsObjectId* other) override;
  int append_index_text(const char* text, int type, int implied) override;
  int append_index(const IPmsSnmpValue* value, int implied) override;
  IPmsObjectId* take_prefix(size_t count, int* err) override;
  int take_prefix_into(IPmsObjectId* out, size_t count) override;
  uint32_t take_first(int* err) override;
  CPmcByteString* take_prefix_text(size_t count, int* err) override;
  int take_prefix_text_into(CPmcByteString* out, size_t count) override;
  IPmsSnmpValue* take_index_value(int type, int* err, int implied, unsigned count) override;
  int take_index(IPmsSnmpValue* value, int implied, unsigned count) override;
  int erase(size_t first, size_t count) override;
  IPmsSnmpValue* get_index_value(int type, int* err, int implied) const override;
  int get_index(IPmsSnmpValue* value, int implied) const override;
  int set_from_index(const IPmsSnmpValue* value, int implied) override;

  const uint32_t* get_subids(size_t* count, int* err) const override;
  int set_subids(const uint32_t* subids, size_t count) override;

 protected:
  void* cast_to(int id) override;

 private:
  bool ensure_text() const;
  bool ensure_ids() const;
  bool reserve_ids(size_t count) const;
  // Length of the dotted text of the first `count` sub-identifiers.
  size_t text_prefix_length(size_t count) const;
  int compare_with(const char* text, size_t length) const;

  static constexpr size_t kInlineIds = 24;

  // The text form, when held (m_hasText).
  mutable CPmcString m_text;
  mutable bool m_hasText = false;
  // The numbers, when held (m_hasIds). A new identifier holds the empty list.
  mutable uint32_t* m_ids = m_inline;
  mutable size_t m_idCount = 0;
  mutable size_t m_idCapacity = kInlineIds;
  mutable bool m_hasIds = true;
  // True when the text (if held) is exactly what the numbers print as, so
  // that the text may be dropped and rebuilt. False when unknown.
  mutable bool m_canonical = true;
  // Cached sub-identifier count while only the text is held; -1 unknown.
  mutable int64_t m_count = 0;
  mutable uint32_t m_inline[kInlineIds];  // not cleared: only m_idCount of them are read
};

IPmsObjectId* pms_create_oid(int* err);
IPmsObjectId* pms_create_oid_from_text(const char* text, int* err);

// True when the text is a valid dotted identifier (the empty text included).
bool pms_oid_text_is_valid(const char* text, size_t length);
