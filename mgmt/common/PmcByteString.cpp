/*
 * Keeps a counted copy of bytes with a NUL behind them. The text and string forms reduce to set,
 * append and equals, and the two that change contents build the new block before they free the old
 * one, so a shortage returns -3 and leaves the contents as they were.
 */
#include "mgmt/common/PmcByteString.h"

#include <cstring>

#include "mgmt/common/PmcMemory.h"

CPmcByteString* pmc_create_byte_string() { return pmc_new<CPmcByteString>(); }

CPmcByteString::~CPmcByteString() { pmc_free(m_data); }

void CPmcByteString::release() { delete this; }

size_t CPmcByteString::length() const { return m_length; }

// Tied to the length, so an empty string gives null here while c_str gives "".
const uint8_t* CPmcByteString::data() const { return m_length != 0 ? m_data : nullptr; }

int CPmcByteString::set(const void* data, size_t length) {
  if (length == 0) {
    pmc_free(m_data);
    m_data = nullptr;
    m_length = 0;
    return 0;
  }
  auto* block = static_cast<uint8_t*>(pmc_alloc(length + 1));
  if (block == nullptr) return -3;
  std::memcpy(block, data, length);  // data may be our own bytes: copied before the free
  block[length] = 0;
  pmc_free(m_data);
  m_data = block;
  m_length = length;
  return 0;
}

int CPmcByteString::set_text(const char* text) {
  if (text == nullptr) return set(nullptr, 0);
  return set(text, std::strlen(text));
}

int CPmcByteString::append(const void* data, size_t length) {
  if (length == 0) return 0;
  // The old block stays alive until both copies are done, so `data` may point into this string's
  // own bytes.
  auto* block = static_cast<uint8_t*>(pmc_alloc(m_length + length + 1));
  if (block == nullptr) return -3;
  if (m_length != 0) std::memcpy(block, m_data, m_length);
  std::memcpy(block + m_length, data, length);
  block[m_length + length] = 0;
  pmc_free(m_data);
  m_data = block;
  m_length += length;
  return 0;
}

int CPmcByteString::append_text(const char* text) {
  if (text == nullptr) return 0;
  return append(text, std::strlen(text));
}

int CPmcByteString::append_string(const CPmcByteString* other) {
  if (other == nullptr) return 0;
  return append(other->data(), other->length());
}

int CPmcByteString::clone(CPmcByteString** out) const {
  if (out == nullptr) return -2;
  *out = nullptr;
  CPmcByteString* copy = pmc_create_byte_string();
  if (copy == nullptr) return -3;
  // A failed set releases the half-made copy, and `out` stays null.
  int rc = copy->set(data(), length());
  if (rc != 0) {
    copy->release();
    return rc;
  }
  *out = copy;
  return 0;
}

bool CPmcByteString::equals(const void* data, size_t length) const {
  // Decided before memcmp, so `data` may be null when `length` is 0.
  if (length == 0) return m_length == 0;
  if (length != m_length) return false;
  return std::memcmp(m_data, data, length) == 0;
}

bool CPmcByteString::equals_text(const char* text) const {
  if (text == nullptr) return false;
  return equals(text, std::strlen(text));
}

bool CPmcByteString::equals_string(const CPmcByteString* other) const {
  if (other == nullptr) return false;
  return equals(other->data(), other->length());
}
