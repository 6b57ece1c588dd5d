/*
 * Implements the SNMP value types behind one interface, and the factories that make them from a
 * type code. The base class answers optional operations with -5 and a type overrides those it
 * supports, so a caller can try an operation and go by the code returned. Integers and counters
 * hold plain numbers; the byte types share one growing buffer, and the address types index fixed
 * positions in it. A new value has to pass init before use, so pms_create_value and clone_value
 * run it before anything is parsed or copied. write_to and set_from_int_list turn a value into
 * object id elements, as in a table index, and back.
 */
#include "mgmt/snmp/PmsSnmpValue.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "mgmt/common/PmcErrorOut.h"
#include "mgmt/common/PmcByteString.h"
#include "mgmt/common/PmcMemory.h"
#include "mgmt/snmp/PmsObjectId.h"

namespace {

// Returned by 32-bit getters when they fail; as int32_t it reads -1. A real value can have the
// same bits, so the error code decides, and a caller that passes a null err cannot tell the two
// apart.
constexpr uint32_t kAllOnes32 = 0xFFFFFFFFu;

// Makes a fresh value of the same class as `self`, runs init and copies.
template <class T, class... Args>
IPmsSnmpValue* clone_value(const T* self, int* err, Args... args) {
  // T is the class whose clone method makes the call, not the run-time class of self. Each
  // concrete class therefore needs its own clone: an inherited one would build the parent class,
  // whose copy_from then refuses the differing type.
  return pmc_new_filled<T>(
      err,
      [self](T* copy) {
        // A failed init skips the copy, and its code becomes the result of the fill step.
        int rc = copy->init();
        return rc == 0 ? copy->copy_from(self) : rc;
      },
      args...);
}

// Decimal text as INTEGER and the Gauge32 family read it: leading white
// space, one optional sign, digits up to the first non-digit, modulo 2^32.
uint32_t parse_decimal32(const char* text) {
  while (std::isspace(static_cast<unsigned char>(*text))) ++text;
  bool negative = false;
  if (*text == '+' || *text == '-') negative = *text++ == '-';
  uint32_t value = 0;
  // Unsigned arithmetic wraps by definition, so "4294967297" reads as 1. Text without digits gives
  // 0 and no error.
  for (; *text >= '0' && *text <= '9'; ++text) value = value * 10u + static_cast<uint32_t>(*text - '0');
  // "-1" becomes 4294967295, which CPmsInteger casts back to -1 and CPmsGauge32 keeps as it is.
  return negative ? 0u - value : value;
}

// A small scanf for the address text forms: "%d", "%x", "%<width>x" and
// literal characters. Numbers saturate instead of overflowing, so a huge
// number is simply out of range. Returns the number of fields read.
int scan_fields(const char* text, const char* pattern, int64_t* values, int maxValues) {
  // 2^40 lies far above the limits of 256 and 65536 that callers test, and is small enough that
  // one more step, times 16 plus 15, still fits in int64_t.
  constexpr int64_t kCap = int64_t{1} << 40;
  int fields = 0;
  while (*pattern != '\0') {
    if (*pattern != '%') {
      // Literals must match exactly, with no white space skipped before them: "10 .0.0.1" stops
      // after one field, while "10. 0.0.1" is read in full because numbers do skip it.
      if (*text != *pattern) return fields;
      ++text;
      ++pattern;
      continue;
    }
    ++pattern;
    int width = 0;
    while (*pattern >= '0' && *pattern <= '9') width = width * 10 + (*pattern++ - '0');
    const char conversion = *pattern++;
    const bool hex = conversion == 'x';
    while (std::isspace(static_cast<unsigned char>(*text))) ++text;
    // Without a width the number may run on for practically any length.
    int room = width > 0 ? width : 1 << 30;
    bool negative = false;
    // The sign uses up one place of the width, so "-1" under "%2x" is read as -1 and not as a
    // byte.
    if (room > 0 && (*text == '+' || *text == '-')) {
      negative = *text++ == '-';
      --room;
    }
    // The prefix needs room for three characters and a hex digit after it. Under "%2x" the text
    // "0x" is thus read as the number 0, and the scan goes on at the x.
    if (hex && room >= 3 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X') &&
        std::isxdigit(static_cast<unsigned char>(text[2]))) {
      text += 2;
      room -= 2;
    }
    int64_t value = 0;
    int digits = 0;
    while (room > 0) {
      const unsigned char c = static_cast<unsigned char>(*text);
      int digit;
      if (c >= '0' && c <= '9')
        digit = c - '0';
      else if (hex && c >= 'a' && c <= 'f')
        digit = c - 'a' + 10;
      else if (hex && c >= 'A' && c <= 'F')
        digit = c - 'A' + 10;
      else
        break;
      value = value * (hex ? 16 : 10) + digit;
      if (value > kCap) value = kCap;
      ++digits;
      ++text;
      --room;
    }
    if (digits == 0 || fields >= maxValues) return fields;
    values[fields++] = negative ? -value : value;
  }
  return fields;
}

// A scanned number taken as unsigned below `limit` (negative numbers fail).
bool below(int64_t value, int64_t limit) { return value >= 0 && value < limit; }

// Stores the text without its NUL. The null check here serves the get_text methods that pass their
// argument straight on.
int write_text(CPmcByteString* out, const char* text) {
  if (out == nullptr) return -2;
  return out->set(text, std::strlen(text));
}

}  // namespace

// CPmsSnmpValue: defaults and the operations alike for all types ---------------------

int CPmsSnmpValue::accept(IPmsValueVisitor*) { return -5; }

