/*
 * Holds an object identifier in two forms, dotted text and an array of 32-bit numbers, and
 * converts between them on demand. m_hasText and m_hasIds say which forms are current; at least
 * one must be, since ensure_text and ensure_ids each build their form from the other. A change
 * either updates a current form or marks it as no longer current. m_canonical, worked out when
 * text is parsed, tells append_oid whether the numbers can stand for the text. Relations and
 * prefix extraction go by text, while the table-index operations leave the layout to the value's
 * own write_to, assign_to and set_from_int_list.
 */
#include "mgmt/snmp/PmsObjectId.h"

#include <cstring>

#include "mgmt/common/PmcErrorOut.h"
#include "mgmt/common/PmcByteString.h"
#include "mgmt/common/PmcMemory.h"

namespace {

// Serves both as the 32-bit mask and as the result returned on failure. 4294967295 is also a legal
// sub-identifier, so callers must look at err to tell the two apart.
constexpr uint32_t kAllOnes32 = 0xFFFFFFFFu;

// Decimal digits of v, written backwards from `end`; returns the start.
char* format_decimal(uint32_t v, char* end) {
  // Runs at least once, so 0 prints as one digit and not as nothing. The caller must leave room
  // for 10 characters before end, the length of 4294967295.
  do {
    *--end = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0);
  return end;
}

// Number of sub-identifiers of a dotted text: 0 for the empty text, else one
// more than its dots.
size_t count_components(const char* text, size_t length) {
  if (length == 0) return 0;
  size_t count = 1;
  for (size_t i = 0; i < length; ++i)
    if (text[i] == '.') ++count;
  return count;
}

}  // namespace

// Checks the syntax, not the range: "4294967296" passes although it does not fit a sub-identifier.
// ensure_ids deals with that case.
bool pms_oid_text_is_valid(const char* text, size_t length) {
  if (length == 0) return true;
  size_t start = 0;
  // Goes one step past the last character, so that the end of the text closes the last component
  // as a dot would. In "1.3" the component starting at 2 is checked when i is 3.
  for (size_t i = 0; i <= length; ++i) {
    if (i < length && text[i] != '.') {
      if (text[i] < '0' || text[i] > '9') return false;
      continue;
    }
    const size_t digits = i - start;
    if (digits == 0) return false;                        // empty component: "..", leading or trailing dot
    if (text[start] == '0' && digits != 1) return false;  // leading zero
    start = i + 1;
  }
  return true;
}

IPmsObjectId* pms_create_oid(int* err) {
  CPmsObjectId* oid = pmc_new<CPmsObjectId>();
  pmc_set_err(err, oid != nullptr ? 0 : -3);
  return oid;
}

IPmsObjectId* pms_create_oid_from_text(const char* text, int* err) {
  return pmc_new_filled<CPmsObjectId>(err, [text](CPmsObjectId* oid) {
    int rc = oid->set_text(text);
    // set_text keeps whatever it is given, so the syntax has to be tested here. A null text
    // becomes the empty identifier, which is valid.
    if (rc == 0 && !oid->is_valid()) rc = -2;
    return rc;
  });
}

CPmsObjectId::~CPmsObjectId() {
  // Only a grown array came from the heap; the inline one is part of the object.
  if (m_ids != m_inline) pmc_free(m_ids);
}

// Representation ------------------------------------------------------------------------

bool CPmsObjectId::reserve_ids(size_t count) const {
  if (count <= m_idCapacity) return true;
  // Doubling keeps repeated appends cheap. The 24 inline slots become 48 when a 25th number
  // arrives, while a request for 100 gets exactly 100.
  size_t capacity = m_idCapacity * 2;
  if (capacity < count) capacity = count;
  void* block =
      m_ids == m_inline ? pmc_alloc(capacity * sizeof(uint32_t)) : pmc_realloc(m_ids, capacity * sizeof(uint32_t));
  if (block == nullptr) return false;
  // The inline array is not a heap block that could be resized, so its numbers are copied by hand.
  // Entries from m_idCount on may be uninitialised and are left out.
  if (m_ids == m_inline) std::memcpy(block, m_inline, m_idCount * sizeof(uint32_t));
  m_ids = static_cast<uint32_t*>(block);
  m_idCapacity = capacity;
  return true;
}

