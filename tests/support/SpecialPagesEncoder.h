#pragma once
// Test support: writes special-pages values the way the special-pages list
// writes them (the number of records added in a 4-byte word, the records,
// the end marker), from entries; raw bytes and padded records for
// malformed ones.

#include <vector>

#include <windows.h>
#include "pf/ddm/SpecialPages.h"

namespace ottest {

class SpecialPagesEncoder {
 public:
  SpecialPagesEncoder() : m_bytes(4, 0) {}

  // Appends one record of the entry's type; `length` 0 writes the type's own
  // size, a larger one pads the record with 0xEE bytes.
  SpecialPagesEncoder& Add(const Otpf::SpecialPageEntry& e, BYTE length = 0) {
    const size_t start = m_bytes.size();
    Byte(e.type);
    Byte(0);
    switch (e.type) {
      case Otpf::kSpecialPageFrontCover:
      case Otpf::kSpecialPageBackCover:
        Byte(e.options), Word(e.paperSize), Byte(e.paperColor), Byte(e.paperType), Byte(e.printingOptions);
        Byte(static_cast<BYTE>(e.tray)), Byte(e.units), Word(e.customLength), Word(e.customWidth);
        break;
      case Otpf::kSpecialPageInsert:
        Byte(e.options), Word(e.paperSize), Byte(e.paperColor), Byte(e.paperType), Byte(static_cast<BYTE>(e.tray));
        Byte(e.units), Word(e.value1), Word(e.value2), Word(e.customLength), Word(e.customWidth);
        break;
      default:
        Word(e.paperSize), Byte(e.paperColor), Byte(e.paperType), Byte(e.duplex), Byte(e.units);
        Word(e.value1), Word(e.value2), Word(e.customLength), Word(e.customWidth);
        break;
    }
    const size_t own = m_bytes.size() - start;
    while (m_bytes.size() - start < length) Byte(0xEE);
    m_bytes[start + 1] = static_cast<BYTE>(length != 0 ? length : own);
    ++m_records;
    for (size_t i = 0; i < 4; ++i) m_bytes[i] = static_cast<BYTE>(m_records >> (8 * i));
    return *this;
  }
  // Raw bytes, for malformed values.
  SpecialPagesEncoder& Raw(std::vector<BYTE> bytes) {
    m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
    return *this;
  }
  // The value with its end marker.
  std::vector<BYTE> Value() const {
    std::vector<BYTE> value = m_bytes;
    value.push_back(0);
    return value;
  }
  // The value without an end marker.
  const std::vector<BYTE>& Unterminated() const { return m_bytes; }

 private:
  void Byte(BYTE b) { m_bytes.push_back(b); }
  void Word(WORD w) {
    m_bytes.push_back(static_cast<BYTE>(w & 0xFF));
    m_bytes.push_back(static_cast<BYTE>(w >> 8));
  }

  std::vector<BYTE> m_bytes;
  DWORD m_records = 0;
};

}  // namespace ottest
