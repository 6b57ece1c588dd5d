#pragma once
// A stand-in for the engine's property store as page output reads and
// writes it: numbers and strings from maps, an absent number 0xFFFFFFFF.
// Every number read must name the type of its width, or the store would
// refuse the property's built-in default. It answers its role over a base
// that has it: the role itself (`PropertiesDouble<>`), or the whole engine
// context (OutputEngineDouble).

#include <gtest/gtest.h>

#include <map>

#include "render/output/rzl/EngineProperties.h"
#include <windows.h>

namespace ottest {

template <class Role = Otrender::EngineProperties>
class PropertiesDouble : public Role {
 public:
  uint32_t PropGet(uint16_t id, uint32_t type, uint32_t size) override {
    if (size != 0) {
      EXPECT_EQ(type, Otrender::EngineProperties::PropTypeOfWidth(size))
          << "property " << id << " read at width " << size;
    }
    const auto found = properties.find(id);
    return found == properties.end() ? 0xFFFFFFFFu : found->second;
  }
  const WCHAR* PropGetString(uint16_t id) override {
    const auto found = strings.find(id);
    return found == strings.end() ? nullptr : found->second.c_str();
  }
  int PropSet(uint16_t id, uint32_t value) override {
    if (value == 0xFFFFFFFFu) properties.erase(id);
    else properties[id] = value;
    return 0;
  }

  std::map<uint16_t, uint32_t> properties;
  std::map<uint16_t, WString> strings;
};

}  // namespace ottest
