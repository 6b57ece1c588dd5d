#pragma once
// CPmcByteString: counted bytes carried across the library's interfaces
// (community strings, octet-string contents, text forms, engine ids). The
// block always holds one NUL behind the bytes so that text contents can be
// read as a C string. A heap instance handed to a caller is the caller's, who
// ends it with release(); owners may also embed one by value.

#include <cstddef>
#include <cstdint>

#include "mgmt/common/PmcMemory.h"

class CPmcByteString : public CPmcHeapObject {
 public:
  CPmcByteString() = default;
  CPmcByteString(const CPmcByteString&) = delete;
  CPmcByteString& operator=(const CPmcByteString&) = delete;
  virtual ~CPmcByteString();

  virtual void release();
  virtual size_t length() const;
  virtual const uint8_t* data() const;  // null when empty
  virtual int set(const void* data, size_t length);
  virtual int set_text(const char* text);
  virtual int append(const void* data, size_t length);
  virtual int append_text(const char* text);
  virtual int append_string(const CPmcByteString* other);
  virtual int clone(CPmcByteString** out) const;
  virtual bool equals(const void* data, size_t length) const;
  virtual bool equals_text(const char* text) const;
  virtual bool equals_string(const CPmcByteString* other) const;

  // The contents as a C string ("" when empty); valid until the next change.
  const char* c_str() const { return m_data != nullptr ? reinterpret_cast<const char*>(m_data) : ""; }

 private:
  size_t m_length = 0;
  uint8_t* m_data = nullptr;
};

// A new empty heap byte string, or null when memory is short.
CPmcByteString* pmc_create_byte_string();
