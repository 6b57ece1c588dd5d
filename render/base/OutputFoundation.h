#pragma once
// The part of page output's view of the engine context that the engine's
// foundation answers: properties from the property store, the registry base
// key of the printer and the context's resource-string module. The engine
// context's stages derive from OutputFoundation and answer the job's fields.

#include "render/base/EnginePdev.h"
#include "render/output/rzl/OutputEngine.h"

namespace Otrender {

// The foundation's answers over one engine context.
class EngineFoundation {
 public:
  explicit EngineFoundation(EnginePdev& context) : m_context(context) {}

  // PropGet of the store, its 64-bit answer cut to 32 bits (a failed read
  // is 0xFFFFFFFF either way).
  uint32_t PropGet(uint16_t id, uint32_t type, uint32_t size);
  // A type-6 read; null when the text cannot be read.
  const WCHAR* PropGetString(uint16_t id);
  int UtilGetRegistryBaseKey(WString& key);
  HMODULE UtilGetResourceModule();

 private:
  EnginePdev& m_context;
};

class OutputFoundation : public OutputEngine {
 public:
  explicit OutputFoundation(EnginePdev& context) : m_context(context), m_foundation(context) {}

  uint32_t PropGet(uint16_t id, uint32_t type, uint32_t size) override { return m_foundation.PropGet(id, type, size); }
  const WCHAR* PropGetString(uint16_t id) override { return m_foundation.PropGetString(id); }
  int UtilGetRegistryBaseKey(WString& key) override { return m_foundation.UtilGetRegistryBaseKey(key); }
  HMODULE UtilGetResourceModule() override { return m_foundation.UtilGetResourceModule(); }

 protected:
  EnginePdev& m_context;

 private:
  EngineFoundation m_foundation;
};

}  // namespace Otrender
