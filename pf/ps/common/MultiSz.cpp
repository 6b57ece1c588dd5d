/*
 * Keeps the strings back to back in the fixed buffer and walks them by offset. m_end is the offset
 * of the final empty string, and m_end + 1 never exceeds kBufferSize. Additions are measured
 * before a byte is copied, which is why a refused one changes nothing. The pair class shares the
 * storage, Assign and the stepping helpers, and changes only how strings are stepped over and
 * matched.
 */
#include "pf/ps/common/MultiSz.h"

#include <cstring>

namespace Otps {

namespace {

// Bytes of the strings of a multi-string (terminators included, the final
// empty string not) and their number. Counting stops once `limit` is passed.
size_t MeasureMultiSz(const char* multiSz, size_t limit, int& strings) {
  // For "one", "two" this gives 8 bytes and 2 strings. The string that passes the limit is still
  // counted whole, so the result can exceed the limit and callers must compare it themselves.
  size_t bytes = 0;
  strings = 0;
  while (multiSz[bytes] != '\0' && bytes <= limit) {
    bytes += std::strlen(multiSz + bytes) + 1;
    ++strings;
  }
  return bytes;
}

}  // namespace

CMultiSzA::CMultiSzA(char separator) : m_separator(separator) {}

size_t CMultiSzA::NextOffset(size_t offset) const {
  if (offset >= m_end) return m_end;
  return offset + strnlen(m_buffer + offset, m_end - offset) + 1;
}

void CMultiSzA::Assign(const char* multiSz) {
  m_count = 0;
  m_cursor = 0;
  m_end = 0;
  // Clearing first also supplies the final empty string, as the copy below leaves it out. The
  // source must therefore not lie in this list's own buffer.
  std::memset(m_buffer, 0, sizeof(m_buffer));
  if (!multiSz || multiSz[0] == '\0') return;
  int strings = 0;
  const size_t bytes = MeasureMultiSz(multiSz, kBufferSize, strings);
  if (bytes + 1 > kBufferSize) return;
  std::memcpy(m_buffer, multiSz, bytes);
  m_end = bytes;
  // Three "name=value" strings give a count of 6, so with a separator the count is not the number
  // of strings.
  m_count = m_separator != '\0' ? strings * 2 : strings;
}

const char* CMultiSzA::GetNext() {
  if (IsAtEnd(m_cursor)) return nullptr;
  const size_t next = NextOffset(m_cursor);
  // The cursor stays on the last string when there is no next one, so a string added later is
  // still found by the next call.
  if (IsAtEnd(next)) return nullptr;
  m_cursor = next;
  return m_buffer + next;
}

bool CMultiSzA::Add(const char* text) {
  // An empty string would read as the end of the list and hide whatever followed it.
  if (!text || text[0] == '\0') return false;
  const size_t length = std::strlen(text);
  // The 2 stands for the text's own terminator and the final empty string.
  if (m_end + length + 2 > kBufferSize) return false;
  std::memcpy(m_buffer + m_end, text, length + 1);
  m_end += length + 1;
  m_buffer[m_end] = '\0';
  ++m_count;
  return true;
}

bool CMultiSzA::Contains(const char* text) {
  if (!text) return false;
  for (size_t offset = 0; !IsAtEnd(offset); offset = NextOffset(offset))
    if (std::strcmp(m_buffer + offset, text) == 0) return true;
  return false;
}

bool CMultiSzA::AddMultiSz(const char* multiSz) {
  if (!multiSz) return false;
  int strings = 0;
  // The room includes the byte of the final empty string and is at least 1, so an empty
  // multi-string is accepted and adds nothing.
  const size_t room = kBufferSize - m_end;
  const size_t bytes = MeasureMultiSz(multiSz, room, strings);
  if (bytes + 1 > room) return false;
  std::memcpy(m_buffer + m_end, multiSz, bytes);
  m_end += bytes;
  m_buffer[m_end] = '\0';
  m_count += strings;
  return true;
}

const char* CMultiSzA::GetAt(int index) {
  if (index < 0 || index >= m_count) return nullptr;
  size_t offset = 0;
  for (int i = 0; i < index && !IsAtEnd(offset); ++i) offset = NextOffset(offset);
  return IsAtEnd(offset) ? nullptr : m_buffer + offset;
}

const char* CMultiSzPairA::GetNext() {
  if (IsAtEnd(m_cursor)) return nullptr;
  size_t next = NextOffset(m_cursor);
  if (m_separator == '\0') {
    // A name that ends the list without a value has no successor.
    if (IsAtEnd(next)) return nullptr;
    next = NextOffset(next);
  }
  if (IsAtEnd(next)) return nullptr;
  m_cursor = next;
  return m_buffer + next;
}

bool CMultiSzPairA::Add(const char*) { return false; }

bool CMultiSzPairA::AddMultiSz(const char*) { return false; }

bool CMultiSzPairA::Contains(const char* name) { return Find(name) != nullptr; }

const char* CMultiSzPairA::GetAt(int index) {
  // For an empty list this is an empty string, not null.
  if (index <= 0) return m_buffer;
  if (index >= m_count) return nullptr;
  // With separator 0, index 1 skips a name and its value, two strings. The count is larger than
  // the number of pairs in either form, so the end test below catches the indexes it lets through.
  const int skip = m_separator == '\0' ? index * 2 : index;
  size_t offset = 0;
  for (int i = 0; i < skip && !IsAtEnd(offset); ++i) offset = NextOffset(offset);
  return IsAtEnd(offset) ? nullptr : m_buffer + offset;
}

const char* CMultiSzPairA::Find(const char* name) {
  if (!name) return nullptr;
  const size_t length = std::strlen(name);
  for (size_t offset = 0; !IsAtEnd(offset); offset = NextOffset(offset)) {
    const char* text = m_buffer + offset;
    if (m_separator != '\0') {
      // Equal first bytes mean the text is at least as long as the name, so text[length] can be
      // read. That byte rejects longer names: "User" meets the "I" of "UserID=abc".
      if (std::strncmp(text, name, length) == 0 && (text[length] == m_separator || text[length] == '\0'))
        return text;
    } else if (std::strcmp(text, name) == 0) {
      return text;
    }
  }
  return nullptr;
}

const char* CMultiSzPairA::GetValue(const char* name) {
  if (!name) return nullptr;
  if (m_separator != '\0') {
    const char* text = Find(name);
    if (!text) return nullptr;
    const char* value = text + std::strlen(name);
    // A string without the separator, such as "Flag", yields the empty string at its terminator,
    // so null is left to mean that the name is absent.
    return *value == m_separator ? value + 1 : value;
  }
  // Names stand at even positions and values at odd ones; the first match alone decides.
  int position = 0;
  for (size_t offset = 0; !IsAtEnd(offset); offset = NextOffset(offset), ++position) {
    if (std::strcmp(m_buffer + offset, name) != 0) continue;
    // Only a name has a value after it; a value equal to the name is no match.
    if (position % 2 != 0) return nullptr;
    const size_t value = NextOffset(offset);
    // A last name with no string after it has no value.
    return value < m_end ? m_buffer + value : nullptr;
  }
  return nullptr;
}

}  // namespace Otps