// Values must come from the heap, as the factories and clone provide them; the pointer is dead
// after this call.
void CPmsSnmpValue::release() { delete this; }

// Handles the ids common to all values and leaves the rest to the virtual cast_to. The casts
// matter because the caller gets a void pointer and has to cast it back to exactly the type the id
// stands for. An unknown id stores null.
void CPmsSnmpValue::query_interface(int id, void** out) {
  if (out == nullptr) return;
  if (id == PMS_IID_VALUE)
    *out = static_cast<IPmsSnmpValue*>(this);
  else if (id == PMS_IID_VALUE_BASE)
    *out = static_cast<CPmsSnmpValue*>(this);
  else
    *out = cast_to(id);
}

// An override answers its own id and passes others to its parent class, so a value can also be
// reached as any of its parents.
void* CPmsSnmpValue::cast_to(int) { return nullptr; }

int32_t CPmsSnmpValue::get_int32(int* err) const {
  pmc_set_err(err, -5);
  return static_cast<int32_t>(kAllOnes32);
}

uint32_t CPmsSnmpValue::get_uint32(int* err) const {
  pmc_set_err(err, -5);
  return kAllOnes32;
}

// The caller receives a new string and must check err as well as the pointer: when get_text fails,
// the string is still returned and the failure shows in err alone. Null means that the string
// could not be created (-3).
CPmcByteString* CPmsSnmpValue::to_string(int* err) const {
  CPmcByteString* text = pmc_create_byte_string();
  if (text == nullptr) {
    pmc_set_err(err, -3);
    return nullptr;
  }
  pmc_set_err(err, get_text(text));
  return text;
}

int CPmsSnmpValue::get_text(CPmcByteString*) const { return -5; }

const uint8_t* CPmsSnmpValue::get_data(size_t*, int* err) const {
  pmc_set_err(err, -5);
  return nullptr;
}

// Works like to_string, but with the raw bytes: a get_bytes failure comes back in err beside a
// non-null string.
CPmcByteString* CPmsSnmpValue::to_raw_string(int* err) const {
  CPmcByteString* bytes = pmc_create_byte_string();
  if (bytes == nullptr) {
    pmc_set_err(err, -3);
    return nullptr;
  }
  pmc_set_err(err, get_bytes(bytes));
  return bytes;
}

// Built on the virtual get_data, so a type that overrides get_data gains this method and
// to_raw_string with it. A type without raw bytes passes on the -5.
int CPmsSnmpValue::get_bytes(CPmcByteString* out) const {
  if (out == nullptr) return -2;
  size_t length = 0;
  int rc = 0;
  const uint8_t* data = get_data(&length, &rc);
  if (rc != 0) return rc;
  return out->set(data, length);
}

uint16_t CPmsSnmpValue::get_port(int* err) const {
  pmc_set_err(err, -5);
  return 0xFFFF;
}

uint32_t CPmsSnmpValue::get_high32(int* err) const {
  pmc_set_err(err, -5);
  return kAllOnes32;
}

uint32_t CPmsSnmpValue::get_low32(int* err) const {
  pmc_set_err(err, -5);
  return kAllOnes32;
}

int CPmsSnmpValue::set_int32(int32_t) { return -5; }
int CPmsSnmpValue::set_uint32(uint32_t) { return -5; }
int CPmsSnmpValue::set_text(const char*) { return -5; }

// Goes through a C string, so for the types that parse up to a NUL anything behind an embedded
// zero byte is lost. set_bytes_from carries the length and keeps such bytes.
int CPmsSnmpValue::set_text_from(const CPmcByteString* text) {
  if (text == nullptr) return -2;
  return set_text(text->c_str());
}

int CPmsSnmpValue::set_bytes(const void*, size_t) { return -5; }

int CPmsSnmpValue::set_bytes_from(const CPmcByteString* bytes) {
  if (bytes == nullptr) return -2;
  return set_bytes(bytes->data(), bytes->length());
}

int CPmsSnmpValue::set_port(uint16_t) { return -5; }
int CPmsSnmpValue::set_high32(uint32_t) { return -5; }
int CPmsSnmpValue::set_low32(uint32_t) { return -5; }

uint32_t CPmsSnmpValue::get_element(size_t, int* err) const {
  pmc_set_err(err, -5);
  return kAllOnes32;
}

int CPmsSnmpValue::write_to(IPmsObjectId*, int) const { return -5; }
int CPmsSnmpValue::assign_to(IPmsObjectId*, int) const { return -5; }
int CPmsSnmpValue::set_from_int_list(const IPmsObjectId*, int, unsigned) { return -5; }

// INTEGER -------------------------------------------------------------------------------

int CPmsInteger::accept(IPmsValueVisitor* visitor) { return visitor->visit_integer(this); }

IPmsSnmpValue* CPmsInteger::clone(int* err) const { return clone_value(this, err); }

// The pointer becomes void* here, where this has the type CPmsInteger*, so a cast back to that
// type is exact.
void* CPmsInteger::cast_to(int id) { return id == PMS_CID_INTEGER ? this : nullptr; }

// Types must match exactly; a gauge with the same number is refused with -2. The equal type also
// means get_int32 is supported, so its error code can be ignored.
int CPmsInteger::copy_from(const IPmsSnmpValue* other) {
  if (other == nullptr || other->get_type() != get_type()) return -2;
  m_value = other->get_int32(nullptr);
  return 0;
}

bool CPmsInteger::equals(const IPmsSnmpValue* other) const {
  return other != nullptr && other->get_type() == get_type() && other->get_int32(nullptr) == m_value;
}

int32_t CPmsInteger::get_int32(int* err) const {
  pmc_set_err(err, 0);
  return m_value;
}