bool CPmsObjectId::ensure_ids() const {
  if (m_hasIds) return true;
  const char* text = m_text.c_str();
  const size_t length = m_text.length();
  const size_t count = count_components(text, length);
  if (!reserve_ids(count)) return false;
  // Each component reads as its leading digits, modulo 2^32; the text is
  // canonical when it is valid and no component overflowed.
  bool canonical = pms_oid_text_is_valid(text, length);
  size_t n = 0;
  size_t i = 0;
  // Counts components, not characters, so that empty ones get a number too: "1..3" gives 1, 0, 3
  // and "1." gives 1, 0.
  while (n < count) {
    uint64_t value = 0;
    bool digits = true;
    for (; i < length && text[i] != '.'; ++i) {
      if (digits && text[i] >= '0' && text[i] <= '9') {
        value = value * 10 + static_cast<uint64_t>(text[i] - '0');
        // Reduced after each digit, so the 64-bit value cannot overflow however long the component
        // is. "4294967297" becomes 1, and the text is marked as not canonical.
        if (value > kAllOnes32) {
          canonical = false;
          value &= kAllOnes32;
        }
      } else {
        // The first non-digit ends the number but not the component: "12x4" reads as 12, and the
        // rest is skipped up to the next dot.
        digits = false;
      }
    }
    m_ids[n++] = static_cast<uint32_t>(value);
    ++i;  // past the dot
  }
  m_idCount = count;
  m_hasIds = true;
  m_canonical = canonical;
  m_count = static_cast<int64_t>(count);
  return true;
}

bool CPmsObjectId::ensure_text() const {
  if (m_hasText) return true;
  // At most 10 digits and a dot per sub-identifier.
  char local[256] = {};
  // With 23 sub-identifiers this is 23 * 11 + 1 = 254 bytes, which fits the local buffer; 24 need
  // 265 and go to the heap.
  const size_t room = m_idCount * 11 + 1;
  char* buffer = room <= sizeof local ? local : static_cast<char*>(pmc_alloc(room));
  if (buffer == nullptr) return false;
  size_t length = 0;
  for (size_t i = 0; i < m_idCount; ++i) {
    if (i != 0) buffer[length++] = '.';
    char digits[12];
    char* end = digits + sizeof digits;
    char* start = format_decimal(m_ids[i], end);
    std::memcpy(buffer + length, start, static_cast<size_t>(end - start));
    length += static_cast<size_t>(end - start);
  }
  m_text.assign(buffer, length);
  if (buffer != local) pmc_free(buffer);
  // A length that falls short is the sign of a failed assign. m_hasText then stays false and the
  // numbers remain the current form.
  if (m_text.length() != length) return false;
  m_hasText = true;
  m_canonical = true;
  return true;
}

const uint32_t* CPmsObjectId::get_subids(size_t* count, int* err) const {
  if (!ensure_ids()) {
    pmc_set_err(err, -3);
    return nullptr;
  }
  if (count != nullptr) *count = m_idCount;
  pmc_set_err(err, 0);
  return m_ids;
}

int CPmsObjectId::set_subids(const uint32_t* subids, size_t count) {
  // Handing the object its own current array changes no number, but the text is still dropped,
  // because it may be spelled differently from what the numbers print as, "01" for instance.
  if (subids == m_ids && count == m_idCount && m_hasIds) {
    m_hasText = false;
    m_canonical = true;
    return 0;
  }
  // Set to zero first, so that growing out of the inline array does not copy numbers that are
  // about to be replaced.
  m_idCount = 0;
  if (!reserve_ids(count)) {
    clear();
    return -3;
  }
  // memmove, because subids may point into this object's own array.
  if (count != 0) std::memmove(m_ids, subids, count * sizeof(uint32_t));
  m_idCount = count;
  m_hasIds = true;
  m_hasText = false;
  m_canonical = true;
  m_count = static_cast<int64_t>(count);
  return 0;
}

// IPmsSnmpValue --------------------------------------------------------------------------

int CPmsObjectId::accept(IPmsValueVisitor* visitor) { return visitor->visit_object_id(this); }

void* CPmsObjectId::cast_to(int id) {
  // The pointer leaves as void*, so it must be the IPmsObjectId one: copy_from and equals cast it
  // back to exactly that type, and with several bases another pointer could have a different
  // address.
  return id == PMS_CID_OBJECT_ID || id == PMS_IID_OBJECT_ID ? static_cast<IPmsObjectId*>(this) : nullptr;
}

