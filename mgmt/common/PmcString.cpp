#include "mgmt/common/PmcString.h"

#include <cstring>

#include "mgmt/common/PmcMemory.h"
#include <winnls.h>

char CPmcString::s_empty[1] = {'\0'};

size_t CPmcString::block_size(size_t n) {
  // Short texts get power-of-two blocks so that growing text rarely moves.
  static constexpr size_t kSteps[] = {64, 128, 256, 512, 1024};
  for (size_t step : kSteps)
    if (n < step) return step;
  return n + 1;
}

CPmcString::CPmcString(const char* text) { assign(text); }

CPmcString::CPmcString(const CPmcString& other) { assign(other); }

CPmcString& CPmcString::operator=(const CPmcString& other) { return assign(other); }

CPmcString::CPmcString(CPmcString&& other) noexcept
    : m_length(other.m_length), m_capacity(other.m_capacity), m_text(other.m_text) {
  other.m_length = 0;
  other.m_capacity = 0;
  other.m_text = s_empty;
}

CPmcString& CPmcString::operator=(CPmcString&& other) noexcept {
  if (this != &other) {
    clear();
    m_length = other.m_length;
    m_capacity = other.m_capacity;
    m_text = other.m_text;
    other.m_length = 0;
    other.m_capacity = 0;
    other.m_text = s_empty;
  }
  return *this;
}

CPmcString::~CPmcString() { clear(); }

void CPmcString::clear() {
  if (m_capacity != 0) pmc_free(m_text);
  m_text = s_empty;
  m_length = 0;
  m_capacity = 0;
}

CPmcString& CPmcString::assign(const char* data, size_t count) {
  if (data == m_text && count == m_length) return *this;
  if (count == 0) {
    clear();
    return *this;
  }
  if (count < m_capacity) {
    // The source may lie inside our own text.
    std::memmove(m_text, data, count);
    m_text[count] = '\0';
    m_length = count;
    return *this;
  }
  // The source cannot lie inside our block here: it would be shorter than it.
  clear();
  const size_t size = block_size(count);
  char* block = static_cast<char*>(pmc_alloc(size));
  if (block == nullptr) return *this;
  std::memcpy(block, data, count);
  block[count] = '\0';
  m_text = block;
  m_length = count;
  m_capacity = size;
  return *this;
}

CPmcString& CPmcString::assign(const char* text) {
  if (text == nullptr) {
    clear();
    return *this;
  }
  return assign(text, std::strlen(text));
}

CPmcString& CPmcString::assign(const CPmcString& other) {
  if (&other == this) return *this;
  return assign(other.m_text, other.m_length);
}

CPmcString& CPmcString::append(const char* data, size_t count) {
  if (count == 0) return *this;
  const size_t newLength = m_length + count;
  if (newLength < m_capacity) {
    std::memmove(m_text + m_length, data, count);
    m_text[newLength] = '\0';
    m_length = newLength;
    return *this;
  }
  const size_t size = block_size(newLength);
  char* block = static_cast<char*>(pmc_alloc(size));
  if (block == nullptr) return *this;  // keep the old text rather than lose it
  std::memcpy(block, m_text, m_length);
  std::memcpy(block + m_length, data, count);  // data may be our old text: copied before the free
  block[newLength] = '\0';
  if (m_capacity != 0) pmc_free(m_text);
  m_text = block;
  m_length = newLength;
  m_capacity = size;
  return *this;
}

CPmcString& CPmcString::append(const char* text) {
  if (text == nullptr) return *this;
  return append(text, std::strlen(text));
}

CPmcString& CPmcString::append(char ch) { return append(&ch, 1); }

CPmcString& CPmcString::erase(size_t position, size_t count) {
  if (m_length == 0 || position >= m_length) return *this;
  if (count == npos || count > m_length - position) count = m_length - position;
  if (position == 0 && count == m_length) {
    clear();
    return *this;
  }
  // Move the tail down together with its NUL.
  std::memmove(m_text + position, m_text + position + count, m_length - position - count + 1);
  m_length -= count;
  return *this;
}

size_t CPmcString::find(char byte, size_t start) const {
  if (start >= m_length || byte == '\0') return npos;
  const auto* text = reinterpret_cast<const unsigned char*>(m_text);
  const auto wanted = static_cast<unsigned char>(byte);
  // The search begins at `start` as a character boundary, as the caller
  // says. Lead bytes are never below 0x80, so plain text costs no look-up.
  const UINT codePage = GetACP();
  for (size_t i = start; i < m_length; ++i) {
    if (text[i] == wanted) return i;
    if (text[i] >= 0x80 && i + 1 < m_length && IsDBCSLeadByteEx(codePage, text[i])) ++i;
  }
  return npos;
}

int CPmcString::compare(const char* text) const {
  const auto* a = reinterpret_cast<const unsigned char*>(m_text);
  const auto* b = reinterpret_cast<const unsigned char*>(text != nullptr ? text : "");
  for (;; ++a, ++b) {
    if (*a != *b) return *a < *b ? -1 : 1;
    if (*a == 0) return 0;
  }
}

bool CPmcString::equals(const CPmcString& other) const { return std::strcmp(m_text, other.m_text) == 0; }