int CPmsInteger::set_int32(int32_t value) {
  m_value = value;
  return 0;
}

int CPmsInteger::get_text(CPmcByteString* out) const {
  // The longest text, "-2147483648", takes 12 bytes with its NUL.
  char text[16];
  std::snprintf(text, sizeof text, "%d", static_cast<int>(m_value));
  return write_text(out, text);
}

int CPmsInteger::set_text(const char* text) {
  if (text == nullptr) return -2;
  m_value = static_cast<int32_t>(parse_decimal32(text));
  return 0;
}

// An object id element is unsigned, so a negative value goes out as its two's complement: -1
// becomes 4294967295. set_from_int_list casts it back to -1.
int CPmsInteger::write_to(IPmsObjectId* oid, int) const {
  if (oid == nullptr) return -2;
  return oid->append(static_cast<uint32_t>(m_value));
}

int CPmsInteger::assign_to(IPmsObjectId* oid, int) const {
  if (oid == nullptr) return -2;
  return oid->set_uint32(static_cast<uint32_t>(m_value));
}

// Takes the first element and ignores any that follow. An integer has a fixed length of one
// element, so neither the implied flag nor the count matters.
int CPmsInteger::set_from_int_list(const IPmsObjectId* oid, int, unsigned) {
  if (oid == nullptr) return -2;
  int rc = 0;
  m_value = static_cast<int32_t>(oid->get_element(0, &rc));
  return rc;
}

// Gauge32, Counter32, TimeTicks ---------------------------------------------------------

int CPmsGauge32::accept(IPmsValueVisitor* visitor) { return visitor->visit_gauge32(this); }
int CPmsCounter32::accept(IPmsValueVisitor* visitor) { return visitor->visit_counter32(this); }
int CPmsTimeTicks::accept(IPmsValueVisitor* visitor) { return visitor->visit_time_ticks(this); }

IPmsSnmpValue* CPmsGauge32::clone(int* err) const { return clone_value(this, err); }
// Counter32 and TimeTicks inherit their storage, parsing and comparison from CPmsGauge32, but need
// their own clone so that the copy has the right class and type.
IPmsSnmpValue* CPmsCounter32::clone(int* err) const { return clone_value(this, err); }
IPmsSnmpValue* CPmsTimeTicks::clone(int* err) const { return clone_value(this, err); }

void* CPmsGauge32::cast_to(int id) { return id == PMS_CID_GAUGE32 ? this : nullptr; }
// Answers the Gauge32 id as well, through the parent, since the object is a CPmsGauge32 too.
void* CPmsCounter32::cast_to(int id) { return id == PMS_CID_COUNTER32 ? this : CPmsGauge32::cast_to(id); }
void* CPmsTimeTicks::cast_to(int id) { return id == PMS_CID_TIME_TICKS ? this : CPmsGauge32::cast_to(id); }

int CPmsGauge32::copy_from(const IPmsSnmpValue* other) {
  if (other == nullptr || other->get_type() != get_type()) return -2;
  m_value = other->get_uint32(nullptr);
  return 0;
}

// The type test keeps a Counter32 and a Gauge32 of the same number unequal, although they share
// this method.
bool CPmsGauge32::equals(const IPmsSnmpValue* other) const {
  return other != nullptr && other->get_type() == get_type() && other->get_uint32(nullptr) == m_value;
}

uint32_t CPmsGauge32::get_uint32(int* err) const {
  pmc_set_err(err, 0);
  return m_value;
}

int CPmsGauge32::set_uint32(uint32_t value) {
  m_value = value;
  return 0;
}

int CPmsGauge32::get_text(CPmcByteString* out) const {
  char text[16];
  std::snprintf(text, sizeof text, "%u", static_cast<unsigned>(m_value));
  return write_text(out, text);
}

int CPmsGauge32::set_text(const char* text) {
  if (text == nullptr) return -2;
  m_value = parse_decimal32(text);
  return 0;
}

int CPmsGauge32::write_to(IPmsObjectId* oid, int) const {
  if (oid == nullptr) return -2;
  return oid->append(m_value);
}

int CPmsGauge32::assign_to(IPmsObjectId* oid, int) const {
  if (oid == nullptr) return -2;
  return oid->set_uint32(m_value);
}

int CPmsGauge32::set_from_int_list(const IPmsObjectId* oid, int, unsigned) {
  if (oid == nullptr) return -2;
  int rc = 0;
  m_value = oid->get_element(0, &rc);
  return rc;
}

// Counter64 -----------------------------------------------------------------------------

int CPmsCounter64::accept(IPmsValueVisitor* visitor) { return visitor->visit_counter64(this); }

IPmsSnmpValue* CPmsCounter64::clone(int* err) const { return clone_value(this, err); }

void* CPmsCounter64::cast_to(int id) { return id == PMS_CID_COUNTER64 ? this : nullptr; }

// Copies the halves separately, because get_uint32 would give the low one alone.
int CPmsCounter64::copy_from(const IPmsSnmpValue* other) {
  if (other == nullptr || other->get_type() != get_type()) return -2;
  m_high = other->get_high32(nullptr);
  m_low = other->get_low32(nullptr);
  return 0;
}

bool CPmsCounter64::equals(const IPmsSnmpValue* other) const {
  return other != nullptr && other->get_type() == get_type() && other->get_high32(nullptr) == m_high &&
         other->get_low32(nullptr) == m_low;
}

// Gives the low half without an error even when the high half is set: 4294967301 (2^32 + 5) reads
// as 5. Use get_high32 and get_low32 for the full value.
uint32_t CPmsCounter64::get_uint32(int* err) const {
  pmc_set_err(err, 0);
  return m_low;
}