IPmsObjectId* CPmsObjectId::clone(int* err) const {
  return pmc_new_filled<CPmsObjectId>(err, [this](CPmsObjectId* copy) { return copy->copy_from(this); });
}

int CPmsObjectId::copy_from(const IPmsSnmpValue* other) {
  if (other == nullptr || other->get_type() != PMS_TYPE_OBJECT_ID) return -2;
  void* object = nullptr;
  const_cast<IPmsSnmpValue*>(other)->query_interface(PMS_IID_OBJECT_ID, &object);
  auto* source = dynamic_cast<const CPmsObjectId*>(static_cast<IPmsObjectId*>(object));
  if (source == this) return 0;
  if (source == nullptr) {
    // Another implementation: go by its text.
    size_t length = 0;
    int rc = 0;
    const uint8_t* text = other->get_data(&length, &rc);
    if (rc != 0) return rc;
    return set_bytes(text != nullptr ? text : reinterpret_cast<const uint8_t*>(""), length);
  }
  // Without text, the source's numbers are its whole value. With text, the text itself is copied,
  // since a spelling such as "1.03" would be lost by going through the numbers.
  if (!source->m_hasText) return set_subids(source->m_ids, source->m_idCount);
  m_text.assign(source->m_text);
  if (m_text.length() != source->m_text.length()) return -3;
  m_hasText = true;
  m_hasIds = false;
  m_count = -1;
  return 0;
}

void CPmsObjectId::clear() {
  // The text block is kept for reuse; it is simply no longer current.
  m_idCount = 0;
  // The empty list of numbers becomes the current form, so the object stays usable even when clear
  // is called after a failed allocation.
  m_hasIds = true;
  m_hasText = false;
  m_canonical = true;
  m_count = 0;
}

bool CPmsObjectId::equals(const IPmsSnmpValue* other) const {
  if (other == nullptr || other->get_type() != PMS_TYPE_OBJECT_ID) return false;
  void* object = nullptr;
  const_cast<IPmsSnmpValue*>(other)->query_interface(PMS_IID_OBJECT_ID, &object);
  auto* source = dynamic_cast<const CPmsObjectId*>(static_cast<IPmsObjectId*>(object));
  if (source == this) return true;
  // Neither side holding text means that both hold current numbers, so they can be read without
  // ensure_ids and no text has to be built.
  if (source != nullptr && !m_hasText && !source->m_hasText) {
    // Both are plain numbers: equal texts exactly when the numbers are equal.
    return m_idCount == source->m_idCount &&
           (m_idCount == 0 || std::memcmp(m_ids, source->m_ids, m_idCount * sizeof(uint32_t)) == 0);
  }
  // From here spelling counts: "1.03" and "1.3" differ although both parse to 1, 3. Running out of
  // memory also reads as unequal.
  if (!ensure_text()) return false;
  size_t length = 0;
  int rc = 0;
  const uint8_t* text = other->get_data(&length, &rc);
  if (rc != 0) return false;
  return length == m_text.length() && (length == 0 || std::memcmp(text, m_text.c_str(), length) == 0);
}

bool CPmsObjectId::is_valid() const {
  if (!m_hasText) return true;  // built from numbers
  return pms_oid_text_is_valid(m_text.c_str(), m_text.length());
}

// Gives the first sub-identifier, 1 for 1.3.6. An empty identifier gives 0 without an error.
uint32_t CPmsObjectId::get_uint32(int* err) const {
  pmc_set_err(err, 0);
  if (!ensure_ids()) return pmc_set_err(err, -3), kAllOnes32;
  return m_idCount != 0 ? m_ids[0] : 0;
}

int CPmsObjectId::set_uint32(uint32_t value) { return set_subids(&value, 1); }

int CPmsObjectId::get_text(CPmcByteString* out) const {
  if (out == nullptr) return -2;
  if (!ensure_text()) return -3;
  return out->set(m_text.c_str(), m_text.length());
}

// The result points into m_text: the caller must not free it, and a later change to the identifier
// can make it stale.
const uint8_t* CPmsObjectId::get_data(size_t* length, int* err) const {
  if (length == nullptr) {
    pmc_set_err(err, -2);
    return nullptr;
  }
  if (!ensure_text()) {
    pmc_set_err(err, -3);
    return nullptr;
  }
  *length = m_text.length();
  pmc_set_err(err, 0);
  return reinterpret_cast<const uint8_t*>(m_text.c_str());
}

