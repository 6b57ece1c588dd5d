/*
 * Builds a font data block in memory from plain fields a test can change before asking for the
 * bytes. A zeroed header comes first and takes the fixed values; each variable-length part is then
 * appended at the end, and its offset goes back into a header field. Parts whose list is empty are
 * left out and their offset stays zero. The width helper fills the list that makes a font
 * proportional.
 */
#pragma once
// A device font record's font data (type 11) laid out field by field, as the
// device-font tests build their fonts.

#include <windows.h>

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "render/engine/DeviceFonts.h"

namespace ottest {

using Otrender::kFontDataHeaderSize;
using Otrender::kFontDataOffsetBase;
using Otrender::kFontMetricsSize;

// A type-11 record's font data, laid out field by field.
struct DeviceFontData {
  std::string face = "Arial";
  std::string id = "0002";
  uint16_t ascender = 905, valueB = 117, valueC = 267;
  uint16_t weight = 400;
  uint8_t charSet = 0, pitchFamily = 0x22;
  uint16_t average = 0, maximum = 1000;
  uint8_t first = 32, last = 126, defaultOffset = 0, breakOffset = 0;
  uint16_t italicAngle = 0;
  std::vector<uint16_t> widths;  // empty: a fixed pitch
  std::vector<std::array<uint16_t, 3>> kerning;
  std::vector<std::array<uint16_t, 3>> ranges;   // first, last, width
  std::vector<std::array<uint16_t, 2>> sorted;   // code, width

  std::vector<BYTE> Bytes() const {
    // The header has its full size from the start because the fixed fields are written by index,
    // which does not grow the vector.
    std::vector<BYTE> d(kFontDataHeaderSize, 0);
    // Low byte first: 905 (0x0389) is stored as 89 03. Bits above the low 16 are dropped.
    auto put16 = [&d](size_t at, uint32_t v) {
      d[at] = static_cast<BYTE>(v);
      d[at + 1] = static_cast<BYTE>(v >> 8);
    };
    auto put32 = [&](size_t at, uint32_t v) {
      put16(at, v & 0xFFFF);
      put16(at + 2, v >> 16);
    };
    // The offset must be taken before the insert, while the size still marks where the part will
    // begin. It counts from kFontDataOffsetBase, not from the start of the block.
    auto place = [&](size_t field, const std::vector<BYTE>& bytes) {
      put32(field, static_cast<uint32_t>(d.size() - kFontDataOffsetBase));
      d.insert(d.end(), bytes.begin(), bytes.end());
    };
    auto words = [](std::initializer_list<uint16_t> values, std::vector<BYTE>& out) {
      for (uint16_t v : values) out.insert(out.end(), {BYTE(v), BYTE(v >> 8)});
    };
    put16(10, 600);
    put16(12, 600);
    put16(14, ascender);
    put16(16, valueB);
    put16(18, valueC);
    put16(23, weight);
    d[25] = charSet;
    d[30] = pitchFamily;
    put16(31, average);
    put16(33, maximum);
    d[35] = first;
    d[36] = last;
    d[37] = defaultOffset;
    d[38] = breakOffset;
    std::vector<BYTE> name(face.begin(), face.end());
    name.push_back(0);
    place(45, name);
    std::vector<BYTE> metrics(kFontMetricsSize, 0);
    metrics[22] = BYTE(italicAngle);
    metrics[34] = 50;  // underline size
    metrics[18] = 200;  // strike-out base
    place(59, metrics);
    if (!widths.empty()) {
      std::vector<BYTE> w;
      for (uint16_t v : widths) words({v}, w);
      place(63, w);
    }
    if (!kerning.empty()) {
      // A 16-bit count, then four bytes a pair: two single-byte codes and a 16-bit value.
      std::vector<BYTE> k;
      words({uint16_t(kerning.size())}, k);
      for (const auto& p : kerning) {
        k.push_back(BYTE(p[0]));
        k.push_back(BYTE(p[1]));
        words({p[2]}, k);
      }
      place(71, k);
    }
    std::vector<BYTE> idText(id.begin(), id.end());
    idText.push_back(0);
    place(79, idText);
    if (!ranges.empty() || !sorted.empty()) {
      // The head: a 32-bit value and three 16-bit table offsets.
      const size_t head = d.size();
      place(83, std::vector<BYTE>(16, 0));
      // These offsets are 16-bit and sit inside the head, yet count from the same base as the
      // header's, not from the head.
      auto table = [&](size_t at, const std::vector<BYTE>& bytes) {
        put16(head + at, static_cast<uint32_t>(d.size() - kFontDataOffsetBase));
        d.insert(d.end(), bytes.begin(), bytes.end());
      };
      if (!ranges.empty()) {
        // One range {32, 126, 500} gives 01 00, 20 00, 7E 00, F4 01.
        std::vector<BYTE> r;
        words({uint16_t(ranges.size())}, r);
        for (const auto& e : ranges) words({e[0], e[1], e[2]}, r);
        table(6, r);
      }
      if (!sorted.empty()) {
        std::vector<BYTE> s;
        words({uint16_t(sorted.size())}, s);
        for (const auto& e : sorted) words({e[0], e[1]}, s);
        table(14, s);
      }
    }
    return d;
  }
};

// Widths 400 + code for the codes from `first` to `last`.
inline std::vector<uint16_t> ProportionalWidths(uint16_t first, uint16_t last) {
  // Codes 32 to 126 give 95 widths, 432 to 526. A `last` below `first` gives an empty list, which
  // Bytes takes as fixed pitch.
  std::vector<uint16_t> widths;
  for (uint16_t code = first; code <= last; ++code) widths.push_back(static_cast<uint16_t>(400 + code));
  return widths;
}

}  // namespace ottest