uint32_t CPmsCounter64::get_high32(int* err) const {
  pmc_set_err(err, 0);
  return m_high;
}

uint32_t CPmsCounter64::get_low32(int* err) const {
  pmc_set_err(err, 0);
  return m_low;
}

// Clears the high half, so the counter equals the value given. set_high32 and set_low32 leave the
// other half as it was.
int CPmsCounter64::set_uint32(uint32_t value) {
  m_high = 0;
  m_low = value;
  return 0;
}

int CPmsCounter64::set_high32(uint32_t value) {
  m_high = value;
  return 0;
}

int CPmsCounter64::set_low32(uint32_t value) {
  m_low = value;
  return 0;
}

int CPmsCounter64::get_text(CPmcByteString* out) const {
  // Room for the 20 digits of the largest 64-bit number and the NUL.
  char text[24];
  const uint64_t value = (static_cast<uint64_t>(m_high) << 32) | m_low;
  std::snprintf(text, sizeof text, "%llu", static_cast<unsigned long long>(value));
  return write_text(out, text);
}

// Stricter than parse_decimal32: a sign, a space or any other non-digit gives -2. The digits
// before it are still stored, so "12x" leaves 12 behind. Empty text gives 0, and larger numbers
// wrap modulo 2^64.
int CPmsCounter64::set_text(const char* text) {
  if (text == nullptr) return -2;
  uint64_t value = 0;
  int rc = 0;
  for (; *text != '\0'; ++text) {
    if (*text < '0' || *text > '9') {
      rc = -2;
      break;
    }
    value = value * 10u + static_cast<uint64_t>(*text - '0');
  }
  m_high = static_cast<uint32_t>(value >> 32);
  m_low = static_cast<uint32_t>(value);
  return rc;
}

// OCTET STRING and the byte types -----------------------------------------------------

CPmsOctetString::~CPmsOctetString() { free_buffer(); }

int CPmsOctetString::accept(IPmsValueVisitor* visitor) { return visitor->visit_octet_string(this); }

IPmsSnmpValue* CPmsOctetString::clone(int* err) const { return clone_value(this, err); }
IPmsSnmpValue* CPmsOpaque::clone(int* err) const { return clone_value(this, err); }

void* CPmsOctetString::cast_to(int id) { return id == PMS_CID_OCTET_STRING ? this : nullptr; }
void* CPmsOpaque::cast_to(int id) { return id == PMS_CID_OPAQUE ? this : CPmsOctetString::cast_to(id); }

// Grows the buffer in steps of 128 and does not shrink it: 5 bytes get 128, and 128 bytes get 256.
// A request for 0 bytes on a fresh object succeeds with m_buffer still null, so code that touches
// the buffer must check the length first. The length itself is unchanged.
bool CPmsOctetString::reserve(size_t size) {
  if (m_capacity >= size) return true;
  const size_t capacity = (size / 128 + 1) * 128;
  auto* buffer = static_cast<uint8_t*>(pmc_realloc(m_buffer, capacity));
  if (buffer == nullptr) return false;
  // The members change only once the allocation has succeeded, so a failure leaves pointer and
  // capacity in step.
  m_buffer = buffer;
  m_capacity = capacity;
  return true;
}

// Returns the new length, which is at least 1, so 0 can signal that the buffer could not grow.
size_t CPmsOctetString::push_byte(uint8_t byte) {
  if (m_length == m_capacity) {
    // A full buffer gains one block: capacity 0 becomes 128, and 128 becomes 256.
    const size_t capacity = ((m_capacity + 1) / 128 + 1) * 128;
    auto* buffer = static_cast<uint8_t*>(pmc_realloc(m_buffer, capacity));
    if (buffer == nullptr) return 0;
    m_buffer = buffer;
    m_capacity = capacity;
  }
  m_buffer[m_length++] = byte;
  return m_length;
}

void CPmsOctetString::free_buffer() {
  pmc_free(m_buffer);
  m_buffer = nullptr;
  m_length = 0;
  m_capacity = 0;
}

// Gives a value its fixed size, filled with zeros. The bytes are appended, so the object has to be
// empty before; a second call would double the length.
int CPmsOctetString::init_fixed(size_t size) {
  if (!reserve(size)) return -3;
  for (size_t i = 0; i < size; ++i)
    if (push_byte(0) == 0) return -3;
  return 0;
}

// Clears the content but keeps the length, which the address types need because they write by
// index. The test avoids passing a null buffer to memset.
void CPmsOctetString::zero_bytes() {
  if (m_length != 0) std::memset(m_buffer, 0, m_length);
}

int CPmsOctetString::copy_from(const IPmsSnmpValue* other) {
  if (other == nullptr || other->get_type() != get_type()) return -2;
  void* object = nullptr;
  // The parent classes' cast_to answers this id for the derived byte types too, and hands out a
  // CPmsOctetString pointer, so the cast below is exact. The const_cast is needed because
  // query_interface is not const; the source is only read.
  const_cast<IPmsSnmpValue*>(other)->query_interface(PMS_CID_OCTET_STRING, &object);
  const auto* source = static_cast<const CPmsOctetString*>(object);
  if (source == nullptr) return -2;
  // Copying onto itself has nothing to do, and memcpy must not be given overlapping ranges.
  if (source == this) return 0;
  if (!reserve(source->m_length)) return -3;
  if (source->m_length != 0) std::memcpy(m_buffer, source->m_buffer, source->m_length);
  m_length = source->m_length;
  return 0;
}