int CPmsObjectId::set_text(const char* text) {
  if (text == nullptr) text = "";
  return set_bytes(text, std::strlen(text));
}

// Takes the bytes without a syntax check, which is left to is_valid, and puts off parsing until
// the numbers are asked for.
int CPmsObjectId::set_bytes(const void* data, size_t length) {
  if (data == nullptr) return -2;
  m_text.assign(static_cast<const char*>(data), length);
  if (m_text.length() != length) {
    // A partly copied text must not count as the value, so the identifier becomes empty instead.
    clear();
    return -3;
  }
  m_hasText = true;
  m_hasIds = false;
  m_count = -1;
  return 0;
}

size_t CPmsObjectId::get_size() const {
  if (m_hasIds) return m_idCount;
  // Counting dots is enough here and avoids parsing; the result is cached until the text is
  // replaced or extended by text.
  if (m_count < 0) m_count = static_cast<int64_t>(count_components(m_text.c_str(), m_text.length()));
  return static_cast<size_t>(m_count);
}

// Sub-identifiers the value takes up inside a table index: its own when implied is 1, otherwise
// one more for the leading length. For 1.3.6 that is 3 or 4.
size_t CPmsObjectId::get_length(int implied) const { return implied == 1 ? get_size() : get_size() + 1; }

uint32_t CPmsObjectId::get_element(size_t index, int* err) const {
  // The size comes first, so an empty identifier gives -8 and an index past the end -7 without
  // parsing the text.
  const size_t size = get_size();
  if (size == 0) {
    pmc_set_err(err, -8);
    return kAllOnes32;
  }
  if (index >= size) {
    pmc_set_err(err, -7);
    return kAllOnes32;
  }
  if (!ensure_ids()) {
    pmc_set_err(err, -3);
    return kAllOnes32;
  }
  pmc_set_err(err, 0);
  return m_ids[index];
}

int CPmsObjectId::write_to(IPmsObjectId* oid, int implied) const {
  if (oid == nullptr) return -2;
  if (oid == this) {
    // Written into itself: the value is what it was before the writing.
    int rc = 0;
    // Without the copy, the appended length would become part of the value being written. With
    // implied 0, 1.3 written into itself gives 1.3.2.1.3.
    IPmsObjectId* copy = clone(&rc);
    if (copy == nullptr) return rc;
    rc = copy->write_to(oid, implied);
    copy->release();
    return rc;
  }
  if (implied == 0) {
    int rc = oid->append(static_cast<uint32_t>(get_size()));
    if (rc != 0) return rc;
  }
  return oid->append_oid(this);
}

int CPmsObjectId::assign_to(IPmsObjectId* oid, int implied) const {
  if (oid == nullptr) return -2;
  // The clear further down would otherwise empty the source together with the destination.
  if (oid == this) {
    // Writing an identifier over itself: work from a copy.
    int rc = 0;
    IPmsObjectId* copy = clone(&rc);
    if (copy == nullptr) return rc;
    rc = copy->assign_to(oid, implied);
    copy->release();
    return rc;
  }
  oid->clear();
  return write_to(oid, implied);
}

int CPmsObjectId::set_from_int_list(const IPmsObjectId* oid, int implied, unsigned count) {
  if (oid == nullptr) return -2;
  // clear would empty the source before it is read, so reading from itself goes through a copy.
  if (oid == this) {
    int rc = 0;
    IPmsObjectId* copy = clone(&rc);
    if (copy == nullptr) return rc;
    rc = set_from_int_list(copy, implied, count);
    copy->release();
    return rc;
  }
  clear();
  const size_t size = oid->get_size();
  size_t first = 0;
  size_t total = 0;
  if (implied == 0) {
    int rc = 0;
    const uint32_t length = oid->get_element(0, &rc);
    if (rc != 0) return rc;
    // The leading length must be covered by what follows it. 2.5.6 has size 3 and passes with
    // length 2; 3.5.6 would need size 4 and gives -401. clear has already run, so the identifier
    // is then left empty.
    if (size < static_cast<size_t>(length) + 1) return -401;
    first = 1;
    total = length;
  } else {
    // No length is stored in this form, so the caller supplies it, or PMS_INDEX_ALL takes the
    // whole source. A count that is too large ends with get_element's error, and the elements
    // copied so far stay.
    total = count == PMS_INDEX_ALL ? size : count;
  }
  for (size_t i = 0; i < total; ++i) {
    int rc = 0;
    const uint32_t element = oid->get_element(first + i, &rc);
    if (rc != 0) return rc;
    rc = append(element);
    if (rc != 0) return rc;
  }
  return 0;
}

