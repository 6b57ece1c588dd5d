/*
 * Turns pairs of names into a flat run of UTF-16LE bytes and back. Both directions handle the low
 * byte of a unit first, so a table made by one is read by the other.
 */
#include "pf/ddm/FontSubTable.h"

#include "pf/common/LittleEndian.h"

namespace Otpf {

std::vector<BYTE> SerializeFontSubTable(const FontSubPairs& pairs) {
  std::vector<BYTE> bytes;
  auto append = [&bytes](const WString& name) {
    for (const WCHAR unit : name) {
      bytes.push_back(static_cast<BYTE>(unit & 0xFF));
      bytes.push_back(static_cast<BYTE>(unit >> 8));
    }
    bytes.push_back(0);
    bytes.push_back(0);
  };
  for (const auto& [trueType, device] : pairs) {
    append(trueType);
    append(device);
  }
  bytes.push_back(0);
  bytes.push_back(0);
  return bytes;
}

FontSubPairs ParseFontSubTable(const std::vector<BYTE>& bytes) {
  FontSubPairs pairs;
  // The division drops an odd last byte: 9 bytes give 4 units.
  const size_t units = bytes.size() / sizeof(WCHAR);
  size_t at = 0;
  // False when the value ends inside the name.
  auto readName = [&](WString& name) {
    name.clear();
    while (at < units) {
      const WCHAR unit = ReadLe16(bytes.data() + 2 * at);
      ++at;
      if (unit == 0) return true;
      name.push_back(unit);
    }
    return false;
  };
  while (at < units) {
    WString trueType;
    // An empty first name is the table's closing zero unit, so whatever follows it is ignored.
    if (!readName(trueType) || trueType.empty()) break;
    WString device;
    readName(device);
    pairs.emplace_back(std::move(trueType), std::move(device));
  }
  return pairs;
}

}  // namespace Otpf
