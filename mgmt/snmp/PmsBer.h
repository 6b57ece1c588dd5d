#pragma once
// The BER primitives of the SNMP codec. CPmsBerWriter writes backwards, from
// the end of a block towards its start, so that every length is known when
// its header is due; CPmsBerReader reads forwards over received bytes and
// checks every length against what is left before using it.

#include <cstddef>
#include <cstdint>
#include <cstring>

class CPmcByteBuffer;

// The codec's result for anything malformed or foreign.
inline constexpr int PMS_DECODE_ERROR = -250;
// The encoded message does not fit the maximum message size.
inline constexpr int PMS_ENCODE_TOO_BIG = -211;

// Content sizes of the integer encodings (fewest bytes).
size_t pms_ber_int_size(int32_t value);                      // 1 to 4
size_t pms_ber_uint_size(uint32_t value);                    // 1 to 5
size_t pms_ber_counter64_size(uint32_t high, uint32_t low);  // 1 to 9

class CPmsBerWriter {
 public:
  // Writes into the buffer's whole storage block, ending at its end.
  explicit CPmsBerWriter(CPmcByteBuffer* buffer);

  void write_byte(uint8_t byte) {
    ++m_written;
    if (m_written <= m_size)
      m_data[m_size - m_written] = byte;
    else
      m_overflow = true;
  }

  void write_bytes(const void* data, size_t count) {
    if (m_written > m_size || m_size - m_written < count) {
      m_written += count;
      m_overflow = true;
      return;
    }
    m_written += count;
    if (count != 0) std::memcpy(m_data + (m_size - m_written), data, count);
  }

  size_t write_length(size_t length) {
    if (length < 0x80) {
      write_byte(static_cast<uint8_t>(length));
      return 1;
    }
    size_t count = 0;
    for (size_t rest = length; rest != 0; rest >>= 8, ++count) write_byte(static_cast<uint8_t>(rest));
    write_byte(static_cast<uint8_t>(0x80 | count));
    return count + 1;
  }

  // Base 128, most significant group first, the top bit on all but the last.
  size_t write_subidentifier(uint32_t subid) {
    write_byte(static_cast<uint8_t>(subid & 0x7F));
    size_t count = 1;
    for (subid >>= 7; subid != 0; subid >>= 7, ++count) write_byte(static_cast<uint8_t>(0x80 | (subid & 0x7F)));
    return count;
  }
  // Header of a constructed or primitive element whose contents are written.
  void write_header(uint8_t tag, size_t length) {
    write_length(length);
    write_byte(tag);
  }

  // Bytes written so far (also counting what no longer fitted).
  size_t written() const { return m_written; }
  bool overflow() const { return m_overflow; }
  // Offset of the first written byte in the storage block.
  size_t offset() const { return m_size - m_written; }

 private:
  uint8_t* m_data;
  size_t m_size;
  size_t m_written = 0;
  bool m_overflow = false;
};

class CPmsBerReader {
 public:
  CPmsBerReader(const uint8_t* start, size_t length) : m_start(start), m_cursor(start), m_end(start + length) {}

  // The next byte, or -250 at the end (and from then on).
  int read_byte() {
    if (m_error || m_cursor >= m_end) return fail();
    return *m_cursor++;
  }

  int peek_byte() const {
    if (m_error || m_cursor >= m_end) return PMS_DECODE_ERROR;
    return *m_cursor;
  }

  // A definite length of at most 4 length bytes (the indefinite form and
  // longer fields are refused).
  int read_length(size_t* length) {
    int first = read_byte();
    if (first < 0x80) {
      if (first < 0) return first;
      *length = static_cast<size_t>(first);
      return 0;
    }
    const size_t count = static_cast<size_t>(first & 0x7F);
    if (count == 0 || count > kMaxLengthBytes) return fail();
    size_t value = 0;
    for (size_t i = 0; i < count; ++i) {
      int byte = read_byte();
      if (byte < 0) return byte;
      value = (value << 8) | static_cast<size_t>(byte);
    }
    *length = value;
    return 0;
  }

  // Reads the tag (-250 when it is not `tag`) and the length. With
  // checkRemaining the length must not exceed the bytes left.
  int read_header(uint8_t tag, size_t* length, bool checkRemaining = true) {
    int found = read_byte();
    if (found != tag) return found < 0 ? found : fail();
    int rc = read_length(length);
    if (rc != 0) return rc;
    if (checkRemaining && *length > remaining()) return fail();
    return 0;
  }

  // An INTEGER content of n bytes, two's complement (signed INTEGER: at most
  // 4 bytes; unsigned types: at most 4, or 5 beginning with 0x00), so that
  // no value is cut to 32 bits.
  int read_int(size_t count, bool isUnsigned, uint32_t* value) {
    *value = 0;
    if (count == 0) return 0;
    if (m_error || count > remaining()) return fail();
    if (count > 4 && !(isUnsigned && count == 5 && m_cursor[0] == 0x00)) return fail();
    uint32_t result = (m_cursor[0] & 0x80) ? 0xFFFFFFFFu : 0u;
    for (size_t i = 0; i < count; ++i) result = (result << 8) | m_cursor[i];
    m_cursor += count;
    *value = result;
    return 0;
  }

  // n bytes in place; null (and the error flag) when fewer are left.
  const uint8_t* read_bytes(size_t count) {
    if (m_error || count > remaining()) {
      fail();
      return nullptr;
    }
    const uint8_t* bytes = m_cursor;
    m_cursor += count;
    return bytes;
  }

  size_t remaining() const { return static_cast<size_t>(m_end - m_cursor); }
  size_t consumed() const { return static_cast<size_t>(m_cursor - m_start); }
  const uint8_t* cursor() const { return m_cursor; }
  // Moves the end of the readable bytes nearer (never further).
  void limit(size_t total);
  bool failed() const { return m_error; }

 private:
  static constexpr size_t kMaxLengthBytes = 4;

  int fail() {
    m_error = true;
    return PMS_DECODE_ERROR;
  }

  const uint8_t* m_start;
  const uint8_t* m_cursor;
  const uint8_t* m_end;
  bool m_error = false;
};