// IPmsObjectId: relations ------------------------------------------------------------------

int CPmsObjectId::compare_with(const char* other, size_t otherLength) const {
  const char* mine = m_text.c_str();
  const size_t myLength = m_text.length();
  size_t i = 0;
  // The order is that of characters, not of numbers: 1.10 sorts before 1.9 because '1' is less
  // than '9'.
  for (; i < myLength && i < otherLength; ++i) {
    if (mine[i] != other[i]) return static_cast<signed char>(mine[i]) < static_cast<signed char>(other[i]) ? 3 : 4;
  }
  if (myLength == otherLength) return 0;
  // One text has run out. Only a dot at this place makes it a prefix of whole components: 1.3
  // against 1.3.6 gives 1, but against 1.36 gives 3. For the same reason an empty identifier is
  // not a prefix of 1.3.
  if (myLength < otherLength) return other[i] == '.' ? 1 : 3;
  return mine[i] == '.' ? 2 : 4;
}

int CPmsObjectId::compare_text(const char* text, int* err) const {
  if (text == nullptr) return pmc_set_err(err, -2), static_cast<int>(kAllOnes32);
  if (!ensure_text()) return pmc_set_err(err, -3), static_cast<int>(kAllOnes32);
  pmc_set_err(err, 0);
  return compare_with(text, std::strlen(text));
}

int CPmsObjectId::compare(const IPmsObjectId* other, int* err) const {
  if (other == nullptr) return pmc_set_err(err, -2), static_cast<int>(kAllOnes32);
  size_t length = 0;
  int rc = 0;
  const uint8_t* text = other->get_data(&length, &rc);
  if (rc != 0) return pmc_set_err(err, rc), static_cast<int>(kAllOnes32);
  if (!ensure_text()) return pmc_set_err(err, -3), static_cast<int>(kAllOnes32);
  pmc_set_err(err, 0);
  // `text` may be our own text when other == this; it is still current.
  return compare_with(reinterpret_cast<const char*>(text), length);
}

int CPmsObjectId::remove_prefix_text(const char* prefix) {
  if (prefix == nullptr) return -2;
  const size_t components = count_components(prefix, std::strlen(prefix));
  int rc = 0;
  const int relation = compare_text(prefix, &rc);
  if (rc != 0) return rc;
  if (relation != 0 && relation != 2) return -2;
  return erase(0, components);
}

int CPmsObjectId::remove_prefix(const IPmsObjectId* prefix) {
  if (prefix == nullptr) return -2;
  const size_t components = prefix->get_size();
  int rc = 0;
  const int relation = compare(prefix, &rc);
  if (rc != 0) return rc;
  if (relation != 0 && relation != 2) return -2;
  return erase(0, components);
}

// IPmsObjectId: appending ---------------------------------------------------------------------

int CPmsObjectId::append_text(const char* text) {
  if (text == nullptr || *text == '\0') return 0;
  if (!ensure_text()) return -3;
  const size_t before = m_text.length();
  // The expected growth, joining dot included. Comparing it with the real length is how a failed
  // append is noticed, after which the text is cut back to what it was.
  const size_t added = std::strlen(text) + (before != 0 ? 1 : 0);
  if (before != 0) m_text.append('.');
  m_text.append(text);
  if (m_text.length() != before + added) {
    m_text.erase(before);
    return -3;
  }
  m_hasIds = false;
  m_count = -1;
  return 0;
}

int CPmsObjectId::append(uint32_t subid) {
  if (m_hasIds) {
    // Room for the number is secured before the text changes, so running out of memory here leaves
    // both forms in step.
    if (!reserve_ids(m_idCount + 1)) return -3;
  }
  if (m_hasText) {
    // Ten digits at most, plus the joining dot that is written in front of them.
    char digits[12];
    char* end = digits + sizeof digits;
    char* start = format_decimal(subid, end);
    if (!m_text.empty()) *--start = '.';
    const size_t before = m_text.length();
    m_text.append(start, static_cast<size_t>(end - start));
    if (m_text.length() == before) return -3;
  }
  if (m_hasIds) m_ids[m_idCount++] = subid;
  if (m_count >= 0) ++m_count;
  return 0;
}

