#pragma once
// The engine's property store as page output reads and writes it.

#include <windows.h>

#include <cstdint>

namespace Otrender {

class EngineProperties {
 public:
  virtual ~EngineProperties() = default;

  // The value as a 32-bit number, 0xFFFFFFFF when unavailable.
  virtual uint32_t PropGet(uint16_t id, uint32_t type, uint32_t size) = 0;
  // A number read at a width of 4, 2 or 1 bytes with the type of that width:
  // the store falls back to a property's built-in default only for a read
  // that names its type.
  uint32_t PropNumber(uint16_t id, uint32_t size) { return PropGet(id, PropTypeOfWidth(size), size); }
  static constexpr uint32_t PropTypeOfWidth(uint32_t size) {
    return size == 1 ? kPropTypeByte : size == 2 ? kPropTypeWord : kPropTypeLong;
  }
  static constexpr uint32_t kPropTypeLong = 4;
  static constexpr uint32_t kPropTypeWord = 3;
  static constexpr uint32_t kPropTypeByte = 8;
  // A string property (type 6), or null when it cannot be read.
  virtual const WCHAR* PropGetString(uint16_t id) = 0;
  virtual int PropSet(uint16_t id, uint32_t value) = 0;
};

}  // namespace Otrender