bool CPmsOctetString::equals(const IPmsSnmpValue* other) const {
  if (other == nullptr || other->get_type() != get_type()) return false;
  size_t length = 0;
  int rc = 0;
  const uint8_t* data = other->get_data(&length, &rc);
  if (rc != 0 || length != m_length) return false;
  // Two empty strings are equal without a look at the buffers, either of which may be null.
  return length == 0 || std::memcmp(data, m_buffer, length) == 0;
}

int CPmsOctetString::get_text(CPmcByteString* out) const {
  if (out == nullptr) return -2;
  return out->set(m_buffer, m_length);
}

// Returns a pointer into the value's own buffer, which stays usable until the value is changed or
// released. For an empty value it may be null with err 0, so go by the length and the code, not by
// the pointer.
const uint8_t* CPmsOctetString::get_data(size_t* length, int* err) const {
  if (length == nullptr) {
    pmc_set_err(err, -2);
    return nullptr;
  }
  *length = m_length;
  pmc_set_err(err, 0);
  return m_buffer;
}

int CPmsOctetString::set_text(const char* text) {
  if (text == nullptr) {
    m_length = 0;
    return 0;
  }
  // The qualified call uses this class's set_bytes even if a subclass overrides it.
  return CPmsOctetString::set_bytes(text, std::strlen(text));
}

// Null data or a length of 0 empties the string and counts as success. The buffer keeps its
// capacity for later use.
int CPmsOctetString::set_bytes(const void* data, size_t length) {
  if (data == nullptr || length == 0) {
    m_length = 0;
    return 0;
  }
  // Bytes from our own buffer fit it already, so reserve does not move them.
  if (!reserve(length)) return -3;
  // memmove, because source and target overlap when data points into this buffer.
  std::memmove(m_buffer, data, length);
  m_length = length;
  return 0;
}

// Counts the object id elements of the value: one per byte, plus one for the length unless it is
// implied.
size_t CPmsOctetString::get_length(int implied) const { return implied == 1 ? get_size() : get_size() + 1; }

uint32_t CPmsOctetString::get_element(size_t index, int* err) const {
  if (index >= m_length) {
    pmc_set_err(err, -2);
    return kAllOnes32;
  }
  pmc_set_err(err, 0);
  return m_buffer[index];
}

int CPmsOctetString::write_bytes(IPmsObjectId* oid, bool implied) const {
  if (!implied) {
    int rc = oid->append(static_cast<uint32_t>(m_length));
    if (rc != 0) return rc;
  }
  for (size_t i = 0; i < m_length; ++i) {
    int rc = oid->append(m_buffer[i]);
    if (rc != 0) return rc;
  }
  return 0;
}

int CPmsOctetString::write_to(IPmsObjectId* oid, int implied) const {
  if (oid == nullptr) return -2;
  return write_bytes(oid, implied != 0);
}

// Replaces the content of oid where write_to extends it. write_to is virtual, so the address types
// that put a domain number in front get it here too.
int CPmsOctetString::assign_to(IPmsObjectId* oid, int implied) const {
  if (oid == nullptr) return -2;
  oid->clear();
  return write_to(oid, implied);
}

int CPmsOctetString::set_from_int_list(const IPmsObjectId* oid, int implied, unsigned count) {
  if (oid == nullptr) return -2;
  m_length = 0;
  const size_t size = oid->get_size();
  size_t first = 0;
  size_t bytes = 0;
  if (implied == 0) {
    int rc = 0;
    const uint32_t length = oid->get_element(0, &rc);
    if (rc != 0) return rc;
    // Widening before the + 1 keeps a length of 4294967295 from wrapping to 0 where size_t has 64
    // bits. The check also comes before reserve, so a false length cannot cause a huge allocation.
    if (size < static_cast<size_t>(length) + 1) return -401;
    first = 1;
    bytes = length;
  } else {
    bytes = (count == PMS_INDEX_ALL || count >= size) ? size : count;
  }
  if (!reserve(bytes)) return -3;
  for (size_t i = 0; i < bytes; ++i) {
    int rc = 0;
    const uint32_t element = oid->get_element(first + i, &rc);
    if (rc != 0) return rc;
    if (element > 255) return -401;
    if (push_byte(static_cast<uint8_t>(element)) == 0) return -3;
  }
  return 0;
}

// Overwrites bytes by index and leaves m_length alone, so the value must already have its fixed
// size. Callers zero the bytes first, so an error midway leaves zeros behind the part that was
// read and no remains of the old address.
int CPmsOctetString::read_fixed_bytes(const IPmsObjectId* oid, size_t first, size_t size) {
  if (!reserve(size)) return -3;
  for (size_t i = 0; i < size; ++i) {
    int rc = 0;
    const uint32_t element = oid->get_element(first + i, &rc);
    if (rc != 0) return rc;
    if (element > 255) return -401;
    m_buffer[i] = static_cast<uint8_t>(element);
  }
  return 0;
}

// IpAddress -----------------------------------------------------------------------------------

int CPmsIpAddress::accept(IPmsValueVisitor* visitor) { return visitor->visit_ip_address(this); }

IPmsSnmpValue* CPmsIpAddress::clone(int* err) const { return clone_value(this, err); }

void* CPmsIpAddress::cast_to(int id) { return id == PMS_CID_IP_ADDRESS ? this : CPmsOctetString::cast_to(id); }

uint32_t CPmsIpAddress::get_uint32(int* err) const {
  pmc_set_err(err, 0);
  return (static_cast<uint32_t>(m_buffer[0]) << 24) | (static_cast<uint32_t>(m_buffer[1]) << 16) |
         (static_cast<uint32_t>(m_buffer[2]) << 8) | m_buffer[3];
}