int CPmsObjectId::append_oid(const IPmsObjectId* other) {
  if (other == nullptr) return -2;
  const size_t otherSize = other->get_size();
  if (otherSize == 0) return 0;
  // Appending to itself would read from the very text and array that are being grown, so a copy
  // serves as the source.
  if (other == this) {
    int rc = 0;
    IPmsObjectId* copy = clone(&rc);
    if (copy == nullptr) return rc;
    rc = append_oid(copy);
    copy->release();
    return rc;
  }
  auto* source = dynamic_cast<const CPmsObjectId*>(other);
  size_t sourceCount = 0;
  // Must come before m_canonical is read: if the other holds only text, this call parses it and so
  // brings the flag up to date.
  const uint32_t* sourceIds = source != nullptr ? source->get_subids(&sourceCount, nullptr) : nullptr;
  // Numbers alone carry the result only when the other's text is what its
  // numbers print as; otherwise its text must be kept as it is.
  const bool byNumbers = sourceIds != nullptr && source->m_canonical;
  if (!byNumbers && !ensure_text()) return -3;
  if (m_hasIds) {
    if (byNumbers) {
      // Reserved before the text is touched, so that the numbers can follow without a step that
      // might fail after the text has grown.
      if (!reserve_ids(m_idCount + sourceCount)) return -3;
    } else {
      m_hasIds = false;  // rebuilt from the text when needed
    }
  }
  if (m_hasText) {
    size_t length = 0;
    int rc = 0;
    const uint8_t* text = other->get_data(&length, &rc);
    if (rc != 0) return rc;
    const size_t before = m_text.length();
    if (before != 0) m_text.append('.');
    m_text.append(reinterpret_cast<const char*>(text), length);
    if (m_text.length() != before + length + (before != 0 ? 1 : 0)) {
      m_text.erase(before);
      return -3;
    }
  }
  if (m_hasIds) {
    std::memcpy(m_ids + m_idCount, sourceIds, sourceCount * sizeof(uint32_t));
    m_idCount += sourceCount;
  }
  if (m_count >= 0) m_count += static_cast<int64_t>(otherSize);
  return 0;
}

// IPmsObjectId: erasing and taking prefixes ------------------------------------------------

int CPmsObjectId::erase(size_t first, size_t count) {
  const size_t size = get_size();
  if (size == 0 || first >= size) return -2;
  // An overlong count, or one with all bits set, means everything from first on. An empty
  // identifier has already given -2, even for a count of 0.
  if (count == ~static_cast<size_t>(0) || count > size - first) count = size - first;
  if (count == 0) return 0;
  if (m_hasText) {
    // The run's characters with one separating dot: the dot after it when it
    // starts the identifier, else the dot before it (where the prefix of
    // `first` components ends).
    const size_t start = text_prefix_length(first);
    size_t end = text_prefix_length(first + count);
    if (first == 0 && end < m_text.length()) ++end;
    m_text.erase(start, end - start);
  }
  if (m_hasIds) {
    std::memmove(m_ids + first, m_ids + first + count, (m_idCount - first - count) * sizeof(uint32_t));
    m_idCount -= count;
  }
  if (m_count >= 0) m_count -= static_cast<int64_t>(count);
  return 0;
}

size_t CPmsObjectId::text_prefix_length(size_t count) const {
  // Characters of the first `count` components, without the dot after them.
  const char* text = m_text.c_str();
  const size_t length = m_text.length();
  if (count == 0) return 0;
  size_t seen = 0;
  for (size_t i = 0; i < length; ++i) {
    // The dot numbered count closes the prefix: in 1.3.6 with a count of 2 the second dot is at
    // position 3, the length of "1.3".
    if (text[i] == '.' && ++seen == count) return i;
  }
  return length;
}

int CPmsObjectId::take_prefix_into(IPmsObjectId* out, size_t count) {
  if (out == nullptr) return -2;
  const size_t size = get_size();
  if (count > size) count = size;
  if (!ensure_text()) return -3;
  const size_t length = text_prefix_length(count);
  // A separate copy is needed because out may be this object, whose text set_text replaces, and
  // because set_text expects a terminating NUL.
  char* prefix = static_cast<char*>(pmc_alloc(length + 1));
  if (prefix == nullptr) return -3;
  std::memcpy(prefix, m_text.c_str(), length);
  prefix[length] = '\0';
  int rc = out->set_text(prefix);
  pmc_free(prefix);
  if (rc != 0) return rc;
  // When out is this object, set_text has already cut it down to the prefix, and erasing would
  // remove the very part that was asked for.
  if (count != 0 && out != this) erase(0, count);
  return 0;
}

