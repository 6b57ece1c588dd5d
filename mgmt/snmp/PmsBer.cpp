/*
 * Works out the fewest content bytes an integer needs in BER, and sets the bounds within which the
 * writer and the reader work.
 */
#include "mgmt/snmp/PmsBer.h"

#include "mgmt/common/PmcByteBuffer.h"

size_t pms_ber_int_size(int32_t value) {
  if (value >= -0x80 && value <= 0x7F) return 1;
  // 128 takes two bytes, 00 80, because 80 alone would read back as -128.
  if (value >= -0x8000 && value <= 0x7FFF) return 2;
  if (value >= -0x800000 && value <= 0x7FFFFF) return 3;
  return 4;
}

size_t pms_ber_uint_size(uint32_t value) {
  if (value < 0x80u) return 1;
  if (value < 0x8000u) return 2;
  if (value < 0x800000u) return 3;
  if (value < 0x80000000u) return 4;
  return 5;  // a leading 0x00 keeps it positive
}

size_t pms_ber_counter64_size(uint32_t high, uint32_t low) {
  const uint64_t value = (static_cast<uint64_t>(high) << 32) | low;
  // Size 9 ends the loop before the shift is evaluated; shifting a 64-bit value by 71 would be
  // undefined.
  size_t size = 1;
  while (size < 9 && value >= (uint64_t{1} << (8 * size - 1))) ++size;
  return size;
}

// CPmsBerWriter ---------------------------------------------------------------------

CPmsBerWriter::CPmsBerWriter(CPmcByteBuffer* buffer) : m_data(buffer->get_data()), m_size(buffer->get_size()) {}

// CPmsBerReader ---------------------------------------------------------------------

void CPmsBerReader::limit(size_t total) {
  if (total < static_cast<size_t>(m_end - m_start)) m_end = m_start + total;
}