int CPmsIpAddress::set_uint32(uint32_t value) {
  m_buffer[0] = static_cast<uint8_t>(value >> 24);
  m_buffer[1] = static_cast<uint8_t>(value >> 16);
  m_buffer[2] = static_cast<uint8_t>(value >> 8);
  m_buffer[3] = static_cast<uint8_t>(value);
  return 0;
}

int CPmsIpAddress::get_text(CPmcByteString* out) const {
  char text[24];
  std::snprintf(text, sizeof text, "%d.%d.%d.%d", m_buffer[0], m_buffer[1], m_buffer[2], m_buffer[3]);
  return write_text(out, text);
}

int CPmsIpAddress::set_text(const char* text) {
  if (text == nullptr) return -2;
  // Cleared before parsing, so text that is refused does not leave the old address in place.
  zero_bytes();
  int64_t numbers[4];
  if (scan_fields(text, "%d.%d.%d.%d", numbers, 4) < 4) return -2;
  for (int i = 0; i < 4; ++i) {
    if (!below(numbers[i], 256)) return -2;
    m_buffer[i] = static_cast<uint8_t>(numbers[i]);
  }
  return 0;
}

int CPmsIpAddress::set_bytes(const void* data, size_t length) {
  if (data == nullptr || length != 4) return -2;
  return CPmsOctetString::set_bytes(data, length);
}

int CPmsIpAddress::set_from_int_list(const IPmsObjectId* oid, int implied, unsigned) {
  if (oid == nullptr) return -2;
  zero_bytes();
  if (implied != 0) return read_fixed_bytes(oid, 0, 4);
  int rc = 0;
  if (oid->get_element(0, &rc) != 4 || rc != 0) return -401;
  return read_fixed_bytes(oid, 1, 4);
}

// IPv6 address -------------------------------------------------------------------------------

int CPmsIpv6Address::accept(IPmsValueVisitor* visitor) { return visitor->visit_ipv6_address(this); }

IPmsSnmpValue* CPmsIpv6Address::clone(int* err) const { return clone_value(this, err); }

void* CPmsIpv6Address::cast_to(int id) { return id == PMS_CID_IPV6_ADDRESS ? this : CPmsOctetString::cast_to(id); }

int CPmsIpv6Address::get_text(CPmcByteString* out) const {
  char text[48];
  unsigned groups[8];
  // Joins each pair of bytes, high byte first: 0x20 and 0x01 make the group 2001.
  for (int i = 0; i < 8; ++i) groups[i] = (static_cast<unsigned>(m_buffer[2 * i]) << 8) | m_buffer[2 * i + 1];
  // Writes eight groups without leading zeros and without the "::" short form, so the loopback
  // address reads 0:0:0:0:0:0:0:1. At most 39 characters and the NUL are needed.
  std::snprintf(text, sizeof text, "%x:%x:%x:%x:%x:%x:%x:%x", groups[0], groups[1], groups[2], groups[3], groups[4],
                groups[5], groups[6], groups[7]);
  return write_text(out, text);
}

int CPmsIpv6Address::set_text(const char* text) {
  if (text == nullptr) return -2;
  zero_bytes();
  int64_t numbers[8];
  // Expects eight groups; the short form "::1" fails because the first field has no digits.
  if (scan_fields(text, "%x:%x:%x:%x:%x:%x:%x:%x", numbers, 8) < 8) return -2;
  for (int i = 0; i < 8; ++i) {
    const auto group = static_cast<uint16_t>(static_cast<uint64_t>(numbers[i]));
    m_buffer[2 * i] = static_cast<uint8_t>(group >> 8);
    m_buffer[2 * i + 1] = static_cast<uint8_t>(group);
  }
  return 0;
}

int CPmsIpv6Address::set_bytes(const void* data, size_t length) {
  if (data == nullptr || length != 16) return -2;
  return CPmsOctetString::set_bytes(data, length);
}

int CPmsIpv6Address::set_from_int_list(const IPmsObjectId* oid, int implied, unsigned) {
  if (oid == nullptr) return -2;
  zero_bytes();
  if (implied != 0) return read_fixed_bytes(oid, 0, 16);
  int rc = 0;
  if (oid->get_element(0, &rc) != 16 || rc != 0) return -401;
  return read_fixed_bytes(oid, 1, 16);
}

// IPv4 transport address ------------------------------------------------------------------

int CPmsUdpAddress::accept(IPmsValueVisitor* visitor) { return visitor->visit_udp_address(this); }

IPmsSnmpValue* CPmsUdpAddress::clone(int* err) const { return clone_value(this, err); }

// Not an IpAddress for the codec's purposes: it has six bytes.
void* CPmsUdpAddress::cast_to(int id) { return id == PMS_CID_UDP_ADDRESS ? this : CPmsOctetString::cast_to(id); }

// The port sits behind the four address bytes, high byte first: 1161 is stored as 4 and 137, and 4
// * 256 + 137 gives 1161 again.
uint16_t CPmsUdpAddress::get_port(int* err) const {
  pmc_set_err(err, 0);
  return static_cast<uint16_t>((m_buffer[4] << 8) | m_buffer[5]);
}

int CPmsUdpAddress::set_port(uint16_t port) {
  m_buffer[4] = static_cast<uint8_t>(port >> 8);
  m_buffer[5] = static_cast<uint8_t>(port);
  return 0;
}

int CPmsUdpAddress::get_text(CPmcByteString* out) const {
  char text[32];
  std::snprintf(text, sizeof text, "%d.%d.%d.%d/%d", m_buffer[0], m_buffer[1], m_buffer[2], m_buffer[3],
                (m_buffer[4] << 8) | m_buffer[5]);
  return write_text(out, text);
}