IPmsObjectId* CPmsObjectId::take_prefix(size_t count, int* err) {
  IPmsObjectId* out = pms_create_oid(err);
  if (out == nullptr) return nullptr;
  int rc = take_prefix_into(out, count);
  if (rc != 0) {
    out->release();
    pmc_set_err(err, rc);
    return nullptr;
  }
  pmc_set_err(err, 0);
  return out;
}

uint32_t CPmsObjectId::take_first(int* err) {
  int rc = 0;
  // An empty identifier gives -8 here and stays as it is. From 1.3.6 the result is 1, and 3.6
  // remains.
  const uint32_t first = get_element(0, &rc);
  if (rc != 0) return pmc_set_err(err, rc), kAllOnes32;
  erase(0, 1);
  pmc_set_err(err, 0);
  return first;
}

int CPmsObjectId::take_prefix_text_into(CPmcByteString* out, size_t count) {
  if (out == nullptr) return -2;
  const size_t size = get_size();
  if (count > size) count = size;
  if (!ensure_text()) return -3;
  // Copied out before anything is erased, so a failed set leaves the identifier whole.
  int rc = out->set(m_text.c_str(), text_prefix_length(count));
  if (rc != 0) return rc;
  if (count != 0) erase(0, count);
  return 0;
}

CPmcByteString* CPmsObjectId::take_prefix_text(size_t count, int* err) {
  CPmcByteString* out = pmc_create_byte_string();
  if (out == nullptr) {
    pmc_set_err(err, -3);
    return nullptr;
  }
  pmc_set_err(err, take_prefix_text_into(out, count));
  return out;
}

// IPmsObjectId: table indexes ------------------------------------------------------------------

int CPmsObjectId::append_index(const IPmsSnmpValue* value, int implied) {
  if (value == nullptr) return -2;
  // The value lays itself out, so the rules for each type stay with that type. An identifier 1.3
  // with implied 0 adds 2.1.3.
  return value->write_to(this, implied);
}

int CPmsObjectId::append_index_text(const char* text, int type, int implied) {
  if (text == nullptr) return -2;
  int rc = 0;
  // A temporary value of the wanted type reads the text; it is released whether or not the append
  // succeeds.
  IPmsSnmpValue* value = pms_create_value(type, &rc);
  if (value == nullptr) return rc;
  rc = value->set_text(text);
  if (rc == 0) rc = append_index(value, implied);
  value->release();
  return rc;
}

// Reads the index from the front of this identifier and leaves the identifier unchanged, unlike
// take_index.
int CPmsObjectId::get_index(IPmsSnmpValue* value, int implied) const {
  if (value == nullptr) return -2;
  return value->set_from_int_list(this, implied, PMS_INDEX_ALL);
}

IPmsSnmpValue* CPmsObjectId::get_index_value(int type, int* err, int implied) const {
  int rc = 0;
  IPmsSnmpValue* value = pms_create_value(type, &rc);
  if (value != nullptr) {
    rc = get_index(value, implied);
    if (rc != 0) {
      value->release();
      value = nullptr;
    }
  }
  pmc_set_err(err, rc);
  return value;
}

int CPmsObjectId::take_index(IPmsSnmpValue* value, int implied, unsigned count) {
  if (value == nullptr) return -2;
  int rc = value->set_from_int_list(this, implied, count);
  if (rc != 0) return rc;
  const size_t used = (implied == 1 && count != PMS_INDEX_ALL) ? count : value->get_length(implied);
  return erase(0, used);
}

IPmsSnmpValue* CPmsObjectId::take_index_value(int type, int* err, int implied, unsigned count) {
  int rc = 0;
  IPmsSnmpValue* value = pms_create_value(type, &rc);
  if (value != nullptr) {
    rc = take_index(value, implied, count);
    // The caller gets either a filled value, which it then has to release, or null with the error
    // code.
    if (rc != 0) {
      value->release();
      value = nullptr;
    }
  }
  pmc_set_err(err, rc);
  return value;
}

int CPmsObjectId::set_from_index(const IPmsSnmpValue* value, int implied) {
  if (value == nullptr) return -2;
  // Replaces the old contents, where append_index adds to them.
  return value->assign_to(this, implied);
}
