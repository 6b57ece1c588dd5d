#pragma once
// Lists of narrow strings in one fixed buffer, in the multi-string form
// (each string zero-terminated, the last followed by an empty string), and
// the name/value form that credential requests use. Nothing is allocated:
// an addition that does not fit is refused and the list stays as it was.

#include <cstddef>

namespace Otps {

class CMultiSzA {
 public:
  static constexpr size_t kBufferSize = 3072;

  // A separator other than 0 makes each string of an assigned list count
  // twice (a name and its value in one string).
  explicit CMultiSzA(char separator = 0);
  virtual ~CMultiSzA() = default;
  CMultiSzA(const CMultiSzA&) = delete;
  CMultiSzA& operator=(const CMultiSzA&) = delete;

  // Replaces the list by a multi-string; one that does not fit leaves the
  // list empty.
  void Assign(const char* multiSz);

  // The string after the cursor's, moving the cursor there; null at the end.
  // The cursor starts on the first string, so the first call gives the second.
  virtual const char* GetNext();
  // Appends one non-empty string.
  virtual bool Add(const char* text);
  // An exact match among the strings.
  virtual bool Contains(const char* text);
  // Appends every string of a multi-string at once.
  virtual bool AddMultiSz(const char* multiSz);
  // The index-th string; null outside 0 .. count - 1.
  virtual const char* GetAt(int index);

  int GetCount() const { return m_count; }
  // The list in multi-string form.
  const char* GetBuffer() const { return m_buffer; }
  // Bytes in use before the final empty string.
  size_t GetUsedBytes() const { return m_end; }

 protected:
  // The string at `offset` and the offset after its terminator; both bounded
  // by the end of the used bytes.
  size_t NextOffset(size_t offset) const;
  bool IsAtEnd(size_t offset) const { return offset >= m_end || m_buffer[offset] == '\0'; }

  char m_buffer[kBufferSize] = {};
  int m_count = 0;
  size_t m_cursor = 0;
  size_t m_end = 0;
  char m_separator;
};

// Name/value pairs: with separator '=' each string is "name=value"; with
// separator 0 a name and its value are two consecutive strings.
class CMultiSzPairA : public CMultiSzA {
 public:
  explicit CMultiSzPairA(char separator) : CMultiSzA(separator) {}

  // From one name to the next.
  const char* GetNext() override;
  // Pairs are assigned whole, never added.
  bool Add(const char* text) override;
  bool Contains(const char* name) override;
  bool AddMultiSz(const char* multiSz) override;
  // The index-th pair's string (its name); the first for an index of 0 or less.
  const char* GetAt(int index) override;
  // With '=': the first string that is the name followed by '=' or its end;
  // with 0: the first string equal to the name (values are compared too).
  virtual const char* Find(const char* name);

  // The value of a name; null when the name is absent (with separator 0, when
  // the match is not at a name's position).
  const char* GetValue(const char* name);
};

}  // namespace Otps