int CPmsUdpAddress::set_text(const char* text) {
  if (text == nullptr) return -2;
  zero_bytes();
  int64_t numbers[5];
  if (scan_fields(text, "%d.%d.%d.%d/%d", numbers, 5) < 5) return -2;
  for (int i = 0; i < 4; ++i) {
    if (!below(numbers[i], 256)) return -2;
    m_buffer[i] = static_cast<uint8_t>(numbers[i]);
  }
  if (!below(numbers[4], 65536)) return -2;
  return set_port(static_cast<uint16_t>(numbers[4]));
}

int CPmsUdpAddress::set_bytes(const void* data, size_t length) {
  if (data == nullptr || length != 6) return -2;
  return CPmsOctetString::set_bytes(data, length);
}

// The extra element is the domain number that write_to puts in front.
size_t CPmsUdpAddress::get_length(int implied) const { return 1 + CPmsOctetString::get_length(implied); }

int CPmsUdpAddress::write_to(IPmsObjectId* oid, int implied) const {
  if (oid == nullptr) return -2;
  int rc = oid->append(1);  // snmpUDPDomain
  if (rc != 0) return rc;
  return write_bytes(oid, implied != 0);
}

int CPmsUdpAddress::set_from_int_list(const IPmsObjectId* oid, int implied, unsigned) {
  if (oid == nullptr) return -2;
  zero_bytes();
  int rc = 0;
  // On a mismatch get_element's own error is passed on if there is one; a readable but different
  // domain number gives -401. The length element below follows the same rule.
  if (oid->get_element(0, &rc) != 1) return rc != 0 ? rc : -401;
  size_t first = 1;
  if (implied == 0) {
    if (oid->get_element(1, &rc) != 6) return rc != 0 ? rc : -401;
    // The bytes follow the domain number, and the length element too when there is one.
    first = 2;
  }
  return read_fixed_bytes(oid, first, 6);
}

// IPX transport address -------------------------------------------------------------------------

int CPmsIpxAddress::accept(IPmsValueVisitor* visitor) { return visitor->visit_ipx_address(this); }

IPmsSnmpValue* CPmsIpxAddress::clone(int* err) const { return clone_value(this, err); }

void* CPmsIpxAddress::cast_to(int id) { return id == PMS_CID_IPX_ADDRESS ? this : CPmsOctetString::cast_to(id); }

// Ten address bytes come first, so the port is in bytes 10 and 11, high byte first.
uint16_t CPmsIpxAddress::get_port(int* err) const {
  pmc_set_err(err, 0);
  return static_cast<uint16_t>((m_buffer[10] << 8) | m_buffer[11]);
}

int CPmsIpxAddress::set_port(uint16_t port) {
  m_buffer[10] = static_cast<uint8_t>(port >> 8);
  m_buffer[11] = static_cast<uint8_t>(port);
  return 0;
}

int CPmsIpxAddress::get_text(CPmcByteString* out) const {
  if (out == nullptr) return -2;
  char text[48];
  const uint8_t* b = m_buffer;
  // The port is hexadecimal here, unlike in the UDP form: port 1161 is written as 489.
  int length = std::snprintf(text, sizeof text, "%02x%02x%02x%02x:%02x%02x%02x%02x%02x%02x/%x", b[0], b[1], b[2], b[3],
                             b[4], b[5], b[6], b[7], b[8], b[9], static_cast<unsigned>((b[10] << 8) | b[11]));
  if (length < 0 || static_cast<size_t>(length) >= sizeof text) return -2;
  // The text form of this type carries its NUL in the byte string.
  return out->set(text, static_cast<size_t>(length) + 1);
}

int CPmsIpxAddress::set_text(const char* text) {
  if (text == nullptr) return -2;
  zero_bytes();
  int64_t numbers[11];
  if (scan_fields(text, "%2x%2x%2x%2x:%2x%2x%2x%2x%2x%2x/%x", numbers, 11) < 11) return -2;
  for (int i = 0; i < 10; ++i)
    if (!below(numbers[i], 256)) return -2;
  if (!below(numbers[10], 65536)) return -2;
  // Bytes are stored after the range checks on all eleven numbers, so refused text leaves the
  // address zeroed.
  for (int i = 0; i < 10; ++i) m_buffer[i] = static_cast<uint8_t>(numbers[i]);
  return set_port(static_cast<uint16_t>(numbers[10]));
}

int CPmsIpxAddress::set_bytes(const void* data, size_t length) {
  if (data == nullptr || length != 12) return -2;
  return CPmsOctetString::set_bytes(data, length);
}

size_t CPmsIpxAddress::get_length(int implied) const { return 1 + CPmsOctetString::get_length(implied); }

int CPmsIpxAddress::write_to(IPmsObjectId* oid, int implied) const {
  if (oid == nullptr) return -2;
  int rc = oid->append(5);  // snmpIPXDomain
  if (rc != 0) return rc;
  return write_bytes(oid, implied != 0);
}

// Expects 5.12 and then the twelve bytes, or 5 and the bytes when the length is implied, matching
// write_to.
int CPmsIpxAddress::set_from_int_list(const IPmsObjectId* oid, int implied, unsigned) {
  if (oid == nullptr) return -2;
  zero_bytes();
  int rc = 0;
  if (oid->get_element(0, &rc) != 5) return rc != 0 ? rc : -401;
  size_t first = 1;
  if (implied == 0) {
    if (oid->get_element(1, &rc) != 12) return rc != 0 ? rc : -401;
    first = 2;
  }
  return read_fixed_bytes(oid, first, 12);
}

