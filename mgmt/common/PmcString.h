#pragma once
// CPmcString: the management library's plain text value (names, pass phrases,
// log texts). It owns one block sized by a fixed growth rule and reuses it
// whenever a new text fits; an empty string owns nothing and points at one
// shared, read-only empty text, so c_str() never returns null.

#include <cstddef>

class CPmcString {
 public:
  static constexpr size_t npos = ~static_cast<size_t>(0);

  CPmcString() = default;
  CPmcString(const char* text);  // NOLINT: converting, like the text it holds
  CPmcString(const CPmcString& other);
  CPmcString& operator=(const CPmcString& other);
  CPmcString(CPmcString&& other) noexcept;
  CPmcString& operator=(CPmcString&& other) noexcept;
  ~CPmcString();

  void clear();

  CPmcString& assign(const char* data, size_t count);
  CPmcString& assign(const char* text);
  CPmcString& assign(const CPmcString& other);

  // When the block cannot grow the string keeps its old contents; a caller
  // that must know compares length() before and after.
  CPmcString& append(const char* data, size_t count);
  CPmcString& append(const char* text);
  CPmcString& append(char ch);

  CPmcString& erase(size_t position, size_t count = npos);

  // Index of `byte` at or after `start`, skipping the trail bytes of
  // double-byte characters of the ANSI code page; npos when absent.
  size_t find(char byte, size_t start = 0) const;

  // -1, 0 or 1 by unsigned bytes; a null text compares as the empty text.
  int compare(const char* text) const;
  bool equals(const CPmcString& other) const;

  size_t length() const { return m_length; }
  size_t capacity() const { return m_capacity; }
  bool empty() const { return m_length == 0; }
  const char* c_str() const { return m_text; }

  // Block size the growth rule gives for a text of n characters.
  static size_t block_size(size_t n);

 private:
  static char s_empty[1];

  size_t m_length = 0;
  size_t m_capacity = 0;
  char* m_text = s_empty;
};