// NULL and the exceptions ---------------------------------------------------------------------

int CPmsNull::accept(IPmsValueVisitor* visitor) { return visitor->visit_null(this); }

IPmsSnmpValue* CPmsNull::clone(int* err) const { return clone_value(this, err); }

void* CPmsNull::cast_to(int id) { return id == PMS_CID_NULL ? this : nullptr; }

// There is no content to copy, so this just confirms that the other value is a NULL as well.
int CPmsNull::copy_from(const IPmsSnmpValue* other) {
  return other != nullptr && other->get_type() == PMS_TYPE_NULL ? 0 : -2;
}

bool CPmsNull::equals(const IPmsSnmpValue* other) const {
  return other != nullptr && other->get_type() == PMS_TYPE_NULL;
}

int CPmsSnmpException::accept(IPmsValueVisitor* visitor) { return visitor->visit_exception(this); }

// One class serves several exception types, told apart by m_type. The type goes to the constructor
// because copy_from compares it and does not set it.
IPmsSnmpValue* CPmsSnmpException::clone(int* err) const { return clone_value(this, err, m_type); }

void* CPmsSnmpException::cast_to(int id) { return id == PMS_CID_EXCEPTION ? this : nullptr; }

int CPmsSnmpException::copy_from(const IPmsSnmpValue* other) {
  return other != nullptr && other->get_type() == m_type ? 0 : -2;
}

bool CPmsSnmpException::equals(const IPmsSnmpValue* other) const {
  return other != nullptr && other->get_type() == m_type;
}

// Creation ---------------------------------------------------------------------------------------

namespace {

// The unused parameter gives this the same signature as make_exception, so both fit the function
// pointer in ValueMaker.
template <class T>
CPmsSnmpValue* make_value(int) {
  return pmc_new<T>();
}

// The exception class needs the type code at construction, as it covers three table entries.
CPmsSnmpValue* make_exception(int type) { return pmc_new<CPmsSnmpException>(type); }

struct ValueMaker {
  int type;
  CPmsSnmpValue* (*make)(int type);
};

// Maps type codes to classes. A new type needs an entry here, or pms_create_value refuses it with
// -2.
constexpr ValueMaker kValueMakers[] = {
    {PMS_TYPE_INTEGER, make_value<CPmsInteger>},
    {PMS_TYPE_OCTET_STRING, make_value<CPmsOctetString>},
    {PMS_TYPE_NULL, make_value<CPmsNull>},
    {PMS_TYPE_OBJECT_ID, make_value<CPmsObjectId>},
    {PMS_TYPE_IP_ADDRESS, make_value<CPmsIpAddress>},
    {PMS_TYPE_COUNTER32, make_value<CPmsCounter32>},
    {PMS_TYPE_GAUGE32, make_value<CPmsGauge32>},
    {PMS_TYPE_TIME_TICKS, make_value<CPmsTimeTicks>},
    {PMS_TYPE_OPAQUE, make_value<CPmsOpaque>},
    {PMS_TYPE_COUNTER64, make_value<CPmsCounter64>},
    {PMS_TYPE_IPV6_ADDRESS, make_value<CPmsIpv6Address>},
    {PMS_TYPE_NO_SUCH_OBJECT, make_exception},
    {PMS_TYPE_NO_SUCH_INSTANCE, make_exception},
    {PMS_TYPE_END_OF_MIB_VIEW, make_exception},
    {PMS_TYPE_UDP_ADDRESS, make_value<CPmsUdpAddress>},
    {PMS_TYPE_IPX_ADDRESS, make_value<CPmsIpxAddress>},
};

}  // namespace

// Returns an initialised value that the caller must release, or null with the reason in err: -2
// for an unknown type, -3 when the object cannot be allocated, or the code from init.
IPmsSnmpValue* pms_create_value(int type, int* err) {
  for (const ValueMaker& maker : kValueMakers) {
    if (maker.type != type) continue;
    CPmsSnmpValue* value = maker.make(type);
    if (value == nullptr) {
      pmc_set_err(err, -3);
      return nullptr;
    }
    // Setup is separate from construction so that it can report failure, such as -3 when
    // init_fixed finds no memory.
    int rc = value->init();
    if (rc != 0) {
      value->release();
      pmc_set_err(err, rc);
      return nullptr;
    }
    pmc_set_err(err, 0);
    return value;
  }
  pmc_set_err(err, -2);
  return nullptr;
}

// Works for types that support set_int32; one that keeps the base version gives -5, and the new
// value is released again. On success err keeps the 0 that pms_create_value stored.
IPmsSnmpValue* pms_create_value_int(int value, int type, int* err) {
  IPmsSnmpValue* created = pms_create_value(type, err);
  if (created == nullptr) return nullptr;
  int rc = created->set_int32(value);
  if (rc != 0) {
    created->release();
    pmc_set_err(err, rc);
    return nullptr;
  }
  return created;
}

IPmsSnmpValue* pms_create_value_from_text(const char* text, int type, int* err) {
  if (text == nullptr) {
    pmc_set_err(err, -2);
    return nullptr;
  }
  IPmsSnmpValue* created = pms_create_value(type, err);
  if (created == nullptr) return nullptr;
  int rc = created->set_text(text);
  // Text can parse and still leave a value that does not count as valid; this is reported as -2,
  // the same code as for null text.
  if (rc == 0 && !created->is_valid()) rc = -2;
  if (rc != 0) {
    created->release();
    pmc_set_err(err, rc);
    return nullptr;
  }
  return created;
}
